/*
 * Turns the readings of the camera head into a lower and an upper distance, a valid flag and the
 * end of the distance scale. Signals from the readouts, the system control, the capabilities and
 * the settings lead to two slots, which read the current values afresh instead of taking them from
 * the signal. The setting chooses between camera and laser, the values become feet if imperial
 * units are set, and the setters at the end store and signal them only when they changed.
 */
#include "yqinspectionscreencontroller.h"

#include "distanceunits.h"
#include "frame/rynsystemslibrary.h"
#include "settings/settings.h"
#include "systemcontrol/systemcaps.h"
#include "systemcontrol/systemcontrol.h"
#include "systemcontrol/systemreadouts.h"

#include <cmath>

using Ryn::CRynSystemsLibrary;
using Ryn::SystemControl::CSystemCaps;
using Ryn::SystemControl::CSystemControl;
using Ryn::SystemControl::CSystemReadouts;

namespace {

bool distanceDiffers(double a, double b)
{
    // NaN differs even from NaN, so such a reading is stored and signalled on each update.
    return a != b || std::isnan(a) || std::isnan(b);
}

} // namespace

CYQInspectionScreenController::CYQInspectionScreenController(QObject *parent)
    : CVROInspectionScreenController(parent)
{
    CSystemReadouts *readouts = CRynSystemsLibrary::systemReadouts();
    CSystemControl *control = CRynSystemsLibrary::systemControl();
    CSystemCaps *caps = CRynSystemsLibrary::systemCaps();
    CSettings *settings = services().settings;
    using C = CYQInspectionScreenController;
    // The signals of both sources stay connected whichever is chosen: a laser signal while the
    // camera is selected merely recomputes the camera's values, and the setters hold back an
    // unchanged result.
    connect(readouts, &CSystemReadouts::distanceLaserStateChanged, this, &C::updateDistanceMeasurement);
    connect(readouts, &CSystemReadouts::laserDistanceChanged, this, &C::updateDistanceMeasurement);
    connect(readouts, &CSystemReadouts::cameraDistanceRangesValidChanged, this, &C::updateDistanceMeasurement);
    connect(readouts, &CSystemReadouts::cameraLowerDistanceRangeChanged, this, &C::updateDistanceMeasurement);
    connect(readouts, &CSystemReadouts::cameraUpperDistanceRangeChanged, this, &C::updateDistanceMeasurement);
    connect(control, &CSystemControl::cameraDistanceMeasurementEnabledChanged, this, &C::updateDistanceMeasurement);
    connect(caps, &CSystemCaps::cameraDistanceMeasurementRangeChanged, this, &C::updateMaximumDistanceMeasurementRange);
    connect(caps, &CSystemCaps::laserDistanceMeasurementRangeChanged, this, &C::updateMaximumDistanceMeasurementRange);
    connect(settings, &CSettings::distanceMeasurementChanged, this, &C::updateDistanceMeasurement);
    connect(settings, &CSettings::distanceMeasurementChanged, this, &C::updateMaximumDistanceMeasurementRange);
    // The signals tell only of later changes, so the values present at construction are fetched
    // here.
    updateMaximumDistanceMeasurementRange();
    updateDistanceMeasurement();
}

void CYQInspectionScreenController::updateDistanceMeasurement()
{
    switch (services().settings->distanceMeasurement()) {
    case CSettings::DistanceMeasurementCamera:
        updateCameraDistanceMeasurement();
        break;
    case CSettings::DistanceMeasurementLaser:
        updateLaserDistanceMeasurement();
        break;
    // With another setting the last published distances and their flag stay as they are.
    default:
        break;
    }
}

void CYQInspectionScreenController::updateCameraDistanceMeasurement()
{
    if (!CRynSystemsLibrary::systemControl()->cameraDistanceMeasurementEnabled()) {
        // Switched off, the distances go back to 0, unlike the case below, where the measurement
        // runs but has no valid range at the moment.
        publish(false, 0.0, 0.0);
        return;
    }
    const CSystemReadouts *readouts = CRynSystemsLibrary::systemReadouts();
    if (!readouts->cameraDistanceRangesValid()) {
        // The last distances stay until new ones arrive.
        setValid(false);
        return;
    }
    double lower = readouts->cameraLowerDistanceRange();
    double upper = readouts->cameraUpperDistanceRange();
    if (services().settings->useImperialUnits()) {
        lower = convertCameraRangeToFeet(lower);
        upper = convertCameraRangeToFeet(upper);
    }
    publish(true, lower, upper);
}

void CYQInspectionScreenController::updateLaserDistanceMeasurement()
{
    const CSystemReadouts *readouts = CRynSystemsLibrary::systemReadouts();
    const bool on = readouts->distanceLaserState() == Ryn::SystemTypes::DistanceLaserStateOn;
    // The laser's reading counts only while it is on; otherwise 0 is published as invalid.
    double distance = on ? readouts->laserDistance() : 0.0;
    if (services().settings->useImperialUnits())
        distance = convertMetersToFeet(distance);
    // A laser gives a single distance, so both ends are the same: 2.5 m is published as lower 2.5
    // and upper 2.5.
    publish(on, distance, distance);
}

void CYQInspectionScreenController::updateMaximumDistanceMeasurementRange()
{
    const CSystemCaps *caps = CRynSystemsLibrary::systemCaps();
    // Stays 0 for a setting that is neither camera nor laser, and then takes the same path as a
    // real range.
    double range = 0.0;
    switch (services().settings->distanceMeasurement()) {
    case CSettings::DistanceMeasurementCamera:
        range = caps->cameraDistanceMeasurementRange();
        break;
    case CSettings::DistanceMeasurementLaser:
        range = caps->laserDistanceMeasurementRange();
        break;
    default:
        break;
    }
    // Converted before the rounding, so that the rounded end of the scale is in the unit shown and
    // not a converted number of metres.
    if (services().settings->useImperialUnits())
        range = convertMetersToFeet(range);
    range = roundUpMeasurementRange(range);
    if (!distanceDiffers(range, m_maximumDistanceMeasurementRange))
        return;
    m_maximumDistanceMeasurementRange = range;
    emit maximumDistanceMeasurementRangeChanged();
}

void CYQInspectionScreenController::publish(bool valid, double lower, double upper)
{
    // Bindings never see a valid flag together with stale distances.
    if (valid) {
        setLower(lower);
        setUpper(upper);
        setValid(true);
    } else {
        setValid(false);
        setLower(lower);
        setUpper(upper);
    }
}

void CYQInspectionScreenController::setValid(bool valid)
{
    if (m_distanceMeasurementValid == valid)
        return;
    m_distanceMeasurementValid = valid;
    emit distanceMeasurementValidChanged();
}

void CYQInspectionScreenController::setLower(double value)
{
    if (!distanceDiffers(value, m_lowerMeasuredDistance))
        return;
    // Stored before the signal, because bindings read the property again while it is emitted.
    m_lowerMeasuredDistance = value;
    emit lowerMeasuredDistanceChanged();
}

void CYQInspectionScreenController::setUpper(double value)
{
    if (!distanceDiffers(value, m_upperMeasuredDistance))
        return;
    m_upperMeasuredDistance = value;
    emit upperMeasuredDistanceChanged();
}
