// Pulls frames of the RTSP test server's live stream through the video surface sink into a counting
// surface, and the same number through the bare decoding pipeline into a fakesink, each in a child
// process of its own, and compares the CPU time per frame.
//
//   bench_stream_sink [--frames N] [--size WxH] [--framerate F] [--warmup N] [--repeat R]
//
// The two runs alternate R times; the least CPU time of each is reported, as the run least
// disturbed by whatever else the machine does.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "gstmultimedialibrary.h"
#include "gstvideosurfacesink.h"
#include "rtsptestserverprocess.h"

#include <QAbstractVideoSurface>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <sys/resource.h>

using Gv::Simulators::RtspTestServer;
using Gv::Simulators::RtspTestServerProcess;
using Ryn::GStreamer::CGstVideoSurfaceSink;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts frames; CPU is taken after the warm-up frames and again after the measured ones.
struct Meter
{
    int warmup = 30;
    int frames = 300;
    std::atomic<int> seen{0};
    double startCpu = 0;
    double endCpu = 0;
    std::atomic<bool> done{false};

    // True once the measured frames are complete.
    bool count()
    {
        const int n = ++seen;
        if (n == warmup)
            startCpu = cpuSeconds();
        if (n == warmup + frames) {
            endCpu = cpuSeconds();
            done = true;
        }
        return done;
    }
};

class CountingSurface : public QAbstractVideoSurface
{
public:
    explicit CountingSurface(Meter &meter)
        : m_meter(meter)
    {
    }
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        return type == QAbstractVideoBuffer::NoHandle ? QList<QVideoFrame::PixelFormat>{QVideoFrame::Format_YUV420P}
                                                      : QList<QVideoFrame::PixelFormat>{};
    }
    bool present(const QVideoFrame &) override
    {
        if (m_meter.count())
            QCoreApplication::quit();
        return true;
    }

private:
    Meter &m_meter;
};

QByteArray clientLine(const QString &url, const char *sink)
{
    return QStringLiteral("rtspsrc location=%1 latency=0 protocols=tcp ! rtph264depay ! h264parse ! avdec_h264 ! "
                          "videoconvert ! %2")
        .arg(url, QLatin1String(sink))
        .toUtf8();
}

int runClient(const QString &mode, const QString &url, Meter &meter, int timeoutMs)
{
    GstElement *pipeline = nullptr;
    if (mode == QLatin1String("bare")) {
        pipeline = gst_parse_launch(clientLine(url, "fakesink name=sink sync=false signal-handoffs=true").constData(),
                                    nullptr);
        GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement *, GstBuffer *, GstPad *, gpointer data) {
                             if (static_cast<Meter *>(data)->count())
                                 QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                                           Qt::QueuedConnection);
                         }),
                         &meter);
        gst_object_unref(sink);
    } else {
        pipeline = gst_parse_launch(clientLine(url, "appsink name=sink").constData(), nullptr);
    }
    if (!pipeline)
        return 2;

    CGstVideoSurfaceSink surfaceSink;
    CountingSurface surface(meter);
    if (mode != QLatin1String("bare")) {
        GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        surfaceSink.setVideoSurface(&surface);
        surfaceSink.setAppSinkElement(GST_APP_SINK(sink));
        gst_object_unref(sink);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    QTimer::singleShot(timeoutMs, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    gst_element_set_state(pipeline, GST_STATE_NULL);
    surfaceSink.setAppSinkElement(nullptr);
    gst_object_unref(pipeline);
    if (!meter.done) {
        std::fprintf(stderr, "%s: only %d frames arrived\n", qPrintable(mode), meter.seen.load());
        return 1;
    }
    std::printf("cpu=%.4f frames=%d\n", meter.endCpu - meter.startCpu, meter.frames);
    return 0;
}

struct Result
{
    bool ok = false;
    double cpu = 0;
};

Result runChild(const QString &mode, const QString &url, int frames, int warmup)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--client"), mode, QStringLiteral("--url"), url, QStringLiteral("--frames"),
                 QString::number(frames), QStringLiteral("--warmup"), QString::number(warmup)});
    Result result;
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return result;
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    for (const QString &field : output.trimmed().split(QLatin1Char(' '))) {
        if (field.startsWith(QLatin1String("cpu=")))
            result.cpu = field.mid(4).toDouble(&result.ok);
    }
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    Ryn::GStreamer::CGstMultimediaLibrary::initialize(&argc, &argv);
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("CPU cost of the video surface sink against the bare pipeline."));
    parser.addHelpOption();
    const QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Frames to measure (300)."),
                                          QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption warmupOption(QStringLiteral("warmup"), QStringLiteral("Frames before measuring (30)."),
                                          QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Stream size (1920x1080)."),
                                        QStringLiteral("WxH"), QStringLiteral("1920x1080"));
    const QCommandLineOption rateOption(QStringLiteral("framerate"), QStringLiteral("Stream frame rate (30)."),
                                        QStringLiteral("fps"), QStringLiteral("30"));
    const QCommandLineOption clientOption(QStringLiteral("client"), QStringLiteral("Internal: run one client."),
                                          QStringLiteral("bare|sink"));
    const QCommandLineOption urlOption(QStringLiteral("url"), QStringLiteral("Internal: stream to play."),
                                       QStringLiteral("url"));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Alternating runs of each (3)."),
                                          QStringLiteral("n"), QStringLiteral("3"));
    parser.addOptions({framesOption, warmupOption, sizeOption, rateOption, repeatOption, clientOption, urlOption});
    parser.process(application);

    Meter meter;
    meter.frames = qMax(1, parser.value(framesOption).toInt());
    meter.warmup = qMax(1, parser.value(warmupOption).toInt());
    const int frameRate = qMax(1, parser.value(rateOption).toInt());
    const int timeoutMs = 30000 + (meter.frames + meter.warmup) * 2000 / frameRate;
    if (parser.isSet(clientOption))
        return runClient(parser.value(clientOption), parser.value(urlOption), meter, timeoutMs);

    RtspTestServer::Options options;
    const QStringList size = parser.value(sizeOption).split(QLatin1Char('x'));
    options.width = size.value(0).toInt();
    options.height = size.value(1).toInt();
    options.frameRate = frameRate;
    options.pattern = QStringLiteral("ball");
    RtspTestServerProcess server;
    QString error;
    if (!server.start(options, 20000, &error)) {
        std::fprintf(stderr, "bench_stream_sink: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("stream %s, %dx%d at %d fps, %d frames after %d warm-up frames\n", qPrintable(server.url()),
                options.width, options.height, options.frameRate, meter.frames, meter.warmup);
    std::fflush(stdout);

    const int repeat = qMax(1, parser.value(repeatOption).toInt());
    Result bare;
    Result sink;
    for (int round = 0; round < repeat; ++round) {
        const Result b = runChild(QStringLiteral("bare"), server.url(), meter.frames, meter.warmup);
        const Result s = runChild(QStringLiteral("sink"), server.url(), meter.frames, meter.warmup);
        if (!b.ok || !s.ok) {
            std::fprintf(stderr, "bench_stream_sink: a client run failed\n");
            return 1;
        }
        std::printf("round %d: bare %.3f s, sink %.3f s CPU\n", round + 1, b.cpu, s.cpu);
        std::fflush(stdout);
        if (!bare.ok || b.cpu < bare.cpu)
            bare = b;
        if (!sink.ok || s.cpu < sink.cpu)
            sink = s;
    }
    server.stop();
    std::printf("%-6s %8s %12s %18s\n", "run", "frames", "CPU seconds", "frames/CPU second");
    std::printf("%-6s %8d %12.3f %18.1f\n", "bare", meter.frames, bare.cpu, meter.frames / bare.cpu);
    std::printf("%-6s %8d %12.3f %18.1f\n", "sink", meter.frames, sink.cpu, meter.frames / sink.cpu);
    std::printf("sink/bare CPU ratio: %.3f (goal: at most 1.100)\n", sink.cpu / bare.cpu);
    return 0;
}
