#pragma once

#include <QObject>
#include <QString>

class CSettings;

// QML's access to the value formatters (context property "formatHelper").
class CQmlFormatHelper : public QObject
{
    Q_OBJECT

public:
    // settings: read on every distance call for the unit; not owned, may be null (metric).
    explicit CQmlFormatHelper(const CSettings *settings);

    Q_INVOKABLE QString formatInclinationValue(double value) const;
    Q_INVOKABLE QString formatZoomFactorValue(double value) const;
    Q_INVOKABLE QString formatLightIntensityValue(int value) const;
    Q_INVOKABLE QString formatDistanceValue(double value) const;
    // Any other number shown: in the current language's form, as the readouts above.
    Q_INVOKABLE QString formatNumberValue(double value, int decimals) const;
    Q_INVOKABLE QString formatFileSizeValue(double bytes) const;

private:
    const CSettings *m_settings;
};
