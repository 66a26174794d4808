/*
 * Serves HTTP/1.0 and 1.1 over TCP to a handler that may answer at once or later. Each accepted
 * socket gets a Connection, which gathers bytes, parses one request off the front of its buffer
 * and passes it on as an Exchange; the answer travels back through the same Connection, which then
 * looks for the next request. One exchange at a time is open per connection, so requests sent back
 * to back are answered in order. Ownership follows the QObject tree: deleting a Connection takes
 * its socket and any unanswered exchange with it.
 */
#include "boardhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace Gv {
namespace Simulators {
namespace EncoderBoardHttp {

namespace {

// Also supplies the body of the answer to a malformed request. Codes outside the table get a
// filler, so the status line stays complete.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 204: return QByteArrayLiteral("No Content");
    case 400: return QByteArrayLiteral("Bad Request");
    case 401: return QByteArrayLiteral("Unauthorized");
    case 404: return QByteArrayLiteral("Not Found");
    case 405: return QByteArrayLiteral("Method Not Allowed");
    case 413: return QByteArrayLiteral("Payload Too Large");
    case 415: return QByteArrayLiteral("Unsupported Media Type");
    case 431: return QByteArrayLiteral("Request Header Fields Too Large");
    case 500: return QByteArrayLiteral("Internal Server Error");
    case 501: return QByteArrayLiteral("Not Implemented");
    default: return QByteArrayLiteral("Status");
    }
}

// Content-Length is written even for an empty body, because on a kept-open connection the client
// needs it to find the end. The headers in response.headers are added unchecked, so they must not
// repeat the ones set here.
QByteArray serialise(const Response &response, bool closeAfter)
{
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        bytes += "Content-Type: " + response.contentType + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    bytes += closeAfter ? QByteArrayLiteral("Connection: close\r\n") : QByteArrayLiteral("Connection: keep-alive\r\n");
    for (const auto &header : response.headers)
        bytes += header.first + ": " + header.second + "\r\n";
    bytes += "\r\n";
    bytes += response.body;
    return bytes;
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        // Bytes above 127 are refused whether char is signed or not: as negative values they fail
        // the first test, as positive ones the second.
        if (c <= ' ' || c >= 127 || QByteArrayLiteral("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    }
    return true;
}

enum class Parse { Incomplete, Complete, Bad };

// Reads one request from the front of buffer. On Bad, *status says how to answer.
Parse parseRequest(const QByteArray &buffer, Request *request, int *consumed, int *status)
{
    *status = 400;
    // Nothing is kept between calls: each one parses from the start of the buffer again, and
    // *consumed and *request are written only on Complete.
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    // Covers both a blank line not yet received and one that lies too far in. In the second case
    // the buffer is necessarily over the limit too, so it ends in 431 instead of waiting.
    if (headerEnd < 0 || headerEnd > Server::MaxHeaderBytes) {
        if (buffer.size() <= Server::MaxHeaderBytes)
            return Parse::Incomplete;
        *status = 431;
        return Parse::Bad;
    }
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> start = lines.first().trimmed().split(' ');
    if (start.size() != 3 || !isToken(start.at(0)) || !start.at(1).startsWith('/')
        || (start.at(2) != "HTTP/1.1" && start.at(2) != "HTTP/1.0"))
        return Parse::Bad;

    Request parsed;
    parsed.method = start.at(0);
    parsed.target = start.at(1);
    const int questionMark = parsed.target.indexOf('?');
    // The query is cut off before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?c=1" gives path "/a?b" and query "c=1". The query itself stays encoded.
    parsed.path = QUrl::fromPercentEncoding(questionMark < 0 ? parsed.target : parsed.target.left(questionMark));
    if (questionMark >= 0)
        parsed.query = QString::fromLatin1(parsed.target.mid(questionMark + 1));
    for (int i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        const int colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon)))
            return Parse::Bad;
        // Names are stored in lower case because Request::header() compares them exactly.
        parsed.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
    }
    // HTTP/1.0 closes by default; writing that down as a header lets wantsClose() decide without
    // knowing the version.
    if (start.at(2) == "HTTP/1.0" && parsed.header("connection").toLower() != "keep-alive")
        parsed.headers.append({QByteArrayLiteral("connection"), QByteArrayLiteral("close")});

    // From here on position is the first unread byte; it finally becomes *consumed.
    int position = headerEnd + 4;
    if (parsed.header("transfer-encoding").toLower().contains("chunked")) {
        // Example, counted from position: "5\r\nhello\r\n0\r\n\r\n" has its size line end at 1 and
        // data start at 3, and needs 10 bytes before "hello" is taken. The zero chunk moves
        // position to 13, and the empty trailer line to 15.
        for (;;) {
            const int lineEnd = buffer.indexOf("\r\n", position);
            if (lineEnd < 0)
                return Parse::Incomplete;
            QByteArray sizeText = buffer.mid(position, lineEnd - position);
            const int extension = sizeText.indexOf(';');
            if (extension >= 0)
                sizeText.truncate(extension);
            bool ok = false;
            const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return Parse::Bad;
            if (parsed.body.size() + size > Server::MaxBodyBytes) {
                *status = 413;
                return Parse::Bad;
            }
            position = lineEnd + 2;
            // The last chunk has no data and no line end of its own; what follows belongs to the
            // trailer.
            if (size == 0)
                break;
            if (buffer.size() < position + size + 2)
                return Parse::Incomplete;
            parsed.body += buffer.mid(position, int(size));
            if (buffer.mid(position + int(size), 2) != "\r\n")
                return Parse::Bad;
            position += int(size) + 2;
        }
        // Trailer lines up to an empty one.
        for (;;) {
            const int lineEnd = buffer.indexOf("\r\n", position);
            // Trailer lines are skipped, not added to the headers. The limit applies to a line
            // whose end has not arrived, and exceeding it is answered with 400.
            if (lineEnd < 0)
                return buffer.size() - position > Server::MaxHeaderBytes ? Parse::Bad : Parse::Incomplete;
            const bool empty = lineEnd == position;
            position = lineEnd + 2;
            if (empty)
                break;
        }
    } else {
        qlonglong length = 0;
        bool seen = false;
        // Repeated lengths must agree: 5 and 5 pass, 5 and 6 are refused. Without the header the
        // length stays 0 and the request ends at the blank line.
        for (const auto &header : qAsConst(parsed.headers)) {
            if (header.first != "content-length")
                continue;
            bool ok = false;
            const qlonglong value = header.second.toLongLong(&ok);
            if (!ok || value < 0 || (seen && value != length))
                return Parse::Bad;
            length = value;
            seen = true;
        }
        // Decided from the header alone, so the 413 goes out without waiting for the body.
        if (length > Server::MaxBodyBytes) {
            *status = 413;
            return Parse::Bad;
        }
        if (buffer.size() < position + length)
            return Parse::Incomplete;
        parsed.body = buffer.mid(position, int(length));
        position += int(length);
    }
    *consumed = position;
    *request = parsed;
    return Parse::Complete;
}

bool wantsClose(const Request &request)
{
    return request.header("connection").toLower().contains("close");
}

} // namespace

// One client connection: reads requests one after the other and hands each to the handler.
class Connection : public QObject
{
public:
    Connection(QTcpSocket *socket, const Server::Handler &handler, QObject *parent)
        : QObject(parent)
        , m_socket(socket)
        , m_handler(handler)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this] {
            m_buffer += m_socket->readAll();
            processBuffer();
        });
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }

    void send(Exchange *exchange, const QByteArray &bytes, bool closeAfter)
    {
        // Only the exchange now open may write; an answer from another one would break the order
        // of responses.
        if (exchange != m_current)
            return;
        m_current = nullptr;
        // Deletion is deferred because this call comes from inside the exchange's own respond().
        exchange->deleteLater();
        m_socket->write(bytes);
        m_socket->flush();
        if (closeAfter) {
            // Set before closing, so bytes still arriving are not parsed. disconnectFromHost()
            // sends what is pending first, and the disconnected signal then deletes this object.
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        }
        // The next request may already wait in the buffer; read it from the event loop, not
        // from inside the handler that answered.
        QTimer::singleShot(0, this, [this] { processBuffer(); });
    }

    void drop()
    {
        m_closing = true;
        // Unlike send(), this discards unsent bytes. The disconnected signal may schedule deletion
        // as well; repeated deleteLater() calls still delete only once.
        m_socket->abort();
        deleteLater();
    }

private:
    void processBuffer()
    {
        if (m_closing || m_current || m_buffer.isEmpty())
            return;
        Request request;
        int consumed = 0;
        int status = 400;
        switch (parseRequest(m_buffer, &request, &consumed, &status)) {
        case Parse::Incomplete:
            return;
        case Parse::Bad:
            // After a malformed request the start of the next one is unknown, so the connection
            // ends and the handler is not called.
            m_closing = true;
            m_socket->write(serialise(Response::text(status, "text/plain", reasonPhrase(status) + '\n'), true));
            m_socket->disconnectFromHost();
            return;
        case Parse::Complete:
            break;
        }
        m_buffer.remove(0, consumed);
        request.peer = m_socket->peerAddress();
        // The request's bytes are removed and m_current is set before the handler runs, because it
        // may answer inside the call and send() compares against m_current.
        m_current = new Exchange(request, this);
        m_handler(m_current);
    }

    QTcpSocket *m_socket;
    // Refers to the Server's own member, so a Connection must not outlive its Server.
    const Server::Handler &m_handler;
    QByteArray m_buffer;
    QPointer<Exchange> m_current;
    bool m_closing = false;
};

// The first match wins, and a missing header looks the same as an empty one.
QByteArray Request::header(const QByteArray &lowerCaseName) const
{
    for (const auto &header : headers) {
        if (header.first == lowerCaseName)
            return header.second;
    }
    return QByteArray();
}

// A value that is neither array nor object, such as a number, yields the body "{}".
Response Response::json(int status, const QJsonValue &value)
{
    Response response;
    response.status = status;
    response.contentType = QByteArrayLiteral("application/json");
    response.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                    : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return response;
}

Response Response::text(int status, const QByteArray &contentType, const QByteArray &body)
{
    Response response;
    response.status = status;
    response.contentType = contentType;
    response.body = body;
    return response;
}

// The parent must be a Connection: respond() and dropConnection() cast it without checking.
Exchange::Exchange(Request request, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
{
}

void Exchange::respond(const Response &response)
{
    if (m_finished)
        return;
    m_finished = true;
    const bool closeAfter = wantsClose(m_request);
    static_cast<Connection *>(parent())->send(this, serialise(response, closeAfter), closeAfter);
}

// The exchange stays unfinished during the delay, so an earlier respond() or dropConnection()
// wins. The timer is bound to this object and lapses if the connection goes first.
void Exchange::respondAfter(const Response &response, int delayMs)
{
    if (m_finished)
        return;
    if (delayMs <= 0) {
        respond(response);
        return;
    }
    QTimer::singleShot(delayMs, this, [this, response] { respond(response); });
}

void Exchange::dropConnection()
{
    if (m_finished)
        return;
    m_finished = true;
    static_cast<Connection *>(parent())->drop();
}

Server::Server(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_server(new QTcpServer(this))
    , m_connections(new QObject(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &Server::onNewConnection);
}

Server::~Server()
{
    // Needed here: left to the QObject base, the connections would be deleted only after
    // m_handler, which they refer to, is gone.
    close();
}

bool Server::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

void Server::close()
{
    m_server->close();
    // Works on a copy, since each deleted connection removes itself from the children list.
    const QObjectList open = m_connections->children();
    qDeleteAll(open);
}

quint16 Server::port() const
{
    return m_server->serverPort();
}

QString Server::errorString() const
{
    return m_server->errorString();
}

void Server::onNewConnection()
{
    // One signal can stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        new Connection(socket, m_handler, m_connections);
}

} // namespace EncoderBoardHttp
} // namespace Simulators
} // namespace Gv
