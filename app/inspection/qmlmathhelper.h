#pragma once

#include <QObject>

// The "mathHelper" context property: the distance-unit conversions for QML.
class CQmlMathHelper : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE double convertMetersToFeet(double value) const;
    Q_INVOKABLE double convertFeetToMeters(double value) const;
};
