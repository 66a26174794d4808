/*
 * Gives QML one object for the connected system, with views of its connection, readouts, control
 * and capabilities. The connection view asks the session manager at each read and chains the
 * manager's signals to its own, so QML bindings follow the session without polling. The namespace
 * object builds the four views from the library's facades, which therefore have to exist first,
 * and owns the views but not the facades.
 */
#include "systemqmlfacades.h"

#include "communication/sessionmanager.h"
#include "frame/rynsystemslibrary.h"

using Ryn::Communication::CSessionManager;

// The facade is used without a check here and in the getters, so it must not be null and has to
// outlive this view's use.
CQmlSystemConnection::CQmlSystemConnection(CSessionManager *facade)
    : m_facade(facade)
{
    connect(facade, &CSessionManager::stateChanged, this, &CQmlSystemConnection::stateChanged);
    // The signal has a shorter name on the QML side; the error passes through as its argument.
    connect(facade, &CSessionManager::communicationErrorOccurred, this, &CQmlSystemConnection::errorOccurred);
    connect(facade, &CSessionManager::connectedSystemTypeChanged, this,
            &CQmlSystemConnection::connectedSystemTypeChanged);
    connect(facade, &CSessionManager::controlOnlineChanged, this, &CQmlSystemConnection::controlOnlineChanged);
    connect(facade, &CSessionManager::wifiSignalStrengthChanged, this, &CQmlSystemConnection::wifiSignalStrengthChanged);
    // The two permission signals have no property behind them, so QML can only react to the signal
    // itself.
    connect(facade, &CSessionManager::permissionAccessLocationChanged, this,
            &CQmlSystemConnection::permissionAccessLocationChanged);
    connect(facade, &CSessionManager::permissionWriteExternalStorageChanged, this,
            &CQmlSystemConnection::permissionWriteExternalStorageChanged);
}

Ryn::CommunicationTypes::ConnectionState CQmlSystemConnection::state() const
{
    return m_facade->state();
}

Ryn::CommunicationTypes::SystemType CQmlSystemConnection::connectedSystemType() const
{
    return m_facade->connectedSystemType();
}

bool CQmlSystemConnection::controlOnline() const
{
    return m_facade->controlOnline();
}

int CQmlSystemConnection::wifiSignalStrength() const
{
    return m_facade->wifiSignalStrength();
}

bool CQmlSystemConnection::wifiSignalStrengthAvailable() const
{
    // The property is declared CONSTANT, so QML bindings are not told to read it a second time.
    return m_facade->isWifiSignalStrengthAvailable();
}

void CQmlSystemConnection::close(bool shutdownSystem)
{
    // Returns no outcome; QML sees the end of the connection through state and stateChanged.
    m_facade->disconnectFromSystem(shutdownSystem);
}

CSystemQmlNamespaceObject::CSystemQmlNamespaceObject()
    : m_connection(new CQmlSystemConnection(Ryn::CRynSystemsLibrary::sessionManager()))
    , m_control(new CQmlSystemControl(Ryn::CRynSystemsLibrary::systemControl()))
    , m_caps(new CQmlSystemCaps(Ryn::CRynSystemsLibrary::systemCaps()))
    , m_readouts(new CQmlSystemReadouts(Ryn::CRynSystemsLibrary::systemReadouts()))
{
}

CSystemQmlNamespaceObject::~CSystemQmlNamespaceObject()
{
    // The views have no QObject parent and are deleted by hand, in the reverse order of their
    // creation.
    delete m_readouts;
    delete m_caps;
    delete m_control;
    delete m_connection;
}

QObject *CSystemQmlNamespaceObject::connection() const
{
    return m_connection;
}

QObject *CSystemQmlNamespaceObject::readouts() const
{
    return m_readouts;
}

QObject *CSystemQmlNamespaceObject::control() const
{
    return m_control;
}

QObject *CSystemQmlNamespaceObject::caps() const
{
    return m_caps;
}
