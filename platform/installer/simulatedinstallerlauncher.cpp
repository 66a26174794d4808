/*
 * Stands in for a real package installer by recording each path it is given and answering with a
 * result fixed beforehand.
 */
#include "simulatedinstallerlauncher.h"

#include <QMetaObject>

namespace Gv {
namespace Installer {

CSimulatedInstallerLauncher::CSimulatedInstallerLauncher(QObject *parent)
    : CAbstractInstallerLauncher(parent)
{
    const QByteArray result = qgetenv("GV_SIMULATED_INSTALLER_RESULT").toLower();
    if (result == "fail")
        setResult(false);
    else if (result == "missing")
        setInstallerMissing();
}

void CSimulatedInstallerLauncher::openPackage(const QString &packagePath)
{
    m_opened.append(packagePath);
    CAbstractInstallerLauncher::setInstallerMissing(m_missing);
    // The result is copied now and the signal queued, so openPackage() returns before the answer
    // and a later setResult() cannot change it.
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
