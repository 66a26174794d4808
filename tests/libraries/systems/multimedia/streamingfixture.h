/*
 * Sets up a small H.264 test stream and the streamer that plays it, counts the pictures shown, and
 * examines recorded files afterwards. The stream side pairs the server options with
 * configureStreamer, whose caps come from byteStreamCaps. The file side reads an MP4 through
 * GStreamer itself, apart from the streamer: discover takes the container's summary, readSamples
 * walks its pictures. GStreamer has to be initialised by the caller before either is used.
 */
#pragma once

#include "gstvideosurfacesink.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "rtsptestserver.h"

#include <gst/app/gstappsink.h>
#include <gst/pbutils/pbutils.h>

#include <QAbstractVideoSurface>
#include <QFile>
#include <QUrl>
#include <QVector>
#include <QVideoSurfaceFormat>

#include <atomic>

// A Qt video surface that counts what it is shown.
class CountingSurface : public QAbstractVideoSurface
{
public:
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        // Offers frames in plain memory only; an empty list turns down other handle types.
        if (type != QAbstractVideoBuffer::NoHandle)
            return {};
        return {QVideoFrame::Format_YUV420P};
    }
    bool present(const QVideoFrame& frame) override
    {
        if (!frame.isValid())
            return false;
        ++frames;
        lastSize = frame.size();
        return true;
    }
    int frames = 0;
    QSize lastSize;
};

// The caps the byte-stream systems announce for their depayloaded stream.
inline QByteArray byteStreamCaps()
{
    return QByteArrayLiteral("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal");
}

inline Gv::Simulators::RtspTestServer::Options smallStreamOptions()
{
    // With a key frame each 15 pictures at 30 per second, a recorder that must wait for one waits
    // about half a second.
    Gv::Simulators::RtspTestServer::Options options;
    options.width = 320;
    options.height = 240;
    options.frameRate = 30;
    options.keyFrameInterval = 15;
    return options;
}

// Points a streamer at a server the way a session would.
inline void configureStreamer(Ryn::Multimedia::CRTSPVideoStreamerLogic& streamer, const QString& url,
                              bool tcp = false)
{
    streamer.setStreamUrl(url);
    streamer.setStreamCaps(byteStreamCaps());
    streamer.setLatency(0);
    streamer.setPreferSoftwareDecoder(false);
    streamer.setTcpTransport(tcp);
    streamer.setPauseByStopping(false);
}

struct RecordedFileInfo
{
    // The other fields mean something only when this is true.
    bool readable = false;
    QString videoCaps;
    qint64 durationMs = 0;
};

// What a player would find in the file, as GStreamer's discoverer tells it.
inline RecordedFileInfo discover(const QString& fileName)
{
    RecordedFileInfo result;
    GError* error = nullptr;
    GstDiscoverer* discoverer = gst_discoverer_new(5 * GST_SECOND, &error);
    if (!discoverer) {
        g_clear_error(&error);
        return result;
    }
    // The discoverer takes a URI, not a path, so a space in the file name has to become %20.
    const QByteArray uri = QUrl::fromLocalFile(fileName).toEncoded();
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    // An info object can come back for a failed discovery too, hence the check of its result.
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        result.readable = true;
        // Nanoseconds to milliseconds: 2,500,000,000 becomes 2500.
        result.durationMs = qint64(gst_discoverer_info_get_duration(info) / GST_MSECOND);
        GList* videos = gst_discoverer_info_get_video_streams(info);
        if (videos) {
            GstCaps* caps = gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(videos->data));
            if (caps) {
                result.videoCaps = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
                gst_caps_unref(caps);
            }
        }
        gst_discoverer_stream_info_list_free(videos);
    }
    if (info)
        gst_discoverer_info_unref(info);
    g_clear_error(&error);
    g_object_unref(discoverer);
    return result;
}

// One picture of a file as its demuxer hands it out, or as the decoder shows it.
struct RecordedSample
{
    // Stays -1 for a picture without a timestamp.
    qint64 ptsMs = -1;
    bool keyFrame = false;
};

// Reads every picture of an MP4 file: demuxed only, or demuxed and decoded. False when the file
// cannot be read to its end without an error.
inline bool readSamples(const QString& fileName, bool decode, QVector<RecordedSample>& samples)
{
    samples.clear();
    // With sync=false pictures arrive as fast as they are read, not at the pace of their
    // timestamps.
    const QString launch = QStringLiteral("filesrc name=src ! qtdemux ! %1 appsink name=sink sync=false")
                               .arg(decode ? QStringLiteral("h264parse ! avdec_h264 !") : QString());
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(launch.toUtf8().constData(), &error);
    // gst_parse_launch may return a pipeline along with an error, so both are released.
    if (!pipeline || error) {
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    g_object_set(src, "location", QFile::encodeName(fileName).constData(), nullptr);
    gst_object_unref(src);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // Null means end of stream or ten seconds without a picture; the end-of-stream check below
    // tells them apart.
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        RecordedSample entry;
        if (GST_BUFFER_PTS_IS_VALID(buffer))
            entry.ptsMs = qint64(GST_BUFFER_PTS(buffer) / GST_MSECOND);
        entry.keyFrame = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
        samples << entry;
        gst_sample_unref(sample);
    }
    // Ask before the pipeline is stopped: a stopped appsink reports end of stream as well, and a
    // timeout would pass for success.
    const bool ended = gst_app_sink_is_eos(GST_APP_SINK(sink));
    GstBus* bus = gst_element_get_bus(pipeline);
    // Taken before the change to NULL, which flushes the bus. Afterwards the pointer only tells
    // whether there was an error.
    GstMessage* failure = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    if (failure)
        gst_message_unref(failure);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    // A file without pictures counts as a failure. After a failure samples may still hold what was
    // read up to then.
    return ended && !failure && !samples.isEmpty();
}
