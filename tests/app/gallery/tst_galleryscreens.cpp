// The gallery screens in the whole application on a virtual X display with the default (OpenGL)
// scene graph: a project with generated photos and clips loaded through the project service, the
// survey gallery with its real thumbnails, the media view on a photo (and the photo editor from
// it) and on a playing video (a frame saved into the survey; sought while paused), a damaged
// video that says so, a drawing template stamped on selected photos only after the user agreed,
// the folder gallery and the buttons that open the galleries. Pictures of each at the reference
// size and half of it go to <build>/screenshots; no screen may print a QML warning.

#include "applicationwindow.h"
#include "gallerytesting.h"
#include "uiengine.h"

#include "application.h"
#include "drawingobjects.h"
#include "drawingtemplate.h"
#include "drawingtemplateservice.h"
#include "mediaviewscreencontroller.h"
#include "photoeditorscreencontroller.h"
#include "projectservice.h"
#include "projectxml.h"
#include "runtime/appruntimedata.h"
#include "media/mediadirectories.h"
#include "settings/settings.h"
#include "smallvolumes.h"
#include "surveygalleryscreencontroller.h"
#include "thumbnailmanager.h"
#include "videoplayer.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QScopeGuard>
#include <QtTest>

using namespace GvTest::AppWindow;

namespace {

// A photo as a pipe camera takes it: a tinted round pipe with a joint, and its number.
QImage pipePhoto(int number)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    const QColor tint = QColor::fromHsv((number * 37) % 360, 90, 150);
    image.fill(tint.darker(300));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient pipe(960, 540, 700);
    pipe.setColorAt(0, Qt::black);
    pipe.setColorAt(0.35, tint.darker(200));
    pipe.setColorAt(1, tint.lighter(130));
    painter.setBrush(pipe);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(960, 540), 700, 520);
    painter.setPen(QPen(tint.lighter(170), 18));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(960, 540), 430 - number * 12, 320 - number * 9);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(90);
    painter.setFont(font);
    painter.drawText(QRect(60, 40, 800, 120), Qt::AlignLeft, QStringLiteral("MH12 %1.%2 m").arg(number * 2).arg(number % 10));
    return image;
}

// Empty when the suite runs in a mount namespace of its own, else why not.
QString g_privateMountsMissing;

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()) + QLatin1Char(':') + QString::number(it.fileInfo().size()));
    files.sort();
    return files;
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

} // namespace

class tst_GalleryScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void surveyGallery_data();
    void surveyGallery();
    void mediaViewOfAPhoto_data();
    void mediaViewOfAPhoto();
    void doubleTapZoomsWhereTapped_data();
    void doubleTapZoomsWhereTapped();
    void editedPhotoIsShownAfresh();
    void mediaViewOfAPlayingVideo_data();
    void mediaViewOfAPlayingVideo();
    void frameFromTheVideoIsFiledIntoTheSurvey();
    void frameOnAFullStorageSaysSo_data();
    void frameOnAFullStorageSaysSo();
    void seekWhilePausedStaysWhereItWasSought();
    void damagedVideoIsTold_data();
    void damagedVideoIsTold();
    void templateIsStampedOnlyAfterTheUserAgreed_data();
    void templateIsStampedOnlyAfterTheUserAgreed();
    void deletingInTheGalleryIsSavedOnClose();
    void folderGallery_data();
    void folderGallery();
    void galleryButtons();
    void surveyListOpensTheGallery();
    void noWarnings();
    void cleanupTestCase();

private:
    QObject *open(const QString &function, const QVariant &argument = QVariant());
    bool waitForThumbnails(const QString &prefix, int count);
    void closeTop();
    QQuickItem *gridItem(int row) { return item(QStringLiteral("mediaItem_%1").arg(row)); }

    QString m_projectPath;
    QString m_looseFolder;
    QString m_damagedFolder;
    SurveyProjectPtr m_project;
    QScopedPointer<QObject> m_opener;
    QVariant m_lastResult;
};

void tst_GalleryScreens::initTestCase()
{
    QVERIFY(startScreenOnly());
    CApplication *app = CApplication::instance();
    QVERIFY(app);
    if (!GalleryTesting::canMakeVideos())
        QSKIP("no H.264 encoder or decoder");

    // A project of two surveys: the first with two clips and ten photos, the second with two photos.
    m_projectPath = QDir::homePath() + QStringLiteral("/Gullyvane-Projects/Elm Road/");
    QStringList photos;
    for (int i = 1; i <= 10; ++i) {
        photos << QStringLiteral("2024-05-06_10-%1_0001.jpg").arg(i, 2, 10, QLatin1Char('0'));
        QDir().mkpath(m_projectPath + QStringLiteral("Photos"));
        QVERIFY(pipePhoto(i).save(m_projectPath + QStringLiteral("Photos/") + photos.last(), nullptr, 90));
    }
    QVERIFY(GalleryTesting::writeVideo(m_projectPath + QStringLiteral("Videos/2024-05-06_10-00_0001.mp4"), 1280, 720, 240,
                                       QStringLiteral("smpte")));
    QVERIFY(GalleryTesting::writeVideo(m_projectPath + QStringLiteral("Videos/2024-05-06_10-30_0002.mp4"), 1280, 720, 180,
                                       QStringLiteral("pinwheel")));
    QVERIFY(pipePhoto(11).save(m_projectPath + QStringLiteral("Photos/2024-05-07_09-00_0001.jpg")));
    const QDateTime date(QDate(2024, 5, 6), QTime(10, 0));
    const SurveyProjectPtr written = GalleryTesting::project(
        QStringLiteral("Elm Road"),
        {GalleryTesting::survey(QStringLiteral("MH12"), photos,
                                {QStringLiteral("2024-05-06_10-00_0001.mp4"), QStringLiteral("2024-05-06_10-30_0002.mp4")},
                                QStringLiteral("J. Doe"), date),
         GalleryTesting::survey(QStringLiteral("MH13"),
                                {QStringLiteral("2024-05-07_09-00_0001.jpg"), QStringLiteral("missing.jpg")}, {},
                                QStringLiteral("J. Doe"), date.addDays(1))});
    QVERIFY(CProjectXmlWriter().write(written, m_projectPath + QStringLiteral("project.xml")));

    CProjectService *projects = app->projectService();
    QSignalSpy loaded(projects, &CProjectService::projectLoaded);
    const uint task = projects->loadProject(m_projectPath);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(loaded.first().at(0).toUInt(), task);
    m_project = loaded.first().at(2).value<SurveyProjectPtr>();
    QVERIFY(m_project);
    app->appRuntimeData()->setCurrentProject(m_project, m_projectPath);
    app->appRuntimeData()->setCurrentSurvey(m_project->surveys().first());
    app->settings()->setWorkType(CSettings::WorkWithProjects);

    // Photos and clips outside any project, for the folder gallery.
    m_looseFolder = QDir::homePath() + QStringLiteral("/Pictures/Site visit/");
    QVERIFY(QDir().mkpath(m_looseFolder + QStringLiteral("Earlier")));
    QVERIFY(QDir().mkpath(m_looseFolder + QStringLiteral("Reports")));
    for (int i = 1; i <= 5; ++i)
        QVERIFY(pipePhoto(20 + i).scaled(1280, 720).save(m_looseFolder + QStringLiteral("lateral-%1.jpg").arg(i)));
    QVERIFY(QFile::copy(m_projectPath + QStringLiteral("Videos/2024-05-06_10-30_0002.mp4"),
                        m_looseFolder + QStringLiteral("lateral.mp4")));

    // A clip cut off after 40 % of its bytes, as a copy broken off on its way.
    m_damagedFolder = QDir::homePath() + QStringLiteral("/Pictures/Damaged/");
    QVERIFY(QDir().mkpath(m_damagedFolder));
    {
        QFile whole(m_projectPath + QStringLiteral("Videos/2024-05-06_10-30_0002.mp4"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(m_damagedFolder + QStringLiteral("cut.mp4"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        QVERIFY(cut.write(bytes.left(bytes.size() * 40 / 100)) > 0);
    }

    // A drawing template to stamp on photos.
    CDrawingTemplateService *templates = app->drawingTemplateService();
    QVERIFY(templates);
    QTRY_VERIFY_WITH_TIMEOUT(templates->templateListReady(), 20000);
    templates->saveTemplate(std::make_shared<CDrawingTemplate>(
        QStringLiteral("Joint marks"),
        QVector<DrawingObjectPtr>{makeDrawingObject(CDrawingObject::Rectangle, 1, 200, 200, 600, 400, 0,
                                                    QColor(255, 255, 0, 200), Qt::red, 12)}));
    QTRY_VERIFY_WITH_TIMEOUT(templates->templateList().contains(QStringLiteral("Joint marks")), 20000);

    // Opens screens the way the program's QML does.
    QString error;
    m_opener.reset(createScreenOpener(this,
                                      "    property var result\n"
                                      "    function surveyGallery(index) {\n"
                                      "        return shell.show(\"SurveyGalleryScreen\", { surveyList: appRuntimeData.querySurveyList(),\n"
                                      "            initialSurveyIndex: index, screenCallback: function(r) { result = r } }) !== undefined\n"
                                      "    }\n"
                                      "    function surveyList(unused) {\n"
                                      "        return shell.show(\"SurveyListScreen\", {}) !== undefined\n"
                                      "    }\n"
                                      "    function folderGallery(folder) {\n"
                                      "        return shell.show(\"SimpleGalleryScreen\", { directory: folder, topLevelDirectory: folder,\n"
                                      "            screenCallback: function(r) { result = r } }) !== undefined\n"
                                      "    }\n",
                                      &error));
    QVERIFY2(m_opener, qPrintable(error));
}

// Whatever a failed test left open goes.
void tst_GalleryScreens::init()
{
    QVERIFY(startScreenOnly(window()->size()));
}

QObject *tst_GalleryScreens::open(const QString &function, const QVariant &argument)
{
    QVariant opened;
    QMetaObject::invokeMethod(m_opener.data(), function.toLatin1().constData(), Q_RETURN_ARG(QVariant, opened),
                              Q_ARG(QVariant, argument));
    return opened.toBool() ? topScreen() : nullptr;
}

// Every picture of the first rows has arrived: none is loading, none failed.
bool tst_GalleryScreens::waitForThumbnails(const QString &prefix, int count)
{
    return GvTest::waitUntil([&] {
        for (int row = 0; row < count; ++row) {
            QQuickItem *cell = item(prefix + QString::number(row));
            QQuickItem *image = cell ? GvTest::findItem(cell, QStringLiteral("thumbnailImage")) : nullptr;
            if (!image || image->property("status").toInt() != 1 /* Image.Ready */)
                return false;
        }
        return true;
    }, 30000);
}

void tst_GalleryScreens::closeTop()
{
    const QString key = topKey();
    QQuickItem *close = item(QStringLiteral("closeButton"));
    QVERIFY(close);
    click(close);
    QTRY_VERIFY_WITH_TIMEOUT(topKey() != key, 20000);
}

void tst_GalleryScreens::surveyGallery_data()
{
    addScreenSizeRows();
}

void tst_GalleryScreens::surveyGallery()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QVERIFY(open(QStringLiteral("surveyGallery"), 0));
    QCOMPARE(topKey(), QStringLiteral("SurveyGalleryScreen"));
    auto *controller = topScreen()->findChild<CSurveyGalleryScreenController *>();
    QVERIFY(controller);
    QCOMPARE(controller->surveyListModel()->rowCount(), 2);
    QCOMPARE(controller->surveyMediaListModel()->rowCount(), 12);
    // The first screen of thumbnails: two clips, then photos.
    QVERIFY(waitForThumbnails(QStringLiteral("mediaItem_"), 12));
    QQuickItem *video = GvTest::findItem(gridItem(0), QStringLiteral("thumbnailImage"));
    QCOMPARE(video->property("sourceSize").toSize().isValid(), true);
    QTest::qWait(200);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-SurveyGalleryScreen"));

    // The second survey: a photo that is on no disk says so.
    click(item(QStringLiteral("survey_1")));
    QTRY_COMPARE(controller->surveyMediaListModel()->rowCount(), 2);
    QVERIFY(waitForThumbnails(QStringLiteral("mediaItem_"), 2));
    QQuickItem *overlay = GvTest::findItem(gridItem(1), QStringLiteral("overlay"));
    QVERIFY(overlay && overlay->isVisible());
    if (size.width() == 2560)
        VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-SurveyGalleryScreen-second-survey"));

    // Selecting shows the commands.
    QTRY_VERIFY(item(QStringLiteral("selectFilesButton"))->isEnabled());
    click(item(QStringLiteral("selectFilesButton")));
    QTRY_VERIFY(item(QStringLiteral("deleteFilesButton"))->isVisible());
    click(gridItem(0));
    QTRY_COMPARE(controller->selectionCount(), 1);
    QVERIFY(item(QStringLiteral("applyTemplateButton"))->isEnabled());
    if (size.width() == 2560)
        VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-SurveyGalleryScreen-selecting"));
    // The commands are off while the screen is busy.
    QTRY_VERIFY(item(QStringLiteral("selectFilesButton"))->isEnabled());
    click(item(QStringLiteral("selectFilesButton")));
    QTRY_COMPARE(controller->selectionCount(), 0);
    CThumbnailManager *thumbnails = CUiEngine::instance()->thumbnailManager();
    QVERIFY(thumbnails->cachedCount() >= 2);
    closeTop();
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));
    // Closed, the gallery gives the memory of its thumbnails back.
    QTRY_COMPARE_WITH_TIMEOUT(thumbnails->cachedCount(), 0, 10000);
}

void tst_GalleryScreens::mediaViewOfAPhoto_data()
{
    surveyGallery_data();
}

void tst_GalleryScreens::mediaViewOfAPhoto()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QVERIFY(open(QStringLiteral("surveyGallery"), 0));
    QVERIFY(waitForThumbnails(QStringLiteral("mediaItem_"), 3));
    click(gridItem(2));
    QTRY_COMPARE(topKey(), QStringLiteral("MediaViewScreen"));
    QQuickItem *photo = item(QStringLiteral("photo"));
    QVERIFY(photo);
    QTRY_COMPARE_WITH_TIMEOUT(photo->property("status").toInt(), 1, 20000);
    QVERIFY(item(QStringLiteral("editButton"))->isVisible());
    QVERIFY(!item(QStringLiteral("playbackControls"))->isVisible());
    QVERIFY(waitForThumbnails(QStringLiteral("stripItem_"), 4));
    QTest::qWait(200);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-MediaViewScreen-photo"));

    // The strip moves to another photo.
    click(item(QStringLiteral("stripItem_3")));
    QTRY_VERIFY(topScreen()->property("captionText").toString().endsWith(QLatin1String("10-02_0001.jpg")));
    closeTop();
    QCOMPARE(topKey(), QStringLiteral("SurveyGalleryScreen"));
    closeTop();
}

void tst_GalleryScreens::doubleTapZoomsWhereTapped_data()
{
    surveyGallery_data();
}

// The survey gallery takes double taps (on camera files), so the second tap of a double tap on a
// tablet photo lands on the media view the first one opened: the view shows the photo whole. A
// double tap in the view zooms in with the tapped point in the middle, the next one shows it whole
// again; another photo of the strip is shown whole.
void tst_GalleryScreens::doubleTapZoomsWhereTapped()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QVERIFY(open(QStringLiteral("surveyGallery"), 0));
    QVERIFY(waitForThumbnails(QStringLiteral("mediaItem_"), 3));
    doubleClick(gridItem(2));
    QTRY_COMPARE(topKey(), QStringLiteral("MediaViewScreen"));
    QQuickItem *photo = item(QStringLiteral("photo"));
    QQuickItem *view = item(QStringLiteral("photoView"));
    QVERIFY(photo && view);
    QTRY_COMPARE_WITH_TIMEOUT(photo->property("status").toInt(), 1, 20000);
    QVERIFY(waitForThumbnails(QStringLiteral("stripItem_"), 4));
    waitForFrame();
    // Where the photo shows in the view, and how much larger than whole.
    const auto shown = [photo, view] { return photo->mapRectToItem(view, QRectF(QPointF(), photo->size())); };
    const auto fits = [view](const QRectF &rect) {
        return rect.left() > -1 && rect.top() > -1 && rect.right() < view->width() + 1
               && rect.bottom() < view->height() + 1
               && (qAbs(rect.width() - view->width()) < 1 || qAbs(rect.height() - view->height()) < 1)
               && qAbs(rect.center().x() - view->width() / 2) < 1 && qAbs(rect.center().y() - view->height() / 2) < 1;
    };
    const QRectF whole = shown();
    const auto zoom = [&] { return shown().width() / whole.width(); };
    QVERIFY2(fits(whole), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                         .arg(whole.x()).arg(whole.y()).arg(whole.width()).arg(whole.height())
                                         .arg(view->width()).arg(view->height())));
    if (size.width() == 2560)
        VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-MediaViewScreen-opened-by-a-double-tap"));

    // A double tap right of and above the middle: that point of the photo comes to the middle.
    const QPointF share(0.62, 0.4);
    const QPointF tapped = view->mapToScene(
        QPointF(whole.x() + whole.width() * share.x(), whole.y() + whole.height() * share.y()));
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, tapped.toPoint());
    QTRY_VERIFY(qAbs(zoom() - 2.5) < 0.01);
    waitForFrame();
    const QRectF zoomed = shown();
    const QPointF middle(zoomed.x() + zoomed.width() * share.x(), zoomed.y() + zoomed.height() * share.y());
    QVERIFY2(qAbs(middle.x() - view->width() / 2) < 3 && qAbs(middle.y() - view->height() / 2) < 3,
             qPrintable(QStringLiteral("%1,%2 in %3x%4").arg(middle.x()).arg(middle.y()).arg(view->width()).arg(view->height())));
    // No black beside a photo wider and higher than the view.
    QVERIFY(zoomed.contains(QRectF(QPointF(), view->size())));
    if (size.width() == 2560)
        VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-MediaViewScreen-zoomed-by-a-double-tap"));

    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier,
                       view->mapToScene(QPointF(view->width() / 4, view->height() / 4)).toPoint());
    QTRY_VERIFY(fits(shown()));

    // Zoomed in again, the strip's next photo shows whole.
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, tapped.toPoint());
    QTRY_VERIFY(qAbs(zoom() - 2.5) < 0.01);
    click(item(QStringLiteral("stripItem_3")));
    QTRY_VERIFY(topScreen()->property("captionText").toString().endsWith(QLatin1String("10-02_0001.jpg")));
    QTRY_COMPARE_WITH_TIMEOUT(photo->property("status").toInt(), 1, 20000);
    waitForFrame();
    QVERIFY(fits(shown()));

    // Zoomed in on its middle, then as two fingers spreading apart zoom it (touch events are not
    // sent: Qt keeps a pointer device per touch screen that it never frees, which the leak check
    // would report): larger, the point between the fingers stays between them.
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier,
                       view->mapToScene(QPointF(view->width() / 2, view->height() / 2)).toPoint());
    QTRY_VERIFY(qAbs(zoom() - 2.5) < 0.01);
    const QRectF before = shown();
    const QPointF centre(view->width() * 0.4, view->height() * 0.45);
    const QPointF pinched((centre.x() - before.x()) / before.width(), (centre.y() - before.y()) / before.height());
    // What the pinch does: the view's zoom about the point between the fingers.
    const auto pinchTo = [view, centre](qreal factor) {
        return QMetaObject::invokeMethod(view, "zoomTo", Q_ARG(QVariant, factor), Q_ARG(QVariant, centre.x()),
                                         Q_ARG(QVariant, centre.y()), Q_ARG(QVariant, centre.x()),
                                         Q_ARG(QVariant, centre.y()));
    };
    QVERIFY(pinchTo(2.5 * 1.6));
    QVERIFY2(qAbs(zoom() - 4) < 0.01, qPrintable(QString::number(zoom())));
    const QRectF spread = shown();
    const QPointF kept(spread.x() + spread.width() * pinched.x(), spread.y() + spread.height() * pinched.y());
    QVERIFY2(qAbs(kept.x() - centre.x()) < 2 && qAbs(kept.y() - centre.y()) < 2,
             qPrintable(QStringLiteral("%1,%2").arg(kept.x()).arg(kept.y())));
    // Never more than six times.
    QVERIFY(pinchTo(40));
    QVERIFY2(qAbs(zoom() - 6) < 0.01, qPrintable(QString::number(zoom())));
    QVERIFY(shown().contains(QRectF(QPointF(), view->size())));
    closeTop();
    QCOMPARE(topKey(), QStringLiteral("SurveyGalleryScreen"));
    closeTop();
}

// The editor opens on the shown photo with its survey's texts; saved, the survey's thumbnail is
// made anew from the changed file.
void tst_GalleryScreens::editedPhotoIsShownAfresh()
{
    QVERIFY(resize(QSize(2560, 1600)));
    QVERIFY(open(QStringLiteral("surveyGallery"), 0));
    QVERIFY(waitForThumbnails(QStringLiteral("mediaItem_"), 3));
    click(gridItem(2));
    QTRY_COMPARE(topKey(), QStringLiteral("MediaViewScreen"));
    const int reloads = topScreen()->property("_photoReloads").toInt();
    click(item(QStringLiteral("editButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("PhotoEditorScreen"));
    auto *editor = topScreen()->findChild<CPhotoEditorScreenController *>();
    QVERIFY(editor);
    const QString path = m_projectPath + QStringLiteral("Photos/2024-05-06_10-01_0001.jpg");
    QCOMPARE(editor->inputFileName(), path);
    QCOMPARE(editor->dynamicFieldData().value(CDrawingDynamicText::SurveyName), QStringLiteral("MH12"));
    QCOMPARE(editor->dynamicFieldData().value(CDrawingDynamicText::ProjectName), QStringLiteral("Elm Road"));
    QTRY_VERIFY_WITH_TIMEOUT(editor->imageSize().isValid(), 20000);

    CThumbnailManager *thumbnails = CUiEngine::instance()->thumbnailManager();
    const QString key = QUrl::fromLocalFile(path).toString();
    QVERIFY(thumbnails->isCached(key));
    const int requested = thumbnails->thumbnailsRequested();
    editor->createRectangle(100, 100, 800, 500, QColor(255, 255, 0, 160), Qt::red, 12);
    // Saved as the user saves: the button, then yes to replacing the original.
    QQuickItem *save = item(QStringLiteral("saveButton"));
    QVERIFY(save);
    QTRY_VERIFY(save->isEnabled());
    click(save);
    QTRY_COMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    click(item(QStringLiteral("leftButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MediaViewScreen"), 20000);
    // The media view shows the saved photo anew and reports it modified to the gallery.
    QTRY_VERIFY(topScreen()->property("_photoReloads").toInt() > reloads);
    QCOMPARE(topScreen()->property("result").toMap().value(QStringLiteral("filesModified")).toStringList(),
             QStringList{path});
    // Made again from the file, not taken from the cache.
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails->thumbnailsRequested() > requested && thumbnails->isCached(key), 20000);
    QVERIFY(QImage(path).pixelColor(500, 300).red() > 200);
    closeTop();
    closeTop();
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));
}

void tst_GalleryScreens::mediaViewOfAPlayingVideo_data()
{
    surveyGallery_data();
}

void tst_GalleryScreens::mediaViewOfAPlayingVideo()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QVERIFY(open(QStringLiteral("surveyGallery"), 0));
    QVERIFY(waitForThumbnails(QStringLiteral("mediaItem_"), 1));
    click(gridItem(0));
    QTRY_COMPARE(topKey(), QStringLiteral("MediaViewScreen"));
    CVideoPlayer *player = CApplication::instance()->videoPlayer();
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), Ryn::MultimediaTypes::PlaybackRunning, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 1000, 20000);
    QVERIFY(item(QStringLiteral("playbackControls"))->isVisible());
    QTRY_COMPARE(item(QStringLiteral("durationText"))->property("text").toString(), QStringLiteral("00:08"));
    QVERIFY(item(QStringLiteral("captureButton"))->isEnabled());

    // A tap pauses, another plays on. Before the pictures in every language, which on a loaded
    // machine can take longer than the 8 s clip plays.
    click(item(QStringLiteral("videoOutput")));
    QTRY_COMPARE(player->state(), Ryn::MultimediaTypes::PlaybackPaused);
    click(item(QStringLiteral("playButton")));
    QTRY_COMPARE(player->state(), Ryn::MultimediaTypes::PlaybackRunning);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-MediaViewScreen-video"));
    closeTop();
    // Leaving stops the player and lets go of the file.
    QTRY_COMPARE(player->state(), Ryn::MultimediaTypes::PlaybackStopped);
    QCOMPARE(player->sourceUrl(), QUrl());
    closeTop();
}

void tst_GalleryScreens::frameFromTheVideoIsFiledIntoTheSurvey()
{
    QVERIFY(resize(QSize(2560, 1600)));
    QVERIFY(open(QStringLiteral("surveyGallery"), 0));
    auto *gallery = topScreen()->findChild<CSurveyGalleryScreenController *>();
    QVERIFY(waitForThumbnails(QStringLiteral("mediaItem_"), 1));
    click(gridItem(1));
    QTRY_COMPARE(topKey(), QStringLiteral("MediaViewScreen"));
    CVideoPlayer *player = CApplication::instance()->videoPlayer();
    QTRY_VERIFY_WITH_TIMEOUT(player->state() == Ryn::MultimediaTypes::PlaybackRunning && player->position() > 500, 20000);
    QSignalSpy captured(player, &CVideoPlayer::imageCaptured);
    click(item(QStringLiteral("captureButton")));
    QTRY_COMPARE_WITH_TIMEOUT(captured.count(), 1, 10000);
    const QString frame = captured.first().at(0).toString();
    QVERIFY2(frame.startsWith(m_projectPath + QStringLiteral("Photos/")), qPrintable(frame));
    QCOMPARE(QImage(frame).size(), QSize(1280, 720));
    // The notice names the photo; the whole path would not fit it.
    QTRY_COMPARE(item(QStringLiteral("announcement"))->property("text").toString(),
                 QStringLiteral("Saved photo to: ") + QFileInfo(frame).fileName());
    QCOMPARE(gallery->surveyMediaListModel()->rowCount(), 13);

    // Back in the gallery the new photo is saved into the project at once.
    QSignalSpy saved(gallery, &CBaseGalleryScreenController::changesSaved);
    closeTop();
    QCOMPARE(topKey(), QStringLiteral("SurveyGalleryScreen"));
    QVERIFY(saved.count() > 0 || saved.wait(20000));
    const SurveyProjectPtr reread = CProjectXmlReader().read(m_projectPath + QStringLiteral("project.xml"), false);
    QVERIFY(reread);
    QCOMPARE(reread->surveys().first()->photos().size(), 11);
    QCOMPARE(reread->surveys().first()->photos().last()->path(), QStringLiteral("Photos/") + QFileInfo(frame).fileName());
    closeTop();
}

void tst_GalleryScreens::frameOnAFullStorageSaysSo_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("caption");
    QTest::newRow("English") << "en_US" << "The photo was not saved because the storage of the tablet is full" << "Error";
    QTest::newRow("German") << "de_DE" << "der Speicher des Tablets voll ist" << "Fehler";
}

// Take Photo on a full storage says that it is full, as the live Photo does (its text and code), and
// leaves no file; the button can be used again.
void tst_GalleryScreens::frameOnAFullStorageSaysSo()
{
    QFETCH(QString, locale);
    QFETCH(QString, says);
    QFETCH(QString, caption);
    if (!g_privateMountsMissing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no small volume can be made: ") + g_privateMountsMissing));
    CApplication *app = CApplication::instance();
    const QString folder = QDir::homePath() + QStringLiteral("/Full storage/");
    QString error;
    QVERIFY2(GvTest::mountSmallVolume(folder, 192 * 1024, &error), qPrintable(error));
    const auto restore = qScopeGuard([&] {
        GvTest::unmountVolume(folder, nullptr);
        app->settings()->setLocaleName(QStringLiteral("en_US"));
        app->settings()->setWorkType(CSettings::WorkWithProjects);
        app->mediaDirectories()->reset();
    });
    {
        // Filled up to the last block.
        QFile filler(folder + QStringLiteral("filler.bin"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        for (int i = 0; i < 1000 && filler.write(block) == block.size() && filler.flush(); ++i) {
        }
    }
    const QStringList before = filesBelow(folder);
    app->settings()->setLocaleName(locale);
    app->settings()->setWorkType(CSettings::WorkWithCustomDirectories);
    app->settings()->setCustomPhotoFolder(folder);
    app->settings()->setCustomVideoFolder(folder);

    QVERIFY(resize(QSize(2560, 1600)));
    QVERIFY(open(QStringLiteral("surveyGallery"), 0));
    QVERIFY(waitForThumbnails(QStringLiteral("mediaItem_"), 1));
    click(gridItem(1));
    QTRY_COMPARE(topKey(), QStringLiteral("MediaViewScreen"));
    CVideoPlayer *player = app->videoPlayer();
    QTRY_VERIFY_WITH_TIMEOUT(player->state() == Ryn::MultimediaTypes::PlaybackRunning && player->position() > 500, 20000);
    // Paused, so that the clip does not end beneath the box.
    click(item(QStringLiteral("videoOutput")));
    QTRY_COMPARE(player->state(), Ryn::MultimediaTypes::PlaybackPaused);
    click(item(QStringLiteral("captureButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), 10000);
    const QString text = topScreen()->property("text").toString();
    QVERIFY2(text.contains(says), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("0x10007")), qPrintable(text));
    QCOMPARE(item(QStringLiteral("captionBar"))->property("text").toString(), caption);
    QCOMPARE(filesBelow(folder), before);
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        QVERIFY(resize(size));
        VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-MediaViewScreen-storage-full-") + locale);
    }
    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE(topKey(), QStringLiteral("MediaViewScreen"));
    QTRY_VERIFY(item(QStringLiteral("captureButton"))->isEnabled());
    closeTop();
    closeTop();
}

// Paused, a tap on the slider moves the video there: the slider and the time stay at the new place
// (they do not snap back to where the video was paused), and playing goes on from there.
void tst_GalleryScreens::seekWhilePausedStaysWhereItWasSought()
{
    QVERIFY(resize(QSize(2560, 1600)));
    QVERIFY(open(QStringLiteral("surveyGallery"), 0));
    QVERIFY(waitForThumbnails(QStringLiteral("mediaItem_"), 1));
    click(gridItem(0));
    QTRY_COMPARE(topKey(), QStringLiteral("MediaViewScreen"));
    CVideoPlayer *player = CApplication::instance()->videoPlayer();
    QTRY_VERIFY_WITH_TIMEOUT(player->state() == Ryn::MultimediaTypes::PlaybackRunning && player->position() >= 300
                                 && player->duration() >= 7000,
                             20000);
    click(item(QStringLiteral("videoOutput")));
    QTRY_COMPARE(player->state(), Ryn::MultimediaTypes::PlaybackPaused);
    QVERIFY(player->position() < 5000);

    // Three quarters along the slider's track.
    QQuickItem *slider = item(QStringLiteral("positionSlider"));
    QVERIFY(slider);
    auto *handle = slider->property("handle").value<QQuickItem *>();
    QVERIFY(handle);
    const qreal left = slider->property("leftPadding").toReal() + handle->width() / 2;
    const qreal span = slider->property("availableWidth").toReal() - handle->width();
    const QPointF point = slider->mapToScene(QPointF(left + 0.75 * span, slider->height() / 2));
    const qlonglong target = qRound64(0.75 * player->duration());
    waitForFrame();
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, point.toPoint());

    const auto near = [](qlonglong value, qlonglong wanted) { return qAbs(value - wanted) <= 400; };
    QTRY_VERIFY2_WITH_TIMEOUT(near(qRound64(slider->property("value").toReal()), target)
                                  && item(QStringLiteral("positionText"))->property("text").toString()
                                         == CMediaViewScreenController::timeText(target),
                              qPrintable(QStringLiteral("slider %1, time %2, wanted %3")
                                             .arg(slider->property("value").toReal())
                                             .arg(item(QStringLiteral("positionText"))->property("text").toString())
                                             .arg(target)),
                              10000);
    QCOMPARE(player->state(), Ryn::MultimediaTypes::PlaybackPaused);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-MediaViewScreen-sought-while-paused"));
    // Played on from the new place, not from the old one.
    click(item(QStringLiteral("playButton")));
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), Ryn::MultimediaTypes::PlaybackRunning, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > target, 20000);
    QVERIFY(player->position() >= target - 400);
    closeTop();
    QTRY_COMPARE(player->state(), Ryn::MultimediaTypes::PlaybackStopped);
    closeTop();
}

void tst_GalleryScreens::damagedVideoIsTold_data()
{
    addScreenSizeRows();
}

// A clip that GStreamer cannot play says so with its error code, and the log tells why; Play
// tells it again rather than doing nothing.
void tst_GalleryScreens::damagedVideoIsTold()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    GvTest::LogCapture log;
    QVERIFY(open(QStringLiteral("folderGallery"), m_damagedFolder));
    QTRY_VERIFY(item(QStringLiteral("item_cut.mp4")));
    click(item(QStringLiteral("item_cut.mp4")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), 40000);
    const QString text = topScreen()->property("text").toString();
    QVERIFY2(text.startsWith(QLatin1String("The video cannot be played.")), qPrintable(text));
    QVERIFY2(text.endsWith(QLatin1String("Error Code: 0x10021")), qPrintable(text));
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-MediaViewScreen-damaged-video"));
    QTRY_VERIFY(GvTest::waitUntil([&] {
        for (const QString &line : log.messages()) {
            if (line.startsWith(QLatin1String("Video playback failed: ")) && line.contains(QLatin1String("cut.mp4")))
                return true;
        }
        return false;
    }, 5000));

    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE(topKey(), QStringLiteral("MediaViewScreen"));
    CVideoPlayer *player = CApplication::instance()->videoPlayer();
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), Ryn::MultimediaTypes::PlaybackStopped, 20000);
    click(item(QStringLiteral("playButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), 40000);
    QVERIFY(topScreen()->property("text").toString().startsWith(QLatin1String("The video cannot be played.")));
    QMetaObject::invokeMethod(screenManager(), "close");
    QTRY_COMPARE(topKey(), QStringLiteral("MediaViewScreen"));
    closeTop();
    closeTop();
}

void tst_GalleryScreens::templateIsStampedOnlyAfterTheUserAgreed_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("photos");
    QTest::addColumn<QString>("question");
    // Rows 0 and 1 are the clips; row r > 1 is the photo 10-(r - 1).
    QTest::newRow("one photo, 2560x1600")
        << QSize(2560, 1600) << QList<int>{10} << QStringList{QStringLiteral("2024-05-06_10-09_0001.jpg")}
        << QStringLiteral("Apply the drawing template \"Joint marks\" to the selected photo?\n\n"
                          "The drawing becomes part of the photo; the original photo is not kept.");
    QTest::newRow("two photos and a clip, 1280x800")
        << QSize(1280, 800) << QList<int>{0, 8, 9}
        << QStringList{QStringLiteral("2024-05-06_10-07_0001.jpg"), QStringLiteral("2024-05-06_10-08_0001.jpg")}
        << QStringLiteral("Apply the drawing template \"Joint marks\" to the 2 selected photos?\n\n"
                          "The drawing becomes part of each photo; the original photos are not kept.");
}

// "Apply Template" draws into the photos themselves: the user is asked first, told how many photos
// change; No leaves every file as it was, Yes stamps them.
void tst_GalleryScreens::templateIsStampedOnlyAfterTheUserAgreed()
{
    QFETCH(QSize, size);
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, photos);
    QFETCH(QString, question);
    QVERIFY(resize(size));
    QVERIFY(open(QStringLiteral("surveyGallery"), 0));
    auto *gallery = topScreen()->findChild<CSurveyGalleryScreenController *>();
    QVERIFY(waitForThumbnails(QStringLiteral("mediaItem_"), 12));
    QVector<QByteArray> before;
    for (const QString &photo : photos)
        before << fileHash(m_projectPath + QStringLiteral("Photos/") + photo);

    for (const bool agree : {false, true}) {
        QTRY_VERIFY(item(QStringLiteral("selectFilesButton"))->isEnabled());
        click(item(QStringLiteral("selectFilesButton")));
        for (const int row : rows)
            click(gridItem(row));
        QTRY_COMPARE(gallery->selectionCount(), rows.size());
        clickWhenReady(item(QStringLiteral("applyTemplateButton")));
        QTRY_COMPARE(topKey(), QStringLiteral("ItemSelectionScreen"));
        QQuickItem *list = item(QStringLiteral("itemList"));
        QVERIFY(list);
        QTRY_VERIFY(list->property("count").toInt() >= 1);
        // Its row, made once the list has its size and shows that row.
        const int index = topScreen()->property("items").toStringList().indexOf(QStringLiteral("Joint marks"));
        QVERIFY(index >= 0);
        QQuickItem *chosen = nullptr;
        QVERIFY(GvTest::waitUntil([&] {
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 2 /* Contain */));
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, chosen), Q_ARG(int, index));
            return chosen != nullptr;
        }, 10000));
        QCOMPARE(chosen->property("text").toString(), QStringLiteral("Joint marks"));
        click(chosen);
        QTRY_COMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
        QCOMPARE(topScreen()->property("text").toString(), question);
        QCOMPARE(topScreen()->property("captionText").toString(), QStringLiteral("Apply Template?"));
        if (!agree)
            VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-SurveyGalleryScreen-apply-template-question"));
        // Nothing is drawn while the question is open.
        for (int i = 0; i < photos.size(); ++i)
            QCOMPARE(fileHash(m_projectPath + QStringLiteral("Photos/") + photos.at(i)), before.at(i));
        click(item(agree ? QStringLiteral("leftButton") : QStringLiteral("rightButton")));
        QTRY_COMPARE(topKey(), QStringLiteral("SurveyGalleryScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(!gallery->processing(), 20000);
        for (int i = 0; i < photos.size(); ++i) {
            const QByteArray now = fileHash(m_projectPath + QStringLiteral("Photos/") + photos.at(i));
            QVERIFY2(agree ? now != before.at(i) : now == before.at(i), qPrintable(photos.at(i)));
        }
        if (!agree) {
            // Declined, the selection stays for another try.
            QCOMPARE(gallery->selectionCount(), rows.size());
            click(item(QStringLiteral("selectFilesButton")));
            QTRY_COMPARE(gallery->selectionCount(), 0);
        }
    }
    if (topScreen()->property("selectionMode").toBool())
        click(item(QStringLiteral("selectFilesButton")));
    closeTop();
}

void tst_GalleryScreens::deletingInTheGalleryIsSavedOnClose()
{
    QVERIFY(resize(QSize(2560, 1600)));
    QVERIFY(open(QStringLiteral("surveyGallery"), 0));
    auto *gallery = topScreen()->findChild<CSurveyGalleryScreenController *>();
    QVERIFY(waitForThumbnails(QStringLiteral("mediaItem_"), 12));
    const int rows = gallery->surveyMediaListModel()->rowCount();
    const QString doomed = m_projectPath + QStringLiteral("Photos/2024-05-06_10-10_0001.jpg");
    QVERIFY(QFile::exists(doomed));
    click(item(QStringLiteral("selectFilesButton")));
    click(gridItem(11));
    QTRY_COMPARE(gallery->selectionCount(), 1);
    click(item(QStringLiteral("deleteFilesButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    click(item(QStringLiteral("leftButton")));
    QTRY_COMPARE(gallery->surveyMediaListModel()->rowCount(), rows - 1);
    QVERIFY(gallery->projectModified());
    QVERIFY(QFile::exists(doomed));
    closeTop();
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));
    QVERIFY(!QFile::exists(doomed));
}

void tst_GalleryScreens::folderGallery_data()
{
    surveyGallery_data();
}

void tst_GalleryScreens::folderGallery()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QVERIFY(open(QStringLiteral("folderGallery"), m_looseFolder));
    QCOMPARE(topKey(), QStringLiteral("SimpleGalleryScreen"));
    // Two folders, five photos and a clip.
    QTRY_VERIFY(item(QStringLiteral("item_lateral.mp4")));
    const QStringList names = {QStringLiteral("item_Earlier"), QStringLiteral("item_lateral-1.jpg"),
                               QStringLiteral("item_lateral.mp4")};
    QVERIFY(GvTest::waitUntil([&] {
        for (const QString &name : names) {
            QQuickItem *image = GvTest::findItem(item(name), QStringLiteral("thumbnailImage"));
            if (!image || image->property("status").toInt() != 1)
                return false;
        }
        return true;
    }, 30000));
    QTest::qWait(200);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-SimpleGalleryScreen"));

    // Into a folder and back up.
    click(item(QStringLiteral("item_Earlier")));
    QTRY_VERIFY(item(QStringLiteral("item_..")));
    click(item(QStringLiteral("item_..")));
    QTRY_VERIFY(item(QStringLiteral("item_lateral.mp4")));
    QVERIFY(!item(QStringLiteral("item_..")));

    // A photo opens in the media view, without a strip.
    click(item(QStringLiteral("item_lateral-2.jpg")));
    QTRY_COMPARE(topKey(), QStringLiteral("MediaViewScreen"));
    QVERIFY(!item(QStringLiteral("strip"))->isVisible());
    closeTop();
    closeTop();
}

void tst_GalleryScreens::galleryButtons()
{
    CApplication *app = CApplication::instance();
    QVERIFY(resize(QSize(2560, 1600)));
    QQuickItem *button = item(QStringLiteral("galleryButton"));
    QVERIFY(button);
    // In project mode the survey list leads to the galleries.
    QVERIFY(!button->isVisible());
    app->settings()->setWorkType(CSettings::WorkWithDefaultDirectories);
    app->appRuntimeData()->setLastPhotoFolder(m_looseFolder);
    QTRY_VERIFY(button->isVisible());
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("gallery-StartScreen-gallery-button"));
    click(button);
    QTRY_COMPARE(topKey(), QStringLiteral("SimpleGalleryScreen"));
    QCOMPARE(topScreen()->property("directory").toString(), m_looseFolder);
    closeTop();
    app->settings()->setWorkType(CSettings::WorkWithProjects);
}

// The survey list leads to the gallery of the chosen survey. Runs last of the screens: leaving the
// survey list without a connected system closes the project.
void tst_GalleryScreens::surveyListOpensTheGallery()
{
    QVERIFY(resize(QSize(2560, 1600)));
    CApplication::instance()->appRuntimeData()->setCurrentSurvey(m_project->surveys().at(1));
    QVERIFY(open(QStringLiteral("surveyList")));
    QCOMPARE(topKey(), QStringLiteral("SurveyListScreen"));
    QQuickItem *button = item(QStringLiteral("galleryButton"));
    QVERIFY(button);
    QTRY_VERIFY(button->isVisible() && button->isEnabled());
    click(button);
    QTRY_COMPARE(topKey(), QStringLiteral("SurveyGalleryScreen"));
    auto *controller = topScreen()->findChild<CSurveyGalleryScreenController *>();
    QVERIFY(controller);
    QCOMPARE(controller->surveyListModel()->rowCount(), 2);
    QTRY_COMPARE(controller->surveyMediaListModel()->rowCount(), 2);
    QVERIFY(waitForThumbnails(QStringLiteral("mediaItem_"), 1));
    closeTop();
    QCOMPARE(topKey(), QStringLiteral("SurveyListScreen"));
}

void tst_GalleryScreens::noWarnings()
{
    const QStringList warnings = GvTest::recordedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void tst_GalleryScreens::cleanupTestCase()
{
    m_opener.reset();
    if (CApplication *app = CApplication::instance())
        app->appRuntimeData()->setCurrentProject(nullptr, QString());
}

int main(int argc, char *argv[])
{
    GvTest::recordWarnings();
    const auto prepare = [](const QString &) {
        // Before any thread exists: a full storage is a small volume of the suite's own.
        GvTest::enterPrivateMountNamespace(&g_privateMountsMissing);
        return true;
    };
    return GvTest::runApplicationSuite(argc, argv, prepare, [](int count, char **values) {
        tst_GalleryScreens test;
        return QTest::qExec(&test, count, values);
    });
}

#include "tst_galleryscreens.moc"
