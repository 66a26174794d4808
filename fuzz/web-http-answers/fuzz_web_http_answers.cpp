// Feeds arbitrary bytes to the HTTP answer parser of the cloud client's direct transport, as a
// connection would deliver them: the first byte chooses the size of the pieces, the rest is the answer.
// No body may be longer than what arrived, and a complete answer with a length has exactly that much.
#include "httpanswerparser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using Quelto::Web::HttpAnswerParser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int pieceSize = 1 + data[0] % 64;
    const QByteArray answer(reinterpret_cast<const char *>(data) + 1, static_cast<int>(size - 1));
    HttpAnswerParser parser(data[0] & 0x80);
    qint64 received = 0;
    bool wellFormed = true;
    for (int offset = 0; offset < answer.size() && wellFormed; offset += pieceSize) {
        wellFormed = parser.feed(answer.mid(offset, pieceSize));
        received += parser.takeBody().size();
    }
    if (wellFormed && (data[0] & 0x40))
        wellFormed = parser.closed();
    received += parser.takeBody().size();
    if (received > answer.size() || received != parser.bodyReceived())
        abort();
    if (wellFormed == parser.hasError() || (parser.isComplete() && parser.hasError()))
        abort();
    if (parser.isComplete() && parser.contentLength() >= 0 && parser.status() != 204 && parser.status() != 304
        && !(data[0] & 0x80) && received != parser.contentLength())
        abort();
    if (parser.headComplete() && !parser.hasError() && (parser.status() < 200 || parser.status() > 599))
        abort();
    return 0;
}
