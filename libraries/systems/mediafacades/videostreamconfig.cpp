/*
 * Gives the program one fixed object for reading and changing the stream configuration while the
 * logic behind it may be replaced. Getters and change requests fetch the current logic from the
 * provider, so they need no rebinding, but signals do: bindStreamConfigLogic has to run after each
 * replacement. Resolutions are derived from configurations by two static functions that touch no
 * object state.
 */
#include "mediafacades/videostreamconfig.h"

#include "frame/ilogicprovider.h"
#include "multimedia/abstractvideostreamconfiglogic.h"

namespace Ryn {
namespace Multimedia {

namespace {

// A 720P and a 1080P configuration of the same frame rate are this far apart.
constexpr int ResolutionStep = MultimediaTypes::VideoConfig1080P15FPS - MultimediaTypes::VideoConfig720P15FPS;

} // namespace

CVideoStreamConfig::CVideoStreamConfig(ILogicProvider *logics)
    : m_logics(logics)
{
    // The provider must already return a logic here, since the binding connects to it at once. The
    // signals emitted during this call reach no listener, as nobody can have connected to this
    // object yet.
    bindStreamConfigLogic();
}

CVideoStreamConfig::~CVideoStreamConfig() = default;

CAbstractVideoStreamConfigLogic *CVideoStreamConfig::logic() const
{
    return m_logics->videoStreamConfigLogic();
}

void CVideoStreamConfig::bindStreamConfigLogic()
{
    // Unique: rebinding a logic that is already connected adds nothing. A session's logic
    // ends its connections when it is deleted with its session.
    const auto type = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
    // The previous logic is not disconnected here. While it lives its signals still arrive, but a
    // listener that then re-reads a value gets it from the logic now in charge.
    CAbstractVideoStreamConfigLogic *config = logic();
    connect(config, &CAbstractVideoStreamConfigLogic::activeConfigChanged, this,
            &CVideoStreamConfig::activeConfigChanged, type);
    connect(config, &CAbstractVideoStreamConfigLogic::configChangeInProgressChanged, this,
            &CVideoStreamConfig::configChangeInProgressChanged, type);
    connect(config, &CAbstractVideoStreamConfigLogic::errorOccurred, this, &CVideoStreamConfig::errorOccurred, type);

    // Emitted without comparing values, because the new logic may differ from the old one in each
    // of them. The active resolution has no signal of its own and follows activeConfigChanged.
    emit supportsConfigChangeChanged();
    emit configChangeInProgressChanged();
    emit activeConfigChanged();
}

bool CVideoStreamConfig::configChangeInProgress() const
{
    return logic()->configChangeInProgress();
}

bool CVideoStreamConfig::supportsConfigChange() const
{
    return logic()->supportsConfigChange();
}

MultimediaTypes::VideoConfig CVideoStreamConfig::activeConfig() const
{
    return logic()->activeConfig();
}

MultimediaTypes::VideoResolution CVideoStreamConfig::activeResolution() const
{
    return resolutionOf(activeConfig());
}

void CVideoStreamConfig::changeActiveConfig(MultimediaTypes::VideoConfig config)
{
    logic()->changeActiveConfig(config);
}

void CVideoStreamConfig::changeActiveResolution(MultimediaTypes::VideoResolution resolution)
{
    // Fetched once, so that the configuration read and the change requested belong to the same
    // logic.
    CAbstractVideoStreamConfigLogic *config = logic();
    config->changeActiveConfig(configForResolution(resolution, config->activeConfig()));
}

MultimediaTypes::VideoResolution CVideoStreamConfig::resolutionOf(MultimediaTypes::VideoConfig config)
{
    // There is no default label, so a compiler can warn when a new enumerator is not handled.
    // Invalid and values outside the enumeration end at Unknown.
    switch (config) {
    case MultimediaTypes::VideoConfigPAL25FPS:
        return MultimediaTypes::VideoResolutionPAL;
    case MultimediaTypes::VideoConfigNTSC30FPS:
        return MultimediaTypes::VideoResolutionNTSC;
    case MultimediaTypes::VideoConfig720P15FPS:
    case MultimediaTypes::VideoConfig720P25FPS:
    case MultimediaTypes::VideoConfig720P29_97FPS:
    case MultimediaTypes::VideoConfig720P30FPS:
    case MultimediaTypes::VideoConfig720P60FPS:
        return MultimediaTypes::VideoResolution720P;
    case MultimediaTypes::VideoConfig1080P15FPS:
    case MultimediaTypes::VideoConfig1080P25FPS:
    case MultimediaTypes::VideoConfig1080P29_97FPS:
    case MultimediaTypes::VideoConfig1080P30FPS:
    case MultimediaTypes::VideoConfig1080P60FPS:
        return MultimediaTypes::VideoResolution1080P;
    case MultimediaTypes::VideoConfig1440P30FPS:
        return MultimediaTypes::VideoResolution1440P;
    case MultimediaTypes::VideoConfigInvalid:
        break;
    }
    return MultimediaTypes::VideoResolutionUnknown;
}

// Shifts by a constant distance, which works only while both groups list their frame rates in the
// same order and spacing. For example, 1080P25FPS minus the step (1080P15FPS - 720P15FPS) gives
// 720P25FPS.
MultimediaTypes::VideoConfig CVideoStreamConfig::configForResolution(MultimediaTypes::VideoResolution resolution,
                                                                     MultimediaTypes::VideoConfig activeConfig)
{
    // 60 fps has no counterpart in the other resolution and stays as it is.
    if (resolution == MultimediaTypes::VideoResolution720P && activeConfig >= MultimediaTypes::VideoConfig1080P15FPS
        && activeConfig <= MultimediaTypes::VideoConfig1080P30FPS)
        return static_cast<MultimediaTypes::VideoConfig>(activeConfig - ResolutionStep);
    if (resolution == MultimediaTypes::VideoResolution1080P && activeConfig >= MultimediaTypes::VideoConfig720P15FPS
        && activeConfig <= MultimediaTypes::VideoConfig720P30FPS)
        return static_cast<MultimediaTypes::VideoConfig>(activeConfig + ResolutionStep);
    // Also reached when the resolution already matches, and for PAL, NTSC, 1440P or an invalid
    // configuration.
    return activeConfig;
}

} // namespace Multimedia
} // namespace Ryn
