/*
 * Starts an RTSP test server, pulls its stream through a pipeline ending in an appsink, and hands
 * that appsink to a sink that presents frames to a recording surface. The test runs once over UDP
 * and once over interleaved TCP, then checks presentation, thread, size, rate and a captured
 * still. The server has to be up before the pipeline plays.
 */
#include <gst/gst.h>

#include "gstmultimedialibrary.h"
#include "gstvideosurfacesink.h"
#include "rtsptestserver.h"
#include "testsupport.h"
#include "videotestsupport.h"

#include <QSignalSpy>
#include <QTest>

using Gv::Simulators::RtspTestServer;
using GvVideoTest::Pipeline;
using GvVideoTest::RecordingSurface;
using Ryn::GStreamer::CGstMultimediaLibrary;
using Ryn::GStreamer::CGstVideoSurfaceSink;

// Live H.264 from the RTSP test server, decoded, reaches the surface through the sink.
class TestRtspStreamSink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        int argc = 0;
        CGstMultimediaLibrary::initialize(&argc, nullptr);
        for (const char *factory : {"rtspsrc", "rtph264depay", "h264parse", "avdec_h264", "x264enc"})
            QVERIFY2(gst_element_factory_find(factory) != nullptr, factory);
    }

    void liveStreamReachesTheSurface_data()
    {
        QTest::addColumn<bool>("tcpOnly");
        QTest::newRow("udp") << false;
        QTest::newRow("tcp interleaved") << true;
    }

    void liveStreamReachesTheSurface()
    {
        QFETCH(bool, tcpOnly);
        RtspTestServer::Options options;
        // 322 is not a multiple of 4, so in GStreamer's default I420 layout a luma row takes 324
        // bytes, and code taking the width for the stride would skew the picture.
        options.width = 322;
        options.height = 240;
        options.tcpOnly = tcpOnly;
        RtspTestServer server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        // protocols allows a single transport, so the udp row cannot pass by falling back to TCP.
        const QByteArray launch = QStringLiteral("rtspsrc location=%1 latency=0 protocols=%2 ! rtph264depay ! h264parse ! "
                                                 "avdec_h264 ! videoconvert ! appsink name=sink")
                                      .arg(server.url(), tcpOnly ? QStringLiteral("tcp") : QStringLiteral("udp"))
                                      .toUtf8();
        Pipeline pipeline(launch.constData());
        QVERIFY2(pipeline.isValid(), qPrintable(pipeline.errorText()));
        RecordingSurface surface;
        surface.mapFrames = true;
        // Declared after the pipeline and the surface, so it is destroyed before both, also when a
        // failed check returns early.
        CGstVideoSurfaceSink sink;
        sink.setVideoSurface(&surface);
        sink.setAppSinkElement(pipeline.appSink());
        QSignalSpy sizeChanged(&sink, &CGstVideoSurfaceSink::frameSizeChanged);
        QVERIFY(pipeline.play());
        QVERIFY2(GvTest::waitUntil([&] { return surface.presents >= 20; }, 15000), qPrintable(QString::number(surface.presents)));
        QVERIFY(!surface.wrongThread);
        QCOMPARE(surface.mapFailures, 0);
        QCOMPARE(sink.frameSize(), QSize(322, 240));
        QVERIFY(sizeChanged.count() >= 1);
        QVERIFY2(GvTest::waitUntil([&] { return sink.measuredFrameRate() >= 15; }, 4000),
                 qPrintable(QString::number(sink.measuredFrameRate())));

        QSignalSpy captured(&sink, &CGstVideoSurfaceSink::imageCaptured);
        sink.captureImage();
        // Nothing waits in between, so the signal has to be emitted before captureImage() returns.
        QCOMPARE(captured.count(), 1);
        const QImage still = captured.first().first().value<QImage>();
        QCOMPARE(still.size(), QSize(322, 240));
        // The test picture's colour bars: light grey at the left, blue at the right of the top row.
        const QColor left = still.pixelColor(10, 20);
        const QColor right = still.pixelColor(312, 20);
        // Bounds rather than exact colours, because H.264 is lossy.
        QVERIFY2(left.red() > 150 && qAbs(left.red() - left.blue()) < 30, qPrintable(left.name()));
        QVERIFY2(right.blue() > 150 && right.red() < 80 && right.green() < 80, qPrintable(right.name()));

        // The NULL state ends streaming before the sink lets go of the appsink; calls still queued
        // are then delivered while sink and surface exist.
        pipeline.stop();
        sink.setAppSinkElement(nullptr);
        QCoreApplication::processEvents();
        server.stop();
    }
};

QTEST_MAIN(TestRtspStreamSink)
#include "tst_rtspstreamsink.moc"
