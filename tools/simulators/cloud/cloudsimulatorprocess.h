#pragma once

#include "httpssimulatorprocess.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStringList>

namespace Gv {
namespace Simulators {

// Runs gv-cloud-sim as a child process and talks to its admin routes, for tests that want the service
// outside their own process. start() returns once the child printed where it listens. The CA, the
// knobs and the log: see HttpsSimulatorProcess.
class CloudSimulatorProcess : public HttpsSimulatorProcess
{
public:
    // program: path of gv-cloud-sim; empty uses $GV_CLOUD_SIM, then the one built beside this library.
    // The child is stopped when this object goes.
    explicit CloudSimulatorProcess(const QString &program = QString());

    // arguments: see gv-cloud-sim --help (not --port; use the arguments for a fixed one).
    bool start(const QStringList &arguments = {}, int timeoutMs = 15000, QString *errorMessage = nullptr);
    // SIGTERM, then SIGKILL if it does not end within timeoutMs.
    void stop(int timeoutMs = 5000);

    quint16 plainPort() const { return m_plainPort; }
    QString webBaseUrl() const;
    QString storageBaseUrl() const { return m_storageBase; }
    QProcessEnvironment hostOverrideEnvironment() const;

    // Admin routes beside those of HttpsSimulatorProcess.
    QJsonArray requestLog(quint64 sinceSequence = 0, const QString &route = QString());
    QJsonObject state();
    QByteArray object(const QString &bucket, const QString &key, bool *found = nullptr);
    bool putObject(const QString &bucket, const QString &key, const QByteArray &data);

    static QString defaultProgram();

private:
    quint16 m_plainPort = 0;
    QString m_storageBase;
};

} // namespace Simulators
} // namespace Gv
