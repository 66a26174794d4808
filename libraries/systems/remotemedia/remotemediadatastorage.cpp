/*
 * Keeps the last known state of the camera's media and tells listeners when it changes. Most
 * setters go through assign(), which drops a value equal to the stored one; the file list and the
 * active download have rules of their own. Signals are emitted inside the setter, so a directly
 * connected slot runs before the setter returns. reset() uses the same setters, so that listeners
 * hear of going offline like of another change.
 */
#include "remotemedia/remotemediadatastorage.h"

#include "remotemedia/abstractmediadownload.h"

namespace Ryn {
namespace Multimedia {

namespace {

// T is deduced from both the member and the value, so the two must have exactly the same type. The
// signal comes as a member pointer, which lets one function serve the plain fields.
template <typename T, typename Signal>
void assign(CRemoteMediaDataStorage *storage, T &member, const T &value, Signal signal)
{
    // Starting from 0, setting 1000, 1000 and 2000 signals twice.
    if (member == value)
        return;
    // Stored before the signal, so that a slot calling the getter sees the new value.
    member = value;
    emit(storage->*signal)();
}

} // namespace

CRemoteMediaDataStorage::CRemoteMediaDataStorage(QObject *parent)
    : QObject(parent)
{
}

CRemoteMediaDataStorage::~CRemoteMediaDataStorage() = default;

void CRemoteMediaDataStorage::setRemoteFiles(const QVector<CRemoteFileInfo> &files)
{
    m_remoteFiles = files;
    // Sent even for an equal list, so a finished refresh is noticed when no file has changed.
    emit remoteFilesChanged();
}

void CRemoteMediaDataStorage::setActiveDownload(const std::shared_ptr<CAbstractMediaDownload> &download)
{
    if (m_activeDownload.get() == download.get())
        return;
    // Drops this storage's share of the previous download, which is destroyed here if nobody else
    // holds it.
    m_activeDownload = download;
    emit activeDownloadChanged();
}

void CRemoteMediaDataStorage::setAvailableSize(qint64 bytes)
{
    assign(this, m_availableSize, bytes, &CRemoteMediaDataStorage::availableSizeChanged);
}

void CRemoteMediaDataStorage::setAvailableVideoRecordingTime(int milliseconds)
{
    assign(this, m_availableVideoRecordingTime, milliseconds,
           &CRemoteMediaDataStorage::availableVideoRecordingTimeChanged);
}

void CRemoteMediaDataStorage::setVideoRecordingTime(int milliseconds)
{
    assign(this, m_videoRecordingTime, milliseconds, &CRemoteMediaDataStorage::videoRecordingTimeChanged);
}

void CRemoteMediaDataStorage::setMediaStorageState(RemoteMediaTypes::MediaStorageState state)
{
    assign(this, m_mediaStorageState, state, &CRemoteMediaDataStorage::mediaStorageStateChanged);
}

void CRemoteMediaDataStorage::setFileListState(RemoteMediaTypes::FileListState state)
{
    assign(this, m_fileListState, state, &CRemoteMediaDataStorage::fileListStateChanged);
}

void CRemoteMediaDataStorage::setCaptureState(RemoteMediaTypes::CaptureState state)
{
    assign(this, m_captureState, state, &CRemoteMediaDataStorage::captureStateChanged);
}

void CRemoteMediaDataStorage::setCaptureMode(RemoteMediaTypes::CaptureMode mode)
{
    assign(this, m_captureMode, mode, &CRemoteMediaDataStorage::captureModeChanged);
}

void CRemoteMediaDataStorage::setVideoCaptureConfig(MultimediaTypes::VideoConfig config)
{
    assign(this, m_videoCaptureConfig, config, &CRemoteMediaDataStorage::videoCaptureConfigChanged);
}

void CRemoteMediaDataStorage::setPhotoCaptureResolution(MultimediaTypes::PhotoResolution resolution)
{
    assign(this, m_photoCaptureResolution, resolution, &CRemoteMediaDataStorage::photoCaptureResolutionChanged);
}

// The values match the members' initial ones, so on a storage already in that state only
// remoteFilesChanged is emitted. Keep the two sets equal when adding a field.
void CRemoteMediaDataStorage::reset()
{
    // Each step signals by itself: a directly connected slot can see a half-reset state, with the
    // download gone but the capture state still old. Slots queued on the same thread run after the
    // last step.
    setActiveDownload({});
    setRemoteFiles({});
    setFileListState(RemoteMediaTypes::FileListStateReady);
    setMediaStorageState(RemoteMediaTypes::MediaStorageNotAvailable);
    setCaptureState(RemoteMediaTypes::CaptureStopped);
    setCaptureMode(RemoteMediaTypes::CaptureModeInvalid);
    setVideoCaptureConfig(MultimediaTypes::VideoConfigInvalid);
    setPhotoCaptureResolution(MultimediaTypes::PhotoResolutionUnknown);
    setVideoRecordingTime(0);
    setAvailableVideoRecordingTime(0);
    setAvailableSize(0);
}

} // namespace Multimedia
} // namespace Ryn
