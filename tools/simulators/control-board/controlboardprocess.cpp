#include "controlboardprocess.h"

#include <QRegularExpression>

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

void ControlBoardProcess::stop()
{
    SimulatorChild::stop(3000);
    m_port = 0;
}

} // namespace GvSim
