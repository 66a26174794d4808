#pragma once

#include "abstractdownload.h"
#include "qzqueltoweb_global.h"
#include "storageresponses.h"
#include "transferhandles.h"
#include "transferprogress.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace Quelto {
namespace Web {

class WebCommunicator;

// Copies the content of a project's storage bucket into a local folder, a few files at a time. Files
// already there with the listed size, transcoded video copies and empty objects are left out. Each
// file is written under a temporary name and takes its own name only when complete, so a failed or
// interrupted file never looks like a good one. Keys become paths only inside the folder. An abort
// removes what this download wrote and the folders it made, nothing that was there before. A pause or
// an abort never waits for the disk: a file being synced then finishes on its own thread.
// Lives on the web worker thread.
class QZQUELTOWEB_EXPORT ProjectDownload : public AbstractDownload
{
    Q_OBJECT

public:
    // Suffix of a file while it is being fetched.
    static constexpr const char *PartialSuffix = DownloadFileHandle::PartialSuffix;

    ProjectDownload(WebCommunicator *communicator, uint downloadId, QObject *parent = nullptr);
    ~ProjectDownload() override;

    // Stores the values and creates the folder; false, after errorOccurred, when it cannot be made.
    bool setup(const QString &downloadPath, const QString &projectId, const QString &webProjectFolderName,
               int maxSimultaneousDownloads);
    void start() override;
    void abort() override;
    void resume() override;
    void pause() override;

public Q_SLOTS:
    void fileDownloadFinished(Quelto::Web::DownloadFileResponse response);
    void updateBytes(qlonglong downloadedBytes, qlonglong lastStepUploadedBytes, qlonglong totalFileBytes,
                     QString downloadFile);
    void handleError(Quelto::Web::Error errorCode);
    void gotListFileResults(Quelto::Web::ListOfFilesFromLocationResponse response);

private:
    struct PendingFile
    {
        QString fileName;
        QString key;
        qint64 size = 0;
        QString target;
        bool existed = false;
    };
    struct RunningFile
    {
        PendingFile file;
        DownloadFileHandle *handle = nullptr;
        qint64 bytes = 0;
        // Received whole; being synced and renamed.
        bool committing = false;
    };

    // Files being synced at most, beyond the transfers under way.
    static constexpr int MaxCommittingFiles = 8;
    int committingFiles() const;

    void downloadNext();
    bool startFile(const PendingFile &file);
    // Interrupts the transfers under way; files being synced stay in m_runningDownloads.
    void stopRunningFiles();
    void leaveToFinish(const RunningFile &running, const QStringList &foldersToRemove);
    // Hands every running file (all of them being synced) over to finish without this download.
    void leaveCommittingFiles(const QStringList &foldersToRemove);
    void updateTotalProgress();
    void recordFoldersToMake(const QString &folder);
    void fail(Error error);
    QString currentLocalPath(const QString &key) const;

    WebCommunicator *m_communicator;
    uint m_downloadId;
    QList<PendingFile> m_pending;
    QMap<QString, RunningFile> m_runningDownloads;
    QSet<QObject *> m_failedHandles;
    QString m_downloadPath;
    QString m_projectId;
    QString m_bucketName;
    qint64 m_totalBytes = 0;
    qint64 m_downloadedBytes = 0;
    int m_filesTotal = 0;
    int m_filesCompleted = 0;
    int m_maxSimultaneousDownloads = 1;
    bool m_paused = false;
    bool m_aborted = false;
    bool m_failed = false;
    bool m_listed = false;
    ProgressReports m_reports;
    // What this download made, to be taken away again on abort.
    QStringList m_createdFiles;
    QStringList m_createdFolders;
};

} // namespace Web
} // namespace Quelto
