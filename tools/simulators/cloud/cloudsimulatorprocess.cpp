#include "cloudsimulatorprocess.h"

#include "cloudsimulator.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace Gv {
namespace Simulators {

CloudSimulatorProcess::CloudSimulatorProcess(const QString &program)
    : m_program(program.isEmpty() ? defaultProgram() : program)
{ }

CloudSimulatorProcess::~CloudSimulatorProcess()
{
    stop();
}

QString CloudSimulatorProcess::defaultProgram()
{
    const QString fromEnvironment = QString::fromLocal8Bit(qgetenv("GV_CLOUD_SIM"));
    return fromEnvironment.isEmpty() ? QStringLiteral(GV_CLOUD_SIM_PROGRAM) : fromEnvironment;
}

bool CloudSimulatorProcess::start(const QStringList &arguments, int timeoutMs, QString *errorMessage)
{
    stop();
    auto fail = [&](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        stop();
        return false;
    };
    m_process.setProgram(m_program);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs))
        return fail(QStringLiteral("cannot start %1: %2").arg(m_program, m_process.errorString()));

    const QRegularExpression listening(QStringLiteral("^listening on https://127\\.0\\.0\\.1:(\\d+)/$"));
    const QRegularExpression storage(QStringLiteral("^storage base (\\S+)$"));
    const QRegularExpression plain(QStringLiteral("^media over plain http on http://127\\.0\\.0\\.1:(\\d+)/$"));
    const QRegularExpression ca(QStringLiteral("^CA certificate (.+)$"));
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            QRegularExpressionMatch match;
            if ((match = listening.match(line)).hasMatch())
                m_port = quint16(match.captured(1).toUInt());
            else if ((match = storage.match(line)).hasMatch())
                m_storageBase = match.captured(1);
            else if ((match = plain.match(line)).hasMatch())
                m_plainPort = quint16(match.captured(1).toUInt());
            else if ((match = ca.match(line)).hasMatch())
                m_caPath = match.captured(1);
            else if (line == QLatin1String("ready"))
                return m_port != 0 && !m_caPath.isEmpty() ? forwardOutput()
                                                          : fail(QStringLiteral("incomplete start-up lines"));
        }
    }
    return fail(QStringLiteral("%1 did not report ready").arg(m_program));
}

bool CloudSimulatorProcess::forwardOutput()
{
    // The request lines of --verbose go on to this process's output, so the pipe never fills up.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
        const QByteArray output = m_process.readAllStandardOutput();
        std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
        std::fflush(stdout);
    });
    const QByteArray pending = m_process.readAllStandardOutput();
    std::fwrite(pending.constData(), 1, size_t(pending.size()), stdout);
    return true;
}

void CloudSimulatorProcess::stop(int timeoutMs)
{
    QObject::disconnect(&m_process, &QProcess::readyReadStandardOutput, nullptr, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(timeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(timeoutMs);
        }
    }
    m_port = 0;
    m_plainPort = 0;
    m_storageBase.clear();
    m_caPath.clear();
}

bool CloudSimulatorProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

qint64 CloudSimulatorProcess::processId() const
{
    return m_process.processId();
}

QString CloudSimulatorProcess::webBaseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_port);
}

QByteArray CloudSimulatorProcess::caCertificatePem() const
{
    QFile file(m_caPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(webBaseUrl() + QStringLiteral("_sim/") + path));
    request.setSslConfiguration(sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      path == QLatin1String("config") ? QByteArrayLiteral("application/json")
                                                      : QByteArrayLiteral("application/octet-stream"));
    QNetworkReply *networkReply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(networkReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!networkReply->isFinished())
        loop.exec();
    const int status =
        networkReply->isFinished() ? networkReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    if (reply)
        *reply = networkReply->readAll();
    networkReply->abort();
    delete networkReply;
    return status;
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
