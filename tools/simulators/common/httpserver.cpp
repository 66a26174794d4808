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
    addPendingConnection(socket);
}

HttpServer::HttpServer(Handler handler, const QSslCertificate &certificate, const QSslKey &key,
                       const QString &spoolDir, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_spoolDir(spoolDir)
    , m_tls(new TlsListener(certificate, key, this))
    , m_plain(new QTcpServer(this))
{
    connect(m_tls, &QTcpServer::newConnection, this, [this] { accept(m_tls, true); });
    connect(m_plain, &QTcpServer::newConnection, this, [this] { accept(m_plain, false); });
}

HttpServer::~HttpServer()
{
    shutdown();
}

bool HttpServer::listen(quint16 tlsPort, int plainPort, QString *errorMessage)
{
    if (!m_tls->listen(QHostAddress::LocalHost, tlsPort)) {
        *errorMessage = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(tlsPort).arg(m_tls->errorString());
        return false;
    }
    if (plainPort >= 0 && !m_plain->listen(QHostAddress::LocalHost, quint16(plainPort))) {
        *errorMessage = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(plainPort).arg(m_plain->errorString());
        m_tls->close();
        return false;
    }
    return true;
}

void HttpServer::shutdown()
{
    m_tls->close();
    m_plain->close();
    for (HttpConnection *connection : findChildren<HttpConnection *>(QString(), Qt::FindDirectChildrenOnly))
        delete connection;
}

quint16 HttpServer::tlsPort() const
{
    return m_tls->serverPort();
}

quint16 HttpServer::plainPort() const
{
    return m_plain->isListening() ? m_plain->serverPort() : 0;
}

void HttpServer::accept(QTcpServer *listener, bool tls)
{
    while (QTcpSocket *socket = listener->nextPendingConnection()) {
        auto *connection = new HttpConnection(socket, tls, m_nextConnection++, m_spoolDir, m_handler, this);
        connect(connection, &HttpConnection::closed, connection, &QObject::deleteLater);
    }
}

} // namespace Simulators
} // namespace Gv
