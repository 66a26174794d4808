#pragma once

#include "rynsystems_global.h"
#include "videooverlay/videooverlaytypes.h"

#include <QColor>
#include <QImage>
#include <QString>

namespace Ryn {
namespace VideoOverlay {

// One text item of the overlay. Logics know an item by the address of the caller's
// object, not by its content: the caller keeps it at a fixed address while it is shown.
class RYNSYSTEMS_EXPORT CVideoOverlayText
{
public:
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    int row() const { return m_row; }
    void setRow(int row) { m_row = row; }
    int column() const { return m_column; }
    void setColumn(int column) { m_column = column; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

private:
    QString m_text;
    QColor m_textColor = QColor(Qt::black);
    QColor m_backgroundColor = QColor(Qt::black);
    int m_row = 0;
    int m_column = 0;
    bool m_visible = false;
};

// One picture of the overlay, known to the logics by the address of the caller's object.
class RYNSYSTEMS_EXPORT CVideoOverlayImage
{
public:
    QImage data() const { return m_data; }
    void setData(const QImage &data) { m_data = data; }
    VideoOverlayTypes::ImageAlignment alignment() const { return m_alignment; }
    void setAlignment(VideoOverlayTypes::ImageAlignment alignment) { m_alignment = alignment; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

private:
    QImage m_data;
    VideoOverlayTypes::ImageAlignment m_alignment = VideoOverlayTypes::ImageAlignmentInvalid;
    bool m_visible = false;
};

} // namespace VideoOverlay
} // namespace Ryn
