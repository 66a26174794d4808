#include "vroinspectionscreencontroller.h"

#include "core/rynsystemslibrary.h"
#include "mediafacades/videorecorder.h"
#include "mediafacades/videostreamer.h"
#include "messages/messagetables.h"

using Ryn::CRynSystemsLibrary;
using Ryn::MultimediaTypes;
using Ryn::Multimedia::CVideoRecorder;
using Ryn::Multimedia::CVideoStreamer;

CVROInspectionScreenController::CVROInspectionScreenController(QObject *parent)
    : CBaseInspectionScreenController(parent)
{
    CVideoRecorder *recorder = CRynSystemsLibrary::videoRecorder();
    CVideoStreamer *streamer = CRynSystemsLibrary::videoStreamer();
    connect(recorder, &CVideoRecorder::stateChanged, this, &CVROInspectionScreenController::onVideoRecorderStateChanged);
    connect(recorder, &CVideoRecorder::errorOccurred, this,
            &CVROInspectionScreenController::onVideoRecorderErrorOccurred);
    connect(streamer, &CVideoStreamer::imageCaptured, this, &CVROInspectionScreenController::onImageCaptured);
    connect(streamer, &CVideoStreamer::errorOccurred, this,
            &CVROInspectionScreenController::onVideoStreamerErrorOccurred);
}

void CVROInspectionScreenController::takePhoto(QString fileName)
{
    m_photoMetaData = makePhotoMetaData();
    CRynSystemsLibrary::videoStreamer()->captureImage(fileName, m_photoMetaData);
}

void CVROInspectionScreenController::onImageCaptured(QString fileName)
{
    registerCapturedPhoto(fileName, m_photoMetaData);
}

void CVROInspectionScreenController::startVideoRecording(QString fileName)
{
    CVideoRecorder *recorder = CRynSystemsLibrary::videoRecorder();
    recorder->setFileName(fileName);
    recorder->start();
}

void CVROInspectionScreenController::stopVideoRecording()
{
    CRynSystemsLibrary::videoRecorder()->stop();
}

void CVROInspectionScreenController::onVideoRecorderStateChanged()
{
    CVideoRecorder *recorder = CRynSystemsLibrary::videoRecorder();
    switch (recorder->state()) {
    case MultimediaTypes::RecordingStarting:
        m_startingFileName = recorder->fileName();
        m_recordingAnnounced = false;
        break;
    case MultimediaTypes::RecordingRunning:
        // Registered only once the file is really being written: a start that fails before
        // that must not leave a video in the survey that does not exist.
        if (!m_startingFileName.isEmpty()) {
            m_recordingAnnounced = true;
            handleVideoRecordingStarted(m_startingFileName);
            m_startingFileName.clear();
        }
        break;
    case MultimediaTypes::RecordingStopped:
        m_startingFileName.clear();
        if (m_recordingAnnounced) {
            m_recordingAnnounced = false;
            emit videoRecordingStopped();
        }
        break;
    case MultimediaTypes::RecordingPaused:
    case MultimediaTypes::RecordingEnding:
        break;
    }
}

void CVROInspectionScreenController::onVideoRecorderErrorOccurred(Ryn::MultimediaTypes::RecordingError error)
{
    emit errorOccurred(recordingErrorMessage(error));
}

void CVROInspectionScreenController::onVideoStreamerErrorOccurred(Ryn::MultimediaTypes::StreamingError error)
{
    // Stream losses are shown by the screen's connection state; only captures are this screen's.
    if (error == MultimediaTypes::StreamingErrorImageCaptureFileAccess
        || error == MultimediaTypes::StreamingErrorImageCaptureInternal)
        emit errorOccurred(streamingErrorMessage(error));
}
