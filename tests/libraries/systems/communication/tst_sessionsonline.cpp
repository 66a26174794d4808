// End to end on loopback: the simulated WLAN service with a system of every family in range,
// the controller-board simulator and the RTSP test server stand in for the systems.

#include "communication/connectioncontroller.h"
#include "communication/peeraddress.h"
#include "communication/sessionmanager.h"
#include "communication/sessionsystem.h"
#include "communication/systemlistmaintainer.h"
#include "controlboardsimulator.h"
#include "encoderboards.h"
#include "families/vro/vroconnectioncontroller.h"
#include "frame/rynsystemslibrary.h"
#include "frame/rynsystemslibraryprivate.h"
#include "mediafacades/videorecorder.h"
#include "multimedia/abstractvideostreamconfiglogic.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "systemcontrol/systemcontrol.h"
#include "systemcontrol/systemreadouts.h"
#include "teststream.h"
#include "testsupport.h"
#include "wlan/wlannetworkmanager.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace Ryn;
using namespace Ryn::Communication;
using GvSim::ControlBoardSimulator;
using CT = Ryn::CommunicationTypes;

namespace {

// These names are repeated literally in wlanScript(), so both places change together. A session is
// asked for by this network name alone. The family and serial number are read out of it, for
// example 00042 from Burrowhelm_SN00042 and 0815 from Kestro-0815.
const QString Peerscope = QStringLiteral("Peerscope_SN12345");
const QString Burrowhelm = QStringLiteral("Burrowhelm_SN00042");
const QString Kestro = QStringLiteral("Kestro-0815");
const QString Rillcam = QStringLiteral("vexa+_SN54321");
// Generous: the machine running the tests may be loaded.
constexpr int Wait = 20000;
// A control board silent this long has stopped answering.
constexpr int AnswerLimitMs = 1500;

// Builds the scenario for the simulated WLAN service. extraEvents goes into the JSON array at %1,
// so it must be a list of complete JSON objects, and with no argument the array stays empty. The
// fifth network belongs to no family and is there to be filtered out, which is why the tests wait
// for four systems and not five.
QByteArray wlanScript(const QString &extraEvents)
{
    return QStringLiteral(R"({ "interfaces": [ { "id": "sim0", "description": "Simulated WLAN", "state": "disconnected",
      "networks": [
        { "ssid": "Peerscope_SN12345", "authentication": "WPA2PSK", "cipher": "AES", "rssi": -48, "joinDelayMs": 50, "key": "58206913" },
        { "ssid": "vexa+_SN54321", "authentication": "WPA2PSK", "cipher": "AES", "rssi": -63, "joinDelayMs": 50, "key": "7391046285" },
        { "ssid": "Burrowhelm_SN00042", "authentication": "WPAPSK", "cipher": "TKIP", "rssi": -70, "joinDelayMs": 50, "key": "58206913" },
        { "ssid": "Kestro-0815", "authentication": "OPEN", "cipher": "NONE", "rssi": -55, "joinDelayMs": 50 },
        { "ssid": "Neighbours WiFi", "authentication": "WPA2PSK", "cipher": "AES", "rssi": -82 }
      ] } ], "events": [ %1 ] })")
        .arg(extraEvents)
        .toUtf8();
}

} // namespace

// The RTSP server and the encoder boards are started once for the whole run, while the controller
// board, the home directory and the library are new for each test function and data row. A test
// first puts the board into the state it needs, then calls startLibrary(), then connects. State
// changed on a shared simulator must be undone before the next test.
class TestSessionsOnline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void systemsInRangeAreListedAndAgeOut();
    void familiesComeOnline_data();
    void familiesComeOnline();
    void readoutsFollowTheBoardAndSettersReachIt();
    void linkLossIsReestablished();
    void giveUpEndsASessionThatDoesNotRecover();
    void silentBoardIsALostLink_data();
    void silentBoardIsALostLink();
    void boardAnsweringDuringTheAttemptIsTakenBack_data();
    void boardAnsweringDuringTheAttemptIsTakenBack();
    void failedAttemptsEndWithAClearError_data();
    void failedAttemptsEndWithAClearError();
    void controlHeldByAnotherOperatorIsNotTaken();
    void disconnectReleasesControlAndLeavesTheNetwork();
    void shutdownHidesTheSystemForAWhile();
    void finalizeEndsALiveSession();
    void managerSignalsAndTheLogicHandOver();
    void noSessionForANameOfNoFamily();

private:
    // Called by the tests and not by init(), so that a test can set faults or fixed values on the
    // board before the library exists.
    void startLibrary(const QString &events = QString());
    CSessionManager *manager() const { return CRynSystemsLibrary::sessionManager(); }
    bool connectAndWaitOnline(const QString &networkName, bool spectator = false);
    // Reads m_errors, which exists only once startLibrary() has run.
    QList<int> errors() const;

    // Lives as long as the test object, so the WLAN scripts and the recordings of all rows share
    // it. Their file names must differ where they are not meant to be overwritten.
    QTemporaryDir m_dir;
    std::unique_ptr<GvTest::TemporaryHome> m_home;
    std::unique_ptr<Gv::Simulators::RtspTestServer> m_rtsp;
    std::unique_ptr<ControlBoardSimulator> m_board;
    std::unique_ptr<Gv::Simulators::EncoderBoardSimulator> m_encoders;
    // Watches the manager of the current library instance, so it is made after initialize() and
    // dropped before finalize().
    std::unique_ptr<QSignalSpy> m_errors;
};

void TestSessionsOnline::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    m_rtsp = GvTest::startTestStream({QStringLiteral("/stream"), QStringLiteral("/cam0_0"), QStringLiteral("/0"),
                                      QStringLiteral("/")},
                                     &error);
    QVERIFY2(m_rtsp, qPrintable(error));
    m_encoders = GvTest::startEncoderBoards(&error);
    QVERIFY2(m_encoders, qPrintable(error));

    // The timings are process-wide defaults, shortened here before the first session is made. A
    // test that needs others has to put these back, as boardAnsweringDuringTheAttemptIsTakenBack()
    // does.
    CSystemSessionTiming sessionTiming;
    sessionTiming.retryIntervalMs = 300;
    // Other waits are sized against this value: linkLossIsReestablished() watches the session for
    // 3500 ms, a second longer than the give-up period, so a give-up left running would show.
    sessionTiming.giveUpIntervalMs = 2500;
    sessionTiming.establishTimeoutMs = 12000;
    CAbstractSystemSession::setDefaultTiming(sessionTiming);
    CVROConnectionTiming controllerTiming;
    controllerTiming.readyIntervalMs = 200;
    controllerTiming.controlPollIntervalMs = 500;
    // silentBoardIsALostLink() measures against the same constant, so the limit and the check
    // cannot drift apart.
    controllerTiming.answerLimitMs = AnswerLimitMs;
    CVROConnectionController::setDefaultTiming(controllerTiming);
    // Long enough for shutdownHidesTheSystemForAWhile() to find the system missing straight after
    // the disconnect, and short enough for it to return well within Wait.
    CSystemListMaintainer::setHideInterval(1500);
}

// Runs before each data row as well, so no board state carries over. The board must be listening
// before its port can go into the peer map, and the map must be in place before the library makes
// any connection.
void TestSessionsOnline::init()
{
    m_home = std::make_unique<GvTest::TemporaryHome>();
    m_board = std::make_unique<ControlBoardSimulator>();
    QVERIFY(m_board->listen());
    const quint16 rtspPort = m_rtsp->port();
    QVERIFY(CPeerAddress::setPeerMap(QStringLiteral("192.168.16.254:5000=127.0.0.1:%1,"
                                                    "192.168.16.254:9001=127.0.0.1:%2,"
                                                    "192.168.16.1=127.0.0.1:%2,192.168.0.100=127.0.0.1:%2,%3")
                                         .arg(m_board->port())
                                         .arg(rtspPort)
                                         .arg(m_encoders->peerMap())));
    // The server is shared, and the row that stops it may have failed before its own
    // resumeServing().
    if (!m_rtsp->isServing())
        QVERIFY(m_rtsp->resumeServing());
}

// Also runs after a failed test. The library is finalized while the board and the peer map still
// exist, so a live session can say goodbye to its peer. After finalizeEndsALiveSession() this is
// the second finalize() in a row, which has to do no harm.
void TestSessionsOnline::cleanup()
{
    m_errors.reset();
    CRynSystemsLibrary::finalize();
    m_board.reset();
    CPeerAddress::clearPeerMap();
    qunsetenv("GV_WLAN_SIM");
    m_home.reset();
}

// Starts the library on the simulated WLAN and leaves it scanning, with no session yet. The order
// matters: the script must be complete on disk and named in the environment before initialize(),
// and the manager can be used only after it.
void TestSessionsOnline::startLibrary(const QString &events)
{
    // Named after the test function, so the data rows of one test write the same file again.
    // Truncate keeps nothing of the longer script of an earlier row.
    const QString script = m_dir.filePath(QStringLiteral("wlan-%1.json").arg(QTest::currentTestFunction()));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(wlanScript(events));
    file.close();
    qputenv("GV_WLAN_SIM", QFile::encodeName(script));
    CRynSystemsLibrary::initialize();
    QVERIFY(manager());
    // A stream that could not be opened is tried again after 100 ms, which keeps the waits for a
    // running stream short.
    CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->setRestartInterval(100);
    // The start screen switches scanning on; the list follows the scans.
    manager()->setNetworkScanEnabled(true);
    // Made last because the manager exists only now. Errors are therefore collected from before
    // the first connect of the test.
    m_errors = std::make_unique<QSignalSpy>(manager(), &CSessionManager::communicationErrorOccurred);
}

// Gives the codes in the order they were reported, repeats included, so that a test can compare
// the whole list and notice a second error.
QList<int> TestSessionsOnline::errors() const
{
    QList<int> codes;
    for (const QList<QVariant> &arguments : qAsConst(*m_errors))
        codes.append(arguments.at(0).toInt());
    return codes;
}

// Looks at the current state and not at the signals. An attempt that fails and goes offline does
// not end the wait early: the call then returns false only after the full 20 s.
bool TestSessionsOnline::connectAndWaitOnline(const QString &networkName, bool spectator)
{
    manager()->connectToSystem(networkName, spectator);
    return GvTest::waitUntil([this] { return manager()->state() == CT::ConnectionOnline; }, Wait);
}

// The removal event lies 7 s after the start so that a scan can find all four systems first. If
// the network went sooner, the first wait might never see a count of four.
void TestSessionsOnline::systemsInRangeAreListedAndAgeOut()
{
    startLibrary(QStringLiteral(R"({ "afterMs": 7000, "action": "removeNetwork", "interface": "sim0",
                                    "network": { "ssid": "Kestro-0815" } })"));
    QSignalSpy listChanged(manager(), &CSessionManager::availableSystemsChanged);
    QVERIFY(GvTest::waitUntil([this] { return manager()->availableSystems().size() == 4; }, Wait));

    const QList<CSystemConnectionInfo> systems = manager()->availableSystems();
    // Case-insensitive order; the neighbours' network is no system.
    QCOMPARE(systems.at(0).networkName(), Burrowhelm);
    // Ignoring case, the order is B, K, P, v. The last one is listed under its network name, which
    // begins with vexa+, and not under the display name RillCam checked below.
    QCOMPARE(systems.at(1).networkName(), Kestro);
    QCOMPARE(systems.at(2).networkName(), Peerscope);
    QCOMPARE(systems.at(3).networkName(), Rillcam);
    QCOMPARE(systems.at(0).family(), CT::SystemFamilyBurrowhelm);
    QCOMPARE(systems.at(1).family(), CT::SystemFamilyKestro);
    QCOMPARE(systems.at(2).family(), CT::SystemFamilyPeerscope);
    QCOMPARE(systems.at(3).family(), CT::SystemFamilyRillcam);
    QCOMPARE(systems.at(0).serialNumber(), QStringLiteral("00042"));
    QCOMPARE(systems.at(1).serialNumber(), QStringLiteral("0815"));
    QCOMPARE(systems.at(2).serialNumber(), QStringLiteral("12345"));
    QCOMPARE(systems.at(2).displayName(), QStringLiteral("PeerScope"));
    QCOMPARE(systems.at(3).displayName(), QStringLiteral("RillCam"));

    // The system that leaves the range ages out with the next scan.
    const int before = listChanged.count();
    // The count alone would not tell which system went, so the signal and the missing name are
    // checked as well.
    QVERIFY(GvTest::waitUntil([this] { return manager()->availableSystems().size() == 3; }, Wait));
    QVERIFY(listChanged.count() > before);
    for (const CSystemConnectionInfo &info : manager()->availableSystems())
        QVERIFY(info.networkName() != Kestro);
}

// The two Peerscope rows join the same network and differ only in the hardware id the board
// reports. The system type must therefore come from the board's answer and not from the network
// name.
void TestSessionsOnline::familiesComeOnline_data()
{
    QTest::addColumn<QString>("networkName");
    QTest::addColumn<QString>("hardwareId");
    QTest::addColumn<int>("systemType");
    QTest::addColumn<bool>("controlOnline");
    QTest::newRow("first family, camera block YQB") << Peerscope << QStringLiteral("YQB_1.0 V01")
                                                    << int(CT::SystemTypeYQB) << true;
    QTest::newRow("first family, YQA") << Peerscope << QStringLiteral("YQA_4.0 V01") << int(CT::SystemTypeYQA)
                                       << true;
    QTest::newRow("third family") << Burrowhelm << QStringLiteral("BRWHL_1.0 V01") << int(CT::SystemTypeBurrowhelm)
                                  << true;
    // An empty hardware id leaves the simulator as it is, since this family is not expected to
    // talk to the board at all. Control still counts as online for it.
    QTest::newRow("video only") << Kestro << QString() << int(CT::SystemTypeKestro) << true;
}

void TestSessionsOnline::familiesComeOnline()
{
    QFETCH(QString, networkName);
    QFETCH(QString, hardwareId);
    QFETCH(int, systemType);
    QFETCH(bool, controlOnline);
    if (!hardwareId.isEmpty())
        m_board->setHardwareId(hardwareId);
    startLibrary();
    // The spies are set after the library has started and before the connect, so they see the
    // whole attempt and nothing from earlier.
    QSignalSpy states(manager(), &CSessionManager::stateChanged);
    QSignalSpy typeChanged(manager(), &CSessionManager::connectedSystemTypeChanged);

    QVERIFY(connectAndWaitOnline(networkName));
    QVERIFY2(errors().isEmpty(), qPrintable(QString::number(errors().value(0))));
    QCOMPARE(int(manager()->connectedSystemType()), systemType);
    QCOMPARE(manager()->controlOnline(), controlOnline);
    // Exactly one change: the type must not be announced first as a guess from the family and then
    // again after the board has identified itself.
    QCOMPARE(typeChanged.count(), 1);
    QCOMPARE(CRynSystemsLibraryPrivate::instance()->networkManager()->connectedNetworkName(), networkName);
    QCOMPARE(CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->state(), MultimediaTypes::StreamingRunning);
    // At least one state on the way and then online.
    QVERIFY(states.count() >= 2);

    if (systemType == CT::SystemTypeKestro) {
        // Video only: no traffic to any controller board.
        QCOMPARE(m_board->receivedFrames().size(), 0);
    } else {
        // Joined, identified, claimed control and polls the status of its type.
        QVERIFY(!m_board->framesWithId(254).isEmpty());
        QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);
        // The readout is 0 without a session, as the disconnect test shows, so a value above 0
        // means that a status answer has already arrived by the time the session is online.
        QVERIFY(CRynSystemsLibrary::systemReadouts()->batteryPower() > 0);
        // The count must grow beyond what it was on coming online. A single query made while
        // connecting would not pass as polling.
        const int batteryQueries = m_board->framesWithId(42).size();
        QVERIFY(GvTest::waitUntil([&] { return m_board->framesWithId(42).size() > batteryQueries; }, Wait));
    }
}

// Fixed values are asked for before the session starts, because the test compares exact readings
// with those it sets on the board.
void TestSessionsOnline::readoutsFollowTheBoardAndSettersReachIt()
{
    m_board->setDynamicValues(false);
    startLibrary();
    QVERIFY(connectAndWaitOnline(Peerscope));
    SystemControl::CSystemReadouts *readouts = CRynSystemsLibrary::systemReadouts();

    m_board->setBatteryPower(37);
    // The reading of -2 shows that the sign survives the way through the frames. The too-high
    // state beside it would not follow from such a temperature, so it has to be the state the
    // board sent.
    m_board->setCameraClimate(-2, 50, 2);
    QVERIFY(GvTest::waitUntil([&] { return readouts->batteryPower() == 37; }, Wait));
    QVERIFY(GvTest::waitUntil([&] { return readouts->cameraTemperature() == -2; }, Wait));
    QCOMPARE(readouts->cameraTemperatureState(), SystemTypes::TemperatureStateTooHigh);
    // A second change shows that the readout keeps following the board and did not just take one
    // value while connecting.
    m_board->setBatteryPower(81);
    QVERIFY(GvTest::waitUntil([&] { return readouts->batteryPower() == 81; }, Wait));

    // Clears what was received while connecting, so that a matching frame below can only come from
    // the setter.
    m_board->clearReceived();
    CRynSystemsLibrary::systemControl()->setLightIntensity(42);
    QVERIFY(GvTest::waitUntil(
        [&] {
            // Looks for a frame the board accepted, whose only payload byte is the intensity. The
            // 42 here is the value sent under frame id 38; it has nothing to do with the id 42
            // that is counted as battery queries in familiesComeOnline().
            for (const ControlBoardSimulator::ReceivedFrame &frame : m_board->framesWithId(38))
                if (frame.kind != 1 && frame.accepted && frame.payload == QByteArray(1, char(42)))
                    return true;
            return false;
        },
        Wait));
}

void TestSessionsOnline::linkLossIsReestablished()
{
    startLibrary();
    QVERIFY(connectAndWaitOnline(Peerscope));
    QSignalSpy states(manager(), &CSessionManager::stateChanged);
    QList<int> seen;
    // Keeps each state as it is announced. The re-establishing state can be short, and a check of
    // the current state between two looks could miss it.
    connect(manager(), &CSessionManager::stateChanged, this, [&] { seen.append(int(manager()->state())); });

    m_board->dropConnections();
    // This wait must come first. Right after the drop the manager still reports online, and the
    // next wait would pass before the loss was even noticed.
    QVERIFY(GvTest::waitUntil([&] { return seen.contains(CT::ConnectionReestablishing); }, Wait));
    QVERIFY(GvTest::waitUntil([&] { return manager()->state() == CT::ConnectionOnline; }, Wait));
    // The board has to see a holder again on the new connection: being online includes claiming
    // control anew.
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);
    // Online again for longer than the give-up period: an earlier give-up does not end it.
    QTest::qWait(3500);
    QCOMPARE(manager()->state(), CT::ConnectionOnline);
    QVERIFY(errors().isEmpty());
}

// The RTSP server and the WLAN keep running here, so the session has to end because of the board
// alone.
void TestSessionsOnline::giveUpEndsASessionThatDoesNotRecover()
{
    startLibrary();
    QVERIFY(connectAndWaitOnline(Peerscope));
    // Closed before the connections are dropped, so that no retry can slip in through a port that
    // is still listening.
    m_board->close();
    m_board->dropConnections();
    QVERIFY(GvTest::waitUntil([&] { return manager()->state() == CT::ConnectionOffline; }, Wait));
    // Waited for separately, so the test does not depend on whether the error or the offline state
    // is reported first.
    QVERIFY(GvTest::waitUntil([&] { return !errors().isEmpty(); }, Wait));
    // The WLAN is still there: it is the system that is gone.
    QCOMPARE(errors(), QList<int>{CT::CommunicationErrorSystemNotAnswering});
    // The server still offers the stream, so it is the session that has to stop it.
    QCOMPARE(CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->state(), MultimediaTypes::StreamingStopped);
}

// A control board that stops answering while its connection and its WLAN stay up is a lost link
// within the answer limit: the session re-establishes it, and is online again when the board
// answers again, or ends, naming the system, when it does not.
void TestSessionsOnline::silentBoardIsALostLink_data()
{
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("answers again") << true;
    QTest::newRow("never again") << false;
}

// Unlike dropConnections(), pausing closes no socket. Only the missing answers can reveal the
// loss, which makes this a test of the answer limit.
void TestSessionsOnline::silentBoardIsALostLink()
{
    QFETCH(bool, comesBack);
    startLibrary();
    QVERIFY(connectAndWaitOnline(Peerscope));
    QList<int> seen;
    connect(manager(), &CSessionManager::stateChanged, this, [&] { seen.append(int(manager()->state())); });

    QElapsedTimer clock;
    clock.start();
    m_board->setPaused(true);
    QVERIFY(GvTest::waitUntil([&] { return seen.contains(CT::ConnectionReestablishing); }, Wait));
    qInfo("re-establishing after %lld ms", clock.elapsed());
    // Allows 1500 ms on top of the limit, 3000 ms in all, for the poll in progress and a loaded
    // machine.
    QVERIFY(clock.elapsed() < AnswerLimitMs + 1500);
    QVERIFY(!manager()->controlOnline());
    // The board answers again as soon as the re-establishing state is seen, which leaves nearly
    // all of the 2500 ms give-up period for coming back.
    if (comesBack) {
        m_board->setPaused(false);
        QVERIFY(GvTest::waitUntil([&] { return manager()->state() == CT::ConnectionOnline; }, Wait));
        QVERIFY(manager()->controlOnline());
        QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);
        QVERIFY(errors().isEmpty());
        return;
    }
    QVERIFY(GvTest::waitUntil([&] { return manager()->state() == CT::ConnectionOffline; }, Wait));
    QCOMPARE(errors(), QList<int>{CT::CommunicationErrorSystemNotAnswering});
    QCOMPARE(CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->state(), MultimediaTypes::StreamingStopped);
}

// A board silent for so many seconds of the field's timeline: the link is cut after 12 s, the
// attempt starts 4 s later and is given up 10 s after that. All timers run at a third of their
// field periods, the link's resends included, so each silence ends at the same point of the
// attempt as in the field. A board that answers during the attempt, however late, takes its link
// back; only one that stays silent through it ends the session as one that stopped answering.
// The recording that runs into the cut ends there and its file stays, as after any lost link.
void TestSessionsOnline::boardAnsweringDuringTheAttemptIsTakenBack_data()
{
    // Divided by three, the cut comes at 4000 ms, the attempt starts at about 5333 ms and is given
    // up at about 8667 ms. The rows answer at 4666, 6000, 8000 and 10000 ms. The 24 s row is the
    // tightest, with some 667 ms left before the give-up.
    QTest::addColumn<int>("silentSeconds");
    QTest::addColumn<int>("error");
    const int none = CT::CommunicationErrorNone;
    QTest::newRow("14 s: after the cut, before the attempt") << 14 << none;
    QTest::newRow("18 s: early in the attempt") << 18 << none;
    QTest::newRow("24 s: late in the attempt") << 24 << none;
    QTest::newRow("30 s: after the attempt") << 30 << int(CT::CommunicationErrorSystemNotAnswering);
}

void TestSessionsOnline::boardAnsweringDuringTheAttemptIsTakenBack()
{
    QFETCH(int, silentSeconds);
    QFETCH(int, error);
    constexpr int Scale = 3;
    // The defaults are shared by all tests. The guard puts them back on each way out, including
    // the return hidden in a failed check.
    const CSystemSessionTiming usualSession = CAbstractSystemSession::defaultTiming();
    const CVROConnectionTiming usualController = CVROConnectionController::defaultTiming();
    const auto restore = qScopeGuard([&] {
        CAbstractSystemSession::setDefaultTiming(usualSession);
        CVROConnectionController::setDefaultTiming(usualController);
    });
    // A default-constructed timing holds the field periods, since setDefaultTiming() changes the
    // stored default and not the type's initial values.
    const CSystemSessionTiming fieldSession;
    // Starts from the shortened timing, so the establish timeout keeps its 12000 ms and is not
    // scaled.
    CSystemSessionTiming session = usualSession;
    session.retryIntervalMs = fieldSession.retryIntervalMs / Scale;
    session.giveUpIntervalMs = fieldSession.giveUpIntervalMs / Scale;
    CAbstractSystemSession::setDefaultTiming(session);
    const CVROConnectionTiming field;
    // Starts from the field timing, so a period that is not divided below would run at its full
    // length and shift the rows against the timeline.
    CVROConnectionTiming controller = field;
    controller.controlPollIntervalMs = field.controlPollIntervalMs / Scale;
    controller.readyIntervalMs = field.readyIntervalMs / Scale;
    controller.closeLimitMs = field.closeLimitMs / Scale;
    controller.forcedCloseLimitMs = field.forcedCloseLimitMs / Scale;
    controller.answerLimitMs = field.answerLimitMs / Scale;
    controller.linkTickMs = field.linkTickMs / Scale;
    CVROConnectionController::setDefaultTiming(controller);

    startLibrary();
    QVERIFY(connectAndWaitOnline(Peerscope));
    Multimedia::CVideoRecorder *recorder = CRynSystemsLibrary::videoRecorder();
    // One file for each row, so that the size check cannot be satisfied by the recording of an
    // earlier row.
    const QString video = m_dir.filePath(QStringLiteral("cut-after-%1s.mp4").arg(silentSeconds));
    recorder->setFileName(video);
    recorder->start();
    QTRY_COMPARE_WITH_TIMEOUT(recorder->state(), MultimediaTypes::RecordingRunning, Wait);
    // The recording needs some content before the link is cut, otherwise the file left behind
    // could be empty for a harmless reason.
    QTRY_VERIFY_WITH_TIMEOUT(recorder->duration() > 500, Wait);

    // Receiver for the connections below. It is local, so they end with the test function, and
    // cleanup() cannot call back into variables that are gone.
    QObject context;
    QList<int> seen;
    connect(manager(), &CSessionManager::stateChanged, &context, [&] { seen.append(int(manager()->state())); });
    // Stays invalid until the board answers again, so it serves as the flag for that as well as
    // the clock.
    QElapsedTimer sinceAnswer;
    QTimer answerAgain;
    answerAgain.setSingleShot(true);
    // A coarse timer may be off by 5 percent. For the 24 s row that is 400 ms out of 8000, more
    // than half of the 667 ms left before the give-up.
    answerAgain.setTimerType(Qt::PreciseTimer);
    connect(&answerAgain, &QTimer::timeout, &context, [&] {
        m_board->setPaused(false);
        sinceAnswer.start();
    });
    m_board->setPaused(true);
    // In whole milliseconds: 14 s become 14000 / 3 = 4666 ms.
    answerAgain.start(silentSeconds * 1000 / Scale);

    QTRY_VERIFY_WITH_TIMEOUT(seen.contains(CT::ConnectionReestablishing), Wait);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->state(), MultimediaTypes::RecordingStopped, Wait);
    QVERIFY(QFileInfo(video).size() > 0);

    if (error == CT::CommunicationErrorNone) {
        // The valid clock is required as well, so being online counts only once the board has been
        // released.
        QTRY_VERIFY_WITH_TIMEOUT(sinceAnswer.isValid() && manager()->state() == CT::ConnectionOnline, Wait);
        qInfo("online again %lld ms (field: %lld ms) after the board answered again", sinceAnswer.elapsed(),
              sinceAnswer.elapsed() * Scale);
        // Bounded by one give-up period of the scaled session, so coming back by way of some
        // later, slower path would fail.
        QVERIFY(sinceAnswer.elapsed() < session.giveUpIntervalMs);
        QVERIFY(manager()->controlOnline());
        QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);
        // It stays online past any give-up of the attempt it came back in.
        QTest::qWait(session.giveUpIntervalMs + 500);
        QCOMPARE(manager()->state(), CT::ConnectionOnline);
        QVERIFY2(errors().isEmpty(), qPrintable(QString::number(errors().value(0))));
        // The recording is not picked up again behind the user's back.
        QCOMPARE(recorder->state(), MultimediaTypes::RecordingStopped);
        return;
    }
    // The board is released after 10000 ms, and the session must have ended before that. The next
    // check relies on it: by then the timer must not have fired.
    QTRY_COMPARE_WITH_TIMEOUT(manager()->state(), CT::ConnectionOffline, Wait);
    // Given up before the board said anything again.
    QVERIFY(!sinceAnswer.isValid());
    QCOMPARE(errors(), QList<int>{error});
}

// The fault names are matched as strings in the test below. Three different troubles with the
// board share one error code, while a missing stream and unknown hardware have codes of their own.
void TestSessionsOnline::failedAttemptsEndWithAClearError_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("error");
    QTest::newRow("board never answers") << QStringLiteral("stalled") << int(CT::CommunicationErrorCommunicatorConnection);
    QTest::newRow("board never ready") << QStringLiteral("notReady") << int(CT::CommunicationErrorCommunicatorConnection);
    QTest::newRow("no board at all") << QStringLiteral("noBoard") << int(CT::CommunicationErrorCommunicatorConnection);
    QTest::newRow("stream never starts") << QStringLiteral("noStream") << int(CT::CommunicationErrorVideoStreamerConnection);
    QTest::newRow("unknown hardware") << QStringLiteral("unknownHardware")
                                      << int(CT::CommunicationErrorCommunicatorUnsupportedSystem);
}

void TestSessionsOnline::failedAttemptsEndWithAClearError()
{
    QFETCH(QString, fault);
    QFETCH(int, error);
    // The fault is in place before the library starts, so the attempt meets it from its first
    // step.
    if (fault == QLatin1String("stalled"))
        m_board->setStalled(true);
    else if (fault == QLatin1String("notReady"))
        m_board->setReadyState(0);
    else if (fault == QLatin1String("noBoard"))
        m_board->close();
    else if (fault == QLatin1String("noStream"))
        m_rtsp->stopServing();
    else if (fault == QLatin1String("unknownHardware"))
        m_board->setHardwareId(QStringLiteral("XYZ_9.9"));
    startLibrary();
    QSignalSpy states(manager(), &CSessionManager::stateChanged);
    manager()->connectToSystem(Peerscope, false);
    // Longer than the usual wait, and well beyond the establish timeout of 12000 ms, as an attempt
    // may use that up before it reports.
    QVERIFY(GvTest::waitUntil([&] { return !errors().isEmpty(); }, 30000));
    QVERIFY(GvTest::waitUntil([&] { return manager()->state() == CT::ConnectionOffline; }, Wait));
    // Only the first error is fixed, because that is the one that tells the user the cause.
    QCOMPARE(errors().first(), error);
    // Whatever step the attempt failed at, it must not leave the board claimed.
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlFree);
    QCOMPARE(CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->state(), MultimediaTypes::StreamingStopped);
    if (fault == QLatin1String("noStream"))
        QVERIFY(m_rtsp->resumeServing());
}

// In frames with id 253, kind 2, a payload byte of 0 claims control and 1 releases it. The first
// attempt must end without a claim having been sent; the second joins as a spectator on the same
// library instance.
void TestSessionsOnline::controlHeldByAnotherOperatorIsNotTaken()
{
    m_board->setControlTakenByOther(true);
    startLibrary();
    manager()->connectToSystem(Peerscope, false);
    QVERIFY(GvTest::waitUntil([&] { return !errors().isEmpty(); }, Wait));
    QCOMPARE(errors().first(), int(CT::CommunicationErrorCommunicatorControlAccessDenied));
    // The manager must be offline before the second connect, since a connect is ignored while a
    // session exists.
    QVERIFY(GvTest::waitUntil([&] { return manager()->state() == CT::ConnectionOffline; }, Wait));
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByOther);
    // Not even tried: no control claim went out.
    for (const ControlBoardSimulator::ReceivedFrame &frame : m_board->framesWithId(253))
        QVERIFY(!(frame.kind == 2 && frame.payload == QByteArray(1, char(0))));

    // A spectator still gets the picture, without control.
    m_errors->clear();
    QVERIFY(connectAndWaitOnline(Peerscope, true));
    QVERIFY(!manager()->controlOnline());
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByOther);
    QVERIFY(errors().isEmpty());
}

// Passing false leaves the system running. The board must see the release frame and a closed
// connection, but no shutdown request.
void TestSessionsOnline::disconnectReleasesControlAndLeavesTheNetwork()
{
    startLibrary();
    QVERIFY(connectAndWaitOnline(Peerscope));
    QSignalSpy shutdown(m_board.get(), &ControlBoardSimulator::shutdownRequested);
    CWlanNetworkManager *wlan = CRynSystemsLibraryPrivate::instance()->networkManager();

    manager()->disconnectFromSystem(false);
    QVERIFY(GvTest::waitUntil([&] { return manager()->state() == CT::ConnectionOffline; }, Wait));
    // The board notices the closed socket in its own time, so this is waited for and not checked
    // at once.
    QVERIFY(GvTest::waitUntil([&] { return m_board->connectionCount() == 0; }, Wait));
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlFree);
    // The holder being free is not proof enough, as closing the connection could free it too. The
    // release frame itself has to be among those received.
    bool released = false;
    for (const ControlBoardSimulator::ReceivedFrame &frame : m_board->framesWithId(253))
        released = released || (frame.kind == 2 && frame.payload == QByteArray(1, char(1)));
    QVERIFY(released);
    QCOMPARE(shutdown.count(), 0);
    QCOMPARE(CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->state(), MultimediaTypes::StreamingStopped);
    // Leaving the WLAN may finish after the session has gone offline.
    QVERIFY(GvTest::waitUntil([&] { return wlan->state() == CAbstractNetworkManager::StateDisconnected; }, Wait));
    // The defaults are in charge again and the readouts are reset.
    QCOMPARE(CRynSystemsLibrary::systemReadouts()->batteryPower(), quint8(0));
    QVERIFY(!manager()->controlOnline());
    QVERIFY(errors().isEmpty());
    // Not hidden: the system is still listed.
    QVERIFY(GvTest::waitUntil(
        [this] {
            for (const CSystemConnectionInfo &info : manager()->availableSystems())
                if (info.networkName() == Peerscope)
                    return true;
            return false;
        },
        Wait));

    // A second session can follow the first.
    QVERIFY(connectAndWaitOnline(Peerscope));
}

// Passing true asks the board to shut down. Its network may still be seen by scans for a while, as
// it is here, so the list hides it for the hide interval.
void TestSessionsOnline::shutdownHidesTheSystemForAWhile()
{
    startLibrary();
    QVERIFY(GvTest::waitUntil([this] { return manager()->availableSystems().size() == 4; }, Wait));
    QVERIFY(connectAndWaitOnline(Peerscope));
    QSignalSpy shutdown(m_board.get(), &ControlBoardSimulator::shutdownRequested);
    const auto listed = [this] {
        for (const CSystemConnectionInfo &info : manager()->availableSystems())
            if (info.networkName() == Peerscope)
                return true;
        return false;
    };

    manager()->disconnectFromSystem(true);
    QVERIFY(GvTest::waitUntil([&] { return manager()->state() == CT::ConnectionOffline; }, Wait));
    // Checked through the board's own signal, so the request must have arrived and not merely been
    // sent.
    QVERIFY(GvTest::waitUntil([&] { return shutdown.count() == 1; }, Wait));
    // Must be reached within the 1500 ms hide interval, so no fixed wait belongs before it.
    QVERIFY(!listed());
    // The simulated network never went away, so the system returns once the hide has run out.
    QVERIFY(GvTest::waitUntil(listed, Wait));
}

// No disconnectFromSystem() comes first: finalize() has to release control and close the
// connection itself. The board outlives the library and can still be asked. No shutdown may be
// requested, just as with a plain disconnect.
void TestSessionsOnline::finalizeEndsALiveSession()
{
    startLibrary();
    QVERIFY(connectAndWaitOnline(Peerscope));
    QSignalSpy shutdown(m_board.get(), &ControlBoardSimulator::shutdownRequested);
    CRynSystemsLibrary::finalize();
    QVERIFY(!CRynSystemsLibrary::sessionManager());
    QVERIFY(GvTest::waitUntil([&] { return m_board->connectionCount() == 0; }, Wait));
    QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlFree);
    QCOMPARE(shutdown.count(), 0);
}

void TestSessionsOnline::managerSignalsAndTheLogicHandOver()
{
    startLibrary();
    CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    // Taken before any session exists, as the reference for who is in charge later.
    Multimedia::CAbstractVideoStreamConfigLogic *defaultLogic = library->videoStreamConfigLogic();
    QStringList order;
    // The handlers append to one list, so the order across different signals can be compared. This
    // one also runs while leaving online, so the session's logics must still be in charge at that
    // moment.
    connect(manager(), &CSessionManager::controlOnlineChanged, this, [&] {
        order.append(QStringLiteral("control"));
        // The session's logics are in charge before anyone hears of the new state.
        QVERIFY(library->videoStreamConfigLogic() != defaultLogic);
    });
    connect(manager(), &CSessionManager::connectedSystemTypeChanged, this,
            [&] { order.append(QStringLiteral("type")); });
    connect(manager(), &CSessionManager::stateChanged, this, [&] {
        order.append(QStringLiteral("state:%1").arg(int(manager()->state())));
        // By the time offline is announced, the library must have gone back to its own logic.
        if (manager()->state() == CT::ConnectionOffline)
            QCOMPARE(library->videoStreamConfigLogic(), defaultLogic);
    });

    QVERIFY(connectAndWaitOnline(Kestro));
    // The states are logged as enum values: 2 is online and 0 is offline. Control and type come
    // before online, so a listener to the online state already finds both set.
    QCOMPARE(order, (QStringList{QStringLiteral("state:3"), QStringLiteral("control"), QStringLiteral("type"),
                                 QStringLiteral("state:2")}));
    // A second connect while a session exists changes nothing.
    manager()->connectToSystem(Peerscope, false);
    // Peerscope would have led to frames on the board, so the empty list shows that the second
    // connect did not even begin.
    QCOMPARE(manager()->connectedSystemType(), CT::SystemTypeKestro);
    QCOMPARE(m_board->receivedFrames().size(), 0);

    order.clear();
    manager()->disconnectFromSystem(false);
    QVERIFY(GvTest::waitUntil([this] { return manager()->state() == CT::ConnectionOffline; }, Wait));
    // Leaving online is announced too, before the state that ends it.
    QCOMPARE(order, (QStringList{QStringLiteral("control"), QStringLiteral("state:1"), QStringLiteral("state:0")}));
    // The type is unknown again by now although the order above has no type entry, so listeners
    // must take the offline state as the sign for it.
    QVERIFY(!manager()->controlOnline());
    QCOMPARE(manager()->connectedSystemType(), CT::SystemTypeUnknown);
    QVERIFY(errors().isEmpty());
}

// Both calls have to be harmless without a session: the disconnect finds nothing to shut down, and
// the connect refuses a network that is in range but fits no family.
void TestSessionsOnline::noSessionForANameOfNoFamily()
{
    startLibrary();
    QSignalSpy states(manager(), &CSessionManager::stateChanged);
    manager()->disconnectFromSystem(true);
    manager()->connectToSystem(QStringLiteral("Neighbours WiFi"), false);
    // Gives a queued signal or a delayed start the time to show up before the checks for nothing.
    QTest::qWait(200);
    QCOMPARE(manager()->state(), CT::ConnectionOffline);
    QCOMPARE(states.count(), 0);
    QVERIFY(errors().isEmpty());
    QCOMPARE(CRynSystemsLibraryPrivate::instance()->networkManager()->state(), CAbstractNetworkManager::StateDisconnected);
}

QTEST_GUILESS_MAIN(TestSessionsOnline)
#include "tst_sessionsonline.moc"
