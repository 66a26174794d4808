// The inspection screens as a user meets them: the whole application on a virtual X display,
// simulated systems in WLAN range behind the peer map (the controller-board simulator and the
// RTSP test server in this process), connected from the start screen. Questions, link losses,
// the automatic pause, captures and the media bar, driven through the shell's screen manager and
// the mouse; the screens are rendered at 1280 x 800 and 2560 x 1600 into <build>/screenshots.

#include "application.h"
#include "applicationtesting.h"
#include "startscreencontroller.h"
#include "uiengine.h"
#include "videooverlaymanager.h"

#include "communication/peeraddress.h"
#include "communication/sessionmanager.h"
#include "families/vro/vroconnectioncontroller.h"
#include "messages/messagetables.h"
#include "controlboardsimulator.h"
#include "peerscoperig.h"
#include "encoderoverlay.h"
#include "frame/rynsystemslibrary.h"
#include "changesets.h"
#include "files/filesystemhelpers.h"
#include "media/mediadirectories.h"
#include "mediafacades/videorecorder.h"
#include "mediafacades/videostreamconfig.h"
#include "mediafacades/videostreamer.h"
#include "multimedia/encoderstreamconfiglogic.h"
#include "projectservice.h"
#include "rtsptestserver.h"
#include "runtime/appruntimedata.h"
#include "userflowwindow.h"
#include "inspectiontesting.h"
#include "settings/settings.h"
#include "smallvolumes.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

#include <memory>

using Ryn::CRynSystemsLibrary;
using Ryn::MultimediaTypes;
using CT = Ryn::CommunicationTypes;
using namespace GvTest::AppWindow;
using namespace InspectionTesting;

namespace {

constexpr int Wait = 30000;
// Empty when the suite runs in a mount namespace of its own, else why not.
QString g_privateMountsMissing;
const QString Peerscope = QStringLiteral("Peerscope_SN12345");
const QString Kestro = QStringLiteral("Kestro-0815");
const QString Burrowhelm = QStringLiteral("Burrowhelm_SN00042");
const QString Yqb2 = QStringLiteral("YQB_2.0 V01");

// The inspection screen of each simulated system.
QString screenKeyOf(const QString &networkName)
{
    if (networkName == Kestro)
        return QStringLiteral("KestroInspectionScreen");
    if (networkName == Burrowhelm)
        return QStringLiteral("BHInspectionScreen");
    return QStringLiteral("YQInspectionScreen");
}

// The shown items of a column in their order.
QList<QQuickItem *> shownChildren(QQuickItem *column)
{
    QList<QQuickItem *> shown;
    for (QQuickItem *child : column->childItems())
        if (child->isVisible())
            shown.append(child);
    return shown;
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()) + QLatin1Char(':') + QString::number(it.fileInfo().size()));
    files.sort();
    return files;
}

// The names of the settings' change signals in the order they come.
class SettingsChangeLog : public QObject
{
    Q_OBJECT

public:
    explicit SettingsChangeLog(QObject *settings)
    {
        const QMetaObject *meta = settings->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("changed()"));
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            if (meta->property(i).hasNotifySignal())
                connect(settings, meta->property(i).notifySignal(), this, slot);
    }
    QStringList names;

public slots:
    void changed() { names.append(QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name())); }
};

} // namespace

class tst_InspectionUserFlows : public QObject, private ApplicationWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void disconnectQuestionCanBeDeclined_data();
    void disconnectQuestionCanBeDeclined();
    void questionCoveredByAnErrorIsNoYes();
    void resolutionQuestionCanBeDeclined();
    void resolutionChangeFromTheScreen();
    void linkLossLandsOnStartScreen_data();
    void linkLossLandsOnStartScreen();
    void silentBoardIsNotOnline();
    void autoPause_data();
    void autoPause();
    void captureIsFiledOrExplained_data();
    void captureIsFiledOrExplained();
    void fullStorageSaysSo_data();
    void fullStorageSaysSo();
    void projectOnAPulledCardIsShownAwayAndComesBack();
    void lastProjectQuestionYesMakesWhatWasAsked_data();
    void lastProjectQuestionYesMakesWhatWasAsked();
    void mediaBarPausesAndResumes();
    void screenshots_data();
    void screenshots();
    void overlaySwitchedOffAndOn();
    void overlaySetupAppliesWithoutSaving();
    void overlaySetupClosedDiscardsTheEdits();
    void overlayLogoMustBeAPicture();
    void overlaySetupScreenshots_data();
    void overlaySetupScreenshots();
    void backAsksBeforeDisconnecting_data();
    void backAsksBeforeDisconnecting();
    void startScreenLeadsBackToTheConnection();
    void overlayLogoOnlyWithAPicture();
    void panelShowsWhatTheSystemHas_data();
    void panelShowsWhatTheSystemHas();

private:
    CAppRuntimeData *runtimeData() const { return CApplication::instance()->appRuntimeData(); }

    // Taps come at once, as a user's quick taps do: a double tap is two.
    void click(QQuickItem *item) { clickNow(item); }

    // Until the scene has been laid out and drawn anew (after a resize or a tab change).
    void settle() { QVERIFY(waitForFrame(Wait)); }
    QString boxText() const { return topScreen() ? topScreen()->property("text").toString() : QString(); }

    bool connectTo(const QString &networkName);
    // Connects anew to the network with the control board answering as that hardware.
    bool connectAs(const QString &networkName, const QString &hardwareId);
    // The board's answers to the overlay requests that did not succeed.
    QStringList failedOverlayCommands() const;
    bool openOverlaySetup();
    bool backToStartScreen();

    GvTest::PeerscopeRig m_peers;
    quint16 m_boardPort = 0;
    QString m_connectedTo;
};

void tst_InspectionUserFlows::initTestCase()
{
    QVERIFY(startScreenOnly());

    QString error;
    QVERIFY2(m_peers.start(&error), qPrintable(error));
    m_boardPort = m_peers.board->port();
    QTRY_VERIFY_WITH_TIMEOUT(startController() && startController()->inspectionSystemModel()->rowCount() >= 2, Wait);
    QVERIFY(resize(QSize(2560, 1600)));
}

bool tst_InspectionUserFlows::connectAs(const QString &networkName, const QString &hardwareId)
{
    if (!backToStartScreen())
        return false;
    m_peers.board->setHardwareId(hardwareId);
    m_connectedTo.clear();
    return connectTo(networkName);
}

QStringList tst_InspectionUserFlows::failedOverlayCommands() const
{
    QStringList failed;
    for (const QJsonValue &value : m_peers.encoders->requestLog()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("path")).toString() != QLatin1String("/api/1/videooverlay"))
            continue;
        const QJsonArray results = QJsonDocument::fromJson(entry.value(QStringLiteral("reply")).toString().toUtf8())
                                       .object()
                                       .value(QStringLiteral("results"))
                                       .toArray();
        for (const QJsonValue &result : results)
            if (result.toObject().value(QStringLiteral("result")).toInt() != 0)
                failed << entry.value(QStringLiteral("body")).toString().left(300) + QStringLiteral(" -> ")
                              + QString::fromUtf8(QJsonDocument(result.toObject()).toJson(QJsonDocument::Compact));
    }
    return failed;
}

void tst_InspectionUserFlows::init()
{
    settings()->setAutoPauseDelay(0);
    settings()->setWorkType(CSettings::WorkWithDefaultDirectories);
    settings()->setPhotoFileFormat(CSettings::PhotoFileFormatJPEG);
    settings()->setShowDistanceMeasurement(false);
}

void tst_InspectionUserFlows::cleanup()
{
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    if (CRynSystemsLibrary::videoRecorder()->state() != MultimediaTypes::RecordingStopped) {
        CRynSystemsLibrary::videoRecorder()->stop();
        QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingStopped,
                                  Wait);
    }
    // English and the YQB2 again, also after a test that failed in between.
    QVERIFY(setLanguage(QStringLiteral("en_US")));
    if (m_peers.board->hardwareId() != Yqb2) {
        QVERIFY(backToStartScreen());
        m_peers.board->setHardwareId(Yqb2);
        m_connectedTo.clear();
    }
    // The next test starts from the inspection screen it finds, or from the start screen.
    const int bottom = stackKeys().indexOf(QRegularExpression(QStringLiteral(".*InspectionScreen")));
    QVERIFY(closeScreensAbove(bottom < 0 ? 1 : bottom + 1));
    if (bottom < 0)
        QVERIFY(backToStartScreen());
}

void tst_InspectionUserFlows::cleanupTestCase()
{
    Ryn::Communication::CPeerAddress::clearPeerMap();
    m_peers.stop();
}

bool tst_InspectionUserFlows::connectTo(const QString &networkName)
{
    const QString key = screenKeyOf(networkName);
    // Still connected from the test before: its screen, fresh, serves as well.
    if (topKey() == key && sessions()->state() == CT::ConnectionOnline && m_connectedTo == networkName)
        return true;
    if (!backToStartScreen())
        return false;
    m_connectedTo = networkName;
    startController()->connectToSystem(networkName, false);
    if (!GvTest::waitUntil(
            [&] {
                return topKey() == key && sessions()->controlOnline()
                       && CRynSystemsLibrary::videoStreamer()->state() == MultimediaTypes::StreamingRunning;
            },
            Wait))
        return false;
    return waitForLivePicture(Wait);
}

bool tst_InspectionUserFlows::backToStartScreen()
{
    if (CRynSystemsLibrary::videoRecorder()->state() != MultimediaTypes::RecordingStopped)
        CRynSystemsLibrary::videoRecorder()->stop();
    if (sessions()->state() != CT::ConnectionOffline)
        sessions()->disconnectFromSystem(false);
    if (!GvTest::waitUntil([&] { return sessions()->state() == CT::ConnectionOffline; }, Wait))
        return false;
    // Boxes that tell why a connection ended stay over the start screen until read.
    if (!closeScreensAbove(1))
        return false;
    if (!m_peers.board->port() && !m_peers.board->listen(m_boardPort))
        return false;
    return topKey() == QLatin1String("StartScreen");
}

// A yes/no decision offers both: with remote shutdown there are three answers, without it two.
void tst_InspectionUserFlows::disconnectQuestionCanBeDeclined_data()
{
    QTest::addColumn<QString>("networkName");
    QTest::addColumn<QString>("layout");
    QTest::newRow("with remote shutdown") << Peerscope << "tripleCancel";
    QTest::newRow("without remote shutdown") << Kestro << "dual";
}

void tst_InspectionUserFlows::disconnectQuestionCanBeDeclined()
{
    QFETCH(QString, networkName);
    QFETCH(QString, layout);
    QVERIFY(connectTo(networkName));
    const QString inspectionKey = topKey();
    click(item(QStringLiteral("disconnectButton")));
    QCOMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    QCOMPARE(topScreen()->property("buttonLayout").toString(), layout);
    QVERIFY(isShown(item(QStringLiteral("leftButton"))));
    // The right button declines: the connection stays.
    click(item(QStringLiteral("rightButton")));
    QCOMPARE(topKey(), inspectionKey);
    QCOMPARE(sessions()->state(), CT::ConnectionOnline);
    QVERIFY(!m_peers.board->poweredOff());

    // Yes disconnects (and with remote shutdown shuts the system down).
    click(item(QStringLiteral("disconnectButton")));
    click(item(layout == QLatin1String("dual") ? QStringLiteral("leftButton") : QStringLiteral("centerButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("StartScreen"), Wait);
    QCOMPARE(depth(), 1);
    QVERIFY(!m_peers.board->poweredOff());
}

// An error box shown over "Disconnect from the system?" closes the question; that is no answer,
// so nothing is disconnected and nothing is shut down.
void tst_InspectionUserFlows::questionCoveredByAnErrorIsNoYes()
{
    QVERIFY(connectTo(Peerscope));
    QSignalSpy shutdown(m_peers.board.get(), &GvSim::ControlBoardSimulator::shutdownRequested);
    click(item(QStringLiteral("disconnectButton")));
    QCOMPARE(topScreen()->property("buttonLayout").toString(), QStringLiteral("tripleCancel"));
    emit CApplication::instance()->applicationErrorOccured(ApplicationTypes::MissingPermissionsError);
    QCOMPARE(stackKeys(), (QStringList{"StartScreen", "YQInspectionScreen", "MessageBoxScreen"}));
    QVERIFY(boxText().contains(QStringLiteral("permissions")));
    click(item(QStringLiteral("rightButton")));
    QCOMPARE(topKey(), QStringLiteral("YQInspectionScreen"));
    // Give a wrongly sent shutdown time to arrive.
    QVERIFY(!GvTest::waitUntil([&] { return !shutdown.isEmpty() || sessions()->state() != CT::ConnectionOnline; }, 1500));
    QVERIFY(!m_peers.board->poweredOff());
}

// Switching to 1080P asks, and No keeps the resolution.
void tst_InspectionUserFlows::resolutionQuestionCanBeDeclined()
{
    QVERIFY(connectTo(Peerscope));
    QQuickItem *view = item(QStringLiteral("inspectionView"));
    QVERIFY(view);
    QMetaObject::invokeMethod(view, "changeResolution", Q_ARG(QVariant, int(MultimediaTypes::VideoResolution1080P)));
    QCOMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    QCOMPARE(topScreen()->property("buttonLayout").toString(), QStringLiteral("dual"));
    QCOMPARE(item(QStringLiteral("rightButton"))->property("text").toString(), QStringLiteral("No"));
    click(item(QStringLiteral("rightButton")));
    QCOMPARE(topKey(), QStringLiteral("YQInspectionScreen"));
    QVERIFY(!CRynSystemsLibrary::videoStreamConfig()->configChangeInProgress());
}

// 1080P after a Yes, and back to 720P without a question: each time the board is written and the
// stream comes back.
void tst_InspectionUserFlows::resolutionChangeFromTheScreen()
{
    QVERIFY(connectTo(Peerscope));
    Ryn::Multimedia::CVideoStreamConfig *config = CRynSystemsLibrary::videoStreamConfig();
    QSignalSpy errors(config, &Ryn::Multimedia::CVideoStreamConfig::errorOccurred);
    QCOMPARE(config->activeResolution(), MultimediaTypes::VideoResolution720P);
    const auto boardMode = [this] {
        return m_peers.encoders->state().value(QStringLiteral("json")).toObject().value(QStringLiteral("mode")).toString();
    };
    QCOMPARE(boardMode(), QStringLiteral("720p@30fps"));

    settle();
    click(scrolledTo(item(QStringLiteral("resolution1080P"))));
    QCOMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    click(item(QStringLiteral("leftButton")));
    QCOMPARE(topKey(), QStringLiteral("YQInspectionScreen"));
    QTRY_VERIFY_WITH_TIMEOUT(!config->configChangeInProgress()
                                 && config->activeResolution() == MultimediaTypes::VideoResolution1080P,
                             Wait);
    QCOMPARE(boardMode(), QStringLiteral("1080p@30fps"));
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoStreamer()->state(), MultimediaTypes::StreamingRunning, Wait);
    QVERIFY(item(QStringLiteral("resolution1080P"))->property("checked").toBool());

    settle();
    click(scrolledTo(item(QStringLiteral("resolution720P"))));
    QCOMPARE(topKey(), QStringLiteral("YQInspectionScreen"));
    QTRY_VERIFY_WITH_TIMEOUT(!config->configChangeInProgress()
                                 && config->activeResolution() == MultimediaTypes::VideoResolution720P,
                             Wait);
    QCOMPARE(boardMode(), QStringLiteral("720p@30fps"));
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoStreamer()->state(), MultimediaTypes::StreamingRunning, Wait);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(sessions()->state(), CT::ConnectionOnline);
}

// However the link ends, and whatever covers the inspection screen then, the user lands on the
// start screen with the reason shown once, and can connect again.
void tst_InspectionUserFlows::linkLossLandsOnStartScreen_data()
{
    QTest::addColumn<QString>("cover");
    QTest::newRow("nothing open") << "";
    QTest::newRow("disconnect question open") << "question";
    QTest::newRow("information box open") << "info";
    QTest::newRow("recording") << "record";
}

void tst_InspectionUserFlows::linkLossLandsOnStartScreen()
{
    QFETCH(QString, cover);
    QVERIFY(connectTo(Peerscope));
    QSignalSpy errors(CUiEngine::instance(), &CUiEngine::applicationErrorOccurred);
    if (cover == QLatin1String("question")) {
        click(item(QStringLiteral("disconnectButton")));
        QCOMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    } else if (cover == QLatin1String("info")) {
        emit CApplication::instance()->applicationErrorOccured(ApplicationTypes::MissingPermissionsError);
        QCOMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
        errors.clear();
    } else if (cover == QLatin1String("record")) {
        click(item(QStringLiteral("recordButton")));
        QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingRunning, Wait);
    }

    m_peers.board->close();
    m_peers.board->dropConnections();
    QTRY_COMPARE_WITH_TIMEOUT(sessions()->state(), CT::ConnectionOffline, Wait);
    QTRY_VERIFY_WITH_TIMEOUT(!stackKeys().contains(QStringLiteral("YQInspectionScreen")), 5000);
    QCOMPARE(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingStopped);
    // The reason of the loss, once, over the start screen (after a box that was open before).
    QStringList expected{"StartScreen"};
    if (cover == QLatin1String("info"))
        expected << "MessageBoxScreen";
    for (int i = 0; i < errors.count(); ++i)
        expected << "MessageBoxScreen";
    QCOMPARE(stackKeys(), expected);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(boxText(), errors.first().first().toString());
    QVERIFY(isShown(topScreen()));
    saveInspectionScreenshot(QStringLiteral("link-lost-") + (cover.isEmpty() ? QStringLiteral("plain") : cover));
    click(item(QStringLiteral("rightButton")));
    if (cover == QLatin1String("info"))
        click(item(QStringLiteral("rightButton")));
    QCOMPARE(stackKeys(), QStringList{"StartScreen"});
    QVERIFY(isShown(topScreen()));

    QVERIFY(m_peers.board->listen(m_boardPort));
    QVERIFY(connectTo(Peerscope));
}

// A control board that stops answering while its WiFi stays up: the screen does not go on saying
// "Online" for a dead system; the link is re-established, and when the board does not come back,
// the user lands on the start screen with a message that names the system, not the WiFi.
void tst_InspectionUserFlows::silentBoardIsNotOnline()
{
    using Ryn::Communication::CVROConnectionController;
    // A fresh connection, whose controller takes the short answer limit.
    QVERIFY(backToStartScreen());
    if (sessions()->state() != CT::ConnectionOffline) {
        sessions()->disconnectFromSystem(false);
        QTRY_COMPARE_WITH_TIMEOUT(sessions()->state(), CT::ConnectionOffline, Wait);
    }
    const CVROConnectionController::Timing usual = CVROConnectionController::defaultTiming();
    CVROConnectionController::Timing quick = usual;
    quick.controlPollIntervalMs = 500;
    quick.answerLimitMs = 1500;
    CVROConnectionController::setDefaultTiming(quick);
    const auto restore = qScopeGuard([&] {
        CVROConnectionController::setDefaultTiming(usual);
        m_peers.board->setPaused(false);
    });
    QVERIFY(connectTo(Peerscope));
    QSignalSpy errors(CUiEngine::instance(), &CUiEngine::applicationErrorOccurred);

    // The screen's state label and its controls follow controlOnline.
    m_peers.board->setPaused(true);
    QTRY_VERIFY_WITH_TIMEOUT(!sessions()->controlOnline(), quick.answerLimitMs + 3000);
    QTRY_COMPARE_WITH_TIMEOUT(sessions()->state(), CT::ConnectionOffline, Wait);
    QTRY_VERIFY_WITH_TIMEOUT(!stackKeys().contains(screenKeyOf(Peerscope)), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, Wait);
    QCOMPARE(boxText(), communicationErrorMessage(CT::CommunicationErrorSystemNotAnswering));
    QVERIFY(boxText().endsWith(QStringLiteral("0x20008")));
    saveInspectionScreenshot(QStringLiteral("board-stopped-answering"));
    click(item(QStringLiteral("rightButton")));
    QCOMPARE(stackKeys(), QStringList{"StartScreen"});
}

// The pause after a while without a touch: never with a delay of 0 (whatever restarts it), only
// while the system is online, and any touch brings the screen back.
void tst_InspectionUserFlows::autoPause_data()
{
    QTest::addColumn<int>("delay");
    QTest::newRow("delay 0: off") << 0;
    QTest::newRow("delay 1 s") << 1;
}

void tst_InspectionUserFlows::autoPause()
{
    QFETCH(int, delay);
    settings()->setAutoPauseDelay(delay);
    QVERIFY(connectTo(Peerscope));
    QQuickItem *pause = item(QStringLiteral("autoPause"));
    QVERIFY(pause);
    auto *timer = pause->findChild<QObject *>(QStringLiteral("idleTimer"));
    QVERIFY(timer);
    QQuickItem *video = item(QStringLiteral("videoArea"));
    click(video);
    click(video);
    if (delay == 0) {
        QVERIFY(!timer->property("running").toBool());
        QVERIFY(!pause->property("paused").toBool());
        QVERIFY(CRynSystemsLibrary::videoStreamer()->videoOutputEnabled());
        return;
    }
    QVERIFY(timer->property("running").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(pause->property("paused").toBool(), 5000);
    QVERIFY(!CRynSystemsLibrary::videoStreamer()->videoOutputEnabled());
    saveInspectionScreenshot(QStringLiteral("auto-paused"));
    click(video);
    QVERIFY(!pause->property("paused").toBool());
    QVERIFY(CRynSystemsLibrary::videoStreamer()->videoOutputEnabled());
    QVERIFY(timer->property("running").toBool());
    // Switched off while it counts: it stops, and touches do not start it.
    settings()->setAutoPauseDelay(0);
    QVERIFY(!timer->property("running").toBool());
    click(video);
    QVERIFY(!timer->property("running").toBool());
}

// Photo and Record file where the work type says, or say what to choose first.
void tst_InspectionUserFlows::captureIsFiledOrExplained_data()
{
    QTest::addColumn<int>("workType");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("default folders: photo") << int(CSettings::WorkWithDefaultDirectories) << "photoButton" << QString();
    QTest::newRow("projects without a project: photo")
        << int(CSettings::WorkWithProjects) << "photoButton" << "No project is open.";
    QTest::newRow("projects without a project: record")
        << int(CSettings::WorkWithProjects) << "recordButton" << "No project is open.";
    QTest::newRow("custom folders not chosen: photo")
        << int(CSettings::WorkWithCustomDirectories) << "photoButton" << "choose the photo and video folders";
}

void tst_InspectionUserFlows::captureIsFiledOrExplained()
{
    QFETCH(int, workType);
    QFETCH(QString, button);
    QFETCH(QString, message);
    QVERIFY(connectTo(Peerscope));
    settings()->setWorkType(workType);
    settings()->setCustomPhotoFolder(QString());
    settings()->setCustomVideoFolder(QString());
    QDir(projectRootPath()).removeRecursively();
    runtimeData()->setLastPhotoFolder(QString());

    QQuickItem *toast = item(QStringLiteral("announcement"));
    QVERIFY(toast);
    // A double tap.
    QQuickItem *pressed = item(button);
    click(pressed);
    if (message.isEmpty())
        click(pressed);

    if (!message.isEmpty()) {
        QCOMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
        QVERIFY2(boxText().contains(message), qPrintable(boxText()));
        QCOMPARE(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingStopped);
        QVERIFY(!QDir(projectRootPath()).exists() || filesBelow(projectRootPath()).isEmpty());
        click(item(QStringLiteral("rightButton")));
        QCOMPARE(topKey(), QStringLiteral("YQInspectionScreen"));
        return;
    }
    QTRY_VERIFY2_WITH_TIMEOUT(toast->property("text").toString().startsWith(QStringLiteral("Saved photo to: ")),
                              qPrintable(topKey() + QLatin1Char(' ') + boxText() + QLatin1Char(' ')
                                         + toast->property("text").toString()),
                              Wait);
    // Each tap that took a photo left a whole one; none left an empty file.
    const QStringList files = filesBelow(projectRootPath());
    QVERIFY(!files.isEmpty() && files.size() <= 2);
    for (const QString &entry : files) {
        const QString file = projectRootPath() + entry.section(QLatin1Char(':'), 0, 0);
        QVERIFY2(file.endsWith(QStringLiteral(".jpg")) && QFileInfo(file).size() > 1000, qPrintable(entry));
    }
}

void tst_InspectionUserFlows::fullStorageSaysSo_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("filledFirst"); // a photo fits into what a recording fills
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("caption");
    QTest::newRow("recording, English") << "recordButton" << false << "en_US" << "the storage of the tablet is full"
                                        << "0x40004" << "Error";
    QTest::newRow("recording, German") << "recordButton" << false << "de_DE" << "der Speicher des Tablets voll ist"
                                       << "0x40004" << "Fehler";
    QTest::newRow("photo, English") << "photoButton" << true << "en_US"
                                    << "The photo was not saved because the storage of the tablet is full" << "0x10007"
                                    << "Error";
    QTest::newRow("photo, German") << "photoButton" << true << "de_DE" << "der Speicher des Tablets voll ist"
                                   << "0x10007" << "Fehler";
}

// A recording or a photo that does not fit on the storage says that it is full, with a code of its own,
// and neither that something unknown went wrong nor to try another file name; a photo leaves no file.
void tst_InspectionUserFlows::fullStorageSaysSo()
{
    QFETCH(QString, button);
    QFETCH(bool, filledFirst);
    QFETCH(QString, locale);
    QFETCH(QString, says);
    QFETCH(QString, code);
    QFETCH(QString, caption);
    if (!g_privateMountsMissing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no small volume can be made: ") + g_privateMountsMissing));
    QVERIFY(connectTo(Peerscope));
    const QString folder = QDir::homePath() + QStringLiteral("/Full storage/");
    QString error;
    QVERIFY2(GvTest::mountSmallVolume(folder, 192 * 1024, &error), qPrintable(error));
    const auto unmount = qScopeGuard([&] {
        GvTest::unmountVolume(folder, nullptr);
        settings()->setLocaleName(QStringLiteral("en_US"));
    });
    if (filledFirst) {
        // Filled up to the last block.
        QFile filler(folder + QStringLiteral("filler.bin"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        for (int i = 0; i < 1000 && filler.write(block) == block.size() && filler.flush(); ++i) {
        }
    }
    const QStringList before = filesBelow(folder);
    settings()->setLocaleName(locale);
    settings()->setWorkType(CSettings::WorkWithCustomDirectories);
    settings()->setCustomPhotoFolder(folder);
    settings()->setCustomVideoFolder(folder);

    click(item(button));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    QVERIFY2(boxText().contains(says), qPrintable(boxText()));
    QVERIFY2(boxText().endsWith(code), qPrintable(boxText()));
    QCOMPARE(item(QStringLiteral("captionBar"))->property("text").toString(), caption);
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingStopped, Wait);
    if (filledFirst)
        QCOMPARE(filesBelow(folder), before);
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        QVERIFY(resize(size));
        settle();
        saveInspectionScreenshot(QStringLiteral("StorageFull-%1-%2-%3x%4")
                                     .arg(button, locale).arg(size.width()).arg(size.height()));
    }
    click(item(QStringLiteral("rightButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("YQInspectionScreen"), Wait);
}

// The projects folder on a card, a survey open, the card pulled (renamed away): the survey bar shows
// the project as not available, Photo says that the projects folder is not available and makes
// nothing where it was; with the card back the project is shown as before and the photo is filed.
void tst_InspectionUserFlows::projectOnAPulledCardIsShownAwayAndComesBack()
{
    QVERIFY(connectTo(Peerscope));
    const QString card = QDir::homePath() + QStringLiteral("/Card/");
    const QString pulled = QDir::homePath() + QStringLiteral("/Card pulled/");
    const QString root = card + QStringLiteral("Projects/");
    QVERIFY(QDir().mkpath(root));
    CProjectService *service = CApplication::instance()->projectService();
    const auto leave = qScopeGuard([&] {
        if (!QFileInfo::exists(card))
            QDir().rename(pulled, card);
        runtimeData()->setCurrentSurvey(SurveyPtr());
        runtimeData()->setCurrentProject(SurveyProjectPtr(), QString());
        CApplication::instance()->mediaDirectories()->reset();
        settings()->setWorkType(CSettings::WorkWithDefaultDirectories);
    });
    settings()->setCustomProjectFolder(root);
    settings()->setWorkType(CSettings::WorkWithProjectsCustomRoot);
    QSignalSpy created(service, &CProjectService::projectCreated);
    service->createProject(QStringLiteral("Elm Road"), QStringLiteral("en_US"), ProjectTypes::DistanceUnitMetric, root);
    QVERIFY(created.wait(Wait));
    const SurveyProjectPtr project = created.first().at(2).value<SurveyProjectPtr>();
    const QString projectPath = created.first().at(1).toString();
    QVERIFY(project);
    auto changeSet = std::make_shared<CSurveyChangeSet>(project);
    const SurveyPtr survey = changeSet->createSurvey();
    QSignalSpy applied(service, &CProjectService::changeSetApplied);
    service->applyChangeSet(changeSet);
    QVERIFY(applied.wait(Wait));
    runtimeData()->setCurrentProject(project, projectPath);
    CApplication::instance()->mediaDirectories()->update();
    runtimeData()->setCurrentSurvey(survey);
    QQuickItem *label = item(QStringLiteral("projectLabel"));
    QVERIFY(label);
    QTRY_COMPARE(label->property("text").toString(), QStringLiteral("Project: Elm Road"));

    QVERIFY(QDir().rename(card, pulled));
    QTRY_COMPARE_WITH_TIMEOUT(label->property("text").toString(), QStringLiteral("Project: Elm Road (not available)"),
                              Wait);
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        QVERIFY(resize(size));
        for (const QString &language : checkedLanguages()) {
            QVERIFY(setLanguage(language));
            const QStringList faults = layoutFaults(topScreen());
            if (picturedLanguage(language) || !faults.isEmpty())
                saveInspectionScreenshot(QStringLiteral("ProjectNotAvailable-%1x%2-%3").arg(size.width()).arg(size.height()).arg(language));
            QVERIFY2(faults.isEmpty(), qPrintable(language + QLatin1Char(' ') + faults.join(QLatin1Char('\n'))));
        }
        QVERIFY(setLanguage(QStringLiteral("en_US")));
    }
    click(item(QStringLiteral("photoButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    QVERIFY2(boxText().startsWith(QStringLiteral("The projects folder is not available:\n") + root + QLatin1Char('\n')),
             qPrintable(boxText()));
    saveInspectionScreenshot(QStringLiteral("ProjectsFolderNotAvailable-photo"));
    click(item(QStringLiteral("rightButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("YQInspectionScreen"), Wait);
    QVERIFY(!QFileInfo::exists(card));

    QVERIFY(QDir().rename(pulled, card));
    QTRY_COMPARE_WITH_TIMEOUT(label->property("text").toString(), QStringLiteral("Project: Elm Road"), Wait);
    QQuickItem *toast = item(QStringLiteral("announcement"));
    click(item(QStringLiteral("photoButton")));
    QTRY_VERIFY_WITH_TIMEOUT(toast->property("text").toString().startsWith(QStringLiteral("Saved photo to: ")), Wait);
    QCOMPARE(filesBelow(projectPath + QStringLiteral("Photos/")).size(), 1);
}

void tst_InspectionUserFlows::lastProjectQuestionYesMakesWhatWasAsked_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<QString>("folder");
    QTest::newRow("photo") << "photoButton" << "Saved photo to: " << "Photos/";
    QTest::newRow("record") << "recordButton" << "Started video recording to: " << "Videos/";
}

// After a lost link the project is no longer open: Photo or Record asks whether to continue with the
// last project, and "Yes" opens it and makes the photo or recording that was asked for.
void tst_InspectionUserFlows::lastProjectQuestionYesMakesWhatWasAsked()
{
    QFETCH(QString, button);
    QFETCH(QString, announced);
    QFETCH(QString, folder);
    QVERIFY(connectTo(Peerscope));
    const QString root = QDir::homePath() + QStringLiteral("/Last projects/");
    QVERIFY(QDir(root).removeRecursively());
    QVERIFY(QDir().mkpath(root));
    CProjectService *service = CApplication::instance()->projectService();
    const auto leave = qScopeGuard([&] {
        runtimeData()->setCurrentSurvey(SurveyPtr());
        runtimeData()->setCurrentProject(SurveyProjectPtr(), QString());
        runtimeData()->setLastProject(QString(), QString());
        CApplication::instance()->mediaDirectories()->reset();
        settings()->setWorkType(CSettings::WorkWithDefaultDirectories);
    });
    settings()->setCustomProjectFolder(root);
    settings()->setWorkType(CSettings::WorkWithProjectsCustomRoot);
    QSignalSpy created(service, &CProjectService::projectCreated);
    service->createProject(QStringLiteral("Birch Lane"), QStringLiteral("en_US"), ProjectTypes::DistanceUnitMetric, root);
    QVERIFY(created.wait(Wait));
    const SurveyProjectPtr project = created.first().at(2).value<SurveyProjectPtr>();
    const QString projectPath = created.first().at(1).toString();
    QVERIFY(project);
    auto changeSet = std::make_shared<CSurveyChangeSet>(project);
    changeSet->createSurvey();
    QSignalSpy applied(service, &CProjectService::changeSetApplied);
    service->applyChangeSet(changeSet);
    QVERIFY(applied.wait(Wait));
    QSignalSpy closed(service, &CProjectService::projectClosed);
    service->closeProject(project);
    QVERIFY(closed.wait(Wait));
    // As the lost link left it: known as the last project, not open.
    runtimeData()->setLastProject(QStringLiteral("Birch Lane"), projectPath);
    QVERIFY(!runtimeData()->projectSelected());

    click(item(button));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    QVERIFY2(boxText().contains(QStringLiteral("Continue with the last project \"Birch Lane\"?")), qPrintable(boxText()));
    click(item(QStringLiteral("leftButton")));
    QQuickItem *toast = item(QStringLiteral("announcement"));
    QVERIFY(toast);
    QTRY_VERIFY2_WITH_TIMEOUT(toast->property("text").toString().startsWith(announced),
                              qPrintable(topKey() + QLatin1Char(' ') + boxText() + QLatin1Char(' ')
                                         + toast->property("text").toString()),
                              Wait);
    const QString fileName = toast->property("text").toString().mid(announced.size());
    QCOMPARE(topKey(), QStringLiteral("YQInspectionScreen"));
    QCOMPARE(item(QStringLiteral("projectLabel"))->property("text").toString(), QStringLiteral("Project: Birch Lane"));
    if (button == QLatin1String("recordButton")) {
        QCOMPARE(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingRunning);
        click(item(button));
        QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingStopped, Wait);
    }
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(projectPath + folder + fileName).size() > 1000, Wait);
    QFile xml(projectPath + QStringLiteral("project.xml"));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    QVERIFY(xml.readAll().contains(fileName.toUtf8()));
}

void tst_InspectionUserFlows::mediaBarPausesAndResumes()
{
    QVERIFY(connectTo(Peerscope));
    QQuickItem *record = item(QStringLiteral("recordButton"));
    QQuickItem *pauseButton = item(QStringLiteral("pauseButton"));
    QVERIFY(record && pauseButton);
    QVERIFY(!isShown(pauseButton));
    click(record);
    QTRY_VERIFY_WITH_TIMEOUT(isShown(pauseButton) && pauseButton->isEnabled(), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(record->property("text").toString().endsWith(QStringLiteral("00:01")), Wait);
    QCOMPARE(pauseButton->property("text").toString(), QStringLiteral("Pause"));
    // The screen is locked while it records: Back does not close it.
    close();
    QCOMPARE(topKey(), QStringLiteral("YQInspectionScreen"));

    click(pauseButton);
    QCOMPARE(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingPaused);
    QCOMPARE(pauseButton->property("text").toString(), QStringLiteral("Resume"));
    const QString shown = record->property("text").toString();
    const int duration = CRynSystemsLibrary::videoRecorder()->duration();
    QTRY_VERIFY_WITH_TIMEOUT(CRynSystemsLibrary::videoRecorder()->duration() > duration + 2100, Wait);
    QCOMPARE(record->property("text").toString(), shown);
    saveInspectionScreenshot(QStringLiteral("recording-paused-2560x1600"));

    click(pauseButton);
    QCOMPARE(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingRunning);
    QTRY_VERIFY_WITH_TIMEOUT(record->property("text").toString() != shown, Wait);
    click(record);
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingStopped, Wait);
    QVERIFY(!isShown(pauseButton));
}

// The screen at both reference sizes: control texts on one line, a distance scale to read.
void tst_InspectionUserFlows::screenshots_data()
{
    addSizeAndRecordingRows();
}

void tst_InspectionUserFlows::screenshots()
{
    QFETCH(QSize, size);
    QFETCH(bool, recording);
    QVERIFY(resize(size));
    settings()->setDistanceMeasurement(CSettings::DistanceMeasurementLaser);
    QVERIFY(connectTo(Peerscope));
    if (recording) {
        click(item(QStringLiteral("recordButton")));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(item(QStringLiteral("pauseButton"))), Wait);
    }
    QQuickItem *scale = item(QStringLiteral("distanceScale"));
    QVERIFY(scale);
    QTRY_VERIFY_WITH_TIMEOUT(isShown(scale), Wait);
    const double factor = qMin(size.width() / 2560.0, size.height() / 1600.0);
    // The scale takes its font from the new size once the window has laid itself out again.
    QTRY_VERIFY_WITH_TIMEOUT(scale->property("font").value<QFont>().pixelSize() >= qRound(32 * factor), Wait);
    QTest::qWait(500);
    saveInspectionScreenshot(QStringLiteral("YQInspectionScreen-%1x%2%3")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(recording ? QStringLiteral("-recording") : QString()));
    QStringList wrapped;
    collectWrappedButtonTexts(topScreen(), &wrapped);
    QVERIFY2(wrapped.isEmpty(), qPrintable(wrapped.join(QStringLiteral(", "))));

    click(item(QStringLiteral("disconnectButton")));
    QTest::qWait(200);
    saveInspectionScreenshot(QStringLiteral("disconnect-question-%1x%2").arg(size.width()).arg(size.height()));
    click(item(QStringLiteral("rightButton")));
    QVERIFY(resize(QSize(2560, 1600)));
}

bool tst_InspectionUserFlows::openOverlaySetup()
{
    if (!connectTo(Peerscope))
        return false;
    CVideoOverlayManager *overlay = CApplication::instance()->videoOverlayManager();
    if (!GvTest::waitUntil([&] { return overlay->videoOverlayAvailable(); }, Wait))
        return false;
    settle();
    QQuickItem *button = scrolledTo(item(QStringLiteral("overlaySetupButton")));
    if (!isShown(button))
        return false;
    settle();
    click(button);
    return topKey() == QLatin1String("OverlayConfigScreen");
}

// The overlay button switches the board's overlay off and on again.
void tst_InspectionUserFlows::overlaySwitchedOffAndOn()
{
    QVERIFY(connectTo(Peerscope));
    CVideoOverlayManager *overlay = CApplication::instance()->videoOverlayManager();
    QTRY_VERIFY_WITH_TIMEOUT(overlay->videoOverlayAvailable() && m_peers.encoders->overlay().isEnabled(), Wait);
    settle();
    QQuickItem *button = scrolledTo(item(QStringLiteral("overlayButton")));
    QVERIFY(isShown(button));
    QVERIFY(button->property("checked").toBool());
    settle();
    click(button);
    QTRY_VERIFY_WITH_TIMEOUT(!m_peers.encoders->overlay().isEnabled(), Wait);
    QVERIFY(!overlay->videoOverlayEnabled());
    QVERIFY(!button->property("checked").toBool());
    click(button);
    QTRY_VERIFY_WITH_TIMEOUT(m_peers.encoders->overlay().isEnabled(), Wait);
    QVERIFY(button->property("checked").toBool());
}

// Apply writes the edits to the settings in its order, has the board redraw, and stores nothing.
void tst_InspectionUserFlows::overlaySetupAppliesWithoutSaving()
{
    // Every value of the copy is flipped below; the first headline so comes on.
    settings()->setShowHeadline1Text(false);
    QVERIFY(openOverlaySetup());
    QVERIFY(CApplication::instance()->videoOverlayManager()->graphicsSupported());
    const QString logo = QDir::homePath() + QStringLiteral("/crew-logo.png");
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(logo));
    QSettings store(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
    const QStringList storedBefore = store.allKeys();

    // Through the screen: a tab, a colour and a date format.
    click(item(QStringLiteral("tab_2")));
    settle();
    click(findItem(item(QStringLiteral("textColor")), QStringLiteral("color_FF0000")));
    QCOMPARE(topScreen()->property("overlayTextColor").toString(), QStringLiteral("#FF0000"));
    click(item(QStringLiteral("tab_1")));
    settle();
    click(item(QStringLiteral("dateFormat_4")));
    QCOMPARE(topScreen()->property("dateFormatIndex").toInt(), 4);
    // Every other value of the copy differs from the settings too.
    for (const char *flag :
         {"showHeadline1Text", "showHeadline2Text", "showHeadline3Text", "showProjectName", "showSurveyName",
          "showDateTime", "showZoomFactor", "showLightIntensity", "showInclination", "showDistanceMeasurement",
          "showDistanceCounter", "showGeoCoordinates", "use24hTime", "showOverlayLogo"})
        QVERIFY(topScreen()->setProperty(flag, !settings()->property(flag).toBool()));
    topScreen()->setProperty("headline1Text", QStringLiteral("Elm Road crew"));
    topScreen()->setProperty("headline2Text", QStringLiteral("Second"));
    topScreen()->setProperty("headline3Text", QStringLiteral("Third"));
    topScreen()->setProperty("overlayBackgroundColor", QStringLiteral("#000080"));
    topScreen()->setProperty("coordinateFormat", settings()->coordinateFormat() == 3 ? 4 : 3);
    topScreen()->setProperty("textPlacement", 1 - int(settings()->textPlacement()));
    topScreen()->setProperty("textAlignment", 1 - int(settings()->textAlignment()));
    topScreen()->setProperty("logoPlacement", 1 - int(settings()->logoPlacement()));
    topScreen()->setProperty("logoAlignment", 1 - int(settings()->logoAlignment()));
    topScreen()->setProperty("overlayLogoFileName", logo);

    SettingsChangeLog log(settings());
    click(item(QStringLiteral("applyButton")));
    QCOMPARE(topKey(), QStringLiteral("YQInspectionScreen"));
    const QStringList order{
        "textPlacementChanged", "textAlignmentChanged", "logoPlacementChanged", "logoAlignmentChanged",
        "overlayTextColorChanged", "overlayBackgroundColorChanged", "headline1TextChanged", "headline2TextChanged",
        "headline3TextChanged", "showProjectNameChanged", "showSurveyNameChanged", "showDateTimeChanged",
        "showInclinationChanged", "showLightIntensityChanged", "showZoomFactorChanged", "showGeoCoordinatesChanged",
        "showDistanceMeasurementChanged", "showDistanceCounterChanged", "use24hTimeChanged", "dateFormatChanged",
        "coordinateFormatChanged", "showHeadline1TextChanged", "showHeadline2TextChanged",
        "showHeadline3TextChanged", "showOverlayLogoChanged", "overlayLogoFileNameChanged"};
    QCOMPARE(log.names, order);
    QCOMPARE(settings()->headline1Text(), QStringLiteral("Elm Road crew"));
    QCOMPARE(settings()->overlayTextColor(), QColor(0xFF, 0, 0));
    QCOMPARE(settings()->dateFormat(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(settings()->overlayLogoFileName(), logo);

    // The board shows the new headline; the store holds what it held.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const Gv::Simulators::EncoderOverlay::Text &text : m_peers.encoders->overlay().texts())
                if (text.visible && text.text == QLatin1String("Elm Road crew"))
                    return true;
            return false;
        }(),
        Wait);
    QCOMPARE(store.allKeys(), storedBefore);
    QVERIFY(!store.contains(QStringLiteral("Settings/Headline1")));
}

// Closing the screen any other way leaves the settings as they were.
void tst_InspectionUserFlows::overlaySetupClosedDiscardsTheEdits()
{
    QVERIFY(openOverlaySetup());
    const QString headline = settings()->headline1Text();
    const bool project = settings()->showProjectName();
    topScreen()->setProperty("headline1Text", QStringLiteral("Not applied"));
    click(findItem(item(QStringLiteral("showProjectName")), QStringLiteral("valueButton")));
    QCOMPARE(topScreen()->property("showProjectName").toBool(), !project);
    SettingsChangeLog log(settings());
    click(item(QStringLiteral("closeButton")));
    QCOMPARE(topKey(), QStringLiteral("YQInspectionScreen"));
    QCOMPARE(log.names, QStringList());
    QCOMPARE(settings()->headline1Text(), headline);
    QCOMPARE(settings()->showProjectName(), project);
}

// Without the file selection the logo's path is typed; only an existing JPEG or PNG file is taken.
void tst_InspectionUserFlows::overlayLogoMustBeAPicture()
{
    const QString notes = QDir::homePath() + QStringLiteral("/notes.txt");
    QVERIFY(GvTest::writeFile(notes, "not a picture"));
    const QString logo = QDir::homePath() + QStringLiteral("/Gullyvane logo.jpg");
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    QVERIFY(picture.save(logo));
    QVERIFY(openOverlaySetup());
    QQuickItem *screen = topScreen();
    const QString before = screen->property("overlayLogoFileName").toString();
    screen->setProperty("showOverlayLogo", true);
    click(item(QStringLiteral("tab_3")));
    settle();
    QQuickItem *row = item(QStringLiteral("logoFile"));
    for (const QString &path : QStringList{notes, QDir::homePath() + QStringLiteral("/missing.png"), logo}) {
        click(findItem(row, QStringLiteral("valueButton")));
        QCOMPARE(topKey(), QStringLiteral("FileSelectionScreen"));
        // A logo is a file that exists: there is nothing to put into a new folder.
        QVERIFY(!item(QStringLiteral("newFolderButton"))->isVisible());
        // Into the file's folder and onto the file, as taps on their rows would, then OK.
        const QFileInfo file(path);
        QMetaObject::invokeMethod(topScreen(), "open", Q_ARG(QVariant, QVariant(1)), Q_ARG(QVariant, QVariant(file.absolutePath())),
                                  Q_ARG(QVariant, QVariant(QString())));
        QMetaObject::invokeMethod(topScreen(), "open", Q_ARG(QVariant, QVariant(2)), Q_ARG(QVariant, QVariant(path)),
                                  Q_ARG(QVariant, QVariant(file.fileName())));
        QMetaObject::invokeMethod(topScreen(), "accept");
        if (path != logo) {
            QCOMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
            QVERIFY(boxText().contains(QStringLiteral("JPEG or PNG")));
            close();
            QCOMPARE(topScreen(), screen);
            QCOMPARE(screen->property("overlayLogoFileName").toString(), before);
        }
    }
    QCOMPARE(topScreen(), screen);
    QCOMPARE(screen->property("overlayLogoFileName").toString(), logo);
    QCOMPARE(row->property("value").toString(), QStringLiteral("Gullyvane logo.jpg"));
    click(item(QStringLiteral("closeButton")));
    QCOMPARE(settings()->overlayLogoFileName(), before);
}

void tst_InspectionUserFlows::overlaySetupScreenshots_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("2560x1600") << QSize(2560, 1600);
}

// Each tab at both sizes, with a system online whose overlay takes a logo.
void tst_InspectionUserFlows::overlaySetupScreenshots()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QVERIFY(openOverlaySetup());
    const QStringList tabs{"texts", "formats", "appearance", "logo"};
    for (int tab = 0; tab < tabs.size(); ++tab) {
        QQuickItem *button = item(QStringLiteral("tab_%1").arg(tab));
        QVERIFY(button && button->isEnabled());
        click(button);
        QCOMPARE(topScreen()->property("currentTab").toInt(), tab);
        QVERIFY(button->property("checked").toBool());
        settle();
        saveInspectionScreenshot(QStringLiteral("OverlayConfigScreen-%1-%2x%3").arg(tabs.at(tab)).arg(size.width()).arg(size.height()));
        QStringList wrapped;
        collectWrappedButtonTexts(topScreen(), &wrapped);
        QVERIFY2(wrapped.isEmpty(), qPrintable(wrapped.join(QStringLiteral(", "))));
        // Every label whole, in every language.
        for (const QString &language : checkedLanguages()) {
            QVERIFY(setLanguage(language));
            const QStringList faults = layoutFaults(topScreen());
            if (language != QLatin1String("en_US") && (picturedLanguage(language) || !faults.isEmpty()))
                saveInspectionScreenshot(QStringLiteral("OverlayConfigScreen-%1-%2x%3-%4")
                                             .arg(tabs.at(tab))
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(language));
            QVERIFY2(faults.isEmpty(), qPrintable(language + QLatin1Char(' ') + faults.join(QLatin1Char('\n'))));
        }
        QVERIFY(setLanguage(QStringLiteral("en_US")));
    }
    click(item(QStringLiteral("closeButton")));
    QVERIFY(resize(QSize(2560, 1600)));
}

// Back on a live inspection (the tablet's Back key or Alt+Left) asks as the Disconnect button
// does: declined, the screen and the connection stay; it never leaves a connection without its
// screen.
void tst_InspectionUserFlows::backAsksBeforeDisconnecting_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Back") << int(Qt::Key_Back) << int(Qt::NoModifier);
    QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
}

void tst_InspectionUserFlows::backAsksBeforeDisconnecting()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QVERIFY(connectTo(Peerscope));
    const auto back = [&] { QTest::keyClick(window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers)); };

    back();
    QCOMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    QCOMPARE(boxText(), QStringLiteral("Disconnect from the system?"));
    QCOMPARE(topScreen()->property("buttonLayout").toString(), QStringLiteral("tripleCancel"));
    click(item(QStringLiteral("rightButton")));
    QCOMPARE(stackKeys(), (QStringList{"StartScreen", "YQInspectionScreen"}));
    QCOMPARE(sessions()->state(), CT::ConnectionOnline);

    // Back on the question closes the question only.
    back();
    QCOMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    back();
    QCOMPARE(stackKeys(), (QStringList{"StartScreen", "YQInspectionScreen"}));
    QCOMPARE(sessions()->state(), CT::ConnectionOnline);

    // Nothing else closes the screen of a live connection either.
    close();
    QCOMPARE(topKey(), QStringLiteral("YQInspectionScreen"));

    // Yes disconnects, and the start screen is offline with its list usable.
    back();
    click(item(QStringLiteral("centerButton")));
    QTRY_COMPARE_WITH_TIMEOUT(stackKeys(), QStringList{"StartScreen"}, Wait);
    QTRY_COMPARE_WITH_TIMEOUT(sessions()->state(), CT::ConnectionOffline, Wait);
    QVERIFY(!m_peers.board->poweredOff());
    QVERIFY(!isShown(item(QStringLiteral("connectedPanel"))));
    QVERIFY(isShown(item(QStringLiteral("systemList"))));
}

// However the start screen comes to show while a system is connected, it offers the way back to
// the inspection and the disconnect, never buttons that only wait.
void tst_InspectionUserFlows::startScreenLeadsBackToTheConnection()
{
    QVERIFY(connectTo(Peerscope));
    const auto leaveInspection = [] {
        QMetaObject::invokeMethod(screenManager(), "dismiss", Q_ARG(QVariant, QVariant::fromValue(screenAt(1))));
    };
    leaveInspection();
    QCOMPARE(stackKeys(), QStringList{"StartScreen"});
    QCOMPARE(sessions()->state(), CT::ConnectionOnline);
    QQuickItem *panel = item(QStringLiteral("connectedPanel"));
    QVERIFY(panel);
    QVERIFY(isShown(panel));
    QVERIFY(!isShown(item(QStringLiteral("systemList"))));
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        QVERIFY(resize(size));
        for (const QString &language : checkedLanguages()) {
            QVERIFY(setLanguage(language));
            const QStringList faults = layoutFaults(topScreen());
            if (picturedLanguage(language) || !faults.isEmpty())
                saveInspectionScreenshot(QStringLiteral("StartScreen-connected-%1x%2-%3").arg(size.width()).arg(size.height()).arg(language));
            QVERIFY2(faults.isEmpty(), qPrintable(language + QLatin1Char(' ') + faults.join(QLatin1Char('\n'))));
        }
    }
    QVERIFY(setLanguage(QStringLiteral("en_US")));

    click(item(QStringLiteral("backToInspectionButton")));
    QCOMPARE(topKey(), QStringLiteral("YQInspectionScreen"));
    QVERIFY(waitForLivePicture(Wait));

    leaveInspection();
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));
    QVERIFY(item(QStringLiteral("disconnectButton"))->isEnabled());
    click(item(QStringLiteral("disconnectButton")));
    QTRY_COMPARE_WITH_TIMEOUT(sessions()->state(), CT::ConnectionOffline, Wait);
    QTRY_VERIFY(!isShown(panel));
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));
    QVERIFY(isShown(item(QStringLiteral("systemList"))));
    m_connectedTo.clear();
}

// With "Show logo" on and no logo file (the settings a new installation has), no picture goes to
// the board: it refuses an empty one. A logo file brings the logo; a file that is no picture hides
// it again, without a command the board refuses.
void tst_InspectionUserFlows::overlayLogoOnlyWithAPicture()
{
    QVERIFY(backToStartScreen());
    CVideoOverlayManager *overlay = CApplication::instance()->videoOverlayManager();
    settings()->setShowOverlayLogo(true);
    settings()->setOverlayLogoFileName(QString());
    settings()->setShowHeadline1Text(true);
    settings()->setHeadline1Text(QStringLiteral("Elm Road"));
    overlay->applySettings();
    m_peers.encoders->overlay().reset();
    m_peers.encoders->clearRequestLog();
    m_connectedTo.clear();
    QVERIFY(connectTo(Peerscope));
    const auto boardShows = [&](const QString &text) {
        for (const Gv::Simulators::EncoderOverlay::Text &shown : m_peers.encoders->overlay().texts())
            if (shown.visible && shown.text == text)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(boardShows(QStringLiteral("Elm Road")), Wait);
    QVERIFY2(failedOverlayCommands().isEmpty(), qPrintable(failedOverlayCommands().join(QLatin1Char('\n'))));
    QVERIFY(m_peers.encoders->overlay().images().isEmpty());

    const QString logo = QDir::homePath() + QStringLiteral("/logo-only-with-a-picture.png");
    QImage picture(40, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QVERIFY(picture.save(logo));
    settings()->setOverlayLogoFileName(logo);
    overlay->applySettings();
    QTRY_VERIFY_WITH_TIMEOUT(m_peers.encoders->overlay().images().size() == 1
                                 && m_peers.encoders->overlay().images().first().visible,
                             Wait);
    QCOMPARE(m_peers.encoders->overlay().images().first().width, 40);

    const QString notes = QDir::homePath() + QStringLiteral("/logo-notes.png");
    QVERIFY(GvTest::writeFile(notes, "not a picture"));
    settings()->setOverlayLogoFileName(notes);
    overlay->applySettings();
    QTRY_VERIFY_WITH_TIMEOUT(!m_peers.encoders->overlay().images().first().visible, Wait);
    QCOMPARE(m_peers.encoders->overlay().images().size(), 1);
    QVERIFY2(failedOverlayCommands().isEmpty(), qPrintable(failedOverlayCommands().join(QLatin1Char('\n'))));

    settings()->setOverlayLogoFileName(QString());
    overlay->applySettings();
}

// Each system's panel offers only what the system has: the overlay where it has one, the zoom
// row of the overlay only with a zoom, the resolution under a heading of its own. Every label
// whole at both sizes in English and German.
void tst_InspectionUserFlows::panelShowsWhatTheSystemHas_data()
{
    QTest::addColumn<QString>("networkName");
    QTest::addColumn<QString>("hardwareId");
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<bool>("zoom");
    QTest::newRow("Peerscope YQB2") << Peerscope << Yqb2 << true << true;
    QTest::newRow("Peerscope YQB") << Peerscope << QStringLiteral("YQB_1.0 V01") << true << true;
    QTest::newRow("Burrowhelm") << Burrowhelm << QStringLiteral("BRWHL_1.0 V01") << true << false;
    QTest::newRow("Kestro") << Kestro << QString() << false << false;
}

void tst_InspectionUserFlows::panelShowsWhatTheSystemHas()
{
    QFETCH(QString, networkName);
    QFETCH(QString, hardwareId);
    QFETCH(bool, overlay);
    QFETCH(bool, zoom);
    QVERIFY(connectAs(networkName, hardwareId.isEmpty() ? Yqb2 : hardwareId));
    const QString key = topKey();
    // The capabilities arrive after the connection: wait for the system's own panel.
    QQuickItem *column = item(QStringLiteral("controlColumn"));
    QVERIFY(column);
    CVideoOverlayManager *overlayManager = CApplication::instance()->videoOverlayManager();
    if (overlay)
        QTRY_VERIFY_WITH_TIMEOUT(overlayManager->videoOverlayAvailable(), Wait);
    else
        QVERIFY(!GvTest::waitUntil([&] { return overlayManager->videoOverlayAvailable(); }, 1500));
    settle();

    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        QVERIFY(resize(size));
        for (const QString &language : checkedLanguages()) {
            QVERIFY(setLanguage(language));
            QTest::qWait(200);
            const QString name = QStringLiteral("%1-%2-%3x%4-%5")
                                     .arg(key, QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')))
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(language);
            const QStringList faults = layoutFaults(topScreen());
            if (picturedLanguage(language) || !faults.isEmpty())
                saveInspectionScreenshot(name);
            QVERIFY2(faults.isEmpty(), qPrintable(language + QLatin1Char(' ') + faults.join(QLatin1Char('\n'))));
            if (!picturedLanguage(language))
                continue;
            // The end of the panel, as a finger scrolls to it.
            scrolledTo(item(QStringLiteral("overlaySetupButton")));
            settle();
            saveInspectionScreenshot(name + QStringLiteral("-panelEnd"));
            scrolledTo(item(QStringLiteral("systemStateButton")));
        }
    }
    QVERIFY(setLanguage(QStringLiteral("en_US")));

    for (const char *name : {"overlaySetupButton", "overlayButton", "overlayHeading"})
        QVERIFY2(isShown(item(QString::fromLatin1(name))) == overlay, name);
    // The resolution has its own heading right above it.
    QQuickItem *resolution = item(QStringLiteral("resolution720P"))->parentItem();
    if (isShown(resolution)) {
        const QList<QQuickItem *> shown = shownChildren(resolution->parentItem());
        const int at = shown.indexOf(resolution);
        QVERIFY(at > 0);
        QCOMPARE(shown.at(at - 1)->property("text").toString(), QStringLiteral("Video resolution"));
    }

    // The overlay's zoom row only for a system with a zoom (the screen opened by name where the
    // panel offers no way to it).
    if (overlay) {
        QQuickItem *button = scrolledTo(item(QStringLiteral("overlaySetupButton")));
        settle();
        click(button);
    } else {
        show(QStringLiteral("OverlayConfigScreen"));
    }
    QCOMPARE(topKey(), QStringLiteral("OverlayConfigScreen"));
    settle();
    QCOMPARE(item(QStringLiteral("showZoomFactor"))->isEnabled(), zoom);
    close();
    QCOMPARE(topKey(), key);
}

// What the suite needs before the application starts, in its temporary home.
static bool prepareSuite(const QString &home)
{
    // Before any thread exists: a full storage is a small volume of the suite's own.
    GvTest::enterPrivateMountNamespace(&g_privateMountsMissing);
    // The Peerscope and the Kestro of the inspection suites, and a Burrowhelm.
    QByteArray wlan = wlanScript();
    const int last = wlan.lastIndexOf('}', wlan.lastIndexOf(']', wlan.lastIndexOf(']') - 1));
    wlan.insert(last + 1, R"(,
        { "ssid": "Burrowhelm_SN00042", "authentication": "WPAPSK", "cipher": "TKIP", "rssi": -70, "joinDelayMs": 50,
          "key": "58206913" })");
    if (!GvTest::provideFile("GV_WLAN_SIM", home + QStringLiteral("/wlan.json"), wlan))
        return false;
    // A lost link is given up after 2.5 s instead of 10 s.
    useQuickSessionTiming(20000);
    // The stream restarts half a second after the board took a new configuration.
    Ryn::Multimedia::CEncoderStreamConfigTiming boardTiming;
    boardTiming.restartDelayMs = 500;
    Ryn::Multimedia::CEncoderStreamConfigLogic::setDefaultTiming(boardTiming);
    QmlWarnings::install(QStringLiteral("qrc:/"));
    return true;
}

GV_APPLICATION_TEST_MAIN_PREPARED(tst_InspectionUserFlows, prepareSuite)

#include "tst_inspectionuserflows.moc"
