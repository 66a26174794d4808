/*
 * Converts raw zoom positions to zoom factors and percentages and back, and estimates from a raw
 * focus position how far away the object in focus lies. The zoom functions pass their own table to
 * a shared helper that looks for the last row not above the input, so those tables must stay
 * sorted by raw value. The distance path takes the zoom factor first, reduces it to a zoom step,
 * picks that step's focus table and searches it for the nearest row. The tables are constant and
 * nothing is kept between calls.
 */
#include "families/vro/cameratables.h"

#include <cmath>
#include <cstdlib>

namespace Ryn {
namespace SystemControl {

namespace {

// Raw values must rise strictly from 0: the searches stop at the first larger row, and the
// interpolation divides by the difference of two neighbours. The row at 16384 ends the optical
// range, and the rows after it are multiples of its factor, here 72 = 2 * 36 up to 432 = 12 * 36.
const RawValuePair ZoomTableYQA[] = {
    {0, 1}, {5743, 2}, {8176, 3}, {9597, 4}, {10560, 5}, {11266, 6},
    {11819, 7}, {12270, 8}, {12650, 9}, {12978, 10}, {13268, 11}, {13529, 12},
    {13768, 13}, {13988, 14}, {14195, 15}, {14390, 16}, {14576, 17}, {14752, 18},
    {14921, 19}, {15080, 20}, {15231, 21}, {15372, 22}, {15502, 23}, {15622, 24},
    {15731, 25}, {15828, 26}, {15916, 27}, {15996, 28}, {16066, 29}, {16128, 30},
    {16184, 31}, {16232, 32}, {16276, 33}, {16317, 34}, {16351, 35}, {16384, 36},
    {24576, 72}, {27264, 108}, {28672, 144}, {29440, 180}, {30016, 216}, {30400, 252},
    {30720, 288}, {30912, 324}, {31104, 360}, {31232, 396}, {31424, 432},
};

// Ends at the same raw positions as the table above, but with factor 30 at the optical limit and
// 360 at the last row.
const RawValuePair ZoomTableYQB[] = {
    {0, 1}, {5793, 2}, {8291, 3}, {9768, 4}, {10781, 5}, {11539, 6},
    {12141, 7}, {12641, 8}, {13069, 9}, {13446, 10}, {13783, 11}, {14089, 12},
    {14368, 13}, {14624, 14}, {14858, 15}, {15069, 16}, {15260, 17}, {15430, 18},
    {15580, 19}, {15712, 20}, {15828, 21}, {15929, 22}, {16016, 23}, {16092, 24},
    {16158, 25}, {16215, 26}, {16266, 27}, {16310, 28}, {16348, 29}, {16384, 30},
    {24576, 60}, {27264, 90}, {28672, 120}, {29440, 150}, {30016, 180}, {30400, 210},
    {30720, 240}, {30912, 270}, {31104, 300}, {31232, 330}, {31424, 360},
};

// The distance tables share one layout: row i has the same distance in each of them, and the last
// row, 65535, stands for infinity. Raw values are neither sorted nor unique; 4804 appears here for
// 5, 25 and 30, which is why the lookup returns a range and not one distance.
const RawValuePair DistanceTableStep1[CameraDistanceTableRows] = {
    {61440, 0}, {22528, 3}, {4804, 5}, {12288, 10}, {4883, 15},
    {4450, 20}, {4804, 25}, {4804, 30}, {4844, 35}, {4923, 45},
    {5100, 53}, {4864, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep2[CameraDistanceTableRows] = {
    {61440, 0}, {24576, 3}, {23756, 5}, {23756, 10}, {12288, 15},
    {4675, 20}, {4714, 25}, {4907, 30}, {4907, 35}, {4888, 45},
    {5004, 53}, {4830, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep4[CameraDistanceTableRows] = {
    {61440, 0}, {27989, 3}, {14938, 5}, {15902, 10}, {9557, 15},
    {6144, 20}, {4937, 25}, {6144, 30}, {11605, 35}, {8533, 45},
    {4937, 53}, {4937, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep6[CameraDistanceTableRows] = {
    {61440, 0}, {26428, 3}, {19429, 5}, {13727, 10}, {13062, 15},
    {10971, 20}, {5389, 25}, {11995, 30}, {10386, 35}, {5820, 45},
    {5103, 53}, {4888, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep8[CameraDistanceTableRows] = {
    {61440, 0}, {25995, 3}, {17749, 5}, {13839, 10}, {11972, 15},
    {8349, 20}, {9294, 25}, {9767, 30}, {8664, 35}, {7199, 45},
    {5957, 53}, {6392, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep10[CameraDistanceTableRows] = {
    {61440, 0}, {25882, 3}, {17463, 5}, {13981, 10}, {11562, 15},
    {7876, 20}, {8762, 25}, {7640, 30}, {9021, 35}, {6340, 45},
    {6222, 53}, {6813, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep12[CameraDistanceTableRows] = {
    {61440, 0}, {25217, 3}, {17923, 5}, {11739, 10}, {11556, 15},
    {8740, 20}, {8137, 25}, {7532, 30}, {7229, 35}, {6680, 45},
    {6322, 53}, {6267, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep14[CameraDistanceTableRows] = {
    {61440, 0}, {25406, 3}, {17358, 5}, {11347, 10}, {7983, 15},
    {8358, 20}, {6708, 25}, {6896, 30}, {6729, 35}, {6436, 45},
    {6081, 53}, {6541, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep16[CameraDistanceTableRows] = {
    {61440, 0}, {25084, 3}, {17791, 5}, {11253, 10}, {7883, 15},
    {8094, 20}, {6517, 25}, {6956, 30}, {6826, 35}, {6631, 45},
    {6062, 53}, {6631, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep18[CameraDistanceTableRows] = {
    {61440, 0}, {24985, 3}, {17792, 5}, {11570, 10}, {8402, 15},
    {7396, 20}, {6965, 25}, {6665, 30}, {6822, 35}, {6313, 45},
    {6000, 53}, {6496, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep20[CameraDistanceTableRows] = {
    {61440, 0}, {24901, 3}, {17394, 5}, {11317, 10}, {8491, 15},
    {8160, 20}, {6413, 25}, {6731, 30}, {6445, 35}, {6784, 45},
    {6106, 53}, {6837, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep22[CameraDistanceTableRows] = {
    {61440, 0}, {25028, 3}, {17884, 5}, {11745, 10}, {8935, 15},
    {7794, 20}, {7068, 25}, {6576, 30}, {6411, 35}, {6368, 45},
    {6308, 53}, {7034, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep24[CameraDistanceTableRows] = {
    {61440, 0}, {24751, 3}, {17842, 5}, {11164, 10}, {8480, 15},
    {7991, 20}, {6867, 25}, {6759, 30}, {6380, 35}, {6494, 45},
    {6158, 53}, {7146, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep26[CameraDistanceTableRows] = {
    {61440, 0}, {24818, 3}, {17965, 5}, {8412, 10}, {8594, 15},
    {7301, 20}, {7081, 25}, {6559, 30}, {6690, 35}, {6470, 45},
    {6268, 53}, {7182, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep28[CameraDistanceTableRows] = {
    {61440, 0}, {24975, 3}, {17871, 5}, {11274, 10}, {8440, 15},
    {7456, 20}, {6887, 25}, {6617, 30}, {6926, 35}, {6234, 45},
    {7029, 53}, {7029, 62}, {4096, 65535},
};

const RawValuePair DistanceTableStep30[CameraDistanceTableRows] = {
    {61440, 0}, {25084, 3}, {17480, 5}, {11383, 10}, {8319, 15},
    {7774, 20}, {6723, 25}, {6630, 30}, {6518, 35}, {6702, 45},
    {6943, 53}, {7181, 62}, {4096, 65535},
};
// Binds to the array itself, so the row count follows the table when rows are added; passing a
// mere pointer does not compile.
template <int N>
constexpr int rowCount(const RawValuePair (&)[N])
{
    return N;
}

// Finds the last row at or below raw and adds how far raw has moved towards the next row, as a
// share of 1 and not of the factor step. In the YQA table 20480 lies halfway between 16384 (36)
// and 24576 (72) and gives 36.5, not 54. The first row must be at raw 0, or a smaller input would
// make the difference negative.
float zoomFactor(const RawValuePair *table, int rows, quint16 raw)
{
    int j = 0;
    while (j + 1 < rows && table[j + 1].raw <= raw)
        ++j;
    // The last row has no successor to interpolate with, so positions at or beyond it get its
    // factor unchanged.
    if (j == rows - 1)
        return static_cast<float>(table[j].value);
    // The fraction is added unscaled and kept below the next step.
    const float fraction = static_cast<float>(raw - table[j].raw)
                           / static_cast<float>(table[j + 1].raw - table[j].raw);
    // The cap keeps the whole part on the row's own factor: raw 5742 in the YQA table gives 1.9,
    // although it is only one count short of factor 2.
    return static_cast<float>(table[j].value) + qMin(fraction, 0.9f);
}

// Scales the percentage to a raw target and rounds down to a table row, so the result is a listed
// position and not the exact target. With the YQA table and digital zoom off, 50 percent gives
// target 8192 and returns 8176, the row of factor 3.
quint16 rawZoomPosition(const RawValuePair *table, int rows, int percent, bool digitalZoomEnabled)
{
    // Outside 0..100 the scaled target would leave the optical range with
    // digital zoom off, or have no row at all.
    const int p = qBound(0, percent, 100);
    const double fullScale = digitalZoomEnabled ? RawZoomFullScaleDigital : RawZoomFullScaleOptical;
    const float scaled = static_cast<float>(static_cast<double>(static_cast<float>(p)) / 100.0 * fullScale);
    const long target = std::lround(scaled);
    // Both zoom tables end at the digital full scale, so this returns the raw value of their last
    // row. Only 100 percent with digital zoom on gets here; the optical full scale stays well
    // below it.
    if (target >= table[rows - 1].raw)
        return RawZoomFullScaleDigital;
    int j = 0;
    while (j + 1 < rows && table[j + 1].raw <= target)
        ++j;
    return table[j].raw;
}

} // namespace

float zoomFactorYQA(quint16 rawZoomPosition)
{
    return zoomFactor(ZoomTableYQA, rowCount(ZoomTableYQA), rawZoomPosition);
}

float zoomFactorYQB(quint16 rawZoomPosition)
{
    return zoomFactor(ZoomTableYQB, rowCount(ZoomTableYQB), rawZoomPosition);
}

// The digital zoom flag must match the one later given to zoomPercentFromRaw, as both scale by the
// range it selects.
quint16 rawZoomPositionYQA(int percent, bool digitalZoomEnabled)
{
    return rawZoomPosition(ZoomTableYQA, rowCount(ZoomTableYQA), percent, digitalZoomEnabled);
}

quint16 rawZoomPositionYQB(int percent, bool digitalZoomEnabled)
{
    return rawZoomPosition(ZoomTableYQB, rowCount(ZoomTableYQB), percent, digitalZoomEnabled);
}

// Divides by the full scale of the chosen range, so the same position reads differently with the
// flag: 16384 is 100 percent optically but 52 percent of the digital range.
quint8 zoomPercentFromRaw(quint16 rawZoomPosition, bool digitalZoomEnabled)
{
    const float fullScale = digitalZoomEnabled ? RawZoomFullScaleDigital : RawZoomFullScaleOptical;
    const float percent = std::round(static_cast<float>(rawZoomPosition) / fullScale * 100.0f);
    // The bound comes before the cast because a position beyond the optical range exceeds 100 with
    // digital zoom off, and 65535 would give 400, which does not fit the return type.
    return static_cast<quint8>(qBound(0.0f, percent, 100.0f));
}

// Matches exact steps only: 0 and odd steps above 1 give null, so callers round down to an even
// step first, as cameraDistanceRanges does.
const RawValuePair *cameraDistanceTable(quint16 zoomStep)
{
    switch (zoomStep) {
    case 1: return DistanceTableStep1;
    case 2: return DistanceTableStep2;
    case 4: return DistanceTableStep4;
    case 6: return DistanceTableStep6;
    case 8: return DistanceTableStep8;
    case 10: return DistanceTableStep10;
    case 12: return DistanceTableStep12;
    case 14: return DistanceTableStep14;
    case 16: return DistanceTableStep16;
    case 18: return DistanceTableStep18;
    case 20: return DistanceTableStep20;
    case 22: return DistanceTableStep22;
    case 24: return DistanceTableStep24;
    case 26: return DistanceTableStep26;
    case 28: return DistanceTableStep28;
    case 30: return DistanceTableStep30;
    default: return nullptr;
    }
}

// Takes the row nearest to the focus position, then looks on both sides of it for the row whose
// raw value fits it best; the two distances form the range. Step 1 with focus 12000 hits 12288
// (10); its neighbours 4804 (5) and 4883 (15) are 7484 and 7405 away, so the range is 10 to 15.
// The result stays invalid for a null table, fewer than two rows or a focus nearest to infinity.
CameraDistanceRange lookupDistanceRange(const RawValuePair *table, int n, quint16 rawFocusPosition)
{
    CameraDistanceRange result;
    if (!table || n < 2)
        return result;
    const auto gap = [](int a, int b) { return std::abs(a - b); };
    const int f = rawFocusPosition;

    // The focus values are not monotonic: search the nearest row, first wins.
    int best = 0;
    int e = gap(f, table[0].raw);
    for (int i = 1; i < n; ++i) {
        if (gap(f, table[i].raw) < e) {
            best = i;
            e = gap(f, table[i].raw);
        }
    }
    const int c = table[best].raw;
    if (best == n - 1)
        return result; // nearest to infinity

    // Without a row before the best one, the best row serves as its own lower end and the focus
    // error e as its gap.
    int lower = 0;
    int gapLower = e;
    if (best > 0) {
        lower = best - 1;
        gapLower = gap(c, table[best - 1].raw);
        // A farther row replaces the direct neighbour when its raw value is within e of the best
        // row's, as the focus position cannot tell the two apart. The walk goes on to the first
        // row, so the farthest such row wins.
        for (int j = best - 2; j >= 0; --j) {
            if (gap(c, table[j].raw) <= e) {
                lower = j;
                gapLower = gap(c, table[j].raw);
            }
        }
    }

    int upper = best;
    int gapUpper = e;
    // The last row is left out on this side, so 65535 never becomes an end of the range.
    if (best + 1 < n - 1) {
        upper = best + 1;
        gapUpper = gap(c, table[best + 1].raw);
        // Widens the range over repeated raw values. Step 4 with focus 4937 finds 25 first, with e
        // = 0; the rows for 53 and 62 hold the same raw value, so upper ends at 62 and the range
        // is 25 to 62.
        for (int j = best + 2; j <= n - 2; ++j) {
            if (gap(c, table[j].raw) <= e) {
                upper = j;
                gapUpper = gap(c, table[j].raw);
            }
        }
    }

    double a = 0.0;
    double b = 0.0;
    // The side with the smaller gap is paired with the best row. With equal gaps neither side is
    // preferred, and the range spans both, across the best row.
    if (gapLower < gapUpper) {
        a = table[lower].value;
        b = table[best].value;
    } else if (gapUpper < gapLower) {
        a = table[upper].value;
        b = table[best].value;
    } else {
        a = table[lower].value;
        b = table[upper].value;
    }
    result.valid = true;
    // Distances are ordered here because the upper branch puts the larger one into a.
    result.lower = qMin(a, b);
    result.upper = qMax(a, b);
    return result;
}

// Covers the optical range only, as there are no distance tables for digital zoom; positions above
// 16384 give an invalid range.
CameraDistanceRange cameraDistanceRanges(quint16 rawZoomPosition, quint16 rawFocusPosition)
{
    if (rawZoomPosition > RawZoomFullScaleOptical)
        return CameraDistanceRange();
    const int step = static_cast<int>(std::lround(zoomFactorYQB(rawZoomPosition)));
    // Clears the lowest bit to reach an even step: raw 8291 is factor 3 and uses the table of step
    // 2. Step 1 is exempt, since it would become 0 and find no table.
    const int key = step > 1 ? (step & ~1) : step;
    const RawValuePair *table = cameraDistanceTable(static_cast<quint16>(key));
    if (!table)
        return CameraDistanceRange();
    return lookupDistanceRange(table, CameraDistanceTableRows, rawFocusPosition);
}

} // namespace SystemControl
} // namespace Ryn
