#pragma once

#include "multimedia/multimediatypes.h"
#include "rynsystems_global.h"

#include <QObject>
#include <QString>

namespace Ryn {
namespace GStreamer {
class CGstVideoSurfaceSink;
}

namespace Multimedia {

class CImageMetaData;
class CRTSPVideoStreamerLogic;

// The live video of the connected system, for the program: every call goes to the one
// RTSP streamer logic of the library, whose signals are passed on as they come.
class RYNSYSTEMS_EXPORT CVideoStreamer : public QObject
{
    Q_OBJECT

public:
    explicit CVideoStreamer(CRTSPVideoStreamerLogic *streamerLogic);
    ~CVideoStreamer() override;

    MultimediaTypes::StreamingState state() const;
    GStreamer::CGstVideoSurfaceSink *videoSurfaceSink() const;
    bool videoOutputEnabled() const;
    // While false, decoded frames are not handed to the video surface.
    void setVideoOutputEnabled(bool enabled);

    void start();
    void stop();
    void pause();
    void resume();

    // Answered by imageCaptured or errorOccurred; dropped silently while no stream runs.
    void captureImage(const QString &fileName, const CImageMetaData &metaData);
    void cancelImageCapture();
    MultimediaTypes::ImageOutputFormat imageOutputFormat() const;
    void setImageOutputFormat(Ryn::MultimediaTypes::ImageOutputFormat format);

signals:
    void videoSurfaceSinkChanged();
    void stateChanged();
    void imageCaptured(QString fileName);
    void errorOccurred(Ryn::MultimediaTypes::StreamingError errorCode);
    void videoOutputEnabledChanged();

private:
    CRTSPVideoStreamerLogic *logic() const { return m_logic; }

    CRTSPVideoStreamerLogic *m_logic;
};

} // namespace Multimedia
} // namespace Ryn
