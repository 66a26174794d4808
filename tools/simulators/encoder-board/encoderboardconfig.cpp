/*
 * Holds the tables of video modes, CGI codes and overlay grids for the encoder boards and answers
 * look-ups in them. On the CGI side a firmware text becomes a major and a minor number, these pick
 * one column of the code table, and that column maps a mode name to a code pair or a pair back to
 * a name. Names and codes must match exactly; a miss is told by the return value alone, without an
 * error text.
 */
#include "encoderboardconfig.h"

namespace Gv {
namespace Simulators {

const QList<EncoderVideoMode> &encoderVideoModes()
{
    // Built on the first call and kept until the program ends, so the pointers
    // findEncoderVideoMode() hands out into this list stay valid.
    static const QList<EncoderVideoMode> modes = {
        {QStringLiteral("PAL@25fps"), 720, 576, 25, 25.0},
        {QStringLiteral("NTSC@30fps"), 720, 480, 30, 30.0},
        {QStringLiteral("720p@15fps"), 1280, 720, 15, 15.0},
        {QStringLiteral("720p@25fps"), 1280, 720, 25, 25.0},
        {QStringLiteral("720p@29.97fps"), 1280, 720, 30, 29.97},
        {QStringLiteral("720p@30fps"), 1280, 720, 30, 30.0},
        {QStringLiteral("1080p@15fps"), 1920, 1080, 15, 15.0},
        {QStringLiteral("1080p@25fps"), 1920, 1080, 25, 25.0},
        {QStringLiteral("1080p@29.97fps"), 1920, 1080, 30, 29.97},
        {QStringLiteral("1080p@30fps"), 1920, 1080, 30, 30.0},
    };
    return modes;
}

const EncoderVideoMode *findEncoderVideoMode(const QString &name)
{
    for (const EncoderVideoMode &mode : encoderVideoModes()) {
        if (mode.name == name)
            return &mode;
    }
    return nullptr;
}

QStringList encoderVideoModeNames()
{
    QStringList names;
    for (const EncoderVideoMode &mode : encoderVideoModes())
        names << mode.name;
    return names;
}

CgiFirmware CgiFirmware::fromText(const QString &text)
{
    // "4.28-0015" gives 4 and 28. A text without a dash, or with other than two pieces before it
    // such as "4.28.1-0015", stays at 0.0, which codesOf() treats like 4.29.
    CgiFirmware firmware;
    const int dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return firmware;
    const QStringList pieces = text.left(dash).split(QLatin1Char('.'));
    if (pieces.size() != 2)
        return firmware;
    firmware.major = pieces.at(0).toInt();
    firmware.minor = pieces.at(1).toInt();
    return firmware;
}

namespace {

struct CgiCodeRow
{
    const char *mode;
    CgiCodes older;  // 4.24 to 4.27
    CgiCodes v428;
    CgiCodes v429;   // and every firmware the board does not know
};

const CgiCodeRow kCgiCodes[] = {
    {"720p@15fps", {3, 6}, {11, 6}, {11, 6}},
    {"720p@30fps", {0, 6}, {10, 6}, {10, 6}},
    {"1080p@15fps", {3, 9}, {11, 8}, {11, 9}},
    {"1080p@30fps", {0, 9}, {10, 8}, {10, 9}},
};

CgiCodes codesOf(const CgiCodeRow &row, const CgiFirmware &firmware)
{
    if (firmware.major == 4 && firmware.minor >= 24 && firmware.minor <= 27)
        return row.older;
    if (firmware.major == 4 && firmware.minor == 28)
        return row.v428;
    return row.v429;
}

} // namespace

QStringList cgiVideoModeNames()
{
    QStringList names;
    for (const CgiCodeRow &row : kCgiCodes)
        names << QLatin1String(row.mode);
    return names;
}

bool cgiCodesForMode(const CgiFirmware &firmware, const QString &modeName, CgiCodes *codes)
{
    for (const CgiCodeRow &row : kCgiCodes) {
        if (modeName == QLatin1String(row.mode)) {
            *codes = codesOf(row, firmware);
            return true;
        }
    }
    return false;
}

QString cgiModeForCodes(const CgiFirmware &firmware, const CgiCodes &codes)
{
    // The four pairs within one firmware column differ, so at most one row matches. The pair {11,
    // 8} means 1080p@15fps under 4.28 but selects nothing under 4.29, where that mode is {11, 9}.
    for (const CgiCodeRow &row : kCgiCodes) {
        if (codesOf(row, firmware) == codes)
            return QLatin1String(row.mode);
    }
    return QString();
}

OverlayGrid OverlayGrid::forFrame(int frameHeight, const QString &font)
{
    const bool cyrillic = font == QLatin1String("Liberation Mono");
    if (!cyrillic && font != QLatin1String("Inconsolata"))
        return {};
    switch (frameHeight) {
    case 576:
        return cyrillic ? OverlayGrid{12, 8, 16, 28} : OverlayGrid{12, 8, 12, 28};
    case 720:
        return cyrillic ? OverlayGrid{16, 22, 24, 44} : OverlayGrid{22, 22, 21, 44};
    case 1080:
        return cyrillic ? OverlayGrid{24, 28, 36, 68} : OverlayGrid{32, 28, 32, 68};
    default:
        return {};
    }
}

namespace {
int cellAt(int position, int margin, int step)
{
    // The step is tested first because a zero grid would otherwise divide by zero. With margin 22
    // and step 21, position 64 gives 42 / 21 = cell 2, while 65 leaves a remainder and gives -1.
    if (step <= 0 || position < margin || (position - margin) % step != 0)
        return -1;
    return (position - margin) / step;
}
} // namespace

int OverlayGrid::columnAt(int x) const
{
    return cellAt(x, xMargin, columnWidth);
}

int OverlayGrid::rowAt(int y) const
{
    return cellAt(y, yMargin, rowHeight);
}

} // namespace Simulators
} // namespace Gv
