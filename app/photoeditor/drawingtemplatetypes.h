#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

// Result codes of the drawing-template service.
namespace DrawingTemplateTypes {
Q_NAMESPACE

enum DrawingTemplateError {
    DrawingTemplateErrorNone = 0,
    DrawingTemplateErrorInternal = 1,    // no request gives it; its text exists for the screens
    DrawingTemplateErrorLoadFile = 2,    // the file cannot be read as a template
    DrawingTemplateErrorSaveFile = 3,    // the template cannot be written
    DrawingTemplateErrorDeleteFile = 4,  // the file cannot be removed
    DrawingTemplateErrorApplication = 5  // bad arguments, no template, or a photo that cannot be stamped
};
Q_ENUM_NS(DrawingTemplateError)

} // namespace DrawingTemplateTypes

// The texts that the data-field objects show on one photo, by CDrawingDynamicText::Field (1 to 5);
// a field without an entry shows an empty text.
using DynamicFieldData = QHash<int, QString>;
// One per photo of a stamping request, in the order of the photos.
using DynamicFieldDataList = QList<DynamicFieldData>;
