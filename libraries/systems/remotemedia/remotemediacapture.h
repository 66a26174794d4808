#pragma once

#include "multimedia/multimediatypes.h"
#include "remotemedia/remotemediatypes.h"
#include "rynsystems_global.h"

#include <QObject>
#include <QString>

namespace Ryn {

class ILogicProvider;

namespace Multimedia {

class CAbstractRemoteMediaCaptureLogic;
class CRemoteMediaDataStorage;

// Records videos and takes photos on the camera of the connected system. State comes from
// the remote media data storage, requests go to the capture logic in charge; every signal
// arrives from the event loop.
class RYNSYSTEMS_EXPORT CRemoteMediaCapture : public QObject
{
    Q_OBJECT

public:
    // Every call asks the provider for the capture logic in charge at that moment.
    CRemoteMediaCapture(ILogicProvider *logics, CRemoteMediaDataStorage *dataStorage);
    ~CRemoteMediaCapture() override;

    RemoteMediaTypes::CaptureState captureState() const;
    int videoRecordingTime() const;
    RemoteMediaTypes::CaptureMode captureMode() const;
    MultimediaTypes::VideoConfig videoCaptureConfig() const;
    bool configChangeInProgress() const;

    void setVideoCaptureConfig(Ryn::MultimediaTypes::VideoConfig config);
    void startVideoRecording();
    void stopVideoRecording();
    void capturePhoto();

    // Connects the capture logic in charge now; the library calls it whenever it changes.
    void bindCaptureLogic();

signals:
    void captureStateChanged();
    void captureModeChanged();
    void videoRecordingTimeChanged();
    void videoCaptureConfigChanged();
    void captureErrorOccurred(Ryn::RemoteMediaTypes::CaptureError error);
    void configChangeInProgressChanged();
    void videoRecordingStarted(QString fileName);
    // The name of a recording that started without one (see CAbstractRemoteMediaCaptureLogic).
    void videoRecordingNamed(QString fileName);
    void videoRecordingStopped();
    void photoCaptured(QString fileName);

private:
    CAbstractRemoteMediaCaptureLogic *logic() const;
    CRemoteMediaDataStorage *storage() const { return m_storage; }

    ILogicProvider *m_logics;
    CRemoteMediaDataStorage *m_storage;
};

} // namespace Multimedia
} // namespace Ryn
