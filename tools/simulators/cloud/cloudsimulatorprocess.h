#pragma once

#include "simulatorchild.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSslConfiguration>
#include <QStringList>

namespace Gv {
namespace Simulators {

// Runs gv-cloud-sim as a child process and talks to its admin routes, for tests that want the service
// outside their own process. start() returns once the child printed where it listens.
class CloudSimulatorProcess
{
public:
    // program: path of gv-cloud-sim; empty uses $GV_CLOUD_SIM, then the one built beside this library.
    explicit CloudSimulatorProcess(const QString &program = QString());
    ~CloudSimulatorProcess();
    CloudSimulatorProcess(const CloudSimulatorProcess &) = delete;
    CloudSimulatorProcess &operator=(const CloudSimulatorProcess &) = delete;

    // arguments: see gv-cloud-sim --help (not --port; use the arguments for a fixed one).
    bool start(const QStringList &arguments = {}, int timeoutMs = 15000, QString *errorMessage = nullptr);
    // SIGTERM, then SIGKILL if it does not end within timeoutMs.
    void stop(int timeoutMs = 5000);
    bool isRunning() const;
    qint64 processId() const;

    quint16 port() const { return m_port; }
    quint16 plainPort() const { return m_plainPort; }
    QString webBaseUrl() const;
    QString storageBaseUrl() const { return m_storageBase; }
    QString caCertificatePath() const { return m_caPath; }
    QByteArray caCertificatePem() const;
    QSslConfiguration sslConfiguration() const;
    void trustCertificateAuthority() const;
    QProcessEnvironment hostOverrideEnvironment() const;

    // Admin routes, answered synchronously (the call spins a local event loop).
    bool setConfig(const QJsonObject &patch, QString *errorMessage = nullptr);
    QJsonObject config();
    bool reset();
    QJsonArray requestLog(quint64 sinceSequence = 0, const QString &route = QString());
    bool clearRequests();
    QJsonObject state();
    QByteArray object(const QString &bucket, const QString &key, bool *found = nullptr);
    bool putObject(const QString &bucket, const QString &key, const QByteArray &data);

    // One admin request; returns the HTTP status (0 when none came) and the body.
    int adminRequest(const QByteArray &method, const QString &path, const QByteArray &body, QByteArray *reply,
                     int timeoutMs = 30000);

    static QString defaultProgram();

private:
    SimulatorChild m_child;
    quint16 m_port = 0;
    quint16 m_plainPort = 0;
    QString m_storageBase;
    QString m_caPath;
};

} // namespace Simulators
} // namespace Gv
