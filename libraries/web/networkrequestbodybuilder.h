#pragma once

#include "qzqueltoweb_global.h"

#include <QByteArray>
#include <QList>

namespace Quelto {
namespace Web {

// Writes the small DataContract-style XML documents that the cloud client sends: no declaration,
// no whitespace, never a self-closing element. A copy taken midway continues the document on its own.
class QZQUELTOWEB_EXPORT NetworkRequestBodyBuilder
{
public:
    // Opens an element, with the attributes text after one blank when there is one.
    NetworkRequestBodyBuilder &startElement(const QByteArray &name, const QByteArray &attributes = QByteArray());
    // A whole element; &, < and > of the value are written as entity references.
    NetworkRequestBodyBuilder &addElement(const QByteArray &name, const QByteArray &value);
    // A whole element whose value is the Base64 text (RFC 4648, with padding) of size bytes at data,
    // encoded straight into the document: file contents of megabytes are not copied around first.
    NetworkRequestBodyBuilder &addBase64Element(const QByteArray &name, const char *data, qint64 size);
    // Appends text that the caller has already formed as XML, unchanged.
    NetworkRequestBodyBuilder &addValue(const QByteArray &value);
    NetworkRequestBodyBuilder &closeElement();
    // Closes every open element and returns the document; the builder keeps it.
    QByteArray generate();

    static QByteArray escaped(const QByteArray &value);
    // Writes the Base64 text of size bytes at data to out, which has room for base64Size(size) bytes.
    static void encodeBase64(const char *data, qint64 size, char *out);
    static qint64 base64Size(qint64 size) { return (size + 2) / 3 * 4; }

private:
    QList<QByteArray> m_elementStack;
    QByteArray m_buffer;
};

} // namespace Web
} // namespace Quelto
