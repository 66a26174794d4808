/*
 * Ties one control connection to the objects that depend on the connected system type. The
 * controller exists from construction on, while createLogics() builds the command factory, stream
 * configuration and overlay once the controller has identified the system. They stay until the
 * session is destroyed, even though the controller resets its type whenever the link goes down.
 */
#include "families/vro/vroconnectionsession.h"

#include "families/vro/vrocommandfactory.h"
#include "families/vro/sonyvideooverlaylogic.h"
#include "families/vro/tavixvideooverlaylogic.h"
#include "families/vro/tavixvideostreamconfiglogic.h"
#include "families/vro/vroconnectioncontroller.h"
#include "families/vro/yqavideostreamconfiglogic.h"
#include "families/vro/yqbvideostreamconfiglogic.h"

namespace Ryn {
namespace Communication {

CVROSystemSession::CVROSystemSession(CAbstractNetworkManager *networkManager,
                                     CAbstractPermissionChecker *permissionChecker,
                                     Multimedia::CRTSPVideoStreamerLogic *streamerLogic,
                                     IStorageProvider *storages)
    : CAbstractSystemSession(networkManager, permissionChecker, streamerLogic)
    , m_storages(storages)
    , m_controller(new CVROConnectionController(storages))
{
    // Has to wait until m_controller is set, and cannot move to the base constructor: virtual
    // calls made there do not reach this class's connectionController().
    connectSignals();
}

CAbstractSystemSession *CVROSystemSession::create(const SystemSessionContext &context)
{
    return new CVROSystemSession(context.networkManager, context.permissionChecker, context.streamerLogic,
                                 context.storages);
}

CVROSystemSession::~CVROSystemSession()
{
    // Users go before what they were given: the factory and some overlays hold the controller as
    // sender, and the Tavix overlay holds the stream configuration. Logics never created are null,
    // which delete ignores.
    delete m_commandFactory;
    delete m_overlayLogic;
    delete m_streamConfigLogic;
    delete m_controller;
}

CAbstractConnectionController *CVROSystemSession::connectionController() const
{
    return m_controller;
}

void CVROSystemSession::createLogics()
{
    // The factory marks the whole set as built, so a repeated call neither leaks nor replaces
    // objects already handed out.
    if (m_commandFactory)
        return;
    IVROMessageSender *sender = m_controller;
    switch (m_controller->connectedSystemType()) {
    case CommunicationTypes::SystemTypeYQA:
        m_commandFactory = new SystemControl::CYQACommandFactory(sender, m_storages);
        m_streamConfigLogic = new Multimedia::CYQAVideoStreamConfigLogic;
        m_overlayLogic = new VideoOverlay::CYQAVideoOverlayLogic(sender, m_storages);
        break;
    case CommunicationTypes::SystemTypeYQB:
        m_commandFactory = new SystemControl::CYQBCommandFactory(sender, m_storages);
        m_streamConfigLogic = new Multimedia::CYQBVideoStreamConfigLogic(streamerLogic());
        m_overlayLogic = new VideoOverlay::CYQBVideoOverlayLogic(sender, m_storages);
        break;
    case CommunicationTypes::SystemTypeYQB2:
        m_commandFactory = new SystemControl::CYQBCommandFactory(sender, m_storages);
        // Must precede the overlay, which takes this pointer instead of the sender; in the other
        // order it would receive null.
        m_streamConfigLogic = new Multimedia::CTavixVideoStreamConfigLogic(streamerLogic());
        m_overlayLogic = new VideoOverlay::CTavixVideoOverlayLogic(m_streamConfigLogic, m_storages);
        break;
    case CommunicationTypes::SystemTypeBurrowhelm:
        m_commandFactory = new SystemControl::CTQCommandFactory(sender, m_storages);
        m_streamConfigLogic = new Multimedia::CTavixVideoStreamConfigLogic(streamerLogic());
        m_overlayLogic = new VideoOverlay::CTavixVideoOverlayLogic(m_streamConfigLogic, m_storages);
        break;
    // With an unknown type all three stay null, so a later call can still build them.
    default:
        break;
    }
}

} // namespace Communication
} // namespace Ryn
