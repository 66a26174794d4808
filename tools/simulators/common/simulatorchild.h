#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace Gv {
namespace Simulators {

// Runs a simulator program as a child process. The program prints its start-up lines and then
// "ready"; start() hands each line before "ready" to the caller and returns once "ready" came. Later
// output (request lines of --verbose) goes on to this process's output, so the pipe never fills up.
class SimulatorChild
{
public:
    explicit SimulatorChild(const QString &program);
    ~SimulatorChild();
    SimulatorChild(const SimulatorChild &) = delete;
    SimulatorChild &operator=(const SimulatorChild &) = delete;

    using LineHandler = std::function<void(const QString &line)>;
    bool start(const QStringList &arguments, int timeoutMs, const LineHandler &onLine, QString *errorMessage);
    // SIGTERM, then SIGKILL if it does not end within timeoutMs.
    void stop(int timeoutMs = 5000);
    bool isRunning() const;
    qint64 processId() const;
    QString program() const { return m_program; }

    // $variable when set, else the built-in path.
    static QString programFromEnvironment(const char *variable, const QString &builtIn);

    // One HTTPS request trusting the given TLS configuration; returns the HTTP status (0 when none
    // came) and the body. Spins a local event loop.
    static int request(const QUrl &url, const QSslConfiguration &ssl, const QByteArray &method, const QByteArray &body,
                       const QByteArray &contentType, QByteArray *reply, int timeoutMs = 30000);

private:
    void forwardOutput();

    QString m_program;
    QProcess m_process;
};

} // namespace Simulators
} // namespace Gv
