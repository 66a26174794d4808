/*
 * Checks the free functions that turn raw zoom and focus readings into zoom factors, percentages
 * and distance ranges, and percentages back into raw positions, against literal expected values.
 * Zoom comes in two variants with their own tables, and a yqa column in the data picks the
 * function under test. Where a test has a data slot, that slot fills rows first and the test then
 * runs once per row. The tests share no state, so they may run in any order or alone.
 */
#include "families/vro/cameratables.h"

#include <QtTest>

using namespace Ryn::SystemControl;

// Qt Test pairs a slot ending in _data with the slot of the same stem by name, so renaming one
// without the other leaves the test without its rows.
class TestCameraTables : public QObject
{
    Q_OBJECT

private slots:
    void zoomFactor_data();
    void zoomFactor();
    void rawZoomPosition_data();
    void rawZoomPosition();
    void percentComesBackAsSent_data();
    void percentComesBackAsSent();
    void distanceTables();
    void distanceRanges_data();
    void distanceRanges();
    void equallyNearNeighbours();
};

void TestCameraTables::zoomFactor_data()
{
    QTest::addColumn<bool>("yqa");
    QTest::addColumn<int>("raw");
    QTest::addColumn<float>("factor");

    QTest::newRow("YQB 0") << false << 0 << 1.0f;
    QTest::newRow("YQB 5793") << false << 5793 << 2.0f;
    QTest::newRow("YQB 16384") << false << 16384 << 30.0f;
    // A reading between two rows is interpolated: 16000 lies 71 above the row for factor 22, and
    // the next row is 87 above that one.
    QTest::newRow("YQB 16000") << false << 16000 << 22.0f + 71.0f / 87.0f;
    // Without the cap the fraction could carry a reading close to the next row's factor, which may
    // be far away; here it stops at 60 + 0.9.
    QTest::newRow("YQB 27000: fraction capped at 0.9") << false << 27000 << 60.9f;
    QTest::newRow("YQB 24576") << false << 24576 << 60.0f;
    QTest::newRow("YQB 31424") << false << 31424 << 360.0f;
    QTest::newRow("YQB above the table") << false << 65535 << 360.0f;
    QTest::newRow("YQA 5793") << true << 5793 << 2.0f + 50.0f / 2433.0f;
    QTest::newRow("YQA 16384") << true << 16384 << 36.0f;
    QTest::newRow("YQA 31424") << true << 31424 << 432.0f;
    // One raw unit below the last row still gives 396 + 0.9, not nearly 432, so the factor jumps
    // at the end of the table.
    QTest::newRow("YQA 31423") << true << 31423 << 396.9f;
}

void TestCameraTables::zoomFactor()
{
    QFETCH(bool, yqa);
    QFETCH(int, raw);
    QFETCH(float, factor);
    const float actual = yqa ? zoomFactorYQA(quint16(raw)) : zoomFactorYQB(quint16(raw));
    // The tolerance absorbs float rounding, which near 400 is about 0.00003, and the message shows
    // the actual factor on failure.
    QVERIFY2(qAbs(actual - factor) < 1e-4f, qPrintable(QString::number(actual)));
}

void TestCameraTables::rawZoomPosition_data()
{
    QTest::addColumn<bool>("yqa");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("digital");
    QTest::addColumn<int>("raw");

    QTest::newRow("YQB 0% digital") << false << 0 << true << 0;
    QTest::newRow("YQB 100% digital") << false << 100 << true << 31424;
    QTest::newRow("YQB 100% optical") << false << 100 << false << 16384;
    // Half of 16384 is 8192, yet 5793 is expected although the row 9768 is nearer, so rounding to
    // the nearest row would fail here.
    QTest::newRow("YQB 50% optical") << false << 50 << false << 5793;
    QTest::newRow("YQB 60% optical") << false << 60 << false << 9768;
    QTest::newRow("YQB 50% digital") << false << 50 << true << 15712;
    // 60% of 31424 is about 18854, which comes down to the row at 16384.
    QTest::newRow("YQB 60% digital") << false << 60 << true << 16384;
    QTest::newRow("YQA 0% digital") << true << 0 << true << 0;
    QTest::newRow("YQA 100% digital") << true << 100 << true << 31424;
    QTest::newRow("YQA 100% optical") << true << 100 << false << 16384;
    QTest::newRow("YQA 50% optical") << true << 50 << false << 8176;
    QTest::newRow("above 100% stays optical without digital zoom") << false << 255 << false << 16384;
    QTest::newRow("negative is 0") << true << -5 << true << 0;
}

void TestCameraTables::rawZoomPosition()
{
    QFETCH(bool, yqa);
    QFETCH(int, percent);
    QFETCH(bool, digital);
    const quint16 raw = yqa ? rawZoomPositionYQA(percent, digital) : rawZoomPositionYQB(percent, digital);
    // QTEST needs the same type as the column, hence the cast to int.
    QTEST(int(raw), "raw");
}

void TestCameraTables::percentComesBackAsSent_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<bool>("digital");
    QTest::addColumn<int>("percent");
    QTest::newRow("full optical range is 100 without digital zoom") << 16384 << false << 100;
    QTest::newRow("full digital range") << 31424 << true << 100;
    QTest::newRow("half the digital range") << 15712 << true << 50;
    // The stored setting decides the scale: 16384 is 100% of the optical range but 16384 / 31424,
    // about 52%, of the digital one.
    QTest::newRow("end of optical range with digital zoom") << 16384 << true << 52;
    QTest::newRow("zero") << 0 << false << 0;
    QTest::newRow("beyond the optical range is capped") << 31424 << false << 100;
}

void TestCameraTables::percentComesBackAsSent()
{
    QFETCH(int, raw);
    QFETCH(bool, digital);
    QTEST(int(zoomPercentFromRaw(quint16(raw), digital)), "percent");
    // A table row driven to by a percentage maps back to the same row.
    for (int p : {0, 100}) {
        // Only the two ends survive the round trip exactly. A request for 50 without digital zoom
        // goes to 5793, about 35% of 16384.
        const quint16 driven = rawZoomPositionYQB(p, digital);
        QCOMPARE(int(zoomPercentFromRaw(driven, digital)), p);
    }
}

void TestCameraTables::distanceTables()
{
    for (int step = 0; step <= 32; ++step) {
        const RawValuePair *table = cameraDistanceTable(quint16(step));
        // Tables exist for step 1 and the even steps 2 to 30; steps 0, 31, 32 and the other odd
        // ones must give null.
        const bool expected = step == 1 || (step >= 2 && step <= 30 && step % 2 == 0);
        QCOMPARE(table != nullptr, expected);
        if (!table)
            continue;
        // The tables found share both end rows and the value 62 before the last one; raw falls
        // from 61440 to 4096, where 65535 stands for infinity.
        QCOMPARE(table[0].raw, quint16(61440));
        QCOMPARE(table[12].raw, quint16(4096));
        QCOMPARE(table[11].value, quint16(62));
        QCOMPARE(table[12].value, quint16(65535));
    }
    QCOMPARE(cameraDistanceTable(30)[2].raw, quint16(17480));
    QCOMPARE(cameraDistanceTable(4)[8].raw, quint16(11605));
    QCOMPARE(cameraDistanceTable(26)[3].raw, quint16(8412));
}

void TestCameraTables::distanceRanges_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("focus");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");

    QTest::newRow("step 30, nearest row 2") << 16384 << 17480 << true << 5.0 << 10.0;
    // The upper bound 62 is the value of row 11, the last finite one.
    QTest::newRow("step 30, focus 7000") << 16384 << 7000 << true << 53.0 << 62.0;
    // Valid with 0 to 0 differs from the invalid results below, which carry the same zeros, so
    // callers must look at valid first.
    QTest::newRow("step 30, closest focus: valid 0 to 0") << 16384 << 61440 << true << 0.0 << 0.0;
    QTest::newRow("nearest row is infinity") << 16384 << 4096 << false << 0.0 << 0.0;
    QTest::newRow("step 1") << 0 << 30000 << true << 3.0 << 5.0;
    // Odd steps above 1 have no table, so a factor of 3 has to move to an even step before the
    // lookup.
    QTest::newRow("factor 3 made even") << 8291 << 12000 << true << 15.0 << 20.0;
    // One unit past the optical end at 16384 is already enough to give no distance.
    QTest::newRow("digital zoom range") << 16385 << 17480 << false << 0.0 << 0.0;
    QTest::newRow("far digital zoom") << 31424 << 20000 << false << 0.0 << 0.0;
}

void TestCameraTables::distanceRanges()
{
    QFETCH(int, zoom);
    QFETCH(int, focus);
    const CameraDistanceRange range = cameraDistanceRanges(quint16(zoom), quint16(focus));
    QTEST(range.valid, "valid");
    QTEST(range.lower, "lower");
    QTEST(range.upper, "upper");
}

void TestCameraTables::equallyNearNeighbours()
{
    // Nearest row 2 (raw 500); rows 1 and 3 lie 100 away each: the pair is theirs.
    const RawValuePair table[] = {{900, 0}, {600, 3}, {500, 5}, {400, 10}, {100, 65535}};
    // The second argument is the row count. With a tie on both sides, the range spans 3 to 10
    // instead of stopping at the nearest row's own 5.
    const CameraDistanceRange range = lookupDistanceRange(table, 5, 500);
    QVERIFY(range.valid);
    QCOMPARE(range.lower, 3.0);
    QCOMPARE(range.upper, 10.0);

    // A farther row lying within the nearest row's gap replaces the adjacent neighbour.
    const RawValuePair folded[] = {{900, 0}, {600, 3}, {500, 5}, {700, 10}, {492, 15}, {100, 65535}};
    // From 510, row 2 is 10 away, row 4 is 18 and row 3 is 190, so the range runs from 5 to 15 and
    // not to row 3's 10.
    const CameraDistanceRange foldedRange = lookupDistanceRange(folded, 6, 510);
    QVERIFY(foldedRange.valid);
    QCOMPARE(foldedRange.lower, 5.0);
    QCOMPARE(foldedRange.upper, 15.0);
}

// The guiless main creates no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCameraTables)
#include "tst_cameratables.moc"
