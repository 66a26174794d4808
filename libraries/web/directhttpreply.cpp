/*
 * Sends an HTTPS request straight over a QSslSocket and presents the answer as a QNetworkReply,
 * driven by socket signals on one thread. start() takes a pooled connection or opens one,
 * sendRequest() writes the head, and feedBody() tops up the body as the socket drains. Incoming
 * bytes go through the parser to takeAnswer(), which queues them for readData(). The reply ends
 * through complete(), fail() or abort(), each of which sets State::Done before it signals, and the
 * socket handlers do nothing after that. After a complete answer the socket may go back to the
 * pool; otherwise it is dropped.
 */
#include "directhttpreply.h"

#include "stallwatch.h"

#include <QSslSocket>
#include <QTimer>

#include <cstring>

namespace Quelto {
namespace Web {

namespace {

// A body goes to the socket in pieces, the next one when this little is left to send: its encryption
// runs alongside the sending instead of all before it.
const qint64 BodyPiece = 128 * 1024;
const qint64 FeedBelow = 256 * 1024;

// An operation outside the five standard ones takes its verb from the request's custom verb
// attribute.
QByteArray methodOf(QNetworkAccessManager::Operation operation, const QNetworkRequest &request)
{
    switch (operation) {
    case QNetworkAccessManager::GetOperation:
        return "GET";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::DeleteOperation:
        return "DELETE";
    case QNetworkAccessManager::HeadOperation:
        return "HEAD";
    default:
        return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}

QNetworkReply::NetworkError errorFromSocket(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

// ---- DirectHttpConnections

DirectHttpConnections::DirectHttpConnections(QObject *parent)
    : QObject(parent)
{
}

// The handlers go first: abort() emits disconnected, and forget() would then change m_idle while
// this loop walks it. The sockets themselves are deleted as children.
DirectHttpConnections::~DirectHttpConnections()
{
    for (const QList<QSslSocket *> &sockets : qAsConst(m_idle)) {
        for (QSslSocket *socket : sockets) {
            disconnect(socket, nullptr, this, nullptr);
            socket->abort();
        }
    }
}

// The default port is written out, so an https URL without a port and one with ":443" share the
// same connections.
QString DirectHttpConnections::keyOf(const QUrl &url)
{
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(443));
}

QSslSocket *DirectHttpConnections::takeIdle(const QUrl &url)
{
    QList<QSslSocket *> &sockets = m_idle[keyOf(url)];
    while (!sockets.isEmpty()) {
        // The connection returned last is tried first, as it has had the least time to be closed
        // by the server.
        QSslSocket *socket = sockets.takeLast();
        // Without this, the first bytes of the next answer would reach forget(), which aborts the
        // socket while a reply is using it.
        disconnect(socket, nullptr, this, nullptr);
        // Unread bytes belong to no request and would be taken for the start of the next answer,
        // so such a connection is discarded.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->isEncrypted() && socket->bytesAvailable() == 0)
            return socket;
        socket->abort();
        socket->deleteLater();
    }
    return nullptr;
}

// The caller must have removed its own connections to the socket. With four idle sockets for a
// host, a fifth pushes out the one that has waited longest.
void DirectHttpConnections::giveBack(const QUrl &url, QSslSocket *socket)
{
    QList<QSslSocket *> &sockets = m_idle[keyOf(url)];
    if (sockets.size() >= MaxIdlePerHost) {
        QSslSocket *oldest = sockets.takeFirst();
        disconnect(oldest, nullptr, this, nullptr);
        oldest->abort();
        oldest->deleteLater();
    }
    // The pool becomes the owner, so the socket outlives the reply that used it.
    socket->setParent(this);
    sockets.append(socket);
    // Closed by the server, or talking out of turn: of no further use.
    connect(socket, &QSslSocket::disconnected, this, [this, socket] { forget(socket); });
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { forget(socket); });
}

// Searches every list because the socket does not tell its key. It runs inside the socket's own
// signal, hence deleteLater() and not delete.
void DirectHttpConnections::forget(QSslSocket *socket)
{
    for (QList<QSslSocket *> &sockets : m_idle)
        sockets.removeAll(socket);
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

int DirectHttpConnections::idleCount() const
{
    int count = 0;
    for (const QList<QSslSocket *> &sockets : m_idle)
        count += sockets.size();
    return count;
}

// ---- DirectHttpReply

DirectHttpReply::DirectHttpReply(DirectHttpConnections *connections, QNetworkAccessManager::Operation operation,
                                 const QNetworkRequest &request, const QByteArray &body, QObject *parent)
    : QNetworkReply(parent)
    , m_connections(connections)
    , m_requestBody(body)
    , m_parser(operation == QNetworkAccessManager::HeadOperation)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    // Unbuffered, so that QIODevice keeps no second copy and reads go to readData().
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // A peer that takes the connection and then falls silent (a lost link) must not hold the reply for ever.
    auto *watch = new Transfer::StallWatch(this);
    watch->follow(this);
    connect(watch, &Transfer::StallWatch::stalled, this,
            [this] { fail(TimeoutError, QStringLiteral("No data for too long")); });
    // From the event loop, as Qt's replies: the caller connects to the reply first.
    QTimer::singleShot(0, this, &DirectHttpReply::start);
}

// Deleting an unfinished reply cuts its connection and emits neither an error nor finished().
DirectHttpReply::~DirectHttpReply()
{
    dropSocket();
}

// Meant for 400 and above only; complete() checks that first. Unlisted codes fall by range: 502
// gives UnknownServerError, 429 gives UnknownContentError.
QNetworkReply::NetworkError DirectHttpReply::errorFromStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return ProtocolInvalidOperationError;
    case 401:
        return AuthenticationRequiredError;
    case 403:
        return ContentAccessDenied;
    case 404:
        return ContentNotFoundError;
    case 405:
        return ContentOperationNotPermittedError;
    case 407:
        return ProxyAuthenticationRequiredError;
    case 409:
        return ContentConflictError;
    case 410:
        return ContentGoneError;
    case 500:
        return InternalServerError;
    case 501:
        return OperationNotImplementedError;
    case 503:
        return ServiceUnavailableError;
    default:
        return status > 500 ? UnknownServerError : UnknownContentError;
    }
}

void DirectHttpReply::start()
{
    // abort() may have finished the reply before the event loop got here; nothing may be sent
    // then.
    if (m_state == State::Done)
        return;
    if (QSslSocket *idle = m_connections ? m_connections->takeIdle(url()) : nullptr) {
        useSocket(idle, true);
        // An idle connection is already encrypted and will not emit encrypted again, so the
        // request is sent directly. On a new socket that signal starts sendRequest().
        sendRequest();
        return;
    }
    auto *socket = new QSslSocket;
    socket->setSslConfiguration(request().sslConfiguration());
    useSocket(socket, false);
    socket->connectToHostEncrypted(url().host(), quint16(url().port(443)));
}

void DirectHttpReply::useSocket(QSslSocket *socket, bool reused)
{
    m_socket = socket;
    m_reused = reused;
    socket->setParent(this);
    connect(socket, &QSslSocket::encrypted, this, &DirectHttpReply::sendRequest);
    connect(socket, &QSslSocket::readyRead, this, &DirectHttpReply::onReadyRead);
    connect(socket, &QSslSocket::bytesWritten, this, &DirectHttpReply::onBytesWritten);
    // feedBody() counts plain and encrypted bytes still waiting, so progress in either must wake
    // it.
    connect(socket, &QSslSocket::encryptedBytesWritten, this, &DirectHttpReply::feedBody);
    connect(socket, &QSslSocket::disconnected, this, &DirectHttpReply::onSocketClosed);
    connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A close can be the regular end of an answer or call for a second try, so
        // onSocketClosed() decides. The disconnected signal leads there too; whichever comes
        // second finds the reply done or the socket detached.
        if (error == QAbstractSocket::RemoteHostClosedError)
            onSocketClosed();
        else if (m_socket)
            fail(errorFromSocket(error), m_socket->errorString());
    });
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this, &DirectHttpReply::onSslErrors);
}

void DirectHttpReply::onSslErrors(const QList<QSslError> &errors)
{
    // Never ignored: the connection is refused as Qt's own requests refuse it.
    fail(SslHandshakeFailedError, errors.isEmpty() ? QStringLiteral("TLS handshake failed") : errors.first().errorString());
}

// m_headSent limits this to one head per connection; onSocketClosed() clears it for the second
// try.
void DirectHttpReply::sendRequest()
{
    if (!m_socket || m_state == State::Done || m_headSent)
        return;
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QByteArray target = url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray head = methodOf(operation(), request()) + ' ' + target + " HTTP/1.1\r\nHost: "
                      + url().authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toLatin1() + "\r\n";
    const QNetworkRequest &sent = request();
    for (const QByteArray &name : sent.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        // This method writes these three itself; copies from the caller could contradict the real
        // body size or the connection handling.
        if (lower == "host" || lower == "content-length" || lower == "connection")
            continue;
        head += name + ": " + sent.rawHeader(name) + "\r\n";
    }
    const QNetworkAccessManager::Operation method = operation();
    // PUT and POST state a length even for an empty body, "Content-Length: 0", so the server does
    // not wait for one. A GET without a body sends no such line.
    if (!m_requestBody.isEmpty() || method == QNetworkAccessManager::PutOperation
        || method == QNetworkAccessManager::PostOperation)
        head += "Content-Length: " + QByteArray::number(m_requestBody.size()) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    m_headSize = head.size();
    // Reset together with m_bodyFed because a second try sends the whole body again from its first
    // byte.
    m_written = 0;
    m_bodyFed = 0;
    m_state = State::Waiting;
    m_socket->write(head);
    // Must be set before feedBody(), which writes nothing without it.
    m_headSent = true;
    feedBody();
}

void DirectHttpReply::feedBody()
{
    // Also called for the handshake's own writes, before the head went out.
    if (!m_socket || !m_headSent || m_state == State::Done)
        return;
    // The limit is tested before each piece, so the amount waiting can reach just under 384 KB:
    // less than 256 KB plus one piece of 128 KB.
    while (m_bodyFed < m_requestBody.size() && m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < FeedBelow) {
        const qint64 piece = qMin<qint64>(BodyPiece, m_requestBody.size() - m_bodyFed);
        m_socket->write(m_requestBody.constData() + m_bodyFed, piece);
        m_bodyFed += piece;
    }
}

void DirectHttpReply::onBytesWritten(qint64 bytes)
{
    m_written += bytes;
    feedBody();
    if (m_requestBody.isEmpty())
        return;
    // The count includes the head. With a head of 300 bytes, 1300 written means 1000 of the body;
    // while the head is still going out the result stays at 0.
    const qint64 body = qBound<qint64>(0, m_written - m_headSize, m_requestBody.size());
    emit uploadProgress(body, m_requestBody.size());
}

void DirectHttpReply::onReadyRead()
{
    if (!m_socket || m_state == State::Done)
        return;
    const QByteArray data = m_socket->readAll();
    if (data.isEmpty())
        return;
    // From the first byte on the server has acted on the request, so onSocketClosed() no longer
    // repeats it.
    m_answered = true;
    const bool wellFormed = m_parser.feed(data);
    // Before the outcome is settled, so that the body parsed so far is readable when finished()
    // arrives, even after a malformed answer.
    takeAnswer();
    if (!wellFormed)
        fail(ProtocolFailure, m_parser.errorText());
    else if (m_parser.isComplete())
        complete();
}

void DirectHttpReply::takeAnswer()
{
    if (!m_headReported && m_parser.headComplete()) {
        m_headReported = true;
        for (const auto &field : m_parser.headers()) {
            const QByteArray earlier = rawHeader(field.first);
            // setRawHeader() replaces an earlier value, so repeated fields are joined: "Via: a"
            // and "Via: b" read as "a, b".
            setRawHeader(field.first, earlier.isEmpty() ? field.second : earlier + ", " + field.second);
        }
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_parser.status());
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, m_parser.reasonPhrase());
        emit metaDataChanged();
    }
    const QByteArray body = m_parser.takeBody();
    if (!body.isEmpty()) {
        // Kept as the pieces arrived; the reader's read is the one copy.
        m_readPieces.append(body);
        // Has to equal the unread bytes in m_readPieces, and is raised before readyRead() so that
        // the reader sees them.
        m_readAvailable += body.size();
        emit readyRead();
        emit downloadProgress(m_parser.bodyReceived(), m_parser.contentLength());
    }
}

qint64 DirectHttpReply::bytesAvailable() const
{
    return QNetworkReply::bytesAvailable() + m_readAvailable;
}

// Reads across pieces: with 10 and 20 bytes queued, a read of 15 takes 10 and 5, leaving
// m_readPosition at 5 and 15 bytes available.
qint64 DirectHttpReply::readData(char *data, qint64 maxSize)
{
    qint64 count = 0;
    while (count < maxSize && !m_readPieces.isEmpty()) {
        const QByteArray &piece = m_readPieces.first();
        const qint64 take = qMin<qint64>(maxSize - count, piece.size() - m_readPosition);
        std::memcpy(data + count, piece.constData() + m_readPosition, size_t(take));
        count += take;
        m_readPosition += take;
        if (m_readPosition == piece.size()) {
            m_readPieces.removeFirst();
            m_readPosition = 0;
        }
    }
    m_readAvailable -= count;
    // Zero means nothing has come yet; -1 tells the reader that the answer has ended and is used
    // up.
    if (count == 0 && m_state == State::Done)
        return -1;
    return count;
}

void DirectHttpReply::complete()
{
    m_state = State::Done;
    if (m_socket) {
        // Bytes beyond the answer would be mistaken for the next one, so a connection with
        // leftovers is not reused.
        if (m_parser.keepAlive() && m_connections && !m_parser.hasLeftover()) {
            QSslSocket *socket = m_socket;
            m_socket = nullptr;
            // Detached before it is handed over, or this reply would go on reacting to another
            // reply's traffic.
            disconnect(socket, nullptr, this, nullptr);
            m_connections->giveBack(url(), socket);
        } else {
            dropSocket();
        }
    }
    // An error status is still a complete answer: its body stays readable and the connection may
    // be reused.
    if (m_parser.status() >= 400) {
        const NetworkError error = errorFromStatus(m_parser.status());
        setError(error, attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        emit errorOccurred(error);
    }
    finishReply();
}

void DirectHttpReply::onSocketClosed()
{
    if (m_state == State::Done)
        return;
    // An HTTP/1.1 body without a declared length ends with the connection, so the parser decides
    // whether this close completes the answer.
    if (m_parser.headComplete() && m_parser.closed()) {
        takeAnswer();
        complete();
        return;
    }
    // A kept-alive connection may have been closed by the server just as it was taken.
    if (m_reused && !m_resent && !m_answered) {
        m_resent = true;
        dropSocket();
        m_state = State::Connecting;
        // sendRequest() would otherwise return at once on the new connection. The parser is
        // replaced for the same fresh start.
        m_headSent = false;
        m_parser = HttpAnswerParser(operation() == QNetworkAccessManager::HeadOperation);
        auto *socket = new QSslSocket;
        socket->setSslConfiguration(request().sslConfiguration());
        useSocket(socket, false);
        socket->connectToHostEncrypted(url().host(), quint16(url().port(443)));
        return;
    }
    fail(RemoteHostClosedError, QStringLiteral("Connection closed"));
}

// The first outcome counts; later calls return at once. Body bytes already queued remain readable.
void DirectHttpReply::fail(NetworkError error, const QString &text)
{
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    dropSocket();
    setError(error, text);
    emit errorOccurred(error);
    finishReply();
}

void DirectHttpReply::abort()
{
    if (isFinished())
        return;
    m_state = State::Done;
    dropSocket();
    setError(OperationCanceledError, QStringLiteral("Operation canceled"));
    // Unlike fail(), this closes the device, so data received but not yet read can no longer be
    // fetched.
    close();
    emit errorOccurred(OperationCanceledError);
    finishReply();
}

void DirectHttpReply::finishReply()
{
    // Set before the signal, so that handlers of finished() see isFinished() as true.
    setFinished(true);
    emit finished();
}

void DirectHttpReply::dropSocket()
{
    if (!m_socket)
        return;
    QSslSocket *socket = m_socket;
    // Cleared and disconnected before abort(), whose disconnected signal would otherwise enter
    // onSocketClosed() and could start a second try.
    m_socket = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

} // namespace Web
} // namespace Quelto
