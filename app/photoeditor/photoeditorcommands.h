#pragma once

#include "drawingobjects.h"
#include "undostack.h"

#include <QColor>
#include <QString>

#include <memory>

class CDrawingObjectManager;

// Every edit of the photo editor. A command keeps its object alive and stores the old and the new
// values when it is made, so undo and redo are plain assignments through the objects' setters.
class CPhotoEditorCommand : public CUndoCommand
{
};

namespace PhotoEditorCommandValues {

// The values one kind of property command sets; read() takes them from an object now.
struct Position
{
    int x = 0;
    int y = 0;
    static void apply(CDrawingObject &object, const Position &values);
};

struct Geometry
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    static Geometry read(const CDrawingObject &object);
    static void apply(CDrawingObject &object, const Geometry &values);
};

struct Rotation
{
    int rotation = 0;
    static void apply(CDrawingObject &object, const Rotation &values);
};

struct BackgroundColor
{
    QColor color;
    static BackgroundColor read(const CDrawingObject &object);
    static void apply(CDrawingObject &object, const BackgroundColor &values);
};

struct StrokeColor
{
    QColor color;
    static StrokeColor read(const CDrawingObject &object);
    static void apply(CDrawingObject &object, const StrokeColor &values);
};

struct StrokeWidth
{
    int strokeWidth = 0;
    static StrokeWidth read(const CDrawingObject &object);
    static void apply(CDrawingObject &object, const StrokeWidth &values);
};

struct SizeAndStrokeWidth
{
    int width = 0;
    int height = 0;
    int strokeWidth = 0;
    static SizeAndStrokeWidth read(const CDrawingObject &object);
    static void apply(CDrawingObject &object, const SizeAndStrokeWidth &values);
};

struct Text
{
    QString text;
    static Text read(const CDrawingText &object);
    static void apply(CDrawingText &object, const Text &values);
};

struct TextColor
{
    QColor color;
    static TextColor read(const CDrawingBaseText &object);
    static void apply(CDrawingBaseText &object, const TextColor &values);
};

struct SizeAndFontSize
{
    int width = 0;
    int height = 0;
    int fontSize = 0;
    static SizeAndFontSize read(const CDrawingBaseText &object);
    static void apply(CDrawingBaseText &object, const SizeAndFontSize &values);
};

} // namespace PhotoEditorCommandValues

// Sets Values on one object: the new ones on redo, the old ones on undo. An object that is not of
// the class Object (the cast gave null) is left alone.
template<typename Object, typename Values>
class CPropertyCommand : public CPhotoEditorCommand
{
public:
    void undo() override
    {
        if (m_object)
            Values::apply(*m_object, m_oldValues);
    }
    void redo() override
    {
        if (m_object)
            Values::apply(*m_object, m_newValues);
    }

    std::shared_ptr<Object> object() const { return m_object; }
    Values oldValues() const { return m_oldValues; }
    Values newValues() const { return m_newValues; }

protected:
    CPropertyCommand(const std::shared_ptr<Object> &object, const Values &oldValues, const Values &newValues)
        : m_object(object)
        , m_oldValues(oldValues)
        , m_newValues(newValues)
    {
    }
    // The old values are the object's now.
    CPropertyCommand(const std::shared_ptr<Object> &object, const Values &newValues)
        : m_object(object)
        , m_oldValues(object ? Values::read(*object) : Values())
        , m_newValues(newValues)
    {
    }

private:
    std::shared_ptr<Object> m_object;
    Values m_oldValues;
    Values m_newValues;
};

// The old position comes from the caller: the screen moves the object while it is dragged.
class CMoveObjectCommand : public CPropertyCommand<CDrawingObject, PhotoEditorCommandValues::Position>
{
public:
    CMoveObjectCommand(const DrawingObjectPtr &object, int oldX, int oldY, int newX, int newY);
};

class CResizeObjectCommand : public CPropertyCommand<CDrawingObject, PhotoEditorCommandValues::Geometry>
{
public:
    CResizeObjectCommand(const DrawingObjectPtr &object, int newX, int newY, int newWidth, int newHeight);
};

// The old rotation comes from the caller: the screen turns the object while it is dragged.
class CRotateObjectCommand : public CPropertyCommand<CDrawingObject, PhotoEditorCommandValues::Rotation>
{
public:
    CRotateObjectCommand(const DrawingObjectPtr &object, int oldRotation, int newRotation);
};

class CChangeBackgroundColorCommand
    : public CPropertyCommand<CDrawingObject, PhotoEditorCommandValues::BackgroundColor>
{
public:
    CChangeBackgroundColorCommand(const DrawingObjectPtr &object, const QColor &color);
};

class CChangeStrokeColorCommand : public CPropertyCommand<CDrawingObject, PhotoEditorCommandValues::StrokeColor>
{
public:
    CChangeStrokeColorCommand(const DrawingObjectPtr &object, const QColor &color);
};

class CChangeStrokeWidthCommand : public CPropertyCommand<CDrawingObject, PhotoEditorCommandValues::StrokeWidth>
{
public:
    CChangeStrokeWidthCommand(const DrawingObjectPtr &object, int strokeWidth);
};

class CChangeStrokeWidthAndSizeCommand
    : public CPropertyCommand<CDrawingObject, PhotoEditorCommandValues::SizeAndStrokeWidth>
{
public:
    CChangeStrokeWidthAndSizeCommand(const DrawingObjectPtr &object, int newWidth, int newHeight, int newStrokeWidth);
};

class CChangeTextCommand : public CPropertyCommand<CDrawingText, PhotoEditorCommandValues::Text>
{
public:
    CChangeTextCommand(const DrawingObjectPtr &object, const QString &text);
};

class CChangeTextColorCommand : public CPropertyCommand<CDrawingBaseText, PhotoEditorCommandValues::TextColor>
{
public:
    CChangeTextColorCommand(const DrawingObjectPtr &object, const QColor &color);
};

class CChangeTextAndFontSizeCommand
    : public CPropertyCommand<CDrawingBaseText, PhotoEditorCommandValues::SizeAndFontSize>
{
public:
    CChangeTextAndFontSizeCommand(const DrawingObjectPtr &object, int newWidth, int newHeight, int newFontSize);
};

// Takes the object off the photo; undo puts the same object back under its id.
class CDeleteObjectCommand : public CPhotoEditorCommand
{
public:
    CDeleteObjectCommand(CDrawingObjectManager *manager, const DrawingObjectPtr &object);

    void undo() override;
    void redo() override;

private:
    // Owned by the screen controller, which destroys the undo stack first.
    CDrawingObjectManager *m_manager;
    DrawingObjectPtr m_object;
};

// Makes the object on its first redo and from then on works with that one instance: undo takes it
// off the photo, a later redo brings it back under the same id.
class CCreateObjectCommand : public CPhotoEditorCommand
{
public:
    void undo() override;
    void redo() override;
    // The values the factory does not take; runs once, before the object is announced.
    virtual void initObject();

    // Null until the first redo.
    DrawingObjectPtr object() const { return m_object; }

protected:
    CCreateObjectCommand(CDrawingObjectManager *manager, CDrawingObject::Type type, int x, int y, int width,
                         int height, const QColor &backgroundColor, const QColor &strokeColor, int strokeWidth);

    CDrawingObjectManager *m_manager;
    DrawingObjectPtr m_object;
    QColor m_backgroundColor;
    QColor m_strokeColor;
    int m_x;
    int m_y;
    int m_width;
    int m_height;
    int m_strokeWidth;
    CDrawingObject::Type m_type;
};

// Its size is the image's (read from the file's header) plus the frame.
class CCreateImageCommand : public CCreateObjectCommand
{
public:
    CCreateImageCommand(CDrawingObjectManager *manager, int x, int y, const QColor &backgroundColor,
                        const QColor &strokeColor, int strokeWidth, const QString &source);
    void initObject() override;

private:
    QString m_source;
};

class CCreateTextCommand : public CCreateObjectCommand
{
public:
    CCreateTextCommand(CDrawingObjectManager *manager, int x, int y, int width, int height,
                       const QColor &backgroundColor, const QColor &strokeColor, int strokeWidth,
                       const QColor &textColor, int fontSize, const QString &text);
    void initObject() override;

private:
    QString m_text;
    QColor m_textColor;
    int m_fontSize;
};

class CCreateDynamicTextCommand : public CCreateObjectCommand
{
public:
    CCreateDynamicTextCommand(CDrawingObjectManager *manager, int x, int y, int width, int height,
                              const QColor &backgroundColor, const QColor &strokeColor, int strokeWidth,
                              const QColor &textColor, int fontSize, CDrawingDynamicText::Field field);
    void initObject() override;

private:
    QColor m_textColor;
    int m_fontSize;
    CDrawingDynamicText::Field m_field;
};

// The five shapes need nothing beyond the factory's values.
template<CDrawingObject::Type ShapeType>
class CCreateShapeCommand : public CCreateObjectCommand
{
public:
    CCreateShapeCommand(CDrawingObjectManager *manager, int x, int y, int width, int height,
                        const QColor &backgroundColor, const QColor &strokeColor, int strokeWidth)
        : CCreateObjectCommand(manager, ShapeType, x, y, width, height, backgroundColor, strokeColor, strokeWidth)
    {
    }
};

using CCreateRectangleCommand = CCreateShapeCommand<CDrawingObject::Rectangle>;
using CCreateEllipseCommand = CCreateShapeCommand<CDrawingObject::Ellipse>;
using CCreateLineCommand = CCreateShapeCommand<CDrawingObject::Line>;
using CCreateCrossCommand = CCreateShapeCommand<CDrawingObject::Cross>;
using CCreateArrowCommand = CCreateShapeCommand<CDrawingObject::Arrow>;
