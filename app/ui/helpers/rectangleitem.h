/*
 * Declares a painted Quick item with a colour, a radius and a rounding flag for each corner. QML
 * writes reach the setters, which update the private members and announce changes, and the paint
 * override reads those same members when the scene graph asks for a new picture. One radius serves
 * all rounded corners; a flag only chooses whether its corner uses it.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>

// A rectangle whose corners are rounded one by one (QML "RoundedRectangle").
class CRectangleItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool roundedTopLeftCorner READ roundedTopLeftCorner WRITE setRoundedTopLeftCorner
                   NOTIFY roundedTopLeftCornerChanged)
    Q_PROPERTY(bool roundedTopRightCorner READ roundedTopRightCorner WRITE setRoundedTopRightCorner
                   NOTIFY roundedTopRightCornerChanged)
    Q_PROPERTY(bool roundedBottomLeftCorner READ roundedBottomLeftCorner WRITE setRoundedBottomLeftCorner
                   NOTIFY roundedBottomLeftCornerChanged)
    Q_PROPERTY(bool roundedBottomRightCorner READ roundedBottomRightCorner WRITE setRoundedBottomRightCorner
                   NOTIFY roundedBottomRightCornerChanged)

public:
    explicit CRectangleItem(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    bool roundedTopLeftCorner() const { return m_topLeft; }
    void setRoundedTopLeftCorner(bool rounded);
    bool roundedTopRightCorner() const { return m_topRight; }
    void setRoundedTopRightCorner(bool rounded);
    bool roundedBottomLeftCorner() const { return m_bottomLeft; }
    void setRoundedBottomLeftCorner(bool rounded);
    bool roundedBottomRightCorner() const { return m_bottomRight; }
    void setRoundedBottomRightCorner(bool rounded);

    // Qt calls this after an update request, possibly on the render thread while the GUI thread is
    // blocked, so it should only read the members.
    void paint(QPainter *painter) override;

signals:
    void colorChanged();
    void radiusChanged();
    void roundedTopLeftCornerChanged();
    void roundedTopRightCornerChanged();
    void roundedBottomLeftCornerChanged();
    void roundedBottomRightCornerChanged();

private:
    // Invalid until set, so the first valid colour always counts as a change.
    QColor m_color;
    // At 0 the corners are square whatever the flags say.
    double m_radius = 0.0;
    // All flags start true, so setting the radius alone rounds every corner.
    bool m_topLeft = true;
    bool m_topRight = true;
    bool m_bottomLeft = true;
    bool m_bottomRight = true;
};
