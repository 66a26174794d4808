#pragma once

#include "families/vro/vromessageids.h"
#include "rynsystems_global.h"

#include <QByteArray>
#include <QString>

namespace Ryn {
namespace Communication {

// One message of the binary control protocol: an id naming a camera or system
// function, a kind (0 action, 1 query, 2 write) and a payload. Payload values
// are big-endian; the frame's length and extra field are little-endian.
class RYNSYSTEMS_EXPORT CVROMessage
{
public:
    enum Kind : quint32 { KindAction = 0, KindQuery = 1, KindWrite = 2 };

    static constexpr char Stx = 0x02;
    static constexpr char Etx = 0x03;
    static constexpr char Ack = 0x06;
    static constexpr char Nak = 0x15;

    CVROMessage() = default;
    CVROMessage(quint32 id, quint32 kind);
    CVROMessage(VROMessageId id, quint32 kind)
        : CVROMessage(static_cast<quint32>(id), kind)
    {
    }

    quint32 id() const { return m_id; }
    // The id by name; an id no builder makes matches none of the names.
    VROMessageId messageId() const { return static_cast<VROMessageId>(m_id); }
    void setId(quint32 id) { m_id = id; }
    quint32 kind() const { return m_kind; }
    void setKind(quint32 kind) { m_kind = kind; }
    qint32 priority() const { return m_priority; }
    void setPriority(qint32 priority) { m_priority = priority; }
    bool hasExtra() const { return m_hasExtra; }
    void setHasExtra(bool hasExtra) { m_hasExtra = hasExtra; }
    quint16 extra() const { return m_extra; }
    void setExtra(quint16 extra) { m_extra = extra; }
    QByteArray payload() const { return m_payload; }
    void setPayload(const QByteArray &payload) { m_payload = payload; }
    quint16 payloadSize() const { return static_cast<quint16>(m_payload.size()); }

    // id and kind 0, payload emptied.
    void clear();

    void appendUInt8(quint8 value);
    void appendInt8(qint8 value);
    void appendUInt16(quint16 value);
    void appendInt16(qint16 value);
    void appendFloat(float value);
    // Latin-1 text followed by a zero byte.
    void appendString(const QString &text);

    // Each read returns false and leaves value untouched when the payload is too short.
    bool readUInt8(int index, quint8 &value) const;
    bool readInt8(int index, qint8 &value) const;
    bool readUInt16(int index, quint16 &value) const;
    bool readInt16(int index, qint16 &value) const;
    bool readFloat(int index, float &value) const;
    // Bytes from offset to the first zero byte or the end, as UTF-8.
    bool readString(int offset, QString &value) const;

    QByteArray toFrame() const;
    // Parses one complete frame as cut by the link; length and ETX are not examined.
    static CVROMessage fromFrame(const QByteArray &frame);

private:
    quint32 m_id = 0;
    quint32 m_kind = 0;
    qint32 m_priority = 0;
    bool m_hasExtra = false;
    quint16 m_extra = 0;
    QByteArray m_payload;
};

} // namespace Communication
} // namespace Ryn
