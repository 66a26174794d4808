/*
 * Runs small videotestsrc pipelines into an appsink to check how CAbstractAppSink attaches its
 * callbacks, moves them between elements and detaches them, and how the library wrapper ranks the
 * software H.264 decoder. CountingAppSink counts what reaches the callbacks on the streaming
 * thread, and the tests read the counters after the stream has ended. Where no callbacks should be
 * left, pullAll fetches the samples by hand instead, which shows that they stayed in the element.
 * The rank tests change the registry of the whole process, so their order matters.
 */
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "abstractappsink.h"
#include "gstmultimedialibrary.h"
#include "testsupport.h"
#include "videotestsupport.h"

#include <QTest>
#include <QThread>

#include <atomic>

using Ryn::GStreamer::CAbstractAppSink;
using Ryn::GStreamer::CGstMultimediaLibrary;

namespace {

// Counts callbacks; keeps end of stream as the base does.
class CountingAppSink : public CAbstractAppSink
{
public:
    using CAbstractAppSink::CAbstractAppSink;

    // The preroll sample is not pulled here. The same buffer comes again as the first sample, so 5
    // buffers give 1 preroll and 5 samples.
    GstFlowReturn newPreroll() override
    {
        ++prerolls;
        return GST_FLOW_OK;
    }
    GstFlowReturn newSample() override
    {
        // thread() is the thread this object lives in, here the one running the test.
        if (QThread::currentThread() == thread())
            onGuiThread = true;
        // The pulled sample belongs to the caller and must be released. Left unpulled, it would
        // stay queued in the element.
        if (GstSample *sample = gst_app_sink_pull_sample(appSinkElement()))
            gst_sample_unref(sample);
        ++samples;
        return result;
    }

    // The counters are atomic because the streaming thread writes them while the test thread may
    // read them.
    std::atomic<int> prerolls{0};
    std::atomic<int> samples{0};
    std::atomic<bool> onGuiThread{false};
    // Not atomic, so a test sets it before the pipeline plays.
    GstFlowReturn result = GST_FLOW_OK;
};

int featureRank(const char *name)
{
    // The lookup returns a reference of its own, released below. Ranks are unsigned, so -1 can
    // stand for a feature that is not there.
    GstPluginFeature *feature = gst_registry_lookup_feature(gst_registry_get(), name);
    if (!feature)
        return -1;
    const int rank = static_cast<int>(gst_plugin_feature_get_rank(feature));
    gst_object_unref(feature);
    return rank;
}

// Pulls samples until the end of the stream.
int pullAll(GstAppSink *sink)
{
    int count = 0;
    // A null sample means end of stream or 5 seconds without one, so a stalled stream ends the
    // loop with a count that is too low.
    while (GstSample *sample = gst_app_sink_try_pull_sample(sink, 5 * GST_SECOND)) {
        gst_sample_unref(sample);
        ++count;
    }
    return count;
}

} // namespace

class TestAbstractAppSink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        int argc = 0;
        QVERIFY(CGstMultimediaLibrary::initialize(&argc, nullptr));
        // finalize must leave GStreamer itself running: it cannot be used again after gst_deinit,
        // and the later tests build pipelines.
        CGstMultimediaLibrary::finalize();
        QVERIFY(gst_is_initialized());
    }

    void callbacksRunOnStreamingThread()
    {
        // Every sink outlives its pipeline: the pipeline stops (its streaming thread ends) before the
        // sink its callbacks point to goes.
        CountingAppSink sink;
        GvVideoTest::Pipeline pipeline("videotestsrc num-buffers=5 ! video/x-raw,width=32,height=24 ! appsink name=sink");
        QVERIFY2(pipeline.isValid(), qPrintable(pipeline.errorText()));
        QCOMPARE(sink.appSinkElement(), nullptr);
        sink.setAppSinkElement(pipeline.appSink());
        QCOMPARE(sink.appSinkElement(), pipeline.appSink());
        QVERIFY(pipeline.play());
        // The base ignores end of stream; the stream simply ends.
        QVERIFY2(pipeline.waitForEndOfStream(5000), qPrintable(pipeline.errorText()));
        // Callbacks run inside the streaming thread's own delivery, so at end of stream the counts
        // are final.
        QCOMPARE(sink.samples.load(), 5);
        QCOMPARE(sink.prerolls.load(), 1);
        QVERIFY(!sink.onGuiThread);
    }

    void attachingTwiceKeepsOneCallbackSet()
    {
        CountingAppSink sink;
        GvVideoTest::Pipeline pipeline("videotestsrc num-buffers=4 ! video/x-raw,width=32,height=24 ! appsink name=sink");
        sink.setAppSinkElement(pipeline.appSink());
        // If both attachments were live, the 4 buffers would count as 8.
        sink.setAppSinkElement(pipeline.appSink());
        QVERIFY(pipeline.play());
        QVERIFY(pipeline.waitForEndOfStream(5000));
        QCOMPARE(sink.samples.load(), 4);
    }

    void detachingClearsTheElementsCallbacks()
    {
        CountingAppSink detached;
        // Detaching with nothing attached has to be harmless.
        detached.setAppSinkElement(nullptr);
        QCOMPARE(detached.appSinkElement(), nullptr);

        CountingAppSink first;
        CountingAppSink second;
        GvVideoTest::Pipeline pipeline("videotestsrc num-buffers=3 ! video/x-raw,width=32,height=24 ! appsink name=sink");
        first.setAppSinkElement(pipeline.appSink());
        // The second sink takes the element over from the first and then lets go of it, so neither
        // may receive anything afterwards.
        second.setAppSinkElement(pipeline.appSink());
        second.setAppSinkElement(nullptr);
        QCOMPARE(second.appSinkElement(), nullptr);
        QVERIFY(pipeline.play());
        // Without callbacks the samples wait in the element for someone to pull them.
        QCOMPARE(pullAll(pipeline.appSink()), 3);
        QCOMPARE(first.samples.load() + second.samples.load(), 0);
    }

    void switchingElementsDetachesThePreviousOne()
    {
        CountingAppSink sink;
        GvVideoTest::Pipeline a("videotestsrc num-buffers=3 ! video/x-raw,width=32,height=24 ! appsink name=sink");
        GvVideoTest::Pipeline b("videotestsrc num-buffers=2 ! video/x-raw,width=32,height=24 ! appsink name=sink");
        sink.setAppSinkElement(a.appSink());
        sink.setAppSinkElement(b.appSink());
        QVERIFY(a.play());
        // All 3 samples can still be pulled from the first element, which shows that its callbacks
        // are gone and not merely ignored.
        QCOMPARE(pullAll(a.appSink()), 3);
        QCOMPARE(sink.samples.load(), 0);
        QVERIFY(b.play());
        QVERIFY(b.waitForEndOfStream(5000));
        QCOMPARE(sink.samples.load(), 2);
    }

    void flowResultGoesBackToTheElement()
    {
        CountingAppSink sink;
        GvVideoTest::Pipeline pipeline("videotestsrc num-buffers=10 ! video/x-raw,width=32,height=24 ! appsink name=sink");
        sink.result = GST_FLOW_ERROR;
        sink.setAppSinkElement(pipeline.appSink());
        QVERIFY(pipeline.play());
        // The error returned for the first sample stops the source, so the stream never reaches
        // its regular end and the other 9 buffers are not delivered.
        QVERIFY(!pipeline.waitForEndOfStream(5000));
        QCOMPARE(sink.samples.load(), 1);
    }

    void softwareDecodingRank_data()
    {
        QTest::addColumn<bool>("always");
        QTest::addColumn<int>("rank");
        // GStreamer's primary rank is 256 and automatic selection tries higher ranks first, so 512
        // puts the software decoder ahead and 128 behind.
        QTest::newRow("preferred over primary hardware") << true << 512;
        QTest::newRow("fallback below primary hardware") << false << 128;
    }

    void softwareDecodingRank()
    {
        QFETCH(bool, always);
        QFETCH(int, rank);
        // The decoder comes from a separate plugin that a machine may lack.
        if (featureRank("avdec_h264") < 0)
            QSKIP("avdec_h264 is not installed");
        CGstMultimediaLibrary::setAlwaysUseSoftwareDecoding(always);
        QCOMPARE(featureRank("avdec_h264"), rank);
    }

    // Runs last: it removes the decoder from this process's registry.
    void softwareDecodingWithoutDecoderDoesNothing()
    {
        GvTest::LogCapture log;
        if (GstPluginFeature *feature = gst_registry_lookup_feature(gst_registry_get(), "avdec_h264")) {
            // The registry drops its own reference here. The one from the lookup is still ours to
            // release.
            gst_registry_remove_feature(gst_registry_get(), feature);
            gst_object_unref(feature);
        }
        QCOMPARE(featureRank("avdec_h264"), -1);
        CGstMultimediaLibrary::setAlwaysUseSoftwareDecoding(true);
        CGstMultimediaLibrary::setAlwaysUseSoftwareDecoding(false);
        QCOMPARE(featureRank("avdec_h264"), -1);
        // Both calls must also stay silent, since a missing decoder is no reason for a log
        // message.
        QCOMPARE(log.count(), 0);
    }
};

// A core application is enough, as no window is shown.
QTEST_GUILESS_MAIN(TestAbstractAppSink)
#include "tst_abstractappsink.moc"
