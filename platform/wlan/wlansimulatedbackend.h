#pragma once

#include "wlanbackend.h"

#include <QHash>
#include <QObject>
#include <QStringList>

namespace Quelto {
namespace Wlan {

// An in-process WLAN service for demos and tests: interfaces, networks in range and the
// outcome of each join are scripted from code or from a JSON file (format in README.md).
// Notifications go to the registered callback from this object's thread.
class SimulatedWlanBackend : public QObject, public IWlanBackend
{
    Q_OBJECT

public:
    enum JoinOutcome {
        JoinConnects,          // MSM connected, reason 0
        JoinAttemptFails,      // ACM connection attempt failed
        JoinReasonCode,        // MSM connected carrying a failure reason
        JoinProfilesExhausted, // ACM profiles exhausted (what a wrong key gives)
        JoinRejected           // the connect call itself fails
    };

    struct Network
    {
        QByteArray ssid;
        quint32 authAlgorithm = AuthRsnaPsk;
        quint32 cipherAlgorithm = CipherCcmp;
        int rssi = -50;
        JoinOutcome outcome = JoinConnects;
        int joinDelayMs = 50;
        quint32 reasonCode = 0;
        QString expectedKey; // null: any key is accepted; otherwise another key exhausts the profiles
    };

    struct Interface
    {
        QString id;
        QString description;
        InterfaceState state = InterfaceState::Disconnected;
        bool softwareRadio = true;
        bool hardwareRadio = true;
        int phyCount = 1;
        QList<Network> networks;
        QByteArray connectedSsid;
    };

    explicit SimulatedWlanBackend(QObject *parent = nullptr);
    ~SimulatedWlanBackend() override;

    // Builds a backend from a script; on a malformed script returns null and sets *error.
    static std::unique_ptr<SimulatedWlanBackend> fromJson(const QByteArray &json, QString *error);
    static std::unique_ptr<SimulatedWlanBackend> fromFile(const QString &path, QString *error);

    // Scripting.
    void addInterface(const Interface &interface, bool notify = false);
    void removeInterface(const QString &interfaceId, bool notify = true);
    void setCurrentIndex(int index);
    void addNetwork(const QString &interfaceId, const Network &network);
    void removeNetwork(const QString &interfaceId, const QByteArray &ssid);
    void setNetworkRssi(const QString &interfaceId, const QByteArray &ssid, int rssi);
    void setConnected(const QString &interfaceId, const QByteArray &ssid);
    void setHardwareRadio(const QString &interfaceId, bool on);
    void setSoftwareRadio(const QString &interfaceId, bool on);
    // The link drops: disassociating, then disconnected.
    void loseLink(const QString &interfaceId);
    // Makes an operation fail with errorText until cleared with an empty text. Operation names are
    // the IWlanBackend method names ("open", "scan", "connect", "disconnect", ...).
    void setFailure(const QString &operation, const QString &errorText);
    void setStoredProfile(const QString &name, const StoredProfile &profile);
    void sendNotification(const Notification &notification);

    // Inspection (never contains key material).
    QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    int callCount(const QString &prefix) const;
    // The last temporary profile handed to connect; in memory only, for tests of its content.
    QString lastProfileXml() const { return m_lastProfileXml; }
    QList<Interface> interfaces() const { return m_interfaces; }
    bool hasStoredProfile(const QString &name) const { return m_storedProfiles.contains(name); }

    // IWlanBackend
    Result open() override;
    Result registerNotifications(NotificationCallback callback) override;
    Result enumerateInterfaces(QList<InterfaceInfo> *interfaces, int *currentIndex) override;
    Result queryRadioState(const QString &interfaceId, QList<PhyRadioState> *phys) override;
    Result queryPhyCount(const QString &interfaceId, int *count) override;
    Result setPhyRadioState(const QString &interfaceId, int phyIndex, bool softwareOn) override;
    Result setBackgroundScan(const QString &interfaceId, bool on) override;
    Result setMediaStreamingMode(const QString &interfaceId, bool on) override;
    Result scan(const QString &interfaceId) override;
    Result availableNetworks(const QString &interfaceId, QList<NetworkInfo> *networks) override;
    Result connectWithTemporaryProfile(const QString &interfaceId, const QByteArray &ssid,
                                       const QString &profileXml) override;
    Result connectUnsecured(const QString &interfaceId, const QByteArray &ssid) override;
    Result disconnect(const QString &interfaceId) override;
    Result queryRssi(const QString &interfaceId, int *dbm) override;
    Result getProfile(const QString &interfaceId, const QString &name, StoredProfile *profile) override;
    Result deleteProfile(const QString &interfaceId, const QString &name) override;

private:
    struct ScriptedEvent
    {
        int afterMs = 0;
        QString action;
        QString interfaceId;
        Network network;
        Interface interface;
        int rssi = 0;
    };

    Interface *findInterface(const QString &interfaceId);
    Network *findNetwork(Interface *interface, const QByteArray &ssid);
    Result failureFor(const QString &operation) const;
    Result startJoin(const QString &interfaceId, const QByteArray &ssid, bool secured, const QString &key);
    void finishJoin(const QString &interfaceId, const QByteArray &ssid, bool secured, const QString &key,
                    quint64 generation);
    void notify(const QString &interfaceId, quint32 source, quint32 code, const QByteArray &ssid = QByteArray(),
                quint32 reasonCode = 0);
    void runScriptedEvent(const ScriptedEvent &event);

    QList<Interface> m_interfaces;
    int m_currentIndex = 0;
    NotificationCallback m_callback;
    QHash<QString, QString> m_failures;
    QHash<QString, StoredProfile> m_storedProfiles;
    QHash<QString, quint64> m_joinGeneration;
    QList<ScriptedEvent> m_scriptedEvents;
    QStringList m_calls;
    QString m_lastProfileXml;
    bool m_opened = false;
};

} // namespace Wlan
} // namespace Quelto
