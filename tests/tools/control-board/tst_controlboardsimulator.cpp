/*
 * Drives the control board simulator over a loopback socket with frames built by hand, and
 * compares the raw bytes of its answers. A Client sends a frame and collects the reply; the board
 * records what it received, which the tests read back through its own methods. Board and client
 * share the test's thread, so waiting has to keep the event loop going. The tests whose names
 * start with fault switch on misbehaviour of the board, and the last two run the simulator as a
 * separate process.
 */
#include "controlboardprocess.h"
#include "controlboardsimulator.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using GvSim::ControlBoardSimulator;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Frames written by hand: STX id kind len(LE) payload [seq(LE)] ETX.
QByteArray frame(quint8 id, quint8 kind, const QByteArray &payload = {})
{
    QByteArray out;
    // The length goes low byte first, whereas numbers within payloads are big-endian. Id 17, kind
    // 2 and payload 40 00 give 02 11 02 02 00 40 00 03.
    out.append(char(0x02)).append(char(id)).append(char(kind));
    out.append(char(payload.size() & 0xFF)).append(char(payload.size() >> 8));
    return out + payload + QByteArray(1, char(0x03));
}

QByteArray reply(quint8 id, const QByteArray &payload)
{
    // The answer to a query is the ACK byte followed by a frame of kind 1 with the same id. A
    // refused frame gets the single byte 0x15 instead.
    return QByteArray(1, char(0x06)) + frame(id, 1, payload);
}

class Client
{
public:
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(3000);
    }
    // Sends bytes and collects what comes back until count bytes arrived or waitMs passed.
    QByteArray exchange(const QByteArray &bytes, int count, int waitMs = 2000)
    {
        received.clear();
        socket.write(bytes);
        GvTest::waitUntil(
            [this, count] {
                received.append(socket.readAll());
                return received.size() >= count;
            },
            waitMs);
        // On a timeout the bytes so far are returned. Tests for silence use that: they ask for one
        // byte within a short time and expect an empty result. More than count bytes can come
        // back, too, which lets an exact comparison catch a surplus.
        return received;
    }
    QByteArray query(quint8 id, int replyPayloadSize)
    {
        // 1 for the ACK and 6 for STX, id, kind, two length bytes and ETX: a one-byte value makes
        // 8 bytes in all.
        return exchange(frame(id, 1), 1 + 6 + replyPayloadSize);
    }
    QTcpSocket socket;
    QByteArray received;
};

float floatOf(const QByteArray &reply)
{
    // ACK + 5 header bytes, then the big-endian float.
    quint32 bits = 0;
    // Bytes 6 to 9, highest first. 3F C0 00 00, for example, becomes 0x3FC00000, which is 1.5 as
    // an IEEE float.
    for (int i = 6; i < 10; ++i)
        bits = (bits << 8) | quint8(reply.at(i));
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

} // namespace

class TestControlBoardSimulator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identification();
    void accessNegotiation();
    void controlTakenByAnotherOperator();
    void controlMessagesAreAppliedAndRecorded();
    void valuesChangeOverTime();
    void zoomDrivesToTarget();
    void laserPowersOn();
    void errorLog();
    void numberedFramesEchoTheirNumber();
    void shutdown();
    void faultNoAck();
    void faultNak();
    void faultGarbleAndSplit();
    void faultStall();
    void faultDropOnFrame();
    void faultKeepClaimAfterDrop();
    void faultShutdownWithoutAck();
    void faultReplyDelay();
    void faultLoseAnswers();
    void faultPause();
    void strayBytesAreSkipped();
    void runsAsChildProcess();
    void programPausesOnSignal();

private:
    // Made anew by init() for each test, so faults, recorded frames and claims don't carry over.
    std::unique_ptr<ControlBoardSimulator> m_board;
    std::unique_ptr<Client> m_client;
};

void TestControlBoardSimulator::init()
{
    m_board = std::make_unique<ControlBoardSimulator>();
    // Readings must not drift, or the exact byte comparisons in the tests could fail at random.
    m_board->setDynamicValues(false);
    QVERIFY(m_board->listen());
    QCOMPARE(m_board->address(), QHostAddress(QHostAddress::LocalHost));
    m_client = std::make_unique<Client>();
    QVERIFY(m_client->connectTo(m_board->port()));
    // The system can complete the connection before the board has accepted it; without this wait a
    // test could start with no connection registered.
    QVERIFY(GvTest::waitUntil([this] { return m_board->connectionCount() == 1; }));
}

void TestControlBoardSimulator::cleanup()
{
    m_client.reset();
    m_board.reset();
}

void TestControlBoardSimulator::identification()
{
    m_board->setHardwareId(QStringLiteral("BRWHL_1.0 V01"));
    m_board->setSoftwareVersion(QStringLiteral("3.1"));
    // The text is sent with its terminating zero: 13 characters and the zero make 14. The explicit
    // size keeps that zero in the QByteArray.
    QCOMPARE(m_client->query(254, 14), reply(254, QByteArray("BRWHL_1.0 V01\0", 14)));
    QCOMPARE(m_client->query(255, 4), reply(255, QByteArray("3.1\0", 4)));
    QCOMPARE(m_client->query(50, 1), reply(50, hex("01")));
    m_board->setReadyState(0);
    QCOMPARE(m_client->query(50, 1), reply(50, hex("00")));
}

void TestControlBoardSimulator::accessNegotiation()
{
    // For id 253 the value 01 means free and 00 taken. A claim writes 00 and a release 01, so the
    // written value is what the next query reports.
    QCOMPARE(m_client->query(253, 1), reply(253, hex("01"))); // free
    QCOMPARE(m_client->exchange(frame(253, 2, hex("00")), 1), hex("06")); // claim
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);
    QCOMPARE(m_client->query(253, 1), reply(253, hex("00"))); // now held
    // The periodic poll is answered like the query.
    QCOMPARE(m_client->exchange(frame(253, 0), 8), reply(253, hex("00")));

    Client second;
    QVERIFY(second.connectTo(m_board->port()));
    QCOMPARE(second.query(253, 1), reply(253, hex("00")));
    QCOMPARE(second.exchange(frame(253, 2, hex("00")), 1), hex("15")); // refused
    QCOMPARE(second.exchange(frame(38, 0, hex("10")), 1), hex("15")); // not the holder

    QCOMPARE(m_client->exchange(frame(253, 2, hex("01")), 1), hex("06")); // release
    QCOMPARE(second.query(253, 1), reply(253, hex("01")));

    // A holder that goes away frees the control.
    QCOMPARE(second.exchange(frame(253, 2, hex("00")), 1), hex("06"));
    // abort() closes without a release message, so the board has to free the control from the loss
    // of the connection alone.
    second.socket.abort();
    QVERIFY(GvTest::waitUntil([this] { return m_board->controlHolder() == ControlBoardSimulator::ControlFree; }));
}

void TestControlBoardSimulator::controlTakenByAnotherOperator()
{
    m_board->setControlTakenByOther(true);
    QCOMPARE(m_client->query(253, 1), reply(253, hex("00")));
    QCOMPARE(m_client->exchange(frame(253, 2, hex("00")), 1), hex("15"));
    QCOMPARE(m_client->exchange(frame(20, 2, hex("00")), 1), hex("15"));
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByOther);
    m_board->setControlTakenByOther(false);
    QCOMPARE(m_client->query(253, 1), reply(253, hex("01")));
}

void TestControlBoardSimulator::controlMessagesAreAppliedAndRecorded()
{
    // Nobody has claimed the control in this test, and messages are accepted all the same: they
    // are refused when someone else holds it, not for want of a claim.
    QCOMPARE(m_client->exchange(frame(38, 0, hex("64")), 1), hex("06"));
    QCOMPARE(m_client->exchange(frame(24, 0, hex("81")), 1), hex("06"));
    QCOMPARE(m_client->exchange(frame(24, 0, hex("81")), 1), hex("06"));
    QCOMPARE(m_client->exchange(frame(52, 2, hex("3FC00000")), 1), hex("06"));
    QCOMPARE(m_client->exchange(frame(85, 0, hex("21")), 1), hex("06"));
    QCOMPARE(m_client->query(38, 1), reply(38, hex("64")));
    // The two messages with 81 are steps, not values: each raised the setting by one, which gives
    // 2.
    QCOMPARE(m_client->query(24, 1), reply(24, hex("02")));
    QCOMPARE(m_client->query(52, 4), reply(52, hex("3FC00000")));
    QCOMPARE(m_client->query(85, 1), reply(85, hex("21")));
    // Automatic exposure off drops defog; on resets the shutter.
    QCOMPARE(m_client->exchange(frame(25, 2, hex("01")), 1), hex("06"));
    QCOMPARE(m_client->exchange(frame(23, 2, hex("00")), 1), hex("06"));
    QCOMPARE(m_client->query(25, 1), reply(25, hex("00")));
    QCOMPARE(m_client->exchange(frame(23, 2, hex("01")), 1), hex("06"));
    QCOMPARE(m_client->query(24, 1), reply(24, hex("00")));
    // Unknown or short control messages are refused.
    QCOMPARE(m_client->exchange(frame(99, 0, hex("01")), 1), hex("15"));
    QCOMPARE(m_client->exchange(frame(52, 2, hex("3F")), 1), hex("15"));

    const auto control = m_board->controlMessages();
    // Ten counts the messages of kind 0 and 2, with the two refused ones at the end; queries
    // aren't part of this list.
    QCOMPARE(control.size(), 10);
    QCOMPARE(control.at(0).id, quint8(38));
    QCOMPARE(control.at(0).payload, hex("64"));
    QVERIFY(control.at(0).accepted);
    QVERIFY(!control.last().accepted);
    QCOMPARE(m_board->framesWithId(24).size(), 4); // two steps, two queries
}

void TestControlBoardSimulator::valuesChangeOverTime()
{
    m_board->setDynamicValues(true);
    m_board->setBatteryPower(64);
    QCOMPARE(m_client->query(42, 1), reply(42, hex("40")));
    const float counter = floatOf(m_client->query(52, 4));
    const float inclination = floatOf(m_client->query(251, 4));
    QTest::qWait(350);
    // The counter may only grow, whereas the inclination can swing either way and merely has to
    // differ.
    QVERIFY(floatOf(m_client->query(52, 4)) > counter);
    QVERIFY(floatOf(m_client->query(251, 4)) != inclination);
    const QByteArray climate = m_client->query(40, 3);
    QCOMPARE(climate.size(), 10);
    const QByteArray pressure = m_client->query(41, 3);
    QCOMPARE(pressure.size(), 10);
    // Stop the drift first, or it may move the value between setting and reading it.
    m_board->setDynamicValues(false);
    // A negative value is sent in two's complement: -2 is FE. The 50 is 32 in hex.
    m_board->setCameraClimate(-2, 50, 2);
    QCOMPARE(m_client->query(40, 3), reply(40, hex("FE3202")));
}

void TestControlBoardSimulator::zoomDrivesToTarget()
{
    QCOMPARE(m_client->exchange(frame(17, 2, hex("4000")), 1), hex("06"));
    // 0x4000 is 16384. The ACK only says that the target was taken; the position gets there
    // gradually and has to be waited for.
    QVERIFY(GvTest::waitUntil([this] { return m_board->rawZoomPosition() == 16384; }, 3000));
    QCOMPARE(m_client->query(17, 2), reply(17, hex("4000")));
    // Beyond the optical range only with digital zoom.
    QCOMPARE(m_client->exchange(frame(17, 2, hex("7AC0")), 1), hex("06"));
    QTest::qWait(300);
    // The target 0x7AC0, which is 31424, was acknowledged, yet the position stays where it was as
    // long as message 18 hasn't turned digital zoom on.
    QCOMPARE(m_board->rawZoomPosition(), quint16(16384));
    QCOMPARE(m_client->exchange(frame(18, 2, hex("01")), 1), hex("06"));
    QCOMPARE(m_client->exchange(frame(17, 2, hex("7AC0")), 1), hex("06"));
    QVERIFY(GvTest::waitUntil([this] { return m_board->rawZoomPosition() == 31424; }, 3000));
}

void TestControlBoardSimulator::laserPowersOn()
{
    m_board->setLaserReadout(500, 0);
    QCOMPARE(m_client->exchange(frame(44, 0, hex("01")), 1), hex("06"));
    // The last payload byte tells the state: 02 while powering up, 01 once on, and FF when the
    // second argument of setLaserReadout() is 3. The wait below compares just this byte and the
    // ETX, and sends a new query on each try.
    QCOMPARE(m_client->query(44, 3), reply(44, hex("000002")));
    // On after about a second.
    QVERIFY(GvTest::waitUntil([this] { return m_client->query(44, 3).right(2) == hex("0103"); }, 5000));
    m_board->setLaserReadout(500, 3);
    QCOMPARE(m_client->query(44, 3), reply(44, hex("0000FF")));
}

void TestControlBoardSimulator::errorLog()
{
    m_board->setErrorLog({{120, 11}, {0x1234, 13}});
    // Each entry takes four bytes, two big-endian 16-bit numbers: 120 is 0078, 11 is 000B. An
    // empty log is answered with an empty payload and not refused.
    QCOMPARE(m_client->query(252, 8), reply(252, hex("0078000B" "1234000D")));
    m_board->setErrorLog({});
    QCOMPARE(m_client->query(252, 0), reply(252, QByteArray()));
}

void TestControlBoardSimulator::numberedFramesEchoTheirNumber()
{
    m_board->setBatteryPower(0x5F);
    // The high bit of the kind, 0x81 instead of 1, announces a sequence number before the ETX, low
    // byte first: 07 00 is 7. The length doesn't count it, so it is 0 here and 1 in the answer,
    // which repeats the number.
    const QByteArray numbered = hex("022A81000007" "0003");
    QCOMPARE(m_client->exchange(numbered, 10), hex("06" "022A8101005F" "0700" "03"));
    QVERIFY(m_board->receivedFrames().last().numbered);
    QCOMPARE(m_board->receivedFrames().last().sequence, quint16(7));
}

void TestControlBoardSimulator::shutdown()
{
    QSignalSpy spy(m_board.get(), &ControlBoardSimulator::shutdownRequested);
    QCOMPARE(m_client->exchange(frame(16, 0, hex("0A")), 1), hex("06"));
    QCOMPARE(spy.count(), 1);
    QVERIFY(m_board->poweredOff());
    QCOMPARE(m_client->query(16, 1), reply(16, hex("00")));
}

void TestControlBoardSimulator::faultNoAck()
{
    m_board->setNoAck(true);
    // Without the ACK the rest of an answer is withheld too, so not a single byte arrives. The
    // board still records both frames.
    QVERIFY(m_client->exchange(frame(42, 1), 1, 300).isEmpty());
    QVERIFY(m_client->exchange(frame(38, 0, hex("10")), 1, 300).isEmpty());
    QCOMPARE(m_board->receivedFrames().size(), 2);
    QVERIFY(!m_board->receivedFrames().first().accepted);
}

void TestControlBoardSimulator::faultNak()
{
    m_board->setNakNext(1);
    QCOMPARE(m_client->exchange(frame(42, 1), 1), hex("15"));
    QCOMPARE(m_client->query(42, 1).size(), 8);
}

void TestControlBoardSimulator::faultGarbleAndSplit()
{
    m_board->setGarbleReplies(true);
    QCOMPARE(m_client->exchange(frame(38, 0, hex("10")), 2), hex("5506"));
    m_board->setGarbleReplies(false);
    m_board->setSplitReplies(true, 500);
    // The 8 bytes come in two halves of 4, 500 ms apart. The wait below appends by hand because
    // exchange() would clear the first half.
    QCOMPARE(m_client->exchange(frame(42, 1), 4).size(), 4); // the first half alone
    QVERIFY(GvTest::waitUntil([this] {
        m_client->received.append(m_client->socket.readAll());
        return m_client->received.size() == 8;
    }));
}

void TestControlBoardSimulator::faultStall()
{
    m_board->setStalled(true);
    QVERIFY(m_client->exchange(frame(42, 1), 1, 200).isEmpty());
    // A stalled board leaves the frame unread, unlike with setNoAck(). It is answered after the
    // stall without being sent again.
    QVERIFY(m_board->receivedFrames().isEmpty());
    m_board->setStalled(false);
    QVERIFY(GvTest::waitUntil([this] {
        m_client->received.append(m_client->socket.readAll());
        return m_client->received.size() == 8;
    }));
}

void TestControlBoardSimulator::faultDropOnFrame()
{
    m_board->setDropOnFrameId(254);
    QCOMPARE(m_client->query(42, 1).size(), 8);
    m_client->socket.write(frame(254, 1));
    QVERIFY(GvTest::waitUntil([this] { return m_client->socket.state() == QAbstractSocket::UnconnectedState; }));
    QVERIFY(GvTest::waitUntil([this] { return m_board->connectionCount() == 0; }));
    // Whole connections can be dropped too.
    Client again;
    QVERIFY(again.connectTo(m_board->port()));
    QVERIFY(GvTest::waitUntil([this] { return m_board->connectionCount() == 1; }));
    m_board->dropConnections();
    QVERIFY(GvTest::waitUntil([&again] { return again.socket.state() == QAbstractSocket::UnconnectedState; }));
}

void TestControlBoardSimulator::faultKeepClaimAfterDrop()
{
    m_board->setKeepClaimAfterDrop(true);
    QCOMPARE(m_client->exchange(frame(253, 2, hex("00")), 1), hex("06"));
    m_client->socket.abort();
    QVERIFY(GvTest::waitUntil([this] { return m_board->connectionCount() == 0; }));
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByLostLink);

    // The tablet's new link still finds the control taken, and may take its claim back.
    Client again;
    QVERIFY(again.connectTo(m_board->port()));
    QCOMPARE(again.query(253, 1), reply(253, hex("00")));
    // The claim of a lost connection isn't passed on by itself: control messages are refused until
    // the new connection claims.
    QCOMPARE(again.exchange(frame(38, 0, hex("10")), 1), hex("15"));
    QCOMPARE(again.exchange(frame(253, 2, hex("00")), 1), hex("06"));
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);
    QCOMPARE(again.exchange(frame(38, 0, hex("10")), 1), hex("06"));

    // Another operator's claim is not handed over that way.
    again.socket.abort();
    QVERIFY(GvTest::waitUntil([this] { return m_board->connectionCount() == 0; }));
    // The board is holding the control for a lost connection again at this point. Setting the
    // other operator replaces that holder, and a claim can't take the control back.
    m_board->setControlTakenByOther(true);
    Client third;
    QVERIFY(third.connectTo(m_board->port()));
    QCOMPARE(third.exchange(frame(253, 2, hex("00")), 1), hex("15"));
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByOther);
}

void TestControlBoardSimulator::faultShutdownWithoutAck()
{
    m_board->setShutdownWithoutAck(true);
    QSignalSpy spy(m_board.get(), &ControlBoardSimulator::shutdownRequested);
    QCOMPARE(m_client->query(42, 1).size(), 8);
    // The message takes effect although no ACK comes, so silence doesn't tell the sender that it
    // failed.
    QVERIFY(m_client->exchange(frame(16, 0, hex("0A")), 1, 300).isEmpty());
    QCOMPARE(spy.count(), 1);
    QVERIFY(m_board->poweredOff());
    // Nothing answers any more, and the connection stays as it was.
    QVERIFY(m_client->exchange(frame(42, 1), 1, 300).isEmpty());
    QVERIFY(m_client->exchange(frame(253, 2, hex("01")), 1, 300).isEmpty());
    QCOMPARE(m_board->connectionCount(), 1);
    QCOMPARE(m_client->socket.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(m_board->receivedFrames().size(), 4);
    QVERIFY(!m_board->receivedFrames().last().accepted);
}

void TestControlBoardSimulator::faultReplyDelay()
{
    m_board->setReplyDelay(120);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_client->query(42, 1).size(), 8);
    // 10 ms less than the delay, as slack for a timer that fires early. The bare ACK below is
    // delayed like a full reply.
    QVERIFY2(clock.elapsed() >= 110, qPrintable(QString::number(clock.elapsed())));
    clock.restart();
    QCOMPARE(m_client->exchange(frame(38, 0, hex("10")), 1), hex("06"));
    QVERIFY2(clock.elapsed() >= 110, qPrintable(QString::number(clock.elapsed())));
}

void TestControlBoardSimulator::faultLoseAnswers()
{
    m_board->setLoseEveryNthAnswer(2);
    QCOMPARE(m_client->query(42, 1).size(), 8);
    QVERIFY(m_client->exchange(frame(42, 1), 1, 300).isEmpty()); // the second is lost
    QCOMPARE(m_client->query(42, 1).size(), 8);
    QVERIFY(m_client->exchange(frame(38, 0, hex("10")), 1, 300).isEmpty());
    // Full replies and bare ACKs count alike: of four answers, the second and fourth are lost.
    QCOMPARE(m_board->lostAnswers(), 2);
    // Lost on the way back: the board took the frames all the same.
    QCOMPARE(m_board->receivedFrames().size(), 4);
    QVERIFY(m_board->receivedFrames().last().accepted);
}

void TestControlBoardSimulator::faultPause()
{
    // An answer on its way when the board hangs never arrives.
    m_board->setReplyDelay(1000);
    m_client->socket.write(frame(42, 1));
    // The frame must have been taken before the pause, otherwise no answer would be on its way.
    QVERIFY(GvTest::waitUntil([this] { return m_board->receivedFrames().size() == 1; }));
    m_board->setPaused(true);
    QVERIFY(m_board->paused());
    // Sends nothing and listens for 1500 ms, longer than the delay of 1000, so the answer that was
    // pending at the pause would show up here.
    QVERIFY(m_client->exchange(QByteArray(), 1, 1500).isEmpty());
    // Frames are taken, nothing is answered, and the connection stays.
    QVERIFY(m_client->exchange(frame(42, 1), 1, 300).isEmpty());
    QVERIFY(m_client->exchange(frame(38, 0, hex("10")), 1, 300).isEmpty());
    QCOMPARE(m_board->receivedFrames().size(), 3);
    QVERIFY(!m_board->receivedFrames().last().accepted);
    QCOMPARE(m_board->connectionCount(), 1);
    QCOMPARE(m_client->socket.state(), QAbstractSocket::ConnectedState);

    m_board->setPaused(false);
    m_board->setReplyDelay(0);
    QCOMPARE(m_client->query(42, 1), reply(42, hex("60")));
}

void TestControlBoardSimulator::strayBytesAreSkipped()
{
    QCOMPARE(m_client->exchange(hex("AA55") + frame(42, 1), 8).size(), 8);
    QCOMPARE(m_board->skippedBytes(), 2);
    // A frame whose end is not ETX is not taken.
    QCOMPARE(m_client->exchange(hex("022A010000FF") + frame(38, 1), 8), reply(38, hex("32")));
    // Just the query from the first exchange; the one ending in FF isn't recorded, and the frame
    // after it is still understood.
    QCOMPARE(m_board->framesWithId(42).size(), 1);
}

void TestControlBoardSimulator::runsAsChildProcess()
{
    GvSim::ControlBoardProcess child;
    QVERIFY2(child.start({QStringLiteral("--hardware-id"), QStringLiteral("YQA_4.0 V01"), QStringLiteral("--static")}),
             qPrintable(GvSim::ControlBoardProcess::programPath()));
    Client client;
    QVERIFY(client.connectTo(child.port()));
    QCOMPARE(client.query(254, 12), reply(254, QByteArray("YQA_4.0 V01\0", 12)));
    child.stop();
    QCOMPARE(child.process().state(), QProcess::NotRunning);
}

// The program's pause switch, for a person (kill -USR1, kill -USR2) or a test.
void TestControlBoardSimulator::programPausesOnSignal()
{
    GvSim::ControlBoardProcess child;
    QVERIFY(child.start({QStringLiteral("--static")}));
    Client client;
    QVERIFY(client.connectTo(child.port()));
    QCOMPARE(client.query(42, 1).size(), 8);
    QVERIFY(child.setPaused(true));
    QVERIFY(client.exchange(frame(42, 1), 1, 500).isEmpty());
    QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
    QVERIFY(child.setPaused(false));
    QCOMPARE(client.query(42, 1).size(), 8);
    // By default USR1 and USR2 end a process, so a program that is still running has handled both.
    QCOMPARE(child.process().state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestControlBoardSimulator)
#include "tst_controlboardsimulator.moc"
