/*
 * Keeps the overlay's texts and pictures and changes them through JSON commands, each answered
 * with a JSON result object. A command is picked by name, its params go through a field reader
 * that holds on to the first fault, and the stored objects change only once that reader ends
 * without one. Texts and pictures sit in two maps but draw their handles from one counter, so a
 * handle names at most one object across both until a reset starts the counter again. The state
 * can also be written out as JSON, with each text placed on a character grid.
 */
#include "encoderoverlay.h"

#include "encoderboardconfig.h"

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QVariant>

#include <cmath>

namespace Gv {
namespace Simulators {

namespace {

// Reads the fields of one command's params into an object: a field that is present must be
// well-formed; with required set, every field asked for must be present. The first fault is kept.
class FieldReader
{
public:
    // Keeps a reference to params, not a copy, so the object passed in must outlive the reader.
    FieldReader(const QJsonObject &params, bool required)
        : m_params(params)
        , m_required(required)
    {
    }

    QString error() const { return m_error; }

    void integer(const char *key, int *value, int minimum)
    {
        const QJsonValue field = take(key);
        if (field.isUndefined())
            return;
        const double number = field.toDouble(std::nan(""));
        // JSON has one number type, so 12.0 passes as 12 while 12.5 fails the floor test. The
        // range runs from minimum to 1000000, both included, which also keeps the conversion to
        // int from overflowing.
        if (!field.isDouble() || std::floor(number) != number || number < minimum || number > 1e6)
            return fail(key, "a whole number in range");
        *value = int(number);
    }

    void boolean(const char *key, bool *value)
    {
        const QJsonValue field = take(key);
        if (field.isUndefined())
            return;
        if (!field.isBool())
            return fail(key, "true or false");
        *value = field.toBool();
    }

    void string(const char *key, QString *value, bool nonEmpty = false)
    {
        const QJsonValue field = take(key);
        if (field.isUndefined())
            return;
        if (!field.isString() || (nonEmpty && field.toString().isEmpty()))
            return fail(key, nonEmpty ? "a text that is not empty" : "a text");
        *value = field.toString();
    }

    // "#AARRGGBB", hexadecimal digits of either case.
    void colour(const char *key, QString *value)
    {
        static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{8}$"));
        const QJsonValue field = take(key);
        if (field.isUndefined())
            return;
        // A value that is not a string turns into an empty text here, which the pattern refuses,
        // so no separate type check is needed.
        if (!pattern.match(field.toString()).hasMatch())
            return fail(key, "a colour #AARRGGBB");
        *value = field.toString();
    }

    // The raw value, for fields read another way; required fields missing are reported.
    QJsonValue take(const char *key)
    {
        const QJsonValue field = m_params.value(QLatin1String(key));
        // A missing field is a fault only for a create. The callers return on an undefined value
        // either way, so during an update the target keeps what it already held.
        if (field.isUndefined() && m_required && m_error.isEmpty())
            m_error = QStringLiteral("\"%1\" is missing").arg(QLatin1String(key));
        return field;
    }

    void fail(const char *key, const char *what)
    {
        // Later faults are dropped, so with both x and font wrong in a text the answer names x,
        // which is read first.
        if (m_error.isEmpty())
            m_error = QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key), QLatin1String(what));
    }

private:
    const QJsonObject &m_params;
    bool m_required;
    QString m_error;
};

// The order of the reads decides which fault is reported when several fields are wrong. The handle
// is not read here, so params cannot change it.
void readFields(FieldReader &reader, EncoderOverlay::Text *text)
{
    reader.integer("x", &text->x, 0);
    reader.integer("y", &text->y, 0);
    reader.integer("z", &text->z, 0);
    reader.colour("background_color", &text->backgroundColor);
    reader.colour("text_color", &text->textColor);
    reader.boolean("visible", &text->visible);
    reader.string("text", &text->text);
    reader.string("font", &text->font, true);
    reader.integer("font_size", &text->fontSize, 1);
}

// The picture in "data" is Base64 of a PNG whose sides are multiples of 4, as the encoder takes it.
void readFields(FieldReader &reader, EncoderOverlay::Image *image)
{
    reader.integer("x", &image->x, 0);
    reader.integer("y", &image->y, 0);
    reader.integer("z", &image->z, 0);
    reader.boolean("visible", &image->visible);
    reader.colour("fill_color", &image->fillColor);
    QString data;
    reader.string("data", &data, true);
    // Data is empty here when an update leaves it out, and the stored width, height and byte count
    // then stay as they were. An earlier fault in another field also ends the work, as the object
    // will be thrown away and decoding would be wasted.
    if (data.isEmpty() || !reader.error().isEmpty())
        return;
    const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QImage picture = decoded ? QImage::fromData(*decoded, "PNG") : QImage();
    if (picture.isNull())
        return reader.fail("data", "a PNG picture in Base64");
    // A 64 by 32 picture passes; one of 66 by 32 fails, as 66 leaves 2 over.
    if (picture.width() % 4 != 0 || picture.height() % 4 != 0)
        return reader.fail("data", "a picture whose width and height are multiples of 4");
    image->width = picture.width();
    image->height = picture.height();
    image->pngBytes = decoded.decoded.size();
}

QJsonObject success()
{
    return QJsonObject{{QStringLiteral("result"), EncoderOverlay::ResultOk}};
}

// A create needs every field; the board names the new object's handle.
template<typename Object>
QJsonObject createObject(QMap<qint64, Object> &objects, qint64 &nextHandle, qint64 &lastHandle,
                         const QJsonObject &params)
{
    Object object;
    FieldReader reader(params, true);
    readFields(reader, &object);
    if (!reader.error().isEmpty())
        return EncoderOverlay::failure(EncoderOverlay::ResultBadParams, reader.error());
    // The handle is taken only after every field has passed, so a failed create uses none up. With
    // the counter at 1, a text gets 1 and a picture made next gets 2, even if a refused create
    // came between them.
    object.handle = nextHandle++;
    lastHandle = object.handle;
    objects.insert(object.handle, object);
    QJsonObject result = success();
    result.insert(QStringLiteral("handle"), object.handle);
    return result;
}

// An update changes the fields it names; a field that is wrong changes nothing at all.
template<typename Object>
QJsonObject updateObject(QMap<qint64, Object> &objects, const QJsonObject &params, const char *kind)
{
    // A whole number as sent, all 64 bits of it: a double would take another board object.
    const QJsonValue field = params.value(QLatin1String("handle"));
    // Beyond 2^53 a double can no longer hold every whole number: 9007199254740993 would become
    // 9007199254740992. The type check therefore insists on a 64-bit integer, which also refuses
    // fractions, and a missing handle fails as it is no number.
    const QVariant exact = field.toVariant();
    if (!field.isDouble() || exact.userType() != QMetaType::LongLong || exact.toLongLong() < 1)
        return EncoderOverlay::failure(EncoderOverlay::ResultBadParams,
                                       QStringLiteral("\"handle\" must be a positive whole number"));
    const qint64 handle = exact.toLongLong();
    // Only the map of the command's own kind is searched, so update_text with a picture's handle
    // ends here too.
    if (!objects.contains(handle))
        return EncoderOverlay::failure(EncoderOverlay::ResultUnknownHandle,
                                       QStringLiteral("no %1 has handle %2").arg(QLatin1String(kind)).arg(handle));
    // The fields are read into a copy, which replaces the stored object only if all of them
    // passed. If x is good and y is bad, the new x is lost with the copy.
    Object object = objects.value(handle);
    FieldReader reader(params, false);
    readFields(reader, &object);
    if (!reader.error().isEmpty())
        return EncoderOverlay::failure(EncoderOverlay::ResultBadParams, reader.error());
    objects.insert(handle, object);
    return success();
}

} // namespace

QJsonObject EncoderOverlay::failure(Result result, const QString &error)
{
    return QJsonObject{{QStringLiteral("result"), int(result)}, {QStringLiteral("error"), error}};
}

QJsonObject EncoderOverlay::execute(const QJsonValue &commandValue)
{
    const QJsonObject command = commandValue.toObject();
    const QString name = command.value(QLatin1String("command")).toString();
    const QJsonValue paramsValue = command.value(QLatin1String("params"));
    // Checked before the name, so even clear needs a params object, and an unknown command without
    // one is answered as bad params. A command that is not an object ends here as well, since it
    // reads as an empty one.
    if (!paramsValue.isObject())
        return failure(ResultBadParams, QStringLiteral("\"params\" must be an object"));
    const QJsonObject params = paramsValue.toObject();

    if (name == QLatin1String("set_overlay_state")) {
        FieldReader reader(params, true);
        bool enabled = m_enabled;
        reader.boolean("enabled", &enabled);
        if (!reader.error().isEmpty())
            return failure(ResultBadParams, reader.error());
        m_enabled = enabled;
        return success();
    }
    // The handle counter is left alone, so the handles of cleared texts are not given out again
    // before a reset.
    if (name == QLatin1String("clear")) {
        // Clearing takes the texts away; pictures such as a logo stay until they are changed.
        m_texts.clear();
        return success();
    }
    if (name == QLatin1String("create_text"))
        return createObject(m_texts, m_nextHandle, m_lastCreatedHandle, params);
    if (name == QLatin1String("update_text"))
        return updateObject(m_texts, params, "text");
    if (name == QLatin1String("create_image"))
        return createObject(m_images, m_nextHandle, m_lastCreatedHandle, params);
    if (name == QLatin1String("update_image"))
        return updateObject(m_images, params, "picture");
    return failure(ResultUnknownCommand, QStringLiteral("unknown command \"%1\"").arg(name));
}

void EncoderOverlay::reset()
{
    m_texts.clear();
    m_images.clear();
    m_enabled = false;
    // Numbering starts over, so a handle kept from before the reset may come to name a new object.
    m_nextHandle = m_firstHandle;
    m_lastCreatedHandle = 0;
}

QJsonObject EncoderOverlay::toJson(int frameHeight) const
{
    QJsonArray texts;
    // The map is ordered by handle, so the texts come out in the order they were created, whatever
    // their z.
    for (const Text &text : m_texts) {
        const OverlayGrid grid = OverlayGrid::forFrame(frameHeight, text.font);
        texts.append(QJsonObject{
            {QStringLiteral("handle"), text.handle},
            {QStringLiteral("text"), text.text},
            {QStringLiteral("x"), text.x},
            {QStringLiteral("y"), text.y},
            {QStringLiteral("z"), text.z},
            {QStringLiteral("row"), grid.rowAt(text.y)},
            {QStringLiteral("column"), grid.columnAt(text.x)},
            {QStringLiteral("font"), text.font},
            {QStringLiteral("font_size"), text.fontSize},
            {QStringLiteral("text_color"), text.textColor},
            {QStringLiteral("background_color"), text.backgroundColor},
            {QStringLiteral("visible"), text.visible},
        });
    }
    QJsonArray images;
    for (const Image &image : m_images) {
        images.append(QJsonObject{
            {QStringLiteral("handle"), image.handle},
            {QStringLiteral("x"), image.x},
            {QStringLiteral("y"), image.y},
            {QStringLiteral("z"), image.z},
            {QStringLiteral("visible"), image.visible},
            {QStringLiteral("fill_color"), image.fillColor},
            {QStringLiteral("width"), image.width},
            {QStringLiteral("height"), image.height},
            {QStringLiteral("png_bytes"), image.pngBytes},
        });
    }
    return QJsonObject{{QStringLiteral("enabled"), m_enabled},
                       {QStringLiteral("texts"), texts},
                       {QStringLiteral("images"), images}};
}

} // namespace Simulators
} // namespace Gv
