#pragma once

#include "core/communicationtypes.h"

namespace Ryn {

namespace Communication {
class CAbstractSystemSession;
}
namespace Multimedia {
class CAbstractRemoteMediaCaptureLogic;
class CAbstractRemoteMediaStorageLogic;
class CAbstractVideoStreamConfigLogic;
}
namespace SystemControl {
class CAbstractCommandFactory;
}
namespace VideoOverlay {
class CAbstractVideoOverlayLogic;
}

// What the session manager needs of the library frame: a new session for a family, and the
// hand-over of the online session's logics to the facades.
class ISessionHost
{
public:
    // A new session for the family, owned by the caller; null for a family without one.
    virtual Communication::CAbstractSystemSession *createSession(CommunicationTypes::SystemFamily family) = 0;
    // Installs the online session's logics; a null hands out the default of its kind again.
    virtual void setSessionLogics(Multimedia::CAbstractRemoteMediaCaptureLogic *captureLogic,
                                  Multimedia::CAbstractRemoteMediaStorageLogic *storageLogic,
                                  Multimedia::CAbstractVideoStreamConfigLogic *streamConfigLogic,
                                  SystemControl::CAbstractCommandFactory *commandFactory,
                                  VideoOverlay::CAbstractVideoOverlayLogic *overlayLogic) = 0;
    // Every storage back to its state of no connected system.
    virtual void resetStorages() = 0;

protected:
    // Not deleted through this interface.
    ~ISessionHost() = default;
};

} // namespace Ryn
