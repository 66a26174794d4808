/*
 * Splits received bytes into protocol items: append() collects them, and repeated calls of next()
 * take one item each from the front until it returns false. An incomplete frame stays buffered, so
 * it may arrive in several pieces.
 */
#include "families/vro/vroframereader.h"

namespace Ryn {
namespace Communication {

int CVROFrameReader::frameSize(const QByteArray &buffer)
{
    if (buffer.size() < 5)
        return 0;
    const int length = static_cast<quint8>(buffer.at(3)) | (static_cast<quint8>(buffer.at(4)) << 8);
    const bool hasExtra = (static_cast<quint8>(buffer.at(2)) & 0x80) != 0;
    // The length field counts the payload only. STX, id, kind, two length bytes and ETX add 6, the
    // extra field 2 more: length 3 with extra gives 11.
    return length + (hasExtra ? 8 : 6);
}

bool CVROFrameReader::next(Event &event)
{
    if (m_buffer.isEmpty())
        return false;

    switch (m_buffer.at(0)) {
    case CVROMessage::Ack:
        m_buffer.remove(0, 1);
        event.type = EventAck;
        // Replaces whatever an earlier call left in a reused event.
        event.message = CVROMessage();
        return true;
    case CVROMessage::Nak:
        m_buffer.remove(0, 1);
        event.type = EventNak;
        event.message = CVROMessage();
        return true;
    case CVROMessage::Stx: {
        const int size = frameSize(m_buffer);
        if (size == 0 || m_buffer.size() < size)
            return false;
        // A frame that does not end in ETX means the stream lost its framing;
        // cutting on would read payload bytes as frames.
        if (m_buffer.at(size - 1) != CVROMessage::Etx) {
            m_buffer.clear();
            event.type = EventDiscarded;
            event.message = CVROMessage();
            return true;
        }
        event.type = EventFrame;
        event.message = CVROMessage::fromFrame(m_buffer.left(size));
        m_buffer.remove(0, size);
        return true;
    }
    default:
        m_buffer.clear();
        event.type = EventDiscarded;
        event.message = CVROMessage();
        return true;
    }
}

} // namespace Communication
} // namespace Ryn
