#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace Gv {
namespace Installer {

// Hands a downloaded package to the desktop's package installer. Lives on the GUI thread.
class CAbstractInstallerLauncher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~CAbstractInstallerLauncher() override = default;

    // Opens the package, an absolute path of an existing file. Exactly one packageOpened follows each
    // call, always from the event loop, never before this returns.
    virtual void openPackage(const QString &packagePath) = 0;
    virtual QString name() const = 0;
    // After packageOpened(..., false): true when nothing on this machine can install a package, so
    // the user can be told to install it by other means.
    bool installerMissing() const { return m_installerMissing; }

signals:
    // launched: the installer has the package; false when nothing could be started or it refused.
    void packageOpened(const QString &packagePath, bool launched);

protected:
    void setInstallerMissing(bool missing) { m_installerMissing = missing; }

private:
    bool m_installerMissing = false;
};

// The package type of this platform: a Debian package. The desktop picks its handler by the name's
// suffix, so nothing else is handed to it.
extern const QString PackageSuffix; // ".deb"
// True for a file name (no folder) that ends in ".deb" after at least one other character.
bool isPackageFileName(const QString &fileName);

// The launcher the environment asks for: GV_INSTALLER_BACKEND=simulated gives the simulated one (which
// only records), anything else the desktop's (xdg-open).
std::unique_ptr<CAbstractInstallerLauncher> createInstallerLauncher();

} // namespace Installer
} // namespace Gv
