/*
 * Forwards drawing and switching calls to the overlay logic and reads the enabled state back from
 * the data storage. Setting and reading take different paths: a set request changes nothing here,
 * and videoOverlayEnabled() follows only once the storage has been written.
 */
#include "videooverlay/videooverlaycontrol.h"

#include "frame/ilogicprovider.h"
#include "videooverlay/abstractvideooverlaylogic.h"
#include "videooverlay/videooverlaydatastorage.h"

namespace Ryn {
namespace VideoOverlay {

CVideoOverlayControl::CVideoOverlayControl(ILogicProvider *logics, CVideoOverlayDataStorage *dataStorage)
    : m_logics(logics)
    , m_storage(dataStorage)
{
    // Signal to signal with the default connection type: within one thread it is passed on at
    // once, not queued as in CVideoOverlayCaps.
    connect(m_storage, &CVideoOverlayDataStorage::videoOverlayEnabledChanged, this,
            &CVideoOverlayControl::videoOverlayEnabledChanged);
}

CVideoOverlayControl::~CVideoOverlayControl() = default;

// Asked anew for each call and not cached, because the provider may exchange the logic between two
// calls.
CAbstractVideoOverlayLogic *CVideoOverlayControl::logic() const
{
    return m_logics->videoOverlayLogic();
}

void CVideoOverlayControl::beginUpdate()
{
    logic()->beginUpdate();
}

void CVideoOverlayControl::endUpdate()
{
    logic()->endUpdate();
}

void CVideoOverlayControl::drawImage(const CVideoOverlayImage &image)
{
    logic()->drawImage(image);
}

void CVideoOverlayControl::drawText(const CVideoOverlayText &text)
{
    logic()->drawText(text);
}

void CVideoOverlayControl::setVideoOverlayEnabled(bool enabled)
{
    logic()->setVideoOverlayEnabled(enabled);
}

void CVideoOverlayControl::clearVideoOverlay()
{
    logic()->clearVideoOverlay();
}

void CVideoOverlayControl::setScript(VideoOverlayTypes::Script script)
{
    logic()->setScript(script);
}

bool CVideoOverlayControl::videoOverlayEnabled() const
{
    return m_storage->videoOverlayEnabled();
}

} // namespace VideoOverlay
} // namespace Ryn
