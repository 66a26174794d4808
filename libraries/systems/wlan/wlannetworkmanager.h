#pragma once

#include "wlan/wlanabstractnetworkmanager.h"

#include <QBasicTimer>
#include <QHash>

#include <memory>

namespace Quelto {
namespace Wlan {
class IWlanBackend;
struct NetworkInfo;
struct Result;
} // namespace Wlan
} // namespace Quelto

namespace Ryn {
namespace Communication {

class CWLanGenericNotificationEvent;
class CWlanConnectionNotificationEvent;

// Periods of the manager's scan and signal-strength timers.
struct CWlanNetworkManagerTiming
{
    int scanIntervalMs = 5000;
    int signalIntervalMs = 4000;
};

// The WLAN manager over the machine's WLAN service (see platform/wlan): works on one interface,
// keeps a table of the networks its periodic scans see, joins a network with a temporary profile
// and follows the join through the service's notifications, which arrive as posted events.
class RYNSYSTEMS_EXPORT CWlanNetworkManager : public CAbstractNetworkManager
{
    Q_OBJECT

public:
    using Timing = CWlanNetworkManagerTiming;

    // Uses the backend this machine offers (platform/wlan's selection).
    explicit CWlanNetworkManager(QObject *parent = nullptr);
    explicit CWlanNetworkManager(std::unique_ptr<Quelto::Wlan::IWlanBackend> backend, const Timing &timing = Timing(),
                                 QObject *parent = nullptr);
    ~CWlanNetworkManager() override;

    bool hasClientHandle() const { return m_hasHandle; }
    QString targetNetworkName() const { return m_targetNetworkName; }
    bool scanTimerActive() const { return m_scanTimer.isActive(); }
    bool signalTimerActive() const { return m_signalTimer.isActive(); }
    bool profileRetried() const { return m_profileRetried; }

public Q_SLOTS:
    bool isWifiSignalStrengthAvailable() const override { return true; }
    bool wifiAccessRestricted() const override { return false; }
    bool isWifiEnabled() const override;
    void setWifiEnabled(bool enabled) override;
    bool networkScanEnabled() const override { return m_scanEnabled; }
    void setNetworkScanEnabled(bool enabled) override;
    QString connectedNetworkName() const override;
    QStringList availableNetworkNames() const override;
    void connectToWifiNetwork(const QString &networkName, const QString &key) override;
    void disconnectFromWifiNetwork() override;
    int wifiSignalStrength() const override { return m_signalStrength; }
    QStringList queryWifiInterfaces() const override;
    QString activeWifiInterface() const override { return m_interfaceDescription; }
    void setActiveWifiInterface(const QString &description) override;

protected:
    void customEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    struct ScanEntry
    {
        int age = 0;
        quint32 authAlgorithm = 0;
        quint32 cipherAlgorithm = 0;
    };

    struct AvailableNetwork
    {
        QString name;
        quint32 authAlgorithm = 0;
        quint32 cipherAlgorithm = 0;
        bool connected = false;
    };

    void openClient();
    void startWifiScan();
    void refreshAvailableNetworks();
    QList<AvailableNetwork> queryAvailableNetworks() const;
    QString profileXmlFor(const QString &networkName, const QString &key) const;
    void internalConnectToOpenWifiNetwork(const QString &networkName);
    void internalConnectToWifiNetwork(const QString &networkName, const QString &key);
    void internalDisconnectFromWifiNetwork();
    void failJoin();
    void processEvent(CWLanGenericNotificationEvent *event);
    void processEvent(CWlanConnectionNotificationEvent *event);
    void logProfile(const QString &name);
    void deleteProfile(const QString &name);
    void updateSignalStrength();
    // The backend's error text, with the current join key removed.
    QString errorText(const Quelto::Wlan::Result &result) const;

    std::unique_ptr<Quelto::Wlan::IWlanBackend> m_backend;
    Timing m_timing;
    QString m_openError; // the error of calls made without a client
    QHash<QString, ScanEntry> m_scanTable;
    QString m_interfaceId;
    QString m_interfaceDescription;
    QString m_targetNetworkName;
    QString m_targetKey;
    QBasicTimer m_scanTimer;
    QBasicTimer m_signalTimer;
    bool m_hasHandle = false;
    int m_signalStrength = 0;
    bool m_scanEnabled = false;
    bool m_profileRetried = false;
};

} // namespace Communication
} // namespace Ryn
