#pragma once

#include "multimedia/multimediatypes.h"
#include "rynsystems_global.h"
#include "videooverlay/videooverlaytypes.h"

#include <QString>
#include <QtGlobal>

namespace Ryn {
namespace VideoOverlay {

// Sizes of the JSON encoder board's text grid for one resolution and script, in pixels of the
// board's frame.
struct OverlayLayoutRecord
{
    quint16 maximumTextLength;
    quint16 maximumColumnCount;
    quint16 maximumRowCount;
    quint16 xMargin;
    quint16 yMargin;
    quint16 columnWidth;
    quint16 rowHeight;
    quint16 fontSize;
    quint16 frameWidth;
    quint16 frameHeight;
};

// Where the board draws the overlay at the resolution it streams: the character grid of the texts
// and the corners of the pictures. Every position is an unsigned 16-bit pixel value. A resolution
// the board has no grid for (unknown, NTSC, 1440P) has all sizes 0.
class RYNSYSTEMS_EXPORT OverlayLayoutMetrics
{
public:
    OverlayLayoutMetrics();

    MultimediaTypes::VideoResolution resolution() const { return m_resolution; }
    VideoOverlayTypes::Script script() const { return m_script; }
    // Each chooses the record again when the value changes.
    void setResolution(MultimediaTypes::VideoResolution resolution);
    void setScript(VideoOverlayTypes::Script script);

    const OverlayLayoutRecord &record() const { return *m_record; }
    bool hasGrid() const { return m_record->maximumRowCount > 0; }
    int maximumTextLength() const { return m_record->maximumTextLength; }
    int maximumColumnCount() const { return m_record->maximumColumnCount; }
    int maximumRowCount() const { return m_record->maximumRowCount; }

    quint16 columnX(int column) const;
    quint16 rowY(int row) const;
    // The corner a picture of that size goes to.
    quint16 imageX(VideoOverlayTypes::ImageAlignment alignment, int width) const;
    quint16 imageY(VideoOverlayTypes::ImageAlignment alignment, int height) const;
    QString fontName() const;
    quint16 fontSize() const { return m_record->fontSize; }

private:
    void chooseRecord();

    MultimediaTypes::VideoResolution m_resolution = MultimediaTypes::VideoResolutionUnknown;
    VideoOverlayTypes::Script m_script = VideoOverlayTypes::ScriptLatin;
    const OverlayLayoutRecord *m_record;
};

} // namespace VideoOverlay
} // namespace Ryn
