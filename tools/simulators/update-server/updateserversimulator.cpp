#include "updateserversimulator.h"

namespace Gv {
namespace Simulators {

const char *const UpdateServerSimulator::UrlVariable = "GV_UPDATE_URL";

UpdateServerSimulator::UpdateServerSimulator(QObject *parent)
    : QObject(parent)
{ }

UpdateServerSimulator::~UpdateServerSimulator()
{
    stop();
}

bool UpdateServerSimulator::start(const Options &options, QString *errorMessage)
{
    stop();
    QString error;
    auto fail = [&](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        stop();
        return false;
    };
    if (!m_host.prepare(QString(), QStringLiteral("gv-update-server-sim"), options.caOutPath, &error))
        return fail(error);
    m_service = std::make_unique<UpdateServerService>();
    m_service->setCaCertificatePem(m_host.caCertificatePem());
    if (!options.config.isEmpty() && !m_service->applyConfig(options.config, &error))
        return fail(QStringLiteral("configuration: %1").arg(error));
    UpdateServerService *service = m_service.get();
    if (!m_host.listen([service](HttpRequest &request) { return service->handle(request); }, options.port, -1,
                       &error))
        return fail(error);
    m_service->setRequestObserver([this](const UpdateRequestRecord &record) {
        const quint64 sequence = record.sequence;
        const QString route = record.route;
        const int status = record.status;
        QMetaObject::invokeMethod(
            this, [this, sequence, route, status] { emit requestHandled(sequence, route, status); },
            Qt::QueuedConnection);
    });
    return true;
}

void UpdateServerSimulator::stop()
{
    if (m_service)
        m_service->setRequestObserver(nullptr);
    m_host.stopServing();
    m_service.reset();
    m_host.stop();
}

QString UpdateServerSimulator::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

QProcessEnvironment UpdateServerSimulator::hostOverrideEnvironment() const
{
    return hostOverrideEnvironment(baseUrl());
}

QProcessEnvironment UpdateServerSimulator::hostOverrideEnvironment(const QString &baseUrl)
{
    QProcessEnvironment environment;
    environment.insert(QLatin1String(UrlVariable), baseUrl);
    return environment;
}

void UpdateServerSimulator::applyHostOverride() const
{
    qputenv(UrlVariable, baseUrl().toUtf8());
}

bool UpdateServerSimulator::setConfig(const QJsonObject &patch, QString *errorMessage)
{
    QString error;
    const bool ok = m_service && m_service->applyConfig(patch, &error);
    if (errorMessage)
        *errorMessage = m_service ? error : QStringLiteral("not running");
    return ok;
}

QJsonObject UpdateServerSimulator::config() const
{
    return m_service ? m_service->configJson() : QJsonObject();
}

QString UpdateServerSimulator::userName() const
{
    return config().value(QStringLiteral("userName")).toString();
}

QString UpdateServerSimulator::password() const
{
    return config().value(QStringLiteral("password")).toString();
}

void UpdateServerSimulator::reset()
{
    if (m_service)
        m_service->reset();
}

QList<UpdateRequestRecord> UpdateServerSimulator::requests(quint64 sinceSequence) const
{
    return m_service ? m_service->requests(sinceSequence) : QList<UpdateRequestRecord>();
}

QList<UpdateRequestRecord> UpdateServerSimulator::requestsFor(const QString &route) const
{
    QList<UpdateRequestRecord> out;
    for (const UpdateRequestRecord &record : requests()) {
        if (record.route == route)
            out.append(record);
    }
    return out;
}

QJsonArray UpdateServerSimulator::requestLog() const
{
    QJsonArray out;
    for (const UpdateRequestRecord &record : requests())
        out.append(record.toJson());
    return out;
}

void UpdateServerSimulator::clearRequests()
{
    if (m_service)
        m_service->clearRequests();
}

QByteArray UpdateServerSimulator::package() const
{
    return m_service ? m_service->package() : QByteArray();
}

QString UpdateServerSimulator::packageSha256() const
{
    return m_service ? m_service->packageSha256() : QString();
}

QByteArray UpdateServerSimulator::versionFile() const
{
    return m_service ? m_service->versionFile() : QByteArray();
}

} // namespace Simulators
} // namespace Gv
