/*
 * Shows one drawing object as a Qt Quick item. setObject ties the object's change signals to a
 * repaint, and paint takes a snapshot of the object and hands it to the painter for its type. Item
 * size and detail scale together decide the texture size, so a change of either sets it again.
 */
#include "drawingobjectitem.h"

#include "drawingtemplaterenderer.h"

#include <QMetaProperty>
#include <QPainter>

#include <cmath>

CDrawingObjectItem::CDrawingObjectItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CDrawingObjectItem::setObject(QObject *object)
{
    // An object of another type becomes null here, which clears the item just as passing null
    // does.
    auto *drawingObject = qobject_cast<CDrawingObject *>(object);
    if (m_object == drawingObject)
        return;
    // Without this, changes to the former object would go on repainting the item.
    if (m_object)
        disconnect(m_object, nullptr, this, nullptr);
    m_object = drawingObject;
    if (m_object) {
        // Every property but the position and the rotation (which QML applies) changes the picture.
        const QMetaObject *meta = m_object->metaObject();
        // The signals are found at run time by walking the properties, so the slot is connected by
        // its method index as well.
        const int repaint = metaObject()->indexOfMethod("update()");
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QByteArray name = property.name();
            if (!property.hasNotifySignal() || name == "x" || name == "y" || name == "rotation")
                continue;
            QMetaObject::connect(m_object, property.notifySignalIndex(), this, repaint);
        }
    }
    update();
    emit objectChanged();
}

void CDrawingObjectItem::setFieldText(const QString &text)
{
    if (m_fieldText == text)
        return;
    m_fieldText = text;
    update();
    emit fieldTextChanged();
}

void CDrawingObjectItem::setDetailScale(qreal scale)
{
    // The comparison is relative, so rounding noise in the scale does not rebuild the texture.
    if (qFuzzyCompare(m_detailScale, scale))
        return;
    m_detailScale = scale;
    updateTextureSize();
    emit detailScaleChanged();
}

void CDrawingObjectItem::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    // A mere move keeps the texture as it is.
    if (newGeometry.size() != oldGeometry.size())
        updateTextureSize();
}

void CDrawingObjectItem::updateTextureSize()
{
    // Never finer than the photo's own pixels at four times, never coarser than a twentieth.
    const qreal scale = qBound<qreal>(0.05, m_detailScale, 4.0);
    // Rounded up, and at least one pixel for an item that has no size yet. At scale 0.25, an item
    // of 301 by 200 gets a texture of 76 by 50.
    setTextureSize(QSize(qMax(1, int(std::ceil(width() * scale))), qMax(1, int(std::ceil(height() * scale)))));
    update();
}

void CDrawingObjectItem::paint(QPainter *painter)
{
    // m_object turns null by itself when the object is destroyed elsewhere.
    if (!m_object || width() <= 0 || height() <= 0)
        return;
    CDrawingObjectData data = drawingObjectData(*m_object);
    // QML has already placed and turned the item, so keeping these values would apply them twice.
    // Only the copy is changed.
    data.x = 0;
    data.y = 0;
    data.rotation = 0;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    switch (data.type) {
    case CDrawingObject::Image:
        paintDrawingImage(data, *painter);
        break;
    case CDrawingObject::Text:
        paintDrawingText(data, *painter);
        break;
    case CDrawingObject::DynamicText:
        // The painter takes texts by field number; only this object's own field is supplied.
        paintDrawingDynamicText(data, {{int(data.field), m_fieldText}}, *painter);
        break;
    case CDrawingObject::Rectangle:
        paintDrawingRectangle(data, *painter);
        break;
    case CDrawingObject::Ellipse:
        paintDrawingEllipse(data, *painter);
        break;
    case CDrawingObject::Line:
        paintDrawingLine(data, *painter);
        break;
    case CDrawingObject::Cross:
        paintDrawingCross(data, *painter);
        break;
    case CDrawingObject::Arrow:
        paintDrawingArrow(data, *painter);
        break;
    case CDrawingObject::Invalid:
        break;
    }
}
