#include "camerasimulatorprocess.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

namespace Gv {
namespace Simulators {

CameraSimulatorProcess::CameraSimulatorProcess(const QString &program)
    : m_program(program.isEmpty() ? defaultProgram() : program)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

CameraSimulatorProcess::~CameraSimulatorProcess()
{
    stop();
}

QString CameraSimulatorProcess::defaultProgram()
{
    const QString fromEnvironment = qEnvironmentVariable("GV_CAMERA_SIM");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral(GV_CAMERA_SIM_PROGRAM);
}

bool CameraSimulatorProcess::start(const CameraSimulator::Options &options, int timeoutMs, QString *errorMessage)
{
    auto fail = [this, errorMessage](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        stop(1000);
        return false;
    };
    if (isRunning())
        return fail(QStringLiteral("already running"));
    m_port = 0;
    m_rtspUrl.clear();
    m_peerMap.clear();
    m_output.clear();
    // The password travels in the environment, not on the command line where ps shows it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CameraSimulator::PasswordVariable), options.password);
    m_process.setProcessEnvironment(environment);
    m_process.start(m_program, CameraSimulator::toArguments(options), QIODevice::ReadOnly);
    if (!m_process.waitForStarted(timeoutMs))
        return fail(QStringLiteral("cannot start %1: %2").arg(m_program, m_process.errorString()));

    // The peer-map line comes last, once everything listens.
    const QRegularExpression listening(QStringLiteral("^camera simulator listening on [0-9.]+:(\\d+)$"));
    QDeadlineTimer deadline(timeoutMs);
    while (m_peerMap.isEmpty()) {
        while (m_process.canReadLine()) {
            const QByteArray raw = m_process.readLine();
            m_output += raw;
            const QString line = QString::fromUtf8(raw).trimmed();
            const QRegularExpressionMatch match = listening.match(line);
            if (match.hasMatch())
                m_port = quint16(match.captured(1).toUInt());
            else if (line.startsWith(QLatin1String("rtsp://")))
                m_rtspUrl = line;
            else if (line.startsWith(QLatin1String("GV_PEER_MAP=")))
                m_peerMap = line.mid(12);
        }
        if (!m_peerMap.isEmpty())
            break;
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return fail(QStringLiteral("%1 did not report where it listens").arg(m_program));
        m_process.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 200)));
    }
    if (m_port == 0)
        return fail(QStringLiteral("%1 reported no port").arg(m_program));
    return true;
}

void CameraSimulatorProcess::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(timeoutMs);
    }
}

bool CameraSimulatorProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

qint64 CameraSimulatorProcess::processId() const
{
    return m_process.processId();
}

QString CameraSimulatorProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QByteArray CameraSimulatorProcess::output()
{
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

QJsonObject CameraSimulatorProcess::admin(const QString &routeAndQuery, QString *errorMessage, int timeoutMs)
{
    auto fail = [errorMessage](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        return QJsonObject();
    };
    if (!isRunning() || m_port == 0)
        return fail(QStringLiteral("not running"));
    // A plain blocking exchange: the caller's event loop (and its client) does not run meanwhile.
    QTcpSocket socket;
    QDeadlineTimer deadline(timeoutMs);
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return fail(socket.errorString());
    // Delimiters and escapes stay as the caller wrote them; spaces and other bytes are escaped.
    const QByteArray target = "/_sim/" + QUrl::toPercentEncoding(routeAndQuery, "/?&=:,%+$@;");
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 200)));
        answer += socket.readAll();
    }
    answer += socket.readAll();
    const int bodyStart = answer.indexOf("\r\n\r\n");
    if (bodyStart < 0)
        return fail(QStringLiteral("no answer from the camera simulator"));
    const QJsonObject object = QJsonDocument::fromJson(answer.mid(bodyStart + 4)).object();
    if (!answer.startsWith("HTTP/1.1 200"))
        return fail(object.value(QStringLiteral("error")).toString(QString::fromLatin1(answer.left(answer.indexOf('\r')))));
    return object;
}

bool CameraSimulatorProcess::setFault(CameraSimulator::Fault fault, const CameraSimulator::FaultSwitch &state,
                                      QString *errorMessage)
{
    const QString route = QStringLiteral("fault?name=%1&on=%2&count=%3&match=%4&value=%5")
                              .arg(CameraSimulator::faultName(fault), state.on ? QStringLiteral("1") : QStringLiteral("0"))
                              .arg(state.remaining)
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(state.match)),
                                   QString::fromLatin1(QUrl::toPercentEncoding(state.value)));
    return !admin(route, errorMessage).isEmpty();
}

} // namespace Simulators
} // namespace Gv
