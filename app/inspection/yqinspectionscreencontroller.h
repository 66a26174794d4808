/*
 * Offers the measured distances, the end of their scale and a valid flag to QML as properties it
 * can read but not write. The update slots fill them from the chosen source, and each property has
 * its own change signal, so a binding is evaluated again only for the value it uses.
 */
#pragma once

#include "vroinspectionscreencontroller.h"

// The local-recording controller plus the pipe-distance measurement of the camera head for
// the distance scale: the camera's own range estimate or the laser's distance, in metres or feet.
class CYQInspectionScreenController : public CVROInspectionScreenController
{
    Q_OBJECT
    Q_PROPERTY(double lowerMeasuredDistance READ lowerMeasuredDistance NOTIFY lowerMeasuredDistanceChanged)
    Q_PROPERTY(double upperMeasuredDistance READ upperMeasuredDistance NOTIFY upperMeasuredDistanceChanged)
    Q_PROPERTY(double maximumDistanceMeasurementRange READ maximumDistanceMeasurementRange
                   NOTIFY maximumDistanceMeasurementRangeChanged)
    Q_PROPERTY(bool distanceMeasurementValid READ distanceMeasurementValid NOTIFY distanceMeasurementValidChanged)

public:
    explicit CYQInspectionScreenController(QObject *parent = nullptr);

    double lowerMeasuredDistance() const { return m_lowerMeasuredDistance; }
    double upperMeasuredDistance() const { return m_upperMeasuredDistance; }
    double maximumDistanceMeasurementRange() const { return m_maximumDistanceMeasurementRange; }
    bool distanceMeasurementValid() const { return m_distanceMeasurementValid; }

signals:
    void lowerMeasuredDistanceChanged();
    void upperMeasuredDistanceChanged();
    void maximumDistanceMeasurementRangeChanged();
    void distanceMeasurementValidChanged();

public slots:
    // Picks camera or laser by the setting. The next two slots skip that choice: called directly,
    // they publish their own source whatever the setting says.
    void updateDistanceMeasurement();
    void updateCameraDistanceMeasurement();
    void updateLaserDistanceMeasurement();
    void updateMaximumDistanceMeasurementRange();

private:
    // Expects distances already converted to the unit to be shown.
    void publish(bool valid, double lower, double upper);
    void setValid(bool valid);
    void setLower(double value);
    void setUpper(double value);

    double m_lowerMeasuredDistance = 0.0;
    double m_upperMeasuredDistance = 0.0;
    double m_maximumDistanceMeasurementRange = 0.0;
    // While this is false, the distances can be 0 or the last ones measured.
    bool m_distanceMeasurementValid = false;
};
