#pragma once

#include "qzqueltoweb_global.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace Quelto {
namespace Web {

// Where the two hosts of the cloud service are. Each base is an https URL whose path ends with "/".
// A file "UAT" in the program's folder selects the test host. For tests and the simulator,
// GV_CLOUD_WEB_URL and GV_CLOUD_STORAGE_URL replace either choice: an https URL or "host:port";
// without a path the standard one ("/", "/queltoservice/") is used. The storage host follows the web
// host's override when only that one is set. An override that is not https is refused and leaves the
// base empty, so nothing is sent anywhere.
class QZQUELTOWEB_EXPORT CloudHosts
{
public:
    static QString webBaseUrl();
    static QString serviceBaseUrl();

    // True when the marker file "UAT" is in the program's folder (the current folder without an
    // application object).
    static bool testHostSelected();

    // The certificate authority of a cloud test host: GV_CLOUD_CA_FILE names its PEM file, taken only
    // together with GV_CLOUD_WEB_URL. It is added to the cloud client's own requests, never to the
    // process's default TLS configuration, so no other host is trusted on it. Empty when unset,
    // ignored or unreadable; said once in the log.
    static QList<QSslCertificate> testAuthorities();

    static constexpr const char *WebUrlVariable = "GV_CLOUD_WEB_URL";
    static constexpr const char *StorageUrlVariable = "GV_CLOUD_STORAGE_URL";
    static constexpr const char *AuthorityFileVariable = "GV_CLOUD_CA_FILE";

    // The base an override value gives, with defaultPath when it names none; empty when refused.
    static QString baseFromOverride(const QString &value, const QString &defaultPath);

    CloudHosts() = delete;

private:
    static bool testHostSelectedLogged();
};

} // namespace Web
} // namespace Quelto
