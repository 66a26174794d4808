// The camera gallery and the download screen in the whole application on a virtual X display:
// a Rillcam of the simulated WLAN, the camera simulator in this process behind the peer map, a
// project whose survey holds the names of two of the camera's files. From the Rillcam screen to
// the camera's files (with their thumbnails from the camera), the files of the project selected
// and downloaded into the survey's folders while the download screen shows the progress, then
// marked as on the tablet; the live video rests while the gallery is open. A camera file opened
// full size (a photo fetched from the camera, a video played from it), downloaded from there and
// deleted; the view and the gallery close when the camera goes away. A download that replaces a
// file on the tablet where the user agreed, with the offer of a drawing template afterwards; the
// survey gallery fetching a photo that is only on the camera. Pictures of the screens at the
// reference size and half of it go to <build>/screenshots; no screen may print a QML warning.

#include "applicationwindow.h"
#include "gallerytesting.h"
#include "uiengine.h"

#include "application.h"
#include "camerasimulator.h"
#include "drawingobjects.h"
#include "drawingtemplate.h"
#include "drawingtemplateservice.h"
#include "communication/peeraddress.h"
#include "communication/sessionmanager.h"
#include "frame/rynsystemslibrary.h"
#include "mediafacades/videostreamer.h"
#include "mediadownloadhandler.h"
#include "mediaviewscreencontroller.h"
#include "projectservice.h"
#include "projectxml.h"
#include "remotegalleryscreencontroller.h"
#include "remotemedia/remotemediastorage.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"
#include "startscreencontroller.h"
#include "surveygalleryscreencontroller.h"
#include "videoplayer.h"

#include <QScopeGuard>
#include <QtTest>

#include <algorithm>

using namespace GvTest::AppWindow;
using Gv::Simulators::CameraSimulator;
using Ryn::CRynSystemsLibrary;

namespace {

constexpr int Wait = 30000;
const QString Rillcam = QStringLiteral("vexa+_SN54321");
const QString TemplateName = QStringLiteral("Joint marks");

QStringList s_warnings;
QtMessageHandler s_previousHandler = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("qrc:/")))
        s_warnings.append(message);
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

bool isShown(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0.0)
            return false;
    }
    return true;
}

} // namespace

class tst_CameraGalleryScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void galleryFromTheRillcamScreen_data();
    void galleryFromTheRillcamScreen();
    void downloadIntoTheSurvey_data();
    void downloadIntoTheSurvey();
    void cameraFileFullSize_data();
    void cameraFileFullSize();
    void downloadFromTheMediaView();
    void filesLeftOutAreNamed();
    void deleteFromTheMediaView();
    void photoThatDoesNotComeIsTold();
    void downloadReplacingAFileOnTheTablet();
    void surveyGalleryFetchesAFileOnlyOnTheCamera_data();
    void surveyGalleryFetchesAFileOnlyOnTheCamera();
    void keptBothIsToldBeforeTheTemplateQuestion();
    void cameraGoneClosesTheMediaView();
    void noWarnings();
    void cleanupTestCase();

private:
    bool connectToCamera();
    bool openGallery();
    bool openSurveyGallery();
    // A drawing template to offer after a download, and its removal.
    bool addTemplate();
    bool removeTemplate();
    QByteArray cameraFileData(const QString &name) const;
    // Picks the entry of that text on the item selection screen on top.
    bool pickItem(const QString &text);
    bool waitForThumbnails();
    void clickItem(const QString &name);
    // Taps the camera file of that name in the gallery; true once its media view shows it.
    bool openCameraFile(const QString &name);
    // Taps the camera file of that name in the gallery while selecting; true once its selection
    // changed.
    bool tapCameraFile(const QString &name);
    int cameraFileState(const QString &name);

    std::unique_ptr<CameraSimulator> m_camera;
    QString m_projectPath;
    SurveyProjectPtr m_project;
};

void tst_CameraGalleryScreens::initTestCase()
{
    s_previousHandler = qInstallMessageHandler(recordWarnings);
    QVERIFY(startScreenOnly());
    CApplication *app = CApplication::instance();

    CameraSimulator::Options options;
    options.rtsp = true;
    options.photos = 5;
    options.videos = 2;
    options.media.photo = QSize(1280, 720);
    options.media.minimumFileBytes = 3000000;
    options.media.videoRotation = 90;
    // Long enough to be pictured while it plays.
    options.media.videoSeconds = 4;
    m_camera = std::make_unique<CameraSimulator>(options);
    QString error;
    QVERIFY2(m_camera->start(&error), qPrintable(error));
    QVERIFY(Ryn::Communication::CPeerAddress::setPeerMap(m_camera->peerMap()));

    // The survey holds two of the camera's files, as the Rillcam screen files them.
    m_projectPath = QDir::homePath() + QStringLiteral("/Gullyvane-Projects/Elm Road/");
    QVERIFY(QDir().mkpath(m_projectPath + QStringLiteral("Photos")));
    QVERIFY(QDir().mkpath(m_projectPath + QStringLiteral("Videos")));
    const SurveyProjectPtr written = GalleryTesting::project(
        QStringLiteral("Elm Road"), {GalleryTesting::survey(QStringLiteral("MH12"), {QStringLiteral("IMG_0002.JPG")},
                                                            {QStringLiteral("VID_0006.MP4")}, QStringLiteral("J. Doe"),
                                                            QDateTime::currentDateTime())});
    QVERIFY(CProjectXmlWriter().write(written, m_projectPath + QStringLiteral("project.xml")));
    CProjectService *projects = app->projectService();
    QSignalSpy loaded(projects, &CProjectService::projectLoaded);
    const uint task = projects->loadProject(m_projectPath);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(loaded.first().at(0).toUInt(), task);
    m_project = loaded.first().at(2).value<SurveyProjectPtr>();
    QVERIFY(m_project);
    app->settings()->setWorkType(CSettings::WorkWithProjects);
    app->appRuntimeData()->setCurrentProject(m_project, m_projectPath);
    app->appRuntimeData()->setCurrentSurvey(m_project->surveys().first());
    app->appRuntimeData()->setPhotoDirectory(m_projectPath + QStringLiteral("Photos/"));
    app->appRuntimeData()->setVideoDirectory(m_projectPath + QStringLiteral("Videos/"));
}

void tst_CameraGalleryScreens::cleanupTestCase()
{
    if (CRynSystemsLibrary::sessionManager()->state() != Ryn::CommunicationTypes::ConnectionOffline)
        CRynSystemsLibrary::sessionManager()->disconnectFromSystem(false);
    GvTest::waitUntil([] { return CRynSystemsLibrary::sessionManager()->state() == Ryn::CommunicationTypes::ConnectionOffline; },
                      Wait);
    startScreenOnly(QSize(2560, 1600));
    CApplication::instance()->appRuntimeData()->setCurrentProject(SurveyProjectPtr(), QString());
    m_camera.reset();
    Ryn::Communication::CPeerAddress::clearPeerMap();
    qInstallMessageHandler(s_previousHandler);
}

void tst_CameraGalleryScreens::clickItem(const QString &name)
{
    QQuickItem *target = item(name);
    QVERIFY2(target, qPrintable(name));
    QVERIFY2(isShown(target), qPrintable(name));
    QVERIFY2(target->isEnabled(), qPrintable(name));
    click(target);
}

bool tst_CameraGalleryScreens::connectToCamera()
{
    if (topKey() == QLatin1String("XWInspectionScreen") && CRynSystemsLibrary::sessionManager()->controlOnline())
        return true;
    QQuickItem *start = pageStack() ? pageStack()->findChild<QQuickItem *>(QStringLiteral("StartScreen")) : nullptr;
    if (!start)
        start = topScreen();
    auto *controller = start ? start->findChild<CStartScreenController *>() : nullptr;
    if (!controller)
        return false;
    if (!GvTest::waitUntil([&] { return controller->inspectionSystemModel()->rowCount() >= 1; }, Wait))
        return false;
    controller->connectToSystem(Rillcam, false);
    return GvTest::waitUntil(
        [&] {
            return topKey() == QLatin1String("XWInspectionScreen") && CRynSystemsLibrary::sessionManager()->controlOnline()
                   && CRynSystemsLibrary::videoStreamer()->state() == Ryn::MultimediaTypes::StreamingRunning;
        },
        Wait);
}

bool tst_CameraGalleryScreens::openGallery()
{
    // From the Rillcam screen, whatever an earlier test left open.
    while (topKey() != QLatin1String("XWInspectionScreen") && topKey() != QLatin1String("StartScreen")) {
        const QString before = topKey();
        QMetaObject::invokeMethod(screenManager(), "close");
        if (!GvTest::waitUntil([&] { return topKey() != before; }, Wait))
            return false;
    }
    if (!connectToCamera())
        return false;
    QQuickItem *button = item(QStringLiteral("cameraGalleryButton"));
    if (!button || !GvTest::waitUntil([&] { return button->isEnabled(); }, Wait))
        return false;
    // A screen that was covered while the window changed size lays its rows out with its next frame.
    QSignalSpy frames(window(), &QQuickWindow::frameSwapped);
    window()->update();
    if (!frames.wait(Wait))
        return false;
    if (!QRect(QPoint(0, 0), window()->size()).contains(centreOf(button)))
        return false;
    click(button);
    CRemoteGalleryScreenController *controller = nullptr;
    const bool listed = GvTest::waitUntil(
        [&] {
            controller = topScreen() ? topScreen()->findChild<CRemoteGalleryScreenController *>() : nullptr;
            return topKey() == QLatin1String("RemoteGalleryScreen") && controller
                   && controller->provider()->files().size() == m_camera->files().size()
                   && CRynSystemsLibrary::remoteMediaStorage()->fileListState()
                          == Ryn::RemoteMediaTypes::FileListStateReady;
        },
        Wait);
    if (!listed)
        qInfo("camera gallery without the camera's list: %s on top, %d of %d files, list state %d", qPrintable(topKey()),
              controller ? int(controller->provider()->files().size()) : -1, int(m_camera->files().size()),
              int(CRynSystemsLibrary::remoteMediaStorage()->fileListState()));
    return listed;
}

bool tst_CameraGalleryScreens::openSurveyGallery()
{
    while (topKey() != QLatin1String("XWInspectionScreen") && topKey() != QLatin1String("StartScreen")) {
        const QString before = topKey();
        QMetaObject::invokeMethod(screenManager(), "close");
        if (!GvTest::waitUntil([&] { return topKey() != before; }, Wait))
            return false;
    }
    if (!connectToCamera())
        return false;
    QQuickItem *button = item(QStringLiteral("galleryButton"));
    if (!button || !GvTest::waitUntil([&] { return button->isVisible() && button->isEnabled(); }, Wait))
        return false;
    click(button);
    return GvTest::waitUntil(
        [&] {
            return topKey() == QLatin1String("SurveyGalleryScreen")
                   && CRynSystemsLibrary::remoteMediaStorage()->fileListState() == Ryn::RemoteMediaTypes::FileListStateReady;
        },
        Wait);
}

bool tst_CameraGalleryScreens::addTemplate()
{
    CDrawingTemplateService *templates = CApplication::instance()->drawingTemplateService();
    if (!templates || !GvTest::waitUntil([&] { return templates->templateListReady(); }, Wait))
        return false;
    templates->saveTemplate(std::make_shared<CDrawingTemplate>(
        TemplateName, QVector<DrawingObjectPtr>{makeDrawingObject(CDrawingObject::Rectangle, 1, 100, 100, 400, 300, 0,
                                                                  QColor(255, 255, 0, 200), Qt::red, 12)}));
    return GvTest::waitUntil([&] { return templates->templateList().contains(TemplateName); }, Wait);
}

bool tst_CameraGalleryScreens::removeTemplate()
{
    CDrawingTemplateService *templates = CApplication::instance()->drawingTemplateService();
    if (!templates)
        return false;
    templates->deleteTemplate(TemplateName);
    return GvTest::waitUntil([&] { return !templates->templateList().contains(TemplateName); }, Wait);
}

QByteArray tst_CameraGalleryScreens::cameraFileData(const QString &name) const
{
    for (const CameraSimulator::FileInfo &file : m_camera->files()) {
        if (file.name == name)
            return m_camera->fileData(file.path);
    }
    return QByteArray();
}

bool tst_CameraGalleryScreens::pickItem(const QString &text)
{
    QQuickItem *list = item(QStringLiteral("itemList"));
    if (topKey() != QLatin1String("ItemSelectionScreen") || !list)
        return false;
    const int index = topScreen()->property("items").toStringList().indexOf(text);
    if (index < 0)
        return false;
    // Its row, made once the list has its size and shows that row.
    QQuickItem *chosen = nullptr;
    const bool found = GvTest::waitUntil(
        [&] {
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 2 /* Contain */));
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, chosen), Q_ARG(int, index));
            return chosen != nullptr;
        },
        Wait);
    if (!found || chosen->property("text").toString() != text)
        return false;
    click(chosen);
    return true;
}

static QByteArray fileData(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every thumbnail shown has arrived from the camera.
bool tst_CameraGalleryScreens::waitForThumbnails()
{
    return GvTest::waitUntil(
        [&] {
            for (int row = 0; row < 4; ++row) {
                QQuickItem *cell = item(QStringLiteral("mediaItem_0_%1").arg(row));
                QQuickItem *image = cell ? GvTest::findItem(cell, QStringLiteral("thumbnailImage")) : nullptr;
                if (!image || image->property("status").toInt() != 1 /* Image.Ready */)
                    return false;
            }
            // And drawn: the first picture shows more than its frame's colour.
            QQuickItem *image = GvTest::findItem(item(QStringLiteral("mediaItem_0_1")), QStringLiteral("thumbnailImage"));
            const QRect area = image->mapRectToScene(QRectF(0, 0, image->width(), image->height())).toAlignedRect();
            const QImage picture = grab();
            QSet<QRgb> colours;
            for (int y = area.top() + 4; y < area.bottom() - 4; y += 9)
                for (int x = area.left() + 4; x < area.right() - 4; x += 9)
                    colours.insert(picture.pixel(x, y) & 0xF0F0F0u);
            return colours.size() >= 3;
        },
        Wait);
}

// The camera gallery on top and the index of the camera's file of that name in its table; -1 for none.
static int cameraFileIndex(CRemoteGalleryScreenController **gallery, const QString &name)
{
    *gallery = topScreen() ? topScreen()->findChild<CRemoteGalleryScreenController *>() : nullptr;
    if (!*gallery)
        return -1;
    const QVector<Ryn::Multimedia::CRemoteFileInfo> files = (*gallery)->provider()->files();
    for (int i = 0; i < files.size(); ++i) {
        if (files.at(i).fileName() == name)
            return i;
    }
    return -1;
}

// The gallery's cell of the camera's file of that name, scrolled into view; null when there is none.
static QQuickItem *cameraFileCell(const QString &name, CRemoteGalleryScreenController **gallery, int *index)
{
    *index = cameraFileIndex(gallery, name);
    if (*index < 0 || topKey() != QLatin1String("RemoteGalleryScreen"))
        return nullptr;
    const RemoteGalleryDataProviderPtr files = (*gallery)->provider();
    QQuickItem *cell = item(
        QStringLiteral("mediaItem_%1_%2").arg(files->sectionOfFile().at(*index)).arg(files->rowOfFile().at(*index)));
    QQuickItem *list = item(QStringLiteral("sectionList"));
    if (cell && list) {
        const QPointF inList = cell->mapToItem(list, QPointF(0, 0));
        if (inList.y() < 0 || inList.y() + cell->height() > list->height())
            list->setProperty("contentY", list->property("contentY").toReal() + inList.y());
    }
    return cell && isShown(cell) ? cell : nullptr;
}

bool tst_CameraGalleryScreens::openCameraFile(const QString &name)
{
    CRemoteGalleryScreenController *gallery = nullptr;
    int i = -1;
    QQuickItem *cell = cameraFileCell(name, &gallery, &i);
    if (!cell)
        return false;
    click(cell);
    return GvTest::waitUntil(
        [&] {
            auto *view = topScreen()->findChild<CMediaViewScreenController *>();
            return topKey() == QLatin1String("RemoteMediaViewScreen") && view && view->fileUrl().fileName() == name;
        },
        Wait);
}

bool tst_CameraGalleryScreens::tapCameraFile(const QString &name)
{
    CRemoteGalleryScreenController *gallery = nullptr;
    int i = -1;
    QQuickItem *cell = cameraFileCell(name, &gallery, &i);
    if (!cell)
        return false;
    const QString url = gallery->provider()->files().at(i).fileUrl();
    const bool before = gallery->provider()->selectedFileUrls().contains(url);
    click(cell);
    return GvTest::waitUntil([&] { return gallery->provider()->selectedFileUrls().contains(url) != before; }, Wait);
}

int tst_CameraGalleryScreens::cameraFileState(const QString &name)
{
    CRemoteGalleryScreenController *gallery = nullptr;
    const int i = cameraFileIndex(&gallery, name);
    return i < 0 ? -1 : gallery->provider()->fileStates().value(i, -1);
}

void tst_CameraGalleryScreens::galleryFromTheRillcamScreen_data()
{
    addScreenSizeRows();
}

void tst_CameraGalleryScreens::galleryFromTheRillcamScreen()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QVERIFY(openGallery());
    // The live video rests while the camera's files are browsed.
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoStreamer()->state(), Ryn::MultimediaTypes::StreamingPaused, Wait);
    QVERIFY(waitForThumbnails());
    QQuickItem *name = GvTest::findItem(item(QStringLiteral("section_0")), QStringLiteral("sectionName"));
    QVERIFY(name);
    QVERIFY(!name->property("text").toString().isEmpty());
    QCOMPARE(GvTest::findItem(item(QStringLiteral("mediaItem_0_1")), QStringLiteral("fileName"))->property("text").toString(),
             QStringLiteral("IMG_0002.JPG"));
    // Selecting: the project's files.
    clickItem(QStringLiteral("selectFilesButton"));
    clickItem(QStringLiteral("selectProjectButton"));
    auto *controller = topScreen()->findChild<CRemoteGalleryScreenController *>();
    QTRY_COMPARE(controller->selectionCount(), 2);
    QVERIFY(isShown(item(QStringLiteral("downloadFilesButton"))));
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("RemoteGalleryScreen-selecting"));
    clickItem(QStringLiteral("selectFilesButton"));
    QCOMPARE(controller->selectionCount(), 0);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("RemoteGalleryScreen"));
}

void tst_CameraGalleryScreens::downloadIntoTheSurvey_data()
{
    addScreenSizeRows();
}

void tst_CameraGalleryScreens::downloadIntoTheSurvey()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QFile::remove(m_projectPath + QStringLiteral("Photos/IMG_0002.JPG"));
    QFile::remove(m_projectPath + QStringLiteral("Videos/VID_0006.MP4"));
    QVERIFY(openGallery());
    QVERIFY(waitForThumbnails());
    auto *controller = topScreen()->findChild<CRemoteGalleryScreenController *>();
    clickItem(QStringLiteral("selectFilesButton"));
    clickItem(QStringLiteral("selectProjectButton"));
    QTRY_COMPARE(controller->selectionCount(), 2);

    // Slow enough to be seen on its way, also while its texts are checked in every language.
    CameraSimulator::FaultSwitch slow;
    slow.on = true;
    slow.value = QStringLiteral("65536/40");
    m_camera->setFault(CameraSimulator::FaultSlowBody, slow);
    clickItem(QStringLiteral("downloadFilesButton"));
    QTRY_VERIFY2_WITH_TIMEOUT(topKey() == QLatin1String("MediaDownloadScreen"),
                              qPrintable(topKey() + QStringLiteral(": ") + topScreen()->property("text").toString()), Wait);
    QQuickItem *overall = item(QStringLiteral("overallProgressBar"));
    QVERIFY(overall);
    QTRY_VERIFY_WITH_TIMEOUT(overall->property("value").toInt() >= 20, Wait);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("estimatedTimeRemaining"))->property("text").toString()
                                 != QLatin1String("Not available"),
                             Wait);
    const QString current = item(QStringLiteral("currentFile"))->property("text").toString();
    QVERIFY2(current == QLatin1String("IMG_0002.JPG") || current == QLatin1String("VID_0006.MP4"), qPrintable(current));
    // While it runs it can be cancelled from beside the close button.
    QVERIFY(isShown(item(QStringLiteral("cancelTransferButton"))));
    QVERIFY(item(QStringLiteral("cancelTransferButton"))->isEnabled());
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("MediaDownloadScreen"));
    m_camera->clearFaults();

    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    QCOMPARE(topScreen()->property("text").toString(), QStringLiteral("Download finished."));
    QMetaObject::invokeMethod(screenManager(), "close");
    // The program's own drawing templates are offered for the downloaded photo (one photo, one
    // video: the question speaks of one); declined here.
    QTRY_VERIFY_WITH_TIMEOUT(topKey() == QLatin1String("MessageBoxScreen")
                                 && topScreen()->property("text").toString()
                                        == QLatin1String("Would you like to apply a drawing template to the downloaded photo?"),
                             Wait);
    clickItem(QStringLiteral("rightButton"));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteGalleryScreen"), Wait);
    QVERIFY(QFileInfo::exists(m_projectPath + QStringLiteral("Photos/IMG_0002.JPG")));
    QVERIFY(QFileInfo::exists(m_projectPath + QStringLiteral("Videos/VID_0006.MP4")));
    QTRY_COMPARE(controller->provider()->fileStates().count(int(GalleryTypes::FileStateStoredLocally)), 2);
    QVERIFY(waitForThumbnails());
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("RemoteGalleryScreen-downloaded"));

    // Back on the Rillcam screen the live video runs again.
    clickItem(QStringLiteral("selectFilesButton"));
    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("XWInspectionScreen"), Wait);
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoStreamer()->state(), Ryn::MultimediaTypes::StreamingRunning, Wait);
}

void tst_CameraGalleryScreens::cameraFileFullSize_data()
{
    addScreenSizeRows();
}

// A tap on a camera file outside selection mode shows it full size, fetched from the camera (its
// full 1280 x 720 pixels, not the camera's small thumbnail); a video plays from the camera.
void tst_CameraGalleryScreens::cameraFileFullSize()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QVERIFY(openGallery());
    QVERIFY(waitForThumbnails());
    QVERIFY(openCameraFile(QStringLiteral("IMG_0002.JPG")));
    auto *view = topScreen()->findChild<CMediaViewScreenController *>();
    QVERIFY(view->remoteMediaDisplayed());
    QCOMPARE(view->modelId(), 0);
    QQuickItem *photo = item(QStringLiteral("photo"));
    QVERIFY(photo);
    QTRY_COMPARE_WITH_TIMEOUT(photo->property("status").toInt(), 1 /* Image.Ready */, Wait);
    QCOMPARE(photo->implicitWidth(), 1280.0);
    QCOMPARE(photo->implicitHeight(), 720.0);
    QVERIFY(isShown(item(QStringLiteral("downloadButton"))));
    QVERIFY(item(QStringLiteral("downloadButton"))->isEnabled());
    QVERIFY(!isShown(item(QStringLiteral("editButton"))));
    QVERIFY(isShown(item(QStringLiteral("strip"))));
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("RemoteMediaViewScreen-photo"));

    // The camera's video from the strip.
    CVideoPlayer *player = CApplication::instance()->videoPlayer();
    const RemoteGalleryDataProviderPtr files =
        std::dynamic_pointer_cast<CRemoteGalleryModelDataProvider>(galleryDataProviderFromVariant(view->modelDataProvider()));
    QVERIFY(files);
    int row = -1;
    for (int i = 0; i < files->count(0); ++i) {
        if (files->fileName(0, i) == QLatin1String("VID_0006.MP4"))
            row = i;
    }
    QVERIFY(row >= 0);
    clickItem(QStringLiteral("stripItem_%1").arg(row));
    QTRY_COMPARE(view->currentMediaIndex(), row);
    QTRY_VERIFY_WITH_TIMEOUT(player->state() == Ryn::MultimediaTypes::PlaybackRunning && player->position() >= 300, Wait);
    QCOMPARE(player->sourceUrl(), view->videoUrl());
    QVERIFY(isShown(item(QStringLiteral("videoOutput"))));
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("RemoteMediaViewScreen-video"));

    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteGalleryScreen"), Wait);
    QTRY_COMPARE(player->state(), Ryn::MultimediaTypes::PlaybackStopped);
    QCOMPARE(player->sourceUrl(), QUrl());
}

// Downloaded from the media view into the survey's folders, and marked as on the tablet in the
// gallery afterwards. A file of no survey of the open project is not offered for download.
void tst_CameraGalleryScreens::downloadFromTheMediaView()
{
    QVERIFY(resize(QSize(2560, 1600)));
    const QString target = m_projectPath + QStringLiteral("Photos/IMG_0002.JPG");
    QFile::remove(target);
    QVERIFY(openGallery());
    QTRY_COMPARE(cameraFileState(QStringLiteral("IMG_0002.JPG")), int(GalleryTypes::FileStateStoredRemotely));
    QVERIFY(openCameraFile(QStringLiteral("IMG_0001.JPG")));
    QVERIFY(isShown(item(QStringLiteral("downloadButton"))));
    QVERIFY(!item(QStringLiteral("downloadButton"))->isEnabled());
    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteGalleryScreen"), Wait);

    QVERIFY(openCameraFile(QStringLiteral("IMG_0002.JPG")));
    clickItem(QStringLiteral("downloadButton"));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    QCOMPARE(topScreen()->property("text").toString(), QStringLiteral("Download finished."));
    QCOMPARE(stackKeys().mid(stackKeys().size() - 3),
             (QStringList{QStringLiteral("RemoteMediaViewScreen"), QStringLiteral("MediaDownloadScreen"),
                          QStringLiteral("MessageBoxScreen")}));
    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteMediaViewScreen"), Wait);
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QString path;
    for (const CameraSimulator::FileInfo &file : m_camera->files()) {
        if (file.name == QLatin1String("IMG_0002.JPG"))
            path = file.path;
    }
    QVERIFY(copy.readAll() == m_camera->fileData(path));

    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteGalleryScreen"), Wait);
    QTRY_COMPARE(cameraFileState(QStringLiteral("IMG_0002.JPG")), int(GalleryTypes::FileStateStoredLocally));
}

// Files whose names cannot be files on the tablet stay on the camera, and the user is told which
// and why, in either language; the others come. One file selected is "1 file".
void tst_CameraGalleryScreens::filesLeftOutAreNamed()
{
    CApplication *app = CApplication::instance();
    QVERIFY(resize(QSize(2560, 1600)));
    QVERIFY(openGallery());
    const QString folder = QDir::homePath() + QStringLiteral("/Left out/");
    QVERIFY(QDir().mkpath(folder));
    const auto restore = qScopeGuard([&] {
        app->settings()->setLocaleName(QStringLiteral("en_US"));
        m_camera->clearFaults();
        app->appRuntimeData()->setCurrentProject(m_project, m_projectPath);
        app->appRuntimeData()->setCurrentSurvey(m_project->surveys().first());
        app->appRuntimeData()->setPhotoDirectory(m_projectPath + QStringLiteral("Photos/"));
        app->appRuntimeData()->setVideoDirectory(m_projectPath + QStringLiteral("Videos/"));
        while (topKey() != QLatin1String("XWInspectionScreen") && topKey() != QLatin1String("StartScreen")) {
            const QString before = topKey();
            QMetaObject::invokeMethod(screenManager(), "close");
            if (!GvTest::waitUntil([&] { return topKey() != before; }, Wait))
                return;
        }
        // A photo of the camera's own has the card's list read anew, without the hostile names.
        const int files = m_camera->files().size();
        GvTest::waitUntil(
            [] { return CRynSystemsLibrary::videoStreamer()->state() == Ryn::MultimediaTypes::StreamingRunning; }, Wait);
        if (QQuickItem *photo = item(QStringLiteral("cameraPhotoButton"))) {
            GvTest::waitUntil([&] { return photo->isEnabled(); }, Wait);
            click(photo);
            GvTest::waitUntil([&] { return m_camera->files().size() == files + 1; }, Wait);
        }
    });
    auto *controller = topScreen()->findChild<CRemoteGalleryScreenController *>();
    QVERIFY(controller);

    clickItem(QStringLiteral("selectFilesButton"));
    clickItem(QStringLiteral("mediaItem_0_0"));
    QTRY_COMPARE(controller->selectionCount(), 1);
    QQuickItem *count = item(QStringLiteral("selectionCountLabel"));
    QTRY_COMPARE(count->property("text").toString(), QStringLiteral("1 file selected"));
    app->settings()->setLocaleName(QStringLiteral("de_DE"));
    QTRY_COMPARE(count->property("text").toString(), QStringLiteral("1 Datei ausgewählt"));
    app->settings()->setLocaleName(QStringLiteral("en_US"));
    clickItem(QStringLiteral("selectFilesButton"));

    // The card's list is read anew after a photo of the camera's own, with the hostile names now.
    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("XWInspectionScreen"), Wait);
    const int plain = m_camera->files().size();
    m_camera->setFault(CameraSimulator::FaultHostileNames, true);
    const int listed = m_camera->files().size();
    // The Rillcam screen takes photos again once its live video runs.
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoStreamer()->state(), Ryn::MultimediaTypes::StreamingRunning, Wait);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("cameraPhotoButton"))->isEnabled(), Wait);
    clickItem(QStringLiteral("cameraPhotoButton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_camera->files().size(), listed + 1, Wait);
    QQuickItem *galleryButton = item(QStringLiteral("cameraGalleryButton"));
    QTRY_VERIFY_WITH_TIMEOUT(galleryButton->isEnabled(), Wait);
    clickItem(QStringLiteral("cameraGalleryButton"));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteGalleryScreen"), Wait);
    controller = topScreen()->findChild<CRemoteGalleryScreenController *>();
    QVERIFY(controller);
    QTRY_VERIFY_WITH_TIMEOUT(CRynSystemsLibrary::remoteMediaStorage()->fileListState()
                                     == Ryn::RemoteMediaTypes::FileListStateReady
                                 && controller->provider()->files().size() > plain + 1,
                             Wait);
    // Outside a project the download goes to the folders chosen for it.
    app->appRuntimeData()->setCurrentProject(nullptr, QString());
    app->appRuntimeData()->setPhotoDirectory(folder);
    app->appRuntimeData()->setVideoDirectory(folder);

    struct Language
    {
        QString locale;
        QString says;
    };
    const QVector<Language> languages{{QStringLiteral("en_US"), QStringLiteral("These files stay on the camera")},
                                      {QStringLiteral("de_DE"), QStringLiteral("Diese Dateien bleiben auf der Kamera")}};
    for (const Language &language : languages) {
        app->settings()->setLocaleName(language.locale);
        controller->selectAll();
        controller->startDownload(folder);
        // The notice waits under the download's screen, or comes alone when nothing else is new.
        QTRY_VERIFY_WITH_TIMEOUT(topKey() == QLatin1String("MediaDownloadScreen")
                                     || topKey() == QLatin1String("MessageBoxScreen"),
                                 Wait);
        if (topKey() == QLatin1String("MediaDownloadScreen")) {
            QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
            QVERIFY(stackKeys().contains(QStringLiteral("MediaDownloadScreen")));
            QCOMPARE(item(QStringLiteral("captionBar"))->property("text").toString(), QStringLiteral("Media Download"));
            QMetaObject::invokeMethod(screenManager(), "close");
            QTRY_VERIFY_WITH_TIMEOUT(!stackKeys().contains(QStringLiteral("MediaDownloadScreen")), Wait);
        }
        QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
        const QString notice = topScreen()->property("text").toString();
        QVERIFY2(notice.startsWith(language.says), qPrintable(notice));
        for (const QString &name : {QStringLiteral("GV_PARENT.JPG"), QStringLiteral("C:\\GV\\ABSOLUTE.JPG"),
                                    QStringLiteral("..\\..\\..\\GV_BACKSLASH.MP4")})
            QVERIFY2(notice.contains(name), qPrintable(name + QStringLiteral(" not in ") + notice));
        for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
            QVERIFY(resize(size));
            VERIFY_CHECKED_SCREENSHOT(QStringLiteral("RemoteGalleryScreen-left-out-") + language.locale);
            const QStringList faults = layoutFaults(topScreen());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
        QMetaObject::invokeMethod(screenManager(), "close");
        QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteGalleryScreen"), Wait);
    }
    // A name with "$" cannot be put into the camera's delete command: asked to delete it, the
    // gallery leaves it on the camera and says why.
    CRemoteGalleryScreenController *gallery = nullptr;
    const int dollar = cameraFileIndex(&gallery, QStringLiteral("GV$DOLLAR.JPG"));
    QVERIFY(dollar >= 0);
    const int onCamera = m_camera->files().size();
    gallery->sectionModel()->setSelectedFileIndices({dollar});
    QTRY_COMPARE(gallery->selectionCount(), 1);
    QVariant asked;
    QVERIFY(QMetaObject::invokeMethod(topScreen(), "askDelete", Q_RETURN_ARG(QVariant, asked)));
    QTRY_COMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    click(item(QStringLiteral("leftButton")));
    QTRY_VERIFY_WITH_TIMEOUT(topKey() == QLatin1String("MessageBoxScreen")
                                 && topScreen()->property("text").toString().contains(QStringLiteral("GV$DOLLAR.JPG")),
                             Wait);
    QVERIFY2(topScreen()->property("text").toString().startsWith(QStringLiteral("Diese Dateien bleiben auf der Kamera: Ihre Namen enthalten")),
             qPrintable(topScreen()->property("text").toString()));
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("RemoteGalleryScreen-not-deleted-de_DE"));
    QCOMPARE(m_camera->files().size(), onCamera);
    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteGalleryScreen"), Wait);

    // What could be named came; nothing landed outside the folder.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("IMG_0001.JPG")));
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        QVERIFY2(CMediaDownloadHandler::isPlainFileName(name), qPrintable(name));
}

// Deleted in the media view: the file leaves the gallery at once, and the camera's card when the
// view has closed.
void tst_CameraGalleryScreens::deleteFromTheMediaView()
{
    QVERIFY(resize(QSize(2560, 1600)));
    QVERIFY(openGallery());
    const int before = m_camera->files().size();
    auto *gallery = topScreen()->findChild<CRemoteGalleryScreenController *>();
    QVERIFY(openCameraFile(QStringLiteral("IMG_0005.JPG")));
    auto *view = topScreen()->findChild<CMediaViewScreenController *>();
    clickItem(QStringLiteral("deleteButton"));
    QTRY_COMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    click(item(QStringLiteral("leftButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("RemoteMediaViewScreen"));
    QVERIFY(view->fileUrl().fileName() != QLatin1String("IMG_0005.JPG"));
    QVERIFY(!view->fileUrl().isEmpty());
    QCOMPARE(gallery->provider()->files().size(), before - 1);
    QCOMPARE(m_camera->files().size(), before);

    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(m_camera->files().size(), before - 1, Wait);
    for (const CameraSimulator::FileInfo &file : m_camera->files())
        QVERIFY(file.name != QLatin1String("IMG_0005.JPG"));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteGalleryScreen"), Wait);
}

// A camera photo on its way shows the busy ring; one whose transfer breaks off says so instead of
// leaving a black stage.
void tst_CameraGalleryScreens::photoThatDoesNotComeIsTold()
{
    QVERIFY(resize(QSize(2560, 1600)));
    QVERIFY(openGallery());
    QVERIFY(waitForThumbnails());
    CameraSimulator::FaultSwitch silent;
    silent.on = true;
    silent.match = QStringLiteral("/SD/DCIM/100MEDIA/IMG_0003.JPG");
    m_camera->setFault(CameraSimulator::FaultHang, silent);
    m_camera->clearRequestLog();
    QVERIFY(openCameraFile(QStringLiteral("IMG_0003.JPG")));
    QTRY_VERIFY(isShown(item(QStringLiteral("photoLoading"))));
    QVERIFY(!isShown(item(QStringLiteral("photoNotLoaded"))));
    // Given up after a spell without a byte.
    QTRY_VERIFY_WITH_TIMEOUT(isShown(item(QStringLiteral("photoNotLoaded"))), Wait);
    QCOMPARE(item(QStringLiteral("photo"))->property("status").toInt(), 3 /* Image.Error */);
    QVERIFY(!isShown(item(QStringLiteral("photoLoading"))));
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("RemoteMediaViewScreen-not-loaded"));
    // Asked for once, not again for every size the view took on its way.
    int asked = 0;
    for (const CameraSimulator::RequestRecord &request : m_camera->requestLog())
        asked += request.path == QLatin1String("/SD/DCIM/100MEDIA/IMG_0003.JPG") ? 1 : 0;
    QCOMPARE(asked, 1);
    // Qt Quick's own word on the failed load, expected here.
    const int before = s_warnings.size();
    s_warnings.erase(std::remove_if(s_warnings.begin(), s_warnings.end(),
                                    [](const QString &warning) {
                                        return warning.startsWith(QLatin1String("qrc:/gallery/ui/qml/MediaViewScreen.qml:"))
                                               && warning.endsWith(QLatin1String("QML Image: Operation canceled"));
                                    }),
                     s_warnings.end());
    QCOMPARE(s_warnings.size(), before - 1);
    m_camera->clearFaults();
    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteGalleryScreen"), Wait);
}

// One of the selected files is on the tablet already: the user agrees to replace it, and both
// files come (the new one and the replaced one); afterwards a drawing template is offered for the
// downloaded photo and stamped on it.
void tst_CameraGalleryScreens::downloadReplacingAFileOnTheTablet()
{
    QVERIFY(resize(QSize(2560, 1600)));
    const QString photo = m_projectPath + QStringLiteral("Photos/IMG_0002.JPG");
    const QString video = m_projectPath + QStringLiteral("Videos/VID_0006.MP4");
    QFile::remove(photo);
    QFile::remove(video);
    {
        // A damaged copy of the camera's photo: its size, other bytes (a file of another size is
        // another photo, kept beside it rather than offered for replacing).
        QFile older(photo);
        QVERIFY(older.open(QIODevice::WriteOnly));
        QVERIFY(older.write(QByteArray(cameraFileData(QStringLiteral("IMG_0002.JPG")).size(), 'o')) > 0);
    }
    QVERIFY(addTemplate());
    const auto cleanup = qScopeGuard([this] { removeTemplate(); });
    QVERIFY(openGallery());
    auto *controller = topScreen()->findChild<CRemoteGalleryScreenController *>();
    clickItem(QStringLiteral("selectFilesButton"));
    // Chosen by hand: a select-all would pass over the copy on the tablet.
    QVERIFY(tapCameraFile(QStringLiteral("IMG_0002.JPG")));
    QVERIFY(tapCameraFile(QStringLiteral("VID_0006.MP4")));
    QTRY_COMPARE(controller->selectionCount(), 2);

    clickItem(QStringLiteral("downloadFilesButton"));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("FileListSelectionScreen"), Wait);
    QCOMPARE(topScreen()->property("fileList").toStringList().size(), 1);
    // Not as it was downloaded (written since): unticked until the user ticks it.
    QQuickItem *row = nullptr;
    QQuickItem *rows = item(QStringLiteral("fileList"));
    QVERIFY(rows);
    QTRY_VERIFY(QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0)) && row);
    QCOMPARE(row->property("text").toString(), QStringLiteral("IMG_0002.JPG"));
    QCOMPARE(row->property("checked").toBool(), false);
    click(row);
    QTRY_COMPARE(row->property("checked").toBool(), true);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("FileListSelectionScreen-replace"));
    clickItem(QStringLiteral("okButton"));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    QCOMPARE(topScreen()->property("text").toString(), QStringLiteral("Download finished."));
    QCOMPARE(fileData(photo), cameraFileData(QStringLiteral("IMG_0002.JPG")));
    // The video comes with its track rotation reset: the same size, not the same bytes.
    QCOMPARE(QFileInfo(video).size(), qint64(cameraFileData(QStringLiteral("VID_0006.MP4")).size()));

    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_VERIFY_WITH_TIMEOUT(topKey() == QLatin1String("MessageBoxScreen")
                                 && topScreen()->property("text").toString()
                                        == QLatin1String("Would you like to apply a drawing template to the downloaded photo?"),
                             Wait);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("RemoteGalleryScreen-apply-template-question"));
    clickItem(QStringLiteral("leftButton"));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("ItemSelectionScreen"), Wait);
    QVERIFY(pickItem(TemplateName));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteGalleryScreen"), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(!controller->processing(), Wait);
    // Stamped: the tablet's photo is no longer the camera's bytes, and still a picture of its size.
    const QByteArray stamped = fileData(photo);
    QVERIFY(stamped != cameraFileData(QStringLiteral("IMG_0002.JPG")));
    QCOMPARE(QImage(photo).size(), QSize(1280, 720));

    // All of the project selected and downloaded, every question answered as it comes: nothing on
    // the tablet is fetched again, the stamp stays.
    clickItem(QStringLiteral("selectNoneButton"));
    clickItem(QStringLiteral("selectProjectButton"));
    QTRY_VERIFY(controller->selectionCount() >= 2);
    clickItem(QStringLiteral("downloadFilesButton"));
    const QString nothingFetched = QStringLiteral("Nothing was downloaded: the selected files are on the tablet already.");
    QStringList told;
    bool downloaded = false;
    bool asked = false;
    QVERIFY(GvTest::waitUntil(
        [&] {
            const QString top = topKey();
            if (top == QLatin1String("FileListSelectionScreen")) {
                asked = true;
                QMetaObject::invokeMethod(topScreen(), "accept");
            } else if (top == QLatin1String("MediaDownloadScreen")) {
                downloaded = true;
            } else if (top == QLatin1String("MessageBoxScreen")) {
                const QString text = topScreen()->property("text").toString();
                if (told.isEmpty() || told.last() != text)
                    told << text;
                // Answered by closing it: no template stamped.
                QMetaObject::invokeMethod(screenManager(), "close");
            }
            return top == QLatin1String("RemoteGalleryScreen") && !told.isEmpty()
                   && !CRynSystemsLibrary::remoteMediaStorage()->activeDownload();
        },
        Wait));
    QCOMPARE(fileData(photo), stamped);
    QVERIFY(!asked);
    // Photos the Rillcam screen filed in earlier tests may still have been on the camera only.
    if (!downloaded)
        QCOMPARE(told, QStringList{nothingFetched});
    // Downloaded again, all of it on the tablet now: the user hears that nothing came.
    clickItem(QStringLiteral("downloadFilesButton"));
    QTRY_VERIFY_WITH_TIMEOUT(topKey() == QLatin1String("MessageBoxScreen")
                                 && topScreen()->property("text").toString() == nothingFetched,
                             Wait);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("RemoteGalleryScreen-nothing-fetched"));
    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteGalleryScreen"), Wait);
    QCOMPARE(fileData(photo), stamped);

    clickItem(QStringLiteral("selectFilesButton"));
    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("XWInspectionScreen"), Wait);
}

void tst_CameraGalleryScreens::surveyGalleryFetchesAFileOnlyOnTheCamera_data()
{
    addScreenSizeRows();
}

// A photo of the survey that is only on the camera says so, and a double tap fetches it into the
// project's photo folder: the progress shows, the item turns into a photo on the tablet, and a
// drawing template is offered for it.
void tst_CameraGalleryScreens::surveyGalleryFetchesAFileOnlyOnTheCamera()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    const QString photo = m_projectPath + QStringLiteral("Photos/IMG_0002.JPG");
    QFile::remove(photo);
    QVERIFY(addTemplate());
    const auto cleanup = qScopeGuard([this] { removeTemplate(); });
    QVERIFY(openSurveyGallery());
    auto *gallery = topScreen()->findChild<CSurveyGalleryScreenController *>();
    QVERIFY(gallery);
    // The survey's row of the photo (the clip comes first, then the photos).
    const auto rowOfPhoto = [gallery] {
        for (int row = 0; row < gallery->provider()->count(-1); ++row) {
            if (gallery->provider()->fileName(-1, row) == QLatin1String("IMG_0002.JPG"))
                return row;
        }
        return -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(rowOfPhoto() >= 0
                                 && gallery->provider()->fileState(-1, rowOfPhoto()) == GalleryTypes::FileStateStoredRemotely,
                             Wait);
    const int row = rowOfPhoto();
    QQuickItem *cell = item(QStringLiteral("mediaItem_%1").arg(row));
    QVERIFY(cell);
    QTRY_COMPARE(cell->property("overlayText").toString(), QStringLiteral("Double-tap to download"));
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("SurveyGalleryScreen-on-camera"));

    // Slow enough to be seen on its way, also while its texts are checked in every language.
    CameraSimulator::FaultSwitch slow;
    slow.on = true;
    slow.value = QStringLiteral("65536/40");
    m_camera->setFault(CameraSimulator::FaultSlowBody, slow);
    doubleClick(cell);
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MediaDownloadScreen"), Wait);
    QTRY_COMPARE_WITH_TIMEOUT(item(QStringLiteral("currentFile"))->property("text").toString(),
                              QStringLiteral("IMG_0002.JPG"), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("overallProgressBar"))->property("value").toInt() >= 20, Wait);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("MediaDownloadScreen-survey-gallery"));
    m_camera->clearFaults();

    // No "Download finished." here: the offer of a template comes straight away.
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    QCOMPARE(topScreen()->property("text").toString(),
             QStringLiteral("Would you like to apply a drawing template to the downloaded photo?"));
    QCOMPARE(topScreen()->property("captionText").toString(), QStringLiteral("Apply Template?"));
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("SurveyGalleryScreen-apply-template-question"));
    clickItem(QStringLiteral("rightButton"));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("SurveyGalleryScreen"), Wait);
    QCOMPARE(fileData(photo), cameraFileData(QStringLiteral("IMG_0002.JPG")));
    QTRY_COMPARE(gallery->provider()->fileState(-1, row), GalleryTypes::FileStateStoredLocally);
    cell = item(QStringLiteral("mediaItem_%1").arg(row));
    QTRY_COMPARE(cell->property("overlayText").toString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(GvTest::findItem(cell, QStringLiteral("thumbnailImage"))->property("status").toInt(),
                              1 /* Image.Ready */, Wait);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("SurveyGalleryScreen-fetched"));

    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("XWInspectionScreen"), Wait);
}

// The media view and the gallery under it close as soon as the link to the camera is lost, well
// before the session gives up and the Rillcam screen goes.
// A camera file whose name the survey lists for a different photo on the tablet is kept beside it.
// The user hears of it, in the one-file form, when the download's progress closes and before the
// drawing template is offered for "the downloaded photo".
void tst_CameraGalleryScreens::keptBothIsToldBeforeTheTemplateQuestion()
{
    QVERIFY(resize(QSize(2560, 1600)));
    // A photo taken with the Rillcam screen's button, which files the camera's name into the survey.
    while (topKey() != QLatin1String("XWInspectionScreen") && topKey() != QLatin1String("StartScreen")) {
        const QString before = topKey();
        QMetaObject::invokeMethod(screenManager(), "close");
        QTRY_VERIFY_WITH_TIMEOUT(topKey() != before, Wait);
    }
    QVERIFY(connectToCamera());
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::videoStreamer()->state(), Ryn::MultimediaTypes::StreamingRunning, Wait);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("cameraPhotoButton"))->isEnabled(), Wait);
    const QVector<CameraSimulator::FileInfo> before = m_camera->files();
    const int photos = m_project->surveys().first()->photos().size();
    clickItem(QStringLiteral("cameraPhotoButton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_camera->files().size(), before.size() + 1, Wait);
    CameraSimulator::FileInfo added;
    for (const CameraSimulator::FileInfo &file : m_camera->files()) {
        if (std::none_of(before.cbegin(), before.cend(),
                         [&file](const CameraSimulator::FileInfo &old) { return old.path == file.path; }))
            added = file;
    }
    QVERIFY(!added.name.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_project->surveys().first()->photos().size(), photos + 1, Wait);
    QCOMPARE(m_project->surveys().first()->photos().last()->path(), QStringLiteral("Photos/") + added.name);
    // Another photo of that name is on the tablet (an earlier version's download of another camera's file).
    QVERIFY(GvTest::writeFile(m_projectPath + QStringLiteral("Photos/") + added.name, QByteArray(1000, 'o')));
    QVERIFY(addTemplate());
    const auto cleanup = qScopeGuard([this] { removeTemplate(); });
    QVERIFY(openGallery());
    CRemoteGalleryScreenController *gallery = nullptr;
    const int index = cameraFileIndex(&gallery, added.name);
    QVERIFY(index >= 0);
    QCOMPARE(gallery->provider()->fileStates().value(index), int(GalleryTypes::FileStateStoredRemotely));
    clickItem(QStringLiteral("selectFilesButton"));
    gallery->sectionModel()->setSelectedFileIndices({index});
    QTRY_COMPARE(gallery->selectionCount(), 1);
    clickItem(QStringLiteral("downloadFilesButton"));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    QCOMPARE(topScreen()->property("text").toString(), QStringLiteral("Download finished."));
    QMetaObject::invokeMethod(screenManager(), "close");

    const QString kept = QFileInfo(added.name).completeBaseName() + QStringLiteral("_1.") + QFileInfo(added.name).suffix();
    QTRY_VERIFY_WITH_TIMEOUT(topKey() == QLatin1String("MessageBoxScreen")
                                 && topScreen()->property("text").toString()
                                        != QLatin1String("Download finished."),
                             Wait);
    const QString notice = topScreen()->property("text").toString();
    QVERIFY2(notice.startsWith(QStringLiteral("The tablet already has a different file with the name of this camera "
                                              "file. Both are kept: the camera's file is saved under a new name.")),
             qPrintable(notice));
    QVERIFY2(notice.endsWith(added.name + QStringLiteral(" \u2192 ") + kept), qPrintable(notice));
    QCOMPARE(item(QStringLiteral("captionBar"))->property("text").toString(), QStringLiteral("Camera files"));
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("RemoteGalleryScreen-kept-both-before-template"));
    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_VERIFY_WITH_TIMEOUT(topKey() == QLatin1String("MessageBoxScreen")
                                 && topScreen()->property("text").toString()
                                        == QLatin1String("Would you like to apply a drawing template to the downloaded photo?"),
                             Wait);
    clickItem(QStringLiteral("rightButton"));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("RemoteGalleryScreen"), Wait);
    QCOMPARE(fileData(m_projectPath + QStringLiteral("Photos/") + kept), cameraFileData(added.name));
    clickItem(QStringLiteral("selectFilesButton"));
    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("XWInspectionScreen"), Wait);
}

void tst_CameraGalleryScreens::cameraGoneClosesTheMediaView()
{
    QVERIFY(resize(QSize(2560, 1600)));
    QVERIFY(openGallery());
    QVERIFY(openCameraFile(QStringLiteral("IMG_0003.JPG")));
    QTRY_COMPARE_WITH_TIMEOUT(item(QStringLiteral("photo"))->property("status").toInt(), 1 /* Image.Ready */, Wait);
    m_camera->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!stackKeys().contains(QStringLiteral("RemoteMediaViewScreen"))
                                 && !stackKeys().contains(QStringLiteral("RemoteGalleryScreen")),
                             Wait);
    QCOMPARE(CRynSystemsLibrary::sessionManager()->state(), Ryn::CommunicationTypes::ConnectionReestablishing);
    QCOMPARE(topKey(), QStringLiteral("XWInspectionScreen"));
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::sessionManager()->state(), Ryn::CommunicationTypes::ConnectionOffline,
                              Wait);
}

void tst_CameraGalleryScreens::noWarnings()
{
    QVERIFY2(s_warnings.isEmpty(), qPrintable(s_warnings.join(QLatin1Char('\n'))));
}

GV_APPLICATION_TEST_MAIN(tst_CameraGalleryScreens)
#include "tst_cameragalleryscreens.moc"
