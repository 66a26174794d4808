#pragma once

#include "families/vro/ivromessagesender.h"
#include "families/vro/vroframereader.h"
#include "families/vro/vromessage.h"
#include "rynsystems_global.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>

#include <optional>

namespace Ryn {
namespace Communication {

// Link layer of the control protocol: a prioritised send queue, one message
// out at a time, acknowledgement, resending and cutting the received stream
// into messages for the processor. Runs on the owner's event loop.
class RYNSYSTEMS_EXPORT CAbstractVROCommunicator : public QObject, public IVROMessageSender
{
    Q_OBJECT

public:
    enum State {
        StateDisconnected = 0,
        StateDisconnecting = 1,
        StateConnecting = 2,
        StateConnected = 3
    };
    Q_ENUM(State)

    enum Error {
        ErrorNone = 0,
        ErrorInternal = 1,
        ErrorConnection = 2,
        ErrorBusy = 4
    };
    Q_ENUM(Error)

    static constexpr int DefaultTickIntervalMs = 50;
    // Ticks without completion before the pending message goes out again.
    static constexpr int ResendTicks = 10;
    // Resends of one message before the next queued one takes its place.
    static constexpr int MaxResends = 2;

    explicit CAbstractVROCommunicator(QObject *parent = nullptr);
    ~CAbstractVROCommunicator() override;

    virtual bool writeFrame(const QByteArray &frame) = 0;
    virtual bool isConnected() const;

    bool canSend() const override;
    void send(CVROMessage message) override;

    void setMessageProcessor(IVROMessageProcessor *processor) { m_processor = processor; }
    State state() const { return m_state; }
    void setSequenceMode(bool numbered);
    bool sequenceMode() const { return m_numbered; }
    bool hasQueuedMessages() const { return !m_queue.isEmpty(); }
    int queuedMessageCount() const { return m_queue.size(); }
    void clearQueue();
    void clearAll();
    // Forgets the message on the wire: it is neither resent nor waited for any more.
    void abandonPending();

    // Milliseconds since the peer last answered anything (an ACK, a NAK or a frame), or since the
    // link came up; -1 while it is not up.
    qint64 msSinceLastAnswer() const;
    // Whether the peer has answered anything since the link came up.
    bool peerAnswered() const { return m_state == StateConnected && m_answered; }
    // Whether a message of this id and kind is queued or on the wire: asking again would only repeat it.
    bool isOutstanding(quint32 id, quint32 kind) const;

    // The tick drives sending and resending; tests shorten it.
    void setTickInterval(int ms);
    int tickInterval() const { return m_tickIntervalMs; }

signals:
    void stateChanged();
    void communicationErrorOccurred(Ryn::Communication::CAbstractVROCommunicator::Error error);

protected:
    void timerEvent(QTimerEvent *event) override;

    void setState(State state);
    // Appends received bytes and handles everything complete in them.
    void processReceivedBytes(const QByteArray &bytes);
    // Called from the idle step when a pending disconnect may go ahead.
    virtual void closeAfterDrain() = 0;
    void setDisconnectPending(bool pending) { m_disconnectPending = pending; }
    void failWithError(Error error);

private:
    // A queued message with what fair sending needs to know about it.
    struct Queued
    {
        CVROMessage message;
        // Messages taken from the queue before this one was queued.
        quint64 queuedAfter = 0;
        // When a message of the same id and kind last left before this one was queued; 0: never.
        quint64 sameKindLeftAt = 0;
    };

    void sendNext();
    int nextIndex() const;
    void sendNow(const CVROMessage &message);
    void idleStep();

    QList<Queued> m_queue;
    // Messages taken from the queue so far, and when each id and kind last left.
    quint64 m_taken = 0;
    QHash<quint32, quint64> m_lastTaken;
    std::optional<CVROMessage> m_pending;
    IVROMessageProcessor *m_processor = nullptr;
    CVROFrameReader m_reader;
    QElapsedTimer m_lastAnswer;
    QBasicTimer m_tickTimer;
    int m_tickCounter = 0;
    int m_resendCounter = 0;
    quint16 m_sequenceCounter = 0;
    State m_state = StateDisconnected;
    bool m_busy = false;
    bool m_disconnectPending = false;
    bool m_numbered = false;
    bool m_answered = false;
    int m_tickIntervalMs = DefaultTickIntervalMs;
};

} // namespace Communication
} // namespace Ryn
