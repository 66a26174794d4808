#include "families/vro/vroconnectionsession.h"

#include "families/vro/vrocommandfactory.h"
#include "families/vro/vroconnectioncontroller.h"
#include "families/vro/yqavideostreamconfiglogic.h"
#include "multimedia/abstractvideostreamconfiglogic.h"
#include "videooverlay/abstractvideooverlaylogic.h"

namespace Ryn {
namespace Communication {

namespace {

// The encoder boards of the later camera types report their stream configuration themselves;
// until their configuration logic is part of the library these types stream their default
// configuration, which is what the boards deliver out of the factory.
class CFixedVideoStreamConfigLogic : public Multimedia::CAbstractVideoStreamConfigLogic
{
public:
    void queryConfig() override
    {
        setActiveConfig(MultimediaTypes::VideoConfigPAL25FPS);
        emit configQuerySucceeded();
    }
    void changeActiveConfig(MultimediaTypes::VideoConfig) override
    {
        emit errorOccurred(MultimediaTypes::StreamConfigErrorInternal);
    }
    bool supportsConfigChange() override { return false; }
    void reset() override
    {
        setActiveConfig(MultimediaTypes::VideoConfigInvalid);
        setConfigChangeInProgress(false);
    }
};

} // namespace

CVROSystemSession::CVROSystemSession(CAbstractNetworkManager *networkManager,
                                     CAbstractPermissionChecker *permissionChecker,
                                     Multimedia::CRTSPVideoStreamerLogic *streamerLogic,
                                     IStorageProvider *storages)
    : CAbstractSystemSession(networkManager, permissionChecker, streamerLogic)
    , m_storages(storages)
    , m_controller(new CVROConnectionController(storages))
{
    connectSignals();
}

CAbstractSystemSession *CVROSystemSession::create(const SystemSessionContext &context)
{
    return new CVROSystemSession(context.networkManager, context.permissionChecker, context.streamerLogic,
                                 context.storages);
}

CVROSystemSession::~CVROSystemSession()
{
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
    if (m_commandFactory)
        return;
    IVROMessageSender *sender = m_controller;
    switch (m_controller->connectedSystemType()) {
    case CommunicationTypes::SystemTypeYQA:
        m_commandFactory = new SystemControl::CYQACommandFactory(sender, m_storages);
        m_streamConfigLogic = new Multimedia::CYQAVideoStreamConfigLogic;
        break;
    case CommunicationTypes::SystemTypeYQB:
        m_commandFactory = new SystemControl::CYQBCommandFactory(sender, m_storages);
        m_streamConfigLogic = new CFixedVideoStreamConfigLogic;
        break;
    case CommunicationTypes::SystemTypeYQB2:
        m_commandFactory = new SystemControl::CYQBCommandFactory(sender, m_storages);
        m_streamConfigLogic = new CFixedVideoStreamConfigLogic;
        break;
    case CommunicationTypes::SystemTypeBurrowhelm:
        m_commandFactory = new SystemControl::CTQCommandFactory(sender, m_storages);
        m_streamConfigLogic = new CFixedVideoStreamConfigLogic;
        break;
    default:
        break;
    }
}

} // namespace Communication
} // namespace Ryn
