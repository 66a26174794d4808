/*
 * Tests the sink that passes stream samples to a buffer processor: how it recognises a key frame,
 * when it starts passing buffers on, which caps it remembers, and how processors are swapped while
 * samples arrive. No pipeline runs; samples are built in memory and handed straight to
 * asyncNewSample. The key-frame verdict goes in as an argument, so the distribution cases can use
 * readable text as data, and only keyFrameTest depends on real NAL bytes.
 */
#include "gstreamer/gstbufferdistributionsink.h"

#include <QSignalSpy>
#include <QtTest>

#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <thread>

using Ryn::GStreamer::CGstBufferDistributionSink;
using Ryn::GStreamer::IGstBufferProcessor;

namespace {

// NAL units with a four-byte start code; the header byte carries the type.
QByteArray nal(int type, int payload = 3)
{
    // The length is needed because the text begins with a zero byte; without it the array would be
    // empty.
    QByteArray unit("\x00\x00\x00\x01", 4);
    // The type sits in the low five bits: 7 gives 0x67, 8 gives 0x68 and 5 gives 0x65.
    unit.append(char(0x60 | type));
    unit.append(QByteArray(payload, '\x11'));
    return unit;
}

bool isKeyFrame(const QByteArray& data)
{
    return CGstBufferDistributionSink::isKeyFrame(reinterpret_cast<const quint8*>(data.constData()), data.size());
}

GstSample* makeSample(const QByteArray& data, const char* caps = "video/x-h264, stream-format=(string)byte-stream")
{
    // Copies the bytes, so the sample outlives the array it was made from.
    GstBuffer* buffer = gst_buffer_new_memdup(data.constData(), gsize(data.size()));
    GstCaps* sampleCaps = gst_caps_from_string(caps);
    GstSample* sample = gst_sample_new(buffer, sampleCaps, nullptr, nullptr);
    // The sample holds its own references to buffer and caps. The caller owns the returned sample.
    gst_buffer_unref(buffer);
    gst_caps_unref(sampleCaps);
    return sample;
}

// Keeps a copy of the buffers it is given, in order of arrival.
class RecordingProcessor : public IGstBufferProcessor
{
public:
    void processBuffer(GstBuffer* buffer) override
    {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            received << QByteArray(reinterpret_cast<const char*>(map.data), int(map.size));
            gst_buffer_unmap(buffer, &map);
        }
        // The processor owns the reference it is handed and gives it back even if mapping failed.
        gst_buffer_unref(buffer);
    }
    QList<QByteArray> received;
};

} // namespace

class TestGstBufferDistributionSink : public QObject
{
    Q_OBJECT

    // Delivers a sample the way the streaming thread would, with the key-frame check result.
    static void deliver(CGstBufferDistributionSink& sink, const QByteArray& data, bool checked,
                        const char* caps = "video/x-h264, stream-format=(string)byte-stream")
    {
        // The sample's reference goes to the sink, so it is not released here.
        sink.asyncNewSample(makeSample(data, caps), checked);
    }

private slots:
    // QtTest runs this before the other slots, so GStreamer is ready when the first sample is
    // built.
    void initTestCase() { gst_init(nullptr, nullptr); }

    void keyFrameTest_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("keyFrame");
        // A key frame needs types 7, 8 and 5 in one buffer, in whatever order; the rows below drop
        // or replace one of them.
        QTest::newRow("sps pps idr") << nal(7) + nal(8) + nal(5) << true;
        QTest::newRow("idr pps sps") << nal(5) + nal(8) + nal(7) << true;
        QTest::newRow("with delimiter and sei") << nal(9, 1) + nal(6) + nal(7) + nal(8) + nal(5, 200) << true;
        // Three units of four plus one bytes make 15. They have no payload, so the last header is
        // the buffer's last byte and the scan must still read it.
        QTest::newRow("header bits ignored") << QByteArray("\x00\x00\x00\x01\x67\x00\x00\x00\x01\x68\x00\x00\x00\x01\x65", 15) << true;
        QTest::newRow("idr alone") << nal(5) << false;
        QTest::newRow("sps and pps alone") << nal(7) + nal(8) << false;
        QTest::newRow("non-idr slice") << nal(7) + nal(8) + nal(1) << false;
        // The same three types as a key frame, but only four-byte start codes count.
        QTest::newRow("three-byte start codes") << QByteArray("\x00\x00\x01\x67\x11\x00\x00\x01\x68\x11\x00\x00\x01\x65\x11", 15) << false;
        // No header byte follows the last start code, so the scan must stop there and not read
        // past the end.
        QTest::newRow("start code ends the buffer") << nal(7) + nal(8) + QByteArray("\x00\x00\x00\x01", 4) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void keyFrameTest()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, keyFrame);
        QCOMPARE(isKeyFrame(data), keyFrame);

        // The overload for samples must agree with the one for raw bytes. It only looks at the
        // sample, which is therefore released here.
        GstSample* sample = makeSample(data);
        QCOMPARE(CGstBufferDistributionSink::isKeyFrame(sample), keyFrame);
        gst_sample_unref(sample);
    }

    void distributesFromTheFirstKeyFrame()
    {
        CGstBufferDistributionSink sink;
        RecordingProcessor processor;
        // Expects seven signals: one before a processor is set, three with the first, one while
        // detached and two with the second.
        QSignalSpy received(&sink, &CGstBufferDistributionSink::sampleReceived);

        // Without a processor nothing is passed on.
        deliver(sink, nal(1), false);
        // The sink goes by the flag, not the bytes: "before" is dropped, "key" opens the flow, and
        // "after" passes although it is no key frame.
        sink.setBufferProcessor(&processor);
        deliver(sink, QByteArray("before"), false);
        deliver(sink, QByteArray("key"), true);
        deliver(sink, QByteArray("after"), false);
        QCOMPARE(processor.received, (QList<QByteArray>{"key", "after"}));

        // Detaching stops the flow even for a key frame, so the first processor stays at two
        // buffers.
        sink.setBufferProcessor(nullptr);
        deliver(sink, QByteArray("detached"), true);
        QCOMPARE(processor.received.size(), 2);

        // A new processor waits for a fresh key frame.
        RecordingProcessor next;
        sink.setBufferProcessor(&next);
        deliver(sink, QByteArray("not yet"), false);
        deliver(sink, QByteArray("key 2"), true);
        QCOMPARE(next.received, (QList<QByteArray>{"key 2"}));

        // Every sample is announced, passed on or not.
        QCOMPARE(received.count(), 7);
    }

    void capsOfTheFirstSampleAfterReset()
    {
        CGstBufferDistributionSink sink;
        QVERIFY(sink.sampleCaps().isEmpty());
        deliver(sink, nal(1), false, "video/x-h264, width=(int)320");
        deliver(sink, nal(1), false, "video/x-h264, width=(int)640");
        // The first caps stay although the second sample differs. The text has 28 characters, and
        // the 29th byte is its terminating zero.
        QCOMPARE(sink.sampleCaps(), QByteArray("video/x-h264, width=(int)320", 29));
        QVERIFY(sink.sampleCaps().endsWith('\0'));
        sink.reset();
        QVERIFY(sink.sampleCaps().isEmpty());
        deliver(sink, nal(1), false, "video/x-h264, width=(int)640");
        // Compared as C strings, so the terminating zero needs no counting here.
        QCOMPARE(sink.sampleCaps().constData(), "video/x-h264, width=(int)640");
    }

    // While nothing records no sample reaches the sink; the pipeline tells it the stream's caps.
    void streamCapsBeforeAnySample()
    {
        CGstBufferDistributionSink sink;
        GstCaps* first = gst_caps_from_string("video/x-h264, width=(int)320");
        GstCaps* second = gst_caps_from_string("video/x-h264, width=(int)640");
        // The first caps win, whether noted or brought by a sample: 320 holds against the noted
        // 640 and the sample's 1280.
        sink.noteStreamCaps(first);
        sink.noteStreamCaps(second);
        deliver(sink, nal(1), false, "video/x-h264, width=(int)1280");
        QCOMPARE(sink.sampleCaps(), QByteArray("video/x-h264, width=(int)320", 29));
        sink.reset();
        // Null caps leave the text empty and do not take the place of the first, so the next call
        // still sets 640.
        sink.noteStreamCaps(nullptr);
        QVERIFY(sink.sampleCaps().isEmpty());
        sink.noteStreamCaps(second);
        QCOMPARE(sink.sampleCaps().constData(), "video/x-h264, width=(int)640");
        // noteStreamCaps takes no reference over from the caller, so the test releases both caps
        // itself.
        gst_caps_unref(first);
        gst_caps_unref(second);
    }

    // Samples arrive on the streaming thread while the owner swaps processors: once
    // setBufferProcessor has returned, the processor it replaced gets no further call, so the
    // recorder may delete it at once.
    void noCallAfterTheProcessorIsReplaced()
    {
        // Counts calls that come after the owner has marked it as replaced. The members are atomic
        // because the streaming thread calls it while the test thread sets and reads them.
        struct Processor : IGstBufferProcessor
        {
            void processBuffer(GstBuffer* buffer) override
            {
                if (replaced)
                    ++late;
                ++calls;
                gst_buffer_unref(buffer);
            }
            std::atomic<bool> replaced{false};
            std::atomic<int> calls{0};
            std::atomic<int> late{0};
        };
        CGstBufferDistributionSink sink;
        Processor spare;
        std::atomic<bool> stop{false};
        const QByteArray keyFrame = nal(7) + nal(8) + nal(5);
        // Each sample is flagged as a key frame, so a newly set processor is called with the next
        // one and need not wait.
        std::thread streaming([&] {
            while (!stop)
                sink.asyncNewSample(makeSample(keyFrame), true);
        });
        int late = 0;
        for (int round = 0; round < 200; ++round) {
            auto processor = std::make_unique<Processor>();
            sink.setBufferProcessor(processor.get());
            // Makes sure the streaming thread is already delivering to this processor when it is
            // swapped out.
            while (processor->calls == 0)
                std::this_thread::yield();
            // Even rounds swap to the spare, odd rounds to none, so both ways of replacing are
            // exercised.
            sink.setBufferProcessor(round % 2 ? nullptr : &spare);
            // Set only after the swap has returned; a call during the swap is allowed and must not
            // count as late.
            processor->replaced = true;
            std::this_thread::yield();
            late += processor->late;
        }
        // The thread has to be joined before sink and spare go out of scope. The comparison waits
        // until then too, since a failing QCOMPARE returns at once and would destroy a running
        // std::thread, which ends the program.
        stop = true;
        streaming.join();
        sink.setBufferProcessor(nullptr);
        QCOMPARE(late, 0);
    }
};

QTEST_GUILESS_MAIN(TestGstBufferDistributionSink)
#include "tst_gstbufferdistributionsink.moc"
