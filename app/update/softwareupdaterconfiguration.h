#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

class QSettings;

// Where the software updater looks for updates and how it logs in. Deployment configuration: nothing of
// it is built in, and without it the updater is off.
//
// The deployment puts it into the system-wide settings of the program (on Debian
// /etc/xdg/Quelto/Gullyvane.conf), group "Update", keys "BaseUrl" (an https URL), "UserName" and
// "Password". GV_UPDATE_CONFIG names another file of that form instead; GV_UPDATE_URL replaces the base
// URL alone (tests point it at a simulator), and with it GV_UPDATE_CA_FILE may name the PEM file of
// that server's certificate authority, which the updater's own requests then trust (nothing else does).
struct SoftwareUpdaterConfiguration
{
    static const char *const UrlVariable; // GV_UPDATE_URL
    static const char *const ConfigFileVariable; // GV_UPDATE_CONFIG
    static const char *const AuthorityFileVariable; // GV_UPDATE_CA_FILE

    QUrl baseUrl; // https, no trailing slash
    QString userName;
    QString password;
    // The running program's version, which an update must exceed.
    QVersionNumber applicationVersion;
    // Where packages are saved; empty: the user's download folder.
    QString downloadFolder;
    // Authorities trusted beside the system's, on the updater's requests only (a test server's).
    QList<QSslCertificate> extraAuthorities;

    // On only with an https base URL that names a host (and carries no credentials, query or fragment),
    // both credentials and the program's version.
    bool isEnabled() const;
    // Why it is off, for the log; empty when on.
    QString disabledReason() const;

    // Group "Update" of settings; the base URL loses a trailing slash.
    static SoftwareUpdaterConfiguration fromSettings(QSettings &settings, const QVersionNumber &applicationVersion);
    // The deployment's configuration, with the environment variables applied; each override is logged.
    static SoftwareUpdaterConfiguration fromDeployment(
        const QVersionNumber &applicationVersion,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
};
