/*
 * Connects QML to the systems library's facades for camera capture and card storage. The getters
 * ask the facade at each read, and the constructors chain the facade's signals to the signals of
 * the views, which makes QML bindings read again. Two storage values are worked out here instead
 * of being passed on: whether the card is ready and how many files it lists. The namespace object
 * creates both views from the library's facades and deletes them at the end.
 */
#include "remotemediaqmlfacades.h"

#include "frame/rynsystemslibrary.h"
#include "remotemedia/remotemediacapture.h"
#include "remotemedia/remotemediastorage.h"

using Ryn::MultimediaTypes;
using Ryn::Multimedia::CRemoteMediaCapture;
using Ryn::Multimedia::CRemoteMediaStorage;
namespace RemoteMediaTypes = Ryn::RemoteMediaTypes;

// The getters use the facade without a check, so it must not be null and has to live as long as
// QML can read this view.
CQmlRemoteMediaCapture::CQmlRemoteMediaCapture(CRemoteMediaCapture *facade)
    : m_facade(facade)
{
    // Signals are connected to signals, so an emission passes straight through; Qt drops the
    // connection when either object is destroyed.
    connect(facade, &CRemoteMediaCapture::captureStateChanged, this, &CQmlRemoteMediaCapture::captureStateChanged);
    connect(facade, &CRemoteMediaCapture::captureModeChanged, this, &CQmlRemoteMediaCapture::captureModeChanged);
    connect(facade, &CRemoteMediaCapture::videoRecordingTimeChanged, this,
            &CQmlRemoteMediaCapture::videoRecordingTimeChanged);
    connect(facade, &CRemoteMediaCapture::videoCaptureConfigChanged, this,
            &CQmlRemoteMediaCapture::videoCaptureConfigChanged);
    connect(facade, &CRemoteMediaCapture::configChangeInProgressChanged, this,
            &CQmlRemoteMediaCapture::configChangeInProgressChanged);
}

RemoteMediaTypes::CaptureState CQmlRemoteMediaCapture::captureState() const
{
    return m_facade->captureState();
}

RemoteMediaTypes::CaptureMode CQmlRemoteMediaCapture::captureMode() const
{
    return m_facade->captureMode();
}

RemoteMediaTypes::RecordingTime CQmlRemoteMediaCapture::videoRecordingTime() const
{
    return m_facade->videoRecordingTime();
}

MultimediaTypes::VideoConfig CQmlRemoteMediaCapture::videoCaptureConfig() const
{
    return m_facade->videoCaptureConfig();
}

void CQmlRemoteMediaCapture::setVideoCaptureConfig(MultimediaTypes::VideoConfig config)
{
    // Nothing is stored or signalled here; QML learns of a new configuration when the facade emits
    // videoCaptureConfigChanged.
    m_facade->setVideoCaptureConfig(config);
}

bool CQmlRemoteMediaCapture::configChangeInProgress() const
{
    return m_facade->configChangeInProgress();
}

CQmlRemoteMediaStorage::CQmlRemoteMediaStorage(CRemoteMediaStorage *facade)
    : m_facade(facade)
{
    // storageReady is derived from the state and uses the same signal, so this one connection
    // refreshes both properties.
    connect(facade, &CRemoteMediaStorage::storageStateChanged, this, &CQmlRemoteMediaStorage::storageStateChanged);
    connect(facade, &CRemoteMediaStorage::remainingSizeChanged, this, &CQmlRemoteMediaStorage::remainingSizeChanged);
    connect(facade, &CRemoteMediaStorage::remainingVideoRecordingTimeChanged, this,
            &CQmlRemoteMediaStorage::remainingVideoRecordingTimeChanged);
    connect(facade, &CRemoteMediaStorage::fileListStateChanged, this, &CQmlRemoteMediaStorage::fileListStateChanged);
    connect(facade, &CRemoteMediaStorage::fileListChanged, this, &CQmlRemoteMediaStorage::fileListChanged);
}

RemoteMediaTypes::MediaStorageState CQmlRemoteMediaStorage::storageState() const
{
    return m_facade->storageState();
}

RemoteMediaTypes::FileListState CQmlRemoteMediaStorage::fileListState() const
{
    return m_facade->fileListState();
}

RemoteMediaTypes::RecordingTime CQmlRemoteMediaStorage::remainingVideoRecordingTime() const
{
    return m_facade->remainingVideoRecordingTime();
}

qlonglong CQmlRemoteMediaStorage::remainingSize() const
{
    return m_facade->remainingSize();
}

bool CQmlRemoteMediaStorage::storageReady() const
{
    // Relies on the order of the enum: values below MediaStorageFull count as ready,
    // MediaStorageFull and those after it do not. The place a new state gets in the enum decides
    // its answer here.
    return m_facade->storageState() < RemoteMediaTypes::MediaStorageFull;
}

int CQmlRemoteMediaStorage::fileCount() const
{
    // Counted from the facade's list at each read; fileListChanged tells QML to read it again.
    return m_facade->fileList().size();
}

void CQmlRemoteMediaStorage::requestFileList()
{
    // Gives no result to the caller; QML follows the request through fileListState and fileCount.
    m_facade->requestFileList();
}

CRemoteMediaQmlNamespaceObject::CRemoteMediaQmlNamespaceObject()
    : m_capture(new CQmlRemoteMediaCapture(Ryn::CRynSystemsLibrary::remoteMediaCapture()))
    , m_storage(new CQmlRemoteMediaStorage(Ryn::CRynSystemsLibrary::remoteMediaStorage()))
{
}

CRemoteMediaQmlNamespaceObject::~CRemoteMediaQmlNamespaceObject()
{
    // The views were created without a QObject parent, so Qt does not delete them for us.
    delete m_capture;
    delete m_storage;
}

QObject *CRemoteMediaQmlNamespaceObject::capture() const
{
    return m_capture;
}

QObject *CRemoteMediaQmlNamespaceObject::storage() const
{
    return m_storage;
}
