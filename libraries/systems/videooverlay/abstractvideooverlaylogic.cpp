/*
 * Forwards the parent to QObject for both classes; the do-nothing default needs nothing more, its
 * overrides being empty inline bodies.
 */
#include "videooverlay/abstractvideooverlaylogic.h"

namespace Ryn {
namespace VideoOverlay {

CAbstractVideoOverlayLogic::CAbstractVideoOverlayLogic(QObject *parent)
    : QObject(parent)
{
}

CAbstractVideoOverlayLogic::~CAbstractVideoOverlayLogic() = default;

CDefaultVideoOverlayLogic::CDefaultVideoOverlayLogic(QObject *parent)
    : CAbstractVideoOverlayLogic(parent)
{
}

} // namespace VideoOverlay
} // namespace Ryn
