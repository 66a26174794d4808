#include "families/vro/abstractvrocommunicator.h"

#include <QTimerEvent>

namespace Ryn {
namespace Communication {

namespace {

// Messages that must each reach the system, never collapsed with a queued one
// of the same id and kind: shutter steps, overlay texts and the control ids. Id 32, which no
// builder makes, is kept apart as well.
bool isReplaceable(quint32 id)
{
    constexpr quint32 UnnamedKeptApart = 32;
    if (id == UnnamedKeptApart)
        return false;
    switch (static_cast<VROMessageId>(id)) {
    case VROMessageId::Shutter:
    case VROMessageId::OverlayTextAttributes:
    case VROMessageId::OverlayText:
    case VROMessageId::Control:
    case VROMessageId::HardwareId:
    case VROMessageId::SoftwareVersion:
        return false;
    default:
        return true;
    }
}

quint32 kindKey(const CVROMessage &message)
{
    return (message.id() & 0xFF) << 8 | (message.kind() & 0x7F);
}

} // namespace

CAbstractVROCommunicator::CAbstractVROCommunicator(QObject *parent)
    : QObject(parent)
{
    // For queued connections and signal spies, under the name the signal uses.
    qRegisterMetaType<CAbstractVROCommunicator::Error>("Ryn::Communication::CAbstractVROCommunicator::Error");
}

CAbstractVROCommunicator::~CAbstractVROCommunicator()
{
    m_tickTimer.stop();
}

bool CAbstractVROCommunicator::isConnected() const
{
    return m_state == StateConnected;
}

bool CAbstractVROCommunicator::canSend() const
{
    return m_state == StateConnected;
}

void CAbstractVROCommunicator::send(CVROMessage message)
{
    if (m_state != StateConnected || m_disconnectPending)
        return;

    // A replacement keeps the place, and the age, of the message it replaces: a repeated
    // status query is thereby queued at most once.
    if (isReplaceable(message.id())) {
        for (Queued &queued : m_queue) {
            if (queued.message.id() == message.id() && queued.message.kind() == message.kind()) {
                queued.message = std::move(message);
                return;
            }
        }
    }

    if (m_numbered) {
        message.setHasExtra(true);
        message.setExtra(m_sequenceCounter++);
    }
    Queued entry;
    entry.queuedAfter = m_taken;
    entry.sameKindLeftAt = m_lastTaken.value(kindKey(message), 0);
    entry.message = std::move(message);
    m_queue.append(std::move(entry));
}

void CAbstractVROCommunicator::setSequenceMode(bool numbered)
{
    if (numbered != m_numbered) {
        m_numbered = numbered;
        m_sequenceCounter = 0;
    }
}

void CAbstractVROCommunicator::clearQueue()
{
    m_queue.clear();
}

void CAbstractVROCommunicator::clearAll()
{
    m_queue.clear();
    m_pending.reset();
    m_reader.clear();
    m_lastTaken.clear();
}

void CAbstractVROCommunicator::abandonPending()
{
    m_pending.reset();
    m_busy = false;
    m_tickCounter = 0;
    m_resendCounter = 0;
}

qint64 CAbstractVROCommunicator::msSinceLastAnswer() const
{
    return m_state == StateConnected && m_lastAnswer.isValid() ? m_lastAnswer.elapsed() : -1;
}

bool CAbstractVROCommunicator::isOutstanding(quint32 id, quint32 kind) const
{
    if (m_pending && m_busy && m_pending->id() == id && m_pending->kind() == kind)
        return true;
    for (const Queued &queued : m_queue) {
        if (queued.message.id() == id && queued.message.kind() == kind)
            return true;
    }
    return false;
}

void CAbstractVROCommunicator::setTickInterval(int ms)
{
    m_tickIntervalMs = qMax(1, ms);
    if (m_tickTimer.isActive())
        m_tickTimer.start(m_tickIntervalMs, this);
}

void CAbstractVROCommunicator::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state == StateDisconnected || state == StateDisconnecting) {
        m_tickTimer.stop();
        m_resendCounter = 0;
        m_busy = false;
        m_disconnectPending = false;
        clearAll();
    } else if (state == StateConnected) {
        m_lastAnswer.start();
        m_answered = false;
        m_tickTimer.start(m_tickIntervalMs, this);
    }
    emit stateChanged();
}

void CAbstractVROCommunicator::failWithError(Error error)
{
    m_busy = false;
    clearAll();
    emit communicationErrorOccurred(error);
}

int CAbstractVROCommunicator::nextIndex() const
{
    // The lowest priority value leaves first, the front one among equals.
    const auto bestOf = [this](int end, const auto &eligible) {
        int best = -1;
        for (int i = 0; i < end; ++i) {
            const qint32 priority = m_queue.at(i).message.priority();
            if (priority >= 255 || !eligible(i))
                continue;
            if (best < 0 || priority < m_queue.at(best).message.priority())
                best = i;
        }
        return best;
    };
    int next = bestOf(m_queue.size(), [](int) { return true; });
    // But a message queued again after one of its kind had left overtakes nothing that was
    // waiting before that one left: a status query polled faster than the link answers would
    // otherwise keep every command of a lower priority off the link for good.
    while (next > 0) {
        const quint64 requeuedAt = m_queue.at(next).sameKindLeftAt;
        const int older = bestOf(next, [this, requeuedAt](int i) { return m_queue.at(i).queuedAfter < requeuedAt; });
        if (older < 0)
            break;
        next = older;
    }
    return next;
}

void CAbstractVROCommunicator::sendNext()
{
    const int index = nextIndex();
    if (index < 0)
        return;

    const CVROMessage message = m_queue.takeAt(index).message;
    m_lastTaken.insert(kindKey(message), ++m_taken);
    // Each new message gets its full share of resends, whatever its
    // predecessor used up.
    m_resendCounter = 0;
    m_pending = message;
    sendNow(message);
}

void CAbstractVROCommunicator::sendNow(const CVROMessage &message)
{
    m_reader.clear();
    m_busy = true;
    m_tickCounter = 0;
    if (!writeFrame(message.toFrame()))
        failWithError(ErrorConnection);
}

void CAbstractVROCommunicator::idleStep()
{
    if (!m_disconnectPending)
        return;
    if (m_state != StateDisconnecting)
        setState(StateDisconnecting);
    closeAfterDrain();
}

void CAbstractVROCommunicator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_tickTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }

    if (!m_busy) {
        if (m_queue.isEmpty())
            idleStep();
        else
            sendNext();
        return;
    }

    if (++m_tickCounter < ResendTicks)
        return;
    if (m_pending) {
        ++m_resendCounter;
        if (m_resendCounter > MaxResends) {
            m_resendCounter = 0;
            if (m_disconnectPending && m_queue.isEmpty()) {
                // The last message before a close had all its chances: close without it.
                abandonPending();
                idleStep();
                return;
            }
            sendNext();
        } else {
            const CVROMessage again = *m_pending;
            sendNow(again);
        }
    }
    m_tickCounter = 0;
}

void CAbstractVROCommunicator::processReceivedBytes(const QByteArray &bytes)
{
    m_reader.append(bytes);
    CVROFrameReader::Event event;
    while (m_reader.next(event)) {
        if (event.type != CVROFrameReader::EventDiscarded) {
            m_lastAnswer.start();
            m_answered = true;
        }
        switch (event.type) {
        case CVROFrameReader::EventAck:
            if (m_pending && m_pending->kind() == CVROMessage::KindQuery)
                m_tickCounter = 0; // the reply is still to come
            else if (m_reader.isEmpty())
                m_busy = false;
            break;
        case CVROFrameReader::EventNak:
            // The pending message goes out again when its ticks run out.
            break;
        case CVROFrameReader::EventFrame:
            if (m_processor)
                m_processor->processMessage(event.message);
            if (m_reader.isEmpty())
                m_busy = false;
            break;
        case CVROFrameReader::EventDiscarded:
            return;
        }
    }
}

} // namespace Communication
} // namespace Ryn
