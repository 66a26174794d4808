#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace Gv {
namespace Simulators {

// Runs a simulator program as a child process. The program prints its start-up lines on standard
// output, the last one once everything listens ("ready", or a GV_PEER_MAP line); start() hands each to
// the caller and returns once the caller has seen the last one. Its standard error goes to this
// process's. Later standard output is forwarded to this process's (request lines of --verbose), so the
// pipe never fills up, or kept for output(). The wrapper of each simulator program builds on it.
class SimulatorChild
{
public:
    enum class Output { Forward, Keep };

    explicit SimulatorChild(const QString &program);
    ~SimulatorChild();
    SimulatorChild(const SimulatorChild &) = delete;
    SimulatorChild &operator=(const SimulatorChild &) = delete;

    // For the next start(): where later output goes (Forward), and the child's environment (this
    // process's unless set).
    void setOutput(Output output) { m_output = output; }
    void setEnvironment(const QProcessEnvironment &environment) { m_process.setProcessEnvironment(environment); }

    // Each start-up line, trimmed; true for the last one.
    using LineHandler = std::function<bool(const QString &line)>;
    // False with the reason when the program does not start, or ends or stays silent for timeoutMs
    // before its last start-up line; it is stopped then.
    bool start(const QStringList &arguments, int timeoutMs, const LineHandler &onLine, QString *errorMessage);
    // SIGTERM, then SIGKILL if it does not end within timeoutMs.
    void stop(int timeoutMs = 5000);
    bool isRunning() const;
    qint64 processId() const;
    QString program() const { return m_program; }
    // With Output::Keep: everything it printed on standard output since it started.
    QByteArray output();
    // The process itself, for callers that watch its state.
    QProcess &process() { return m_process; }

    // $variable when set, else the built-in path.
    static QString programFromEnvironment(const char *variable, const QString &builtIn);

protected:
    // Stops the child and returns false with the message, for a start that went wrong.
    bool failStart(const QString &message, QString *errorMessage, int stopTimeoutMs = 1000);

private:
    void forwardOutput();

    QString m_program;
    QProcess m_process;
    Output m_output = Output::Forward;
    QByteArray m_kept;
};

} // namespace Simulators
} // namespace Gv
