#pragma once

#include <QByteArray>
#include <QString>

namespace GvSim {

// The board's own view of the control protocol's wire format, written apart
// from the application's code so the two check each other:
//   STX | id | kind (bit 7: sequence field follows payload) | length LE16 |
//   payload | [sequence LE16] | ETX
// Values inside the payload are big-endian.
struct BoardFrame
{
    quint8 id = 0;
    quint8 kind = 0;
    bool numbered = false;
    quint16 sequence = 0;
    QByteArray payload;

    QByteArray encode() const;
};

// Payload helpers, big-endian.
QByteArray beU16(quint16 value);
QByteArray beFloat(float value);
float floatFromBe(const QByteArray &bytes, int offset);

// Pulls complete frames out of a receive buffer. Bytes that cannot start a
// frame are skipped (and counted), as a tolerant controller would.
class BoardFrameCutter
{
public:
    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    bool next(BoardFrame &frame);
    int skippedBytes() const { return m_skipped; }
    int malformedFrames() const { return m_malformed; }

private:
    QByteArray m_buffer;
    int m_skipped = 0;
    int m_malformed = 0;
};

} // namespace GvSim
