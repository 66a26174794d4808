/*
 * Turns measured values into display text. Most numbers pass through localeNumber, which asks for
 * the default locale at each call, so a language change shows in the next text built. Latitude and
 * longitude share formatCoordinate and differ in their hemisphere letters. Nothing is kept between
 * calls.
 */
#include "format/valueformatting.h"

#include <QLocale>

#include <cmath>

namespace {

const QString DegreeSign = QStringLiteral("\u00B0");
const QString DegreeText = QStringLiteral("deg");

QString degreeSymbol(bool unicodeAllowed)
{
    return unicodeAllowed ? DegreeSign : DegreeText;
}

QString localeNumber(double value, int decimals)
{
    return QLocale().toString(value, 'f', decimals);
}

// Works on the absolute value and adds the sign or hemisphere last, so that rounding down with
// floor goes towards zero on both sides. NaN or an unknown style gives an empty string.
QString formatCoordinate(double value, bool unicodeAllowed, int style, const QString &positive,
                         const QString &negative)
{
    if (std::isnan(value) || style < 0 || style > 5)
        return QString();
    double d = std::fabs(value);
    const QString symbol = degreeSymbol(unicodeAllowed);
    QString text;
    if (style <= 1) {
        text = localeNumber(d, 5) + symbol;
    } else if (style <= 3) {
        double m = (d - std::floor(d)) * 60.0;
        // The rounded text is tested, not the number: 59.999995 degrees leaves 59.9997 minutes,
        // which would print as 60.000. The carry makes it 60 degrees 0.000 minutes.
        if (QString::number(m, 'f', 3) == QLatin1String("60.000")) {
            d += 1.0;
            m = 0.0;
        }
        text = QStringLiteral("%1%2 %3'")
                   .arg(QString::number(qint64(std::floor(d))), symbol, QString::number(m, 'f', 3));
    } else {
        double m = (d - std::floor(d)) * 60.0;
        double s = (m - std::floor(m)) * 60.0;
        // The same carry for seconds, which may run on into degrees: 10.99999 has 59 minutes and
        // 59.96 seconds, shown as 60.0, so the minutes reach 60 and the result is 11 degrees 0
        // minutes 0.0 seconds.
        if (QString::number(s, 'f', 1) == QLatin1String("60.0")) {
            s = 0.0;
            m += 1.0;
            if (std::floor(m) >= 60.0) {
                m = 0.0;
                d += 1.0;
            }
        }
        text = QStringLiteral("%1%2 %3' %4\"")
                   .arg(QString::number(qint64(std::floor(d))), symbol, QString::number(qint64(std::floor(m))),
                        QString::number(s, 'f', 1));
    }
    // Odd styles end in a hemisphere letter, even ones carry a minus sign: latitude -33.5 ends in
    // S in style 1 and starts with a minus in style 0. Exact zero gets neither.
    if (style % 2 == 1) {
        if (value < 0.0)
            text += negative;
        else if (value > 0.0)
            text += positive;
    } else if (value < 0.0) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

} // namespace

QString formatNumber(double value, int decimals)
{
    return localeNumber(value, decimals);
}

QString formatInclination(double value, bool unicodeAllowed)
{
    return localeNumber(value, 1) + degreeSymbol(unicodeAllowed);
}

QString formatZoomFactor(float value)
{
    return localeNumber(double(value), 1) + QLatin1Char('X');
}

QString formatLightIntensity(int value, bool plus, bool percentSign)
{
    QString text = QString::number(value) + (percentSign ? QLatin1Char('%') : QLatin1Char('P'));
    if (plus)
        text += QLatin1Char('+');
    return text;
}

QString formatTime(const QTime &time, bool use24Hours)
{
    // The AP marker is what makes hh count in twelve hours: 13:05 becomes 01:05 PM.
    return time.toString(use24Hours ? QStringLiteral("HH:mm") : QStringLiteral("hh:mm AP"));
}

QString formatLatitude(double value, bool unicodeAllowed, int style)
{
    return formatCoordinate(value, unicodeAllowed, style, QStringLiteral(" N"), QStringLiteral(" S"));
}

QString formatLongitude(double value, bool unicodeAllowed, int style)
{
    return formatCoordinate(value, unicodeAllowed, style, QStringLiteral(" E"), QStringLiteral(" W"));
}

QString formatAltitude(double value, bool imperial)
{
    if (std::isnan(value))
        return QString();
    return localeNumber(value, 1) + (imperial ? QStringLiteral("ft") : QStringLiteral("m"));
}

QString formatDistance(double value, bool imperial)
{
    if (std::isnan(value))
        return QString();
    return localeNumber(value, 2) + (imperial ? QStringLiteral("ft") : QStringLiteral("m"));
}

QString formatFileSize(qint64 bytes)
{
    constexpr qint64 MiB = 1048576;
    // Below 1 MB a whole number would say "0 MB" for a photo: tenths, and "< 0.1 MB" for less.
    if (bytes > 0 && bytes < MiB) {
        // The division cuts instead of rounding, so a size below 1 MiB never shows as 1.0: 1048575
        // bytes give 9 tenths, 524288 give 5, and 52428 give 0, which takes the branch below.
        const qint64 tenths = bytes * 10 / MiB;
        if (tenths == 0)
            return QStringLiteral("< ") + localeNumber(0.1, 1) + QStringLiteral(" MB");
        return localeNumber(double(tenths) / 10.0, 1) + QStringLiteral(" MB");
    }
    // Whole MiB, cut down: 5242879 bytes, one short of 5 MiB, show as 4 MB. Zero bytes come here
    // too and show as 0 MB.
    return QLocale().toString(bytes / MiB) + QStringLiteral(" MB");
}
