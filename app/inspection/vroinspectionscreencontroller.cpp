#include "vroinspectionscreencontroller.h"

#include "files/filesystemhelpers.h"
#include "frame/rynsystemslibrary.h"
#include "logger.h"
#include "mediafacades/videorecorder.h"
#include "mediafacades/videostreamer.h"
#include "messages/messagetables.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

using Quelto::Logging::CLogger;
using Ryn::CRynSystemsLibrary;
using Ryn::MultimediaTypes;
using Ryn::Multimedia::CVideoRecorder;
using Ryn::Multimedia::CVideoStreamer;

namespace {

// The streamer answers a capture at once or after the image file is written; this is far beyond.
constexpr int PhotoTimeoutMs = 10000;
constexpr int RecordedTimeTickMs = 250;
// How often a running recording's folder is looked at.
constexpr int RecordingFolderCheckMs = 1000;

QString folderOf(const QString &filePath)
{
    return QFileInfo(filePath).absolutePath();
}

QString noLiveVideoMessage()
{
    return CBaseInspectionScreenController::msg(QStringLiteral("Halvorstead.Peerscope.App.InspectionScreen"),
                                                QStringLiteral("MsgNoLiveVideo"),
                                                QStringLiteral("No photo was taken because there is no live video."));
}

} // namespace

bool mp4HoldsMediaData(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 fileSize = file.size();
    qint64 offset = 0;
    // Top-level boxes: 32-bit size and type; size 1 means a 64-bit size follows, size 0 "to the end".
    while (offset + 8 <= fileSize) {
        if (!file.seek(offset))
            return false;
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return false;
        quint64 size = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4, 4);
        qint64 headerSize = 8;
        if (size == 1) {
            if (header.size() < 16)
                return false;
            size = qFromBigEndian<quint64>(header.constData() + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = quint64(fileSize - offset);
        }
        if (size < quint64(headerSize))
            return false;
        if (type == "mdat") {
            const qint64 available = fileSize - offset - headerSize;
            return qMin<quint64>(size - quint64(headerSize), quint64(qMax<qint64>(0, available))) > 0;
        }
        if (size > quint64(fileSize - offset))
            return false;
        offset += qint64(size);
    }
    return false;
}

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

    m_photoTimeout.setSingleShot(true);
    m_photoTimeout.setInterval(PhotoTimeoutMs);
    connect(&m_photoTimeout, &QTimer::timeout, this, [this] {
        CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("GullyvaneApplication"),
                            QStringLiteral("No answer to the photo %1"), {m_pendingPhotoFile});
        dropPendingPhoto();
        emit errorOccurred(streamingErrorMessage(MultimediaTypes::StreamingErrorImageCaptureInternal));
    });
    m_recordedSecondsTick.setInterval(RecordedTimeTickMs);
    connect(&m_recordedSecondsTick, &QTimer::timeout, this, &CVROInspectionScreenController::updateRecordedSeconds);
    m_recordingFolderWatch.setInterval(RecordingFolderCheckMs);
    connect(&m_recordingFolderWatch, &QTimer::timeout, this, &CVROInspectionScreenController::checkRecordingFolder);
}

void CVROInspectionScreenController::capturePhoto()
{
    // A second tap while the first photo is being written takes no second photo.
    if (photoPending())
        return;
    if (CRynSystemsLibrary::videoStreamer()->state() != MultimediaTypes::StreamingRunning) {
        emit captureNotPossible(noLiveVideoMessage(), false);
        return;
    }
    const QString fileName = reserveMediaFile(MediaKind::Photo);
    if (!fileName.isEmpty())
        takePhoto(fileName);
}

void CVROInspectionScreenController::takePhoto(QString fileName)
{
    CVideoStreamer *streamer = CRynSystemsLibrary::videoStreamer();
    // The streamer drops such a request without a word; the file reserved for it goes now.
    if (photoPending() || streamer->state() != MultimediaTypes::StreamingRunning) {
        if (!photoPending())
            emit captureNotPossible(noLiveVideoMessage(), false);
        refuseFile(fileName);
        return;
    }
    m_photoMetaData = makePhotoMetaData();
    m_pendingPhotoFile = fileName;
    m_photoTimeout.start();
    streamer->captureImage(fileName, m_photoMetaData);
}

void CVROInspectionScreenController::onImageCaptured(QString fileName)
{
    if (fileName == m_pendingPhotoFile) {
        m_pendingPhotoFile.clear();
        m_photoTimeout.stop();
    }
    registerCapturedPhoto(fileName, m_photoMetaData);
}

void CVROInspectionScreenController::dropPendingPhoto()
{
    m_photoTimeout.stop();
    if (m_pendingPhotoFile.isEmpty())
        return;
    QFile::remove(m_pendingPhotoFile);
    m_pendingPhotoFile.clear();
}

void CVROInspectionScreenController::refuseFile(const QString &fileName)
{
    // Only an empty file is a reservation; a file with content is someone's data.
    const QFileInfo info(fileName);
    if (fileName != m_pendingPhotoFile && fileName != m_recordingFile && info.isFile() && info.size() == 0)
        QFile::remove(fileName);
}

void CVROInspectionScreenController::startRecording()
{
    if (CRynSystemsLibrary::videoRecorder()->state() != MultimediaTypes::RecordingStopped
        || !m_recordingFile.isEmpty())
        return;
    const QString fileName = reserveMediaFile(MediaKind::Video);
    if (!fileName.isEmpty())
        startVideoRecording(fileName);
}

void CVROInspectionScreenController::startVideoRecording(QString fileName)
{
    CVideoRecorder *recorder = CRynSystemsLibrary::videoRecorder();
    if (recorder->state() != MultimediaTypes::RecordingStopped || !m_recordingFile.isEmpty()) {
        refuseFile(fileName);
        return;
    }
    m_recordingFile = fileName;
    m_keptRecordingFile.clear();
    m_recordingRegistered = false;
    m_recordingFailed = false;
    m_recordingFolderLost = false;
    // Only a folder that is there can go; a start into a folder that never was fails on its own.
    if (QFileInfo(folderOf(fileName)).isDir())
        m_recordingFolderWatch.start();
    else
        m_recordingFolderWatch.stop();
    m_recordedMilliseconds = 0;
    m_runningSpan.invalidate();
    updateRecordedSeconds();
    recorder->setFileName(fileName);
    recorder->start();
    // A start the recorder refused leaves it stopped without a word.
    if (recorder->state() == MultimediaTypes::RecordingStopped && m_recordingFile == fileName) {
        m_recordingFailed = true;
        finishRecording();
    }
}

void CVROInspectionScreenController::stopVideoRecording()
{
    CRynSystemsLibrary::videoRecorder()->stop();
}

int CVROInspectionScreenController::recordedSeconds() const
{
    const qint64 running = m_runningSpan.isValid() ? m_runningSpan.elapsed() : 0;
    return int((m_recordedMilliseconds + running) / 1000);
}

void CVROInspectionScreenController::updateRecordedSeconds()
{
    const int seconds = recordedSeconds();
    if (seconds == m_lastRecordedSeconds)
        return;
    m_lastRecordedSeconds = seconds;
    emit recordedSecondsChanged();
}

void CVROInspectionScreenController::onVideoRecorderStateChanged()
{
    CVideoRecorder *recorder = CRynSystemsLibrary::videoRecorder();
    const MultimediaTypes::RecordingState state = recorder->state();
    if (state == MultimediaTypes::RecordingRunning) {
        if (!m_runningSpan.isValid())
            m_runningSpan.start();
        m_recordedSecondsTick.start();
    } else if (m_runningSpan.isValid()) {
        // Paused, ending or stopped: the time recorded stands still.
        m_recordedMilliseconds += m_runningSpan.elapsed();
        m_runningSpan.invalidate();
        m_recordedSecondsTick.stop();
        updateRecordedSeconds();
    }

    switch (state) {
    case MultimediaTypes::RecordingStarting:
        if (m_recordingFile.isEmpty())
            m_recordingFile = recorder->fileName();
        break;
    case MultimediaTypes::RecordingRunning:
        // Registered only once the file is really being written: a start that fails before
        // that must not leave a video in the survey that does not exist.
        if (!m_recordingRegistered && !m_recordingFailed && !m_recordingFile.isEmpty()) {
            m_recordingRegistered = true;
            handleVideoRecordingStarted(m_recordingFile);
        }
        break;
    case MultimediaTypes::RecordingStopped:
        finishRecording();
        break;
    case MultimediaTypes::RecordingPaused:
    case MultimediaTypes::RecordingEnding:
        break;
    }
}

void CVROInspectionScreenController::finishRecording()
{
    m_recordingFolderWatch.stop();
    const QString fileName = m_recordingFile;
    const bool registered = m_recordingRegistered;
    const bool failed = m_recordingFailed;
    m_recordingFile.clear();
    m_recordingRegistered = false;
    m_recordingFailed = false;
    if (fileName.isEmpty())
        return;
    // Whatever was written stays where it went (on the card), and so does its record in the survey.
    if (m_recordingFolderLost)
        return;
    // A recording that failed, or ended before it ran, is kept only when it holds video.
    if ((failed || !registered) && !mp4HoldsMediaData(fileName)) {
        withdrawVideo(fileName);
        return;
    }
    m_keptRecordingFile = fileName;
    if (registered && !failed)
        emit videoRecordingStopped();
}

void CVROInspectionScreenController::checkRecordingFolder()
{
    if (m_recordingFile.isEmpty() || m_recordingFolderLost) {
        m_recordingFolderWatch.stop();
        return;
    }
    if (!QFileInfo(folderOf(m_recordingFile)).isDir())
        endRecordingForLostFolder();
}

void CVROInspectionScreenController::endRecordingForLostFolder()
{
    const QString folder = folderOf(m_recordingFile);
    CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("GullyvaneApplication"),
                        QStringLiteral("The folder %1 of the running recording is not available; the recording ends"),
                        {folder});
    m_recordingFolderLost = true;
    m_recordingFailed = true;
    m_recordingFolderWatch.stop();
    updateProjectAvailable();
    emit errorOccurred(folderUnavailableMessage(withTrailingSlash(folder)));
    if (CRynSystemsLibrary::videoRecorder()->state() != MultimediaTypes::RecordingStopped)
        CRynSystemsLibrary::videoRecorder()->stop();
    else
        finishRecording();
}

void CVROInspectionScreenController::onVideoRecorderErrorOccurred(Ryn::MultimediaTypes::RecordingError error)
{
    // Told already: the folder the recording went to is not available.
    if (m_recordingFolderLost)
        return;
    // A write that failed because the card went is told as that.
    if (!m_recordingFile.isEmpty() && !m_recordingFailed && m_recordingFolderWatch.isActive()
        && !QFileInfo(folderOf(m_recordingFile)).isDir()) {
        endRecordingForLostFolder();
        return;
    }
    if (!m_recordingFile.isEmpty()) {
        // One message per recording: a failure is often followed by "nothing recorded".
        if (m_recordingFailed)
            return;
        m_recordingFailed = true;
    } else if (!m_keptRecordingFile.isEmpty()
               && CRynSystemsLibrary::videoRecorder()->state() == MultimediaTypes::RecordingStopped) {
        const QString fileName = m_keptRecordingFile;
        m_keptRecordingFile.clear();
        if (!mp4HoldsMediaData(fileName))
            withdrawVideo(fileName);
    }
    emit errorOccurred(recordingErrorMessage(error));
}

void CVROInspectionScreenController::onVideoStreamerErrorOccurred(Ryn::MultimediaTypes::StreamingError error)
{
    // Stream losses are shown by the screen's connection state; only captures are this screen's.
    if (error != MultimediaTypes::StreamingErrorImageCaptureFileAccess
        && error != MultimediaTypes::StreamingErrorImageCaptureInternal
        && error != MultimediaTypes::StreamingErrorImageCaptureStorageFull)
        return;
    dropPendingPhoto();
    emit errorOccurred(streamingErrorMessage(error));
}
