/*
 * Passes the options to the hosting base class, which runs an UpdateServerService, and turns the
 * port into a base URL handed over through one environment variable. Credentials come from the
 * current config, package data from the service.
 */
#include "updateserversimulator.h"

namespace Gv {
namespace Simulators {

const char *const UpdateServerSimulator::UrlVariable = "GV_UPDATE_URL";

UpdateServerSimulator::UpdateServerSimulator(QObject *parent)
    : HostedSimulator(parent)
{ }

bool UpdateServerSimulator::start(const Options &options, QString *errorMessage)
{
    Setup setup;
    setup.tempPrefix = QStringLiteral("gv-update-server-sim");
    setup.caOutPath = options.caOutPath;
    setup.config = options.config;
    setup.port = options.port;
    return startService(
        setup, [](const QString &) { return std::make_unique<UpdateServerService>(); }, errorMessage);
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
    // Starts empty rather than from the system environment, so a caller must merge it before
    // giving it to a QProcess, or the child loses PATH and the rest.
    QProcessEnvironment environment;
    environment.insert(QLatin1String(UrlVariable), baseUrl);
    return environment;
}

void UpdateServerSimulator::applyHostOverride() const
{
    // Changes this process's own environment, which child processes started later inherit by
    // default.
    qputenv(UrlVariable, baseUrl().toUtf8());
}

QString UpdateServerSimulator::userName() const
{
    // A missing or non-string value gives an empty string.
    return config().value(QStringLiteral("userName")).toString();
}

QString UpdateServerSimulator::password() const
{
    return config().value(QStringLiteral("password")).toString();
}

QByteArray UpdateServerSimulator::package() const
{
    // Empty while no service exists.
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
