/*
 * Takes decoded samples from an appsink on the streaming thread and shows them on a Qt video
 * surface in the sink's own thread. newSample leaves the newest sample in a slot guarded by a
 * mutex and posts at most one call per segment to collect it; a preroll empties the slot and
 * starts a new segment. The collecting side reads the format from the caps when it is marked
 * dirty, starts the surface, wraps the sample in a frame and presents it. The last frame is kept
 * for still captures, which are converted to RGB in software.
 */
#include <gst/base/gstbasesink.h>
#include <gst/video/video.h>

#include "gstsamplebuffer.h"
#include "gstvideosurfacesink.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QTimerEvent>

namespace Ryn {
namespace GStreamer {

namespace {

// One second, so the frames counted per tick are the frame rate without any division.
constexpr int kFrameRateIntervalMs = 1000;
// Typed guint because g_object_set takes it as a variadic argument, where the type must match the
// property's.
constexpr guint kMaxQueuedBuffers = 8;

// BT.601 limited range, integer only.
inline uchar clampComponent(int sum)
{
    // Sums are scaled by 256, so 65535 is the largest that still shifts down to 255.
    if (sum > 65535)
        return 255;
    const int value = sum >> 8;
    return value < 0 ? 0 : static_cast<uchar>(value);
}

inline void yuvToRgb(int y, int u, int v, uchar *out)
{
    // The factors are scaled by 256 and the added 128 rounds to nearest. White (235, 128, 128)
    // gives c = 219 and 298 * 219 + 128 = 65390, which shifts to 255 in all three components;
    // black (16, 128, 128) gives 128, which shifts to 0.
    const int c = y - 16;
    const int d = u - 128;
    const int e = v - 128;
    out[0] = clampComponent(298 * c + 409 * e + 128);
    out[1] = clampComponent(298 * c - 100 * d - 208 * e + 128);
    out[2] = clampComponent(298 * c + 516 * d + 128);
}

// True when [bits, bits + stride * (rows - 1) + rowBytes) lies inside [start, start + size).
bool planeInside(const uchar *start, qint64 size, const uchar *bits, int stride, int rows, int rowBytes)
{
    if (!bits || stride < rowBytes || rows <= 0)
        return false;
    const qint64 begin = bits - start;
    // The last row counts only its visible bytes, as a buffer may end without the final padding:
    // stride 8, 3 rows of 5 bytes need 21 bytes, not 24.
    const qint64 end = begin + qint64(stride) * (rows - 1) + rowBytes;
    return begin >= 0 && end <= size;
}

// A sample of our own with the pulled one's buffer, caps and segment; releases the pulled one.
// appsink hands out a reference to the one sample it fills again and again, and sets the caps of
// a new stream (after every seek) on that sample in place: a frame kept on screen or waiting for the
// GUI thread must not hold it, or the caps cannot be set (a GStreamer-CRITICAL) and later samples
// carry stale caps.
GstSample *detachedSample(GstSample *pulled)
{
    // The getters return borrowed pointers and the new sample takes its own hold on buffer and
    // caps, so the pulled sample may be released only after this call.
    GstSample *own = gst_sample_new(gst_sample_get_buffer(pulled), gst_sample_get_caps(pulled),
                                    gst_sample_get_segment(pulled), nullptr);
    gst_sample_unref(pulled);
    return own;
}

} // namespace

CGstVideoSurfaceSink::CGstVideoSurfaceSink(QObject *parent)
    : CAbstractAppSink(parent)
{
    qRegisterMetaType<QAbstractVideoSurface *>();
}

CGstVideoSurfaceSink::~CGstVideoSurfaceSink()
{
    // The lock is needed because the streaming thread uses the same slot.
    m_frameRateTimer.stop();
    // A queued call to present the waiting sample is dropped with this object; release the sample.
    QMutexLocker locker(&m_waitingMutex);
    if (m_waitingSample)
        gst_sample_unref(m_waitingSample);
    m_waitingSample = nullptr;
}

void CGstVideoSurfaceSink::setAppSinkElement(GstAppSink *element)
{
    CAbstractAppSink::setAppSinkElement(element);
    if (!element)
        return;
    gst_base_sink_set_sync(GST_BASE_SINK(element), m_syncToClock ? TRUE : FALSE);
    GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", nullptr);
    // With "drop" set, a full queue discards its oldest buffer instead of blocking the streaming
    // thread.
    g_object_set(element, "enable-last-sample", FALSE, "max-buffers", kMaxQueuedBuffers, "drop", TRUE, "caps", caps,
                 nullptr);
    gst_caps_unref(caps);
}

QAbstractVideoSurface *CGstVideoSurfaceSink::videoSurface() const
{
    return m_videoSurface.data();
}

void CGstVideoSurfaceSink::setVideoSurface(QAbstractVideoSurface *surface)
{
    if (m_videoSurface && m_videoSurface != surface && m_videoSurface->isActive())
        m_videoSurface->stop();
    m_videoSurface = surface;
    // A surface attached in mid-stream has to be started here: asyncNewSample starts one only when
    // the format is dirty. Before the first format is known, starting is left to that method.
    if (m_videoSurface && m_surfaceFormat.isValid() && m_videoOutputEnabled)
        m_videoSurface->start(m_surfaceFormat);
}

QSize CGstVideoSurfaceSink::frameSize() const
{
    return m_surfaceFormat.frameSize();
}

int CGstVideoSurfaceSink::measuredFrameRate() const
{
    return m_measuredFrameRate;
}

bool CGstVideoSurfaceSink::videoOutputEnabled() const
{
    return m_videoOutputEnabled;
}

void CGstVideoSurfaceSink::setVideoOutputEnabled(bool enabled)
{
    if (enabled == m_videoOutputEnabled)
        return;
    m_videoOutputEnabled = enabled;
    emit videoOutputEnabledChanged();
    // Checked after the signal, whose receivers may have changed the surface. Disabling does not
    // stop the surface, so it is started again only on enabling.
    if (m_videoOutputEnabled && m_videoSurface && m_surfaceFormat.isValid())
        m_videoSurface->start(m_surfaceFormat);
}

void CGstVideoSurfaceSink::setSyncToClock(bool syncToClock)
{
    m_syncToClock = syncToClock;
}

void CGstVideoSurfaceSink::captureImage()
{
    if (m_lastFrame.isValid()) {
        // The copy shares the picture's buffer; it is needed because mapping changes the frame
        // object and the conversion takes a non-const reference.
        QVideoFrame frame(m_lastFrame);
        QImage image;
        if (imageFromVideoFrame(frame, image)) {
            emit imageCaptured(image);
            return;
        }
    }
    emit imageCaptureFailed();
}

void CGstVideoSurfaceSink::cancelImageCapture()
{
}

bool CGstVideoSurfaceSink::hasFrame() const
{
    return m_lastFrame.isValid();
}

QVideoFrame CGstVideoSurfaceSink::lastFrame() const
{
    return m_lastFrame;
}

bool CGstVideoSurfaceSink::imageFromVideoFrame(QVideoFrame &frame, QImage &image) const
{
    return convertFrameToImage(frame, image);
}

// Maps the frame, checks that all three planes lie inside the mapped bytes, then converts row by
// row. Once the map has succeeded, every way out must unmap.
bool CGstVideoSurfaceSink::convertFrameToImage(QVideoFrame &frame, QImage &image)
{
    if (frame.pixelFormat() != QVideoFrame::Format_YUV420P)
        return false;
    const int width = frame.width();
    const int height = frame.height();
    if (width <= 0 || height <= 0 || !frame.map(QAbstractVideoBuffer::ReadOnly))
        return false;

    // The planes come from the mapped frame itself: the sink's buffers carry their stream's exact
    // layout, and frames from elsewhere get the layout Qt derives for them.
    const uchar *start = frame.bits();
    const qint64 size = frame.mappedBytes();
    // Chroma is halved in both directions and rounded up: a width of 5 has 3 chroma samples per
    // row.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const uchar *yPlane = frame.bits(0);
    const uchar *uPlane = frame.bits(1);
    const uchar *vPlane = frame.bits(2);
    const int yStride = frame.bytesPerLine(0);
    const int uStride = frame.bytesPerLine(1);
    const int vStride = frame.bytesPerLine(2);
    if (frame.planeCount() < 3 || !planeInside(start, size, yPlane, yStride, height, width)
        || !planeInside(start, size, uPlane, uStride, chromaHeight, chromaWidth)
        || !planeInside(start, size, vPlane, vStride, chromaHeight, chromaWidth)) {
        frame.unmap();
        return false;
    }

    QImage result(width, height, QImage::Format_RGB888);
    if (result.isNull()) {
        frame.unmap();
        return false;
    }
    const int pairs = width / 2;
    for (int y = 0; y < height; ++y) {
        // Two luma rows share one chroma row: rows 0 and 1 read chroma row 0, rows 2 and 3 read
        // row 1.
        const uchar *yRow = yPlane + qint64(y) * yStride;
        const uchar *uRow = uPlane + qint64(y / 2) * uStride;
        const uchar *vRow = vPlane + qint64(y / 2) * vStride;
        // Fetched anew for each row because QImage pads rows to 4 bytes: 5 pixels take 15 bytes
        // but the next row starts at 16.
        uchar *out = result.scanLine(y);
        for (int pair = 0; pair < pairs; ++pair) {
            const int u = uRow[pair];
            const int v = vRow[pair];
            yuvToRgb(yRow[2 * pair], u, v, out);
            yuvToRgb(yRow[2 * pair + 1], u, v, out + 3);
            out += 6;
        }
        // An odd width leaves one pixel with a chroma sample to itself: at width 5 the pairs cover
        // pixels 0 to 3, and pixel 4 uses chroma sample 2.
        if (width & 1)
            yuvToRgb(yRow[width - 1], uRow[pairs], vRow[pairs], out);
    }
    frame.unmap();
    // Assigned only now, so that a failed conversion leaves the caller's image alone.
    image = result;
    return true;
}

// Marking the format dirty makes the next sample read its caps again. The waiting sample and the
// segment are not touched here.
void CGstVideoSurfaceSink::clear()
{
    m_lastFrame = QVideoFrame();
    m_surfaceFormat = QVideoSurfaceFormat();
    m_uPlaneOffset = 0;
    m_vPlaneOffset = 0;
    m_yStride = 0;
    m_uStride = 0;
    m_vStride = 0;
    m_frameCounter = 0;
    m_measuredFrameRate = 0;
    m_formatDirty = true;
}

void CGstVideoSurfaceSink::notifyEndOfStream()
{
    // Queued behind any present call already posted, so a frame still waiting is handled before
    // the reset.
    QMetaObject::invokeMethod(this, "asyncNotifyEndOfStream", Qt::QueuedConnection);
}

GstFlowReturn CGstVideoSurfaceSink::newPreroll()
{
    GstSample *stale = nullptr;
    {
        QMutexLocker locker(&m_waitingMutex);
        // A frame from before the preroll is not worth showing; frames of the new segment get a
        // call of their own, posted after the preroll's.
        stale = m_waitingSample;
        m_waitingSample = nullptr;
        // Makes present calls already in the queue outdated: one posted with segment 3 finds 4 and
        // returns. Clearing the flag below lets the next sample post a fresh call.
        ++m_segment;
        m_presentPosted = false;
    }
    if (stale)
        gst_sample_unref(stale);
    QMetaObject::invokeMethod(this, "asyncNewPreroll", Qt::QueuedConnection);
    return GST_FLOW_OK;
}

// If three samples arrive while the GUI thread is busy, the first posts a call, the second and
// third each replace the one before, and that single call presents the third.
GstFlowReturn CGstVideoSurfaceSink::newSample()
{
    GstSample *pulled = gst_app_sink_pull_sample(appSinkElement());
    if (!pulled)
        return GST_FLOW_OK;
    GstSample *sample = detachedSample(pulled);
    GstSample *overtaken = nullptr;
    bool post = false;
    int segment = 0;
    {
        QMutexLocker locker(&m_waitingMutex);
        overtaken = m_waitingSample;
        m_waitingSample = sample;
        post = !m_presentPosted;
        m_presentPosted = true;
        segment = m_segment;
    }
    // The GUI thread has not taken the previous frame yet: it would only be shown late.
    if (overtaken)
        gst_sample_unref(overtaken);
    if (post)
        QMetaObject::invokeMethod(this, "asyncPresentWaitingSample", Qt::QueuedConnection, Q_ARG(int, segment));
    return GST_FLOW_OK;
}

void CGstVideoSurfaceSink::asyncNotifyEndOfStream()
{
    reset();
}

void CGstVideoSurfaceSink::asyncNewPreroll()
{
    // The new segment may bring other caps, so the next sample must set up the format and start
    // the surface again.
    m_formatDirty = true;
    m_frameRateTimer.start(kFrameRateIntervalMs, this);
}

void CGstVideoSurfaceSink::asyncPresentWaitingSample(int segment)
{
    GstSample *sample = nullptr;
    {
        QMutexLocker locker(&m_waitingMutex);
        // A preroll came in between; the call posted after it presents what waits now.
        if (segment != m_segment)
            return;
        // Taking the sample empties the slot and transfers its reference. Presenting happens after
        // the lock is released, so a slow surface does not hold up the streaming thread.
        sample = m_waitingSample;
        m_waitingSample = nullptr;
        m_presentPosted = false;
    }
    if (sample)
        asyncNewSample(sample);
}

// Owns the sample's reference from here on: each early return must release it, until the frame's
// buffer takes it over.
void CGstVideoSurfaceSink::asyncNewSample(void *pSample)
{
    auto *sample = static_cast<GstSample *>(pSample);
    if (!sample)
        return;

    // Tested before the format, which therefore stays dirty until a frame can really be shown.
    if (!m_videoSurface || !m_videoOutputEnabled) {
        gst_sample_unref(sample);
        return;
    }

    if (m_formatDirty) {
        GstVideoInfo info;
        GstCaps *caps = gst_sample_get_caps(sample);
        // A sample rejected here leaves the format dirty, so the next one is tried afresh.
        if (!caps || !gst_video_info_from_caps(&info, caps) || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420
            || GST_VIDEO_INFO_WIDTH(&info) <= 0 || GST_VIDEO_INFO_HEIGHT(&info) <= 0) {
            gst_sample_unref(sample);
            return;
        }
        m_formatDirty = false;
        // The default layout for these caps, with GStreamer's own padding: 5x3 pixels have a luma
        // stride of 8 and a chroma stride of 4, with U at 32 and V at 40.
        m_uPlaneOffset = static_cast<int>(GST_VIDEO_INFO_PLANE_OFFSET(&info, 1));
        m_vPlaneOffset = static_cast<int>(GST_VIDEO_INFO_PLANE_OFFSET(&info, 2));
        m_yStride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
        m_uStride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 1);
        m_vStride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 2);
        m_surfaceFormat = QVideoSurfaceFormat(QSize(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)),
                                              QVideoFrame::Format_YUV420P, QAbstractVideoBuffer::NoHandle);
        m_surfaceFormat.setYCbCrColorSpace(QVideoSurfaceFormat::YCbCr_BT601);
        // Sent after the format is stored, so receivers can read the new frameSize and a surface
        // they set is started with it.
        emit frameSizeChanged();
        // The signal's receivers may have replaced or removed the surface.
        if (!m_videoSurface || !m_videoOutputEnabled) {
            gst_sample_unref(sample);
            return;
        }
        m_videoSurface->start(m_surfaceFormat);
        // The pointer is a QPointer and turns null if the surface was deleted during start.
        if (!m_videoSurface) {
            gst_sample_unref(sample);
            return;
        }
    }

    ++m_frameCounter;

    const QSize size = m_surfaceFormat.frameSize();
    CGstSampleBuffer::PlaneLayout layout;
    layout.planeCount = 3;
    layout.offset[0] = 0;
    layout.offset[1] = m_uPlaneOffset;
    layout.offset[2] = m_vPlaneOffset;
    layout.stride[0] = m_yStride;
    layout.stride[1] = m_uStride;
    layout.stride[2] = m_vStride;
    // Decoders may hand out buffers with their own padding, described by the buffer's video meta.
    if (GstBuffer *buffer = gst_sample_get_buffer(sample)) {
        const GstVideoMeta *meta = gst_buffer_get_video_meta(buffer);
        // The meta replaces the default layout only if it describes the same three-plane picture;
        // otherwise its offsets would not fit the size given to the frame.
        if (meta && meta->n_planes == 3 && meta->format == GST_VIDEO_FORMAT_I420
            && int(meta->width) == size.width() && int(meta->height) == size.height()) {
            for (int plane = 0; plane < 3; ++plane) {
                layout.offset[plane] = static_cast<int>(meta->offset[plane]);
                layout.stride[plane] = meta->stride[plane];
            }
        }
    }
    // Lets the buffer check, when mapped, that each plane fits; a height of 5 has 3 chroma rows.
    layout.rows[0] = size.height();
    layout.rows[1] = layout.rows[2] = (size.height() + 1) / 2;

    // The frame owns the new buffer and the buffer owns the sample, so it must not be released
    // here any more.
    QVideoFrame frame(new CGstSampleBuffer(sample, layout), size, m_surfaceFormat.pixelFormat());
    m_videoSurface->present(frame);
    // Replacing the last frame lets go of the previous one, whose sample is freed once no other
    // copy of that frame remains.
    m_lastFrame = frame;
    emit framePresented();
}

void CGstVideoSurfaceSink::reset()
{
    if (m_videoSurface && m_videoSurface->isActive())
        m_videoSurface->stop();
    m_frameRateTimer.stop();
    clear();
}

void CGstVideoSurfaceSink::timerEvent(QTimerEvent *event)
{
    // Timers other than the frame rate meter's are passed to the base class.
    if (event->timerId() != m_frameRateTimer.timerId()) {
        CAbstractAppSink::timerEvent(event);
        return;
    }
    // 25 frames since the last tick read as 25 until the next; a second without frames reads 0.
    m_measuredFrameRate = m_frameCounter;
    m_frameCounter = 0;
}

} // namespace GStreamer
} // namespace Ryn
