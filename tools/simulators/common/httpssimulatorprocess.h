#pragma once

#include "simulatorchild.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <functional>

namespace Gv {
namespace Simulators {

// What the wrappers of the HTTPS simulator programs share. Such a program prints where it listens,
// "CA certificate <path>" of its throw-away certificate authority and then "ready"; its admin routes
// lie below https://127.0.0.1:<port>/_sim/ (config, reset, log) and are answered synchronously here:
// each call spins a local event loop.
class HttpsSimulatorProcess : protected SimulatorChild
{
public:
    using SimulatorChild::isRunning;
    using SimulatorChild::processId;
    // SIGTERM, then SIGKILL if it does not end within timeoutMs; the port and CA are forgotten.
    void stop(int timeoutMs = 5000);

    quint16 port() const { return m_port; }
    QString caCertificatePath() const { return m_caPath; }
    QByteArray caCertificatePem() const;
    // The default configuration plus the child's CA, for a test's own requests.
    QSslConfiguration sslConfiguration() const;
    // Adds the child's CA to QSslConfiguration's process-wide default.
    void trustCertificateAuthority() const;

    bool setConfig(const QJsonObject &patch, QString *errorMessage = nullptr);
    QJsonObject config();
    bool reset();
    bool clearRequests();
    // One admin request (path below /_sim/); returns the HTTP status (0 when none came) and the body.
    int adminRequest(const QByteArray &method, const QString &path, const QByteArray &body, QByteArray *reply,
                     int timeoutMs = 30000);

protected:
    explicit HttpsSimulatorProcess(const QString &program);
    // onLine reads the start-up lines other than the CA line and sets m_port from the one that says
    // where the child listens. False unless the child named its port and CA before "ready".
    bool startHttps(const QStringList &arguments, int timeoutMs, const std::function<void(const QString &)> &onLine,
                    QString *errorMessage);
    // The JSON answer of a GET.
    QJsonDocument adminGet(const QString &path);

    quint16 m_port = 0;

private:
    QString m_caPath;
};

} // namespace Simulators
} // namespace Gv
