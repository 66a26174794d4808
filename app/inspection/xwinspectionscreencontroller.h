#pragma once

#include "baseinspectionscreencontroller.h"
#include "remotemedia/remotemediatypes.h"

#include <QString>

// Photos and videos of the Rillcam systems, whose camera takes and records them on its own SD
// card: the tablet gives the commands and files the names the camera reports into the current
// survey. Besides, the texts of the camera's recording time and of the space left on its card,
// and the camera's warnings (too hot, each change of the card's state).
class CXWInspectionScreenController : public CBaseInspectionScreenController
{
    Q_OBJECT
    Q_PROPERTY(QString remainingSpace READ remainingSpace NOTIFY remainingSpaceChanged)
    Q_PROPERTY(QString currentRecordingTime READ currentRecordingTime NOTIFY currentRecordingTimeChanged)

public:
    explicit CXWInspectionScreenController(QObject *parent = nullptr);

    QString remainingSpace() const { return m_remainingSpace; }
    QString currentRecordingTime() const { return m_currentRecordingTime; }

    // The screen's Photo and Record buttons: when the work type files into projects, only with a
    // project and a survey open (otherwise the user is told what to choose first).
    Q_INVOKABLE void capturePhoto() override;
    Q_INVOKABLE void startRecording() override;

    Q_INVOKABLE void takePhoto();
    Q_INVOKABLE void startVideoRecording();
    Q_INVOKABLE void stopVideoRecording();

    // "REC hh:mm.ss" of a recording time in milliseconds; empty for 0.
    static QString recordingTimeText(int milliseconds);
    // "<prefix> 12.34 GB (1h 23min)", or "<prefix> -" without recording time left.
    static QString remainingSpaceText(const QString &prefix, qint64 bytes, int milliseconds);

signals:
    void currentRecordingTimeChanged();
    void remainingSpaceChanged();
    void temperatureWarningOccurred();
    void mediaStorageWarningOccurred(QString warningMessage);

public slots:
    void checkCameraTemperatureState();
    void checkMediaStorageState();
    void onConnectionStateChanged();
    void onPhotoCaptured(QString fileName);
    // A recording the camera did not name yet is announced, and filed once it is named.
    void onVideoRecordingStarted(QString fileName);
    void onCaptureErrorOccurred(Ryn::RemoteMediaTypes::CaptureError error);
    void updateCurrentRecordingTime();
    void updateRemainingSpace();

private:
    bool captureAllowed(MediaKind kind);

    QString m_remainingSpace;
    QString m_currentRecordingTime;
    // The state last looked at: a warning follows only a change.
    int m_lastMediaStorageState = Ryn::RemoteMediaTypes::MediaStorageNotAvailable;
    bool m_temperatureWarningGiven = false;
};
