#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "abstractappsink.h"
#include "ryngstmultimedia_global.h"

#include <QAbstractVideoSurface>
#include <QBasicTimer>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QSize>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>

namespace Ryn {
namespace GStreamer {

// Bridges an appsink of someone else's pipeline to a Qt video surface. Decoded I420 frames are
// handed from the streaming thread to the sink's own (GUI) thread as queued calls and presented
// without copying. The last presented frame can be grabbed as a still image.
//
// Only the newest frame waits for the GUI thread: a frame that a newer one overtakes before the
// GUI thread got to it is released unseen, so a stalled GUI thread holds no pile of frames and
// shows the live picture, not a burst of stale ones, when it runs again.
//
// The owner stops its pipeline, or attaches no element, before deleting the sink.
class RYNGSTMULTIMEDIA_EXPORT CGstVideoSurfaceSink : public CAbstractAppSink
{
    Q_OBJECT
    Q_PROPERTY(QAbstractVideoSurface *videoSurface READ videoSurface WRITE setVideoSurface)

public:
    explicit CGstVideoSurfaceSink(QObject *parent = nullptr);
    ~CGstVideoSurfaceSink() override;

    // Attaches the element and configures it: sync from setSyncToClock, no last sample, at most
    // 8 waiting buffers with the oldest dropped, planar I420 only.
    void setAppSinkElement(GstAppSink *element) override;

    QAbstractVideoSurface *videoSurface() const;
    void setVideoSurface(QAbstractVideoSurface *surface);

    // Invalid while no format is known.
    QSize frameSize() const;
    // Frames presented during the last full second of the meter.
    int measuredFrameRate() const;

    bool videoOutputEnabled() const;
    // While disabled, frames are dropped and the surface keeps what it last showed.
    void setVideoOutputEnabled(bool enabled);

    // Takes effect at the next setAppSinkElement.
    void setSyncToClock(bool syncToClock);

    // Answers before returning: imageCaptured with the last presented frame, or imageCaptureFailed.
    void captureImage();
    // Nothing is ever outstanding once captureImage has returned.
    void cancelImageCapture();

    // BT.601 limited-range YUV 4:2:0 to RGB888. False, with image untouched, when the frame is
    // not planar YUV 4:2:0 or cannot be mapped.
    bool imageFromVideoFrame(QVideoFrame &frame, QImage &image) const;
    // The same conversion, from any thread: it reads the plane layout from the frame itself.
    static bool convertFrameToImage(QVideoFrame &frame, QImage &image);

    // Whether a presented frame is held for still captures.
    bool hasFrame() const;
    // The last presented frame, sharing its buffer (invalid when none is held). A capture taken
    // elsewhere keeps the picture as it was when asked for, without holding up this thread.
    QVideoFrame lastFrame() const;

    // Forgets the frame, format, plane layout and counters; keeps the output and sync flags.
    void clear();

    void notifyEndOfStream() override;
    GstFlowReturn newPreroll() override;
    GstFlowReturn newSample() override;

signals:
    void imageCaptured(QImage image);
    void imageCaptureFailed();
    void frameSizeChanged();
    void videoOutputEnabledChanged();
    // A frame was presented and is now the last frame.
    void framePresented();

public slots:
    void asyncNotifyEndOfStream();
    void asyncNewPreroll();
    // Takes over the reference of the GstSample behind pSample.
    void asyncNewSample(void *pSample);
    void reset();

private slots:
    // Presents the frame waiting for the GUI thread, if it belongs to the current segment.
    void asyncPresentWaitingSample(int segment);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QVideoSurfaceFormat m_surfaceFormat;
    QVideoFrame m_lastFrame;
    QBasicTimer m_frameRateTimer;
    QPointer<QAbstractVideoSurface> m_videoSurface;
    int m_uPlaneOffset = 0;
    int m_vPlaneOffset = 0;
    int m_yStride = 0;
    int m_uStride = 0;
    int m_vStride = 0;
    int m_frameCounter = 0;
    int m_measuredFrameRate = 0;
    bool m_videoOutputEnabled = true;
    bool m_syncToClock = false;
    bool m_formatDirty = true;

    // Shared with the streaming thread: the newest sample not yet taken by the GUI thread, whether
    // a call to present it is on its way, and the segment, counted up at each preroll. A call
    // posted before a preroll must not present a frame of the new segment ahead of the preroll.
    QMutex m_waitingMutex;
    GstSample *m_waitingSample = nullptr;
    bool m_presentPosted = false;
    int m_segment = 0;
};

} // namespace GStreamer
} // namespace Ryn
