/*
 * Converts photo templates, a name plus a list of drawing objects, between live objects, plain
 * values and a versioned XML file. Writing turns objects into values, builds the whole document in
 * memory and only then hands it over to replace the file. Reading goes down one method per nesting
 * level, template, content, objects, object, and collects values in the reader's members; live
 * objects are made from them only at the end. The first error stops the descent and refuses the
 * whole file, so a caller gets a complete template or null. A name-only read skips the objects and
 * the version check.
 */
#include "drawingtemplate.h"

#include "files/savefile.h"

#include <QFile>
#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// These strings and the name tables below are the file format: changing one makes existing files
// unreadable.
const QString TemplateElement = QStringLiteral("template");
const QString VersionAttribute = QStringLiteral("version");
const QString CurrentVersion = QStringLiteral("1");
const QString NameElement = QStringLiteral("name");
const QString ObjectsElement = QStringLiteral("objects");
const QString ObjectElement = QStringLiteral("object");

// Indexed by CDrawingObject::Type.
const char *const TypeNames[] = {nullptr,   "image", "text",  "rectangle",   "ellipse",
                                 "line",    "cross", "arrow", "dynamic-text"};
// Nine entries for codes 0 to 8. Slot 0 is null because Invalid has no name in a file.
constexpr int TypeNameCount = sizeof(TypeNames) / sizeof(TypeNames[0]);

// Indexed by CDrawingDynamicText::Field.
const char *const FieldNames[] = {nullptr, "project-name", "survey-name", "operator-name", "inspection-date",
                                  "inspection-time"};
constexpr int FieldNameCount = sizeof(FieldNames) / sizeof(FieldNames[0]);

// The numbers are only positions in PropertyNames and never reach a file. A new property needs the
// same place in both lists, a case in readObject and a line in writeDrawingObject.
enum PropertyCode {
    PropertyUnknown = 0,
    PropertyType = 1,
    PropertyId = 2,
    PropertyX = 3,
    PropertyY = 4,
    PropertyWidth = 5,
    PropertyHeight = 6,
    PropertyRotation = 7,
    PropertyBackgroundColor = 8,
    PropertyStrokeColor = 9,
    PropertyStrokeWidth = 10,
    PropertyTextColor = 11,
    PropertyFontSize = 12,
    PropertyText = 13,
    PropertySource = 14,
    PropertyField = 15
};

// Indexed by PropertyCode.
const char *const PropertyNames[] = {nullptr,        "type",         "id",           "x",
                                     "y",            "width",        "height",       "rotation",
                                     "background-color", "stroke-color", "stroke-width", "text-color",
                                     "font-size",    "text",         "source",       "field"};
constexpr int PropertyNameCount = sizeof(PropertyNames) / sizeof(PropertyNames[0]);

// Starts at 1 because slot 0 is a null pointer. The result 0 for an unknown name is at once the
// Invalid or Unknown value of each enum used with these tables. The match is exact and
// case-sensitive: "arrow" gives 7, "Arrow" gives 0.
int indexOfName(const char *const *names, int count, const QString &name)
{
    for (int i = 1; i < count; ++i) {
        if (name == QLatin1String(names[i]))
            return i;
    }
    return 0;
}

QString nameAt(const char *const *names, int count, int index)
{
    // Covers Invalid as well as numbers cast into the enum from outside its range; both yield an
    // empty name.
    if (index <= 0 || index >= count)
        return QString();
    return QString::fromLatin1(names[index]);
}

QString propertyName(PropertyCode code)
{
    // Has no range check, so pass only the named codes from PropertyType to PropertyField.
    return QString::fromLatin1(PropertyNames[code]);
}

// "#aarrggbb"; an invalid colour is written empty, which reads back as invalid.
QString colorText(const QColor &color)
{
    // The alpha value is always included: opaque red is written as "#ffff0000".
    return color.isValid() ? color.name(QColor::HexArgb) : QString();
}

QColor colorFromText(const QString &text)
{
    // Checked first: QColor warns about every name it does not know.
    if (!QColor::isValidColor(text))
        return QColor();
    QColor color;
    // Accepts more than the writer produces, such as "#ff0000" or "red", both read as opaque.
    color.setNamedColor(text);
    return color;
}

int integerFromText(const QString &text)
{
    // Text that is no decimal integer, is empty or does not fit an int gives 0 and raises no
    // error.
    return text.toInt(nullptr, 10);
}

} // namespace

CDrawingTemplate::CDrawingTemplate(const QString &name, const QVector<DrawingObjectPtr> &objects)
    : m_name(name)
    , m_objects(objects)
{
}

CDrawingTemplateData drawingTemplateData(const CDrawingTemplate &drawingTemplate)
{
    // A snapshot: later changes to the live objects do not show in the returned values.
    return CDrawingTemplateData{drawingTemplate.name(), drawingObjectData(drawingTemplate.objects())};
}

DrawingTemplatePtr makeDrawingTemplate(const CDrawingTemplateData &data)
{
    QVector<DrawingObjectPtr> objects;
    objects.reserve(data.objects.size());
    for (const CDrawingObjectData &objectData : data.objects) {
        // Data with an invalid type makes no object and is dropped, so the template may hold fewer
        // objects than the data.
        if (DrawingObjectPtr object = makeDrawingObject(objectData))
            objects.append(object);
    }
    return std::make_shared<CDrawingTemplate>(data.name, objects);
}

QString drawingObjectTypeName(CDrawingObject::Type type)
{
    return nameAt(TypeNames, TypeNameCount, type);
}

CDrawingObject::Type drawingObjectTypeFromName(const QString &name)
{
    // The cast is sound because the index lies between 0 and 8, each of which is an enumerator.
    return static_cast<CDrawingObject::Type>(indexOfName(TypeNames, TypeNameCount, name));
}

QString dynamicFieldName(CDrawingDynamicText::Field field)
{
    return nameAt(FieldNames, FieldNameCount, field);
}

CDrawingDynamicText::Field dynamicFieldFromName(const QString &name)
{
    return static_cast<CDrawingDynamicText::Field>(indexOfName(FieldNames, FieldNameCount, name));
}

int drawingObjectPropertyCode(const QString &elementName)
{
    return indexOfName(PropertyNames, PropertyNameCount, elementName);
}

// Writing ------------------------------------------------------------------------------------------

void writeDrawingObject(QXmlStreamWriter &writer, const CDrawingObjectData &object)
{
    // The object needs a valid type and an id of 0 or more that is unique in the template, since
    // the reader refuses the file otherwise. The order of the elements is free for the reader.
    writer.writeStartElement(ObjectElement);
    writer.writeTextElement(propertyName(PropertyType), drawingObjectTypeName(object.type));
    writer.writeTextElement(propertyName(PropertyId), QString::number(object.id));
    writer.writeTextElement(propertyName(PropertyX), QString::number(object.x));
    writer.writeTextElement(propertyName(PropertyY), QString::number(object.y));
    writer.writeTextElement(propertyName(PropertyWidth), QString::number(object.width));
    writer.writeTextElement(propertyName(PropertyHeight), QString::number(object.height));
    writer.writeTextElement(propertyName(PropertyRotation), QString::number(object.rotation));
    writer.writeTextElement(propertyName(PropertyBackgroundColor), colorText(object.backgroundColor));
    writer.writeTextElement(propertyName(PropertyStrokeColor), colorText(object.strokeColor));
    writer.writeTextElement(propertyName(PropertyStrokeWidth), QString::number(object.strokeWidth));
    // The conditions from here on mirror the clean-up at the end of readObject; a property written
    // for a further type has to be kept there too.
    if (object.type == CDrawingObject::Text || object.type == CDrawingObject::DynamicText) {
        writer.writeTextElement(propertyName(PropertyTextColor), colorText(object.textColor));
        writer.writeTextElement(propertyName(PropertyFontSize), QString::number(object.fontSize));
    }
    if (object.type == CDrawingObject::Text)
        writer.writeTextElement(propertyName(PropertyText), object.text);
    if (object.type == CDrawingObject::DynamicText)
        writer.writeTextElement(propertyName(PropertyField), dynamicFieldName(object.field));
    if (object.type == CDrawingObject::Image)
        writer.writeTextElement(propertyName(PropertySource), object.source);
    writer.writeEndElement();
}

void writeDrawingObject(QXmlStreamWriter &writer, const CDrawingObject &object)
{
    writeDrawingObject(writer, drawingObjectData(object));
}

void writeDrawingTemplate(QXmlStreamWriter &writer, const CDrawingTemplateData &drawingTemplate)
{
    // The caller sets up the writer's device and formatting, and checks it for errors afterwards.
    writer.writeStartDocument();
    writer.writeStartElement(TemplateElement);
    writer.writeAttribute(VersionAttribute, CurrentVersion);
    writer.writeTextElement(NameElement, drawingTemplate.name);
    writer.writeStartElement(ObjectsElement);
    for (const CDrawingObjectData &object : drawingTemplate.objects)
        writeDrawingObject(writer, object);
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
}

void writeDrawingTemplate(QXmlStreamWriter &writer, const CDrawingTemplate &drawingTemplate)
{
    writeDrawingTemplate(writer, drawingTemplateData(drawingTemplate));
}

bool writeDrawingTemplateFile(const CDrawingTemplateData &drawingTemplate, const QString &filePath)
{
    // Written to memory first, so that an error while building the document leaves an existing
    // file untouched.
    QByteArray document;
    QBuffer buffer(&document);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writeDrawingTemplate(writer, drawingTemplate);
    if (writer.hasError())
        return false;
    return writeFileReplacing(filePath, document);
}

bool writeDrawingTemplateFile(const DrawingTemplatePtr &drawingTemplate, const QString &filePath)
{
    if (!drawingTemplate)
        return false;
    return writeDrawingTemplateFile(drawingTemplateData(*drawingTemplate), filePath);
}

// Reading ------------------------------------------------------------------------------------------

DrawingTemplatePtr CDrawingTemplateReader::read(const QString &filePath, bool nameOnly)
{
    const DrawingTemplateDataPtr data = readData(filePath, nameOnly);
    // A null result passes through; the reason is in m_error.
    return data ? makeDrawingTemplate(*data) : nullptr;
}

DrawingTemplateDataPtr CDrawingTemplateReader::readData(const QString &filePath, bool nameOnly)
{
    QFile file(filePath);
    // An unlisted name has no path; Qt would warn about opening one.
    if (filePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        // The device overload, which normally clears the state, is not reached on this path.
        // Without these lines the reader would still hold the template of its previous read.
        m_template = CDrawingTemplateData();
        m_result.reset();
        m_ids.clear();
        m_nameOnly = nameOnly;
        m_error = ErrorFileAccess;
        return nullptr;
    }
    return readData(&file, nameOnly);
}

DrawingTemplateDataPtr CDrawingTemplateReader::readData(QIODevice *device, bool nameOnly)
{
    // Clearing everything lets one reader be used for several files; ids left over from the last
    // file would count as duplicates in this one.
    m_template = CDrawingTemplateData();
    m_result.reset();
    m_ids.clear();
    m_error = ErrorNone;
    m_nameOnly = nameOnly;

    QXmlStreamReader xml(device);
    readTemplate(xml);
    // Must come before the next check, which turns every other error into ErrorMalformed.
    if (m_error == ErrorVersion)
        return nullptr;
    // The reading loops end in the same way at a closing tag and at broken XML, so only hasError()
    // tells a cut-off file from a finished one. A template without a name, or with an empty one,
    // is refused too.
    if (xml.hasError() || m_error != ErrorNone || m_template.name.isEmpty()) {
        m_error = ErrorMalformed;
        return nullptr;
    }
    if (m_nameOnly)
        m_template.objects.clear();
    // The caller gets its own constant copy, which stays unchanged when the reader clears
    // m_template for the next file.
    m_result = std::make_shared<const CDrawingTemplateData>(m_template);
    return m_result;
}

void CDrawingTemplateReader::readTemplate(QXmlStreamReader &xml)
{
    // Steps over the XML declaration and comments to the root element; an empty file has none and
    // ends up here.
    if (!xml.readNextStartElement() || xml.name() != TemplateElement) {
        m_error = ErrorMalformed;
        return;
    }
    // A name scan accepts every version, so a file of another version can still give its name
    // although loading it fails. A missing attribute reads as empty and therefore counts as a
    // wrong version.
    if (!m_nameOnly && xml.attributes().value(VersionAttribute) != CurrentVersion) {
        m_error = ErrorVersion;
        return;
    }
    readTemplateContent(xml);
}

void CDrawingTemplateReader::readTemplateContent(QXmlStreamReader &xml)
{
    // Returns false at the end tag of the element we are in. Each branch that goes on must
    // therefore consume its child up to and including the child's end tag, or the loop would stop
    // at the wrong level.
    while (xml.readNextStartElement()) {
        if (xml.name() == NameElement) {
            // A child element inside the name raises an XML error. If there are several names, the
            // last one counts.
            m_template.name = xml.readElementText();
        } else if (xml.name() == ObjectsElement) {
            // Skipping means that an invalid object does not spoil a name scan, though the XML
            // itself must still be well formed.
            if (m_nameOnly)
                xml.skipCurrentElement();
            else
                readObjects(xml);
        } else if (m_nameOnly) {
            // The scan only wants the name; whatever else the file holds is its loader's concern.
            xml.skipCurrentElement();
        } else {
            m_error = ErrorMalformed;
        }
        if (m_error != ErrorNone)
            return;
    }
}

// One bad object refuses the file; those already appended are not handed out, because readData
// returns null.
void CDrawingTemplateReader::readObjects(QXmlStreamReader &xml)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != ObjectElement) {
            m_error = ErrorMalformed;
            return;
        }
        readObject(xml);
        if (m_error != ErrorNone)
            return;
    }
}

// Gathers all properties first and judges them after the loop, since the type, which decides what
// is required and what is kept, may come at any position. A repeated property overwrites the
// earlier value.
void CDrawingTemplateReader::readObject(QXmlStreamReader &xml)
{
    CDrawingObjectData object;
    // Stays -1 when the file gives no id, which the check below rejects.
    object.id = -1;
    while (xml.readNextStartElement()) {
        const int code = drawingObjectPropertyCode(xml.name().toString());
        if (code == PropertyUnknown) {
            // Not ours: passed over whole, so that nothing inside it is taken for a property.
            xml.skipCurrentElement();
            continue;
        }
        // Also moves past the property's end tag, which the loop needs before it looks for the
        // next one.
        const QString text = xml.readElementText();
        switch (code) {
        case PropertyType:
            object.type = drawingObjectTypeFromName(text);
            break;
        case PropertyId:
            object.id = integerFromText(text);
            break;
        case PropertyX:
            object.x = integerFromText(text);
            break;
        case PropertyY:
            object.y = integerFromText(text);
            break;
        case PropertyWidth:
            object.width = integerFromText(text);
            break;
        case PropertyHeight:
            object.height = integerFromText(text);
            break;
        case PropertyRotation:
            object.rotation = integerFromText(text);
            break;
        case PropertyBackgroundColor:
            object.backgroundColor = colorFromText(text);
            break;
        case PropertyStrokeColor:
            object.strokeColor = colorFromText(text);
            break;
        case PropertyStrokeWidth:
            object.strokeWidth = integerFromText(text);
            break;
        case PropertyTextColor:
            object.textColor = colorFromText(text);
            break;
        case PropertyFontSize:
            object.fontSize = integerFromText(text);
            break;
        case PropertyText:
            object.text = text;
            break;
        case PropertySource:
            object.source = text;
            break;
        case PropertyField:
            object.field = dynamicFieldFromName(text);
            break;
        default:
            break;
        }
    }
    // The object may be half read, so it is not judged or stored. m_error can stay unset, as
    // readData checks the XML error itself.
    if (xml.hasError())
        return;

    // Ids must be unique within the file because objects are looked up by them: with ids 0, 3 and
    // 3 the second 3 refuses the file. A data-field text also needs a known field name, as it
    // would have nothing to show.
    if (object.type == CDrawingObject::Invalid || object.id < 0 || m_ids.contains(object.id)
        || (object.type == CDrawingObject::DynamicText && object.field == CDrawingDynamicText::Invalid)) {
        m_error = ErrorMalformed;
        return;
    }
    // Only the type's own properties are kept; the others were read and are dropped.
    const bool isText = object.type == CDrawingObject::Text;
    const bool isDynamicText = object.type == CDrawingObject::DynamicText;
    // A rectangle carrying a font size of 12 ends up with 0, the default. The values then equal
    // those read back from an object built from them, so comparing the two finds no false
    // difference.
    if (!isText && !isDynamicText) {
        object.textColor = QColor();
        object.fontSize = 0;
    }
    if (!isText)
        object.text.clear();
    if (!isDynamicText)
        object.field = CDrawingDynamicText::Invalid;
    if (object.type != CDrawingObject::Image)
        object.source.clear();

    // Appending keeps the file's order, which is the drawing order.
    m_template.objects.append(object);
    m_ids.insert(object.id);
}
