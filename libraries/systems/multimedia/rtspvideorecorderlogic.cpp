#include "multimedia/rtspvideorecorderlogic.h"

#include "gstreamer/h264videorecordingpipeline.h"
#include "logger.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "multimedia/storagespace.h"
#include "multimedia/unfinishedrecordings.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace Ryn {
namespace Multimedia {

using Quelto::Logging::CLogger;

namespace {
// How long tear-down waits for the muxer to complete a file that is still being written.
constexpr int kFinishOnDestructionTimeout = 3000;

MultimediaTypes::RecordingError recordingErrorFor(uint domain, int code, const QString &fileName)
{
    if (domain != GST_RESOURCE_ERROR)
        return MultimediaTypes::RecordingErrorInternal;
    switch (code) {
    case GST_RESOURCE_ERROR_OPEN_READ:
    case GST_RESOURCE_ERROR_OPEN_WRITE:
    case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
        return MultimediaTypes::RecordingErrorFileAccess;
    case GST_RESOURCE_ERROR_NO_SPACE_LEFT:
        return MultimediaTypes::RecordingErrorStorageFull;
    case GST_RESOURCE_ERROR_WRITE:
        // Not every writer tells a full disk apart from other write failures.
        return storageIsFull(fileName) ? MultimediaTypes::RecordingErrorStorageFull
                                       : MultimediaTypes::RecordingErrorInternal;
    default:
        return MultimediaTypes::RecordingErrorInternal;
    }
}
} // namespace

// A millisecond clock that can be paused.
class CRecordingStopwatch
{
public:
    void start()
    {
        if (m_mode == Running)
            return;
        if (m_mode == Stopped)
            m_accumulated = 0;
        m_clock.restart();
        m_mode = Running;
    }

    void pause()
    {
        if (m_mode != Running)
            return;
        m_accumulated += m_clock.elapsed();
        m_mode = Paused;
    }

    void stop() { m_mode = Stopped; }

    qint64 elapsed() const
    {
        switch (m_mode) {
        case Running:
            return m_accumulated + m_clock.elapsed();
        case Paused:
            return m_accumulated;
        case Stopped:
            break;
        }
        return 0;
    }

private:
    enum Mode { Stopped = 0, Running = 1, Paused = 2 };

    QElapsedTimer m_clock;
    qint64 m_accumulated = 0;
    Mode m_mode = Stopped;
};

CRTSPVideoRecorderLogic::CRTSPVideoRecorderLogic(CRTSPVideoStreamerLogic* streamerLogic, QObject* parent)
    : QObject(parent)
    , m_streamerLogic(streamerLogic)
    , m_markDirectory(CUnfinishedRecordings::defaultMarkDirectory())
    , m_stopwatch(new CRecordingStopwatch)
{
    if (m_streamerLogic) {
        connect(m_streamerLogic, &CRTSPVideoStreamerLogic::stateChanged, this,
                &CRTSPVideoRecorderLogic::onVideoStreamerStateChanged);
    }
}

CRTSPVideoRecorderLogic::~CRTSPVideoRecorderLogic()
{
    detachFromStreamer();
    if (m_pipeline) {
        if (m_pipeline->hasRecordedData())
            m_pipeline->finishRecordingAndWait(kFinishOnDestructionTimeout);
        else
            m_pipeline->discardRecording();
        // A file still being written when the wait ran out keeps its mark for the next start.
        if (!m_pipeline->hasRecordedData() || (m_pipeline->reachedEndOfStream() && !m_pipelineErrorReported))
            CUnfinishedRecordings::removeMark(m_markPath);
        else
            CUnfinishedRecordings::releaseMark(m_markPath);
        delete m_pipeline;
    }
}

MultimediaTypes::RecordingState CRTSPVideoRecorderLogic::state() const
{
    return m_state;
}

QString CRTSPVideoRecorderLogic::fileName() const
{
    return m_fileName;
}

void CRTSPVideoRecorderLogic::setFileName(const QString& fileName)
{
    if (m_fileName == fileName)
        return;
    m_fileName = fileName;
    emit fileNameChanged();
}

void CRTSPVideoRecorderLogic::start()
{
    if (m_state != MultimediaTypes::RecordingStopped || m_fileName.isEmpty())
        return;

    setState(MultimediaTypes::RecordingStarting);
    m_pipelineErrorReported = false;
    if (m_pipeline) {
        detachFromStreamer();
        delete m_pipeline;
        m_pipeline = nullptr;
    }

    // A mark still there belongs to a file that was never settled; it stays for a repair.
    CUnfinishedRecordings::releaseMark(m_markPath);
    m_markPath = m_markDirectory.isEmpty() ? QString()
                                           : CUnfinishedRecordings::holdMark(m_markDirectory, m_fileName);
    m_fileSettled = false;
    m_pipeline = new GStreamer::CH264VideoRecordingPipeline(this);
    m_pipeline->setCaps(m_streamerLogic ? m_streamerLogic->h264Caps() : QByteArray());
    connect(m_pipeline, &GStreamer::CH264VideoRecordingPipeline::stateChanged, this,
            &CRTSPVideoRecorderLogic::onVideoRecordingPipelineStateChanged);
    connect(m_pipeline, &GStreamer::CH264VideoRecordingPipeline::pipelineErrorOccurred, this,
            &CRTSPVideoRecorderLogic::onVideoRecordingPipelineErrorOccurred);
    m_pipeline->startRecording(m_fileName);
    // The error handler may already have ended this recording (nothing could be built).
    if (m_state == MultimediaTypes::RecordingStarting && m_pipeline->isBuilt() && m_streamerLogic)
        m_streamerLogic->setBufferProcessor(m_pipeline);
}

void CRTSPVideoRecorderLogic::stop()
{
    switch (m_state) {
    case MultimediaTypes::RecordingStarting:
    case MultimediaTypes::RecordingRunning:
    case MultimediaTypes::RecordingPaused:
        endRecording();
        break;
    default:
        break;
    }
}

void CRTSPVideoRecorderLogic::pause()
{
    if (m_state != MultimediaTypes::RecordingRunning)
        return;
    m_pipeline->pauseRecording();
    setState(MultimediaTypes::RecordingPaused);
}

void CRTSPVideoRecorderLogic::resume()
{
    if (m_state != MultimediaTypes::RecordingPaused)
        return;
    m_pipeline->resumeRecording();
    setState(MultimediaTypes::RecordingRunning);
}

int CRTSPVideoRecorderLogic::duration() const
{
    return static_cast<int>(m_stopwatch->elapsed());
}

void CRTSPVideoRecorderLogic::onVideoStreamerStateChanged()
{
    if (!m_streamerLogic || m_streamerLogic->state() != MultimediaTypes::StreamingStopped)
        return;
    // The stream has gone: the file written so far is completed and stays.
    stop();
}

void CRTSPVideoRecorderLogic::onVideoRecordingPipelineStateChanged(int pipelineState)
{
    switch (pipelineState) {
    case GST_STATE_PLAYING:
        m_stopwatch->start();
        setState(MultimediaTypes::RecordingRunning);
        break;
    case GST_STATE_PAUSED:
        m_stopwatch->pause();
        break;
    case GST_STATE_NULL:
        m_stopwatch->stop();
        detachFromStreamer();
        // Ended by an error before any picture: what the muxer wrote would not play.
        if (m_pipeline && !m_pipeline->hasRecordedData())
            m_pipeline->discardRecording();
        settleRecordingFile();
        setState(MultimediaTypes::RecordingStopped);
        break;
    default:
        break;
    }
}

void CRTSPVideoRecorderLogic::onVideoRecordingPipelineErrorOccurred(uint errorDomain, int errorCode, QString errorMessage)
{
    CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("RTSPVideoRecorderLogic"),
                        QStringLiteral("onVideoRecordingPipelineErrorOccurred"),
                        {QVariant(errorDomain), QVariant(errorCode), QVariant(errorMessage)});
    if (!m_pipelineErrorReported) {
        m_pipelineErrorReported = true;
        emit errorOccurred(recordingErrorFor(errorDomain, errorCode, m_fileName));
    }

    // A pipeline that could not be built, or whose file could not even be opened, never
    // reports NULL; end the recording here so a new one can start.
    if (m_pipeline && m_pipeline->isAtNull() && m_state != MultimediaTypes::RecordingStopped) {
        detachFromStreamer();
        m_stopwatch->stop();
        settleRecordingFile();
        setState(MultimediaTypes::RecordingStopped);
    }
}

void CRTSPVideoRecorderLogic::setState(MultimediaTypes::RecordingState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void CRTSPVideoRecorderLogic::endRecording()
{
    detachFromStreamer();
    setState(MultimediaTypes::RecordingEnding);
    if (!m_pipeline || m_pipeline->isAtNull()) {
        m_stopwatch->stop();
        setState(MultimediaTypes::RecordingStopped);
        return;
    }
    if (!m_pipeline->hasRecordedData()) {
        discardEmptyRecording();
        return;
    }
    m_pipeline->finishRecording();
}

void CRTSPVideoRecorderLogic::discardEmptyRecording()
{
    // No key frame came: a file without a single picture is no video. The pipeline's reports
    // still on their way must not move this recording any more.
    CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("RTSPVideoRecorderLogic"),
                        QStringLiteral("Recording ended before the first key frame; nothing was recorded."),
                        {QVariant(m_fileName)});
    disconnect(m_pipeline, nullptr, this, nullptr);
    m_pipeline->discardRecording();
    m_pipeline->deleteLater();
    m_pipeline = nullptr;
    CUnfinishedRecordings::removeMark(m_markPath);
    m_markPath.clear();
    m_fileSettled = true;
    m_stopwatch->stop();
    emit errorOccurred(MultimediaTypes::RecordingErrorNothingRecorded);
    setState(MultimediaTypes::RecordingStopped);
}

void CRTSPVideoRecorderLogic::settleRecordingFile()
{
    if (!m_pipeline || m_fileSettled)
        return;
    m_fileSettled = true;
    // A muxer stopped by an error, even one that had its end of stream, may have left the first
    // fragment's index in place.
    bool keepMark = false;
    if (m_pipeline->hasRecordedData() && (!m_pipeline->reachedEndOfStream() || m_pipelineErrorReported))
        keepMark = !CUnfinishedRecordings::repairUnfinishedRecording(m_pipeline->fileName());
    if (keepMark)
        CUnfinishedRecordings::releaseMark(m_markPath);
    else
        CUnfinishedRecordings::removeMark(m_markPath);
    m_markPath.clear();
}

void CRTSPVideoRecorderLogic::detachFromStreamer()
{
    if (m_streamerLogic && m_pipeline)
        m_streamerLogic->setBufferProcessor(nullptr);
}

} // namespace Multimedia
} // namespace Ryn
