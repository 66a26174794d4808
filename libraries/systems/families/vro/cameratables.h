#pragma once

#include "rynsystems_global.h"

#include <QtGlobal>

namespace Ryn {
namespace SystemControl {

// Lens tables of the first family's cameras: raw zoom positions (0 to 31424,
// optical up to 16384) against zoom factors, and raw focus positions against
// the distance of objects in focus, one table per zoom step.

struct RawValuePair
{
    quint16 raw;
    quint16 value;
};

struct CameraDistanceRange
{
    bool valid = false;
    double lower = 0.0;
    double upper = 0.0;
};

constexpr quint16 RawZoomFullScaleDigital = 31424;
constexpr quint16 RawZoomFullScaleOptical = 16384;
constexpr int CameraDistanceTableRows = 13;

RYNSYSTEMS_EXPORT float zoomFactorYQA(quint16 rawZoomPosition);
RYNSYSTEMS_EXPORT float zoomFactorYQB(quint16 rawZoomPosition);

// Zoom percentage to the raw position of the table row to drive to.
RYNSYSTEMS_EXPORT quint16 rawZoomPositionYQA(int percent, bool digitalZoomEnabled);
RYNSYSTEMS_EXPORT quint16 rawZoomPositionYQB(int percent, bool digitalZoomEnabled);

// Raw position back to a percentage of the range the commands scale to, so a
// requested position comes back as it was sent.
RYNSYSTEMS_EXPORT quint8 zoomPercentFromRaw(quint16 rawZoomPosition, bool digitalZoomEnabled);

// The table of zoom step 1, 2, 4, ..., 30 (CameraDistanceTableRows rows), else null.
RYNSYSTEMS_EXPORT const RawValuePair *cameraDistanceTable(quint16 zoomStep);
RYNSYSTEMS_EXPORT CameraDistanceRange lookupDistanceRange(const RawValuePair *table, int rowCount,
                                                          quint16 rawFocusPosition);
RYNSYSTEMS_EXPORT CameraDistanceRange cameraDistanceRanges(quint16 rawZoomPosition, quint16 rawFocusPosition);

} // namespace SystemControl
} // namespace Ryn
