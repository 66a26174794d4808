/*
 * Builds a document by appending to one buffer, while a stack holds the names of the elements
 * still open. Most calls return the builder, so they can be chained, and generate closes whatever
 * is left on the stack. Only addElement escapes its value; names, attributes and the text of
 * addValue go in as given.
 */
#include "networkrequestbodybuilder.h"

#include <array>
#include <cstring>

namespace Quelto {
namespace Web {

NetworkRequestBodyBuilder &NetworkRequestBodyBuilder::startElement(const QByteArray &name, const QByteArray &attributes)
{
    // Nothing is pushed for an empty name, so a closeElement meant for it would close the parent
    // instead.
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
    // Appended piece by piece: a value may be megabytes of Base64, copied once.
    const QByteArray text = escaped(value);
    // One allocation then holds the whole element: both names, the text and the five markup
    // characters, for which 64 is ample.
    if (text.size() > 4096)
        m_buffer.reserve(m_buffer.size() + 2 * name.size() + text.size() + 64);
    m_buffer.append('<').append(name).append('>').append(text).append("</").append(name).append('>');
    return *this;
}

namespace {

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit group, so that three bytes take two look-ups.
const std::array<char, 8192> &characterPairs()
{
    static const std::array<char, 8192> pairs = [] {
        std::array<char, 8192> table{};
        for (int i = 0; i < 4096; ++i) {
            // The upper six bits pick the first character and the lower six the second: group 1238
            // gives 19 and 22, "TW".
            table[size_t(2 * i)] = Alphabet[i >> 6];
            table[size_t(2 * i + 1)] = Alphabet[i & 63];
        }
        return table;
    }();
    return pairs;
}

} // namespace

void NetworkRequestBodyBuilder::encodeBase64(const char *data, qint64 size, char *out)
{
    const std::array<char, 8192> &pairs = characterPairs();
    // Unsigned, or bytes from 0x80 up would be sign-extended and spoil the group.
    const auto *in = reinterpret_cast<const unsigned char *>(data);
    qint64 i = 0;
    for (; i + 3 <= size; i += 3) {
        // "Man" is 0x4D616E; its halves 0x4D6 and 0x16E give "TW" and "Fu".
        const quint32 group = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | quint32(in[i + 2]);
        std::memcpy(out, &pairs[size_t(2 * (group >> 12))], 2);
        std::memcpy(out + 2, &pairs[size_t(2 * (group & 0xfff))], 2);
        out += 4;
    }
    // One or two bytes are left, and the missing ones count as zero: "M" becomes "TQ==" and "Ma"
    // becomes "TWE=".
    if (i < size) {
        const quint32 group = quint32(in[i]) << 16 | (i + 1 < size ? quint32(in[i + 1]) << 8 : 0);
        out[0] = Alphabet[group >> 18];
        out[1] = Alphabet[(group >> 12) & 63];
        out[2] = i + 1 < size ? Alphabet[(group >> 6) & 63] : '=';
        out[3] = '=';
    }
}

NetworkRequestBodyBuilder &NetworkRequestBodyBuilder::addBase64Element(const QByteArray &name, const char *data,
                                                                       qint64 size)
{
    if (name.isEmpty())
        return *this;
    const qint64 encoded = base64Size(size);
    m_buffer.reserve(int(m_buffer.size() + 2 * name.size() + encoded + 64));
    m_buffer.append('<').append(name).append('>');
    // Kept as an index, since resize may move the buffer; the pointer is taken only afterwards.
    const int start = m_buffer.size();
    m_buffer.resize(int(start + encoded));
    encodeBase64(data, size, m_buffer.data() + start);
    m_buffer.append("</").append(name).append('>');
    return *this;
}

NetworkRequestBodyBuilder &NetworkRequestBodyBuilder::addValue(const QByteArray &value)
{
    m_buffer += value;
    return *this;
}

NetworkRequestBodyBuilder &NetworkRequestBodyBuilder::closeElement()
{
    // Closing with nothing open adds nothing.
    if (!m_elementStack.isEmpty())
        m_buffer += "</" + m_elementStack.takeLast() + '>';
    return *this;
}

QByteArray NetworkRequestBodyBuilder::generate()
{
    // The stack is empty afterwards, so a second call returns the same document.
    while (!m_elementStack.isEmpty())
        closeElement();
    return m_buffer;
}

QByteArray NetworkRequestBodyBuilder::escaped(const QByteArray &value)
{
    const auto contains = [&value](char c) {
        return std::memchr(value.constData(), c, static_cast<size_t>(value.size())) != nullptr;
    };
    // Text without these characters is returned as a shared copy, which spares large values a
    // pass. Quotes stay as they are, as element text allows.
    if (!contains('&') && !contains('<') && !contains('>'))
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
