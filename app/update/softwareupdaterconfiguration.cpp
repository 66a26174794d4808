/*
 * Builds the updater's configuration and decides whether it can be used. fromDeployment() picks
 * one settings source, reads it through fromSettings(), and then applies the overrides of the
 * process environment. Nothing is rejected while reading: missing or malformed values are kept as
 * they come, and disabledReason() judges the finished object, with isEnabled() as its yes-or-no
 * form.
 */
#include "softwareupdaterconfiguration.h"

#include "logger.h"

#include <QSettings>

#include <mutex>

const char *const SoftwareUpdaterConfiguration::UrlVariable = "GV_UPDATE_URL";
const char *const SoftwareUpdaterConfiguration::ConfigFileVariable = "GV_UPDATE_CONFIG";
const char *const SoftwareUpdaterConfiguration::AuthorityFileVariable = "GV_UPDATE_CA_FILE";

namespace {

const QString OrganizationName = QStringLiteral("Quelto");
const QString ApplicationName = QStringLiteral("Gullyvane");
const QString GroupName = QStringLiteral("Update");
const QString LogCategory = QStringLiteral("GullyvaneApplication");

// Each override is worth one line per run, however often the configuration is read.
void logOverride(std::once_flag &flag, Quelto::Logging::CLogger::LogLevel level, const QString &text)
{
    // The flag alone decides, not the text: a later call with the same flag is silent even if its
    // message differs.
    std::call_once(flag, [&] { Quelto::Logging::CLogger::logMessage(level, LogCategory, text, {}); });
}

QUrl baseUrlFromText(const QString &text)
{
    QString trimmed = text.trimmed();
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return QUrl(trimmed, QUrl::StrictMode);
}

} // namespace

QString SoftwareUpdaterConfiguration::disabledReason() const
{
    if (baseUrl.isEmpty())
        return QStringLiteral("no update server is configured");
    if (!baseUrl.isValid() || baseUrl.scheme() != QLatin1String("https") || baseUrl.host().isEmpty())
        return QStringLiteral("the update server is not an https URL with a host");
    // Request paths are appended to this URL, so a query or fragment would be carried along on
    // every request; the credentials have their own fields.
    if (!baseUrl.userInfo().isEmpty() || baseUrl.hasQuery() || baseUrl.hasFragment())
        return QStringLiteral("the update server URL carries credentials, a query or a fragment");
    if (userName.isEmpty() || password.isEmpty())
        return QStringLiteral("no credentials for the update server are configured");
    // A null version compares lower than any version offered, so every offer would look like an
    // update.
    if (applicationVersion.isNull())
        return QStringLiteral("the program's version is unknown");
    return QString();
}

bool SoftwareUpdaterConfiguration::isEnabled() const
{
    return disabledReason().isEmpty();
}

// A missing key gives an empty value and no error. The group is closed again, so the caller gets
// the settings object back at the level it had.
SoftwareUpdaterConfiguration SoftwareUpdaterConfiguration::fromSettings(QSettings &settings,
                                                                        const QVersionNumber &applicationVersion)
{
    SoftwareUpdaterConfiguration configuration;
    settings.beginGroup(GroupName);
    configuration.baseUrl = baseUrlFromText(settings.value(QStringLiteral("BaseUrl")).toString());
    configuration.userName = settings.value(QStringLiteral("UserName")).toString();
    configuration.password = settings.value(QStringLiteral("Password")).toString();
    settings.endGroup();
    configuration.applicationVersion = applicationVersion;
    return configuration;
}

SoftwareUpdaterConfiguration SoftwareUpdaterConfiguration::fromDeployment(const QVersionNumber &applicationVersion,
                                                                          const QProcessEnvironment &environment)
{
    const QString file = environment.value(QLatin1String(ConfigFileVariable));
    SoftwareUpdaterConfiguration configuration;
    if (!file.isEmpty()) {
        // The named file replaces the system settings entirely; a key it lacks is not looked up
        // there.
        QSettings settings(file, QSettings::IniFormat);
        configuration = fromSettings(settings, applicationVersion);
    } else {
        // System scope only: a user's own settings cannot send the program's credentials elsewhere.
        QSettings settings(QSettings::NativeFormat, QSettings::SystemScope, OrganizationName, ApplicationName);
        configuration = fromSettings(settings, applicationVersion);
    }
    using Quelto::Logging::CLogger;
    // One flag for each kind of override, shared by all calls in the process. The three authority
    // messages share a single flag, so only the first outcome is logged.
    static std::once_flag configLogged;
    static std::once_flag urlLogged;
    static std::once_flag authorityLogged;
    if (!file.isEmpty())
        logOverride(configLogged, CLogger::LogLevelWarning,
                    QStringLiteral("Update server configuration taken from %1: %2").arg(QLatin1String(ConfigFileVariable), file));
    const QString url = environment.value(QLatin1String(UrlVariable));
    if (!url.isEmpty()) {
        // Goes through the same trimming as the BaseUrl setting, and disabledReason() applies the
        // same tests to it.
        configuration.baseUrl = baseUrlFromText(url);
        logOverride(urlLogged, CLogger::LogLevelWarning,
                    QStringLiteral("Update server taken from %1: %2")
                        .arg(QLatin1String(UrlVariable), configuration.baseUrl.toString(QUrl::RemoveUserInfo)));
    }
    // A test server's authority, for the server the override names and for nothing else.
    const QString authorityFile = environment.value(QLatin1String(AuthorityFileVariable));
    if (authorityFile.isEmpty())
        return configuration;
    // Without the URL override the file is not even read, and the configured server is checked
    // against the usual authorities alone.
    if (url.isEmpty()) {
        logOverride(authorityLogged, CLogger::LogLevelWarning, QStringLiteral("%1 ignored: it applies only with %2.")
                                                  .arg(QLatin1String(AuthorityFileVariable), QLatin1String(UrlVariable)));
        return configuration;
    }
    // A missing file or one without a PEM certificate gives an empty list; that is logged as an
    // error, but the configuration is still returned, with no extra authorities.
    configuration.extraAuthorities = QSslCertificate::fromPath(authorityFile, QSsl::Pem);
    if (configuration.extraAuthorities.isEmpty()) {
        logOverride(authorityLogged, CLogger::LogLevelError,
                    QStringLiteral("No certificate in %1 %2").arg(QLatin1String(AuthorityFileVariable), authorityFile));
    } else {
        logOverride(authorityLogged, CLogger::LogLevelWarning,
                    QStringLiteral("The update server's requests also trust the certificate authority of %1 (%2)")
                        .arg(authorityFile, QLatin1String(AuthorityFileVariable)));
    }
    return configuration;
}
