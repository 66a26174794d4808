#include "controlboardprocess.h"

#include <QRegularExpression>

namespace GvSim {

ControlBoardProcess::ControlBoardProcess()
    : m_child(programPath())
{
    // Frames of --verbose stay with the process for the caller to read.
    m_child.setOutput(Gv::Simulators::SimulatorChild::Output::Keep);
}

ControlBoardProcess::~ControlBoardProcess()
{
    stop();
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
    if (!m_child.start(arguments, timeoutMs, onLine, nullptr)) {
        stop();
        return false;
    }
    return true;
}

void ControlBoardProcess::stop()
{
    m_child.stop(3000);
    m_port = 0;
}

} // namespace GvSim
