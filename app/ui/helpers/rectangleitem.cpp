/*
 * Paints a filled rectangle whose corners can be square or rounded one by one. The setters share a
 * macro that stores a changed value, emits its signal and requests a repaint. The paint routine
 * rounds all four corners first, then squares off those whose flag is false.
 */
#include "helpers/rectangleitem.h"

#include <QPainter>

CRectangleItem::CRectangleItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// The return leaves the calling setter, not just the macro, so nothing after it would run for an
// unchanged value. The member is stored before the signal, so handlers already read the new value.
#define GV_SET_AND_REPAINT(member, value, signal) \
    do {                                          \
        if (member == value)                      \
            return;                               \
        member = value;                           \
        emit signal();                            \
        update();                                 \
    } while (false)

void CRectangleItem::setColor(const QColor &color)
{
    GV_SET_AND_REPAINT(m_color, color, colorChanged);
}

void CRectangleItem::setRadius(double radius)
{
    GV_SET_AND_REPAINT(m_radius, radius, radiusChanged);
}

void CRectangleItem::setRoundedTopLeftCorner(bool rounded)
{
    GV_SET_AND_REPAINT(m_topLeft, rounded, roundedTopLeftCornerChanged);
}

void CRectangleItem::setRoundedTopRightCorner(bool rounded)
{
    GV_SET_AND_REPAINT(m_topRight, rounded, roundedTopRightCornerChanged);
}

void CRectangleItem::setRoundedBottomLeftCorner(bool rounded)
{
    GV_SET_AND_REPAINT(m_bottomLeft, rounded, roundedBottomLeftCornerChanged);
}

void CRectangleItem::setRoundedBottomRightCorner(bool rounded)
{
    GV_SET_AND_REPAINT(m_bottomRight, rounded, roundedBottomRightCornerChanged);
}

#undef GV_SET_AND_REPAINT

void CRectangleItem::paint(QPainter *painter)
{
    const QRectF rect = contentsBoundingRect();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(m_color, Qt::SolidPattern));
    painter->drawRoundedRect(rect, m_radius, m_radius, Qt::AbsoluteSize);
    const double r = m_radius;
    // A square with the radius as its side fills the corner's gap: with a width of 100 and a
    // radius of 8, the top right one spans x 92 to 100.
    if (!m_topLeft)
        painter->drawRect(QRectF(rect.left(), rect.top(), r, r));
    if (!m_topRight)
        painter->drawRect(QRectF(rect.right() - r, rect.top(), r, r));
    if (!m_bottomLeft)
        painter->drawRect(QRectF(rect.left(), rect.bottom() - r, r, r));
    if (!m_bottomRight)
        painter->drawRect(QRectF(rect.right() - r, rect.bottom() - r, r, r));
}
