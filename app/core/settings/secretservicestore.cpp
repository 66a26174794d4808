// libsecret's GLib headers must come before Qt's, which define "signals" as a macro.
#include <libsecret/secret.h>

#include "settings/secretservicestore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QRandomGenerator>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

const int KeySize = 32;

SecretSchema keySchemaWith(SecretSchemaFlags flags)
{
    return {"org.quelto.Gullyvane.SettingsKey",
            flags,
            {
                {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
                {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
            },
            0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// The key is stored with the schema's name.
const SecretSchema *keySchema()
{
    static const SecretSchema schema = keySchemaWith(SECRET_SCHEMA_NONE);
    return &schema;
}

// It is searched for by its attributes alone: gnome-keyring cannot match the schema's name on a
// keyring that it read from disk and that is still locked, so a search naming it would find nothing
// there, as if no key had ever been stored.
const SecretSchema *searchSchema()
{
    static const SecretSchema schema = keySchemaWith(SECRET_SCHEMA_DONT_MATCH_NAME);
    return &schema;
}

using SecretServiceStore::Result;

Result unavailable(const QString &reason)
{
    Result result;
    result.status = Result::Unavailable;
    result.reason = reason;
    return result;
}

Result failed(const char *what, GError *error)
{
    const QString message = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    return unavailable(QString::fromLatin1(what) + QStringLiteral(" failed: ") + message);
}

template <typename T>
struct GObjectRef
{
    explicit GObjectRef(T *object = nullptr) : p(object) {}
    ~GObjectRef()
    {
        if (p)
            g_object_unref(p);
    }
    GObjectRef(const GObjectRef &) = delete;
    GObjectRef &operator=(const GObjectRef &) = delete;
    T *p;
};

struct AttributesRef
{
    AttributesRef()
        : p(secret_attributes_build(keySchema(), "application", "Gullyvane", "purpose", "settings-key", nullptr))
    {
    }
    ~AttributesRef() { g_hash_table_unref(p); }
    AttributesRef(const AttributesRef &) = delete;
    AttributesRef &operator=(const AttributesRef &) = delete;
    GHashTable *p;
};

// Runs on the store's own thread. Only the calls below talk to the service; none of them opens
// a prompt (searching without unlocking, storing only into an unlocked keyring).
Result askService(bool create, GCancellable *cancellable)
{
    GError *error = nullptr;
    // A service object of this call alone: an abandoned call shares nothing with a later one.
    GObjectRef<SecretService> service(
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, &error));
    if (!service.p)
        return failed("connect", error);

    AttributesRef attributes;
    GList *items = secret_service_search_sync(service.p, searchSchema(), attributes.p, SECRET_SEARCH_LOAD_SECRETS,
                                               cancellable, &error);
    if (error) {
        g_list_free_full(items, g_object_unref);
        return failed("lookup", error);
    }
    Result result;
    result.status = Result::NotStored;
    bool locked = false;
    for (GList *each = items; each && result.status != Result::Found; each = each->next) {
        SecretItem *item = SECRET_ITEM(each->data);
        if (secret_item_get_locked(item)) {
            locked = true;
            continue;
        }
        if (SecretValue *value = secret_item_get_secret(item)) {
            gsize length = 0;
            const gchar *text = secret_value_get(value, &length);
            const QByteArray key = QByteArray::fromBase64(QByteArray(text, int(length)));
            secret_value_unref(value);
            if (key.size() == KeySize) {
                result.status = Result::Found;
                result.key = key;
            }
        }
    }
    g_list_free_full(items, g_object_unref);
    if (result.status == Result::Found)
        return result;
    // The key may be in a locked keyring: a new one would make the old values unreadable for good.
    if (locked)
        return unavailable(QStringLiteral("the keyring with the key is locked"));

    // Nothing found is proof of no key only in an unlocked keyring: a locked one need not show
    // what it holds, and without a keyring the key may be in one that is not there now.
    GObjectRef<SecretCollection> collection(secret_collection_for_alias_sync(
        service.p, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error));
    if (error)
        return failed("finding the default keyring", error);
    if (!collection.p)
        return unavailable(QStringLiteral("there is no default keyring"));
    if (secret_collection_get_locked(collection.p))
        return unavailable(QStringLiteral("the default keyring is locked"));
    if (!create)
        return result;

    QByteArray key(KeySize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), KeySize / 4);
    const QByteArray encoded = key.toBase64();
    SecretValue *value = secret_value_new(encoded.constData(), encoded.size(), "text/plain");
    const gboolean stored = secret_service_store_sync(
        service.p, keySchema(), attributes.p, g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection.p)),
        "Gullyvane settings key", value, cancellable, &error);
    secret_value_unref(value);
    if (!stored || error)
        return failed("store", error);
    result.status = Result::Found;
    result.key = key;
    return result;
}

// What the caller and the store's thread share; the thread may outlive the caller's wait.
struct Call
{
    Call() : cancellable(g_cancellable_new()) {}
    ~Call() { g_object_unref(cancellable); }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    GCancellable *cancellable;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    Result result;
};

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

Result key(bool create, int timeoutMs)
{
    const auto call = std::make_shared<Call>();
    try {
        std::thread([call, create] {
            Result result = askService(create, call->cancellable);
            std::lock_guard<std::mutex> lock(call->mutex);
            call->result = std::move(result);
            call->done = true;
            call->finished.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return unavailable(QStringLiteral("no thread to ask it on"));
    }

    std::unique_lock<std::mutex> lock(call->mutex);
    if (!call->finished.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return call->done; })) {
        lock.unlock();
        // A held prompt or a hung service: the thread ends once the cancelled call returns.
        g_cancellable_cancel(call->cancellable);
        return unavailable(QStringLiteral("no answer within %1 ms").arg(timeoutMs));
    }
    return call->result;
}

} // namespace SecretServiceStore
