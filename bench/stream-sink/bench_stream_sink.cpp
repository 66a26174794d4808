// Two cases, each measured against the bare decoding pipeline (into a fakesink) in the same run,
// every client in a child process of its own, on the RTSP test server's live stream:
//
// cpu:   pulls frames through the video surface sink into a counting surface, and the same number
//        through the bare pipeline, and compares the CPU time per frame.
// stall: the GUI thread stalls for some seconds while the stream goes on. Reports how much the
//        process's memory grew during the stall (peak resident size over the size before it) and
//        how many frames were shown late afterwards (more than 250 ms after their time stamp).
// Each case runs R pairs (5), the side that goes first alternating; the ratio is the median
// [min-max] of the per-pair ratios.
//
//   bench_stream_sink [--case cpu|stall|all] [--frames N] [--size WxH] [--framerate F] [--warmup N]
//                     [--repeat R] [--stall-seconds S] [--stall-size WxH]
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "benchpairs.h"
#include "gstmultimedialibrary.h"
#include "gstsamplebuffer.h"
#include "gstvideosurfacesink.h"
#include "rtsptestserverprocess.h"

#include <QAbstractVideoSurface>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>
#include <sys/resource.h>

using Gv::Simulators::RtspTestServer;
using Gv::Simulators::RtspTestServerProcess;
using Ryn::GStreamer::CGstSampleBuffer;
using Ryn::GStreamer::CGstVideoSurfaceSink;

namespace {

// CPU seconds used so far by the whole process, user and system time of all its threads, so
// decoding on GStreamer's streaming threads counts too. Only differences between two calls are
// used, as in Meter::count().
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Whole seconds and microseconds are added apart and joined at the end, so no carry is needed:
    // 1 s 600000 us user and 0 s 700000 us system give 1 + 1300000 / 1e6 = 2.3.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts frames; CPU is taken after the warm-up frames and again after the measured ones.
struct Meter
{
    // Must be at least 1, since count() compares it with a number that starts at 1; with 0 the
    // start reading would never be taken. main() sees to that.
    int warmup = 30;
    int frames = 300;
    // Counts on past the measured frames until the pipeline stops. On a timeout it tells how many
    // frames did arrive.
    std::atomic<int> seen{0};
    double startCpu = 0;
    double endCpu = 0;
    // Set after endCpu is written, so a thread that sees it true also sees both CPU readings.
    std::atomic<bool> done{false};

    // True once the measured frames are complete.
    bool count()
    {
        // The number is taken from the increment itself, so each frame gets its own and each of
        // the two readings below happens once.
        const int n = ++seen;
        if (n == warmup)
            startCpu = cpuSeconds();
        // With 30 warm-up and 300 measured frames the readings fall on frames 30 and 330, which
        // leaves the cost of exactly 300 frames between them. Connecting, start-up and the first
        // decoded frames stay out of it.
        if (n == warmup + frames) {
            endCpu = cpuSeconds();
            done = true;
        }
        // Stays true for later frames, so a caller may ask to quit more than once, which does no
        // harm.
        return done;
    }
};

// Accepts planar 4:2:0 and hands every presented frame to a function.
class CallbackSurface : public QAbstractVideoSurface
{
public:
    // The function runs inside present(), on whatever thread presents the frame, and what it
    // captures must outlive the presenting.
    explicit CallbackSurface(std::function<void(const QVideoFrame &)> onFrame)
        : m_onFrame(std::move(onFrame))
    {
    }
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        // Only frames in plain memory are offered. For any other handle type the list is empty,
        // which tells the sink that this surface can't take them.
        return type == QAbstractVideoBuffer::NoHandle ? QList<QVideoFrame::PixelFormat>{QVideoFrame::Format_YUV420P}
                                                      : QList<QVideoFrame::PixelFormat>{};
    }
    bool present(const QVideoFrame &frame) override
    {
        m_onFrame(frame);
        // Each frame is reported as shown, so nothing is refused and the count covers whatever the
        // sink presents.
        return true;
    }

private:
    std::function<void(const QVideoFrame &)> m_onFrame;
};

// Both sides share this pipeline up to the last element, so they receive, decode and convert alike
// and differ only in what takes the frames.
QByteArray clientLine(const QString &url, const char *sink)
{
    // latency=0 keeps rtspsrc from holding frames back in its jitter buffer, and TCP keeps lost
    // datagrams from changing the number of frames. Both values go into one arg() call: with two
    // chained calls, a percent escape in the URL could be taken for a place marker.
    return QStringLiteral("rtspsrc location=%1 latency=0 protocols=tcp ! rtph264depay ! h264parse ! avdec_h264 ! "
                          "videoconvert ! %2")
        .arg(url, QLatin1String(sink))
        .toUtf8();
}

// Runs one side of the cpu case in a child: plays until the meter is complete or the time is up,
// then prints the CPU time for the parent to read. Returns 0 on success, 1 if too few frames came
// and 2 if there is no pipeline.
int runClient(const QString &mode, const QString &url, Meter &meter, int timeoutMs)
{
    GstElement *pipeline = nullptr;
    if (mode == QLatin1String("bare")) {
        // fakesink emits handoff only with signal-handoffs=true, and sync=false makes it take each
        // frame at once instead of waiting for its time stamp.
        pipeline = gst_parse_launch(clientLine(url, "fakesink name=sink sync=false signal-handoffs=true").constData(),
                                    nullptr);
        GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        // The handoff arrives on a streaming thread, so quit is queued to the application's
        // thread, where the event loop runs.
        g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement *, GstBuffer *, GstPad *, gpointer data) {
                             if (static_cast<Meter *>(data)->count())
                                 QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                                           Qt::QueuedConnection);
                         }),
                         &meter);
        // gst_bin_get_by_name() returned a reference of its own; the pipeline keeps the element
        // alive after this.
        gst_object_unref(sink);
    } else {
        pipeline = gst_parse_launch(clientLine(url, "appsink name=sink").constData(), nullptr);
    }
    if (!pipeline)
        return 2;

    CGstVideoSurfaceSink surfaceSink;
    CallbackSurface surface([&meter](const QVideoFrame &) {
        if (meter.count())
            QCoreApplication::quit();
    });
    if (mode != QLatin1String("bare")) {
        GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        // The surface is in place before the appsink is attached, and both before the pipeline
        // plays, so the first frame already has somewhere to go.
        surfaceSink.setVideoSurface(&surface);
        surfaceSink.setAppSinkElement(GST_APP_SINK(sink));
        gst_object_unref(sink);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // The way out when the frames don't come. The pipeline's bus isn't read here, so a stream that
    // fails or ends early also waits for this timer.
    QTimer::singleShot(timeoutMs, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    // Going to NULL stops the streaming threads, so no frame arrives while the sink is detached.
    // The sink lets go of the appsink next, and the pipeline that owns the element is released
    // last.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    surfaceSink.setAppSinkElement(nullptr);
    gst_object_unref(pipeline);
    if (!meter.done) {
        std::fprintf(stderr, "%s: only %d frames arrived\n", qPrintable(mode), meter.seen.load());
        return 1;
    }
    // The names before the equals signs are the contract with childFields() and runChild(), and
    // this has to stay the last line on standard output.
    std::printf("cpu=%.4f frames=%d\n", meter.endCpu - meter.startCpu, meter.frames);
    return 0;
}

// Resident size of this process, in bytes.
qint64 residentBytes()
{
    // statm holds sizes in pages on a single line, and the second field is the resident size.
    // 25600 pages of 4096 bytes give 104857600 bytes, or 100 MB. If the file can't be opened the
    // result is 0.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// What one stall client sees. Frames count from the end of the stall; lateness is how long after its
// time stamp (in the pipeline's running time) a frame is shown.
struct StallMeter
{
    // The limit itself isn't late yet: a frame shown exactly 250 ms after its time stamp passes.
    static constexpr GstClockTime kLate = 250 * GST_MSECOND;

    // Borrowed from runStallClient(), which releases it; shown() reads its clock and base time.
    GstElement *pipeline = nullptr;
    int warmup = 30;
    std::atomic<int> seen{0};
    // Set by the GUI thread as it wakes up and read where frames are shown, hence atomic.
    std::atomic<bool> stallOver{false};
    std::atomic<int> shownAfter{0};
    std::atomic<int> lateAfter{0};
    std::atomic<qint64> worstLatenessMs{0};

    // Streaming thread (bare) or GUI thread (sink).
    void shown(GstClockTime pts)
    {
        // Each frame counts here, also one without a time stamp, because the end of the warm-up is
        // found from this number. Lateness is judged only after the stall and only with a valid
        // time stamp.
        ++seen;
        if (!stallOver || !GST_CLOCK_TIME_IS_VALID(pts) || !pipeline)
            return;
        // Returns a reference that must be given back, or null while the pipeline has no clock
        // yet.
        GstClock *clock = gst_element_get_clock(pipeline);
        if (!clock)
            return;
        // Clock time less base time is the running time, the scale the time stamp is compared on.
        const GstClockTime now = gst_clock_get_time(clock) - gst_element_get_base_time(pipeline);
        gst_object_unref(clock);
        // GstClockTime is unsigned, so an early frame must be caught before the subtraction or it
        // would wrap to a huge lateness. Shown at 4.300 s with a time stamp of 4.000 s, a frame is
        // 300 ms late and counts; shown at 3.990 s it has lateness 0.
        const GstClockTime lateness = now > pts ? now - pts : 0;
        ++shownAfter;
        if (lateness > kLate)
            ++lateAfter;
        const qint64 ms = qint64(lateness / GST_MSECOND);
        // Comparing and storing are two steps, which is enough because one thread alone calls
        // shown() in a run.
        if (ms > worstLatenessMs)
            worstLatenessMs = ms;
    }
};

// Plays the stream, stalls the GUI thread for stallMs once the warm-up frames were shown, lets the
// stream run for two more seconds and prints what it measured.
int runStallClient(const QString &mode, const QString &url, int warmup, int stallMs, int timeoutMs)
{
    // Any other mode that main() sends here runs the sink side.
    const bool bare = mode == QLatin1String("stall-bare");
    GstElement *pipeline = gst_parse_launch(
        clientLine(url, bare ? "fakesink name=sink sync=false signal-handoffs=true" : "appsink name=sink").constData(),
        nullptr);
    if (!pipeline)
        return 2;
    StallMeter meter;
    meter.pipeline = pipeline;
    meter.warmup = warmup;

    CGstVideoSurfaceSink surfaceSink;
    CallbackSurface surface([&meter](const QVideoFrame &frame) {
        // The time stamp is read from the GStreamer sample behind the frame. A frame with another
        // kind of buffer, or with no sample, still counts as seen but is left out of the lateness
        // figures.
        const auto *buffer = dynamic_cast<CGstSampleBuffer *>(frame.buffer());
        GstBuffer *gstBuffer = buffer && buffer->sample() ? gst_sample_get_buffer(buffer->sample()) : nullptr;
        meter.shown(gstBuffer ? GST_BUFFER_PTS(gstBuffer) : GST_CLOCK_TIME_NONE);
    });
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    if (bare) {
        // Runs on the streaming thread, so the bare side goes on taking frames while the GUI
        // thread sleeps. That makes it the measure for the stalled sink.
        g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement *, GstBuffer *buffer, GstPad *, gpointer data) {
                             static_cast<StallMeter *>(data)->shown(GST_BUFFER_PTS(buffer));
                         }),
                         &meter);
    } else {
        surfaceSink.setVideoSurface(&surface);
        surfaceSink.setAppSinkElement(GST_APP_SINK(sink));
    }
    gst_object_unref(sink);

    qint64 residentBefore = 0;
    // Written by the GUI thread before sampling starts and by the sampler afterwards, so the two
    // never compete for it.
    std::atomic<qint64> residentPeak{0};
    std::atomic<bool> sampling{false};
    std::atomic<bool> quitSampler{false};
    // Samples the resident size while the GUI thread is stalled.
    std::thread sampler([&] {
        while (!quitSampler) {
            if (sampling) {
                const qint64 now = residentBytes();
                if (now > residentPeak)
                    residentPeak = now;
            }
            // A thread of its own is needed because no timer fires while the GUI thread sleeps. A
            // peak shorter than these 10 ms can be missed.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        // Polling from a timer puts the stall on the GUI thread, in its event loop, where it holds
        // back everything else that thread has to do.
        if (meter.seen < warmup)
            return;
        // Stopped first, so that the stall happens once.
        poll.stop();
        residentBefore = residentBytes();
        // The peak starts at the size before the stall and sampling is switched on after that, so
        // the growth is never negative. Sampling goes on until the event loop ends, so the peak
        // also covers the two seconds in which the backlog is worked off.
        residentPeak = residentBefore;
        sampling = true;
        QThread::msleep(static_cast<unsigned long>(stallMs)); // the stall under test
        // Set before the event loop gets control again, so frames that waited on the GUI thread
        // during the stall count as shown after it, with their full lateness.
        meter.stallOver = true;
        QTimer::singleShot(2000, QCoreApplication::instance(), &QCoreApplication::quit);
    });
    poll.start(10);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // Also runs during the stall, which is why main() adds the stall's length to this limit.
    QTimer::singleShot(timeoutMs, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    // The sampler uses locals of this function and a std::thread must be joined before it is
    // destroyed, so it ends here, ahead of any return.
    quitSampler = true;
    sampler.join();
    // Must come before the function returns: the handoff and the surface both use the local meter,
    // and no frame may reach them afterwards.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    surfaceSink.setAppSinkElement(nullptr);
    gst_object_unref(pipeline);
    // The stall never began, because the warm-up frames didn't arrive in time.
    if (!meter.stallOver) {
        std::fprintf(stderr, "%s: only %d frames arrived\n", qPrintable(mode), meter.seen.load());
        return 1;
    }
    // runStallChild() looks these names up, so a change here needs one there.
    std::printf("before=%lld peak=%lld shown=%d late=%d worst=%lld\n", residentBefore, residentPeak.load(),
                meter.shownAfter.load(), meter.lateAfter.load(), meter.worstLatenessMs.load());
    return 0;
}

struct Result
{
    // Stays false until a CPU figure was really read, so a failed run can't pass for one that cost
    // 0 s.
    bool ok = false;
    double cpu = 0;
};

struct StallResult
{
    bool ok = false;
    qint64 before = 0;
    qint64 peak = 0;
    int shown = 0;
    int late = 0;
    qint64 worstMs = 0;
};

// key=value fields of a child's last output line.
QHash<QString, QString> childFields(const QStringList &arguments, bool *ok)
{
    // Starts this same program again with the given arguments. A fresh process for each run keeps
    // CPU time and resident memory of one run out of the next. If the child is still running after
    // ten minutes, ok is false and the QProcess destructor kills it.
    QProcess child;
    // The child's messages go straight to the parent's standard error, which leaves standard
    // output for the figures.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QHash<QString, QString> fields;
    *ok = child.waitForFinished(600000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!*ok)
        return fields;
    const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    // Earlier lines are ignored, so a library may print something before the result. From
    // "cpu=1.2345 frames=300" come two fields, cpu and frames. split() returns at least one part
    // even for empty output, so last() is valid.
    for (const QString &field : output.split(QLatin1Char('\n')).last().split(QLatin1Char(' '))) {
        const int equals = field.indexOf(QLatin1Char('='));
        // Words without an equals sign, or with nothing before it, are skipped.
        if (equals > 0)
            fields.insert(field.left(equals), field.mid(equals + 1));
    }
    return fields;
}

StallResult runStallChild(const QString &mode, const QString &url, int warmup, int stallMs)
{
    StallResult result;
    const QHash<QString, QString> fields =
        childFields({QStringLiteral("--client"), mode, QStringLiteral("--url"), url, QStringLiteral("--warmup"),
                     QString::number(warmup), QStringLiteral("--stall-seconds"), QString::number(stallMs / 1000.0)},
                    &result.ok);
    // A clean exit isn't enough: without a peak field the run counts as failed. Missing fields
    // read as 0 below.
    result.ok = result.ok && fields.contains(QStringLiteral("peak"));
    result.before = fields.value(QStringLiteral("before")).toLongLong();
    result.peak = fields.value(QStringLiteral("peak")).toLongLong();
    result.shown = fields.value(QStringLiteral("shown")).toInt();
    result.late = fields.value(QStringLiteral("late")).toInt();
    result.worstMs = fields.value(QStringLiteral("worst")).toLongLong();
    return result;
}

Result runChild(const QString &mode, const QString &url, int frames, int warmup)
{
    Result result;
    bool ok = false;
    const QHash<QString, QString> fields =
        childFields({QStringLiteral("--client"), mode, QStringLiteral("--url"), url, QStringLiteral("--frames"),
                     QString::number(frames), QStringLiteral("--warmup"), QString::number(warmup)},
                    &ok);
    if (ok && fields.contains(QStringLiteral("cpu")))
        result.cpu = fields.value(QStringLiteral("cpu")).toDouble(&result.ok);
    return result;
}

bool parseSize(const QString &text, RtspTestServer::Options &options)
{
    // "1280x720" gives 1280 and 720. A missing or unreadable part becomes 0 through value() and
    // toInt() and makes the result false; the options have been written by then, and main() ends
    // without using them.
    const QStringList size = text.split(QLatin1Char('x'));
    options.width = size.value(0).toInt();
    options.height = size.value(1).toInt();
    return options.width > 0 && options.height > 0;
}

double megabytes(qint64 bytes)
{
    // Binary megabytes: 104857600 bytes are 100.0.
    return double(bytes) / (1024.0 * 1024.0);
}

// The meter only carries the two frame counts here; the counting is done in the children, each
// with a meter of its own.
int runCpuCase(const RtspTestServer::Options &options, const Meter &meter, int repeat)
{
    RtspTestServerProcess server;
    QString error;
    if (!server.start(options, 20000, &error)) {
        std::fprintf(stderr, "bench_stream_sink: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("cpu: stream %s, %dx%d at %d fps, %d frames after %d warm-up frames\n", qPrintable(server.url()),
                options.width, options.height, options.frameRate, meter.frames, meter.warmup);
    // Flushed before the children start, so the line appears in order with their error messages
    // even when the output goes to a file.
    std::fflush(stdout);

    GvBench::PairedFigure cpu;
    for (int round = 0; round < repeat; ++round) {
        Result b;
        Result s;
        const bool sinkFirst = GvBench::measuredFirst(round);
        for (int turn = 0; turn < 2; ++turn) {
            // True in exactly one of the two turns. With sinkFirst the sink runs in turn 0 and
            // bare in turn 1; without it, turn 0 compares true with false and runs bare, and turn
            // 1 compares false with false and runs the sink.
            if ((turn == 0) == sinkFirst)
                s = runChild(QStringLiteral("sink"), server.url(), meter.frames, meter.warmup);
            else
                b = runChild(QStringLiteral("bare"), server.url(), meter.frames, meter.warmup);
        }
        // One failed run ends the whole case, so the medians are never taken over incomplete
        // pairs.
        if (!b.ok || !s.ok) {
            std::fprintf(stderr, "bench_stream_sink: a client run failed\n");
            return 1;
        }
        std::printf("pair %d (%s first): bare %.3f s, sink %.3f s CPU\n", round + 1, sinkFirst ? "sink" : "bare", b.cpu,
                    s.cpu);
        std::fflush(stdout);
        // The measured side goes first, then the bare one; swapped, the ratio would be turned
        // upside down.
        cpu.add(s.cpu, b.cpu);
    }
    server.stop();
    std::printf("%-6s %8s %12s %18s   (medians of %d alternating pairs)\n", "run", "frames", "CPU seconds",
                "frames/CPU second", cpu.pairs());
    // Frames per CPU second is the frame count over the median time: 300 frames in 1.5 s give
    // 200.0.
    std::printf("%-6s %8d %12.3f %18.1f\n", "bare", meter.frames, cpu.medianBare(), meter.frames / cpu.medianBare());
    std::printf("%-6s %8d %12.3f %18.1f\n", "sink", meter.frames, cpu.medianMeasured(),
                meter.frames / cpu.medianMeasured());
    // This need not equal the quotient of the two medians above, which may come from different
    // pairs. With bare 1, 2, 3 s and sink 1.2, 2.0, 3.3 s the pair ratios are 1.2, 1.0 and 1.1,
    // median 1.1, while the medians 2.0 and 2.0 would give 1.0.
    std::printf("sink/bare CPU ratio: %s, median [min-max] of the per-pair ratios (goal: at most 1.100); %s\n",
                qPrintable(cpu.ratioText()), qPrintable(GvBench::loadAverageText()));
    std::fflush(stdout);
    return 0;
}

int runStallCase(const RtspTestServer::Options &options, int warmup, int stallMs, int repeat)
{
    RtspTestServerProcess server;
    QString error;
    if (!server.start(options, 20000, &error)) {
        std::fprintf(stderr, "bench_stream_sink: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("stall: stream %s, %dx%d at %d fps, GUI thread stalled for %d ms after %d frames\n",
                qPrintable(server.url()), options.width, options.height, options.frameRate, stallMs, warmup);
    std::fflush(stdout);
    GvBench::PairedFigure peak;
    int sinkLate = 0;
    int bareLate = 0;
    std::printf("%-6s %10s %9s %10s %16s %11s %13s\n", "run", "before MB", "peak MB", "growth MB", "shown after stall",
                "shown late", "worst late ms");
    for (int round = 0; round < repeat; ++round) {
        StallResult bare;
        StallResult sink;
        const bool sinkFirst = GvBench::measuredFirst(round);
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == sinkFirst)
                sink = runStallChild(QStringLiteral("stall-sink"), server.url(), warmup, stallMs);
            else
                bare = runStallChild(QStringLiteral("stall-bare"), server.url(), warmup, stallMs);
        }
        if (!bare.ok || !sink.ok) {
            server.stop();
            std::fprintf(stderr, "bench_stream_sink: a stall run failed\n");
            return 1;
        }
        // Bare is printed first whichever side ran first, so the rows of all pairs line up.
        for (const auto &row : {std::make_pair("bare", bare), std::make_pair("sink", sink)}) {
            const StallResult &r = row.second;
            std::printf("%-6s %10.1f %9.1f %10.1f %16d %11d %13lld\n", row.first, megabytes(r.before), megabytes(r.peak),
                        megabytes(r.peak - r.before), r.shown, r.late, r.worstMs);
        }
        std::fflush(stdout);
        // The ratio compares whole peak sizes, including what the process held before the stall;
        // the growth appears only in the rows. Peaks of 150 MB and 100 MB give 1.5 whatever the
        // sizes before.
        peak.add(double(sink.peak), double(bare.peak));
        // The worst run counts, not the median, since the goal is that no run shows a late frame.
        sinkLate = qMax(sinkLate, sink.late);
        bareLate = qMax(bareLate, bare.late);
    }
    server.stop();
    std::printf("sink/bare peak memory ratio: %s, median [min-max] of %d alternating pairs; most frames shown late in "
                "a run: sink %d, bare %d (goal: flat memory, none late); %s\n",
                qPrintable(peak.ratioText()), peak.pairs(), sinkLate, bareLate, qPrintable(GvBench::loadAverageText()));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Gets argc and argv by address, so it comes before QCoreApplication and the parser read them.
    // Child processes pass through here too.
    Ryn::GStreamer::CGstMultimediaLibrary::initialize(&argc, &argv);
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("CPU cost and GUI-stall behaviour of the video surface sink against the bare pipeline."));
    parser.addHelpOption();
    const QCommandLineOption caseOption(QStringLiteral("case"), QStringLiteral("cpu, stall or all (all)."),
                                        QStringLiteral("name"), QStringLiteral("all"));
    const QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Frames to measure (300)."),
                                          QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption warmupOption(QStringLiteral("warmup"), QStringLiteral("Frames before measuring (30)."),
                                          QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Stream size of the cpu case (1920x1080)."),
                                        QStringLiteral("WxH"), QStringLiteral("1920x1080"));
    const QCommandLineOption rateOption(QStringLiteral("framerate"), QStringLiteral("Stream frame rate (30)."),
                                        QStringLiteral("fps"), QStringLiteral("30"));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"),
                                          QStringLiteral("Alternating pairs of runs in each case (5)."),
                                          QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption stallOption(QStringLiteral("stall-seconds"),
                                         QStringLiteral("How long the GUI thread stalls (5)."), QStringLiteral("s"),
                                         QStringLiteral("5"));
    const QCommandLineOption stallSizeOption(QStringLiteral("stall-size"),
                                             QStringLiteral("Stream size of the stall case (1280x720)."),
                                             QStringLiteral("WxH"), QStringLiteral("1280x720"));
    const QCommandLineOption clientOption(QStringLiteral("client"), QStringLiteral("Internal: run one client."),
                                          QStringLiteral("bare|sink|stall-bare|stall-sink"));
    const QCommandLineOption urlOption(QStringLiteral("url"), QStringLiteral("Internal: stream to play."),
                                       QStringLiteral("url"));
    parser.addOptions({caseOption, framesOption, warmupOption, sizeOption, rateOption, repeatOption, stallOption,
                       stallSizeOption, clientOption, urlOption});
    parser.process(application);

    Meter meter;
    // toInt() gives 0 for text that isn't a number, so this and the next two lines turn bad or
    // negative input into 1. For the frame rate that also prevents a division by zero in the time
    // limit below.
    meter.frames = qMax(1, parser.value(framesOption).toInt());
    meter.warmup = qMax(1, parser.value(warmupOption).toInt());
    const int frameRate = qMax(1, parser.value(rateOption).toInt());
    // Fractions of a second are allowed: 2.5 becomes 2500 ms. Negative or unreadable values become
    // 0, a run without a stall.
    const int stallMs = qMax(0, int(parser.value(stallOption).toDouble() * 1000));
    // Decided before anything else, so a child never starts a server or children of its own.
    if (parser.isSet(clientOption)) {
        const QString client = parser.value(clientOption);
        if (client.startsWith(QLatin1String("stall-")))
            return runStallClient(client, parser.value(urlOption), meter.warmup, stallMs, 60000 + stallMs);
        // Half a minute for starting up, plus twice the time the frames take to play: 330 frames
        // at 30 per second give 30000 + 330 * 2000 / 30 = 52000 ms.
        const int timeoutMs = 30000 + (meter.frames + meter.warmup) * 2000 / frameRate;
        return runClient(client, parser.value(urlOption), meter, timeoutMs);
    }

    const QString which = parser.value(caseOption);
    if (which != QLatin1String("cpu") && which != QLatin1String("stall") && which != QLatin1String("all")) {
        std::fprintf(stderr, "bench_stream_sink: unknown case %s\n", qPrintable(which));
        return 1;
    }
    RtspTestServer::Options options;
    options.frameRate = frameRate;
    options.pattern = QStringLiteral("ball");
    // Each case is skipped only when the other one was asked for by name, so "all" runs both, cpu
    // first.
    if (which != QLatin1String("stall")) {
        if (!parseSize(parser.value(sizeOption), options))
            return 1;
        // A failed case ends the program with its code, and the stall case isn't started.
        if (const int rc = runCpuCase(options, meter, qMax(1, parser.value(repeatOption).toInt())))
            return rc;
    }
    if (which != QLatin1String("cpu")) {
        // Overwrites the width and height of the cpu case; frame rate and pattern stay the same
        // for both.
        if (!parseSize(parser.value(stallSizeOption), options))
            return 1;
        if (const int rc = runStallCase(options, meter.warmup, stallMs, qMax(1, parser.value(repeatOption).toInt())))
            return rc;
    }
    return 0;
}
