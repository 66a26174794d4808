/*
 * Builds and cuts apart the board's byte frames, and converts big-endian payload values. encode
 * and BoardFrameCutter::next share one layout: six bytes around the payload, or eight with a
 * sequence number. The cutter keeps partial input between calls, so a caller appends what arrived
 * and calls next until it returns false.
 */
#include "boardframe.h"

#include <cstring>

namespace GvSim {

QByteArray BoardFrame::encode() const
{
    QByteArray out;
    out.append(char(0x02));
    out.append(char(id));
    out.append(char((kind & 0x7F) | (numbered ? 0x80 : 0)));
    // Two bytes carry the length, so a payload may have at most 65535 bytes; 300 goes out as 0x2C
    // 0x01.
    const int length = payload.size();
    out.append(char(length & 0xFF));
    out.append(char((length >> 8) & 0xFF));
    out.append(payload);
    if (numbered) {
        out.append(char(sequence & 0xFF));
        out.append(char(sequence >> 8));
    }
    out.append(char(0x03));
    return out;
}

QByteArray beU16(quint16 value)
{
    QByteArray out;
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
    return out;
}

QByteArray beFloat(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((bits >> shift) & 0xFF));
    return out;
}

// The caller makes sure that four bytes exist from offset on.
float floatFromBe(const QByteArray &bytes, int offset)
{
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | quint8(bytes.at(offset + i));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool BoardFrameCutter::next(BoardFrame &frame)
{
    for (;;) {
        while (!m_buffer.isEmpty() && m_buffer.at(0) != char(0x02)) {
            m_buffer.remove(0, 1);
            ++m_skipped;
        }
        // STX, id, kind and the two length bytes must be there before the total can be worked out.
        if (m_buffer.size() < 5)
            return false;
        const bool numbered = quint8(m_buffer.at(2)) & 0x80;
        const int length = quint8(m_buffer.at(3)) | (quint8(m_buffer.at(4)) << 8);
        const int total = length + (numbered ? 8 : 6);
        if (m_buffer.size() < total)
            return false;
        if (m_buffer.at(total - 1) != char(0x03)) {
            // Not a frame after all: drop its STX and look for the next one.
            m_buffer.remove(0, 1);
            // Only one byte was dropped, since a real frame may begin inside what looked like the
            // payload.
            ++m_malformed;
            continue;
        }
        frame.id = quint8(m_buffer.at(1));
        frame.kind = quint8(m_buffer.at(2)) & 0x7F;
        frame.numbered = numbered;
        frame.payload = m_buffer.mid(5, length);
        frame.sequence = numbered ? quint16(quint8(m_buffer.at(5 + length)) | (quint8(m_buffer.at(6 + length)) << 8))
                                  : 0;
        m_buffer.remove(0, total);
        return true;
    }
}

} // namespace GvSim
