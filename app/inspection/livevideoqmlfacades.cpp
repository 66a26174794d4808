/*
 * Puts thin QML-facing wrappers around the systems library's video streamer, recorder and stream
 * configuration. Calls from QML go straight through to the wrapped facade, and the facade's
 * signals come back as signals of the wrapper, which keeps no copy of the state.
 * CLiveVideoQmlNamespaceObject creates the three wrappers from the library's facades and owns
 * them, but not the facades. The library therefore has to be initialised before that object is
 * created, and the facades must stay alive while QML can still call a wrapper.
 */
#include "livevideoqmlfacades.h"

#include "frame/rynsystemslibrary.h"
#include "mediafacades/videorecorder.h"
#include "mediafacades/videostreamconfig.h"
#include "mediafacades/videostreamer.h"
#include "gstvideosurfacesink.h"

using Ryn::MultimediaTypes;
using Ryn::Multimedia::CVideoRecorder;
using Ryn::Multimedia::CVideoStreamConfig;
using Ryn::Multimedia::CVideoStreamer;

CQmlVideoStreamer::CQmlVideoStreamer(CVideoStreamer *facade)
    : m_facade(facade)
{
    // Signal-to-signal connections: whatever the facade emits is emitted again with the same
    // arguments. They end by themselves when either object is destroyed.
    connect(facade, &CVideoStreamer::videoSurfaceSinkChanged, this, &CQmlVideoStreamer::videoSurfaceSinkChanged);
    connect(facade, &CVideoStreamer::videoOutputEnabledChanged, this, &CQmlVideoStreamer::videoOutputEnabledChanged);
    connect(facade, &CVideoStreamer::stateChanged, this, &CQmlVideoStreamer::stateChanged);
    connect(facade, &CVideoStreamer::imageCaptured, this, &CQmlVideoStreamer::imageCaptured);
}

MultimediaTypes::StreamingState CQmlVideoStreamer::state() const
{
    return m_facade->state();
}

QObject *CQmlVideoStreamer::videoSurfaceSink() const
{
    return m_facade->videoSurfaceSink();
}

bool CQmlVideoStreamer::videoOutputEnabled() const
{
    return m_facade->videoOutputEnabled();
}

void CQmlVideoStreamer::setVideoOutputEnabled(bool enabled)
{
    // Nothing is emitted here; QML hears of the change only when the facade reports it through
    // videoOutputEnabledChanged.
    m_facade->setVideoOutputEnabled(enabled);
}

void CQmlVideoStreamer::pause()
{
    m_facade->pause();
}

void CQmlVideoStreamer::resume()
{
    m_facade->resume();
}

void CQmlVideoStreamer::captureImage(QString fileName, Ryn::Multimedia::CImageMetaData metaData)
{
    // There is no return value; a finished capture is announced by the imageCaptured signal
    // relayed in the constructor.
    m_facade->captureImage(fileName, metaData);
}

void CQmlVideoStreamer::cancelImageCapture()
{
    m_facade->cancelImageCapture();
}

CQmlVideoRecorder::CQmlVideoRecorder(CVideoRecorder *facade)
    : m_facade(facade)
{
    // The state is the only thing announced from here. The duration has no relayed signal, so a
    // reader has to ask for it again to see it advance.
    connect(facade, &CVideoRecorder::stateChanged, this, &CQmlVideoRecorder::stateChanged);
}

MultimediaTypes::RecordingState CQmlVideoRecorder::state() const
{
    return m_facade->state();
}

int CQmlVideoRecorder::duration() const
{
    return m_facade->duration();
}

void CQmlVideoRecorder::stop()
{
    m_facade->stop();
}

void CQmlVideoRecorder::pause()
{
    m_facade->pause();
}

void CQmlVideoRecorder::resume()
{
    m_facade->resume();
}

CQmlVideoStreamConfigurator::CQmlVideoStreamConfigurator(CVideoStreamConfig *facade)
    : m_facade(facade)
{
    // A change of configuration is followed through these signals, since the change methods below
    // return nothing: progress, the new active configuration and errors each have their own.
    connect(facade, &CVideoStreamConfig::errorOccurred, this, &CQmlVideoStreamConfigurator::errorOccurred);
    connect(facade, &CVideoStreamConfig::configChangeInProgressChanged, this,
            &CQmlVideoStreamConfigurator::configChangeInProgressChanged);
    connect(facade, &CVideoStreamConfig::activeConfigChanged, this, &CQmlVideoStreamConfigurator::activeConfigChanged);
    connect(facade, &CVideoStreamConfig::supportsConfigChangeChanged, this,
            &CQmlVideoStreamConfigurator::supportsConfigChangeChanged);
}

MultimediaTypes::VideoConfig CQmlVideoStreamConfigurator::activeConfig() const
{
    return m_facade->activeConfig();
}

MultimediaTypes::VideoResolution CQmlVideoStreamConfigurator::activeResolution() const
{
    // No separate signal for the resolution is relayed here; activeConfigChanged is the one that
    // tells of a new configuration.
    return m_facade->activeResolution();
}

bool CQmlVideoStreamConfigurator::supportsConfigChange() const
{
    return m_facade->supportsConfigChange();
}

bool CQmlVideoStreamConfigurator::configChangeInProgress() const
{
    return m_facade->configChangeInProgress();
}

void CQmlVideoStreamConfigurator::changeActiveConfig(Ryn::MultimediaTypes::VideoConfig config)
{
    m_facade->changeActiveConfig(config);
}

void CQmlVideoStreamConfigurator::changeActiveResolution(Ryn::MultimediaTypes::VideoResolution resolution)
{
    m_facade->changeActiveResolution(resolution);
}

// Each facade pointer is stored and later used without a null check, so all three must exist by
// now.
CLiveVideoQmlNamespaceObject::CLiveVideoQmlNamespaceObject()
    : m_config(new CQmlVideoStreamConfigurator(Ryn::CRynSystemsLibrary::videoStreamConfig()))
    , m_stream(new CQmlVideoStreamer(Ryn::CRynSystemsLibrary::videoStreamer()))
    , m_recorder(new CQmlVideoRecorder(Ryn::CRynSystemsLibrary::videoRecorder()))
{
}

CLiveVideoQmlNamespaceObject::~CLiveVideoQmlNamespaceObject()
{
    // Only the wrappers go, and their connections with them; the facades stay with the library.
    delete m_config;
    delete m_stream;
    delete m_recorder;
}

QObject *CLiveVideoQmlNamespaceObject::config() const
{
    // Handed out as a plain QObject; QML finds the wrapper's own members through its meta-object.
    // Ownership stays here, so callers must not delete it.
    return m_config;
}

QObject *CLiveVideoQmlNamespaceObject::stream() const
{
    return m_stream;
}

QObject *CLiveVideoQmlNamespaceObject::recorder() const
{
    return m_recorder;
}
