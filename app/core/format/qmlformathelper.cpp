/*
 * Hands QML's numbers to the shared formatters and fixes the options QML cannot choose, such as
 * the degree sign and the percent sign. The distance unit alone depends on the settings, which
 * must outlive this object.
 */
#include "format/qmlformathelper.h"

#include "format/valueformatting.h"
#include "settings/settings.h"

CQmlFormatHelper::CQmlFormatHelper(const CSettings *settings)
    : QObject(nullptr)
    , m_settings(settings)
{
}

QString CQmlFormatHelper::formatInclinationValue(double value) const
{
    return formatInclination(value, true);
}

QString CQmlFormatHelper::formatZoomFactorValue(double value) const
{
    return formatZoomFactor(static_cast<float>(value));
}

QString CQmlFormatHelper::formatLightIntensityValue(int value) const
{
    return formatLightIntensity(value, false, true);
}

QString CQmlFormatHelper::formatNumberValue(double value, int decimals) const
{
    // Decimals are held to 0 to 6: -1 becomes 0 and 9 becomes 6.
    return formatNumber(value, qBound(0, decimals, 6));
}

QString CQmlFormatHelper::formatFileSizeValue(double bytes) const
{
    return formatFileSize(qint64(bytes));
}

QString CQmlFormatHelper::formatDistanceValue(double value) const
{
    return formatDistance(value, m_settings && m_settings->useImperialUnits());
}
