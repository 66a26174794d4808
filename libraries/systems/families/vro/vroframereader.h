#pragma once

#include "families/vro/vromessage.h"
#include "rynsystems_global.h"

#include <QByteArray>

namespace Ryn {
namespace Communication {

// Cuts the byte stream from the controller board into single-byte
// acknowledgements and frames. Anything else discards everything buffered, so
// the link resynchronises with the next reply.
class RYNSYSTEMS_EXPORT CVROFrameReader
{
public:
    enum EventType {
        EventAck,
        EventNak,
        EventFrame,
        // Unexpected bytes: the whole buffer was dropped.
        EventDiscarded
    };

    struct Event
    {
        EventType type = EventAck;
        CVROMessage message;
    };

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    void clear() { m_buffer.clear(); }
    bool isEmpty() const { return m_buffer.isEmpty(); }
    int bufferedBytes() const { return m_buffer.size(); }

    // Takes the next complete item from the front of the buffer. False when the
    // buffer is empty or holds only the start of a frame.
    bool next(Event &event);

    // Bytes of a whole frame whose first five bytes are at data, or 0 when fewer
    // than five are given. Computed wide: a length field near 0xFFFF must not wrap.
    static int frameSize(const QByteArray &buffer);

private:
    QByteArray m_buffer;
};

} // namespace Communication
} // namespace Ryn
