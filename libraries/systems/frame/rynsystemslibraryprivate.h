/*
 * Ties the systems library together behind three interfaces: callers ask it for storages and
 * logics, and session code asks it for a session and hands back the logics that come with it. The
 * friend class constructs the object and publishes the pointer that instance() returns, since both
 * steps are private. Five kinds of logic have a default field and a session field, and their
 * getters return the abstract base, so a caller cannot tell from the type which one answers. The
 * members are plain pointers that start null and release nothing by themselves.
 */
#pragma once

#include "core/communicationtypes.h"
#include "frame/ilogicprovider.h"
#include "frame/isessionhost.h"
#include "frame/istorageprovider.h"
#include "rynsystems_global.h"

namespace Ryn {

namespace Communication {
// Names alone are enough while the header only stores and returns pointers. A source that deletes
// one of these objects or converts it to a base needs the full class definition.
class CSessionManager;
class CAbstractSystemSession;
class CWlanNetworkManager;
class CLinuxPermissionChecker;
}
namespace SystemControl {
class CSystemControl;
class CSystemCaps;
class CSystemReadouts;
class CDefaultCommandFactory;
}
namespace VideoOverlay {
class CVideoOverlayControl;
class CVideoOverlayCaps;
class CDefaultVideoOverlayLogic;
}
namespace Multimedia {
class CVideoStreamer;
class CVideoRecorder;
class CVideoStreamConfig;
class CRemoteMediaCapture;
class CRemoteMediaStorage;
class CDefaultRemoteMediaCaptureLogic;
class CDefaultRemoteMediaStorageLogic;
class CDefaultVideoStreamConfigLogic;
}
namespace Flavors {
class VendorData;
}

// The library's one process-wide object: it creates and owns every long-lived object of
// the library and hands out the logic in charge, the online session's or the default.
// Lives on the thread that initialized the library; no locks.
class RYNSYSTEMS_EXPORT CRynSystemsLibraryPrivate : public IStorageProvider, public ILogicProvider, public ISessionHost
{
public:
    // Null before the library is initialized and after it is finalized.
    static CRynSystemsLibraryPrivate *instance();

    // IStorageProvider
    Multimedia::CRemoteMediaDataStorage *remoteMediaDataStorage() const override;
    // The const covers the library object only: a caller may still change the storage it gets
    // through the returned pointer.
    SystemControl::CSystemCapsStorage *systemCapsStorage() const override;
    SystemControl::CSystemDataStorage *systemDataStorage() const override;
    VideoOverlay::CVideoOverlayCapsStorage *videoOverlayCapsStorage() const override;
    VideoOverlay::CVideoOverlayDataStorage *videoOverlayDataStorage() const override;

    // ILogicProvider
    Multimedia::CRTSPVideoRecorderLogic *videoRecorderLogic() const override;
    // The streamer and recorder logics have one field each and no session counterpart, so
    // setSessionLogics cannot replace them.
    Multimedia::CRTSPVideoStreamerLogic *videoStreamerLogic() const override;
    // The answer of this getter and the four after it can change with the session, and a session's
    // logic lives no longer than the session, so ask again rather than keep the pointer.
    Multimedia::CAbstractRemoteMediaCaptureLogic *remoteMediaCaptureLogic() const override;
    Multimedia::CAbstractRemoteMediaStorageLogic *remoteMediaStorageLogic() const override;
    Multimedia::CAbstractVideoStreamConfigLogic *videoStreamConfigLogic() const override;
    SystemControl::CAbstractCommandFactory *commandFactory() const override;
    VideoOverlay::CAbstractVideoOverlayLogic *videoOverlayLogic() const override;

    Communication::CWlanNetworkManager *networkManager() const { return m_networkManager; }
    Communication::CLinuxPermissionChecker *permissionChecker() const { return m_permissionChecker; }

    // ISessionHost. The session comes from the factory the family's row of the family table
    // names. The facades that keep connections to a logic are bound to the ones now in charge.
    Communication::CAbstractSystemSession *createSession(CommunicationTypes::SystemFamily family) override;
    // The five parameters match the five m_session fields. A sixth kind of replaceable logic would
    // need a parameter here, a session field, a default field and a getter.
    void setSessionLogics(Multimedia::CAbstractRemoteMediaCaptureLogic *captureLogic,
                          Multimedia::CAbstractRemoteMediaStorageLogic *storageLogic,
                          Multimedia::CAbstractVideoStreamConfigLogic *streamConfigLogic,
                          SystemControl::CAbstractCommandFactory *commandFactory,
                          VideoOverlay::CAbstractVideoOverlayLogic *overlayLogic) override;
    void resetStorages() override;

private:
    // Needed because the constructor, the destructor and publish are all private.
    friend class CRynSystemsLibrary;

    CRynSystemsLibraryPrivate();
    ~CRynSystemsLibraryPrivate() override;
    // A copy would hold the same raw pointers, and two destructors would then release the same
    // objects.
    CRynSystemsLibraryPrivate(const CRynSystemsLibraryPrivate &) = delete;
    CRynSystemsLibraryPrivate &operator=(const CRynSystemsLibraryPrivate &) = delete;

    // Sets the pointer instance() returns; only initialize and finalize do.
    static void publish(CRynSystemsLibraryPrivate *instance);

    void createFacades();
    void registerMetaTypes();

    // The null initializers make a partly built object predictable: deleting a null pointer does
    // nothing. An owned object added to these fields needs its own release.
    Communication::CSessionManager *m_sessionManager = nullptr;
    SystemControl::CSystemControl *m_systemControl = nullptr;
    SystemControl::CSystemCaps *m_systemCaps = nullptr;
    SystemControl::CSystemReadouts *m_systemReadouts = nullptr;
    VideoOverlay::CVideoOverlayControl *m_videoOverlayControl = nullptr;
    VideoOverlay::CVideoOverlayCaps *m_videoOverlayCaps = nullptr;
    Multimedia::CVideoStreamer *m_videoStreamer = nullptr;
    Multimedia::CVideoRecorder *m_videoRecorder = nullptr;
    Multimedia::CVideoStreamConfig *m_videoStreamConfig = nullptr;
    Multimedia::CRemoteMediaCapture *m_remoteMediaCapture = nullptr;
    Multimedia::CRemoteMediaStorage *m_remoteMediaStorage = nullptr;
    Communication::CWlanNetworkManager *m_networkManager = nullptr;
    Communication::CLinuxPermissionChecker *m_permissionChecker = nullptr;
    Multimedia::CRemoteMediaDataStorage *m_remoteMediaDataStorage = nullptr;
    SystemControl::CSystemDataStorage *m_systemDataStorage = nullptr;
    SystemControl::CSystemCapsStorage *m_systemCapsStorage = nullptr;
    VideoOverlay::CVideoOverlayDataStorage *m_videoOverlayDataStorage = nullptr;
    VideoOverlay::CVideoOverlayCapsStorage *m_videoOverlayCapsStorage = nullptr;
    // The defaults are held by concrete type, the session logics below by abstract type. Returning
    // a default as its base needs the full class, so those getters cannot be written inline here
    // as networkManager() is.
    Multimedia::CDefaultRemoteMediaCaptureLogic *m_defaultCaptureLogic = nullptr;
    Multimedia::CDefaultRemoteMediaStorageLogic *m_defaultStorageLogic = nullptr;
    Multimedia::CDefaultVideoStreamConfigLogic *m_defaultStreamConfigLogic = nullptr;
    SystemControl::CDefaultCommandFactory *m_defaultCommandFactory = nullptr;
    VideoOverlay::CDefaultVideoOverlayLogic *m_defaultOverlayLogic = nullptr;
    // The online session's logics; they belong to the session, never deleted here.
    Multimedia::CAbstractRemoteMediaCaptureLogic *m_sessionCaptureLogic = nullptr;
    // These fields must not outlast the session that lent them; once it is destroyed they would
    // dangle.
    Multimedia::CAbstractRemoteMediaStorageLogic *m_sessionStorageLogic = nullptr;
    Multimedia::CAbstractVideoStreamConfigLogic *m_sessionStreamConfigLogic = nullptr;
    SystemControl::CAbstractCommandFactory *m_sessionCommandFactory = nullptr;
    VideoOverlay::CAbstractVideoOverlayLogic *m_sessionOverlayLogic = nullptr;
    Multimedia::CRTSPVideoStreamerLogic *m_streamerLogic = nullptr;
    Multimedia::CRTSPVideoRecorderLogic *m_recorderLogic = nullptr;
    Flavors::VendorData *m_vendorData = nullptr;
};

} // namespace Ryn
