#pragma once

#include "httpconnection.h"

#include <QHostAddress>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

namespace Gv {
namespace Simulators {

// Accepts connections and wraps each in TLS before anything is read.
class TlsListener : public QTcpServer
{
    Q_OBJECT

public:
    TlsListener(const QSslCertificate &certificate, const QSslKey &key, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// The listening side of a simulator: plain HTTP, HTTPS or both, each on one address and port. Every
// request goes to the handler, on the thread this object lives on.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = HttpConnection::Handler;

    explicit HttpServer(Handler handler, const HttpLimits &limits = HttpLimits(), QObject *parent = nullptr);
    ~HttpServer() override;

    // Port 0 picks a free one. False with the reason when the port cannot be had.
    bool listenPlain(const QHostAddress &address, quint16 port, QString *errorMessage);
    bool listenTls(const QHostAddress &address, quint16 port, const QSslCertificate &certificate, const QSslKey &key,
                   QString *errorMessage);
    // Stops listening and closes every open connection; may be called from inside the handler.
    void shutdown();
    bool isListening() const;
    quint16 tlsPort() const; // 0 when there is none
    quint16 plainPort() const; // 0 when there is none

private:
    bool listenOn(QTcpServer *listener, const QHostAddress &address, quint16 port, QString *errorMessage);
    void accept(QTcpServer *listener, bool tls);

    Handler m_handler;
    HttpLimits m_limits;
    TlsListener *m_tls = nullptr;
    QTcpServer *m_plain = nullptr;
    quint64 m_nextConnection = 1;
};

} // namespace Simulators
} // namespace Gv
