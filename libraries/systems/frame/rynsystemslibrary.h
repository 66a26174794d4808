#pragma once

#include "rynsystems_global.h"

namespace Ryn {

namespace Communication {
class CSessionManager;
}
namespace SystemControl {
class CSystemControl;
class CSystemCaps;
class CSystemReadouts;
}
namespace VideoOverlay {
class CVideoOverlayControl;
class CVideoOverlayCaps;
}
namespace Multimedia {
class CVideoStreamer;
class CVideoRecorder;
class CVideoStreamConfig;
class CRemoteMediaCapture;
class CRemoteMediaStorage;
}
namespace Flavors {
class VendorData;
}

// Entry points of the systems library. The accessors hand out objects the library owns
// for its whole initialized life; callers never delete them and use them only between
// initialize and finalize, on the thread that called initialize.
class RYNSYSTEMS_EXPORT CRynSystemsLibrary
{
public:
    // Builds the library's objects; does nothing when they exist.
    static void initialize();
    // Destroys them; does nothing when they do not exist.
    static void finalize();
    // Platform hook; nothing to do on this platform.
    static void platformInit(void *platformData);

    static Communication::CSessionManager *sessionManager();
    static SystemControl::CSystemControl *systemControl();
    static SystemControl::CSystemCaps *systemCaps();
    static SystemControl::CSystemReadouts *systemReadouts();
    static VideoOverlay::CVideoOverlayControl *videoOverlayControl();
    static VideoOverlay::CVideoOverlayCaps *videoOverlayCaps();
    static Multimedia::CVideoStreamer *videoStreamer();
    static Multimedia::CVideoRecorder *videoRecorder();
    static Multimedia::CVideoStreamConfig *videoStreamConfig();
    static Multimedia::CRemoteMediaCapture *remoteMediaCapture();
    static Multimedia::CRemoteMediaStorage *remoteMediaStorage();
    static Flavors::VendorData *vendorData();

    CRynSystemsLibrary() = delete;
};

} // namespace Ryn
