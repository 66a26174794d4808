#pragma once

#include "httpconnection.h"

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

// The listening side of a simulator: HTTPS, and plain HTTP when asked for, both on 127.0.0.1 only.
// Every request goes to the handler, on the thread this object lives on.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = HttpConnection::Handler;

    HttpServer(Handler handler, const QSslCertificate &certificate, const QSslKey &key, const QString &spoolDir,
               QObject *parent = nullptr);
    ~HttpServer() override;

    // Port 0 picks a free one; a negative plainPort opens no plain HTTP port.
    bool listen(quint16 tlsPort, int plainPort, QString *errorMessage);
    // Stops listening and closes every open connection.
    void shutdown();
    quint16 tlsPort() const;
    quint16 plainPort() const; // 0 when there is none

private:
    void accept(QTcpServer *listener, bool tls);

    Handler m_handler;
    QString m_spoolDir;
    TlsListener *m_tls;
    QTcpServer *m_plain;
    quint64 m_nextConnection = 1;
};

} // namespace Simulators
} // namespace Gv
