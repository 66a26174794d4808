/*
 * Feeds a time stamp rebaser with made-up stamps 1/30 s apart and checks which buffers it keeps
 * and which stamps it gives them. The helpers turn a frame number into a stream time, pass it to
 * rebase() by reference and return the verdict along with the rewritten stamps. Each test builds
 * its own rebaser, because the zero point, the last stamps and the pause state carry over from one
 * call to the next.
 */
#include "gstreamer/timestamprebaser.h"

#include <QtTest>

using Ryn::GStreamer::CTimeStampRebaser;

namespace {
// Integer division gives 33333333 ns, so 30 frames are 999999990 ns and not a full second.
// Expected values are therefore multiples of kFrame, which keeps the exact comparisons valid.
constexpr GstClockTime kFrame = GST_SECOND / 30;
constexpr GstClockTime kStart = 5000 * GST_SECOND; // the stream's clock does not start at 0

struct Result
{
    bool kept;
    GstClockTime pts;
    GstClockTime dts;
};

// The result starts out holding the input stamps, as rebase() overwrites them through its
// references.
Result feed(CTimeStampRebaser& rebaser, GstClockTime pts, GstClockTime dts)
{
    Result result{false, pts, dts};
    result.kept = rebaser.rebase(result.pts, result.dts);
    return result;
}

Result feedFrame(CTimeStampRebaser& rebaser, int frame)
{
    const GstClockTime time = kStart + GstClockTime(frame) * kFrame;
    return feed(rebaser, time, time);
}
} // namespace

class TestTimeStampRebaser : public QObject
{
    Q_OBJECT

private slots:
    void startsAtZero()
    {
        CTimeStampRebaser rebaser;
        const Result first = feedFrame(rebaser, 0);
        QVERIFY(first.kept);
        QCOMPARE(first.pts, GstClockTime(0));
        QCOMPARE(first.dts, GstClockTime(0));
        const Result second = feedFrame(rebaser, 1);
        QVERIFY(second.kept);
        QCOMPARE(second.dts, kFrame);
    }

    // A pause of 10 s leaves no hole: the first buffer after it follows the first paused one.
    void pauseLeavesNoGap()
    {
        CTimeStampRebaser rebaser;
        for (int frame = 0; frame <= 30; ++frame)
            QVERIFY(feedFrame(rebaser, frame).kept);
        // Frame 30 is the last one kept, and with frame 0 at zero it was written as 30 * kFrame.
        const GstClockTime lastWritten = 30 * kFrame;

        rebaser.pause();
        for (int frame = 31; frame <= 330; ++frame)
            QVERIFY(!feedFrame(rebaser, frame).kept);
        rebaser.resume();

        const Result next = feedFrame(rebaser, 331);
        QVERIFY(next.kept);
        // Frame 31 was the first one dropped and would have been written at 31 * kFrame. Frame 331
        // takes the place after it, 32 * kFrame, so 299 frames are cut out of the time line.
        QCOMPARE(next.dts, lastWritten + 2 * kFrame);
        QCOMPARE(next.pts, lastWritten + 2 * kFrame);
        const Result after = feedFrame(rebaser, 332);
        QVERIFY(after.kept);
        // The same shift of 299 frames applies from here on: 332 becomes 33.
        QCOMPARE(after.dts, lastWritten + 3 * kFrame);
    }

    // Resuming after a pause in which nothing arrived keeps the stamps increasing.
    void resumeWithoutPausedBuffers()
    {
        CTimeStampRebaser rebaser;
        for (int frame = 0; frame < 10; ++frame)
            QVERIFY(feedFrame(rebaser, frame).kept);
        rebaser.pause();
        rebaser.resume();
        const Result next = feedFrame(rebaser, 100);
        QVERIFY(next.kept);
        // No paused buffer marks where the gap began, so the test asks only for a stamp after
        // frame 9, the last one written.
        QVERIFY(next.dts > 9 * kFrame);
    }

    void repeatedStampsAreDropped_data()
    {
        QTest::addColumn<GstClockTime>("pts");
        QTest::addColumn<GstClockTime>("dts");
        QTest::addColumn<bool>("kept");
        // After frames with pts=dts=0 and pts=dts=frame.
        QTest::newRow("same decode time") << GstClockTime(kStart + 3 * kFrame) << GstClockTime(kStart + kFrame) << false;
        // The decode time moves on here, but a repeated presentation time alone is enough for a
        // drop.
        QTest::newRow("same presentation time") << GstClockTime(kStart + kFrame) << GstClockTime(kStart + 2 * kFrame) << false;
        // GstClockTime is unsigned: one frame less than the zero point would wrap to a huge stamp
        // if it were subtracted.
        QTest::newRow("before the first buffer") << GstClockTime(kStart - kFrame) << GstClockTime(kStart - kFrame) << false;
        QTest::newRow("next frame") << GstClockTime(kStart + 2 * kFrame) << GstClockTime(kStart + 2 * kFrame) << true;
    }

    void repeatedStampsAreDropped()
    {
        QFETCH(GstClockTime, pts);
        QFETCH(GstClockTime, dts);
        QFETCH(bool, kept);
        CTimeStampRebaser rebaser;
        QVERIFY(feedFrame(rebaser, 0).kept);
        QVERIFY(feedFrame(rebaser, 1).kept);
        QCOMPARE(feed(rebaser, pts, dts).kept, kept);
        // A dropped buffer does not disturb the next one.
        QVERIFY(feedFrame(rebaser, 5).kept);
    }

    void missingStampsAreFilled_data()
    {
        QTest::addColumn<bool>("presentationMissing");
        QTest::newRow("no presentation times") << true;
        QTest::newRow("no decode times") << false;
    }

    void missingStampsAreFilled()
    {
        QFETCH(bool, presentationMissing);
        CTimeStampRebaser rebaser;
        for (int frame = 0; frame < 3; ++frame) {
            const GstClockTime time = kStart + GstClockTime(frame) * kFrame;
            // The stamp that is there stands in for the missing one, so both come out equal.
            const Result result = presentationMissing ? feed(rebaser, GST_CLOCK_TIME_NONE, time)
                                                      : feed(rebaser, time, GST_CLOCK_TIME_NONE);
            QVERIFY(result.kept);
            QCOMPARE(result.pts, GstClockTime(frame) * kFrame);
            QCOMPARE(result.dts, GstClockTime(frame) * kFrame);
        }
    }

    // Parts of an access unit may come without any time; such a part cannot start a recording.
    void untimedBufferDoesNotStartTheTimeLine()
    {
        CTimeStampRebaser rebaser;
        QVERIFY(!feed(rebaser, GST_CLOCK_TIME_NONE, GST_CLOCK_TIME_NONE).kept);
        // The rejected buffer has not set the zero point, so this one still maps to 0.
        const Result first = feed(rebaser, kStart, GST_CLOCK_TIME_NONE);
        QVERIFY(first.kept);
        QCOMPARE(first.pts, GstClockTime(0));
        QCOMPARE(first.dts, GstClockTime(0));
        QVERIFY(!feed(rebaser, GST_CLOCK_TIME_NONE, GST_CLOCK_TIME_NONE).kept);
        QVERIFY(feed(rebaser, kStart + kFrame, GST_CLOCK_TIME_NONE).kept);
    }

    void buffersAreRewrittenInPlace()
    {
        CTimeStampRebaser rebaser;
        GstBuffer* buffer = gst_buffer_new();
        // The presentation time is one frame after the decode time, yet both are expected to
        // become 0 in the first buffer.
        GST_BUFFER_PTS(buffer) = kStart + kFrame;
        GST_BUFFER_DTS(buffer) = kStart;
        QVERIFY(rebaser.rebase(buffer));
        QCOMPARE(GST_BUFFER_PTS(buffer), GstClockTime(0));
        QCOMPARE(GST_BUFFER_DTS(buffer), GstClockTime(0));
        // rebase() leaves the caller's reference alone, so the test gives it up itself.
        gst_buffer_unref(buffer);
    }
};

QTEST_GUILESS_MAIN(TestTimeStampRebaser)
#include "tst_timestamprebaser.moc"
