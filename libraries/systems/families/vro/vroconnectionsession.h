/*
 * Declares the session that owns a control connection and the logic objects matching the connected
 * system. The accessors hand out plain pointers that remain the session's property and die with
 * it.
 */
#pragma once

#include "communication/sessionsystem.h"
#include "rynsystems_global.h"

namespace Ryn {

class IStorageProvider;

namespace Communication {

class CVROConnectionController;

// Session of the families reached over the binary control protocol (first and third).
class RYNSYSTEMS_EXPORT CVROSystemSession : public CAbstractSystemSession
{
    Q_OBJECT

public:
    CVROSystemSession(CAbstractNetworkManager *networkManager, CAbstractPermissionChecker *permissionChecker,
                      Multimedia::CRTSPVideoStreamerLogic *streamerLogic, IStorageProvider *storages);
    ~CVROSystemSession() override;

    // The family table's session factory of the first and third family.
    static CAbstractSystemSession *create(const SystemSessionContext &context);

    // Needs the hardware id to have been received, since the system type is derived from it;
    // before that the call creates nothing.
    void createLogics() override;
    // Defined in the source file because converting to the base pointer needs the full controller
    // class, which is only forward-declared here.
    CAbstractConnectionController *connectionController() const override;
    // This and the storage logic below are always null here, so callers must check before use.
    Multimedia::CAbstractRemoteMediaCaptureLogic *remoteMediaCaptureLogic() const override { return nullptr; }
    Multimedia::CAbstractRemoteMediaStorageLogic *remoteMediaStorageLogic() const override { return nullptr; }
    // Null until createLogics() has run for a known system type.
    Multimedia::CAbstractVideoStreamConfigLogic *videoStreamConfigLogic() const override { return m_streamConfigLogic; }
    SystemControl::CAbstractCommandFactory *commandFactory() const override { return m_commandFactory; }
    VideoOverlay::CAbstractVideoOverlayLogic *videoOverlayLogic() const override { return m_overlayLogic; }

    CVROConnectionController *vroConnectionController() const { return m_controller; }

private:
    IStorageProvider *m_storages;
    Multimedia::CAbstractVideoStreamConfigLogic *m_streamConfigLogic = nullptr;
    SystemControl::CAbstractCommandFactory *m_commandFactory = nullptr;
    VideoOverlay::CAbstractVideoOverlayLogic *m_overlayLogic = nullptr;
    CVROConnectionController *m_controller;
};

} // namespace Communication
} // namespace Ryn
