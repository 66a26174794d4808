/*
 * Draws a horizontal distance scale: a baseline, ticks of alternating length and number labels
 * with a unit. The setters store a changed property, signal it and ask for a repaint. paint() then
 * has layout() work out the whole geometry from the rectangle and font metrics, and only draws the
 * result. Since layout() is const and needs no painter, all decisions about odd ranges and sizes
 * sit there.
 */
#include "helpers/distancescaleitem.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// A range value rounded to a whole number (halves up, as qRound64) for a label. Values beyond
// 64 bits, infinite or NaN are formatted as doubles: converting them to an integer is undefined.
QString wholeNumber(double value)
{
    const double rounded = std::floor(value + 0.5) + 0.0; // + 0.0 turns -0 into 0
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The upper bound is excluded because 2^63 itself does not fit into a qint64, while -2^63
    // does. NaN fails both comparisons and takes the double path.
    if (rounded >= -limit && rounded < limit)
        return QString::number(qint64(rounded));
    return QString::number(rounded, 'f', 0);
}

} // namespace

CDistanceScaleItem::CDistanceScaleItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// The return leaves the setter that uses the macro, so an unchanged value neither signals nor
// repaints, and property bindings that feed each other come to rest.
#define GV_SET_AND_REPAINT(member, value, signal) \
    do {                                          \
        if (member == value)                      \
            return;                               \
        member = value;                           \
        emit signal();                            \
        update();                                 \
    } while (false)

void CDistanceScaleItem::setMinimumRange(double value)
{
    GV_SET_AND_REPAINT(m_minimumRange, value, minimumRangeChanged);
}

void CDistanceScaleItem::setMaximumRange(double value)
{
    GV_SET_AND_REPAINT(m_maximumRange, value, maximumRangeChanged);
}

void CDistanceScaleItem::setTextTickRange(double value)
{
    // Written as a negation so that NaN is refused too; value <= 0.0 would let it through.
    if (!(value > 0.0))
        return;
    GV_SET_AND_REPAINT(m_textTickRange, value, textTickRangeChanged);
}

void CDistanceScaleItem::setTickRange(double value)
{
    if (!(value > 0.0))
        return;
    GV_SET_AND_REPAINT(m_tickRange, value, tickRangeChanged);
}

void CDistanceScaleItem::setColor(const QColor &color)
{
    GV_SET_AND_REPAINT(m_color, color, colorChanged);
}

void CDistanceScaleItem::setFont(const QFont &font)
{
    GV_SET_AND_REPAINT(m_font, font, fontChanged);
}

void CDistanceScaleItem::setUnit(const QString &unit)
{
    GV_SET_AND_REPAINT(m_unit, unit, unitChanged);
}

#undef GV_SET_AND_REPAINT

CDistanceScaleItem::Layout CDistanceScaleItem::layout(const QRectF &rect, const QFontMetricsF &metrics) const
{
    Layout result;
    const double lw = LineWidth;
    const double tl = TickLength;
    // Half a pen width is kept free at each end, so the round caps of the baseline stay inside the
    // rectangle.
    const double w = rect.width() - lw;
    if (!std::isfinite(w) || w <= 0.0 || !std::isfinite(rect.left()) || !std::isfinite(rect.top()))
        return result;
    const double x0 = rect.left() + lw / 2;
    const double y0 = rect.top() + lw / 2;
    result.baseline = QLineF(x0, y0, x0 + w, y0);

    // Equal minimum and maximum give an infinite scale: no inner ticks, one label.
    const double scale = w / std::fabs(m_maximumRange - m_minimumRange);
    // Happens when a range is NaN or both are the same infinity; only the baseline is left to
    // draw.
    if (std::isnan(scale))
        return result;

    const double step = m_tickRange * scale;
    // Ticks less than a pixel apart would merge into a block, and their number could grow without
    // bound.
    if (std::isfinite(step) && step >= 1.0) {
        // With w = 100 and step = 30 this is ceil(3.33) = 4: ticks at 0, 30, 60 and 90, with odd k
        // half as long. The full tick at 100 is added after the loop, so the end is marked even if
        // the step does not divide the width.
        const int count = int(std::ceil(w / step));
        for (int k = 0; k < count; ++k) {
            const double length = k % 2 == 0 ? tl : tl / 2;
            const double x = x0 + k * step;
            result.ticks.append(QLine(int(x), int(y0), int(x), int(y0 + length)));
        }
    }
    result.ticks.append(QLine(int(x0 + w), int(y0), int(x0 + w), int(y0 + tl)));

    const int flags = Qt::AlignLeft | Qt::AlignTop;
    const QString minimumText = wholeNumber(std::trunc(m_minimumRange)) + m_unit;
    const QString maximumText = wholeNumber(std::trunc(m_maximumRange)) + m_unit;
    const QRectF minimumBox = metrics.boundingRect(rect, flags, minimumText);
    const QRectF maximumBox = metrics.boundingRect(rect, flags, maximumText);
    // The wider of the two end labels sets the box size for all labels.
    QRectF labelBox = minimumBox.width() > maximumBox.width() ? minimumBox : maximumBox;
    labelBox.moveTop(2 * lw + tl);

    const double labelStep = m_textTickRange * scale;
    const double right = rect.left() + rect.width();
    // The first label is placed without labelStep, because 0 times an infinite step would be NaN.
    // Later ones need a step of at least one pixel, so a tiny or NaN step leaves just that label.
    for (int i = 0;; ++i) {
        // Counting steps instead of adding them keeps the loop finite and exact.
        const double x = rect.left() + (i == 0 ? 0.0 : i * labelStep);
        if (!(x <= right))
            break;
        if (i > 0 && !(labelStep >= 1.0))
            break;
        Label label;
        // The value under x: counted from the minimum, so a scale need not start at 0.
        const double direction = m_maximumRange < m_minimumRange ? -1.0 : 1.0;
        // An infinite range has a zero scale: nothing lies beyond the first label.
        const double offset = std::isfinite(scale) && scale > 0.0 ? (x - rect.left()) / scale : 0.0;
        // For a range from 100 down to 0 over w = 200 the scale is 2. A text tick of 25 is then 50
        // pixels, and the third label, at offset 100 / 2 = 50, reads 100 - 50 = 50.
        label.text = wholeNumber(m_minimumRange + direction * offset) + m_unit;
        label.box = labelBox;
        label.box.moveCenter(QPointF(x, labelBox.center().y()));
        label.alignment = Qt::AlignHCenter;
        // A label centred on an end of the scale would stick out, so its box is pushed inside and
        // the text aligned to that edge.
        if (label.box.left() < rect.left()) {
            label.box.moveLeft(rect.left());
            label.alignment = Qt::AlignLeft;
        } else if (label.box.right() > right) {
            label.box.moveRight(right);
            label.alignment = Qt::AlignRight;
        }
        result.labels.append(label);
    }
    return result;
}

void CDistanceScaleItem::paint(QPainter *painter)
{
    painter->setBrush(Qt::NoBrush);
    painter->setFont(m_font);
    painter->setPen(QPen(QBrush(m_color), LineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The metrics use the same font as the painter, so the boxes fit the drawn text.
    const Layout drawn = layout(contentsBoundingRect(), QFontMetricsF(m_font));
    // layout() leaves the baseline null when the width is too small or not finite.
    if (drawn.baseline.isNull())
        return;
    painter->drawLine(drawn.baseline);
    painter->drawLines(drawn.ticks);
    for (const Label &label : drawn.labels)
        painter->drawText(label.box, label.alignment | Qt::AlignTop, label.text);
}
