/*
 * Declares the layer between the public facade and the worker: methods that take the facade's
 * calls in its thread, and signals that bring the worker's answers back to it. The methods return
 * without waiting for the work, so a returned id means that a transfer was accepted, not that it
 * succeeded; the outcome follows in a signal. The signals bear the same names as the worker's,
 * which lets one macro list connect the whole set.
 */
#pragma once

#include "queltowebapi.h"

#include <QObject>

namespace Quelto {
namespace Shared {
// Declared and not included: the header needs pointers to the thread and the worker, not their
// definitions.
class WorkerThread;
}
namespace Web {

class QueltoWebApiWorker;

// The facade's private part, in the facade's thread: owns the worker thread and the worker on it,
// checks the arguments of transfer starts, hands out upload and download ids, posts each call to the
// worker, and re-emits the worker's signals in its own thread.
class QZQUELTOWEB_EXPORT QueltoWebApiPrivate : public QObject
{
    Q_OBJECT

public:
    // Returns after the worker has been initialized on its thread, or after the thread has failed
    // to start.
    QueltoWebApiPrivate();
    // Blocks the calling thread until the worker's thread has finished, which can include an
    // upload's wait for the web host.
    ~QueltoWebApiPrivate() override;

    // The project id of a ZK upload: the MD5 of the name's UTF-8 bytes written as hexadecimal text,
    // in the 8-4-4-4-12 form.
    static QString projectIdFromName(const QString &projectName);

    void login(const QString &user, const QString &password);
    // Answered by loginResult with the cancelled result if a login was under way.
    void cancelLogin();
    void logout();
    void resetPassword(const QString &user);
    // Uses the user and password that the worker kept from login(), so it belongs after
    // tokenAuthenticationNeeded.
    void loginWithToken(const QString &tokenCode);
    void queryRemoteProjects();
    uint downloadProject(const QString &projectId, const QString &webProjectFolderName, const QString &downloadPath,
                         int maxSimultaneousDownloads);
    uint downloadPeerscopeProjectData(const QString &projectId, const QString &outputFilePath);
    uint downloadPeerscopeSurveyData(const QString &projectId, const QString &outputFilePath);
    uint downloadPeerscopeManholeData(const QString &projectId, const QString &outputFilePath);
    uint downloadSingleProjectFile(const QString &filePath, const QString &url);
    // An unknown or ended id is still answered by downloadAborted, so a caller may wait for that
    // signal.
    void abortDownload(uint id);
    void pauseDownload(uint id);
    void resumeDownload(uint id);
    uint uploadProject(const QString &projectId, const QString &projectName, const QString &projectPath,
                       const QDateTime &projectCreationDate, int maxSimultaneousUploads);
    // Takes no project id; it is derived from the name through projectIdFromName.
    uint uploadZKProject(const QString &projectName, const QString &projectPath, const QDateTime &projectCreationDate);
    uint uploadPeerscopeProject(const QUuid &projectId, const QString &projectName, const QString &projectPath,
                                const QDateTime &projectCreationDate, const MediaNamesList &manholesMedia);
    // An upload that is found and aborted has no answering signal of its own, unlike a download.
    void abortUpload(uint id);
    void pauseUpload(uint id);
    void resumeUpload(uint id);
    void queryUploadProjectStatus(const QList<QString> &projectId);
    void startSingleProjectFileDownload(const QUuid &projectId, const QString &fileName);
    void startAllProjectsMediaDownload(const QString &projectId);
    uint requestSingleMediaLink(const QUuid &projectId, const QString &fileName);
    uint requestAllMediaLinks(const QString &projectId);

    // Meant for reads that the worker guards with its lock. Its other methods change state without
    // a lock and must run on its own thread, through post().
    QueltoWebApiWorker *worker() const { return m_worker; }

Q_SIGNALS:
    void uploadFileProgressChanged(uint uploadId, QString fileName, int progress);
    void currentUploadFilesChanged(uint uploadId, QStringList currentUploadFiles);
    void uploadTotalProgressChanged(uint uploadId, int value);
    void filesToUploadTotalChanged(uint uploadId, int value);
    void completedUploadFilesChanged(uint uploadId, int value);
    void uploadActiveChanged(uint uploadId, bool bValue);
    void anyUploadActiveChanged(bool bValue);
    void uploadFinished(uint uploadId);
    void downloadFileProgressChanged(uint downloadId, QString fileName, int progress);
    void currentDownloadFilesChanged(uint downloadId, QStringList currentDownloadFiles);
    void downloadTotalProgressChanged(uint downloadId, int value);
    void filesToDownloadTotalChanged(uint downloadId, int value);
    void completedDownloadFilesChanged(uint downloadId, int value);
    void downloadActiveChanged(uint downloadId, bool bValue);
    void anyDownloadActiveChanged(bool bValue);
    void downloadFinished(uint downloadId);
    void currentUserChanged(QString user);
    void loginResult(QString userName, Quelto::Web::QueltoWebApi::LoginResult loginResult);
    void loginStatusChanged();
    void projectInfoReceived(QList<Quelto::Web::ProjectInfo> projectInfoList);
    void uploadStatusInfoReceived(QList<Quelto::Web::UploadStatusInfo> uploadsStatusInfoList);
    // Arrives in two ways: relayed from the worker later on, or emitted straight from refuse()
    // before the refused call has returned. A slot must be ready for the second case.
    void errorOccurred(Quelto::Web::Error error);
    void queryRemoteProjectsError(Quelto::Web::Error error);
    void singleFileDownloadLinkReceived(Quelto::Web::SingleMediaFileLinkData mediaDataLink);
    void allProjectsMediaDownloadLinkReceived(QList<Quelto::Web::SingleMediaFileLinkData> mediaDataLink);
    void loginExpired();
    void tokenAuthenticationNeeded();
    void passwordResetFinished(Quelto::Web::Error error);
    // Follows the worker's abort, so files of that download may be touched again after it.
    void downloadAborted(uint downloadId);
    void downloadFailed(uint downloadId, Quelto::Web::Error error);
    void uploadFailed(uint uploadId, Quelto::Web::Error error);
    void mediaLinksReceived(uint requestId, QList<Quelto::Web::SingleMediaFileLinkData> mediaDataLinks);

private:
    // Defined in the source file, so it can be used there and nowhere else.
    template<typename Call>
    void post(Call &&call);
    // Returns 0, so that a start method can log, report and return in one statement.
    uint refuse(const char *header, const QList<QPair<const char *, QVariant>> &arguments);
    uint startUpload(const QString &projectId, const QString &projectName, const QString &projectPath,
                     const QDateTime &projectCreationDate, ImportType importType, int maxSimultaneousUploads,
                     const MediaNamesList &manholesMedia);
    // The member pointer fixes the parameter list: a worker method used here must take project id,
    // output path and download id in this order.
    uint startDataDownload(void (QueltoWebApiWorker::*call)(QString, QString, uint), const QString &projectId,
                           const QString &outputFilePath);

    // Owned, and deleted last in the destructor, after the worker is gone.
    Shared::WorkerThread *m_workerThread;
    // Owned without a parent. While the thread runs it is deleted there, not by a direct delete
    // from this side.
    QueltoWebApiWorker *m_worker;
    // Incremented before use, so the first id is 1. Link requests draw on it too: a link request
    // may get 1 and the download after it 2.
    uint m_downloadIdCounter = 0;
    // Counted apart from downloads, so upload 1 and download 1 can exist together; an id has a
    // meaning only with its kind.
    uint m_uploadIdCounter = 0;
    // Tells the destructor whether there is an event loop to stop or a worker to delete directly.
    bool m_workerRunning = false;
};

} // namespace Web
} // namespace Quelto
