/*
 * Carries out the photo editor's undoable edits. A property command pairs an object with old and
 * new values, and the value structs here copy those values out of the object and back through its
 * setters. Most property commands read the old values when they are constructed, so they must be
 * made before the object changes; moving and rotating get theirs from the caller. Create and
 * delete commands act through the object manager instead, taking one and the same object off the
 * photo and putting it back.
 */
#include "photoeditorcommands.h"

#include "drawingobjectmanager.h"

namespace PhotoEditorCommandValues {

// Position has no read(), so a move command must be given both positions. The CPropertyCommand
// constructor that calls read() is a template member and is not instantiated unless used.
void Position::apply(CDrawingObject &object, const Position &values)
{
    object.setX(values.x);
    object.setY(values.y);
}

Geometry Geometry::read(const CDrawingObject &object)
{
    // The order must match the fields of Geometry: all four are ints, so swapped values would
    // still compile.
    return {object.x(), object.y(), object.width(), object.height()};
}

// Position and size are set together because a resize command may change both, and one undo has to
// bring both back.
void Geometry::apply(CDrawingObject &object, const Geometry &values)
{
    object.setX(values.x);
    object.setY(values.y);
    object.setWidth(values.width);
    object.setHeight(values.height);
}

void Rotation::apply(CDrawingObject &object, const Rotation &values)
{
    object.setRotation(values.rotation);
}

BackgroundColor BackgroundColor::read(const CDrawingObject &object)
{
    return {object.backgroundColor()};
}

void BackgroundColor::apply(CDrawingObject &object, const BackgroundColor &values)
{
    object.setBackgroundColor(values.color);
}

StrokeColor StrokeColor::read(const CDrawingObject &object)
{
    return {object.strokeColor()};
}

void StrokeColor::apply(CDrawingObject &object, const StrokeColor &values)
{
    object.setStrokeColor(values.color);
}

StrokeWidth StrokeWidth::read(const CDrawingObject &object)
{
    return {object.strokeWidth()};
}

void StrokeWidth::apply(CDrawingObject &object, const StrokeWidth &values)
{
    object.setStrokeWidth(values.strokeWidth);
}

SizeAndStrokeWidth SizeAndStrokeWidth::read(const CDrawingObject &object)
{
    return {object.width(), object.height(), object.strokeWidth()};
}

// Leaves the position alone. Size and stroke width share one command so that a single undo reverts
// them together.
void SizeAndStrokeWidth::apply(CDrawingObject &object, const SizeAndStrokeWidth &values)
{
    object.setWidth(values.width);
    object.setHeight(values.height);
    object.setStrokeWidth(values.strokeWidth);
}

Text Text::read(const CDrawingText &object)
{
    return {object.text()};
}

void Text::apply(CDrawingText &object, const Text &values)
{
    object.setText(values.text);
}

// Works on CDrawingBaseText, so a colour change is not limited to CDrawingText objects as a change
// of the text itself is.
TextColor TextColor::read(const CDrawingBaseText &object)
{
    return {object.textColor()};
}

void TextColor::apply(CDrawingBaseText &object, const TextColor &values)
{
    object.setTextColor(values.color);
}

SizeAndFontSize SizeAndFontSize::read(const CDrawingBaseText &object)
{
    return {object.width(), object.height(), object.fontSize()};
}

void SizeAndFontSize::apply(CDrawingBaseText &object, const SizeAndFontSize &values)
{
    object.setWidth(values.width);
    object.setHeight(values.height);
    object.setFontSize(values.fontSize);
}

} // namespace PhotoEditorCommandValues

using namespace PhotoEditorCommandValues;

// For a drag from (10, 20) to (50, 60) the object may already stand at (50, 60) when the command
// is made. Reading the old position then would make undo a move to the same place.
CMoveObjectCommand::CMoveObjectCommand(const DrawingObjectPtr &object, int oldX, int oldY, int newX, int newY)
    : CPropertyCommand(object, Position{oldX, oldY}, Position{newX, newY})
{
}

// The old geometry is read from the object here, so the object must still have its size and
// position from before the resize.
CResizeObjectCommand::CResizeObjectCommand(const DrawingObjectPtr &object, int newX, int newY, int newWidth,
                                           int newHeight)
    : CPropertyCommand(object, Geometry{newX, newY, newWidth, newHeight})
{
}

// After a turn from 0 to 90 the object may already report 90, so the 0 that undo needs has to be
// passed in.
CRotateObjectCommand::CRotateObjectCommand(const DrawingObjectPtr &object, int oldRotation, int newRotation)
    : CPropertyCommand(object, Rotation{oldRotation}, Rotation{newRotation})
{
}

CChangeBackgroundColorCommand::CChangeBackgroundColorCommand(const DrawingObjectPtr &object, const QColor &color)
    : CPropertyCommand(object, BackgroundColor{color})
{
}

CChangeStrokeColorCommand::CChangeStrokeColorCommand(const DrawingObjectPtr &object, const QColor &color)
    : CPropertyCommand(object, StrokeColor{color})
{
}

CChangeStrokeWidthCommand::CChangeStrokeWidthCommand(const DrawingObjectPtr &object, int strokeWidth)
    : CPropertyCommand(object, StrokeWidth{strokeWidth})
{
}

// The object's current width, height and stroke width become the old values, so construct this
// before changing any of the three.
CChangeStrokeWidthAndSizeCommand::CChangeStrokeWidthAndSizeCommand(const DrawingObjectPtr &object, int newWidth,
                                                                   int newHeight, int newStrokeWidth)
    : CPropertyCommand(object, SizeAndStrokeWidth{newWidth, newHeight, newStrokeWidth})
{
}

// If the object is not a CDrawingText the cast gives null: the old values are then defaults, and
// undo and redo do nothing.
CChangeTextCommand::CChangeTextCommand(const DrawingObjectPtr &object, const QString &text)
    : CPropertyCommand(std::dynamic_pointer_cast<CDrawingText>(object), Text{text})
{
}

CChangeTextColorCommand::CChangeTextColorCommand(const DrawingObjectPtr &object, const QColor &color)
    : CPropertyCommand(std::dynamic_pointer_cast<CDrawingBaseText>(object), TextColor{color})
{
}

// The cast happens before the old values are read, so size and font size come from the object as a
// CDrawingBaseText, or stay at defaults when the cast gives null.
CChangeTextAndFontSizeCommand::CChangeTextAndFontSizeCommand(const DrawingObjectPtr &object, int newWidth,
                                                             int newHeight, int newFontSize)
    : CPropertyCommand(std::dynamic_pointer_cast<CDrawingBaseText>(object),
                       SizeAndFontSize{newWidth, newHeight, newFontSize})
{
}

// Nothing is removed yet: the object leaves the photo on the first redo().
CDeleteObjectCommand::CDeleteObjectCommand(CDrawingObjectManager *manager, const DrawingObjectPtr &object)
    : m_manager(manager)
    , m_object(object)
{
}

void CDeleteObjectCommand::undo()
{
    m_manager->restoreObject(m_object);
}

void CDeleteObjectCommand::redo()
{
    m_manager->removeObject(m_object);
}

// Only stores the values; the photo is unchanged until redo(). Derived constructors may still
// adjust them, as the image command does with the size.
CCreateObjectCommand::CCreateObjectCommand(CDrawingObjectManager *manager, CDrawingObject::Type type, int x, int y,
                                           int width, int height, const QColor &backgroundColor,
                                           const QColor &strokeColor, int strokeWidth)
    : m_manager(manager)
    , m_backgroundColor(backgroundColor)
    , m_strokeColor(strokeColor)
    , m_x(x)
    , m_y(y)
    , m_width(width)
    , m_height(height)
    , m_strokeWidth(strokeWidth)
    , m_type(type)
{
}

// Expects an earlier redo(), since m_object is null before it.
void CCreateObjectCommand::undo()
{
    m_manager->removeObject(m_object);
}

void CCreateObjectCommand::redo()
{
    // Later commands on the undo stack hold a pointer to this very object. After create, move,
    // undo, undo, a redo that built a second object would leave the move acting on the first one,
    // which is off the photo.
    if (m_object) {
        m_manager->restoreObject(m_object);
        return;
    }
    m_object = makeDrawingObject(m_type, -1, m_x, m_y, m_width, m_height, 0, m_backgroundColor, m_strokeColor,
                                 m_strokeWidth);
    // When the factory gives no object nothing is added, and m_object stays null, so another
    // redo() tries to make it again.
    if (!m_object)
        return;
    // Called from here and not from the constructor, where a virtual call would not reach the
    // derived class's version.
    initObject();
    m_manager->addObject(m_object);
}

// Empty for commands whose factory values suffice, such as the shapes.
void CCreateObjectCommand::initObject()
{
}

CCreateImageCommand::CCreateImageCommand(CDrawingObjectManager *manager, int x, int y,
                                         const QColor &backgroundColor, const QColor &strokeColor, int strokeWidth,
                                         const QString &source)
    : CCreateObjectCommand(manager, CDrawingObject::Image, x, y, 0, 0, backgroundColor, strokeColor, strokeWidth)
    , m_source(source)
{
    // The base is given a size of 0 by 0, which is replaced here, before the first redo() passes
    // it to the factory. The file is measured once, at construction, and not again on redo.
    const QSize size = computeImageObjectSize(source, strokeWidth);
    m_width = size.width();
    m_height = size.height();
}

void CCreateImageCommand::initObject()
{
    if (auto *image = qobject_cast<CDrawingImage *>(m_object.get()))
        image->setSource(m_source);
}

CCreateTextCommand::CCreateTextCommand(CDrawingObjectManager *manager, int x, int y, int width, int height,
                                       const QColor &backgroundColor, const QColor &strokeColor, int strokeWidth,
                                       const QColor &textColor, int fontSize, const QString &text)
    : CCreateObjectCommand(manager, CDrawingObject::Text, x, y, width, height, backgroundColor, strokeColor,
                           strokeWidth)
    , m_text(text)
    , m_textColor(textColor)
    , m_fontSize(fontSize)
{
}

// The text values wait in the command because the object does not exist until the first redo(). On
// a later redo this is skipped, as the restored object still has them.
void CCreateTextCommand::initObject()
{
    if (auto *text = qobject_cast<CDrawingText *>(m_object.get())) {
        text->setTextColor(m_textColor);
        text->setFontSize(m_fontSize);
        text->setText(m_text);
    }
}

CCreateDynamicTextCommand::CCreateDynamicTextCommand(CDrawingObjectManager *manager, int x, int y, int width,
                                                     int height, const QColor &backgroundColor,
                                                     const QColor &strokeColor, int strokeWidth,
                                                     const QColor &textColor, int fontSize,
                                                     CDrawingDynamicText::Field field)
    : CCreateObjectCommand(manager, CDrawingObject::DynamicText, x, y, width, height, backgroundColor, strokeColor,
                           strokeWidth)
    , m_textColor(textColor)
    , m_fontSize(fontSize)
    , m_field(field)
{
}

void CCreateDynamicTextCommand::initObject()
{
    if (auto *text = qobject_cast<CDrawingDynamicText *>(m_object.get())) {
        text->setTextColor(m_textColor);
        text->setFontSize(m_fontSize);
        // The command keeps only which data field to show, not a text: the texts belong to each
        // photo and are supplied when a template is stamped.
        text->setField(m_field);
    }
}
