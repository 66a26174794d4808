/*
 * Hands each QML conversion to the global function of the same name.
 */
#include "qmlmathhelper.h"

#include "distanceunits.h"

double CQmlMathHelper::convertMetersToFeet(double value) const
{
    // The leading :: picks the global function; without it the method would call itself endlessly.
    return ::convertMetersToFeet(value);
}

double CQmlMathHelper::convertFeetToMeters(double value) const
{
    return ::convertFeetToMeters(value);
}
