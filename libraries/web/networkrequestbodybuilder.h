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
    // Appends text that the caller has already formed as XML, unchanged.
    NetworkRequestBodyBuilder &addValue(const QByteArray &value);
    NetworkRequestBodyBuilder &closeElement();
    // Closes every open element and returns the document; the builder keeps it.
    QByteArray generate();

    static QByteArray escaped(const QByteArray &value);

private:
    QList<QByteArray> m_elementStack;
    QByteArray m_buffer;
};

} // namespace Web
} // namespace Quelto
