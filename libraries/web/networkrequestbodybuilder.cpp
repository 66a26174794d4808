#include "networkrequestbodybuilder.h"

namespace Quelto {
namespace Web {

NetworkRequestBodyBuilder &NetworkRequestBodyBuilder::startElement(const QByteArray &name, const QByteArray &attributes)
{
    if (name.isEmpty())
        return *this;
    m_buffer += '<' + name;
    if (!attributes.isEmpty())
        m_buffer += ' ' + attributes;
    m_buffer += '>';
    m_elementStack.append(name);
    return *this;
}

NetworkRequestBodyBuilder &NetworkRequestBodyBuilder::addElement(const QByteArray &name, const QByteArray &value)
{
    if (name.isEmpty())
        return *this;
    m_buffer += '<' + name + '>' + escaped(value) + "</" + name + '>';
    return *this;
}

NetworkRequestBodyBuilder &NetworkRequestBodyBuilder::addValue(const QByteArray &value)
{
    m_buffer += value;
    return *this;
}

NetworkRequestBodyBuilder &NetworkRequestBodyBuilder::closeElement()
{
    if (!m_elementStack.isEmpty())
        m_buffer += "</" + m_elementStack.takeLast() + '>';
    return *this;
}

QByteArray NetworkRequestBodyBuilder::generate()
{
    while (!m_elementStack.isEmpty())
        closeElement();
    return m_buffer;
}

QByteArray NetworkRequestBodyBuilder::escaped(const QByteArray &value)
{
    if (value.indexOf('&') < 0 && value.indexOf('<') < 0 && value.indexOf('>') < 0)
        return value;
    QByteArray result;
    result.reserve(value.size() + 16);
    for (const char c : value) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

} // namespace Web
} // namespace Quelto
