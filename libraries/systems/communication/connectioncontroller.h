#pragma once

#include "core/communicationtypes.h"
#include "rynsystems_global.h"

#include <QObject>

namespace Ryn {
namespace Communication {

// The control link of one system family: a small state holder that the session drives.
class RYNSYSTEMS_EXPORT CAbstractConnectionController : public QObject
{
    Q_OBJECT

public:
    enum State {
        StateDisconnected = 0,
        StateDisconnecting = 1,
        StateConnecting = 2,
        StateConnected = 3
    };
    Q_ENUM(State)

    enum DisconnectType {
        DisconnectTypeNormal = 0,
        DisconnectTypeForced = 1,
        DisconnectTypeShutdown = 2
    };
    Q_ENUM(DisconnectType)

    enum Error {
        ErrorNone = 0,
        ErrorUnsupportedSystem = 1,
        ErrorWriteAccessDenied = 2,
        ErrorInternal = 3,
        ErrorConnection = 4
    };
    Q_ENUM(Error)

    // Modes of connectToSystem.
    enum ConnectMode { ModeSpectator = 0, ModeEstablishing = 1, ModeReestablishing = 2 };

    explicit CAbstractConnectionController(QObject *parent = nullptr);
    ~CAbstractConnectionController() override;

    // Whether write access is granted.
    virtual bool controlOnline() const = 0;
    virtual void connectToSystem(int mode) = 0;
    virtual void disconnectFromSystem(DisconnectType type) = 0;
    // Abandons whatever the controller is doing.
    virtual void abort();
    // Whether the system answers on the link that is coming up or up: a session about to give up
    // re-establishing waits for such a link. False where the family cannot tell.
    virtual bool systemAnswering() const { return false; }

    State state() const { return m_state; }
    void setState(State state);
    CommunicationTypes::SystemType connectedSystemType() const { return m_connectedSystemType; }
    void setConnectedSystemType(CommunicationTypes::SystemType type) { m_connectedSystemType = type; }

signals:
    void stateChanged();
    void controlOnlineChanged();
    void errorOccurred(Ryn::Communication::CAbstractConnectionController::Error errorCode);

private:
    CommunicationTypes::SystemType m_connectedSystemType = CommunicationTypes::SystemTypeUnknown;
    State m_state = StateDisconnected;
};

} // namespace Communication
} // namespace Ryn

Q_DECLARE_METATYPE(Ryn::Communication::CAbstractConnectionController::Error)
