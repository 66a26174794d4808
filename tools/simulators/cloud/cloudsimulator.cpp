/*
 * Runs the cloud service inside a simulator host and gives tests direct access to it. start() has
 * to succeed first, as it creates the service and tells it the ports. Most other calls pass
 * straight to that service; while there is none, base URLs, paths and state come back empty and
 * storing an object returns false. Two environment variables carry the base URLs to the program
 * under test.
 */
#include "cloudsimulator.h"

#include <QFile>

namespace Gv {
namespace Simulators {

const char *const CloudSimulator::WebUrlVariable = "GV_CLOUD_WEB_URL";
const char *const CloudSimulator::StorageUrlVariable = "GV_CLOUD_STORAGE_URL";

CloudSimulator::CloudSimulator(QObject *parent)
    : HostedSimulator(parent)
{ }

bool CloudSimulator::start(const Options &options, QString *errorMessage)
{
    Setup setup;
    setup.dataDir = options.dataDir;
    setup.tempPrefix = QStringLiteral("gv-cloud-sim");
    setup.caOutPath = options.caOutPath;
    setup.config = options.config;
    setup.port = options.port;
    setup.plainPort = options.plainPort;
    // The factory builds the service on the directory it is handed, not on options.dataDir.
    if (!startService(
            setup, [](const QString &dataDir) { return std::make_unique<CloudService>(dataDir); }, errorMessage))
        return false;
    // Has to follow a successful start: the ports come from the running host, not from the
    // options.
    m_service->setEndpoints({m_host.tlsPort(), m_host.plainPort()});
    return true;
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

QSslConfiguration CloudSimulator::sslConfigurationTrusting(const QByteArray &pem)
{
    return SimulatorHost::sslConfigurationTrusting(pem);
}

QProcessEnvironment CloudSimulator::hostOverrideEnvironment() const
{
    return hostOverrideEnvironment(webBaseUrl(), storageBaseUrl());
}

// Contains just these two variables. Merge it into the system environment before giving it to a
// child process that needs PATH and the like.
QProcessEnvironment CloudSimulator::hostOverrideEnvironment(const QString &webBaseUrl, const QString &storageBaseUrl)
{
    QProcessEnvironment environment;
    environment.insert(QLatin1String(WebUrlVariable), webBaseUrl);
    environment.insert(QLatin1String(StorageUrlVariable), storageBaseUrl);
    return environment;
}

// Changes this process's own environment, so the values outlast this object and pass to child
// processes started later. Call it after start(), or both are set to empty strings.
void CloudSimulator::applyHostOverride() const
{
    qputenv(WebUrlVariable, webBaseUrl().toUtf8());
    qputenv(StorageUrlVariable, storageBaseUrl().toUtf8());
}

bool CloudSimulator::hasObject(const QString &bucket, const QString &key) const
{
    return !objectFilePath(bucket, key).isEmpty();
}

QString CloudSimulator::objectFilePath(const QString &bucket, const QString &key) const
{
    return m_service ? m_service->objectFilePath(bucket, key) : QString();
}

// A missing object and an empty one both give an empty array; hasObject() tells them apart. The
// whole file is read into memory, so for a large object from putObjectOfZeros() use
// objectFilePath() instead.
QByteArray CloudSimulator::object(const QString &bucket, const QString &key) const
{
    QFile file(objectFilePath(bucket, key));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool CloudSimulator::putObject(const QString &bucket, const QString &key, const QByteArray &data)
{
    return m_service && m_service->putObject(bucket, key, data);
}

bool CloudSimulator::putObjectOfZeros(const QString &bucket, const QString &key, qint64 size)
{
    return m_service && m_service->putObjectOfZeros(bucket, key, size);
}

QJsonObject CloudSimulator::state() const
{
    return m_service ? m_service->stateJson() : QJsonObject();
}

} // namespace Simulators
} // namespace Gv
