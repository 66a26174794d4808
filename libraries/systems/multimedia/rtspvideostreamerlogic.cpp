#include "multimedia/rtspvideostreamerlogic.h"

#include "communication/peeraddress.h"
#include "gstreamer/gstbufferdistributionsink.h"
#include "gstreamer/h264streamingpipeline.h"
#include "gstvideosurfacesink.h"
#include "logger.h"
#include "multimedia/imagemetadatawriter.h"
#include "multimedia/photofile.h"

#include <QTimerEvent>
#include <QUrl>

namespace Ryn {
namespace Multimedia {

using Quelto::Logging::CLogger;

namespace {

// Capture thread: the picture as a file, complete or not at all. StreamingErrorNone, or the error
// to report.
MultimediaTypes::StreamingError writeImageFile(QVideoFrame frame, QImage image, const QString& fileName,
                                               bool jpeg, const QString& comment)
{
    if (image.isNull() && !GStreamer::CGstVideoSurfaceSink::convertFrameToImage(frame, image))
        return MultimediaTypes::StreamingErrorImageCaptureInternal;
    frame = QVideoFrame(); // the stream's buffer goes back as soon as it is converted
    return writePhotoFile(image, fileName, jpeg, comment);
}

} // namespace

CRTSPVideoStreamerLogic::CRTSPVideoStreamerLogic(QObject* parent)
    : QObject(parent)
    , m_videoSurfaceSink(new GStreamer::CGstVideoSurfaceSink)
    , m_distributionSink(new GStreamer::CGstBufferDistributionSink)
    , m_metaDataWriter(new CImageMetaDataWriter)
{
    connect(m_metaDataWriter, &CImageMetaDataWriter::metaDataOperationDone, this,
            &CRTSPVideoStreamerLogic::onImageMetaDataOperationDone, Qt::QueuedConnection);
    connect(m_videoSurfaceSink, &GStreamer::CGstVideoSurfaceSink::imageCaptured, this,
            &CRTSPVideoStreamerLogic::onImageCaptured);
    connect(m_videoSurfaceSink, &GStreamer::CGstVideoSurfaceSink::imageCaptureFailed, this,
            &CRTSPVideoStreamerLogic::onImageCaptureFailed);
    connect(m_videoSurfaceSink, &GStreamer::CGstVideoSurfaceSink::videoOutputEnabledChanged, this,
            &CRTSPVideoStreamerLogic::videoOutputEnabledChanged);
    m_captureThread.setMaxThreadCount(1);
    // The plug-ins are preloaded by the session manager once a system is in range.
}

CRTSPVideoStreamerLogic::~CRTSPVideoStreamerLogic()
{
    // A photo being written is completed; its answer goes with this object.
    m_captureThread.waitForDone();
    // The pipeline first: it stops its streaming threads and detaches both sinks.
    delete m_pipeline;
    delete m_distributionSink;
    delete m_videoSurfaceSink;
    delete m_metaDataWriter;
}

MultimediaTypes::StreamingState CRTSPVideoStreamerLogic::state() const
{
    return m_state;
}

void CRTSPVideoStreamerLogic::start()
{
    if (m_state != MultimediaTypes::StreamingStopped) {
        requestPipelineState(GST_STATE_PLAYING);
        return;
    }

    delete m_pipeline;
    m_pipeline = nullptr;
    m_distributionSink->reset();
    m_restartTimer.stop();

    // The systems' fixed addresses may be mapped elsewhere (simulators, test set-ups).
    const QString url = m_streamUrl.isEmpty()
        ? QString()
        : Communication::CPeerAddress::resolveUrl(QUrl(m_streamUrl)).toString(QUrl::FullyEncoded);

    m_pipeline = new GStreamer::CH264StreamingPipeline;
    m_pipeline->setVideoSink(m_videoSurfaceSink);
    m_pipeline->setDistributionSink(m_distributionSink);
    m_pipeline->setStreamUrl(url);
    m_pipeline->setStreamCaps(m_streamCaps);
    m_pipeline->setLatency(m_latency);
    m_pipeline->setPreferSoftwareDecoder(m_preferSoftwareDecoder);
    m_pipeline->setTcpTransport(m_tcpTransport);
    m_pipeline->setPauseByStopping(m_pauseByStopping);
    m_pipeline->setRecordingBranchOpen(m_distributionSink->bufferProcessor() != nullptr);
    // Running means data from the system flows; the pipeline reports its first H.264 sample.
    connect(m_pipeline, &GStreamer::CH264StreamingPipeline::sampleFlowing, this,
            &CRTSPVideoStreamerLogic::onSampleReceived);
    connect(m_pipeline, &GStreamer::CH264StreamingPipeline::stateChanged, this,
            &CRTSPVideoStreamerLogic::onStreamingPipelineStateChanged);
    connect(m_pipeline, &GStreamer::CH264StreamingPipeline::pipelineErrorOccurred, this,
            &CRTSPVideoStreamerLogic::onStreamingPipelineErrorOccurred);
    connect(m_pipeline, &GStreamer::CH264StreamingPipeline::streamEnded, this,
            &CRTSPVideoStreamerLogic::onPipelineStreamEnded);

    setState(MultimediaTypes::StreamingStarting);

    if (url.isEmpty()) {
        // Without a URL nothing can ever be built or reported; end the attempt at once
        // so that whoever waits for the stream learns about it.
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("RTSPVideoStreamerLogic"),
                            QStringLiteral("start without a stream URL"));
        emit errorOccurred(MultimediaTypes::StreamingErrorInternal);
        setState(MultimediaTypes::StreamingStopping);
        finishStopping();
        return;
    }
    requestPipelineState(GST_STATE_PLAYING);
}

void CRTSPVideoStreamerLogic::stop()
{
    switch (m_state) {
    case MultimediaTypes::StreamingStarting:
    case MultimediaTypes::StreamingRunning:
    case MultimediaTypes::StreamingPaused:
    case MultimediaTypes::StreamingResuming: {
        // A pipeline that is already at NULL (never built, failed, paused by stopping) sends
        // no further report, so the stop completes here.
        const bool alreadyAtNull = pipelineIsAtNull();
        m_restartTimer.stop();
        requestPipelineState(GST_STATE_NULL);
        setState(MultimediaTypes::StreamingStopping);
        if (alreadyAtNull)
            finishStopping();
        break;
    }
    case MultimediaTypes::StreamingStopped:
    case MultimediaTypes::StreamingStopping:
        break;
    }
}

void CRTSPVideoStreamerLogic::pause()
{
    switch (m_state) {
    case MultimediaTypes::StreamingStarting:
    case MultimediaTypes::StreamingRunning:
    case MultimediaTypes::StreamingResuming:
        // A retry waiting for its turn would otherwise restart the paused stream.
        m_restartTimer.stop();
        requestPipelineState(m_pauseByStopping ? GST_STATE_NULL : GST_STATE_PAUSED);
        setState(MultimediaTypes::StreamingPaused);
        break;
    default:
        break;
    }
}

void CRTSPVideoStreamerLogic::resume()
{
    if (m_state != MultimediaTypes::StreamingPaused)
        return;
    m_restartCount = 0;
    requestPipelineState(GST_STATE_PLAYING);
    setState(MultimediaTypes::StreamingResuming);
}

void CRTSPVideoStreamerLogic::setStreamUrl(const QString& url)
{
    m_streamUrl = url;
}

void CRTSPVideoStreamerLogic::setStreamCaps(const QByteArray& caps)
{
    m_streamCaps = caps;
}

void CRTSPVideoStreamerLogic::setLatency(int milliseconds)
{
    m_latency = milliseconds;
}

void CRTSPVideoStreamerLogic::setPreferSoftwareDecoder(bool prefer)
{
    m_preferSoftwareDecoder = prefer;
}

void CRTSPVideoStreamerLogic::setTcpTransport(bool tcp)
{
    m_tcpTransport = tcp;
}

void CRTSPVideoStreamerLogic::setPauseByStopping(bool pauseByStopping)
{
    m_pauseByStopping = pauseByStopping;
}

void CRTSPVideoStreamerLogic::setRestartInterval(int milliseconds)
{
    m_restartInterval = qMax(0, milliseconds);
}

int CRTSPVideoStreamerLogic::restartInterval() const
{
    return m_restartInterval;
}

void CRTSPVideoStreamerLogic::setCaptureFrameTimeout(int milliseconds)
{
    m_captureFrameTimeout = qMax(0, milliseconds);
}

int CRTSPVideoStreamerLogic::captureFrameTimeout() const
{
    return m_captureFrameTimeout;
}

GStreamer::CGstVideoSurfaceSink* CRTSPVideoStreamerLogic::videoSurfaceSink() const
{
    return m_videoSurfaceSink;
}

bool CRTSPVideoStreamerLogic::videoOutputEnabled() const
{
    return m_videoSurfaceSink->videoOutputEnabled();
}

void CRTSPVideoStreamerLogic::setVideoOutputEnabled(bool enabled)
{
    m_videoSurfaceSink->setVideoOutputEnabled(enabled);
}

MultimediaTypes::ImageOutputFormat CRTSPVideoStreamerLogic::imageOutputFormat() const
{
    return m_imageOutputFormat;
}

void CRTSPVideoStreamerLogic::setImageOutputFormat(MultimediaTypes::ImageOutputFormat format)
{
    m_imageOutputFormat = format;
}

void CRTSPVideoStreamerLogic::captureImage(const QString& fileName, const CImageMetaData& metaData)
{
    if (m_state != MultimediaTypes::StreamingRunning || !m_pendingImageFile.isEmpty())
        return;
    m_pendingImageFile = fileName;
    m_pendingMetaData = metaData;
    if (m_videoSurfaceSink->hasFrame()) {
        writeCaptureOf(m_videoSurfaceSink->lastFrame(), QImage());
        return;
    }
    // Running from the first H.264 sample, but nothing decoded and shown yet: the picture comes.
    connect(m_videoSurfaceSink, &GStreamer::CGstVideoSurfaceSink::framePresented, this,
            &CRTSPVideoStreamerLogic::onFramePresentedForCapture, Qt::UniqueConnection);
    m_captureFrameTimer.start(m_captureFrameTimeout, this);
}

void CRTSPVideoStreamerLogic::onFramePresentedForCapture()
{
    stopWaitingForFrame();
    if (m_pendingImageFile.isEmpty())
        return;
    if (m_videoSurfaceSink->hasFrame())
        writeCaptureOf(m_videoSurfaceSink->lastFrame(), QImage());
    else
        failPendingCapture(MultimediaTypes::StreamingErrorImageCaptureInternal);
}

void CRTSPVideoStreamerLogic::stopWaitingForFrame()
{
    m_captureFrameTimer.stop();
    disconnect(m_videoSurfaceSink, &GStreamer::CGstVideoSurfaceSink::framePresented, this,
               &CRTSPVideoStreamerLogic::onFramePresentedForCapture);
}

void CRTSPVideoStreamerLogic::failPendingCapture(MultimediaTypes::StreamingError error)
{
    m_pendingImageFile.clear();
    emit errorOccurred(error);
}

void CRTSPVideoStreamerLogic::writeCaptureOf(const QVideoFrame& frame, const QImage& image)
{
    const QString fileName = m_pendingImageFile;
    const bool jpeg = m_imageOutputFormat == MultimediaTypes::ImageOutputFormatJPEG;
    const QString comment = m_pendingMetaData.comment();
    m_captureThread.start([this, frame, image, fileName, jpeg, comment] {
        const MultimediaTypes::StreamingError error = writeImageFile(frame, image, fileName, jpeg, comment);
        // Posted before the job ends, and the destructor waits for the job: this object is alive.
        QMetaObject::invokeMethod(
            this, [this, error] { onCaptureWritten(error); }, Qt::QueuedConnection);
    });
}

void CRTSPVideoStreamerLogic::onCaptureWritten(int error)
{
    if (m_pendingImageFile.isEmpty())
        return;
    if (error != MultimediaTypes::StreamingErrorNone) {
        failPendingCapture(static_cast<MultimediaTypes::StreamingError>(error));
        return;
    }
    if (m_imageOutputFormat == MultimediaTypes::ImageOutputFormatJPEG)
        m_metaDataWriter->writeMetaData(m_pendingImageFile, m_pendingMetaData);
    else
        onImageMetaDataOperationDone();
}

void CRTSPVideoStreamerLogic::cancelImageCapture()
{
    m_videoSurfaceSink->cancelImageCapture();
}

void CRTSPVideoStreamerLogic::setBufferProcessor(GStreamer::IGstBufferProcessor* processor)
{
    // The branch opens only once the processor is in place, and closes before it goes.
    if (!processor && m_pipeline)
        m_pipeline->setRecordingBranchOpen(false);
    m_distributionSink->setBufferProcessor(processor);
    if (processor && m_pipeline)
        m_pipeline->setRecordingBranchOpen(true);
}

QByteArray CRTSPVideoStreamerLogic::h264Caps() const
{
    return m_distributionSink->sampleCaps();
}

GStreamer::CH264StreamingPipeline* CRTSPVideoStreamerLogic::pipeline() const
{
    return m_pipeline;
}

void CRTSPVideoStreamerLogic::onSampleReceived()
{
    // Running means video is flowing: only data from the system proves that, not the
    // elements' PLAYING reports, which come before the connection is even made.
    if (m_state == MultimediaTypes::StreamingStarting || m_state == MultimediaTypes::StreamingResuming) {
        m_restartCount = 0;
        m_restartTimer.stop();
        setState(MultimediaTypes::StreamingRunning);
    }
}

void CRTSPVideoStreamerLogic::onPipelineStreamEnded()
{
    m_streamEnded = true;
}

void CRTSPVideoStreamerLogic::onStreamingPipelineStateChanged(int pipelineState)
{
    if (pipelineState == GST_STATE_PLAYING) {
        if (m_state == MultimediaTypes::StreamingStarting)
            m_streamEnded = false;
        return;
    }
    if (pipelineState != GST_STATE_NULL)
        return;

    if (m_state == MultimediaTypes::StreamingStopping) {
        finishStopping();
    } else if (m_streamEnded) {
        resetVideoSurfaceSink();
        if (m_state != MultimediaTypes::StreamingStopped) {
            m_restartTimer.stop();
            setState(MultimediaTypes::StreamingStopped);
        }
    }
    // Any other NULL report follows a failed attempt of a start and must not end it.
}

void CRTSPVideoStreamerLogic::onStreamingPipelineErrorOccurred(uint errorDomain, int errorCode, QString errorMessage)
{
    CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("RTSPVideoStreamerLogic"),
                        QStringLiteral("onStreamingPipelineErrorOccurred"),
                        {QVariant(errorDomain), QVariant(errorCode), QVariant(errorMessage), QVariant(int(m_state))});
    const MultimediaTypes::StreamingError error = mapPipelineError(errorDomain, errorCode);

    // A resume that stopped the pipeline for its pause connects anew, as a start does; a server
    // that refuses that connection for a moment (busy, still closing the last session) is tried
    // again the same way instead of ending the stream.
    if (m_state == MultimediaTypes::StreamingStarting || m_state == MultimediaTypes::StreamingResuming) {
        ++m_restartCount;
        if (m_restartCount <= MaximumRestarts) {
            m_restartTimer.start(m_restartInterval, this);
            return;
        }
        m_restartCount = 0;
        m_restartTimer.stop();
        const bool alreadyAtNull = pipelineIsAtNull();
        emit errorOccurred(error);
        setState(MultimediaTypes::StreamingStopping);
        if (alreadyAtNull)
            finishStopping();
        return;
    }

    // One failure, one report: the elements that fail after the first one while the pipeline is
    // torn down, or a late report of a pipeline already gone, are only logged.
    if (m_state == MultimediaTypes::StreamingStopping || m_state == MultimediaTypes::StreamingStopped)
        return;
    // Paused by stopping, the pipeline is stopped on purpose: a failure of the connection attempt
    // that the pause cut short (a resume the user left again at once) says nothing about the
    // stream, and the next resume connects anew.
    if (m_state == MultimediaTypes::StreamingPaused && m_pauseByStopping)
        return;
    const bool alreadyAtNull = pipelineIsAtNull();
    emit errorOccurred(error);
    setState(MultimediaTypes::StreamingStopping);
    if (alreadyAtNull)
        finishStopping();
}

void CRTSPVideoStreamerLogic::onImageCaptured(QImage image)
{
    if (m_pendingImageFile.isEmpty())
        return;
    writeCaptureOf(QVideoFrame(), image);
}

void CRTSPVideoStreamerLogic::onImageCaptureFailed()
{
    failPendingCapture(MultimediaTypes::StreamingErrorImageCaptureInternal);
}

void CRTSPVideoStreamerLogic::onImageMetaDataOperationDone()
{
    m_pendingMetaData.clear();
    const QString fileName = m_pendingImageFile;
    m_pendingImageFile.clear();
    emit imageCaptured(fileName);
}

void CRTSPVideoStreamerLogic::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_captureFrameTimer.timerId()) {
        // No picture came in time: the video does not reach the screen.
        stopWaitingForFrame();
        if (!m_pendingImageFile.isEmpty())
            failPendingCapture(MultimediaTypes::StreamingErrorImageCaptureInternal);
        return;
    }
    if (event->timerId() != m_restartTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_restartTimer.stop();
    if (m_state == MultimediaTypes::StreamingStarting || m_state == MultimediaTypes::StreamingResuming)
        requestPipelineState(GST_STATE_PLAYING);
}

void CRTSPVideoStreamerLogic::setState(MultimediaTypes::StreamingState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
    // A capture waiting for the first picture gets none once the stream no longer runs.
    if (m_state != MultimediaTypes::StreamingRunning && m_captureFrameTimer.isActive()) {
        stopWaitingForFrame();
        if (!m_pendingImageFile.isEmpty())
            failPendingCapture(MultimediaTypes::StreamingErrorImageCaptureInternal);
    }
}

void CRTSPVideoStreamerLogic::requestPipelineState(int gstState)
{
    if (m_pipeline)
        m_pipeline->setState(static_cast<GstState>(gstState));
}

bool CRTSPVideoStreamerLogic::pipelineIsAtNull() const
{
    return !m_pipeline || m_pipeline->isAtNull();
}

void CRTSPVideoStreamerLogic::resetVideoSurfaceSink()
{
    m_videoSurfaceSink->reset();
    // Frames the stopped pipeline handed over before it stopped may still wait in the event
    // queue and would bring the picture back; a second reset behind them keeps it blank.
    QMetaObject::invokeMethod(m_videoSurfaceSink, "reset", Qt::QueuedConnection);
}

void CRTSPVideoStreamerLogic::finishStopping()
{
    m_restartTimer.stop();
    resetVideoSurfaceSink();
    setState(MultimediaTypes::StreamingStopped);
}

MultimediaTypes::StreamingError CRTSPVideoStreamerLogic::mapPipelineError(uint errorDomain, int errorCode)
{
    if (errorDomain == GST_RESOURCE_ERROR) {
        switch (errorCode) {
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_OPEN_WRITE:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
            return MultimediaTypes::StreamingErrorConnection;
        default:
            return MultimediaTypes::StreamingErrorInternal;
        }
    }
    if (errorDomain == GST_STREAM_ERROR) {
        switch (errorCode) {
        case GST_STREAM_ERROR_WRONG_TYPE:
        case GST_STREAM_ERROR_FORMAT:
            return MultimediaTypes::StreamingErrorInvalidStreamFormat;
        case GST_STREAM_ERROR_DECODE:
        case GST_STREAM_ERROR_DEMUX:
            return MultimediaTypes::StreamingErrorCorruptedStreamData;
        default:
            return MultimediaTypes::StreamingErrorInternal;
        }
    }
    return MultimediaTypes::StreamingErrorInternal;
}

} // namespace Multimedia
} // namespace Ryn
