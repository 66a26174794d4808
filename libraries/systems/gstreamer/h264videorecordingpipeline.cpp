#include "gstreamer/h264videorecordingpipeline.h"

#include <gst/app/gstappsrc.h>


namespace Ryn {
namespace GStreamer {

namespace {
// What the live stream's recording branch delivers; used while the stream has not told its own caps.
const char kDefaultCaps[] = "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au";

} // namespace

CH264VideoRecordingPipeline::CH264VideoRecordingPipeline(QObject* parent)
    : CAbstractPipeline(parent)
{
}

CH264VideoRecordingPipeline::~CH264VideoRecordingPipeline()
{
    releasePipeline();
}

void CH264VideoRecordingPipeline::asyncNotifyErrorOccurred(uint errorDomain, int errorCode, QString errorMessage)
{
    emit pipelineErrorOccurred(errorDomain, errorCode, errorMessage);
    setState(GST_STATE_NULL);
}

void CH264VideoRecordingPipeline::asyncNotifyEndOfStream()
{
    emit streamEnded();
    setState(GST_STATE_NULL);
}

bool CH264VideoRecordingPipeline::prepare(GstState state)
{
    if (state == GST_STATE_NULL || lastReportedState() != GST_STATE_NULL)
        return isBuilt();
    if (m_fileName.isEmpty())
        return false;
    build();
    if (m_fileSink)
        g_object_set(m_fileSink, "location", m_fileName.toUtf8().constData(), nullptr);
    return isBuilt();
}

void CH264VideoRecordingPipeline::build()
{
    if (isBuilt())
        return;

    GstElement* pipeline = gst_pipeline_new("pipeline");
    GstElement* appSrc = gst_element_factory_make("appsrc", "appsrc0");
    GstElement* parser = gst_element_factory_make("h264parse", "videoparser0");
    GstElement* muxer = gst_element_factory_make("mp4mux", "muxer0");
    GstElement* fileSink = gst_element_factory_make("filesink", "filesink0");
    if (!pipeline || !appSrc || !parser || !muxer || !fileSink) {
        for (GstElement* element : {pipeline, appSrc, parser, muxer, fileSink}) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        emit pipelineErrorOccurred(static_cast<uint>(-1), -2, QStringLiteral("Internal error."));
        return;
    }

    GstCaps* caps = gst_caps_from_string(qstrlen(m_caps.constData()) > 0 ? m_caps.constData() : kDefaultCaps);
    g_object_set(appSrc, "caps", caps, "stream-type", 0, "format", GST_FORMAT_TIME, nullptr);
    if (caps)
        gst_caps_unref(caps);
    g_object_set(parser, "disable-passthrough", TRUE, nullptr);

    gst_bin_add_many(GST_BIN(pipeline), appSrc, parser, muxer, fileSink, nullptr);
    if (!gst_element_link_many(appSrc, parser, muxer, fileSink, nullptr)) {
        gst_object_unref(pipeline);
        emit pipelineErrorOccurred(static_cast<uint>(-1), -1, QStringLiteral("Internal error."));
        return;
    }

    m_appSrc = appSrc;
    m_videoParser = parser;
    m_muxer = muxer;
    m_fileSink = fileSink;
    GstPad* sinkPad = gst_element_get_static_pad(m_fileSink, "sink");
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &CH264VideoRecordingPipeline::onFileSinkEvent, this,
                      nullptr);
    gst_object_unref(sinkPad);
    adoptPipeline(pipeline);
}

GstPadProbeReturn CH264VideoRecordingPipeline::onFileSinkEvent(GstPad*, GstPadProbeInfo* info, gpointer userData)
{
    // Streaming thread: the muxer has written everything once its end of stream gets here.
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event && GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
        auto* self = static_cast<CH264VideoRecordingPipeline*>(userData);
        self->m_endOfStreamAtSink.store(true);
        self->m_endOfStreamReached.release();
    }
    return GST_PAD_PROBE_OK;
}

void CH264VideoRecordingPipeline::processBuffer(GstBuffer* buffer)
{
    if (lastReportedState() == GST_STATE_NULL || !m_appSrc || m_endOfStreamSent) {
        gst_buffer_unref(buffer);
        return;
    }
    buffer = gst_buffer_make_writable(buffer);
    if (!m_rebaser.rebase(buffer)) {
        gst_buffer_unref(buffer);
        return;
    }
    gst_app_src_push_buffer(GST_APP_SRC(m_appSrc), buffer);
}

void CH264VideoRecordingPipeline::setCaps(const QByteArray& caps)
{
    m_caps = caps;
}

void CH264VideoRecordingPipeline::startRecording(const QString& fileName)
{
    if (lastReportedState() != GST_STATE_NULL)
        return;
    m_fileName = fileName;
    m_rebaser.reset();
    m_endOfStreamSent = false;
    m_endOfStreamAtSink.store(false);
    setState(GST_STATE_PLAYING);
}

void CH264VideoRecordingPipeline::finishRecording()
{
    if (!isBuilt())
        return;
    if (lastReportedState() == GST_STATE_NULL) {
        setState(GST_STATE_NULL);
        return;
    }
    resumeRecording();
    if (!m_endOfStreamSent) {
        m_endOfStreamSent = true;
        gst_app_src_end_of_stream(GST_APP_SRC(m_appSrc));
    }
}

void CH264VideoRecordingPipeline::finishRecordingAndWait(int timeoutMs)
{
    GstElement* pipeline = gstPipeline();
    if (!pipeline || !m_appSrc)
        return;
    GstState current = GST_STATE_NULL;
    gst_element_get_state(pipeline, &current, nullptr, 0);
    if (current == GST_STATE_NULL)
        return;
    if (!m_endOfStreamSent) {
        m_rebaser.resume();
        m_endOfStreamSent = true;
        gst_app_src_end_of_stream(GST_APP_SRC(m_appSrc));
    }
    if (!m_endOfStreamAtSink.load())
        m_endOfStreamReached.tryAcquire(1, timeoutMs);
}

void CH264VideoRecordingPipeline::pauseRecording()
{
    m_rebaser.pause();
}

void CH264VideoRecordingPipeline::resumeRecording()
{
    m_rebaser.resume();
}

} // namespace GStreamer
} // namespace Ryn
