// The memory a closed survey gallery leaves behind, in the whole application on a virtual X display
// with the default (OpenGL) scene graph, reached as the user reaches it: Manage Projects, a project
// whose survey holds many photos and clips, its survey list, Gallery. The gallery is scrolled over
// every clip (so that video thumbnails are made) and closed; a few seconds later the process may
// hold no more than a little above what it held on the survey list before, twice over. Libraries
// that the first video thumbnail loads stay loaded and are not counted.
//
// Without sanitizers the measure is the resident memory that is no file's pages (/proc/self/status).
// AddressSanitizer keeps what is freed in a quarantine of its own, which makes resident memory say
// nothing: there the measure is the memory the program holds allocated, as the sanitizer counts it.

#include "applicationwindow.h"
#include "gallerytesting.h"
#include "uiengine.h"

#include "application.h"
#include "files/filesystemhelpers.h"
#include "projectservice.h"
#include "projectxml.h"
#include "surveygalleryscreencontroller.h"
#include "thumbnailmanager.h"

#include <QPainter>
#include <QtTest>

#if defined(__SANITIZE_ADDRESS__)
#define GV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GV_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef GV_ADDRESS_SANITIZER
// The sanitizer's own count (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace GvTest::AppWindow;

namespace {

const QString ProjectName = QStringLiteral("Harbour Road trunk sewer");
const int PhotoCount = 300;
const int ClipCount = 50;
// What a closed gallery may leave (the allocator's slack, what the scene graph and the QML engine keep
// for any screen): far less than its thumbnails, textures and decoders took.
const qint64 AllowedKiB = 30 * 1024;
const int Wait = 30000;

QImage pipePhoto(int number)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    const QColor tint = QColor::fromHsv((number * 37) % 360, 90, 150);
    QPainter painter(&image);
    QRadialGradient pipe(960, 540, 900);
    pipe.setColorAt(0, Qt::black);
    pipe.setColorAt(0.4, tint.darker(200));
    pipe.setColorAt(1, tint.lighter(140));
    painter.fillRect(image.rect(), pipe);
    // Texture, so that the JPEG is as big as a camera's.
    for (int i = 0; i < 4000; ++i) {
        painter.setPen(QColor::fromHsv((i * 13 + number) % 360, 60, 80 + (i * 7) % 150));
        painter.drawPoint((i * 7919 + number * 131) % 1920, (i * 104729 + number) % 1080);
    }
    return image;
}

// The memory the process holds, in KiB: its resident memory but the pages of files (libraries the
// gallery loads stay loaded, and the kernel drops such pages as it needs).
qint64 heldKiB()
{
#ifdef GV_ADDRESS_SANITIZER
    return qint64(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 resident = -1;
    qint64 files = -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qint64 value = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
        if (line.startsWith("VmRSS:"))
            resident = value;
        else if (line.startsWith("RssFile:"))
            files = value;
    }
    return resident < 0 || files < 0 ? -1 : resident - files;
#endif
}

// The largest mappings that are no file's and their resident share: what to look at when memory
// stays.
QString largestMappings()
{
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QVector<QPair<qint64, QByteArray>> mappings;
    QByteArray header;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const char first = line.isEmpty() ? ' ' : line.at(0);
        if (((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')) && line.contains('-'))
            header = line.simplified();
        else if (line.startsWith("Rss:") && !header.split(' ').value(5).startsWith('/'))
            mappings.append({line.mid(4).trimmed().split(' ').value(0).toLongLong(), header});
    }
    std::sort(mappings.begin(), mappings.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList lines;
    for (int i = 0; i < qMin(12, mappings.size()); ++i)
        lines << QStringLiteral("%1 KiB  %2").arg(mappings.at(i).first).arg(QString::fromLatin1(mappings.at(i).second));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class tst_GalleryMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closedGalleryGivesItsMemoryBack();
    void noWarnings();
    void cleanupTestCase();

private:
    bool openSurveyList();
    bool openAndScrollGallery();
    bool closeGallery();
    bool visibleThumbnailsReady(QQuickItem *grid);
};

void tst_GalleryMemory::initTestCase()
{
    QVERIFY(startScreenOnly(QSize(2560, 1600)));
    if (!GalleryTesting::canMakeVideos())
        QSKIP("no H.264 encoder or decoder");

    // One survey: the clips, then the photos, as a long inspection files them. A few distinct
    // files, copied to every name.
    const QString projectPath = projectRootPath() + ProjectName + QLatin1Char('/');
    QStringList photos;
    QStringList clips;
    const QStringList patterns = {QStringLiteral("smpte"), QStringLiteral("ball"), QStringLiteral("pinwheel"),
                                  QStringLiteral("colors")};
    for (int i = 0; i < ClipCount; ++i) {
        clips << QStringLiteral("2024-05-06_10-%1_0001.mp4").arg(i, 3, 10, QLatin1Char('0'));
        const QString path = projectPath + QStringLiteral("Videos/") + clips.last();
        if (i < patterns.size())
            QVERIFY(GalleryTesting::writeVideo(path, 1280, 720, 240, patterns.at(i)));
        else
            QVERIFY(QFile::copy(projectPath + QStringLiteral("Videos/") + clips.at(i % patterns.size()), path));
    }
    QVERIFY(QDir().mkpath(projectPath + QStringLiteral("Photos")));
    const int distinctPhotos = 12;
    for (int i = 0; i < PhotoCount; ++i) {
        photos << QStringLiteral("2024-05-06_11-%1_0001.jpg").arg(i, 4, 10, QLatin1Char('0'));
        const QString path = projectPath + QStringLiteral("Photos/") + photos.last();
        if (i < distinctPhotos)
            QVERIFY(pipePhoto(i).save(path, "JPG", 90));
        else
            QVERIFY(QFile::copy(projectPath + QStringLiteral("Photos/") + photos.at(i % distinctPhotos), path));
    }
    const SurveyProjectPtr project = GalleryTesting::project(
        ProjectName, {GalleryTesting::survey(QStringLiteral("MH40"), photos, clips, QStringLiteral("J. Doe"),
                                             QDateTime(QDate(2024, 5, 6), QTime(10, 0)))});
    QVERIFY(CProjectXmlWriter().write(project, projectPath + QStringLiteral("project.xml")));
    CProjectService *projects = CApplication::instance()->projectService();
    QTRY_VERIFY_WITH_TIMEOUT(projects->isProjectListReady(), Wait);
    projects->addProjectAtPathToTheProjectList(projectPath);
}

// Manage Projects, the project, its survey list with the survey chosen.
bool tst_GalleryMemory::openSurveyList()
{
    if (!backToStart() || !GvTest::waitUntil([] { return tap(QStringLiteral("manageProjectsButton")); }, Wait)
        || topKey() != QLatin1String("ProjectListScreen"))
        return false;
    QQuickItem *row = nullptr;
    if (!GvTest::waitUntil([&] { return (row = item(QStringLiteral("project_") + ProjectName)) != nullptr; }, Wait))
        return false;
    click(row);
    if (!GvTest::waitUntil([] { return tap(QStringLiteral("openProjectButton")); }, Wait))
        return false;
    if (!GvTest::waitUntil([] { return topKey() == QLatin1String("SurveyListScreen"); }, Wait))
        return false;
    return GvTest::waitUntil([] { return tap(QStringLiteral("survey_0")); }, Wait)
           && GvTest::waitUntil([] {
                  QQuickItem *gallery = item(QStringLiteral("galleryButton"));
                  return gallery && gallery->isVisible() && gallery->isEnabled();
              }, Wait);
}

// Every item the grid shows has its picture: none loading, none failed.
bool tst_GalleryMemory::visibleThumbnailsReady(QQuickItem *grid)
{
    const qreal top = grid->property("contentY").toReal();
    const qreal bottom = top + grid->height();
    QQuickItem *content = grid->property("contentItem").value<QQuickItem *>();
    int shown = 0;
    for (QQuickItem *cell : content->childItems()) {
        if (!cell->objectName().startsWith(QLatin1String("mediaItem_")) || !cell->isVisible()
            || cell->y() + cell->height() <= top || cell->y() >= bottom)
            continue;
        QQuickItem *image = GvTest::findItem(cell, QStringLiteral("thumbnailImage"));
        if (!image || image->property("status").toInt() != 1 /* Image.Ready */)
            return false;
        ++shown;
    }
    return shown > 0;
}

// The gallery from the survey list, scrolled a screen at a time past the last clip.
bool tst_GalleryMemory::openAndScrollGallery()
{
    if (!tap(QStringLiteral("galleryButton"))
        || !GvTest::waitUntil([] { return topKey() == QLatin1String("SurveyGalleryScreen"); }, Wait))
        return false;
    auto *controller = topController<CSurveyGalleryScreenController>();
    QQuickItem *grid = item(QStringLiteral("mediaGrid"));
    if (!controller || !grid
        || !GvTest::waitUntil([&] { return controller->surveyMediaListModel()->rowCount() == PhotoCount + ClipCount; },
                              Wait))
        return false;
    const qreal cellHeight = grid->property("cellHeight").toReal();
    const int columns = qMax(1, int(grid->width() / grid->property("cellWidth").toReal()));
    const int rowsPerScreen = qMax(1, int(grid->height() / cellHeight));
    const int lastClipRow = (ClipCount - 1) / columns;
    for (int row = 0;; row += rowsPerScreen) {
        grid->setProperty("contentY", row * cellHeight);
        if (!GvTest::waitUntil([&] { return visibleThumbnailsReady(grid); }, Wait)) {
            qWarning("The thumbnails from row %d did not arrive", row);
            return false;
        }
        if (row + rowsPerScreen > lastClipRow)
            break;
    }
    return true;
}

bool tst_GalleryMemory::closeGallery()
{
    return tap(QStringLiteral("closeButton"))
           && GvTest::waitUntil([] { return topKey() == QLatin1String("SurveyListScreen"); }, Wait);
}

void tst_GalleryMemory::closedGalleryGivesItsMemoryBack()
{
    QVERIFY(openSurveyList());
    // The survey list settles (its pictures drawn, its model filled) before the start is taken.
    QTest::qWait(2000);
#ifndef GV_ADDRESS_SANITIZER
    // What the screens before left free in the allocator counts neither way.
    malloc_trim(0);
#endif
    const qint64 before = heldKiB();
    QVERIFY(before > 0);
    CThumbnailManager *thumbnails = CUiEngine::instance()->thumbnailManager();

    for (int round = 1; round <= 2; ++round) {
        const int requested = thumbnails->thumbnailsRequested();
        QVERIFY2(openAndScrollGallery(), qPrintable(QStringLiteral("round %1").arg(round)));
        QVERIFY(thumbnails->thumbnailsRequested() - requested >= ClipCount);
        const qint64 open = heldKiB();
        QVERIFY(closeGallery());
        QTRY_COMPARE_WITH_TIMEOUT(thumbnails->cachedCount(), 0, 10000);
        // The memory comes back within a few seconds, as the user looks at the survey list again.
        QElapsedTimer closed;
        closed.start();
        qint64 after = heldKiB();
        while (after - before > AllowedKiB && closed.elapsed() < 8000) {
            QTest::qWait(250);
            after = heldKiB();
        }
        const bool released = after - before <= AllowedKiB;
        qInfo("round %d: %lld KiB before opening, %lld KiB open, %lld KiB after closing (%+lld KiB)", round, before,
              open, after, after - before);
        QVERIFY2(released, qPrintable(QStringLiteral("round %1: %2 MiB more than before opening the gallery; largest "
                                                     "mappings:\n%3")
                                          .arg(round)
                                          .arg((after - before) / 1024.0, 0, 'f', 1)
                                          .arg(largestMappings())));
    }
}

void tst_GalleryMemory::noWarnings()
{
    const QStringList warnings = GvTest::recordedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void tst_GalleryMemory::cleanupTestCase()
{
    backToStart();
}

int main(int argc, char *argv[])
{
    GvTest::recordWarnings();
    return GvTest::runApplicationSuite(argc, argv, [](int count, char **values) {
        tst_GalleryMemory test;
        return QTest::qExec(&test, count, values);
    });
}

#include "tst_gallerymemory.moc"
