#include "controlboardprocess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace GvSim {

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
    m_process.setProgram(programPath());
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QDeadlineTimer deadline(timeoutMs);
    QByteArray output;
    while (!deadline.hasExpired()) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        output.append(m_process.readAll());
        const QRegularExpressionMatch match = listening.match(QString::fromLatin1(output));
        if (match.hasMatch()) {
            m_port = static_cast<quint16>(match.captured(1).toUInt());
            return m_port != 0;
        }
    }
    stop();
    return false;
}

void ControlBoardProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    m_port = 0;
}

} // namespace GvSim
