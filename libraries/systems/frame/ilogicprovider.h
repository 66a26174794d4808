#pragma once

namespace Ryn {

namespace Multimedia {
class CRTSPVideoRecorderLogic;
class CRTSPVideoStreamerLogic;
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

// Hands out the logic objects in charge right now: the online session's, else
// the library's do-nothing defaults. Never null, never transfers ownership.
class ILogicProvider
{
public:
    virtual Multimedia::CRTSPVideoRecorderLogic *videoRecorderLogic() const = 0;
    virtual Multimedia::CRTSPVideoStreamerLogic *videoStreamerLogic() const = 0;
    virtual Multimedia::CAbstractRemoteMediaCaptureLogic *remoteMediaCaptureLogic() const = 0;
    virtual Multimedia::CAbstractRemoteMediaStorageLogic *remoteMediaStorageLogic() const = 0;
    virtual Multimedia::CAbstractVideoStreamConfigLogic *videoStreamConfigLogic() const = 0;
    virtual SystemControl::CAbstractCommandFactory *commandFactory() const = 0;
    virtual VideoOverlay::CAbstractVideoOverlayLogic *videoOverlayLogic() const = 0;

protected:
    // Not deleted through this interface.
    ~ILogicProvider() = default;
};

} // namespace Ryn
