/*
 * Defines the WiFi interface as a state machine plus requests whose results come back as signals.
 * Derived classes move the state through the protected setState, and users follow stateChanged and
 * read state(). A join that fails is announced separately by connectionFailed, because the state
 * alone cannot tell a failure from an ordinary disconnect.
 */
#pragma once

#include "rynsystems_global.h"

#include <QObject>
#include <QStringList>

namespace Ryn {
namespace Communication {

// What the library needs of the machine's WiFi: scanning for networks, joining one and leaving it.
class RYNSYSTEMS_EXPORT CAbstractNetworkManager : public QObject
{
    Q_OBJECT

public:
    // The order (connected before connecting) is part of the interface.
    enum State {
        StateDisconnected = 0,
        StateDisconnecting = 1,
        StateConnected = 2,
        StateConnecting = 3
    };
    // Makes the enumerators known to Qt's meta-object system, so renaming one also changes its
    // name there.
    Q_ENUM(State)

    explicit CAbstractNetworkManager(QObject *parent = nullptr);
    ~CAbstractNetworkManager() override;

    State state() const { return m_state; }

Q_SIGNALS:
    void stateChanged();
    void networkScanEnded();
    void networkScanEnabledChanged();
    void connectionFailed();
    void signalStrengthChanged();
    void wifiInterfacesChanged();
    void wifiAccessRestrictedChanged();

public Q_SLOTS:
    void notifyConnectionFailed();

    virtual bool isWifiSignalStrengthAvailable() const = 0;
    virtual bool wifiAccessRestricted() const = 0;
    virtual bool isWifiEnabled() const = 0;
    virtual void setWifiEnabled(bool enabled) = 0;
    virtual bool networkScanEnabled() const = 0;
    virtual void setNetworkScanEnabled(bool enabled) = 0;
    virtual QString connectedNetworkName() const = 0;
    virtual QStringList availableNetworkNames() const = 0;
    // In CWlanNetworkManager a null key asks for an open network, while a non-null key leads to a
    // join with a generated profile.
    virtual void connectToWifiNetwork(const QString &networkName, const QString &key) = 0;
    virtual void disconnectFromWifiNetwork() = 0;
    virtual int wifiSignalStrength() const = 0;
    virtual QStringList queryWifiInterfaces() const = 0;
    virtual QString activeWifiInterface() const = 0;
    virtual void setActiveWifiInterface(const QString &description) = 0;

protected:
    // Protected, so that only the implementation moves the state and users merely observe it.
    void setState(State state);

private:
    State m_state = StateDisconnected;
};

} // namespace Communication
} // namespace Ryn
