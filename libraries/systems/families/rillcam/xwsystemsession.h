#pragma once

#include "communication/sessionsystem.h"
#include "rynsystems_global.h"

namespace Ryn {

class IStorageProvider;

namespace Multimedia {
class CXWRemoteMediaCaptureLogic;
class CXWRemoteMediaStorageLogic;
class CXWVideoStreamConfigLogic;
} // namespace Multimedia

namespace Communication {

class CXWConnectionController;

// Session of the Rillcam family: the camera is driven over its CGI only, and takes photos and
// records videos on its own card. Once the camera is connected the session creates the
// family's stream configuration, storage and capture logics; they live as long as it does.
class RYNSYSTEMS_EXPORT CXWSystemSession : public CAbstractSystemSession
{
    Q_OBJECT

public:
    CXWSystemSession(CAbstractNetworkManager *networkManager, CAbstractPermissionChecker *permissionChecker,
                     Multimedia::CRTSPVideoStreamerLogic *streamerLogic, IStorageProvider *storages);
    ~CXWSystemSession() override;

    // The family table's session factory of the Rillcam family.
    static CAbstractSystemSession *create(const SystemSessionContext &context);

    void createLogics() override;
    CAbstractConnectionController *connectionController() const override;
    Multimedia::CAbstractRemoteMediaCaptureLogic *remoteMediaCaptureLogic() const override;
    Multimedia::CAbstractRemoteMediaStorageLogic *remoteMediaStorageLogic() const override;
    Multimedia::CAbstractVideoStreamConfigLogic *videoStreamConfigLogic() const override;
    SystemControl::CAbstractCommandFactory *commandFactory() const override { return nullptr; }
    VideoOverlay::CAbstractVideoOverlayLogic *videoOverlayLogic() const override { return nullptr; }

    CXWConnectionController *xwConnectionController() const { return m_controller; }

private:
    IStorageProvider *m_storages;
    Multimedia::CXWVideoStreamConfigLogic *m_streamConfigLogic = nullptr;
    Multimedia::CXWRemoteMediaCaptureLogic *m_captureLogic = nullptr;
    Multimedia::CXWRemoteMediaStorageLogic *m_storageLogic = nullptr;
    CXWConnectionController *m_controller;
};

} // namespace Communication
} // namespace Ryn
