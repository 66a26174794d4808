#include "gstreamer/h264videorecordingpipeline.h"

#include <gst/app/gstappsrc.h>

#include <QFile>

namespace Ryn {
namespace GStreamer {

namespace {
// What the live stream's recording branch delivers; used while the stream has not told its own caps.
const char kDefaultCaps[] = "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au";

// Length of the muxer's fragments, and how often the written file is flushed to disk: what a cut
// recording loses at most, give or take a fragment.
constexpr guint kFragmentMs = 1000;
constexpr GstClockTime kDiskSyncInterval = GST_SECOND;

// Marks the buffer so the file sink flushes everything up to its end to disk.
GstBuffer* markSyncAfter(GstBuffer* buffer)
{
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_SYNC_AFTER);
    return buffer;
}

} // namespace

CH264VideoRecordingPipeline::CH264VideoRecordingPipeline(QObject* parent)
    : CAbstractPipeline(parent)
{
}

CH264VideoRecordingPipeline::~CH264VideoRecordingPipeline()
{
    stopAccepting();
    releasePipeline();
}

void CH264VideoRecordingPipeline::stopAccepting()
{
    QMutexLocker locker(&m_bufferMutex);
    m_accepting = false;
}

void CH264VideoRecordingPipeline::asyncNotifyErrorOccurred(uint errorDomain, int errorCode, QString errorMessage)
{
    stopAccepting();
    emit pipelineErrorOccurred(errorDomain, errorCode, errorMessage);
    setState(GST_STATE_NULL);
}

void CH264VideoRecordingPipeline::asyncNotifyStateChanged(int newState)
{
    if (newState == GST_STATE_NULL)
        stopAccepting();
    CAbstractPipeline::asyncNotifyStateChanged(newState);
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
    // Fragments while recording, one ordinary index once the recording ends. A muxer that cannot
    // finish fragments into an ordinary file (before GStreamer 1.20) writes the index at the end only.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(muxer), "fragment-mode")) {
        gst_util_set_object_arg(G_OBJECT(muxer), "fragment-mode", "first-moov-then-finalise");
        g_object_set(muxer, "fragment-duration", kFragmentMs, nullptr);
    }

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
    gst_pad_add_probe(sinkPad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      &CH264VideoRecordingPipeline::onFileSinkData, this, nullptr);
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

GstPadProbeReturn CH264VideoRecordingPipeline::onFileSinkData(GstPad*, GstPadProbeInfo* info, gpointer userData)
{
    // Streaming thread: a crash leaves the file as the kernel has it, a power loss as the disk has
    // it. Flushing about once a second keeps the fragments written so far.
    auto* self = static_cast<CH264VideoRecordingPipeline*>(userData);
    const GstClockTime now = gst_util_get_timestamp();
    if (GST_CLOCK_TIME_IS_VALID(self->m_lastDiskSync) && now - self->m_lastDiskSync < kDiskSyncInterval)
        return GST_PAD_PROBE_OK;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        info->data = markSyncAfter(GST_PAD_PROBE_INFO_BUFFER(info));
    } else {
        GstBufferList* list = gst_buffer_list_make_writable(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
        info->data = list;
        const guint length = gst_buffer_list_length(list);
        if (length == 0)
            return GST_PAD_PROBE_OK;
        GstBuffer* last = gst_buffer_list_get_writable(list, length - 1);
        GST_BUFFER_FLAG_SET(last, GST_BUFFER_FLAG_SYNC_AFTER);
    }
    self->m_lastDiskSync = now;
    return GST_PAD_PROBE_OK;
}

void CH264VideoRecordingPipeline::processBuffer(GstBuffer* buffer)
{
    QMutexLocker locker(&m_bufferMutex);
    if (!m_accepting || !m_appSrc || m_endOfStreamSent) {
        gst_buffer_unref(buffer);
        return;
    }
    // After a pause, the file goes on with a picture that needs no earlier one: until the next
    // key frame the stream still counts as paused, so the time stamps join up without a gap.
    if (m_resumeAtKeyFrame && containsIdrSlice(buffer)) {
        m_resumeAtKeyFrame = false;
        m_rebaser.resume();
    }
    buffer = gst_buffer_make_writable(buffer);
    if (!m_rebaser.rebase(buffer)) {
        gst_buffer_unref(buffer);
        return;
    }
    ++m_recordedBuffers;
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
    {
        QMutexLocker locker(&m_bufferMutex);
        m_rebaser.reset();
        m_endOfStreamSent = false;
        m_resumeAtKeyFrame = false;
        m_recordedBuffers = 0;
        m_accepting = false;
    }
    m_endOfStreamAtSink.store(false);
    // The source takes buffers once it is asked to play; the first key frame must not wait for
    // the state report.
    const bool playing = setState(GST_STATE_PLAYING);
    QMutexLocker locker(&m_bufferMutex);
    m_accepting = playing && isBuilt();
}

void CH264VideoRecordingPipeline::finishRecording()
{
    if (!isBuilt())
        return;
    if (lastReportedState() == GST_STATE_NULL) {
        setState(GST_STATE_NULL);
        return;
    }
    bool sendEndOfStream = false;
    {
        QMutexLocker locker(&m_bufferMutex);
        m_resumeAtKeyFrame = false;
        m_rebaser.resume();
        sendEndOfStream = !m_endOfStreamSent;
        m_endOfStreamSent = true;
    }
    if (sendEndOfStream)
        gst_app_src_end_of_stream(GST_APP_SRC(m_appSrc));
}

void CH264VideoRecordingPipeline::discardRecording()
{
    // Only a file sink that got past NULL has opened, and so created or emptied, the file.
    GstState sinkState = GST_STATE_NULL;
    if (m_fileSink)
        gst_element_get_state(m_fileSink, &sinkState, nullptr, 0);
    const bool fileOpened = sinkState != GST_STATE_NULL;
    {
        QMutexLocker locker(&m_bufferMutex);
        m_endOfStreamSent = true;
        m_accepting = false;
    }
    releasePipeline();
    m_appSrc = m_videoParser = m_muxer = m_fileSink = nullptr;
    if (fileOpened && !m_fileName.isEmpty())
        QFile::remove(m_fileName);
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
    bool sendEndOfStream = false;
    {
        QMutexLocker locker(&m_bufferMutex);
        sendEndOfStream = !m_endOfStreamSent;
        if (sendEndOfStream) {
            m_resumeAtKeyFrame = false;
            m_rebaser.resume();
            m_endOfStreamSent = true;
        }
    }
    if (sendEndOfStream)
        gst_app_src_end_of_stream(GST_APP_SRC(m_appSrc));
    if (!m_endOfStreamAtSink.load())
        m_endOfStreamReached.tryAcquire(1, timeoutMs);
}

void CH264VideoRecordingPipeline::pauseRecording()
{
    QMutexLocker locker(&m_bufferMutex);
    m_resumeAtKeyFrame = false;
    m_rebaser.pause();
}

void CH264VideoRecordingPipeline::resumeRecording()
{
    QMutexLocker locker(&m_bufferMutex);
    if (m_rebaser.isPaused())
        m_resumeAtKeyFrame = true;
}

bool CH264VideoRecordingPipeline::containsIdrSlice(const quint8* data, qsizetype size)
{
    // A three-byte start code 00 00 01 ends every four-byte one as well.
    for (qsizetype i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        if ((data[i + 3] & 0x1f) == 5)
            return true;
        i += 2;
    }
    return false;
}

bool CH264VideoRecordingPipeline::containsIdrSlice(GstBuffer* buffer)
{
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return false;
    const bool result = containsIdrSlice(map.data, static_cast<qsizetype>(map.size));
    gst_buffer_unmap(buffer, &map);
    return result;
}

} // namespace GStreamer
} // namespace Ryn
