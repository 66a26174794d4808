#include <gst/gst.h>
#include <gst/player/player.h>

#include "gstmultimedialibrary.h"
#include "gstvideosurfacesink.h"
#include "testsupport.h"
#include "videorenderer.h"
#include "videotestsupport.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using Ryn::GStreamer::CGstMultimediaLibrary;
using Ryn::GStreamer::CGstVideoSurfaceSink;
using Ryn::GStreamer::CVideoRenderer;

namespace {

QStringList g_warnings;

void collectWarning(const gchar *, GLogLevelFlags, const gchar *message, gpointer)
{
    g_warnings << QString::fromUtf8(message);
}

// Criticals of any domain, from any thread (the player's and the streaming threads log them).
QMutex g_criticalsMutex;
QStringList g_criticals;

void collectCritical(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer)
{
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
        QMutexLocker locker(&g_criticalsMutex);
        g_criticals << QStringLiteral("%1: %2").arg(QString::fromUtf8(domain ? domain : ""), QString::fromUtf8(message));
    }
}

// A clip of frames 96x64 at 30 per second, recorded into path; false with the reason in error.
bool recordClip(const QString &path, int frames, QString *error)
{
    const QByteArray record = QStringLiteral("videotestsrc num-buffers=%2 ! video/x-raw,format=I420,width=96,"
                                             "height=64,framerate=30/1 ! x264enc ! mp4mux ! filesink location=%1")
                                  .arg(path)
                                  .arg(frames)
                                  .toUtf8();
    GvVideoTest::Pipeline recorder(record.constData());
    const bool recorded = recorder.play() && recorder.waitForEndOfStream(10000);
    *error = recorder.errorText();
    return recorded;
}

// Takes the player's pipeline down on this thread: the player stops on its own thread, after
// gst_player_stop has returned, and may not have when the last reference goes, so no streaming
// thread may still call into a sink deleted afterwards.
GstStateChangeReturn stopPlayer(GstPlayer *player)
{
    gst_player_stop(player);
    GstElement *pipeline = gst_player_get_pipeline(player);
    const GstStateChangeReturn stopped = gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    g_object_unref(player);
    return stopped;
}

// A recorded clip played as the media view plays it: the player's playbin renders through the
// renderer's appsink into the surface sink.
struct ClipPlayer
{
    GvVideoTest::RecordingSurface surface;
    CGstVideoSurfaceSink *sink = new CGstVideoSurfaceSink;
    CVideoRenderer *renderer = new CVideoRenderer;
    GstPlayer *player = nullptr;

    explicit ClipPlayer(const QString &path)
    {
        sink->setSyncToClock(true);
        sink->setAppSinkElement(GST_APP_SINK(renderer->videoSink()));
        sink->setVideoSurface(&surface);
        player = gst_player_new(renderer->renderer(), nullptr);
        gst_player_set_uri(player, QUrl::fromLocalFile(path).toEncoded().constData());
    }

    // The player first, then the renderer, the queued frames, and the sink last.
    GstStateChangeReturn stop()
    {
        const GstStateChangeReturn stopped = stopPlayer(player);
        delete renderer;
        QCoreApplication::processEvents();
        delete sink;
        return stopped;
    }
};

} // namespace

class TestVideoRenderer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        int argc = 0;
        CGstMultimediaLibrary::initialize(&argc, nullptr);
    }

    void typeIsRegisteredOnceAndEachRendererHasItsOwnSink()
    {
        CVideoRenderer first;
        CVideoRenderer second;
        GstPlayerVideoRenderer *a = first.renderer();
        GstPlayerVideoRenderer *b = second.renderer();
        QVERIFY(a && b && a != b);
        QCOMPARE(G_OBJECT_TYPE(a), G_OBJECT_TYPE(b));
        QCOMPARE(g_type_from_name("GstPlayerQtVideoRenderer"), CVideoRenderer::rendererType());
        QVERIFY(g_type_is_a(CVideoRenderer::rendererType(), GST_TYPE_PLAYER_VIDEO_RENDERER));

        QVERIFY(first.videoSink() && second.videoSink());
        QVERIFY(first.videoSink() != second.videoSink());
        QCOMPARE(QByteArray(GST_OBJECT_NAME(gst_element_get_factory(first.videoSink()))), QByteArray("appsink"));

        // The interface hands out the owner's sink without a new reference.
        const int references = GST_OBJECT_REFCOUNT_VALUE(first.videoSink());
        GstElement *sink = GST_PLAYER_VIDEO_RENDERER_GET_INTERFACE(a)->create_video_sink(a, nullptr);
        QCOMPARE(sink, first.videoSink());
        QCOMPARE(int(GST_OBJECT_REFCOUNT_VALUE(first.videoSink())), references);
        g_object_unref(a);
        g_object_unref(b);
    }

    void rendererPropertyNamesTheOwner()
    {
        CVideoRenderer renderer;
        GstPlayerVideoRenderer *object = renderer.renderer();
        gpointer owner = nullptr;
        g_object_get(object, "renderer", &owner, nullptr);
        QCOMPARE(owner, static_cast<gpointer>(&renderer));
        GParamSpec *spec = g_object_class_find_property(G_OBJECT_GET_CLASS(object), "renderer");
        QVERIFY(spec);
        QCOMPARE(int(spec->flags), 227);
        QCOMPARE(QByteArray(g_param_spec_get_nick(spec)), QByteArray("Qt Renderer"));
        g_object_unref(object);
    }

    void unknownPropertyIdWarnsAndChangesNothing()
    {
        CVideoRenderer renderer;
        GstPlayerVideoRenderer *object = renderer.renderer();
        GObjectClass *klass = G_OBJECT_GET_CLASS(object);
        GParamSpec *spec = g_object_class_find_property(klass, "renderer");
        g_warnings.clear();
        const GLogFunc previous = g_log_set_default_handler(&collectWarning, nullptr);
        GValue value = G_VALUE_INIT;
        g_value_init(&value, G_TYPE_POINTER);
        g_value_set_pointer(&value, &value);
        klass->set_property(G_OBJECT(object), 2, &value, spec);
        klass->get_property(G_OBJECT(object), 2, &value, spec);
        g_log_set_default_handler(previous, nullptr);
        QCOMPARE(g_warnings.size(), 2);
        QVERIFY2(g_warnings.first().contains(QLatin1String("invalid property id 2")), qPrintable(g_warnings.first()));
        QCOMPARE(g_value_get_pointer(&value), static_cast<gpointer>(&value));
        gpointer owner = nullptr;
        g_object_get(object, "renderer", &owner, nullptr);
        QCOMPARE(owner, static_cast<gpointer>(&renderer));
        g_object_unref(object);
    }

    // The player's playbin renders a recorded clip through the renderer's appsink into the sink.
    void playerRendersIntoTheSurfaceSink()
    {
        for (const char *factory : {"x264enc", "mp4mux", "avdec_h264"}) {
            if (!gst_element_factory_find(factory))
                QSKIP("an H.264 encoder, muxer or decoder is missing");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.mp4"));
        QString error;
        QVERIFY2(recordClip(path, 15, &error), qPrintable(error));

        ClipPlayer clip(path);
        gst_player_play(clip.player);
        const bool presented = GvTest::waitUntil([&] { return clip.surface.presents >= 5; }, 10000);
        QCOMPARE(clip.stop(), GST_STATE_CHANGE_SUCCESS);
        QVERIFY(presented);
        QCOMPARE(clip.surface.lastStartFormat.frameSize(), QSize(96, 64));
        QVERIFY(!clip.surface.wrongThread);
    }

    // Playing, seeking while playing and while paused, as the media view does, logs no critical:
    // the frame the sink keeps on screen must not hold the sample appsink re-uses.
    void playAndSeekLogNoCritical()
    {
        for (const char *factory : {"x264enc", "mp4mux", "avdec_h264"}) {
            if (!gst_element_factory_find(factory))
                QSKIP("an H.264 encoder, muxer or decoder is missing");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.mp4"));
        QString error;
        QVERIFY2(recordClip(path, 90, &error), qPrintable(error));

        g_criticals.clear();
        const GLogFunc previous = g_log_set_default_handler(&collectCritical, nullptr);
        ClipPlayer clip(path);
        GvVideoTest::RecordingSurface &surface = clip.surface;
        GstPlayer *player = clip.player;
        gst_player_play(player);
        bool presented = GvTest::waitUntil([&] { return surface.presents >= 3; }, 10000);
        // Playing, a seek is done when a frame of the new place is shown; paused, when the player
        // reports the new place.
        const auto seekAndWait = [&](double seconds, bool playing) {
            const int before = surface.presents;
            const GstClockTime target = GstClockTime(seconds * GST_SECOND);
            gst_player_seek(player, target);
            return GvTest::waitUntil(
                [&] {
                    if (playing)
                        return surface.presents > before;
                    const GstClockTime position = gst_player_get_position(player);
                    return GST_CLOCK_TIME_IS_VALID(position)
                           && qAbs(qint64(position) - qint64(target)) < qint64(100 * GST_MSECOND);
                },
                10000);
        };
        presented = presented && seekAndWait(2.0, true) && seekAndWait(0.5, true);
        gst_player_pause(player);
        presented = presented && seekAndWait(1.5, false) && seekAndWait(0.2, false);
        gst_player_play(player);
        presented = presented && seekAndWait(1.0, true);
        const GstStateChangeReturn stopped = clip.stop();
        g_log_set_default_handler(previous, nullptr);
        QCOMPARE(stopped, GST_STATE_CHANGE_SUCCESS);
        QVERIFY(presented);
        QMutexLocker locker(&g_criticalsMutex);
        QVERIFY2(g_criticals.isEmpty(), qPrintable(g_criticals.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestVideoRenderer)
#include "tst_videorenderer.moc"
