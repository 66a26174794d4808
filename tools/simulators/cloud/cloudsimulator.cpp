#include "cloudsimulator.h"

#include <QFile>

namespace Gv {
namespace Simulators {

const char *const CloudSimulator::WebUrlVariable = "GV_CLOUD_WEB_URL";
const char *const CloudSimulator::StorageUrlVariable = "GV_CLOUD_STORAGE_URL";

CloudSimulator::CloudSimulator(QObject *parent)
    : QObject(parent)
{ }

CloudSimulator::~CloudSimulator()
{
    stop();
}

bool CloudSimulator::start(const Options &options, QString *errorMessage)
{
    stop();
    QString error;
    auto fail = [&](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        stop();
        return false;
    };

    if (!m_host.prepare(options.dataDir, QStringLiteral("gv-cloud-sim"), options.caOutPath, &error))
        return fail(error);
    m_service = std::make_unique<CloudService>(m_host.dataDir());
    m_service->setCaCertificatePem(m_host.caCertificatePem());
    if (!options.config.isEmpty() && !m_service->applyConfig(options.config, &error))
        return fail(QStringLiteral("configuration: %1").arg(error));

    CloudService *service = m_service.get();
    if (!m_host.listen([service](HttpRequest &request) { return service->handle(request); }, options.port,
                       options.plainPort, &error))
        return fail(error);

    m_service->setEndpoints({m_host.tlsPort(), m_host.plainPort()});
    m_service->setRequestObserver([this](const RequestRecord &record) {
        const quint64 sequence = record.sequence;
        const QString route = record.route;
        const int status = record.status;
        QMetaObject::invokeMethod(
            this, [this, sequence, route, status] { emit requestHandled(sequence, route, status); },
            Qt::QueuedConnection);
    });
    return true;
}

void CloudSimulator::stop()
{
    if (m_service)
        m_service->setRequestObserver(nullptr);
    m_host.stopServing();
    m_service.reset();
    m_host.stop();
}

QString CloudSimulator::webBaseUrl() const
{
    return m_service ? m_service->webBaseUrl() : QString();
}

QString CloudSimulator::storageBaseUrl() const
{
    return m_service ? m_service->storageBaseUrl() : QString();
}

QString CloudSimulator::plainBaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_host.plainPort());
}

QList<QSslCertificate> CloudSimulator::caCertificates() const
{
    return m_host.caCertificates();
}

QSslConfiguration CloudSimulator::sslConfiguration() const
{
    return m_host.sslConfiguration();
}

QSslConfiguration CloudSimulator::sslConfigurationTrusting(const QByteArray &pem)
{
    return SimulatorHost::sslConfigurationTrusting(pem);
}

void CloudSimulator::trustCertificateAuthority() const
{
    m_host.trustCertificateAuthority();
}

QProcessEnvironment CloudSimulator::hostOverrideEnvironment() const
{
    return hostOverrideEnvironment(webBaseUrl(), storageBaseUrl());
}

QProcessEnvironment CloudSimulator::hostOverrideEnvironment(const QString &webBaseUrl, const QString &storageBaseUrl)
{
    QProcessEnvironment environment;
    environment.insert(QLatin1String(WebUrlVariable), webBaseUrl);
    environment.insert(QLatin1String(StorageUrlVariable), storageBaseUrl);
    return environment;
}

void CloudSimulator::applyHostOverride() const
{
    qputenv(WebUrlVariable, webBaseUrl().toUtf8());
    qputenv(StorageUrlVariable, storageBaseUrl().toUtf8());
}

bool CloudSimulator::setConfig(const QJsonObject &patch, QString *errorMessage)
{
    QString error;
    const bool ok = m_service && m_service->applyConfig(patch, &error);
    if (errorMessage)
        *errorMessage = m_service ? error : QStringLiteral("not running");
    return ok;
}

QJsonObject CloudSimulator::config() const
{
    return m_service ? m_service->configJson() : QJsonObject();
}

void CloudSimulator::reset()
{
    if (m_service)
        m_service->reset();
}

QList<RequestRecord> CloudSimulator::requests(quint64 sinceSequence) const
{
    return m_service ? m_service->requests(sinceSequence) : QList<RequestRecord>();
}

QList<RequestRecord> CloudSimulator::requestsFor(const QString &route) const
{
    QList<RequestRecord> out;
    for (const RequestRecord &record : requests(quint64(0))) {
        if (record.route == route)
            out.append(record);
    }
    return out;
}

QJsonArray CloudSimulator::requestLog() const
{
    QJsonArray out;
    for (const RequestRecord &record : requests(quint64(0)))
        out.append(record.toJson());
    return out;
}

void CloudSimulator::clearRequests()
{
    if (m_service)
        m_service->clearRequests();
}

bool CloudSimulator::hasObject(const QString &bucket, const QString &key) const
{
    return !objectFilePath(bucket, key).isEmpty();
}

QString CloudSimulator::objectFilePath(const QString &bucket, const QString &key) const
{
    return m_service ? m_service->objectFilePath(bucket, key) : QString();
}

QByteArray CloudSimulator::object(const QString &bucket, const QString &key) const
{
    QFile file(objectFilePath(bucket, key));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool CloudSimulator::putObject(const QString &bucket, const QString &key, const QByteArray &data)
{
    return m_service && m_service->putObject(bucket, key, data);
}

QJsonObject CloudSimulator::state() const
{
    return m_service ? m_service->stateJson() : QJsonObject();
}

} // namespace Simulators
} // namespace Gv
