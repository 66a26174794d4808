/*
 * Parses an answer as a state machine over a buffer of unread bytes. feed appends to the buffer
 * and repeats parseHead or parseBody until a step lacks input, the answer is done or an error is
 * found. The head decides how the body ends: at once, after a given length, after a zero chunk or
 * with the connection. In the last case only closed() can complete the answer, so the owner must
 * report the close. Done and Error are final, so each answer needs a new parser.
 */
#include "httpanswerparser.h"

namespace Quelto {
namespace Web {

namespace {

// Empty text is refused, and so are signs: "+5" or "-1", which toLongLong would accept, never
// reach the number conversion.
bool allOf(const QByteArray &text, bool (*accepted)(char))
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!accepted(c))
            return false;
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

HttpAnswerParser::HttpAnswerParser(bool withoutBody)
    : m_withoutBody(withoutBody)
{
}

// Returns false so that a parse step can end with it, which also stops the loop in feed.
bool HttpAnswerParser::fail(const char *text)
{
    m_state = State::Error;
    m_errorText = QString::fromLatin1(text);
    return false;
}

bool HttpAnswerParser::feed(const QByteArray &bytes)
{
    if (m_state == State::Error)
        return false;
    // Taken over whole when nothing is left over: a body is copied as little as it can be.
    if (m_input.isEmpty())
        m_input = bytes;
    else
        m_input.append(bytes);
    // A step returns true when it moved on and the next may run, false when it needs more bytes or
    // failed. Once Done, further bytes just stay in m_input, where hasLeftover finds them.
    while (m_state != State::Done && m_state != State::Error) {
        const bool progressed = m_state == State::Head ? parseHead() : parseBody();
        if (!progressed)
            break;
    }
    return m_state != State::Error;
}

bool HttpAnswerParser::closed()
{
    // Only a body with neither length nor chunks may end this way. With a Content-Length of 10 and
    // 6 bytes received, the close is an error.
    if (m_state == State::Body && m_contentLength < 0 && !m_chunked) {
        m_state = State::Done;
        return true;
    }
    if (m_state == State::Done)
        return true;
    return fail("Connection closed before the answer was complete");
}

QByteArray HttpAnswerParser::takeBody()
{
    QByteArray body;
    body.swap(m_body);
    return body;
}

void HttpAnswerParser::takeInput(qint64 size)
{
    if (size <= 0)
        return;
    // Taking the whole buffer shares its data instead of copying it.
    const QByteArray piece = size == m_input.size() ? m_input : m_input.left(int(size));
    m_input = size == m_input.size() ? QByteArray() : m_input.mid(int(size));
    if (m_body.isEmpty())
        m_body = piece;
    else
        m_body.append(piece);
    // Counts on after takeBody has emptied m_body, so the length check holds when the body is
    // taken in pieces.
    m_received += size;
}

bool HttpAnswerParser::parseHead()
{
    const int end = m_input.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_input.size() > MaxHeadSize)
            return fail("Answer head too long");
        return false;
    }
    // Needed besides the check above: one large piece can bring the end of an overlong head with
    // it.
    if (end > MaxHeadSize)
        return fail("Answer head too long");
    const QList<QByteArray> lines = m_input.left(end).split('\n');
    m_input.remove(0, end + 4);

    const QByteArray statusLine = lines.first().trimmed();
    const int firstBlank = statusLine.indexOf(' ');
    const QByteArray version = statusLine.left(firstBlank);
    // In "HTTP/1.1 200 OK" the first blank is at 8, the code at 9 to 11, the next blank at 12 and
    // the reason from 13. A line that ends after the code is accepted, with an empty reason.
    const QByteArray code = firstBlank < 0 ? QByteArray() : statusLine.mid(firstBlank + 1, 3);
    if (firstBlank < 0 || (version != "HTTP/1.1" && version != "HTTP/1.0") || !allOf(code, isDigit)
        || code.size() != 3 || (statusLine.size() > firstBlank + 4 && statusLine.at(firstBlank + 4) != ' '))
        return fail("Not an HTTP answer");
    const int status = code.toInt();
    if (status < 100 || status > 599)
        return fail("Not an HTTP status");
    // An interim answer (100 Continue) is followed by the real one.
    if (status < 200)
        return true;

    m_status = status;
    m_reasonPhrase = QString::fromLatin1(statusLine.mid(firstBlank + 5));
    // HTTP/1.1 keeps the connection unless told otherwise, HTTP/1.0 does not; a Connection field
    // below overrides this.
    m_keepAlive = version == "HTTP/1.1";
    qint64 length = -1;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        if (colon <= 0)
            return fail("Malformed header field");
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        const QByteArray lower = name.toLower();
        if (lower == "content-length") {
            // Fifteen digits always fit a qint64. A repeated field passes if it names the same
            // number; 10 and then 12 fails.
            if (!allOf(value, isDigit) || value.size() > 15)
                return fail("Malformed Content-Length");
            const qint64 named = value.toLongLong();
            if (length >= 0 && named != length)
                return fail("Conflicting Content-Length fields");
            length = named;
        } else if (lower == "transfer-encoding") {
            m_chunked = m_chunked || value.toLower().contains("chunked");
        } else if (lower == "connection") {
            const QByteArray option = value.toLower();
            if (option.contains("close"))
                m_keepAlive = false;
            else if (option.contains("keep-alive"))
                m_keepAlive = true;
        }
        m_headers.append(qMakePair(name, value));
    }
    // A chunked body carries its own lengths.
    m_contentLength = m_chunked ? -1 : length;
    // Tested before chunks and length: a 304 naming 500 bytes is complete here, and
    // contentLength() still returns 500.
    if (m_withoutBody || status == 204 || status == 304 || (!m_chunked && length == 0)) {
        m_state = State::Done;
    } else if (m_chunked) {
        m_state = State::ChunkSize;
    } else {
        // Without a length the body ends when the connection does.
        if (length < 0)
            m_keepAlive = false;
        m_state = State::Body;
    }
    return true;
}

bool HttpAnswerParser::parseBody()
{
    switch (m_state) {
    case State::Body: {
        // With 10 bytes named and 14 in the buffer, 10 are taken and 4 remain as leftover.
        const qint64 wanted = m_contentLength < 0 ? m_input.size() : m_contentLength - m_received;
        takeInput(qMin<qint64>(m_input.size(), wanted));
        if (m_contentLength >= 0 && m_received >= m_contentLength) {
            m_state = State::Done;
            return true;
        }
        return false;
    }
    case State::ChunkData: {
        const qint64 take = qMin<qint64>(m_input.size(), m_chunkRemaining);
        takeInput(take);
        m_chunkRemaining -= take;
        if (m_chunkRemaining > 0)
            return false;
        m_state = State::ChunkEnd;
        return true;
    }
    // These three states each read one whole line. "4", "Wiki", "0" and an empty line, each closed
    // by CR LF, run through ChunkSize, ChunkData, ChunkEnd, ChunkSize and Trailer to Done.
    case State::ChunkSize:
    case State::ChunkEnd:
    case State::Trailer: {
        const int end = m_input.indexOf("\r\n");
        if (end < 0) {
            if (m_input.size() > MaxHeadSize)
                return fail("Chunk line too long");
            return false;
        }
        const QByteArray line = m_input.left(end);
        m_input.remove(0, end + 2);
        if (m_state == State::ChunkEnd) {
            if (!line.isEmpty())
                return fail("Chunk not closed");
            m_state = State::ChunkSize;
        } else if (m_state == State::Trailer) {
            // Trailer fields are read past and not added to the headers; the empty line ends the
            // answer.
            if (line.isEmpty())
                m_state = State::Done;
        } else {
            // An extension after the semicolon is ignored: "1A;x=1" means 26 bytes. Fifteen hex
            // digits are 60 bits and fit a qint64.
            const QByteArray size = line.split(';').first().trimmed();
            if (!allOf(size, isHexDigit) || size.size() > 15)
                return fail("Malformed chunk size");
            m_chunkRemaining = size.toLongLong(nullptr, 16);
            m_state = m_chunkRemaining == 0 ? State::Trailer : State::ChunkData;
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace Web
} // namespace Quelto
