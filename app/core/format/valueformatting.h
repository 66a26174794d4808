#pragma once

#include <QString>
#include <QTime>
#include <QtGlobal>

// How the program writes measured values as text. The functions format; they never convert
// units. Numbers in locale form follow the default QLocale.

// A plain number with that many decimals, in locale form ("2,3" in Polish).
QString formatNumber(double value, int decimals);
QString formatInclination(double value, bool unicodeAllowed);
QString formatZoomFactor(float value);
QString formatLightIntensity(int value, bool plus, bool percentSign);
QString formatTime(const QTime &time, bool use24Hours);
// style: 0 to 5, as QGeoCoordinate::CoordinateFormat numbers them.
QString formatLatitude(double value, bool unicodeAllowed, int style);
QString formatLongitude(double value, bool unicodeAllowed, int style);
QString formatAltitude(double value, bool imperial);
QString formatDistance(double value, bool imperial);
QString formatFileSize(qint64 bytes);
