/*
 * Ties the controller and the three media logics to one lifetime. The controller exists from
 * construction, while the logics stay null until createLogics() runs with a Rillcam system
 * connected, so callers of their getters must expect null. The dependencies between them fix the
 * order of creation and, in reverse, of deletion.
 */
#include "families/rillcam/xwsystemsession.h"

#include "families/rillcam/xwconnectioncontroller.h"
#include "families/rillcam/xwremotemediacapturelogic.h"
#include "families/rillcam/xwremotemediastoragelogic.h"
#include "families/rillcam/xwvideostreamconfiglogic.h"

namespace Ryn {
namespace Communication {

CXWSystemSession::CXWSystemSession(CAbstractNetworkManager *networkManager,
                                   CAbstractPermissionChecker *permissionChecker,
                                   Multimedia::CRTSPVideoStreamerLogic *streamerLogic, IStorageProvider *storages)
    : CAbstractSystemSession(networkManager, permissionChecker, streamerLogic)
    , m_storages(storages)
    , m_controller(new CXWConnectionController(storages))
{
    // Called once m_controller is set; during the base constructor, the virtual
    // connectionController() would not reach this class yet.
    connectSignals();
}

CXWSystemSession::~CXWSystemSession()
{
    // The capture logic uses the storage logic; both send through the controller's runner.
    delete m_captureLogic;
    // The logics are still null if no camera was ever connected, which delete ignores.
    delete m_storageLogic;
    delete m_streamConfigLogic;
    delete m_controller;
}

CAbstractSystemSession *CXWSystemSession::create(const SystemSessionContext &context)
{
    return new CXWSystemSession(context.networkManager, context.permissionChecker, context.streamerLogic,
                                context.storages);
}

CAbstractConnectionController *CXWSystemSession::connectionController() const
{
    return m_controller;
}

Multimedia::CAbstractRemoteMediaCaptureLogic *CXWSystemSession::remoteMediaCaptureLogic() const
{
    return m_captureLogic;
}

Multimedia::CAbstractRemoteMediaStorageLogic *CXWSystemSession::remoteMediaStorageLogic() const
{
    return m_storageLogic;
}

Multimedia::CAbstractVideoStreamConfigLogic *CXWSystemSession::videoStreamConfigLogic() const
{
    return m_streamConfigLogic;
}

void CXWSystemSession::createLogics()
{
    // This pointer stands for all three logics, as they are created together; a repeated call
    // keeps the existing ones.
    if (m_streamConfigLogic)
        return;
    if (m_controller->connectedSystemType() != CommunicationTypes::SystemTypeRillcam)
        return;
    m_streamConfigLogic = new Multimedia::CXWVideoStreamConfigLogic;
    // Must come before the capture logic, which is given this pointer and would otherwise receive
    // null.
    m_storageLogic = new Multimedia::CXWRemoteMediaStorageLogic(m_storages, m_controller->commandRunner());
    m_captureLogic = new Multimedia::CXWRemoteMediaCaptureLogic(m_storages, m_controller->commandRunner(),
                                                                 streamerLogic(), m_storageLogic);
}

} // namespace Communication
} // namespace Ryn
