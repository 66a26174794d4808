#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "gstmultimedialibrary.h"
#include "gstsamplebuffer.h"
#include "gstvideosurfacesink.h"
#include "testsupport.h"
#include "videotestsupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

using GvVideoTest::Pipeline;
using GvVideoTest::RecordingSurface;
using Ryn::GStreamer::CGstMultimediaLibrary;
using Ryn::GStreamer::CGstSampleBuffer;
using Ryn::GStreamer::CGstVideoSurfaceSink;


namespace {

std::atomic<int> g_buffersFreed{0};

// Feeds hand-made I420 frames, each of which counts itself when GStreamer frees it.
class FeedPipeline
{
public:
    FeedPipeline(int width = 64, int height = 48)
        : m_pipeline(new Pipeline(qPrintable(
            QStringLiteral("appsrc name=src format=time caps=video/x-raw,format=I420,width=%1,height=%2,"
                           "framerate=30/1 ! appsink name=sink")
                .arg(width)
                .arg(height))))
    {
        gst_video_info_set_format(&m_info, GST_VIDEO_FORMAT_I420, guint(width), guint(height));
        GstElement *src = gst_bin_get_by_name(GST_BIN(m_pipeline->element()), "src");
        m_src = GST_APP_SRC(src);
        gst_object_unref(src);
    }

    Pipeline &pipeline() { return *m_pipeline; }
    void release() { m_pipeline.reset(); }

    void push(int count, guint8 luma = 128)
    {
        for (int i = 0; i < count; ++i) {
            const gsize size = GST_VIDEO_INFO_SIZE(&m_info);
            auto *data = static_cast<guint8 *>(g_malloc(size));
            std::memset(data, 128, size);
            std::memset(data, luma, GST_VIDEO_INFO_PLANE_OFFSET(&m_info, 1));
            GstBuffer *buffer = gst_buffer_new_wrapped_full(GstMemoryFlags(0), data, size, 0, size, data, [](gpointer p) {
                g_free(p);
                ++g_buffersFreed;
            });
            GST_BUFFER_PTS(buffer) = GstClockTime(m_pushed) * GST_SECOND / 30;
            GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
            gst_app_src_push_buffer(m_src, buffer);
            ++m_pushed;
        }
    }

    // Ends the stream and waits until the appsink has handed every frame over (without running
    // the Qt event loop, so the queued calls stay in flight).
    bool finish()
    {
        gst_app_src_end_of_stream(m_src);
        return m_pipeline->waitForEndOfStream(5000);
    }

    int pushed() const { return m_pushed; }

private:
    std::unique_ptr<Pipeline> m_pipeline;
    GstAppSrc *m_src = nullptr;
    GstVideoInfo m_info;
    int m_pushed = 0;
};

// Counts the ticks of a sink's frame-rate meter (its timer events) and keeps what the meter read
// before each one, that is the result of the tick before.
class MeterTicks : public QObject
{
public:
    explicit MeterTicks(CGstVideoSurfaceSink &sink)
        : m_sink(sink)
    {
        sink.installEventFilter(this);
    }

    int count() const { return m_readings.size(); }
    // What the meter read before tick number first (counting from 0) and each later one: the
    // results of tick first - 1 up to the last but one; the last one's is measuredFrameRate().
    QList<int> readingsFrom(int first) const { return m_readings.mid(first); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_sink && event->type() == QEvent::Timer)
            m_readings.append(m_sink.measuredFrameRate());
        return false;
    }

private:
    CGstVideoSurfaceSink &m_sink;
    QList<int> m_readings;
};

// Pushes frames one at a time, each shown before the next is pushed, so none overtakes another.
bool pushEachShown(FeedPipeline &feed, RecordingSurface &surface, int count, guint8 luma = 128)
{
    for (int i = 0; i < count; ++i) {
        const int shown = surface.presents;
        feed.push(1, luma);
        if (!GvTest::waitUntil([&] { return surface.presents == shown + 1; }, 5000))
            return false;
    }
    return true;
}

// Presentation time of a frame the sink presented.
GstClockTime presentedTime(const QVideoFrame &frame)
{
    const auto *buffer = dynamic_cast<CGstSampleBuffer *>(frame.buffer());
    GstBuffer *gstBuffer = buffer && buffer->sample() ? gst_sample_get_buffer(buffer->sample()) : nullptr;
    return gstBuffer ? GST_BUFFER_PTS(gstBuffer) : GST_CLOCK_TIME_NONE;
}

// Waits for a condition set by GStreamer's threads while the GUI thread runs no events, as a
// stalled GUI thread would.
bool waitWithoutEvents(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.hasExpired(timeoutMs))
            return false;
        QThread::msleep(5);
    }
    return true;
}

// One RGB frame of the same test picture converted by GStreamer itself.
QImage referenceImage(int width, int height)
{
    const QByteArray launch = QStringLiteral(
                                  "videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,format=I420,width=%1,height=%2,"
                                  "colorimetry=bt601 ! videoconvert chroma-resampler=nearest dither=none ! "
                                  "video/x-raw,format=RGB ! appsink name=sink")
                                  .arg(width)
                                  .arg(height)
                                  .toUtf8();
    Pipeline pipeline(launch.constData());
    if (!pipeline.play())
        return {};
    GstSample *sample = gst_app_sink_try_pull_sample(pipeline.appSink(), 5 * GST_SECOND);
    if (!sample)
        return {};
    GstVideoInfo info;
    QImage image;
    GstMapInfo map;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
        && gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
        image = QImage(map.data, width, height, GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), QImage::Format_RGB888).copy();
        gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
    }
    gst_sample_unref(sample);
    return image;
}

// Fills a Qt-allocated planar 4:2:0 frame with one colour.
QVideoFrame uniformFrame(int width, int height, int y, int u, int v)
{
    const int chroma = ((width + 1) / 2) * ((height + 1) / 2);
    QVideoFrame frame(width * height + 2 * chroma, QSize(width, height), width, QVideoFrame::Format_YUV420P);
    frame.map(QAbstractVideoBuffer::WriteOnly);
    std::memset(frame.bits(), y, size_t(width * height));
    std::memset(frame.bits() + width * height, u, size_t(chroma));
    std::memset(frame.bits() + width * height + chroma, v, size_t(chroma));
    frame.unmap();
    return frame;
}

} // namespace

class TestGstVideoSurfaceSink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        int argc = 0;
        CGstMultimediaLibrary::initialize(&argc, nullptr);
        for (const char *factory : {"videotestsrc", "videoconvert", "appsink", "appsrc"})
            QVERIFY2(gst_element_factory_find(factory) != nullptr, factory);
    }

    void attachConfiguresTheElement_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::newRow("live video, no clock") << false;
        QTest::newRow("player, clock") << true;
    }

    void attachConfiguresTheElement()
    {
        QFETCH(bool, sync);
        Pipeline pipeline("videotestsrc ! appsink name=sink");
        CGstVideoSurfaceSink sink;
        sink.setSyncToClock(sync);
        sink.setAppSinkElement(pipeline.appSink());
        // Only the next attach picks up a changed flag.
        sink.setSyncToClock(!sync);

        gboolean elementSync = !sync, lastSample = TRUE, drop = FALSE;
        guint maxBuffers = 0;
        GstCaps *caps = nullptr;
        g_object_get(pipeline.appSink(), "sync", &elementSync, "enable-last-sample", &lastSample, "max-buffers",
                     &maxBuffers, "drop", &drop, "caps", &caps, nullptr);
        QCOMPARE(bool(elementSync), sync);
        QCOMPARE(bool(lastSample), false);
        QCOMPARE(maxBuffers, 8u);
        QCOMPARE(bool(drop), true);
        QVERIFY(caps);
        GstCaps *expected = gst_caps_from_string("video/x-raw,format=I420");
        QVERIFY(gst_caps_is_equal(caps, expected));
        gst_caps_unref(expected);
        gst_caps_unref(caps);

        sink.setAppSinkElement(pipeline.appSink());
        g_object_get(pipeline.appSink(), "sync", &elementSync, nullptr);
        QCOMPARE(bool(elementSync), !sync);
    }

    // Frames travel only as queued calls: nothing reaches the surface until the GUI thread runs its
    // event loop, and then everything happens on the GUI thread. Of the frames that arrived in the
    // meantime only the newest is shown; the others are released at once.
    void framesReachTheSurfaceThroughQueuedCallsOnly()
    {
        const int freedBefore = g_buffersFreed;
        FeedPipeline feed(320, 240);
        RecordingSurface surface;
        CGstVideoSurfaceSink sink;
        sink.setVideoSurface(&surface);
        sink.setAppSinkElement(feed.pipeline().appSink());
        QSignalSpy sizeChanged(&sink, &CGstVideoSurfaceSink::frameSizeChanged);
        QVERIFY(feed.pipeline().play());
        feed.push(6);
        QVERIFY(feed.finish());
        QCOMPARE(surface.presents, 0);
        QCOMPARE(sizeChanged.count(), 0);
        QCOMPARE(g_buffersFreed - freedBefore, 5);

        QVERIFY(GvTest::waitUntil([&] { return surface.presents == 1 && surface.stops > 0; }, 5000));
        QVERIFY(!surface.wrongThread);
        QCOMPARE(presentedTime(surface.lastFrame), GstClockTime(5 * GST_SECOND / 30));
        QCOMPARE(sizeChanged.count(), 1);
        QCOMPARE(surface.starts, 1);
        QCOMPARE(surface.lastStartFormat.frameSize(), QSize(320, 240));
        QCOMPARE(surface.lastStartFormat.pixelFormat(), QVideoFrame::Format_YUV420P);
        QCOMPARE(surface.lastStartFormat.handleType(), QAbstractVideoBuffer::NoHandle);
        QCOMPARE(surface.lastStartFormat.yCbCrColorSpace(), QVideoSurfaceFormat::YCbCr_BT601);
        QCOMPARE(surface.lastFrame.pixelFormat(), QVideoFrame::Format_YUV420P);
        QCOMPARE(surface.lastFrame.size(), QSize(320, 240));
        // End of stream reset the sink.
        QVERIFY(!surface.isActive());
        QVERIFY(!sink.frameSize().isValid());
        QSignalSpy failed(&sink, &CGstVideoSurfaceSink::imageCaptureFailed);
        sink.captureImage();
        QCOMPARE(failed.count(), 1);
    }

    // A still from the last frame equals GStreamer's own conversion of the same picture, also where
    // GStreamer pads the rows (642 wide: luma rows of 644 bytes, chroma rows of 324) and for odd sizes.
    void stillCaptureMatchesGStreamersConversion_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("642x480 padded strides") << 642 << 480;
        QTest::newRow("641x481 odd width and height") << 641 << 481;
        QTest::newRow("1366x768") << 1366 << 768;
        QTest::newRow("17x9 tiny odd") << 17 << 9;
        QTest::newRow("320x240 unpadded") << 320 << 240;
    }

    void stillCaptureMatchesGStreamersConversion()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const QImage reference = referenceImage(width, height);
        QCOMPARE(reference.size(), QSize(width, height));

        const QByteArray launch = QStringLiteral("videotestsrc pattern=smpte ! video/x-raw,format=I420,width=%1,"
                                                 "height=%2,colorimetry=bt601 ! appsink name=sink")
                                      .arg(width)
                                      .arg(height)
                                      .toUtf8();
        Pipeline pipeline(launch.constData());
        RecordingSurface surface;
        surface.mapFrames = true;
        CGstVideoSurfaceSink sink;
        sink.setVideoSurface(&surface);
        sink.setAppSinkElement(pipeline.appSink());
        QVERIFY(pipeline.play());
        QVERIFY(GvTest::waitUntil([&] { return surface.presents >= 3; }, 5000));
        pipeline.stop();
        QCoreApplication::processEvents();
        QCOMPARE(surface.mapFailures, 0);

        // The surface sees GStreamer's plane layout, not one Qt would guess from the luma stride.
        GstVideoInfo info;
        gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, guint(width), guint(height));
        QVideoFrame shown(surface.lastFrame);
        QVERIFY(shown.map(QAbstractVideoBuffer::ReadOnly));
        QCOMPARE(shown.planeCount(), 3);
        for (int plane = 0; plane < 3; ++plane) {
            QCOMPARE(shown.bytesPerLine(plane), GST_VIDEO_INFO_PLANE_STRIDE(&info, plane));
            QCOMPARE(qint64(shown.bits(plane) - shown.bits(0)), qint64(GST_VIDEO_INFO_PLANE_OFFSET(&info, plane)));
        }
        shown.unmap();

        QSignalSpy captured(&sink, &CGstVideoSurfaceSink::imageCaptured);
        sink.captureImage();
        QCOMPARE(captured.count(), 1);
        const QImage still = captured.first().first().value<QImage>();
        QCOMPARE(still.size(), QSize(width, height));
        QCOMPARE(still.format(), QImage::Format_RGB888);

        // Chroma is shared by 2x2 pixels and GStreamer resamples it its own way, so pixels next to a
        // colour edge may differ; a skewed row or plane would spoil far more than those. The
        // pattern's bottom-right quarter is random noise and differs from frame to frame.
        int mismatched = 0;
        int compared = 0;
        qint64 total = 0;
        for (int y = 0; y < height; ++y) {
            const uchar *a = still.constScanLine(y);
            const uchar *b = reference.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                if (4 * x >= 3 * width - 8 && 4 * y >= 3 * height - 8)
                    continue;
                ++compared;
                int worst = 0;
                for (int c = 0; c < 3; ++c)
                    worst = qMax(worst, qAbs(int(a[3 * x + c]) - int(b[3 * x + c])));
                total += worst;
                if (worst > 12)
                    ++mismatched;
            }
        }
        const double share = double(mismatched) / compared;
        const double mean = double(total) / compared;
        QVERIFY2(share < 0.005 && mean < 4, qPrintable(QStringLiteral("%1% differ, mean %2").arg(share * 100).arg(mean)));
    }

    void conversion_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("u");
        QTest::addColumn<int>("v");
        QTest::addColumn<QColor>("rgb");
        QTest::newRow("black") << 16 << 128 << 128 << QColor(0, 0, 0);
        QTest::newRow("white") << 235 << 128 << 128 << QColor(255, 255, 255);
        QTest::newRow("red clamped high") << 255 << 128 << 255 << QColor(255, 175, 255);
        QTest::newRow("below black clamped to zero") << 0 << 128 << 128 << QColor(0, 0, 0);
        QTest::newRow("negative red, blue") << 16 << 255 << 0 << QColor(0, 54, 255);
        QTest::newRow("mid grey") << 126 << 128 << 128 << QColor(128, 128, 128);
    }

    void conversion()
    {
        QFETCH(int, y);
        QFETCH(int, u);
        QFETCH(int, v);
        QFETCH(QColor, rgb);
        CGstVideoSurfaceSink sink;
        for (const QSize &size : {QSize(4, 2), QSize(6, 4)}) {
            QVideoFrame frame = uniformFrame(size.width(), size.height(), y, u, v);
            QImage image;
            QVERIFY(sink.imageFromVideoFrame(frame, image));
            QCOMPARE(image.size(), size);
            QCOMPARE(image.format(), QImage::Format_RGB888);
            QCOMPARE(image.pixelColor(0, 0), rgb);
            QCOMPARE(image.pixelColor(size.width() - 1, size.height() - 1), rgb);
        }
    }

    void conversionRefusesWhatItCannotRead_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QVideoFrame::PixelFormat>("format");
        QTest::newRow("not planar 4:2:0") << 4 << 4 << QVideoFrame::Format_RGB32;
        // Qt sizes the chroma planes of an odd-height frame one row short.
        QTest::newRow("Qt-allocated odd height") << 4 << 3 << QVideoFrame::Format_YUV420P;
    }

    void conversionRefusesWhatItCannotRead()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QVideoFrame::PixelFormat, format);
        QVideoFrame frame(width * height * 4, QSize(width, height), width, format);
        if (format == QVideoFrame::Format_YUV420P)
            frame = QVideoFrame(width * height + 2 * (width / 2) * (height / 2), QSize(width, height), width, format);
        CGstVideoSurfaceSink sink;
        QImage image(1, 1, QImage::Format_RGB888);
        QVERIFY(!sink.imageFromVideoFrame(frame, image));
        QCOMPARE(image.size(), QSize(1, 1));
    }

    void captureWithoutFrameFails()
    {
        CGstVideoSurfaceSink sink;
        QSignalSpy failed(&sink, &CGstVideoSurfaceSink::imageCaptureFailed);
        QSignalSpy captured(&sink, &CGstVideoSurfaceSink::imageCaptured);
        sink.captureImage();
        sink.cancelImageCapture();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(captured.count(), 0);
    }

    // The last frame is handed out for captures elsewhere: it is announced once it is held, stays
    // the picture it was when taken, and converts on another thread as the sink converts it.
    void lastFrameForCapturesElsewhere()
    {
        FeedPipeline feed(160, 120);
        RecordingSurface surface;
        CGstVideoSurfaceSink sink;
        sink.setVideoSurface(&surface);
        sink.setAppSinkElement(feed.pipeline().appSink());
        QSignalSpy presented(&sink, &CGstVideoSurfaceSink::framePresented);
        QVERIFY(!sink.hasFrame());
        QVERIFY(!sink.lastFrame().isValid());
        QVERIFY(feed.pipeline().play());
        QVERIFY(pushEachShown(feed, surface, 3, 60));
        QCOMPARE(presented.count(), 3);
        QVERIFY(sink.hasFrame());
        QVideoFrame taken = sink.lastFrame();
        QCOMPARE(presentedTime(taken), presentedTime(surface.lastFrame));

        QVERIFY(pushEachShown(feed, surface, 2, 200));
        QCOMPARE(presented.count(), 5);
        QImage elsewhere;
        bool converted = false;
        std::thread([&] { converted = CGstVideoSurfaceSink::convertFrameToImage(taken, elsewhere); }).join();
        QVERIFY(converted);
        QCOMPARE(elsewhere.size(), QSize(160, 120));
        // Luma 60 with neutral chroma: the picture of the moment it was taken, not the newest one.
        QCOMPARE(qRed(elsewhere.pixel(10, 10)), (298 * (60 - 16) + 128) >> 8);
        QImage here;
        QVideoFrame again = taken;
        QVERIFY(sink.imageFromVideoFrame(again, here));
        QCOMPARE(here, elsewhere);

        sink.reset();
        QVERIFY(!sink.hasFrame());
        sink.setVideoSurface(nullptr);
        feed.push(2);
        QVERIFY(feed.finish());
        QCoreApplication::processEvents();
        QCOMPARE(presented.count(), 5);
    }

    // Without a surface every sample is released at once; no format is taken and no still exists.
    void framesWithoutSurfaceAreReleased()
    {
        const int freedBefore = g_buffersFreed;
        FeedPipeline feed;
        CGstVideoSurfaceSink sink;
        sink.setAppSinkElement(feed.pipeline().appSink());
        QSignalSpy sizeChanged(&sink, &CGstVideoSurfaceSink::frameSizeChanged);
        QVERIFY(feed.pipeline().play());
        feed.push(5);
        QVERIFY(feed.finish());
        feed.release();
        // Released, not kept: each within the wait, whenever the GUI thread gets to it.
        QTRY_COMPARE_WITH_TIMEOUT(g_buffersFreed - freedBefore, 5, 5000);
        QCOMPARE(sizeChanged.count(), 0);
        QCOMPARE(sink.measuredFrameRate(), 0);
        QVERIFY(!sink.frameSize().isValid());
    }

    // The newest frame still waiting when the pipeline is torn down is presented afterwards, and
    // every buffer is freed once the frames are gone.
    void pipelineTornDownWithFramesInFlight()
    {
        const int freedBefore = g_buffersFreed;
        auto surface = std::make_unique<RecordingSurface>();
        auto sink = std::make_unique<CGstVideoSurfaceSink>();
        sink->setVideoSurface(surface.get());
        {
            FeedPipeline feed;
            sink->setAppSinkElement(feed.pipeline().appSink());
            QVERIFY(feed.pipeline().play());
            feed.push(5);
            QVERIFY(feed.finish());
            sink->setAppSinkElement(nullptr);
            feed.release();
        }
        QCOMPARE(surface->presents, 0);
        QVERIFY(GvTest::waitUntil([&] { return surface->presents == 1; }, 5000));
        QCOMPARE(presentedTime(surface->lastFrame), GstClockTime(4 * GST_SECOND / 30));
        QVERIFY(!surface->wrongThread);
        surface.reset();
        sink.reset();
        QTRY_COMPARE_WITH_TIMEOUT(g_buffersFreed - freedBefore, 5, 5000);
    }

    // While the GUI thread stalls, at most one frame waits for it: the others are released as newer
    // ones arrive, and when the GUI thread runs again it shows the newest frame, not a burst.
    void stalledGuiThreadKeepsOnlyTheNewestFrame()
    {
        FeedPipeline feed(320, 240);
        RecordingSurface surface;
        CGstVideoSurfaceSink sink;
        sink.setVideoSurface(&surface);
        sink.setAppSinkElement(feed.pipeline().appSink());
        QVERIFY(feed.pipeline().play());
        QVERIFY(pushEachShown(feed, surface, 1));

        const int freedBefore = g_buffersFreed;
        feed.push(30);
        QVERIFY2(waitWithoutEvents([&] { return g_buffersFreed - freedBefore >= 29; }, 5000),
                 qPrintable(QStringLiteral("%1 frames held").arg(30 - (g_buffersFreed - freedBefore))));
        QCOMPARE(surface.presents, 1);

        QCoreApplication::processEvents();
        QCOMPARE(surface.presents, 2);
        QCOMPARE(presentedTime(surface.lastFrame), GstClockTime(30 * GST_SECOND / 30));
        // Afterwards frames flow as before.
        QVERIFY(pushEachShown(feed, surface, 2));
        feed.pipeline().stop();
        QCoreApplication::processEvents();
    }

    // A sink deleted while its queued calls still carry samples releases them.
    void sinkDeletedWithSamplesInFlight()
    {
        const int freedBefore = g_buffersFreed;
        RecordingSurface surface;
        {
            FeedPipeline feed;
            CGstVideoSurfaceSink sink;
            sink.setVideoSurface(&surface);
            sink.setAppSinkElement(feed.pipeline().appSink());
            QVERIFY(feed.pipeline().play());
            feed.push(4);
            QVERIFY(feed.finish());
            feed.pipeline().stop();
        }
        QCoreApplication::processEvents();
        QCOMPARE(surface.presents, 0);
        QCOMPARE(g_buffersFreed - freedBefore, 4);
    }

    // Surfaces come and go, are stopped by others and deleted while live frames arrive.
    void surfaceAbsentReplacedStoppedOrDeletedWhileFramesArrive()
    {
        Pipeline pipeline("videotestsrc is-live=true ! video/x-raw,format=I420,width=160,height=120,framerate=60/1 ! "
                          "appsink name=sink");
        CGstVideoSurfaceSink sink;
        RecordingSurface a;
        RecordingSurface b;
        sink.setAppSinkElement(pipeline.appSink());
        QVERIFY(pipeline.play());
        for (int round = 0; round < 12; ++round) {
            switch (round % 4) {
            case 0:
                sink.setVideoSurface(&a);
                break;
            case 1:
                a.stop();
                break;
            case 2:
                sink.setVideoSurface(nullptr);
                break;
            case 3: {
                auto *doomed = new RecordingSurface;
                sink.setVideoSurface(doomed);
                QTest::qWait(30);
                delete doomed;
                sink.setVideoSurface(&b);
                break;
            }
            }
            QTest::qWait(30);
        }
        QVERIFY(GvTest::waitUntil([&] { return b.presents > 0; }, 3000));
        QVERIFY(b.isActive());
        pipeline.stop();
        QCoreApplication::processEvents();
        QVERIFY(a.presents > 0);
        QVERIFY(!a.wrongThread && !b.wrongThread);
        sink.setVideoSurface(nullptr);
        QVERIFY(!b.isActive());
    }

    void surfaceChangesStartAndStopAsExpected()
    {
        FeedPipeline feed;
        RecordingSurface first;
        RecordingSurface second;
        CGstVideoSurfaceSink sink;
        // Without a known format a new surface is not started.
        sink.setVideoSurface(&first);
        QCOMPARE(first.starts, 0);
        sink.setAppSinkElement(feed.pipeline().appSink());
        QVERIFY(feed.pipeline().play());
        QVERIFY(pushEachShown(feed, first, 2));
        QCOMPARE(first.starts, 1);

        // The same surface again: started again, not stopped.
        sink.setVideoSurface(&first);
        QCOMPARE(first.starts, 2);
        QCOMPARE(first.stops, 0);

        sink.setVideoSurface(&second);
        QCOMPARE(first.stops, 1);
        QCOMPARE(second.starts, 1);
        QCOMPARE(second.lastStartFormat.frameSize(), QSize(64, 48));
        feed.push(1);
        QVERIFY(GvTest::waitUntil([&] { return second.presents == 1; }, 5000));
        QCOMPARE(first.presents, 2);
        feed.pipeline().stop();
        QCoreApplication::processEvents();
    }

    void disabledOutputDropsFramesAndKeepsTheSurface()
    {
        FeedPipeline feed;
        RecordingSurface surface;
        CGstVideoSurfaceSink sink;
        MeterTicks ticks(sink);
        sink.setVideoSurface(&surface);
        sink.setAppSinkElement(feed.pipeline().appSink());
        QSignalSpy enabledChanged(&sink, &CGstVideoSurfaceSink::videoOutputEnabledChanged);
        QVERIFY(feed.pipeline().play());
        QVERIFY(pushEachShown(feed, surface, 3, 16));
        // From the next tick on, the meter's periods hold none of the presented frames.
        const int afterPresents = ticks.count() + 1;
        QVERIFY(GvTest::waitUntil([&] { return ticks.count() >= afterPresents; }, 10000));

        sink.setVideoOutputEnabled(true);
        QCOMPARE(enabledChanged.count(), 0);
        sink.setVideoOutputEnabled(false);
        QCOMPARE(enabledChanged.count(), 1);
        QVERIFY(!sink.videoOutputEnabled());
        QVERIFY(surface.isActive());
        const int stops = surface.stops;

        // Each dropped frame's buffer is freed as the sink drops it, but for the last one, which
        // the appsink keeps until the next: 29 freed means the 30th was handed over as well.
        const int freedBefore = g_buffersFreed;
        const int firstTick = ticks.count();
        feed.push(30, 235);
        QVERIFY2(GvTest::waitUntil([&] { return g_buffersFreed - freedBefore >= 29; }, 10000),
                 qPrintable(QString::number(g_buffersFreed - freedBefore)));
        // Every tick since the output was disabled, up to one after the last drop, read 0.
        const int lastTick = ticks.count() + 1;
        QVERIFY(GvTest::waitUntil([&] { return ticks.count() >= lastTick; }, 10000));
        for (int reading : ticks.readingsFrom(firstTick + 1))
            QCOMPARE(reading, 0);
        QCOMPARE(sink.measuredFrameRate(), 0);
        QCOMPARE(surface.presents, 3);
        QCOMPARE(surface.stops, stops);
        // The still is the frame from before: black, not the dropped white frames.
        QSignalSpy captured(&sink, &CGstVideoSurfaceSink::imageCaptured);
        sink.captureImage();
        QCOMPARE(captured.count(), 1);
        QCOMPARE(captured.first().first().value<QImage>().pixelColor(5, 5), QColor(0, 0, 0));

        const int starts = surface.starts;
        sink.setVideoOutputEnabled(true);
        QCOMPARE(enabledChanged.count(), 2);
        QCOMPARE(surface.starts, starts + 1);
        QCOMPARE(surface.lastStartFormat.frameSize(), QSize(64, 48));
        QVERIFY(pushEachShown(feed, surface, 2, 235));
        feed.pipeline().stop();
        QCoreApplication::processEvents();
    }

    void frameRateMeterAndReset()
    {
        Pipeline pipeline("videotestsrc is-live=true ! video/x-raw,format=I420,width=64,height=48,framerate=25/1 ! "
                          "appsink name=sink");
        RecordingSurface surface;
        CGstVideoSurfaceSink sink;
        sink.setVideoSurface(&surface);
        sink.setAppSinkElement(pipeline.appSink());
        QVERIFY(pipeline.play());
        QVERIFY(GvTest::waitUntil([&] { return sink.measuredFrameRate() >= 15; }, 4000));
        QVERIFY2(sink.measuredFrameRate() <= 35, qPrintable(QString::number(sink.measuredFrameRate())));
        QCOMPARE(sink.frameSize(), QSize(64, 48));
        pipeline.stop();
        QCoreApplication::processEvents();

        sink.reset();
        QVERIFY(!surface.isActive());
        QVERIFY(!sink.frameSize().isValid());
        QCOMPARE(sink.measuredFrameRate(), 0);
        QVERIFY(sink.videoOutputEnabled());
        QSignalSpy failed(&sink, &CGstVideoSurfaceSink::imageCaptureFailed);
        sink.captureImage();
        QCOMPARE(failed.count(), 1);
    }

    void sampleBufferMapsReadOnlyOnce()
    {
        GstBuffer *buffer = gst_buffer_new_allocate(nullptr, 64, nullptr);
        gst_buffer_memset(buffer, 0, 7, 64);
        GstSample *sample = gst_sample_new(buffer, nullptr, nullptr, nullptr);
        gst_buffer_unref(buffer);
        CGstSampleBuffer sampleBuffer(sample, 8);
        int bytes = 0;
        int bytesPerLine = 0;
        QCOMPARE(sampleBuffer.map(QAbstractVideoBuffer::WriteOnly, &bytes, &bytesPerLine), nullptr);
        QCOMPARE(sampleBuffer.mapMode(), QAbstractVideoBuffer::NotMapped);
        uchar *data = sampleBuffer.map(QAbstractVideoBuffer::ReadOnly, &bytes, &bytesPerLine);
        QVERIFY(data);
        QCOMPARE(data[63], uchar(7));
        QCOMPARE(bytes, 64);
        QCOMPARE(bytesPerLine, 8);
        QCOMPARE(sampleBuffer.mapMode(), QAbstractVideoBuffer::ReadOnly);
        QCOMPARE(sampleBuffer.map(QAbstractVideoBuffer::ReadOnly, nullptr, nullptr), nullptr);
        sampleBuffer.unmap();
        sampleBuffer.unmap();
        QCOMPARE(sampleBuffer.mapMode(), QAbstractVideoBuffer::NotMapped);
        QVERIFY(sampleBuffer.map(QAbstractVideoBuffer::ReadOnly, nullptr, nullptr));
    }

    // A buffer too small for its stream's layout is refused instead of letting readers overrun it.
    void sampleBufferRefusesShortBuffers()
    {
        GstBuffer *buffer = gst_buffer_new_allocate(nullptr, 100, nullptr);
        GstSample *sample = gst_sample_new(buffer, nullptr, nullptr, nullptr);
        gst_buffer_unref(buffer);
        CGstSampleBuffer::PlaneLayout layout;
        layout.planeCount = 3;
        layout.offset[1] = 64;
        layout.offset[2] = 80;
        layout.stride[0] = 8;
        layout.stride[1] = layout.stride[2] = 4;
        layout.rows[0] = 8;
        layout.rows[1] = layout.rows[2] = 6;
        QVideoFrame frame(new CGstSampleBuffer(sample, layout), QSize(8, 8), QVideoFrame::Format_YUV420P);
        QVERIFY(!frame.map(QAbstractVideoBuffer::ReadOnly));
        CGstVideoSurfaceSink sink;
        QImage image;
        QVERIFY(!sink.imageFromVideoFrame(frame, image));
    }

    void videoSurfaceIsAWritableProperty()
    {
        CGstVideoSurfaceSink sink;
        RecordingSurface surface;
        QVERIFY(sink.setProperty("videoSurface", QVariant::fromValue<QAbstractVideoSurface *>(&surface)));
        QCOMPARE(sink.videoSurface(), &surface);
        QCOMPARE(sink.property("videoSurface").value<QAbstractVideoSurface *>(), &surface);
    }
};

QTEST_MAIN(TestGstVideoSurfaceSink)
#include "tst_gstvideosurfacesink.moc"
