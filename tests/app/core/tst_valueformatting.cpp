/*
 * Checks the text that the formatting functions make from coordinates, inclination, zoom,
 * altitude, distance, file size, light intensity and time. The table-driven tests come in pairs:
 * QtTest calls the slot ending in _data to fill the rows, then the slot of the same name once per
 * row. Number texts depend on Qt's default locale, which the whole process shares, so the test
 * slots set it through LocaleScope before they format. The last two slots need no table: one sends
 * values through the QML helper and its settings, the other joins latitude and longitude in each
 * style.
 */
#include "format/qmlformathelper.h"
#include "format/valueformatting.h"
#include "settings/settings.h"

#include <QLocale>
#include <QTest>

#include <limits>

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();
const QString Deg = QStringLiteral("\u00B0");

// Holds the default locale for one block. The destructor goes back to the C locale, not to the one
// set before, so scopes must not be nested: the end of an inner one would leave the outer block
// with C.
class LocaleScope
{
public:
    explicit LocaleScope(const QString &name) { QLocale::setDefault(QLocale(name)); }
    // Runs also when a failed QCOMPARE returns early, so a failing row does not pass its locale on
    // to the next.
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};
} // namespace

class TestValueFormatting : public QObject
{
    Q_OBJECT

private slots:
    // Builds the same rows for both locales. Only styles 0 and 1 print decimal degrees with the
    // locale's decimal sign, so only their expected texts branch on german, as do the zero rows.
    void coordinates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("latitude");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("expected");

        const QString s = QStringLiteral("\u00B0");
        for (const QString &locale : {QStringLiteral("en_US"), QStringLiteral("de_DE")}) {
            const bool german = locale == QLatin1String("de_DE");
            // The prefix keeps row names distinct between the two passes of the loop.
            const QByteArray l = locale.toLatin1() + ": ";
            // The return type must be spelled out: a plain lambda would return QTestData by value,
            // and that type cannot be copied. The temporary name may die after the call because
            // QTest copies the tag.
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(QByteArray(l + name).constData()); };
            // Five decimals, rounded: 41.893318 becomes 41.89332. Style 0 keeps the minus sign.
            row("lat style 0") << locale << true << -41.893318 << true << 0
                               << (german ? QString("-41,89332" + s) : QString("-41.89332" + s));
            row("lon style 0") << locale << false << 12.482937 << true << 0
                               << (german ? QString("12,48294" + s) : QString("12.48294" + s));
            // The odd styles replace the sign with a hemisphere letter, so the number itself is
            // printed without a minus.
            row("lat style 1") << locale << true << -41.893318 << true << 1
                               << (german ? QString("41,89332" + s + " S") : QString("41.89332" + s + " S"));
            row("lon style 1") << locale << false << 12.482937 << true << 1
                               << (german ? QString("12,48294" + s + " E") : QString("12.48294" + s + " E"));
            // Minutes and seconds never follow the locale.
            row("lat style 2") << locale << true << -41.893318 << true << 2 << QString("-41" + s + " 53.599'");
            // The fraction of the degree times 60: 0.482937 * 60 = 28.97622, shown with three
            // decimals as 28.976.
            row("lon style 2") << locale << false << 12.482937 << true << 2 << QString("12" + s + " 28.976'");
            row("lat style 3") << locale << true << -41.893318 << true << 3 << QString("41" + s + " 53.599' S");
            row("lon style 3") << locale << false << 12.482937 << true << 3 << QString("12" + s + " 28.976' E");
            row("lat style 4") << locale << true << -41.893318 << true << 4
                               << QString("-41" + s + " 53' 35.9\"");
            // The fraction of the minute is split once more: 28.97622 minutes leave 0.97622 * 60 =
            // 58.573 seconds, shown as 58.6.
            row("lon style 4") << locale << false << 12.482937 << true << 4 << QString("12" + s + " 28' 58.6\"");
            row("lat style 5") << locale << true << -41.893318 << true << 5
                               << QString("41" + s + " 53' 35.9\" S");
            row("lon style 5") << locale << false << 12.482937 << true << 5
                               << QString("12" + s + " 28' 58.6\" E");
            row("lon west") << locale << false << -12.5 << true << 3 << QString("12" + s + " 30.000' W");
            row("lat north") << locale << true << 45.5 << true << 3 << QString("45" + s + " 30.000' N");
            // 0.999999 * 60 = 59.99994 would round to 60.000 minutes, so the degree goes up to 11
            // and the minutes restart at 0. This row also covers the "deg" suffix used when
            // unicode is false.
            row("minutes carried, deg") << locale << true << 10.999999 << false << 2
                                        << QStringLiteral("11deg 0.000'");
            // 0.99999 * 60 = 59.9994 rounds to 59.999, just short of a carry.
            row("minutes not carried") << locale << true << 89.99999 << true << 2 << QString("89" + s + " 59.999'");
            // The same value in seconds does carry: 59 minutes leave 0.9994 * 60 = 59.964 seconds,
            // which rounds to 60.0. That makes 60 minutes, which in turn makes 90 degrees.
            row("seconds carried twice") << locale << true << 89.99999 << true << 4
                                         << QString("90" + s + " 0' 0.0\"");
            row("minutes below carry") << locale << false << 10.995 << true << 2 << QString("10" + s + " 59.700'");
            // 0.34998 * 60 = 20.9988 minutes leave 59.928 seconds, which round to 59.9, so the
            // minutes must stay at 20.
            row("seconds below carry") << locale << false << 10.34998 << true << 4
                                       << QString("10" + s + " 20' 59.9\"");
            // Zero lies on neither side of the equator, so it gets no letter.
            row("zero, no hemisphere") << locale << true << 0.0 << true << 1
                                       << (german ? QString("0,00000" + s) : QString("0.00000" + s));
            // Minus zero compares equal to zero, but its sign bit could still print a minus;
            // neither this row nor the next may show one.
            row("negative zero, no hemisphere") << locale << true << -0.0 << true << 1
                                                << (german ? QString("0,00000" + s) : QString("0.00000" + s));
            row("negative zero, no sign") << locale << true << -0.0 << true << 0
                                          << (german ? QString("0,00000" + s) : QString("0.00000" + s));
            // Styles outside 0 to 5 give an empty text. QString compares null and empty as equal,
            // so these rows do not tell the two apart.
            row("style 6") << locale << true << 45.5 << true << 6 << QString();
            row("style -1") << locale << false << 45.5 << true << -1 << QString();
            row("NaN") << locale << true << NaN << true << 1 << QString();
        }
    }

    void coordinates()
    {
        QFETCH(QString, locale);
        QFETCH(bool, latitude);
        QFETCH(double, value);
        QFETCH(bool, unicode);
        QFETCH(int, style);
        QFETCH(QString, expected);
        LocaleScope scope(locale);
        QCOMPARE(latitude ? formatLatitude(value, unicode, style) : formatLongitude(value, unicode, style), expected);
    }

    // The function column picks the formatter in numbers(). The flag means the degree sign for
    // inclination and feet for altitude and distance; zoom and size ignore it.
    void numbers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("function");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("expected");

        QTest::newRow("en: inclination") << "en_US" << "inclination" << 12.5 << true << QString("12.5" + Deg);
        QTest::newRow("de: inclination") << "de_DE" << "inclination" << 12.5 << true << QString("12,5" + Deg);
        QTest::newRow("en: inclination deg") << "en_US" << "inclination" << -3.0 << false << "-3.0deg";
        QTest::newRow("en: inclination rounds") << "en_US" << "inclination" << 1.96 << false << "2.0deg";
        QTest::newRow("en: zoom") << "en_US" << "zoom" << 2.0 << false << "2.0X";
        // 2.25 is exact in binary, so this is a true tie: it goes up to 2,3 and not to the even
        // digit 2,2.
        QTest::newRow("de: zoom") << "de_DE" << "zoom" << 2.25 << false << "2,3X";
        QTest::newRow("en: altitude") << "en_US" << "altitude" << 512.34 << false << "512.3m";
        // The flag changes only the unit: 512.34 stays 512,3 and is not converted from metres.
        QTest::newRow("de: altitude ft") << "de_DE" << "altitude" << 512.34 << true << "512,3ft";
        QTest::newRow("en: altitude zero") << "en_US" << "altitude" << 0.0 << false << "0.0m";
        QTest::newRow("en: altitude NaN") << "en_US" << "altitude" << NaN << true << "";
        QTest::newRow("en: distance") << "en_US" << "distance" << 12.5 << false << "12.50m";
        QTest::newRow("en: distance ft") << "en_US" << "distance" << 41.01 << true << "41.01ft";
        QTest::newRow("en: distance grouped") << "en_US" << "distance" << 2500.25 << false << "2,500.25m";
        QTest::newRow("de: distance grouped") << "de_DE" << "distance" << 2500.25 << false << "2.500,25m";
        QTest::newRow("de: distance NaN") << "de_DE" << "distance" << NaN << false << "";
        // One byte short of 1 MiB is 0.999999 MiB. It is cut to 0.9, since rounding would show
        // 1.0.
        QTest::newRow("en: size below 1 MiB") << "en_US" << "size" << 1048575.0 << false << "0.9 MB";
        QTest::newRow("de: size below 1 MiB") << "de_DE" << "size" << 524288.0 << false << "0,5 MB";
        // A tenth of a MiB is 104857.6 bytes, so 104857 is still below it and 104858, two rows
        // down, is the first whole size to show 0.1.
        QTest::newRow("en: size below 0.1 MiB") << "en_US" << "size" << 104857.0 << false << "< 0.1 MB";
        QTest::newRow("de: size below 0.1 MiB") << "de_DE" << "size" << 1.0 << false << "< 0,1 MB";
        QTest::newRow("en: size 0.1 MiB") << "en_US" << "size" << 104858.0 << false << "0.1 MB";
        // Zero is its own case and must not fall under "< 0.1 MB".
        QTest::newRow("en: size nothing") << "en_US" << "size" << 0.0 << false << "0 MB";
        QTest::newRow("en: size 1 MiB") << "en_US" << "size" << 1048576.0 << false << "1 MB";
        // -1048577 / 1048576 is slightly below -1 and is cut toward zero; rounding down would give
        // -2.
        QTest::newRow("en: size negative") << "en_US" << "size" << -1048577.0 << false << "-1 MB";
        // 1610612736 / 1048576 = 1536. From 1 MiB on the number is whole and grouped, and the unit
        // stays MB even above 1 GiB.
        QTest::newRow("en: size 1.5 GiB") << "en_US" << "size" << 1610612736.0 << false << "1,536 MB";
        QTest::newRow("de: size 1.5 GiB") << "de_DE" << "size" << 1610612736.0 << false << "1.536 MB";
    }

    void numbers()
    {
        QFETCH(QString, locale);
        QFETCH(QString, function);
        QFETCH(double, value);
        QFETCH(bool, flag);
        QFETCH(QString, expected);
        LocaleScope scope(locale);
        // Stays empty if no branch matches, which equals what the NaN rows expect. A new row must
        // therefore use one of the names below exactly.
        QString actual;
        if (function == QLatin1String("inclination"))
            actual = formatInclination(value, flag);
        else if (function == QLatin1String("zoom"))
            actual = formatZoomFactor(float(value));
        else if (function == QLatin1String("altitude"))
            actual = formatAltitude(value, flag);
        else if (function == QLatin1String("distance"))
            actual = formatDistance(value, flag);
        else if (function == QLatin1String("size"))
            actual = formatFileSize(qint64(value));
        QCOMPARE(actual, expected);
    }

    void lightIntensity_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("plus");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("percent") << 80 << false << true << "80%";
        QTest::newRow("P") << 80 << false << false << "80P";
        QTest::newRow("percent plus") << 80 << true << true << "80%+";
        QTest::newRow("P plus") << 100 << true << false << "100P+";
        // Unlike distances and sizes, the number takes no thousands separator in either locale.
        QTest::newRow("large, no grouping") << 12345 << false << true << "12345%";
    }

    void lightIntensity()
    {
        QFETCH(int, value);
        QFETCH(bool, plus);
        QFETCH(bool, percent);
        QFETCH(QString, expected);
        // The rows hold no locale because the text must be the same in both.
        for (const char *locale : {"en_US", "de_DE"}) {
            LocaleScope scope(QString::fromLatin1(locale));
            QCOMPARE(formatLightIntensity(value, plus, percent), expected);
        }
    }

    void time_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("use24");
        QTest::addColumn<QString>("expected");
        QTest::newRow("afternoon 24h") << QTime(13, 5) << true << "13:05";
        // The 12-hour form pads the hour to two digits.
        QTest::newRow("afternoon 12h") << QTime(13, 5) << false << "01:05 PM";
        // Hour 0 reads as 12 AM on the 12-hour clock.
        QTest::newRow("midnight 12h") << QTime(0, 30) << false << "12:30 AM";
        QTest::newRow("midnight 24h") << QTime(0, 30) << true << "00:30";
    }

    void time()
    {
        QFETCH(QTime, time);
        QFETCH(bool, use24);
        QFETCH(QString, expected);
        // The German locale must still give AM and PM, as the expected text is shared.
        for (const char *locale : {"en_US", "de_DE"}) {
            LocaleScope scope(QString::fromLatin1(locale));
            QCOMPARE(formatTime(time, use24), expected);
        }
    }

    void qmlHelper()
    {
        LocaleScope scope(QStringLiteral("en_US"));
        // Declared before the helper that receives its address, so it is destroyed after it.
        CSettings settings;
        CQmlFormatHelper helper(&settings);
        // As a double this is below 0.05 and would round to 0.0X. The nearest float is about
        // 0.0500000007, which rounds to 0.1X, so the expected text holds only if the value is
        // narrowed to float first.
        QCOMPARE(helper.formatZoomFactorValue(0.04999999999999), QStringLiteral("0.1X"));
        QCOMPARE(helper.formatInclinationValue(12.5), QString("12.5" + Deg));
        QCOMPARE(helper.formatLightIntensityValue(80), QStringLiteral("80%"));
        // Changed after the helper was built: the helper must take the unit from the settings at
        // the time of the call, not keep it from construction.
        settings.setUseImperialUnits(true);
        QCOMPARE(helper.formatDistanceValue(41.01), QStringLiteral("41.01ft"));
        settings.setUseImperialUnits(false);
        QCOMPARE(helper.formatDistanceValue(12.5), QStringLiteral("12.50m")); // not converted
        // Null settings are allowed and give metres.
        CQmlFormatHelper withoutSettings(nullptr);
        QCOMPARE(withoutSettings.formatDistanceValue(1.0), QStringLiteral("1.00m"));
    }

    void coordinateStyleList()
    {
        LocaleScope scope(QStringLiteral("en_US"));
        QStringList entries;
        // Entries are added in style order, so the index in the list equals the style number.
        for (int style = 0; style <= 5; ++style)
            entries << formatLatitude(-41.893318, true, style) + QStringLiteral(", ") +
                           formatLongitude(12.482937, true, style);
        QCOMPARE(entries.at(5), QString("41" + Deg + " 53' 35.9\" S, 12" + Deg + " 28' 58.6\" E"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestValueFormatting)
#include "tst_valueformatting.moc"
