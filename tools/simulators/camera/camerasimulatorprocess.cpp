/*
 * Starts the camera simulator as a child process and talks to it from the test's side. start()
 * passes the options on the command line and the password in the environment, then reads the
 * child's first lines for its port, RTSP URL and peer map. baseUrl() and admin() build on that
 * port, so they need a start() that succeeded. setFault() is a thin layer over admin() and shares
 * its way of reporting errors.
 */
#include "camerasimulatorprocess.h"

#include "httpmessage.h"
#include "simulatoradmin.h"

#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUrl>

namespace Gv {
namespace Simulators {

CameraSimulatorProcess::CameraSimulatorProcess(const QString &program)
    : SimulatorChild(program.isEmpty() ? defaultProgram() : program)
{
    setOutput(Output::Keep);
}

QString CameraSimulatorProcess::defaultProgram()
{
    return SimulatorChild::programFromEnvironment("GV_CAMERA_SIM", QStringLiteral(GV_CAMERA_SIM_PROGRAM));
}

bool CameraSimulatorProcess::start(const CameraSimulator::Options &options, int timeoutMs, QString *errorMessage)
{
    if (isRunning())
        return failStart(QStringLiteral("already running"), errorMessage);
    // Cleared before the child runs: a peer map left from an earlier run would make onLine report
    // the end of the start at the first line.
    m_port = 0;
    m_rtspUrl.clear();
    m_peerMap.clear();
    // The password travels in the environment, not on the command line where ps shows it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CameraSimulator::PasswordVariable), options.password);
    setEnvironment(environment);

    // The peer-map line comes last, once everything listens.
    const QRegularExpression listening(QStringLiteral("^camera simulator listening on [0-9.]+:(\\d+)$"));
    const auto onLine = [&](const QString &line) {
        const QRegularExpressionMatch match = listening.match(line);
        if (match.hasMatch())
            m_port = quint16(match.captured(1).toUInt());
        else if (line.startsWith(QLatin1String("rtsp://")))
            m_rtspUrl = line;
        else if (line.startsWith(QLatin1String("GV_PEER_MAP=")))
            m_peerMap = line.mid(12);
        return !m_peerMap.isEmpty();
    };
    if (!SimulatorChild::start(CameraSimulator::toArguments(options), timeoutMs, onLine, errorMessage))
        return false;
    // The peer map alone does not prove a usable start, since admin() and baseUrl() need the port.
    if (m_port == 0)
        return failStart(QStringLiteral("%1 reported no port").arg(program()), errorMessage);
    return true;
}

QString CameraSimulatorProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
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
    // Delimiters and escapes stay as the caller wrote them; spaces and other bytes are escaped.
    const QByteArray target = "/_sim/" + QUrl::toPercentEncoding(routeAndQuery, "/?&=:,%+$@;");
    QByteArray answer;
    const int status = SimulatorAdmin::blockingRequest(m_port, "GET", target, QByteArray(), QByteArray(), &answer,
                                                       timeoutMs);
    if (status == 0)
        return fail(QStringLiteral("no answer from the camera simulator"));
    // Parsed before the status is looked at, because a refusal may carry its message in "error";
    // without one the status line serves as the message.
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    if (status != 200)
        return fail(object.value(QStringLiteral("error"))
                        .toString(QStringLiteral("HTTP/1.1 %1 %2")
                                      .arg(status)
                                      .arg(QString::fromLatin1(HttpResponse::reasonPhrase(status)))));
    return object;
}

bool CameraSimulatorProcess::setFault(CameraSimulator::Fault fault, const CameraSimulator::FaultSwitch &state,
                                      QString *errorMessage)
{
    // match and value go into one arg() call on purpose. An encoded "[" is "%5B", and a separate
    // arg() for value would replace the "%5" in it.
    const QString route = QStringLiteral("fault?name=%1&on=%2&count=%3&match=%4&value=%5")
                              .arg(CameraSimulator::faultName(fault), state.on ? QStringLiteral("1") : QStringLiteral("0"))
                              .arg(state.remaining)
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(state.match)),
                                   QString::fromLatin1(QUrl::toPercentEncoding(state.value)));
    // An empty object is how admin() reports failure.
    return !admin(route, errorMessage).isEmpty();
}

} // namespace Simulators
} // namespace Gv
