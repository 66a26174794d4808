/*
 * Runs one connection to a system as a state machine over three parts that come up in order: the
 * WLAN, the control link and the video stream. Queued signals from the parts drive it: a joined
 * network starts the controller, a connected controller prepares the stream, and a running stream
 * makes the session online. Losing a part while online leads to re-establishing, where a retry
 * timer brings back what is missing and a give-up timer limits the effort. Shutting down closes
 * link and stream first, then leaves the network. Subclasses supply the controller and the
 * family's logics.
 */
#include "communication/sessionsystem.h"

#include "core/librarylog.h"
#include "core/systemtables.h"
#include "multimedia/abstractvideostreamconfiglogic.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "videooverlay/abstractvideooverlaylogic.h"
#include "wlan/wlanabstractnetworkmanager.h"
#include "wlan/wlanpermissionchecker.h"

#include <QTimerEvent>

namespace Ryn {
namespace Communication {

namespace {

CSystemSessionTiming &defaultTimingStore()
{
    static CSystemSessionTiming timing;
    return timing;
}

} // namespace

using ConnectionState = CommunicationTypes::ConnectionState;
using Controller = CAbstractConnectionController;
using Network = CAbstractNetworkManager;

void CAbstractSystemSession::setDefaultTiming(const Timing &timing)
{
    // A session reads this store in its constructor, so new values have to be set before the
    // session that should use them is created.
    defaultTimingStore() = timing;
}

CAbstractSystemSession::Timing CAbstractSystemSession::defaultTiming()
{
    return defaultTimingStore();
}

CAbstractSystemSession::CAbstractSystemSession(CAbstractNetworkManager *networkManager,
                                               CAbstractPermissionChecker *permissionChecker,
                                               Multimedia::CRTSPVideoStreamerLogic *streamerLogic)
    : m_networkManager(networkManager)
    , m_permissionChecker(permissionChecker)
    , m_streamerLogic(streamerLogic)
    , m_timing(defaultTimingStore())
{
    // A queued connection stores its arguments by registered metatype. The controller's error code
    // travels that way in connectSignals and would not be delivered without this.
    qRegisterMetaType<Ryn::Communication::CAbstractConnectionController::Error>(
        "Ryn::Communication::CAbstractConnectionController::Error");
    qRegisterMetaType<Ryn::CommunicationTypes::CommunicationError>("Ryn::CommunicationTypes::CommunicationError");
    qRegisterMetaType<Ryn::MultimediaTypes::StreamConfigError>("Ryn::MultimediaTypes::StreamConfigError");
}

CAbstractSystemSession::~CAbstractSystemSession()
{
    m_retryTimer.stop();
    m_giveUpTimer.stop();
    m_establishTimer.stop();
}

void CAbstractSystemSession::connectSignals()
{
    // The controller must exist by now, as it is a sender here. Because the connections are
    // queued, the handlers run after the part has returned and read its state at that later time:
    // two quick changes can give two calls that both see the final state, so handlers have to bear
    // repeats.
    CAbstractConnectionController *controller = connectionController();
    connect(controller, &Controller::stateChanged, this, &CAbstractSystemSession::onConnectionControllerStateChanged,
            Qt::QueuedConnection);
    connect(controller, &Controller::errorOccurred, this,
            &CAbstractSystemSession::onConnectionControllerErrorOccurred, Qt::QueuedConnection);
    connect(m_networkManager, &Network::stateChanged, this, &CAbstractSystemSession::onNetworkManagerStateChanged,
            Qt::QueuedConnection);
    connect(m_networkManager, &Network::connectionFailed, this,
            &CAbstractSystemSession::onNetworkManagerConnectionFailed, Qt::QueuedConnection);
    connect(m_streamerLogic, &Multimedia::CRTSPVideoStreamerLogic::stateChanged, this,
            &CAbstractSystemSession::onVideoStreamerStateChanged, Qt::QueuedConnection);
}

void CAbstractSystemSession::connectStreamConfigLogic()
{
    Multimedia::CAbstractVideoStreamConfigLogic *logic = videoStreamConfigLogic();
    if (!logic)
        return;
    // prepareStreaming comes here on each new link and on some retries, possibly with the same
    // logic object. The unique connection keeps one error or answer from being handled twice.
    connect(logic, &Multimedia::CAbstractVideoStreamConfigLogic::errorOccurred, this,
            &CAbstractSystemSession::onVideoStreamConfigLogicErrorOccurred, Qt::UniqueConnection);
    connect(logic, &Multimedia::CAbstractVideoStreamConfigLogic::configQuerySucceeded, this,
            &CAbstractSystemSession::onVideoStreamConfigLogicConfigQuerySucceeded, Qt::UniqueConnection);
}

void CAbstractSystemSession::setState(ConnectionState state)
{
    if (m_state == state)
        return;
    // The timers are settled before the signal, so listeners find the new state complete. The
    // signal is delivered while this call is still running and a listener may act on the session,
    // so a caller that goes on afterwards cannot assume m_state is still what it set.
    m_state = state;
    if (state != CommunicationTypes::ConnectionEstablishing)
        m_establishTimer.stop();
    if (state == CommunicationTypes::ConnectionOffline || state == CommunicationTypes::ConnectionShuttingDown) {
        m_retryTimer.stop();
        m_giveUpTimer.stop();
    }
    emit stateChanged();
}

int CAbstractSystemSession::connectMode() const
{
    // Spectator mode wins in both phases: a spectator that lost its link comes back as a spectator
    // and does not ask for control.
    if (m_spectatorMode)
        return Controller::ModeSpectator;
    return m_state == CommunicationTypes::ConnectionReestablishing ? Controller::ModeReestablishing
                                                                    : Controller::ModeEstablishing;
}

void CAbstractSystemSession::joinNetwork()
{
    m_networkManager->connectToWifiNetwork(m_networkName, defaultWifiKey(systemFamilyFromNetworkName(m_networkName)));
}

void CAbstractSystemSession::connectToSystem(const QString &networkName, bool spectatorMode)
{
    if (m_state != CommunicationTypes::ConnectionOffline)
        return;
    setState(CommunicationTypes::ConnectionEstablishing);
    m_shutdownRequested = false;
    m_networkName = networkName;
    m_spectatorMode = spectatorMode;
    // A timeout of 0 or less means the first attempt has no time limit of its own.
    if (m_timing.establishTimeoutMs > 0)
        m_establishTimer.start(m_timing.establishTimeoutMs, this);
    // Comes last, because the network handler starts the control link only if the session is
    // already establishing or re-establishing.
    joinNetwork();
}

void CAbstractSystemSession::disconnectFromSystem(bool shutdownSystem)
{
    switch (m_state) {
    case CommunicationTypes::ConnectionOnline:
        m_shutdownRequested = shutdownSystem;
        break;
    case CommunicationTypes::ConnectionEstablishing:
    case CommunicationTypes::ConnectionReestablishing:
        // A system that is not online is never shut down.
        m_shutdownRequested = false;
        break;
    case CommunicationTypes::ConnectionOffline:
    // A repeated call changes nothing, so the first decision whether to shut the system down
    // stands.
    case CommunicationTypes::ConnectionShuttingDown:
        return;
    }
    setState(CommunicationTypes::ConnectionShuttingDown);
    continueShutdown();
}

void CAbstractSystemSession::continueShutdown()
{
    // Runs once at the start of a shutdown and again whenever the link or the stream reports a
    // change, and does what is possible at that point. For example, the first pass stops the
    // stream and disconnects the link; if the link closes first, the second pass still waits for
    // the stream; the pass after the stream has stopped leaves the network and goes offline.
    m_streamerLogic->stop();

    CAbstractConnectionController *controller = connectionController();
    if (controller->state() == Controller::StateConnecting)
        controller->disconnectFromSystem(Controller::DisconnectTypeForced);
    else if (controller->state() == Controller::StateConnected)
        controller->disconnectFromSystem(m_shutdownRequested ? Controller::DisconnectTypeShutdown
                                                             : Controller::DisconnectTypeNormal);

    const Network::State network = m_networkManager->state();
    // Link and stream run over this network, so it is left only after both are down, or their
    // orderly close could not reach the system.
    if (controller->state() == Controller::StateDisconnected
        && m_streamerLogic->state() == MultimediaTypes::StreamingStopped
        && (network == Network::StateConnected || network == Network::StateConnecting))
        m_networkManager->disconnectFromWifiNetwork();

    checkOffline();
}

void CAbstractSystemSession::checkOffline()
{
    // The network's state is not asked: the session counts as offline once link and stream are
    // down, even if the WLAN is still disconnecting.
    if (connectionController()->state() == Controller::StateDisconnected
        && m_streamerLogic->state() == MultimediaTypes::StreamingStopped
        && m_state != CommunicationTypes::ConnectionOffline)
        setState(CommunicationTypes::ConnectionOffline);
}

void CAbstractSystemSession::checkOnline()
{
    // All three parts have to be up at the same moment. The check hangs on the stream, which is
    // the last to start, and is repeated by a retry that finds the stream not stopped.
    if (m_networkManager->state() == Network::StateConnected
        && connectionController()->state() == Controller::StateConnected
        && m_streamerLogic->state() == MultimediaTypes::StreamingRunning
        && m_state != CommunicationTypes::ConnectionOnline) {
        // Back online: a give-up started by an earlier retry must not end the session now.
        m_giveUpTimer.stop();
        setState(CommunicationTypes::ConnectionOnline);
    }
}

void CAbstractSystemSession::enterShuttingDown()
{
    if (m_state != CommunicationTypes::ConnectionShuttingDown)
        setState(CommunicationTypes::ConnectionShuttingDown);
    continueShutdown();
}

void CAbstractSystemSession::fail(CommunicationTypes::CommunicationError error)
{
    // The state moves before the error is announced, so a listener of the error already sees
    // shutting down, or offline if link and stream were down anyway. An offline session keeps its
    // state, but the error is still emitted.
    if (m_state != CommunicationTypes::ConnectionOffline)
        enterShuttingDown();
    emit errorOccurred(error);
}

CommunicationTypes::CommunicationError CAbstractSystemSession::missingPartError() const
{
    // Which part did not come up decides the error the user sees: the WLAN, the system (a first
    // connection that never reached it, or a system that stopped answering while its WLAN stayed),
    // or the stream.
    if (m_networkManager->state() != Network::StateConnected)
        return CommunicationTypes::CommunicationErrorNetworkManagerConnectionFailed;
    if (connectionController()->state() != Controller::StateConnected)
        return m_state == CommunicationTypes::ConnectionReestablishing && !connectionController()->systemAnswering()
                   ? CommunicationTypes::CommunicationErrorSystemNotAnswering
                   : CommunicationTypes::CommunicationErrorCommunicatorConnection;
    return CommunicationTypes::CommunicationErrorVideoStreamerConnection;
}

void CAbstractSystemSession::startRetryTimer()
{
    // Starting a running timer restarts it. When network, link and stream drop one after another,
    // the result is one retry, counted from the last of them.
    m_retryTimer.start(m_timing.retryIntervalMs, this);
}

void CAbstractSystemSession::configureVideoSource()
{
    // The type is known once the control link is up, so this cannot run earlier, and it must run
    // before the streamer is started.
    const CommunicationTypes::SystemType type = connectionController()->connectedSystemType();
    m_streamerLogic->setStreamUrl(streamUrl(type));
    m_streamerLogic->setStreamCaps(streamCaps(type));
    m_streamerLogic->setLatency(streamLatency(type));
    m_streamerLogic->setPreferSoftwareDecoder(preferSoftwareDecoder(type));
    m_streamerLogic->setTcpTransport(rtspOverTcp(type));
    m_streamerLogic->setPauseByStopping(pauseByStopping(type));
    logInfo(QStringLiteral("configureVideoSource"), {logKey(m_state), QVariant(static_cast<int>(type))});
}

void CAbstractSystemSession::prepareStreaming(bool createFamilyLogics)
{
    configureVideoSource();
    // A new link needs new logics; a retry over a link that stayed connected passes false and
    // keeps the ones it has.
    if (createFamilyLogics)
        createLogics();
    if (!m_spectatorMode && videoOverlayLogic())
        videoOverlayLogic()->initialize();
    // Connected before the query is sent, so that its answer finds a receiver. A successful answer
    // is what starts the streamer.
    connectStreamConfigLogic();
    if (Multimedia::CAbstractVideoStreamConfigLogic *logic = videoStreamConfigLogic())
        logic->queryConfig();
}

void CAbstractSystemSession::onNetworkManagerStateChanged()
{
    const Network::State network = m_networkManager->state();
    logInfo(QStringLiteral("onNetworkManagerStateChanged"), {logKey(network), logKey(m_state)});
    switch (network) {
    case Network::StateDisconnecting:
        if (m_state == CommunicationTypes::ConnectionOnline) {
            // The disconnected state that follows finds the session already re-establishing; it
            // emits no second state change and just restarts the retry timer.
            setState(CommunicationTypes::ConnectionReestablishing);
            startRetryTimer();
        }
        break;
    case Network::StateConnected:
        if (m_state == CommunicationTypes::ConnectionEstablishing
            || m_state == CommunicationTypes::ConnectionReestablishing) {
            logInfo(QStringLiteral("Connected to network, now connecting to system"));
            connectionController()->connectToSystem(connectMode());
            // With the network back, the time spent without it no longer counts. If the link or
            // stream then fails, the next retry starts a new give-up period.
            m_giveUpTimer.stop();
        }
        break;
    case Network::StateDisconnected:
        if (m_state == CommunicationTypes::ConnectionOnline || m_state == CommunicationTypes::ConnectionReestablishing) {
            setState(CommunicationTypes::ConnectionReestablishing);
            startRetryTimer();
        }
        break;
    case Network::StateConnecting:
        break;
    }
}

void CAbstractSystemSession::onNetworkManagerConnectionFailed()
{
    logInfo(QStringLiteral("onNetworkManagerConnectionFailed"), {logKey(m_state)});
    // Re-establishing keeps retrying; a session that has already ended reports nothing more.
    if (m_state == CommunicationTypes::ConnectionReestablishing || m_state == CommunicationTypes::ConnectionOffline)
        return;
    fail(CommunicationTypes::CommunicationErrorNetworkManagerConnectionFailed);
}

void CAbstractSystemSession::onVideoStreamerStateChanged()
{
    switch (m_streamerLogic->state()) {
    case MultimediaTypes::StreamingStopped:
        switch (m_state) {
        case CommunicationTypes::ConnectionEstablishing:
            setState(CommunicationTypes::ConnectionShuttingDown);
            continueShutdown();
            emit errorOccurred(CommunicationTypes::CommunicationErrorVideoStreamerConnection);
            break;
        case CommunicationTypes::ConnectionOnline: {
            Multimedia::CAbstractVideoStreamConfigLogic *logic = videoStreamConfigLogic();
            // Changing the stream configuration stops the stream on its own account, so this stop
            // is no loss. If the change fails with the stream still stopped, the config logic's
            // error handler begins re-establishing instead.
            if (logic && logic->configChangeInProgress())
                break;
            setState(CommunicationTypes::ConnectionReestablishing);
            startRetryTimer();
            break;
        }
        case CommunicationTypes::ConnectionReestablishing:
            startRetryTimer();
            break;
        case CommunicationTypes::ConnectionShuttingDown:
            continueShutdown();
            break;
        case CommunicationTypes::ConnectionOffline:
            break;
        }
        break;
    case MultimediaTypes::StreamingRunning:
        checkOnline();
        break;
    default:
        break;
    }
}

void CAbstractSystemSession::onConnectionControllerStateChanged()
{
    const Controller::State controllerState = connectionController()->state();
    logInfo(QStringLiteral("onConnectionControllerStateChanged"), {logKey(controllerState), logKey(m_state)});
    if (controllerState == Controller::StateDisconnected) {
        switch (m_state) {
        case CommunicationTypes::ConnectionEstablishing:
            emit errorOccurred(CommunicationTypes::CommunicationErrorCommunicatorConnection);
            // The error was emitted first, and a listener may have disconnected the session in the
            // meantime. If it is offline by now, entering the shutdown would wrongly bring it back
            // to life.
            if (m_state != CommunicationTypes::ConnectionOffline)
                enterShuttingDown();
            break;
        case CommunicationTypes::ConnectionOnline:
            setState(CommunicationTypes::ConnectionReestablishing);
            // Video without a control link is not kept. The stop is reported later through the
            // queue and, as the session is re-establishing by then, merely restarts the retry
            // timer.
            m_streamerLogic->stop();
            startRetryTimer();
            break;
        case CommunicationTypes::ConnectionReestablishing:
            startRetryTimer();
            break;
        case CommunicationTypes::ConnectionShuttingDown:
            continueShutdown();
            break;
        case CommunicationTypes::ConnectionOffline:
            break;
        }
    } else if (controllerState == Controller::StateConnected
               && (m_state == CommunicationTypes::ConnectionEstablishing
                   || m_state == CommunicationTypes::ConnectionReestablishing)) {
        prepareStreaming(true);
    }
}

void CAbstractSystemSession::onConnectionControllerErrorOccurred(Controller::Error errorCode)
{
    logInfo(QStringLiteral("onConnectionControllerErrorOccurred"), {logKey(errorCode), logKey(m_state)});
    // Errors passed to fail() end the session even when it is online or re-establishing, without a
    // retry. Codes not named here are reported as internal errors.
    switch (errorCode) {
    case Controller::ErrorWriteAccessDenied:
        fail(CommunicationTypes::CommunicationErrorCommunicatorControlAccessDenied);
        break;
    case Controller::ErrorUnsupportedSystem:
        fail(CommunicationTypes::CommunicationErrorCommunicatorUnsupportedSystem);
        break;
    case Controller::ErrorConnection:
        // The controller's state change handles the loss.
        break;
    default:
        fail(CommunicationTypes::CommunicationErrorCommunicatorInternal);
        break;
    }
}

void CAbstractSystemSession::onVideoStreamConfigLogicErrorOccurred(MultimediaTypes::StreamConfigError errorCode)
{
    logInfo(QStringLiteral("onVideoStreamConfigLogicErrorOccurred"), {logKey(errorCode), logKey(m_state)});
    switch (m_state) {
    case CommunicationTypes::ConnectionEstablishing:
        setState(CommunicationTypes::ConnectionShuttingDown);
        continueShutdown();
        emit errorOccurred(CommunicationTypes::CommunicationErrorVideoStreamConfigFailed);
        break;
    case CommunicationTypes::ConnectionReestablishing:
        // The next retry finds the link still connected. It queries the configuration again if
        // none is active, or else starts the stream directly.
        startRetryTimer();
        break;
    case CommunicationTypes::ConnectionOnline:
        if (errorCode == MultimediaTypes::StreamConfigErrorAuthentication) {
            m_streamerLogic->start();
        } else if (m_streamerLogic->state() == MultimediaTypes::StreamingStopped) {
            // A change that failed after it stopped the stream: its stop was not taken for a lost
            // stream then, so it is now, or the session would stay online without video.
            setState(CommunicationTypes::ConnectionReestablishing);
            startRetryTimer();
        }
        break;
    default:
        break;
    }
}

void CAbstractSystemSession::onVideoStreamConfigLogicConfigQuerySucceeded()
{
    // An answer that arrives while shutting down must not start the stream again, and an online
    // session already has one.
    if (m_state == CommunicationTypes::ConnectionEstablishing || m_state == CommunicationTypes::ConnectionReestablishing)
        m_streamerLogic->start();
}

void CAbstractSystemSession::retryConnection()
{
    CAbstractConnectionController *controller = connectionController();
    // Brings back the lowest missing part and leaves the rest to the handlers: a connected link
    // leads to prepareStreaming, a running stream to checkOnline. No new retry is scheduled here;
    // that is done by the handler that learns of the next failure. If no report comes at all, the
    // give-up timer ends the wait.
    if (m_networkManager->state() == Network::StateConnected) {
        switch (controller->state()) {
        case Controller::StateDisconnected:
            controller->connectToSystem(m_spectatorMode ? Controller::ModeSpectator : Controller::ModeReestablishing);
            break;
        case Controller::StateConnected: {
            Multimedia::CAbstractVideoStreamConfigLogic *logic = videoStreamConfigLogic();
            if (logic && logic->activeConfig() != MultimediaTypes::VideoConfigInvalid) {
                if (m_streamerLogic->state() != MultimediaTypes::StreamingStopped)
                    checkOnline();
                else
                    m_streamerLogic->start();
            } else {
                prepareStreaming(false);
            }
            break;
        }
        default:
            break;
        }
        return;
    }
    // A link or stream left over from the lost network is dropped before joining again, so that
    // the network handler can start the controller afresh.
    if (controller->state() != Controller::StateDisconnected)
        controller->disconnectFromSystem(Controller::DisconnectTypeForced);
    if (m_streamerLogic->state() != MultimediaTypes::StreamingStopped)
        m_streamerLogic->stop();
    joinNetwork();
}

void CAbstractSystemSession::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == m_retryTimer.timerId()) {
        // The timer would keep firing, so it is stopped to act as a single shot.
        m_retryTimer.stop();
        if (m_state == CommunicationTypes::ConnectionReestablishing) {
            retryConnection();
            // The give-up period begins with the first retry, not with the loss, and later retries
            // do not extend it. With a retry interval R and a period G, a loss at 0 is given up at
            // R + G, or at R + 2G if it is put off once. A retry that brought the session online
            // starts no timer.
            if (!m_giveUpTimer.isActive() && m_state == CommunicationTypes::ConnectionReestablishing) {
                m_giveUpPutOff = false;
                m_giveUpTimer.start(m_timing.giveUpIntervalMs, this);
            }
        }
    } else if (id == m_giveUpTimer.timerId()) {
        m_giveUpTimer.stop();
        if (m_state == CommunicationTypes::ConnectionReestablishing && !m_giveUpPutOff
            && m_networkManager->state() == Network::StateConnected && connectionController()->systemAnswering()) {
            // The system answers again and its link is coming back: cutting it now would tell the
            // user it stopped answering. It gets one more period, not more, so a system that
            // answers but never comes up still ends the session.
            m_giveUpPutOff = true;
            logInfo(QStringLiteral("Re-establishing: the system answers again, giving up later"));
            m_giveUpTimer.start(m_timing.giveUpIntervalMs, this);
            return;
        }
        // Read before the abort, which takes the controller down.
        const CommunicationTypes::CommunicationError error = missingPartError();
        logInfo(QStringLiteral("Re-establishing given up"), {logKey(error)});
        // The controller is taken down before fail() runs, so the shutdown steps there work from
        // the state the abort left behind.
        connectionController()->abort();
        fail(error);
    } else if (id == m_establishTimer.timerId()) {
        m_establishTimer.stop();
        if (m_state != CommunicationTypes::ConnectionEstablishing)
            return;
        logInfo(QStringLiteral("Connection attempt timed out"), {logKey(connectionController()->state())});
        // The argument is evaluated before the call, so the missing part is determined while the
        // session is still establishing.
        fail(missingPartError());
    } else {
        QObject::timerEvent(event);
    }
}

} // namespace Communication
} // namespace Ryn
