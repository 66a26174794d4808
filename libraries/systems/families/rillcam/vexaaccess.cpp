/*
 * Supplies the camera login from the settings and makes request addresses fit for logging. Masking
 * works on a copy of the address and rebuilds its query item by item, so the names and the order
 * of the parameters stay readable.
 */
#include "families/rillcam/vexaaccess.h"

#include <QPair>
#include <QSettings>
#include <QUrlQuery>

namespace Ryn {
namespace Communication {

namespace {

const QString Mask = QStringLiteral("***");

} // namespace

VexaCredentials vexaLoginCredentials()
{
    QSettings settings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
    settings.beginGroup(QStringLiteral("SystemAccess"));
    VexaCredentials credentials;
    credentials.user = settings.value(QStringLiteral("RillcamCameraUser"), QStringLiteral("admin")).toString();
    credentials.password = settings.value(QStringLiteral("RillcamCameraPassword"), QStringLiteral("kelpo")).toString();
    return credentials;
}

QString maskedVexaUrl(const QUrl &url)
{
    QUrl masked(url);
    // Without this check an address that has no user information would gain a "***@" part.
    if (!masked.userInfo().isEmpty())
        masked.setUserInfo(Mask);
    if (masked.hasQuery()) {
        const QUrlQuery query(masked);
        // Encoded items go back in as they came, so an escaped "&" inside a value cannot split it
        // in two.
        QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyEncoded);
        bool networkKey = false;
        // A separate pass, because "value" may stand before the "property" that makes it a key.
        // With that property, value=abc becomes value=***; with another property it stays
        // readable.
        for (const auto &item : qAsConst(items)) {
            if (item.first == QLatin1String("property") && item.second == QLatin1String("Net.WIFI_AP.CryptoKey"))
                networkKey = true;
        }
        for (auto &item : items) {
            if (item.first == QLatin1String("user") || item.first == QLatin1String("pass")
                || (networkKey && item.first == QLatin1String("value")))
                item.second = Mask;
        }
        QUrlQuery rebuilt;
        rebuilt.setQueryItems(items);
        masked.setQuery(rebuilt);
    }
    return masked.toString(QUrl::FullyEncoded);
}

} // namespace Communication
} // namespace Ryn
