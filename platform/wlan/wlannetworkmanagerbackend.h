#pragma once

#include "wlanbackend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace Quelto {
namespace Wlan {

// The WLAN service of a Linux desktop: NetworkManager on the system bus. Joins use connections
// that NetworkManager keeps in memory only and forgets when they go down; the program reads and
// deletes only connections it created itself.
class NetworkManagerWlanBackend : public QObject, public IWlanBackend
{
    Q_OBJECT

public:
    explicit NetworkManagerWlanBackend(QObject *parent = nullptr);
    ~NetworkManagerWlanBackend() override;

    // True when NetworkManager owns its name on the system bus.
    static bool isServiceAvailable();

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

    // Object paths of the connections this backend created and has not deleted.
    QStringList ownConnectionPaths() const;

private Q_SLOTS:
    void onDeviceStateChanged(uint newState, uint oldState, uint reason, const QDBusMessage &message);
    void onDeviceAdded(const QDBusObjectPath &path);
    void onDeviceRemoved(const QDBusObjectPath &path);

private:
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = QVariantList()) const;
    QVariant property(const QString &path, const QString &interface, const QString &name, QString *error) const;
    Result setProperty(const QString &path, const QString &interface, const QString &name, const QVariant &value);
    bool isWifiDevice(const QString &path) const;
    QString activeAccessPoint(const QString &devicePath) const;
    QByteArray accessPointSsid(const QString &accessPointPath) const;
    QStringList accessPoints(const QString &devicePath, QString *error) const;
    Result activate(const QString &interfaceId, const QByteArray &ssid, const QVariantMap &security,
                    const QString &secret);
    void notify(const QString &interfaceId, quint32 source, quint32 code, const QByteArray &ssid = QByteArray(),
                quint32 reasonCode = 0);

    QDBusConnection m_bus;
    NotificationCallback m_callback;
    QSet<QString> m_wifiDevices;
    QHash<QString, QByteArray> m_pendingSsid;        // device path -> network being joined
    QHash<QString, QStringList> m_ownConnections;    // profile name -> connection object paths
    bool m_opened = false;
};

} // namespace Wlan
} // namespace Quelto
