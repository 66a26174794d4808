/*
 * Answers a query or a change request with an internal error at once, within the call, and reports
 * that changes are unsupported.
 */
#include "multimedia/defaultvideostreamconfiglogic.h"

namespace Ryn {
namespace Multimedia {

CDefaultVideoStreamConfigLogic::CDefaultVideoStreamConfigLogic(QObject* parent)
    : CAbstractVideoStreamConfigLogic(parent)
{
}

void CDefaultVideoStreamConfigLogic::queryConfig()
{
    emit errorOccurred(MultimediaTypes::StreamConfigErrorInternal);
}

void CDefaultVideoStreamConfigLogic::changeActiveConfig(MultimediaTypes::VideoConfig)
{
    emit errorOccurred(MultimediaTypes::StreamConfigErrorInternal);
}

bool CDefaultVideoStreamConfigLogic::supportsConfigChange()
{
    return false;
}

void CDefaultVideoStreamConfigLogic::reset()
{
    // These are also the initial values, so the base setters emit nothing unless something else
    // was set.
    setActiveConfig(MultimediaTypes::VideoConfigInvalid);
    setConfigChangeInProgress(false);
}

} // namespace Multimedia
} // namespace Ryn
