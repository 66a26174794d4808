/*
 * Starts the update server simulator as a child and learns its port from the line the child
 * prints. The base URL is built from that port, so it is meaningful only after a successful start.
 * The log and the package are then fetched over the admin routes.
 */
#include "updateserverprocess.h"

#include "updateserversimulator.h"

#include <QRegularExpression>

namespace Gv {
namespace Simulators {

UpdateServerProcess::UpdateServerProcess(const QString &program)
    : HttpsSimulatorProcess(program.isEmpty() ? defaultProgram() : program)
{ }

QString UpdateServerProcess::defaultProgram()
{
    return SimulatorChild::programFromEnvironment("GV_UPDATE_SERVER_SIM",
                                                  QStringLiteral(GV_UPDATE_SERVER_SIM_PROGRAM));
}

bool UpdateServerProcess::start(const QStringList &arguments, int timeoutMs, QString *errorMessage)
{
    // The pattern is anchored at both ends, so a URL with a path after the port does not match and
    // m_port keeps its value.
    const QRegularExpression listening(QStringLiteral("^update base https://127\\.0\\.0\\.1:(\\d+)$"));
    const auto onLine = [&](const QString &line) {
        const QRegularExpressionMatch match = listening.match(line);
        if (match.hasMatch())
            m_port = quint16(match.captured(1).toUInt());
    };
    return startHttps(arguments, timeoutMs, onLine, errorMessage);
}

QString UpdateServerProcess::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QProcessEnvironment UpdateServerProcess::hostOverrideEnvironment() const
{
    return UpdateServerSimulator::hostOverrideEnvironment(baseUrl());
}

QJsonArray UpdateServerProcess::requestLog(quint64 sinceSequence)
{
    // The bound is exclusive: 5 asks for records from 6 on.
    return adminGet(QStringLiteral("log?since=%1").arg(sinceSequence)).array();
}

QByteArray UpdateServerProcess::package()
{
    QByteArray answer;
    // An empty result can mean a failed request or a package of size 0.
    return adminRequest("GET", QStringLiteral("package"), {}, &answer) == 200 ? answer : QByteArray();
}

} // namespace Simulators
} // namespace Gv
