#pragma once

#include "core/communicationtypes.h"
#include "systemvalueqmlfacades.h"

#include <QObject>
#include <QString>

namespace Ryn {
namespace Communication {
class CSessionManager;
}
} // namespace Ryn

// QML views of the systems library's connection and system facades. Each forwards every call
// and change signal to the facade it wraps (not owned) and keeps nothing of its own; the views
// of the readouts, controls and capabilities are generated from the storage tables
// (systemvalueqmlfacades.h).

// The session manager's connection, for QML.
class CQmlSystemConnection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Ryn::CommunicationTypes::ConnectionState state READ state NOTIFY stateChanged)
    Q_PROPERTY(Ryn::CommunicationTypes::SystemType connectedSystemType READ connectedSystemType
                   NOTIFY connectedSystemTypeChanged)
    Q_PROPERTY(bool controlOnline READ controlOnline NOTIFY controlOnlineChanged)
    Q_PROPERTY(int wifiSignalStrength READ wifiSignalStrength NOTIFY wifiSignalStrengthChanged)
    Q_PROPERTY(bool wifiSignalStrengthAvailable READ wifiSignalStrengthAvailable CONSTANT)

public:
    explicit CQmlSystemConnection(Ryn::Communication::CSessionManager *facade);

    Ryn::CommunicationTypes::ConnectionState state() const;
    Ryn::CommunicationTypes::SystemType connectedSystemType() const;
    bool controlOnline() const;
    int wifiSignalStrength() const;
    bool wifiSignalStrengthAvailable() const;

    Q_INVOKABLE void close(bool shutdownSystem);

signals:
    void stateChanged();
    void errorOccurred(Ryn::CommunicationTypes::CommunicationError error);
    void connectedSystemTypeChanged();
    void controlOnlineChanged();
    void wifiSignalStrengthChanged();
    void permissionAccessLocationChanged();
    void permissionWriteExternalStorageChanged();

private:
    Ryn::Communication::CSessionManager *m_facade;
};

// The "system" context property: connection, readouts, control and caps of the systems library.
class CSystemQmlNamespaceObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *connection READ connection CONSTANT)
    Q_PROPERTY(QObject *readouts READ readouts CONSTANT)
    Q_PROPERTY(QObject *control READ control CONSTANT)
    Q_PROPERTY(QObject *caps READ caps CONSTANT)

public:
    // Needs an initialized systems library.
    CSystemQmlNamespaceObject();
    ~CSystemQmlNamespaceObject() override;

    QObject *connection() const;
    QObject *readouts() const;
    QObject *control() const;
    QObject *caps() const;

private:
    CQmlSystemConnection *m_connection;
    CQmlSystemControl *m_control;
    CQmlSystemCaps *m_caps;
    CQmlSystemReadouts *m_readouts;
};
