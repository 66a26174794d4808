/*
 * Answers configuration requests without asking the camera: a query succeeds at once with a fixed
 * value and a change ends in an error. After reset() the configuration is invalid until
 * queryConfig() runs again.
 */
#include "families/rillcam/xwvideostreamconfiglogic.h"

namespace Ryn {
namespace Multimedia {

CXWVideoStreamConfigLogic::CXWVideoStreamConfigLogic(QObject* parent)
    : CAbstractVideoStreamConfigLogic(parent)
{
}

void CXWVideoStreamConfigLogic::queryConfig()
{
    // Set before the signal, so receivers already read the new value.
    setActiveConfig(MultimediaTypes::VideoConfig1440P30FPS);
    emit configQuerySucceeded();
}

void CXWVideoStreamConfigLogic::changeActiveConfig(MultimediaTypes::VideoConfig)
{
    emit errorOccurred(MultimediaTypes::StreamConfigErrorInternal);
}

bool CXWVideoStreamConfigLogic::supportsConfigChange()
{
    return false;
}

void CXWVideoStreamConfigLogic::reset()
{
    setActiveConfig(MultimediaTypes::VideoConfigInvalid);
    setConfigChangeInProgress(false);
}

} // namespace Multimedia
} // namespace Ryn
