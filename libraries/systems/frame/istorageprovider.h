/*
 * Gives sessions and query logics access to the shared storages through one interface, so they
 * need not know the class that owns them.
 */
#pragma once

namespace Ryn {

namespace Multimedia {
class CRemoteMediaDataStorage;
}
namespace SystemControl {
class CSystemCapsStorage;
class CSystemDataStorage;
}
namespace VideoOverlay {
class CVideoOverlayCapsStorage;
class CVideoOverlayDataStorage;
}

// Hands out the library's long-lived storages; ownership stays with the provider.
class IStorageProvider
{
public:
    virtual Multimedia::CRemoteMediaDataStorage *remoteMediaDataStorage() const = 0;
    virtual SystemControl::CSystemCapsStorage *systemCapsStorage() const = 0;
    virtual SystemControl::CSystemDataStorage *systemDataStorage() const = 0;
    virtual VideoOverlay::CVideoOverlayCapsStorage *videoOverlayCapsStorage() const = 0;
    virtual VideoOverlay::CVideoOverlayDataStorage *videoOverlayDataStorage() const = 0;
    // Public and virtual, unlike in ILogicProvider and ISessionHost, so deleting through this
    // interface runs the implementer's destructor.
    virtual ~IStorageProvider() = default;
};

} // namespace Ryn
