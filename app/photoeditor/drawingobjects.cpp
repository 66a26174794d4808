/*
 * Implements the annotation objects of a photo and their conversion to and from plain values.
 * Every property setter goes through one helper that stores and signals real changes only, so QML
 * bindings follow the objects without needless updates. The factory turns a type code into the
 * matching class, and the CDrawingObjectData overload builds on it by filling in the properties
 * that only some classes have. Two free functions work out how large a text or an image has to be,
 * frame included; they return the size and leave applying it to the caller.
 */
#include "drawingobjects.h"

#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QUrl>

#include <cmath>

const QString BrokenImageSource = QStringLiteral("://graphics/broken_image.svg");

namespace {

// Stores value and emits changed only when it differs from what is stored.
template<typename Object, typename T, typename Signal>
void assign(Object *object, T &member, const T &value, Signal changed)
{
    // Setting an equal value is silent, which also ends the echo when two properties are bound to
    // each other.
    if (member == value)
        return;
    // Stored before the signal goes out, so that a slot calling the getter already sees the new
    // value.
    member = value;
    emit(object->*changed)();
}

} // namespace

CDrawingObject::CDrawingObject(Type type, int id, int x, int y, int width, int height, double rotation,
                               const QColor &backgroundColor, const QColor &strokeColor, int strokeWidth)
    : m_backgroundColor(backgroundColor)
    , m_strokeColor(strokeColor)
    , m_rotation(static_cast<int>(std::trunc(rotation)))
    , m_id(id)
    , m_x(x)
    , m_y(y)
    , m_width(width)
    , m_height(height)
    , m_strokeWidth(strokeWidth)
    , m_type(type)
{
}

void CDrawingObject::setBackgroundColor(const QColor &color)
{
    assign(this, m_backgroundColor, color, &CDrawingObject::backgroundColorChanged);
}

void CDrawingObject::setStrokeColor(const QColor &color)
{
    assign(this, m_strokeColor, color, &CDrawingObject::strokeColorChanged);
}

void CDrawingObject::setRotation(int rotation)
{
    assign(this, m_rotation, rotation, &CDrawingObject::rotationChanged);
}

void CDrawingObject::setX(int x)
{
    assign(this, m_x, x, &CDrawingObject::xChanged);
}

void CDrawingObject::setY(int y)
{
    assign(this, m_y, y, &CDrawingObject::yChanged);
}

void CDrawingObject::setWidth(int width)
{
    assign(this, m_width, width, &CDrawingObject::widthChanged);
}

void CDrawingObject::setHeight(int height)
{
    assign(this, m_height, height, &CDrawingObject::heightChanged);
}

void CDrawingObject::setStrokeWidth(int strokeWidth)
{
    assign(this, m_strokeWidth, strokeWidth, &CDrawingObject::strokeWidthChanged);
}

// Ties each class to its type code. Code that switches on type() and code that uses qobject_cast
// agree only as long as the pairs below are right, and makeDrawingObject must create the same
// class for the same code.
#define GV_DEFINE_DRAWING_OBJECT_CONSTRUCTOR(ClassName, Base, TypeValue)                                           \
    ClassName::ClassName(int id, int x, int y, int width, int height, double rotation,                             \
                         const QColor &backgroundColor, const QColor &strokeColor, int strokeWidth)                 \
        : Base(TypeValue, id, x, y, width, height, rotation, backgroundColor, strokeColor, strokeWidth)             \
    {                                                                                                               \
    }

GV_DEFINE_DRAWING_OBJECT_CONSTRUCTOR(CDrawingImage, CDrawingObject, Image)
GV_DEFINE_DRAWING_OBJECT_CONSTRUCTOR(CDrawingRectangle, CDrawingObject, Rectangle)
GV_DEFINE_DRAWING_OBJECT_CONSTRUCTOR(CDrawingEllipse, CDrawingObject, Ellipse)
GV_DEFINE_DRAWING_OBJECT_CONSTRUCTOR(CDrawingLine, CDrawingObject, Line)
GV_DEFINE_DRAWING_OBJECT_CONSTRUCTOR(CDrawingCross, CDrawingObject, Cross)
GV_DEFINE_DRAWING_OBJECT_CONSTRUCTOR(CDrawingArrow, CDrawingObject, Arrow)
GV_DEFINE_DRAWING_OBJECT_CONSTRUCTOR(CDrawingText, CDrawingBaseText, Text)
GV_DEFINE_DRAWING_OBJECT_CONSTRUCTOR(CDrawingDynamicText, CDrawingBaseText, CDrawingObject::DynamicText)

#undef GV_DEFINE_DRAWING_OBJECT_CONSTRUCTOR

QString CDrawingImage::sourceUrl() const
{
    return QUrl::fromLocalFile(m_source).toString();
}

void CDrawingImage::setSource(const QString &source)
{
    assign(this, m_source, source, &CDrawingImage::sourceChanged);
}

CDrawingBaseText::CDrawingBaseText(Type type, int id, int x, int y, int width, int height, double rotation,
                                   const QColor &backgroundColor, const QColor &strokeColor, int strokeWidth)
    : CDrawingObject(type, id, x, y, width, height, rotation, backgroundColor, strokeColor, strokeWidth)
{
}

void CDrawingBaseText::setTextColor(const QColor &color)
{
    assign(this, m_textColor, color, &CDrawingBaseText::textColorChanged);
}

void CDrawingBaseText::setFontSize(int fontSize)
{
    assign(this, m_fontSize, fontSize, &CDrawingBaseText::fontSizeChanged);
}

void CDrawingText::setText(const QString &text)
{
    assign(this, m_text, text, &CDrawingText::textChanged);
}

void CDrawingDynamicText::setField(Field field)
{
    assign(this, m_field, field, &CDrawingDynamicText::fieldChanged);
}

// The integer rotation widens to double for the constructor and is truncated back to the same
// number. Creating the objects with make_shared also sets up the ownership that
// enable_shared_from_this relies on. A new type needs a case here, or its objects come back as
// null.
DrawingObjectPtr makeDrawingObject(CDrawingObject::Type type, int id, int x, int y, int width, int height,
                                   int rotation, const QColor &backgroundColor, const QColor &strokeColor,
                                   int strokeWidth)
{
    switch (type) {
    case CDrawingObject::Image:
        return std::make_shared<CDrawingImage>(id, x, y, width, height, rotation, backgroundColor, strokeColor,
                                               strokeWidth);
    case CDrawingObject::Text:
        return std::make_shared<CDrawingText>(id, x, y, width, height, rotation, backgroundColor, strokeColor,
                                              strokeWidth);
    case CDrawingObject::Rectangle:
        return std::make_shared<CDrawingRectangle>(id, x, y, width, height, rotation, backgroundColor, strokeColor,
                                                   strokeWidth);
    case CDrawingObject::Ellipse:
        return std::make_shared<CDrawingEllipse>(id, x, y, width, height, rotation, backgroundColor, strokeColor,
                                                 strokeWidth);
    case CDrawingObject::Line:
        return std::make_shared<CDrawingLine>(id, x, y, width, height, rotation, backgroundColor, strokeColor,
                                              strokeWidth);
    case CDrawingObject::Cross:
        return std::make_shared<CDrawingCross>(id, x, y, width, height, rotation, backgroundColor, strokeColor,
                                               strokeWidth);
    case CDrawingObject::Arrow:
        return std::make_shared<CDrawingArrow>(id, x, y, width, height, rotation, backgroundColor, strokeColor,
                                               strokeWidth);
    case CDrawingObject::DynamicText:
        return std::make_shared<CDrawingDynamicText>(id, x, y, width, height, rotation, backgroundColor,
                                                     strokeColor, strokeWidth);
    // Listed without a default label, so a compiler can warn when a new enumerator is not handled.
    // Values outside the enumerators pass the switch and reach the null return as well.
    case CDrawingObject::Invalid:
        break;
    }
    return nullptr;
}

QSize computeTextObjectSize(const QString &text, QSize currentSize, int strokeWidth, int fontSize)
{
    // The -1 values leave point size and weight at Qt's defaults; the pixel size set next takes
    // over from the point size.
    QFont font(QStringLiteral("Roboto"), -1, -1, false);
    // Qt refuses a pixel size below 1 with a warning and keeps its default; say nothing instead.
    if (fontSize > 0)
        font.setPixelSize(fontSize);
    // Single-line measuring treats a line break in the text as a space, so such a text gets wider
    // and not taller.
    const QSize measured = QFontMetrics(font).size(Qt::TextSingleLine, text);
    const QSize needed(measured.width() + 2 * strokeWidth, measured.height() + 2 * strokeWidth);
    // One side that is too small is enough to return the needed size. A text measuring 120 x 20
    // with a stroke of 2 needs 124 x 24: a current size of 200 x 50 is kept, while 100 x 20 gives
    // 124 x 24.
    if (needed.width() > currentSize.width() || needed.height() > currentSize.height())
        return needed;
    return currentSize;
}

QSize computeImageObjectSize(const QString &source, int strokeWidth)
{
    if (source.isEmpty())
        return QSize(0, 0);
    QImageReader reader(source);
    QSize size = reader.size();
    // QImageReader reports -1 x -1 for a size it cannot read. This must be caught before the frame
    // is added: with a stroke of 3 the sum would be 5 x 5 and look like a real size.
    if (size.width() < 0 || size.height() < 0) {
        reader.setFileName(BrokenImageSource);
        size = reader.size();
        // Without the SVG plug-in even the stand-in has no size; a negative one would corrupt the object.
        if (size.width() < 0 || size.height() < 0)
            size = QSize(0, 0);
    }
    return QSize(size.width() + 2 * strokeWidth, size.height() + 2 * strokeWidth);
}

// Compares every field whatever the type is. Objects of one type still compare correctly because
// fields foreign to the type are left at their defaults by the conversion. A field added to the
// struct has to be added here too, or changes to it go unnoticed.
bool CDrawingObjectData::operator==(const CDrawingObjectData &other) const
{
    return type == other.type && id == other.id && x == other.x && y == other.y && width == other.width
           && height == other.height && rotation == other.rotation && backgroundColor == other.backgroundColor
           && strokeColor == other.strokeColor && strokeWidth == other.strokeWidth && textColor == other.textColor
           && fontSize == other.fontSize && text == other.text && field == other.field && source == other.source;
}

CDrawingObjectData drawingObjectData(const CDrawingObject &object)
{
    CDrawingObjectData data;
    data.type = object.type();
    data.id = object.id();
    data.x = object.x();
    data.y = object.y();
    data.width = object.width();
    data.height = object.height();
    data.rotation = object.rotation();
    data.backgroundColor = object.backgroundColor();
    data.strokeColor = object.strokeColor();
    data.strokeWidth = object.strokeWidth();
    // Matches both text classes, since they share this base; the casts after it pick out what
    // belongs to one class alone.
    if (const auto *baseText = qobject_cast<const CDrawingBaseText *>(&object)) {
        data.textColor = baseText->textColor();
        data.fontSize = baseText->fontSize();
    }
    if (const auto *text = qobject_cast<const CDrawingText *>(&object))
        data.text = text->text();
    if (const auto *dynamicText = qobject_cast<const CDrawingDynamicText *>(&object))
        data.field = dynamicText->field();
    // Takes the stored path and not the URL that QML reads, so that setSource() can put back the
    // identical value.
    if (const auto *image = qobject_cast<const CDrawingImage *>(&object))
        data.source = image->source();
    return data;
}

QVector<CDrawingObjectData> drawingObjectData(const QVector<DrawingObjectPtr> &objects)
{
    QVector<CDrawingObjectData> result;
    result.reserve(objects.size());
    for (const DrawingObjectPtr &object : objects) {
        // Null pointers are left out, so the result can be shorter than the input and its
        // positions need not match.
        if (object)
            result.append(drawingObjectData(*object));
    }
    return result;
}

// Reverse of drawingObjectData(): the common values go through the constructor, the type's own
// ones through setters. The object is new and nothing is connected to it yet, so the change
// signals sent here reach nobody.
DrawingObjectPtr makeDrawingObject(const CDrawingObjectData &data)
{
    DrawingObjectPtr object = makeDrawingObject(data.type, data.id, data.x, data.y, data.width, data.height,
                                                data.rotation, data.backgroundColor, data.strokeColor,
                                                data.strokeWidth);
    if (!object)
        return nullptr;
    if (auto *baseText = qobject_cast<CDrawingBaseText *>(object.get())) {
        baseText->setTextColor(data.textColor);
        baseText->setFontSize(data.fontSize);
    }
    if (auto *text = qobject_cast<CDrawingText *>(object.get()))
        text->setText(data.text);
    if (auto *dynamicText = qobject_cast<CDrawingDynamicText *>(object.get()))
        dynamicText->setField(data.field);
    if (auto *image = qobject_cast<CDrawingImage *>(object.get()))
        image->setSource(data.source);
    return object;
}
