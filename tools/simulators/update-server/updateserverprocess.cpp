#include "updateserverprocess.h"

#include "simulatoradmin.h"
#include "simulatorhost.h"
#include "updateserversimulator.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace Gv {
namespace Simulators {

UpdateServerProcess::UpdateServerProcess(const QString &program)
    : m_child(program.isEmpty() ? defaultProgram() : program)
{ }

UpdateServerProcess::~UpdateServerProcess()
{
    stop();
}

QString UpdateServerProcess::defaultProgram()
{
    return SimulatorChild::programFromEnvironment("GV_UPDATE_SERVER_SIM",
                                                  QStringLiteral(GV_UPDATE_SERVER_SIM_PROGRAM));
}

bool UpdateServerProcess::start(const QStringList &arguments, int timeoutMs, QString *errorMessage)
{
    stop();
    const QRegularExpression listening(QStringLiteral("^update base https://127\\.0\\.0\\.1:(\\d+)$"));
    const QRegularExpression ca(QStringLiteral("^CA certificate (.+)$"));
    const auto onLine = [&](const QString &line) {
        QRegularExpressionMatch match;
        if ((match = listening.match(line)).hasMatch())
            m_port = quint16(match.captured(1).toUInt());
        else if ((match = ca.match(line)).hasMatch())
            m_caPath = match.captured(1);
        return line == QLatin1String("ready");
    };
    if (m_child.start(arguments, timeoutMs, onLine, errorMessage) && m_port != 0 && !m_caPath.isEmpty())
        return true;
    if (m_child.isRunning() && errorMessage)
        *errorMessage = QStringLiteral("incomplete start-up lines");
    stop();
    return false;
}

void UpdateServerProcess::stop(int timeoutMs)
{
    m_child.stop(timeoutMs);
    m_port = 0;
    m_caPath.clear();
}

bool UpdateServerProcess::isRunning() const
{
    return m_child.isRunning();
}

qint64 UpdateServerProcess::processId() const
{
    return m_child.processId();
}

QString UpdateServerProcess::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QByteArray UpdateServerProcess::caCertificatePem() const
{
    return SimulatorAdmin::readCaFile(m_caPath);
}

QSslConfiguration UpdateServerProcess::sslConfiguration() const
{
    return SimulatorHost::sslConfigurationTrusting(caCertificatePem());
}

void UpdateServerProcess::trustCertificateAuthority() const
{
    QSslConfiguration::setDefaultConfiguration(sslConfiguration());
}

QProcessEnvironment UpdateServerProcess::hostOverrideEnvironment() const
{
    return UpdateServerSimulator::hostOverrideEnvironment(baseUrl());
}

int UpdateServerProcess::adminRequest(const QByteArray &method, const QString &path, const QByteArray &body,
                                      QByteArray *reply, int timeoutMs)
{
    return SimulatorAdmin::httpsRequest(QUrl(baseUrl() + QStringLiteral("/_sim/") + path), sslConfiguration(), method,
                                        body, QByteArrayLiteral("application/json"), reply, timeoutMs);
}

bool UpdateServerProcess::setConfig(const QJsonObject &patch, QString *errorMessage)
{
    QByteArray answer;
    const int status = adminRequest("POST", QStringLiteral("config"), QJsonDocument(patch).toJson(), &answer);
    if (status != 200 && errorMessage)
        *errorMessage = QString::fromUtf8(answer).trimmed();
    return status == 200;
}

QJsonObject UpdateServerProcess::config()
{
    QByteArray answer;
    adminRequest("GET", QStringLiteral("config"), {}, &answer);
    return QJsonDocument::fromJson(answer).object();
}

bool UpdateServerProcess::reset()
{
    return adminRequest("POST", QStringLiteral("reset"), {}, nullptr) == 200;
}

QJsonArray UpdateServerProcess::requestLog(quint64 sinceSequence)
{
    QByteArray answer;
    adminRequest("GET", QStringLiteral("log?since=%1").arg(sinceSequence), {}, &answer);
    return QJsonDocument::fromJson(answer).array();
}

bool UpdateServerProcess::clearRequests()
{
    return adminRequest("DELETE", QStringLiteral("log"), {}, nullptr) == 200;
}

QByteArray UpdateServerProcess::package()
{
    QByteArray answer;
    return adminRequest("GET", QStringLiteral("package"), {}, &answer) == 200 ? answer : QByteArray();
}

} // namespace Simulators
} // namespace Gv
