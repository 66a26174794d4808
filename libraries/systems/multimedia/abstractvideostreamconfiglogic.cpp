/*
 * Keeps the active configuration and the change-in-progress flag for the concrete logics, which
 * write them through the two setters. A setter signals only a real change, so setting the same
 * value twice notifies once.
 */
#include "multimedia/abstractvideostreamconfiglogic.h"

namespace Ryn {
namespace Multimedia {

CAbstractVideoStreamConfigLogic::CAbstractVideoStreamConfigLogic(QObject* parent)
    : QObject(parent)
{
}

CAbstractVideoStreamConfigLogic::~CAbstractVideoStreamConfigLogic() = default;

MultimediaTypes::VideoConfig CAbstractVideoStreamConfigLogic::activeConfig() const
{
    return m_activeConfig;
}

bool CAbstractVideoStreamConfigLogic::configChangeInProgress() const
{
    return m_configChangeInProgress;
}

void CAbstractVideoStreamConfigLogic::setActiveConfig(MultimediaTypes::VideoConfig config)
{
    if (m_activeConfig == config)
        return;
    // Stored before the signal, so a directly connected listener that calls the getter sees the
    // new value.
    m_activeConfig = config;
    emit activeConfigChanged();
}

void CAbstractVideoStreamConfigLogic::setConfigChangeInProgress(bool inProgress)
{
    if (m_configChangeInProgress == inProgress)
        return;
    m_configChangeInProgress = inProgress;
    emit configChangeInProgressChanged();
}

} // namespace Multimedia
} // namespace Ryn
