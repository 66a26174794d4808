/*
 * Runs a session for a system that is only watched: connecting exchanges nothing and finishes
 * inside the call. The controller records the system type, and createLogics() reads that type to
 * decide whether to build the stream configuration logic. Connecting therefore has to come before
 * createLogics(); until both have run, videoStreamConfigLogic() returns null.
 */
#include "families/kestro/kestrosession.h"

namespace Ryn {
namespace Multimedia {

CKestroVideoStreamConfigLogic::CKestroVideoStreamConfigLogic(QObject *parent)
    : CAbstractVideoStreamConfigLogic(parent)
{
}

void CKestroVideoStreamConfigLogic::queryConfig()
{
    // Set before the signal, so a slot called directly by it already finds the active
    // configuration.
    setActiveConfig(MultimediaTypes::VideoConfigNTSC30FPS);
    emit configQuerySucceeded();
}

void CKestroVideoStreamConfigLogic::changeActiveConfig(MultimediaTypes::VideoConfig)
{
    // Every request ends in this error, whatever configuration is asked for, in line with
    // supportsConfigChange() returning false.
    emit errorOccurred(MultimediaTypes::StreamConfigErrorInternal);
}

bool CKestroVideoStreamConfigLogic::supportsConfigChange()
{
    return false;
}

void CKestroVideoStreamConfigLogic::reset()
{
    setActiveConfig(MultimediaTypes::VideoConfigInvalid);
    setConfigChangeInProgress(false);
}

} // namespace Multimedia

namespace Communication {

CKestroConnectionController::CKestroConnectionController(QObject *parent)
    : CAbstractConnectionController(parent)
{
}

void CKestroConnectionController::connectToSystem(int)
{
    // Type and online flag are set ahead of the state, so code that runs on the change to
    // connected finds both in place.
    setConnectedSystemType(CommunicationTypes::SystemTypeKestro);
    m_controlOnline = true;
    setState(StateConnected);
}

void CKestroConnectionController::disconnectFromSystem(DisconnectType)
{
    // From any other state the state is left as it is; only the online flag is cleared.
    if (state() == StateConnecting || state() == StateConnected)
        setState(StateDisconnected);
    m_controlOnline = false;
}

CKestroSystemSession::CKestroSystemSession(CAbstractNetworkManager *networkManager,
                                           CAbstractPermissionChecker *permissionChecker,
                                           Multimedia::CRTSPVideoStreamerLogic *streamerLogic)
    : CAbstractSystemSession(networkManager, permissionChecker, streamerLogic)
    , m_controller(new CKestroConnectionController)
{
    // Called here because the base constructor runs before m_controller has been created.
    connectSignals();
}

CKestroSystemSession::~CKestroSystemSession()
{
    // Neither object has a QObject parent, so the session deletes them itself; the logic may still
    // be null, which delete accepts.
    delete m_streamConfigLogic;
    delete m_controller;
}

CAbstractSystemSession *CKestroSystemSession::create(const SystemSessionContext &context)
{
    return new CKestroSystemSession(context.networkManager, context.permissionChecker, context.streamerLogic);
}

void CKestroSystemSession::createLogics()
{
    // A repeated call keeps the existing logic, so pointers already handed out stay valid.
    if (m_streamConfigLogic)
        return;
    if (m_controller->connectedSystemType() == CommunicationTypes::SystemTypeKestro)
        m_streamConfigLogic = new Multimedia::CKestroVideoStreamConfigLogic;
}

Multimedia::CAbstractVideoStreamConfigLogic *CKestroSystemSession::videoStreamConfigLogic() const
{
    return m_streamConfigLogic;
}

} // namespace Communication
} // namespace Ryn
