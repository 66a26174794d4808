#pragma once

#include "multimedia/imagemetadata.h"
#include "multimedia/multimediatypes.h"
#include "rynsystems_global.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVideoFrame>

namespace Ryn {
namespace GStreamer {
class CGstVideoSurfaceSink;
class CGstBufferDistributionSink;
class CH264StreamingPipeline;
class IGstBufferProcessor;
} // namespace GStreamer

namespace Multimedia {

class CImageMetaDataWriter;

// Plays the connected system's live H.264 stream; one instance for the whole run.
// Decoded frames go to the video surface sink, the undecoded access units to the
// distribution sink for the recorder.
//
// A still capture takes the last picture the surface sink presented and converts, encodes and
// writes it on a thread of its own: the GUI thread hands over a reference to the picture and gets
// the answer, nothing more. A capture asked for before the stream's first picture has been shown
// (the stream counts as running from its first H.264 sample) waits for that picture, at most
// captureFrameTimeout.
class RYNSYSTEMS_EXPORT CRTSPVideoStreamerLogic : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultRestartInterval = 3000;
    static constexpr int MaximumRestarts = 8;
    static constexpr int DefaultCaptureFrameTimeout = 3000;

    explicit CRTSPVideoStreamerLogic(QObject* parent = nullptr);
    ~CRTSPVideoStreamerLogic() override;

    MultimediaTypes::StreamingState state() const;

    void start();
    void stop();
    void pause();
    void resume();

    // Reach the pipeline at the next start from StreamingStopped.
    void setStreamUrl(const QString& url);
    void setStreamCaps(const QByteArray& caps);
    void setLatency(int milliseconds);
    void setPreferSoftwareDecoder(bool prefer);
    void setTcpTransport(bool tcp);
    void setPauseByStopping(bool pauseByStopping);

    // Time between two attempts of a failed start or resume.
    void setRestartInterval(int milliseconds);
    int restartInterval() const;

    // How long a capture waits for the first picture of a stream.
    void setCaptureFrameTimeout(int milliseconds);
    int captureFrameTimeout() const;

    GStreamer::CGstVideoSurfaceSink* videoSurfaceSink() const;
    bool videoOutputEnabled() const;
    void setVideoOutputEnabled(bool enabled);

    MultimediaTypes::ImageOutputFormat imageOutputFormat() const;
    void setImageOutputFormat(MultimediaTypes::ImageOutputFormat format);

    // Accepted only while running with no capture pending; otherwise dropped without a signal.
    // The suffix of fileName selects the file format. Answered later, by imageCaptured or
    // errorOccurred, never before this returns.
    void captureImage(const QString& fileName, const CImageMetaData& metaData);
    void cancelImageCapture();

    // Null detaches; a new processor receives access units from the next key frame on.
    void setBufferProcessor(GStreamer::IGstBufferProcessor* processor);
    // Caps of the first H.264 sample of the current pipeline.
    QByteArray h264Caps() const;

    // The pipeline of the current or last start, for diagnostics; owned by this logic.
    GStreamer::CH264StreamingPipeline* pipeline() const;

signals:
    void videoSurfaceSinkChanged();
    void stateChanged();
    void imageCaptured(QString fileName);
    void errorOccurred(Ryn::MultimediaTypes::StreamingError errorCode);
    void videoOutputEnabledChanged();

public slots:
    void onSampleReceived();
    void onPipelineStreamEnded();
    void onStreamingPipelineStateChanged(int pipelineState);
    void onStreamingPipelineErrorOccurred(uint errorDomain, int errorCode, QString errorMessage);
    void onImageCaptured(QImage image);
    void onImageCaptureFailed();
    void onImageMetaDataOperationDone();

private slots:
    void onFramePresentedForCapture();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void setState(MultimediaTypes::StreamingState state);
    void requestPipelineState(int gstState);
    bool pipelineIsAtNull() const;
    void finishStopping();
    void resetVideoSurfaceSink();
    // Hands the picture (a frame, or an image already converted) to the capture thread.
    void writeCaptureOf(const QVideoFrame& frame, const QImage& image);
    void onCaptureWritten(int error);
    void stopWaitingForFrame();
    void failPendingCapture(MultimediaTypes::StreamingError error);
    static MultimediaTypes::StreamingError mapPipelineError(uint errorDomain, int errorCode);

    QString m_streamUrl;
    QString m_pendingImageFile;
    QByteArray m_streamCaps;
    QBasicTimer m_restartTimer;
    // Runs while a capture waits for the stream's first picture.
    QBasicTimer m_captureFrameTimer;
    CImageMetaData m_pendingMetaData;
    GStreamer::CGstVideoSurfaceSink* m_videoSurfaceSink = nullptr;
    GStreamer::CGstBufferDistributionSink* m_distributionSink = nullptr;
    GStreamer::CH264StreamingPipeline* m_pipeline = nullptr;
    CImageMetaDataWriter* m_metaDataWriter = nullptr;
    int m_restartCount = 0;
    int m_latency = 100;
    int m_restartInterval = DefaultRestartInterval;
    int m_captureFrameTimeout = DefaultCaptureFrameTimeout;
    MultimediaTypes::ImageOutputFormat m_imageOutputFormat = MultimediaTypes::ImageOutputFormatPNG;
    MultimediaTypes::StreamingState m_state = MultimediaTypes::StreamingStopped;
    bool m_preferSoftwareDecoder = false;
    bool m_tcpTransport = false;
    bool m_pauseByStopping = false;
    bool m_streamEnded = false;
    // One thread, so captures are written one after the other; waited for at destruction.
    QThreadPool m_captureThread;
};

} // namespace Multimedia
} // namespace Ryn
