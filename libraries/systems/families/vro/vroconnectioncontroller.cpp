#include "families/vro/vroconnectioncontroller.h"

#include "core/librarylog.h"
#include "core/systemtables.h"
#include "families/vro/vromessagebuilders.h"
#include "families/vro/vronetworkcommunicator.h"
#include "families/vro/vroquerylogic.h"
#include "frame/istorageprovider.h"
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemdatastorage.h"

#include <QTimerEvent>

namespace Ryn {
namespace Communication {

namespace {

const QString s_controlHost = QStringLiteral("192.168.16.254");

CVROConnectionTiming &defaultTimingStore()
{
    static CVROConnectionTiming timing;
    return timing;
}

CVROMessage withPriority(CVROMessage message, qint32 priority)
{
    message.setPriority(priority);
    return message;
}

} // namespace

// ---- access negotiation

CVROAccessNegotiator::CVROAccessNegotiator(IVROMessageSender *sender, QObject *parent)
    : QObject(parent)
    , m_sender(sender)
{
}

void CVROAccessNegotiator::start()
{
    if (m_state != Idle)
        return;
    m_state = WaitingForControlState;
    m_sender->send(withPriority(createControlIdQueryMessage(), 0));
}

void CVROAccessNegotiator::handleControlState(bool controlAvailable)
{
    logInfo(QStringLiteral("Control state received:"), {QVariant(controlAvailable)});
    if (m_state == WaitingForControlState) {
        if (m_mode == CAbstractConnectionController::ModeSpectator) {
            logInfo(QStringLiteral("Negotiation completed, no write access required."));
            m_state = Idle;
            emit negotiationCompleted();
        } else if (!controlAvailable && m_mode != CAbstractConnectionController::ModeReestablishing) {
            // A first connection never takes control from whoever holds it.
            m_state = Idle;
            emit writeAccessDeniedErrorOccurred();
        } else {
            // Free, or a re-connection after a dropout: the claim the board still holds is
            // then most likely the one this tablet's lost link left behind.
            logInfo(QStringLiteral("Sending control id write"));
            m_state = WaitingForClaimConfirmation;
            m_sender->send(withPriority(createControlIdMessage(0), 0));
            logInfo(QStringLiteral("Sending control id read"));
            m_sender->send(withPriority(createControlIdQueryMessage(), 0));
        }
    } else if (m_state == WaitingForClaimConfirmation && !controlAvailable) {
        logInfo(QStringLiteral("Negotiation completed, write access enabled."));
        m_writeAccess = true;
        m_state = Idle;
        emit negotiationCompleted();
    }
}

void CVROAccessNegotiator::askAgain()
{
    switch (m_state) {
    case WaitingForControlState:
        m_sender->send(withPriority(createControlIdQueryMessage(), 0));
        break;
    case WaitingForClaimConfirmation:
        // The claim itself may be what the board missed; claiming again is harmless.
        m_sender->send(withPriority(createControlIdMessage(0), 0));
        m_sender->send(withPriority(createControlIdQueryMessage(), 0));
        break;
    default:
        break;
    }
}

void CVROAccessNegotiator::release()
{
    // A claim on its way may have been granted already: it is given back as well.
    if (!holdsOrClaims())
        return;
    m_state = Idle;
    m_sender->send(withPriority(createControlIdMessage(1), 0));
    m_writeAccess = false;
}

void CVROAccessNegotiator::reset()
{
    m_state = Idle;
    m_mode = 0;
    m_writeAccess = false;
}

// ---- controller

const QString &CVROConnectionController::controlHost()
{
    return s_controlHost;
}

void CVROConnectionController::setDefaultTiming(const Timing &timing)
{
    defaultTimingStore() = timing;
}

CVROConnectionController::Timing CVROConnectionController::defaultTiming()
{
    return defaultTimingStore();
}

CVROConnectionController::CVROConnectionController(IStorageProvider *storages, QObject *parent)
    : CAbstractConnectionController(parent)
    , m_storages(storages)
    , m_communicator(new CVRONetworkCommunicator)
    , m_timing(defaultTimingStore())
{
    qRegisterMetaType<Ryn::Communication::CAbstractVROCommunicator::Error>(
        "Ryn::Communication::CAbstractVROCommunicator::Error");
    m_communicator->setMessageProcessor(this);
    m_communicator->setTickInterval(m_timing.linkTickMs);
    m_negotiator = new CVROAccessNegotiator(m_communicator);
    connect(m_negotiator, &CVROAccessNegotiator::negotiationCompleted, this,
            &CVROConnectionController::onAccessNegotiatorNegotiationCompleted);
    connect(m_negotiator, &CVROAccessNegotiator::negotiationCompleted, this,
            &CAbstractConnectionController::controlOnlineChanged);
    connect(m_negotiator, &CVROAccessNegotiator::writeAccessDeniedErrorOccurred, this,
            &CVROConnectionController::onAccessNegotiatorWriteAccessDeniedErrorOccurred);
    connect(m_communicator, &CAbstractVROCommunicator::stateChanged, this,
            &CVROConnectionController::onCommunicatorStateChanged);
    connect(m_communicator, &CAbstractVROCommunicator::communicationErrorOccurred, this,
            &CVROConnectionController::onCommunicatorCommunicationErrorOccurred);
}

CVROConnectionController::~CVROConnectionController()
{
    delete m_queryLogic;
    m_queryLogic = nullptr;
    // The link goes down without reporting back to a controller that is going away.
    disconnect(m_communicator, nullptr, this, nullptr);
    m_communicator->setMessageProcessor(nullptr);
    delete m_negotiator;
    delete m_communicator;
}

bool CVROConnectionController::controlOnline() const
{
    return m_negotiator->writeAccess();
}

bool CVROConnectionController::systemAnswering() const
{
    if (state() != StateConnecting && state() != StateConnected)
        return false;
    return m_communicator->peerAnswered() && m_communicator->msSinceLastAnswer() < m_timing.answerLimitMs;
}

bool CVROConnectionController::canSend() const
{
    return state() == StateConnected && controlOnline();
}

void CVROConnectionController::send(CVROMessage message)
{
    m_communicator->send(message);
}

void CVROConnectionController::queue(CVROMessage message)
{
    message.setPriority(0);
    m_communicator->send(message);
}

void CVROConnectionController::askUnlessOutstanding(CVROMessage message)
{
    if (!m_communicator->isOutstanding(message.id(), message.kind()))
        queue(std::move(message));
}

void CVROConnectionController::askAgainWhileConnecting()
{
    // A board that was silent when a query went out dropped it, and the link gives up on a
    // message after its resends: whatever the connection still waits for is asked again, so a
    // board that answers again at any time is taken back.
    if (!m_softwareVersionReceived)
        askUnlessOutstanding(createSoftwareVersionQueryMessage());
    if (!m_hardwareIdReceived)
        askUnlessOutstanding(createHardwareIdQueryMessage());
    if (!m_systemReady)
        askUnlessOutstanding(createSystemReadyStateQueryMessage());
    else if (m_hardwareIdReceived && m_softwareVersionReceived
             && !m_communicator->isOutstanding(quint32(VROMessageId::Control), CVROMessage::KindQuery)
             && !m_communicator->isOutstanding(quint32(VROMessageId::Control), CVROMessage::KindWrite))
        m_negotiator->askAgain();
}

void CVROConnectionController::connectToSystem(int mode)
{
    if (state() != StateDisconnected)
        return;
    setState(StateConnecting);
    // Only a link that held control re-claims a control the board reports as taken; for any
    // other a re-connection asks like a first one.
    m_negotiator->setMode(mode == ModeReestablishing && !m_heldControl ? ModeEstablishing : mode);
    m_communicator->setHost(s_controlHost);
    m_communicator->setPort(ControlPort);
    m_communicator->open();
}

void CVROConnectionController::disconnectFromSystem(DisconnectType type)
{
    if (state() != StateConnecting && state() != StateConnected)
        return;
    setState(StateDisconnecting);
    // Whatever was on the wire is not waited for: the release and the shutdown message go next,
    // get their resends, and the link closes after them or at the close limit, whichever is first.
    switch (type) {
    case DisconnectTypeForced:
        if (m_communicator->state() == CAbstractVROCommunicator::StateConnected && m_negotiator->holdsOrClaims()) {
            // The release must leave before the link goes: an aborted link would leave the
            // claim on the board.
            m_communicator->clearQueue();
            m_communicator->abandonPending();
            m_negotiator->release();
            m_communicator->setCloseLimit(m_timing.forcedCloseLimitMs);
            m_communicator->close(false);
        } else {
            m_negotiator->release();
            m_communicator->close(true);
        }
        break;
    case DisconnectTypeShutdown:
        m_communicator->clearQueue();
        m_communicator->abandonPending();
        m_negotiator->release();
        m_heldControl = false;
        queue(createCameraPowerMessage(10));
        m_communicator->setCloseLimit(m_timing.closeLimitMs);
        m_communicator->close(false);
        break;
    case DisconnectTypeNormal:
        m_communicator->clearQueue();
        m_communicator->abandonPending();
        m_negotiator->release();
        m_heldControl = false;
        m_communicator->setCloseLimit(m_timing.closeLimitMs);
        m_communicator->close(false);
        break;
    }
    m_communicator->setSequenceMode(false);
}

void CVROConnectionController::processMessage(const CVROMessage &message)
{
    quint8 byte = 0;
    QString text;
    switch (message.messageId()) {
    case VROMessageId::SystemReadyState:
        if (message.readUInt8(0, byte))
            onSystemReadyStateReceived(byte);
        break;
    case VROMessageId::Control:
        if (message.readUInt8(0, byte))
            onControlStateReceived(byte == 1);
        break;
    case VROMessageId::HardwareId:
        if (message.readString(0, text))
            onHardwareIdReceived(text);
        break;
    case VROMessageId::SoftwareVersion:
        if (message.readString(0, text))
            onSoftwareVersionReceived(text);
        break;
    default:
        if (m_queryLogic)
            m_queryLogic->processMessage(&message);
        break;
    }
}

void CVROConnectionController::onControlStateReceived(bool controlAvailable)
{
    m_negotiator->handleControlState(controlAvailable);
}

void CVROConnectionController::startNegotiationWhenIdentified()
{
    if (!m_hardwareIdReceived || !m_softwareVersionReceived || !m_systemReady)
        return;
    // Identified: the identification time limit no longer runs, but the ready timer goes on
    // asking for the negotiation until it completes.
    m_negotiator->start();
}

void CVROConnectionController::onSoftwareVersionReceived(QString version)
{
    if (m_storages)
        m_storages->systemDataStorage()->setSoftwareVersion(version);
    // A late copy of the reply (the query was sent again) must not start the negotiation again.
    if (state() != StateConnecting || m_softwareVersionReceived)
        return;
    m_softwareVersionReceived = true;
    startNegotiationWhenIdentified();
}

void CVROConnectionController::onHardwareIdReceived(QString hardwareId)
{
    if (m_storages)
        m_storages->systemDataStorage()->setHardwareId(hardwareId);
    if (state() != StateConnecting || m_hardwareIdReceived)
        return;
    const CommunicationTypes::SystemType type = systemTypeFromHardwareId(hardwareId);
    setConnectedSystemType(type);
    if (type == CommunicationTypes::SystemTypeUnknown) {
        // The session decides; a time-out of the identification would only say it again.
        m_readyTimer.stop();
        emit errorOccurred(ErrorUnsupportedSystem);
        return;
    }
    m_hardwareIdReceived = true;
    m_communicator->setSequenceMode(usesMessageSequence(type));
    startNegotiationWhenIdentified();
}

void CVROConnectionController::onSystemReadyStateReceived(quint8 readyState)
{
    if (state() != StateConnecting || m_systemReady)
        return;
    m_systemReady = readyState == static_cast<quint8>(SystemReadyState::Ready);
    if (!m_systemReady)
        return;
    // A ready state that comes before both texts does not end their time limit.
    startNegotiationWhenIdentified();
}

void CVROConnectionController::onAccessNegotiatorNegotiationCompleted()
{
    logInfo(QStringLiteral("onAccessNegotiatorNegotiationCompleted"), {logKey(state())});
    if (state() != StateConnecting)
        return;
    m_negotiated = true;
    m_readyTimer.stop();
    if (!m_negotiator->writeAccess()) {
        setState(StateConnected);
        return;
    }
    m_heldControl = true;
    m_pollTimer.start(m_timing.controlPollIntervalMs, this);
    m_answerWatch.start(m_timing.answerLimitMs, Qt::PreciseTimer, this);
    delete m_queryLogic;
    m_queryLogic = nullptr;
    switch (connectedSystemType()) {
    case CommunicationTypes::SystemTypeYQA:
        m_queryLogic = new SystemControl::CYQASystemQueryLogic(this, m_storages);
        break;
    case CommunicationTypes::SystemTypeYQB:
    case CommunicationTypes::SystemTypeYQB2:
        m_queryLogic = new SystemControl::CYQBSystemQueryLogic(this, m_storages);
        break;
    case CommunicationTypes::SystemTypeBurrowhelm:
        m_queryLogic = new SystemControl::CTQSystemQueryLogic(this, m_storages);
        break;
    default:
        break;
    }
    if (m_queryLogic) {
        connect(m_queryLogic, &SystemControl::CVROSystemQueryLogic::logicReady, this,
                &CVROConnectionController::onQueryLogicReady);
        m_queryLogic->start();
    }
}

void CVROConnectionController::onQueryLogicReady()
{
    if (state() == StateConnecting && m_hardwareIdReceived && m_softwareVersionReceived && m_negotiated
        && m_systemReady)
        setState(StateConnected);
}

void CVROConnectionController::onAccessNegotiatorWriteAccessDeniedErrorOccurred()
{
    if (state() == StateConnecting)
        emit errorOccurred(ErrorWriteAccessDenied);
}

void CVROConnectionController::onCommunicatorStateChanged()
{
    const CAbstractVROCommunicator::State linkState = m_communicator->state();
    logInfo(QStringLiteral("onCommunicatorStateChanged"), {logKey(linkState), logKey(state())});
    switch (linkState) {
    case CAbstractVROCommunicator::StateConnected:
        queue(createSoftwareVersionQueryMessage());
        queue(createHardwareIdQueryMessage());
        m_readyTimer.start(m_timing.readyIntervalMs, this);
        queue(createSystemReadyStateQueryMessage());
        break;
    case CAbstractVROCommunicator::StateDisconnecting:
        tearDown();
        setState(StateDisconnecting);
        break;
    case CAbstractVROCommunicator::StateDisconnected:
        tearDown();
        setState(StateDisconnected);
        break;
    case CAbstractVROCommunicator::StateConnecting:
        break;
    }
}

void CVROConnectionController::onCommunicatorCommunicationErrorOccurred(CAbstractVROCommunicator::Error errorCode)
{
    logInfo(QStringLiteral("onCommunicatorCommunicationErrorOccurred"), {logKey(errorCode)});
    emit errorOccurred(errorCode == CAbstractVROCommunicator::ErrorConnection ? ErrorConnection : ErrorInternal);
}

void CVROConnectionController::checkBoardAnswers()
{
    if (state() != StateConnecting && state() != StateConnected) {
        m_answerWatch.stop();
        return;
    }
    const qint64 silentMs = m_communicator->msSinceLastAnswer();
    if (silentMs < 0) {
        m_answerWatch.stop();
        return;
    }
    if (silentMs < m_timing.answerLimitMs) {
        // It answered since: look again when the silence could have reached the limit.
        m_answerWatch.start(int(m_timing.answerLimitMs - silentMs), Qt::PreciseTimer, this);
        return;
    }
    m_answerWatch.stop();
    logWarning(QStringLiteral("The control board stopped answering; the link is cut"), {QVariant(silentMs)});
    emit errorOccurred(ErrorConnection);
    // A board that answers nothing takes no release either: the link goes at once, and the session
    // re-establishes it as it does a link that dropped.
    m_communicator->close(true);
}

void CVROConnectionController::tearDown()
{
    delete m_queryLogic;
    m_queryLogic = nullptr;
    m_hardwareIdReceived = false;
    m_softwareVersionReceived = false;
    m_negotiated = false;
    m_systemReady = false;
    m_readyTicks = 0;
    m_pollTimer.stop();
    m_answerWatch.stop();
    m_readyTimer.stop();
    setConnectedSystemType(CommunicationTypes::SystemTypeUnknown);
    // A new link starts as the first one did: unnumbered until the hardware id is known.
    m_communicator->setSequenceMode(false);
    if (m_storages) {
        m_storages->systemDataStorage()->reset();
        m_storages->systemCapsStorage()->reset();
    }
    m_negotiator->reset();
}

void CVROConnectionController::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_readyTimer.timerId()) {
        if (state() != StateConnecting || m_negotiated) {
            m_readyTimer.stop();
            return;
        }
        // Only the identification texts have a time limit; a board that is not ready yet is
        // asked for as long as it takes.
        if (!(m_hardwareIdReceived && m_softwareVersionReceived) && ++m_readyTicks >= m_timing.readyTickLimit) {
            emit errorOccurred(ErrorConnection);
            disconnectFromSystem(DisconnectTypeForced);
            return;
        }
        askAgainWhileConnecting();
        return;
    }
    if (event->timerId() == m_pollTimer.timerId()) {
        queue(createControlStatePollMessage());
        return;
    }
    if (event->timerId() == m_answerWatch.timerId()) {
        checkBoardAnswers();
        return;
    }
    CAbstractConnectionController::timerEvent(event);
}

} // namespace Communication
} // namespace Ryn
