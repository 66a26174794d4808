// The application object's whole start-up, the root window it loads and the way out, in one
// process (one application object per process). Any Qt warning or QML error fails the test.

#include "application.h"
#include "applicationwindow.h"
#include "uiengine.h"
#include "videooverlaymanager.h"

#include "drawingtemplateservice.h"
#include "thumbnailmanager.h"
#include "videoplayer.h"

#include "communication/sessionmanager.h"
#include "frame/rynsystemslibrary.h"
#include "files/filesystemhelpers.h"
#include "simulatedpowerbackend.h"
#include "logger.h"
#include "mp4recordingrepair.h"
#include "multimedia/unfinishedrecordings.h"
#include "power/powermanager.h"
#include "projectservice.h"
#include "queltowebapi.h"
#include "runtime/appruntimedata.h"
#include "services/serviceregistry.h"
#include "settings/settings.h"
#include "testsupport.h"
#include "translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopedPointer>
#include <QSettings>
#include <QtTest>

namespace {

using namespace GvTest::AppWindow;

QString unfinishedRecordingPath()
{
    return homePath() + QStringLiteral("recordings/cut.mp4");
}

QString resourcePathOf(const QString &url)
{
    return QLatin1Char(':') + QUrl(url).path();
}

QObject *createQml(QQmlEngine *engine, const QByteArray &source, QString *errors = nullptr)
{
    QQmlComponent component(engine);
    component.setData(source, QUrl());
    if (errors)
        *errors = component.errorString();
    return component.isReady() ? component.create() : nullptr;
}

} // namespace

class tst_Application : public QObject
{
    Q_OBJECT

public:
    explicit tst_Application(CApplication *application)
        : m_app(application)
    {
    }

private slots:
    void initTestCase();
    void startUpCreatesServicesOnce();
    void startUpLeavesWhatLaterScreensNeed();
    void registryHoldsTheServices();
    void previousProjectsFolderIsTakenOver();
    void logGoesToProjectsRoot();
    void freshStartShowsInitialSetup();
    void contextSingleton();
    void registeredTypes_data();
    void registeredTypes();
    void applicationErrorsBecomeMessages();
    void localeFollowsSettings();
    void startScreenControllerListsSystemsInQml();
    void sleepFollowsTheSession();
    void sleepWaitsForThePlayingVideo();
    void thumbnailsOfStampedPhotosAreDropped();
    void unfinishedRecordingIsRepairedAtStartUp();
    void terminateSavesOnlyWhenAsked();
    void noWarnings();

private:
    CApplication *m_app;
};

// The test runner installs its own handler; ours goes in front of it, as it did before the run.
void tst_Application::initTestCase()
{
    GvTest::recordWarnings();
}

void tst_Application::startUpCreatesServicesOnce()
{
    QCOMPARE(CApplication::instance(), m_app);
    QCOMPARE(m_app->applicationVersion(), QStringLiteral("v1.6.13"));
    QVERIFY(m_app->settings());
    QVERIFY(m_app->appRuntimeData());
    QVERIFY(m_app->mediaDirectories());
    QVERIFY(m_app->powerManager());
    QVERIFY(m_app->geoPositionSourceManager());
    QVERIFY(m_app->videoOverlayManager());
    QVERIFY(m_app->projectService());
    QVERIFY(m_app->webApi());
    QCOMPARE(m_app->webApi()->loginStatus(), Quelto::Web::QueltoWebApi::LoginStatus::LoginStatusLoggedOut);
    QVERIFY(CUiEngine::instance());

    // The scheduled run of the start-up finds it done and creates nothing anew.
    CSettings *settings = m_app->settings();
    CProjectService *projects = m_app->projectService();
    Quelto::Web::QueltoWebApi *webApi = m_app->webApi();
    m_app->delayedInit();
    QCOMPARE(m_app->settings(), settings);
    QCOMPARE(m_app->projectService(), projects);
    QCOMPARE(m_app->webApi(), webApi);

    QTRY_VERIFY(pageStack());
}

// What only a later screen or the first secure request needs stays out of the start: OpenSSL, the
// video player's playback plug-in, and the image format plug-ins (with Qt's SVG and widgets) that
// decoding the thumbnails' placeholder pictures brought.
void tst_Application::startUpLeavesWhatLaterScreensNeed()
{
    QTRY_VERIFY(pageStack());
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : {"/libssl.so", "/libcrypto.so", "/gstreamer-1.0/libgstplayback.so", "/imageformats/"})
        QVERIFY2(!mapped.contains(library), library);
}

// Every part of the program finds the application's own services in the registry.
void tst_Application::registryHoldsTheServices()
{
    for (const CServiceRegistry &services : {CServiceRegistry::current(), CUiEngine::instance()->services()}) {
        QCOMPARE(services.settings, m_app->settings());
        QCOMPARE(services.appRuntimeData, m_app->appRuntimeData());
        QCOMPARE(services.mediaDirectories, m_app->mediaDirectories());
        QCOMPARE(services.powerManager, m_app->powerManager());
        QCOMPARE(services.geoPositionSourceManager, m_app->geoPositionSourceManager());
        QCOMPARE(services.videoOverlayManager, m_app->videoOverlayManager());
        QCOMPARE(services.projectService, m_app->projectService());
        QCOMPARE(services.drawingTemplateService, m_app->drawingTemplateService());
        QVERIFY(services.drawingTemplateService);
        QCOMPARE(services.videoPlayer, m_app->videoPlayer());
        QVERIFY(services.videoPlayer);
        QCOMPARE(services.updateService, m_app->updateService());
        QVERIFY(services.updateService);
        QVERIFY(bool(services.terminate));
    }
}

void tst_Application::previousProjectsFolderIsTakenOver()
{
    QVERIFY(QFile::exists(projectRootPath() + QStringLiteral("from-previous-edition.txt")));
    QVERIFY(!QDir(homePath() + QStringLiteral("Peerscope-Projects")).exists());
    QVERIFY(QDir(drawingTemplatesPath()).exists());
}

void tst_Application::logGoesToProjectsRoot()
{
    QCOMPARE(Quelto::Logging::CLogger::outputFileName(), projectRootPath() + QStringLiteral("Gullyvane.log"));
    QFile log(projectRootPath() + QStringLiteral("Gullyvane.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.contains("[GullyvaneApplication] Starting application (v1.6.13)..."));
    // GV_DEBUG_QRC is "True" here: the embedded resources are listed, the root window among them.
    QTRY_VERIFY(pageStack());
    log.seek(0);
    QVERIFY(log.readAll().contains("[GullyvaneApplication] :/ui/qml/main.qml"));
}

void tst_Application::freshStartShowsInitialSetup()
{
    QVERIFY(m_app->settings()->freshStart());
    // The setup is seen first, then the warning.
    QTRY_COMPARE(stackKeys(), (QStringList{"StartScreen", "InitialWarningScreen", "InitialSetupScreen"}));
}

void tst_Application::contextSingleton()
{
    QQmlEngine *engine = CUiEngine::instance()->qmlEngine();
    QScopedPointer<QObject> object(createQml(engine, "import QtQuick 2.15\nimport Gullyvane.Application 1.0\n"
                                                     "QtObject {\n"
                                                     "  property var engine: Context.uiEngine\n"
                                                     "  property var settings: Context.settings\n"
                                                     "  property var projects: Context.projectService\n"
                                                     "  property var updates: Context.updateService\n"
                                                     "  property bool updatesOn: Context.updateService.serviceAvailable\n"
                                                     "  property var overlay: videoOverlayManager\n"
                                                     "}\n"));
    QVERIFY(object);
    QCOMPARE(object->property("engine").value<QObject *>(), CUiEngine::instance());
    QCOMPARE(object->property("settings").value<QObject *>(), m_app->settings());
    QCOMPARE(object->property("projects").value<QObject *>(), m_app->projectService());
    // Without a deployment's update server the service is there but off.
    QVERIFY(m_app->updateService());
    QCOMPARE(object->property("updates").value<QObject *>(), m_app->updateService());
    QVERIFY(!object->property("updatesOn").toBool());
    QCOMPARE(object->property("overlay").value<QObject *>(), m_app->videoOverlayManager());
}

void tst_Application::registeredTypes_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("creatable");
    QTest::addColumn<int>("value");

    QTest::newRow("StartScreenController")
        << QByteArray("import ScreenControllers 1.0\nStartScreenController {\n"
                      "  property int value: connectionMode + (mediaImportSupported ? 10 : 0) }")
        << true << 10;
    QTest::newRow("CommunicationTypes") << QByteArray("import QtQuick 2.15\nimport Communication 1.0\n"
                                                      "QtObject { property int value: CommunicationTypes.ConnectionOnline }")
                                        << true << 2;
    QTest::newRow("CommunicationTypes instance") << QByteArray("import Communication 1.0\nCommunicationTypes {}")
                                                 << false << 0;
    QTest::newRow("MultimediaTypes") << QByteArray("import QtQuick 2.15\nimport Multimedia 1.0\n"
                                                   "QtObject { property int value: MultimediaTypes.ImageOutputFormatJPEG }")
                                     << true << 2;
    QTest::newRow("RemoteMediaTypes") << QByteArray("import QtQuick 2.15\nimport Multimedia 1.0\n"
                                                    "QtObject { property int value: RemoteMediaTypes.CaptureRunning }")
                                      << true << 2;
    QTest::newRow("SystemTypes instance") << QByteArray("import SystemControl 1.0\nSystemTypes {}") << false << 0;
    QTest::newRow("CustomControls") << QByteArray("import QtQuick 2.15\nimport CustomControls 1.0\n"
                                                  "QtObject { property int value: CustomControls.CornerTypeBottomCenter }")
                                    << true << 2;
    QTest::newRow("Settings instance") << QByteArray("import Application 1.0\nSettings {}") << false << 0;
    QTest::newRow("GalleryTypes") << QByteArray("import QtQuick 2.15\nimport Gullyvane.Models 1.0\n"
                                                "QtObject { property int value: GalleryTypes.ItemTypeVideoFile }")
                                  << true << 4;
    QTest::newRow("GalleryTypes instance") << QByteArray("import Gullyvane.Models 1.0\nGalleryTypes {}") << false << 0;
    QTest::newRow("SurveyGalleryScreenController")
        << QByteArray("import ScreenControllers 1.0\nSurveyGalleryScreenController {\n"
                      "  property int value: currentSurveyIndex }")
        << true << -1;
    QTest::newRow("MediaViewScreenController")
        << QByteArray("import ScreenControllers 1.0\nMediaViewScreenController { property int value: currentMediaIndex }")
        << true << -1;
    QTest::newRow("SimpleGalleryScreenController")
        << QByteArray("import ScreenControllers 1.0\nSimpleGalleryScreenController { property int value: selectionCount }")
        << true << 0;
    QTest::newRow("videoPlayer") << QByteArray("import QtQuick 2.15\nQtObject { property int value: videoPlayer.state }")
                                 << true << 0;
    // The update screen is not offered where updates are off, so its controller is not there either.
    QTest::newRow("UpdateScreenController while updates are off")
        << QByteArray("import ScreenControllers 1.0\nUpdateScreenController {}") << false << 0;
}

void tst_Application::registeredTypes()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, creatable);
    QFETCH(int, value);

    QString errors;
    QScopedPointer<QObject> object(createQml(CUiEngine::instance()->qmlEngine(), source, &errors));
    QCOMPARE(bool(object), creatable);
    if (creatable)
        QCOMPARE(object->property("value").toInt(), value);
    else
        QVERIFY(!errors.isEmpty());
}

void tst_Application::applicationErrorsBecomeMessages()
{
    QSignalSpy spy(CUiEngine::instance(), &CUiEngine::applicationErrorOccurred);
    emit m_app->applicationErrorOccured(ApplicationTypes::MissingPermissionsError);
    QCOMPARE(spy.count(), 1);
    const QString message = spy.at(0).at(0).toString();
    QVERIFY(!message.isEmpty());
    QTRY_COMPARE(stackKeys().last(), QStringLiteral("MessageBoxScreen"));
    QCOMPARE(screenAt(depth() - 1)->property("text").toString(), message);
}

void tst_Application::localeFollowsSettings()
{
    Quelto::Translation::CTranslator *translator = CUiEngine::instance()->translator();
    QVERIFY(translator->localeIds().size() >= 2);
    const QString before = m_app->settings()->localeName();
    m_app->settings()->setLocaleName(QStringLiteral("de_DE"));
    QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
    QCOMPARE(translator->currentLocaleId(), QStringLiteral("DEU_D"));
    m_app->settings()->setLocaleName(before);
    QCOMPARE(QLocale().name(), QLocale(before).name());
}

void tst_Application::startScreenControllerListsSystemsInQml()
{
    QScopedPointer<QObject> object(createQml(CUiEngine::instance()->qmlEngine(),
                                             "import QtQuick 2.15\nimport ScreenControllers 1.0\n"
                                             "Item {\n"
                                             "  property alias count: list.count\n"
                                             "  property string names: ''\n"
                                             "  StartScreenController { id: controller }\n"
                                             "  Repeater {\n"
                                             "    id: list\n"
                                             "    model: controller.inspectionSystemModel\n"
                                             "    Item { Component.onCompleted: names += modelData_NetworkName + ';' }\n"
                                             "  }\n"
                                             "}\n"));
    QVERIFY(object);
    QTRY_COMPARE_WITH_TIMEOUT(object->property("count").toInt(), 4, 20000);
    QVERIFY(object->property("names").toString().contains(QStringLiteral("Kestro-0815;")));
}

void tst_Application::sleepFollowsTheSession()
{
    using Ryn::CommunicationTypes;
    auto *power = qobject_cast<CLinuxPowerManager *>(m_app->powerManager());
    QVERIFY(power);
    auto *backend = dynamic_cast<Gv::Power::CSimulatedPowerBackend *>(power->backend());
    QVERIFY(backend);
    // Until a session changes state the system's own rule applies.
    QCOMPARE(backend->keepAwakeCalls(), 0);

    Ryn::Communication::CSessionManager *sessions = Ryn::CRynSystemsLibrary::sessionManager();
    QVERIFY(sessions);
    QVERIFY(GvTest::waitUntil([&] { return sessions->availableSystems().size() == 4; }, 20000));
    sessions->connectToSystem(QStringLiteral("Kestro-0815"), false);
    QVERIFY(GvTest::waitUntil([&] { return sessions->state() != CommunicationTypes::ConnectionOffline; }, 20000));
    QVERIFY(backend->isKeepingAwake());

    // A camera thumbnail from this session; a local one beside it.
    CThumbnailManager *thumbnails = CUiEngine::instance()->thumbnailManager();
    const QString camera = QStringLiteral("http://192.72.1.1/SD/DCIM/A.JPG");
    const QString local = QUrl::fromLocalFile(QStringLiteral("/photos/local.jpg")).toString();
    thumbnails->onThumbnailReady(camera, QImage(8, 8, QImage::Format_RGB32));
    thumbnails->onThumbnailReady(local, QImage(8, 8, QImage::Format_RGB32));

    sessions->disconnectFromSystem(false);
    QVERIFY(GvTest::waitUntil([&] { return sessions->state() == CommunicationTypes::ConnectionOffline; }, 20000));
    QVERIFY(!backend->isKeepingAwake());
    QVERIFY(!thumbnails->isCached(camera));
    QVERIFY(thumbnails->isCached(local));
}

void tst_Application::sleepWaitsForThePlayingVideo()
{
    auto *power = qobject_cast<CLinuxPowerManager *>(m_app->powerManager());
    auto *backend = power ? dynamic_cast<Gv::Power::CSimulatedPowerBackend *>(power->backend()) : nullptr;
    QVERIFY(backend);
    CVideoPlayer *player = m_app->videoPlayer();
    player->setState(Ryn::MultimediaTypes::PlaybackRunning);
    QVERIFY(backend->isKeepingAwake());
    player->setState(Ryn::MultimediaTypes::PlaybackPaused);
    QVERIFY(!backend->isKeepingAwake());
    player->setState(Ryn::MultimediaTypes::PlaybackStopped);
}

// The gallery shows a stamped photo anew: after a successful application, and as far as a failed
// one wrote photos.
void tst_Application::thumbnailsOfStampedPhotosAreDropped()
{
    CThumbnailManager *thumbnails = CUiEngine::instance()->thumbnailManager();
    QVERIFY(thumbnails);
    QVERIFY(CUiEngine::instance()->qmlEngine()->imageProvider(QStringLiteral("Thumbnail")));
    const QString first = QStringLiteral("/photos/first.jpg");
    const QString second = QStringLiteral("/photos/second.jpg");
    const QString firstUrl = QUrl::fromLocalFile(first).toString();
    const QString secondUrl = QUrl::fromLocalFile(second).toString();
    thumbnails->onThumbnailReady(firstUrl, QImage(8, 8, QImage::Format_RGB32));
    thumbnails->onThumbnailReady(secondUrl, QImage(8, 8, QImage::Format_RGB32));
    CDrawingTemplateService *templates = m_app->drawingTemplateService();

    emit templates->templateApplied(1, nullptr, {first, second}, {first, second},
                                    DrawingTemplateTypes::DrawingTemplateErrorApplication);
    QVERIFY(thumbnails->isCached(firstUrl) && thumbnails->isCached(secondUrl));
    emit templates->photosWritten(1, {first});
    QVERIFY(!thumbnails->isCached(firstUrl));
    QVERIFY(thumbnails->isCached(secondUrl));
    emit templates->templateApplied(2, nullptr, {second}, {second}, DrawingTemplateTypes::DrawingTemplateErrorNone);
    QVERIFY(!thumbnails->isCached(secondUrl));
}

// A recording the last run left unfinished (the program was killed) is repaired at start-up: its
// mark is gone and its index tells the length its fragments hold.
void tst_Application::unfinishedRecordingIsRepairedAtStartUp()
{
    using Ryn::Multimedia::CMP4RecordingRepair;
    const QDir marks(Ryn::Multimedia::CUnfinishedRecordings::defaultMarkDirectory());
    QVERIFY(marks.exists());
    QVERIFY(marks.entryList({QStringLiteral("*.mark")}, QDir::Files).isEmpty());
    QFile recording(unfinishedRecordingPath());
    QVERIFY(recording.open(QIODevice::ReadWrite));
    CMP4RecordingRepair check(recording);
    QCOMPARE(check.run(), CMP4RecordingRepair::NothingToRepair);
    // The index's fragment and the two whole ones after it, half a second each.
    QCOMPARE(check.durationMs(), qint64(1500));
}

void tst_Application::terminateSavesOnlyWhenAsked()
{
    QSettings store(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
    store.remove(QStringLiteral("Settings"));
    store.sync();

    QTimer::singleShot(0, m_app, [this]() { m_app->terminate(false); });
    QCOMPARE(m_app->exec(), 0);
    store.sync();
    QVERIFY(!store.contains(QStringLiteral("Settings/Version")));

    QTimer::singleShot(0, m_app, [this]() { m_app->terminate(true); });
    QCOMPARE(m_app->exec(), 0);
    store.sync();
    QCOMPARE(store.value(QStringLiteral("Settings/Version")).toInt(), 1);
}

void tst_Application::noWarnings()
{
    QTest::qWait(50);
    const QStringList warnings = GvTest::recordedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    GvTest::recordWarnings();

    // A first start: an empty home folder of its own but for the previous edition's projects folder.
    GvTest::TemporaryHome home;
    if (!home.isValid())
        qFatal("No temporary home folder");
    const QString previous = homePath() + QStringLiteral("Peerscope-Projects");
    QDir().mkpath(previous);
    GvTest::writeFile(previous + QStringLiteral("/from-previous-edition.txt"), "project");

    CApplication application(argc, argv);
    // A recording the last run could not finish, cut in its last fragment, and the mark it left.
    QDir().mkpath(QFileInfo(unfinishedRecordingPath()).absolutePath());
    if (!QFile::copy(QStringLiteral(GV_CUT_RECORDING), unfinishedRecordingPath()) ||
        !QFile::setPermissions(unfinishedRecordingPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        Ryn::Multimedia::CUnfinishedRecordings::writeMark(Ryn::Multimedia::CUnfinishedRecordings::defaultMarkDirectory(),
                                                          unfinishedRecordingPath())
            .isEmpty())
        qFatal("No unfinished recording");
    application.delayedInit();

    // Screens the root window shows whose features are not built yet are stood in for, so that it
    // loads whole; a built screen takes its own place.
    QQmlEngine *engine = CUiEngine::instance()->qmlEngine();
    QQmlComponent tableComponent(engine, QUrl(QStringLiteral("qrc:/applicationtest/ScreenTable.qml")));
    QScopedPointer<QObject> table(tableComponent.create());
    if (!table)
        qFatal("%s", qPrintable(tableComponent.errorString()));
    for (const QString &key : {QStringLiteral("InitialSetupScreen")}) {
        QVariant url;
        QMetaObject::invokeMethod(table.data(), "get", Q_RETURN_ARG(QVariant, url), Q_ARG(QVariant, key));
        if (url.toString().isEmpty() || !QFile::exists(resourcePathOf(url.toString())))
            QMetaObject::invokeMethod(table.data(), "register", Q_ARG(QVariant, key),
                                      Q_ARG(QVariant, QStringLiteral("qrc:/applicationtest/StandInScreen.qml")));
    }

    tst_Application test(&application);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
