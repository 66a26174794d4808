/*
 * Starts a simulator that serves HTTPS, learns its port and CA path from its start-up lines, and
 * then talks to its admin routes. The port and path are the shared state: startHttps() fills them,
 * stop() clears them, and the requests build their URL and TLS configuration from them. The CA
 * file is read again for each request.
 */
#include "httpssimulatorprocess.h"

#include "simulatoradmin.h"
#include "simulatorhost.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace Gv {
namespace Simulators {

HttpsSimulatorProcess::HttpsSimulatorProcess(const QString &program)
    : SimulatorChild(program)
{ }

bool HttpsSimulatorProcess::startHttps(const QStringList &arguments, int timeoutMs,
                                       const std::function<void(const QString &)> &onLine, QString *errorMessage)
{
    // The base start() calls only the base stop(), which knows nothing of the port and CA path, so
    // both are cleared here first.
    stop();
    const QRegularExpression ca(QStringLiteral("^CA certificate (.+)$"));
    // Returning true ends start(); "ready" does so even if the port or CA line has not been seen,
    // hence the checks afterwards.
    const auto readLine = [&](const QString &line) {
        if (line == QLatin1String("ready"))
            return true;
        const QRegularExpressionMatch match = ca.match(line);
        if (match.hasMatch())
            m_caPath = match.captured(1);
        else
            onLine(line);
        return false;
    };
    if (start(arguments, timeoutMs, readLine, errorMessage) && m_port != 0 && !m_caPath.isEmpty())
        return true;
    // A child still running here did say "ready" but left out its port or CA. If start() itself
    // failed, it has stopped the child and its own message stays.
    if (isRunning() && errorMessage)
        *errorMessage = QStringLiteral("incomplete start-up lines");
    stop();
    return false;
}

void HttpsSimulatorProcess::stop(int timeoutMs)
{
    SimulatorChild::stop(timeoutMs);
    m_port = 0;
    m_caPath.clear();
}

QByteArray HttpsSimulatorProcess::caCertificatePem() const
{
    QFile file(m_caPath);
    // An unreadable file gives an empty array, which adds no CA to the configuration.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSslConfiguration HttpsSimulatorProcess::sslConfiguration() const
{
    return SimulatorHost::sslConfigurationTrusting(caCertificatePem());
}

void HttpsSimulatorProcess::trustCertificateAuthority() const
{
    QSslConfiguration::setDefaultConfiguration(sslConfiguration());
}

int HttpsSimulatorProcess::adminRequest(const QByteArray &method, const QString &path, const QByteArray &body,
                                        QByteArray *reply, int timeoutMs)
{
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/_sim/%2").arg(m_port).arg(path));
    return SimulatorAdmin::httpsRequest(url, sslConfiguration(), method, body,
                                        path == QLatin1String("config") ? QByteArrayLiteral("application/json")
                                                                        : QByteArrayLiteral("application/octet-stream"),
                                        reply, timeoutMs);
}

QJsonDocument HttpsSimulatorProcess::adminGet(const QString &path)
{
    QByteArray answer;
    adminRequest("GET", path, {}, &answer);
    // A body that is empty or not JSON gives a null document, from which config() makes an empty
    // object; the status is not looked at.
    return QJsonDocument::fromJson(answer);
}

bool HttpsSimulatorProcess::setConfig(const QJsonObject &patch, QString *errorMessage)
{
    QByteArray answer;
    const int status = adminRequest("POST", QStringLiteral("config"), QJsonDocument(patch).toJson(), &answer);
    if (status != 200 && errorMessage)
        *errorMessage = QString::fromUtf8(answer).trimmed();
    return status == 200;
}

QJsonObject HttpsSimulatorProcess::config()
{
    return adminGet(QStringLiteral("config")).object();
}

bool HttpsSimulatorProcess::reset()
{
    return adminRequest("POST", QStringLiteral("reset"), {}, nullptr) == 200;
}

bool HttpsSimulatorProcess::clearRequests()
{
    return adminRequest("DELETE", QStringLiteral("log"), {}, nullptr) == 200;
}

} // namespace Simulators
} // namespace Gv
