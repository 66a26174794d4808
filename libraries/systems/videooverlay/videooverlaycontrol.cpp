#include "videooverlay/videooverlaycontrol.h"

#include "frame/rynsystemslibraryprivate.h"
#include "videooverlay/abstractvideooverlaylogic.h"
#include "videooverlay/videooverlaydatastorage.h"

namespace Ryn {
namespace VideoOverlay {

namespace {

CAbstractVideoOverlayLogic *logic()
{
    return CRynSystemsLibraryPrivate::instance()->videoOverlayLogic();
}

} // namespace

CVideoOverlayControl::CVideoOverlayControl()
{
    connect(CRynSystemsLibraryPrivate::instance()->videoOverlayDataStorage(),
            &CVideoOverlayDataStorage::videoOverlayEnabledChanged, this,
            &CVideoOverlayControl::videoOverlayEnabledChanged);
}

CVideoOverlayControl::~CVideoOverlayControl() = default;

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
    return CRynSystemsLibraryPrivate::instance()->videoOverlayDataStorage()->videoOverlayEnabled();
}

} // namespace VideoOverlay
} // namespace Ryn
