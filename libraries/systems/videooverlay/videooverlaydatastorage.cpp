/*
 * Keeps the overlay's enabled flag, storing a new value before signalling it; reset goes through
 * the setter, so listeners hear of a real change.
 */
#include "videooverlay/videooverlaydatastorage.h"

namespace Ryn {
namespace VideoOverlay {

CVideoOverlayDataStorage::CVideoOverlayDataStorage(QObject *parent)
    : QObject(parent)
{
}

void CVideoOverlayDataStorage::setVideoOverlayEnabled(bool enabled)
{
    if (m_videoOverlayEnabled == enabled)
        return;
    m_videoOverlayEnabled = enabled;
    emit videoOverlayEnabledChanged();
}

void CVideoOverlayDataStorage::reset()
{
    setVideoOverlayEnabled(false);
}

} // namespace VideoOverlay
} // namespace Ryn
