// A Rillcam system end to end on loopback: the simulated WLAN with the camera's network in range,
// the camera simulator (CGI and live video) behind the camera's fixed address. Connect, watch
// the live video, change the camera's resolution, take a photo and record a video on the
// camera, see its file count change, disconnect; and the camera going away or falling silent.

#include "communication/peeraddress.h"
#include "communication/sessionmanager.h"
#include "communication/sessionsystem.h"
#include "families/rillcam/xwconnectioncontroller.h"
#include "families/rillcam/xwsystemsession.h"
#include "frame/rynsystemslibrary.h"
#include "frame/rynsystemslibraryprivate.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "remotemedia/remotemediacapture.h"
#include "remotemedia/remotemediastorage.h"
#include "systemcontrol/systemreadouts.h"
#include "testsupport.h"
#include "vexatestsupport.h"
#include "wlan/wlannetworkmanager.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <gst/gst.h>

#include <memory>

using namespace Ryn;
using namespace Ryn::Communication;
using namespace Ryn::Multimedia;
using namespace VexaTest;
using CT = Ryn::CommunicationTypes;

namespace {

// Serves both as the WLAN name and as the name of the system to connect to. It must equal the ssid
// in WlanScript, or connectOnline() never finds the system.
const QString Rillcam = QStringLiteral("vexa+_SN54321");
// Upper limit in milliseconds for a single wait, not a delay: a wait ends as soon as its condition
// holds. It has to stay above the 14100 ms allowed in the last test, so that a late end fails
// there with a measured time.
constexpr int Wait = 20000;
// This and GiveUpMs configure the library in initTestCase() and also enter the time limit of the
// last test, so both places follow a change made here.
constexpr int RequestTimeoutMs = 1000;
constexpr int GiveUpMs = 2500;

// The interface starts out disconnected, so connecting to the camera includes joining its network.
const QByteArray WlanScript = R"({ "interfaces": [ { "id": "sim0", "description": "Simulated WLAN",
  "state": "disconnected", "networks": [
    { "ssid": "vexa+_SN54321", "authentication": "WPA2PSK", "cipher": "AES", "rssi": -50,
      "joinDelayMs": 50, "key": "7391046285" } ] } ] })";

} // namespace

// Each test calls startCamera() itself, because the options differ, and then connectOnline(). The
// members filled by init() and startCamera() last for one test and are emptied in cleanup(); only
// m_dir, which holds the WLAN script, lives for the whole run.
class TestXWSystemSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectCaptureAndDisconnect();
    void captureRefusedByTheCameraIsReported();
    void silentCameraIsRecovered();
    void cameraThatGoesAwayEndsTheSession_data();
    void cameraThatGoesAwayEndsTheSession();

private:
    void startCamera(const CameraSimulator::Options &options = CameraSimulator::Options());
    // Returns a bool instead of checking inside, so that the caller's QVERIFY ends the test itself
    // when the connection fails.
    bool connectOnline();
    CSessionManager *manager() const { return CRynSystemsLibrary::sessionManager(); }
    QList<int> errors() const;

    QTemporaryDir m_dir;
    std::unique_ptr<GvTest::TemporaryHome> m_home;
    std::unique_ptr<CameraSimulator> m_camera;
    std::unique_ptr<QSignalSpy> m_errors;
};

// Sets process-wide defaults: the timings and the WLAN script's path. It runs once before the
// tests, so everything is in place before startCamera() first initializes the library.
void TestXWSystemSession::initTestCase()
{
    gst_init(nullptr, nullptr);
    QVERIFY(m_dir.isValid());
    CSystemSessionTiming sessionTiming;
    sessionTiming.retryIntervalMs = 300;
    sessionTiming.giveUpIntervalMs = GiveUpMs;
    sessionTiming.establishTimeoutMs = 15000;
    CAbstractSystemSession::setDefaultTiming(sessionTiming);
    CXWConnectionTiming cameraTiming;
    cameraTiming.pollIntervalMs = 300;
    cameraTiming.requestTimeoutMs = RequestTimeoutMs;
    CXWConnectionController::setDefaultTiming(cameraTiming);
    const QString script = m_dir.filePath(QStringLiteral("wlan.json"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(WlanScript);
    file.close();
    qputenv("GV_WLAN_SIM", QFile::encodeName(script));
}

void TestXWSystemSession::init()
{
    m_home = std::make_unique<GvTest::TemporaryHome>();
}

// Takes things down in the reverse order of their creation: first the spy on the session manager,
// then the library while the simulator still exists, then the simulator and the address mapping,
// and the temporary home last. It also runs after a failed test, where the pointers may still be
// empty; resetting those does nothing.
void TestXWSystemSession::cleanup()
{
    m_errors.reset();
    CRynSystemsLibrary::finalize();
    m_camera.reset();
    CPeerAddress::clearPeerMap();
    m_home.reset();
}

// Works on a copy of the options, so a test states only what is special about its camera while
// live video is always switched on. The simulator is started before the library, and the error spy
// comes last because it needs the session manager.
void TestXWSystemSession::startCamera(const CameraSimulator::Options &base)
{
    CameraSimulator::Options options = base;
    options.rtsp = true;
    options.rtspSize = QSize(320, 240);
    // The qualification is needed: inside the class the plain name means this method, which hides
    // the function of the namespace.
    m_camera = VexaTest::startCamera(options);
    QVERIFY(m_camera);
    CRynSystemsLibrary::initialize();
    QVERIFY(manager());
    CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->setRestartInterval(100);
    manager()->setNetworkScanEnabled(true);
    // Created before any connection attempt, so errors() covers the whole test, including
    // connecting.
    m_errors = std::make_unique<QSignalSpy>(manager(), &CSessionManager::communicationErrorOccurred);
}

// Waits twice, first for the system to be listed and then for the session to be online. Each wait
// may take up to Wait, so a failure can need 40 seconds to show.
bool TestXWSystemSession::connectOnline()
{
    if (!GvTest::waitUntil(
            [this] {
                for (const CSystemConnectionInfo &info : manager()->availableSystems())
                    if (info.networkName() == Rillcam)
                        return true;
                return false;
            },
            Wait))
        return false;
    manager()->connectToSystem(Rillcam, false);
    return GvTest::waitUntil([this] { return manager()->state() == CT::ConnectionOnline; }, Wait);
}

// Reduces each recorded signal to its first argument, the error code. The order and any repeats
// are kept, so comparing the list also checks how often an error was reported.
QList<int> TestXWSystemSession::errors() const
{
    QList<int> codes;
    for (const QList<QVariant> &arguments : qAsConst(*m_errors))
        codes.append(arguments.at(0).toInt());
    return codes;
}

void TestXWSystemSession::connectCaptureAndDisconnect()
{
    startCamera();
    CRemoteMediaCapture *capture = CRynSystemsLibrary::remoteMediaCapture();
    CRemoteMediaStorage *storage = CRynSystemsLibrary::remoteMediaStorage();
    CRTSPVideoStreamerLogic *streamer = CRynSystemsLibraryPrivate::instance()->videoStreamerLogic();
    QSignalSpy photos(capture, &CRemoteMediaCapture::photoCaptured);
    QSignalSpy started(capture, &CRemoteMediaCapture::videoRecordingStarted);
    QSignalSpy stopped(capture, &CRemoteMediaCapture::videoRecordingStopped);
    QSignalSpy captureErrors(capture, &CRemoteMediaCapture::captureErrorOccurred);

    QVERIFY(connectOnline());
    // The message may be built even when the check passes; value(0) then yields 0 for the empty
    // list, where at(0) would be out of range.
    QVERIFY2(errors().isEmpty(), qPrintable(QString::number(errors().value(0))));
    QCOMPARE(manager()->connectedSystemType(), CT::SystemTypeRillcam);
    QVERIFY(manager()->controlOnline());
    QCOMPARE(streamer->state(), MultimediaTypes::StreamingRunning);
    QCOMPARE(CRynSystemsLibrary::systemReadouts()->batteryPower(), 87);
    QCOMPARE(capture->captureMode(), RemoteMediaTypes::CaptureModeVideo);
    QCOMPARE(capture->videoCaptureConfig(), MultimediaTypes::VideoConfig1080P30FPS);
    QCOMPARE(storage->storageState(), RemoteMediaTypes::MediaStorageReady);
    QVERIFY(storage->remainingSize() > 0);
    QVERIFY(storage->remainingVideoRecordingTime() > 0);

    // The camera's file count.
    const auto fileCount = [storage] {
        // Asks for a new list each time, as the camera's files change during the test. This relies
        // on requestFileList() leaving the ready state before it returns, or the old list would be
        // counted. The -1 on a time-out matches no real count, so the comparison fails.
        storage->requestFileList();
        if (!GvTest::waitUntil([storage] { return storage->fileListState() == RemoteMediaTypes::FileListStateReady; },
                               Wait))
            return -1;
        return storage->fileList().size();
    };
    QTRY_COMPARE_WITH_TIMEOUT(storage->fileListState(), RemoteMediaTypes::FileListStateReady, Wait);
    const int filesBefore = fileCount();
    QCOMPARE(filesBefore, m_camera->files().size());

    // A camera setting: the video resolution. The session stays online while the camera changes it.
    QList<int> states;
    // Context object of the connection: when the test function returns, even early from a failed
    // check, its destruction cuts the connection. It is declared after the list, so it is
    // destroyed first and the lambda cannot write to a dead list.
    QObject watch;
    connect(manager(), &CSessionManager::stateChanged, &watch, [&] { states << int(manager()->state()); });
    capture->setVideoCaptureConfig(MultimediaTypes::VideoConfig720P30FPS);
    QTRY_COMPARE_WITH_TIMEOUT(capture->videoCaptureConfig(), MultimediaTypes::VideoConfig720P30FPS, Wait);
    QTRY_VERIFY_WITH_TIMEOUT(!capture->configChangeInProgress(), Wait);
    // Looks at the simulator's own value, which proves that the change reached the camera and not
    // just the client's copy.
    QCOMPARE(m_camera->cameraValue(QStringLiteral("Camera.Menu.VideoRes")), QStringLiteral("720P30"));
    QTRY_COMPARE_WITH_TIMEOUT(streamer->state(), MultimediaTypes::StreamingRunning, Wait);

    // A photo on the camera.
    capture->capturePhoto();
    QTRY_COMPARE_WITH_TIMEOUT(photos.count(), 1, Wait);
    const QString photo = photos.first().first().toString();
    QVERIFY2(photo.endsWith(QStringLiteral(".JPG")) && !photo.contains(QLatin1Char('/')), qPrintable(photo));
    QCOMPARE(capture->captureState(), RemoteMediaTypes::CaptureStopped);
    // The mode was video after connecting and the test never sets it, so taking the photo has
    // switched it.
    QCOMPARE(capture->captureMode(), RemoteMediaTypes::CaptureModePhoto);
    QTRY_COMPARE_WITH_TIMEOUT(streamer->state(), MultimediaTypes::StreamingRunning, Wait);
    QCOMPARE(fileCount(), filesBefore + 1);

    // A video on the camera: the recording time runs while it records.
    capture->startVideoRecording();
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, Wait);
    const QString video = started.first().first().toString();
    QVERIFY2(video.endsWith(QStringLiteral(".MP4")), qPrintable(video));
    QCOMPARE(capture->captureState(), RemoteMediaTypes::CaptureRunning);
    QVERIFY(m_camera->recording());
    QTRY_VERIFY_WITH_TIMEOUT(capture->videoRecordingTime() >= 1000, Wait);
    // The live video has to run during the recording too, so this is checked before the stop.
    QTRY_COMPARE_WITH_TIMEOUT(streamer->state(), MultimediaTypes::StreamingRunning, Wait);
    capture->stopVideoRecording();
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, Wait);
    QCOMPARE(capture->captureState(), RemoteMediaTypes::CaptureStopped);
    QCOMPARE(capture->videoRecordingTime(), 0);
    QVERIFY(!m_camera->recording());
    // Counted from the start of the test: with 3 files at first, the photo makes 4 and the video
    // 5.
    QCOMPARE(fileCount(), filesBefore + 2);
    QVERIFY(captureErrors.isEmpty());
    QCOMPARE(manager()->state(), CT::ConnectionOnline);
    // The list has been filling since before the resolution change, so this covers that change,
    // the photo and the recording. A brief loss that was already repaired would still show here.
    QVERIFY2(!states.contains(CT::ConnectionReestablishing), "a capture pauses the video but keeps the session");

    // Disconnect: the camera is logged out and the WLAN left.
    const int before = m_camera->requestLog().size();
    manager()->disconnectFromSystem(false);
    QTRY_COMPARE_WITH_TIMEOUT(manager()->state(), CT::ConnectionOffline, Wait);
    QVERIFY(scripts(*m_camera, before).contains(QStringLiteral("User.cgi logout")));
    QCOMPARE(m_camera->sessionCount(), 0);
    // Waited for separately, since the session may report offline before the WLAN has been left.
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibraryPrivate::instance()->networkManager()->state(),
                              CAbstractNetworkManager::StateDisconnected, Wait);
    // Back to the empty state of no connected system.
    QCOMPARE(capture->captureMode(), RemoteMediaTypes::CaptureModeInvalid);
    QCOMPARE(storage->remainingSize(), qint64(0));
    QVERIFY(errors().isEmpty());

    // And again.
    QVERIFY(connectOnline());
}

// A camera whose card is full refuses the photo: the capture ends with an error, and the
// session stays online with its video.
void TestXWSystemSession::captureRefusedByTheCameraIsReported()
{
    CameraSimulator::Options options;
    options.values.insert(QStringLiteral("Camera.Menu.Alert"), QStringLiteral("1"));
    startCamera(options);
    CRemoteMediaCapture *capture = CRynSystemsLibrary::remoteMediaCapture();
    QSignalSpy photos(capture, &CRemoteMediaCapture::photoCaptured);
    QSignalSpy captureErrors(capture, &CRemoteMediaCapture::captureErrorOccurred);
    QVERIFY(connectOnline());
    // Makes sure the client already knows about the full card, so the refusal below is tested
    // under the intended condition.
    QCOMPARE(CRynSystemsLibrary::remoteMediaStorage()->storageState(), RemoteMediaTypes::MediaStorageFull);
    const int files = m_camera->files().size();

    capture->capturePhoto();
    QTRY_COMPARE_WITH_TIMEOUT(captureErrors.count(), 1, Wait);
    QCOMPARE(captureErrors.first().first().value<RemoteMediaTypes::CaptureError>(),
             RemoteMediaTypes::CaptureErrorInternal);
    QVERIFY(photos.isEmpty());
    QCOMPARE(capture->captureState(), RemoteMediaTypes::CaptureStopped);
    // Compares the simulator's own files, independent of any list the client holds.
    QCOMPARE(m_camera->files().size(), files);
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibraryPrivate::instance()->videoStreamerLogic()->state(),
                              MultimediaTypes::StreamingRunning, Wait);
    QCOMPARE(manager()->state(), CT::ConnectionOnline);
}

// A camera that leaves one poll unanswered is let go and won back: the session re-establishes
// and comes online again.
void TestXWSystemSession::silentCameraIsRecovered()
{
    startCamera();
    QVERIFY(connectOnline());
    QList<int> states;
    QObject watch;
    connect(manager(), &CSessionManager::stateChanged, &watch, [&] { states << int(manager()->state()); });
    // The arguments limit the fault to one request to this script; later polls are answered again,
    // which makes the recovery possible.
    m_camera->setFault(CameraSimulator::FaultHang, faultSwitch(1, QStringLiteral("Alert.cgi")));
    // Searches the recorded states, because a short re-establishing phase could slip between two
    // looks at the current state. It also has to come before the next check, which would pass at
    // once while the loss is still unnoticed.
    QTRY_VERIFY_WITH_TIMEOUT(states.contains(CT::ConnectionReestablishing), Wait);
    QTRY_COMPARE_WITH_TIMEOUT(manager()->state(), CT::ConnectionOnline, Wait);
    QVERIFY(manager()->controlOnline());
    // A loss that is repaired in time must not be reported as an error.
    QVERIFY(errors().isEmpty());
}

// A camera that goes away or falls silent for good is not waited for: the session re-establishes,
// gives up and ends offline with an error the user is shown.
void TestXWSystemSession::cameraThatGoesAwayEndsTheSession_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("stops answering") << QStringLiteral("hang");
    QTest::newRow("switched off") << QStringLiteral("off");
}

void TestXWSystemSession::cameraThatGoesAwayEndsTheSession()
{
    QFETCH(QString, how);
    startCamera();
    QVERIFY(connectOnline());
    QList<int> states;
    QObject watch;
    connect(manager(), &CSessionManager::stateChanged, &watch, [&] { states << int(manager()->state()); });
    QElapsedTimer clock;
    // Started right before the fault, so the measured time includes noticing the loss as well as
    // giving up.
    clock.start();
    // Without arguments the fault is not limited to one request as in the recovery test, so
    // retries fail as well. The other row stops the simulator altogether.
    if (how == QLatin1String("hang"))
        m_camera->setFault(CameraSimulator::FaultHang, faultSwitch());
    else
        m_camera->stop();

    QTRY_COMPARE_WITH_TIMEOUT(manager()->state(), CT::ConnectionOffline, Wait);
    qInfo("offline after %lld ms", clock.elapsed());
    QVERIFY(states.contains(CT::ConnectionReestablishing));
    // Its WLAN is still there: the message names the camera, not the WLAN.
    QCOMPARE(errors(), QList<int>{CT::CommunicationErrorSystemNotAnswering});
    QVERIFY(!manager()->controlOnline());
    // At most a poll, its time-out, the logout's time-out, a retry and the give-up, with room for a
    // loaded machine.
    QVERIFY(clock.elapsed() < 300 + 3 * RequestTimeoutMs + 300 + GiveUpMs + 8000);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestXWSystemSession)
#include "tst_xwsystemsession.moc"
