/*
 * Parses an XML request body against a shape that fixes the root, the order of its children and
 * the kind of each: plain text, a list of strings or Base64. Both read() functions end in
 * readFrom(), which walks the document once and collects the elements; the one for bytes in memory
 * first cuts large Base64 texts out and passes them alongside. Base64 goes through Base64Sink into
 * a temporary file per element. The first misfit ends the reading with false and a reason, so the
 * collected elements count only when the result is true.
 */
#include "xmlbody.h"

#include <QTemporaryFile>

#include <array>
#include <QXmlStreamReader>

#include <openssl/evp.h>

namespace Gv {
namespace Simulators {

namespace XmlNamespaces {
// The URIs are compared as exact strings. The extern declarations in the header give these
// constants external linkage, which a const at namespace scope would otherwise lack.
const QString SchemaInstance = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString Web = QStringLiteral("http://schemas.datacontract.org/2004/07/KORVA.Quelto.Web.Business.Models");
const QString Service =
    QStringLiteral("http://schemas.datacontract.org/2004/07/KORVA.Quelto.Service.SDK.Models.Request");
const QString Account =
    QStringLiteral("http://schemas.datacontract.org/2004/07/KORVA.Quelto.Web.Client.Controllers.Api");
const QString Arrays = QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays");
} // namespace XmlNamespaces

namespace {

// Decodes Base64 text handed in pieces, writing whole groups of four characters as they complete.
// OpenSSL decodes (Qt's decoder is ten times slower); the alphabet and padding are checked here.
class Base64Sink
{
public:
    // The device is not owned: it must be open for writing and outlive the sink. Call add() for
    // each piece in order, then finish() once, or the last group is not written.
    explicit Base64Sink(QIODevice *out)
        : m_out(out)
    { }
    // Passes the UTF-16 length along so that the conversion can be checked to have given one byte
    // per character.
    bool add(const QStringRef &text) { return add(text.toLatin1(), text.size()); }
    // Latin-1 bytes; a character that is not Latin-1 arrives as '?' and fails the decoding.
    bool add(const QByteArray &bytes, int characters)
    {
        if (bytes.size() != characters)
            return false;
        const char *data = bytes.constData();
        const int size = bytes.size();
        int clean = 0;
        while (clean < size && !isSpace(data[clean]))
            ++clean;
        // Text can be decoded in place only when nothing is held over from an earlier piece, since
        // groups of four would otherwise start at the wrong character.
        if (clean == size && m_pending.isEmpty()) {
            // The usual case: one unbroken text, decoded where it lies.
            const int usable = qMax(0, (size - 1) / 4) * 4;
            if (!decode(data, usable, false))
                return false;
            // Holds back the last one to four characters, even a complete group, because only
            // finish() may accept padding. For 8 characters, (8 - 1) / 4 * 4 = 4 are decoded and 4
            // wait.
            m_pending = bytes.mid(usable);
            return true;
        }
        // Line breaks are allowed in Base64 text: gather the letters first.
        m_pending.append(data, clean);
        for (int i = clean; i < size; ++i) {
            if (!isSpace(data[i]))
                m_pending.append(data[i]);
        }
        // Groups may straddle pieces. "QUJD" alone is held back; when "REVG" follows, the first
        // four characters are decoded to "ABC", and finish() writes "DEF".
        const int usable = qMax(0, (m_pending.size() - 1) / 4) * 4;
        if (!decode(m_pending.constData(), usable, false))
            return false;
        m_pending.remove(0, usable);
        return true;
    }
    // The last group, the only one that may carry padding.
    bool finish()
    {
        // A length that is not a multiple of four means a truncated text. Nothing pending is fine,
        // so an empty element decodes to zero bytes.
        const bool ok = m_pending.size() % 4 == 0 && decode(m_pending.constData(), m_pending.size(), true);
        m_pending.clear();
        return ok;
    }
    qint64 size() const { return m_size; }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Decodes whole groups only, so length must be a multiple of four. Returns false for a
    // character outside the alphabet, for padding before the last group and for a failed or short
    // write.
    bool decode(const char *text, int length, bool last)
    {
        if (length == 0)
            return true;
        int pad = 0;
        // At most two padding characters are counted; a third is then refused by the alphabet
        // check.
        while (last && pad < 2 && text[length - 1 - pad] == '=')
            ++pad;
        static const auto alphabet = [] {
            std::array<bool, 256> table{};
            for (unsigned char c :
                 QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"))
                table[c] = c != 0;
            return table;
        }();
        for (int i = 0; i < length - pad; ++i) {
            if (!alphabet[static_cast<unsigned char>(text[i])])
                return false;
        }
        QByteArray decoded(length / 4 * 3, Qt::Uninitialized);
        const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(decoded.data()),
                                            reinterpret_cast<const unsigned char *>(text), length);
        // EVP_DecodeBlock returns -1 on failure, which is below any pad, zero included.
        if (written < pad)
            return false;
        // OpenSSL counts padding as decoded zero bytes: "QQ==" yields 3 bytes, and taking off the
        // 2 for padding leaves the single byte "A".
        decoded.truncate(written - pad);
        if (m_out->write(decoded) != decoded.size())
            return false;
        m_size += decoded.size();
        return true;
    }

    QIODevice *m_out;
    QByteArray m_pending;
    qint64 m_size = 0;
};

// Expects the reader on the start tag of the value and leaves it on the matching end tag. The text
// may arrive in several pieces, split by a comment for example, so they are joined. As nested
// elements are refused, the first end tag met is the value's own.
bool readText(QXmlStreamReader &reader, QString *text, QString *reason)
{
    text->clear();
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCharacters()) {
            text->append(reader.text());
        } else if (reader.isEndElement()) {
            return true;
        } else if (reader.isStartElement()) {
            *reason = QStringLiteral("unexpected element %1 inside a value").arg(reader.name().toString());
            return false;
        }
    }
    *reason = reader.errorString();
    return false;
}

} // namespace

// Returns the first element of that name, or null. The pointer refers into the list and holds only
// while the list is unchanged.
const XmlBody::Element *XmlBody::element(const QString &name) const
{
    for (const Element &entry : elements) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// A missing element and an empty one both give an empty string; use element() to tell them apart.
QString XmlBody::text(const QString &name) const
{
    const Element *entry = element(name);
    return entry ? entry->text : QString();
}

bool XmlBody::read(QIODevice *device, const XmlBodyShape &shape, const QString &tempDir, bool checkNamespaces,
                   XmlBody *out, QString *reason)
{
    QXmlStreamReader reader(device);
    // With no texts cut out beforehand, Base64 content reaches the sink in the pieces the reader
    // delivers.
    return readFrom(reader, {}, shape, tempDir, checkNamespaces, out, reason);
}

bool XmlBody::read(const QByteArray &data, const XmlBodyShape &shape, const QString &tempDir, bool checkNamespaces,
                   XmlBody *out, QString *reason)
{
    // Base64 text holds no markup, so an element written plainly can be cut out of the bytes and decoded
    // in one go; the XML reader then checks the rest of the document, which is small. That spares the
    // reader a 5.6 MB text node per file part.
    QHash<QString, QByteArray> raw;
    QByteArray stripped = data;
    for (const XmlBodyShape::Child &child : shape.children) {
        if (!child.base64)
            continue;
        // Matches only a bare tag, so an element with a prefix or attributes is left to the
        // reader.
        const QByteArray open = '<' + child.name.toLatin1() + '>';
        const QByteArray close = "</" + child.name.toLatin1() + '>';
        const int start = stripped.indexOf(open);
        const int end = start < 0 ? -1 : stripped.indexOf(close, start + open.size());
        // A second opening tag makes it unclear which text belongs to the child, so nothing is cut
        // and the reader judges the order.
        if (start < 0 || end < 0 || stripped.indexOf(open, start + 1) >= 0)
            continue; // written some other way: the reader takes it
        const QByteArray text = stripped.mid(start + open.size(), end - start - open.size());
        // Nested markup, comments and entities need real XML parsing, so such a text stays in the
        // document.
        if (text.contains('<') || text.contains('&'))
            continue;
        raw.insert(child.name, text);
        // Removes just the text and keeps both tags, so the reader still sees the element, now
        // empty, and checks its place and namespace.
        stripped.remove(start + open.size(), text.size());
    }
    QXmlStreamReader reader(stripped);
    return readFrom(reader, raw, shape, tempDir, checkNamespaces, out, reason);
}

// Both out and reason must be non-null. Every branch that handles a child reads up to and
// including the child's end tag, which the main loop relies on to recognise the end of the root.
bool XmlBody::readFrom(QXmlStreamReader &reader, const QHash<QString, QByteArray> &raw, const XmlBodyShape &shape,
                       const QString &tempDir, bool checkNamespaces, XmlBody *out, QString *reason)
{
    *out = XmlBody();
    // Skips the XML declaration, comments and a document type. An empty body also ends here,
    // without a root.
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    if (!reader.isStartElement()) {
        *reason = QStringLiteral("no root element");
        return false;
    }
    out->root = reader.name().toString();
    out->rootNamespace = reader.namespaceUri().toString();
    if (out->root != shape.root) {
        *reason = QStringLiteral("root element %1, expected %2").arg(out->root, shape.root);
        return false;
    }
    if (checkNamespaces) {
        if (out->rootNamespace != shape.namespaceUri) {
            *reason =
                QStringLiteral("root namespace \"%1\", expected \"%2\"").arg(out->rootNamespace, shape.namespaceUri);
            return false;
        }
        // The prefix must be exactly "i" and declared on the root itself; the same namespace under
        // another prefix does not count.
        bool schemaInstance = false;
        for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations()) {
            if (declaration.prefix() == QLatin1String("i")
                && declaration.namespaceUri() == XmlNamespaces::SchemaInstance)
                schemaInstance = true;
        }
        if (!schemaInstance) {
            *reason = QStringLiteral("root does not declare xmlns:i as the schema-instance namespace");
            return false;
        }
    }

    int next = 0; // index into shape.children
    while (!reader.atEnd()) {
        reader.readNext();
        // Children have consumed their own end tags by now, so one seen at this level can only be
        // the root's.
        if (reader.isEndElement())
            break; // the root closes
        if (reader.isCharacters() && reader.isWhitespace())
            continue;
        if (reader.isCharacters()) {
            *reason = QStringLiteral("text directly inside the root");
            return false;
        }
        if (!reader.isStartElement())
            continue;
        const QString name = reader.name().toString();
        if (checkNamespaces && reader.namespaceUri() != out->rootNamespace) {
            *reason = QStringLiteral("element %1 is not in the root's namespace").arg(name);
            return false;
        }
        // Find the child in the shape, skipping optional ones; earlier ones may not come again.
        int match = -1;
        // The search stops at the first required child that does not match. With the shape A,
        // optional B, C, an element C after A skips B and moves next to 3; a B that follows then
        // finds no match and is refused.
        for (int i = next; i < shape.children.size(); ++i) {
            const XmlBodyShape::Child &child = shape.children.at(i);
            if (child.name == name || (!child.alternative.isEmpty() && child.alternative == name)) {
                match = i;
                break;
            }
            if (!child.optional)
                break;
        }
        if (match < 0) {
            *reason = next < shape.children.size()
                ? QStringLiteral("element %1 where %2 was expected").arg(name, shape.children.at(next).name)
                : QStringLiteral("unexpected element %1 after the last expected one").arg(name);
            return false;
        }
        const XmlBodyShape::Child &child = shape.children.at(match);
        next = match + 1;
        Element element;
        element.name = name;
        if (child.base64) {
            // The elements are copied into the list, and the shared pointer lets the copies use
            // one file, which is deleted with the last of them. The folder must already exist for
            // open() to succeed.
            element.decoded = std::make_shared<QTemporaryFile>(tempDir + QStringLiteral("/decoded-XXXXXX"));
            if (!element.decoded->open()) {
                *reason = QStringLiteral("cannot store the decoded content");
                return false;
            }
            Base64Sink sink(element.decoded.get());
            // A text cut out beforehand goes in first; the reader then finds the element empty and
            // the loop below merely consumes its end tag.
            const auto cut = raw.constFind(name);
            if (cut != raw.constEnd() && !sink.add(*cut, cut->size())) {
                *reason = QStringLiteral("%1 is not valid Base64").arg(name);
                return false;
            }
            bool closed = false;
            while (!reader.atEnd() && !closed) {
                reader.readNext();
                if (reader.isCharacters()) {
                    if (!sink.add(reader.text())) {
                        *reason = QStringLiteral("%1 is not valid Base64").arg(name);
                        return false;
                    }
                } else if (reader.isEndElement()) {
                    closed = true;
                } else if (reader.isStartElement()) {
                    *reason = QStringLiteral("unexpected element inside %1").arg(name);
                    return false;
                }
            }
            // Without an end tag the reader stopped on an error or ran out of input, so its own
            // message is reported rather than a Base64 one.
            if (!closed || !sink.finish()) {
                *reason = closed ? QStringLiteral("%1 is not valid Base64").arg(name) : reader.errorString();
                return false;
            }
            // Pushes buffered bytes out so that the file is complete when opened by name. The
            // position stays at the end, so reading through this same object needs a seek to the
            // start.
            element.decoded->flush();
            element.decodedSize = sink.size();
        } else if (child.list) {
            while (!reader.atEnd()) {
                reader.readNext();
                if (reader.isEndElement())
                    break;
                if (reader.isCharacters() && reader.isWhitespace())
                    continue;
                // The reader's name() leaves out the prefix, so any prefix will do as long as the
                // namespace fits. An empty list is accepted.
                if (!reader.isStartElement() || reader.name() != QLatin1String("string")
                    || (checkNamespaces && reader.namespaceUri() != XmlNamespaces::Arrays)) {
                    *reason = QStringLiteral("%1 may hold only strings of the arrays namespace").arg(name);
                    return false;
                }
                QString item;
                if (!readText(reader, &item, reason))
                    return false;
                element.items.append(item);
            }
        } else if (!readText(reader, &element.text, reason)) {
            return false;
        }
        out->elements.append(element);
    }
    // The main loop also ends when the reader fails, so an error has to be ruled out before the
    // root counts as closed.
    if (reader.hasError()) {
        *reason = QStringLiteral("XML error: %1").arg(reader.errorString());
        return false;
    }
    // Anything after the root other than whitespace and comments is an error too.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError()) {
            *reason = QStringLiteral("XML error: %1").arg(reader.errorString());
            return false;
        }
    }
    // Children from next onward did not appear, which is allowed only for optional ones. With the
    // shape A, optional B, C, a body holding just A fails here on C.
    for (int i = next; i < shape.children.size(); ++i) {
        if (!shape.children.at(i).optional) {
            *reason = QStringLiteral("element %1 is missing").arg(shape.children.at(i).name);
            return false;
        }
    }
    return true;
}

} // namespace Simulators
} // namespace Gv
