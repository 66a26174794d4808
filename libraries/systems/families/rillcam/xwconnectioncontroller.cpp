/*
 * Turns the reports of the query logic into the states of a connection: connectToSystem() starts
 * the logic, logicReady leads to Connected, and every way out goes through stopQueries() and ends
 * at Disconnected when logicShutdown arrives. The state decides which calls and reports count, so
 * each handler checks or sets it with care for the order. Runner and logic live as long as the
 * controller.
 */
#include "families/rillcam/xwconnectioncontroller.h"

#include "core/librarylog.h"
#include "families/rillcam/vexacommandrunner.h"

namespace Ryn {
namespace Communication {

namespace {

CXWConnectionTiming &defaultTimingStore()
{
    // Built on first use, so it is ready even when called during static initialization.
    static CXWConnectionTiming timing;
    return timing;
}

} // namespace

void CXWConnectionController::setDefaultTiming(const Timing &timing)
{
    defaultTimingStore() = timing;
}

CXWConnectionController::Timing CXWConnectionController::defaultTiming()
{
    return defaultTimingStore();
}

CXWConnectionController::CXWConnectionController(IStorageProvider *storages, QObject *parent)
    : CAbstractConnectionController(parent)
    , m_storages(storages)
    , m_runner(new CVexaCommandRunner)
    , m_queryLogic(new CXWQueryLogic(m_runner, storages))
{
    // A copy taken once: a later setDefaultTiming() leaves this controller as it is.
    const Timing timing = defaultTimingStore();
    m_runner->setRequestTimeout(timing.requestTimeoutMs);
    m_queryLogic->setPollInterval(timing.pollIntervalMs);
    // Ready and shutdown take effect once the logic's handler has returned; an error is handled
    // at once, inside it, so that the remaining commands are aborted before they run.
    connect(m_queryLogic, &CXWQueryLogic::logicReady, this, &CXWConnectionController::onLogicReady,
            Qt::QueuedConnection);
    connect(m_queryLogic, &CXWQueryLogic::logicShutdown, this, &CXWConnectionController::onLogicShutdown,
            Qt::QueuedConnection);
    connect(m_queryLogic, &CXWQueryLogic::errorOccurred, this, &CXWConnectionController::onLogicErrorOccurred);
}

CXWConnectionController::~CXWConnectionController()
{
    // The logic was given the runner's pointer, so it goes first. Neither has a QObject parent
    // here.
    delete m_queryLogic;
    delete m_runner;
}

IVexaCommandRunner *CXWConnectionController::commandRunner() const
{
    return m_runner;
}

void CXWConnectionController::connectToSystem(int)
{
    if (state() != StateDisconnected)
        return;
    // Set before start(), so that an error raised inside it is handled as a failed connect.
    setState(StateConnecting);
    m_queryLogic->start();
}

void CXWConnectionController::disconnectFromSystem(DisconnectType type)
{
    if (state() != StateConnecting && state() != StateConnected)
        return;
    stopQueries(type == DisconnectTypeForced);
}

// Unlike disconnectFromSystem(), also acts while disconnecting, turning a stop with logout into a
// forced one.
void CXWConnectionController::abort()
{
    if (state() == StateDisconnected)
        return;
    stopQueries(true);
}

void CXWConnectionController::stopQueries(bool forced)
{
    // The new state makes onLogicErrorOccurred() ignore errors of the commands aborted next.
    // Aborting comes before stop(), whose logout would otherwise be aborted too.
    setState(StateDisconnecting);
    m_runner->abortAllCommands();
    m_queryLogic->stop(forced);
}

void CXWConnectionController::onLogicReady()
{
    // The signal is queued, so a disconnect may have come first; a late report must not bring the
    // connection back.
    if (state() != StateConnecting)
        return;
    // Type and online flag are set before the state, so whoever reacts to Connected finds them
    // current.
    setConnectedSystemType(CommunicationTypes::SystemTypeRillcam);
    setControlOnline(true);
    setState(StateConnected);
}

void CXWConnectionController::onLogicShutdown()
{
    setConnectedSystemType(CommunicationTypes::SystemTypeUnknown);
    setControlOnline(false);
    setState(StateDisconnected);
}

void CXWConnectionController::onLogicErrorOccurred(CXWQueryLogic::Error error)
{
    logInfo(QStringLiteral("onLogicErrorOccurred"), {logKey(state()), logKey(error)});
    switch (state()) {
    case StateConnecting: {
        Error code = ErrorNone;
        switch (error) {
        case CXWQueryLogic::None:
            return;
        case CXWQueryLogic::Network:
            code = ErrorConnection;
            break;
        case CXWQueryLogic::LoginNotAvailable:
            code = ErrorWriteAccessDenied;
            break;
        case CXWQueryLogic::Internal:
            code = ErrorInternal;
            break;
        }
        // Sent while still connecting. If a receiver aborts right away, the disconnect below finds
        // the state changed and does nothing.
        emit errorOccurred(code);
        disconnectFromSystem(DisconnectTypeForced);
        break;
    }
    case StateConnected:
        // A camera that fails a poll is let go; the session then tries to win it back.
        disconnectFromSystem(DisconnectTypeNormal);
        break;
    // While disconnecting or disconnected an error changes nothing.
    default:
        break;
    }
}

void CXWConnectionController::setControlOnline(bool online)
{
    if (m_controlOnline == online)
        return;
    m_controlOnline = online;
    emit controlOnlineChanged();
}

} // namespace Communication
} // namespace Ryn
