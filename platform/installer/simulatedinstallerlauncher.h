#pragma once

#include "installerlauncher.h"

#include <QStringList>

namespace Gv {
namespace Installer {

// Starts nothing: records every package it is asked to open and answers with the result set by hand
// (or by GV_SIMULATED_INSTALLER_RESULT at construction: "fail" refuses, "missing" refuses as a machine
// with nothing to install a package).
class CSimulatedInstallerLauncher : public CAbstractInstallerLauncher
{
    Q_OBJECT

public:
    explicit CSimulatedInstallerLauncher(QObject *parent = nullptr);

    void openPackage(const QString &packagePath) override;
    QString name() const override;

    void setResult(bool launched) { m_result = launched; m_missing = false; }
    // Refuses from now on as a machine with no installer for packages does.
    void setInstallerMissing() { m_result = false; m_missing = true; }
    QStringList openedPackages() const { return m_opened; }

private:
    bool m_result = true;
    bool m_missing = false;
    QStringList m_opened;
};

} // namespace Installer
} // namespace Gv
