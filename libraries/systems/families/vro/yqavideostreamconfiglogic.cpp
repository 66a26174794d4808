/*
 * Serves a fixed stream configuration without a network request: a query sets it and reports
 * success within the same call, and every change request ends in an error.
 */
#include "families/vro/yqavideostreamconfiglogic.h"

namespace Ryn {
namespace Multimedia {

CYQAVideoStreamConfigLogic::CYQAVideoStreamConfigLogic(QObject* parent)
    : CAbstractVideoStreamConfigLogic(parent)
{
}

void CYQAVideoStreamConfigLogic::queryConfig()
{
    setActiveConfig(MultimediaTypes::VideoConfigPAL25FPS);
    emit configQuerySucceeded();
}

void CYQAVideoStreamConfigLogic::changeActiveConfig(MultimediaTypes::VideoConfig)
{
    emit errorOccurred(MultimediaTypes::StreamConfigErrorInternal);
}

bool CYQAVideoStreamConfigLogic::supportsConfigChange()
{
    return false;
}

void CYQAVideoStreamConfigLogic::reset()
{
    // The configuration stays invalid until the next queryConfig.
    setActiveConfig(MultimediaTypes::VideoConfigInvalid);
    setConfigChangeInProgress(false);
}

} // namespace Multimedia
} // namespace Ryn
