// The control-protocol connection controller against the controller-board simulator on loopback.

#include "communication/peeraddress.h"
#include "controlboardsimulator.h"
#include "families/vro/vroconnectioncontroller.h"
#include "families/vro/vronetworkcommunicator.h"
#include "families/vro/vroquerylogic.h"
#include "frame/rynsystemslibrary.h"
#include "frame/rynsystemslibraryprivate.h"
#include "systemcontrol/systemdatastorage.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Ryn;
using namespace Ryn::Communication;
using GvSim::ControlBoardSimulator;
using Controller = CAbstractConnectionController;

namespace {
// Upper bound in milliseconds for waits that should succeed. A wait ends as soon as its condition
// holds, so a generous value costs time only when a test fails.
constexpr int Wait = 15000;
// The answer limit of this suite's controllers.
constexpr int AnswerLimitMs = 1500;

// Id, kind and payload must all match exactly. The search covers the frames the board still has on
// record, so a test that cares about when a frame came calls clearReceived() first. It tells
// whether such a frame came, not how often.
bool hasFrame(const ControlBoardSimulator &board, quint8 id, quint8 kind, const QByteArray &payload)
{
    for (const ControlBoardSimulator::ReceivedFrame &frame : board.framesWithId(id))
        if (frame.kind == kind && frame.payload == payload)
            return true;
    return false;
}
} // namespace

// Follows a controller through its whole life: connect, identify the board, wait until it is
// ready, claim control, poll, and release or lose the link. Both ends are checked, the controller
// by its state and errors, the board by its frames and by who holds control. The second matters
// because the controller can be done before the board has handled the last frame, so board
// conditions are mostly waited for.
class TestVROConnectionController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectsWithControlAndQueries_data();
    void connectsWithControlAndQueries();
    void spectatorWritesNothing();
    void controlTakenByAnotherIsDenied_data();
    void controlTakenByAnotherIsDenied();
    void notReadyIsAskedAgain();
    void identificationFailsOrArrivesInAnyOrder_data();
    void identificationFailsOrArrivesInAnyOrder();
    void shutdownDropsQueuedCommands();
    void linkLossTearsDown();
    void reconnectTakesBackItsOwnClaim();
    void forcedDisconnectReleasesBeforeClosing();
    void silentBoardCannotHoldADisconnect_data();
    void silentBoardCannotHoldADisconnect();
    void reconnectStartsUnnumbered();
    void silentBoardIsALostLink_data();
    void silentBoardIsALostLink();
    void silentBoardIsAskedUntilItAnswers_data();
    void silentBoardIsAskedUntilItAnswers();
    void slowBoardIsKept();
    void answerLimitIsAFewPollsAndAtMost15s();

private:
    std::unique_ptr<GvTest::TemporaryHome> m_home;
    std::unique_ptr<ControlBoardSimulator> m_board;
    std::unique_ptr<CVROConnectionController> m_controller;
};

// Runs once, before the first init(). A controller takes its timing from this default when it is
// built, so the short intervals have to be set before any controller exists. An answer limit of
// 1500 ms spans five control polls of 300 ms.
void TestVROConnectionController::initTestCase()
{
    CVROConnectionTiming timing;
    timing.readyIntervalMs = 200;
    timing.controlPollIntervalMs = 300;
    timing.answerLimitMs = AnswerLimitMs;
    CVROConnectionController::setDefaultTiming(timing);
    // QSignalSpy can record the error argument only if the type is registered under the name the
    // signal uses.
    qRegisterMetaType<Controller::Error>("Ryn::Communication::CAbstractConnectionController::Error");
}

// The order matters. The temporary home comes before the library, so that the library is
// initialized inside it, and the controller comes last because it needs the library instance and
// the address map.
void TestVROConnectionController::init()
{
    m_home = std::make_unique<GvTest::TemporaryHome>();
    CRynSystemsLibrary::initialize();
    m_board = std::make_unique<ControlBoardSimulator>();
    m_board->setDynamicValues(false);
    QVERIFY(m_board->listen());
    // A map that is not accepted fails here and not much later as a connect that times out.
    QVERIFY(CPeerAddress::setPeerMap(QStringLiteral("192.168.16.254:5000=127.0.0.1:%1").arg(m_board->port())));
    m_controller = std::make_unique<CVROConnectionController>(CRynSystemsLibraryPrivate::instance());
}

// Takes things down in the reverse order of init(): the controller while the library and the board
// still exist, and the home only after the library is finalized.
void TestVROConnectionController::cleanup()
{
    m_controller.reset();
    m_board.reset();
    CPeerAddress::clearPeerMap();
    CRynSystemsLibrary::finalize();
    m_home.reset();
}

void TestVROConnectionController::connectsWithControlAndQueries_data()
{
    QTest::addColumn<QString>("hardwareId");
    QTest::addColumn<int>("systemType");
    // Whether frames carry sequence numbers once the hardware id is known.
    QTest::addColumn<bool>("numbered");
    QTest::newRow("YQA") << QStringLiteral("YQA_4.0 V01") << int(CommunicationTypes::SystemTypeYQA) << false;
    QTest::newRow("YQB") << QStringLiteral("YQB_1.0 V01") << int(CommunicationTypes::SystemTypeYQB) << false;
    // Shares its prefix with the row above but expects another type and numbered frames, so the
    // system type cannot be told from the letters alone.
    QTest::newRow("YQB2") << QStringLiteral("YQB_2.0 V01") << int(CommunicationTypes::SystemTypeYQB2) << true;
    QTest::newRow("Burrowhelm") << QStringLiteral("BRWHL_1.0 V01") << int(CommunicationTypes::SystemTypeBurrowhelm)
                                << true;
}

void TestVROConnectionController::connectsWithControlAndQueries()
{
    QFETCH(QString, hardwareId);
    QFETCH(int, systemType);
    QFETCH(bool, numbered);
    m_board->setHardwareId(hardwareId);
    m_board->setSoftwareVersion(QStringLiteral("3.1.4"));
    // Created before connecting, so that the later count of 1 covers the whole connect: control
    // goes online once, with no flicker.
    QSignalSpy controlOnline(m_controller.get(), &Controller::controlOnlineChanged);

    m_controller->connectToSystem(Controller::ModeEstablishing);
    // The state changes within the call itself, before any network traffic, while sending stays
    // refused until control is held.
    QCOMPARE(m_controller->state(), Controller::StateConnecting);
    QVERIFY(!m_controller->canSend());
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    QCOMPARE(int(m_controller->connectedSystemType()), systemType);
    QVERIFY(m_controller->controlOnline());
    QVERIFY(m_controller->canSend());
    QCOMPARE(controlOnline.count(), 1);
    QVERIFY(m_controller->queryLogic());
    QCOMPARE(m_controller->communicator()->sequenceMode(), numbered);
    // The storage belongs to the library and not to the controller, so the pointer can still be
    // read after the disconnect below.
    SystemControl::CSystemDataStorage *data = CRynSystemsLibraryPrivate::instance()->systemDataStorage();
    QCOMPARE(data->hardwareId(), hardwareId);
    QCOMPARE(data->softwareVersion(), QStringLiteral("3.1.4"));
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);
    // The control state is polled while connected.
    QVERIFY(GvTest::waitUntil([&] { return hasFrame(*m_board, 253, 0, QByteArray()); }, Wait));

    m_controller->disconnectFromSystem(Controller::DisconnectTypeNormal);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateDisconnected; }, Wait));
    QVERIFY(GvTest::waitUntil([&] { return m_board->controlHolder() == ControlBoardSimulator::ControlFree; }, Wait));
    // Kind 2 on id 253 with payload 1 is the release. Kind 0 with no payload, awaited above, is
    // the poll.
    QVERIFY(hasFrame(*m_board, 253, 2, QByteArray(1, char(1))));
    // A disconnect forgets all that identification brought in: the type, the stored hardware id
    // and the query logic.
    QCOMPARE(m_controller->connectedSystemType(), CommunicationTypes::SystemTypeUnknown);
    QVERIFY(data->hardwareId().isEmpty());
    QVERIFY(!m_controller->queryLogic());

    // After a tear-down the controller connects again.
    m_controller->connectToSystem(Controller::ModeReestablishing);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
}

void TestVROConnectionController::spectatorWritesNothing()
{
    m_controller->connectToSystem(Controller::ModeSpectator);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    QVERIFY(!m_controller->controlOnline());
    QVERIFY(!m_controller->canSend());
    QVERIFY(!m_controller->queryLogic());
    // More than two poll intervals of 300 ms, so a control poll started by mistake would have
    // reached the board by now.
    QTest::qWait(700);
    // A spectator gets as far as the connected state, but takes no control, cannot send and leaves
    // the control id alone.
    QVERIFY(m_board->controlMessages().isEmpty());
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlFree);
}

void TestVROConnectionController::controlTakenByAnotherIsDenied_data()
{
    // A re-connection may take back a claim of its own, so it is tested separately that it does
    // not take one held by somebody else.
    QTest::addColumn<int>("mode");
    QTest::newRow("first connection") << int(Controller::ModeEstablishing);
    QTest::newRow("re-connection") << int(Controller::ModeReestablishing);
}

void TestVROConnectionController::controlTakenByAnotherIsDenied()
{
    QFETCH(int, mode);
    m_board->setControlTakenByOther(true);
    QSignalSpy errors(m_controller.get(), &Controller::errorOccurred);
    m_controller->connectToSystem(mode);
    QVERIFY(GvTest::waitUntil([&] { return !errors.isEmpty(); }, Wait));
    QCOMPARE(errors.first().at(0).value<Controller::Error>(), Controller::ErrorWriteAccessDenied);
    QVERIFY(!m_controller->controlOnline());
    // No write with payload 0 goes to id 253. The controller sees that control is taken and does
    // not try to claim it.
    QVERIFY(!hasFrame(*m_board, 253, 2, QByteArray(1, char(0))));
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByOther);
}

void TestVROConnectionController::notReadyIsAskedAgain()
{
    m_board->setReadyState(0);
    m_controller->connectToSystem(Controller::ModeEstablishing);
    // Long enough for about seven ready queries at 200 ms, of which four are required, and well
    // short of the identification limit of 20 ticks, 4 s.
    QTest::qWait(1500);
    QCOMPARE(m_controller->state(), Controller::StateConnecting);
    QVERIFY(m_board->framesWithId(50).size() >= 4);
    // Nothing is sent on the control id until the board reports that it is ready.
    QVERIFY(m_board->framesWithId(253).isEmpty());
    m_board->setReadyState(1);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
}

void TestVROConnectionController::identificationFailsOrArrivesInAnyOrder_data()
{
    QTest::addColumn<QString>("hardwareId");
    // "id:ms" per query the board answers late, or never with -1.
    QTest::addColumn<QString>("replyDelays");
    QTest::addColumn<int>("readyIntervalMs");
    // The identification replies by the time the board sent them: 50 ready state, 254 hardware
    // id, 255 software version; empty where not all come.
    QTest::addColumn<QString>("answerOrder");
    QTest::addColumn<int>("error"); // -1: none
    QTest::addColumn<int>("finalState");

    // Short names for the enum values, cast to int because the table columns and the comparisons
    // use int.
    const int none = -1;
    const int connecting = int(Controller::StateConnecting);
    const int connected = int(Controller::StateConnected);
    const int disconnected = int(Controller::StateDisconnected);
    // The ready interval times 20 ticks is the limit for both texts: 4 s, or 20 s for the late rows.
    QTest::newRow("unknown hardware id: the link stays for the session to decide")
        << QStringLiteral("QQX_9.9 V01") << QString() << 200 << QString() << int(Controller::ErrorUnsupportedSystem)
        << connecting;
    // The board reports ready but one text never comes. Here the controller gives up when the
    // limit is reached and closes the link, unlike the row with the unknown id, where it stays in
    // the connecting state.
    QTest::newRow("hardware id never answered, ready state first")
        << QStringLiteral("YQB_1.0 V01") << QStringLiteral("254:-1") << 200 << QString()
        << int(Controller::ErrorConnection) << disconnected;
    QTest::newRow("software version never answered, ready state first")
        << QStringLiteral("YQB_1.0 V01") << QStringLiteral("255:-1") << 200 << QString()
        << int(Controller::ErrorConnection) << disconnected;
    // The delays count from the first query of each id. The ready state comes without delay, the
    // hardware id after about 6.5 s and the software version after about 11 s, all inside the
    // limit of 20 s.
    QTest::newRow("ready state, hardware id, software version")
        << QStringLiteral("YQB_2.0 V01") << QStringLiteral("255:11000,254:6500") << 1000 << QStringLiteral("50,254,255")
        << none << connected;
    // The hardware id has no delay and its query goes out before the first ready query, so its
    // answer leads. The software version follows after about 6 s.
    QTest::newRow("hardware id, ready state, software version")
        << QStringLiteral("BRWHL_1.0 V01") << QStringLiteral("255:6000") << 1000 << QStringLiteral("254,50,255")
        << none << connected;
    // The same with the texts swapped: the software version leads and the hardware id, needed to
    // tell the system type, comes last after about 5 s.
    QTest::newRow("software version, ready state, hardware id")
        << QStringLiteral("YQA_4.0 V01") << QStringLiteral("254:5000") << 1000 << QStringLiteral("255,50,254")
        << none << connected;
}

void TestVROConnectionController::identificationFailsOrArrivesInAnyOrder()
{
    QFETCH(QString, hardwareId);
    QFETCH(QString, replyDelays);
    QFETCH(int, readyIntervalMs);
    QFETCH(QString, answerOrder);
    QFETCH(int, error);
    QFETCH(int, finalState);

    // The default is changed only while the controller is built and put back at once. A failing
    // check leaves the function early, so restoring it at the end could leak this row's interval
    // into later tests.
    const CVROConnectionTiming usual = CVROConnectionController::defaultTiming();
    CVROConnectionTiming timing = usual;
    timing.readyIntervalMs = readyIntervalMs;
    CVROConnectionController::setDefaultTiming(timing);
    // Replaces the controller from init(), which was built with the usual timing and has not been
    // connected yet.
    m_controller = std::make_unique<CVROConnectionController>(CRynSystemsLibraryPrivate::instance());
    CVROConnectionController::setDefaultTiming(usual);
    m_board->setHardwareId(hardwareId);
    QHash<quint8, int> delays;
    // Turns "255:11000,254:6500" into two delays, 11000 ms for id 255 and 6500 ms for id 254. With
    // "254:-1" the board never answers id 254.
    for (const QString &entry : replyDelays.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const quint8 id = quint8(entry.section(QLatin1Char(':'), 0, 0).toUInt());
        delays.insert(id, entry.section(QLatin1Char(':'), 1).toInt());
        m_board->setQueryReplyDelay(id, delays.value(id));
    }
    QSignalSpy errors(m_controller.get(), &Controller::errorOccurred);
    // 20 ticks of 200 ms make 4000 ms, and 20 ticks of 1000 ms make 20000 ms.
    const int limitMs = readyIntervalMs * timing.readyTickLimit;

    m_controller->connectToSystem(Controller::ModeEstablishing);
    if (finalState == int(Controller::StateConnected)) {
        QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, limitMs + Wait));
        QVERIFY(m_controller->controlOnline());
    } else {
        QVERIFY(GvTest::waitUntil([&] { return !errors.isEmpty(); }, limitMs + Wait));
        QCOMPARE(int(errors.first().at(0).value<Controller::Error>()), error);
        // Past the identification limit: nothing more is said, and the state is as it should be.
        QVERIFY(GvTest::waitUntil([&] { return int(m_controller->state()) == finalState; }, limitMs + Wait));
        // Waits a second full limit after the error, so that a timer still running would have to
        // show itself by another error or a change of state.
        QTest::qWait(limitMs + 500);
        QCOMPARE(int(m_controller->state()), finalState);
    }
    // Collects the error codes only to show them if the count is wrong.
    QStringList said;
    for (const QList<QVariant> &signal : errors)
        said << QString::number(int(signal.at(0).value<Controller::Error>()));
    // Late copies of a reply (its query was sent again) must not start the negotiation again.
    QVERIFY2(errors.size() == (error == -1 ? 0 : 1), qPrintable(said.join(QLatin1Char(','))));
    QVERIFY(!m_controller->controlOnline() || error == -1);

    // The remaining part checks the test itself: that the delays really produced the order the row
    // is named after. It applies only to rows in which all three replies come.
    if (answerOrder.isEmpty())
        return;
    // When the board sent each reply: its first query of that id, plus the delay of the id.
    QList<QPair<qint64, QString>> answers;
    for (quint8 id : {quint8(50), quint8(254), quint8(255)}) {
        // Only the first query counts. Later repeats are answered too, but the first reply is the
        // one that moves the negotiation on. An id without an entry in the table has a delay of 0.
        const QList<ControlBoardSimulator::ReceivedFrame> frames = m_board->framesWithId(id);
        QVERIFY(!frames.isEmpty());
        answers.append({frames.first().elapsedMs + delays.value(id, 0), QString::number(id)});
    }
    // Pairs sort by their first member, so the ids end up ordered by reply time.
    std::sort(answers.begin(), answers.end());
    QStringList order;
    for (const auto &answer : answers)
        order << answer.second;
    QCOMPARE(order.join(QLatin1Char(',')), answerOrder);
}

void TestVROConnectionController::shutdownDropsQueuedCommands()
{
    QSignalSpy shutdown(m_board.get(), &ControlBoardSimulator::shutdownRequested);
    m_controller->connectToSystem(Controller::ModeEstablishing);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    // Forgets the frames of the connect phase, so the checks below see only what left from here
    // on.
    m_board->clearReceived();
    for (int i = 0; i < 5; ++i) {
        CVROMessage light(38, CVROMessage::KindWrite);
        light.appendUInt8(quint8(10 + i));
        // A high number, so that these writes line up behind more urgent messages and are likely
        // to be still queued when the shutdown comes.
        light.setPriority(5);
        m_controller->send(light);
    }
    m_controller->disconnectFromSystem(Controller::DisconnectTypeShutdown);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateDisconnected; }, Wait));
    // Counted on the board's side and waited for, since the controller may report disconnected
    // before the board has acted on the message.
    QVERIFY(GvTest::waitUntil([&] { return shutdown.count() == 1; }, Wait));
    QVERIFY(hasFrame(*m_board, 253, 2, QByteArray(1, char(1))));
    // The shutdown message is id 16, kind 0, with payload 10. It goes out along with the release,
    // although the queued light writes do not.
    QVERIFY(hasFrame(*m_board, 16, 0, QByteArray(1, char(10))));
    // At most the one already on the wire when the shutdown came; the queued ones are dropped.
    int written = 0;
    for (const ControlBoardSimulator::ReceivedFrame &frame : m_board->framesWithId(38))
        written += frame.kind == 2 ? 1 : 0;
    QVERIFY(written <= 1);
}

void TestVROConnectionController::linkLossTearsDown()
{
    QSignalSpy errors(m_controller.get(), &Controller::errorOccurred);
    m_controller->connectToSystem(Controller::ModeEstablishing);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    // This loss is announced by the connection closing. A board that only falls silent is noticed
    // by the answer limit instead, which silentBoardIsALostLink() covers.
    m_board->dropConnections();
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateDisconnected; }, Wait));
    QVERIFY(!m_controller->controlOnline());
    QVERIFY(!m_controller->queryLogic());
}

void TestVROConnectionController::reconnectTakesBackItsOwnClaim()
{
    // The board keeps the claim of the dropped link.
    m_board->setKeepClaimAfterDrop(true);
    QSignalSpy errors(m_controller.get(), &Controller::errorOccurred);
    m_controller->connectToSystem(Controller::ModeEstablishing);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    m_board->dropConnections();
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateDisconnected; }, Wait));
    // The board tells a claim left by a lost link from one held by another client. Only the second
    // must be refused.
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByLostLink);

    m_controller->connectToSystem(Controller::ModeReestablishing);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    QVERIFY(m_controller->controlOnline());
    // The claim has moved from the lost link to the new connection, so control is held in fact and
    // not just reported by the controller.
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);
    // The drop itself may well report a connection error, so other errors are let through.
    // qAsConst keeps the loop from detaching the list.
    for (const QList<QVariant> &error : qAsConst(errors))
        QVERIFY(error.at(0).value<Controller::Error>() != Controller::ErrorWriteAccessDenied);
}

void TestVROConnectionController::forcedDisconnectReleasesBeforeClosing()
{
    m_controller->connectToSystem(Controller::ModeEstablishing);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);
    // Even a forced disconnect sends the release before it closes. Otherwise a board that keeps
    // claims would go on treating control as held.
    m_controller->disconnectFromSystem(Controller::DisconnectTypeForced);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateDisconnected; }, Wait));
    QVERIFY(hasFrame(*m_board, 253, 2, QByteArray(1, char(1))));
    QVERIFY(GvTest::waitUntil([&] { return m_board->connectionCount() == 0; }, Wait));
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlFree);
}

void TestVROConnectionController::silentBoardCannotHoldADisconnect_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("fault");
    // Each limit is the close limit plus one second of slack: 3 s gives 4000 and 1 s gives 2000. A
    // shutdown with no answers needs 1.5 s for the release and as much again for its own message,
    // which just about uses up the 3 s.
    QTest::addColumn<int>("limitMs");
    // The release gets its three sends (500 ms apart), about 1.5 s; the shutdown message as well.
    // Whatever is left is cut at the close limit: 3 s, or 1 s for a forced close.
    QTest::newRow("normal, board silent") << int(Controller::DisconnectTypeNormal) << QStringLiteral("silent") << 4000;
    QTest::newRow("shutdown, board silent") << int(Controller::DisconnectTypeShutdown) << QStringLiteral("silent")
                                            << 4000;
    QTest::newRow("shutdown, board off without ACK")
        << int(Controller::DisconnectTypeShutdown) << QStringLiteral("offWithoutAck") << 4000;
    QTest::newRow("forced, board silent") << int(Controller::DisconnectTypeForced) << QStringLiteral("silent") << 2000;
}

void TestVROConnectionController::silentBoardCannotHoldADisconnect()
{
    QFETCH(int, type);
    QFETCH(QString, fault);
    QFETCH(int, limitMs);
    QSignalSpy shutdown(m_board.get(), &ControlBoardSimulator::shutdownRequested);
    m_controller->connectToSystem(Controller::ModeEstablishing);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    // The fault is set only once the controller is connected, because a board that acknowledges
    // nothing could not be connected to in the first place.
    if (fault == QLatin1String("silent"))
        m_board->setNoAck(true);
    else
        m_board->setShutdownWithoutAck(true);
    // From here on the record holds only what the disconnect sent, so the release found below
    // cannot stem from earlier traffic.
    m_board->clearReceived();

    QElapsedTimer clock;
    clock.start();
    m_controller->disconnectFromSystem(Controller::DisconnectType(type));
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateDisconnected; }, Wait));
    const qint64 took = clock.elapsed();
    qInfo("disconnect ended after %lld ms", took);
    QVERIFY2(took < limitMs, qPrintable(QString::number(took)));
    // The connection has to be gone at the board's end as well, though no answer ever allowed an
    // orderly finish.
    QVERIFY(GvTest::waitUntil([&] { return m_board->connectionCount() == 0; }, Wait));
    // The release left, whatever became of it.
    QVERIFY(hasFrame(*m_board, 253, 2, QByteArray(1, char(1))));
    if (type == Controller::DisconnectTypeShutdown)
        QVERIFY(hasFrame(*m_board, 16, 0, QByteArray(1, char(10))));
    // The board acted on the shutdown exactly once, even though the controller never got an
    // acknowledgement for it.
    if (fault == QLatin1String("offWithoutAck"))
        QCOMPARE(shutdown.count(), 1);
}

void TestVROConnectionController::reconnectStartsUnnumbered()
{
    // The chosen reading: every new link starts as the first one did. The identification
    // queries go out unnumbered, and numbering starts again at 0 once the hardware id is known.
    m_board->setHardwareId(QStringLiteral("BRWHL_1.0 V01"));
    m_controller->connectToSystem(Controller::ModeEstablishing);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    QVERIFY(m_controller->communicator()->sequenceMode());
    // Lets numbered traffic run for a while. If the link dropped right after the first numbered
    // frame, a restart at 0 would be harder to tell from numbering that simply goes on.
    QVERIFY(GvTest::waitUntil([&] { return m_board->framesWithId(52).size() >= 3; }, Wait));
    m_board->dropConnections();
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateDisconnected; }, Wait));
    // Numbering is switched off by the disconnect already and not only by the next connect, so the
    // next identification queries start out plain.
    QVERIFY(!m_controller->communicator()->sequenceMode());

    m_controller->connectToSystem(Controller::ModeReestablishing);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    // The board records the frames of both links in one list, so they are separated by connection
    // number.
    const auto framesOf = [this](int connection) {
        QList<ControlBoardSimulator::ReceivedFrame> frames;
        for (const ControlBoardSimulator::ReceivedFrame &frame : m_board->receivedFrames())
            if (frame.connection == connection)
                frames.append(frame);
        return frames;
    };
    // The newest frame belongs to the link just opened, which gives its number without assuming
    // how many connections there were.
    const int second = m_board->receivedFrames().last().connection;
    QVERIFY(second > 1);
    // Both links must pass the same checks, which is how the test says that a reconnect starts as
    // the first connect did.
    for (const QList<ControlBoardSimulator::ReceivedFrame> &frames : {framesOf(1), framesOf(second)}) {
        QVERIFY(frames.size() >= 4);
        QCOMPARE(frames.at(0).id, quint8(255));
        QCOMPARE(frames.at(1).id, quint8(254));
        QVERIFY(!frames.at(0).numbered);
        QVERIFY(!frames.at(1).numbered);
        // Searches for the first numbered frame and stops there. -1 means none was found and fails
        // the check below.
        int firstNumbered = -1;
        for (int i = 0; i < frames.size() && firstNumbered < 0; ++i)
            if (frames.at(i).numbered)
                firstNumbered = i;
        // At index 2 at the earliest, since the two identification queries before it are plain.
        QVERIFY(firstNumbered >= 2);
        QCOMPARE(int(frames.at(firstNumbered).sequence), 0);
    }
}

// A board that stops answering while its connection stays open (hung, or out of power behind a
// switch that keeps the network up) is a lost link once the answer limit has passed: the link is
// cut, which the session re-establishes, and the log says why. Once it answers again, the controller
// takes its own claim back.
void TestVROConnectionController::silentBoardIsALostLink_data()
{
    // In both rows the TCP connection stays open, so the socket reports nothing and only the
    // missing answers give the fault away.
    QTest::addColumn<QString>("fault");
    QTest::newRow("paused: takes frames, answers nothing") << QStringLiteral("paused");
    QTest::newRow("stalled: reads nothing") << QStringLiteral("stalled");
}

void TestVROConnectionController::silentBoardIsALostLink()
{
    QFETCH(QString, fault);
    // Has to exist before the fault is set, or the message looked for below would not be captured.
    GvTest::LogCapture log;
    QSignalSpy errors(m_controller.get(), &Controller::errorOccurred);
    m_controller->connectToSystem(Controller::ModeEstablishing);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);

    QElapsedTimer clock;
    clock.start();
    if (fault == QLatin1String("paused"))
        m_board->setPaused(true);
    else
        m_board->setStalled(true);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateDisconnected; }, Wait));
    const qint64 took = clock.elapsed();
    qInfo("lost after %lld ms", took);
    // Not before the limit (less the time since the last answer before the fault), and not much later.
    QVERIFY2(took >= AnswerLimitMs - 500 && took < AnswerLimitMs + 1000, qPrintable(QString::number(took)));
    QVERIFY(!m_controller->controlOnline());
    QVERIFY(!m_controller->queryLogic());
    // One loss is reported once, as a connection error.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).value<Controller::Error>(), Controller::ErrorConnection);
    QVERIFY(log.contains(QStringLiteral("The control board stopped answering")));
    // The link is cut, not left open on a board that would never close it.
    QVERIFY(GvTest::waitUntil([&] { return m_board->connectionCount() == 0; }, Wait));

    // Clears both faults without asking which one this row had set.
    m_board->setPaused(false);
    m_board->setStalled(false);
    m_controller->connectToSystem(Controller::ModeReestablishing);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    QVERIFY(m_controller->controlOnline());
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);
}

// A link that comes up to a board that answers nothing (as when the session re-establishes a
// link to a hung board) keeps asking for the identification: the link's resends give up on each
// query, but a board that answers again is identified and claimed within moments, inside the
// identification limit (20 ready ticks, 4 s here).
void TestVROConnectionController::silentBoardIsAskedUntilItAnswers_data()
{
    // Both times have to stay below the 4 s identification limit, or the controller would give up
    // before the board wakes. 3500 ms leaves about half a second for the identification.
    QTest::addColumn<int>("silentMs");
    QTest::newRow("past the first query's resends") << 2000;
    QTest::newRow("past every query's resends") << 3500;
}

void TestVROConnectionController::silentBoardIsAskedUntilItAnswers()
{
    QFETCH(int, silentMs);
    QSignalSpy errors(m_controller.get(), &Controller::errorOccurred);
    // Silent before the link comes up, so not even the first query is answered.
    m_board->setPaused(true);
    m_controller->connectToSystem(Controller::ModeReestablishing);
    // The time is taken from the moment the board has the connection, so setting it up does not
    // count as silence.
    QVERIFY(GvTest::waitUntil([&] { return m_board->connectionCount() == 1; }, Wait));
    QElapsedTimer clock;
    clock.start();
    // Expected to run out. The wait serves as the silent period and as the check that nothing is
    // taken for an answer meanwhile.
    QVERIFY(!GvTest::waitUntil([&] { return m_controller->systemAnswering(); }, silentMs));
    QCOMPARE(m_controller->state(), Controller::StateConnecting);

    m_board->setPaused(false);
    clock.restart();
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    qInfo("connected %lld ms after the board answered again", clock.elapsed());
    // Shows that the controller keeps asking at short intervals. Without new queries an awakened
    // board would have nothing to answer.
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(m_controller->systemAnswering());
    QVERIFY(m_controller->controlOnline());
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);
    QCOMPARE(errors.count(), 0);
    // One link all along: it was asked again, not opened again.
    QCOMPARE(m_board->connectionCount(), 1);
}

// A board that answers slowly, but within the limit, is kept for as long as it answers.
void TestVROConnectionController::slowBoardIsKept()
{
    QSignalSpy errors(m_controller.get(), &Controller::errorOccurred);
    m_controller->connectToSystem(Controller::ModeEstablishing);
    QVERIFY(GvTest::waitUntil([&] { return m_controller->state() == Controller::StateConnected; }, Wait));
    // 1500 * 6 / 10 gives 900 ms, longer than the poll interval but inside the answer limit.
    // Multiplying first matters, since 6 / 10 alone is 0 in integer arithmetic.
    m_board->setReplyDelay(AnswerLimitMs * 6 / 10);
    m_board->clearReceived();
    // Expected to run out as well: for 6000 ms, four times the answer limit, the state must not
    // leave connected even once.
    QVERIFY(!GvTest::waitUntil([&] { return m_controller->state() != Controller::StateConnected; },
                               4 * AnswerLimitMs));
    QVERIFY(m_controller->controlOnline());
    QCOMPARE(errors.count(), 0);
    // It was asked, and answered, all along.
    QVERIFY(m_board->framesWithId(253).size() >= 3);
    // Together with the absence of errors this shows that the link was held throughout and not
    // lost and opened again.
    QCOMPARE(m_board->connectionCount(), 1);
}

void TestVROConnectionController::answerLimitIsAFewPollsAndAtMost15s()
{
    // Built directly and not read from defaultTiming(), which initTestCase() has replaced with the
    // short test values. The checks are about the values used outside this suite.
    const CVROConnectionTiming field;
    // With room for at least two polls, one late or missing answer is not enough to cut a working
    // link.
    QVERIFY(field.answerLimitMs >= 2 * field.controlPollIntervalMs);
    QVERIFY(field.answerLimitMs <= 15000);
}

// Runs the tests with an event loop and no GUI, as the controller and the simulator need only
// sockets and timers.
QTEST_GUILESS_MAIN(TestVROConnectionController)
#include "tst_vroconnectioncontroller.moc"
