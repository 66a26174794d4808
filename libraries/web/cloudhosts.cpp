/*
 * Works out the base address of each cloud host afresh at every call: an environment variable
 * comes first, then the marker file, then the built-in address. Override values pass through
 * baseFromOverride, and an empty result means refused, never a fall back to a built-in host. The
 * only state kept between calls is the once flags, which limit the log lines and not the lookups.
 * Callers must take an empty base as "send nothing".
 */
#include "cloudhosts.h"

#include "logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <mutex>

namespace Quelto {
namespace Web {

using Logging::CLogger;

namespace {

const char ProductionWebBase[] = "https://web.queltocloud.com/";
const char ProductionServiceBase[] = "https://storage.queltocloud.com/queltoservice/";
const char TestWebBase[] = "https://uat.queltocloud.com/";
const char TestServiceBase[] = "https://uat.queltocloud.com/queltoservice/";
const char WebPath[] = "/";
const char ServicePath[] = "/queltoservice/";
const char Category[] = "QueltoWeb";

QString applicationFolder()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

// Each override is worth one line in the log per run, not one per request builder.
void logOnce(std::once_flag &flag, CLogger::LogLevel level, const QString &message)
{
    // The flag belongs to the caller, so messages that share one flag compete: only the first of
    // them in a run is logged.
    std::call_once(flag, [&] { CLogger::logMessage(level, QLatin1String(Category), message); });
}

// Callers come here only when the variable is set. Set but blank is therefore a refusal with an
// empty base, not the same as unset.
QString overriddenBase(const char *variable, const QString &defaultPath, std::once_flag &flag)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    const QString base = CloudHosts::baseFromOverride(value, defaultPath);
    if (base.isEmpty()) {
        logOnce(flag, CLogger::LogLevelError,
                QStringLiteral("%1 refused: the cloud host override must be an https address. Nothing is sent.")
                    .arg(QLatin1String(variable)));
    } else {
        logOnce(flag, CLogger::LogLevelWarning,
                QStringLiteral("Cloud host taken from %1: %2").arg(QLatin1String(variable), base));
    }
    return base;
}

} // namespace

QString CloudHosts::baseFromOverride(const QString &value, const QString &defaultPath)
{
    QString text = value.trimmed();
    if (text.isEmpty())
        return QString();
    // Must come before parsing: QUrl would read "localhost:8443" as the scheme "localhost"
    // followed by a path.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || url.hasQuery()
        || url.hasFragment() || !url.userInfo().isEmpty())
        return QString();
    QString path = url.path();
    if (path.isEmpty() || path == QLatin1String("/"))
        path = defaultPath;
    // Keeps the promise that a base ends with a slash: "/api" becomes "/api/".
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    QUrl base = url;
    base.setPath(path);
    return base.toString(QUrl::FullyEncoded);
}

QList<QSslCertificate> CloudHosts::testAuthorities()
{
    // One flag for all three outcomes below: if the setting changes during a run, the later
    // outcome still takes effect but is not logged.
    static std::once_flag logged;
    const QString file = qEnvironmentVariable(AuthorityFileVariable);
    if (file.isEmpty())
        return {};
    if (!qEnvironmentVariableIsSet(WebUrlVariable)) {
        logOnce(logged, CLogger::LogLevelWarning,
                QStringLiteral("%1 ignored: it applies only with %2.")
                    .arg(QLatin1String(AuthorityFileVariable), QLatin1String(WebUrlVariable)));
        return {};
    }
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(file, QSsl::Pem);
    if (authorities.isEmpty()) {
        logOnce(logged, CLogger::LogLevelError,
                QStringLiteral("No certificate in %1 %2").arg(QLatin1String(AuthorityFileVariable), file));
        return {};
    }
    logOnce(logged, CLogger::LogLevelWarning,
            QStringLiteral("The cloud's requests also trust the certificate authority of %1 (%2)")
                .arg(file, QLatin1String(AuthorityFileVariable)));
    return authorities;
}

// Looks at the disk on each call and tests existence alone; the content of the marker is not read.
bool CloudHosts::testHostSelected()
{
    return QFileInfo::exists(QDir(applicationFolder()).filePath(QStringLiteral("UAT")));
}

// Both base functions ask through here, so they share one log line about the marker.
bool CloudHosts::testHostSelectedLogged()
{
    static std::once_flag markerLogged;
    if (!testHostSelected())
        return false;
    logOnce(markerLogged, CLogger::LogLevelWarning,
            QStringLiteral("The marker file UAT selects the test hosts of the cloud service."));
    return true;
}

QString CloudHosts::webBaseUrl()
{
    static std::once_flag overrideLogged;
    if (qEnvironmentVariableIsSet(WebUrlVariable))
        return overriddenBase(WebUrlVariable, QLatin1String(WebPath), overrideLogged);
    return QLatin1String(testHostSelectedLogged() ? TestWebBase : ProductionWebBase);
}

QString CloudHosts::serviceBaseUrl()
{
    static std::once_flag overrideLogged;
    static std::once_flag followLogged;
    if (qEnvironmentVariableIsSet(StorageUrlVariable))
        return overriddenBase(StorageUrlVariable, QLatin1String(ServicePath), overrideLogged);
    if (qEnvironmentVariableIsSet(WebUrlVariable)) {
        // Only the web host is overridden: its host serves the storage routes too, so that a test never
        // reaches the built-in storage host (the first clock query of a login goes there).
        const QUrl web(CloudHosts::baseFromOverride(qEnvironmentVariable(WebUrlVariable), QLatin1String(WebPath)));
        // A refused web override ends here. overriddenBase refuses the same value again, which
        // logs the reason and returns the empty base.
        if (!web.isValid() || web.isEmpty())
            return overriddenBase(WebUrlVariable, QLatin1String(ServicePath), followLogged);
        QUrl base = web;
        base.setPath(QLatin1String(ServicePath));
        return base.toString(QUrl::FullyEncoded);
    }
    return QLatin1String(testHostSelectedLogged() ? TestServiceBase : ProductionServiceBase);
}

} // namespace Web
} // namespace Quelto
