// Feeds arbitrary bytes, in arbitrary pieces, to the control link's receive
// path: the frame reader, the message parser and the payload readers.
#include "families/vro/abstractvrocommunicator.h"
#include "families/vro/vroframereader.h"
#include "families/vro/vromessage.h"

#include <cstddef>
#include <cstdint>

using namespace Ryn::Communication;

namespace {

void readEverything(const CVROMessage &message)
{
    quint8 u8;
    qint8 i8;
    quint16 u16;
    qint16 i16;
    float f;
    QString text;
    for (int i = -1; i <= message.payloadSize(); ++i) {
        message.readUInt8(i, u8);
        message.readInt8(i, i8);
        message.readUInt16(i, u16);
        message.readInt16(i, i16);
        message.readFloat(i, f);
        message.readString(i, text);
    }
    // A parsed message must survive being framed again.
    const CVROMessage again = CVROMessage::fromFrame(message.toFrame());
    if (again.payload() != message.payload() || again.id() != (message.id() & 0xFF))
        __builtin_trap();
}

class Sink : public Ryn::IVROMessageProcessor
{
public:
    void processMessage(const CVROMessage &message) override { readEverything(message); }
};

// The link without a socket: received bytes go through the same path.
class OfflineLink : public CAbstractVROCommunicator
{
public:
    bool writeFrame(const QByteArray &) override { return true; }
    void feed(const QByteArray &bytes) { processReceivedBytes(bytes); }

protected:
    void closeAfterDrain() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    readEverything(CVROMessage::fromFrame(bytes));

    // Piece sizes come from the first byte, so the fuzzer controls the splits.
    const int piece = size > 0 ? 1 + (data[0] % 16) : 1;

    CVROFrameReader reader;
    CVROFrameReader::Event event;
    for (int offset = 0; offset < bytes.size(); offset += piece) {
        reader.append(bytes.mid(offset, piece));
        int guard = 0;
        while (reader.next(event)) {
            if (++guard > bytes.size() + 1)
                __builtin_trap(); // the reader must consume something every step
            if (event.type == CVROFrameReader::EventFrame)
                readEverything(event.message);
        }
    }

    static Sink sink;
    OfflineLink link;
    link.setMessageProcessor(&sink);
    for (int offset = 0; offset < bytes.size(); offset += piece)
        link.feed(bytes.mid(offset, piece));
    return 0;
}
