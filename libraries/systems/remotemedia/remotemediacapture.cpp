/*
 * Joins the program to the camera's capture side: state is read from the data storage, requests go
 * to the current capture logic, and signals of both are passed on through the event loop. The
 * constructor connects the storage once, while bindCaptureLogic() has to run again after each
 * change of logic. The provider and the storage are held as plain pointers without ownership, so
 * both must outlive the calls made here.
 */
#include "remotemedia/remotemediacapture.h"

#include "frame/ilogicprovider.h"
#include "remotemedia/abstractremotemediacapturelogic.h"
#include "remotemedia/remotemediadatastorage.h"

namespace Ryn {
namespace Multimedia {

CRemoteMediaCapture::CRemoteMediaCapture(ILogicProvider *logics, CRemoteMediaDataStorage *dataStorage)
    : m_logics(logics)
    , m_storage(dataStorage)
{
    // Getters read the storage directly while these signals are queued, so a slot may already find
    // a value newer than the change that woke it.
    CRemoteMediaDataStorage *data = storage();
    connect(data, &CRemoteMediaDataStorage::captureModeChanged, this, &CRemoteMediaCapture::captureModeChanged,
            Qt::QueuedConnection);
    connect(data, &CRemoteMediaDataStorage::captureStateChanged, this, &CRemoteMediaCapture::captureStateChanged,
            Qt::QueuedConnection);
    connect(data, &CRemoteMediaDataStorage::videoRecordingTimeChanged, this,
            &CRemoteMediaCapture::videoRecordingTimeChanged, Qt::QueuedConnection);
    connect(data, &CRemoteMediaDataStorage::videoCaptureConfigChanged, this,
            &CRemoteMediaCapture::videoCaptureConfigChanged, Qt::QueuedConnection);
    // The provider must be able to hand out a capture logic by now. The signal emitted at the end
    // of this first binding finds no listener, since nobody can connect before the constructor is
    // done.
    bindCaptureLogic();
}

CRemoteMediaCapture::~CRemoteMediaCapture() = default;

CAbstractRemoteMediaCaptureLogic *CRemoteMediaCapture::logic() const
{
    // Looked up per call and not kept, so no pointer to a replaced logic stays behind.
    return m_logics->remoteMediaCaptureLogic();
}

void CRemoteMediaCapture::bindCaptureLogic()
{
    // Earlier logics keep their connections: a session's logic ends them when it is deleted,
    // and the default, bound again, is not connected twice.
    const auto type = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
    // One lookup serves all the connections below, which ties them to the same logic.
    CAbstractRemoteMediaCaptureLogic *capture = logic();
    connect(capture, &CAbstractRemoteMediaCaptureLogic::errorOccurred, this,
            &CRemoteMediaCapture::captureErrorOccurred, type);
    // Queued signals from one logic keep their order, so a recording's start is delivered ahead of
    // the name sent after it.
    connect(capture, &CAbstractRemoteMediaCaptureLogic::videoRecordingStarted, this,
            &CRemoteMediaCapture::videoRecordingStarted, type);
    connect(capture, &CAbstractRemoteMediaCaptureLogic::videoRecordingNamed, this,
            &CRemoteMediaCapture::videoRecordingNamed, type);
    connect(capture, &CAbstractRemoteMediaCaptureLogic::videoRecordingStopped, this,
            &CRemoteMediaCapture::videoRecordingStopped, type);
    connect(capture, &CAbstractRemoteMediaCaptureLogic::photoCaptured, this, &CRemoteMediaCapture::photoCaptured,
            type);
    connect(capture, &CAbstractRemoteMediaCaptureLogic::configChangeInProgressChanged, this,
            &CRemoteMediaCapture::configChangeInProgressChanged, type);
    // The answer of configChangeInProgress() may have changed with the logic.
    emit configChangeInProgressChanged();
}

RemoteMediaTypes::CaptureState CRemoteMediaCapture::captureState() const
{
    return storage()->captureState();
}

int CRemoteMediaCapture::videoRecordingTime() const
{
    return storage()->videoRecordingTime();
}

RemoteMediaTypes::CaptureMode CRemoteMediaCapture::captureMode() const
{
    return storage()->captureMode();
}

MultimediaTypes::VideoConfig CRemoteMediaCapture::videoCaptureConfig() const
{
    return storage()->videoCaptureConfig();
}

bool CRemoteMediaCapture::configChangeInProgress() const
{
    // Unlike the other getters this asks the logic, not the storage, which is why a new binding
    // has to announce a possible change.
    return logic()->configChangeInProgress();
}

void CRemoteMediaCapture::setVideoCaptureConfig(MultimediaTypes::VideoConfig config)
{
    logic()->setVideoCaptureConfig(config);
}

void CRemoteMediaCapture::startVideoRecording()
{
    // Nothing is returned: the outcome shows only in later signals or storage changes, and the
    // default logic produces neither.
    logic()->startVideoRecording();
}

void CRemoteMediaCapture::stopVideoRecording()
{
    logic()->stopVideoRecording();
}

void CRemoteMediaCapture::capturePhoto()
{
    logic()->capturePhoto();
}

} // namespace Multimedia
} // namespace Ryn
