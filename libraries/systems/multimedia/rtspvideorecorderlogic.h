#pragma once

#include "multimedia/multimediatypes.h"
#include "rynsystems_global.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace Ryn {
namespace GStreamer {
class CH264VideoRecordingPipeline;
}

namespace Multimedia {

class CRTSPVideoStreamerLogic;
class CRecordingStopwatch;

// Records the live stream into MP4 files on the tablet, without re-encoding: the
// streamer's undecoded access units go into a recording pipeline built per recording.
//
// A recording that ends before the stream's first key frame holds no picture: its file is removed
// and RecordingErrorNothingRecorded reported, before the state goes back to Stopped.
//
// While a recording runs, a mark in the mark folder names its file (CUnfinishedRecordings), held by
// this recorder so that no repair touches the file it writes. A file the muxer could not finish (a
// write failed) gets its length repaired when the recording ends, and the mark goes; a mark kept
// (the card went with the file) or left by a program that died names the file to repair at the
// next start, or as soon as its card is back.
class RYNSYSTEMS_EXPORT CRTSPVideoRecorderLogic : public QObject
{
    Q_OBJECT

public:
    explicit CRTSPVideoRecorderLogic(CRTSPVideoStreamerLogic* streamerLogic, QObject* parent = nullptr);
    // Completes a running recording's file before it goes.
    ~CRTSPVideoRecorderLogic() override;

    MultimediaTypes::RecordingState state() const;

    QString fileName() const;
    void setFileName(const QString& fileName);

    void start();
    void stop();
    void pause();
    void resume();

    // Milliseconds since the recording pipeline started playing; paused time included.
    int duration() const;

    // Where marks of running recordings are kept; CUnfinishedRecordings::defaultMarkDirectory at
    // first, none when empty. Takes effect with the next recording.
    QString markDirectory() const { return m_markDirectory; }
    void setMarkDirectory(const QString& directory) { m_markDirectory = directory; }

signals:
    void stateChanged();
    void fileNameChanged();
    void errorOccurred(Ryn::MultimediaTypes::RecordingError errorCode);

public slots:
    void onVideoStreamerStateChanged();
    void onVideoRecordingPipelineStateChanged(int pipelineState);
    void onVideoRecordingPipelineErrorOccurred(uint errorDomain, int errorCode, QString errorMessage);

private:
    void setState(MultimediaTypes::RecordingState state);
    void endRecording();
    void discardEmptyRecording();
    void detachFromStreamer();
    // Once the recording's pipeline is at NULL: a file the muxer did not finish is repaired, and
    // the mark goes unless the repair could not reach the file.
    void settleRecordingFile();

    QPointer<CRTSPVideoStreamerLogic> m_streamerLogic;
    QString m_fileName;
    // The pipeline's first error of a recording is the one reported: what fails after it (the
    // muxer finishing a file on a full disk) follows from it.
    bool m_pipelineErrorReported = false;
    QString m_markDirectory;
    // The running recording's mark; empty when none could be written or the file is settled.
    QString m_markPath;
    bool m_fileSettled = true;
    GStreamer::CH264VideoRecordingPipeline* m_pipeline = nullptr;
    std::unique_ptr<CRecordingStopwatch> m_stopwatch;
    MultimediaTypes::RecordingState m_state = MultimediaTypes::RecordingStopped;
};

} // namespace Multimedia
} // namespace Ryn
