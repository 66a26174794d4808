#include "gstreamer/h264streamingpipeline.h"

#include "abstractappsink.h"
#include "gstreamer/gstbufferdistributionsink.h"

#include <gst/app/gstappsink.h>

namespace Ryn {
namespace GStreamer {

namespace {

constexpr int kRtspLowerTransportTcp = 4;
const char kRecordingCaps[] = "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au";

bool linkIfUnlinked(GstPad* pad, GstElement* target)
{
    GstPad* sinkPad = gst_element_get_static_pad(target, "sink");
    if (!sinkPad)
        return false;
    bool linked = false;
    if (!gst_pad_is_linked(sinkPad))
        linked = gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK;
    gst_object_unref(sinkPad);
    return linked;
}

bool linkTeeBranch(GstElement* tee, GstElement* queue)
{
    GstPad* teePad = gst_element_request_pad_simple(tee, "src_%u");
    GstPad* queuePad = gst_element_get_static_pad(queue, "sink");
    const bool ok = teePad && queuePad && gst_pad_link(teePad, queuePad) == GST_PAD_LINK_OK;
    if (queuePad)
        gst_object_unref(queuePad);
    // The tee keeps the request pad; the pipeline releases it with the tee.
    if (teePad)
        gst_object_unref(teePad);
    return ok;
}

} // namespace

CH264StreamingPipeline::CH264StreamingPipeline(QObject* parent)
    : CAbstractPipeline(parent)
{
}

CH264StreamingPipeline::~CH264StreamingPipeline()
{
    // Streaming threads must have stopped before the sinks lose their elements, and the
    // elements must still exist while the sinks clear their callbacks.
    if (GstElement* pipeline = gstPipeline())
        gst_element_set_state(pipeline, GST_STATE_NULL);
    if (m_videoOutputSink || m_recordingSink)
        detachSinks();
    releasePipeline();
}

void CH264StreamingPipeline::asyncNotifyErrorOccurred(uint errorDomain, int errorCode, QString errorMessage)
{
    emit pipelineErrorOccurred(errorDomain, errorCode, errorMessage);
    setState(GST_STATE_NULL);
}

void CH264StreamingPipeline::asyncNotifyEndOfStream()
{
    emit streamEnded();
    setState(GST_STATE_NULL);
}

bool CH264StreamingPipeline::prepare(GstState state)
{
    if (state == GST_STATE_NULL || lastReportedState() != GST_STATE_NULL)
        return isBuilt();
    if (m_streamUrl.isEmpty())
        return false;
    build();
    if (m_rtspSource)
        g_object_set(m_rtspSource, "location", m_streamUrl.toUtf8().constData(), nullptr);
    return isBuilt();
}

void CH264StreamingPipeline::detachSinks()
{
    if (m_videoSink)
        m_videoSink->setAppSinkElement(nullptr);
    if (m_distributionSink)
        m_distributionSink->setAppSinkElement(nullptr);
    m_rtspSource = m_depayloader = m_tee = m_displayQueue = m_decodeBin = nullptr;
    m_converter = m_videoOutputSink = m_recordingQueue = m_recordingParser = m_recordingSink = nullptr;
}

void CH264StreamingPipeline::build()
{
    if (isBuilt() || !m_videoSink || !m_distributionSink)
        return;

    GstElement* pipeline = gst_pipeline_new("pipeline");
    GstElement* elements[] = {
        gst_element_factory_make("rtspsrc", "rtspsrc0"),
        gst_element_factory_make("rtph264depay", "rtph264depay0"),
        gst_element_factory_make("tee", "tee0"),
        gst_element_factory_make("queue", "queue0"),
        gst_element_factory_make("decodebin", "decodebin0"),
        gst_element_factory_make("videoconvert", "videoconvert0"),
        gst_element_factory_make("appsink", "videooutputsink"),
        gst_element_factory_make("queue", "queue1"),
        gst_element_factory_make("h264parse", "recordingparser"),
        gst_element_factory_make("appsink", "recordingsink"),
    };
    bool complete = pipeline != nullptr;
    for (GstElement* element : elements)
        complete = complete && element;
    if (!complete) {
        detachSinks();
        if (pipeline)
            gst_object_unref(pipeline);
        for (GstElement* element : elements) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        emit pipelineErrorOccurred(static_cast<uint>(-1), -2, QStringLiteral("Internal error."));
        return;
    }

    m_rtspSource = elements[0];
    m_depayloader = elements[1];
    m_tee = elements[2];
    m_displayQueue = elements[3];
    m_decodeBin = elements[4];
    m_converter = elements[5];
    m_videoOutputSink = elements[6];
    m_recordingQueue = elements[7];
    m_recordingParser = elements[8];
    m_recordingSink = elements[9];

    g_object_set(m_rtspSource, "latency", static_cast<guint>(qMax(0, m_latency)), nullptr);
    if (m_tcpTransport)
        g_object_set(m_rtspSource, "protocols", kRtspLowerTransportTcp, nullptr);
    g_object_set(m_recordingParser, "disable-passthrough", TRUE, nullptr);
    // A live RTSP source sends nothing while paused, so sinks waiting for a preroll buffer would
    // hold a pause forever and with it the way back to PLAYING.
    g_object_set(m_videoOutputSink, "async", FALSE, nullptr);
    g_object_set(m_recordingSink, "async", FALSE, nullptr);

    g_signal_connect(m_rtspSource, "pad-added", G_CALLBACK(&CH264StreamingPipeline::onRtspSourcePadAdded),
                     m_depayloader);
    g_signal_connect(m_decodeBin, "pad-added", G_CALLBACK(&CH264StreamingPipeline::onDecodeBinPadAdded),
                     m_converter);
    if (m_preferSoftwareDecoder)
        g_signal_connect(m_decodeBin, "autoplug-sort", G_CALLBACK(&CH264StreamingPipeline::onDecodeBinAutoplugSort),
                         nullptr);

    for (GstElement* element : elements)
        gst_bin_add(GST_BIN(pipeline), element);

    GstCaps* streamCaps = gst_caps_from_string(m_streamCaps.constData());
    GstCaps* recordingCaps = gst_caps_from_string(kRecordingCaps);
    const bool linked = streamCaps && recordingCaps
        && gst_element_link_filtered(m_depayloader, m_tee, streamCaps)
        && gst_element_link(m_displayQueue, m_decodeBin)
        && gst_element_link(m_converter, m_videoOutputSink)
        && gst_element_link(m_recordingQueue, m_recordingParser)
        && gst_element_link_filtered(m_recordingParser, m_recordingSink, recordingCaps)
        && linkTeeBranch(m_tee, m_displayQueue)
        && linkTeeBranch(m_tee, m_recordingQueue);
    if (streamCaps)
        gst_caps_unref(streamCaps);
    if (recordingCaps)
        gst_caps_unref(recordingCaps);
    if (!linked) {
        detachSinks();
        gst_object_unref(pipeline);
        emit pipelineErrorOccurred(static_cast<uint>(-1), -1, QStringLiteral("Internal error."));
        return;
    }

    adoptPipeline(pipeline);
    m_videoSink->setAppSinkElement(GST_APP_SINK(m_videoOutputSink));
    m_distributionSink->setAppSinkElement(GST_APP_SINK(m_recordingSink));
}

void CH264StreamingPipeline::onRtspSourcePadAdded(GstElement*, GstPad* pad, gpointer userData)
{
    auto* depayloader = static_cast<GstElement*>(userData);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    if (!caps)
        return;
    const GstStructure* structure = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const gchar* media = structure ? gst_structure_get_string(structure, "media") : nullptr;
    if (media && g_strcmp0(media, "video") == 0)
        linkIfUnlinked(pad, depayloader);
    gst_caps_unref(caps);
}

void CH264StreamingPipeline::onDecodeBinPadAdded(GstElement*, GstPad* pad, gpointer userData)
{
    linkIfUnlinked(pad, static_cast<GstElement*>(userData));
}

GValueArray* CH264StreamingPipeline::onDecodeBinAutoplugSort(GstElement*, GstPad*, GstCaps*, GValueArray* factories,
                                                             gpointer)
{
    GstElementFactory* softwareDecoder = gst_element_factory_find("avdec_h264");
    if (!softwareDecoder)
        return nullptr;
    GValueArray* result = nullptr;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    for (guint i = 1; i < factories->n_values; ++i) {
        if (g_value_get_object(g_value_array_get_nth(factories, i)) != softwareDecoder)
            continue;
        result = g_value_array_new(factories->n_values);
        g_value_array_append(result, g_value_array_get_nth(factories, i));
        for (guint j = 0; j < factories->n_values; ++j) {
            if (j != i)
                g_value_array_append(result, g_value_array_get_nth(factories, j));
        }
        break;
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    gst_object_unref(softwareDecoder);
    return result;
}

} // namespace GStreamer
} // namespace Ryn
