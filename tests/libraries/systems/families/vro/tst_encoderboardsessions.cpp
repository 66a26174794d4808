// Whole sessions of the systems with an encoder board, on loopback: the simulated WLAN, the
// controller-board simulator and the encoder-board simulator with its streams. The stream comes up
// in the configuration the board reports; a change of resolution through the library's facade
// stops it, writes, reads back and brings it back at the new size while the session stays online;
// a change that fails gives the session its stream back instead of leaving it changing for ever.

#include "communication/peeraddress.h"
#include "communication/sessionmanager.h"
#include "communication/sessionsystem.h"
#include "controlboardsimulator.h"
#include "encoderboards.h"
#include "framesizesurface.h"
#include "encoderoverlay.h"
#include "families/vro/vroconnectioncontroller.h"
#include "frame/rynsystemslibrary.h"
#include "frame/rynsystemslibraryprivate.h"
#include "gstvideosurfacesink.h"
#include "mediafacades/videostreamconfig.h"
#include "mediafacades/videostreamer.h"
#include "multimedia/encoderstreamconfiglogic.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "testsupport.h"
#include "videooverlay/videooverlaycaps.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Ryn;
using namespace Ryn::Communication;
using Gv::Simulators::EncoderBoardFaults;
using Gv::Simulators::EncoderBoardKind;
using Gv::Simulators::EncoderBoardOptions;
using Gv::Simulators::EncoderBoardSimulator;
using CT = Ryn::CommunicationTypes;

namespace {

// Upper limit in milliseconds for a single wait. It lies above the longest limits set in
// initTestCase(), 30000 ms, so the library's own timeouts run out before the test gives up.
constexpr int Wait = 40000;

} // namespace

class TestEncoderBoardSessions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void resolutionChangeOnALiveSession_data();
    void resolutionChangeOnALiveSession();
    void aFailedChangeGivesTheSessionItsStreamBack();
    void theBoardsOverlayComesUpWithTheSession();

private:
    bool connectOnline(const QString &networkName);
    QStringList boardRequests(const QString &board) const;

    // Holds the WLAN script for the whole run, since the environment variable set in
    // initTestCase() refers to it by path.
    QTemporaryDir m_dir;
    std::unique_ptr<GvTest::TemporaryHome> m_home;
    std::unique_ptr<GvSim::ControlBoardSimulator> m_control;
    std::unique_ptr<EncoderBoardSimulator> m_encoders;
    // The library is handed a bare pointer to this surface, so cleanup() detaches it before the
    // library is shut down.
    GvTest::FrameSizeSurface m_surface;
};

// Runs once, before init() first brings the library up, so the script path and the shortened
// default timings are already there when sessions and controllers are made.
void TestEncoderBoardSessions::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString script = m_dir.filePath(QStringLiteral("wlan.json"));
    QVERIFY(GvTest::writeFile(script, GvTest::encoderBoardWlanScript()));
    qputenv("GV_WLAN_SIM", QFile::encodeName(script));

    CSystemSessionTiming sessionTiming;
    // A retry every 300 ms leaves room for about fifty attempts before the 15000 ms limit for
    // giving up.
    sessionTiming.retryIntervalMs = 300;
    sessionTiming.giveUpIntervalMs = 15000;
    sessionTiming.establishTimeoutMs = 30000;
    CAbstractSystemSession::setDefaultTiming(sessionTiming);
    CVROConnectionTiming controllerTiming;
    controllerTiming.readyIntervalMs = 200;
    controllerTiming.controlPollIntervalMs = 500;
    CVROConnectionController::setDefaultTiming(controllerTiming);
    Multimedia::CEncoderStreamConfigTiming boardTiming;
    // This is the timeout the silent board in aFailedChangeGivesTheSessionItsStreamBack() runs
    // into.
    boardTiming.requestTimeoutMs = 2000;
    // Longer than the 300 ms restart delay that init() gives the simulated boards.
    boardTiming.restartDelayMs = 500;
    boardTiming.restartLimitMs = 30000;
    Multimedia::CEncoderStreamConfigLogic::setDefaultTiming(boardTiming);
}

// Builds everything anew for each test, outside in: settings, boards, address map, library, video
// output and finally the network scan.
void TestEncoderBoardSessions::init()
{
    m_home = std::make_unique<GvTest::TemporaryHome>();
    m_control = std::make_unique<GvSim::ControlBoardSimulator>();
    QVERIFY(m_control->listen());
    EncoderBoardOptions options;
    // Both kinds of board start in the same mode, so the tests can expect 720p15 whatever hardware
    // the session finds.
    options.jsonMode = QStringLiteral("720p@15fps");
    options.cgiMode = QStringLiteral("720p@15fps");
    options.restartDelayMs = 300;
    m_encoders = std::make_unique<EncoderBoardSimulator>(options);
    QString error;
    QVERIFY2(m_encoders->start(&error), qPrintable(error));
    // The ports in the map exist once both simulators have started. The map must be set before the
    // library comes up, so that its connections go to loopback.
    QVERIFY(CPeerAddress::setPeerMap(
        QStringLiteral("192.168.16.254:5000=127.0.0.1:%1,%2").arg(m_control->port()).arg(m_encoders->peerMap())));

    CRynSystemsLibrary::initialize();
    // The library's inner objects are reached through the instance, so this follows initialize().
    CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->setRestartInterval(200);
    Multimedia::CVideoStreamer *streamer = CRynSystemsLibrary::videoStreamer();
    streamer->videoSurfaceSink()->setVideoSurface(&m_surface);
    streamer->setVideoOutputEnabled(true);
    // The surface survives from test to test. A size left over from the previous one could satisfy
    // a later wait before any new frame arrived.
    m_surface.lastSize = QSize();
    // Comes last because from here on networks can be found, and everything a session needs has to
    // be ready.
    CRynSystemsLibrary::sessionManager()->setNetworkScanEnabled(true);
}

// Undoes init() from the inside out. The surface is detached while the streamer still exists, and
// the library is finalized before the simulators it talks to disappear.
void TestEncoderBoardSessions::cleanup()
{
    CRynSystemsLibrary::videoStreamer()->videoSurfaceSink()->setVideoSurface(nullptr);
    CRynSystemsLibrary::finalize();
    m_encoders.reset();
    m_control.reset();
    CPeerAddress::clearPeerMap();
    m_home.reset();
}

// Returns a result instead of asserting, because a failed QVERIFY in a helper would leave the
// helper alone and the test would carry on. The caller wraps the call in its own QVERIFY.
bool TestEncoderBoardSessions::connectOnline(const QString &networkName)
{
    CSessionManager *manager = CRynSystemsLibrary::sessionManager();
    // Scan results arrive over time, so the list is polled until the wanted name is in it;
    // connecting waits for that.
    if (!GvTest::waitUntil(
            [&] {
                for (const CSystemConnectionInfo &info : manager->availableSystems())
                    if (info.networkName() == networkName)
                        return true;
                return false;
            },
            Wait))
        return false;
    manager->connectToSystem(networkName, false);
    return GvTest::waitUntil([&] { return manager->state() == CT::ConnectionOnline; }, Wait);
}

QStringList TestEncoderBoardSessions::boardRequests(const QString &board) const
{
    QStringList lines;
    for (const QJsonValue &value : m_encoders->requestLog()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("board")).toString() != board)
            continue;
        // Requests whose login was turned down are left out. A request repeated with another login
        // would otherwise be listed twice and shift the pair that the test compares.
        if (board == QLatin1String("cgi") && !entry.value(QStringLiteral("auth_accepted")).toBool())
            continue;
        lines << entry.value(QStringLiteral("method")).toString() + QLatin1Char(' ')
                     + entry.value(QStringLiteral("path")).toString();
    }
    return lines;
}

// Two rows use the same network name, so it is the hardware id that leads to the JSON board or the
// CGI board. Each change is a write followed by a read back, in that order.
void TestEncoderBoardSessions::resolutionChangeOnALiveSession_data()
{
    QTest::addColumn<QString>("networkName");
    QTest::addColumn<QString>("hardwareId");
    QTest::addColumn<QString>("board");
    QTest::addColumn<QStringList>("change");
    const QStringList jsonChange{QStringLiteral("PUT /api/1/videostream/settings"),
                                 QStringLiteral("GET /api/1/videostream/settings")};
    const QStringList cgiChange{QStringLiteral("POST /cgi-bin/admin/fwvmdset.cgi"),
                                QStringLiteral("GET /asp-get/fwvmdget.asp")};
    QTest::newRow("YQB2") << QStringLiteral("Peerscope_SN12345") << QStringLiteral("YQB_2.0 V01")
                          << QStringLiteral("json") << jsonChange;
    QTest::newRow("Burrowhelm") << QStringLiteral("Burrowhelm_SN00042") << QStringLiteral("BRWHL_1.0 V01")
                                << QStringLiteral("json") << jsonChange;
    QTest::newRow("YQB") << QStringLiteral("Peerscope_SN12345") << QStringLiteral("YQB_1.0 V01")
                         << QStringLiteral("cgi") << cgiChange;
}

void TestEncoderBoardSessions::resolutionChangeOnALiveSession()
{
    QFETCH(QString, networkName);
    QFETCH(QString, hardwareId);
    QFETCH(QString, board);
    QFETCH(QStringList, change);
    // Set before connecting, so that the session meets the intended hardware from its first
    // exchange with the board.
    m_control->setHardwareId(hardwareId);
    CSessionManager *manager = CRynSystemsLibrary::sessionManager();
    // Both spies start before the connection is made, so errors while connecting count too.
    QSignalSpy errors(manager, &CSessionManager::communicationErrorOccurred);
    Multimedia::CVideoStreamConfig *config = CRynSystemsLibrary::videoStreamConfig();
    QSignalSpy configErrors(config, &Multimedia::CVideoStreamConfig::errorOccurred);

    QVERIFY(connectOnline(networkName));
    // The stream runs in the configuration the board reports.
    QCOMPARE(config->activeConfig(), MultimediaTypes::VideoConfig720P15FPS);
    QVERIFY(config->supportsConfigChange());
    // The size of a frame on the surface proves that video really arrives, which the streamer's
    // state alone would not.
    QVERIFY(GvTest::waitUntil([this] { return m_surface.lastSize == QSize(1280, 720); }, Wait));

    QList<int> states;
    // Ties the connection to this function. Being declared after the list, it is destroyed first,
    // so the lambda cannot write to a list that is gone.
    QObject watcher;
    connect(manager, &CSessionManager::stateChanged, &watcher, [&] { states << int(manager->state()); });
    // Drops the requests made while connecting, so the log begins with those of the change.
    m_encoders->clearRequestLog();
    config->changeActiveResolution(MultimediaTypes::VideoResolution1080P);
    // The change starts asynchronously. Waiting for its end alone could succeed before it had
    // begun.
    QVERIFY(GvTest::waitUntil([&] { return config->configChangeInProgress(); }, Wait));
    QVERIFY(GvTest::waitUntil([&] { return !config->configChangeInProgress(); }, Wait));
    // A new resolution keeps the frame rate: 720p15 becomes 1080p15.
    QCOMPARE(config->activeConfig(), MultimediaTypes::VideoConfig1080P15FPS);
    QCOMPARE(CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->state(), MultimediaTypes::StreamingRunning);
    QVERIFY(GvTest::waitUntil([this] { return m_surface.lastSize == QSize(1920, 1080); }, Wait));
    // The stop the change made was not taken for a lost connection.
    QVERIFY2(states.isEmpty(), qPrintable(QString::number(states.value(0))));
    QCOMPARE(manager->state(), CT::ConnectionOnline);
    // Just the first two requests are compared, so whatever the library asks the board afterwards
    // does not matter.
    QCOMPARE(boardRequests(board).mid(0, 2), change);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(configErrors.count(), 0);

    // Follows the check on the recorded states, because disconnecting changes the state itself.
    manager->disconnectFromSystem(false);
    QVERIFY(GvTest::waitUntil([&] { return manager->state() == CT::ConnectionOffline; }, Wait));
}

void TestEncoderBoardSessions::aFailedChangeGivesTheSessionItsStreamBack()
{
    // Selects the system with the JSON board, the one that is silenced further down.
    m_control->setHardwareId(QStringLiteral("YQB_2.0 V01"));
    CSessionManager *manager = CRynSystemsLibrary::sessionManager();
    Multimedia::CVideoStreamConfig *config = CRynSystemsLibrary::videoStreamConfig();
    QSignalSpy configErrors(config, &Multimedia::CVideoStreamConfig::errorOccurred);
    QVERIFY(connectOnline(QStringLiteral("Peerscope_SN12345")));

    QList<int> states;
    QObject watcher;
    connect(manager, &CSessionManager::stateChanged, &watcher, [&] { states << int(manager->state()); });
    EncoderBoardFaults silent;
    silent.noAnswer = true;
    // The board falls silent after the session is online; earlier, the connection itself would
    // have met the fault.
    m_encoders->setFaults(EncoderBoardKind::Json, silent);
    config->changeActiveResolution(MultimediaTypes::VideoResolution1080P);
    // The error is reported after the request has timed out, about two seconds on, so the spy has
    // to run the event loop for it.
    QVERIFY(configErrors.wait(Wait));
    QCOMPARE(configErrors.first().first().value<MultimediaTypes::StreamConfigError>(),
             MultimediaTypes::StreamConfigErrorTimeOut);
    QVERIFY(!config->configChangeInProgress());
    // The board must answer again before the session tries to recover, or re-establishing would
    // meet the same silence.
    m_encoders->setFaults(EncoderBoardKind::Json, EncoderBoardFaults());
    // Taken as a lost stream: re-established, then online again in the old configuration.
    QVERIFY(GvTest::waitUntil([&] { return states.contains(CT::ConnectionReestablishing); }, Wait));
    QVERIFY(GvTest::waitUntil([&] { return manager->state() == CT::ConnectionOnline; }, Wait));
    QCOMPARE(config->activeConfig(), MultimediaTypes::VideoConfig720P15FPS);
    QVERIFY(GvTest::waitUntil([this] { return m_surface.lastSize == QSize(1280, 720); }, Wait));
}

// Looks at the overlay from both ends: the capabilities the library publishes and the overlay
// state on the simulated board.
void TestEncoderBoardSessions::theBoardsOverlayComesUpWithTheSession()
{
    m_control->setHardwareId(QStringLiteral("BRWHL_1.0 V01"));
    VideoOverlay::CVideoOverlayCaps *caps = CRynSystemsLibrary::videoOverlayCaps();
    // Without this check, support reported later could not be put down to the session.
    QVERIFY(!caps->overlaySupported());
    QVERIFY(connectOnline(QStringLiteral("Burrowhelm_SN00042")));
    // Overlay support may follow the online state with a delay, so it is waited for. The row count
    // and graphics support are read once it is there.
    QVERIFY(GvTest::waitUntil([&] { return caps->overlaySupported(); }, Wait));
    QCOMPARE(caps->maximumRowCount(), 15);
    QVERIFY(caps->graphicsSupported());
    QVERIFY(GvTest::waitUntil([this] { return m_encoders->overlay().isEnabled(); }, Wait));

    CRynSystemsLibrary::sessionManager()->disconnectFromSystem(false);
    // The capabilities belong to the session and have to be withdrawn when it ends.
    QVERIFY(GvTest::waitUntil([&] { return !caps->overlaySupported(); }, Wait));
}

QTEST_MAIN(TestEncoderBoardSessions)
#include "tst_encoderboardsessions.moc"
