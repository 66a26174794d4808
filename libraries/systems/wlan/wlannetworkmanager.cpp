/*
 * Runs the machine's WiFi through a backend and turns its notifications into the connection state.
 * Notifications arrive on the service's thread, are posted as events and are handled in
 * processEvent on this object's thread, so the state needs no lock. A join remembers its target
 * name and key, issues the request and stays in StateConnecting until a notification confirms or
 * ends it. Two timers run beside this: one refreshes the table of visible networks, the other
 * polls the signal strength. Without an open client, queries return empty results and requests
 * fail or do nothing.
 */
#include "wlan/wlannetworkmanager.h"

#include "wlan/wlannotificationevents.h"
#include "wlan/wlanprofile.h"

#include "logger.h"
#include "wlanbackend.h"
#include "wlanprofilereader.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimerEvent>

namespace Ryn {
namespace Communication {

using Quelto::Logging::CLogger;
using namespace Quelto::Wlan;

namespace {

const QString LogCategory = QStringLiteral("RynSystemsLibrary");

void log(CLogger::LogLevel level, const QString &text, const QList<QVariant> &arguments = QList<QVariant>())
{
    CLogger::logMessage(level, LogCategory, text, arguments);
}

// Used only for the initial state in openClient; later changes come from notifications and join
// requests. The three steps of a join in progress all map to StateConnecting, and an ad hoc
// network counts as disconnected.
CAbstractNetworkManager::State stateFromInterface(InterfaceState state)
{
    switch (state) {
    case InterfaceState::Connected:
        return CAbstractNetworkManager::StateConnected;
    case InterfaceState::Disconnecting:
        return CAbstractNetworkManager::StateDisconnecting;
    case InterfaceState::Associating:
    case InterfaceState::Discovering:
    case InterfaceState::Authenticating:
        return CAbstractNetworkManager::StateConnecting;
    case InterfaceState::NotReady:
    case InterfaceState::AdHocNetworkFormed:
    case InterfaceState::Disconnected:
        break;
    }
    return CAbstractNetworkManager::StateDisconnected;
}

// The network name field of a join request holds at most 32 bytes.
constexpr int MaximumSsidBytes = 32;

} // namespace

CWlanNetworkManager::CWlanNetworkManager(QObject *parent)
    : CWlanNetworkManager(createSystemWlanBackend(), Timing(), parent)
{
}

// Takes ownership of the backend, which may be null. m_openError is the error text reported when a
// request is made without an open client.
CWlanNetworkManager::CWlanNetworkManager(std::unique_ptr<IWlanBackend> backend, const Timing &timing, QObject *parent)
    : CAbstractNetworkManager(parent)
    , m_backend(std::move(backend))
    , m_timing(timing)
    , m_openError(QStringLiteral("The handle is invalid."))
{
    // A stateChanged emitted in here reaches nobody, as no one can be connected yet; users must
    // read state() once after construction.
    openClient();
}

CWlanNetworkManager::~CWlanNetworkManager()
{
    // Closing the client first guarantees that no notification arrives for a half-destroyed manager.
    m_backend.reset();
    m_hasHandle = false;
    m_scanTimer.stop();
    m_signalTimer.stop();
}

// On failure the backend is dropped and m_hasHandle stays false, which is the flag the other
// methods test before they touch m_backend.
void CWlanNetworkManager::openClient()
{
    if (!m_backend) {
        log(CLogger::LogLevelInformation, QStringLiteral("CWindowsNetworkManager: unable to acquire handle"),
            {QStringLiteral("no WLAN service")});
        return;
    }
    const Result opened = m_backend->open();
    if (!opened.ok) {
        log(CLogger::LogLevelInformation, QStringLiteral("CWindowsNetworkManager: unable to acquire handle"),
            {opened.errorText});
        m_backend.reset();
        return;
    }
    m_hasHandle = true;

    // Runs on the service's thread: only hand the notification on to this object's thread.
    const Result registered = m_backend->registerNotifications([this](const Notification &notification) {
        QEvent *event = nullptr;
        // Only these two notifications need the network name and reason code in processEvent;
        // everything else travels as a generic event with source and code.
        if (notification.source == SourceMsm
            && (notification.code == MsmStart || notification.code == MsmConnected)) {
            event = new CWlanConnectionNotificationEvent(notification.interfaceId, notification.source,
                                                         notification.code, QString::fromLatin1(notification.ssid),
                                                         notification.reasonCode);
        } else {
            event = new CWLanGenericNotificationEvent(notification.interfaceId, notification.source, notification.code);
        }
        // postEvent may be called from any thread and takes ownership of the event, so it must
        // come from new and must not be touched afterwards.
        QCoreApplication::postEvent(this, event, Qt::NormalEventPriority);
    });
    if (!registered.ok) {
        log(CLogger::LogLevelInformation, QStringLiteral("CWindowsNetworkManager: unable to register notification"),
            {registered.errorText});
    }

    QList<InterfaceInfo> interfaces;
    int currentIndex = 0;
    State initial = StateDisconnected;
    // The index is checked against the list because it comes from the backend. Without a usable
    // interface the id stays at its default and the initial state is disconnected.
    if (m_backend->enumerateInterfaces(&interfaces, &currentIndex).ok && currentIndex >= 0
        && currentIndex < interfaces.size()) {
        const InterfaceInfo &chosen = interfaces.at(currentIndex);
        m_interfaceId = chosen.id;
        m_interfaceDescription = chosen.description;
        initial = stateFromInterface(chosen.state);
    }
    setState(initial);
}

// Passes backend error texts through redactSecret with the current key before they are logged; new
// log calls with a Result should use it too.
QString CWlanNetworkManager::errorText(const Result &result) const
{
    return redactSecret(result.errorText, m_targetKey);
}

// One radio with both its software and hardware switch on is enough. With one radio at software
// on, hardware off and a second one at on, on, the result is true. A failed query counts as off.
bool CWlanNetworkManager::isWifiEnabled() const
{
    if (!m_hasHandle)
        return false;
    QList<PhyRadioState> phys;
    if (!m_backend->queryRadioState(m_interfaceId, &phys).ok)
        return false;
    for (const PhyRadioState &phy : qAsConst(phys)) {
        if (phy.softwareOn && phy.hardwareOn)
            return true;
    }
    return false;
}

// Switches the radios one after the other and stops at the first failure without undoing anything:
// with three radios and a failure at index 1, radio 0 is switched and radio 2 is left untouched.
void CWlanNetworkManager::setWifiEnabled(bool enabled)
{
    if (!m_hasHandle)
        return;
    int phyCount = 0;
    if (!m_backend->queryPhyCount(m_interfaceId, &phyCount).ok)
        return;
    for (int phy = 0; phy < phyCount; ++phy) {
        const Result result = m_backend->setPhyRadioState(m_interfaceId, phy, enabled);
        if (!result.ok) {
            log(CLogger::LogLevelInformation, QStringLiteral("setWifiEnabled"), {errorText(result)});
            return;
        }
    }
}

void CWlanNetworkManager::setNetworkScanEnabled(bool enabled)
{
    if (!m_hasHandle || m_scanEnabled == enabled)
        return;
    m_scanEnabled = enabled;
    Q_EMIT networkScanEnabledChanged();
    if (!enabled) {
        m_scanTimer.stop();
        return;
    }
    // Scanning needs a radio that is on. Turning scanning off again does not switch the radio
    // back.
    if (!isWifiEnabled())
        setWifiEnabled(true);
    m_scanTimer.start(m_timing.scanIntervalMs, this);
    // The first scan is requested right away, but its networks enter the table only at the first
    // timer tick, one interval later.
    startWifiScan();
}

void CWlanNetworkManager::startWifiScan()
{
    const Result result = m_hasHandle ? m_backend->scan(m_interfaceId) : Result::failure(m_openError);
    if (!result.ok)
        log(CLogger::LogLevelInformation, QStringLiteral("startWifiScan"), {errorText(result)});
}

// Asks the backend afresh on each call. The list may name a network more than once, and an empty
// list can mean either no networks or a failed query.
QList<CWlanNetworkManager::AvailableNetwork> CWlanNetworkManager::queryAvailableNetworks() const
{
    QList<AvailableNetwork> result;
    if (!m_hasHandle)
        return result;
    QList<NetworkInfo> networks;
    if (!m_backend->availableNetworks(m_interfaceId, &networks).ok)
        return result;
    for (const NetworkInfo &network : qAsConst(networks)) {
        AvailableNetwork entry;
        entry.name = QString::fromLatin1(network.ssid);
        entry.authAlgorithm = network.authAlgorithm;
        entry.cipherAlgorithm = network.cipherAlgorithm;
        entry.connected = network.connected;
        result.append(entry);
    }
    return result;
}

// Merges a fresh query into the table and lets a network be missing once before it is dropped, so
// names do not flicker. A network found now has age 0; missed in the next refresh it has age 1 and
// stays; missed again it reaches 2 and is erased.
void CWlanNetworkManager::refreshAvailableNetworks()
{
    for (ScanEntry &entry : m_scanTable)
        ++entry.age;
    QSet<QString> seen;
    const QList<AvailableNetwork> fresh = queryAvailableNetworks();
    for (const AvailableNetwork &network : fresh) {
        // For a name listed several times the first entry wins, and its algorithms are the ones
        // used later for the join profile.
        if (seen.contains(network.name))
            continue;
        seen.insert(network.name);
        ScanEntry &entry = m_scanTable[network.name];
        entry.age = 0;
        entry.authAlgorithm = network.authAlgorithm;
        entry.cipherAlgorithm = network.cipherAlgorithm;
    }
    for (auto it = m_scanTable.begin(); it != m_scanTable.end();) {
        if (it.value().age >= 2)
            it = m_scanTable.erase(it);
        else
            ++it;
    }
}

// Reads only the table and does not query the backend: the names are empty before the first
// refresh and stay as they were once scanning is turned off.
QStringList CWlanNetworkManager::availableNetworkNames() const
{
    return m_scanTable.keys();
}

// Queries live instead of using the table, which does not record the connected flag. Returns a
// null string when no network is connected or the query fails.
QString CWlanNetworkManager::connectedNetworkName() const
{
    const QList<AvailableNetwork> networks = queryAvailableNetworks();
    for (const AvailableNetwork &network : networks) {
        if (network.connected)
            return network.name;
    }
    return QString();
}

// Starts a join and returns; success is normally reported later by the MsmConnected event. A
// request that fails at once has already passed through failJoin, so both signals may be emitted
// before this returns.
void CWlanNetworkManager::connectToWifiNetwork(const QString &networkName, const QString &key)
{
    setState(StateConnecting);
    // An empty name must not count as "already connected" when no network is connected.
    if (!networkName.isEmpty() && connectedNetworkName() == networkName) {
        setState(StateConnected);
    } else {
        // Kept beyond this call: processEvent compares notifications with the name, and the retry
        // after exhausted profiles needs both name and key.
        m_targetNetworkName = networkName;
        m_targetKey = key;
        if (key.isNull())
            internalConnectToOpenWifiNetwork(networkName);
        else
            internalConnectToWifiNetwork(networkName, key);
    }
    // Signal polling starts on each path, also for a network that was already connected, and runs
    // until internalDisconnectFromWifiNetwork stops it.
    m_signalTimer.start(m_timing.signalIntervalMs, this);
}

void CWlanNetworkManager::failJoin()
{
    // The state changes first, so a slot on connectionFailed already reads StateDisconnected and
    // can start another join.
    setState(StateDisconnected);
    notifyConnectionFailed();
}

void CWlanNetworkManager::internalConnectToOpenWifiNetwork(const QString &networkName)
{
    // The limit applies to UTF-8 bytes, not characters: 16 letters of two bytes each make 32 and
    // fit, 17 make 34 and are refused.
    const QByteArray ssid = networkName.toUtf8();
    Result result;
    if (!m_hasHandle)
        result = Result::failure(m_openError);
    else if (ssid.isEmpty() || ssid.size() > MaximumSsidBytes)
        result = Result::failure(QStringLiteral("The network name does not fit 1 to 32 bytes."));
    else
        result = m_backend->connectUnsecured(m_interfaceId, ssid);
    if (!result.ok) {
        log(CLogger::LogLevelError, QStringLiteral("internalConnectToOpenWifiNetwork"), {errorText(result)});
        failJoin();
    }
}

// A profile needs the network's authentication and cipher algorithms. They come from the scan
// table if the name is there, otherwise from a live query, so joining also works without scanning.
// A null result means the network was found in neither.
QString CWlanNetworkManager::profileXmlFor(const QString &networkName, const QString &key) const
{
    const auto entry = m_scanTable.constFind(networkName);
    if (entry != m_scanTable.constEnd())
        return wlanProfileXml(networkName, entry->authAlgorithm, entry->cipherAlgorithm, key);
    const QList<AvailableNetwork> networks = queryAvailableNetworks();
    for (const AvailableNetwork &network : networks) {
        if (network.name == networkName)
            return wlanProfileXml(networkName, network.authAlgorithm, network.cipherAlgorithm, key);
    }
    return QString();
}

void CWlanNetworkManager::internalConnectToWifiNetwork(const QString &networkName, const QString &key)
{
    const QString profile = profileXmlFor(networkName, key);
    if (profile.isNull()) {
        log(CLogger::LogLevelError, QStringLiteral("Failed to generate Wifi profile."));
        failJoin();
        return;
    }
    const QByteArray ssid = networkName.toUtf8();
    Result result;
    if (!m_hasHandle)
        result = Result::failure(m_openError);
    else if (ssid.isEmpty() || ssid.size() > MaximumSsidBytes)
        result = Result::failure(QStringLiteral("The network name does not fit 1 to 32 bytes."));
    else
        result = m_backend->connectWithTemporaryProfile(m_interfaceId, ssid, profile);
    // Success here means only that the request was accepted; the state stays at connecting until a
    // notification decides.
    if (!result.ok) {
        log(CLogger::LogLevelError, QStringLiteral("internalConnectToWifiNetwork"),
            {redactSecret(errorText(result), key)});
        failJoin();
    }
}

void CWlanNetworkManager::disconnectFromWifiNetwork()
{
    if (state() == StateDisconnected)
        return;
    // Remains the state until the MsmDisconnected notification arrives, as the request below does
    // not set StateDisconnected itself.
    setState(StateDisconnecting);
    internalDisconnectFromWifiNetwork();
}

// Shared by a requested disconnect and the clean-up of a failed join. It leaves the state alone,
// so each caller sets its own: StateDisconnecting before the call, or failJoin after it.
void CWlanNetworkManager::internalDisconnectFromWifiNetwork()
{
    m_targetNetworkName.clear();
    m_targetKey.clear();
    if (m_hasHandle) {
        // Takes back the two settings made when a join succeeds: background scanning on again,
        // streaming mode off.
        m_backend->setBackgroundScan(m_interfaceId, true);
        m_backend->setMediaStreamingMode(m_interfaceId, false);
    }
    // Gives the next join its one retry again.
    m_profileRetried = false;
    const Result result = m_hasHandle ? m_backend->disconnect(m_interfaceId) : Result::failure(m_openError);
    if (!result.ok)
        log(CLogger::LogLevelInformation, QStringLiteral("internalDisconnectFromWifiNetwork"), {errorText(result)});
    m_signalTimer.stop();
}

// Lists the descriptions that setActiveWifiInterface accepts; interfaces without a description are
// left out.
QStringList CWlanNetworkManager::queryWifiInterfaces() const
{
    QStringList descriptions;
    if (!m_hasHandle)
        return descriptions;
    QList<InterfaceInfo> interfaces;
    int currentIndex = 0;
    if (!m_backend->enumerateInterfaces(&interfaces, &currentIndex).ok)
        return descriptions;
    for (const InterfaceInfo &interface : qAsConst(interfaces)) {
        if (!interface.description.isEmpty())
            descriptions.append(interface.description);
    }
    return descriptions;
}

// Selects by exact description, and the first match wins. If nothing matches or the list cannot be
// read, the selection is cleared instead of keeping the old interface.
void CWlanNetworkManager::setActiveWifiInterface(const QString &description)
{
    QList<InterfaceInfo> interfaces;
    int currentIndex = 0;
    if (m_hasHandle && m_backend->enumerateInterfaces(&interfaces, &currentIndex).ok) {
        for (const InterfaceInfo &interface : qAsConst(interfaces)) {
            if (interface.description == description) {
                m_interfaceDescription = interface.description;
                m_interfaceId = interface.id;
                return;
            }
        }
    }
    m_interfaceDescription.clear();
    m_interfaceId.clear();
}

// The type check makes the static_cast valid, since each event class has its own EventType; other
// custom events are ignored.
void CWlanNetworkManager::customEvent(QEvent *event)
{
    if (event->type() == CWLanGenericNotificationEvent::EventType)
        processEvent(static_cast<CWLanGenericNotificationEvent *>(event));
    else if (event->type() == CWlanConnectionNotificationEvent::EventType)
        processEvent(static_cast<CWlanConnectionNotificationEvent *>(event));
}

void CWlanNetworkManager::processEvent(CWlanConnectionNotificationEvent *event)
{
    // Notifications for other interfaces are dropped, so a second adapter cannot change this
    // state.
    if (event->interfaceId() != m_interfaceId)
        return;
    log(CLogger::LogLevelInformation, QStringLiteral("processEvent"),
        {int(state()), m_targetNetworkName, event->source(), event->code()});
    if (event->code() == MsmStart) {
        // Only the network asked for moves the state; a start for a different name is ignored.
        if (event->networkName() == m_targetNetworkName)
            setState(StateConnecting);
    } else if (event->code() == MsmConnected) {
        // A connected notification with a non-zero reason code is a failed join, whatever network
        // name it carries.
        if (event->reasonCode() != 0) {
            m_targetNetworkName.clear();
            failJoin();
        } else if (event->networkName() == m_targetNetworkName) {
            // The join is settled, so later notifications for this network no longer match the
            // target. The key is kept.
            m_targetNetworkName.clear();
            if (m_hasHandle) {
                // Background scans are off and streaming mode is on while connected;
                // internalDisconnectFromWifiNetwork reverses both.
                m_backend->setBackgroundScan(m_interfaceId, false);
                m_backend->setMediaStreamingMode(m_interfaceId, true);
            }
            setState(StateConnected);
        }
    }
}

void CWlanNetworkManager::processEvent(CWLanGenericNotificationEvent *event)
{
    if (event->interfaceId() != m_interfaceId)
        return;
    log(CLogger::LogLevelInformation, QStringLiteral("processEvent"),
        {int(state()), m_targetNetworkName, event->source(), event->code()});
    if (event->source() == SourceAcm) {
        switch (event->code()) {
        case AcmConnectionAttemptFail:
            // A failed attempt matters only during a join; in other states the notification is
            // just logged.
            if (state() == StateConnecting) {
                // Cleans up before failJoin signals. In the other order, a slot that starts a new
                // join from connectionFailed would have its target cleared and its connection
                // dropped.
                internalDisconnectFromWifiNetwork();
                failJoin();
            }
            break;
        case AcmInterfaceArrival:
        case AcmInterfaceRemoval:
            Q_EMIT wifiInterfacesChanged();
            break;
        case AcmProfilesExhausted:
            // The first time the profiles run out, the stored profile is deleted and the join
            // repeated with a newly built one; the second time the join is given up.
            if (state() == StateConnecting) {
                // Must come before deleteProfile, after which the stored profile can no longer be
                // read.
                logProfile(m_targetNetworkName);
                if (m_profileRetried) {
                    internalDisconnectFromWifiNetwork();
                    failJoin();
                } else {
                    // Set before the new request, so the next exhausted notification takes the
                    // branch that gives up instead of looping.
                    m_profileRetried = true;
                    deleteProfile(m_targetNetworkName);
                    internalConnectToWifiNetwork(m_targetNetworkName, m_targetKey);
                }
            }
            break;
        default:
            break;
        }
    } else if (event->source() == SourceMsm) {
        // Unlike the join notifications, these two carry no network name here and so apply to
        // whatever connection the active interface has.
        if (event->code() == MsmDisassociating)
            setState(StateDisconnecting);
        else if (event->code() == MsmDisconnected)
            setState(StateDisconnected);
    }
}

// Only for diagnosis: if the profile cannot be read, the error is logged and the retry goes on
// regardless.
void CWlanNetworkManager::logProfile(const QString &name)
{
    StoredProfile profile;
    const Result result = m_hasHandle ? m_backend->getProfile(m_interfaceId, name, &profile)
                                      : Result::failure(m_openError);
    if (!result.ok) {
        log(CLogger::LogLevelError, QStringLiteral("Failed to get profile ") + name, {errorText(result)});
        return;
    }
    QString flags = QStringLiteral("\nProfile Flags:");
    if (profile.flags & ProfileGroupPolicy)
        flags += QStringLiteral(" Group Policy");
    if (profile.flags & ProfileUser)
        flags += QStringLiteral(" Per User Profile");
    QString access = QStringLiteral("\nProfile Access:");
    if (profile.grantedAccess & 0x20001)
        access += QStringLiteral(" Read access");
    if (profile.grantedAccess & 0x20021)
        access += QStringLiteral(" Execute access");
    if (profile.grantedAccess & 0x70023)
        access += QStringLiteral(" Write access");
    access += QStringLiteral("\n");
    // A stored profile may hold its key in plain text; it never reaches the log.
    const QString xml = redactSecret(profileWithoutKeyMaterial(profile.xml), m_targetKey);
    log(CLogger::LogLevelInformation, QStringLiteral("Data for profile: ") + name, {flags, access, xml});
}

void CWlanNetworkManager::deleteProfile(const QString &name)
{
    const Result result = m_hasHandle ? m_backend->deleteProfile(m_interfaceId, name) : Result::failure(m_openError);
    if (!result.ok)
        log(CLogger::LogLevelError, QStringLiteral("Failed to delete profile ") + name, {errorText(result)});
    else
        log(CLogger::LogLevelError, QStringLiteral("Successfully deleted profile ") + name);
}

// Maps the received power linearly to a percentage-like value: -50 gives 2 * -50 + 200 = 100, -70
// gives 60 and -100 gives 0. The result is not clamped, so -40 gives 120. Without a handle or a
// reading it is 0.
void CWlanNetworkManager::updateSignalStrength()
{
    int rssi = 0;
    int strength = 0;
    if (m_hasHandle && m_backend->queryRssi(m_interfaceId, &rssi).ok)
        strength = 2 * rssi + 200;
    if (strength != m_signalStrength) {
        m_signalStrength = strength;
        Q_EMIT signalStrengthChanged();
    }
}

void CWlanNetworkManager::timerEvent(QTimerEvent *event)
{
    // Each tick collects what the scan requested one interval earlier has found, announces it, and
    // only then requests the next scan. Slots on networkScanEnded therefore read the refreshed
    // table.
    if (event->timerId() == m_scanTimer.timerId()) {
        refreshAvailableNetworks();
        Q_EMIT networkScanEnded();
        startWifiScan();
    } else if (event->timerId() == m_signalTimer.timerId()) {
        updateSignalStrength();
    } else {
        // Timers not owned by this class go on to the base class.
        CAbstractNetworkManager::timerEvent(event);
    }
}

} // namespace Communication
} // namespace Ryn
