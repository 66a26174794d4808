#include "projectdownload.h"

#include "downloadpaths.h"
#include "transferhandles.h"
#include "transferprogress.h"
#include "webcommunicator.h"
#include "weblog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace Quelto {
namespace Web {

ProjectDownload::ProjectDownload(WebCommunicator *communicator, uint downloadId, QObject *parent)
    : AbstractDownload(parent)
    , m_communicator(communicator)
    , m_downloadId(downloadId)
{
}

ProjectDownload::~ProjectDownload()
{
    // Interrupted files leave no partial file behind; files being synced finish on their own.
    stopRunningFiles();
    leaveCommittingFiles(QStringList());
}

bool ProjectDownload::setup(const QString &downloadPath, const QString &projectId, const QString &webProjectFolderName,
                            int maxSimultaneousDownloads)
{
    m_downloadPath = downloadPath;
    m_projectId = projectId;
    m_bucketName = webProjectFolderName;
    m_maxSimultaneousDownloads = qMax(1, maxSimultaneousDownloads);
    recordFoldersToMake(downloadPath);
    if (QDir().mkpath(downloadPath))
        return true;
    logWebError(QStringLiteral("Couldn't create download path: \"") + downloadPath + QStringLiteral("\"\nFor bucket: ")
             + webProjectFolderName);
    fail(ErrorDownloadPath);
    return false;
}

void ProjectDownload::start()
{
    auto *list = m_communicator->listFilesFromLocations(m_bucketName, QString(), QStringList());
    list->setParent(this);
    connect(list, &ListFilesFromLocationsRequestHandle::requestFinished, this, &ProjectDownload::gotListFileResults);
}

QString ProjectDownload::currentLocalPath(const QString &key) const
{
    const bool pictureCopy = key.contains(QLatin1String("picture/nod/web"), Qt::CaseInsensitive)
                             || key.contains(QLatin1String("picture/sec/web"), Qt::CaseInsensitive);
    return DownloadPaths::pathBelow(m_downloadPath, DownloadPaths::relativePathFromKey(key, pictureCopy));
}

void ProjectDownload::gotListFileResults(ListOfFilesFromLocationResponse response)
{
    if (QObject *list = sender())
        list->deleteLater();
    if (m_aborted)
        return;
    if (!response.isSuccess()) {
        // Without the listing nothing is known to be fetched: that is no finished download.
        logWebError(QStringLiteral("The bucket of project ") + m_projectId + QStringLiteral(" could not be listed."));
        fail(response.error());
        return;
    }
    m_listed = true;
    // A key without a "web" step goes first, so that a derived copy never takes the place of its original.
    QList<PendingFile> originals;
    QList<PendingFile> copies;
    for (const BucketObjectData &object : response.files()) {
        if (object.type != BucketObjectData::TypeFile)
            continue;
        if (object.size <= 0 || object.key.contains(QLatin1String("video/sec/web")))
            continue;
        const QString relative = DownloadPaths::relativePathFromKey(object.key, true);
        const QString target = DownloadPaths::pathBelow(m_downloadPath, relative);
        if (target.isEmpty()) {
            logWebError(QStringLiteral("A listed key does not name a file inside the download folder, left out: \"")
                     + object.key + QLatin1Char('"'));
            continue;
        }
        const QFileInfo current(currentLocalPath(object.key));
        if (current.isFile() && current.size() == object.size)
            continue;
        const PendingFile file{object.fileName, object.key, object.size, target};
        if (relative == DownloadPaths::relativePathFromKey(object.key, false))
            originals.append(file);
        else
            copies.append(file);
    }
    QSet<QString> targets;
    for (const PendingFile &file : qAsConst(originals) + copies) {
        if (targets.contains(file.target))
            continue;
        targets.insert(file.target);
        m_pending.append(file);
        m_totalBytes += file.size;
    }
    m_filesTotal = m_pending.size();
    downloadNext();
}

int ProjectDownload::committingFiles() const
{
    int count = 0;
    for (const RunningFile &running : m_runningDownloads)
        count += running.committing ? 1 : 0;
    return count;
}

void ProjectDownload::downloadNext()
{
    // A file being synced no longer takes a transfer's place: the next one comes meanwhile.
    while (!m_paused && !m_aborted && !m_failed
           && m_runningDownloads.size() - committingFiles() < m_maxSimultaneousDownloads
           && committingFiles() < MaxCommittingFiles) {
        if (m_pending.isEmpty()) {
            if (m_runningDownloads.isEmpty()) {
                updateTotalProgress();
                emit downloadCompleted(m_downloadId);
            }
            return;
        }
        if (!startFile(m_pending.takeFirst()))
            return;
    }
}

bool ProjectDownload::startFile(const PendingFile &pending)
{
    PendingFile file = pending;
    recordFoldersToMake(QFileInfo(file.target).absolutePath());
    file.existed = QFileInfo::exists(file.target) || QFileInfo(file.target).isSymLink();
    // The handle writes beside the target and replaces it only with a whole file.
    DownloadFileHandle *handle = m_communicator->downloadFile(m_bucketName, file.key, file.target, quint64(file.size));
    handle->setParent(this);
    connect(handle, &DownloadFileHandle::requestFinished, this, &ProjectDownload::fileDownloadFinished);
    connect(handle, &DownloadFileHandle::errorOccurred, this, &ProjectDownload::handleError);
    connect(handle, &DownloadFileHandle::downloadedBytesChanged, this, &ProjectDownload::updateBytes);
    connect(handle, &DownloadFileHandle::fileReceived, this, [this, handle] {
        const auto found = m_runningDownloads.find(handle->remoteFilePath());
        if (found == m_runningDownloads.end() || found->handle != handle)
            return;
        found->committing = true;
        downloadNext();
    });
    m_runningDownloads.insert(file.key, RunningFile{file, handle, 0});
    return true;
}

void ProjectDownload::fileDownloadFinished(DownloadFileResponse response)
{
    auto *handle = qobject_cast<DownloadFileHandle *>(sender());
    if (!handle)
        return;
    const auto found = m_runningDownloads.find(handle->remoteFilePath());
    if (found == m_runningDownloads.end() || found->handle != handle)
        return;
    const RunningFile running = found.value();
    m_runningDownloads.erase(found);
    m_reports.forgetFile(running.file.key);
    handle->deleteLater();
    // A failed file is never counted as done; the handle left the file that was there as it was.
    if (!response.isSuccess() || m_failedHandles.remove(handle)) {
        m_downloadedBytes -= running.bytes;
        fail(response.isSuccess() ? ErrorFileWrite : response.error());
        return;
    }
    if (!running.file.existed)
        m_createdFiles.append(running.file.target);
    ++m_filesCompleted;
    updateTotalProgress();
    downloadNext();
}

void ProjectDownload::handleError(Error errorCode)
{
    m_failedHandles.insert(sender());
    fail(errorCode);
}

void ProjectDownload::fail(Error error)
{
    if (m_failed || m_aborted)
        return;
    m_failed = true;
    emit errorOccurred(m_downloadId, error == ErrorNone ? ErrorServer : error);
}

void ProjectDownload::updateBytes(qlonglong downloadedBytes, qlonglong lastStepUploadedBytes, qlonglong totalFileBytes,
                                  QString downloadFile)
{
    const auto found = m_runningDownloads.find(downloadFile);
    if (found == m_runningDownloads.end() || found->handle != sender())
        return;
    found->bytes = downloadedBytes;
    m_downloadedBytes += lastStepUploadedBytes;
    const int percent = percentOf(downloadedBytes, totalFileBytes);
    if (m_reports.fileChanged(downloadFile, percent))
        emit fileDownloadProgressChanged(m_downloadId, downloadFile, percent);
    updateTotalProgress();
}

void ProjectDownload::updateTotalProgress()
{
    const int percent = percentOf(m_downloadedBytes, m_totalBytes);
    const QStringList current = m_runningDownloads.keys();
    if (m_reports.totalChanged(m_filesCompleted, m_filesTotal, percent, current))
        emit totalDownloadProgressChanged(m_downloadId, m_filesCompleted, m_filesTotal, percent, current);
}

void ProjectDownload::stopRunningFiles()
{
    // A file that came whole is being synced on a thread of its own: it is let into its place and
    // counted as any other when it is through, and nothing here waits for the disk.
    // Interrupted files go back to the front of the queue, in their order, and start over on resume.
    QList<PendingFile> interrupted;
    for (auto it = m_runningDownloads.begin(); it != m_runningDownloads.end();) {
        if (it->handle->isCommitting()) {
            ++it;
            continue;
        }
        // Its partial file goes with it.
        it->handle->abort();
        it->handle->deleteLater();
        m_reports.forgetFile(it->file.key);
        m_downloadedBytes -= it->bytes;
        interrupted.append(it->file);
        it = m_runningDownloads.erase(it);
    }
    m_pending = interrupted + m_pending;
}

// The handle outlives this download until its file is through (deleting it would wait for the sync).
// After an abort, a file it put in place that was not there before goes again, and with it the
// folders this download made, once they are empty.
void ProjectDownload::leaveToFinish(const RunningFile &running, const QStringList &foldersToRemove)
{
    DownloadFileHandle *handle = running.handle;
    disconnect(handle, nullptr, this, nullptr);
    handle->setParent(m_communicator);
    const QString target = running.file.target;
    const bool removeFile = m_aborted && !running.file.existed;
    connect(handle, &DownloadFileHandle::requestFinished, handle,
            [handle, target, removeFile, foldersToRemove](DownloadFileResponse response) {
                if (removeFile && response.isSuccess() && !QFile::remove(target))
                    logWebError(QStringLiteral("Couldn't remove a file of an aborted download: \"") + target
                                + QLatin1Char('"'));
                for (const QString &folder : foldersToRemove)
                    QDir().rmdir(folder);
                handle->deleteLater();
            });
}

void ProjectDownload::leaveCommittingFiles(const QStringList &foldersToRemove)
{
    for (const RunningFile &running : qAsConst(m_runningDownloads))
        leaveToFinish(running, foldersToRemove);
    m_runningDownloads.clear();
}

void ProjectDownload::pause()
{
    if (m_paused || m_aborted)
        return;
    m_paused = true;
    if (m_runningDownloads.isEmpty())
        return;
    stopRunningFiles();
    updateTotalProgress();
}

void ProjectDownload::resume()
{
    if (!m_paused || m_aborted)
        return;
    m_paused = false;
    if (m_listed)
        downloadNext();
}

void ProjectDownload::abort()
{
    if (m_aborted)
        return;
    m_paused = true;
    m_aborted = true;
    stopRunningFiles();
    m_pending.clear();
    bool removed = true;
    for (const QString &file : qAsConst(m_createdFiles))
        removed = QFile::remove(file) && removed;
    m_createdFiles.clear();
    // Deepest first; a folder that holds anything not made here stays.
    std::sort(m_createdFolders.begin(), m_createdFolders.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : qAsConst(m_createdFolders))
        QDir().rmdir(folder);
    // Files still being synced are taken away once they are through, their folders after them.
    leaveCommittingFiles(m_createdFolders);
    m_createdFolders.clear();
    if (!removed)
        logWebError(QStringLiteral("Error while trying to abort download. Couldn't remove downloaded files."));
}

void ProjectDownload::recordFoldersToMake(const QString &folder)
{
    QString missing = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo::exists(missing) && missing != QDir::rootPath()) {
        if (!m_createdFolders.contains(missing))
            m_createdFolders.append(missing);
        missing = QFileInfo(missing).absolutePath();
    }
}

} // namespace Web
} // namespace Quelto
