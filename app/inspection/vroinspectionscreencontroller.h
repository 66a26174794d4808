#pragma once

#include "baseinspectionscreencontroller.h"
#include "multimedia/multimediatypes.h"

#include <QElapsedTimer>
#include <QTimer>

// Photos and videos of the systems whose live video the tablet records itself: a photo is a
// still of the live stream, a video an MP4 written from it.
class CVROInspectionScreenController : public CBaseInspectionScreenController
{
    Q_OBJECT
    // Whole seconds of video recorded so far: the time the recording ran, without its pauses.
    Q_PROPERTY(int recordedSeconds READ recordedSeconds NOTIFY recordedSecondsChanged)

public:
    explicit CVROInspectionScreenController(QObject *parent = nullptr);

    // The screen's Photo and Record buttons: the file goes where the work type says, under a
    // new name; when that is not possible the user is told what to choose first.
    Q_INVOKABLE void capturePhoto() override;
    Q_INVOKABLE void startRecording() override;

    Q_INVOKABLE void takePhoto(QString fileName);
    Q_INVOKABLE void startVideoRecording(QString fileName);
    Q_INVOKABLE void stopVideoRecording();

    int recordedSeconds() const;
    bool photoPending() const { return !m_pendingPhotoFile.isEmpty(); }
    // How long a photo may take before it counts as failed.
    void setPhotoTimeout(int milliseconds) { m_photoTimeout.setInterval(milliseconds); }

signals:
    void recordedSecondsChanged();

public slots:
    void onVideoRecorderStateChanged();
    void onVideoRecorderErrorOccurred(Ryn::MultimediaTypes::RecordingError error);
    void onImageCaptured(QString fileName);
    void onVideoStreamerErrorOccurred(Ryn::MultimediaTypes::StreamingError error);

private:
    // A capture that will not be answered or failed: its reserved file goes.
    void dropPendingPhoto();
    void refuseFile(const QString &fileName);
    void finishRecording();
    void updateRecordedSeconds();
    // The running recording's folder went (a card pulled): the recording ends, and the user is told
    // once that the folder is not available.
    void checkRecordingFolder();
    void endRecordingForLostFolder();

    Ryn::Multimedia::CImageMetaData m_photoMetaData;
    // The photo being written: the streamer answers one capture at a time.
    QString m_pendingPhotoFile;
    QTimer m_photoTimeout;

    // The file of the recording this screen started, from start until the recorder has stopped.
    QString m_recordingFile;
    bool m_recordingRegistered = false;
    bool m_recordingFailed = false;
    // The last recording that was kept, until the next one starts: a failure the recorder reports
    // after it stopped still withdraws a file without video.
    QString m_keptRecordingFile;
    // Looks at the recording's folder while it records; a file still open is written on whatever
    // became of its folder, so the recorder alone may never notice.
    QTimer m_recordingFolderWatch;
    // The folder of the recording went: the recorder's errors that follow are its consequence.
    bool m_recordingFolderLost = false;

    // Recorded time: the closed running spans plus the one running now.
    qint64 m_recordedMilliseconds = 0;
    QElapsedTimer m_runningSpan;
    QTimer m_recordedSecondsTick;
    int m_lastRecordedSeconds = 0;
};

// True when the MP4 file holds recorded media: an "mdat" box with content. A file that was
// started but never got a frame has none (or is no MP4 at all).
bool mp4HoldsMediaData(const QString &filePath);
