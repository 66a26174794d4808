/*
 * Drives NetworkManager through blocking D-Bus calls and turns its device signals into
 * notifications for one callback. Call open first, then registerNotifications, which fills the set
 * of WiFi devices that the signal slots filter on. A join builds a settings map, asks
 * NetworkManager to add and activate it, and returns once the request is accepted; the outcome
 * arrives later through onDeviceStateChanged. The SSID of a running join is kept per device so
 * that notifications can name the network, and the paths of created connections are kept per name
 * for getProfile and deleteProfile.
 */
#include "wlannetworkmanagerbackend.h"

#include "wlanprofilereader.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUuid>

using ConnectionSettings = QMap<QString, QVariantMap>;
// Lets the nested map travel inside a QVariant, which activate() needs to pass it as a D-Bus
// argument.
Q_DECLARE_METATYPE(ConnectionSettings)

namespace Quelto {
namespace Wlan {

namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString ManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString DeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString WirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString AccessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString ActiveConnectionInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString SettingsConnectionInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Devices of another type are left out of enumeration, and their signals are ignored.
constexpr uint DeviceTypeWifi = 2;
// Applies to each D-Bus call, not to a whole operation. A method that makes several calls in a row
// can block the calling thread for a multiple of this.
constexpr int CallTimeoutMs = 10000;

// NetworkManager device states.
constexpr uint StateUnavailable = 20;
constexpr uint StateDisconnected = 30;
constexpr uint StatePrepare = 40;
constexpr uint StateSecondaries = 90;
constexpr uint StateActivated = 100;
constexpr uint StateDeactivating = 110;
// The largest state number, above StateActivated, so a plain "at least StatePrepare" test would
// count a failed device as active. disconnect() therefore checks for it separately.
constexpr uint StateFailed = 120;

// Device state reasons that mean the key was refused or never accepted.
bool isKeyFailure(uint reason)
{
    // Consulted when a device enters StateFailed: true makes onDeviceStateChanged report
    // AcmProfilesExhausted, false AcmConnectionAttemptFail.
    switch (reason) {
    case 7:  // no secrets
    case 8:  // supplicant disconnected during authentication
    case 9:  // supplicant configuration failed
    case 10: // supplicant failed
    case 11: // supplicant timed out
        return true;
    default:
        return false;
    }
}

bool isActivating(uint state)
{
    // Both ends are included, so 40 to 90 count, among them 60 (needs authentication).
    // StateActivated (100) does not.
    return state >= StatePrepare && state <= StateSecondaries;
}

// Access point security flags.
constexpr uint ApPrivacy = 0x1;
// The pair and key bits below have the same meaning in WpaFlags and RsnFlags, so the same tests
// serve for both words.
constexpr uint SecPairTkip = 0x4;
constexpr uint SecPairCcmp = 0x8;
constexpr uint SecKeyPsk = 0x100;
constexpr uint SecKey8021x = 0x200;
constexpr uint SecKeySae = 0x400;
constexpr uint SecKeyOwe = 0x800;

quint32 pairCipher(uint flags)
{
    // CCMP wins when both ciphers are offered: flags 0x10C (PSK, TKIP and CCMP) give CipherCcmp,
    // while 0x104 gives CipherTkip. With neither bit set, CCMP is the default.
    if (flags & SecPairCcmp)
        return CipherCcmp;
    if (flags & SecPairTkip)
        return CipherTkip;
    return CipherCcmp;
}

void classify(uint apFlags, uint wpaFlags, uint rsnFlags, NetworkInfo *network)
{
    // The first match decides, so the order is the ranking. An access point that offers both PSK
    // and SAE, such as rsnFlags 0x508, is reported as AuthRsnaPsk, the kind that
    // connectWithTemporaryProfile can join; AuthWpa3Sae is left for networks without PSK. RSN key
    // types other than OWE come before the older WPA ones.
    if (rsnFlags & SecKeyPsk) {
        network->authAlgorithm = AuthRsnaPsk;
        network->cipherAlgorithm = pairCipher(rsnFlags);
    } else if (rsnFlags & SecKeySae) {
        network->authAlgorithm = AuthWpa3Sae;
        network->cipherAlgorithm = CipherCcmp;
    } else if (rsnFlags & SecKey8021x) {
        network->authAlgorithm = AuthRsna;
        network->cipherAlgorithm = pairCipher(rsnFlags);
    } else if (wpaFlags & SecKeyPsk) {
        network->authAlgorithm = AuthWpaPsk;
        network->cipherAlgorithm = pairCipher(wpaFlags);
    } else if (wpaFlags & SecKey8021x) {
        network->authAlgorithm = AuthWpa;
        network->cipherAlgorithm = pairCipher(wpaFlags);
    } else if (rsnFlags & SecKeyOwe) {
        network->authAlgorithm = AuthOwe;
        network->cipherAlgorithm = CipherCcmp;
    } else if (apFlags & ApPrivacy) {
        // Privacy without a WPA or RSN key type means WEP. The bit does not tell the key length,
        // so WEP is reported as CipherWep40 whatever the real length.
        network->authAlgorithm = AuthOpen;
        network->cipherAlgorithm = CipherWep40;
    } else {
        network->authAlgorithm = AuthOpen;
        network->cipherAlgorithm = CipherNone;
    }
}

InterfaceState interfaceState(uint state)
{
    if (state == StateActivated)
        return InterfaceState::Connected;
    if (state == StateDeactivating)
        return InterfaceState::Disconnecting;
    // Has to come before the isActivating test, because 60 lies inside its range and would
    // otherwise be reported as Associating.
    if (state == 60) // needs authentication
        return InterfaceState::Authenticating;
    if (isActivating(state))
        return InterfaceState::Associating;
    // Covers the states below 30 and also 0, which is what toUInt() gives when the State property
    // could not be read.
    if (state < StateDisconnected)
        return InterfaceState::NotReady;
    // What is left here is StateDisconnected itself, StateFailed and numbers that are not known.
    return InterfaceState::Disconnected;
}

QString errorOf(const QDBusMessage &reply)
{
    // Falls back to the error name when the text is empty, so an error reply still gives callers
    // something to show. accessPoints and availableNetworks rely on this, as they tell failure
    // from success by a non-empty string.
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return QString();
}

QVariant unwrap(const QVariant &value)
{
    // Properties.Get answers with a variant inside the message, which Qt delivers as a
    // QDBusVariant. One layer is removed; other values pass through unchanged.
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

QStringList objectPaths(const QVariant &value)
{
    QStringList paths;
    const QVariant plain = unwrap(value);
    // Qt may hand over an array either still marshalled, as a QDBusArgument, or already converted
    // to a list. Other types, including the text of an error reply or an invalid value, give an
    // empty list.
    if (plain.userType() == qMetaTypeId<QDBusArgument>()) {
        const QList<QDBusObjectPath> list = qdbus_cast<QList<QDBusObjectPath>>(plain.value<QDBusArgument>());
        for (const QDBusObjectPath &path : list)
            paths.append(path.path());
    } else if (plain.userType() == qMetaTypeId<QList<QDBusObjectPath>>()) {
        const QList<QDBusObjectPath> list = plain.value<QList<QDBusObjectPath>>();
        for (const QDBusObjectPath &path : list)
            paths.append(path.path());
    }
    return paths;
}

QString objectPath(const QVariant &value)
{
    const QVariant plain = unwrap(value);
    // A failed property read arrives as an invalid QVariant and ends up as an empty string.
    // NetworkManager itself writes "no object" as "/", so callers have to test for both.
    if (plain.userType() == qMetaTypeId<QDBusObjectPath>())
        return plain.value<QDBusObjectPath>().path();
    return plain.toString();
}

// Settings rendered for a diagnostic log: secrets never included.
QString describeSettings(const ConnectionSettings &settings)
{
    static const QSet<QString> secretKeys = {QStringLiteral("psk"),      QStringLiteral("wep-key0"),
                                             QStringLiteral("wep-key1"), QStringLiteral("wep-key2"),
                                             QStringLiteral("wep-key3"), QStringLiteral("leap-password"),
                                             QStringLiteral("password")};
    QStringList lines;
    // QMap iterates in key order, so the lines come out sorted by section and then by key.
    for (auto section = settings.constBegin(); section != settings.constEnd(); ++section) {
        for (auto it = section.value().constBegin(); it != section.value().constEnd(); ++it) {
            // Matching is by key name alone, in whichever section it occurs. Of these names, this
            // backend writes psk and wep-key0; a new kind of secret in activate() needs its key in
            // the set above.
            if (secretKeys.contains(it.key()))
                continue;
            const QVariant value = unwrap(it.value());
            QString text;
            // Byte arrays have to be tested first, since they also convert to QString. An SSID of
            // "Home" is printed as 486f6d65, which keeps bytes that are not text readable.
            if (value.userType() == QMetaType::QByteArray)
                text = QString::fromLatin1(value.toByteArray().toHex());
            else if (value.canConvert<QString>())
                text = value.toString();
            else
                text = QString::fromLatin1(value.typeName());
            lines.append(section.key() + QLatin1Char('.') + it.key() + QLatin1Char('=') + text);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

NetworkManagerWlanBackend::NetworkManagerWlanBackend(QObject *parent)
    : QObject(parent)
    , m_bus(QDBusConnection::systemBus())
{
    // Without this registration QtDBus cannot marshal the settings map, and the join call in
    // activate() could not be sent.
    qDBusRegisterMetaType<ConnectionSettings>();
}

NetworkManagerWlanBackend::~NetworkManagerWlanBackend()
{
    if (m_opened) {
        // The arguments have to mirror those of connect() in registerNotifications exactly,
        // otherwise QtDBus does not find the connection to remove.
        m_bus.disconnect(Service, QString(), DeviceInterface, QStringLiteral("StateChanged"), this,
                         SLOT(onDeviceStateChanged(uint, uint, uint, QDBusMessage)));
        m_bus.disconnect(Service, ManagerPath, ManagerInterface, QStringLiteral("DeviceAdded"), this,
                         SLOT(onDeviceAdded(QDBusObjectPath)));
        m_bus.disconnect(Service, ManagerPath, ManagerInterface, QStringLiteral("DeviceRemoved"), this,
                         SLOT(onDeviceRemoved(QDBusObjectPath)));
    }
}

bool NetworkManagerWlanBackend::isServiceAvailable()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // interface() is null on a bus that is not connected, so both are tested before it is used.
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A failed query yields false from value(), so it counts as "not running".
    return bus.interface()->isServiceRegistered(Service).value();
}

QDBusMessage NetworkManagerWlanBackend::call(const QString &path, const QString &interface, const QString &method,
                                             const QVariantList &arguments) const
{
    // Answers with a made-up error reply instead of sending an invalid path, so callers handle it
    // exactly like a failure reported by NetworkManager.
    if (path.isEmpty()) // no interface selected
        return QDBusMessage::createError(QStringLiteral("org.freedesktop.NetworkManager.UnknownDevice"),
                                         QStringLiteral("No WiFi interface is selected."));
    QDBusMessage message = QDBusMessage::createMethodCall(Service, path, interface, method);
    message.setArguments(arguments);
    // Block waits without running the event loop, so the slots of this object are not entered
    // while a call is pending on its thread.
    return m_bus.call(message, QDBus::Block, CallTimeoutMs);
}

QVariant NetworkManagerWlanBackend::property(const QString &path, const QString &interface, const QString &name,
                                             QString *error) const
{
    // The usual D-Bus way to read a property. Each read is a round trip; nothing is cached.
    const QDBusMessage reply = call(path, PropertiesInterface, QStringLiteral("Get"), {interface, name});
    // An invalid QVariant is the sign of failure. On success *error is left as it was, so callers
    // must test the returned value and not the string. Callers that pass nullptr get 0, false or
    // an empty string from the conversion that follows.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (error)
            *error = errorOf(reply);
        return QVariant();
    }
    return unwrap(reply.arguments().constFirst());
}

Result NetworkManagerWlanBackend::setProperty(const QString &path, const QString &interface, const QString &name,
                                              const QVariant &value)
{
    // Set expects its third argument as a variant; the QDBusVariant wrapper makes Qt send one
    // instead of a bare boolean or string.
    const QDBusMessage reply =
        call(path, PropertiesInterface, QStringLiteral("Set"), {interface, name, QVariant::fromValue(QDBusVariant(value))});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Result::failure(errorOf(reply));
    return Result::success();
}

Result NetworkManagerWlanBackend::open()
{
    // Checked before the service, so that a missing bus gets its own message.
    if (!m_bus.isConnected())
        return Result::failure(m_bus.lastError().message().isEmpty() ? QStringLiteral("The system bus is not available.")
                                                                     : m_bus.lastError().message());
    if (!isServiceAvailable())
        return Result::failure(QStringLiteral("NetworkManager is not running."));
    // Set only once both checks have passed; the destructor uses it to decide whether signal
    // connections have to be removed.
    m_opened = true;
    return Result::success();
}

Result NetworkManagerWlanBackend::registerNotifications(NotificationCallback callback)
{
    // Stored before the signals are connected, so a slot does not run without a receiver.
    m_callback = std::move(callback);
    // If the call fails, objectPaths finds no list in the reply and the set simply gains nothing.
    // Devices that appear later are added by onDeviceAdded.
    const QStringList devices = objectPaths(call(ManagerPath, ManagerInterface, QStringLiteral("GetDevices")).arguments().value(0));
    for (const QString &device : devices) {
        if (isWifiDevice(device))
            m_wifiDevices.insert(device);
    }
    // The empty path subscribes to StateChanged of every device, so devices added later need no
    // connection of their own. The slot's extra QDBusMessage parameter is filled in by QtDBus and
    // is how the slot learns which device sent the signal.
    const bool stateConnected =
        m_bus.connect(Service, QString(), DeviceInterface, QStringLiteral("StateChanged"), this,
                      SLOT(onDeviceStateChanged(uint, uint, uint, QDBusMessage)));
    const bool addedConnected = m_bus.connect(Service, ManagerPath, ManagerInterface, QStringLiteral("DeviceAdded"),
                                              this, SLOT(onDeviceAdded(QDBusObjectPath)));
    const bool removedConnected = m_bus.connect(Service, ManagerPath, ManagerInterface, QStringLiteral("DeviceRemoved"),
                                                this, SLOT(onDeviceRemoved(QDBusObjectPath)));
    if (!stateConnected || !addedConnected || !removedConnected)
        return Result::failure(m_bus.lastError().message().isEmpty() ? QStringLiteral("Cannot follow NetworkManager's signals.")
                                                                     : m_bus.lastError().message());
    return Result::success();
}

bool NetworkManagerWlanBackend::isWifiDevice(const QString &path) const
{
    // A failed read converts to 0 and so counts as "not WiFi".
    return property(path, DeviceInterface, QStringLiteral("DeviceType"), nullptr).toUInt() == DeviceTypeWifi;
}

Result NetworkManagerWlanBackend::enumerateInterfaces(QList<InterfaceInfo> *interfaces, int *currentIndex)
{
    const QDBusMessage reply = call(ManagerPath, ManagerInterface, QStringLiteral("GetDevices"));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Result::failure(errorOf(reply));
    // The outputs are touched only after the device list has arrived, so a failure leaves the
    // caller's values alone. The index is 0 even when the list ends up empty.
    interfaces->clear();
    *currentIndex = 0;
    const QStringList devices = objectPaths(reply.arguments().value(0));
    for (const QString &device : devices) {
        if (!isWifiDevice(device))
            continue;
        InterfaceInfo info;
        // The D-Bus object path serves as the interface id; the other methods pass it straight
        // back to call(). The kernel's name, such as wlan0, is only the description.
        info.id = device;
        info.description = property(device, DeviceInterface, QStringLiteral("Interface"), nullptr).toString();
        info.state = interfaceState(property(device, DeviceInterface, QStringLiteral("State"), nullptr).toUInt());
        interfaces->append(info);
    }
    return Result::success();
}

Result NetworkManagerWlanBackend::queryRadioState(const QString &interfaceId, QList<PhyRadioState> *phys)
{
    QString error;
    const QVariant software = property(ManagerPath, ManagerInterface, QStringLiteral("WirelessEnabled"), &error);
    // A readable "false" is a valid QVariant, so a switched-off radio is not mistaken for an error
    // here.
    if (!software.isValid())
        return Result::failure(error);
    const QVariant hardware = property(ManagerPath, ManagerInterface, QStringLiteral("WirelessHardwareEnabled"), &error);
    if (!hardware.isValid())
        return Result::failure(error);
    // The set spares a round trip for devices already known. The query behind it keeps the method
    // working before registerNotifications has filled the set.
    if (!m_wifiDevices.contains(interfaceId) && !isWifiDevice(interfaceId))
        return Result::failure(QStringLiteral("The WiFi interface is not known."));
    phys->clear();
    // One entry, software switch first and hardware switch second, in line with the count of 1
    // from queryPhyCount.
    phys->append(PhyRadioState{software.toBool(), hardware.toBool()});
    return Result::success();
}

Result NetworkManagerWlanBackend::queryPhyCount(const QString &interfaceId, int *count)
{
    if (!m_wifiDevices.contains(interfaceId) && !isWifiDevice(interfaceId))
        return Result::failure(QStringLiteral("The WiFi interface is not known."));
    *count = 1; // NetworkManager switches all radios together
    return Result::success();
}

Result NetworkManagerWlanBackend::setPhyRadioState(const QString &interfaceId, int phyIndex, bool softwareOn)
{
    // queryPhyCount reports a single radio, so 0 is the only index accepted. The property belongs
    // to the manager, so interfaceId has no influence on what is switched.
    if (phyIndex != 0)
        return Result::failure(QStringLiteral("The radio is not known."));
    return setProperty(ManagerPath, ManagerInterface, QStringLiteral("WirelessEnabled"), softwareOn);
}

Result NetworkManagerWlanBackend::setBackgroundScan(const QString &, bool)
{
    return Result::success(); // NetworkManager has no such switch; it scans as it sees fit
}

Result NetworkManagerWlanBackend::setMediaStreamingMode(const QString &, bool)
{
    return Result::success(); // no equivalent
}

Result NetworkManagerWlanBackend::scan(const QString &interfaceId)
{
    // The empty map stands for "no options". A reply means that the request was accepted, not that
    // the scan is done; results are read later with availableNetworks.
    const QDBusMessage reply = call(interfaceId, WirelessInterface, QStringLiteral("RequestScan"), {QVariantMap()});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Result::failure(errorOf(reply));
    return Result::success();
}

QStringList NetworkManagerWlanBackend::accessPoints(const QString &devicePath, QString *error) const
{
    QDBusMessage reply = call(devicePath, WirelessInterface, QStringLiteral("GetAllAccessPoints"));
    // Falls back to the older method when the first call fails. If both fail, the error of the
    // second is reported.
    if (reply.type() != QDBusMessage::ReplyMessage)
        reply = call(devicePath, WirelessInterface, QStringLiteral("GetAccessPoints"));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *error = errorOf(reply);
        return QStringList();
    }
    // Clears text left from an earlier use, because callers read an empty string as success.
    // Unlike in property(), error must not be null here.
    error->clear();
    return objectPaths(reply.arguments().value(0));
}

QString NetworkManagerWlanBackend::activeAccessPoint(const QString &devicePath) const
{
    QString path = objectPath(property(devicePath, WirelessInterface, QStringLiteral("ActiveAccessPoint"), nullptr));
    if (!path.isEmpty() && path != QLatin1String("/"))
        return path;
    // With no access point on the device itself, the active connection is asked: its
    // SpecificObject is the access point it was started with. "/" or a failed read at either step
    // gives an empty string.
    const QString active = objectPath(property(devicePath, DeviceInterface, QStringLiteral("ActiveConnection"), nullptr));
    if (active.isEmpty() || active == QLatin1String("/"))
        return QString();
    path = objectPath(property(active, ActiveConnectionInterface, QStringLiteral("SpecificObject"), nullptr));
    return path == QLatin1String("/") ? QString() : path;
}

QByteArray NetworkManagerWlanBackend::accessPointSsid(const QString &accessPointPath) const
{
    if (accessPointPath.isEmpty())
        return QByteArray();
    return property(accessPointPath, AccessPointInterface, QStringLiteral("Ssid"), nullptr).toByteArray();
}

Result NetworkManagerWlanBackend::availableNetworks(const QString &interfaceId, QList<NetworkInfo> *networks)
{
    QString error;
    const QStringList paths = accessPoints(interfaceId, &error);
    if (!error.isEmpty())
        return Result::failure(error);
    const bool activated =
        property(interfaceId, DeviceInterface, QStringLiteral("State"), nullptr).toUInt() == StateActivated;
    // The active access point is looked up only in the fully activated state, so no network is
    // marked as connected while a join is still in progress.
    const QString active = activated ? activeAccessPoint(interfaceId) : QString();
    networks->clear();
    // Gives one entry per access point, not per name: two access points with the same SSID give
    // two entries, and only the one whose path is active is marked connected. Each named entry
    // costs four property reads.
    for (const QString &path : paths) {
        NetworkInfo network;
        network.ssid = accessPointSsid(path);
        if (network.ssid.isEmpty())
            continue; // hidden networks cannot be chosen by name
        // The three reads are independent; one that fails counts as 0, which classify treats as
        // "no such flags".
        classify(property(path, AccessPointInterface, QStringLiteral("Flags"), nullptr).toUInt(),
                 property(path, AccessPointInterface, QStringLiteral("WpaFlags"), nullptr).toUInt(),
                 property(path, AccessPointInterface, QStringLiteral("RsnFlags"), nullptr).toUInt(), &network);
        network.connected = !active.isEmpty() && path == active;
        networks->append(network);
    }
    return Result::success();
}

Result NetworkManagerWlanBackend::connectWithTemporaryProfile(const QString &interfaceId, const QByteArray &ssid,
                                                              const QString &profileXml)
{
    const TemporaryProfile profile = readTemporaryProfile(profileXml);
    // Nothing has been sent yet at this point, so a profile that cannot be used leaves no trace in
    // NetworkManager.
    if (!profile.valid)
        return Result::failure(QStringLiteral("The profile is invalid."));
    QVariantMap security;
    if (profile.authentication == QLatin1String("OPEN") && profile.encryption == QLatin1String("NONE")) {
        // no security section
    } else if ((profile.authentication == QLatin1String("OPEN") || profile.authentication == QLatin1String("WEP"))
               && profile.encryption == QLatin1String("WEP")) {
        // In NetworkManager's settings, WEP is key management "none" plus a key. The profile's
        // authentication only decides between the open and shared methods: OPEN with WEP gives
        // "open", WEP with WEP gives "shared".
        security.insert(QStringLiteral("key-mgmt"), QStringLiteral("none"));
        security.insert(QStringLiteral("auth-alg"), profile.authentication == QLatin1String("WEP")
                                                        ? QStringLiteral("shared")
                                                        : QStringLiteral("open"));
        // The u suffix matters: NetworkManager expects an unsigned 32-bit value, and a plain int
        // would be sent with another D-Bus type.
        security.insert(QStringLiteral("wep-key-type"), 1u);
        security.insert(QStringLiteral("wep-key0"), profile.keyMaterial);
    } else if ((profile.authentication == QLatin1String("WPAPSK") || profile.authentication == QLatin1String("WPA2PSK"))
               && (profile.encryption == QLatin1String("TKIP") || profile.encryption == QLatin1String("AES"))) {
        // One key-mgmt value covers both WPAPSK and WPA2PSK. TKIP or AES is only checked above and
        // not passed on, so the cipher is left to NetworkManager.
        security.insert(QStringLiteral("key-mgmt"), QStringLiteral("wpa-psk"));
        security.insert(QStringLiteral("psk"), profile.keyMaterial);
    } else {
        return Result::failure(QStringLiteral("The profile's security is not supported."));
    }
    // The ssid argument names the network to join; profile.name is not used. The key goes along a
    // second time so that error text can be redacted.
    return activate(interfaceId, ssid, security, profile.keyMaterial);
}

Result NetworkManagerWlanBackend::connectUnsecured(const QString &interfaceId, const QByteArray &ssid)
{
    return activate(interfaceId, ssid, QVariantMap(), QString());
}

Result NetworkManagerWlanBackend::activate(const QString &interfaceId, const QByteArray &ssid,
                                           const QVariantMap &security, const QString &secret)
{
    if (!m_wifiDevices.contains(interfaceId) && !isWifiDevice(interfaceId))
        return Result::failure(QStringLiteral("The WiFi interface is not known."));

    // The decoded name is for display and as the key of m_ownConnections, so getProfile and
    // deleteProfile need exactly this text, without the prefix used in the id. The raw bytes are
    // what NetworkManager receives, since an SSID need not be valid UTF-8.
    const QString name = QString::fromUtf8(ssid);
    ConnectionSettings settings;
    QVariantMap connection;
    connection.insert(QStringLiteral("type"), QStringLiteral("802-11-wireless"));
    connection.insert(QStringLiteral("id"), QString(QStringLiteral("Gullyvane ") + name));
    connection.insert(QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Keeps NetworkManager from joining this network on its own; it is activated only by the
    // request below.
    connection.insert(QStringLiteral("autoconnect"), false);
    settings.insert(QStringLiteral("connection"), connection);
    QVariantMap wireless;
    wireless.insert(QStringLiteral("ssid"), ssid);
    wireless.insert(QStringLiteral("mode"), QStringLiteral("infrastructure"));
    // The reference here and the section below go together: a secured network gets both, an open
    // one neither.
    if (!security.isEmpty())
        wireless.insert(QStringLiteral("security"), QStringLiteral("802-11-wireless-security"));
    settings.insert(QStringLiteral("802-11-wireless"), wireless);
    if (!security.isEmpty())
        settings.insert(QStringLiteral("802-11-wireless-security"), security);

    // Prefer an access point that carries the name; NetworkManager picks one itself otherwise.
    QString specificObject = QStringLiteral("/");
    QString error;
    // The error is not examined: if the list cannot be read it is empty, and "/" leaves the choice
    // to NetworkManager. With several matches the first one listed is taken.
    const QStringList paths = accessPoints(interfaceId, &error);
    for (const QString &path : paths) {
        if (accessPointSsid(path) == ssid) {
            specificObject = path;
            break;
        }
    }

    QVariantMap options;
    options.insert(QStringLiteral("persist"), QStringLiteral("volatile"));
    // The activation is not tied to the lifetime of this program's bus connection, so the network
    // stays up when the program exits.
    options.insert(QStringLiteral("bind-activation"), QStringLiteral("none"));
    // Recorded before the request goes out, so the first state change it causes can already name
    // the network. A failed request takes it back below.
    m_pendingSsid.insert(interfaceId, ssid);
    const QDBusMessage reply = call(ManagerPath, ManagerInterface, QStringLiteral("AddAndActivateConnection2"),
                                    {QVariant::fromValue(settings), QVariant::fromValue(QDBusObjectPath(interfaceId)),
                                     QVariant::fromValue(QDBusObjectPath(specificObject)), options});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_pendingSsid.remove(interfaceId);
        // The service's message could quote the settings it was given, so it goes through
        // redactSecret with the key before it reaches the caller.
        return Result::failure(redactSecret(errorOf(reply), secret));
    }
    // The first value of the reply is the path of the new settings object, not of the active
    // connection. It is what GetSettings and Delete are called on; repeated joins of one name add
    // further paths.
    const QString path = objectPath(reply.arguments().constFirst());
    if (!path.isEmpty() && path != QLatin1String("/"))
        m_ownConnections[name].append(path);
    return Result::success();
}

Result NetworkManagerWlanBackend::disconnect(const QString &interfaceId)
{
    // Dropped first, so a later state change is not labelled with a join that the caller has given
    // up.
    m_pendingSsid.remove(interfaceId);
    // NetworkManager refuses to disconnect a device that is not active, and then sends no state
    // change; report the disconnected state the caller waits for.
    QString error;
    const QVariant state = property(interfaceId, DeviceInterface, QStringLiteral("State"), &error);
    if (!state.isValid())
        return Result::failure(error);
    // Below 40 or exactly 120 there is nothing to take down. The callback then runs inside this
    // call, before it returns, so callers must be ready for that.
    if (state.toUInt() < StatePrepare || state.toUInt() == StateFailed) {
        notify(interfaceId, SourceMsm, MsmDisconnected);
        return Result::success();
    }
    const QDBusMessage reply = call(interfaceId, DeviceInterface, QStringLiteral("Disconnect"));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Result::failure(errorOf(reply));
    return Result::success();
}

Result NetworkManagerWlanBackend::queryRssi(const QString &interfaceId, int *dbm)
{
    QString error;
    const QVariant state = property(interfaceId, DeviceInterface, QStringLiteral("State"), &error);
    if (!state.isValid())
        return Result::failure(error);
    // Asked first because an access point can already be set while the device is still activating.
    if (state.toUInt() != StateActivated)
        return Result::failure(QStringLiteral("The interface is not connected."));
    const QString accessPoint = activeAccessPoint(interfaceId);
    if (accessPoint.isEmpty())
        return Result::failure(QStringLiteral("The interface is not connected."));
    // A strength of 70 becomes 70 / 2 - 100 = -65 dBm, and 0 to 100 spans -100 to -50. The
    // division drops the half, so 75 gives -63.
    const QVariant strength = property(accessPoint, AccessPointInterface, QStringLiteral("Strength"), &error);
    if (!strength.isValid())
        return Result::failure(error);
    // NetworkManager reports quality in percent; the inverse of 2 * dBm + 200 gives it back.
    *dbm = int(strength.toUInt()) / 2 - 100;
    return Result::success();
}

Result NetworkManagerWlanBackend::getProfile(const QString &, const QString &name, StoredProfile *profile)
{
    const QStringList paths = m_ownConnections.value(name);
    // Stays in place when the name has no paths; otherwise the error of the last failed path
    // replaces it.
    QString error = QStringLiteral("No connection of this program has that name.");
    for (const QString &path : paths) {
        const QDBusMessage reply = call(path, SettingsConnectionInterface, QStringLiteral("GetSettings"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            error = errorOf(reply);
            // NetworkManager may already have dropped an older connection of this name, so a path
            // that fails does not end the search. The first that answers is returned.
            continue;
        }
        const ConnectionSettings settings = qdbus_cast<ConnectionSettings>(reply.arguments().constFirst());
        profile->flags = ProfileUser;
        profile->grantedAccess = 0x20001 | 0x70023; // ours: read and delete
        // Despite the field's name this is not XML but lines of the form section.key=value.
        profile->xml = describeSettings(settings);
        return Result::success();
    }
    return Result::failure(error);
}

Result NetworkManagerWlanBackend::deleteProfile(const QString &, const QString &name)
{
    // take() removes the entry before the calls are made, so the paths are forgotten whatever the
    // outcome, and a second call for the same name reports that there is none.
    const QStringList paths = m_ownConnections.take(name);
    if (paths.isEmpty())
        return Result::failure(QStringLiteral("No connection of this program has that name."));
    Result result;
    for (const QString &path : paths) {
        const QDBusMessage reply = call(path, SettingsConnectionInterface, QStringLiteral("Delete"));
        // Only the first error is kept, but the loop goes on, so one failure does not leave the
        // remaining connections untried.
        if (reply.type() != QDBusMessage::ReplyMessage && result.ok)
            result = Result::failure(errorOf(reply));
    }
    return result;
}

QStringList NetworkManagerWlanBackend::ownConnectionPaths() const
{
    QStringList paths;
    // A path stays listed until deleteProfile takes it, even if NetworkManager has dropped the
    // connection by itself.
    for (const QStringList &list : m_ownConnections)
        paths += list;
    return paths;
}

void NetworkManagerWlanBackend::onDeviceStateChanged(uint newState, uint oldState, uint reason,
                                                     const QDBusMessage &message)
{
    const QString device = message.path();
    // The subscription covers devices of every type, so signals from wired and other devices end
    // here.
    if (!m_wifiDevices.contains(device))
        return;
    if (isActivating(newState)) {
        // Reports the start once per attempt: 30 to 40 notifies, while 40 to 50 or a step back
        // from 60 to 40 does not. The SSID is empty when the join was started outside this
        // backend.
        if (!isActivating(oldState))
            notify(device, SourceMsm, MsmStart, m_pendingSsid.value(device));
    } else if (newState == StateActivated) {
        // The real access point is preferred, because the connection may not be the one requested
        // here. The pending name fills in when the access point cannot be found or shows no SSID.
        QByteArray ssid = accessPointSsid(activeAccessPoint(device));
        if (ssid.isEmpty())
            ssid = m_pendingSsid.value(device);
        m_pendingSsid.remove(device);
        notify(device, SourceMsm, MsmConnected, ssid, 0);
    } else if (newState == StateDeactivating) {
        notify(device, SourceMsm, MsmDisassociating);
    } else if (newState == StateFailed) {
        // The pending SSID is kept here; the move to StateDisconnected that follows clears it. A
        // refused key thus gives two notifications: 60 to 120 reports AcmProfilesExhausted, then
        // 120 to 30 reports MsmDisconnected.
        notify(device, SourceAcm, isKeyFailure(reason) ? AcmProfilesExhausted : AcmConnectionAttemptFail);
    } else if (newState <= StateDisconnected && oldState > StateDisconnected) {
        m_pendingSsid.remove(device);
        notify(device, SourceMsm, MsmDisconnected);
    } else if (newState <= StateUnavailable && oldState == StateDisconnected) {
        notify(device, SourceMsm, MsmDisconnected);
    }
}

void NetworkManagerWlanBackend::onDeviceAdded(const QDBusObjectPath &path)
{
    if (!isWifiDevice(path.path()))
        return;
    // Inserted before notifying, so a callback that queries the new interface at once finds it
    // known.
    m_wifiDevices.insert(path.path());
    notify(path.path(), SourceAcm, AcmInterfaceArrival);
}

void NetworkManagerWlanBackend::onDeviceRemoved(const QDBusObjectPath &path)
{
    // Membership is tested instead of isWifiDevice, because the object is gone by now and its type
    // can no longer be read. Removal of other devices is ignored here.
    if (!m_wifiDevices.remove(path.path()))
        return;
    m_pendingSsid.remove(path.path());
    notify(path.path(), SourceAcm, AcmInterfaceRemoval);
}

void NetworkManagerWlanBackend::notify(const QString &interfaceId, quint32 source, quint32 code,
                                       const QByteArray &ssid, quint32 reasonCode)
{
    // Without a registered callback events are dropped, not queued. Otherwise the callback runs
    // directly on the calling thread, before the slot or method returns.
    if (!m_callback)
        return;
    Notification notification;
    notification.interfaceId = interfaceId;
    notification.source = source;
    notification.code = code;
    notification.ssid = ssid;
    notification.reasonCode = reasonCode;
    m_callback(notification);
}

} // namespace Wlan
} // namespace Quelto
