#include "cloudsimulatorprocess.h"

#include "cloudsimulator.h"
#include "simulatoradmin.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace Gv {
namespace Simulators {

CloudSimulatorProcess::CloudSimulatorProcess(const QString &program)
    : m_child(program.isEmpty() ? defaultProgram() : program)
{ }

CloudSimulatorProcess::~CloudSimulatorProcess()
{
    stop();
}

QString CloudSimulatorProcess::defaultProgram()
{
    return SimulatorChild::programFromEnvironment("GV_CLOUD_SIM", QStringLiteral(GV_CLOUD_SIM_PROGRAM));
}

bool CloudSimulatorProcess::start(const QStringList &arguments, int timeoutMs, QString *errorMessage)
{
    stop();
    const QRegularExpression listening(QStringLiteral("^listening on https://127\\.0\\.0\\.1:(\\d+)/$"));
    const QRegularExpression storage(QStringLiteral("^storage base (\\S+)$"));
    const QRegularExpression plain(QStringLiteral("^media over plain http on http://127\\.0\\.0\\.1:(\\d+)/$"));
    const QRegularExpression ca(QStringLiteral("^CA certificate (.+)$"));
    const auto onLine = [&](const QString &line) {
        QRegularExpressionMatch match;
        if ((match = listening.match(line)).hasMatch())
            m_port = quint16(match.captured(1).toUInt());
        else if ((match = storage.match(line)).hasMatch())
            m_storageBase = match.captured(1);
        else if ((match = plain.match(line)).hasMatch())
            m_plainPort = quint16(match.captured(1).toUInt());
        else if ((match = ca.match(line)).hasMatch())
            m_caPath = match.captured(1);
        return line == QLatin1String("ready");
    };
    if (!m_child.start(arguments, timeoutMs, onLine, errorMessage)) {
        stop();
        return false;
    }
    if (m_port == 0 || m_caPath.isEmpty()) {
        if (errorMessage)
            *errorMessage = QStringLiteral("incomplete start-up lines");
        stop();
        return false;
    }
    return true;
}

void CloudSimulatorProcess::stop(int timeoutMs)
{
    m_child.stop(timeoutMs);
    m_port = 0;
    m_plainPort = 0;
    m_storageBase.clear();
    m_caPath.clear();
}

bool CloudSimulatorProcess::isRunning() const
{
    return m_child.isRunning();
}

qint64 CloudSimulatorProcess::processId() const
{
    return m_child.processId();
}

QString CloudSimulatorProcess::webBaseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_port);
}

QByteArray CloudSimulatorProcess::caCertificatePem() const
{
    return SimulatorAdmin::readCaFile(m_caPath);
}

QSslConfiguration CloudSimulatorProcess::sslConfiguration() const
{
    return CloudSimulator::sslConfigurationTrusting(caCertificatePem());
}

void CloudSimulatorProcess::trustCertificateAuthority() const
{
    QSslConfiguration::setDefaultConfiguration(sslConfiguration());
}

QProcessEnvironment CloudSimulatorProcess::hostOverrideEnvironment() const
{
    return CloudSimulator::hostOverrideEnvironment(webBaseUrl(), m_storageBase);
}

int CloudSimulatorProcess::adminRequest(const QByteArray &method, const QString &path, const QByteArray &body,
                                        QByteArray *reply, int timeoutMs)
{
    return SimulatorAdmin::httpsRequest(QUrl(webBaseUrl() + QStringLiteral("_sim/") + path), sslConfiguration(), method,
                                        body,
                                        path == QLatin1String("config") ? QByteArrayLiteral("application/json")
                                                                        : QByteArrayLiteral("application/octet-stream"),
                                        reply, timeoutMs);
}

bool CloudSimulatorProcess::setConfig(const QJsonObject &patch, QString *errorMessage)
{
    QByteArray answer;
    const int status = adminRequest("POST", QStringLiteral("config"), QJsonDocument(patch).toJson(), &answer);
    if (status != 200 && errorMessage)
        *errorMessage = QString::fromUtf8(answer).trimmed();
    return status == 200;
}

QJsonObject CloudSimulatorProcess::config()
{
    QByteArray answer;
    adminRequest("GET", QStringLiteral("config"), {}, &answer);
    return QJsonDocument::fromJson(answer).object();
}

bool CloudSimulatorProcess::reset()
{
    return adminRequest("POST", QStringLiteral("reset"), {}, nullptr) == 200;
}

QJsonArray CloudSimulatorProcess::requestLog(quint64 sinceSequence, const QString &route)
{
    QByteArray answer;
    QString path = QStringLiteral("log?since=%1").arg(sinceSequence);
    if (!route.isEmpty())
        path += QStringLiteral("&route=") + route;
    adminRequest("GET", path, {}, &answer);
    return QJsonDocument::fromJson(answer).array();
}

bool CloudSimulatorProcess::clearRequests()
{
    return adminRequest("DELETE", QStringLiteral("log"), {}, nullptr) == 200;
}

QJsonObject CloudSimulatorProcess::state()
{
    QByteArray answer;
    adminRequest("GET", QStringLiteral("state"), {}, &answer);
    return QJsonDocument::fromJson(answer).object();
}

QByteArray CloudSimulatorProcess::object(const QString &bucket, const QString &key, bool *found)
{
    QByteArray answer;
    const int status = adminRequest("GET",
                                    QStringLiteral("objects/%1/%2")
                                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(bucket)),
                                             QString::fromLatin1(QUrl::toPercentEncoding(key, "/"))),
                                    {}, &answer);
    if (found)
        *found = status == 200;
    return status == 200 ? answer : QByteArray();
}

bool CloudSimulatorProcess::putObject(const QString &bucket, const QString &key, const QByteArray &data)
{
    return adminRequest("PUT",
                        QStringLiteral("objects/%1/%2")
                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(bucket)),
                                 QString::fromLatin1(QUrl::toPercentEncoding(key, "/"))),
                        data, nullptr)
        == 200;
}

} // namespace Simulators
} // namespace Gv
