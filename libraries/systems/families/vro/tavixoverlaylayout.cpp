/*
 * Holds one fixed grid per supported resolution and script and turns grid cells and picture
 * corners into pixel positions. The two setters pick the record through chooseRecord, and every
 * position is then computed from that record alone. Positions handed out earlier are not tracked,
 * so they must be asked for again after a change of resolution or script.
 */
#include "families/vro/tavixoverlaylayout.h"

namespace Ryn {
namespace VideoOverlay {

namespace {

const OverlayLayoutRecord NoGrid = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The fields follow the order of OverlayLayoutRecord. Here 58 columns of 12 pixels plus the margin
// of 12 end at 708 of 720, and 20 rows of 28 plus 8 end at 568 of 576.
const OverlayLayoutRecord PalLatin = {58, 58, 20, 12, 8, 12, 28, 24, 720, 576};
const OverlayLayoutRecord HD720Latin = {58, 58, 15, 22, 22, 21, 44, 42, 1280, 720};
const OverlayLayoutRecord HD1080Latin = {58, 58, 15, 32, 28, 32, 68, 64, 1920, 1080};
// The Cyrillic columns are wider, so fewer fit: 44 of 16 pixels plus 12 end at 716.
const OverlayLayoutRecord PalCyrillic = {44, 44, 20, 12, 8, 16, 28, 26, 720, 576};
const OverlayLayoutRecord HD720Cyrillic = {52, 52, 15, 16, 22, 24, 44, 40, 1280, 720};
const OverlayLayoutRecord HD1080Cyrillic = {52, 52, 15, 24, 28, 36, 68, 60, 1920, 1080};

bool leftAligned(VideoOverlayTypes::ImageAlignment alignment)
{
    return alignment == VideoOverlayTypes::ImageAlignmentTopLeft
           || alignment == VideoOverlayTypes::ImageAlignmentBottomLeft;
}

bool rightAligned(VideoOverlayTypes::ImageAlignment alignment)
{
    return alignment == VideoOverlayTypes::ImageAlignmentTopRight
           || alignment == VideoOverlayTypes::ImageAlignmentBottomRight;
}

bool topAligned(VideoOverlayTypes::ImageAlignment alignment)
{
    return alignment == VideoOverlayTypes::ImageAlignmentTopLeft
           || alignment == VideoOverlayTypes::ImageAlignmentTopRight;
}

bool bottomAligned(VideoOverlayTypes::ImageAlignment alignment)
{
    return alignment == VideoOverlayTypes::ImageAlignmentBottomLeft
           || alignment == VideoOverlayTypes::ImageAlignmentBottomRight;
}

// The far edge minus the margin and the picture, never left of the frame.
quint16 farEdge(int frame, int margin, int size)
{
    return quint16(qMax(0, frame - margin - size));
}

} // namespace

// Matches the initial unknown resolution, so the record pointer is never null and can be read
// before any setter is called.
OverlayLayoutMetrics::OverlayLayoutMetrics()
    : m_record(&NoGrid)
{
}

void OverlayLayoutMetrics::setResolution(MultimediaTypes::VideoResolution resolution)
{
    // A value that is no resolution leaves everything as it is.
    if (resolution == m_resolution || resolution < MultimediaTypes::VideoResolutionUnknown
        || resolution > MultimediaTypes::VideoResolution1440P)
        return;
    m_resolution = resolution;
    chooseRecord();
}

void OverlayLayoutMetrics::setScript(VideoOverlayTypes::Script script)
{
    if (script == m_script)
        return;
    m_script = script;
    chooseRecord();
}

void OverlayLayoutMetrics::chooseRecord()
{
    // Every script but Cyrillic uses the Latin grid.
    const bool cyrillic = m_script == VideoOverlayTypes::ScriptCyrillic;
    switch (m_resolution) {
    case MultimediaTypes::VideoResolutionPAL:
        m_record = cyrillic ? &PalCyrillic : &PalLatin;
        break;
    case MultimediaTypes::VideoResolution720P:
        m_record = cyrillic ? &HD720Cyrillic : &HD720Latin;
        break;
    case MultimediaTypes::VideoResolution1080P:
        m_record = cyrillic ? &HD1080Cyrillic : &HD1080Latin;
        break;
    case MultimediaTypes::VideoResolutionUnknown:
    case MultimediaTypes::VideoResolutionNTSC:
    case MultimediaTypes::VideoResolution1440P:
        m_record = &NoGrid;
        break;
    }
}

// The column is not clamped, and a negative result would wrap to a large 16-bit value, so callers
// keep it within the grid. Column 10 at 1080P Latin gives 10 * 32 + 32 = 352.
quint16 OverlayLayoutMetrics::columnX(int column) const
{
    return quint16(column * m_record->columnWidth + m_record->xMargin);
}

quint16 OverlayLayoutMetrics::rowY(int row) const
{
    return quint16(row * m_record->rowHeight + m_record->yMargin);
}

quint16 OverlayLayoutMetrics::imageX(VideoOverlayTypes::ImageAlignment alignment, int width) const
{
    if (m_record->frameWidth == 0)
        return 0;
    if (leftAligned(alignment))
        return m_record->xMargin;
    // A picture 100 wide on the PAL grid starts at 720 - 12 - 100 = 608. One 800 wide would start
    // at -92 and is put at 0.
    if (rightAligned(alignment))
        return farEdge(m_record->frameWidth, m_record->xMargin, width);
    return 0;
}

quint16 OverlayLayoutMetrics::imageY(VideoOverlayTypes::ImageAlignment alignment, int height) const
{
    if (m_record->frameHeight == 0)
        return 0;
    if (topAligned(alignment))
        return m_record->yMargin;
    // On the PAL grid a picture 50 high starts at 576 - 8 - 50 = 518.
    if (bottomAligned(alignment))
        return farEdge(m_record->frameHeight, m_record->yMargin, height);
    return 0;
}

// Both fonts are monospaced, which the fixed column width relies on. The choice depends on the
// script alone, even when there is no grid.
QString OverlayLayoutMetrics::fontName() const
{
    return m_script == VideoOverlayTypes::ScriptCyrillic ? QStringLiteral("Liberation Mono")
                                                         : QStringLiteral("Inconsolata");
}

} // namespace VideoOverlay
} // namespace Ryn
