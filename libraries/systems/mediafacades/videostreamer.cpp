/*
 * Forwards stream control, image capture and output settings to one streamer logic and relays its
 * signals. Setters emit nothing themselves: a change is announced when the logic signals it, and
 * the getters then read the value from the logic.
 */
#include "mediafacades/videostreamer.h"

#include "multimedia/rtspvideostreamerlogic.h"

namespace Ryn {
namespace Multimedia {

CVideoStreamer::CVideoStreamer(CRTSPVideoStreamerLogic *streamerLogic)
    : m_logic(streamerLogic)
{
    // Must not be null, as it is used at once. The logic is not deleted here and has to outlive
    // the calls made through this object.
    CRTSPVideoStreamerLogic *streamer = logic();
    // With the default connection type a relayed signal runs its listeners directly when the logic
    // emits in this object's thread, and through the event loop when it emits from another.
    connect(streamer, &CRTSPVideoStreamerLogic::videoSurfaceSinkChanged, this, &CVideoStreamer::videoSurfaceSinkChanged);
    connect(streamer, &CRTSPVideoStreamerLogic::stateChanged, this, &CVideoStreamer::stateChanged);
    connect(streamer, &CRTSPVideoStreamerLogic::imageCaptured, this, &CVideoStreamer::imageCaptured);
    connect(streamer, &CRTSPVideoStreamerLogic::errorOccurred, this, &CVideoStreamer::errorOccurred);
    connect(streamer, &CRTSPVideoStreamerLogic::videoOutputEnabledChanged, this,
            &CVideoStreamer::videoOutputEnabledChanged);
}

CVideoStreamer::~CVideoStreamer() = default;

MultimediaTypes::StreamingState CVideoStreamer::state() const
{
    return logic()->state();
}

GStreamer::CGstVideoSurfaceSink *CVideoStreamer::videoSurfaceSink() const
{
    // The sink may be replaced, so callers should fetch it again on videoSurfaceSinkChanged
    // instead of keeping the pointer.
    return logic()->videoSurfaceSink();
}

bool CVideoStreamer::videoOutputEnabled() const
{
    return logic()->videoOutputEnabled();
}

void CVideoStreamer::setVideoOutputEnabled(bool enabled)
{
    logic()->setVideoOutputEnabled(enabled);
}

void CVideoStreamer::start()
{
    logic()->start();
}

void CVideoStreamer::stop()
{
    logic()->stop();
}

void CVideoStreamer::pause()
{
    logic()->pause();
}

void CVideoStreamer::resume()
{
    logic()->resume();
}

void CVideoStreamer::captureImage(const QString &fileName, const CImageMetaData &metaData)
{
    logic()->captureImage(fileName, metaData);
}

void CVideoStreamer::cancelImageCapture()
{
    logic()->cancelImageCapture();
}

MultimediaTypes::ImageOutputFormat CVideoStreamer::imageOutputFormat() const
{
    return logic()->imageOutputFormat();
}

void CVideoStreamer::setImageOutputFormat(MultimediaTypes::ImageOutputFormat format)
{
    logic()->setImageOutputFormat(format);
}

} // namespace Multimedia
} // namespace Ryn
