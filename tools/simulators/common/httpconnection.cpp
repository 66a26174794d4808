/*
 * Turns the bytes of one socket into requests and writes back what the handler returns. Input
 * gathers in m_in; process() moves m_state through head, body or chunks until finishRequest()
 * calls the handler in state Responding, during which no further request is parsed. send() writes
 * the response head and leaves a body from a file or a slow one to pumpBody() or throttledStep().
 * A completed answer ends in responseDone(), which closes the connection or goes back to Head.
 * Closed is final: timers and socket signals that come later find that state and send nothing.
 */
#include "httpconnection.h"

#include <QDateTime>
#include <QTemporaryFile>
#include <QTimer>

namespace Gv {
namespace Simulators {

namespace {
// pumpBody() adds one such piece while less than OutHighWater waits in the socket, so a large file
// keeps under 1.25 MiB of unsent data in memory.
constexpr qint64 OutChunk = 256 * 1024;
constexpr qint64 OutHighWater = 1024 * 1024;

// A method or header name: visible ASCII without separators.
bool isToken(const QByteArray &text)
{
    static const QByteArray separators = QByteArrayLiteral("()<>@,;:\\\"/[]?={}");
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        // Bytes above 127 are negative here.
        if (c <= ' ' || c == 127 || separators.contains(c))
            return false;
    }
    return true;
}

// A path and query as an origin server takes them: "/" first, visible ASCII only.
bool isOriginForm(const QByteArray &target)
{
    if (!target.startsWith('/'))
        return false;
    for (const char c : target) {
        if (c <= ' ' || c == 127)
            return false;
    }
    return true;
}

// Stricter than toLongLong(), which also takes a sign: "+5" is refused here.
bool isDigits(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, bool tls, quint64 id, const HttpLimits &limits, Handler handler,
                               QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_tls(tls)
    , m_id(id)
    , m_limits(limits)
    , m_handler(std::move(handler))
{
    // The socket now belongs to this object and is deleted with it.
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    // Runs whichever side ended the connection. The state changes before closed() goes out, so its
    // receivers and pending timers already find the connection finished.
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_state = State::Closed;
        emit closed();
    });
    m_request.receivedAt = QDateTime::currentDateTimeUtc();
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::close()
{
    // State first, since abort() can emit disconnected at once. abort() also throws away unsent
    // data, unlike the disconnectFromHost() in responseDone().
    m_state = State::Closed;
    m_socket->abort();
}

void HttpConnection::onReadyRead()
{
    if (m_state == State::Closed) {
        m_socket->readAll();
        return;
    }
    m_in.append(m_socket->readAll());
    // While an answer is pending nothing is read off the buffer: a client that keeps sending is cut off
    // before it holds more than a request can.
    if (m_state == State::Responding && !m_closeAfterResponse
        && m_in.size() > m_limits.maxHeadSize + qMin(m_limits.maxBodySize, SpoolThreshold)) {
        // With the default limits this happens above 64 KiB + 8 MiB = 8,454,144 buffered bytes.
        close();
        return;
    }
    process();
}

// Parses as much of m_in as has arrived. A step that lacks input breaks out and leaves m_state as
// it is, so the next readyRead resumes there and a request may come cut at any point.
void HttpConnection::process()
{
    // How far this pass has used m_in; the used bytes are cut off the front together, not after
    // every line or chunk.
    int pos = 0;
    auto consumed = [this, &pos] {
        m_in.remove(0, pos);
        pos = 0;
    };
    while (m_state != State::Responding && m_state != State::Closed) {
        if (m_state == State::Head) {
            // Stray line breaks before a request are passed over.
            while (m_in.mid(pos, 2) == "\r\n")
                pos += 2;
            const int end = m_in.indexOf("\r\n\r\n", pos);
            if (end < 0) {
                // Catches a head whose end has not come yet; the check further down catches one
                // that arrived whole.
                if (m_in.size() - pos > m_limits.maxHeadSize)
                    sendError(431, "request head too large");
                break;
            }
            if (end - pos > m_limits.maxHeadSize) {
                sendError(431, "request head too large");
                break;
            }
            const QByteArray head = m_in.mid(pos, end - pos);
            pos = end + 4;
            // A request without a body is handled inside parseHead(), so the answer may already be
            // out on return. The loop condition then decides by the state whether to go on with
            // the next request.
            if (!parseHead(head))
                break;
            continue;
        }
        if (m_state == State::Body || m_state == State::ChunkData) {
            const qint64 available = m_in.size() - pos;
            if (available <= 0)
                break;
            // With 1000 bytes expected and 600 buffered, 600 are taken, m_remaining drops to 400
            // and the next round breaks to wait. Bytes beyond m_remaining belong to the next chunk
            // line or request.
            const qint64 take = qMin(available, m_remaining);
            if (!appendBody(m_in.constData() + pos, take))
                break;
            pos += int(take);
            m_remaining -= take;
            if (m_remaining == 0) {
                if (m_state == State::Body) {
                    // Cut off before the answer, because startNextRequest() looks at m_in to learn
                    // whether more input is waiting.
                    consumed();
                    finishRequest();
                } else {
                    m_state = State::ChunkEnd;
                }
            }
            continue;
        }
        // The chunk states read whole lines. "5", "hello", "0" and an empty line, each ended by a
        // line break, go through ChunkSize, ChunkData, ChunkEnd, ChunkSize and Trailers, and give
        // the body "hello".
        const int lineEnd = m_in.indexOf("\r\n", pos);
        if (lineEnd < 0) {
            if (m_in.size() - pos > m_limits.maxHeadSize)
                sendError(400, "chunk line too long");
            break;
        }
        const QByteArray line = m_in.mid(pos, lineEnd - pos);
        pos = lineEnd + 2;
        if (m_state == State::ChunkEnd) {
            if (!line.isEmpty()) {
                sendError(400, "chunk not followed by a line break");
                break;
            }
            m_state = State::ChunkSize;
        } else if (m_state == State::ChunkSize) {
            bool ok = false;
            const int extension = line.indexOf(';');
            // The size is hexadecimal and anything after a semicolon is ignored: "1a;x=y"
            // announces 26 bytes.
            const QByteArray sizeText = (extension < 0 ? line : line.left(extension)).trimmed();
            const qint64 size = sizeText.toLongLong(&ok, 16);
            if (!ok || size < 0 || sizeText.isEmpty()) {
                sendError(400, "bad chunk size");
                break;
            }
            if (size == 0) {
                m_state = State::Trailers;
            } else {
                m_remaining = size;
                m_state = State::ChunkData;
            }
        } else if (m_state == State::Trailers) {
            // Trailer lines before the empty one are dropped; they do not reach m_request.headers.
            if (line.isEmpty()) {
                consumed();
                finishRequest();
            }
        }
    }
    // Leaves only the unfinished rest in m_in for the next call, which starts again at position 0.
    if (pos > 0 && m_state != State::Closed)
        consumed();
}

// Fills m_request from a head without its closing empty line, then chooses the body state or,
// without a body, finishes the request itself. On false the error answer has already been sent.
bool HttpConnection::parseHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray requestLine = lines.first().trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    // Exactly one blank between the parts: a second one makes an empty fourth part and is refused.
    // So are "*" and full URLs as targets.
    if (parts.size() != 3 || !isToken(parts.at(0)) || !isOriginForm(parts.at(1))
        || !parts.at(2).startsWith("HTTP/1.")) {
        sendError(400, "bad request line");
        return false;
    }
    m_request = HttpRequest();
    m_request.receivedAt = QDateTime::currentDateTimeUtc();
    m_request.method = parts.at(0);
    m_request.target = parts.at(1);
    m_request.version = parts.at(2);
    m_request.tls = m_tls;
    m_request.connectionId = m_id;
    m_request.localPort = m_socket->localPort();
    m_request.peerAddress = m_socket->peerAddress();
    for (int i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.startsWith(' ') || line.startsWith('\t')) {
            sendError(400, "folded header lines are not accepted");
            return false;
        }
        const int colon = line.indexOf(':');
        // Refuses a line without a colon, an empty name and a blank before the colon, as in "Host
        // : x".
        if (colon <= 0 || !isToken(line.left(colon))) {
            sendError(400, "bad header line");
            return false;
        }
        // Only the first colon separates, so "Host: localhost:8443" keeps its port.
        m_request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    const QByteArray connection = m_request.header("Connection").toLower();
    // Worked out anew for each request: HTTP/1.0 closes unless asked to keep the connection, later
    // versions keep it unless asked to close.
    m_closeAfterResponse =
        connection.contains("close") || (m_request.version == "HTTP/1.0" && !connection.contains("keep-alive"));

    if (!readFraming())
        return false;
    // Only after readFraming() has accepted the announced length, so a client that waits for this
    // line gets the 413 instead of sending a body that is too large.
    if (m_request.header("Expect").toLower() == "100-continue")
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    // readFraming() leaves Head when there is no body, which includes "Content-Length: 0".
    if (m_state == State::Head)
        finishRequest();
    return true;
}

// How the body is delimited: chunked, or by a Content-Length every such header agrees on.
bool HttpConnection::readFraming()
{
    const QByteArray transferEncoding = m_request.header("Transfer-Encoding").toLower();
    QByteArray contentLength;
    for (const auto &entry : qAsConst(m_request.headers)) {
        if (qstricmp(entry.first.constData(), "Content-Length") != 0)
            continue;
        // Repeated lengths are compared as text: "5" twice passes, "5" and "05" do not.
        if (!isDigits(entry.second) || (!contentLength.isNull() && entry.second != contentLength)) {
            sendError(400, "bad Content-Length");
            return false;
        }
        contentLength = entry.second;
    }
    if (!transferEncoding.isEmpty()) {
        // A request with both framings is refused, since they could disagree on where the body
        // ends.
        if (!contentLength.isNull() || !transferEncoding.trimmed().endsWith("chunked")) {
            sendError(400, "unsupported transfer encoding");
            return false;
        }
        m_request.chunked = true;
        m_state = State::ChunkSize;
        return true;
    }
    m_state = State::Head;
    if (contentLength.isNull())
        return true;
    bool ok = false;
    const qint64 length = contentLength.toLongLong(&ok);
    // A number too large for qint64 makes ok false and counts as too large as well.
    if (!ok || length > m_limits.maxBodySize) {
        sendError(413, "body too large");
        return false;
    }
    m_remaining = length;
    if (length > 0)
        m_state = State::Body;
    return true;
}

// Adds one piece to the body. The limit is checked here for every piece because a chunked body
// does not announce its total size.
bool HttpConnection::appendBody(const char *data, qint64 size)
{
    if (m_request.bodySize + size > m_limits.maxBodySize) {
        sendError(413, "body too large");
        return false;
    }
    m_request.bodySize += size;
    // The piece that takes the body past the threshold moves what was in memory to the file first,
    // so the bytes stay in order. A body of exactly 8 MiB stays in memory, one byte more spills
    // it.
    if (!m_request.spool && m_request.bodySize > SpoolThreshold && !m_limits.spoolDir.isEmpty()) {
        auto spool = std::make_shared<QTemporaryFile>(m_limits.spoolDir + QStringLiteral("/request-XXXXXX"));
        if (!spool->open() || spool->write(m_request.body) != m_request.body.size()) {
            sendError(500, "cannot spool the request body");
            return false;
        }
        m_request.spool = std::move(spool);
        m_request.body.clear();
    }
    if (m_request.spool) {
        if (m_request.spool->write(data, size) != size) {
            sendError(500, "cannot spool the request body");
            return false;
        }
    } else {
        m_request.body.append(data, int(size));
    }
    return true;
}

void HttpConnection::finishRequest()
{
    // Set before the handler runs, so that input arriving meanwhile is only buffered.
    m_state = State::Responding;
    // HttpRequest::openBody() and bodyHead() open the file again by name and would miss bytes
    // still in this object's write buffer.
    if (m_request.spool)
        m_request.spool->flush();
    HttpResponse response = m_handler(m_request);
    // The state stays Responding, so nothing more is parsed on this connection.
    if (response.hang)
        return;
    // The lambda keeps its own copy of the response. Destroying the connection cancels the timer;
    // if it was merely closed, send() notices.
    if (response.delayMs > 0) {
        // Precise: a coarse timer may fire up to 5 % early, and "this late" is what tests count on.
        QTimer::singleShot(response.delayMs, Qt::PreciseTimer, this, [this, response] { send(response); });
        return;
    }
    send(response);
}

// Always closes afterwards: once a request is malformed or cut short, the start of the next one in
// the input is unknown.
void HttpConnection::sendError(int status, const QByteArray &message)
{
    HttpResponse response;
    response.status = status;
    response.body = message + '\n';
    response.setHeader("Content-Type", "text/plain; charset=UTF-8");
    m_closeAfterResponse = true;
    m_state = State::Responding;
    send(response);
}

void HttpConnection::send(const HttpResponse &response)
{
    if (m_state == State::Closed)
        return;
    if (response.drop) {
        close();
        return;
    }
    if (response.closeDelimited)
        m_closeAfterResponse = true;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + HttpResponse::reasonPhrase(response.status) + "\r\n";
    for (const auto &entry : response.headers)
        head += entry.first + ": " + entry.second + "\r\n";
    // A Content-Length set by the handler is kept as it is, even when it differs from the body.
    if (!response.closeDelimited && response.header("Content-Length").isNull())
        head += "Content-Length: " + QByteArray::number(response.contentLength()) + "\r\n";
    head += m_closeAfterResponse ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    m_socket->write(head);

    // HEAD still announces the full length in the headers above, but sends no body bytes.
    const bool headOnly = m_request.method == "HEAD";
    qint64 bodyBytes = headOnly ? 0 : response.contentLength();
    m_dropAfterOut = false;
    // With a body of 1000 bytes and dropAfterBytes 300, the head promises 1000, 300 follow and the
    // connection closes. A value above the body's size has no effect.
    if (response.dropAfterBytes >= 0 && response.dropAfterBytes <= bodyBytes) {
        bodyBytes = response.dropAfterBytes;
        m_dropAfterOut = true;
    }
    m_throttleBytes = response.throttleBytes;
    m_throttleIntervalMs = qMax(0, response.throttleIntervalMs);
    // A body in memory that is not slowed down goes to the socket in one write; nothing is left
    // for later steps.
    if (bodyBytes == 0 || (response.bodyFile.isEmpty() && m_throttleBytes <= 0)) {
        m_socket->write(response.body.left(int(bodyBytes)));
        responseDone();
        return;
    }
    if (response.bodyFile.isEmpty()) {
        m_outBuffer = response.body;
        m_outOffset = 0;
    } else {
        m_outFile.setFileName(response.bodyFile);
        // The head is already on its way, so a file that cannot be opened can only be shown as a
        // broken connection, not as an error status.
        if (!m_outFile.open(QIODevice::ReadOnly)) {
            close();
            return;
        }
    }
    m_outRemaining = bodyBytes;
    // Must be set before the first piece: pumpBody() and throttledStep() return at once without
    // it.
    m_sendingBody = true;
    if (m_throttleBytes <= 0)
        pumpBody();
    else if (response.throttleLeadingPause)
        QTimer::singleShot(m_throttleIntervalMs, Qt::PreciseTimer, this, &HttpConnection::throttledStep);
    else
        throttledStep();
}

void HttpConnection::onBytesWritten()
{
    // Slow bodies are left to their timer; a write signal must not speed them up.
    if (m_sendingBody && m_throttleBytes <= 0)
        pumpBody();
}

bool HttpConnection::writeBodyPiece(qint64 size)
{
    // The last piece is shorter: 2500 bytes at 1000 per step go out as 1000, 1000 and 500.
    const qint64 want = qMin(size, m_outRemaining);
    QByteArray piece;
    if (m_outFile.isOpen()) {
        piece = m_outFile.read(want);
    } else {
        piece = m_outBuffer.mid(m_outOffset, int(want));
        m_outOffset += piece.size();
    }
    if (piece.isEmpty()) {
        // The file shrank under us: the client sees a short body.
        m_sendingBody = false;
        m_outFile.close();
        close();
        return false;
    }
    m_socket->write(piece);
    m_outRemaining -= piece.size();
    return true;
}

void HttpConnection::pumpBody()
{
    if (!m_sendingBody || m_state == State::Closed)
        return;
    while (m_outRemaining > 0 && m_socket->bytesToWrite() < OutHighWater) {
        if (!writeBodyPiece(OutChunk))
            return;
    }
    if (m_outRemaining == 0)
        bodyDone();
}

void HttpConnection::throttledStep()
{
    if (!m_sendingBody || m_state == State::Closed)
        return;
    if (!writeBodyPiece(m_throttleBytes))
        return;
    if (m_outRemaining == 0) {
        bodyDone();
        return;
    }
    // Never early, so a client can rely on the pace.
    QTimer::singleShot(m_throttleIntervalMs, Qt::PreciseTimer, this, &HttpConnection::throttledStep);
}

void HttpConnection::bodyDone()
{
    m_sendingBody = false;
    // writeBodyPiece() prefers an open file to the buffer, so one left open would be sent in place
    // of the next body from memory.
    m_outFile.close();
    m_outBuffer.clear();
    responseDone();
}

void HttpConnection::responseDone()
{
    // Comes before the keep-alive decision, since a cut body leaves the client waiting for bytes
    // that will not come. disconnectFromHost() still delivers what was queued.
    if (m_dropAfterOut) {
        m_state = State::Closed;
        m_socket->disconnectFromHost();
        return;
    }
    if (m_closeAfterResponse) {
        m_state = State::Closed;
        m_socket->disconnectFromHost();
        return;
    }
    startNextRequest();
}

void HttpConnection::startNextRequest()
{
    // Also lets go of the spool file, which is removed once no copy of the request holds it.
    m_request = HttpRequest();
    m_state = State::Head;
    // Bytes already in m_in bring no new readyRead, so parsing has to be started from here. The
    // timer lets the current call return first, which keeps many buffered requests from nesting
    // calls.
    if (!m_in.isEmpty())
        QTimer::singleShot(0, this, &HttpConnection::process);
}

} // namespace Simulators
} // namespace Gv
