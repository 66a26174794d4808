#include "softwareupdaterconfiguration.h"

#include <QSettings>

const char *const SoftwareUpdaterConfiguration::UrlVariable = "GV_UPDATE_URL";
const char *const SoftwareUpdaterConfiguration::ConfigFileVariable = "GV_UPDATE_CONFIG";

namespace {

const QString OrganizationName = QStringLiteral("Quelto");
const QString ApplicationName = QStringLiteral("Gullyvane");
const QString GroupName = QStringLiteral("Update");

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
    if (!baseUrl.userInfo().isEmpty() || baseUrl.hasQuery() || baseUrl.hasFragment())
        return QStringLiteral("the update server URL carries credentials, a query or a fragment");
    if (userName.isEmpty() || password.isEmpty())
        return QStringLiteral("no credentials for the update server are configured");
    if (applicationVersion.isNull())
        return QStringLiteral("the program's version is unknown");
    return QString();
}

bool SoftwareUpdaterConfiguration::isEnabled() const
{
    return disabledReason().isEmpty();
}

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
        QSettings settings(file, QSettings::IniFormat);
        configuration = fromSettings(settings, applicationVersion);
    } else {
        // System scope only: a user's own settings cannot send the program's credentials elsewhere.
        QSettings settings(QSettings::NativeFormat, QSettings::SystemScope, OrganizationName, ApplicationName);
        configuration = fromSettings(settings, applicationVersion);
    }
    const QString url = environment.value(QLatin1String(UrlVariable));
    if (!url.isEmpty())
        configuration.baseUrl = baseUrlFromText(url);
    return configuration;
}
