// Times the thumbnails of a survey of 2,000 photos and 200 videos (generated: 1920 x 1080 JPEG
// photos, 1280 x 720 H.264 clips of eight seconds) as the survey gallery asks for them: the videos
// first, the first screen (twelve items) before the rest, each request through the "Thumbnail"
// image provider and answered on the GUI thread. Reports the time to the first screen, the time
// until every thumbnail is made, the peak resident memory of the process, what is left once the
// gallery is closed, and the longest stall of the GUI thread. Beside it, over the same files with
// the same number of threads:
//  - photos: QImageReader with a scaled size (the fitted 640 x 360) on a thread pool;
//  - videos: a bare frame grab per file, filesrc ! qtdemux ! h264parse ! avdec_h264 !
//    videoconvert ! appsink, prerolled after a key-unit seek to five seconds, the decoder set as
//    the service sets its own (slice threads, as many of them).
// Both bare passes run at once, as the service's two pools do. Each side runs in child processes
// of its own: one opens the whole survey as the first thing it does (the first opening, plug-ins
// and all), another opens a quarter of the survey and then the whole one (a later opening). The
// side that goes first alternates from pair to pair, and each figure is the median [min-max] of
// the per-pair ratios. The service's cache holds what the bare passes throw away: each peak is
// also given less the cache bound. Both sides allocate as the program does (one heap) and hand
// the freed memory back alike once a pass is closed, so that neither figure is the allocator's.
//
// Usage: bench_gallery [--pairs N] [photos] [videos] [folder]   (defaults 5, 2000, 200 and a
// temporary folder; a given folder keeps the generated files for the next run)

#include "gstmultimedialibrary.h"
#include "runtime/allocator.h"
#include "thumbnailmanager.h"
#include "thumbnailworkers.h"

#include "benchpairs.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <cstdlib> // defines __GLIBC__ where it applies
#include <functional>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const QSize PhotoSize(1920, 1080);
const int FirstScreen = 12;
// What a grid cell of the survey gallery asks for at 2560 x 1600.
const QSize RequestedSize(540, 380);

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

qint64 statusKiB(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

qint64 peakMemoryKiB()
{
    return statusKiB("VmHWM");
}

qint64 residentMemoryKiB()
{
    return statusKiB("VmRSS");
}

QImage pipePhoto(int number)
{
    QImage image(PhotoSize, QImage::Format_RGB32);
    const QColor tint = QColor::fromHsv((number * 37) % 360, 90, 150);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient pipe(960, 540, 900);
    pipe.setColorAt(0, Qt::black);
    pipe.setColorAt(0.4, tint.darker(200));
    pipe.setColorAt(1, tint.lighter(140));
    painter.fillRect(image.rect(), pipe);
    // Texture, so the JPEG is as big as a real one.
    for (int i = 0; i < 4000; ++i) {
        painter.setPen(QColor::fromHsv((i * 13 + number) % 360, 60, 80 + (i * 7) % 150));
        painter.drawPoint((i * 7919 + number * 131) % 1920, (i * 104729 + number) % 1080);
    }
    QFont font;
    font.setPixelSize(90);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(60, 40, 1200, 120), Qt::AlignLeft, QStringLiteral("Survey photo %1").arg(number));
    return image;
}

bool runPipeline(const QString &launch)
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(launch.toUtf8().constData(), &error);
    g_clear_error(&error);
    if (!pipeline)
        return false;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message =
        gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return done;
}

// The files of the survey, made once: a few distinct sources copied to every name.
bool prepareFiles(const QString &folder, int photoCount, int videoCount, QStringList *photos, QStringList *videos)
{
    QDir().mkpath(folder + QStringLiteral("/Photos"));
    QDir().mkpath(folder + QStringLiteral("/Videos"));
    const int distinctPhotos = 24;
    for (int i = 0; i < photoCount; ++i) {
        const QString path = folder + QStringLiteral("/Photos/photo-%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path)) {
            if (i < distinctPhotos) {
                if (!pipePhoto(i).save(path, "JPG", 90))
                    return false;
            } else if (!QFile::copy(folder + QStringLiteral("/Photos/photo-%1.jpg").arg(i % distinctPhotos, 5, 10, QLatin1Char('0')),
                                    path)) {
                return false;
            }
        }
        photos->append(path);
    }
    const QStringList patterns = {QStringLiteral("smpte"), QStringLiteral("ball"), QStringLiteral("pinwheel"),
                                  QStringLiteral("colors")};
    for (int i = 0; i < videoCount; ++i) {
        const QString path = folder + QStringLiteral("/Videos/video-%1.mp4").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path)) {
            if (i < patterns.size()) {
                const QString launch =
                    QStringLiteral("videotestsrc num-buffers=240 pattern=%1 ! video/x-raw,format=I420,width=1280,"
                                   "height=720,framerate=30/1 ! x264enc speed-preset=ultrafast key-int-max=30 ! "
                                   "h264parse ! mp4mux ! filesink location=\"%2\"")
                        .arg(patterns.at(i), path);
                if (!runPipeline(launch))
                    return false;
            } else if (!QFile::copy(folder + QStringLiteral("/Videos/video-%1.mp4").arg(i % patterns.size(), 4, 10, QLatin1Char('0')),
                                    path)) {
                return false;
            }
        }
        videos->append(path);
    }
    return true;
}

// Reads every file once, so that every pass finds them in the page cache.
void warmUp(const QStringList &files)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            while (file.read(buffer.data(), buffer.size()) > 0) {
            }
        }
    }
}

// One frame at five seconds of one file, through a pipeline made for it, copied out and fitted
// as plainly as Qt allows. The decoder threads as the service's do.
QImage bareFrameGrab(const QString &path)
{
    const QString launch = QStringLiteral("filesrc location=\"%1\" ! qtdemux ! h264parse ! avdec_h264 thread-type=%2 "
                                          "max-threads=%3 ! videoconvert ! appsink name=sink caps=video/x-raw,format=RGB")
                               .arg(path)
                               .arg(CVideoThumbnailWorker::DecoderThreadType)
                               .arg(CVideoThumbnailWorker::decoderThreads());
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(launch.toUtf8().constData(), &error);
    g_clear_error(&error);
    if (!pipeline)
        return QImage();
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    QImage image;
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE
        && gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND) != GST_STATE_CHANGE_FAILURE
        && gst_element_seek_simple(pipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                   5 * GST_SECOND)) {
        if (GstSample *sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), 5 * GST_SECOND)) {
            GstVideoInfo info;
            GstMapInfo map;
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const QImage frame(map.data + GST_VIDEO_INFO_PLANE_OFFSET(&info, 0), GST_VIDEO_INFO_WIDTH(&info),
                                   GST_VIDEO_INFO_HEIGHT(&info), GST_VIDEO_INFO_PLANE_STRIDE(&info, 0),
                                   QImage::Format_RGB888);
                // Copied before the buffer goes, also when no scaling was needed.
                image = frame.scaled(CThumbnailManager::MaxWidth, CThumbnailManager::MaxHeight, Qt::KeepAspectRatio).copy();
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return image;
}

// A photo read already shrunk to the thumbnail's size.
QImage bareScaledRead(const QString &path)
{
    QImageReader reader(path);
    reader.setScaledSize(reader.size().scaled(CThumbnailManager::MaxWidth, CThumbnailManager::MaxHeight, Qt::KeepAspectRatio));
    return reader.read();
}

// Threads that take the files one after the other, as a thread pool would; join() waits.
class FileWorkers
{
public:
    FileWorkers(const QStringList &files, int threads, std::function<bool(const QString &)> work)
        : m_files(files)
        , m_work(std::move(work))
    {
        for (int i = 0; i < threads; ++i) {
            m_threads.emplace_back(QThread::create([this] {
                for (int next = m_next++; next < m_files.size(); next = m_next++) {
                    if (!m_work(m_files.at(next)))
                        ++m_failed;
                }
            }));
            m_threads.back()->start();
        }
    }
    int join()
    {
        for (auto &thread : m_threads)
            thread->wait();
        return m_failed;
    }

private:
    const QStringList m_files;
    const std::function<bool(const QString &)> m_work;
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::atomic<int> m_next{0};
    std::atomic<int> m_failed{0};
};

struct Figures
{
    double firstScreenMs = 0;
    double allMs = 0;
    // Resident memory when the pass began: the peak above it is what the pass itself took.
    qint64 startKiB = 0;
    double longestStallMs = 0;
    int failed = 0;
    // Resident memory once the pass and everything it made are gone.
    qint64 afterKiB = 0;
};

// Longest gap between ticks of a 10 ms timer on the GUI thread while a pass runs.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = qMax(m_longest, m_clock.restart());
        });
        m_clock.start();
        m_timer.start();
    }
    double longestMs() const { return double(m_longest); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

Figures bareRun(const QStringList &photos, const QStringList &videos, int photoThreads, int videoThreads)
{
    Figures figures;
    figures.startKiB = residentMemoryKiB();
    const auto grab = [](const QString &path) { return !bareFrameGrab(path).isNull(); };
    const auto read = [](const QString &path) { return !bareScaledRead(path).isNull(); };
    int failed = 0;
    QElapsedTimer timer;
    timer.start();
    // The first screen: the first twelve videos.
    failed += FileWorkers(videos.mid(0, FirstScreen), videoThreads, grab).join();
    figures.firstScreenMs = timer.nsecsElapsed() / 1e6;
    {
        FileWorkers photoRun(photos, photoThreads, read);
        FileWorkers videoRun(videos.mid(FirstScreen), videoThreads, grab);
        failed += photoRun.join();
        failed += videoRun.join();
    }
    figures.allMs = timer.nsecsElapsed() / 1e6;
    figures.failed = failed;
    // Closed: what was freed goes back as the manager hands it back once its cache went.
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    figures.afterKiB = residentMemoryKiB();
    return figures;
}

// The manager lives as long as the process, as in the application; a pass is one gallery screen
// opened and closed.
Figures serviceRun(CThumbnailManager *manager, const QStringList &photos, const QStringList &videos)
{
    Figures figures;
    figures.startKiB = residentMemoryKiB();
    CThumbnailImageProvider provider(manager);
    manager->addViewer();
    QStringList order;
    for (const QString &path : videos)
        order << QUrl::fromLocalFile(path).toString();
    for (const QString &path : photos)
        order << QUrl::fromLocalFile(path).toString();

    int done = 0;
    int firstScreenDone = 0;
    int failed = 0;
    QEventLoop loop;
    QElapsedTimer timer;
    const auto request = [&](const QString &url, bool onFirstScreen) {
        auto *response = static_cast<CImageResponse *>(provider.requestImageResponse(url, RequestedSize));
        QObject::connect(response, &QQuickImageResponse::finished, response, [&, response, onFirstScreen] {
            if (response->image().isNull())
                ++failed;
            ++done;
            // Qt Quick takes the picture and lets the response go.
            response->deleteLater();
            // The first screen is there when its own items are, whatever else came before them.
            if (onFirstScreen && ++firstScreenDone == FirstScreen)
                figures.firstScreenMs = timer.nsecsElapsed() / 1e6;
            if (done == order.size())
                loop.quit();
        });
    };
    StallMeter stalls;
    timer.start();
    for (int i = 0; i < FirstScreen; ++i)
        request(order.at(i), true);
    // The rest as the user scrolls through: asked for at once behind the first screen.
    for (int i = FirstScreen; i < order.size(); ++i)
        request(order.at(i), false);
    loop.exec();
    figures.allMs = timer.nsecsElapsed() / 1e6;
    figures.longestStallMs = stalls.longestMs();
    figures.failed = failed;
    // The gallery screen closes: the responses and the thumbnails on it go, and the manager lets
    // its cache go as it does in the application.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    manager->removeViewer();
    QElapsedTimer released;
    released.start();
    while (manager->cachedCount() > 0 && released.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    figures.afterKiB = residentMemoryKiB();
    return figures;
}

// One side in a process of its own, with the plug-ins loaded as the app would have them. A fresh
// one opens the whole survey as the first thing it does; otherwise a survey a quarter the size
// comes first (the memory a pass leaves must not grow with the survey), then the whole survey. The
// last line of the output carries the figures.
int runSide(bool service, bool fresh, const QString &folder, int photoCount, int videoCount)
{
    QStringList photos;
    QStringList videos;
    if (!prepareFiles(folder, photoCount, videoCount, &photos, &videos))
        return 1;
    const int photoThreads = CThumbnailManager::defaultPhotoWorkerCount();
    const int videoThreads = CThumbnailManager::defaultVideoWorkerCount();
    std::unique_ptr<CThumbnailManager> manager;
    if (service)
        manager = std::make_unique<CThumbnailManager>();
    const auto pass = [&](const QStringList &passPhotos, const QStringList &passVideos) {
        return service ? serviceRun(manager.get(), passPhotos, passVideos)
                       : bareRun(passPhotos, passVideos, photoThreads, videoThreads);
    };
    Figures quarter;
    if (!fresh) {
        // GStreamer loads its plug-ins with the first pipeline: not part of either later pass.
        bareFrameGrab(videos.value(0));
        quarter = pass(photos.mid(0, photos.size() / 4), videos.mid(0, videos.size() / 4));
    }
    const Figures whole = pass(photos, videos);
    const Figures &before = fresh ? whole : quarter;
    out() << QStringLiteral("first=%1 all=%2 peak=%3 start=%4 quarter_after=%5 after=%6 stall=%7 failed=%8 "
                            "quarter_all=%9")
                 .arg(whole.firstScreenMs)
                 .arg(whole.allMs)
                 .arg(peakMemoryKiB())
                 .arg(before.startKiB)
                 .arg(before.afterKiB)
                 .arg(whole.afterKiB)
                 .arg(whole.longestStallMs)
                 .arg(quarter.failed + whole.failed)
                 .arg(quarter.allMs)
          << Qt::endl;
    return 0;
}

using Fields = QHash<QString, double>;

bool runChild(const QString &side, const QString &folder, int photoCount, int videoCount, Fields *fields)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--side"), side, QString::number(photoCount), QString::number(videoCount), folder});
    if (!child.waitForFinished(3600 * 1000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    fields->clear();
    for (const QString &field : lines.last().split(QLatin1Char(' '))) {
        const int equals = field.indexOf(QLatin1Char('='));
        if (equals > 0)
            fields->insert(field.left(equals), field.mid(equals + 1).toDouble());
    }
    return fields->contains(QStringLiteral("peak"));
}

} // namespace

int main(int argc, char *argv[])
{
    // Every side allocates as the program does, before the first threads start: with glibc's
    // per-thread heaps the bare side's peak and what it keeps after closing would be the allocator's.
    useOneAllocatorHeap();
    QGuiApplication application(argc, argv);
    int gstArgc = 0;
    if (!Ryn::GStreamer::CGstMultimediaLibrary::initialize(&gstArgc, nullptr))
        return 1;
    QStringList arguments = application.arguments();
    QString side;
    if (arguments.value(1) == QLatin1String("--side")) {
        side = arguments.value(2);
        arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
    }
    int pairs = GvBench::DefaultPairs;
    if (arguments.value(1) == QLatin1String("--pairs")) {
        pairs = qMax(1, arguments.value(2).toInt());
        arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
    }
    const int photoCount = arguments.value(1, QStringLiteral("2000")).toInt();
    const int videoCount = arguments.value(2, QStringLiteral("200")).toInt();
    QTemporaryDir temporary;
    const QString folder = arguments.size() > 3 ? arguments.at(3) : temporary.path();
    if (!side.isEmpty())
        return runSide(side.startsWith(QLatin1String("service")), side.endsWith(QLatin1String("-fresh")), folder,
                       photoCount, videoCount);

    QStringList photos;
    QStringList videos;
    out() << "Preparing " << photoCount << " photos and " << videoCount << " videos in " << folder << Qt::endl;
    if (!prepareFiles(folder, photoCount, videoCount, &photos, &videos)) {
        out() << "Could not make the files (is x264enc installed?)" << Qt::endl;
        return 1;
    }
    warmUp(photos + videos);
    out() << "Threads: " << CThumbnailManager::defaultPhotoWorkerCount() << " for photos, "
          << CThumbnailManager::defaultVideoWorkerCount() << " for videos; " << pairs
          << " pairs, each side in a process of its own, the first side alternating; " << GvBench::loadAverageText()
          << Qt::endl;

    // What a full cache of opaque thumbnails holds: the service keeps them, the bare passes do not.
    const double cacheMiB = double(CThumbnailManager::CacheSize) * ((CThumbnailManager::MaxWidth * 3 + 3) / 4 * 4)
                            * CThumbnailManager::MaxHeight / (1024 * 1024);
    GvBench::PairedFigure freshFirst, freshAll, freshPeak, freshPeakLessCache, first, all, peak, peakLessCache, taken;
    QVector<double> serviceAfter, bareAfter, serviceQuarterAfter, bareQuarterAfter, stalls;
    int failed = 0;
    const auto mib = [](double kib) { return kib / 1024.0; };
    for (int pair = 0; pair < pairs; ++pair) {
        Fields freshService, freshBare, service, bare;
        const bool serviceFirst = GvBench::measuredFirst(pair);
        for (const bool fresh : {true, false}) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool isService = (turn == 0) == serviceFirst;
                const QString name = QString::fromLatin1(isService ? "service" : "bare")
                                     + QLatin1String(fresh ? "-fresh" : "");
                Fields *fields = fresh ? (isService ? &freshService : &freshBare) : (isService ? &service : &bare);
                if (!runChild(name, folder, photoCount, videoCount, fields)) {
                    out() << "A run failed" << Qt::endl;
                    return 1;
                }
            }
        }
        freshFirst.add(freshService.value("first"), freshBare.value("first"));
        freshAll.add(freshService.value("all"), freshBare.value("all"));
        freshPeak.add(mib(freshService.value("peak")), mib(freshBare.value("peak")));
        freshPeakLessCache.add(mib(freshService.value("peak")) - cacheMiB, mib(freshBare.value("peak")));
        first.add(service.value("first"), bare.value("first"));
        all.add(service.value("all"), bare.value("all"));
        peak.add(mib(service.value("peak")), mib(bare.value("peak")));
        peakLessCache.add(mib(service.value("peak")) - cacheMiB, mib(bare.value("peak")));
        taken.add(mib(service.value("peak") - service.value("start")), mib(bare.value("peak") - bare.value("start")));
        serviceAfter << mib(service.value("after") - service.value("start"));
        bareAfter << mib(bare.value("after") - bare.value("start"));
        serviceQuarterAfter << mib(service.value("quarter_after") - service.value("start"));
        bareQuarterAfter << mib(bare.value("quarter_after") - bare.value("start"));
        stalls << freshService.value("stall") << service.value("stall");
        failed += int(freshService.value("failed") + freshBare.value("failed") + service.value("failed")
                      + bare.value("failed"));
        out() << QStringLiteral("pair %1 (%2 first): fresh process: first screen %3 / %4 ms, peak %5 / %6 MiB; "
                                "after a quarter: first screen %7 / %8 ms, all %9 / %10 ms, peak %11 / %12 MiB, "
                                "after closing %13 / %14 MiB above the start; %15")
                     .arg(pair + 1)
                     .arg(serviceFirst ? QStringLiteral("service") : QStringLiteral("bare"))
                     .arg(freshService.value("first"), 0, 'f', 0)
                     .arg(freshBare.value("first"), 0, 'f', 0)
                     .arg(mib(freshService.value("peak")), 0, 'f', 0)
                     .arg(mib(freshBare.value("peak")), 0, 'f', 0)
                     .arg(service.value("first"), 0, 'f', 0)
                     .arg(bare.value("first"), 0, 'f', 0)
                     .arg(service.value("all"), 0, 'f', 0)
                     .arg(bare.value("all"), 0, 'f', 0)
                     .arg(mib(service.value("peak")), 0, 'f', 0)
                     .arg(mib(bare.value("peak")), 0, 'f', 0)
                     .arg(serviceAfter.last(), 0, 'f', 0)
                     .arg(bareAfter.last(), 0, 'f', 0)
                     .arg(GvBench::loadAverageText())
              << Qt::endl;
    }

    const auto row = [](const QString &name, const GvBench::PairedFigure &figure) {
        out() << name.leftJustified(50) << QString::number(figure.medianMeasured(), 'f', 0).rightJustified(10)
              << QString::number(figure.medianBare(), 'f', 0).rightJustified(10) << "   " << figure.ratioText()
              << "\n";
    };
    const auto spread = [](const QVector<double> &values) {
        if (values.isEmpty())
            return QStringLiteral("(no data)");
        const auto minmax = std::minmax_element(values.begin(), values.end());
        return QStringLiteral("%1 [%2-%3]")
            .arg(GvBench::median(values), 0, 'f', 0)
            .arg(*minmax.first, 0, 'f', 0)
            .arg(*minmax.second, 0, 'f', 0);
    };
    out() << "\nmedians of " << first.pairs() << " pairs; ratio = median [min-max] of the per-pair ratios\n";
    out() << QString().leftJustified(50) << QStringLiteral("service").rightJustified(10)
          << QStringLiteral("bare").rightJustified(10) << "   ratio\n";
    row(QStringLiteral("first opening, fresh process: first screen (ms)"), freshFirst);
    row(QStringLiteral("first opening, fresh process: all (ms)"), freshAll);
    row(QStringLiteral("first opening, fresh process: peak (MiB)"), freshPeak);
    row(QStringLiteral("  the same less the cache bound"), freshPeakLessCache);
    row(QStringLiteral("after a quarter survey: first screen (ms)"), first);
    row(QStringLiteral("after a quarter survey: all (ms)"), all);
    row(QStringLiteral("after a quarter survey: peak (MiB)"), peak);
    row(QStringLiteral("  the same less the cache bound"), peakLessCache);
    row(QStringLiteral("after a quarter survey: taken (MiB)"), taken);
    out() << QStringLiteral("left after the quarter survey, screen closed (MiB): service %1, bare %2\n")
                 .arg(spread(serviceQuarterAfter), spread(bareQuarterAfter));
    out() << QStringLiteral("left after the whole survey, screen closed (MiB):   service %1, bare %2\n")
                 .arg(spread(serviceAfter), spread(bareAfter));
    out() << QStringLiteral("longest GUI stall (ms): %1; failed: %2\n").arg(spread(stalls)).arg(failed);
    // The closing note: the peak of a later opening beside the cache bound, both sides on one heap.
    out() << QStringLiteral("after a quarter survey, both sides on one heap: peak %1 MiB, bare %2 MiB, ratio %3; "
                            "less the cache bound of %4 MiB (%5 thumbnails of at most %6 x %7 at three bytes a "
                            "pixel): %8 MiB, ratio %9; ")
                 .arg(peak.medianMeasured(), 0, 'f', 0)
                 .arg(peak.medianBare(), 0, 'f', 0)
                 .arg(peak.ratioText())
                 .arg(cacheMiB, 0, 'f', 0)
                 .arg(CThumbnailManager::CacheSize)
                 .arg(CThumbnailManager::MaxWidth)
                 .arg(CThumbnailManager::MaxHeight)
                 .arg(peakLessCache.medianMeasured(), 0, 'f', 0)
                 .arg(peakLessCache.ratioText())
          << GvBench::loadAverageText() << Qt::endl;
    return failed == 0 ? 0 : 1;
}
