/*
 * Gives the video tests a surface that records how it is driven and a wrapper that runs a
 * GStreamer pipeline from a launch line. The surface's counters have no lock and rely on calls
 * arriving on its own thread. The wrapper owns one pipeline reference, null after a failed parse,
 * which its methods check for.
 */
#include "videotestsupport.h"

namespace GvVideoTest {

RecordingSurface::RecordingSurface(QObject *parent)
    : QAbstractVideoSurface(parent)
{
}

QList<QVideoFrame::PixelFormat> RecordingSurface::supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const
{
    // Only frames in plain memory are taken; for other handle types the empty list means no format
    // fits.
    if (type != QAbstractVideoBuffer::NoHandle)
        return {};
    return {QVideoFrame::Format_YUV420P};
}

bool RecordingSurface::start(const QVideoSurfaceFormat &format)
{
    // Or-ed in, so one call on a wrong thread stays recorded whatever follows.
    wrongThread |= QThread::currentThread() != thread();
    ++starts;
    lastStartFormat = format;
    return QAbstractVideoSurface::start(format);
}

void RecordingSurface::stop()
{
    wrongThread |= QThread::currentThread() != thread();
    ++stops;
    QAbstractVideoSurface::stop();
}

bool RecordingSurface::present(const QVideoFrame &frame)
{
    wrongThread |= QThread::currentThread() != thread();
    ++presents;
    lastFrame = frame;
    if (mapFrames) {
        // map() is not const, so it needs a copy, which shares the frame's buffer instead of
        // duplicating pixels.
        QVideoFrame copy(frame);
        if (copy.map(QAbstractVideoBuffer::ReadOnly)) {
            volatile uchar first = copy.bits(0)[0];
            (void)first;
            copy.unmap();
        } else {
            ++mapFailures;
        }
    }
    return true;
}

Pipeline::Pipeline(const char *launchLine)
{
    GError *error = nullptr;
    m_pipeline = gst_parse_launch(launchLine, &error);
    if (error) {
        m_error = QString::fromUtf8(error->message);
        g_error_free(error);
        // The parser can return a partial pipeline together with an error; dropping it makes
        // isValid() false.
        if (m_pipeline) {
            gst_object_unref(m_pipeline);
            m_pipeline = nullptr;
        }
    }
}

Pipeline::~Pipeline()
{
    stop();
    if (m_pipeline)
        gst_object_unref(m_pipeline);
}

GstAppSink *Pipeline::appSink() const
{
    if (!m_pipeline)
        return nullptr;
    GstElement *sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "sink");
    if (!sink)
        return nullptr;
    // The pipeline keeps its own reference for as long as this object lives.
    gst_object_unref(sink);
    return GST_APP_SINK(sink);
}

bool Pipeline::play()
{
    // Only FAILURE counts against it: a live source answers NO_PREROLL, and ASYNC means the change
    // is still under way.
    return m_pipeline && gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

void Pipeline::stop()
{
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
}

bool Pipeline::waitForEndOfStream(int timeoutMs)
{
    if (!m_pipeline)
        return false;
    GstBus *bus = gst_element_get_bus(m_pipeline);
    // Blocks the calling thread and discards other messages on the way; 10000 ms become
    // 10,000,000,000 ns.
    GstMessage *message = gst_bus_timed_pop_filtered(bus, GstClockTime(timeoutMs) * GST_MSECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    if (!message) {
        m_error = QStringLiteral("timed out");
        return false;
    }
    const bool eos = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (!eos) {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        m_error = error ? QString::fromUtf8(error->message) : QStringLiteral("error");
        if (error)
            g_error_free(error);
    }
    gst_message_unref(message);
    return eos;
}

} // namespace GvVideoTest
