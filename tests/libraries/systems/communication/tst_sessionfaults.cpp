// What the user sees when the controller board misbehaves: one row per fault switch of the
// board simulator, with the states the session passes through, the error the start screen
// shows, and how long it takes. Everything runs at the field timings (retry after 4 s, give up
// 10 s later), so the times printed are the ones an operator waits.

#include "communication/peeraddress.h"
#include "communication/sessionmanager.h"
#include "controlboardsimulator.h"
#include "encoderboards.h"
#include "frame/rynsystemslibrary.h"
#include "frame/rynsystemslibraryprivate.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "systemcontrol/systemcontrol.h"
#include "systemcontrol/systemreadouts.h"
#include "teststream.h"
#include "testsupport.h"
#include "wlan/wlannetworkmanager.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Ryn;
using namespace Ryn::Communication;
using GvSim::ControlBoardSimulator;
using CT = Ryn::CommunicationTypes;

namespace {

const QString Peerscope = QStringLiteral("Peerscope_SN12345");
// Generous: the machine running the tests may be loaded.
constexpr int Wait = 30000;

const QByteArray WlanScript = R"({ "interfaces": [ { "id": "sim0", "description": "Simulated WLAN", "state": "disconnected",
  "networks": [
    { "ssid": "Peerscope_SN12345", "authentication": "WPA2PSK", "cipher": "AES", "rssi": -48, "joinDelayMs": 50, "key": "58206913" }
  ] } ] })";

// The texts the start screen shows for the communication errors (message table of the program).
const QString NoError;
const QString AccessDeniedText = QStringLiteral(
    "Unable to obtain control access to the camera system because someone else is already controlling it.");

enum Action { Dropout, Connect, Disconnect, Shutdown, ZoomAndCommands };

QString stateNames(const QList<int> &states)
{
    static const char *const names[] = {"Offline", "ShuttingDown", "Online", "Establishing", "Reestablishing"};
    QStringList out;
    for (int state : states)
        out.append(QString::fromLatin1(state >= 0 && state < 5 ? names[state] : "?"));
    return out.join(QStringLiteral(" > "));
}

// A tablet of the same address that held the control and vanished without releasing it, as
// after a crash or a flat battery.
bool leaveStaleClaim(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return false;
    socket.write(QByteArray::fromHex("02FD02010000" "03"));
    GvTest::waitUntil([&socket] { return socket.bytesAvailable() > 0; }, 3000);
    const bool acknowledged = socket.readAll() == QByteArray(1, 0x06);
    socket.abort();
    return acknowledged;
}

} // namespace

Q_DECLARE_METATYPE(Action)

class TestSessionFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void userSees_data();
    void userSees();

private:
    void startLibrary();
    CSessionManager *manager() const { return CRynSystemsLibrary::sessionManager(); }
    bool connectAndWaitOnline(bool spectator = false);
    bool commandArrived(quint8 id, quint8 kind, const QByteArray &payload) const;

    QTemporaryDir m_dir;
    std::unique_ptr<GvTest::TemporaryHome> m_home;
    std::unique_ptr<Gv::Simulators::RtspTestServer> m_rtsp;
    std::unique_ptr<ControlBoardSimulator> m_board;
    std::unique_ptr<Gv::Simulators::EncoderBoardSimulator> m_encoders;
};

void TestSessionFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    m_rtsp = GvTest::startTestStream(QStringList{QStringLiteral("/cam0_0")}, &error);
    QVERIFY2(m_rtsp, qPrintable(error));
    m_encoders = GvTest::startEncoderBoards(&error);
    QVERIFY2(m_encoders, qPrintable(error));
    const QString script = m_dir.filePath(QStringLiteral("wlan.json"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(WlanScript);
    file.close();
    qputenv("GV_WLAN_SIM", QFile::encodeName(script));
}

void TestSessionFaults::init()
{
    m_home = std::make_unique<GvTest::TemporaryHome>();
    m_board = std::make_unique<ControlBoardSimulator>();
    QVERIFY(m_board->listen());
    QVERIFY(CPeerAddress::setPeerMap(
        QStringLiteral("192.168.16.254:5000=127.0.0.1:%1,192.168.16.1=127.0.0.1:%2,%3")
            .arg(m_board->port())
            .arg(m_rtsp->port())
            .arg(m_encoders->peerMap())));
}

void TestSessionFaults::cleanup()
{
    CRynSystemsLibrary::finalize();
    m_board.reset();
    CPeerAddress::clearPeerMap();
    m_home.reset();
}

void TestSessionFaults::startLibrary()
{
    CRynSystemsLibrary::initialize();
    QVERIFY(manager());
    manager()->setNetworkScanEnabled(true);
}

bool TestSessionFaults::connectAndWaitOnline(bool spectator)
{
    manager()->connectToSystem(Peerscope, spectator);
    return GvTest::waitUntil([this] { return manager()->state() == CT::ConnectionOnline; }, Wait);
}

bool TestSessionFaults::commandArrived(quint8 id, quint8 kind, const QByteArray &payload) const
{
    for (const ControlBoardSimulator::ReceivedFrame &frame : m_board->framesWithId(id))
        if (frame.kind == kind && frame.payload == payload && frame.accepted)
            return true;
    return false;
}

void TestSessionFaults::userSees_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<bool>("controlOnline");
    QTest::addColumn<int>("limitMs");

    const int offline = CT::ConnectionOffline;
    const int shuttingDown = CT::ConnectionShuttingDown;
    const int online = CT::ConnectionOnline;
    const int establishing = CT::ConnectionEstablishing;
    const int reestablishing = CT::ConnectionReestablishing;
    const int none = CT::CommunicationErrorNone;

    // A WiFi dropout: the board still holds this tablet's claim, and the re-connect takes it back.
    // The 4 s retry, then link, identification, claim, status queries (1 s) and the stream.
    QTest::newRow("stale claim kept after a drop")
        << QStringLiteral("keepClaim") << Dropout << QList<int>{reestablishing, online} << none << NoError << true
        << 10000;
    // A first connect never takes a claim the board reports, not even one of the same address;
    // view-only still shows the picture (checked below).
    QTest::newRow("stale claim, first connect")
        << QStringLiteral("staleClaim") << Connect << QList<int>{establishing, shuttingDown, offline}
        << int(CT::CommunicationErrorCommunicatorControlAccessDenied) << AccessDeniedText << false << 5000;
    // The release gets its three sends, 500 ms apart; then the link is closed and the WLAN left.
    // At worst the close limit (3 s) cuts it.
    QTest::newRow("silence during disconnect")
        << QStringLiteral("silent") << Disconnect << QList<int>{shuttingDown, offline} << none << NoError << false
        << 4000;
    // The release is acknowledged, the shutdown message never: three sends, then the close.
    QTest::newRow("shutdown without ACK")
        << QStringLiteral("offWithoutAck") << Shutdown << QList<int>{shuttingDown, offline} << none << NoError << false
        << 4000;
    // Every exchange takes longer than the 100 ms zoom poll: the zoom target, a light and a laser
    // command still reach the board, the zoom arrives and the readouts keep moving.
    QTest::newRow("80 ms latency with a zoom-position request")
        << QStringLiteral("latency80") << ZoomAndCommands << QList<int>{} << none << NoError << true << 6000;
    // A lost answer costs its 500 ms resend wait.
    QTest::newRow("60 ms latency and every fifth answer lost with a zoom-position request")
        << QStringLiteral("latency60LoseAnswers") << ZoomAndCommands << QList<int>{} << none << NoError << true
        << 12000;
    // The controls go off with the link and on again with it.
    QTest::newRow("link loss while online")
        << QStringLiteral("linkLoss") << Dropout << QList<int>{reestablishing, online} << none << NoError << true
        << 10000;
}

void TestSessionFaults::userSees()
{
    QFETCH(QString, fault);
    QFETCH(Action, action);
    QFETCH(QList<int>, states);
    QFETCH(int, error);
    QFETCH(QString, errorText);
    QFETCH(bool, controlOnline);
    QFETCH(int, limitMs);

    if (fault == QLatin1String("keepClaim") || fault == QLatin1String("staleClaim"))
        m_board->setKeepClaimAfterDrop(true);
    else if (fault == QLatin1String("latency80"))
        m_board->setReplyDelay(80);
    else if (fault == QLatin1String("latency60LoseAnswers"))
        m_board->setReplyDelay(60);
    startLibrary();
    QSignalSpy errors(manager(), &CSessionManager::communicationErrorOccurred);
    QSignalSpy shutdown(m_board.get(), &ControlBoardSimulator::shutdownRequested);
    CWlanNetworkManager *wlan = CRynSystemsLibraryPrivate::instance()->networkManager();
    SystemControl::CSystemReadouts *readouts = CRynSystemsLibrary::systemReadouts();
    SystemControl::CSystemControl *control = CRynSystemsLibrary::systemControl();

    if (action != Connect) {
        QVERIFY(connectAndWaitOnline());
        QVERIFY(manager()->controlOnline());
    }
    if (fault == QLatin1String("staleClaim")) {
        QVERIFY(leaveStaleClaim(m_board->port()));
        QVERIFY(GvTest::waitUntil(
            [this] { return m_board->controlHolder() == ControlBoardSimulator::ControlHeldByLostLink; }, Wait));
    }
    else if (fault == QLatin1String("silent"))
        m_board->setNoAck(true);
    else if (fault == QLatin1String("offWithoutAck"))
        m_board->setShutdownWithoutAck(true);
    else if (fault == QLatin1String("latency60LoseAnswers"))
        m_board->setLoseEveryNthAnswer(5);

    QList<int> seen;
    connect(manager(), &CSessionManager::stateChanged, this, [&] { seen.append(int(manager()->state())); });
    QList<bool> controlSeen;
    connect(manager(), &CSessionManager::controlOnlineChanged, this,
            [&] { controlSeen.append(manager()->controlOnline()); });
    m_board->clearReceived();
    QElapsedTimer clock;
    clock.start();

    switch (action) {
    case Dropout:
        m_board->dropConnections();
        QVERIFY(GvTest::waitUntil([&] { return seen.size() >= 2 && manager()->state() == CT::ConnectionOnline; }, Wait));
        break;
    case Connect:
        manager()->connectToSystem(Peerscope, false);
        QVERIFY(GvTest::waitUntil([&] { return seen.size() >= 2 && manager()->state() == CT::ConnectionOffline; }, Wait));
        break;
    case Disconnect:
    case Shutdown:
        manager()->disconnectFromSystem(action == Shutdown);
        QVERIFY(GvTest::waitUntil([&] { return manager()->state() == CT::ConnectionOffline; }, Wait));
        // Off the system's WiFi as well.
        QVERIFY(GvTest::waitUntil([&] { return wlan->state() == CAbstractNetworkManager::StateDisconnected; }, Wait));
        break;
    case ZoomAndCommands: {
        m_board->setDynamicValues(false);
        m_board->setBatteryPower(55);
        control->setZoomPosition(60);
        control->setLightIntensity(42);
        control->setDistanceLaserEnabled(true);
        const double hours = readouts->hourCounter();
        m_board->setHourCounter(float(hours + 1.0));
        // The target of 60 per cent with digital zoom off is the raw position 9768.
        QVERIFY(GvTest::waitUntil(
            [&] {
                return commandArrived(17, 2, QByteArray::fromHex("2628")) && commandArrived(38, 0, QByteArray(1, 42))
                       && commandArrived(44, 0, QByteArray(1, 1)) && m_board->rawZoomPosition() == 9768
                       && readouts->zoomControlAvailable() && readouts->batteryPower() == 55
                       && readouts->hourCounter() > hours + 0.5;
            },
            Wait));
        break;
    }
    }
    const qint64 took = clock.elapsed();

    QList<int> codes;
    for (const QList<QVariant> &arguments : qAsConst(errors))
        codes.append(arguments.at(0).toInt());
    const QString sees = QStringLiteral("%1%2")
                             .arg(states.isEmpty() ? QStringLiteral("stays Online") : stateNames(seen),
                                  errorText.isEmpty() ? QString() : QStringLiteral(", \"%1\"").arg(errorText));
    qInfo("%s: %s, after %lld ms", QTest::currentDataTag(), qPrintable(sees), took);

    if (!states.isEmpty())
        QCOMPARE(stateNames(seen), stateNames(states));
    else
        QVERIFY2(seen.isEmpty(), qPrintable(stateNames(seen)));
    QCOMPARE(codes, error == CT::CommunicationErrorNone ? QList<int>{} : QList<int>{error});
    QCOMPARE(manager()->controlOnline(), controlOnline);
    QVERIFY2(took <= limitMs, qPrintable(QStringLiteral("%1 ms, allowed %2 ms").arg(took).arg(limitMs)));

    if (action == Dropout) {
        // The status bar followed: off with the link, on again with it.
        QCOMPARE(controlSeen, (QList<bool>{false, true}));
        QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByConnection);
    } else if (action == Connect) {
        // No claim was even tried, and view-only still shows the picture.
        QVERIFY(!commandArrived(253, 2, QByteArray(1, 0)));
        QCOMPARE(m_board->controlHolder(), ControlBoardSimulator::ControlHeldByLostLink);
        QVERIFY(connectAndWaitOnline(true));
        QVERIFY(!manager()->controlOnline());
    } else if (action == Disconnect || action == Shutdown) {
        QCOMPARE(controlSeen, QList<bool>{false});
        QVERIFY(GvTest::waitUntil([&] { return m_board->connectionCount() == 0; }, Wait));
        bool released = false;
        for (const ControlBoardSimulator::ReceivedFrame &frame : m_board->framesWithId(253))
            released = released || (frame.kind == 2 && frame.payload == QByteArray(1, 1));
        QVERIFY(released);
        QCOMPARE(shutdown.count(), action == Shutdown ? 1 : 0);
        QCOMPARE(CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->state(), MultimediaTypes::StreamingStopped);
    } else {
        QVERIFY(controlSeen.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestSessionFaults)
#include "tst_sessionfaults.moc"
