// The live path of the streamer logic against bare GStreamer on the same RTSP test server, every run
// in a fresh child process of its own, project and bare runs interleaved:
//
//   bare:     rtspsrc ! rtph264depay ! h264parse ! avdec_h264 ! videoconvert ! fakesink
//   project:  the streamer logic configured as a session configures it (caps, latency, transport of
//             the first system type), frames counted where the program shows them: at the Qt video
//             surface of the streamer's surface sink.
//
// Figures, each per run and as median [min-max] of the per-pair ratios over the rounds:
//   - CPU per frame that reached the surface, steady state (after a warm-up), and for the whole
//     process from its start to its end; peak resident memory;
//   - beside the steady CPU, how often per frame a thread of the process waited (voluntary context
//     switches): what the path does per frame in hand-overs between threads, which a busy machine
//     does not change, where it changes the CPU time they cost;
//   - first frame of the first connection in a fresh process, and of later connections;
//   - receiver latency: last RTP packet of a picture in at the UDP source, to that picture at the
//     surface (the fakesink for bare);
//   - recording on against off, beside the bare branch tee ! queue ! mp4mux ! filesink;
//   - how long the GUI thread is blocked while a photo is taken (PNG and JPEG), measured by a
//     thread that posts an event to it every millisecond.
// On two streams: the "ball" and a textured 8 Mbit/s one. Nothing in a measured process polls: the
// children wait in their event loops. The servers run as child processes, so their encoders are not
// counted.
//
//   bench_live_pipeline [--rounds N] [--frames N] [--warmup N] [--streams ball,textured]
//                       [--size WxH] [--framerate F] [--photos N] [--reconnects N]

#include "benchpairs.h"
#include "core/systemtables.h"
#include "gstmultimedialibrary.h"
#include "runtime/allocator.h"
#include "gstreamer/h264streamingpipeline.h"
#include "gstsamplebuffer.h"
#include "gstvideosurfacesink.h"
#include "multimedia/imagemetadata.h"
#include "multimedia/rtspvideorecorderlogic.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "rtsptestserverprocess.h"

#include <gst/rtp/gstrtpbuffer.h>

#include <QAbstractVideoSurface>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoSurfaceFormat>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>
#include <thread>
#include <sys/resource.h>

using Gv::Simulators::RtspTestServer;
using Gv::Simulators::RtspTestServerProcess;
using Ryn::CommunicationTypes;
using Ryn::MultimediaTypes;
using Ryn::Multimedia::CImageMetaData;
using Ryn::Multimedia::CRTSPVideoRecorderLogic;
using Ryn::Multimedia::CRTSPVideoStreamerLogic;

namespace {

// The system type whose stream configuration the project runs with.
constexpr CommunicationTypes::SystemType kSystemType = CommunicationTypes::SystemTypeYQB2;

// Microseconds of a clock that never jumps with the wall clock. Every time stamp that is
// subtracted from another has to come from here.
qint64 nowUs()
{
    return g_get_monotonic_time();
}

// User and system time of all threads since the process started, so only the difference of two
// calls measures a span. 2 s and 500000 us give 2500 ms.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Times a thread of the process waited for something (a wake-up from another thread, a packet): the
// work per frame that does not depend on how busy the machine is, beside the CPU time that does.
double voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_nvcsw);
}

// The high-water mark over the whole life of the process: it never falls again, so it can be read
// after the pipeline is gone. Linux reports it in KiB.
long peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Takes a copy, as sorting must not disturb the round order of the caller's values. An empty list
// gives -1, the mark for "no data" throughout; an even count gives the mean of the middle two, so
// 1, 3, 10, 20 give 6.5.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// The value at the nearest rank, without interpolation: for p = 0.9 and ten values int(0.9 * 9 +
// 0.5) = 8, the ninth smallest. p = 1 gives the maximum.
double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(qBound(0, int(p * (values.size() - 1) + 0.5), values.size() - 1));
}

// ---------------------------------------------------------------------------------------------
// In a client process

// Quits the event loop the client waits in; callable from any thread.
class Waiter
{
public:
    // Runs the event loop until done() holds (checked whenever wake() is called) or timeoutMs passes.
    bool waitFor(const std::function<bool()> &done, int timeoutMs)
    {
        // A wake() handled while no wait is running quits nothing, so a condition that already
        // holds must be noticed here or the wait would run into its timeout.
        if (done())
            return true;
        QEventLoop loop;
        // There is one slot for the condition and one for the loop, so waits must not be nested:
        // an inner wait would overwrite both and clear them on its way out.
        m_done = done;
        m_loop = &loop;
        // With the loop as context the timer dies with it, so a wait that ended early leaves no
        // timeout behind for a later one.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
        m_done = nullptr;
        // Asked again because the loop may have ended by timeout; a condition that came true at
        // the last moment still counts as success.
        return done();
    }
    // The check is posted to the application's thread instead of being made here. So m_loop and
    // m_done are touched on one thread only and need no lock, but the Waiter has to outlive the
    // posted calls.
    void wake()
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this] {
                if (m_loop && m_done && m_done())
                    m_loop->quit();
            },
            Qt::QueuedConnection);
    }
    // On the client's own thread only.
    void wakeHere()
    {
        if (m_loop && m_done && m_done())
            m_loop->quit();
    }

private:
    QPointer<QEventLoop> m_loop;
    std::function<bool()> m_done;
};

// Receiver latency: when the last RTP packet of each picture came in at the UDP source, and which
// time stamps the jitter buffer gave that picture's packets.
class LatencyProbe
{
public:
    // Connecting before iterating leaves no gap in which a new element could be missed; one that
    // is seen both ways is dropped by addProbe(). The signal is needed because rtspsrc creates its
    // sources only once it has talked to the server.
    void attach(GstElement *pipeline)
    {
        g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&LatencyProbe::onElementAdded), this);
        GstIterator *it = gst_bin_iterate_recurse(GST_BIN(pipeline));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            watch(GST_ELEMENT(g_value_get_object(&item)));
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }

    // Milliseconds from the picture's last packet to now, or -1 when it cannot be matched.
    double latencyMs(GstClockTime pts, qint64 now)
    {
        QMutexLocker locker(&m_mutex);
        const auto rtpTime = m_rtpTimeOfPts.constFind(pts);
        if (rtpTime == m_rtpTimeOfPts.constEnd())
            return -1;
        const auto arrival = m_arrivalOfRtpTime.constFind(*rtpTime);
        if (arrival == m_arrivalOfRtpTime.constEnd())
            return -1;
        return (now - *arrival) / 1000.0;
    }

private:
    static void onElementAdded(GstBin *, GstBin *, GstElement *element, gpointer data)
    {
        static_cast<LatencyProbe *>(data)->watch(element);
    }

    // Recognises elements by their factory, whatever they are named in the pipeline. An element
    // without a factory leaves name null, which g_strcmp0 accepts. If the pipeline has no udpsrc,
    // no arrival is stored and every lookup gives -1.
    void watch(GstElement *element)
    {
        GstElementFactory *factory = gst_element_get_factory(element);
        const gchar *name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
        if (g_strcmp0(name, "udpsrc") == 0) {
            addProbe(element, "src", &LatencyProbe::onPacketIn);
        } else if (g_strcmp0(name, "rtph264depay") == 0) {
            addProbe(element, "sink", &LatencyProbe::onPacketToDepayloader);
        }
    }

    // Called from attach() and from whichever thread adds an element, hence the lock. A second
    // probe on the same element would do all the work per packet twice.
    void addProbe(GstElement *element, const char *padName, GstPadProbeCallback callback)
    {
        QMutexLocker locker(&m_mutex);
        if (m_watched.contains(element))
            return;
        m_watched.insert(element);
        GstPad *pad = gst_element_get_static_pad(element, padName);
        if (!pad)
            return;
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, callback, this, nullptr);
        // Gives back the reference from gst_element_get_static_pad; the probe stays on the pad
        // without it.
        gst_object_unref(pad);
    }

    // True only for a readable RTP packet of payload type 96, the one counted as video here. The
    // outputs may be used only then: they stay untouched if the buffer cannot be mapped.
    static bool readRtp(GstBuffer *buffer, guint32 *rtpTime, bool *marker)
    {
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp))
            return false;
        const bool video = gst_rtp_buffer_get_payload_type(&rtp) == 96;
        *rtpTime = gst_rtp_buffer_get_timestamp(&rtp);
        *marker = gst_rtp_buffer_get_marker(&rtp);
        gst_rtp_buffer_unmap(&rtp);
        return video;
    }

    // Runs on the streaming thread for every packet. In H.264 over RTP the marker bit is on the
    // last packet of a picture, so only that one is stored, under the RTP time that all packets of
    // the picture share.
    static GstPadProbeReturn onPacketIn(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        auto *self = static_cast<LatencyProbe *>(data);
        guint32 rtpTime = 0;
        bool marker = false;
        if (readRtp(GST_PAD_PROBE_INFO_BUFFER(info), &rtpTime, &marker) && marker) {
            QMutexLocker locker(&self->m_mutex);
            self->m_arrivalOfRtpTime.insert(rtpTime, nowUs());
            // Keeps the map bounded. Emptying it whole is cheap, and the few pictures under way at
            // that moment merely count as unmatched; at 30 pictures a second 4096 entries last
            // over two minutes.
            if (self->m_arrivalOfRtpTime.size() > 4096)
                self->m_arrivalOfRtpTime.clear();
        }
        return GST_PAD_PROBE_OK;
    }

    // The time stamp that the frame carries to the surface is given by the jitter buffer, which
    // lies between the UDP source and this pad, so it can be paired with the RTP time only here.
    // All packets are stored, not just the marked one, as any of them may lend its time stamp to
    // the picture.
    static GstPadProbeReturn onPacketToDepayloader(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        auto *self = static_cast<LatencyProbe *>(data);
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        guint32 rtpTime = 0;
        bool marker = false;
        if (GST_BUFFER_PTS_IS_VALID(buffer) && readRtp(buffer, &rtpTime, &marker)) {
            QMutexLocker locker(&self->m_mutex);
            self->m_rtpTimeOfPts.insert(GST_BUFFER_PTS(buffer), rtpTime);
            if (self->m_rtpTimeOfPts.size() > 65536)
                self->m_rtpTimeOfPts.clear();
        }
        return GST_PAD_PROBE_OK;
    }

    // Guards the set and both maps, which the streaming threads fill while another thread may be
    // looking up a frame.
    QMutex m_mutex;
    QSet<GstElement *> m_watched;
    QHash<GstClockTime, guint32> m_rtpTimeOfPts;
    QHash<guint32, qint64> m_arrivalOfRtpTime;
};

// What a client measures while frames reach its surface (or fakesink).
struct Meter
{
    // With 60 and 300 the readings are taken at frame 60 and at frame 360, so the window spans
    // exactly 300 frame intervals.
    int warmup = 60;
    int frames = 300;
    Waiter *waiter = nullptr;
    LatencyProbe *latency = nullptr;
    // Set where frames are counted on the client's own thread.
    bool countsOnClientThread = false;

    std::atomic<int> seen{0};
    qint64 startUs = 0;
    qint64 firstFrameUs = 0;
    double windowCpuStart = 0;
    double windowCpuEnd = 0;
    double windowSwitchesStart = 0;
    double windowSwitchesEnd = 0;
    qint64 windowStartUs = 0;
    qint64 windowEndUs = 0;
    QMutex latencyMutex;
    QVector<double> latencies;
    int unmatched = 0;

    // To be called right before connecting: frames counted earlier are forgotten, and startUs is
    // where the first-frame time begins. Latencies and window readings are left alone.
    void restartConnection()
    {
        seen = 0;
        firstFrameUs = 0;
        startUs = nowUs();
    }

    // Any thread: one frame reached the surface.
    void frame(GstClockTime pts)
    {
        // Taken before anything else, so that the bookkeeping below is not part of the latency.
        const qint64 now = nowUs();
        const int n = ++seen;
        // The number comes from the atomic increment, so each frame gets its own and each of the
        // special cases below happens once per connection.
        if (n == 1)
            firstFrameUs = now;
        if (n == warmup) {
            windowCpuStart = processCpuMs();
            windowSwitchesStart = voluntarySwitches();
            windowStartUs = now;
        } else if (n > warmup && n <= warmup + frames && latency && GST_CLOCK_TIME_IS_VALID(pts)) {
            // Only frames inside the window are looked up, so the list never grows past the number
            // of measured frames, however long the stream runs on.
            const double ms = latency->latencyMs(pts, now);
            // The list is also read by addSteadyFields() on the client's thread. The lookup above
            // is done before locking, so the two mutexes are never held together.
            QMutexLocker locker(&latencyMutex);
            if (ms >= 0)
                latencies << ms;
            else
                ++unmatched;
        }
        if (n == warmup + frames) {
            windowCpuEnd = processCpuMs();
            windowSwitchesEnd = voluntarySwitches();
            windowEndUs = now;
        }
        // On the client's own thread the condition can be checked directly at each frame. From a
        // streaming thread a check costs a posted event, so it is sent just for the two frames
        // that can end a wait; one per frame would add thread switches to the figures.
        if (countsOnClientThread)
            waiter->wakeHere();
        else if (n == 1 || n == warmup + frames)
            waiter->wake();
    }

    // Gives -1 as long as no frame has come since restartConnection().
    double firstFrameMs() const { return firstFrameUs ? (firstFrameUs - startUs) / 1000.0 : -1; }
    bool windowDone() const { return seen >= warmup + frames; }
};

// Where the program shows frames: counts them, with the time stamp of the sample behind each.
class CountingSurface : public QAbstractVideoSurface
{
public:
    explicit CountingSurface(Meter &meter)
        : m_meter(meter)
    {
    }
    // Offers planar YUV in ordinary memory only; for any other handle type the list is empty, so
    // no such format can be agreed on.
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        return type == QAbstractVideoBuffer::NoHandle ? QList<QVideoFrame::PixelFormat>{QVideoFrame::Format_YUV420P}
                                                      : QList<QVideoFrame::PixelFormat>{};
    }
    // A frame whose buffer is of another class, or has no sample, is still counted, but with an
    // invalid time stamp, which keeps it out of the latency. Returning true tells the caller that
    // the frame was taken.
    bool present(const QVideoFrame &frame) override
    {
        GstClockTime pts = GST_CLOCK_TIME_NONE;
        if (const auto *buffer = dynamic_cast<Ryn::GStreamer::CGstSampleBuffer *>(frame.buffer())) {
            if (GstBuffer *gstBuffer = buffer->sample() ? gst_sample_get_buffer(buffer->sample()) : nullptr)
                pts = GST_BUFFER_PTS(gstBuffer);
        }
        m_meter.frame(pts);
        return true;
    }

private:
    Meter &m_meter;
};

// Measures how late events posted to the client's thread get handled: the time that thread is blocked.
class BlockMonitor : public QObject
{
public:
    BlockMonitor()
    {
        // Started in the body and not in the initialiser list: m_thread is declared before m_quit,
        // so a thread started there could read the flag before it is initialised.
        m_thread = std::thread([this] {
            while (!m_quit) {
                const qint64 posted = nowUs();
                // The monitor belongs to the thread that created it, so the queued call runs
                // there, and only when that thread gets back to its event loop.
                QMetaObject::invokeMethod(this, [this, posted] { handled(posted); }, Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    // The thread uses this object, so it has to be joined before the members go; destroying a
    // std::thread that is still joinable would end the program. Calls still queued are dropped
    // with the QObject.
    ~BlockMonitor() override
    {
        m_quit = true;
        m_thread.join();
    }
    void reset() { m_worst = 0; }
    double worstMs() const { return m_worst / 1000.0; }

private:
    // If the thread is blocked for 40 ms, the event posted at the start is handled 40 ms late and
    // the following ones less and less, so the maximum is the length of the block. m_worst needs
    // no lock, as it is used on the client's thread alone.
    void handled(qint64 posted)
    {
        m_worst = qMax(m_worst, nowUs() - posted);
    }

    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    qint64 m_worst = 0;
};

// What makes one child run differ from another: an empty recordFile means no recording, and a
// positive reconnects replaces the steady measurement by a series of connections.
struct ClientOptions
{
    QString url;
    QString recordFile;
    QString photoDir;
    int photos = 0;
    int reconnects = 0;
};

// Writes the line that runChild() parses, such as "first=412.0000 cpu=3.1000". Names must hold no
// space and no equals sign, and since the parent reads the last line only, nothing may be printed
// to stdout afterwards.
void printResult(const QVector<QPair<QString, double>> &fields)
{
    QStringList parts;
    for (const auto &field : fields)
        parts << QStringLiteral("%1=%2").arg(field.first).arg(field.second, 0, 'f', 4);
    std::printf("%s\n", qPrintable(parts.join(QLatin1Char(' '))));
    std::fflush(stdout);
}

// Needs a completed window. Figures that cannot be formed become -1, which Figure::add() and
// differenceText() leave out.
void addSteadyFields(QVector<QPair<QString, double>> &fields, Meter &meter, int totalFrames, double totalCpuMs)
{
    // 900 ms of CPU time over a window of 300 frames give 3 ms per frame.
    const double windowCpu = meter.windowCpuEnd - meter.windowCpuStart;
    const double windowSeconds = (meter.windowEndUs - meter.windowStartUs) / 1e6;
    fields << qMakePair(QStringLiteral("cpu"), meter.frames > 0 ? windowCpu / meter.frames : -1);
    fields << qMakePair(QStringLiteral("fps"), windowSeconds > 0 ? meter.frames / windowSeconds : -1);
    fields << qMakePair(QStringLiteral("switches"),
                        meter.frames > 0 ? (meter.windowSwitchesEnd - meter.windowSwitchesStart) / meter.frames : -1);
    // Unlike the window this includes start, warm-up and whatever the caller closed before reading
    // totalCpuMs, spread over all frames seen.
    fields << qMakePair(QStringLiteral("whole"), totalFrames > 0 ? totalCpuMs / totalFrames : -1);
    fields << qMakePair(QStringLiteral("rss"), double(peakResidentKb()));
    QMutexLocker locker(&meter.latencyMutex);
    fields << qMakePair(QStringLiteral("lat"), median(meter.latencies));
    fields << qMakePair(QStringLiteral("lat90"), percentile(meter.latencies, 0.9));
    fields << qMakePair(QStringLiteral("latn"), double(meter.latencies.size()));
}

// The bare decoding pipeline, optionally with the bare recording branch.
class BareClient
{
public:
    BareClient(const ClientOptions &options, Meter &meter)
        : m_options(options)
        , m_meter(meter)
    {
    }
    ~BareClient() { close(); }

    bool open()
    {
        // The jitter buffer setting of the project, so that both sides hold packets back equally
        // and the latencies can be compared.
        const QString latency = QString::number(Ryn::streamLatency(kSystemType));
        const QString head = QStringLiteral("rtspsrc location=%1 latency=%2 ! rtph264depay name=rtph264depay0 ! h264parse ! ")
                                 .arg(m_options.url, latency);
        // With sync=false a picture is handed on as soon as it is converted instead of at its
        // clock time, and without signal-handoffs the sink would not emit the signal that counts
        // frames.
        const QString display = QStringLiteral("avdec_h264 ! videoconvert ! fakesink name=sink sync=false signal-handoffs=true");
        QString description = head;
        if (m_options.recordFile.isEmpty())
            description += display;
        else
            description += QStringLiteral("tee name=t ! queue ! ") + display
                + QStringLiteral(" t. ! queue ! mp4mux ! filesink location=%1").arg(m_options.recordFile);
        GError *error = nullptr;
        m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
        // gst_parse_launch can return a pipeline and an error together. That counts as failure as
        // well, and the pipeline is left for close() to release.
        if (!m_pipeline || error) {
            std::fprintf(stderr, "bare: %s\n", error ? error->message : "no pipeline");
            g_clear_error(&error);
            return false;
        }
        // Attached before the state change, so that the UDP sources created while connecting are
        // seen by the probe.
        if (m_meter.latency)
            m_meter.latency->attach(m_pipeline);
        GstElement *sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "sink");
        // The handoff comes on a streaming thread, which is why the Meter wakes the client by a
        // posted event on this side.
        g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement *, GstBuffer *buffer, GstPad *, gpointer data) {
                             static_cast<Meter *>(data)->frame(GST_BUFFER_PTS(buffer));
                         }),
                         &m_meter);
        gst_object_unref(sink);
        // Only an immediate failure shows here. A server that cannot be reached, for example, is
        // noticed by the caller when no frame comes within its timeout.
        return gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    // May be called more than once: a null m_pipeline makes it return at once.
    void close()
    {
        if (!m_pipeline)
            return;
        if (!m_options.recordFile.isEmpty()) {
            // The muxer completes the file on end of stream.
            gst_element_send_event(m_pipeline, gst_event_new_eos());
            GstBus *bus = gst_element_get_bus(m_pipeline);
            // Waits at most 10 seconds, and ends on an error too, as the end of stream may then
            // never arrive.
            GstMessage *message = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND,
                                                             GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            if (message)
                gst_message_unref(message);
            gst_object_unref(bus);
        }
        // An element has to be in the NULL state before its last reference goes. The change also
        // stops the streaming threads, so no frame reaches the Meter afterwards.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }

private:
    ClientOptions m_options;
    Meter &m_meter;
    GstElement *m_pipeline = nullptr;
};

// One child run: the first frame in any case, then either later connections or the steady window,
// never both. The exit code tells runChild() whether the printed figures count.
int runBareClient(const ClientOptions &options, Meter &meter, Waiter &waiter)
{
    gst_init(nullptr, nullptr);
    // Declared before the client, and so destroyed after it, because the probes on the pads hold a
    // pointer to it.
    LatencyProbe latency;
    meter.latency = &latency;
    QVector<QPair<QString, double>> fields;
    // The clock starts before the pipeline is built, so parsing the description is part of the
    // first-frame time, while gst_init is not.
    meter.restartConnection();
    auto client = std::make_unique<BareClient>(options, meter);
    if (!client->open() || !waiter.waitFor([&] { return meter.seen > 0; }, 20000)) {
        std::fprintf(stderr, "bare: no frame\n");
        return 1;
    }
    fields << qMakePair(QStringLiteral("first"), meter.firstFrameMs());

    if (options.reconnects > 0) {
        QVector<double> later;
        for (int i = 0; i < options.reconnects; ++i) {
            // The old connection is closed before the clock restarts, so closing is not charged to
            // the next one and two connections never overlap.
            client.reset();
            meter.restartConnection();
            client = std::make_unique<BareClient>(options, meter);
            if (!client->open() || !waiter.waitFor([&] { return meter.seen > 0; }, 20000))
                return 1;
            later << meter.firstFrameMs();
        }
        fields << qMakePair(QStringLiteral("later"), median(later));
        printResult(fields);
        return 0;
    }

    // 30 seconds plus 200 ms per frame: 60 + 300 frames give 102 seconds, enough for a stream that
    // reaches only 5 frames a second.
    const int timeoutMs = 30000 + (meter.warmup + meter.frames) * 200;
    if (!waiter.waitFor([&] { return meter.windowDone(); }, timeoutMs)) {
        std::fprintf(stderr, "bare: only %d frames\n", meter.seen.load());
        return 1;
    }
    const int totalFrames = meter.seen;
    // Closed before the CPU time is read, so that the whole-process figure includes the shutdown.
    client.reset();
    addSteadyFields(fields, meter, totalFrames, processCpuMs());
    printResult(fields);
    return 0;
}

// The streamer logic as a session drives it, frames shown on a video surface.
int runProjectClient(const ClientOptions &options, Meter &meter, Waiter &waiter)
{
    int argc = 0;
    Ryn::GStreamer::CGstMultimediaLibrary::initialize(&argc, nullptr);
    LatencyProbe latency;
    meter.latency = &latency;
    meter.countsOnClientThread = true;

    // What the library creates at its initialisation, long before a system connects.
    CountingSurface surface(meter);
    CRTSPVideoStreamerLogic streamer;
    // Declared after the streamer it is given, so it is destroyed first.
    CRTSPVideoRecorderLogic recorder(&streamer);
    streamer.videoSurfaceSink()->setVideoSurface(&surface);
    // What the session manager does once the system is in range, before the user connects.
    Ryn::GStreamer::CH264StreamingPipeline::preloadPlugins(Ryn::preferSoftwareDecoder(kSystemType));
    auto stateIs = [&](MultimediaTypes::StreamingState state) { return streamer.state() == state; };
    // Waits for a state would otherwise depend on frames still arriving, and these stop when the
    // stream stops.
    QObject::connect(&streamer, &CRTSPVideoStreamerLogic::stateChanged, &streamer, [&] { waiter.wakeHere(); });
    QObject::connect(&recorder, &CRTSPVideoRecorderLogic::stateChanged, &recorder, [&] { waiter.wakeHere(); });

    // What a session does when the system has connected.
    auto connectStream = [&] {
        // All settings are made before the clock restarts, so the first-frame time covers start()
        // and what follows.
        streamer.setStreamUrl(options.url);
        streamer.setStreamCaps(Ryn::streamCaps(kSystemType));
        streamer.setLatency(Ryn::streamLatency(kSystemType));
        streamer.setPreferSoftwareDecoder(Ryn::preferSoftwareDecoder(kSystemType));
        streamer.setTcpTransport(Ryn::rtspOverTcp(kSystemType));
        streamer.setPauseByStopping(Ryn::pauseByStopping(kSystemType));
        meter.restartConnection();
        streamer.start();
        // The pipeline is looked up after start(). Elements it already has are found by the
        // iteration in attach(), later ones through the signal.
        if (streamer.pipeline() && streamer.pipeline()->gstPipeline())
            latency.attach(streamer.pipeline()->gstPipeline());
        return waiter.waitFor([&] { return meter.seen > 0; }, 20000);
    };
    // Waits for the stopped state and not just for stop() to return, so that a following
    // connection begins from rest.
    auto disconnectStream = [&] {
        streamer.stop();
        return waiter.waitFor([&] { return stateIs(MultimediaTypes::StreamingStopped); }, 10000);
    };

    QVector<QPair<QString, double>> fields;
    if (!connectStream()) {
        std::fprintf(stderr, "project: no frame\n");
        return 1;
    }
    fields << qMakePair(QStringLiteral("first"), meter.firstFrameMs());

    if (options.reconnects > 0) {
        QVector<double> later;
        for (int i = 0; i < options.reconnects; ++i) {
            // The stop is complete before connectStream() restarts the clock, as on the bare side.
            if (!disconnectStream() || !connectStream())
                return 1;
            later << meter.firstFrameMs();
        }
        fields << qMakePair(QStringLiteral("later"), median(later));
        disconnectStream();
        printResult(fields);
        return 0;
    }

    // Begun right after the first frame, so the cost of starting the recorder falls into the
    // warm-up and not into the window.
    if (!options.recordFile.isEmpty()) {
        recorder.setFileName(options.recordFile);
        recorder.start();
    }
    const int timeoutMs = 30000 + (meter.warmup + meter.frames) * 200;
    if (!waiter.waitFor([&] { return meter.windowDone(); }, timeoutMs)) {
        std::fprintf(stderr, "project: only %d frames\n", meter.seen.load());
        return 1;
    }
    const int totalFrames = meter.seen;
    if (!options.recordFile.isEmpty()) {
        // 1 if the recorder was still running when the window ended. Without this a recording that
        // never started would look like one that costs nothing; measureStream() prints a note when
        // it is 0.
        fields << qMakePair(QStringLiteral("recording"),
                            double(recorder.state() == MultimediaTypes::RecordingRunning));
        recorder.stop();
        waiter.waitFor([&] { return recorder.state() == MultimediaTypes::RecordingStopped; }, 10000);
    }

    if (options.photos > 0) {
        // Photos while the stream runs: the worst delay of the client's thread in each photo's time.
        BlockMonitor monitor;
        QVector<double> baseline, blockPng, blockJpeg, callPng, callJpeg, donePng, doneJpeg;
        bool answered = false;
        // An error answers the request as well, so that a failed photo ends the wait at once
        // instead of after 10 seconds.
        QObject::connect(&streamer, &CRTSPVideoStreamerLogic::imageCaptured, &streamer, [&] {
            answered = true;
            waiter.wakeHere();
        });
        QObject::connect(&streamer, &CRTSPVideoStreamerLogic::errorOccurred, &streamer, [&] {
            answered = true;
            waiter.wakeHere();
        });
        // The condition never holds, so this runs the event loop for the full time: frames are
        // shown and the monitor's events handled meanwhile.
        auto idle = [&](int ms) { waiter.waitFor([] { return false; }, ms); };
        idle(300);
        for (int i = 0; i < options.photos; ++i) {
            // First the same thread without a photo, with the stream running, as a baseline for
            // what frames alone cause.
            monitor.reset();
            idle(400);
            baseline << monitor.worstMs();

            // Even numbers are PNG, odd ones JPEG: 8 photos give 4 of each. A single photo leaves
            // the JPEG figures at -1.
            const bool jpeg = i % 2;
            streamer.setImageOutputFormat(jpeg ? MultimediaTypes::ImageOutputFormatJPEG
                                               : MultimediaTypes::ImageOutputFormatPNG);
            const QString file = QDir(options.photoDir).filePath(QStringLiteral("photo-%1.%2").arg(i).arg(jpeg ? "jpg" : "png"));
            CImageMetaData metaData;
            metaData.setComment(QStringLiteral("Bench photo"));
            answered = false;
            // Cleared again, so that delays from the baseline are not charged to the photo.
            monitor.reset();
            QElapsedTimer call;
            call.start();
            streamer.captureImage(file, metaData);
            // The time the caller itself is held up; doneMs below runs on until the answer has
            // been handled.
            const double callMs = call.nsecsElapsed() / 1e6;
            waiter.waitFor([&] { return answered; }, 10000);
            const double doneMs = call.nsecsElapsed() / 1e6;
            // Events that piled up while the thread was blocked are handled only once the loop
            // runs again, so worstMs() must not be read before this.
            idle(100);
            (jpeg ? blockJpeg : blockPng) << monitor.worstMs();
            (jpeg ? callJpeg : callPng) << callMs;
            (jpeg ? doneJpeg : donePng) << doneMs;
        }
        // Each entry is already the worst delay around one photo, so the median describes a
        // typical photo and the maximum the worst of all.
        fields << qMakePair(QStringLiteral("block_base"), median(baseline));
        fields << qMakePair(QStringLiteral("block_png"), median(blockPng));
        fields << qMakePair(QStringLiteral("block_png_max"), percentile(blockPng, 1));
        fields << qMakePair(QStringLiteral("block_jpg"), median(blockJpeg));
        fields << qMakePair(QStringLiteral("block_jpg_max"), percentile(blockJpeg, 1));
        fields << qMakePair(QStringLiteral("call_png"), median(callPng));
        fields << qMakePair(QStringLiteral("call_jpg"), median(callJpeg));
        fields << qMakePair(QStringLiteral("done_png"), median(donePng));
        fields << qMakePair(QStringLiteral("done_jpg"), median(doneJpeg));
    }

    disconnectStream();
    // Done once the stream has been stopped, so that the sink no longer refers to the surface when
    // the objects here are destroyed.
    streamer.videoSurfaceSink()->setVideoSurface(nullptr);
    // In a photo run the CPU time also includes the photos, while totalFrames was read before
    // them; measureStream() takes only the photo figures from such a run.
    addSteadyFields(fields, meter, totalFrames, processCpuMs());
    printResult(fields);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// In the measuring process

using Fields = QHash<QString, double>;

// Starts this same program as a measured client and waits for it. Its error output goes straight
// to the terminal, its standard output is kept for parsing. A crash, a non-zero exit code or 15
// minutes without an end count as failure.
bool runChild(const QStringList &arguments, Fields &fields)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(900000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    fields.clear();
    // Only the last line holds figures, so anything a library prints before it does no harm.
    // "cpu=3.1000" is split at position 3 into the key cpu and 3.1; parts without a name before
    // the equals sign are skipped.
    for (const QString &field : output.split(QLatin1Char('\n')).last().split(QLatin1Char(' '))) {
        const int equals = field.indexOf(QLatin1Char('='));
        if (equals > 0)
            fields.insert(field.left(equals), field.mid(equals + 1).toDouble());
    }
    return !fields.isEmpty();
}

// Values of one figure for project and bare over the rounds, and the per-round ratios.
struct Figure
{
    QVector<double> project;
    QVector<double> bare;
    QVector<double> ratios;

    void add(double p, double b)
    {
        // A pair is dropped whole, so that both medians cover the same rounds. A figure missing
        // from the child's output reads as 0 from the hash, so a missing bare value is dropped
        // here too and never divides.
        if (p < 0 || b <= 0)
            return;
        project << p;
        bare << b;
        // 3.3 ms against 3.0 ms gives 1.1, so above 1 the project needs more. The ratio is formed
        // within the pair, where both runs saw much the same machine load.
        ratios << p / b;
    }
    QString text(int decimals, const char *unit) const
    {
        if (ratios.isEmpty())
            return QStringLiteral("(no data)");
        const auto minmax = std::minmax_element(ratios.begin(), ratios.end());
        // arg() replaces every %4 at once, so the unit is passed a single time for both medians.
        return QStringLiteral("%1 %4 | %2 %4 | %3 [%5-%6]")
            .arg(median(project), 0, 'f', decimals)
            .arg(median(bare), 0, 'f', decimals)
            .arg(median(ratios), 0, 'f', 2)
            .arg(QLatin1String(unit))
            .arg(*minmax.first, 0, 'f', 2)
            .arg(*minmax.second, 0, 'f', 2);
    }
};

void printRow(const QString &name, const QString &text)
{
    std::printf("  %-44s %s\n", qPrintable(name), qPrintable(text));
    std::fflush(stdout);
}

// Medians of project and bare, and the median [min-max] of the per-round differences.
QString differenceText(const QVector<double> &project, const QVector<double> &bare, const QString &unit)
{
    QVector<double> differences;
    for (int i = 0; i < qMin(project.size(), bare.size()); ++i) {
        // -1 stands for a run in which no frame could be matched; a difference with it would look
        // like a real latency.
        if (project.at(i) >= 0 && bare.at(i) >= 0)
            differences << project.at(i) - bare.at(i);
    }
    if (differences.isEmpty())
        return QStringLiteral("(no data)");
    const auto minmax = std::minmax_element(differences.begin(), differences.end());
    // Negative numbers bring their own sign, so only the plus has to be added: 1.5 becomes "+1.5".
    auto signedText = [](double value) -> QString { return (value >= 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', 1); };
    return QStringLiteral("%1%5 | %2%5 | %3%5 [%4]")
        .arg(median(project), 0, 'f', 1)
        .arg(median(bare), 0, 'f', 1)
        .arg(signedText(median(differences)))
        .arg(signedText(*minmax.first) + QLatin1Char(' ') + signedText(*minmax.second))
        .arg(unit);
}

// Measures one stream from server start to summary table. Returns 0, or 1 as soon as any run
// fails, and main passes this on as the exit code.
int measureStream(const QString &label, const RtspTestServer::Options &serverOptions, int rounds, int frames,
                  int warmup, int photos, int reconnects)
{
    RtspTestServerProcess server;
    QString error;
    if (!server.start(serverOptions, 30000, &error)) {
        std::fprintf(stderr, "bench_live_pipeline: cannot start the RTSP test server: %s\n", qPrintable(error));
        return 1;
    }
    const QString url = server.url();
    // Holds the recordings and photos of this stream and is removed with them when the function
    // ends.
    QTemporaryDir dir;
    std::printf("\n%s: %dx%d at %d fps, pattern %s, %s; %d rounds of %d frames after %d warm-up frames\n",
                qPrintable(label), serverOptions.width, serverOptions.height, serverOptions.frameRate,
                qPrintable(serverOptions.pattern),
                serverOptions.bitrateKbps > 0 ? qPrintable(QStringLiteral("%1 kbit/s").arg(serverOptions.bitrateKbps))
                                              : "encoder's default rate",
                rounds, frames, warmup);
    std::fflush(stdout);

    const QStringList common = {QStringLiteral("--url"), url, QStringLiteral("--frames"), QString::number(frames),
                                QStringLiteral("--warmup"), QString::number(warmup)};
    Figure cpu, switches, whole, rss, first, later, latency;
    QVector<double> projectLatency, bareLatency;
    Figure recCpu;
    QVector<double> projectRecordingShare, bareRecordingShare;
    QVector<double> blockPng, blockJpeg, blockBase, donePng, doneJpeg;
    for (int round = 0; round < rounds; ++round) {
        // Bare goes first in rounds 0, 2 and 4, the project in rounds 1 and 3, so that a machine
        // getting slower or warmer does not always hurt the same side.
        const bool projectFirst = round % 2;
        auto pair = [&](const QStringList &extra, Fields &project, Fields &bare) {
            for (int i = 0; i < 2; ++i) {
                // For i = 0 this equals projectFirst, for i = 1 its opposite, so each side runs
                // exactly once.
                const bool isProject = (i == 0) == projectFirst;
                if (!runChild(QStringList{QStringLiteral("--client"), isProject ? QStringLiteral("project")
                                                                                 : QStringLiteral("bare")}
                                  + common + extra,
                              isProject ? project : bare))
                    return false;
            }
            return true;
        };
        // The first letter is the side, project or bare. Alone it is the plain run; r adds
        // recording, c is the connection run, and o below is the run with recording off.
        Fields p, b, pr, br, pc, bc;
        if (!pair({}, p, b)) {
            std::fprintf(stderr, "bench_live_pipeline: a run failed\n");
            return 1;
        }
        // Recording on and off of each side in one block, so that what recording adds is a ratio of
        // runs next to each other; the block runs backwards every other round.
        const QString file = dir.filePath(QStringLiteral("rec-%1.mp4").arg(round));
        Fields po, bo;
        {
            struct Run
            {
                bool project;
                bool record;
                Fields *fields;
            };
            // Bare off, bare on, project off, project on; reversed it is project on, project off,
            // bare on, bare off. Either way the two runs of one side stay next to each other.
            QVector<Run> block = {{false, false, &bo}, {false, true, &br}, {true, false, &po}, {true, true, &pr}};
            if (projectFirst)
                std::reverse(block.begin(), block.end());
            for (const Run &run : qAsConst(block)) {
                QStringList arguments{QStringLiteral("--client"),
                                      run.project ? QStringLiteral("project") : QStringLiteral("bare")};
                arguments << common;
                if (run.record)
                    arguments << QStringLiteral("--record") << file;
                if (!runChild(arguments, *run.fields)) {
                    std::fprintf(stderr, "bench_live_pipeline: a recording run failed\n");
                    return 1;
                }
            }
        }
        // A process of its own, as a client with reconnects measures connections only and leaves
        // before the steady window.
        if (!pair({QStringLiteral("--reconnects"), QString::number(reconnects)}, pc, bc)) {
            std::fprintf(stderr, "bench_live_pipeline: a connection run failed\n");
            return 1;
        }
        cpu.add(p.value("cpu"), b.value("cpu"));
        switches.add(p.value("switches"), b.value("switches"));
        whole.add(p.value("whole"), b.value("whole"));
        // The children report KiB; dividing by 1024 gives the figure that the table prints as MB.
        // The ratio is not affected.
        rss.add(p.value("rss") / 1024, b.value("rss") / 1024);
        // Every fresh process yields a first connection, so three pairs of a round feed this
        // figure: five rounds give up to 15 values.
        first.add(p.value("first"), b.value("first"));
        first.add(pr.value("first"), br.value("first"));
        first.add(pc.value("first"), bc.value("first"));
        later.add(pc.value("later"), bc.value("later"));
        projectLatency << p.value("lat");
        bareLatency << b.value("lat");
        recCpu.add(pr.value("cpu"), br.value("cpu"));
        // In percent over the run without recording: 3.3 ms with it and 3.0 ms without it give 10.
        projectRecordingShare << (pr.value("cpu") / po.value("cpu") - 1) * 100;
        bareRecordingShare << (br.value("cpu") / bo.value("cpu") - 1) * 100;
        std::printf("  round %d: CPU/frame project %.3f bare %.3f ms (%.1f / %.1f fps at the surface, %.2f / %.2f waits); first frame "
                    "%.0f / %.0f ms; latency %.1f / %.1f ms; recording %.3f / %.3f ms%s\n",
                    round + 1, p.value("cpu"), b.value("cpu"), p.value("fps"), b.value("fps"), p.value("switches"),
                    b.value("switches"), p.value("first"),
                    b.value("first"), p.value("lat"), b.value("lat"), pr.value("cpu"), br.value("cpu"),
                    pr.value("recording", 1) ? "" : " (recording not running!)");
        std::fflush(stdout);
    }
    if (photos > 0) {
        // Half as many runs as rounds, but at least one: five rounds give two. There is no bare
        // side here, so these values are printed without a ratio.
        for (int round = 0; round < qMax(1, rounds / 2); ++round) {
            Fields ph;
            // The photo folder is more than a path: a client takes photos only if this option is
            // given.
            if (!runChild(QStringList{QStringLiteral("--client"), QStringLiteral("project")} + common
                              + QStringList{QStringLiteral("--photos"), QString::number(photos),
                                            QStringLiteral("--photo-dir"), dir.path()},
                          ph)) {
                std::fprintf(stderr, "bench_live_pipeline: a photo run failed\n");
                return 1;
            }
            blockPng << ph.value("block_png");
            blockJpeg << ph.value("block_jpg");
            blockBase << ph.value("block_base");
            donePng << ph.value("done_png");
            doneJpeg << ph.value("done_jpg");
        }
    }
    server.stop();

    auto minMax = [](const QVector<double> &values) {
        if (values.isEmpty())
            return QStringLiteral("(no data)");
        const auto m = std::minmax_element(values.begin(), values.end());
        return QStringLiteral("%1 [%2-%3]").arg(median(values), 0, 'f', 1).arg(*m.first, 0, 'f', 1).arg(*m.second, 0, 'f', 1);
    };
    std::printf("%s, medians over %d rounds (project | bare | ratio [min-max] of the per-round ratios); %s:\n",
                qPrintable(label), rounds, qPrintable(GvBench::loadAverageText()));
    printRow(QStringLiteral("CPU per frame at the surface, steady state"), cpu.text(3, "ms"));
    printRow(QStringLiteral("thread waits per frame, steady state"), switches.text(2, "waits"));
    printRow(QStringLiteral("CPU per frame, whole process"), whole.text(3, "ms"));
    printRow(QStringLiteral("peak resident memory"), rss.text(1, "MB"));
    printRow(QStringLiteral("first frame, first connection in a process"), first.text(0, "ms"));
    printRow(QStringLiteral("first frame, later connections"), later.text(0, "ms"));
    // Shown as a difference and not as a ratio, so the extra milliseconds of the project can be
    // read off directly.
    printRow(QStringLiteral("receiver latency, packet in to the surface"), differenceText(projectLatency, bareLatency, QStringLiteral(" ms")));
    printRow(QStringLiteral("CPU per frame while recording"), recCpu.text(3, "ms"));
    printRow(QStringLiteral("recording adds (on / off next to it), project | bare branch"),
             QStringLiteral("%1 % | %2 %").arg(minMax(projectRecordingShare), minMax(bareRecordingShare)));
    if (photos > 0) {
        printRow(QStringLiteral("photo: client thread blocked, PNG"), minMax(blockPng) + QStringLiteral(" ms"));
        printRow(QStringLiteral("photo: client thread blocked, JPEG"), minMax(blockJpeg) + QStringLiteral(" ms"));
        printRow(QStringLiteral("  same without a photo (baseline)"), minMax(blockBase) + QStringLiteral(" ms"));
        printRow(QStringLiteral("photo: request to file written, PNG | JPEG"),
                 QStringLiteral("%1 | %2 ms").arg(minMax(donePng), minMax(doneJpeg)));
    }
    return 0;
}

} // namespace

// The program plays both parts: without --client it starts the server and the children, with it it
// is one measured child. The raw arguments are examined before the application object exists, so
// --client and its kind have to be the first two, which is how the calls of runChild() pass them.
int main(int argc, char **argv)
{
    // The project's side allocates as the program does.
    if (argc > 2 && qstrcmp(argv[1], "--client") == 0 && qstrcmp(argv[2], "project") == 0)
        useOneAllocatorHeap();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The streamer logic's live path against bare GStreamer."));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Pairs of runs per figure (5)."),
                                          QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Frames measured per run (300)."),
                                          QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption warmupOption(QStringLiteral("warmup"), QStringLiteral("Frames before measuring (60)."),
                                          QStringLiteral("n"), QStringLiteral("60"));
    const QCommandLineOption streamsOption(QStringLiteral("streams"),
                                           QStringLiteral("ball, textured or both, comma-separated (ball,textured)."),
                                           QStringLiteral("list"), QStringLiteral("ball,textured"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Picture size (1920x1080)."),
                                        QStringLiteral("WxH"), QStringLiteral("1920x1080"));
    const QCommandLineOption rateOption(QStringLiteral("framerate"), QStringLiteral("Frames per second (30)."),
                                        QStringLiteral("fps"), QStringLiteral("30"));
    const QCommandLineOption photosOption(QStringLiteral("photos"), QStringLiteral("Photos per photo run (8)."),
                                          QStringLiteral("n"), QStringLiteral("8"));
    const QCommandLineOption reconnectsOption(QStringLiteral("reconnects"),
                                              QStringLiteral("Later connections per connection run (3)."),
                                              QStringLiteral("n"), QStringLiteral("3"));
    // Internal: one measured client.
    const QCommandLineOption clientOption(QStringLiteral("client"), QStringLiteral("Internal."), QStringLiteral("kind"));
    const QCommandLineOption urlOption(QStringLiteral("url"), QStringLiteral("Internal."), QStringLiteral("url"));
    const QCommandLineOption recordOption(QStringLiteral("record"), QStringLiteral("Internal."), QStringLiteral("file"));
    const QCommandLineOption photoDirOption(QStringLiteral("photo-dir"), QStringLiteral("Internal."),
                                            QStringLiteral("dir"));
    parser.addOptions({roundsOption, framesOption, warmupOption, streamsOption, sizeOption, rateOption, photosOption,
                       reconnectsOption, clientOption, urlOption, recordOption, photoDirOption});
    parser.process(app);

    // Text that is no number reads as 0 and is raised to the minimum, so the window is never
    // empty.
    const int frames = qMax(1, parser.value(framesOption).toInt());
    const int warmup = qMax(2, parser.value(warmupOption).toInt());
    if (parser.isSet(clientOption)) {
        // Both live here in main, outside the functions that run the clients, because streaming
        // threads and posted events refer to them until the pipeline is stopped.
        Waiter waiter;
        Meter meter;
        meter.frames = frames;
        meter.warmup = warmup;
        meter.waiter = &waiter;
        ClientOptions options;
        options.url = parser.value(urlOption);
        options.recordFile = parser.value(recordOption);
        options.photoDir = parser.value(photoDirOption);
        // The photos option has a default of 8, so its value alone cannot tell a photo run from
        // others; the folder option decides. In the same way reconnects counts below only if it
        // was really passed, as its default is 3.
        options.photos = parser.isSet(photoDirOption) ? parser.value(photosOption).toInt() : 0;
        options.reconnects = parser.isSet(reconnectsOption) ? parser.value(reconnectsOption).toInt() : 0;
        if (parser.value(clientOption) == QLatin1String("bare"))
            return runBareClient(options, meter, waiter);
        return runProjectClient(options, meter, waiter);
    }

    RtspTestServer::Options options;
    // value() returns an empty string for a missing part, so "1920" gives height 0 and is refused
    // below.
    const QStringList size = parser.value(sizeOption).split(QLatin1Char('x'));
    options.width = size.value(0).toInt();
    options.height = size.value(1).toInt();
    options.frameRate = qMax(1, parser.value(rateOption).toInt());
    if (options.width <= 0 || options.height <= 0) {
        std::fprintf(stderr, "bench_live_pipeline: bad size\n");
        return 1;
    }
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    const int photos = qMax(0, parser.value(photosOption).toInt());
    // At least one, since a client given 0 would run the steady measurement instead and report no
    // later connections. Photos, in contrast, may be 0, which skips the photo runs.
    const int reconnects = qMax(1, parser.value(reconnectsOption).toInt());
    std::printf("project: the streamer logic with the stream settings of system type %d (caps \"%s\", latency %d ms); "
                "bare: rtspsrc latency=%d ! rtph264depay ! h264parse ! avdec_h264 ! videoconvert ! fakesink\n",
                int(kSystemType), Ryn::streamCaps(kSystemType).constData(), Ryn::streamLatency(kSystemType),
                Ryn::streamLatency(kSystemType));
    for (const QString &stream : parser.value(streamsOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A copy for each stream, so that the bit rate set for the textured one does not carry
        // over to a stream after it.
        RtspTestServer::Options streamOptions = options;
        if (stream == QLatin1String("ball")) {
            streamOptions.pattern = QStringLiteral("ball");
        } else if (stream == QLatin1String("textured")) {
            // Noise in every picture at a fixed 8 Mbit/s: much for the decoder to do.
            streamOptions.pattern = QStringLiteral("snow");
            streamOptions.bitrateKbps = 8000;
        } else {
            std::fprintf(stderr, "bench_live_pipeline: unknown stream %s\n", qPrintable(stream));
            return 1;
        }
        // The first stream that fails ends the run; streams listed after it are not measured.
        if (const int rc = measureStream(stream, streamOptions, rounds, frames, warmup, photos, reconnects))
            return rc;
    }
    return 0;
}
