#include "simulatedinstallerlauncher.h"

#include <QMetaObject>

namespace Gv {
namespace Installer {

CSimulatedInstallerLauncher::CSimulatedInstallerLauncher(QObject *parent)
    : CAbstractInstallerLauncher(parent)
    , m_result(qgetenv("GV_SIMULATED_INSTALLER_RESULT").toLower() != "fail")
{ }

void CSimulatedInstallerLauncher::openPackage(const QString &packagePath)
{
    m_opened.append(packagePath);
    const bool launched = m_result;
    QMetaObject::invokeMethod(
        this, [this, packagePath, launched] { emit packageOpened(packagePath, launched); }, Qt::QueuedConnection);
}

QString CSimulatedInstallerLauncher::name() const
{
    return QStringLiteral("simulated");
}

} // namespace Installer
} // namespace Gv
