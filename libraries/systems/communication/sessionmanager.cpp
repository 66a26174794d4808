/*
 * Answers the program's questions about WLAN, permissions and systems in range, and runs one
 * session at a time. The plain getters and setters pass through to the network manager or the
 * permission checker, whose change signals the private part forwards. connectToSystem gets a
 * session from the host, wires its signals and starts it. From then on onSessionStateChanged lends
 * the session's logics to the host when it goes online, and withdraws them and drops the session
 * when it goes offline. A session still live at destruction is wound down by endSessionNow.
 */
#include "communication/sessionmanager.h"

#include "communication/connectioncontroller.h"
#include "communication/sessionmanagerprivate.h"
#include "communication/sessionsystem.h"
#include "core/librarylog.h"
#include "core/systemtables.h"
#include "frame/isessionhost.h"
#include "gstreamer/h264streamingpipeline.h"
#include "wlan/wlannetworkmanager.h"
#include "wlan/wlanpermissionchecker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimerEvent>

namespace Ryn {
namespace Communication {

namespace {

// How long a session still live at finalize may take to close its link and stream.
constexpr int FinalShutdownLimitMs = 3000;

} // namespace

// ---- private part

CSessionManagerPrivate::CSessionManagerPrivate(CSessionManager *owner, CAbstractNetworkManager *network,
                                               CAbstractPermissionChecker *permissions, ISessionHost *sessionHost)
    : q(owner)
    , networkManager(network)
    , permissionChecker(permissions)
    , host(sessionHost)
{
    maintainer = new CSystemListMaintainer(network);
    if (network) {
        // Signals are chained to the owner's signals. This runs from the owner's initialiser list:
        // its QObject base exists, so it can be a receiver, but its d is not assigned yet, so
        // nothing here may call an owner method that uses d.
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
    // The video plug-ins load once a system is in range, not at start-up: until then their memory
    // is of no use, and a connection is still seconds away.
    connect(maintainer, &CSystemListMaintainer::availableSystemsChanged, this, [this] {
        for (const QString &networkName : maintainer->systems())
            preloadPluginsFor(networkName);
    });
    if (permissions)
        connect(permissions, &CAbstractPermissionChecker::allFilesAccessRestrictedChanged, q,
                &CSessionManager::allFilesAccessRestrictedChanged);
}

// The network name gives the system family but not the exact type, so this covers the decoder
// preferences of the family; the session picks by type once its control link is up.
void CSessionManagerPrivate::preloadPluginsFor(const QString &networkName)
{
    // Only the decoder its stream will get: the other decoders would bring libraries of their own.
    for (bool preferSoftwareDecoder : softwareDecoderPreferences(systemFamilyFromNetworkName(networkName)))
        GStreamer::CH264StreamingPipeline::preloadPlugins(preferSoftwareDecoder);
}

CSessionManagerPrivate::~CSessionManagerPrivate()
{
    // The session goes first: ending it processes events, and a handler run meanwhile may still
    // ask for the list of systems, which needs the maintainer.
    endSessionNow();
    delete maintainer;
}

// Expects session to be null, since the pointer is overwritten, and leaves it null when it returns
// false. The signals are wired before the caller starts the session, because its first state
// change is emitted from inside connectToSystem.
bool CSessionManagerPrivate::createSession(const QString &networkName)
{
    if (!host)
        return false;
    session = host->createSession(systemFamilyFromNetworkName(networkName));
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
    // Kept in a local because session is null after the offline case, while the announcements
    // below still need the state.
    const CommunicationTypes::ConnectionState state = session->state();
    switch (state) {
    case CommunicationTypes::ConnectionOffline:
        if (host) {
            // The logics came from the session, so the host has to let go of them before the
            // session is dropped.
            host->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
            host->resetStorages();
        }
        if (session->shutdownRequested())
            maintainer->hideSystem(session->networkName());
        // Signals already queued for it find no receiver once it is gone.
        disconnect(session, &CAbstractSystemSession::stateChanged, this, &CSessionManagerPrivate::onSessionStateChanged);
        // This slot runs inside the session's own setState, so a plain delete would destroy an
        // object whose methods are still on the call stack. Its errorOccurred connection is left
        // in place on purpose of order: fail() emits the error after the session may have gone
        // offline, and the error still reaches the owner.
        session->deleteLater();
        session = nullptr;
        break;
    case CommunicationTypes::ConnectionOnline:
        if (host)
            host->setSessionLogics(session->remoteMediaCaptureLogic(), session->remoteMediaStorageLogic(),
                                   session->videoStreamConfigLogic(), session->commandFactory(),
                                   session->videoOverlayLogic());
        break;
    default:
        break;
    }
    // Going online is always announced; leaving it (a link loss, a disconnect) just as well, or
    // the controls would stay enabled for a system that is gone.
    const bool controlOnline = q->controlOnline();
    // A spectator going online has no control, so false equals the announced false, yet the first
    // condition still announces it. A failed first attempt goes from establishing to shutting down
    // with false on both sides and announces nothing.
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
    // Detached before it is told to disconnect, so that onSessionStateChanged neither sees its
    // offline state nor schedules a second deletion. The cleanup of the host, which that slot
    // would have done, therefore follows below.
    CAbstractSystemSession *ending = session;
    session = nullptr;
    disconnect(ending, nullptr, this, nullptr);
    disconnect(ending, nullptr, q, nullptr);
    // Release control, close the link, stop the stream and leave the network, as a user's
    // disconnect does, but without waiting longer than a moment for the peers.
    ending->disconnectFromSystem(false);
    // The session hears from its controller, network and streamer through queued connections, so
    // its shutdown advances only while events are processed. After 3000 ms it is deleted in
    // whatever state it has reached.
    const QDeadlineTimer deadline(FinalShutdownLimitMs);
    while (ending->state() != CommunicationTypes::ConnectionOffline && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (host) {
        host->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
        host->resetStorages();
    }
    delete ending;
}

// ---- session manager

CSessionManager::CSessionManager(CAbstractNetworkManager *networkManager, CAbstractPermissionChecker *permissionChecker,
                                 ISessionHost *sessionHost)
    : d(new CSessionManagerPrivate(this, networkManager, permissionChecker, sessionHost))
{
}

CSessionManager::~CSessionManager()
{
    // The private part has no QObject parent and must be deleted here. With a live session this
    // can block for about the time limit of endSessionNow.
    delete d;
}

// Without a network manager this and the other WLAN getters answer with a neutral value: an empty
// list or string, 0 or false. The setters then do nothing.
QStringList CSessionManager::queryWifiInterfaces() const
{
    CAbstractNetworkManager *network = d->networkManager;
    return network ? network->queryWifiInterfaces() : QStringList();
}

QString CSessionManager::activeWifiInterface() const
{
    CAbstractNetworkManager *network = d->networkManager;
    return network ? network->activeWifiInterface() : QString();
}

void CSessionManager::setActiveWifiInterface(const QString &description)
{
    if (CAbstractNetworkManager *network = d->networkManager)
        network->setActiveWifiInterface(description);
}

bool CSessionManager::isWifiSignalStrengthAvailable() const
{
    CAbstractNetworkManager *network = d->networkManager;
    return network && network->isWifiSignalStrengthAvailable();
}

int CSessionManager::wifiSignalStrength() const
{
    CAbstractNetworkManager *network = d->networkManager;
    return network ? network->wifiSignalStrength() : 0;
}

bool CSessionManager::wifiAccessRestricted() const
{
    CAbstractNetworkManager *network = d->networkManager;
    return network && network->wifiAccessRestricted();
}

bool CSessionManager::networkScanEnabled() const
{
    CAbstractNetworkManager *network = d->networkManager;
    return network && network->networkScanEnabled();
}

void CSessionManager::setNetworkScanEnabled(bool enabled)
{
    if (CAbstractNetworkManager *network = d->networkManager)
        network->setNetworkScanEnabled(enabled);
}

bool CSessionManager::permissionWriteExternalStorage()
{
    CAbstractPermissionChecker *permissions = d->permissionChecker;
    return permissions && permissions->permissionWriteExternalStorage();
}

bool CSessionManager::permissionAccessLocation()
{
    CAbstractPermissionChecker *permissions = d->permissionChecker;
    return permissions && permissions->permissionAccessLocation();
}

// Reports the lack of a permission, so the result is inverted: without a permission checker the
// access counts as restricted, just as the two getters above then report their permissions as not
// granted.
bool CSessionManager::allFilesAccessRestricted() const
{
    CAbstractPermissionChecker *permissions = d->permissionChecker;
    return !(permissions && permissions->permissionAllFilesAccess());
}

void CSessionManager::openLocationSettings() const
{
    if (CAbstractPermissionChecker *permissions = d->permissionChecker)
        permissions->openLocationSettings();
}

void CSessionManager::openManageAllFilesSettings() const
{
    if (CAbstractPermissionChecker *permissions = d->permissionChecker)
        permissions->openManageAllFilesSettings();
}

// The maintainer keeps network names; the connection infos are derived from them anew on each
// call, in the same order.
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

// True for an online session that is not a spectator. While re-establishing it is false, even if
// the control link itself still stands.
bool CSessionManager::controlOnline() const
{
    return d->session && d->session->state() == CommunicationTypes::ConnectionOnline && !d->session->spectatorMode();
}

// Falls back to unknown as soon as the session is dropped, which listeners learn from
// stateChanged.
CommunicationTypes::SystemType CSessionManager::connectedSystemType() const
{
    return d->session ? d->session->connectionController()->connectedSystemType()
                      : CommunicationTypes::SystemTypeUnknown;
}

void CSessionManager::connectToSystem(const QString &networkName, bool spectatorMode)
{
    logInfo(QStringLiteral("connectToSystem"), {QVariant(networkName), QVariant(spectatorMode)});
    // A session that is still shutting down blocks a new one too. The pointer is cleared before
    // the offline stateChanged is emitted, so a listener may connect again from that signal.
    if (d->session)
        return;
    // A system out of the scan's sight (or a first scan still running) is connected as well.
    d->preloadPluginsFor(networkName);
    if (!d->createSession(networkName))
        return;
    d->session->connectToSystem(networkName, spectatorMode);
}

void CSessionManager::disconnectFromSystem(bool shutdownSystem)
{
    logInfo(QStringLiteral("disconnectFromSystem"), {QVariant(shutdownSystem)});
    // The session can reach offline within this call and clear d->session; the object itself lives
    // on until the event loop deletes it.
    if (d->session)
        d->session->disconnectFromSystem(shutdownSystem);
}

} // namespace Communication
} // namespace Ryn
