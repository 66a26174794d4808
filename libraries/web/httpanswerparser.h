#pragma once

#include "qzqueltoweb_global.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace Quelto {
namespace Web {

// Reads one HTTP/1.1 answer from the bytes a connection delivers, in whatever pieces they come: the
// status line and header fields, then the body by its length, in chunks, or up to the close. Interim
// answers (1xx) are passed over. The bytes come from the network: anything malformed is an error,
// never a guess.
class QZQUELTOWEB_EXPORT HttpAnswerParser
{
public:
    // A head longer than this without its end is no HTTP answer.
    static constexpr int MaxHeadSize = 64 * 1024;

    // withoutBody: the answer to a HEAD request, which has none whatever its fields say.
    explicit HttpAnswerParser(bool withoutBody = false);

    // Takes the next bytes; false once the answer is malformed.
    bool feed(const QByteArray &bytes);
    // The connection closed: a body that runs to the close is complete; false when the answer is cut
    // short (or malformed).
    bool closed();

    bool headComplete() const { return m_state != State::Head; }
    bool isComplete() const { return m_state == State::Done; }
    bool hasError() const { return m_state == State::Error; }
    QString errorText() const { return m_errorText; }

    int status() const { return m_status; }
    QString reasonPhrase() const { return m_reasonPhrase; }
    QList<QPair<QByteArray, QByteArray>> headers() const { return m_headers; }
    // -1 when the answer names no length.
    qint64 contentLength() const { return m_contentLength; }
    // The server keeps the connection open after this answer.
    bool keepAlive() const { return m_keepAlive; }
    // Bytes that came after the complete answer (a server talking out of turn).
    bool hasLeftover() const { return isComplete() && !m_input.isEmpty(); }

    // Body bytes read so far and not yet taken.
    QByteArray takeBody();
    qint64 bodyReceived() const { return m_received; }

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done, Error };

    bool parseHead();
    bool parseBody();
    void takeInput(qint64 size);
    bool fail(const char *text);

    QByteArray m_input;
    QByteArray m_body;
    State m_state = State::Head;
    QString m_errorText;
    QString m_reasonPhrase;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_contentLength = -1;
    qint64 m_received = 0;
    qint64 m_chunkRemaining = 0;
    int m_status = 0;
    bool m_withoutBody = false;
    bool m_chunked = false;
    bool m_keepAlive = true;
};

} // namespace Web
} // namespace Quelto
