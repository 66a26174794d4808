/*
 * Drives photo and video capture on a camera that keeps the files itself. Requests go out to the
 * remote capture object, and what comes back by signal is turned into survey records, display
 * texts and error messages. The two display texts are rebuilt whole on each update and announced
 * only when they differ from the stored ones. Storage and temperature warnings are held back by
 * remembered state, which the connection handler resets so that a new or restored connection can
 * warn again.
 */
#include "xwinspectionscreencontroller.h"

#include "communication/sessionmanager.h"
#include "format/valueformatting.h"
#include "frame/rynsystemslibrary.h"
#include "messages/errorcode.h"
#include "messages/messagetables.h"
#include "remotemedia/remotemediacapture.h"
#include "remotemedia/remotemediastorage.h"
#include "settings/settings.h"
#include "systemcontrol/systemreadouts.h"
#include "translator.h"

#include <QTimer>

#include <cmath>

using Ryn::CommunicationTypes;
using Ryn::CRynSystemsLibrary;
using Ryn::Communication::CSessionManager;
using Ryn::Multimedia::CRemoteMediaCapture;
using Ryn::Multimedia::CRemoteMediaStorage;
using Ryn::SystemControl::CSystemReadouts;
namespace RemoteMediaTypes = Ryn::RemoteMediaTypes;

namespace {

// Pads to at least two digits and cuts nothing: 5 gives "05", 120 gives "120".
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Looked up anew on each call, so a text rebuilt after a language change gets the new wording.
// Without a translator the English text is used.
QString spaceRemainingPrefix()
{
    const QString fallback = QStringLiteral("Space Remaining:");
    const Quelto::Translation::CTranslator *translator = messageTranslator();
    if (!translator)
        return fallback;
    return translator->txt(QStringLiteral("Halvorstead.Peerscope.App.XWInspectionScreenController"),
                           QStringLiteral("SpaceRemaining"), QStringLiteral("Space Remaining:"));
}

} // namespace

CXWInspectionScreenController::CXWInspectionScreenController(QObject *parent)
    : CBaseInspectionScreenController(parent)
{
    // A queued connection can carry this type only when it is registered, and the name must match
    // the qualified one in the signal's signature.
    qRegisterMetaType<Ryn::RemoteMediaTypes::CaptureError>("Ryn::RemoteMediaTypes::CaptureError");
    CRemoteMediaCapture *capture = CRynSystemsLibrary::remoteMediaCapture();
    CRemoteMediaStorage *storage = CRynSystemsLibrary::remoteMediaStorage();
    connect(capture, &CRemoteMediaCapture::videoRecordingTimeChanged, this,
            &CXWInspectionScreenController::updateCurrentRecordingTime);
    connect(capture, &CRemoteMediaCapture::videoRecordingStarted, this,
            &CXWInspectionScreenController::onVideoRecordingStarted);
    // A recording may start before its name is known; the name then arrives here and goes straight
    // to the handler that onVideoRecordingStarted uses for a name known at the start.
    connect(capture, &CRemoteMediaCapture::videoRecordingNamed, this,
            &CXWInspectionScreenController::handleVideoRecordingStarted);
    connect(capture, &CRemoteMediaCapture::videoRecordingStopped, this,
            &CXWInspectionScreenController::videoRecordingStopped);
    connect(capture, &CRemoteMediaCapture::photoCaptured, this, &CXWInspectionScreenController::onPhotoCaptured);
    // A photo or recording the camera did not make is said, not left silent.
    connect(capture, &CRemoteMediaCapture::captureErrorOccurred, this,
            &CXWInspectionScreenController::onCaptureErrorOccurred);
    connect(storage, &CRemoteMediaStorage::remainingVideoRecordingTimeChanged, this,
            &CXWInspectionScreenController::updateRemainingSpace);
    connect(storage, &CRemoteMediaStorage::storageStateChanged, this,
            &CXWInspectionScreenController::checkMediaStorageState);
    connect(CRynSystemsLibrary::systemReadouts(), &CSystemReadouts::cameraTemperatureStateChanged, this,
            &CXWInspectionScreenController::checkCameraTemperatureState);
    connect(CRynSystemsLibrary::sessionManager(), &CSessionManager::stateChanged, this,
            &CXWInspectionScreenController::onConnectionStateChanged);

    // The signals connected above report later changes only, so both texts are filled once from
    // the current values.
    updateCurrentRecordingTime();
    updateRemainingSpace();
    // Only the space text depends on the language, through its prefix and number format; the
    // recording time is the same in all of them.
    followLanguage(this, [this] { updateRemainingSpace(); });
    // The first checks run once the screen that creates this controller is complete.
    QTimer::singleShot(0, this, &CXWInspectionScreenController::checkCameraTemperatureState);
    QTimer::singleShot(0, this, &CXWInspectionScreenController::checkMediaStorageState);
}

bool CXWInspectionScreenController::captureAllowed(MediaKind kind)
{
    // The files stay on the camera; only the project modes file their names, into a survey.
    return !services().settings->projectMode() || projectAndSurveySelected(kind);
}

// The project and survey check sits here and in startRecording; takePhoto and startVideoRecording
// pass the request to the camera unchecked.
void CXWInspectionScreenController::capturePhoto()
{
    if (captureAllowed(MediaKind::Photo))
        takePhoto();
}

void CXWInspectionScreenController::startRecording()
{
    if (captureAllowed(MediaKind::Video))
        startVideoRecording();
}

void CXWInspectionScreenController::takePhoto()
{
    CRynSystemsLibrary::remoteMediaCapture()->capturePhoto();
}

void CXWInspectionScreenController::startVideoRecording()
{
    CRynSystemsLibrary::remoteMediaCapture()->startVideoRecording();
}

void CXWInspectionScreenController::stopVideoRecording()
{
    CRynSystemsLibrary::remoteMediaCapture()->stopVideoRecording();
}

// Runs when the camera reports the photo, so the metadata describes that moment and not the one of
// the request.
void CXWInspectionScreenController::onPhotoCaptured(QString fileName)
{
    // The metadata serves the photo's record in the survey; the file on the camera gets none.
    registerCapturedPhoto(fileName, makePhotoMetaData());
}

void CXWInspectionScreenController::onVideoRecordingStarted(QString fileName)
{
    // Without a name there is nothing to file yet, but listeners must still learn that the
    // recording runs.
    if (fileName.isEmpty()) {
        emit videoRecordingStarted(QString());
        return;
    }
    handleVideoRecordingStarted(fileName);
}

void CXWInspectionScreenController::onCaptureErrorOccurred(RemoteMediaTypes::CaptureError error)
{
    // An error that has no message text is not reported to the user.
    const QString message = cameraCaptureErrorMessage(error);
    if (!message.isEmpty())
        emit errorOccurred(message);
}

// Zero or less gives an empty text, while 1 to 499 ms already give "REC 00:00.00". For example,
// 3725400 ms round to 3725 s, which is 1 h, 2 min and 5 s: "REC 01:02.05". Widening to 64 bits
// before adding 500 keeps the largest int values from overflowing.
QString CXWInspectionScreenController::recordingTimeText(int milliseconds)
{
    if (milliseconds <= 0)
        return QString();
    // Whole seconds, halves up, before the split: 59.5 s show as a minute, never as 60 seconds.
    const qint64 total = (qint64(milliseconds) + 500) / 1000;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    return QStringLiteral("REC %1:").arg(twoDigits(hours)) + QStringLiteral("%1.").arg(twoDigits(minutes))
           + QStringLiteral("%1").arg(twoDigits(seconds));
}

// The time decides whether anything is shown: at zero or less a dash stands for both values,
// whatever the bytes say. Minutes are cut, not rounded, so the text never promises more time than
// is left: 5430000 ms are 1 h and 30.5 min and show as "(1h 30min)". A GB here is 1024 cubed
// bytes.
QString CXWInspectionScreenController::remainingSpaceText(const QString &prefix, qint64 bytes, int milliseconds)
{
    if (milliseconds <= 0)
        return prefix + QStringLiteral(" -");
    const double gigabytes = double(bytes) / 1024.0 / 1024.0 / 1024.0;
    const qint64 hours = milliseconds / 3600000;
    const qint64 minutes = (milliseconds % 3600000) / 60000;
    // In the language's form, as every other number on the screen.
    return prefix + QLatin1Char(' ') + formatNumber(gigabytes, 2) + QStringLiteral(" GB") + QStringLiteral(" (")
           + QString::number(hours) + QStringLiteral("h") + QLatin1Char(' ') + QString::number(minutes)
           + QStringLiteral("min") + QLatin1Char(')');
}

// Times that round to the same second give the same text, so the signal fires at most once per
// displayed second.
void CXWInspectionScreenController::updateCurrentRecordingTime()
{
    const QString text = recordingTimeText(CRynSystemsLibrary::remoteMediaCapture()->videoRecordingTime());
    if (text == m_currentRecordingTime)
        return;
    m_currentRecordingTime = text;
    emit currentRecordingTimeChanged();
}

void CXWInspectionScreenController::updateRemainingSpace()
{
    const CRemoteMediaStorage *storage = CRynSystemsLibrary::remoteMediaStorage();
    const QString text = remainingSpaceText(spaceRemainingPrefix(), storage->remainingSize(),
                                            storage->remainingVideoRecordingTime());
    if (text == m_remainingSpace)
        return;
    m_remainingSpace = text;
    emit remainingSpaceChanged();
}

void CXWInspectionScreenController::checkMediaStorageState()
{
    const int state = CRynSystemsLibrary::remoteMediaStorage()->storageState();
    if (state == m_lastMediaStorageState)
        return;
    // Remembered even when the state has no message, so a fault that clears and returns is warned
    // of again.
    m_lastMediaStorageState = state;
    const QString warning = mediaStorageStateMessage(state);
    if (!warning.isEmpty())
        emit mediaStorageWarningOccurred(warning);
}

// One warning per connection: cooling down does not rearm it, only onConnectionStateChanged does.
void CXWInspectionScreenController::checkCameraTemperatureState()
{
    if (CRynSystemsLibrary::systemReadouts()->cameraTemperatureState() != Ryn::SystemTypes::TemperatureStateTooHigh
        || m_temperatureWarningGiven)
        return;
    m_temperatureWarningGiven = true;
    emit temperatureWarningOccurred();
}

void CXWInspectionScreenController::onConnectionStateChanged()
{
    switch (CRynSystemsLibrary::sessionManager()->state()) {
    case CommunicationTypes::ConnectionReestablishing:
        // Whatever the card says once the camera is back is worth a warning.
        m_temperatureWarningGiven = false;
        // With this as the last state, a card that is ready stays silent, and any other state
        // counts as new, even one warned of before the break.
        m_lastMediaStorageState = RemoteMediaTypes::MediaStorageReady;
        break;
    case CommunicationTypes::ConnectionOffline:
    case CommunicationTypes::ConnectionShuttingDown:
        // A closed connection leaves the card "not available": that is no news about the card.
        m_temperatureWarningGiven = false;
        // The equality test in checkMediaStorageState then drops this state, while a different one
        // after the next connect is still looked at.
        m_lastMediaStorageState = RemoteMediaTypes::MediaStorageNotAvailable;
        break;
    // Other states leave the memory alone, so warnings already given are not repeated.
    default:
        break;
    }
}
