/*
 * Joins the program to the files on the camera: state getters read the data storage, while
 * requests go to whichever storage logic the provider names at that moment. Changes in the storage
 * and thumbnail answers from the logic are passed on as queued signals. The constructor connects
 * the storage once; bindStorageLogic() must run again after the logic changes, or thumbnail
 * answers of the new one are lost. Neither the provider nor the storage is owned, so both must
 * outlive the calls made here.
 */
#include "remotemedia/remotemediastorage.h"

#include "frame/ilogicprovider.h"
#include "remotemedia/abstractmediadownload.h"
#include "remotemedia/abstractremotemediastoragelogic.h"
#include "remotemedia/remotemediadatastorage.h"

namespace Ryn {
namespace Multimedia {

CRemoteMediaStorage::CRemoteMediaStorage(ILogicProvider *logics, CRemoteMediaDataStorage *dataStorage)
    : m_logics(logics)
    , m_storage(dataStorage)
{
    // Queued, so several changes made in one go on this thread are all stored before the first
    // signal arrives, and a slot reads the latest state rather than the one at the time of the
    // change.
    CRemoteMediaDataStorage *data = storage();
    connect(data, &CRemoteMediaDataStorage::mediaStorageStateChanged, this, &CRemoteMediaStorage::storageStateChanged,
            Qt::QueuedConnection);
    connect(data, &CRemoteMediaDataStorage::availableSizeChanged, this, &CRemoteMediaStorage::remainingSizeChanged,
            Qt::QueuedConnection);
    connect(data, &CRemoteMediaDataStorage::availableVideoRecordingTimeChanged, this,
            &CRemoteMediaStorage::remainingVideoRecordingTimeChanged, Qt::QueuedConnection);
    connect(data, &CRemoteMediaDataStorage::fileListStateChanged, this, &CRemoteMediaStorage::fileListStateChanged,
            Qt::QueuedConnection);
    connect(data, &CRemoteMediaDataStorage::remoteFilesChanged, this, &CRemoteMediaStorage::fileListChanged,
            Qt::QueuedConnection);
    connect(data, &CRemoteMediaDataStorage::activeDownloadChanged, this, &CRemoteMediaStorage::activeDownloadChanged,
            Qt::QueuedConnection);
    // Calls logic(), so the provider needs a storage logic ready during construction.
    bindStorageLogic();
}

CRemoteMediaStorage::~CRemoteMediaStorage() = default;

CAbstractRemoteMediaStorageLogic *CRemoteMediaStorage::logic() const
{
    return m_logics->remoteMediaStorageLogic();
}

// Only thumbnail answers are connected, as the rest of the signalled state comes from the storage.
// Nothing is disconnected: an earlier logic that still lives can deliver answers to requests it
// took.
void CRemoteMediaStorage::bindStorageLogic()
{
    // Unique: a default logic bound again is not connected twice.
    const auto type = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
    CAbstractRemoteMediaStorageLogic *files = logic();
    connect(files, &CAbstractRemoteMediaStorageLogic::thumbnailReady, this, &CRemoteMediaStorage::thumbnailReady,
            type);
    // The default logic emits this inside the request itself; queuing makes the failure arrive
    // after requestFileThumbnail() has returned, as with a real answer.
    connect(files, &CAbstractRemoteMediaStorageLogic::thumbnailRequestFailed, this,
            &CRemoteMediaStorage::thumbnailRequestFailed, type);
}

RemoteMediaTypes::MediaStorageState CRemoteMediaStorage::storageState() const
{
    return storage()->mediaStorageState();
}

int CRemoteMediaStorage::remainingVideoRecordingTime() const
{
    return storage()->availableVideoRecordingTime();
}

qint64 CRemoteMediaStorage::remainingSize() const
{
    return storage()->availableSize();
}

RemoteMediaTypes::FileListState CRemoteMediaStorage::fileListState() const
{
    return storage()->fileListState();
}

QVector<CRemoteFileInfo> CRemoteMediaStorage::fileList() const
{
    // A copy that shares its data until changed; it stays as it is when the storage receives a new
    // list.
    return storage()->remoteFiles();
}

std::shared_ptr<CAbstractMediaDownload> CRemoteMediaStorage::activeDownload() const
{
    // The returned pointer shares ownership, so the download stays alive for the caller after the
    // storage has let go of it.
    return storage()->activeDownload();
}

void CRemoteMediaStorage::requestFileList()
{
    logic()->requestFileList();
}

void CRemoteMediaStorage::requestFileThumbnail(const QString &fileUrl)
{
    logic()->requestFileThumbnail(fileUrl);
}

std::shared_ptr<CAbstractMediaDownload> CRemoteMediaStorage::downloadFiles(const QVector<CRemoteFileInfo> &files,
                                                                           const QVector<QString> &targets)
{
    // Both lists go on unchecked and unchanged; accepting or refusing them is up to the logic.
    return logic()->downloadFiles(files, targets);
}

bool CRemoteMediaStorage::deleteFiles(const QStringList &fileUrls)
{
    return logic()->deleteFiles(fileUrls);
}

bool CRemoteMediaStorage::canDeleteFile(const QString &fileUrl) const
{
    // True does not promise a deletion: the default logic inherits the answer true, yet its
    // deleteFiles() returns false.
    return logic()->canDeleteFile(fileUrl);
}

} // namespace Multimedia
} // namespace Ryn
