/*
 * Sends queued messages one at a time, paced by a tick timer that runs while connected. send()
 * only queues; a tick then picks the next message if nothing is in flight, or counts towards a
 * resend if m_busy is set. processReceivedBytes() clears m_busy when an answer is complete, which
 * lets the following tick send again. setState() starts the timer on connecting and drops queue,
 * pending message and counters on disconnecting.
 */
#include "communication/abstractvrocommunicator.h"

#include <QTimerEvent>

namespace Ryn {
namespace Communication {

namespace {

// Messages that must each reach the system, never collapsed with a queued one
// of the same id and kind: shutter steps, overlay texts and the control ids.
bool isReplaceable(quint32 id)
{
    switch (id) {
    case 24:
    case 32:
    case 146:
    case 152:
    case 253:
    case 254:
    case 255:
        return false;
    default:
        return true;
    }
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

    if (isReplaceable(message.id())) {
        // The newer message takes the older one's place in the queue. A message already in flight
        // has left the queue and is not replaced.
        for (CVROMessage &queued : m_queue) {
            if (queued.id() == message.id() && queued.kind() == message.kind()) {
                queued = std::move(message);
                return;
            }
        }
    }

    if (m_numbered) {
        message.setHasExtra(true);
        message.setExtra(m_sequenceCounter++);
    }
    m_queue.append(std::move(message));
}

void CAbstractVROCommunicator::setSequenceMode(bool numbered)
{
    if (numbered != m_numbered) {
        m_numbered = numbered;
        // The first message numbered after a change of mode carries 0, the next 1. Setting the
        // same mode again lets the count run on.
        m_sequenceCounter = 0;
    }
}

void CAbstractVROCommunicator::clearQueue()
{
    // The message in flight stays in m_pending and can still be resent; clearAll() drops that too,
    // along with partly received bytes.
    m_queue.clear();
}

void CAbstractVROCommunicator::clearAll()
{
    m_queue.clear();
    m_pending.reset();
    m_reader.clear();
}

void CAbstractVROCommunicator::setTickInterval(int ms)
{
    // A timer of 0 ms would fire on every pass of the event loop, so 1 is the least.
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
        // Otherwise the next connection would start out waiting for an answer to a message of this
        // one.
        m_busy = false;
        m_disconnectPending = false;
        clearAll();
    } else if (state == StateConnected) {
        m_tickTimer.start(m_tickIntervalMs, this);
    }
    emit stateChanged();
}

void CAbstractVROCommunicator::failWithError(Error error)
{
    m_busy = false;
    // Cleared before the signal, so that a message sent by a directly connected slot is not wiped
    // again.
    clearAll();
    emit communicationErrorOccurred(error);
}

void CAbstractVROCommunicator::sendNext()
{
    int best = -1;
    for (int i = 0; i < m_queue.size(); ++i) {
        const qint32 priority = m_queue.at(i).priority();
        if (priority >= 255)
            continue;
        // The lowest number goes first, and the strict comparison keeps the older of two equals:
        // priorities 5, 2, 2 pick index 1. Messages at 255 or above are passed over and stay
        // queued.
        if (best < 0 || priority < m_queue.at(best).priority())
            best = i;
    }
    if (best < 0)
        return;

    const CVROMessage message = m_queue.takeAt(best);
    // Each new message gets its full share of resends, whatever its
    // predecessor used up.
    m_resendCounter = 0;
    m_pending = message;
    sendNow(message);
}

void CAbstractVROCommunicator::sendNow(const CVROMessage &message)
{
    m_reader.clear();
    // Set before the write, so that failWithError() has the last word and leaves m_busy false when
    // the write fails.
    m_busy = true;
    m_tickCounter = 0;
    if (!writeFrame(message.toFrame()))
        failWithError(ErrorConnection);
}

void CAbstractVROCommunicator::idleStep()
{
    // Reached only with an empty queue and nothing in flight, so a requested disconnect lets
    // queued messages out first.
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
        // The first write is not counted: with a limit of 3, a message goes out four times before
        // the next queued one gets its turn.
        if (m_resendCounter > MaxResends) {
            m_resendCounter = 0;
            sendNext();
        } else {
            // A failed write resets m_pending inside sendNow(), so it gets a copy instead of a
            // reference into m_pending.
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
        switch (event.type) {
        case CVROFrameReader::EventAck:
            // A query is finished by its reply frame, not by the acknowledgement, which only
            // restarts the wait.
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
            // m_busy stays as it was, so a message still waiting for its answer is resent by the
            // ticks.
            return;
        }
    }
}

} // namespace Communication
} // namespace Ryn
