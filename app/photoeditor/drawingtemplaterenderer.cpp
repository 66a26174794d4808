/*
 * Paints drawing objects over a photo and writes the result as a new image file. The file-level
 * function checks format and input, loads the photo, hands it to the painting loop, encodes the
 * result in memory and then replaces the output. The loop picks one paint function by object type,
 * and each of these first sets pen, brush and rotation through the shared style function and then
 * draws in unrotated coordinates. Because the style adds to the painter's transform, the loop
 * saves and restores the painter around every object.
 */
#include "drawingtemplaterenderer.h"

#include "files/savefile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>

namespace {

const QString RobotoFamily = QStringLiteral("Roboto");
// Centred both ways and wrapped at word boundaries inside the object's inset rectangle.
constexpr int TextFlags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
constexpr int JpegQuality = 100;

bool isResourcePath(const QString &path)
{
    return path.startsWith(QLatin1Char(':'));
}

// A regular file or a resource; anything else (a device, a pipe, a folder) is not read at all.
bool isReadableImageFile(const QString &path)
{
    return isResourcePath(path) || QFileInfo(path).isFile();
}

// Shared by fixed and dynamic text. The frame is painted first with stroke and background, and
// only then does the pen change to the text colour, because the one pen colours both the outline
// and the letters.
void paintText(const CDrawingObjectData &object, const QString &text, QPainter &painter)
{
    applyDrawingObjectStyle(object, painter);
    const QRect rect = drawingObjectRect(object, true);
    painter.drawRect(rect);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(object.textColor);
    QFont font = painter.font();
    font.setFamily(RobotoFamily);
    // A size of zero or less keeps the painter's current font size, since Qt accepts only pixel
    // sizes above zero.
    if (object.fontSize > 0)
        font.setPixelSize(object.fontSize);
    painter.setFont(font);
    painter.drawText(rect, TextFlags, text);
}

// The middle line shared by line, cross and arrow: the whole object filled, then the stroke.
void paintMiddleLine(const CDrawingObjectData &object, QPainter &painter, QRect &inset, int &middle)
{
    applyDrawingObjectStyle(object, painter);
    painter.fillRect(drawingObjectRect(object, false), painter.brush());
    inset = drawingObjectRect(object, true);
    // With y 10, height 21 and stroke width 2 the inset runs from 12 to 28, so the middle is 12 +
    // 17 / 2 = 20.
    middle = inset.top() + (inset.bottom() - inset.top() + 1) / 2;
    painter.drawLine(QPoint(inset.left(), middle), QPoint(inset.right(), middle));
}

} // namespace

QImage loadDrawingImage(const QString &source)
{
    if (source.isEmpty() || !isReadableImageFile(source))
        return QImage();
    return QImage(source);
}

// Built from two corner points because QRect counts both corners as inside. With x 10, width 100
// and stroke width 4 the outer rectangle spans 10 to 109 and the inset one 14 to 105, which is 92
// pixels. A stroke wider than half the object gives an inset rectangle with negative size, so
// callers that need an area must check for it.
QRect drawingObjectRect(const CDrawingObjectData &object, bool inset)
{
    const int s = inset ? object.strokeWidth : 0;
    return QRect(QPoint(object.x + s, object.y + s),
                 QPoint(object.x + object.width - s - 1, object.y + object.height - s - 1));
}

// Call it once per object between save and restore: the rotation is multiplied onto the current
// transform, so a second call would turn the object twice.
void applyDrawingObjectStyle(const CDrawingObjectData &object, QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    QPen pen = painter.pen();
    pen.setColor(object.strokeColor);
    pen.setStyle(Qt::SolidLine);
    pen.setWidth(object.strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);

    QBrush brush = painter.brush();
    brush.setColor(object.backgroundColor);
    brush.setStyle(Qt::SolidPattern);
    painter.setBrush(brush);

    const QRect rect = drawingObjectRect(object, false);
    // Integer centre of the outer rectangle: x 10 and width 100 give (10 + 109) / 2 = 59. The
    // transform below moves this point to the origin, rotates there and moves it back, so the
    // object turns in place.
    const int cx = (rect.left() + rect.right()) / 2;
    const int cy = (rect.top() + rect.bottom()) / 2;
    // Over the painter's own transform, which is the identity when a photo is stamped; the editor
    // paints the same shapes scaled to the screen.
    painter.setTransform(QTransform().translate(cx, cy).rotate(object.rotation).translate(-cx, -cy), true);
}

// The source is loaded again on every call, so repeated painting repeats the file access and
// decoding.
void paintDrawingImage(const CDrawingObjectData &object, QPainter &painter)
{
    // A source that does not load draws nothing at all, not even its frame.
    const QImage image = loadDrawingImage(object.source);
    if (image.isNull())
        return;
    applyDrawingObjectStyle(object, painter);
    const QRect inset = drawingObjectRect(object, true);
    painter.drawRect(inset);
    // The pen is centred on the inset edge, so about half the stroke reaches inwards. The picture
    // area shrinks by that half, for example by 2 for stroke width 5, to keep the picture off the
    // frame.
    const int d = object.strokeWidth / 2;
    const QRect area = inset.adjusted(d, d, -d, -d);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const QSize size = image.size().scaled(area.size(), Qt::KeepAspectRatio);
    // Keeping the aspect ratio can round one side to zero: a 1000 x 1 picture fitted into 50 x 50
    // becomes 50 x 0. Only the frame is drawn then.
    if (size.isEmpty())
        return;
    const QImage scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Centres the picture in the outer rectangle, which has the same centre as the picture area
    // because the margins are equal on all sides.
    painter.drawImage(QPoint(object.x + (object.width - scaled.width()) / 2,
                             object.y + (object.height - scaled.height()) / 2),
                      scaled);
}

void paintDrawingText(const CDrawingObjectData &object, QPainter &painter)
{
    paintText(object, object.text, painter);
}

// The text comes from the field data of the photo being stamped, not from the object. An empty
// value still leaves the frame and background painted.
void paintDrawingDynamicText(const CDrawingObjectData &object, const DynamicFieldData &fieldData,
                             QPainter &painter)
{
    paintText(object, fieldData.value(object.field), painter);
}

void paintDrawingRectangle(const CDrawingObjectData &object, QPainter &painter)
{
    applyDrawingObjectStyle(object, painter);
    painter.drawRect(drawingObjectRect(object, true));
}

void paintDrawingEllipse(const CDrawingObjectData &object, QPainter &painter)
{
    applyDrawingObjectStyle(object, painter);
    painter.drawEllipse(drawingObjectRect(object, true));
}

// The shared helper does all the drawing; its two results matter only to cross and arrow.
void paintDrawingLine(const CDrawingObjectData &object, QPainter &painter)
{
    QRect inset;
    int middle = 0;
    paintMiddleLine(object, painter, inset, middle);
}

void paintDrawingCross(const CDrawingObjectData &object, QPainter &painter)
{
    QRect inset;
    int middle = 0;
    paintMiddleLine(object, painter, inset, middle);
    // Same rounding as the horizontal middle: an inset from 12 to 28 puts the vertical stroke at
    // 20.
    const int centre = inset.left() + (inset.right() - inset.left() + 1) / 2;
    painter.drawLine(QPoint(centre, inset.top()), QPoint(centre, inset.bottom()));
}

void paintDrawingArrow(const CDrawingObjectData &object, QPainter &painter)
{
    QRect inset;
    int middle = 0;
    paintMiddleLine(object, painter, inset, middle);
    // The head starts at 70 percent of the inset width: from 10 to 109 that is 10 + 70 = 80, with
    // the tip at 109. Both head strokes run back to the top and bottom edges, so a taller object
    // gets a wider head.
    const int headX = inset.left() + qRound((inset.right() - inset.left() + 1) * 0.7);
    const QPoint tip(inset.right(), middle);
    painter.drawLine(tip, QPoint(headX, inset.top()));
    painter.drawLine(tip, QPoint(headX, inset.bottom()));
}

void paintDrawingObjects(const QVector<CDrawingObjectData> &objects, const DynamicFieldData &fieldData,
                         QPaintDevice *device)
{
    QPainter painter(device);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    QFont font = painter.font();
    font.setFamily(RobotoFamily);
    painter.setFont(font);
    for (const CDrawingObjectData &object : objects) {
        // Without this pair each object would inherit the rotation, pen and font of the one before
        // it.
        painter.save();
        switch (object.type) {
        case CDrawingObject::Image:
            paintDrawingImage(object, painter);
            break;
        case CDrawingObject::Text:
            paintDrawingText(object, painter);
            break;
        case CDrawingObject::DynamicText:
            paintDrawingDynamicText(object, fieldData, painter);
            break;
        case CDrawingObject::Rectangle:
            paintDrawingRectangle(object, painter);
            break;
        case CDrawingObject::Ellipse:
            paintDrawingEllipse(object, painter);
            break;
        case CDrawingObject::Line:
            paintDrawingLine(object, painter);
            break;
        case CDrawingObject::Cross:
            paintDrawingCross(object, painter);
            break;
        case CDrawingObject::Arrow:
            paintDrawingArrow(object, painter);
            break;
        // Draws nothing, and the objects after it are still painted.
        case CDrawingObject::Invalid:
            break;
        }
        painter.restore();
    }
    // Painting must be finished before the caller reads or encodes the device.
    painter.end();
}

void paintDrawingObjects(const QVector<DrawingObjectPtr> &objects, const DynamicFieldData &fieldData,
                         QPaintDevice *device)
{
    paintDrawingObjects(drawingObjectData(objects), fieldData, device);
}

bool renderDrawingTemplate(const QString &inputFileName, const QString &outputFileName,
                           const QVector<CDrawingObjectData> &objects, const DynamicFieldData &fieldData)
{
    // The suffix alone decides the format, in lower case, so "Photo.JPG" is written as "jpg". A
    // missing or unsupported suffix is refused before the photo is loaded.
    const QByteArray format = QFileInfo(outputFileName).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    if (!isReadableImageFile(inputFileName))
        return false;
    QImage image;
    if (!image.load(inputFileName))
        return false;

    paintDrawingObjects(objects, fieldData, &image);

    // Encoded in memory first: the photo is replaced only by a complete file.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Both spellings count as JPEG; other formats get -1, which leaves the quality to the Qt image
    // writer's default.
    const bool jpeg = format == "jpg" || format == "jpeg";
    // Captured photos are written at 100; anything less would wear them down with every stamp.
    writer.setQuality(jpeg ? JpegQuality : -1);
    if (!writer.write(image))
        return false;
    return writeFileReplacing(outputFileName, encoded);
}

bool renderDrawingTemplate(const QString &inputFileName, const QString &outputFileName,
                           const QVector<DrawingObjectPtr> &objects, const DynamicFieldData &fieldData)
{
    return renderDrawingTemplate(inputFileName, outputFileName, drawingObjectData(objects), fieldData);
}
