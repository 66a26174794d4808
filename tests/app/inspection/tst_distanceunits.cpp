/*
 * Checks the conversions between metres and feet, the rounding of a measurement range and the
 * tolerant comparison of distances. Each function has a table of inputs and results, and the test
 * bodies only choose how exact the match must be. The functions are free of state, so the order of
 * the tests does not matter.
 */
#include "distanceunits.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestDistanceUnits : public QObject
{
    Q_OBJECT

private slots:
    void metersAndFeet_data();
    void metersAndFeet();
    void cameraRangeToFeet_data();
    void cameraRangeToFeet();
    void roundUpMeasurementRange_data();
    void roundUpMeasurementRange();
    void fuzzyCompareDistance_data();
    void fuzzyCompareDistance();
};

void TestDistanceUnits::metersAndFeet_data()
{
    QTest::addColumn<double>("meters");
    QTest::addColumn<double>("feet");
    // The factor is 3.2808, so 2.5 m gives 8.202 ft.
    QTest::newRow("one metre") << 1.0 << 3.2808;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("laser 2.5 m") << 2.5 << 8.202;
    QTest::newRow("negative") << -10.0 << -32.808;
}

void TestDistanceUnits::metersAndFeet()
{
    QFETCH(double, meters);
    QFETCH(double, feet);
    // qFuzzyCompare() is relative and fails for zero against a tiny value, so both sides are moved
    // by 1.
    QVERIFY(qFuzzyCompare(1.0 + convertMetersToFeet(meters), 1.0 + feet));
    QVERIFY(qFuzzyCompare(1.0 + convertFeetToMeters(feet), 1.0 + meters));
}

void TestDistanceUnits::cameraRangeToFeet_data()
{
    QTest::addColumn<double>("meters");
    QTest::addColumn<double>("feet");
    // These ranges have fixed values in feet that differ from the conversion: 5 m would be 16.4 ft
    // but is 16.5, and 62 m would be 203.4 ft but is 205.
    const double steps[][2] = {{3, 10},   {5, 16.5}, {10, 33},  {15, 50},  {20, 65},  {25, 82},
                               {30, 100}, {35, 115}, {45, 150}, {53, 175}, {62, 205}};
    for (const auto &step : steps)
        QTest::addRow("step %g m", step[0]) << step[0] << step[1];
    // The step is still recognized here. Plain conversion would give 173.9 and round to 174.
    QTest::newRow("step within 1e-12") << 53.0 * (1 + 1e-13) << 175.0;
    // Off the steps the result is a whole number: 7 * 3.2808 = 22.97 becomes 23.
    QTest::newRow("between steps rounds") << 7.0 << 23.0;
    QTest::newRow("4 m") << 4.0 << 13.0;
    QTest::newRow("just off a step is converted") << 3.001 << 10.0;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("almost zero") << 1e-13 << 0.0;
    QTest::newRow("half rounds away from zero") << 0.5 / 3.2808 * 5 << 3.0;
}

void TestDistanceUnits::cameraRangeToFeet()
{
    QFETCH(double, meters);
    QFETCH(double, feet);
    QCOMPARE(convertCameraRangeToFeet(meters), feet);
}

void TestDistanceUnits::roundUpMeasurementRange_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("result");
    QTest::newRow("30") << 30.0 << 30.0;
    // The rounding unit grows with the value: tenths below 1, tens for 98.424 and 101, hundreds
    // from 1000 on. So 101 becomes 110 but 1001 becomes 1100. A value already on its unit stays.
    QTest::newRow("98.424 ft") << 98.424 << 100.0;
    QTest::newRow("150") << 150.0 << 150.0;
    QTest::newRow("164.04") << 164.04 << 170.0;
    QTest::newRow("9.84") << 9.84 << 10.0;
    QTest::newRow("1050") << 1050.0 << 1100.0;
    QTest::newRow("100") << 100.0 << 100.0;
    QTest::newRow("101") << 101.0 << 110.0;
    QTest::newRow("below one in tenths") << 0.42 << 0.5;
    QTest::newRow("exactly one") << 1.0 << 1.0;
    QTest::newRow("1000 in hundreds") << 1000.0 << 1000.0;
    QTest::newRow("1001") << 1001.0 << 1100.0;
    QTest::newRow("zero does not fail") << 0.0 << 0.0;
    QTest::newRow("negative does not fail") << -5.0 << 0.0;
    QTest::newRow("NaN does not fail") << std::numeric_limits<double>::quiet_NaN() << 0.0;
}

void TestDistanceUnits::roundUpMeasurementRange()
{
    QFETCH(double, value);
    QFETCH(double, result);
    const double rounded = ::roundUpMeasurementRange(value);
    // The tolerance is relative above 1 and a fixed 1e-9 below, so an expected zero works too.
    QVERIFY2(std::fabs(rounded - result) <= 1e-9 * std::max(1.0, result), qPrintable(QString::number(rounded, 'g', 17)));
}

void TestDistanceUnits::fuzzyCompareDistance_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("both zero") << 0.0 << 0.0 << true;
    QTest::newRow("both within zero band") << 1e-13 << -1e-13 << true;
    QTest::newRow("zero and small") << 0.0 << 1e-6 << false;
    // Near zero the band is absolute, since a relative one would never let 0 equal 5e-13.
    // Elsewhere the difference is relative: 1e-13 passes and 1e-11 does not.
    QTest::newRow("zero and tiny near one") << 0.0 << 5e-13 << true;
    QTest::newRow("relative 1e-13") << 62.0 << 62.0 * (1 + 1e-13) << true;
    QTest::newRow("relative 1e-11") << 62.0 << 62.0 * (1 + 1e-11) << false;
    QTest::newRow("different") << 3.0 << 5.0 << false;
}

void TestDistanceUnits::fuzzyCompareDistance()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, equal);
    QCOMPARE(::fuzzyCompareDistance(a, b), equal);
    // Swapping the arguments must not change the answer.
    QCOMPARE(::fuzzyCompareDistance(b, a), equal);
}

QTEST_APPLESS_MAIN(TestDistanceUnits)
#include "tst_distanceunits.moc"
