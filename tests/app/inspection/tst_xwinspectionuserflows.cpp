// The Rillcam inspection screen as a user meets it: the whole application on a virtual X display,
// a Rillcam in range of the simulated WLAN and the camera simulator (CGI and live video) in this
// process behind the peer map. Connect from the start screen, watch the video, change the
// camera's resolution, take a photo and record a video on the camera and see its file count
// change, the camera's warnings, and a camera that goes away or falls silent; the screen is
// rendered at 1280 x 800 and 2560 x 1600 into <build>/screenshots.

#include "application.h"
#include "applicationtesting.h"
#include "startscreencontroller.h"
#include "uiengine.h"
#include "xwinspectionscreencontroller.h"

#include "camerasimulator.h"
#include "communication/peeraddress.h"
#include "communication/sessionmanager.h"
#include "families/rillcam/xwconnectioncontroller.h"
#include "frame/rynsystemslibrary.h"
#include "mediafacades/videostreamer.h"
#include "remotemedia/remotemediacapture.h"
#include "userflowwindow.h"
#include "inspectiontesting.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"
#include "testsupport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using Gv::Simulators::CameraSimulator;
using Ryn::CRynSystemsLibrary;
using Ryn::MultimediaTypes;
using CT = Ryn::CommunicationTypes;
using namespace GvTest::AppWindow;
using namespace InspectionTesting;

namespace {

constexpr int Wait = 30000;
const QString Rillcam = QStringLiteral("vexa+_SN54321");
const QString Screen = QStringLiteral("XWInspectionScreen");

QByteArray rillcamWlan()
{
    return QByteArrayLiteral(R"({ "interfaces": [ { "id": "sim0", "description": "Simulated WLAN",
      "state": "disconnected", "networks": [
        { "ssid": "vexa+_SN54321", "authentication": "WPA2PSK", "cipher": "AES", "rssi": -52,
          "joinDelayMs": 50, "key": "7391046285" } ] } ] })");
}

CameraSimulator::FaultSwitch hangForGood()
{
    CameraSimulator::FaultSwitch state;
    state.on = true;
    return state;
}

} // namespace

class tst_XWInspectionUserFlows : public QObject, private ApplicationWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void connectShowsTheCamera();
    void resolutionIsTheCamerasOwn();
    void photoAndVideoOnTheCamera();
    void projectModeAsksForASurveyFirst();
    void cameraWarningsAreShown_data();
    void cameraWarningsAreShown();
    void cameraLostLandsOnStartScreen_data();
    void cameraLostLandsOnStartScreen();
    void screenshots_data();
    void screenshots();
    void labelsFitInEveryLanguage_data();
    void labelsFitInEveryLanguage();

private:
    QString text(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    QString boxText() const { return topScreen() ? topScreen()->property("text").toString() : QString(); }

    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QVERIFY(isShown(target));
        clickNow(target);
    }

    bool startCamera();
    bool connectToCamera();
    bool backToStartScreen();

    std::unique_ptr<CameraSimulator> m_camera;
    CameraSimulator::Options m_options;
};

void tst_XWInspectionUserFlows::initTestCase()
{
    QVERIFY(startScreenOnly());
    m_options.rtsp = true;
    m_options.rtspSize = QSize(640, 480);
    QVERIFY(startCamera());
    QTRY_VERIFY_WITH_TIMEOUT(startController() && startController()->inspectionSystemModel()->rowCount() >= 1, Wait);
    QVERIFY(resize(QSize(2560, 1600)));
}

void tst_XWInspectionUserFlows::init()
{
    settings()->setWorkType(CSettings::WorkWithDefaultDirectories);
}

void tst_XWInspectionUserFlows::cleanup()
{
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QVERIFY(setLanguage(QStringLiteral("en_US")));
    if (m_camera) {
        m_camera->clearFaults();
        m_camera->setCameraValue(QStringLiteral("Camera.Menu.Alert"), QStringLiteral("0"));
    }
    if (CRynSystemsLibrary::remoteMediaCapture()->captureState() == Ryn::RemoteMediaTypes::CaptureRunning) {
        CRynSystemsLibrary::remoteMediaCapture()->stopVideoRecording();
        QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::remoteMediaCapture()->captureState(),
                                  Ryn::RemoteMediaTypes::CaptureStopped, Wait);
    }
    // The next test starts from the inspection screen it finds, or from the start screen.
    const int bottom = stackKeys().indexOf(Screen);
    QVERIFY(closeScreensAbove(bottom < 0 ? 1 : bottom + 1));
    if (bottom < 0)
        QVERIFY(backToStartScreen());
}

void tst_XWInspectionUserFlows::cleanupTestCase()
{
    backToStartScreen();
    Ryn::Communication::CPeerAddress::clearPeerMap();
    m_camera.reset();
}

bool tst_XWInspectionUserFlows::startCamera()
{
    m_camera = std::make_unique<CameraSimulator>(m_options);
    QString error;
    if (!m_camera->start(&error)) {
        qWarning("camera simulator: %s", qPrintable(error));
        return false;
    }
    // The same ports when it comes back, as a real camera keeps its address.
    m_options.port = m_camera->port();
    m_options.rtspPort = m_camera->rtspPort();
    return Ryn::Communication::CPeerAddress::setPeerMap(m_camera->peerMap());
}

bool tst_XWInspectionUserFlows::connectToCamera()
{
    if (topKey() == Screen && sessions()->state() == CT::ConnectionOnline)
        return true;
    if (!backToStartScreen())
        return false;
    startController()->connectToSystem(Rillcam, false);
    if (!GvTest::waitUntil(
            [&] {
                return topKey() == Screen && sessions()->controlOnline()
                       && CRynSystemsLibrary::videoStreamer()->state() == MultimediaTypes::StreamingRunning;
            },
            Wait))
        return false;
    return waitForLivePicture(Wait);
}

bool tst_XWInspectionUserFlows::backToStartScreen()
{
    if (sessions()->state() != CT::ConnectionOffline)
        sessions()->disconnectFromSystem(false);
    if (!GvTest::waitUntil([&] { return sessions()->state() == CT::ConnectionOffline; }, Wait))
        return false;
    if (!closeScreensAbove(1))
        return false;
    if (!m_camera && !startCamera())
        return false;
    return topKey() == QLatin1String("StartScreen");
}

// The start screen leads to the camera's screen: the live video, the camera's battery and card.
void tst_XWInspectionUserFlows::connectShowsTheCamera()
{
    QVERIFY(connectToCamera());
    QCOMPARE(stackKeys(), (QStringList{QStringLiteral("StartScreen"), Screen}));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("batteryLabel")), QStringLiteral("Battery 87 %"), Wait);
    QCOMPARE(text(QStringLiteral("storageStateLabel")), QStringLiteral("Ready"));
    QTRY_VERIFY_WITH_TIMEOUT(text(QStringLiteral("remainingSpaceLabel")).contains(QStringLiteral(" GB (")), Wait);
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("fileCountLabel")),
                              QStringLiteral("Files on the card: %1").arg(m_camera->files().size()), Wait);
    QVERIFY(item(QStringLiteral("cameraPhotoButton"))->isEnabled());
    QVERIFY(item(QStringLiteral("cameraRecordButton"))->isEnabled());
    // The tablet's own media buttons are not offered.
    QVERIFY(!isShown(item(QStringLiteral("photoButton"))));
    QVERIFY(!isShown(item(QStringLiteral("recordButton"))));
}

// A click on a resolution asks the camera; the buttons show what the camera then has.
void tst_XWInspectionUserFlows::resolutionIsTheCamerasOwn()
{
    QVERIFY(connectToCamera());
    QQuickItem *p720 = item(QStringLiteral("resolution720P"));
    QQuickItem *p1080 = item(QStringLiteral("resolution1080P"));
    QVERIFY(p720 && p1080);
    if (!p1080->property("checked").toBool()) {
        click(p1080);
        QTRY_VERIFY_WITH_TIMEOUT(p1080->property("checked").toBool() && p1080->isEnabled(), Wait);
    }
    click(p720);
    QTRY_COMPARE_WITH_TIMEOUT(m_camera->cameraValue(QStringLiteral("Camera.Menu.VideoRes")), QStringLiteral("720P30"), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(p720->property("checked").toBool() && p720->isEnabled(), Wait);
    QVERIFY(!p1080->property("checked").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoStreamer()->state(), MultimediaTypes::StreamingRunning, Wait);
    QCOMPARE(sessions()->state(), CT::ConnectionOnline);
}

// Photo and Record act on the camera: the names it reports are announced, its recording shows
// with its time, and the count of files on its card follows.
void tst_XWInspectionUserFlows::photoAndVideoOnTheCamera()
{
    QVERIFY(connectToCamera());
    QQuickItem *toast = item(QStringLiteral("announcement"));
    QVERIFY(toast);
    const int files = m_camera->files().size();
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("fileCountLabel")), QStringLiteral("Files on the card: %1").arg(files),
                              Wait);

    click(item(QStringLiteral("cameraPhotoButton")));
    QTRY_VERIFY2_WITH_TIMEOUT(toast->property("text").toString().startsWith(QStringLiteral("Saved photo to: IMG_")),
                              qPrintable(toast->property("text").toString()), Wait);
    QCOMPARE(m_camera->files().size(), files + 1);
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("fileCountLabel")),
                              QStringLiteral("Files on the card: %1").arg(files + 1), Wait);

    QQuickItem *record = item(QStringLiteral("cameraRecordButton"));
    QTRY_VERIFY_WITH_TIMEOUT(record->isEnabled(), Wait);
    click(record);
    QTRY_VERIFY2_WITH_TIMEOUT(
        toast->property("text").toString().startsWith(QStringLiteral("Started video recording to: VID_")),
        qPrintable(toast->property("text").toString()), Wait);
    QVERIFY(m_camera->recording());
    QTRY_VERIFY_WITH_TIMEOUT(isShown(item(QStringLiteral("cameraRecordingTime"))), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(record->property("text").toString().startsWith(QStringLiteral("Stop  00:0")), Wait);
    QVERIFY(!item(QStringLiteral("cameraPhotoButton"))->isEnabled());
    QVERIFY(!item(QStringLiteral("resolution720P"))->isEnabled());
    // Locked while the camera records: Back does not close the screen.
    close();
    QCOMPARE(topKey(), Screen);

    click(record);
    QTRY_COMPARE_WITH_TIMEOUT(toast->property("text").toString(), QStringLiteral("Video recording stopped."), Wait);
    QVERIFY(!m_camera->recording());
    QVERIFY(!isShown(item(QStringLiteral("cameraRecordingTime"))));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("fileCountLabel")),
                              QStringLiteral("Files on the card: %1").arg(files + 2), Wait);
    QCOMPARE(record->property("text").toString(), QStringLiteral("Record"));
}

// Filing into projects needs a project and a survey: the camera is not asked without them.
void tst_XWInspectionUserFlows::projectModeAsksForASurveyFirst()
{
    QVERIFY(connectToCamera());
    settings()->setWorkType(CSettings::WorkWithProjects);
    CApplication::instance()->appRuntimeData()->setCurrentProject(SurveyProjectPtr(), QString());
    const int files = m_camera->files().size();
    click(item(QStringLiteral("cameraPhotoButton")));
    QCOMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    QVERIFY2(boxText().startsWith(QStringLiteral("No project is open.")), qPrintable(boxText()));
    close();
    QCOMPARE(topKey(), Screen);
    QTest::qWait(500);
    QCOMPARE(m_camera->files().size(), files);
}

// The camera's alerts reach the user once: a full card, and a camera that is too hot.
void tst_XWInspectionUserFlows::cameraWarningsAreShown_data()
{
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("storageState");
    QTest::newRow("card full") << "1" << "The SD card of the camera is full." << "Full";
    QTest::newRow("too hot") << "2" << "The camera is too hot for further operation" << "Ready";
    QTest::newRow("no card") << "16" << "There is currently no SD card in the camera." << "No SD card";
}

void tst_XWInspectionUserFlows::cameraWarningsAreShown()
{
    QFETCH(QString, alert);
    QFETCH(QString, text);
    QFETCH(QString, storageState);
    QVERIFY(connectToCamera());
    QVERIFY(m_camera->setCameraValue(QStringLiteral("Camera.Menu.Alert"), alert));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    QVERIFY2(boxText().startsWith(text), qPrintable(boxText()));
    QCOMPARE(topScreen()->property("captionText").toString(), QStringLiteral("Warning"));
    saveInspectionScreenshot(QStringLiteral("XWInspectionScreen-warning-%1-2560x1600").arg(alert));
    close();
    QCOMPARE(topKey(), Screen);
    // (The card's state may follow the warning by a turn of the event loop.)
    QTRY_COMPARE_WITH_TIMEOUT(this->text(QStringLiteral("storageStateLabel")), storageState, Wait);
    const bool ready = storageState == QLatin1String("Ready");
    QTRY_COMPARE_WITH_TIMEOUT(item(QStringLiteral("cameraPhotoButton"))->isEnabled(), ready, Wait);
    QCOMPARE(item(QStringLiteral("cameraRecordButton"))->isEnabled(), ready);
    // Once only, while it lasts.
    QTest::qWait(1500);
    QCOMPARE(topKey(), Screen);
}

// A camera that is switched off, or stops answering, is not waited for: the screen goes and the
// start screen says why, and the camera can be connected again.
void tst_XWInspectionUserFlows::cameraLostLandsOnStartScreen_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("switched off") << "off";
    QTest::newRow("stops answering") << "hang";
}

void tst_XWInspectionUserFlows::cameraLostLandsOnStartScreen()
{
    QFETCH(QString, how);
    QVERIFY(connectToCamera());
    QSignalSpy errors(CUiEngine::instance(), &CUiEngine::applicationErrorOccurred);
    QList<int> states;
    QObject watch;
    connect(sessions(), &Ryn::Communication::CSessionManager::stateChanged, &watch,
            [&] { states << int(sessions()->state()); });
    if (how == QLatin1String("off"))
        m_camera.reset();
    else
        m_camera->setFault(CameraSimulator::FaultHang, hangForGood());

    QTRY_COMPARE_WITH_TIMEOUT(sessions()->state(), CT::ConnectionOffline, Wait);
    QVERIFY(states.contains(CT::ConnectionReestablishing));
    QTRY_VERIFY_WITH_TIMEOUT(!stackKeys().contains(Screen), 5000);
    QCOMPARE(stackKeys().join(QLatin1Char(' ')), QStringLiteral("StartScreen MessageBoxScreen"));
    QCOMPARE(errors.count(), 1);
    // The simulated WiFi stays in range: it is the camera that is gone, and the box says so.
    QVERIFY2(boxText().startsWith(QStringLiteral("The camera system stopped answering")), qPrintable(boxText()));
    saveInspectionScreenshot(QStringLiteral("XWInspectionScreen-camera-lost-") + how);
    close();
    QCOMPARE(stackKeys(), QStringList{QStringLiteral("StartScreen")});

    if (m_camera)
        m_camera->clearFaults();
    else
        QVERIFY(startCamera());
    QVERIFY(connectToCamera());
}

void tst_XWInspectionUserFlows::labelsFitInEveryLanguage_data()
{
    addScreenSizeRows();
}

// No label of the screen cut off or running out of its box, in any language, also where the
// control column has to be scrolled to it.
void tst_XWInspectionUserFlows::labelsFitInEveryLanguage()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QVERIFY(connectToCamera());
    QTRY_VERIFY_WITH_TIMEOUT(isShown(item(QStringLiteral("fileCountLabel"))), Wait);
    for (const QString &language : checkedLanguages()) {
        QVERIFY(setLanguage(language));
        QTest::qWait(200);
        const QStringList faults = layoutFaults(topScreen());
        if (picturedLanguage(language) || !faults.isEmpty())
            saveInspectionScreenshot(QStringLiteral("XWInspectionScreen-%1x%2-%3").arg(size.width()).arg(size.height()).arg(language));
        QVERIFY2(faults.isEmpty(), qPrintable(language + QLatin1Char(' ') + faults.join(QLatin1Char('\n'))));
    }
}

void tst_XWInspectionUserFlows::screenshots_data()
{
    addSizeAndRecordingRows();
}

void tst_XWInspectionUserFlows::screenshots()
{
    QFETCH(QSize, size);
    QFETCH(bool, recording);
    QVERIFY(resize(size));
    QVERIFY(connectToCamera());
    if (recording) {
        QQuickItem *record = item(QStringLiteral("cameraRecordButton"));
        QTRY_VERIFY_WITH_TIMEOUT(record->isEnabled(), Wait);
        click(record);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(item(QStringLiteral("cameraRecordingTime"))), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoStreamer()->state(), MultimediaTypes::StreamingRunning,
                                  Wait);
    }
    QTRY_VERIFY_WITH_TIMEOUT(isShown(item(QStringLiteral("fileCountLabel"))), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(text(QStringLiteral("remainingSpaceLabel")).contains(QStringLiteral(" GB (")), Wait);
    QTest::qWait(1500);
    saveInspectionScreenshot(QStringLiteral("XWInspectionScreen-%1x%2%3")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(recording ? QStringLiteral("-recording") : QString()));
    QStringList wrapped;
    collectWrappedButtonTexts(topScreen(), &wrapped);
    QVERIFY2(wrapped.isEmpty(), qPrintable(wrapped.join(QStringLiteral(", "))));

    // The space left on the card shows whole on one line, for the largest card too, between
    // buttons that stay touch-sized.
    QQuickItem *remaining = item(QStringLiteral("remainingSpaceLabel"));
    QVERIFY(isShown(remaining));
    const QString remainingText = remaining->property("text").toString();
    QVERIFY2(!remaining->property("truncated").toBool(), qPrintable(remainingText));
    QCOMPARE(remaining->property("lineCount").toInt(), 1);
    QVERIFY2(remaining->implicitWidth() <= remaining->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(remaining->implicitWidth()).arg(remaining->width())));
    const QString prefix = remainingText.left(remainingText.indexOf(QRegularExpression(QStringLiteral(" [\\d-]"))));
    const QString largest = CXWInspectionScreenController::remainingSpaceText(
        prefix, qint64(1023.99 * 1024 * 1024 * 1024), (99 * 3600 + 59 * 60) * 1000);
    const qreal largestWidth = QFontMetricsF(remaining->property("font").value<QFont>()).horizontalAdvance(largest);
    QVERIFY2(largestWidth <= remaining->width(),
             qPrintable(QStringLiteral("%1: %2 > %3").arg(largest).arg(largestWidth).arg(remaining->width())));
    const QRectF labelArea = remaining->mapRectToScene(QRectF(0, 0, remaining->width(), remaining->height()));
    const qreal touch = 96.0 * size.width() / 2560.0;
    for (const char *name :
         {"disconnectButton", "galleryButton", "cameraGalleryButton", "cameraPhotoButton", "cameraRecordButton"}) {
        QQuickItem *button = item(QString::fromLatin1(name));
        QVERIFY2(button && isShown(button), name);
        QVERIFY2(button->width() >= touch && button->height() >= touch, name);
        QVERIFY2(!button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).intersects(labelArea), name);
    }

    if (recording) {
        QQuickItem *stop = item(QStringLiteral("cameraRecordButton"));
        QTRY_VERIFY_WITH_TIMEOUT(stop->isEnabled() && stop->property("checked").toBool(), Wait);
        click(stop);
        QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::remoteMediaCapture()->captureState(),
                                  Ryn::RemoteMediaTypes::CaptureStopped, Wait);
    }
    QVERIFY(resize(QSize(2560, 1600)));
}

// What the suite needs before the application starts, in its temporary home.
static bool prepareSuite(const QString &home)
{
    if (!GvTest::provideFile("GV_WLAN_SIM", home + QStringLiteral("/wlan.json"), rillcamWlan()))
        return false;
    // A lost camera is given up within seconds, and a silent one noticed within a few. The camera
    // simulator answers on this GUI thread, which waits for each rendered frame: on a loaded machine
    // software rendering of 2560 x 1600 holds it for more than a second, which must not count as a
    // silent camera.
    useQuickSessionTiming(20000);
    Ryn::Communication::CXWConnectionTiming cameraTiming;
    cameraTiming.pollIntervalMs = 300;
    cameraTiming.requestTimeoutMs = 4000;
    Ryn::Communication::CXWConnectionController::setDefaultTiming(cameraTiming);
    QmlWarnings::install(QStringLiteral("qrc:/"));
    return true;
}

GV_APPLICATION_TEST_MAIN_PREPARED(tst_XWInspectionUserFlows, prepareSuite)

#include "tst_xwinspectionuserflows.moc"
