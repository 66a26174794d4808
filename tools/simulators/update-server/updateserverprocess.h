#pragma once

#include "simulatorchild.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSslConfiguration>
#include <QStringList>

namespace Gv {
namespace Simulators {

// Runs gv-update-server-sim as a child process and talks to its admin routes, for tests that want the
// server outside their own process. start() returns once the child printed where it listens.
class UpdateServerProcess
{
public:
    // program: path of gv-update-server-sim; empty uses $GV_UPDATE_SERVER_SIM, then the one built beside
    // this library.
    explicit UpdateServerProcess(const QString &program = QString());
    ~UpdateServerProcess();
    UpdateServerProcess(const UpdateServerProcess &) = delete;
    UpdateServerProcess &operator=(const UpdateServerProcess &) = delete;

    // arguments: see gv-update-server-sim --help.
    bool start(const QStringList &arguments = {}, int timeoutMs = 15000, QString *errorMessage = nullptr);
    // SIGTERM, then SIGKILL if it does not end within timeoutMs.
    void stop(int timeoutMs = 5000);
    bool isRunning() const;
    qint64 processId() const;

    quint16 port() const { return m_port; }
    QString baseUrl() const; // https://127.0.0.1:<port>
    QString caCertificatePath() const { return m_caPath; }
    QByteArray caCertificatePem() const;
    QSslConfiguration sslConfiguration() const;
    void trustCertificateAuthority() const;
    QProcessEnvironment hostOverrideEnvironment() const;

    // Admin routes, answered synchronously (the call spins a local event loop).
    bool setConfig(const QJsonObject &patch, QString *errorMessage = nullptr);
    QJsonObject config();
    bool reset();
    QJsonArray requestLog(quint64 sinceSequence = 0);
    bool clearRequests();
    QByteArray package();

    // One admin request; returns the HTTP status (0 when none came) and the body.
    int adminRequest(const QByteArray &method, const QString &path, const QByteArray &body, QByteArray *reply,
                     int timeoutMs = 30000);

    static QString defaultProgram();

private:
    SimulatorChild m_child;
    quint16 m_port = 0;
    QString m_caPath;
};

} // namespace Simulators
} // namespace Gv
