/*
 * Converts lengths between metres and feet, compares them with a tolerance and rounds the end of a
 * scale up. The camera range conversion looks its input up in a table through the tolerant
 * comparison and calculates a value only when no step matches.
 */
#include "distanceunits.h"

#include <cmath>

namespace {

bool isZeroDistance(double value)
{
    return std::fabs(value) <= 1e-12;
}

struct CameraRangeStep
{
    double meters;
    double feet;
};

constexpr CameraRangeStep CameraRangeSteps[] = {
    {3, 10},   {5, 16.5}, {10, 33},  {15, 50},  {20, 65},  {25, 82},
    {30, 100}, {35, 115}, {45, 150}, {53, 175}, {62, 205},
};

} // namespace

double convertMetersToFeet(double meters)
{
    return meters * FeetPerMeter;
}

double convertFeetToMeters(double feet)
{
    return feet / FeetPerMeter;
}

bool fuzzyCompareDistance(double a, double b)
{
    const bool aZero = isZeroDistance(a);
    const bool bZero = isZeroDistance(b);
    if (aZero && bZero)
        return true;
    // With one value at zero the relative tolerance below would be zero too, so both move up by 1
    // and are compared near 1.
    if (aZero || bZero) {
        a += 1.0;
        b += 1.0;
    }
    return std::fabs(a - b) * 1e12 <= std::fmin(std::fabs(a), std::fabs(b));
}

double convertCameraRangeToFeet(double meters)
{
    if (isZeroDistance(meters))
        return 0.0;
    for (const CameraRangeStep &step : CameraRangeSteps) {
        if (fuzzyCompareDistance(meters, step.meters))
            return step.feet;
    }
    // 45 m is a step and gives 150; 40 m is not and gives round(131.232) = 131.
    return std::round(meters * FeetPerMeter);
}

double roundUpMeasurementRange(double value)
{
    // The scale is hidden without a positive range; keep the result harmless.
    if (!(value > 0.0) || !std::isfinite(value))
        return 0.0;
    int exponent = static_cast<int>(std::floor(std::log10(value)));
    // 42 keeps exponent 1 and rounds up to 50; 123 goes from exponent 2 to 1, so its step is 10
    // and it becomes 130.
    if (exponent > 1)
        --exponent;
    const double step = std::pow(10.0, exponent);
    const double steps = value / step;
    // log10 and the division are inexact: a value that is a whole number of steps stays as it is.
    const double nearest = std::round(steps);
    if (std::fabs(steps - nearest) <= 1e-9 * nearest)
        return nearest * step;
    return std::ceil(steps) * step;
}
