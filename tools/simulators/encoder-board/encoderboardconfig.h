#pragma once

#include <QString>
#include <QStringList>

namespace Gv {
namespace Simulators {

// The encoder boards' video modes as they appear on the wire: the JSON board's mode names, the CGI
// board's codes per firmware, and the text grid the tablet places overlay texts on.

// One video mode of the board, under the name the JSON API uses for it.
struct EncoderVideoMode
{
    QString name;         // "1080p@25fps", exact case
    int width = 0;
    int height = 0;
    int frameRate = 0;    // what the test stream runs at: 29.97 runs at 30
    double nominalRate = 0; // what the name says
};

// Every mode the JSON board offers, in a fixed order.
const QList<EncoderVideoMode> &encoderVideoModes();
// The mode of that exact name, or nullptr.
const EncoderVideoMode *findEncoderVideoMode(const QString &name);
QStringList encoderVideoModeNames();

// The CGI board's firmware version, read from its version text "4.28-0015" the way the board
// itself writes it: major and minor before the dash.
struct CgiFirmware
{
    int major = 0;
    int minor = 0;
    static CgiFirmware fromText(const QString &text);
};

// The CGI board's (frame-rate code, image-size code) pair of one mode.
struct CgiCodes
{
    int frameRate = -1;
    int imageSize = -1;
    bool operator==(const CgiCodes &other) const
    {
        return frameRate == other.frameRate && imageSize == other.imageSize;
    }
};

// The four modes the CGI board offers.
QStringList cgiVideoModeNames();
// The codes of a mode under a firmware. A firmware outside 4.24 to 4.29 uses the codes of 4.29,
// the newest the board knows. False for a mode the CGI board does not offer.
bool cgiCodesForMode(const CgiFirmware &firmware, const QString &modeName, CgiCodes *codes);
// The mode a code pair selects under a firmware; empty when the pair selects none.
QString cgiModeForCodes(const CgiFirmware &firmware, const CgiCodes &codes);

// The text grid the tablet lays overlay texts on, per frame size and font, so the state can say on
// which row and column a text stands. Zero everywhere for frame sizes without a grid.
struct OverlayGrid
{
    int xMargin = 0;
    int yMargin = 0;
    int columnWidth = 0;
    int rowHeight = 0;

    // The grid for a frame height (576, 720, 1080) and a font name ("Inconsolata" for Latin,
    // "Liberation Mono" for Cyrillic texts); zero for anything else.
    static OverlayGrid forFrame(int frameHeight, const QString &font);
    bool isValid() const { return columnWidth > 0 && rowHeight > 0; }
    // The column of an x, or -1 when x does not fall on one.
    int columnAt(int x) const;
    int rowAt(int y) const;
};

} // namespace Simulators
} // namespace Gv
