/*
 * Starts the simulator program, learns its port from a line it prints, and pauses it by signal,
 * taking the program's own output as proof that the switch took effect.
 */
#include "controlboardprocess.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <csignal>

namespace GvSim {

ControlBoardProcess::ControlBoardProcess()
    : SimulatorChild(programPath())
{
    // Frames of --verbose stay with the process for the caller to read.
    setOutput(Output::Keep);
}

QString ControlBoardProcess::programPath()
{
    return QStringLiteral(GV_CONTROL_BOARD_SIM_PROGRAM);
}

bool ControlBoardProcess::start(const QStringList &arguments, int timeoutMs)
{
    // Also zeroes m_port; an old port would make onLine return true on the first line.
    stop();
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    const auto onLine = [&](const QString &line) {
        const QRegularExpressionMatch match = listening.match(line);
        if (match.hasMatch())
            m_port = static_cast<quint16>(match.captured(1).toUInt());
        return m_port != 0;
    };
    if (!SimulatorChild::start(arguments, timeoutMs, onLine, nullptr)) {
        m_port = 0;
        return false;
    }
    return true;
}

bool ControlBoardProcess::setPaused(bool paused, int timeoutMs)
{
    const qint64 pid = processId();
    // kill with pid 0 would signal the caller's whole process group.
    if (pid <= 0)
        return false;
    const QByteArray said = paused ? QByteArrayLiteral("\npaused\n") : QByteArrayLiteral("\nanswering\n");
    // The added newline lets a first line match too. Counting earlier replies tells the new one
    // from those.
    const int before = QByteArray('\n' + output()).count(said);
    if (::kill(pid_t(pid), paused ? SIGUSR1 : SIGUSR2) != 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    while (QByteArray('\n' + output()).count(said) <= before) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Waits in short slices so the timeout is checked even when nothing arrives.
        process().waitForReadyRead(50);
    }
    return true;
}

void ControlBoardProcess::stop()
{
    SimulatorChild::stop(3000);
    m_port = 0;
}

} // namespace GvSim
