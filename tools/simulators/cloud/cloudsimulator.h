#pragma once

#include "cloudservice.h"
#include "simulatorhost.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <memory>

namespace Gv {
namespace Simulators {

struct CloudSimulatorOptions
{
    quint16 port = 0; // HTTPS; 0 picks a free one
    quint16 plainPort = 0; // plain HTTP for "http" media links; 0 picks a free one
    QString dataDir; // objects and spool files; empty: a temporary folder removed by stop()
    QString caOutPath; // also write the CA certificate here
    QJsonObject config; // knobs applied before serving (README)
};

// The cloud service simulator in the caller's process: web host and storage service over HTTPS on
// 127.0.0.1 with a throw-away CA, plus plain HTTP for media links. It serves from a thread of its own,
// so the caller's event loop may block; every function here may be called from the caller's thread.
class CloudSimulator : public QObject
{
    Q_OBJECT

public:
    using Options = CloudSimulatorOptions;

    // Environment variables that point the client library at a simulator (README).
    static const char *const WebUrlVariable;
    static const char *const StorageUrlVariable;

    explicit CloudSimulator(QObject *parent = nullptr);
    ~CloudSimulator() override;

    bool start(const Options &options = Options(), QString *errorMessage = nullptr);
    void stop();
    bool isRunning() const { return m_host.isServing(); }

    quint16 port() const { return m_host.tlsPort(); }
    quint16 plainPort() const { return m_host.plainPort(); }
    // https://127.0.0.1:<port>/ and https://127.0.0.1:<port>/queltoservice/
    QString webBaseUrl() const;
    QString storageBaseUrl() const;
    QString plainBaseUrl() const;

    QString caCertificatePath() const { return m_host.caCertificatePath(); }
    QByteArray caCertificatePem() const { return m_host.caCertificatePem(); }
    QList<QSslCertificate> caCertificates() const;
    // The default configuration plus this CA, for a test's own requests.
    QSslConfiguration sslConfiguration() const;
    // Adds the CA to QSslConfiguration's process-wide default, which every QNetworkAccessManager of
    // the process, on any thread, takes for new requests.
    void trustCertificateAuthority() const;
    // The two host override variables with this simulator's bases.
    QProcessEnvironment hostOverrideEnvironment() const;
    static QProcessEnvironment hostOverrideEnvironment(const QString &webBaseUrl, const QString &storageBaseUrl);
    // The process's default TLS configuration plus the CA certificates of pem.
    static QSslConfiguration sslConfigurationTrusting(const QByteArray &pem);
    // Sets them in this process.
    void applyHostOverride() const;

    bool setConfig(const QJsonObject &patch, QString *errorMessage = nullptr);
    QJsonObject config() const;
    // Default knobs, empty store, empty log.
    void reset();

    QList<RequestRecord> requests(quint64 sinceSequence = 0) const;
    QList<RequestRecord> requestsFor(const QString &route) const;
    QJsonArray requestLog() const;
    void clearRequests();

    // Stored objects: byte-exact content as the service keeps it.
    bool hasObject(const QString &bucket, const QString &key) const;
    QString objectFilePath(const QString &bucket, const QString &key) const;
    QByteArray object(const QString &bucket, const QString &key) const;
    bool putObject(const QString &bucket, const QString &key, const QByteArray &data);
    QJsonObject state() const;

signals:
    // After every logged request, queued to this object's thread.
    void requestHandled(quint64 sequence, const QString &route, int status);

private:
    SimulatorHost m_host;
    std::unique_ptr<CloudService> m_service;
};

} // namespace Simulators
} // namespace Gv
