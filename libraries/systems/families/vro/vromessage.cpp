/*
 * Builds and parses control protocol messages. The append functions grow the payload at its end,
 * and the read functions take values out of it by byte index. toFrame() wraps the payload in STX,
 * id, kind, length, an optional extra field and ETX; fromFrame() takes the parts out again. The
 * priority is not part of the frame, so a parsed message has the default one.
 */
#include "families/vro/vromessage.h"

#include <cstring>

namespace Ryn {
namespace Communication {

CVROMessage::CVROMessage(quint32 id, quint32 kind)
    : m_id(id)
    , m_kind(kind)
{
}

// Priority and extra field keep their values.
void CVROMessage::clear()
{
    m_id = 0;
    m_kind = 0;
    m_payload.clear();
}

void CVROMessage::appendUInt8(quint8 value)
{
    m_payload.append(static_cast<char>(value));
}

void CVROMessage::appendInt8(qint8 value)
{
    appendUInt8(static_cast<quint8>(value));
}

void CVROMessage::appendUInt16(quint16 value)
{
    m_payload.append(static_cast<char>(value >> 8));
    m_payload.append(static_cast<char>(value & 0xFF));
}

void CVROMessage::appendInt16(qint16 value)
{
    appendUInt16(static_cast<quint16>(value));
}

void CVROMessage::appendFloat(float value)
{
    quint32 bits = 0;
    static_assert(sizeof(bits) == sizeof(value), "IEEE single expected");
    // Copying the bits into an integer makes the byte order independent of the machine: 1.5 is
    // 0x3FC00000 and is appended as 3F C0 00 00.
    std::memcpy(&bits, &value, sizeof(bits));
    appendUInt16(static_cast<quint16>(bits >> 16));
    appendUInt16(static_cast<quint16>(bits & 0xFFFF));
}

void CVROMessage::appendString(const QString &text)
{
    m_payload.append(text.toLatin1());
    m_payload.append('\0');
}

bool CVROMessage::readUInt8(int index, quint8 &value) const
{
    if (index < 0 || index >= m_payload.size())
        return false;
    value = static_cast<quint8>(m_payload.at(index));
    return true;
}

bool CVROMessage::readInt8(int index, qint8 &value) const
{
    quint8 raw = 0;
    if (!readUInt8(index, raw))
        return false;
    value = static_cast<qint8>(raw);
    return true;
}

bool CVROMessage::readUInt16(int index, quint16 &value) const
{
    // Both bytes must exist: in a 4-byte payload, 2 is the last valid index.
    if (index < 0 || index + 1 >= m_payload.size())
        return false;
    value = static_cast<quint16>((static_cast<quint8>(m_payload.at(index)) << 8)
                                 | static_cast<quint8>(m_payload.at(index + 1)));
    return true;
}

bool CVROMessage::readInt16(int index, qint16 &value) const
{
    quint16 raw = 0;
    if (!readUInt16(index, raw))
        return false;
    value = static_cast<qint16>(raw);
    return true;
}

bool CVROMessage::readFloat(int index, float &value) const
{
    if (index < 0 || index + 3 >= m_payload.size())
        return false;
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | static_cast<quint8>(m_payload.at(index + i));
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool CVROMessage::readString(int offset, QString &value) const
{
    // An offset equal to the payload size is accepted and yields an empty string.
    if (offset < 0 || offset > m_payload.size())
        return false;
    int end = m_payload.indexOf('\0', offset);
    if (end < 0)
        end = m_payload.size();
    value = QString::fromUtf8(m_payload.constData() + offset, end - offset);
    return true;
}

QByteArray CVROMessage::toFrame() const
{
    QByteArray frame;
    frame.reserve(m_payload.size() + (m_hasExtra ? 10 : 8));
    const quint16 length = payloadSize();
    frame.append(Stx);
    frame.append(static_cast<char>(m_id & 0xFF));
    // The kind has seven bits; the top bit announces the extra field, so kind 2 with extra becomes
    // 0x82. frameSize() and fromFrame() test the same bit.
    frame.append(static_cast<char>((m_kind & 0x7F) | (m_hasExtra ? 0x80 : 0x00)));
    frame.append(static_cast<char>(length & 0xFF));
    frame.append(static_cast<char>(length >> 8));
    frame.append(m_payload);
    if (m_hasExtra) {
        frame.append(static_cast<char>(m_extra & 0xFF));
        frame.append(static_cast<char>(m_extra >> 8));
    }
    frame.append(Etx);
    return frame;
}

CVROMessage CVROMessage::fromFrame(const QByteArray &frame)
{
    CVROMessage message;
    const int size = frame.size();
    if (size <= 1)
        return message;
    message.m_id = static_cast<quint8>(frame.at(1));
    if (size == 2)
        return message;
    const quint8 kindByte = static_cast<quint8>(frame.at(2));
    message.m_hasExtra = (kindByte & 0x80) != 0;
    message.m_kind = kindByte & 0x7F;
    // The payload starts at index 5. Shorter input is no error: the message keeps the fields read
    // so far.
    if (size <= 5)
        return message;
    if (message.m_hasExtra) {
        if (size < 8)
            return message;
        message.m_extra = static_cast<quint16>(static_cast<quint8>(frame.at(size - 3))
                                               | (static_cast<quint8>(frame.at(size - 2)) << 8));
        // Five header bytes, two extra bytes and ETX are not payload, so a 10-byte frame holds 2
        // payload bytes.
        message.m_payload = frame.mid(5, size - 8);
    } else {
        message.m_payload = frame.mid(5, size - 6);
    }
    return message;
}

} // namespace Communication
} // namespace Ryn
