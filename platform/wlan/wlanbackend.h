#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Quelto {
namespace Wlan {

// The operations the WLAN manager needs from the operating system's WLAN service: one client
// per backend object, held from open() until destruction. Numbers (interface states,
// authentication and cipher algorithms, notification sources and codes) follow the
// 802.11 WLAN client API numbering so the manager's rules read the same on every backend.

enum class InterfaceState {
    NotReady = 0,
    Connected = 1,
    AdHocNetworkFormed = 2,
    Disconnecting = 3,
    Disconnected = 4,
    Associating = 5,
    Discovering = 6,
    Authenticating = 7
};

// Authentication algorithms (DOT11_AUTH_ALGORITHM numbering).
enum AuthAlgorithm : quint32 {
    AuthOpen = 1,
    AuthSharedKey = 2,
    AuthWpa = 3,
    AuthWpaPsk = 4,
    AuthWpaNone = 5,
    AuthRsna = 6,
    AuthRsnaPsk = 7,
    AuthWpa3Enterprise = 8,
    AuthWpa3Sae = 9,
    AuthOwe = 10
};

// Cipher algorithms (DOT11_CIPHER_ALGORITHM numbering).
enum CipherAlgorithm : quint32 {
    CipherNone = 0,
    CipherWep40 = 1,
    CipherTkip = 2,
    CipherCcmp = 4,
    CipherWep104 = 5,
    CipherWep = 0x101
};

enum NotificationSource : quint32 {
    SourceAcm = 0x08,
    SourceMsm = 0x10
};

enum AcmCode : quint32 {
    AcmScanComplete = 7,
    AcmConnectionStart = 9,
    AcmConnectionComplete = 10,
    AcmConnectionAttemptFail = 11,
    AcmInterfaceArrival = 13,
    AcmInterfaceRemoval = 14,
    AcmProfilesExhausted = 17
};

enum MsmCode : quint32 {
    MsmStart = 0,
    MsmAssociating = 1,
    MsmAssociated = 2,
    MsmAuthenticating = 3,
    MsmConnected = 4,
    MsmDisassociating = 9,
    MsmDisconnected = 10
};

// Stored-profile flags and access bits as the WLAN client API reports them.
enum ProfileFlag : quint32 {
    ProfileGroupPolicy = 1,
    ProfileUser = 2
};

struct InterfaceInfo
{
    QString id;          // stable handle of the interface for this backend
    QString description; // what the user sees, e.g. "wlan0"
    InterfaceState state = InterfaceState::NotReady;
};

struct NetworkInfo
{
    QByteArray ssid; // raw network name bytes, at most 32
    quint32 authAlgorithm = AuthOpen;
    quint32 cipherAlgorithm = CipherNone;
    bool connected = false;
};

struct PhyRadioState
{
    bool softwareOn = false;
    bool hardwareOn = false;
};

struct StoredProfile
{
    quint32 flags = 0;
    quint32 grantedAccess = 0;
    QString xml; // never holds key material in plain text
};

struct Notification
{
    QString interfaceId;
    quint32 source = 0;
    quint32 code = 0;
    QByteArray ssid;       // connection notifications only
    quint32 reasonCode = 0; // connection notifications only; 0 = success
};

struct Result
{
    bool ok = true;
    QString errorText; // simplified, human-readable; never carries a key

    static Result success() { return Result(); }
    static Result failure(const QString &text)
    {
        Result r;
        r.ok = false;
        r.errorText = text.simplified();
        return r;
    }
};

class IWlanBackend
{
public:
    // May be called on any thread; the receiver must only hand the notification on.
    using NotificationCallback = std::function<void(const Notification &)>;

    virtual ~IWlanBackend() = default;

    virtual Result open() = 0;
    virtual Result registerNotifications(NotificationCallback callback) = 0;

    // All interfaces in the service's order; currentIndex is the entry the service marks as current.
    virtual Result enumerateInterfaces(QList<InterfaceInfo> *interfaces, int *currentIndex) = 0;

    virtual Result queryRadioState(const QString &interfaceId, QList<PhyRadioState> *phys) = 0;
    virtual Result queryPhyCount(const QString &interfaceId, int *count) = 0;
    virtual Result setPhyRadioState(const QString &interfaceId, int phyIndex, bool softwareOn) = 0;

    virtual Result setBackgroundScan(const QString &interfaceId, bool on) = 0;
    virtual Result setMediaStreamingMode(const QString &interfaceId, bool on) = 0;

    virtual Result scan(const QString &interfaceId) = 0;
    virtual Result availableNetworks(const QString &interfaceId, QList<NetworkInfo> *networks) = 0;

    // Joins with a profile that lives only as long as the connection (never stored).
    // profileXml is in the WLAN profile schema and carries the key: never log or store it.
    virtual Result connectWithTemporaryProfile(const QString &interfaceId, const QByteArray &ssid,
                                               const QString &profileXml) = 0;
    virtual Result connectUnsecured(const QString &interfaceId, const QByteArray &ssid) = 0;
    virtual Result disconnect(const QString &interfaceId) = 0;

    virtual Result queryRssi(const QString &interfaceId, int *dbm) = 0;

    // Only profiles this program created are visible here.
    virtual Result getProfile(const QString &interfaceId, const QString &name, StoredProfile *profile) = 0;
    virtual Result deleteProfile(const QString &interfaceId, const QString &name) = 0;
};

// Environment variable naming a JSON script for the simulated backend.
constexpr const char *SimulationEnvironmentVariable = "GV_WLAN_SIM";

// The backend this machine offers: the simulated one when GV_WLAN_SIM is set, NetworkManager
// when it is on the system bus, otherwise one whose open() fails (no WiFi interface).
std::unique_ptr<IWlanBackend> createSystemWlanBackend();

// Removes every occurrence of secret from text (for error texts that might echo a request).
QString redactSecret(const QString &text, const QString &secret);

} // namespace Wlan
} // namespace Quelto
