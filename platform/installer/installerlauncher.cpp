/*
 * Decides which file names count as packages and which launcher opens them.
 */
#include "installerlauncher.h"

#include "desktopinstallerlauncher.h"
#include "simulatedinstallerlauncher.h"

namespace Gv {
namespace Installer {

const QString PackageSuffix = QStringLiteral(".deb");

bool isPackageFileName(const QString &fileName)
{
    // "a.deb" passes; ".deb", "a.DEB" and "dir/a.deb" do not.
    return fileName.size() > PackageSuffix.size() && fileName.endsWith(PackageSuffix, Qt::CaseSensitive)
        && !fileName.contains(QLatin1Char('/'));
}

std::unique_ptr<CAbstractInstallerLauncher> createInstallerLauncher()
{
    // Letter case is ignored; an unset variable reads as empty and selects the desktop launcher.
    if (qgetenv("GV_INSTALLER_BACKEND").toLower() == "simulated")
        return std::make_unique<CSimulatedInstallerLauncher>();
    return std::make_unique<CDesktopInstallerLauncher>();
}

} // namespace Installer
} // namespace Gv
