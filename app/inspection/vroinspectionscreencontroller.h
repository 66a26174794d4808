#pragma once

#include "baseinspectionscreencontroller.h"
#include "multimedia/multimediatypes.h"

// Photos and videos of the systems whose live video the tablet records itself: a photo is a
// still of the live stream, a video an MP4 written from it.
class CVROInspectionScreenController : public CBaseInspectionScreenController
{
    Q_OBJECT

public:
    explicit CVROInspectionScreenController(QObject *parent = nullptr);

    Q_INVOKABLE void takePhoto(QString fileName);
    Q_INVOKABLE void startVideoRecording(QString fileName);
    Q_INVOKABLE void stopVideoRecording();

public slots:
    void onVideoRecorderStateChanged();
    void onVideoRecorderErrorOccurred(Ryn::MultimediaTypes::RecordingError error);
    void onImageCaptured(QString fileName);
    void onVideoStreamerErrorOccurred(Ryn::MultimediaTypes::StreamingError error);

private:
    Ryn::Multimedia::CImageMetaData m_photoMetaData;
    // The file of the recording being started; announced once it really runs.
    QString m_startingFileName;
    bool m_recordingAnnounced = false;
};
