#include "xmlbody.h"

#include <QTemporaryFile>
#include <QXmlStreamReader>

namespace Gv {
namespace Simulators {

namespace XmlNamespaces {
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
class Base64Sink
{
public:
    explicit Base64Sink(QIODevice *out)
        : m_out(out)
    {}
    bool add(const QStringRef &text)
    {
        for (const QChar c : text) {
            if (c.isSpace())
                continue;
            if (c.unicode() > 127)
                return false;
            m_pending.append(char(c.unicode()));
        }
        return flush(false);
    }
    bool finish() { return flush(true); }
    qint64 size() const { return m_size; }

private:
    bool flush(bool all)
    {
        const int usable = all ? m_pending.size() : (m_pending.size() / 4) * 4;
        if (usable == 0)
            return true;
        if (usable % 4 != 0)
            return false;
        const QByteArray group = m_pending.left(usable);
        // Padding may only close the text.
        const int pad = group.indexOf('=');
        if (pad >= 0 && (!all || pad < usable - 2))
            return false;
        const auto result = QByteArray::fromBase64Encoding(group, QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return false;
        if (m_out->write(result.decoded) != result.decoded.size())
            return false;
        m_size += result.decoded.size();
        m_pending.remove(0, usable);
        return true;
    }

    QIODevice *m_out;
    QByteArray m_pending;
    qint64 m_size = 0;
};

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

const XmlBody::Element *XmlBody::element(const QString &name) const
{
    for (const Element &entry : elements) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

QString XmlBody::text(const QString &name) const
{
    const Element *entry = element(name);
    return entry ? entry->text : QString();
}

bool XmlBody::read(QIODevice *device, const XmlBodyShape &shape, const QString &tempDir, bool checkNamespaces,
                   XmlBody *out, QString *reason)
{
    QXmlStreamReader reader(device);
    *out = XmlBody();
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
            *reason = QStringLiteral("root namespace \"%1\", expected \"%2\"").arg(out->rootNamespace,
                                                                                 shape.namespaceUri);
            return false;
        }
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
            element.decoded = std::make_shared<QTemporaryFile>(tempDir + QStringLiteral("/decoded-XXXXXX"));
            if (!element.decoded->open()) {
                *reason = QStringLiteral("cannot store the decoded content");
                return false;
            }
            Base64Sink sink(element.decoded.get());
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
            if (!closed || !sink.finish()) {
                *reason = closed ? QStringLiteral("%1 is not valid Base64").arg(name) : reader.errorString();
                return false;
            }
            element.decoded->flush();
            element.decodedSize = sink.size();
        } else if (child.list) {
            while (!reader.atEnd()) {
                reader.readNext();
                if (reader.isEndElement())
                    break;
                if (reader.isCharacters() && reader.isWhitespace())
                    continue;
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
