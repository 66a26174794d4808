// Feeds arbitrary bytes to the drawing-template reader in both modes. What it accepts must keep the
// format's rules (a name, unique non-negative ids, known types, data fields with a field) and must
// survive being written and read again: a template that loads but cannot be saved and reloaded is
// lost to its user.
#include "drawingimagesources.h"
#include "drawingtemplate.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// XML turns every line end into a line feed; that is the one change a round trip may make.
QString lineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Colours are written with 8 bits per channel; more precise ones come back rounded.
bool sameColour(const QColor &a, const QColor &b)
{
    return a.isValid() == b.isValid() && (!a.isValid() || a.rgba() == b.rgba());
}

bool sameObject(const CDrawingObjectData &a, const CDrawingObjectData &b)
{
    return a.type == b.type && a.id == b.id && a.x == b.x && a.y == b.y && a.width == b.width
           && a.height == b.height && a.rotation == b.rotation && sameColour(a.backgroundColor, b.backgroundColor)
           && sameColour(a.strokeColor, b.strokeColor) && a.strokeWidth == b.strokeWidth
           && sameColour(a.textColor, b.textColor) && a.fontSize == b.fontSize
           && lineFeeds(a.text) == lineFeeds(b.text) && a.field == b.field && lineFeeds(a.source) == lineFeeds(b.source);
}

DrawingTemplateDataPtr readBytes(CDrawingTemplateReader &reader, QByteArray bytes, bool nameOnly)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return reader.readData(&buffer, nameOnly);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    CDrawingTemplateReader reader;
    const DrawingTemplateDataPtr names = readBytes(reader, bytes, true);
    if (names && (names->name.isEmpty() || !names->objects.isEmpty()))
        abort();

    const DrawingTemplateDataPtr read = readBytes(reader, bytes, false);
    if (!read) {
        if (reader.error() != CDrawingTemplateReader::ErrorVersion
            && reader.error() != CDrawingTemplateReader::ErrorMalformed)
            abort();
        return 0;
    }
    if (read->name.isEmpty() || reader.error() != CDrawingTemplateReader::ErrorNone || !names)
        abort();
    QSet<int> ids;
    for (const CDrawingObjectData &object : read->objects) {
        if (object.type < CDrawingObject::Image || object.type > CDrawingObject::DynamicText || object.id < 0
            || ids.contains(object.id))
            abort();
        if (object.type == CDrawingObject::DynamicText && object.field == CDrawingDynamicText::Invalid)
            abort();
        ids.insert(object.id);
    }

    // Objects are made for every one of them.
    const DrawingTemplatePtr made = makeDrawingTemplate(*read);
    if (made->objects().size() != read->objects.size())
        abort();

    // The source check copes with whatever a file names.
    CDrawingTemplateData checked = *read;
    CDrawingImageSourcePolicy(QStringList{QStringLiteral("/nonexistent/templates/")}).apply(checked);

    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writeDrawingTemplate(writer, *read);
    if (writer.hasError())
        abort();
    buffer.close();

    CDrawingTemplateReader again;
    const DrawingTemplateDataPtr reread = readBytes(again, written, false);
    if (!reread || lineFeeds(reread->name) != lineFeeds(read->name) || reread->objects.size() != read->objects.size())
        abort();
    for (int i = 0; i < read->objects.size(); ++i) {
        if (!sameObject(read->objects.at(i), reread->objects.at(i)))
            abort();
    }
    return 0;
}
