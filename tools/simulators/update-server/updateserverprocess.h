#pragma once

#include "httpssimulatorprocess.h"

#include <QJsonArray>
#include <QProcessEnvironment>
#include <QStringList>

namespace Gv {
namespace Simulators {

// Runs gv-update-server-sim as a child process and talks to its admin routes, for tests that want the
// server outside their own process. start() returns once the child printed where it listens. The CA,
// the knobs and the log: see HttpsSimulatorProcess.
class UpdateServerProcess : public HttpsSimulatorProcess
{
public:
    // program: path of gv-update-server-sim; empty uses $GV_UPDATE_SERVER_SIM, then the one built beside
    // this library. The child is stopped when this object goes.
    explicit UpdateServerProcess(const QString &program = QString());

    // arguments: see gv-update-server-sim --help.
    bool start(const QStringList &arguments = {}, int timeoutMs = 15000, QString *errorMessage = nullptr);

    QString baseUrl() const; // https://127.0.0.1:<port>
    QProcessEnvironment hostOverrideEnvironment() const;

    // Admin routes beside those of HttpsSimulatorProcess.
    QJsonArray requestLog(quint64 sinceSequence = 0);
    QByteArray package();

    static QString defaultProgram();
};

} // namespace Simulators
} // namespace Gv
