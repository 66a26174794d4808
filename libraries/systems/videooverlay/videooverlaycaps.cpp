/*
 * Gives readers a view of the overlay capabilities without any setter. Getters go straight to the
 * storage and keep no copy, while the storage's change signals are repeated here through queued
 * connections. A value can therefore be read here before its change signal has been delivered. The
 * storage is held as a plain pointer that this class does not delete, so it has to outlive the
 * getters' callers.
 */
#include "videooverlay/videooverlaycaps.h"

#include "videooverlay/videooverlaycapsstorage.h"

namespace Ryn {
namespace VideoOverlay {

CVideoOverlayCaps::CVideoOverlayCaps(CVideoOverlayCapsStorage *capsStorage)
    : m_storage(capsStorage)
{
    CVideoOverlayCapsStorage *caps = storage();
    // Queued delivery waits for this object's event loop, and a listener then reads the value
    // current at that time. If a capability goes from false to true and back before the loop runs,
    // two signals arrive and both reads give false.
    connect(caps, &CVideoOverlayCapsStorage::overlaySupportedChanged, this, &CVideoOverlayCaps::overlaySupportedChanged,
            Qt::QueuedConnection);
    connect(caps, &CVideoOverlayCapsStorage::graphicsSupportedChanged, this,
            &CVideoOverlayCaps::graphicsSupportedChanged, Qt::QueuedConnection);
    connect(caps, &CVideoOverlayCapsStorage::unicodeTextSupportedChanged, this,
            &CVideoOverlayCaps::unicodeTextSupportedChanged, Qt::QueuedConnection);
    connect(caps, &CVideoOverlayCapsStorage::textBackgroundColorSupportedChanged, this,
            &CVideoOverlayCaps::textBackgroundColorSupportedChanged, Qt::QueuedConnection);
    connect(caps, &CVideoOverlayCapsStorage::maximumColumnCountChanged, this,
            &CVideoOverlayCaps::maximumColumnCountChanged, Qt::QueuedConnection);
    connect(caps, &CVideoOverlayCapsStorage::maximumRowCountChanged, this, &CVideoOverlayCaps::maximumRowCountChanged,
            Qt::QueuedConnection);
    connect(caps, &CVideoOverlayCapsStorage::maximumTextLengthChanged, this,
            &CVideoOverlayCaps::maximumTextLengthChanged, Qt::QueuedConnection);
}

CVideoOverlayCaps::~CVideoOverlayCaps() = default;

bool CVideoOverlayCaps::overlaySupported() const
{
    return storage()->overlaySupported();
}

bool CVideoOverlayCaps::graphicsSupported() const
{
    return storage()->graphicsSupported();
}

bool CVideoOverlayCaps::unicodeTextSupported() const
{
    return storage()->unicodeTextSupported();
}

bool CVideoOverlayCaps::textBackgroundColorSupported() const
{
    return storage()->textBackgroundColorSupported();
}

int CVideoOverlayCaps::maximumColumnCount() const
{
    return storage()->maximumColumnCount();
}

int CVideoOverlayCaps::maximumRowCount() const
{
    return storage()->maximumRowCount();
}

int CVideoOverlayCaps::maximumTextLength() const
{
    return storage()->maximumTextLength();
}

} // namespace VideoOverlay
} // namespace Ryn
