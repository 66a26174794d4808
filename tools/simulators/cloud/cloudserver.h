#pragma once

#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

namespace Gv {
namespace Simulators {

class CloudService;
class HttpConnection;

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

// The listening side, living on the simulator's own thread: HTTPS for everything, plain HTTP for the
// media links of the "http" knob, both on 127.0.0.1 only.
class CloudServer : public QObject
{
    Q_OBJECT

public:
    CloudServer(CloudService *service, const QSslCertificate &certificate, const QSslKey &key, const QString &spoolDir);
    ~CloudServer() override;

    bool listen(quint16 tlsPort, quint16 plainPort, QString *errorMessage);
    void shutdown();
    quint16 tlsPort() const;
    quint16 plainPort() const;

private:
    void accept(QTcpServer *listener, bool tls);

    CloudService *m_service;
    QString m_spoolDir;
    TlsListener *m_tls;
    QTcpServer *m_plain;
    quint64 m_nextConnection = 1;
};

} // namespace Simulators
} // namespace Gv
