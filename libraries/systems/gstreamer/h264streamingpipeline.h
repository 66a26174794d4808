#pragma once

#include "gstreamer/abstractpipeline.h"

#include <QByteArray>
#include <QString>

namespace Ryn {
namespace GStreamer {

class CAbstractAppSink;
class CGstBufferDistributionSink;

// Receives the system's RTSP/H.264 stream. One branch is decoded for display, the
// other hands the undecoded access units to the distribution sink for recording:
//   rtspsrc ! rtph264depay ! <caps> ! tee ! queue ! decodebin ! videoconvert ! appsink
//                                     tee ! queue ! h264parse ! <byte-stream, au> ! appsink
class RYNSYSTEMS_EXPORT CH264StreamingPipeline : public CAbstractPipeline
{
    Q_OBJECT

public:
    explicit CH264StreamingPipeline(QObject* parent = nullptr);
    ~CH264StreamingPipeline() override;

    void asyncNotifyErrorOccurred(uint errorDomain, int errorCode, QString errorMessage) override;
    void asyncNotifyEndOfStream() override;
    bool prepare(GstState state) override;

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

private:
    void build();
    void detachSinks();

    static void onRtspSourcePadAdded(GstElement* element, GstPad* pad, gpointer userData);
    static void onDecodeBinPadAdded(GstElement* element, GstPad* pad, gpointer userData);
    static GValueArray* onDecodeBinAutoplugSort(GstElement* element, GstPad* pad, GstCaps* caps,
                                                GValueArray* factories, gpointer userData);

    QString m_streamUrl;
    QByteArray m_streamCaps;
    // Owned by the pipeline bin.
    GstElement* m_rtspSource = nullptr;
    GstElement* m_depayloader = nullptr;
    GstElement* m_tee = nullptr;
    GstElement* m_displayQueue = nullptr;
    GstElement* m_decodeBin = nullptr;
    GstElement* m_converter = nullptr;
    GstElement* m_videoOutputSink = nullptr;
    GstElement* m_recordingQueue = nullptr;
    GstElement* m_recordingParser = nullptr;
    GstElement* m_recordingSink = nullptr;
    CAbstractAppSink* m_videoSink = nullptr;
    CGstBufferDistributionSink* m_distributionSink = nullptr;
    int m_latency = 100;
    bool m_preferSoftwareDecoder = false;
    bool m_tcpTransport = false;
    bool m_pauseByStopping = false;
};

} // namespace GStreamer
} // namespace Ryn
