#pragma once

#include "httpserver.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <memory>

class QTemporaryDir;
class QThread;

namespace Gv {
namespace Simulators {

// What an HTTPS simulator runs on: a data folder (a temporary one unless given), a certificate
// authority made fresh for the run with the server certificate it signed, and an HttpServer on a
// thread of its own, so the caller's event loop may block. Used from one thread.
class SimulatorHost
{
public:
    SimulatorHost();
    ~SimulatorHost();
    SimulatorHost(const SimulatorHost &) = delete;
    SimulatorHost &operator=(const SimulatorHost &) = delete;

    // The data folder and the certificates; the CA certificate goes to <data folder>/ca.pem and, when
    // given, to caOutPath. tempPrefix names the temporary folder ("gv-cloud-sim" gives
    // /tmp/gv-cloud-sim-XXXXXX).
    bool prepare(const QString &dataDir, const QString &tempPrefix, const QString &caOutPath, QString *errorMessage);
    // Serves HTTPS on 127.0.0.1, and plain HTTP unless plainPort is negative (port 0 picks a free one),
    // from the host's thread; the handler runs there.
    bool listen(HttpServer::Handler handler, quint16 tlsPort, int plainPort, QString *errorMessage);
    // Closes the server and ends its thread; the data folder stays until stop().
    void stopServing();
    // stopServing(), then the temporary data folder goes.
    void stop();
    bool isServing() const { return m_server != nullptr; }

    QString dataDir() const { return m_dataDir; }
    quint16 tlsPort() const { return m_tlsPort; }
    quint16 plainPort() const { return m_plainPort; }
    QString caCertificatePath() const { return m_caPath; }
    QByteArray caCertificatePem() const { return m_caPem; }
    QList<QSslCertificate> caCertificates() const;
    // The default configuration plus this CA, for a client's own requests.
    QSslConfiguration sslConfiguration() const;
    // Adds the CA to QSslConfiguration's process-wide default, which every QNetworkAccessManager of
    // the process, on any thread, takes for new connections.
    void trustCertificateAuthority() const;

    // The process's default TLS configuration plus the CA certificates of pem.
    static QSslConfiguration sslConfigurationTrusting(const QByteArray &pem);

private:
    QString m_name;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    QString m_dataDir;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QString m_caPath;
    QByteArray m_caPem;
    QThread *m_thread = nullptr;
    HttpServer *m_server = nullptr;
    quint16 m_tlsPort = 0;
    quint16 m_plainPort = 0;
};

} // namespace Simulators
} // namespace Gv
