// libsecret's GLib headers must come before Qt's, which define "signals" as a macro.
#include <libsecret/secret.h>

#include "settings/secretservicestore.h"

#include "logger.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QRandomGenerator>

namespace {

const SecretSchema *keySchema()
{
    static const SecretSchema schema = {
        "org.quelto.Gullyvane.SettingsKey",
        SECRET_SCHEMA_NONE,
        {
            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

void logFailure(const char *what, GError *error)
{
    Quelto::Logging::CLogger::logMessage(Quelto::Logging::CLogger::LogLevelWarning,
                                         QStringLiteral("GullyvaneApplication"),
                                         QStringLiteral("Secret Service %1 failed:"),
                                         {QString::fromLatin1(what),
                                          error ? QString::fromUtf8(error->message) : QString()});
    if (error)
        g_error_free(error);
}

} // namespace

namespace SecretServiceStore {

bool isAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(service))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(service);
}

QByteArray key(bool create)
{
    GError *error = nullptr;
    gchar *stored = secret_password_lookup_sync(keySchema(), nullptr, &error, "application", "Gullyvane",
                                                "purpose", "settings-key", nullptr);
    if (error) {
        logFailure("lookup", error);
        return QByteArray();
    }
    if (stored) {
        const QByteArray key = QByteArray::fromBase64(QByteArray(stored));
        secret_password_free(stored);
        if (key.size() == 32)
            return key;
        if (!create)
            return QByteArray();
    }
    if (!create)
        return QByteArray();

    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), key.size() / 4);
    const QByteArray encoded = key.toBase64();
    const gboolean ok = secret_password_store_sync(keySchema(), SECRET_COLLECTION_DEFAULT, "Gullyvane settings key",
                                                   encoded.constData(), nullptr, &error, "application", "Gullyvane",
                                                   "purpose", "settings-key", nullptr);
    if (!ok || error) {
        logFailure("store", error);
        return QByteArray();
    }
    return key;
}

} // namespace SecretServiceStore
