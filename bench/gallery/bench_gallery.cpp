// Times the thumbnails of a survey of 2,000 photos and 200 videos (generated: 1920 x 1080 JPEG
// photos, 1280 x 720 H.264 clips of eight seconds) as the survey gallery asks for them: the videos
// first, the first screen (twelve items) before the rest, each request through the "Thumbnail"
// image provider and answered on the GUI thread. Reports the time to the first screen, the time
// until every thumbnail is made, the peak resident memory and the longest stall of the GUI
// thread. Beside it, in the same run and over the same files with the same number of threads:
//  - photos: QImageReader with a scaled size (the fitted 640 x 360) on a thread pool;
//  - videos: a bare frame grab per file, filesrc ! qtdemux ! h264parse ! avdec_h264 !
//    videoconvert ! appsink, prerolled after a key-unit seek to five seconds.
// Both bare passes run at once, as the service's two pools do.
//
// Usage: bench_gallery [photos] [videos] [folder]   (defaults 2000, 200 and a temporary folder;
// a given folder keeps the generated files for the next run)

#include "gstmultimedialibrary.h"
#include "thumbnailmanager.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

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

bool resetPeakMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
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
// as plainly as Qt allows.
QImage bareFrameGrab(const QString &path)
{
    const QString launch = QStringLiteral("filesrc location=\"%1\" ! qtdemux ! h264parse ! avdec_h264 ! videoconvert ! "
                                          "appsink name=sink caps=video/x-raw,format=RGB")
                               .arg(path);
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
    qint64 peakKiB = 0;
    // Resident memory when the pass began: the peak above it is what the pass itself took.
    qint64 startKiB = 0;
    double longestStallMs = 0;
    int failed = 0;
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
    resetPeakMemory();
    figures.startKiB = residentMemoryKiB();
    const auto grab = [](const QString &path) { return !bareFrameGrab(path).isNull(); };
    const auto read = [](const QString &path) { return !bareScaledRead(path).isNull(); };
    int failed = 0;
    QElapsedTimer timer;
    timer.start();
    // The first screen: the first twelve videos.
    failed += FileWorkers(videos.mid(0, FirstScreen), videoThreads, grab).join();
    figures.firstScreenMs = timer.nsecsElapsed() / 1e6;
    FileWorkers photoRun(photos, photoThreads, read);
    FileWorkers videoRun(videos.mid(FirstScreen), videoThreads, grab);
    failed += photoRun.join();
    failed += videoRun.join();
    figures.allMs = timer.nsecsElapsed() / 1e6;
    figures.peakKiB = peakMemoryKiB();
    figures.failed = failed;
    return figures;
}

Figures serviceRun(const QStringList &photos, const QStringList &videos)
{
    Figures figures;
    resetPeakMemory();
    figures.startKiB = residentMemoryKiB();
    CThumbnailManager manager;
    CThumbnailImageProvider provider(&manager);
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
    figures.peakKiB = peakMemoryKiB();
    figures.longestStallMs = stalls.longestMs();
    figures.failed = failed;
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    int gstArgc = 0;
    if (!Ryn::GStreamer::CGstMultimediaLibrary::initialize(&gstArgc, nullptr))
        return 1;
    const QStringList arguments = application.arguments();
    const int photoCount = arguments.value(1, QStringLiteral("2000")).toInt();
    const int videoCount = arguments.value(2, QStringLiteral("200")).toInt();
    QTemporaryDir temporary;
    const QString folder = arguments.size() > 3 ? arguments.at(3) : temporary.path();

    QStringList photos;
    QStringList videos;
    out() << "Preparing " << photoCount << " photos and " << videoCount << " videos in " << folder << Qt::endl;
    if (!prepareFiles(folder, photoCount, videoCount, &photos, &videos)) {
        out() << "Could not make the files (is x264enc installed?)" << Qt::endl;
        return 1;
    }
    warmUp(photos + videos);
    // GStreamer loads its plug-ins with the first pipeline: not part of either pass.
    bareFrameGrab(videos.value(0));

    const int photoThreads = CThumbnailManager::defaultPhotoWorkerCount();
    const int videoThreads = CThumbnailManager::defaultVideoWorkerCount();
    out() << "Threads: " << photoThreads << " for photos, " << videoThreads << " for videos" << Qt::endl;

    const Figures bare = bareRun(photos, videos, photoThreads, videoThreads);
    // A survey a quarter the size first: the memory the service takes must not grow with the survey.
    const Figures quarter = serviceRun(photos.mid(0, photos.size() / 4), videos.mid(0, videos.size() / 4));
    const Figures service = serviceRun(photos, videos);

    const double cacheMiB = double(CThumbnailManager::CacheSize) * CThumbnailManager::MaxWidth
                            * CThumbnailManager::MaxHeight * 4 / (1024 * 1024);
    const auto mib = [](qint64 kib) { return QString::number(kib / 1024.0, 'f', 0); };
    const auto ms = [](double value) { return QString::number(value, 'f', 0); };
    const auto ratio = [](double a, double b) { return QString::number(b > 0 ? a / b : 0, 'f', 2); };
    const auto row = [](const QString &name, const QString &service, const QString &bare, const QString &ratio) {
        out() << name.leftJustified(30) << service.rightJustified(12) << bare.rightJustified(12)
              << ratio.rightJustified(8) << "\n";
    };
    out() << "\n";
    row(QStringLiteral(""), QStringLiteral("service"), QStringLiteral("bare"), QStringLiteral("ratio"));
    row(QStringLiteral("first screen (ms)"), ms(service.firstScreenMs), ms(bare.firstScreenMs),
        ratio(service.firstScreenMs, bare.firstScreenMs));
    row(QStringLiteral("all thumbnails (ms)"), ms(service.allMs), ms(bare.allMs), ratio(service.allMs, bare.allMs));
    row(QStringLiteral("peak memory (MiB)"), mib(service.peakKiB), mib(bare.peakKiB), QString());
    row(QStringLiteral("taken by the pass (MiB)"), mib(service.peakKiB - service.startKiB),
        mib(bare.peakKiB - bare.startKiB), QString());
    row(QStringLiteral("failed"), QString::number(service.failed), QString::number(bare.failed), QString());
    row(QStringLiteral("longest GUI stall (ms)"), ms(service.longestStallMs), QString(), QString());
    out() << "\nservice on a quarter of the survey (" << photos.size() / 4 << " photos, " << videos.size() / 4
          << " videos): taken " << mib(quarter.peakKiB - quarter.startKiB) << " MiB, all in " << ms(quarter.allMs)
          << " ms; on the whole survey: taken " << mib(service.peakKiB - service.startKiB) << " MiB\n";
    out() << "cache bound: " << QString::number(cacheMiB, 'f', 0) << " MiB (" << CThumbnailManager::CacheSize
          << " thumbnails of at most " << CThumbnailManager::MaxWidth << " x " << CThumbnailManager::MaxHeight << ")"
          << Qt::endl;
    return service.failed == 0 && bare.failed == 0 ? 0 : 1;
}
