#pragma once

#include "communication/connectioncontroller.h"
#include "families/vro/abstractvrocommunicator.h"
#include "families/vro/ivromessagesender.h"
#include "rynsystems_global.h"

#include <QBasicTimer>
#include <QObject>

namespace Ryn {

class IStorageProvider;

namespace SystemControl {
class CVROSystemQueryLogic;
}

namespace Communication {

class CVRONetworkCommunicator;

// The byte of the ready-state reply; only 1 means ready.
enum class SystemReadyState : quint8 { Ready = 1 };

// Negotiates write access to a controller board: asks whether control is free, claims it
// and confirms the claim.
class RYNSYSTEMS_EXPORT CVROAccessNegotiator : public QObject
{
    Q_OBJECT

public:
    explicit CVROAccessNegotiator(IVROMessageSender *sender, QObject *parent = nullptr);

    void setMode(int mode) { m_mode = mode; }
    int mode() const { return m_mode; }
    bool writeAccess() const { return m_writeAccess; }
    // Write access is held, or claimed and not yet confirmed.
    bool holdsOrClaims() const { return m_writeAccess || m_state == WaitingForClaimConfirmation; }
    void start();
    // Sends again what the negotiation waits for: for a board that dropped it while it was silent.
    void askAgain();
    void release();
    void handleControlState(bool controlAvailable);
    void reset();

signals:
    void negotiationCompleted();
    void writeAccessDeniedErrorOccurred();

private:
    enum NegotiationState { Idle = 0, WaitingForControlState = 1, WaitingForClaimConfirmation = 2 };

    IVROMessageSender *m_sender;
    int m_state = Idle;
    int m_mode = 0;
    bool m_writeAccess = false;
};

// Periods of the controller's timers; tests shorten them.
struct CVROConnectionTiming
{
    int controlPollIntervalMs = 5000;
    int readyIntervalMs = 2000;
    int readyTickLimit = 20;
    // How long a closing link may take to send the release (and the shutdown message) before
    // it is cut; a forced close, which abandons a link that is still coming up, waits less.
    int closeLimitMs = 3000;
    int forcedCloseLimitMs = 1000;
    // A board that has answered nothing for this long while it is polled has stopped answering
    // (powered off, hung) though its connection may stay open: the link is cut as if it had dropped.
    // More than two control-state polls, so a board that answers slowly is not taken for one.
    int answerLimitMs = 12000;
    // The link's send tick, which also paces its resends.
    int linkTickMs = CAbstractVROCommunicator::DefaultTickIntervalMs;
};

// The control link of the first and third families: opens the link to the controller board,
// identifies the system, negotiates write access, starts the status queries of the system
// type and then reports itself connected. Every received message is dispatched here.
class RYNSYSTEMS_EXPORT CVROConnectionController : public CAbstractConnectionController,
                                                   public IVROMessageSender,
                                                   public IVROMessageProcessor
{
    Q_OBJECT

public:
    using Timing = CVROConnectionTiming;
    static constexpr quint16 ControlPort = 5000;
    static const QString &controlHost();

    // Identification and readouts go to the storages the provider hands out.
    explicit CVROConnectionController(IStorageProvider *storages, QObject *parent = nullptr);
    ~CVROConnectionController() override;

    bool controlOnline() const override;
    bool systemAnswering() const override;
    void connectToSystem(int mode) override;
    void disconnectFromSystem(DisconnectType type) override;

    void processMessage(const CVROMessage &message) override;
    bool canSend() const override;
    void send(CVROMessage message) override;

    // Timing of controllers created from now on.
    static void setDefaultTiming(const Timing &timing);
    static Timing defaultTiming();
    CVRONetworkCommunicator *communicator() const { return m_communicator; }
    SystemControl::CVROSystemQueryLogic *queryLogic() const { return m_queryLogic; }

public slots:
    void onAccessNegotiatorNegotiationCompleted();
    void onAccessNegotiatorWriteAccessDeniedErrorOccurred();
    void onCommunicatorStateChanged();
    void onCommunicatorCommunicationErrorOccurred(Ryn::Communication::CAbstractVROCommunicator::Error errorCode);
    void onControlStateReceived(bool controlAvailable);
    void onHardwareIdReceived(QString hardwareId);
    void onSoftwareVersionReceived(QString version);
    void onSystemReadyStateReceived(quint8 state);
    void onQueryLogicReady();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void queue(CVROMessage message);
    // Queues the query unless it is still waiting or on the wire.
    void askUnlessOutstanding(CVROMessage message);
    void askAgainWhileConnecting();
    void startNegotiationWhenIdentified();
    void checkBoardAnswers();
    void tearDown();

    IStorageProvider *m_storages;
    SystemControl::CVROSystemQueryLogic *m_queryLogic = nullptr;
    CVRONetworkCommunicator *m_communicator;
    CVROAccessNegotiator *m_negotiator;
    QBasicTimer m_pollTimer;
    // Fires when the board's silence would reach the answer limit.
    QBasicTimer m_answerWatch;
    QBasicTimer m_readyTimer;
    int m_readyTicks = 0;
    bool m_hardwareIdReceived = false;
    bool m_softwareVersionReceived = false;
    bool m_negotiated = false;
    bool m_systemReady = false;
    // This controller's link held write access since the last deliberate release: a claim the
    // board still reports after a dropout is then most likely this tablet's own.
    bool m_heldControl = false;
    Timing m_timing;
};

} // namespace Communication
} // namespace Ryn
