#pragma once

#include "communication/connectioncontroller.h"
#include "communication/sessionsystem.h"
#include "multimedia/abstractvideostreamconfiglogic.h"
#include "rynsystems_global.h"

namespace Ryn {
namespace Multimedia {

// The video-only family streams one fixed configuration.
class RYNSYSTEMS_EXPORT CKestroVideoStreamConfigLogic : public CAbstractVideoStreamConfigLogic
{
    Q_OBJECT

public:
    explicit CKestroVideoStreamConfigLogic(QObject *parent = nullptr);

public slots:
    void queryConfig() override;
    void changeActiveConfig(Ryn::MultimediaTypes::VideoConfig config) override;
    bool supportsConfigChange() override;
    void reset() override;
};

} // namespace Multimedia

namespace Communication {

// The video-only family has no control link: it counts as connected at once, without traffic.
class RYNSYSTEMS_EXPORT CKestroConnectionController : public CAbstractConnectionController
{
    Q_OBJECT

public:
    explicit CKestroConnectionController(QObject *parent = nullptr);

    bool controlOnline() const override { return m_controlOnline; }
    void connectToSystem(int mode) override;
    void disconnectFromSystem(DisconnectType type) override;

private:
    bool m_controlOnline = false;
};

// Session of the video-only family: a stream and nothing to control.
class RYNSYSTEMS_EXPORT CKestroSystemSession : public CAbstractSystemSession
{
    Q_OBJECT

public:
    CKestroSystemSession(CAbstractNetworkManager *networkManager, CAbstractPermissionChecker *permissionChecker,
                         Multimedia::CRTSPVideoStreamerLogic *streamerLogic);
    ~CKestroSystemSession() override;

    // The family table's session factory of the fourth family; it needs no storages.
    static CAbstractSystemSession *create(const SystemSessionContext &context);

    void createLogics() override;
    CAbstractConnectionController *connectionController() const override { return m_controller; }
    Multimedia::CAbstractRemoteMediaCaptureLogic *remoteMediaCaptureLogic() const override { return nullptr; }
    Multimedia::CAbstractRemoteMediaStorageLogic *remoteMediaStorageLogic() const override { return nullptr; }
    Multimedia::CAbstractVideoStreamConfigLogic *videoStreamConfigLogic() const override;
    SystemControl::CAbstractCommandFactory *commandFactory() const override { return nullptr; }
    VideoOverlay::CAbstractVideoOverlayLogic *videoOverlayLogic() const override { return nullptr; }

private:
    CKestroConnectionController *m_controller = nullptr;
    Multimedia::CKestroVideoStreamConfigLogic *m_streamConfigLogic = nullptr;
};

} // namespace Communication
} // namespace Ryn
