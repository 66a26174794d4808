#pragma once

// Distances arrive from the systems in metres; these turn them into the user's units and
// round the end of a distance scale up. Pure functions, callable from any thread.

// Feet per metre as the systems' own displays use it.
constexpr double FeetPerMeter = 3.2808;

double convertMetersToFeet(double meters);
double convertFeetToMeters(double feet);
// The camera reports its measuring range in fixed steps whose feet values are printed on the
// product; those steps map to the printed values, anything else is converted and rounded.
double convertCameraRangeToFeet(double meters);
// Up to a multiple of a power of ten (of a tenth of it from 100 upward). Zero, negative and
// non-finite input give 0.
double roundUpMeasurementRange(double value);
// Equal within a relative 1e-12; values within 1e-12 of zero count as zero.
bool fuzzyCompareDistance(double a, double b);
