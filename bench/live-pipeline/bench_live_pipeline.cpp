// Measures the live pipeline of the streamer logic on the test server's 1080p30 stream:
//  - CPU time per displayed frame, without and with the recording branch writing an MP4;
//  - the time from start to the first frame at the video surface;
// each beside the bare pipeline
//   rtspsrc ! rtph264depay ! h264parse ! avdec_h264 ! videoconvert ! fakesink
// in the same run. The server runs as a child process so its encoder is not counted.

#include "gstreamer/h264streamingpipeline.h"
#include "gstvideosurfacesink.h"
#include "multimedia/rtspvideorecorderlogic.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "rtsptestserverprocess.h"

#include <QAbstractVideoSurface>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QVideoSurfaceFormat>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>

using Ryn::MultimediaTypes;
using Ryn::Multimedia::CRTSPVideoRecorderLogic;
using Ryn::Multimedia::CRTSPVideoStreamerLogic;

namespace {

qint64 processCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void spinFor(int ms, const std::function<bool()>& until = {})
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (until && until())
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

class CountingSurface : public QAbstractVideoSurface
{
public:
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        return type == QAbstractVideoBuffer::NoHandle ? QList<QVideoFrame::PixelFormat>{QVideoFrame::Format_YUV420P}
                                                      : QList<QVideoFrame::PixelFormat>{};
    }
    bool present(const QVideoFrame&) override
    {
        ++frames;
        if (firstFrameNs == 0)
            firstFrameNs = clock.nsecsElapsed();
        return true;
    }
    QElapsedTimer clock;
    qint64 firstFrameNs = 0;
    int frames = 0;
};

struct Result
{
    double firstFrameMs = -1;
    double cpuPerFrameMs = -1;
    int frames = 0;
};

constexpr int kStreamFrameRate = 30;

// CPU time per frame of the 30 fps stream. Decoded-frame counts differ between the variants: the
// test server repeats SPS/PPS before every slice of a key frame, and a NAL-aligned parser then
// splits that picture into several; dividing by what the decoder emitted would flatter the logic.
double cpuPerStreamFrameMs(qint64 cpuNs, qint64 wallNs)
{
    const double streamFrames = wallNs / 1e9 * kStreamFrameRate;
    return streamFrames > 0 ? cpuNs / 1e6 / streamFrames : -1;
}

// The bare gst-launch-style pipeline; frames counted at the fakesink.
Result runBare(const QString& url, int seconds)
{
    Result result;
    const QString description = QStringLiteral("rtspsrc location=%1 latency=0 ! rtph264depay ! h264parse ! avdec_h264 "
                                               "! videoconvert ! fakesink name=sink sync=false signal-handoffs=true")
                                    .arg(url);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        QTextStream(stderr) << "bare pipeline: " << (error ? error->message : "?") << '\n';
        g_clear_error(&error);
        return result;
    }
    struct Counter
    {
        QElapsedTimer clock;
        std::atomic<qint64> firstFrameNs{0};
        std::atomic<int> frames{0};
    } counter;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer data) {
                         auto* c = static_cast<Counter*>(data);
                         qint64 expected = 0;
                         c->firstFrameNs.compare_exchange_strong(expected, c->clock.nsecsElapsed());
                         ++c->frames;
                     }),
                     &counter);
    counter.clock.start();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    spinFor(10000, [&] { return counter.firstFrameNs.load() != 0; });
    result.firstFrameMs = counter.firstFrameNs.load() / 1e6;

    spinFor(1000); // settle
    const int framesBefore = counter.frames.load();
    const qint64 cpuBefore = processCpuNs();
    QElapsedTimer wall;
    wall.start();
    spinFor(seconds * 1000);
    const qint64 cpu = processCpuNs() - cpuBefore;
    result.frames = counter.frames.load() - framesBefore;
    result.cpuPerFrameMs = cpuPerStreamFrameMs(cpu, wall.nsecsElapsed());

    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return result;
}

// The streamer logic as the program drives it, optionally with a running recording.
Result runLogic(const QString& url, int seconds, bool record, const QString& recordingFile)
{
    Result result;
    CountingSurface surface;
    CRTSPVideoStreamerLogic streamer;
    CRTSPVideoRecorderLogic recorder(&streamer);
    streamer.videoSurfaceSink()->setVideoSurface(&surface);
    streamer.setStreamUrl(url);
    streamer.setStreamCaps("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal");
    streamer.setLatency(0);

    surface.clock.start();
    streamer.start();
    spinFor(10000, [&] { return surface.firstFrameNs != 0; });
    result.firstFrameMs = surface.firstFrameNs / 1e6;

    if (record) {
        recorder.setFileName(recordingFile);
        recorder.start();
        spinFor(5000, [&] { return recorder.state() == MultimediaTypes::RecordingRunning; });
        if (recorder.state() != MultimediaTypes::RecordingRunning)
            QTextStream(stderr) << "recording did not start\n";
    }

    // Decoded frames are counted where the bare pipeline counts them: after the converter.
    std::atomic<int> decoded{0};
    GstElement* converter = gst_bin_get_by_name(GST_BIN(streamer.pipeline()->gstPipeline()), "videoconvert0");
    GstPad* converterSource = converter ? gst_element_get_static_pad(converter, "src") : nullptr;
    gulong probe = 0;
    if (converterSource) {
        probe = gst_pad_add_probe(converterSource, GST_PAD_PROBE_TYPE_BUFFER,
                                  +[](GstPad*, GstPadProbeInfo*, gpointer data) {
                                      ++*static_cast<std::atomic<int>*>(data);
                                      return GST_PAD_PROBE_OK;
                                  },
                                  &decoded, nullptr);
    }

    spinFor(1000);
    const int framesBefore = decoded.load();
    const qint64 cpuBefore = processCpuNs();
    QElapsedTimer wall;
    wall.start();
    spinFor(seconds * 1000);
    const qint64 cpu = processCpuNs() - cpuBefore;
    result.frames = decoded.load() - framesBefore;
    result.cpuPerFrameMs = cpuPerStreamFrameMs(cpu, wall.nsecsElapsed());
    if (converterSource) {
        gst_pad_remove_probe(converterSource, probe);
        gst_object_unref(converterSource);
    }
    if (converter)
        gst_object_unref(converter);

    recorder.stop();
    spinFor(5000, [&] { return recorder.state() == MultimediaTypes::RecordingStopped; });
    streamer.stop();
    spinFor(5000, [&] { return streamer.state() == MultimediaTypes::StreamingStopped; });
    streamer.videoSurfaceSink()->setVideoSurface(nullptr);
    return result;
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Measuring time per run."),
                                     QStringLiteral("N"), QStringLiteral("8"));
    QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Runs of each variant."),
                                    QStringLiteral("N"), QStringLiteral("3"));
    parser.addOption(secondsOption);
    parser.addOption(roundsOption);
    parser.process(app);
    const int seconds = qMax(1, parser.value(secondsOption).toInt());
    const int rounds = qMax(1, parser.value(roundsOption).toInt());

    gst_init(nullptr, nullptr);
    QTextStream out(stdout);

    Gv::Simulators::RtspTestServer::Options options;
    options.width = 1920;
    options.height = 1080;
    options.frameRate = 30;
    Gv::Simulators::RtspTestServerProcess server;
    QString error;
    if (!server.start(options, 20000, &error)) {
        QTextStream(stderr) << "cannot start the RTSP test server: " << error << '\n';
        return 1;
    }
    const QString url = server.url();
    QTemporaryDir dir;

    QVector<double> bareFirst, bareCpu, liveFirst, liveCpu, recFirst, recCpu;
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, so slow drifts of the machine hit every variant alike.
        const Result bare = runBare(url, seconds);
        const Result live = runLogic(url, seconds, false, QString());
        const Result rec = runLogic(url, seconds, true, dir.filePath(QStringLiteral("bench-%1.mp4").arg(round)));
        out << QStringLiteral("round %1 (first frame / CPU per stream frame / decoded frames): bare %2 ms / %3 ms / %4; "
                              "live %5 ms / %6 ms / %7; live + recording %8 ms / %9 ms / %10\n")
                   .arg(round + 1)
                   .arg(bare.firstFrameMs, 0, 'f', 1).arg(bare.cpuPerFrameMs, 0, 'f', 3).arg(bare.frames)
                   .arg(live.firstFrameMs, 0, 'f', 1).arg(live.cpuPerFrameMs, 0, 'f', 3).arg(live.frames)
                   .arg(rec.firstFrameMs, 0, 'f', 1).arg(rec.cpuPerFrameMs, 0, 'f', 3).arg(rec.frames);
        out.flush();
        bareFirst << bare.firstFrameMs;
        bareCpu << bare.cpuPerFrameMs;
        liveFirst << live.firstFrameMs;
        liveCpu << live.cpuPerFrameMs;
        recFirst << rec.firstFrameMs;
        recCpu << rec.cpuPerFrameMs;
    }
    server.stop();

    const double bf = median(bareFirst), lf = median(liveFirst), rf = median(recFirst);
    const double bc = median(bareCpu), lc = median(liveCpu), rc = median(recCpu);
    out << "\nmedians over " << rounds << " rounds of " << seconds << " s, 1920x1080 at 30 fps:\n";
    out << QStringLiteral("  first frame: bare %1 ms, live pipeline %2 ms (%3x; goal <= 1.2x), with recorder object %4 ms\n")
               .arg(bf, 0, 'f', 1).arg(lf, 0, 'f', 1).arg(lf / bf, 0, 'f', 2).arg(rf, 0, 'f', 1);
    out << QStringLiteral("  CPU per frame: bare %1 ms, live pipeline %2 ms, live + recording %3 ms "
                          "(recording adds %4%; goal <= 5%)\n")
               .arg(bc, 0, 'f', 3).arg(lc, 0, 'f', 3).arg(rc, 0, 'f', 3).arg((rc / lc - 1) * 100, 0, 'f', 1);
    return 0;
}
