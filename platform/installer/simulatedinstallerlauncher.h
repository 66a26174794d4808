#pragma once

#include "installerlauncher.h"

#include <QStringList>

namespace Gv {
namespace Installer {

// Starts nothing: records every package it is asked to open and answers with the result set by hand
// (or by GV_SIMULATED_INSTALLER_RESULT=fail at construction).
class CSimulatedInstallerLauncher : public CAbstractInstallerLauncher
{
    Q_OBJECT

public:
    explicit CSimulatedInstallerLauncher(QObject *parent = nullptr);

    void openPackage(const QString &packagePath) override;
    QString name() const override;

    void setResult(bool launched) { m_result = launched; }
    QStringList openedPackages() const { return m_opened; }

private:
    bool m_result = true;
    QStringList m_opened;
};

} // namespace Installer
} // namespace Gv
