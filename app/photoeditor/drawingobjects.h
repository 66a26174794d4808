#pragma once

#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>

// The annotations of a photo: an image, a free text, a data-field text and five shapes. Each is a
// QObject whose properties QML binds to; they are only ever held through DrawingObjectPtr.
// Coordinates and sizes are photo pixels.
class CDrawingObject : public QObject, public std::enable_shared_from_this<CDrawingObject>
{
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY strokeColorChanged)
    Q_PROPERTY(int rotation READ rotation WRITE setRotation NOTIFY rotationChanged)
    Q_PROPERTY(int x READ x WRITE setX NOTIFY xChanged)
    Q_PROPERTY(int y READ y WRITE setY NOTIFY yChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY heightChanged)
    Q_PROPERTY(int strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(Type type READ type CONSTANT)

public:
    // The values are also the type codes of the template files.
    enum Type {
        Invalid = 0,
        Image = 1,
        Text = 2,
        Rectangle = 3,
        Ellipse = 4,
        Line = 5,
        Cross = 6,
        Arrow = 7,
        DynamicText = 8
    };
    Q_ENUM(Type)

    QColor backgroundColor() const { return m_backgroundColor; }
    QColor strokeColor() const { return m_strokeColor; }
    int rotation() const { return m_rotation; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int strokeWidth() const { return m_strokeWidth; }
    Type type() const { return m_type; }

    // Identity within one set of objects; only the object manager assigns it. Not a property.
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

    void setBackgroundColor(const QColor &color);
    void setStrokeColor(const QColor &color);
    void setRotation(int rotation);
    void setX(int x);
    void setY(int y);
    void setWidth(int width);
    void setHeight(int height);
    void setStrokeWidth(int strokeWidth);

signals:
    void backgroundColorChanged();
    void strokeColorChanged();
    void rotationChanged();
    void xChanged();
    void yChanged();
    void widthChanged();
    void heightChanged();
    void strokeWidthChanged();

protected:
    // The rotation is truncated toward zero.
    CDrawingObject(Type type, int id, int x, int y, int width, int height, double rotation,
                   const QColor &backgroundColor, const QColor &strokeColor, int strokeWidth);

private:
    QColor m_backgroundColor;
    QColor m_strokeColor;
    int m_rotation = 0;
    int m_id = -1;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    int m_strokeWidth = 0;
    const Type m_type;
};

using DrawingObjectPtr = std::shared_ptr<CDrawingObject>;

Q_DECLARE_METATYPE(DrawingObjectPtr)

#define GV_DRAWING_OBJECT_CONSTRUCTOR(ClassName)                                                                    \
    ClassName(int id, int x, int y, int width, int height, double rotation, const QColor &backgroundColor,       \
              const QColor &strokeColor, int strokeWidth);

class CDrawingImage : public CDrawingObject
{
    Q_OBJECT
    // QML reads a file URL it can load; writes store the text unchanged.
    Q_PROPERTY(QString source READ sourceUrl WRITE setSource NOTIFY sourceChanged)

public:
    GV_DRAWING_OBJECT_CONSTRUCTOR(CDrawingImage)

    // The stored path, as the template writer and the renderer use it.
    QString source() const { return m_source; }
    QString sourceUrl() const;
    void setSource(const QString &source);

signals:
    void sourceChanged();

private:
    QString m_source;
};

class CDrawingRectangle : public CDrawingObject
{
    Q_OBJECT
public:
    GV_DRAWING_OBJECT_CONSTRUCTOR(CDrawingRectangle)
};

class CDrawingEllipse : public CDrawingObject
{
    Q_OBJECT
public:
    GV_DRAWING_OBJECT_CONSTRUCTOR(CDrawingEllipse)
};

class CDrawingLine : public CDrawingObject
{
    Q_OBJECT
public:
    GV_DRAWING_OBJECT_CONSTRUCTOR(CDrawingLine)
};

class CDrawingCross : public CDrawingObject
{
    Q_OBJECT
public:
    GV_DRAWING_OBJECT_CONSTRUCTOR(CDrawingCross)
};

class CDrawingArrow : public CDrawingObject
{
    Q_OBJECT
public:
    GV_DRAWING_OBJECT_CONSTRUCTOR(CDrawingArrow)
};

// What the free text and the data-field text share.
class CDrawingBaseText : public CDrawingObject
{
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)

public:
    // Invalid until the object's creator sets one.
    QColor textColor() const { return m_textColor; }
    // Pixel size of the "Roboto" font.
    int fontSize() const { return m_fontSize; }
    void setTextColor(const QColor &color);
    void setFontSize(int fontSize);

signals:
    void textColorChanged();
    void fontSizeChanged();

protected:
    CDrawingBaseText(Type type, int id, int x, int y, int width, int height, double rotation,
                     const QColor &backgroundColor, const QColor &strokeColor, int strokeWidth);

private:
    QColor m_textColor;
    int m_fontSize = 0;
};

class CDrawingText : public CDrawingBaseText
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    GV_DRAWING_OBJECT_CONSTRUCTOR(CDrawingText)

    QString text() const { return m_text; }
    void setText(const QString &text);

signals:
    void textChanged();

private:
    QString m_text;
};

// A text filled per photo from the photo's data (DynamicFieldData).
class CDrawingDynamicText : public CDrawingBaseText
{
    Q_OBJECT
    Q_PROPERTY(Field field READ field WRITE setField NOTIFY fieldChanged)

public:
    // The keys of DynamicFieldData.
    enum Field {
        Invalid = 0,
        ProjectName = 1,
        SurveyName = 2,
        OperatorName = 3,
        InspectionDate = 4,
        InspectionTime = 5
    };
    Q_ENUM(Field)

    GV_DRAWING_OBJECT_CONSTRUCTOR(CDrawingDynamicText)

    Field field() const { return m_field; }
    void setField(Field field);

signals:
    void fieldChanged();

private:
    Field m_field = Invalid;
};

#undef GV_DRAWING_OBJECT_CONSTRUCTOR

// A new object of the class for type 1 to 8, or null for any other type.
DrawingObjectPtr makeDrawingObject(CDrawingObject::Type type, int id, int x, int y, int width, int height,
                                   int rotation, const QColor &backgroundColor, const QColor &strokeColor,
                                   int strokeWidth);

// The size a text object needs for text on one line in "Roboto" at fontSize pixels with a frame
// of strokeWidth on every side; currentSize when that is already large enough both ways. A text
// object therefore grows with its content and never shrinks by itself.
QSize computeTextObjectSize(const QString &text, QSize currentSize, int strokeWidth, int fontSize);

// The resource shown in place of an image that cannot be read.
extern const QString BrokenImageSource; // "://graphics/broken_image.svg"

// The size an image object gets for source: the image's size read from its header (the broken
// image's size when it cannot be read) plus the frame on every side; 0 x 0 for an empty source.
QSize computeImageObjectSize(const QString &source, int strokeWidth);

// A drawing object as plain values: what crosses to the template worker and what the template
// files hold. Building objects from it and reading it back gives the same values.
struct CDrawingObjectData
{
    CDrawingObject::Type type = CDrawingObject::Invalid;
    int id = -1;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int rotation = 0;
    QColor backgroundColor;
    QColor strokeColor;
    int strokeWidth = 0;
    // Text and data-field objects.
    QColor textColor;
    int fontSize = 0;
    // Text objects.
    QString text;
    // Data-field objects.
    CDrawingDynamicText::Field field = CDrawingDynamicText::Invalid;
    // Image objects: the stored path.
    QString source;

    bool operator==(const CDrawingObjectData &other) const;
    bool operator!=(const CDrawingObjectData &other) const { return !(*this == other); }
};

// The object's values now; the properties that do not belong to its type stay at their defaults.
CDrawingObjectData drawingObjectData(const CDrawingObject &object);
QVector<CDrawingObjectData> drawingObjectData(const QVector<DrawingObjectPtr> &objects);
// A new object with the values; null for a type outside 1 to 8.
DrawingObjectPtr makeDrawingObject(const CDrawingObjectData &data);
