#pragma once

#include "gstreamer/abstractpipeline.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>

namespace Ryn {
namespace GStreamer {

class CAbstractAppSink;
class CGstBufferDistributionSink;

// Receives the system's RTSP/H.264 stream. One parser serves both branches: the display branch
// decodes, the recording branch hands the undecoded access units to the distribution sink:
//   rtspsrc ! rtph264depay ! <caps, au> ! h264parse ! <byte-stream, au> ! tee ! decoder ! videoconvert ! appsink
//                                                                         tee ! queue ! appsink
// The display branch decodes on the thread that feeds the tee, as a plain decoding pipeline does: a
// queue there would cost a thread wake-up per picture. Its appsink does not wait for the GUI thread
// (it drops the oldest waiting frame), and the recording branch has its own queue and thread, so
// neither branch holds up the other.
// The depayloader hands on whole pictures: with NAL units the parser would hold each picture until
// the next one begins, a frame of latency. The decoder is chosen when the pipeline is built, so
// nothing is loaded once data arrives. The recording branch carries data only while it is open;
// otherwise its buffers are dropped at the tee and it costs nothing.
class RYNSYSTEMS_EXPORT CH264StreamingPipeline : public CAbstractPipeline
{
    Q_OBJECT

public:
    explicit CH264StreamingPipeline(QObject* parent = nullptr);
    ~CH264StreamingPipeline() override;

    void asyncNotifyErrorOccurred(uint errorDomain, int errorCode, QString errorMessage) override;
    void asyncNotifyEndOfStream() override;
    bool prepare(GstState state) override;
    // A request for PLAYING also asks for a report of the first H.264 sample that follows.
    bool setState(GstState state) override;

    // Streaming thread: the first access unit after a request for PLAYING passed the parser.
    Q_INVOKABLE void asyncNotifySampleFlowing();

    void setStreamUrl(const QString& url) { m_streamUrl = url; }
    QString streamUrl() const { return m_streamUrl; }
    void setStreamCaps(const QByteArray& caps) { m_streamCaps = caps; }
    void setLatency(int milliseconds) { m_latency = milliseconds; }
    void setPreferSoftwareDecoder(bool prefer) { m_preferSoftwareDecoder = prefer; }
    void setTcpTransport(bool tcp) { m_tcpTransport = tcp; }
    void setPauseByStopping(bool pauseByStopping) { m_pauseByStopping = pauseByStopping; }
    bool pauseByStopping() const { return m_pauseByStopping; }
    // Neither sink is owned; both must outlive this pipeline.
    void setVideoSink(CAbstractAppSink* sink) { m_videoSink = sink; }
    void setDistributionSink(CGstBufferDistributionSink* sink) { m_distributionSink = sink; }

    // Lets access units into the recording branch, or stops them at the tee. Any thread.
    void setRecordingBranchOpen(bool open) { m_recordingBranchOpen.store(open); }
    bool isRecordingBranchOpen() const { return m_recordingBranchOpen.load(); }

    // The caps the depayloader is asked for: the stream's own, with whole pictures for a byte stream.
    static QByteArray depayloaderCaps(const QByteArray& streamCaps);
    // The H.264 decoder factories in the order the display branch tries them: best rank first, with
    // the software decoder first when it is preferred. Read from the registry; nothing is loaded.
    static QList<QByteArray> decoderCandidates(bool preferSoftwareDecoder);
    // The H.264 decoder the display branch gets: the first of the candidates that opens. Only the
    // candidates tried are loaded. Null when there is none.
    static GstElement* createDecoder(bool preferSoftwareDecoder);
    // Loads the plug-ins a pipeline needs on a thread of the global pool, so that the first build,
    // which runs on the caller's thread, does not wait for them (the software decoder alone takes
    // about a tenth of a second): the fixed elements and the decoder createDecoder() would choose
    // with this preference, not the other decoders, each of which may bring a tree of libraries.
    // Once per process and preference; called when a system comes in range or a connection begins,
    // as the plug-ins' memory is of no use before.
    static void preloadPlugins(bool preferSoftwareDecoder);

signals:
    // The first H.264 sample after a request for PLAYING: data from the system is flowing.
    void sampleFlowing();

private:
    void build();
    void detachSinks();

    static void onRtspSourcePadAdded(GstElement* element, GstPad* pad, gpointer userData);
    static GstPadProbeReturn onStreamSample(GstPad* pad, GstPadProbeInfo* info, gpointer userData);
    static GstPadProbeReturn onRecordingBranchSample(GstPad* pad, GstPadProbeInfo* info, gpointer userData);

    QString m_streamUrl;
    QByteArray m_streamCaps;
    // Owned by the pipeline bin.
    GstElement* m_rtspSource = nullptr;
    GstElement* m_depayloader = nullptr;
    GstElement* m_parser = nullptr;
    GstElement* m_tee = nullptr;
    GstElement* m_decoder = nullptr;
    GstElement* m_converter = nullptr;
    GstElement* m_videoOutputSink = nullptr;
    GstElement* m_recordingQueue = nullptr;
    GstElement* m_recordingSink = nullptr;
    CAbstractAppSink* m_videoSink = nullptr;
    CGstBufferDistributionSink* m_distributionSink = nullptr;
    int m_latency = 100;
    bool m_preferSoftwareDecoder = false;
    bool m_tcpTransport = false;
    bool m_pauseByStopping = false;
    // Shared with the streaming threads.
    std::atomic_bool m_announceSample{false};
    std::atomic_bool m_recordingBranchOpen{false};
};

} // namespace GStreamer
} // namespace Ryn
