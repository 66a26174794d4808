#include "communication/sessionmanager.h"

#include "communication/connectioncontroller.h"
#include "communication/sessionmanagerprivate.h"
#include "communication/sessionsystem.h"
#include "communication/wlannetworkmanager.h"
#include "communication/wlanpermissionchecker.h"
#include "core/rynsystemslibraryprivate.h"
#include "core/systemtables.h"

#include "logger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimerEvent>

using Quelto::Logging::CLogger;

namespace Ryn {
namespace Communication {

namespace {

int s_hideIntervalMs = CSystemListMaintainer::DefaultHideIntervalMs;
// How long a session still live at finalize may take to close its link and stream.
constexpr int FinalShutdownLimitMs = 3000;

CAbstractNetworkManager *libraryNetworkManager()
{
    CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    return library ? library->networkManager() : nullptr;
}

CAbstractPermissionChecker *libraryPermissionChecker()
{
    CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    return library ? library->permissionChecker() : nullptr;
}

void logInfo(const QString &text, const QList<QVariant> &arguments)
{
    CLogger::logMessage(CLogger::LogLevelInformation, QStringLiteral("RynSystemsLibrary"), text, arguments);
}

} // namespace

// ---- list of systems in range

CSystemListMaintainer::CSystemListMaintainer(CAbstractNetworkManager *networkManager)
    : m_networkManager(networkManager)
    , m_hideIntervalMs(s_hideIntervalMs)
{
    if (m_networkManager)
        connect(m_networkManager, &CAbstractNetworkManager::networkScanEnded, this,
                &CSystemListMaintainer::onNetworkScanEnded);
    updateList();
}

CSystemListMaintainer::~CSystemListMaintainer()
{
    for (int id : qAsConst(m_timerIds))
        killTimer(id);
}

void CSystemListMaintainer::setHideInterval(int ms)
{
    s_hideIntervalMs = ms;
}

int CSystemListMaintainer::hideInterval()
{
    return s_hideIntervalMs;
}

void CSystemListMaintainer::onNetworkScanEnded()
{
    updateList();
}

void CSystemListMaintainer::updateList()
{
    QStringList names;
    if (m_networkManager) {
        const QStringList seen = m_networkManager->availableNetworkNames();
        for (const QString &name : seen) {
            if (m_hiddenNames.contains(name) || names.contains(name))
                continue;
            if (systemFamilyFromNetworkName(name) == CommunicationTypes::SystemFamilyUnknown)
                continue;
            names.append(name);
        }
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    if (names == m_systems)
        return;
    m_systems = names;
    emit availableSystemsChanged();
}

void CSystemListMaintainer::hideSystem(const QString &networkName)
{
    m_timerIds.append(startTimer(m_hideIntervalMs, Qt::CoarseTimer));
    m_hiddenNames.append(networkName);
    if (m_systems.removeOne(networkName))
        emit availableSystemsChanged();
}

void CSystemListMaintainer::timerEvent(QTimerEvent *event)
{
    const int index = m_timerIds.indexOf(event->timerId());
    if (index < 0)
        return;
    killTimer(m_timerIds.at(index));
    m_timerIds.removeAt(index);
    m_hiddenNames.removeAt(index);
    updateList();
}

// ---- private part

CSessionManagerPrivate::CSessionManagerPrivate(CSessionManager *owner)
    : q(owner)
{
    CAbstractNetworkManager *network = libraryNetworkManager();
    CAbstractPermissionChecker *permissions = libraryPermissionChecker();
    maintainer = new CSystemListMaintainer(network);
    if (network) {
        connect(network, &CAbstractNetworkManager::networkScanEnabledChanged, q,
                &CSessionManager::networkScanEnabledChanged);
        connect(network, &CAbstractNetworkManager::signalStrengthChanged, q,
                &CSessionManager::wifiSignalStrengthChanged);
        connect(network, &CAbstractNetworkManager::wifiAccessRestrictedChanged, q,
                &CSessionManager::wifiAccessRestrictedChanged);
    }
    if (permissions) {
        connect(permissions, &CAbstractPermissionChecker::permissionAccessLocationChanged, q,
                &CSessionManager::permissionAccessLocationChanged);
        connect(permissions, &CAbstractPermissionChecker::permissionWriteExternalStorageChanged, q,
                &CSessionManager::permissionWriteExternalStorageChanged);
    }
    connect(maintainer, &CSystemListMaintainer::availableSystemsChanged, q, &CSessionManager::availableSystemsChanged);
    if (permissions)
        connect(permissions, &CAbstractPermissionChecker::allFilesAccessRestrictedChanged, q,
                &CSessionManager::allFilesAccessRestrictedChanged);
}

CSessionManagerPrivate::~CSessionManagerPrivate()
{
    endSessionNow();
    delete maintainer;
}

bool CSessionManagerPrivate::createSession(const QString &networkName)
{
    CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    if (!library)
        return false;
    session = library->createSession(systemFamilyFromNetworkName(networkName));
    if (!session)
        return false;
    connect(session, &CAbstractSystemSession::stateChanged, this, &CSessionManagerPrivate::onSessionStateChanged);
    connect(session, &CAbstractSystemSession::errorOccurred, q, &CSessionManager::communicationErrorOccurred);
    return true;
}

void CSessionManagerPrivate::onSessionStateChanged()
{
    auto *sender = qobject_cast<CAbstractSystemSession *>(QObject::sender());
    if (!sender || sender != session)
        return;
    CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    const CommunicationTypes::ConnectionState state = session->state();
    switch (state) {
    case CommunicationTypes::ConnectionOffline:
        if (library) {
            library->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
            library->resetStorages();
        }
        if (session->shutdownRequested())
            maintainer->hideSystem(session->networkName());
        // Signals already queued for it find no receiver once it is gone.
        disconnect(session, &CAbstractSystemSession::stateChanged, this, &CSessionManagerPrivate::onSessionStateChanged);
        session->deleteLater();
        session = nullptr;
        break;
    case CommunicationTypes::ConnectionOnline:
        if (library)
            library->setSessionLogics(session->remoteMediaCaptureLogic(), session->remoteMediaStorageLogic(),
                                      session->videoStreamConfigLogic(), session->commandFactory(),
                                      session->videoOverlayLogic());
        break;
    default:
        break;
    }
    // Going online is always announced; leaving it (a link loss, a disconnect) just as well, or
    // the controls would stay enabled for a system that is gone.
    const bool controlOnline = q->controlOnline();
    if (state == CommunicationTypes::ConnectionOnline || controlOnline != announcedControlOnline) {
        announcedControlOnline = controlOnline;
        emit q->controlOnlineChanged();
    }
    if (state == CommunicationTypes::ConnectionOnline)
        emit q->connectedSystemTypeChanged();
    emit q->stateChanged();
}

void CSessionManagerPrivate::endSessionNow()
{
    if (!session)
        return;
    CAbstractSystemSession *ending = session;
    session = nullptr;
    disconnect(ending, nullptr, this, nullptr);
    disconnect(ending, nullptr, q, nullptr);
    // Release control, close the link, stop the stream and leave the network, as a user's
    // disconnect does, but without waiting longer than a moment for the peers.
    ending->disconnectFromSystem(false);
    const QDeadlineTimer deadline(FinalShutdownLimitMs);
    while (ending->state() != CommunicationTypes::ConnectionOffline && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance()) {
        library->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
        library->resetStorages();
    }
    delete ending;
}

// ---- session manager

CSessionManager::CSessionManager()
    : d(new CSessionManagerPrivate(this))
{
}

CSessionManager::~CSessionManager()
{
    delete d;
}

QStringList CSessionManager::queryWifiInterfaces() const
{
    CAbstractNetworkManager *network = libraryNetworkManager();
    return network ? network->queryWifiInterfaces() : QStringList();
}

QString CSessionManager::activeWifiInterface() const
{
    CAbstractNetworkManager *network = libraryNetworkManager();
    return network ? network->activeWifiInterface() : QString();
}

void CSessionManager::setActiveWifiInterface(const QString &description)
{
    if (CAbstractNetworkManager *network = libraryNetworkManager())
        network->setActiveWifiInterface(description);
}

bool CSessionManager::isWifiSignalStrengthAvailable() const
{
    CAbstractNetworkManager *network = libraryNetworkManager();
    return network && network->isWifiSignalStrengthAvailable();
}

int CSessionManager::wifiSignalStrength() const
{
    CAbstractNetworkManager *network = libraryNetworkManager();
    return network ? network->wifiSignalStrength() : 0;
}

bool CSessionManager::wifiAccessRestricted() const
{
    CAbstractNetworkManager *network = libraryNetworkManager();
    return network && network->wifiAccessRestricted();
}

bool CSessionManager::networkScanEnabled() const
{
    CAbstractNetworkManager *network = libraryNetworkManager();
    return network && network->networkScanEnabled();
}

void CSessionManager::setNetworkScanEnabled(bool enabled)
{
    if (CAbstractNetworkManager *network = libraryNetworkManager())
        network->setNetworkScanEnabled(enabled);
}

bool CSessionManager::permissionWriteExternalStorage()
{
    CAbstractPermissionChecker *permissions = libraryPermissionChecker();
    return permissions && permissions->permissionWriteExternalStorage();
}

bool CSessionManager::permissionAccessLocation()
{
    CAbstractPermissionChecker *permissions = libraryPermissionChecker();
    return permissions && permissions->permissionAccessLocation();
}

bool CSessionManager::allFilesAccessRestricted() const
{
    CAbstractPermissionChecker *permissions = libraryPermissionChecker();
    return !(permissions && permissions->permissionAllFilesAccess());
}

void CSessionManager::openLocationSettings() const
{
    if (CAbstractPermissionChecker *permissions = libraryPermissionChecker())
        permissions->openLocationSettings();
}

void CSessionManager::openManageAllFilesSettings() const
{
    if (CAbstractPermissionChecker *permissions = libraryPermissionChecker())
        permissions->openManageAllFilesSettings();
}

QList<CSystemConnectionInfo> CSessionManager::availableSystems() const
{
    QList<CSystemConnectionInfo> systems;
    const QStringList names = d->maintainer->systems();
    for (const QString &name : names)
        systems.append(connectionInfoFromNetworkName(name));
    return systems;
}

CommunicationTypes::ConnectionState CSessionManager::state() const
{
    return d->session ? d->session->state() : CommunicationTypes::ConnectionOffline;
}

bool CSessionManager::controlOnline() const
{
    return d->session && d->session->state() == CommunicationTypes::ConnectionOnline && !d->session->spectatorMode();
}

CommunicationTypes::SystemType CSessionManager::connectedSystemType() const
{
    return d->session ? d->session->connectionController()->connectedSystemType()
                      : CommunicationTypes::SystemTypeUnknown;
}

void CSessionManager::connectToSystem(const QString &networkName, bool spectatorMode)
{
    logInfo(QStringLiteral("connectToSystem"), {QVariant(networkName), QVariant(spectatorMode)});
    if (d->session)
        return;
    if (!d->createSession(networkName))
        return;
    d->session->connectToSystem(networkName, spectatorMode);
}

void CSessionManager::disconnectFromSystem(bool shutdownSystem)
{
    logInfo(QStringLiteral("disconnectFromSystem"), {QVariant(shutdownSystem)});
    if (d->session)
        d->session->disconnectFromSystem(shutdownSystem);
}

} // namespace Communication
} // namespace Ryn
