#pragma once

#include "drawingobjects.h"

#include <QPointer>
#include <QQuickPaintedItem>

// Paints one drawing object on the editor's screen with the very painters that stamp it into the
// photo, so the screen shows what will be saved. The item is the object's unrotated rectangle in
// photo pixels; QML places and turns it. Its texture follows the scale at which the photo is shown
// (detailScale: screen pixels per photo pixel), so shapes stay sharp and cheap at any photo size.
class CDrawingObjectItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *object READ object WRITE setObject NOTIFY objectChanged)
    Q_PROPERTY(QString fieldText READ fieldText WRITE setFieldText NOTIFY fieldTextChanged)
    Q_PROPERTY(qreal detailScale READ detailScale WRITE setDetailScale NOTIFY detailScaleChanged)

public:
    explicit CDrawingObjectItem(QQuickItem *parent = nullptr);

    QObject *object() const { return m_object.data(); }
    void setObject(QObject *object);
    // The text a data-field object shows.
    QString fieldText() const { return m_fieldText; }
    void setFieldText(const QString &text);
    qreal detailScale() const { return m_detailScale; }
    void setDetailScale(qreal scale);

    void paint(QPainter *painter) override;

signals:
    void objectChanged();
    void fieldTextChanged();
    void detailScaleChanged();

protected:
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void updateTextureSize();

    QPointer<CDrawingObject> m_object;
    QString m_fieldText;
    qreal m_detailScale = 1.0;
};
