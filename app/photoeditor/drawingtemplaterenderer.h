#pragma once

#include "drawingobjects.h"
#include "drawingtemplatetypes.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

class QPainter;
class QPaintDevice;

// Stamping drawing objects into photos. Runs on the template worker thread: it reads values,
// never the objects of the editor, and uses QImage and QPainter only.

// Loads inputFileName, paints the objects over it and saves the result as outputFileName, in the
// format its suffix names (JPEG at quality 100, as photos are captured). The result is written to
// a temporary file beside the output and renamed over it only once complete, so output and input
// may be the same file and a failure leaves both as they were. False when the photo cannot be
// loaded or the output cannot be written.
bool renderDrawingTemplate(const QString &inputFileName, const QString &outputFileName,
                           const QVector<CDrawingObjectData> &objects, const DynamicFieldData &fieldData);
bool renderDrawingTemplate(const QString &inputFileName, const QString &outputFileName,
                           const QVector<DrawingObjectPtr> &objects, const DynamicFieldData &fieldData);

// Paints all objects in list order (later over earlier) onto device.
void paintDrawingObjects(const QVector<CDrawingObjectData> &objects, const DynamicFieldData &fieldData,
                         QPaintDevice *device);
void paintDrawingObjects(const QVector<DrawingObjectPtr> &objects, const DynamicFieldData &fieldData,
                         QPaintDevice *device);

// The object's rectangle (right = x + width - 1), or with inset that rectangle shrunk by the stroke
// width on every side.
QRect drawingObjectRect(const CDrawingObjectData &object, bool inset);
// Pen, brush and the rotation about the object's centre, over the painter's current transform.
void applyDrawingObjectStyle(const CDrawingObjectData &object, QPainter &painter);

void paintDrawingImage(const CDrawingObjectData &object, QPainter &painter);
void paintDrawingText(const CDrawingObjectData &object, QPainter &painter);
void paintDrawingDynamicText(const CDrawingObjectData &object, const DynamicFieldData &fieldData,
                             QPainter &painter);
void paintDrawingRectangle(const CDrawingObjectData &object, QPainter &painter);
void paintDrawingEllipse(const CDrawingObjectData &object, QPainter &painter);
void paintDrawingLine(const CDrawingObjectData &object, QPainter &painter);
void paintDrawingCross(const CDrawingObjectData &object, QPainter &painter);
void paintDrawingArrow(const CDrawingObjectData &object, QPainter &painter);

// The image of an image object's source; null when it does not load. Only resources and regular
// files are opened: a device or a pipe named as a logo would block the worker.
QImage loadDrawingImage(const QString &source);
