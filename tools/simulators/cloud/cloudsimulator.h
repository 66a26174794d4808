#pragma once

#include "cloudservice.h"
#include "hostedsimulator.h"

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslConfiguration>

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
// The CA, the knobs, the request log and requestHandled: see HostedSimulator.
class CloudSimulator : public HostedSimulator<CloudService, RequestRecord>
{
    Q_OBJECT

public:
    using Options = CloudSimulatorOptions;

    // Environment variables that point the client library at a simulator (README).
    static const char *const WebUrlVariable;
    static const char *const StorageUrlVariable;

    explicit CloudSimulator(QObject *parent = nullptr);

    bool start(const Options &options = Options(), QString *errorMessage = nullptr);

    quint16 plainPort() const { return m_host.plainPort(); }
    // https://127.0.0.1:<port>/ and https://127.0.0.1:<port>/queltoservice/
    QString webBaseUrl() const;
    QString storageBaseUrl() const;
    QString plainBaseUrl() const;

    QList<QSslCertificate> caCertificates() const;
    // The two host override variables with this simulator's bases.
    QProcessEnvironment hostOverrideEnvironment() const;
    static QProcessEnvironment hostOverrideEnvironment(const QString &webBaseUrl, const QString &storageBaseUrl);
    // The process's default TLS configuration plus the CA certificates of pem.
    static QSslConfiguration sslConfigurationTrusting(const QByteArray &pem);
    // Sets them in this process.
    void applyHostOverride() const;

    // Stored objects: byte-exact content as the service keeps it.
    bool hasObject(const QString &bucket, const QString &key) const;
    QString objectFilePath(const QString &bucket, const QString &key) const;
    QByteArray object(const QString &bucket, const QString &key) const;
    bool putObject(const QString &bucket, const QString &key, const QByteArray &data);
    // An object of size zero bytes, kept as a sparse file: a large one costs no disk.
    bool putObjectOfZeros(const QString &bucket, const QString &key, qint64 size);
    QJsonObject state() const;
};

} // namespace Simulators
} // namespace Gv
