/*
 * Runs the listening sockets of the simulators and turns each accepted TCP connection into an
 * HttpConnection with the shared handler and limits. A listen call creates its listener on first
 * use; from then on the newConnection signal leads to accept(), which takes the waiting sockets.
 * On the TLS side the handshake is started before a socket is queued for accept(). Connections are
 * children of the server, which is how shutdown() finds them.
 */
#include "httpserver.h"

#include <QSslSocket>

namespace Gv {
namespace Simulators {

TlsListener::TlsListener(const QSslCertificate &certificate, const QSslKey &key, QObject *parent)
    : QTcpServer(parent)
    , m_certificate(certificate)
    , m_key(key)
{ }

void TlsListener::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setProtocol(QSsl::TlsV1_2OrLater);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone); // no client certificates
    socket->startServerEncryption();
    // The handshake is still under way here; queueing the socket makes it available to
    // nextPendingConnection() in accept().
    addPendingConnection(socket);
}

HttpServer::HttpServer(Handler handler, const HttpLimits &limits, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_limits(limits)
{ }

HttpServer::~HttpServer()
{
    shutdown();
}

bool HttpServer::listenPlain(const QHostAddress &address, quint16 port, QString *errorMessage)
{
    // Connecting only when the listener is created keeps one connection to newConnection, however
    // often this is called.
    if (!m_plain) {
        m_plain = new QTcpServer(this);
        connect(m_plain, &QTcpServer::newConnection, this, [this] { accept(m_plain, false); });
    }
    return listenOn(m_plain, address, port, errorMessage);
}

bool HttpServer::listenTls(const QHostAddress &address, quint16 port, const QSslCertificate &certificate,
                           const QSslKey &key, QString *errorMessage)
{
    if (!m_tls) {
        m_tls = new TlsListener(certificate, key, this);
        connect(m_tls, &QTcpServer::newConnection, this, [this] { accept(m_tls, true); });
    }
    return listenOn(m_tls, address, port, errorMessage);
}

bool HttpServer::listenOn(QTcpServer *listener, const QHostAddress &address, quint16 port, QString *errorMessage)
{
    if (!listener->listen(address, port)) {
        if (errorMessage)
            *errorMessage = QStringLiteral("cannot listen on %1:%2: %3")
                                .arg(address.toString())
                                .arg(port)
                                .arg(listener->errorString());
        return false;
    }
    return true;
}

void HttpServer::shutdown()
{
    // The cast gives both list elements one type. close() ends listening but keeps the listener
    // object for a later listen call.
    for (QTcpServer *listener : {static_cast<QTcpServer *>(m_tls), m_plain}) {
        if (listener)
            listener->close();
    }
    // A handler may be what stops the server (a test that stops its simulator from a slot of a request
    // signal): its connection goes once control is back in the event loop, and answers nothing more.
    for (HttpConnection *connection : findChildren<HttpConnection *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Without a parent the connection outlives the server's destructor, which deletes its
        // children while a handler may still be on the stack. A second deleteLater() from the
        // closed signal is harmless.
        connection->setParent(nullptr);
        connection->close();
        connection->deleteLater();
    }
}

bool HttpServer::isListening() const
{
    return (m_tls && m_tls->isListening()) || (m_plain && m_plain->isListening());
}

quint16 HttpServer::tlsPort() const
{
    return m_tls && m_tls->isListening() ? m_tls->serverPort() : 0;
}

quint16 HttpServer::plainPort() const
{
    return m_plain && m_plain->isListening() ? m_plain->serverPort() : 0;
}

void HttpServer::accept(QTcpServer *listener, bool tls)
{
    // Several sockets may wait by the time the signal is handled, so the loop runs until none is
    // left.
    while (QTcpSocket *socket = listener->nextPendingConnection()) {
        // Numbers start at 1 and are shared by both listeners, so a plain and a TLS connection
        // never get the same one.
        auto *connection = new HttpConnection(socket, tls, m_nextConnection++, m_limits, m_handler, this);
        connect(connection, &HttpConnection::closed, connection, &QObject::deleteLater);
    }
}

} // namespace Simulators
} // namespace Gv
