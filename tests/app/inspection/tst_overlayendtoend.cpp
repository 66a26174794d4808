// The video overlay from the program's settings and project to the system, on loopback: the
// controller-board, encoder-board and RTSP simulators behind the peer map, a session of each
// overlay-capable type, and the overlay manager as the application makes it. The systems with an
// encoder board show the rows as board objects; the camera-block systems as title rows sent over
// the control link.

#include "inspectionfixture.h"
#include "inspectiontesting.h"
#include "videooverlaymanager.h"

#include "communication/peeraddress.h"
#include "communication/sessionmanager.h"
#include "controlboardsimulator.h"
#include "encoderboards.h"
#include "encoderoverlay.h"
#include "frame/rynsystemslibraryprivate.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "rtsptestserver.h"
#include "videooverlay/videooverlaycaps.h"
#include "videooverlay/videooverlaycontrol.h"

#include <QRegularExpression>

#include <memory>

using Ryn::CRynSystemsLibrary;
using Ryn::CRynSystemsLibraryPrivate;
using Ryn::Communication::CPeerAddress;
using CT = Ryn::CommunicationTypes;

namespace {

// Limit handed to each waitUntil call below. A test step whose condition has not come true by then
// gets false back and fails its check instead of hanging the run.
constexpr int Wait = 30000;

} // namespace

// One RTSP server serves the whole run, while the board simulators, the fixture and the overlay
// manager are built anew for each data row by init() and taken down by cleanup(). Each test sets
// the hardware id, calls prepareOverlay(), then connectOnline(), and polls what the simulators
// received.
class TestOverlayEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void encoderBoardShowsTheRows_data();
    void encoderBoardShowsTheRows();
    void cameraBlockShowsTheTitleRows_data();
    void cameraBlockShowsTheTitleRows();

private:
    bool connectOnline(const QString &networkName);
    void prepareOverlay();
    QStringList boardTexts() const;
    QStringList titleRows() const;

    // Declared first, so it is destroyed last: the directory holding the WLAN script outlives the
    // other members.
    QTemporaryDir m_dir;
    std::unique_ptr<Gv::Simulators::RtspTestServer> m_rtsp;
    std::unique_ptr<GvSim::ControlBoardSimulator> m_board;
    std::unique_ptr<Gv::Simulators::EncoderBoardSimulator> m_encoders;
    std::unique_ptr<InspectionFixture> m_fixture;
    // Is given pointers into m_fixture, so it must be created after the fixture and destroyed
    // before it.
    std::unique_ptr<CVideoOverlayManager> m_manager;
};

// Sets up what all rows share. A failed check here makes Qt Test skip the test functions, as none
// can run without the stream server and the WLAN script.
void TestOverlayEndToEnd::initTestCase()
{
    Gv::Simulators::RtspTestServer::Options options;
    options.mountPaths = QStringList{QStringLiteral("/stream"), QStringLiteral("/cam0_0"), QStringLiteral("/")};
    options.width = 320;
    options.height = 240;
    options.frameRate = 15;
    m_rtsp = std::make_unique<Gv::Simulators::RtspTestServer>(options);
    QString error;
    QVERIFY2(m_rtsp->start(&error), qPrintable(error));
    InspectionTesting::useQuickSessionTiming(20000);
    QVERIFY(GvTest::provideFile("GV_WLAN_SIM", m_dir.filePath(QStringLiteral("wlan.json")), GvTest::encoderBoardWlanScript()));
}

// Runs before each data row. The simulators come first because the peer map needs their ports, and
// the map is in place before the fixture is built and scanning starts.
void TestOverlayEndToEnd::init()
{
    QString error;
    m_encoders = GvTest::startEncoderBoards(&error);
    QVERIFY2(m_encoders, qPrintable(error));
    m_board = std::make_unique<GvSim::ControlBoardSimulator>();
    QVERIFY(m_board->listen());
    QVERIFY(CPeerAddress::setPeerMap(QStringLiteral("192.168.16.254:5000=127.0.0.1:%1,192.168.16.254:9001=127.0.0.1:%2,"
                                                    "192.168.16.1=127.0.0.1:%2,%3")
                                         .arg(m_board->port())
                                         .arg(m_rtsp->port())
                                         .arg(m_encoders->peerMap())));
    m_fixture = std::make_unique<InspectionFixture>();
    CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->setRestartInterval(100);
    m_manager = std::make_unique<CVideoOverlayManager>(
        CRynSystemsLibrary::sessionManager(), CRynSystemsLibrary::videoOverlayControl(),
        CRynSystemsLibrary::videoOverlayCaps(), &m_fixture->settings, &m_fixture->runtimeData,
        &m_fixture->positionManager);
    // Last step, so that scanning starts only when the map, the simulators and the manager are
    // ready. connectOnline() then polls for the system to appear.
    CRynSystemsLibrary::sessionManager()->setNetworkScanEnabled(true);
}

void TestOverlayEndToEnd::cleanup()
{
    // The fixture is null when init() stopped at a failed check before building it; there is then
    // no session to end.
    if (m_fixture) {
        Ryn::Communication::CSessionManager *manager = CRynSystemsLibrary::sessionManager();
        manager->disconnectFromSystem(false);
        // The session goes offline while the simulators still answer. The result is not checked,
        // so the teardown below goes on even when the wait runs out.
        GvTest::waitUntil([&] { return manager->state() == CT::ConnectionOffline; }, Wait);
    }
    // The manager goes before the fixture whose settings, runtime data and position manager it was
    // given. The RTSP server stays for the next row.
    m_manager.reset();
    m_fixture.reset();
    m_board.reset();
    m_encoders.reset();
    CPeerAddress::clearPeerMap();
}

// Waits until the scan lists the network name, then connects and waits for the online state. Each
// wait has its own limit, so a call can take up to twice Wait; false means that either step did
// not happen in time.
bool TestOverlayEndToEnd::connectOnline(const QString &networkName)
{
    Ryn::Communication::CSessionManager *manager = CRynSystemsLibrary::sessionManager();
    if (!GvTest::waitUntil(
            [&] {
                for (const auto &info : manager->availableSystems())
                    if (info.networkName() == networkName)
                        return true;
                return false;
            },
            Wait))
        return false;
    manager->connectToSystem(networkName, false);
    return GvTest::waitUntil([&] { return manager->state() == CT::ConnectionOnline; }, Wait);
}

// A project with a survey between two manholes, and the rows of the issue shown.
void TestOverlayEndToEnd::prepareOverlay()
{
    CSettings &settings = m_fixture->settings;
    settings.setHeadline1Text(QStringLiteral("Gullyvane"));
    settings.setShowHeadline1Text(true);
    settings.setShowHeadline2Text(false);
    settings.setShowHeadline3Text(false);
    settings.setShowProjectName(true);
    settings.setShowSurveyName(true);
    settings.setShowDateTime(true);
    // Distance and counter are both switched on for every system, so a row missing from the
    // picture comes from the system's caps and not from the settings.
    settings.setShowDistanceMeasurement(true);
    settings.setShowDistanceCounter(true);
    settings.setShowGeoCoordinates(false);
    settings.setShowInclination(false);
    settings.setShowLightIntensity(false);
    settings.setShowZoomFactor(false);
    settings.setDistanceMeasurement(CSettings::DistanceMeasurementCamera);
    settings.setDateFormat(QStringLiteral("yyyy-MM-dd"));
    // With the 24-hour clock the time has no AM or PM suffix, which the anchored date pattern in
    // the tests would reject.
    settings.setUse24hTime(true);
    settings.setTextPlacement(CSettings::TextPlacementTop);
    // Left alignment is what the check for column 0 in the encoder board test relies on.
    settings.setTextAlignment(CSettings::TextAlignmentLeft);
    QVERIFY(m_fixture->openProjectWithSurvey());
    m_fixture->survey->setUpstreamManhole(QStringLiteral("MH7"));
    m_fixture->survey->setDownstreamManhole(QStringLiteral("MH8"));
    m_fixture->survey->setDirection(ProjectTypes::SurveyDirectionInFlow);
    m_fixture->runtimeData.setCurrentSurvey(m_fixture->survey, true);
    // Runs before the tests connect, so the rows have to reach the system as part of the session
    // coming online.
    m_manager->applySettings();
}

// Gives the texts visible on the simulated board at this moment, unlike titleRows(), which returns
// the history of the link.
QStringList TestOverlayEndToEnd::boardTexts() const
{
    QStringList texts;
    for (const Gv::Simulators::EncoderOverlay::Text &text : m_encoders->overlay().texts())
        if (text.visible)
            texts << text.text;
    return texts;
}

// The row texts the control link carried, latest last.
QStringList TestOverlayEndToEnd::titleRows() const
{
    QStringList rows;
    // The text starts after the first payload byte and ends before the next zero byte. For MH7 -
    // MH8 the zero stands at index 10, so mid(1, 9) returns the nine characters. Each frame gives
    // one entry, so positions in the list match frame counts.
    for (const GvSim::ControlBoardSimulator::ReceivedFrame &frame : m_board->framesWithId(152))
        rows << QString::fromLatin1(frame.payload.mid(1, frame.payload.indexOf('\0', 1) - 1));
    return rows;
}

void TestOverlayEndToEnd::encoderBoardShowsTheRows_data()
{
    QTest::addColumn<QString>("networkName");
    QTest::addColumn<QString>("hardwareId");
    // The rows the system's caps allow: camera distance on the YQB2, the counter on the Burrowhelm.
    QTest::addColumn<bool>("distance");
    QTest::addColumn<bool>("counter");
    QTest::newRow("YQB2") << QStringLiteral("Peerscope_SN12345") << QStringLiteral("YQB_2.0 V01") << true << false;
    QTest::newRow("Burrowhelm") << QStringLiteral("Burrowhelm_SN00042") << QStringLiteral("BRWHL_1.0 V01") << false
                                << true;
}

void TestOverlayEndToEnd::encoderBoardShowsTheRows()
{
    QFETCH(QString, networkName);
    QFETCH(QString, hardwareId);
    QFETCH(bool, distance);
    QFETCH(bool, counter);
    // Set before connecting: the YQB2 row shares its network name with the camera-block systems,
    // so only this id tells them apart.
    m_board->setHardwareId(hardwareId);
    prepareOverlay();
    QVERIFY(connectOnline(networkName));
    QVERIFY(GvTest::waitUntil([this] { return m_manager->videoOverlayAvailable(); }, Wait));
    QVERIFY(m_manager->refreshing());
    QVERIFY(m_manager->videoOverlayEnabled());
    QVERIFY(m_manager->graphicsSupported());

    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"));
    QVERIFY2(GvTest::waitUntil(
                 [&] {
                     // One snapshot per poll, so all conditions are judged on the same picture.
                     // Comparing isEmpty() with distance demands a Dist row when distance is true
                     // and its absence when false. The counter is only checked when expected, as a
                     // text such as 12.34m; when counter is false, nothing is asked about it.
                     const QStringList texts = boardTexts();
                     return texts.contains(QStringLiteral("Gullyvane")) && texts.contains(QStringLiteral("Main Street"))
                            && texts.contains(QStringLiteral("MH7 -> MH8")) && !texts.filter(date).isEmpty()
                            && texts.filter(QRegularExpression(QStringLiteral("^Dist "))).isEmpty() != distance
                            && (!counter || !texts.filter(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\dm$"))).isEmpty());
                 },
                 Wait),
             qPrintable(boardTexts().join(QLatin1String(" | "))));
    QVERIFY(m_encoders->overlay().isEnabled());

    // Every row stands in a cell of the grid of the board's resolution.
    const QJsonArray texts = m_encoders->state()
                                 .value(QStringLiteral("json"))
                                 .toObject()
                                 .value(QStringLiteral("overlay"))
                                 .toObject()
                                 .value(QStringLiteral("texts"))
                                 .toArray();
    for (const QJsonValue &value : texts) {
        const QJsonObject text = value.toObject();
        // Hidden texts are not part of the picture, so their position does not matter.
        if (!text.value(QStringLiteral("visible")).toBool())
            continue;
        QCOMPARE(text.value(QStringLiteral("column")).toInt(), 0);
        QVERIFY(text.value(QStringLiteral("row")).toInt() >= 0);
    }

    // Switched off from the inspection screen.
    m_manager->setVideoOverlayEnabled(false);
    QVERIFY(!m_manager->videoOverlayEnabled());
    // The manager's own flag changes at once, but the board has to be told over the link, hence
    // the wait.
    QVERIFY(GvTest::waitUntil([this] { return !m_encoders->overlay().isEnabled(); }, Wait));
}

void TestOverlayEndToEnd::cameraBlockShowsTheTitleRows_data()
{
    QTest::addColumn<QString>("hardwareId");
    QTest::newRow("YQA") << QStringLiteral("YQA_4.0 V01");
    QTest::newRow("YQB") << QStringLiteral("YQB_1.0 V01");
}

void TestOverlayEndToEnd::cameraBlockShowsTheTitleRows()
{
    QFETCH(QString, hardwareId);
    m_board->setHardwareId(hardwareId);
    prepareOverlay();
    QVERIFY(connectOnline(QStringLiteral("Peerscope_SN12345")));
    QVERIFY(GvTest::waitUntil([this] { return m_manager->videoOverlayAvailable(); }, Wait));
    QVERIFY(!m_manager->graphicsSupported());
    // Checked without waiting: both kinds of frame must have arrived by the time the overlay
    // counts as available.
    QVERIFY(!m_board->framesWithId(136).isEmpty());
    QVERIFY(!m_board->framesWithId(128).isEmpty());

    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"));
    // The title rows carry the same content in another form: Gullyvane arrives as GULLYVANE, and
    // MH7 -> MH8 as MH7 - MH8. Since titleRows() keeps earlier frames, the rows need not arrive
    // together.
    QVERIFY2(GvTest::waitUntil(
                 [&] {
                     const QStringList rows = titleRows();
                     return rows.contains(QStringLiteral("GULLYVANE")) && rows.contains(QStringLiteral("MAIN STREET"))
                            && rows.contains(QStringLiteral("MH7 - MH8")) && !rows.filter(date).isEmpty();
                 },
                 Wait),
             qPrintable(titleRows().join(QLatin1String(" | "))));
    QVERIFY(!m_board->framesWithId(146).isEmpty());

    // A link that drops and comes back: the block's title is cleared, and the unchanged rows
    // are written again.
    const int written = m_board->framesWithId(152).size();
    // The simulator object stays the same, so the peer map set in init() still applies when the
    // session reconnects.
    m_board->dropConnections();
    // The drop has to be seen first. Without this wait the state could still be online from
    // before, and the next wait would pass at once.
    QVERIFY(GvTest::waitUntil(
        [&] { return CRynSystemsLibrary::sessionManager()->state() == CT::ConnectionReestablishing; }, Wait));
    QVERIFY(GvTest::waitUntil(
        [&] { return CRynSystemsLibrary::sessionManager()->state() == CT::ConnectionOnline; }, Wait));
    QVERIFY(GvTest::waitUntil(
        [&] {
            // Leaves out the rows sent before the drop. If written is 5, entries 0 to 4 are
            // skipped and only later frames count; until one arrives the list is empty and polling
            // goes on.
            const QStringList rows = titleRows().mid(written);
            return rows.contains(QStringLiteral("GULLYVANE")) && rows.contains(QStringLiteral("MAIN STREET"));
        },
        Wait));
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestOverlayEndToEnd)
#include "tst_overlayendtoend.moc"
