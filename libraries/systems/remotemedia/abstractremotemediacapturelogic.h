#pragma once

#include "multimedia/multimediatypes.h"
#include "remotemedia/remotemediatypes.h"
#include "rynsystems_global.h"

#include <QObject>
#include <QString>

namespace Ryn {
namespace Multimedia {

// Records videos and takes photos on the camera itself; provided by the connected
// system's session, else the do-nothing default stands in.
class RYNSYSTEMS_EXPORT CAbstractRemoteMediaCaptureLogic : public QObject
{
    Q_OBJECT

public:
    explicit CAbstractRemoteMediaCaptureLogic(QObject *parent = nullptr);
    ~CAbstractRemoteMediaCaptureLogic() override;

    // True while a video configuration change runs.
    virtual bool configChangeInProgress() = 0;
    virtual void setVideoCaptureConfig(Ryn::MultimediaTypes::VideoConfig config) = 0;
    virtual void startVideoRecording() = 0;
    virtual void stopVideoRecording() = 0;
    virtual void capturePhoto() = 0;

signals:
    void errorOccurred(Ryn::RemoteMediaTypes::CaptureError error);
    void configChangeInProgressChanged();
    // fileName is empty when the camera records but did not name the file yet;
    // videoRecordingNamed follows once it does.
    void videoRecordingStarted(QString fileName);
    void videoRecordingNamed(QString fileName);
    void videoRecordingStopped();
    void photoCaptured(QString fileName);
};

// Stands in while no session offers camera capture: asks nothing, does nothing.
class RYNSYSTEMS_EXPORT CDefaultRemoteMediaCaptureLogic : public CAbstractRemoteMediaCaptureLogic
{
    Q_OBJECT

public:
    explicit CDefaultRemoteMediaCaptureLogic(QObject *parent = nullptr);

    bool configChangeInProgress() override { return false; }
    void setVideoCaptureConfig(Ryn::MultimediaTypes::VideoConfig) override {}
    void startVideoRecording() override {}
    void stopVideoRecording() override {}
    void capturePhoto() override {}
};

} // namespace Multimedia
} // namespace Ryn
