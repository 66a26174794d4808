// The thumbnail service: its workers on generated photos and clips, and the manager between Qt
// Quick's requests, its cache and its worker pools.

#include "gallerytesting.h"
#include "thumbnailmanager.h"
#include "thumbnailworkers.h"

#include "gstmultimedialibrary.h"
#include "gstplugins.h"
#include "workerthread.h"

#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

using namespace GalleryTesting;

namespace {

// The test program starts itself again with one of these modes and a URL as its two arguments.
// main() checks for them before QtTest reads the command line.
const QString NoPluginsMode = QStringLiteral("--video-worker-without-plugins");
const QString LazyDecoderMode = QStringLiteral("--decoder-waits-for-a-video");

// Collects what one worker answers.
struct Answers
{
    // Set up before generateThumbnail() is called. A worker used directly on the test's thread
    // answers within that call, so the tests read the counts right after it without an event loop.
    explicit Answers(CThumbnailWorker *worker)
        : ready(worker, &CThumbnailWorker::thumbnailReady)
        , failed(worker, &CThumbnailWorker::thumbnailCreationFailed)
    {
    }
    int count() const { return ready.count() + failed.count(); }
    QSignalSpy ready;
    QSignalSpy failed;
};

// Thumbnails are requested, cached and removed by this text. A different spelling of the same file
// would be another entry, so the tests build their URLs here.
QString urlOf(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

// The first group of tests calls workers directly on the test's own thread. The second goes
// through m_provider and m_manager, as Qt Quick would: a request is posted to the manager as an
// event, its worker makes the thumbnail, and the response signals that it is finished. Most of the
// second group shares one manager, whose cache and counters carry over from test to test, so they
// use file names of their own and compare counts with an earlier reading.
class tst_Thumbnails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void photoSizes_data();
    void photoSizes();
    void photoFailures();
    void stoppedWorkerFailsAtOnce();
    void videoFrames_data();
    void videoFrames();
    void videoFailureLeavesTheWorkerUsable();
    void videoWorkerBuildsItsPipelineWithItsFirstFile();
    void decoderLoadsWithTheFirstVideo();
    void videoThumbnailDecodesFewFrames();
    void otherVideoFormatsStillGetThumbnails();
    void missingElementsFailEveryRequest();

    void oneThumbnailForRequestsThatWaitTogether();
    void cachedThumbnailAnswersAtOnce();
    void leastRecentlyUsedLeavesTheCache();
    void requestedSizes_data();
    void requestedSizes();
    void cacheKeepsThreeBytesAPixel_data();
    void cacheKeepsThreeBytesAPixel();
    void laterPhotosWaitForEarlierVideosToStart();
    void placeholdersAreNotCached();
    void cameraThumbnailsGoWhenOffline();
    void removedThumbnailIsMadeAgain();
    void requestsGivenUpBeforeTheirTurnCostNothing();
    void aStuckFileDoesNotHoldTheGuiThread();
    void waitingResponsesAreFinishedAtShutdown();

private:
    // One folder serves the whole run, so a file written by one test is still there for the later
    // ones.
    QString file(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    CImageResponse *request(const QString &id, const QSize &size = QSize(-1, -1));
    bool waitFinished(CImageResponse *response, int timeoutMs = 20000);

    CThumbnailManager *m_manager = nullptr;
    CThumbnailImageProvider *m_provider = nullptr;
    QTemporaryDir m_dir;
    // Responses stay until the very end, after the manager is gone, because the manager may still
    // have to finish some of them.
    QList<CImageResponse *> m_responses;
    // Stays false where H.264 clips cannot be made. The tests that need one are then skipped.
    bool m_videos = false;
};

void tst_Thumbnails::initTestCase()
{
    int argc = 0;
    QVERIFY(Ryn::GStreamer::CGstMultimediaLibrary::initialize(&argc, nullptr));
    m_videos = canMakeVideos();
    if (m_videos) {
        // The last number is the length in frames. 240 frames are the eight seconds named in
        // videoFrames_data(), so this clip reaches past the five seconds at which the worker takes
        // its picture, while the 60 frames of the next one do not.
        QVERIFY(writeVideo(file(QStringLiteral("long.mp4")), 1280, 720, 240));
        QVERIFY(writeVideo(file(QStringLiteral("short.mp4")), 320, 240, 60));
        QVERIFY(writeVideo(file(QStringLiteral("odd.mp4")), 642, 200, 30));
    }
    // One worker each: the order of work is the order of requests.
    m_manager = new CThumbnailManager(1, 1);
    // The placeholders are read when first needed: their files may come after the manager learns
    // their names.
    m_manager->setMissingPhotoImageFile(file(QStringLiteral("missing-photo.png")));
    m_manager->setMissingVideoImageFile(file(QStringLiteral("missing-video.png")));
    // Plain red for photos and plain green for videos: one pixel is enough to tell which
    // placeholder was delivered.
    QImage missingPhoto(64, 36, QImage::Format_RGB32);
    missingPhoto.fill(qRgb(255, 0, 0));
    QVERIFY(missingPhoto.save(file(QStringLiteral("missing-photo.png"))));
    QImage missingVideo(64, 36, QImage::Format_RGB32);
    missingVideo.fill(qRgb(0, 255, 0));
    QVERIFY(missingVideo.save(file(QStringLiteral("missing-video.png"))));
    m_provider = new CThumbnailImageProvider(m_manager);
}

void tst_Thumbnails::cleanupTestCase()
{
    // The provider goes before the manager it was given. The responses come last, since the
    // manager finishes those still waiting while it is being destroyed.
    delete m_provider;
    delete m_manager;
    qDeleteAll(m_responses);
}

// Returns before anything is answered: the provider merely posts an event to the manager, so the
// connection made after the call is still in time. The default size of -1 by -1 stands for no wish
// about the size.
CImageResponse *tst_Thumbnails::request(const QString &id, const QSize &size)
{
    auto *response = static_cast<CImageResponse *>(m_provider->requestImageResponse(id, size));
    // Counted from the start: a response may finish while the test waits for another.
    connect(response, &QQuickImageResponse::finished, response,
            [response] { response->setProperty("finishedCount", response->property("finishedCount").toInt() + 1); });
    // The test owns the response, in place of Qt Quick.
    m_responses.append(response);
    return response;
}

// Waits for the first finished signal and then demands that there was exactly one, so a response
// that finishes twice fails as well as one that never does.
bool tst_Thumbnails::waitFinished(CImageResponse *response, int timeoutMs)
{
    return GvTest::waitUntil([response] { return response->property("finishedCount").toInt() > 0; }, timeoutMs)
           && response->property("finishedCount").toInt() == 1;
}

// Pictures are fitted into 640 x 360 with their proportions kept and are not enlarged. 4000 x 3000
// is scaled by 360/3000 = 0.12 to 480 x 360, and 300 x 900 by 360/900 = 0.4 to 120 x 360. 320 x
// 240 already fits and stays as it is.
void tst_Thumbnails::photoSizes_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("camera photo") << QSize(4000, 3000) << QSize(480, 360) << QStringLiteral("jpg");
    QTest::newRow("720p") << QSize(1280, 720) << QSize(640, 360) << QStringLiteral("png");
    QTest::newRow("square") << QSize(1000, 1000) << QSize(360, 360) << QStringLiteral("jpeg");
    QTest::newRow("exactly the limit") << QSize(640, 360) << QSize(640, 360) << QStringLiteral("jpg");
    QTest::newRow("small") << QSize(320, 240) << QSize(320, 240) << QStringLiteral("png");
    QTest::newRow("tall") << QSize(300, 900) << QSize(120, 360) << QStringLiteral("jpg");
}

void tst_Thumbnails::photoSizes()
{
    QFETCH(QSize, photo);
    QFETCH(QSize, thumbnail);
    QFETCH(QString, suffix);
    // The name contains the size, so each row reads its own picture.
    const QString path = file(QStringLiteral("size-%1x%2.%3").arg(photo.width()).arg(photo.height()).arg(suffix));
    QVERIFY(writePicture(path, photo.width(), photo.height()));
    CPhotoThumbnailWorker worker(640, 360);
    Answers answers(&worker);
    worker.generateThumbnail(urlOf(path));
    QCOMPARE(answers.ready.count(), 1);
    // The answer repeats the URL of the request, so that a receiver can tell which of several
    // requests it belongs to.
    QCOMPARE(answers.ready.first().at(0).toString(), urlOf(path));
    const QImage image = answers.ready.first().at(1).value<QImage>();
    QCOMPARE(image.size(), thumbnail);
    // The white mark of the top-left corner is still there: nothing was cropped or mirrored.
    QCOMPARE(QColor(image.pixel(2, 2)).lightness() > 200, true);
    // The opposite corner has to be dark. A picture turned by 180 degrees would have the white
    // mark here.
    QCOMPARE(QColor(image.pixel(image.width() - 3, image.height() - 3)).lightness() < 200, true);
}

// Three ways to fail on the same worker: content that is no picture, a file that is not there, and
// a URL that is not local. Each must give one failure and no picture, because a request without an
// answer would keep its response waiting.
void tst_Thumbnails::photoFailures()
{
    QVERIFY(GvTest::writeFile(file(QStringLiteral("text.jpg")), "not a picture"));
    CPhotoThumbnailWorker worker(640, 360);
    Answers answers(&worker);
    worker.generateThumbnail(urlOf(file(QStringLiteral("text.jpg"))));
    worker.generateThumbnail(urlOf(file(QStringLiteral("missing.jpg"))));
    worker.generateThumbnail(QStringLiteral("http://192.72.1.1/SD/A.JPG"));
    QCOMPARE(answers.ready.count(), 0);
    QCOMPARE(answers.failed.count(), 3);
    QCOMPARE(answers.failed.at(2).at(0).toString(), QStringLiteral("http://192.72.1.1/SD/A.JPG"));
}

void tst_Thumbnails::stoppedWorkerFailsAtOnce()
{
    const QString path = file(QStringLiteral("stop.png"));
    QVERIFY(writePicture(path, 32, 32));
    CPhotoThumbnailWorker photos(640, 360);
    CVideoThumbnailWorker videos(640, 360);
    videos.init();
    Answers photoAnswers(&photos);
    Answers videoAnswers(&videos);
    // The stop comes before the request and has to stay in force for it. The photo exists and is
    // readable, so its failure comes from the stop alone.
    photos.requestStop();
    videos.requestStop();
    photos.generateThumbnail(urlOf(path));
    videos.generateThumbnail(urlOf(file(QStringLiteral("long.mp4"))));
    QCOMPARE(photoAnswers.failed.count(), 1);
    QCOMPARE(videoAnswers.failed.count(), 1);
}

// The frames are fitted like photos. 642 x 200 becomes 640 wide and 200 * 640 / 642 = 199.4, so
// 199 high. Its rows take 642 * 3 = 1926 bytes and are padded to 1928; a copy that ignored the two
// extra bytes would shift each row against the one above it.
void tst_Thumbnails::videoFrames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("eight seconds of 720p") << QStringLiteral("long.mp4") << QSize(640, 360);
    QTest::newRow("shorter than five seconds") << QStringLiteral("short.mp4") << QSize(320, 240);
    // Rows of 642 x 3 bytes are padded to a multiple of four in the frame.
    QTest::newRow("odd row length") << QStringLiteral("odd.mp4") << QSize(640, 199);
}

void tst_Thumbnails::videoFrames()
{
    if (!m_videos)
        QSKIP("no H.264 encoder or decoder");
    QFETCH(QString, name);
    QFETCH(QSize, thumbnail);
    CVideoThumbnailWorker worker(640, 360);
    // init() builds the pipeline ahead of the first file, which the next line checks.
    worker.init();
    QVERIFY(worker.hasPipeline());
    Answers answers(&worker);
    worker.generateThumbnail(urlOf(file(name)));
    QCOMPARE(answers.ready.count(), 1);
    const QImage image = answers.ready.first().at(1).value<QImage>();
    QCOMPARE(image.size(), thumbnail);
    // The test card's vertical bars run straight down its upper part: a skewed copy would bend them.
    const int barsHeight = image.height() * 6 / 10;
    // The card has seven bars, so a fourteenth of the width is the middle of the first one. For
    // 640 pixels the columns are 45, 320 and 595, each well away from the edges between bars.
    for (int x : {image.width() / 14, image.width() / 2, image.width() - image.width() / 14}) {
        const QColor top(image.pixel(x, 2));
        const QColor bottom(image.pixel(x, barsHeight));
        // Video compression alters colours slightly, so each channel may differ by less than 40. A
        // skewed picture would compare two different bars and exceed that.
        QVERIFY2(qAbs(top.red() - bottom.red()) < 40 && qAbs(top.green() - bottom.green()) < 40
                     && qAbs(top.blue() - bottom.blue()) < 40,
                 qPrintable(QStringLiteral("column %1: %2 vs %3").arg(x).arg(top.name(), bottom.name())));
    }
}

// A file that is no video fails, and the next request on the same worker still works.
void tst_Thumbnails::videoFailureLeavesTheWorkerUsable()
{
    if (!m_videos)
        QSKIP("no H.264 encoder or decoder");
    // The file exists and can be read, but it holds no video at all, so the failure arises inside
    // the pipeline. The missing file after it fails in another way, and both must leave the
    // pipeline ready for the good clip at the end.
    QVERIFY(GvTest::writeFile(file(QStringLiteral("fake.mp4")), QByteArray(4096, 'x')));
    CVideoThumbnailWorker worker(640, 360);
    worker.init();
    Answers answers(&worker);
    worker.generateThumbnail(urlOf(file(QStringLiteral("fake.mp4"))));
    QCOMPARE(answers.failed.count(), 1);
    worker.generateThumbnail(urlOf(file(QStringLiteral("missing.mp4"))));
    QCOMPARE(answers.failed.count(), 2);
    worker.generateThumbnail(urlOf(file(QStringLiteral("short.mp4"))));
    QCOMPARE(answers.ready.count(), 1);
}

// One thumbnail decodes the frame it shows, not one per core: frame threads would hold the first
// picture back until each had a frame, costing time and memory for every video.
void tst_Thumbnails::videoThumbnailDecodesFewFrames()
{
    if (!m_videos)
        QSKIP("no H.264 encoder or decoder");
    CVideoThumbnailWorker worker(640, 360);
    worker.init();
    Answers answers(&worker);
    worker.generateThumbnail(urlOf(file(QStringLiteral("long.mp4"))));
    QCOMPARE(answers.ready.count(), 1);
    // The first frame, then the key frame at five seconds (a decoder may ask for one more).
    QVERIFY2(worker.framesDecoded() >= 1 && worker.framesDecoded() <= 4, qPrintable(QString::number(worker.framesDecoded())));
    // An H.264 clip goes the direct way and does not need playbin.
    QCOMPARE(worker.playbinUses(), 0);
}

// A clip in another format than H.264 goes the autoplugging way, and a later H.264 one the direct
// way again.
void tst_Thumbnails::otherVideoFormatsStillGetThumbnails()
{
    if (!m_videos)
        QSKIP("no H.264 encoder or decoder");
    // Looks for the encoder without creating it. The factory comes back with a reference of its
    // own, which is released below.
    GstElementFactory *encoder = gst_element_factory_find("avenc_mpeg4");
    if (!encoder)
        QSKIP("no MPEG-4 part 2 encoder");
    gst_object_unref(encoder);
    const QString path = file(QStringLiteral("mpeg4.mp4"));
    // gop-size=30 gives the clip of 180 frames regular key frames, on which a seek can land.
    QVERIFY(writeVideo(path, 320, 240, 180, QStringLiteral("smpte"), QStringLiteral("avenc_mpeg4 gop-size=30")));
    CVideoThumbnailWorker worker(640, 360);
    worker.init();
    Answers answers(&worker);
    worker.generateThumbnail(urlOf(path));
    QCOMPARE(answers.ready.count(), 1);
    QCOMPARE(answers.ready.first().at(1).value<QImage>().size(), QSize(320, 240));
    // Not H.264, so the worker had to fall back to playbin once.
    QCOMPARE(worker.playbinUses(), 1);
    worker.generateThumbnail(urlOf(file(QStringLiteral("short.mp4"))));
    QCOMPARE(answers.ready.count(), 2);
    // Still one: the fallback applies to the clip that needed it and does not stick to the worker.
    QCOMPARE(worker.playbinUses(), 1);
}

// init() is deliberately not called here. A worker that has had no request holds no pipeline, and
// the first request builds it on the way.
void tst_Thumbnails::videoWorkerBuildsItsPipelineWithItsFirstFile()
{
    if (!m_videos)
        QSKIP("no H.264 encoder or decoder");
    CVideoThumbnailWorker worker(640, 360);
    QVERIFY(!worker.hasPipeline());
    Answers answers(&worker);
    worker.generateThumbnail(urlOf(file(QStringLiteral("long.mp4"))));
    QCOMPARE(answers.ready.count(), 1);
    QVERIFY(worker.hasPipeline());
}

// The decoder's libraries are large: the thumbnail service maps them with the first video it is
// asked for, not when it starts with the application. In a process of its own, as what is loaded
// is the process's state.
void tst_Thumbnails::decoderLoadsWithTheFirstVideo()
{
    if (!m_videos)
        QSKIP("no H.264 encoder or decoder");
    // The child is this same program, which main() sends to lazyDecoderChild(). Its output is
    // forwarded, so its messages appear among those of the test.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {LazyDecoderMode, urlOf(file(QStringLiteral("long.mp4")))});
    // Longer than the child's own limit of 30 seconds for its thumbnail, so that a hanging
    // thumbnail is reported by exit code 3 and not as a child that did not end.
    QVERIFY(child.waitForFinished(60000));
    // 2: loaded before any video was asked for; 3: no thumbnail; 4: thumbnail without the decoder.
    QCOMPARE(child.exitCode(), 0);
}

// GStreamer without its plug-ins: the worker builds no pipeline and fails every request.
void tst_Thumbnails::missingElementsFailEveryRequest()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // GStreamer reads these variables when it is initialised, which has already happened in this
    // process, hence the child. The registry gets a file of its own as well, because a registry
    // kept from an earlier run would still list the installed plug-ins.
    environment.insert(QStringLiteral("GST_PLUGIN_SYSTEM_PATH"), m_dir.path() + QStringLiteral("/no-plugins"));
    environment.insert(QStringLiteral("GST_PLUGIN_PATH"), m_dir.path() + QStringLiteral("/no-plugins"));
    environment.insert(QStringLiteral("GST_REGISTRY"), m_dir.path() + QStringLiteral("/empty-registry.bin"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {NoPluginsMode, urlOf(file(QStringLiteral("long.mp4")))});
    QVERIFY(child.waitForFinished(30000));
    // The child returns 0 when it has no pipeline and has counted exactly one failure.
    QCOMPARE(child.exitCode(), 0);
}

void tst_Thumbnails::oneThumbnailForRequestsThatWaitTogether()
{
    const QString path = file(QStringLiteral("together.jpg"));
    QVERIFY(writePicture(path, 800, 600));
    // The counter runs on through all tests, so only its increase says anything.
    const int before = m_manager->thumbnailsRequested();
    CImageResponse *first = request(urlOf(path));
    // The same file in another size, asked for before the first answer is there. The thumbnail is
    // made once and scaled for each response: 800 x 600 is kept as 480 x 360, and fitted into 100
    // x 100 it becomes 100 x 75.
    CImageResponse *second = request(urlOf(path), QSize(100, 100));
    QVERIFY(waitFinished(first));
    QVERIFY(waitFinished(second));
    QCOMPARE(m_manager->thumbnailsRequested(), before + 1);
    QCOMPARE(first->image().size(), QSize(480, 360));
    QCOMPARE(second->image().size(), QSize(100, 75));
    QVERIFY(m_manager->isCached(urlOf(path)));
    // Both responses have left the waiting list, not just the one that started the work.
    QCOMPARE(m_manager->waitingCount(), 0);
}

void tst_Thumbnails::cachedThumbnailAnswersAtOnce()
{
    const QString path = file(QStringLiteral("cached.png"));
    QVERIFY(writePicture(path, 64, 48));
    QVERIFY(waitFinished(request(urlOf(path))));
    // The request above has filled the cache, so from here on the count of thumbnails asked of the
    // workers must stand still.
    const int before = m_manager->thumbnailsRequested();
    CImageResponse *again = request(urlOf(path));
    QSignalSpy finished(again, &QQuickImageResponse::finished);
    // The request's own event is all it takes.
    QCoreApplication::sendPostedEvents(m_manager, CImageRequestEvent::EventType);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_manager->thumbnailsRequested(), before);
    QCOMPARE(again->image().size(), QSize(64, 48));
}

// With n for CacheSize, the order of use is: the old picture, n/2 new ones, the old one again, the
// remaining new ones. That makes n + 1 pictures for n places. By order of arrival the old picture
// would have to go; by last use it is the first of the new ones.
void tst_Thumbnails::leastRecentlyUsedLeavesTheCache()
{
    const QString keep = file(QStringLiteral("lru-keep.png"));
    QVERIFY(writePicture(keep, 16, 16));
    QVERIFY(waitFinished(request(urlOf(keep))));
    QStringList names;
    for (int i = 0; i < CThumbnailManager::CacheSize; ++i) {
        const QString path = file(QStringLiteral("lru-%1.png").arg(i));
        QVERIFY(writePicture(path, 16, 16));
        names << path;
    }
    // Half of the new ones, the old one used again (the most recent now), then the other half:
    // one more than fit.
    for (int half = 0; half < 2; ++half) {
        QList<CImageResponse *> pending;
        // Both bounds come from the same expression, so the halves meet without a gap even if the
        // number of pictures is odd.
        for (int i = half * names.size() / 2; i < (half + 1) * names.size() / 2; ++i)
            pending << request(urlOf(names.at(i)));
        for (CImageResponse *response : qAsConst(pending))
            QVERIFY(waitFinished(response));
        // This use moves the old picture to the front. It comes from the cache and takes no
        // further place.
        if (half == 0)
            QVERIFY(waitFinished(request(urlOf(keep))));
    }
    QCOMPARE(m_manager->cachedCount(), CThumbnailManager::CacheSize);
    QVERIFY(m_manager->isCached(urlOf(keep)));
    QVERIFY(m_manager->isCached(urlOf(names.last())));
    QVERIFY(!m_manager->isCached(urlOf(names.first())));
}

// The cached picture is 640 x 360, and the response scales it. A box of 100 x 100 gives 100 x 56,
// as 100 * 9 / 16 is 56.25. A zero in one direction leaves that side free: 320 wide gives 180
// high, and 90 high gives 160 wide. Zero in both gives no picture.
void tst_Thumbnails::requestedSizes_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("result");
    QTest::newRow("none") << QSize(-1, -1) << QSize(640, 360);
    QTest::newRow("a box") << QSize(100, 100) << QSize(100, 56);
    QTest::newRow("width only") << QSize(320, 0) << QSize(320, 180);
    QTest::newRow("height only") << QSize(0, 90) << QSize(160, 90);
    QTest::newRow("empty") << QSize(0, 0) << QSize(0, 0);
}

void tst_Thumbnails::requestedSizes()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, result);
    const QString path = file(QStringLiteral("sizes.jpg"));
    // The rows share one file, so the later sizes can be served from the thumbnail that the first
    // row had made.
    if (!QFile::exists(path))
        QVERIFY(writePicture(path, 1920, 1080));
    CImageResponse *response = request(urlOf(path), requested);
    QVERIFY(waitFinished(response));
    if (result.isEmpty())
        QVERIFY(response->image().isNull());
    else
        QCOMPARE(response->image().size(), result);
    // Qt Quick owns the factory it is given.
    const QScopedPointer<QQuickTextureFactory> factory(response->textureFactory());
    // An empty picture must give no texture factory at all, not one around a null image.
    QCOMPARE(factory != nullptr, !result.isEmpty());
}

void tst_Thumbnails::cacheKeepsThreeBytesAPixel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<int>("kept");
    QTest::newRow("camera photo") << QStringLiteral("kept.jpg") << QSize(1920, 1080) << false << int(QImage::Format_RGB888);
    QTest::newRow("opaque png") << QStringLiteral("kept.png") << QSize(1280, 720) << false << int(QImage::Format_RGB888);
    QTest::newRow("odd row length") << QStringLiteral("kept-odd.png") << QSize(642, 200) << false
                                    << int(QImage::Format_RGB888);
    QTest::newRow("png with alpha") << QStringLiteral("kept-alpha.png") << QSize(800, 600) << true
                                    << int(QImage::Format_ARGB32);
    // The invalid size marks the clip made in initTestCase(): there is no picture to write, and
    // none to compare with at the end.
    QTest::newRow("video") << QStringLiteral("long.mp4") << QSize() << false << int(QImage::Format_RGB888);
}

// The cache holds the fitted picture at three bytes a pixel, four only where it has an alpha
// channel, with the very pixels of the file read plainly.
void tst_Thumbnails::cacheKeepsThreeBytesAPixel()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    QFETCH(int, kept);
    const QString path = file(name);
    if (size.isValid()) {
        QImage image = picture(size.width(), size.height());
        if (alpha) {
            image = image.convertToFormat(QImage::Format_ARGB32);
            // The upper half runs through many degrees of transparency, while the lower stays
            // opaque. Dropping the alpha channel would therefore change pixels.
            for (int y = 0; y < image.height() / 2; ++y) {
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, qRgba(x % 256, y % 256, 90, (x + y) % 256));
            }
        }
        QVERIFY(image.save(path));
    } else if (!m_videos) {
        QSKIP("no H.264 encoder or decoder");
    }
    // No requested size: the response carries the cached picture itself.
    CImageResponse *response = request(urlOf(path));
    QVERIFY(waitFinished(response));
    QVERIFY(m_manager->isCached(urlOf(path)));
    const QImage image = response->image();
    QCOMPARE(int(image.format()), kept);
    // QImage pads each row to a multiple of four bytes, which is what adding 3 and clearing the
    // two lowest bits computes. A row of 640 pixels at three bytes has 1920 bytes and needs no
    // padding, so 640 x 360 takes 691200 bytes.
    QCOMPARE(image.sizeInBytes(), qsizetype((image.width() * image.depth() / 8 + 3) & ~3) * image.height());
    if (!size.isValid())
        return;
    QImageReader reader(path);
    // scaled() would also enlarge a picture that is too small, which the service does not do. The
    // pictures in the table all exceed the limit in at least one direction, so both arrive at the
    // same size.
    reader.setScaledSize(size.scaled(CThumbnailManager::MaxWidth, CThumbnailManager::MaxHeight, Qt::KeepAspectRatio));
    const QImage plain = reader.read();
    QCOMPARE(image.size(), plain.size());
    QVERIFY(image == plain.convertToFormat(QImage::Format(kept)));
}

// Requests start in the order they came over both pools: while videos asked for first still wait
// for their worker, the photos asked for after them wait as well, idle photo workers or not.
// Everything is answered in the end.
void tst_Thumbnails::laterPhotosWaitForEarlierVideosToStart()
{
    if (!m_videos)
        QSKIP("no H.264 encoder or decoder");
    // A manager of its own with three photo workers and one video worker, so that there are idle
    // photo workers which could jump the queue.
    CThumbnailManager manager(3, 1);
    CThumbnailImageProvider provider(&manager);
    QStringList urls;
    // Five copies under different names: five requests for the same URL would be served by a
    // single thumbnail.
    for (int i = 0; i < 5; ++i) {
        const QString path = file(QStringLiteral("order-%1.mp4").arg(i));
        // QFile::copy() does not overwrite, so a copy that is already there is taken as it is.
        QVERIFY(QFile::exists(path) || QFile::copy(file(QStringLiteral("short.mp4")), path));
        urls << urlOf(path);
    }
    for (int i = 0; i < 6; ++i) {
        const QString path = file(QStringLiteral("order-%1.jpg").arg(i));
        QVERIFY(writePicture(path, 800, 600));
        urls << urlOf(path);
    }
    // Declared after the manager and the provider, and therefore destroyed before them.
    std::vector<std::unique_ptr<QQuickImageResponse>> responses;
    int finished = 0;
    for (const QString &url : qAsConst(urls)) {
        responses.emplace_back(provider.requestImageResponse(url, QSize(-1, -1)));
        connect(responses.back().get(), &QQuickImageResponse::finished, this, [&finished] { ++finished; });
    }
    // Delivers all eleven requests in one go. The event loop does not run in between, so the count
    // checked below is the state right after the requests were taken in.
    QCoreApplication::sendPostedEvents(&manager, CImageRequestEvent::EventType);
    // The video worker holds two, three more videos wait: no photo is under way yet.
    QCOMPARE(manager.thumbnailsRequested(), 2);
    QVERIFY(GvTest::waitUntil([&finished, &urls] { return finished == urls.size(); }, 60000));
    // Each of the eleven files was asked of a worker once: none was dropped while it waited, and
    // none was done twice.
    QCOMPARE(manager.thumbnailsRequested(), urls.size());
    for (const auto &response : responses)
        QVERIFY(!static_cast<CImageResponse *>(response.get())->image().isNull());
}

void tst_Thumbnails::placeholdersAreNotCached()
{
    QVERIFY(GvTest::writeFile(file(QStringLiteral("notes.txt")), "text"));
    CImageResponse *photo = request(urlOf(file(QStringLiteral("none.jpg"))));
    CImageResponse *video = request(urlOf(file(QStringLiteral("none.mp4"))));
    // The text file exists but is neither a photo nor a video, so its response finishes with a
    // null picture instead of a placeholder.
    CImageResponse *text = request(urlOf(file(QStringLiteral("notes.txt"))));
    QVERIFY(waitFinished(photo));
    QVERIFY(waitFinished(video));
    QVERIFY(waitFinished(text));
    // The placeholders measure 64 x 36, so this pixel lies inside them.
    QCOMPARE(photo->image().pixel(40, 30), qRgb(255, 0, 0));
    QCOMPARE(video->image().pixel(40, 30), qRgb(0, 255, 0));
    QVERIFY(text->image().isNull());
    QVERIFY(!m_manager->isCached(urlOf(file(QStringLiteral("none.jpg")))));
    QVERIFY(!m_manager->isCached(urlOf(file(QStringLiteral("notes.txt")))));

    // Once the photo exists, the next request makes it.
    QVERIFY(writePicture(file(QStringLiteral("none.jpg")), 40, 30));
    // The size tells the two apart: 40 x 30 is the photo, 64 x 36 would be the placeholder. Had
    // the placeholder been cached under the photo's URL, it would be served here.
    CImageResponse *later = request(urlOf(file(QStringLiteral("none.jpg"))));
    QVERIFY(waitFinished(later));
    QCOMPARE(later->image().size(), QSize(40, 30));
}

void tst_Thumbnails::cameraThumbnailsGoWhenOffline()
{
    const QString camera = QStringLiteral("http://192.72.1.1/SD/DCIM/A.JPG");
    const QString local = file(QStringLiteral("local.png"));
    QVERIFY(writePicture(local, 40, 30));
    QVERIFY(waitFinished(request(urlOf(local))));
    // The camera answers: cached although nobody waited, and fitted.
    m_manager->onThumbnailReady(camera, picture(1280, 960));
    QVERIFY(m_manager->isCached(camera));
    CImageResponse *cached = request(camera);
    QVERIFY(waitFinished(cached));
    QCOMPARE(cached->image().size(), QSize(480, 360));
    m_manager->removeRemoteThumbnails();
    QVERIFY(!m_manager->isCached(camera));
    // Only the camera's pictures go. The local file is still within reach, and making its
    // thumbnail again would be wasted work.
    QVERIFY(m_manager->isCached(urlOf(local)));
}

void tst_Thumbnails::removedThumbnailIsMadeAgain()
{
    const QString path = file(QStringLiteral("stamped.jpg"));
    QVERIFY(writePicture(path, 200, 100, qRgb(0, 0, 200)));
    QVERIFY(waitFinished(request(urlOf(path))));
    // The same path with new content, as after stamping a photo. The cache goes by the URL and
    // does not notice, so whoever changes a file has to remove its thumbnail.
    QVERIFY(writePicture(path, 200, 100, qRgb(200, 0, 0)));
    m_manager->removeThumbnail(QUrl::fromLocalFile(path).toString());
    QVERIFY(!m_manager->isCached(urlOf(path)));
    CImageResponse *fresh = request(urlOf(path));
    QVERIFY(waitFinished(fresh));
    // The first version was blue with no red at all. JPEG does not keep colours exactly, so a
    // threshold is used, at a point far from the mark in the corner.
    QVERIFY(QColor(fresh->image().pixel(150, 80)).red() > 100);
}

// Models quick scrolling: twelve photos are requested, and ten are given up before the manager has
// handled a single event. Each given-up response must still finish, because Qt Quick waits for
// that signal before it lets go of a response, but it should not cost a thumbnail.
void tst_Thumbnails::requestsGivenUpBeforeTheirTurnCostNothing()
{
    QList<CImageResponse *> responses;
    for (int i = 0; i < 12; ++i) {
        const QString path = file(QStringLiteral("scroll-%1.jpg").arg(i));
        QVERIFY(writePicture(path, 1600, 1200));
        responses << request(urlOf(path));
    }
    // Qt Quick gives up on all but the first two before the manager has seen them.
    for (int i = 2; i < responses.size(); ++i)
        responses.at(i)->cancel();
    // The requests are still posted events at this point, so none of them is counted yet.
    const int before = m_manager->thumbnailsRequested();
    for (CImageResponse *response : qAsConst(responses))
        QVERIFY(waitFinished(response));
    // The two wanted ones, and at most the one the single worker held ready besides.
    QVERIFY2(m_manager->thumbnailsRequested() - before <= 3, qPrintable(QString::number(m_manager->thumbnailsRequested() - before)));
    QCOMPARE(responses.at(0)->image().size(), QSize(480, 360));
    QCOMPARE(m_manager->waitingCount(), 0);
}

// A photo whose reading hangs holds only its worker: the GUI thread answers other requests.
void tst_Thumbnails::aStuckFileDoesNotHoldTheGuiThread()
{
    const QString fifo = file(QStringLiteral("stuck.jpg"));
    // Opening a named pipe for reading blocks until somebody opens it for writing. That makes a
    // photo whose reading hangs for as long as the test wants.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString other = file(QStringLiteral("meanwhile.png"));
    QVERIFY(writePicture(other, 40, 30));
    // Has to be in the cache beforehand: the manager has one photo worker, and that one is about
    // to be stuck.
    QVERIFY(waitFinished(request(urlOf(other))));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The photo is prepared in memory, since it will be sent through the pipe later.
    QVERIFY(picture(64, 48).save(&buffer, "JPG"));

    CImageResponse *stuck = request(urlOf(fifo));
    QSignalSpy stuckFinished(stuck, &QQuickImageResponse::finished);
    // Passes the request for the pipe on first, so the worker is taken before the other picture is
    // asked for.
    QCoreApplication::sendPostedEvents(m_manager, CImageRequestEvent::EventType);
    CImageResponse *meanwhile = request(urlOf(other));
    QVERIFY(waitFinished(meanwhile, 2000));
    QCOMPARE(stuckFinished.count(), 0);

    // The writer comes: the worker reads the photo and answers.
    QFile writer(fifo);
    // Opening for writing waits in turn for the reader. Once it returns the worker has the pipe
    // open, and closing it later gives the worker the end of the file.
    QVERIFY(writer.open(QIODevice::WriteOnly));
    writer.write(jpeg);
    writer.close();
    QVERIFY(waitFinished(stuck));
    QCOMPARE(stuck->image().size(), QSize(64, 48));
}

// Uses a manager of its own, because it has to be destroyed in the middle of the test.
void tst_Thumbnails::waitingResponsesAreFinishedAtShutdown()
{
    auto *manager = new CThumbnailManager(1, 1);
    CThumbnailImageProvider provider(manager);
    const QString path = file(QStringLiteral("shutdown.jpg"));
    QVERIFY(writePicture(path, 2000, 1500));
    auto *response = static_cast<CImageResponse *>(provider.requestImageResponse(urlOf(path), QSize(-1, -1)));
    QSignalSpy finished(response, &QQuickImageResponse::finished);
    // Moves the request from the event queue into the manager. The count of one below confirms
    // that a response really waits when the manager is deleted.
    QCoreApplication::sendPostedEvents(manager, CImageRequestEvent::EventType);
    QCOMPARE(manager->waitingCount(), 1);
    delete manager;
    // The destructor itself finishes the response, with no event loop afterwards. Without that
    // signal Qt Quick would go on waiting for a picture that nobody is making.
    QCOMPARE(finished.count(), 1);
    QVERIFY(response->image().isNull());
    delete response;
}

namespace {

// Runs in the child process of decoderLoadsWithTheFirstVideo() and answers through the exit code:
// 0 when the decoder came with the video, otherwise the number of the step that went wrong.
int lazyDecoderChild(const QString &url)
{
    int gstArgc = 0;
    Ryn::GStreamer::CGstMultimediaLibrary::initialize(&gstArgc, nullptr);
    CThumbnailManager manager(1, 1);
    CThumbnailImageProvider provider(&manager);
    // Gives the manager's threads time to start, so that a decoder loaded along with them would be
    // noticed by the next check.
    QTest::qWait(300);
    if (GvTest::elementPluginLoaded("avdec_h264"))
        return 2;
    auto *response = static_cast<CImageResponse *>(provider.requestImageResponse(url, QSize(-1, -1)));
    QSignalSpy finished(response, &QQuickImageResponse::finished);
    // The count is looked at first, since wait() reports only signals that arrive while it is
    // waiting.
    const bool done = finished.count() > 0 || finished.wait(30000);
    const bool made = done && !response->image().isNull();
    delete response;
    if (!made)
        return 3;
    // A thumbnail without this plug-in would mean that another decoder made it, and then the early
    // check above would have proved nothing.
    return GvTest::elementPluginLoaded("avdec_h264") ? 0 : 4;
}

} // namespace

// Written out instead of using QTEST_MAIN, because the child modes must be recognised before
// QtTest sees the arguments, which it would not know. Both modes need exactly two arguments, the
// mode and the URL; anything else runs the tests.
int main(int argc, char *argv[])
{
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == LazyDecoderMode) {
        QCoreApplication application(argc, argv);
        return lazyDecoderChild(QString::fromLocal8Bit(argv[2]));
    }
    // The child of missingElementsFailEveryRequest: GStreamer without plug-ins.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == NoPluginsMode) {
        // The child shows nothing on a screen, so an application object without a window system is
        // enough.
        QCoreApplication application(argc, argv);
        int gstArgc = 0;
        Ryn::GStreamer::CGstMultimediaLibrary::initialize(&gstArgc, nullptr);
        CVideoThumbnailWorker worker(640, 360);
        worker.init();
        QSignalSpy failed(&worker, &CThumbnailWorker::thumbnailCreationFailed);
        worker.generateThumbnail(QString::fromLocal8Bit(argv[2]));
        // Demands both: no pipeline was built, and the request still got its one failure answer.
        // Anything else returns 1 and fails the parent test.
        return !worker.hasPipeline() && failed.count() == 1 ? 0 : 1;
    }
    QGuiApplication application(argc, argv);
    tst_Thumbnails test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_thumbnails.moc"
