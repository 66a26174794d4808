/*
 * Turns each request into camera commands, connects their finished signal to a slot here and hands
 * them to the runner; the slot gets its command back through sender() and publishes the outcome.
 * The list state in the data storage also serves as a lock: while it is Updating, listings,
 * deletions and downloads are turned away, so each path that sets it must end in Ready or Error.
 * Downloads don't use the runner: they come from a factory that has to be set first, and the
 * active download blocks deletions and further downloads until it finishes.
 */
#include "families/rillcam/xwremotemediastoragelogic.h"

#include "frame/istorageprovider.h"
#include "families/rillcam/vexacommands.h"
#include "families/rillcam/vexatables.h"
#include "families/rillcam/xwmediadownload.h"
#include "remotemedia/abstractmediadownload.h"
#include "remotemedia/remotemediadatastorage.h"

#include <QDir>
#include <QFileInfo>

namespace Ryn {
namespace Multimedia {

using namespace Communication;

CXWRemoteMediaStorageLogic::CXWRemoteMediaStorageLogic(IStorageProvider *library, IVexaCommandRunner *runner,
                                                       QObject *parent)
    : CAbstractRemoteMediaStorageLogic(parent)
    , m_library(library)
    , m_runner(runner)
{
}

CXWRemoteMediaStorageLogic::~CXWRemoteMediaStorageLogic() = default;

CRemoteMediaDataStorage *CXWRemoteMediaStorageLogic::dataStorage() const
{
    return m_library->remoteMediaDataStorage();
}

// Reads the list in two steps, first the number of files, then their details. A list that is still
// current is not read again and no state changes. The outdated flag is cleared only on success, so
// after an error the next call tries again.
void CXWRemoteMediaStorageLogic::requestFileList()
{
    CRemoteMediaDataStorage *storage = dataStorage();
    if (storage->fileListState() == RemoteMediaTypes::FileListStateUpdating || !m_fileListOutdated)
        return;
    storage->setFileListState(RemoteMediaTypes::FileListStateUpdating);
    // Emptied before the camera answers, so a listing that fails leaves no entries of the previous
    // one behind.
    storage->setRemoteFiles({});
    auto *command = new CGetCameraInfoCommand({VexaPropertyTotalFileNumber});
    connect(command, &CAbstractVexaCommand::finished, this, &CXWRemoteMediaStorageLogic::onFileCountCommandFinished);
    m_runner->runCommand(command);
}

void CXWRemoteMediaStorageLogic::onFileCountCommandFinished()
{
    auto *command = qobject_cast<CGetCameraInfoCommand *>(sender());
    if (!command)
        return;
    const QHash<int, QVariant> properties = command->properties();
    // An answer without the property is an error too: its missing value would read as 0 and pass
    // for an empty card.
    if (command->result() != CAbstractVexaCommand::Success || !properties.contains(VexaPropertyTotalFileNumber)) {
        dataStorage()->setFileListState(RemoteMediaTypes::FileListStateError);
        return;
    }
    const int count = properties.value(VexaPropertyTotalFileNumber).toInt();
    // An empty card is a valid result. The list was already emptied by requestFileList(), so only
    // the flag and the state are left to set.
    if (count < 1) {
        m_fileListOutdated = false;
        dataStorage()->setFileListState(RemoteMediaTypes::FileListStateReady);
        return;
    }
    // The whole card in one request.
    auto *list = new CGetFileInfoCommand(0, count);
    connect(list, &CAbstractVexaCommand::finished, this, &CXWRemoteMediaStorageLogic::onFileInfoCommandFinished);
    m_runner->runCommand(list);
}

void CXWRemoteMediaStorageLogic::onFileInfoCommandFinished()
{
    auto *command = qobject_cast<CGetFileInfoCommand *>(sender());
    if (!command)
        return;
    if (command->result() != CAbstractVexaCommand::Success) {
        dataStorage()->setFileListState(RemoteMediaTypes::FileListStateError);
        return;
    }
    m_fileListOutdated = false;
    // The files go in before the state changes, so whoever reacts to Ready finds the new list.
    dataStorage()->setRemoteFiles(command->fileInfos());
    dataStorage()->setFileListState(RemoteMediaTypes::FileListStateReady);
}

// Leaves the list state alone, so thumbnails can be requested during a listing or a deletion.
// Several may be under way at once; each result signal names its file.
void CXWRemoteMediaStorageLogic::requestFileThumbnail(const QString &fileUrl)
{
    auto *command = new CGetThumbnailCommand(fileUrl);
    connect(command, &CAbstractVexaCommand::finished, this, &CXWRemoteMediaStorageLogic::onThumbnailCommandFinished);
    m_runner->runCommand(command);
}

void CXWRemoteMediaStorageLogic::onThumbnailCommandFinished()
{
    auto *command = qobject_cast<CGetThumbnailCommand *>(sender());
    if (!command)
        return;
    if (command->result() == CAbstractVexaCommand::Success)
        emit thumbnailReady(command->filePath(), command->thumbnail());
    else
        emit thumbnailRequestFailed(command->filePath());
}

// True means that the deletions were handed over, not that they succeeded. Each file gets its own
// command, and the stored list changes only after the last one has finished.
bool CXWRemoteMediaStorageLogic::deleteFiles(const QStringList &fileUrls)
{
    CRemoteMediaDataStorage *storage = dataStorage();
    if (fileUrls.isEmpty() || storage->fileListState() == RemoteMediaTypes::FileListStateUpdating
        || storage->activeDownload())
        return false;
    storage->setFileListState(RemoteMediaTypes::FileListStateUpdating);
    m_workingList = storage->remoteFiles();
    // The full number is set before the first command leaves. Counted up inside the loop, a
    // command finishing at once would bring it from 1 to 0 and end the batch early.
    m_pendingDeletions = fileUrls.size();
    for (const QString &url : fileUrls) {
        auto *command = new CDeleteFileCommand(url);
        connect(command, &CAbstractVexaCommand::finished, this,
                &CXWRemoteMediaStorageLogic::onDeleteFileCommandFinished);
        m_runner->runCommand(command);
    }
    return true;
}

bool CXWRemoteMediaStorageLogic::canDeleteFile(const QString &fileUrl) const
{
    return isDeletableVexaFileUrl(fileUrl);
}

// Failed commands count down as well, otherwise the state would stay Updating. With three files of
// which one fails, the counter goes 3, 2, 1, 0, two entries are removed, the failed file stays
// listed and the state still becomes Ready.
void CXWRemoteMediaStorageLogic::onDeleteFileCommandFinished()
{
    auto *command = qobject_cast<CDeleteFileCommand *>(sender());
    if (!command)
        return;
    if (command->result() == CAbstractVexaCommand::Success) {
        for (int i = 0; i < m_workingList.size(); ++i) {
            if (m_workingList.at(i).fileUrl() == command->filePath()) {
                m_workingList.removeAt(i);
                break;
            }
        }
    }
    if (--m_pendingDeletions > 0)
        return;
    m_pendingDeletions = 0;
    dataStorage()->setRemoteFiles(m_workingList);
    m_workingList.clear();
    dataStorage()->setFileListState(RemoteMediaTypes::FileListStateReady);
}

// Comparing with the cleaned path rejects detours and doubled or trailing separators:
// "/a/../b.mp4" cleans to "/b.mp4", differs and is refused.
bool CXWRemoteMediaStorageLogic::isSafeDownloadTarget(const QString &target)
{
    const QFileInfo info(target);
    return info.isAbsolute() && QDir::cleanPath(target) == target && isSafeLocalFileName(info.fileName());
}

// All checks run before the factory is called, so a single bad target or file address refuses the
// whole batch and nothing is started.
std::shared_ptr<CAbstractMediaDownload> CXWRemoteMediaStorageLogic::downloadFiles(
    const QVector<CRemoteFileInfo> &files, const QVector<QString> &targets)
{
    CRemoteMediaDataStorage *storage = dataStorage();
    if (files.isEmpty() || storage->fileListState() == RemoteMediaTypes::FileListStateUpdating
        || storage->activeDownload() || targets.size() != files.size() || !m_downloadFactory)
        return {};
    for (const QString &target : targets) {
        if (!isSafeDownloadTarget(target))
            return {};
    }
    for (const CRemoteFileInfo &file : files) {
        if (!isAddressableVexaFileUrl(file.fileUrl()))
            return {};
    }
    PreparedDownload prepared = m_downloadFactory(files, targets);
    // The factory may decline as well, by returning no download.
    if (!prepared.download)
        return {};
    connect(prepared.download.get(), &CAbstractMediaDownload::finished, this,
            &CXWRemoteMediaStorageLogic::onDownloadFinished);
    // Connected and registered before the start: should the download finish while starting,
    // onDownloadFinished() already recognises it as the active one and clears it. The local copy
    // keeps it alive for the return.
    storage->setActiveDownload(prepared.download);
    if (prepared.start)
        prepared.start();
    return prepared.download;
}

void CXWRemoteMediaStorageLogic::onDownloadFinished()
{
    // Only the active download's end frees the way for the next one.
    if (sender() && dataStorage()->activeDownload().get() == sender())
        dataStorage()->setActiveDownload({});
}

// Only sets the flag; the stored list stays as it is until the next requestFileList().
void CXWRemoteMediaStorageLogic::markFileListOutdated()
{
    m_fileListOutdated = true;
}

CXWRemoteMediaStorageLogic::DownloadFactory CXWRemoteMediaStorageLogic::httpDownloadFactory()
{
    return [](const QVector<CRemoteFileInfo> &files, const QVector<QString> &targets) {
        auto download = std::make_shared<CXWMediaDownload>(files, targets);
        // The start function holds a plain pointer so that it doesn't prolong the download's life.
        // It may therefore be called only while someone holds the shared pointer, as
        // downloadFiles() does.
        CXWMediaDownload *running = download.get();
        return PreparedDownload{download, [running] { running->start(); }};
    };
}

void CXWRemoteMediaStorageLogic::setDownloadFactory(DownloadFactory factory)
{
    m_downloadFactory = std::move(factory);
}

} // namespace Multimedia
} // namespace Ryn
