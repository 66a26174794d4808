// The whole road of a capture against simulated systems on loopback: a simulated WLAN with the
// systems in range, the controller-board simulator and the RTSP test server behind the peer map;
// connect, take a photo, record a video, disconnect, and find both in the survey.

#include "framesurface.h"
#include "inspectionfixture.h"

#include "communication/connectioncontroller.h"
#include "communication/peeraddress.h"
#include "communication/sessionmanager.h"
#include "communication/sessionsystem.h"
#include "families/vro/vroconnectioncontroller.h"
#include "controlboardsimulator.h"
#include "encoderboards.h"
#include "frame/rynsystemslibraryprivate.h"
#include "gstvideosurfacesink.h"
#include "mediafacades/videorecorder.h"
#include "mediafacades/videostreamer.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "rtsptestserver.h"
#include "inspectiontesting.h"
#include "vroinspectionscreencontroller.h"
#include "yqinspectionscreencontroller.h"

#include <QAbstractVideoSurface>
#include <QImageReader>

#include <memory>

using Ryn::CRynSystemsLibrary;
using Ryn::CRynSystemsLibraryPrivate;
using Ryn::MultimediaTypes;
using Ryn::Communication::CPeerAddress;
using CT = Ryn::CommunicationTypes;

namespace {

// Upper limit in milliseconds for each single wait. The waits return as soon as their condition
// holds, so a large value costs time only on failure.
constexpr int Wait = 20000;

} // namespace

// The RTSP server, the encoder boards and the WLAN script are set up once for all rows; control
// board, fixture and surface are rebuilt for each row, so no connection state is carried over.
class TestInspectionEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectCaptureDisconnect_data();
    void connectCaptureDisconnect();

private:
    // Holds the WLAN script, so it has to last for all rows; the folder is deleted together with
    // the test object.
    QTemporaryDir m_dir;
    std::unique_ptr<Gv::Simulators::RtspTestServer> m_rtsp;
    std::unique_ptr<GvSim::ControlBoardSimulator> m_board;
    std::unique_ptr<Gv::Simulators::EncoderBoardSimulator> m_encoders;
    std::unique_ptr<InspectionFixture> m_fixture;
    // The streamer's sink holds only a plain pointer to it, so cleanup() detaches it before it is
    // destroyed.
    std::unique_ptr<FrameSurface> m_surface;
};

void TestInspectionEndToEnd::initTestCase()
{
    Gv::Simulators::RtspTestServer::Options options;
    // One server offers the same test stream under each path, so systems that ask for different
    // paths can share it.
    options.mountPaths = QStringList{QStringLiteral("/stream"), QStringLiteral("/cam0_0"), QStringLiteral("/0")};
    options.width = 320;
    options.height = 240;
    // A client that joins late can decode only from a key frame on; with this interval it waits
    // for 15 frames at most.
    options.keyFrameInterval = 15;
    m_rtsp = std::make_unique<Gv::Simulators::RtspTestServer>(options);
    QString error;
    // A failure here ends the whole run, since Qt Test skips the test functions when
    // initTestCase() fails.
    QVERIFY2(m_rtsp->start(&error), qPrintable(error));
    m_encoders = GvTest::startEncoderBoards(&error);
    QVERIFY2(m_encoders, qPrintable(error));

    InspectionTesting::useQuickSessionTiming(12000);

    QVERIFY(GvTest::provideFile("GV_WLAN_SIM", m_dir.filePath(QStringLiteral("wlan.json")), InspectionTesting::wlanScript()));
}

void TestInspectionEndToEnd::init()
{
    // A new simulator for each row, so a hardware id set for one system does not show up at the
    // next.
    m_board = std::make_unique<GvSim::ControlBoardSimulator>();
    QVERIFY(m_board->listen());
    QVERIFY(CPeerAddress::setPeerMap(QStringLiteral("192.168.16.254:5000=127.0.0.1:%1,"
                                                    "192.168.16.254:9001=127.0.0.1:%2,"
                                                    "192.168.16.1=127.0.0.1:%2,192.168.0.100=127.0.0.1:%2,%3")
                                         .arg(m_board->port())
                                         .arg(m_rtsp->port())
                                         .arg(m_encoders->peerMap())));
    m_fixture = std::make_unique<InspectionFixture>();
    m_surface = std::make_unique<FrameSurface>();
    CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->setRestartInterval(100);
    Ryn::Multimedia::CVideoStreamer *streamer = CRynSystemsLibrary::videoStreamer();
    streamer->videoSurfaceSink()->setVideoSurface(m_surface.get());
    streamer->setVideoOutputEnabled(true);
    streamer->setImageOutputFormat(MultimediaTypes::ImageOutputFormatJPEG);
    // Comes last, when peer map, surface and output format are in place.
    CRynSystemsLibrary::sessionManager()->setNetworkScanEnabled(true);
}

void TestInspectionEndToEnd::cleanup()
{
    // init() may have returned early at a failed check; without a fixture the sink was not given a
    // surface.
    if (m_fixture)
        CRynSystemsLibrary::videoStreamer()->videoSurfaceSink()->setVideoSurface(nullptr);
    m_fixture.reset();
    m_surface.reset();
    m_board.reset();
    // The map is static and would otherwise keep the port of a board simulator that no longer
    // exists.
    CPeerAddress::clearPeerMap();
}

// The distance column selects the controller type in the test. An empty hardware id leaves the
// simulator's default untouched.
void TestInspectionEndToEnd::connectCaptureDisconnect_data()
{
    QTest::addColumn<QString>("networkName");
    QTest::addColumn<QString>("hardwareId");
    QTest::addColumn<bool>("measuresDistance");
    QTest::newRow("Peerscope") << QStringLiteral("Peerscope_SN12345") << QStringLiteral("YQB_2.0 V01") << true;
    QTest::newRow("Kestro") << QStringLiteral("Kestro-0815") << QString() << false;
}

void TestInspectionEndToEnd::connectCaptureDisconnect()
{
    QFETCH(QString, networkName);
    QFETCH(QString, hardwareId);
    QFETCH(bool, measuresDistance);
    // Set before connecting, so the board already has the right identity when the session asks for
    // it.
    if (!hardwareId.isEmpty())
        m_board->setHardwareId(hardwareId);
    Ryn::Communication::CSessionManager *manager = CRynSystemsLibrary::sessionManager();
    QSignalSpy communicationErrors(manager, &Ryn::Communication::CSessionManager::communicationErrorOccurred);
    // The simulated systems turn up through the network scan, so the name has to be listed before
    // a connection to it is requested.
    QVERIFY(GvTest::waitUntil(
        [&] {
            for (const auto &info : manager->availableSystems())
                if (info.networkName() == networkName)
                    return true;
            return false;
        },
        Wait));

    // Opened before the captures, so that photo and video are registered in a survey and not
    // merely announced.
    QVERIFY(m_fixture->openProjectWithSurvey());
    m_fixture->settings.setCommentPhotos(true);
    m_fixture->settings.setHeadline1Text(QStringLiteral("Elm Road"));
    m_fixture->settings.setHeadline2Text(QString());
    // Both types are held through the CVRO class, from which the YQ controller derives; the
    // virtual destructor of QObject makes the deletion correct.
    std::unique_ptr<CVROInspectionScreenController> controller(
        measuresDistance ? new CYQInspectionScreenController : new CVROInspectionScreenController);
    QSignalSpy captured(controller.get(), &CBaseInspectionScreenController::photoCaptured);
    QSignalSpy started(controller.get(), &CBaseInspectionScreenController::videoRecordingStarted);
    QSignalSpy stopped(controller.get(), &CBaseInspectionScreenController::videoRecordingStopped);
    QSignalSpy errors(controller.get(), &CBaseInspectionScreenController::errorOccurred);

    manager->connectToSystem(networkName, false);
    QVERIFY(GvTest::waitUntil([&] { return manager->state() == CT::ConnectionOnline; }, Wait));
    // Being online does not yet mean that there is a picture. Three frames on the surface show
    // that the stream is decoded, which the photo depends on.
    QVERIFY(GvTest::waitUntil([&] { return m_surface->frames >= 3; }, Wait));

    const QString photo = m_fixture->runtimeData.photoDirectory() + QStringLiteral("IMG_0001.jpg");
    controller->takePhoto(photo);
    QVERIFY(captured.wait(Wait));
    // Reads the comment back from the finished JPEG. The second headline is empty, so no blank
    // follows "Elm Road".
    QCOMPARE(QImageReader(photo).text(QStringLiteral("Description")), QStringLiteral("Elm Road"));

    const QString video = m_fixture->runtimeData.videoDirectory() + QStringLiteral("VID_0001.mp4");
    controller->startVideoRecording(video);
    QVERIFY(started.wait(Wait));
    // Lets the recording take in about a second of video, so that the file has content when it is
    // stopped.
    QTest::qWait(1000);
    controller->stopVideoRecording();
    QVERIFY(stopped.wait(Wait));

    manager->disconnectFromSystem(false);
    QVERIFY(GvTest::waitUntil([&] { return manager->state() == CT::ConnectionOffline; }, Wait));
    // Checked only after the disconnect, so errors from any stage of the run are counted.
    QCOMPARE(errors.count(), 0);
    QCOMPARE(communicationErrors.count(), 0);

    // QFileInfo gives size 0 for a missing file, so this covers both a file that was never written
    // and one that is nearly empty.
    QVERIFY(QFileInfo(photo).size() > 1000);
    QVERIFY(QFileInfo(video).size() > 1000);
    const QString xml = m_fixture->projectXml();
    QVERIFY(xml.contains(QStringLiteral("IMG_0001.jpg")));
    QVERIFY(xml.contains(QStringLiteral("VID_0001.mp4")));
}

QTEST_MAIN(TestInspectionEndToEnd)
#include "tst_inspectionendtoend.moc"
