#pragma once

#include "simulatorhost.h"
#include "updateserverservice.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QProcessEnvironment>
#include <QSslConfiguration>

#include <memory>

namespace Gv {
namespace Simulators {

struct UpdateServerSimulatorOptions
{
    quint16 port = 0; // HTTPS; 0 picks a free one
    QString caOutPath; // also write the CA certificate here
    QJsonObject config; // knobs applied before serving (README)
};

// The update server in the caller's process: the version file and the packages over HTTPS on 127.0.0.1
// with a throw-away CA and Basic authentication. It serves from a thread of its own, so the caller's
// event loop may block; every function here may be called from the caller's thread.
class UpdateServerSimulator : public QObject
{
    Q_OBJECT

public:
    using Options = UpdateServerSimulatorOptions;

    // The environment variable that points the program's updater at another update server.
    static const char *const UrlVariable;

    explicit UpdateServerSimulator(QObject *parent = nullptr);
    ~UpdateServerSimulator() override;

    bool start(const Options &options = Options(), QString *errorMessage = nullptr);
    void stop();
    bool isRunning() const { return m_host.isServing(); }

    quint16 port() const { return m_host.tlsPort(); }
    // https://127.0.0.1:<port>, without a trailing slash, as the updater takes its base URL.
    QString baseUrl() const;

    QString caCertificatePath() const { return m_host.caCertificatePath(); }
    QByteArray caCertificatePem() const { return m_host.caCertificatePem(); }
    QSslConfiguration sslConfiguration() const { return m_host.sslConfiguration(); }
    void trustCertificateAuthority() const { m_host.trustCertificateAuthority(); }
    // GV_UPDATE_URL with this simulator's base URL.
    QProcessEnvironment hostOverrideEnvironment() const;
    static QProcessEnvironment hostOverrideEnvironment(const QString &baseUrl);
    void applyHostOverride() const;

    bool setConfig(const QJsonObject &patch, QString *errorMessage = nullptr);
    QJsonObject config() const;
    // The credentials the server wants now.
    QString userName() const;
    QString password() const;
    // Default knobs, empty log.
    void reset();

    QList<UpdateRequestRecord> requests(quint64 sinceSequence = 0) const;
    QList<UpdateRequestRecord> requestsFor(const QString &route) const;
    QJsonArray requestLog() const;
    void clearRequests();

    QByteArray package() const;
    QString packageSha256() const;
    QByteArray versionFile() const;

signals:
    // After every logged request, queued to this object's thread.
    void requestHandled(quint64 sequence, const QString &route, int status);

private:
    SimulatorHost m_host;
    std::unique_ptr<UpdateServerService> m_service;
};

} // namespace Simulators
} // namespace Gv
