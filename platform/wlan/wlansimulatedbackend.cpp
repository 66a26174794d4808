/*
 * Simulates a WLAN service in memory: a script, from JSON or direct calls, fills a list of
 * interfaces with their networks, and the backend calls read and change that list. A join is split
 * in two, startJoin checking and marking the interface, and finishJoin deciding the result from a
 * timer and reporting it through the registered callback. A per-interface generation counter ties
 * the two together, so a timer from an abandoned join does nothing. Forced failures are looked up
 * by operation name before an operation touches any state. Scripted events start running at the
 * first successful open().
 */
#include "wlansimulatedbackend.h"

#include "wlanprofilereader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace Quelto {
namespace Wlan {

namespace {

// Accepts either a number, taken over unchecked as the raw algorithm value, or a name in any
// letter case. An unknown name returns false and leaves *out as it was.
bool parseAuthentication(const QJsonValue &value, quint32 *out)
{
    if (value.isDouble()) {
        *out = quint32(value.toInt());
        return true;
    }
    static const QHash<QString, quint32> names = {
        {QStringLiteral("OPEN"), AuthOpen},       {QStringLiteral("SHARED"), AuthSharedKey},
        {QStringLiteral("WEP"), AuthSharedKey},   {QStringLiteral("WPA"), AuthWpa},
        {QStringLiteral("WPAPSK"), AuthWpaPsk},   {QStringLiteral("WPANONE"), AuthWpaNone},
        {QStringLiteral("WPA2"), AuthRsna},       {QStringLiteral("WPA2PSK"), AuthRsnaPsk},
        {QStringLiteral("WPA3"), AuthWpa3Enterprise}, {QStringLiteral("SAE"), AuthWpa3Sae},
        {QStringLiteral("OWE"), AuthOwe}};
    // A value that is neither number nor string turns into an empty text here and is looked up
    // like any other name.
    const auto it = names.constFind(value.toString().toUpper());
    if (it == names.constEnd())
        return false;
    *out = it.value();
    return true;
}

// Follows the same scheme as parseAuthentication: raw number or case-insensitive name. "AES" and
// "CCMP" give the same cipher, while "WEP" maps to its own constant, distinct from "WEP40" and
// "WEP104".
bool parseCipher(const QJsonValue &value, quint32 *out)
{
    if (value.isDouble()) {
        *out = quint32(value.toInt());
        return true;
    }
    static const QHash<QString, quint32> names = {
        {QStringLiteral("NONE"), CipherNone},     {QStringLiteral("WEP40"), CipherWep40},
        {QStringLiteral("TKIP"), CipherTkip},     {QStringLiteral("AES"), CipherCcmp},
        {QStringLiteral("CCMP"), CipherCcmp},     {QStringLiteral("WEP104"), CipherWep104},
        {QStringLiteral("WEP"), CipherWep}};
    const auto it = names.constFind(value.toString().toUpper());
    if (it == names.constEnd())
        return false;
    *out = it.value();
    return true;
}

// Unlike the authentication and cipher names, state names must match exactly, including case:
// "notReady" is accepted, "NotReady" is not.
bool parseState(const QString &text, InterfaceState *out)
{
    static const QHash<QString, InterfaceState> names = {
        {QStringLiteral("notReady"), InterfaceState::NotReady},
        {QStringLiteral("connected"), InterfaceState::Connected},
        {QStringLiteral("adHocNetworkFormed"), InterfaceState::AdHocNetworkFormed},
        {QStringLiteral("disconnecting"), InterfaceState::Disconnecting},
        {QStringLiteral("disconnected"), InterfaceState::Disconnected},
        {QStringLiteral("associating"), InterfaceState::Associating},
        {QStringLiteral("discovering"), InterfaceState::Discovering},
        {QStringLiteral("authenticating"), InterfaceState::Authenticating}};
    const auto it = names.constFind(text);
    if (it == names.constEnd())
        return false;
    *out = it.value();
    return true;
}

// Overwrites only what the script names, so the caller's defaults in *network survive for absent
// keys. It stops at the first error, with *error set and *network possibly half filled; callers
// drop it in that case.
bool parseNetwork(const QJsonObject &object, SimulatedWlanBackend::Network *network, QString *error)
{
    // ssidHex wins when both forms are present, and it allows SSIDs that are not valid text. For
    // example "486f6d65" gives the four bytes of "Home".
    if (object.contains(QLatin1String("ssidHex")))
        network->ssid = QByteArray::fromHex(object.value(QLatin1String("ssidHex")).toString().toLatin1());
    else
        network->ssid = object.value(QLatin1String("ssid")).toString().toUtf8();
    // The limit counts bytes, not characters: 20 letters that take two bytes each in UTF-8 make 40
    // bytes and are refused.
    if (network->ssid.isEmpty() || network->ssid.size() > 32) {
        *error = QStringLiteral("network without a valid ssid (1 to 32 bytes)");
        return false;
    }
    if (object.contains(QLatin1String("authentication"))
        && !parseAuthentication(object.value(QLatin1String("authentication")), &network->authAlgorithm)) {
        *error = QStringLiteral("unknown authentication");
        return false;
    }
    if (object.contains(QLatin1String("cipher"))
        && !parseCipher(object.value(QLatin1String("cipher")), &network->cipherAlgorithm)) {
        *error = QStringLiteral("unknown cipher");
        return false;
    }
    // A missing or non-integer value falls back to the current one, so "rssi": "-60", a string,
    // leaves the default of -50 in place without an error.
    network->rssi = object.value(QLatin1String("rssi")).toInt(network->rssi);
    network->joinDelayMs = object.value(QLatin1String("joinDelayMs")).toInt(network->joinDelayMs);
    network->reasonCode = quint32(object.value(QLatin1String("reasonCode")).toInt(int(network->reasonCode)));
    // The null state of expectedKey means that any key is accepted, so it is set only if the
    // script has a "key". The explicit non-null default keeps a value of the wrong type from being
    // read as "no expectation".
    if (object.contains(QLatin1String("key")))
        network->expectedKey = object.value(QLatin1String("key")).toString(QStringLiteral(""));
    static const QHash<QString, SimulatedWlanBackend::JoinOutcome> outcomes = {
        {QStringLiteral("connects"), SimulatedWlanBackend::JoinConnects},
        {QStringLiteral("attemptFails"), SimulatedWlanBackend::JoinAttemptFails},
        {QStringLiteral("reasonCode"), SimulatedWlanBackend::JoinReasonCode},
        {QStringLiteral("profilesExhausted"), SimulatedWlanBackend::JoinProfilesExhausted},
        {QStringLiteral("rejected"), SimulatedWlanBackend::JoinRejected}};
    // Without a "join" entry the network keeps JoinConnects; a misspelt outcome fails the whole
    // script instead of silently connecting.
    if (object.contains(QLatin1String("join"))) {
        const auto it = outcomes.constFind(object.value(QLatin1String("join")).toString());
        if (it == outcomes.constEnd()) {
            *error = QStringLiteral("unknown join outcome");
            return false;
        }
        network->outcome = it.value();
    }
    return true;
}

// Fills one interface, again on top of its defaults, and passes up the first error from its
// networks. fromJson uses it both for the initial interfaces and for the interfaceSpec of an
// addInterface event.
bool parseInterface(const QJsonObject &object, SimulatedWlanBackend::Interface *interface, QString *error)
{
    interface->id = object.value(QLatin1String("id")).toString();
    // The id doubles as the description when the script gives none.
    interface->description = object.value(QLatin1String("description")).toString(interface->id);
    if (interface->id.isEmpty()) {
        *error = QStringLiteral("interface without id");
        return false;
    }
    if (object.contains(QLatin1String("state"))
        && !parseState(object.value(QLatin1String("state")).toString(), &interface->state)) {
        *error = QStringLiteral("unknown interface state");
        return false;
    }
    interface->softwareRadio = object.value(QLatin1String("softwareRadio")).toBool(true);
    interface->hardwareRadio = object.value(QLatin1String("hardwareRadio")).toBool(true);
    interface->phyCount = object.value(QLatin1String("phyCount")).toInt(1);
    const QJsonArray networks = object.value(QLatin1String("networks")).toArray();
    for (const QJsonValue &value : networks) {
        SimulatedWlanBackend::Network network;
        if (!parseNetwork(value.toObject(), &network, error))
            return false;
        interface->networks.append(network);
    }
    // Runs last because a "connected" entry overrides "state": with "state": "disconnected" and
    // "connected": "Home" the interface ends up Connected. The SSID is not matched against the
    // networks here; if it is not among them, queryRssi later reports it as out of range.
    if (object.contains(QLatin1String("connected"))) {
        interface->connectedSsid = object.value(QLatin1String("connected")).toString().toUtf8();
        interface->state = InterfaceState::Connected;
    }
    return true;
}

} // namespace

SimulatedWlanBackend::SimulatedWlanBackend(QObject *parent)
    : QObject(parent)
{
}

SimulatedWlanBackend::~SimulatedWlanBackend() = default;

// Builds the backend section by section and returns null at the first error, which discards
// everything built so far. error must point to a string, as it is written without a null check.
// Absent sections read as empty arrays or objects, so "{}" is a valid script with no interfaces.
// Nothing is scheduled here; the events wait for open().
std::unique_ptr<SimulatedWlanBackend> SimulatedWlanBackend::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Valid JSON with an array at the top has no parse error, so that case needs its own message.
    if (document.isNull() || !document.isObject()) {
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                              : QStringLiteral("the script is not a JSON object");
        return nullptr;
    }
    const QJsonObject root = document.object();
    std::unique_ptr<SimulatedWlanBackend> backend(new SimulatedWlanBackend);
    const QJsonArray interfaces = root.value(QLatin1String("interfaces")).toArray();
    for (const QJsonValue &value : interfaces) {
        Interface interface;
        if (!parseInterface(value.toObject(), &interface, error))
            return nullptr;
        // The notify argument stays at its default of false: interfaces present from the start are
        // not arrivals.
        backend->addInterface(interface);
    }
    backend->m_currentIndex = root.value(QLatin1String("currentIndex")).toInt(0);
    // Each entry maps an operation name to its error text and acts like a setFailure call; names
    // are not checked against the known operations.
    const QJsonObject failures = root.value(QLatin1String("failures")).toObject();
    for (auto it = failures.constBegin(); it != failures.constEnd(); ++it)
        backend->setFailure(it.key(), it.value().toString());
    const QJsonArray profiles = root.value(QLatin1String("storedProfiles")).toArray();
    for (const QJsonValue &value : profiles) {
        const QJsonObject object = value.toObject();
        StoredProfile profile;
        profile.flags = quint32(object.value(QLatin1String("flags")).toInt());
        profile.grantedAccess = quint32(object.value(QLatin1String("grantedAccess")).toInt());
        // Key material is replaced before the profile is stored, so getProfile cannot hand it out.
        // Profiles passed straight to setStoredProfile do not go through this step.
        profile.xml = profileWithoutKeyMaterial(object.value(QLatin1String("xml")).toString());
        backend->setStoredProfile(object.value(QLatin1String("name")).toString(), profile);
    }
    const QJsonArray events = root.value(QLatin1String("events")).toArray();
    for (const QJsonValue &value : events) {
        const QJsonObject object = value.toObject();
        ScriptedEvent event;
        event.afterMs = object.value(QLatin1String("afterMs")).toInt();
        event.action = object.value(QLatin1String("action")).toString();
        event.interfaceId = object.value(QLatin1String("interface")).toString();
        event.rssi = object.value(QLatin1String("rssi")).toInt();
        static const QStringList actions = {QStringLiteral("linkLoss"),      QStringLiteral("removeInterface"),
                                            QStringLiteral("addInterface"),  QStringLiteral("addNetwork"),
                                            QStringLiteral("removeNetwork"), QStringLiteral("setRssi")};
        // Checking the action while loading lets runScriptedEvent do without a branch for unknown
        // names.
        if (!actions.contains(event.action)) {
            *error = QStringLiteral("unknown event action");
            return nullptr;
        }
        // The network object goes through the full parser, so even a removeNetwork or setRssi
        // event needs a valid SSID in it. An event without a network keeps the default one with an
        // empty SSID.
        if (object.contains(QLatin1String("network"))
            && !parseNetwork(object.value(QLatin1String("network")).toObject(), &event.network, error))
            return nullptr;
        // The interface to add comes from interfaceSpec, not from the "interface" entry, which
        // holds only an id.
        if (event.action == QLatin1String("addInterface")
            && !parseInterface(object.value(QLatin1String("interfaceSpec")).toObject(), &event.interface, error))
            return nullptr;
        backend->m_scriptedEvents.append(event);
    }
    return backend;
}

std::unique_ptr<SimulatedWlanBackend> SimulatedWlanBackend::fromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the WLAN simulation script: ") + file.errorString();
        return nullptr;
    }
    return fromJson(file.readAll(), error);
}

// Does not look for an existing interface with the same id; with duplicates, findInterface returns
// the first. The interface is in the list before the arrival is sent, so a callback that
// enumerates already sees it.
void SimulatedWlanBackend::addInterface(const Interface &interface, bool notifyArrival)
{
    m_interfaces.append(interface);
    if (notifyArrival)
        notify(interface.id, SourceAcm, AcmInterfaceArrival);
}

void SimulatedWlanBackend::removeInterface(const QString &interfaceId, bool notifyRemoval)
{
    for (int i = 0; i < m_interfaces.size(); ++i) {
        if (m_interfaces.at(i).id == interfaceId) {
            m_interfaces.removeAt(i);
            // The counter outlives the interface on purpose: if a join ran as generation 3,
            // removal makes it 4, and the next join on a re-added interface gets 5. The old timer,
            // still holding 3, cannot complete a join on the new interface.
            m_joinGeneration[interfaceId]++;
            if (notifyRemoval)
                notify(interfaceId, SourceAcm, AcmInterfaceRemoval);
            // Only the first match is removed. Returning at once also keeps the loop from going on
            // over a list that the callback may have changed.
            return;
        }
    }
}

void SimulatedWlanBackend::setCurrentIndex(int index)
{
    m_currentIndex = index;
}

void SimulatedWlanBackend::addNetwork(const QString &interfaceId, const Network &network)
{
    if (Interface *interface = findInterface(interfaceId))
        interface->networks.append(network);
}

// Removes every network with this SSID, walking backwards so that a removal does not shift entries
// still to be visited. The link state is left alone: a connected interface stays Connected, but
// queryRssi then fails because the network is not in range.
void SimulatedWlanBackend::removeNetwork(const QString &interfaceId, const QByteArray &ssid)
{
    if (Interface *interface = findInterface(interfaceId)) {
        for (int i = interface->networks.size() - 1; i >= 0; --i) {
            if (interface->networks.at(i).ssid == ssid)
                interface->networks.removeAt(i);
        }
    }
}

// An unknown interface or SSID is ignored, since findNetwork accepts the null pointer that
// findInterface may return.
void SimulatedWlanBackend::setNetworkRssi(const QString &interfaceId, const QByteArray &ssid, int rssi)
{
    if (Network *network = findNetwork(findInterface(interfaceId), ssid))
        network->rssi = rssi;
}

// Sets the link state directly and sends no notification, for arranging a starting situation. An
// empty SSID means disconnected.
void SimulatedWlanBackend::setConnected(const QString &interfaceId, const QByteArray &ssid)
{
    if (Interface *interface = findInterface(interfaceId)) {
        interface->connectedSsid = ssid;
        interface->state = ssid.isEmpty() ? InterfaceState::Disconnected : InterfaceState::Connected;
    }
}

void SimulatedWlanBackend::setHardwareRadio(const QString &interfaceId, bool on)
{
    if (Interface *interface = findInterface(interfaceId))
        interface->hardwareRadio = on;
}

void SimulatedWlanBackend::setSoftwareRadio(const QString &interfaceId, bool on)
{
    if (Interface *interface = findInterface(interfaceId))
        interface->softwareRadio = on;
}

void SimulatedWlanBackend::loseLink(const QString &interfaceId)
{
    Interface *interface = findInterface(interfaceId);
    if (!interface)
        return;
    // The SSID is saved before it is cleared because both notifications carry it.
    const QByteArray ssid = interface->connectedSsid;
    interface->connectedSsid.clear();
    interface->state = InterfaceState::Disconnected;
    // Cancels a join still waiting for its timer, which would otherwise report a connection after
    // the link was lost.
    m_joinGeneration[interfaceId]++;
    // State is updated before either notification, so a callback that queries the interface sees
    // Disconnected. The interface pointer is not used from here on, since the callback may change
    // the list it points into.
    notify(interfaceId, SourceMsm, MsmDisassociating, ssid);
    notify(interfaceId, SourceMsm, MsmDisconnected, ssid);
}

void SimulatedWlanBackend::setFailure(const QString &operation, const QString &errorText)
{
    if (errorText.isEmpty())
        m_failures.remove(operation);
    else
        m_failures.insert(operation, errorText);
}

void SimulatedWlanBackend::setStoredProfile(const QString &name, const StoredProfile &profile)
{
    m_storedProfiles.insert(name, profile);
}

// Passes the notification through unchanged and touches no interface state, which lets a caller
// send combinations the simulation itself would not produce.
void SimulatedWlanBackend::sendNotification(const Notification &notification)
{
    if (m_callback)
        m_callback(notification);
}

// Counts recorded calls by the start of their text. "connect:" covers both "connect:temporary:..."
// and "connect:unsecured:...", and "connect" does not count "disconnect". Methods that append
// nothing to m_calls, such as availableNetworks and queryRssi, cannot be counted.
int SimulatedWlanBackend::callCount(const QString &prefix) const
{
    int count = 0;
    for (const QString &call : m_calls) {
        if (call.startsWith(prefix))
            ++count;
    }
    return count;
}

// The call is recorded before the failure check, as in the other recorded methods, so failed
// attempts count too.
Result SimulatedWlanBackend::open()
{
    m_calls.append(QStringLiteral("open"));
    const Result result = failureFor(QStringLiteral("open"));
    if (!result.ok)
        return result;
    // Event delays run from the first successful open; later opens do not schedule them again. A
    // failed open leaves m_opened false, so a retry still starts them.
    if (!m_opened) {
        m_opened = true;
        // Each lambda holds its own copy of the event, and passing this as context makes Qt drop
        // the pending timers if the backend is destroyed.
        for (const ScriptedEvent &event : qAsConst(m_scriptedEvents))
            QTimer::singleShot(event.afterMs, this, [this, event] { runScriptedEvent(event); });
    }
    return result;
}

// A forced failure leaves the previously registered callback in place. An empty callback turns
// notifications off, as notify and sendNotification test it first.
Result SimulatedWlanBackend::registerNotifications(NotificationCallback callback)
{
    m_calls.append(QStringLiteral("registerNotifications"));
    const Result result = failureFor(QStringLiteral("registerNotifications"));
    if (result.ok)
        m_callback = std::move(callback);
    return result;
}

// Both outputs are written only on success; on failure the caller's list and index keep their old
// contents. The index is reported as set, without comparing it to the length of the list.
Result SimulatedWlanBackend::enumerateInterfaces(QList<InterfaceInfo> *interfaces, int *currentIndex)
{
    const Result result = failureFor(QStringLiteral("enumerateInterfaces"));
    if (!result.ok)
        return result;
    interfaces->clear();
    for (const Interface &interface : qAsConst(m_interfaces))
        interfaces->append(InterfaceInfo{interface.id, interface.description, interface.state});
    *currentIndex = m_currentIndex;
    return result;
}

Result SimulatedWlanBackend::queryRadioState(const QString &interfaceId, QList<PhyRadioState> *phys)
{
    const Result result = failureFor(QStringLiteral("queryRadioState"));
    if (!result.ok)
        return result;
    const Interface *interface = findInterface(interfaceId);
    if (!interface)
        return Result::failure(QStringLiteral("The interface is not known."));
    phys->clear();
    // The switches are kept per interface, so every phy reports the same pair: phyCount 2 with the
    // software radio off gives two identical entries.
    for (int i = 0; i < interface->phyCount; ++i)
        phys->append(PhyRadioState{interface->softwareRadio, interface->hardwareRadio});
    return result;
}

Result SimulatedWlanBackend::queryPhyCount(const QString &interfaceId, int *count)
{
    const Result result = failureFor(QStringLiteral("queryPhyCount"));
    if (!result.ok)
        return result;
    const Interface *interface = findInterface(interfaceId);
    if (!interface)
        return Result::failure(QStringLiteral("The interface is not known."));
    *count = interface->phyCount;
    return result;
}

// phyIndex goes into the call record but does not select a switch: setting phy 1 changes what
// queryRadioState reports for all phys of the interface.
Result SimulatedWlanBackend::setPhyRadioState(const QString &interfaceId, int phyIndex, bool softwareOn)
{
    m_calls.append(QStringLiteral("setPhyRadioState:%1:%2").arg(phyIndex).arg(softwareOn ? 1 : 0));
    const Result result = failureFor(QStringLiteral("setPhyRadioState"));
    if (!result.ok)
        return result;
    Interface *interface = findInterface(interfaceId);
    if (!interface)
        return Result::failure(QStringLiteral("The interface is not known."));
    interface->softwareRadio = softwareOn;
    return result;
}

// Keeps no state: the setting shows only in the call record, and the interface id is not looked
// up. setMediaStreamingMode works the same way.
Result SimulatedWlanBackend::setBackgroundScan(const QString &interfaceId, bool on)
{
    m_calls.append(QStringLiteral("setBackgroundScan:%1").arg(on ? 1 : 0));
    return failureFor(QStringLiteral("setBackgroundScan"));
}

Result SimulatedWlanBackend::setMediaStreamingMode(const QString &interfaceId, bool on)
{
    m_calls.append(QStringLiteral("setMediaStreamingMode:%1").arg(on ? 1 : 0));
    return failureFor(QStringLiteral("setMediaStreamingMode"));
}

// Sends no notification and leaves the networks as they are; availableNetworks reads the scripted
// list whether or not a scan came before.
Result SimulatedWlanBackend::scan(const QString &interfaceId)
{
    m_calls.append(QStringLiteral("scan"));
    const Result result = failureFor(QStringLiteral("scan"));
    if (!result.ok)
        return result;
    if (!findInterface(interfaceId))
        return Result::failure(QStringLiteral("The interface is not known."));
    return result;
}

Result SimulatedWlanBackend::availableNetworks(const QString &interfaceId, QList<NetworkInfo> *networks)
{
    const Result result = failureFor(QStringLiteral("availableNetworks"));
    if (!result.ok)
        return result;
    const Interface *interface = findInterface(interfaceId);
    if (!interface)
        return Result::failure(QStringLiteral("The interface is not known."));
    networks->clear();
    for (const Network &network : interface->networks) {
        // Both tests are needed, because the match is by SSID and the state decides whether a link
        // exists. Two entries with the same SSID are both marked connected.
        const bool connected =
            interface->state == InterfaceState::Connected && network.ssid == interface->connectedSsid;
        networks->append(NetworkInfo{network.ssid, network.authAlgorithm, network.cipherAlgorithm, connected});
    }
    return result;
}

Result SimulatedWlanBackend::connectWithTemporaryProfile(const QString &interfaceId, const QByteArray &ssid,
                                                         const QString &profileXml)
{
    // The SSID is recorded in hex, so arbitrary bytes fit in the text: "Home" becomes
    // "connect:temporary:486f6d65".
    m_calls.append(QStringLiteral("connect:temporary:") + QString::fromLatin1(ssid.toHex()));
    // Stored before the profile is parsed, so lastProfileXml also shows a profile that was
    // refused.
    m_lastProfileXml = profileXml;
    const TemporaryProfile profile = readTemporaryProfile(profileXml);
    // An invalid profile is reported even while a "connect" failure is set, since that failure is
    // looked up later, in startJoin.
    if (!profile.valid)
        return Result::failure(QStringLiteral("The profile is invalid."));
    // The ssid argument alone picks the network; of the profile's content only the key goes on to
    // the join.
    return startJoin(interfaceId, ssid, true, profile.keyMaterial);
}

Result SimulatedWlanBackend::connectUnsecured(const QString &interfaceId, const QByteArray &ssid)
{
    m_calls.append(QStringLiteral("connect:unsecured:") + QString::fromLatin1(ssid.toHex()));
    return startJoin(interfaceId, ssid, false, QString());
}

Result SimulatedWlanBackend::disconnect(const QString &interfaceId)
{
    m_calls.append(QStringLiteral("disconnect"));
    const Result result = failureFor(QStringLiteral("disconnect"));
    if (!result.ok)
        return result;
    Interface *interface = findInterface(interfaceId);
    if (!interface)
        return Result::failure(QStringLiteral("The interface is not known."));
    // Bumped before anything else changes, so a join in progress cannot finish after the
    // disconnect.
    m_joinGeneration[interfaceId]++;
    const QByteArray ssid = interface->connectedSsid;
    // True for a join in progress as well, not just for an established link. In that case the SSID
    // sent is empty, because startJoin has cleared connectedSsid.
    const bool wasLinked = interface->state != InterfaceState::Disconnected;
    interface->connectedSsid.clear();
    interface->state = InterfaceState::Disconnected;
    // Deliver after the call returns, as the real service does.
    QTimer::singleShot(0, this, [this, interfaceId, ssid, wasLinked] {
        if (wasLinked)
            notify(interfaceId, SourceMsm, MsmDisassociating, ssid);
        notify(interfaceId, SourceMsm, MsmDisconnected, ssid);
    });
    return result;
}

Result SimulatedWlanBackend::queryRssi(const QString &interfaceId, int *dbm)
{
    const Result result = failureFor(QStringLiteral("queryRssi"));
    if (!result.ok)
        return result;
    Interface *interface = findInterface(interfaceId);
    // An unknown interface gives the same error here as one that is known but not connected.
    if (!interface || interface->state != InterfaceState::Connected)
        return Result::failure(QStringLiteral("The interface is not connected."));
    const Network *network = findNetwork(interface, interface->connectedSsid);
    if (!network)
        return Result::failure(QStringLiteral("The network is not in range."));
    *dbm = network->rssi;
    return result;
}

// Profiles are kept by name for the whole backend, so the interface id has no influence on the
// result. The same holds for deleteProfile.
Result SimulatedWlanBackend::getProfile(const QString &interfaceId, const QString &name, StoredProfile *profile)
{
    m_calls.append(QStringLiteral("getProfile:") + name);
    const Result result = failureFor(QStringLiteral("getProfile"));
    if (!result.ok)
        return result;
    const auto it = m_storedProfiles.constFind(name);
    if (it == m_storedProfiles.constEnd())
        return Result::failure(QStringLiteral("Element not found."));
    *profile = it.value();
    return result;
}

Result SimulatedWlanBackend::deleteProfile(const QString &interfaceId, const QString &name)
{
    m_calls.append(QStringLiteral("deleteProfile:") + name);
    const Result result = failureFor(QStringLiteral("deleteProfile"));
    if (!result.ok)
        return result;
    // remove reports whether the name was there, which saves a separate lookup.
    if (!m_storedProfiles.remove(name))
        return Result::failure(QStringLiteral("Element not found."));
    return result;
}

// The pointer leads into m_interfaces and is good only until that list changes. Do not keep it
// across a notification or in a timer; the timers here capture the id and look it up again.
SimulatedWlanBackend::Interface *SimulatedWlanBackend::findInterface(const QString &interfaceId)
{
    for (Interface &interface : m_interfaces) {
        if (interface.id == interfaceId)
            return &interface;
    }
    return nullptr;
}

SimulatedWlanBackend::Network *SimulatedWlanBackend::findNetwork(Interface *interface, const QByteArray &ssid)
{
    if (!interface)
        return nullptr;
    for (Network &network : interface->networks) {
        if (network.ssid == ssid)
            return &network;
    }
    return nullptr;
}

// Success is the normal answer; an entry in m_failures turns it into an error until setFailure
// clears it. Both connect methods share the name "connect".
Result SimulatedWlanBackend::failureFor(const QString &operation) const
{
    const auto it = m_failures.constFind(operation);
    if (it == m_failures.constEnd())
        return Result::success();
    return Result::failure(it.value());
}

// All checks come before the first state change, so a refused call leaves an existing link or a
// running join untouched. After that the old link is given up at once, without a disconnect
// notification, and the result arrives later through finishJoin.
Result SimulatedWlanBackend::startJoin(const QString &interfaceId, const QByteArray &ssid, bool secured,
                                       const QString &key)
{
    const Result result = failureFor(QStringLiteral("connect"));
    if (!result.ok)
        return result;
    Interface *interface = findInterface(interfaceId);
    if (!interface)
        return Result::failure(QStringLiteral("The interface is not known."));
    if (ssid.isEmpty() || ssid.size() > 32)
        return Result::failure(QStringLiteral("The parameter is incorrect."));
    const Network *network = findNetwork(interface, ssid);
    // A network that is not in range is no error at this point; like a real attempt it fails
    // later, from the timer.
    if (network && network->outcome == JoinRejected)
        return Result::failure(QStringLiteral("The group or resource is not in the correct state to perform the requested operation."));
    // Makes this the current join and outdates earlier ones. If join 1 waits 50 ms and join 2
    // starts after 20 ms, the timer of join 1 finds 2 instead of 1 and does nothing.
    const quint64 generation = ++m_joinGeneration[interfaceId];
    interface->state = InterfaceState::Associating;
    interface->connectedSsid.clear();
    const int delay = network ? network->joinDelayMs : 50;
    // The zero timer delivers the start notification after the connect call has returned, and the
    // generation test drops it if the join was abandoned meanwhile.
    QTimer::singleShot(0, this, [this, interfaceId, ssid, generation] {
        if (m_joinGeneration.value(interfaceId) == generation)
            notify(interfaceId, SourceMsm, MsmStart, ssid);
    });
    QTimer::singleShot(delay, this, [this, interfaceId, ssid, secured, key, generation] {
        finishJoin(interfaceId, ssid, secured, key, generation);
    });
    return result;
}

// Decides the join from the network as it is now, not as it was at the start, so script changes
// during the delay count. In each outcome the state is set before the notification, and the
// pointers are not used after it because the callback may start another join or edit the lists.
void SimulatedWlanBackend::finishJoin(const QString &interfaceId, const QByteArray &ssid, bool secured,
                                      const QString &key, quint64 generation)
{
    if (m_joinGeneration.value(interfaceId) != generation)
        return; // superseded by a disconnect, another join or the interface's removal
    Interface *interface = findInterface(interfaceId);
    if (!interface)
        return;
    const Network *network = findNetwork(interface, ssid);
    // Covers both a network that was not there at the start and one removed during the delay.
    if (!network) {
        interface->state = InterfaceState::Disconnected;
        notify(interfaceId, SourceAcm, AcmConnectionAttemptFail);
        return;
    }
    JoinOutcome outcome = network->outcome;
    // Only open authentication with no cipher counts as keyless; open authentication with WEP
    // still needs a key.
    const bool needsKey = network->authAlgorithm != AuthOpen || network->cipherAlgorithm != CipherNone;
    // Only a join scripted to connect is checked for its key; other outcomes stand. With
    // expectedKey "abc", the key "abd" gives JoinProfilesExhausted. connectUnsecured on a
    // protected network gives the same even if no key is expected, because secured is false.
    if (outcome == JoinConnects && needsKey
        && (!secured || (!network->expectedKey.isNull() && key != network->expectedKey)))
        outcome = JoinProfilesExhausted;
    switch (outcome) {
    case JoinConnects:
        interface->state = InterfaceState::Connected;
        interface->connectedSsid = ssid;
        notify(interfaceId, SourceMsm, MsmConnected, ssid, 0);
        break;
    case JoinReasonCode:
        interface->state = InterfaceState::Disconnected;
        // Reason 0 would mean success in this notification, so a script that sets none gets 1
        // instead.
        notify(interfaceId, SourceMsm, MsmConnected, ssid, network->reasonCode ? network->reasonCode : 1);
        break;
    case JoinProfilesExhausted:
        interface->state = InterfaceState::Disconnected;
        notify(interfaceId, SourceAcm, AcmProfilesExhausted);
        break;
    case JoinAttemptFails:
    // startJoin turns away rejected networks, so this is reached only if such a network appeared
    // or took the place of another during the delay.
    case JoinRejected:
        interface->state = InterfaceState::Disconnected;
        notify(interfaceId, SourceAcm, AcmConnectionAttemptFail);
        break;
    }
}

// Calls the callback directly, before returning. Without a callback the notification is lost, not
// queued for a later registration.
void SimulatedWlanBackend::notify(const QString &interfaceId, quint32 source, quint32 code, const QByteArray &ssid,
                                  quint32 reasonCode)
{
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

// Maps each action to the public scripting method, so events behave like direct calls. The network
// and signal changes are silent. setRssi takes its level from the event's own "rssi": with -70
// there and -40 inside the network object, the network gets -70.
void SimulatedWlanBackend::runScriptedEvent(const ScriptedEvent &event)
{
    if (event.action == QLatin1String("linkLoss"))
        loseLink(event.interfaceId);
    else if (event.action == QLatin1String("removeInterface"))
        removeInterface(event.interfaceId, true);
    else if (event.action == QLatin1String("addInterface"))
        addInterface(event.interface, true);
    else if (event.action == QLatin1String("addNetwork"))
        addNetwork(event.interfaceId, event.network);
    else if (event.action == QLatin1String("removeNetwork"))
        removeNetwork(event.interfaceId, event.network.ssid);
    else if (event.action == QLatin1String("setRssi"))
        setNetworkRssi(event.interfaceId, event.network.ssid, event.rssi);
}

} // namespace Wlan
} // namespace Quelto
