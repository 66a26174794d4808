/*
 * Checks the arithmetic of paired benchmarks: the median, the alternation of which side runs
 * first, and the summary PairedFigure makes of the measured to bare ratios. The median and ratio
 * tests run once for each row of their _data function.
 */
#include "benchpairs.h"

#include <QtTest>

class TestBenchPairs : public QObject
{
    Q_OBJECT

private slots:
    void median_data();
    void median();
    void firstSideAlternates();
    void ratioIsTheMedianOfPerPairRatios_data();
    void ratioIsTheMedianOfPerPairRatios();
};

void TestBenchPairs::median_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("expected");
    // No values give 0 instead of reading outside the vector.
    QTest::newRow("none") << QVector<double>{} << 0.0;
    QTest::newRow("one") << QVector<double>{4} << 4.0;
    // Sorted this is 1, 5, 9. Taking the middle without sorting would give 1.
    QTest::newRow("odd, unsorted") << QVector<double>{9, 1, 5} << 5.0;
    // The mean of the middle two, not the upper one.
    QTest::newRow("even") << QVector<double>{1, 2, 10, 4} << 3.0;
    QTest::newRow("even, two") << QVector<double>{1, 2} << 1.5;
}

void TestBenchPairs::median()
{
    QFETCH(QVector<double>, values);
    QFETCH(double, expected);
    QCOMPARE(GvBench::median(values), expected);
}

void TestBenchPairs::firstSideAlternates()
{
    // With 0 pairs the loop would check nothing and the balance test would still pass.
    QVERIFY(GvBench::DefaultPairs >= 5);
    int measuredFirst = 0;
    for (int pair = 0; pair < GvBench::DefaultPairs; ++pair) {
        if (pair > 0)
            QVERIFY(GvBench::measuredFirst(pair) != GvBench::measuredFirst(pair - 1));
        // Twice this count minus the pairs is the lead of one side: 3 of 5 gives 6 - 5 = 1, and 2
        // of 5 gives -1.
        measuredFirst += GvBench::measuredFirst(pair) ? 1 : 0;
    }
    // Neither side goes first more than once more often than the other.
    QVERIFY(qAbs(2 * measuredFirst - GvBench::DefaultPairs) <= 1);
}

void TestBenchPairs::ratioIsTheMedianOfPerPairRatios_data()
{
    QTest::addColumn<QVector<double>>("measured");
    QTest::addColumn<QVector<double>>("bare");
    QTest::addColumn<int>("pairs");
    QTest::addColumn<QString>("text");
    // Ratios 3, 0.33, 1 and 100: median 2; the ratio of the medians would be 2.5 / 1.5.
    QTest::newRow("per pair") << QVector<double>{3, 1, 2, 100} << QVector<double>{1, 3, 2, 1} << 4
                              << QStringLiteral("2.00 [0.33-100.00]");
    // With a single ratio the median, lowest and highest figures coincide.
    QTest::newRow("one pair") << QVector<double>{1.5} << QVector<double>{1} << 1 << QStringLiteral("1.50 [1.50-1.50]");
    // A side without a figure, or a baseline of nothing, leaves its pair out.
    QTest::newRow("failed sides") << QVector<double>{-1, 2, 4} << QVector<double>{1, 0, 2} << 1
                                  << QStringLiteral("2.00 [2.00-2.00]");
    QTest::newRow("none") << QVector<double>{} << QVector<double>{} << 0 << QStringLiteral("(no data)");
}

void TestBenchPairs::ratioIsTheMedianOfPerPairRatios()
{
    QFETCH(QVector<double>, measured);
    QFETCH(QVector<double>, bare);
    QFETCH(int, pairs);
    QFETCH(QString, text);
    GvBench::PairedFigure figure;
    // Every pair is offered, and pairs() tells how many were kept. In "failed sides" only 4 / 2 =
    // 2 remains of three.
    for (int i = 0; i < measured.size(); ++i)
        figure.add(measured.at(i), bare.at(i));
    QCOMPARE(figure.pairs(), pairs);
    // The text is the median, then the lowest and highest ratio in brackets, rounded to two
    // decimals: 1 / 3 shows as 0.33.
    QCOMPARE(figure.ratioText(), text);
}

// Nothing here needs an application object or an event loop.
QTEST_APPLESS_MAIN(TestBenchPairs)
#include "tst_benchpairs.moc"
