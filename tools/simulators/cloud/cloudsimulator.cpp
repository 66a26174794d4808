#include "cloudsimulator.h"

#include "cloudserver.h"
#include "testcertificates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace Gv {
namespace Simulators {

const char *const CloudSimulator::WebUrlVariable = "GV_CLOUD_WEB_URL";
const char *const CloudSimulator::StorageUrlVariable = "GV_CLOUD_STORAGE_URL";

namespace {

bool writeFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return false;
    return file.setPermissions(permissions);
}

} // namespace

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

    QString dataDir = options.dataDir;
    if (dataDir.isEmpty()) {
        m_tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/gv-cloud-sim-XXXXXX"));
        if (!m_tempDir->isValid())
            return fail(QStringLiteral("cannot create a temporary folder"));
        dataDir = m_tempDir->path();
    } else if (!QDir().mkpath(dataDir)) {
        return fail(QStringLiteral("cannot create %1").arg(dataDir));
    }

    TestCertificates certificates;
    if (!TestCertificates::generate(&certificates, &error))
        return fail(error);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    m_caPem = certificates.caCertificatePem;
    m_caPath = QDir(dataDir).filePath(QStringLiteral("ca.pem"));
    if (!writeFile(m_caPath, m_caPem, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return fail(QStringLiteral("cannot write %1").arg(m_caPath));
    if (!options.caOutPath.isEmpty()
        && !writeFile(options.caOutPath, m_caPem, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return fail(QStringLiteral("cannot write %1").arg(options.caOutPath));
    const QSslCertificate certificate(certificates.serverCertificatePem, QSsl::Pem);
    const QSslKey key(certificates.serverKeyPem, QSsl::Ec, QSsl::Pem);
    if (certificate.isNull() || key.isNull())
        return fail(QStringLiteral("Qt cannot read the generated certificate or key"));

    m_service = std::make_unique<CloudService>(dataDir);
    m_service->setCaCertificatePem(m_caPem);
    if (!options.config.isEmpty() && !m_service->applyConfig(options.config, &error))
        return fail(QStringLiteral("configuration: %1").arg(error));

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("gv-cloud-sim"));
    m_server = new CloudServer(m_service.get(), certificate, key, QDir(dataDir).filePath(QStringLiteral("spool")));
    m_server->moveToThread(m_thread);
    m_thread->start();
    bool listening = false;
    QMetaObject::invokeMethod(
        m_server,
        [&] {
            listening = m_server->listen(options.port, options.plainPort, &error);
            m_port = m_server->tlsPort();
            m_plainPort = m_server->plainPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening)
        return fail(error);

    m_service->setEndpoints({m_port, m_plainPort});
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
    if (m_server) {
        CloudServer *server = m_server;
        QMetaObject::invokeMethod(
            server, [server] { delete server; }, Qt::BlockingQueuedConnection);
        m_server = nullptr;
    }
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_service.reset();
    m_tempDir.reset();
    m_port = 0;
    m_plainPort = 0;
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
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_plainPort);
}

QList<QSslCertificate> CloudSimulator::caCertificates() const
{
    return QSslCertificate::fromData(m_caPem, QSsl::Pem);
}

QSslConfiguration CloudSimulator::sslConfiguration() const
{
    return sslConfigurationTrusting(m_caPem);
}

QSslConfiguration CloudSimulator::sslConfigurationTrusting(const QByteArray &pem)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
    return configuration;
}

void CloudSimulator::trustCertificateAuthority() const
{
    QSslConfiguration::setDefaultConfiguration(sslConfiguration());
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
