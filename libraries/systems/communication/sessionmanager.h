#pragma once

#include "core/communicationtypes.h"
#include "core/systemconnectioninfo.h"
#include "rynsystems_global.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace Ryn {

class ISessionHost;

namespace Communication {

class CAbstractNetworkManager;
class CAbstractPermissionChecker;
class CSessionManagerPrivate;

// The program's way to the inspection systems: the systems in WiFi range, connecting to one,
// the connection state, and the WLAN and permission state. Holds at most one session.
// Created and deleted by the library; callers never delete it.
class RYNSYSTEMS_EXPORT CSessionManager : public QObject
{
    Q_OBJECT

public:
    // The WLAN manager, the permission checker and the host that makes sessions and takes over
    // their logics all stay the library frame's.
    CSessionManager(CAbstractNetworkManager *networkManager, CAbstractPermissionChecker *permissionChecker,
                    ISessionHost *sessionHost);
    ~CSessionManager() override;

    QStringList queryWifiInterfaces() const;
    QString activeWifiInterface() const;
    void setActiveWifiInterface(const QString &description);
    bool isWifiSignalStrengthAvailable() const;
    int wifiSignalStrength() const;
    bool wifiAccessRestricted() const;
    bool networkScanEnabled() const;
    void setNetworkScanEnabled(bool enabled);
    bool permissionWriteExternalStorage();
    bool permissionAccessLocation();
    bool allFilesAccessRestricted() const;
    void openLocationSettings() const;
    void openManageAllFilesSettings() const;

    QList<CSystemConnectionInfo> availableSystems() const;
    CommunicationTypes::ConnectionState state() const;
    bool controlOnline() const;
    CommunicationTypes::SystemType connectedSystemType() const;

    void connectToSystem(const QString &networkName, bool spectatorMode);
    void disconnectFromSystem(bool shutdownSystem);

signals:
    void stateChanged();
    void communicationErrorOccurred(Ryn::CommunicationTypes::CommunicationError error);
    void availableSystemsChanged();
    void connectedSystemTypeChanged();
    void controlOnlineChanged();
    void networkScanEnabledChanged();
    void wifiSignalStrengthChanged();
    void wifiAccessRestrictedChanged();
    void allFilesAccessRestrictedChanged();
    void permissionAccessLocationChanged();
    void permissionWriteExternalStorageChanged();

private:
    friend class CSessionManagerPrivate;
    CSessionManagerPrivate *d;
};

} // namespace Communication
} // namespace Ryn
