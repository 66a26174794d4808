#pragma once

#include "drawingobjects.h"

#include <QMetaType>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>

class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;

// A named list of drawing objects in drawing order (first drawn first). The objects are shared:
// a template and the photo editor may hold the same ones.
class CDrawingTemplate
{
public:
    CDrawingTemplate(const QString &name, const QVector<DrawingObjectPtr> &objects);

    QString name() const { return m_name; }
    QVector<DrawingObjectPtr> objects() const { return m_objects; }

private:
    QString m_name;
    QVector<DrawingObjectPtr> m_objects;
};

using DrawingTemplatePtr = std::shared_ptr<CDrawingTemplate>;

Q_DECLARE_METATYPE(DrawingTemplatePtr)

// A template as plain values: what the template worker reads, writes and stamps.
struct CDrawingTemplateData
{
    QString name;
    QVector<CDrawingObjectData> objects;

    bool operator==(const CDrawingTemplateData &other) const
    {
        return name == other.name && objects == other.objects;
    }
};

using DrawingTemplateDataPtr = std::shared_ptr<const CDrawingTemplateData>;

Q_DECLARE_METATYPE(DrawingTemplateDataPtr)

CDrawingTemplateData drawingTemplateData(const CDrawingTemplate &drawingTemplate);
// New objects built from the values; objects of an unknown type are left out.
DrawingTemplatePtr makeDrawingTemplate(const CDrawingTemplateData &data);

// The vocabulary of the files: element texts of object types and data fields. Anything outside
// the tables maps to 0 and is written as an empty text.
QString drawingObjectTypeName(CDrawingObject::Type type);
CDrawingObject::Type drawingObjectTypeFromName(const QString &name);
QString dynamicFieldName(CDrawingDynamicText::Field field);
CDrawingDynamicText::Field dynamicFieldFromName(const QString &name);

// Property element names of an object: "type" 1, "id" 2, "x" 3, "y" 4, "width" 5, "height" 6,
// "rotation" 7, "background-color" 8, "stroke-color" 9, "stroke-width" 10, "text-color" 11,
// "font-size" 12, "text" 13, "source" 14, "field" 15; 0 for any other name.
int drawingObjectPropertyCode(const QString &elementName);

// Writing. The file is written to a temporary file beside it and renamed over it only once
// complete, so a failed write leaves an existing file as it was. False for a null template, a
// file that cannot be written or a stream error.
bool writeDrawingTemplateFile(const DrawingTemplatePtr &drawingTemplate, const QString &filePath);
bool writeDrawingTemplateFile(const CDrawingTemplateData &drawingTemplate, const QString &filePath);
void writeDrawingTemplate(QXmlStreamWriter &writer, const CDrawingTemplateData &drawingTemplate);
void writeDrawingTemplate(QXmlStreamWriter &writer, const CDrawingTemplate &drawingTemplate);
void writeDrawingObject(QXmlStreamWriter &writer, const CDrawingObjectData &object);
void writeDrawingObject(QXmlStreamWriter &writer, const CDrawingObject &object);

// Reads template files. With nameOnly the version is not checked and the objects are skipped: a
// file with a "template" top element and a non-empty name gives a template without objects.
class CDrawingTemplateReader
{
public:
    enum Error {
        ErrorNone = 0,
        ErrorFileAccess = 1,  // the file cannot be opened for reading
        ErrorVersion = 2,     // the version attribute is not "1"
        ErrorMalformed = 3    // the document breaks the format
    };

    CDrawingTemplateReader() = default;

    // The template with new objects, or null with error() telling why.
    DrawingTemplatePtr read(const QString &filePath, bool nameOnly);
    // The same as values; no object is created.
    DrawingTemplateDataPtr readData(const QString &filePath, bool nameOnly);
    DrawingTemplateDataPtr readData(QIODevice *device, bool nameOnly);

    int error() const { return m_error; }

private:
    void readTemplate(QXmlStreamReader &xml);
    void readTemplateContent(QXmlStreamReader &xml);
    void readObjects(QXmlStreamReader &xml);
    void readObject(QXmlStreamReader &xml);

    CDrawingTemplateData m_template;
    DrawingTemplateDataPtr m_result;
    QSet<int> m_ids;
    int m_error = ErrorNone;
    bool m_nameOnly = false;
};
