/*
 * Runs a network communicator over a loopback TCP connection against a simulated control board and
 * compares two records: the frames the board received and the messages the link handed to its
 * processor. A fresh board, address map and link are built before each test function and taken
 * down after it. A typical test connects, sets a fault or delay on the board, queues messages, and
 * then waits for a condition instead of a fixed time. Queued messages leave on the link's timer
 * ticks, so calls made in one go are all in the queue before the first of them goes out. Fixed
 * waits serve to let an unwanted extra frame show up.
 */
#include "communication/peeraddress.h"
#include "controlboardsimulator.h"
#include "families/vro/vromessagebuilders.h"
#include "families/vro/vronetworkcommunicator.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace Ryn::Communication;
using GvSim::ControlBoardSimulator;

namespace {

// The link counts its resend time in ticks, ten of them, so 10 ms here gives 100 ms. Waits below
// are written as multiples of this value and have to be weighed against those ten ticks.
constexpr int TickMs = 10; // resend after 100 ms

// Keeps what the link delivers, in order of arrival, so a test can wait on the count and then read
// the payloads. The link is given a plain pointer to it, so the recorder has to outlive the link.
class RecordingProcessor : public Ryn::IVROMessageProcessor
{
public:
    void processMessage(const CVROMessage &message) override { messages.append(message); }
    QList<CVROMessage> messages;
};

// Works on its own copy, so a freshly built message can be given a priority right inside a send()
// call. Lower numbers leave first and 255 is held back.
CVROMessage withPriority(CVROMessage message, qint32 priority)
{
    message.setPriority(priority);
    return message;
}

// Keeps the order of reception and the repeats, so one comparison covers both send order and
// resends: {20, 20, 20, 26} reads as three sends of 20, then one of 26.
QList<int> ids(const QList<ControlBoardSimulator::ReceivedFrame> &frames)
{
    QList<int> out;
    for (const auto &frame : frames)
        out.append(frame.id);
    return out;
}

} // namespace

class TestVROCommunicator : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds init() and cleanup() by name among the private slots and runs them around each
    // test function, so both must stay in this section.
    void init();
    void cleanup();

    void connectsThroughThePeerMap();
    void lowestPriorityLeavesFirst();
    void sameIdAndKindReplaceInPlace();
    void priority255IsNeverSent();
    void queryReplyReachesProcessor();
    void ackAndReplyInOneRead();
    void sequenceNumbers();
    void unansweredMessageGoesOutThreeTimes();
    void everyMessageGetsItsOwnResends();
    void nakLeadsToResend();
    void splitReplyIsJoined();
    void garbageNeverHangs();
    void wrappingLengthNeverHangs();
    void droppedConnection();
    void gracefulCloseDrainsQueue();
    void queryPolledFasterThanAnswersStarvesNothing();
    void repeatedQueryIsQueuedOnce();
    void closeEndsWhenThePeerFallsSilent();
    void closeLimitCutsALongClose();
    void openWhileConnectedIsBusy();
    void refusedConnection();
    void messagesWhileDisconnectedAreDropped();

private:
    // Kept out of the slots section, or Qt Test would run it as a test of its own.
    void connectLink();

    std::unique_ptr<ControlBoardSimulator> m_board;
    std::unique_ptr<CVRONetworkCommunicator> m_link;
    RecordingProcessor m_processor;
};

void TestVROCommunicator::init()
{
    m_board = std::make_unique<ControlBoardSimulator>();
    m_board->setDynamicValues(false);
    QVERIFY(m_board->listen());
    // The left side has to match the host and port set on the link below. The link is then
    // configured as for a real board and still ends up at the loopback port this board was given,
    // which is known only after listen().
    CPeerAddress::setPeerMap(QStringLiteral("192.168.16.254:5000=127.0.0.1:") + QString::number(m_board->port()));
    m_link = std::make_unique<CVRONetworkCommunicator>();
    m_link->setTickInterval(TickMs);
    m_link->setHost(QStringLiteral("192.168.16.254"));
    m_link->setPort(5000);
    // The recorder lives as long as the test object, unlike the board and the link. Messages left
    // from an earlier test would satisfy the waits on size() too early.
    m_processor.messages.clear();
    m_link->setMessageProcessor(&m_processor);
}

// The link goes first, while the board and the recorder it talks to still exist. The address map
// is static, so it is cleared to keep a dead port from reaching the next test.
void TestVROCommunicator::cleanup()
{
    m_link.reset();
    m_board.reset();
    CPeerAddress::clearPeerMap();
}

// Waits for both ends. A TCP connect can complete before the server has accepted it, and tests
// that act from the board's side, such as sendRawToAll() or dropConnections(), need the board to
// know the connection. The count is of open connections, so this also works for a second connect
// after a drop.
void TestVROCommunicator::connectLink()
{
    m_link->open();
    QVERIFY(GvTest::waitUntil([this] { return m_link->state() == CAbstractVROCommunicator::StateConnected; }));
    QVERIFY(GvTest::waitUntil([this] { return m_board->connectionCount() == 1; }));
}

void TestVROCommunicator::connectsThroughThePeerMap()
{
    QSignalSpy states(m_link.get(), &CAbstractVROCommunicator::stateChanged);
    QVERIFY(!m_link->canSend());
    connectLink();
    QVERIFY(m_link->canSend());
    QVERIFY(m_link->isConnected());
    QVERIFY(states.count() >= 2); // connecting, connected
    // The link goes on reporting the host it was given, not the mapped one.
    QCOMPARE(m_link->host(), QStringLiteral("192.168.16.254"));
}

void TestVROCommunicator::lowestPriorityLeavesFirst()
{
    connectLink();
    // Queued in one go, before the first tick.
    m_link->send(withPriority(createBatteryPowerQueryMessage(), 3));
    m_link->send(withPriority(createLightIntensityQueryMessage(), 0));
    m_link->send(withPriority(createCameraClimateQueryMessage(), 2));
    m_link->send(withPriority(createHourCounterQueryMessage(), 0));
    QVERIFY(GvTest::waitUntil([this] { return m_processor.messages.size() == 4; }));
    // Priority 0 comes first, and equal priorities keep their queue order: 38 was queued second
    // and 49 fourth. Then follow 40 with priority 2 and 42 with priority 3, though 42 was queued
    // before the others.
    QCOMPARE(ids(m_board->receivedFrames()), (QList<int>{38, 49, 40, 42}));
}

void TestVROCommunicator::sameIdAndKindReplaceInPlace()
{
    connectLink();
    m_link->send(createZoomSpeedMessage(10));
    m_link->send(createZoomSpeedMessage(20)); // replaces the first
    m_link->send(createZoomPositionQueryMessage()); // same id, other kind
    m_link->send(createShutterStepMessage(0x81)); // never replaced
    m_link->send(createShutterStepMessage(0x81));
    // Five sends leave four entries: the speed 20 took the place of 10, the query of the same id
    // stays apart because its kind differs, and both shutter steps count. Nothing has left yet, as
    // no tick has run since the first send.
    QCOMPARE(m_link->queuedMessageCount(), 4);
    QVERIFY(GvTest::waitUntil([this] { return m_board->receivedFrames().size() == 4 && !m_link->hasQueuedMessages(); }));
    // Five more ticks give a superfluous frame the time to show up before the frames are compared.
    QTest::qWait(5 * TickMs);
    const auto frames = m_board->receivedFrames();
    QCOMPARE(ids(frames), (QList<int>{17, 17, 24, 24}));
    QCOMPARE(frames.at(0).kind, quint8(0));
    // The one speed frame carries 20, the later of the two values.
    QCOMPARE(frames.at(0).payload, QByteArray(1, char(20)));
    QCOMPARE(frames.at(1).kind, quint8(1));
}

void TestVROCommunicator::priority255IsNeverSent()
{
    connectLink();
    m_link->send(withPriority(createBatteryPowerQueryMessage(), 255));
    // 254 is the last priority that is still sent. Its reply proves that the link was working
    // while the 255 message stayed behind.
    m_link->send(withPriority(createLightIntensityQueryMessage(), 254));
    QVERIFY(GvTest::waitUntil([this] { return m_processor.messages.size() == 1; }));
    QTest::qWait(20 * TickMs);
    QCOMPARE(ids(m_board->receivedFrames()), QList<int>{38});
    // The held message is neither sent nor thrown away: it still counts as queued after two resend
    // times.
    QCOMPARE(m_link->queuedMessageCount(), 1);
}

void TestVROCommunicator::queryReplyReachesProcessor()
{
    m_board->setBatteryPower(77);
    m_board->setHardwareId(QStringLiteral("YQA_4.0 V01"));
    connectLink();
    m_link->send(createBatteryPowerQueryMessage());
    m_link->send(createHardwareIdQueryMessage());
    QVERIFY(GvTest::waitUntil([this] { return m_processor.messages.size() == 2; }));
    quint8 battery = 0;
    // The indexes rely on replies arriving in the order the queries were sent: battery first, then
    // hardware id.
    QVERIFY(m_processor.messages.at(0).readUInt8(0, battery));
    QCOMPARE(battery, quint8(77));
    QString hardwareId;
    QVERIFY(m_processor.messages.at(1).readString(0, hardwareId));
    QCOMPARE(hardwareId, QStringLiteral("YQA_4.0 V01"));
}

void TestVROCommunicator::ackAndReplyInOneRead()
{
    // The board sends ACK and reply in one write; without the reply the query
    // would wait for a resend. Two queries complete well inside one resend time.
    connectLink();
    QElapsedTimer timer;
    timer.start();
    m_link->send(createBatteryPowerQueryMessage());
    m_link->send(createLightIntensityQueryMessage());
    QVERIFY(GvTest::waitUntil([this] { return m_processor.messages.size() == 2; }));
    // One frame per query. A resend would show up here as a third frame.
    QCOMPARE(m_board->receivedFrames().size(), 2);
}

void TestVROCommunicator::sequenceNumbers()
{
    connectLink();
    m_link->setSequenceMode(true);
    m_link->send(createBatteryPowerQueryMessage());
    m_link->send(createLightIntensityQueryMessage());
    m_link->send(createCameraClimateQueryMessage());
    // Waiting for the replies empties the queue before the mode is switched, so each message falls
    // clearly into one mode.
    QVERIFY(GvTest::waitUntil([this] { return m_processor.messages.size() == 3; }));
    m_link->setSequenceMode(false);
    m_link->send(createHourCounterQueryMessage());
    QVERIFY(GvTest::waitUntil([this] { return m_processor.messages.size() == 4; }));
    m_link->setSequenceMode(true);
    m_link->send(createBatteryPowerQueryMessage());
    QVERIFY(GvTest::waitUntil([this] { return m_processor.messages.size() == 5; }));

    const auto frames = m_board->receivedFrames();
    QCOMPARE(frames.size(), 5);
    const QList<bool> numbered{true, true, true, false, true};
    // Numbering runs 0, 1, 2 while the mode is on. The fourth frame is unnumbered and reads 0.
    // Switching the mode on again starts at 0 and does not go on with 3.
    const QList<int> sequence{0, 1, 2, 0, 0};
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames.at(i).numbered, numbered.at(i));
        QCOMPARE(int(frames.at(i).sequence), sequence.at(i));
    }
}

// A message that gets no answer is given up after three sends if another one is waiting behind it.
// The loop checks the three gaps between the four frames, including the one from the last 20 to
// the 26. It asks for 8 ticks, 80 ms, instead of the full ten to leave room for timer jitter.
void TestVROCommunicator::unansweredMessageGoesOutThreeTimes()
{
    connectLink();
    m_board->setNoAck(true);
    m_link->send(createAutoFocusMessage(true));
    m_link->send(withPriority(createPictureFlipMessage(true), 1));
    QVERIFY(GvTest::waitUntil([this] { return m_board->framesWithId(26).size() == 1; }));
    const auto frames = m_board->receivedFrames();
    QCOMPARE(ids(frames), (QList<int>{20, 20, 20, 26}));
    // Resent after ten ticks each.
    for (int i = 1; i < 4; ++i)
        QVERIFY2(frames.at(i).elapsedMs - frames.at(i - 1).elapsedMs >= 8 * TickMs,
                 qPrintable(QString::number(frames.at(i).elapsedMs - frames.at(i - 1).elapsedMs)));

    // With nothing else waiting, the last message keeps being resent.
    QVERIFY(GvTest::waitUntil([this] { return m_board->framesWithId(26).size() >= 4; }));
}

void TestVROCommunicator::everyMessageGetsItsOwnResends()
{
    connectLink();
    // The first message needs one resend before it is acknowledged ...
    m_board->setNakNext(1);
    m_link->send(createAutoFocusMessage(true));
    QVERIFY(GvTest::waitUntil([this] { return m_board->framesWithId(20).size() == 2; }));
    // Lets the acknowledgement of the second send arrive, so the first message is finished before
    // the board stops acknowledging.
    QTest::qWait(3 * TickMs);
    // ... which must not shorten the resends of the next one.
    m_board->setNoAck(true);
    m_link->send(createPictureFlipMessage(true));
    // Serves as a marker: once 25 goes out, the link has given up on 26 and the count of its sends
    // is final.
    m_link->send(withPriority(createDefogModeMessage(true), 1));
    QVERIFY(GvTest::waitUntil([this] { return m_board->framesWithId(25).size() == 1; }));
    // The message before used two sends. If that count carried over, this one would get fewer than
    // three.
    QCOMPARE(m_board->framesWithId(26).size(), 3);
}

void TestVROCommunicator::nakLeadsToResend()
{
    connectLink();
    m_board->setNakNext(2);
    m_link->send(createBatteryPowerQueryMessage());
    QVERIFY(GvTest::waitUntil([this] { return m_processor.messages.size() == 1; }));
    // Two refused sends and the accepted third.
    QCOMPARE(m_board->framesWithId(42).size(), 3);
}

void TestVROCommunicator::splitReplyIsJoined()
{
    connectLink();
    // The pieces come 30 ms apart, well inside the 100 ms resend time, so the single frame counted
    // at the end shows that the reply was joined and not asked for again.
    m_board->setSplitReplies(true, 3 * TickMs);
    m_board->setHardwareId(QStringLiteral("BRWHL_1.0 V01"));
    m_link->send(createHardwareIdQueryMessage());
    QVERIFY(GvTest::waitUntil([this] { return m_processor.messages.size() == 1; }));
    QString id;
    QVERIFY(m_processor.messages.first().readString(0, id));
    QCOMPARE(id, QStringLiteral("BRWHL_1.0 V01"));
    QCOMPARE(m_board->framesWithId(254).size(), 1);
}

void TestVROCommunicator::garbageNeverHangs()
{
    connectLink();
    m_board->setGarbleReplies(true);
    m_link->send(createBatteryPowerQueryMessage());
    // Three sends of the query show that unreadable replies count as no answer, and none of them
    // may reach the processor.
    QVERIFY(GvTest::waitUntil([this] { return m_board->framesWithId(42).size() >= 3; }));
    QVERIFY(m_processor.messages.isEmpty());
    m_board->sendRawToAll(QByteArray::fromHex("AAFF0003020202"));
    m_board->setGarbleReplies(false);
    // No new query is sent for this. Nothing else is waiting, so the first one is still being
    // resent and gets its answer once the replies are readable.
    QVERIFY(GvTest::waitUntil([this] { return m_processor.messages.size() == 1; }));
    QCOMPARE(m_processor.messages.first().id(), 42u);
    QCOMPARE(m_link->state(), CAbstractVROCommunicator::StateConnected);
}

void TestVROCommunicator::wrappingLengthNeverHangs()
{
    connectLink();
    // A length of 0xFFFA made the frame size wrap to 0: the reader looped forever.
    m_board->sendRawToAll(QByteArray::fromHex("020101FAFF"));
    // The length is in the last two bytes, low byte first. 0xFFFA needs 6 more to reach 0x10000,
    // which is 0 in 16 bits. 0xFFF8 here needs 8 more.
    m_board->sendRawToAll(QByteArray::fromHex("020181F8FF"));
    QTest::qWait(5 * TickMs);
    // An answered query proves that the reader got past both headers and found the next real
    // frame.
    m_link->send(createBatteryPowerQueryMessage());
    QVERIFY(GvTest::waitUntil([this] { return m_processor.messages.size() == 1; }));
}

void TestVROCommunicator::droppedConnection()
{
    connectLink();
    QSignalSpy errors(m_link.get(), &CAbstractVROCommunicator::communicationErrorOccurred);
    // A stalled board answers neither message, so the drop hits the link with work outstanding.
    m_board->setStalled(true);
    m_link->send(createBatteryPowerQueryMessage());
    m_link->send(createLightIntensityQueryMessage());
    QTest::qWait(2 * TickMs);
    m_board->dropConnections();
    QVERIFY(GvTest::waitUntil([this] { return m_link->state() == CAbstractVROCommunicator::StateDisconnected; }));
    // Losing the link empties the queue, so old messages are not sent over the next connection.
    QVERIFY(!m_link->hasQueuedMessages());
    QVERIFY(!errors.isEmpty());
    QCOMPARE(errors.first().first().value<CAbstractVROCommunicator::Error>(), CAbstractVROCommunicator::ErrorConnection);
    QVERIFY(!m_link->canSend());

    // The link can be opened again.
    m_board->setStalled(false);
    connectLink();
    m_link->send(createBatteryPowerQueryMessage());
    QVERIFY(GvTest::waitUntil([this] { return m_processor.messages.size() == 1; }));
}

void TestVROCommunicator::gracefulCloseDrainsQueue()
{
    connectLink();
    m_link->send(createAutoFocusMessage(true));
    m_link->send(createPictureFlipMessage(true));
    m_link->send(createDefogModeMessage(true));
    m_link->close(false);
    // A close with false is graceful: the link stays connected until the three queued messages are
    // through.
    QCOMPARE(m_link->state(), CAbstractVROCommunicator::StateConnected);
    m_link->send(createPictureStabilizerMessage(true)); // refused while draining
    QVERIFY(GvTest::waitUntil([this] { return m_link->state() == CAbstractVROCommunicator::StateDisconnected; }));
    // The stabilizer message is missing because it was sent after close().
    QCOMPARE(ids(m_board->receivedFrames()), (QList<int>{20, 26, 25}));
}

void TestVROCommunicator::queryPolledFasterThanAnswersStarvesNothing()
{
    connectLink();
    // Each exchange takes longer than the poll period: the poll is always queued again before
    // the link is free.
    m_board->setReplyDelay(3 * TickMs);
    QTimer poll;
    // Priority 0 puts the poll ahead of the commands at 1 and the query at 3. By priority alone it
    // would win each time the link is free.
    connect(&poll, &QTimer::timeout, this, [this] { m_link->send(withPriority(createZoomPositionQueryMessage(), 0)); });
    poll.start(TickMs);
    QTest::qWait(10 * TickMs);
    m_link->send(withPriority(createZoomPositionMessage(16384), 1));
    m_link->send(withPriority(createLightIntensityMessage(40), 1));
    m_link->send(withPriority(createBatteryPowerQueryMessage(), 3));
    // Compares the kind too, because the zoom poll and the zoom target share id 17 and differ only
    // in kind, 1 against 2.
    const auto arrived = [this](int id, int kind) {
        for (const auto &frame : m_board->framesWithId(quint8(id)))
            if (frame.kind == kind)
                return true;
        return false;
    };
    QVERIFY(GvTest::waitUntil([&] { return arrived(17, 2) && arrived(38, 0) && arrived(42, 1); }));
    // The poll goes on meanwhile, and the commands were not held back for long.
    poll.stop();
    QVERIFY(m_board->framesWithId(17).size() >= 3);
    // Polls seen before the target prove that the poll was really competing for the link.
    int pollsBeforeTarget = 0;
    for (const auto &frame : m_board->receivedFrames()) {
        if (frame.id == 17 && frame.kind == 2)
            break;
        pollsBeforeTarget += frame.id == 17 ? 1 : 0;
    }
    QVERIFY(pollsBeforeTarget > 0);
    // Counts the polls between the zoom target and the light command. At most one may slip in, so
    // waiting messages get their turn between polls.
    int pollsAfterTarget = 0;
    bool targetSeen = false;
    for (const auto &frame : m_board->receivedFrames()) {
        if (frame.id == 17 && frame.kind == 2)
            targetSeen = true;
        else if (targetSeen && frame.id == 38)
            break;
        else if (targetSeen && frame.id == 17)
            ++pollsAfterTarget;
    }
    QVERIFY2(pollsAfterTarget <= 1, qPrintable(QString::number(pollsAfterTarget)));
}

void TestVROCommunicator::repeatedQueryIsQueuedOnce()
{
    connectLink();
    m_board->setStalled(true);
    m_link->send(createAutoFocusMessage(true)); // on the wire, unanswered
    // The message on the wire no longer counts as queued. It still blocks the link, so what
    // follows stays in the queue.
    QVERIFY(GvTest::waitUntil([this] { return !m_link->hasQueuedMessages(); }));
    for (int i = 0; i < 5; ++i)
        m_link->send(createZoomPositionQueryMessage());
    m_link->send(withPriority(createZoomPositionMessage(100), 1));
    // Five equal queries make one entry, and the zoom target of the same id but another kind makes
    // the second.
    QCOMPARE(m_link->queuedMessageCount(), 2);
}

void TestVROCommunicator::closeEndsWhenThePeerFallsSilent()
{
    connectLink();
    m_board->setNoAck(true);
    m_link->send(createControlIdMessage(1));
    m_link->close(false);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(GvTest::waitUntil([this] { return m_link->state() == CAbstractVROCommunicator::StateDisconnected; }));
    // The last message had its three chances, and not a moment more was waited.
    QCOMPARE(m_board->framesWithId(253).size(), 3);
    // Staying under the limit shows that the close ended because the sends were used up, not
    // because it was cut off.
    QVERIFY2(clock.elapsed() < m_link->closeLimit(), qPrintable(QString::number(clock.elapsed())));
    QVERIFY(GvTest::waitUntil([this] { return m_board->connectionCount() == 0; }));
}

void TestVROCommunicator::closeLimitCutsALongClose()
{
    connectLink();
    m_board->setNoAck(true);
    for (int id : {20, 25, 26, 27, 43})
        m_link->send(CVROMessage(quint32(id), CVROMessage::KindWrite));
    // Five messages at three sends of 100 ms each would take 1500 ms. The limit is 150 ms and the
    // check allows 1000 ms, so only a close that is cut off passes.
    m_link->setCloseLimit(15 * TickMs);
    QElapsedTimer clock;
    clock.start();
    m_link->close(false);
    QVERIFY(GvTest::waitUntil([this] { return m_link->state() == CAbstractVROCommunicator::StateDisconnected; }));
    // Draining all five would take fifteen resend times.
    QVERIFY2(clock.elapsed() < 100 * TickMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_board->receivedFrames().size() < 15);
    QVERIFY(GvTest::waitUntil([this] { return m_board->connectionCount() == 0; }));
}

void TestVROCommunicator::openWhileConnectedIsBusy()
{
    connectLink();
    QSignalSpy errors(m_link.get(), &CAbstractVROCommunicator::communicationErrorOccurred);
    // A second open() is answered with one busy error and leaves the existing link as it is.
    m_link->open();
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<CAbstractVROCommunicator::Error>(), CAbstractVROCommunicator::ErrorBusy);
    QCOMPARE(m_link->state(), CAbstractVROCommunicator::StateConnected);
}

void TestVROCommunicator::refusedConnection()
{
    // Listening and closing again yields a port number on which nothing listens, so the connect is
    // refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    // Replaces the map from init(), which would lead to the running board.
    CPeerAddress::setPeerMap(QStringLiteral("192.168.16.254:5000=127.0.0.1:") + QString::number(closedPort));
    QSignalSpy errors(m_link.get(), &CAbstractVROCommunicator::communicationErrorOccurred);
    m_link->open();
    QVERIFY(GvTest::waitUntil([&errors] { return !errors.isEmpty(); }));
    QCOMPARE(errors.first().first().value<CAbstractVROCommunicator::Error>(), CAbstractVROCommunicator::ErrorConnection);
    QVERIFY(GvTest::waitUntil([this] { return m_link->state() == CAbstractVROCommunicator::StateDisconnected; }));
}

void TestVROCommunicator::messagesWhileDisconnectedAreDropped()
{
    m_link->send(createBatteryPowerQueryMessage());
    // Messages sent without a connection are dropped at once and not saved for the next one, which
    // the empty frame list after connecting confirms.
    QVERIFY(!m_link->hasQueuedMessages());
    connectLink();
    QTest::qWait(5 * TickMs);
    QVERIFY(m_board->receivedFrames().isEmpty());
}

// Sockets and timers need an event loop but no display, so the application is created without a
// GUI. The moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestVROCommunicator)
#include "tst_vrocommunicator.moc"
