/*
 * Starts a child process, feeds its standard output line by line to the caller until the caller
 * accepts one as the last, and stops it again. After that point the output is either forwarded or
 * collected, as m_output says. start() first stops an earlier child, so one object can run several
 * in turn.
 */
#include "simulatorchild.h"

#include <QDeadlineTimer>

#include <cstdio>

namespace Gv {
namespace Simulators {

SimulatorChild::SimulatorChild(const QString &program)
    : m_program(program)
{ }

SimulatorChild::~SimulatorChild()
{
    stop();
}

QString SimulatorChild::programFromEnvironment(const char *variable, const QString &builtIn)
{
    const QString fromEnvironment = QString::fromLocal8Bit(qgetenv(variable));
    // A variable that is set but empty counts as unset.
    return fromEnvironment.isEmpty() ? builtIn : fromEnvironment;
}

bool SimulatorChild::start(const QStringList &arguments, int timeoutMs, const LineHandler &onLine,
                           QString *errorMessage)
{
    stop();
    m_kept.clear();
    m_process.setProgram(m_program);
    m_process.setArguments(arguments);
    // Only standard error is passed through; standard output stays readable here for the start-up
    // lines.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs))
        return failStart(QStringLiteral("cannot start %1: %2").arg(m_program, m_process.errorString()), errorMessage,
                         5000);

    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Lines already buffered are taken first, since waitForReadyRead() waits for new data. A
        // false result may be a mere timeout, so only a child that has ended breaks the loop
        // early.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (m_process.canReadLine()) {
            const QByteArray raw = m_process.readLine();
            if (m_output == Output::Keep)
                m_kept += raw;
            if (onLine(QString::fromUtf8(raw).trimmed())) {
                // Forwarding begins only now; earlier it would take the start-up lines away from
                // this loop.
                if (m_output == Output::Forward)
                    forwardOutput();
                return true;
            }
        }
    }
    return failStart(QStringLiteral("%1 did not report where it listens").arg(m_program), errorMessage, 5000);
}

void SimulatorChild::forwardOutput()
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
        const QByteArray output = m_process.readAllStandardOutput();
        std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
        std::fflush(stdout);
    });
    // Output buffered before the connection was made raises no signal of its own, so it is written
    // out here.
    const QByteArray pending = m_process.readAllStandardOutput();
    std::fwrite(pending.constData(), 1, size_t(pending.size()), stdout);
}

bool SimulatorChild::failStart(const QString &message, QString *errorMessage, int stopTimeoutMs)
{
    if (errorMessage)
        *errorMessage = message;
    stop(stopTimeoutMs);
    return false;
}

QByteArray SimulatorChild::output()
{
    if (m_output == Output::Keep)
        m_kept += m_process.readAllStandardOutput();
    return m_kept;
}

void SimulatorChild::stop(int timeoutMs)
{
    // A forwarding connection left in place would swallow the start-up lines of the next child.
    QObject::disconnect(&m_process, &QProcess::readyReadStandardOutput, nullptr, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // Each wait may take the full timeoutMs, so with 5000 the call can last about 10 seconds.
        if (!m_process.waitForFinished(timeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(timeoutMs);
        }
    }
}

bool SimulatorChild::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

qint64 SimulatorChild::processId() const
{
    return m_process.processId();
}

} // namespace Simulators
} // namespace Gv
