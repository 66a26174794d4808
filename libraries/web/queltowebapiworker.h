#pragma once

#include "projectinfo.h"
#include "qzqueltoweb_global.h"
#include "queltowebapi.h"
#include "storageresponses.h"
#include "webresponses.h"
#include "webtypes.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace Quelto {
namespace Web {

class AbstractDownload;
class DynDataDownload;
class LoginRequestHandle;
class ProjectUpload;
class WebCommunicator;

// Does the cloud client's work on the library's worker thread: the login road, the project list, the
// media-link and upload-status queries, and the registry of running uploads and downloads by id. Every
// result leaves as one of its signals. The getters may be called from any thread; they read under the
// worker's lock, which also guards the communicator's login state.
class QZQUELTOWEB_EXPORT QueltoWebApiWorker : public QObject
{
    Q_OBJECT

public:
    explicit QueltoWebApiWorker(QObject *parent = nullptr);
    ~QueltoWebApiWorker() override;

    QString currentUser() const;
    QString currentUserFirstName() const;
    QString currentUserLastName() const;
    QString currentUserCompanyId() const;
    QueltoWebApi::UserRole currentUserRole() const;
    bool anyUploadActive() const;
    bool anyDownloadActive() const;
    bool isLoggingIn() const;
    bool isLoggedIn() const;

    // The role a login reply's text stands for (exact text; anything else is a guest).
    static QueltoWebApi::UserRole roleFromText(const QString &text);

    // Null until initialize() has run. For tests: the communicator's login material.
    const WebCommunicator *communicator() const { return m_communicator; }

    Q_INVOKABLE void initialize();
    Q_INVOKABLE void login(QString user, QString password);
    Q_INVOKABLE void cancelLogin();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void resetPassword(QString user);
    Q_INVOKABLE void loginWithToken(QString tokenCode);
    Q_INVOKABLE void queryRemoteProjects();
    Q_INVOKABLE void downloadProject(QString projectId, QString webProjectFolderName, QString downloadPath,
                                     int maxSimultaneousDownloads, uint downloadId);
    Q_INVOKABLE void downloadPeerscopeProjectData(QString projectId, QString outputFilePath, uint downloadId);
    Q_INVOKABLE void downloadPeerscopeSurveyData(QString projectId, QString outputFilePath, uint downloadId);
    Q_INVOKABLE void downloadPeerscopeManholeData(QString projectId, QString outputFilePath, uint downloadId);
    Q_INVOKABLE void downloadSingleProjectFile(QString outputFilePath, QString url, uint downloadId);
    Q_INVOKABLE void abortDownload(uint id);
    Q_INVOKABLE void pauseDownload(uint id);
    Q_INVOKABLE void resumeDownload(uint id);
    Q_INVOKABLE void uploadProject(QString projectId, QString projectName, QString projectPath,
                                   QDateTime projectCreationDate, Quelto::Web::ImportType importType,
                                   int maxSimultaneousUploads, uint uploadId, Quelto::Web::MediaNamesList manholesMedia);
    Q_INVOKABLE void abortUpload(uint id);
    Q_INVOKABLE void pauseUpload(uint id);
    Q_INVOKABLE void resumeUpload(uint id);
    // A requestId other than 0 names the request in mediaLinksReceived and downloadFailed; without
    // one the answer is singleFileDownloadLinkReceived or allProjectsMediaDownloadLinkReceived.
    Q_INVOKABLE void startSingleProjectFileDownload(QString projectId, QString fileName, uint requestId = 0);
    Q_INVOKABLE virtual void startAllProjectsMediaDownload(QString projectId);
    Q_INVOKABLE void requestAllMediaLinks(QString projectId, uint requestId);
    Q_INVOKABLE void queryUploadProjectStatus(QList<QString> projectId);

public Q_SLOTS:
    void handleCheck2StepsAuthenticationResponse(Quelto::Web::Check2StepAuthenticationResponse response);
    void handleLoginResponse(Quelto::Web::LoginResponse response);
    void handleFileUploadProgressChanged(uint uploadId, QString filePath, int progress);
    void handleTotalUploadProgressChanged(uint uploadId, int filesCompleted, int filesTotal, int progress,
                                          QStringList currentUploadFiles);
    void handleFileDownloadProgressChanged(uint downloadId, QString filePath, int progress);
    void handleTotalDownloadProgressChanged(uint downloadId, int filesCompleted, int filesTotal, int progress,
                                            QStringList currentUploadFiles);
    void handleUploadCompleted(uint uploadId);
    void handleDownloadCompleted(uint downloadId);
    void handleUploadError(uint uploadId, Quelto::Web::Error errorCode);
    void handleDownloadError(uint downloadId, Quelto::Web::Error errorCode);
    void handleUserProjectsResponse(Quelto::Web::UserProjectsResponse response, Quelto::Web::Error error);
    void handleSingleFileDownloadResponse(Quelto::Web::SingleProjectFileDownloadResponse response);
    void handleAllProjectsMediaDownloadResponse(Quelto::Web::SingleProjectFileDownloadResponse response);
    void handleUploadStatus(Quelto::Web::UploadProjectsStatusResponse response);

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
    void errorOccurred(Quelto::Web::Error error);
    void queryRemoteProjectsError(Quelto::Web::Error error);
    void singleFileDownloadLinkReceived(Quelto::Web::SingleMediaFileLinkData mediaDataLink);
    void allProjectsMediaDownloadLinkReceived(QList<Quelto::Web::SingleMediaFileLinkData> mediaDataLink);
    void loginExpired();
    void tokenAuthenticationNeeded();
    void passwordResetFinished(Quelto::Web::Error error);
    void downloadAborted(uint downloadId);
    // The failures of one download, or of one media-link request, named by its id; errorOccurred
    // carries each of them too.
    void downloadFailed(uint downloadId, Quelto::Web::Error error);
    void uploadFailed(uint uploadId, Quelto::Web::Error error);
    void mediaLinksReceived(uint requestId, QList<Quelto::Web::SingleMediaFileLinkData> mediaDataLinks);

private:
    void setLoggingIn(bool value);
    void setCurrentUser(const QString &user);
    void setAnyUploadActive(bool value);
    void setCurrentUserRole(const QString &text);
    void sendTokenRequest(const QString &tokenCode, bool withCode);
    void abandonPendingToken();
    // Ends a login under way (answered as cancelled when report is set) and forgets its password.
    void abandonLogin(bool report);
    void finishLogin(const QString &userName, QueltoWebApi::LoginResult result);
    bool loginAbandoned(quint64 attempt) const;
    void forgetPassword();
    void registerDownload(uint downloadId, AbstractDownload *download);
    void startDataDownload(DynDataDownload *download, uint downloadId, const QString &outputFilePath,
                           const QString &projectId);
    void dropDownload(uint downloadId);
    void dropUpload(uint uploadId, bool abort);
    void logUnknownId(const char *text, uint id, bool upload);
    // An id handed out before that names nothing any more: its transfer ended in the meantime.
    bool hasEnded(uint id, bool upload) const;
    void noteId(uint id, bool upload);
    void reportDownloadFailure(uint downloadId, Error error);
    void answerSingleLink(const SingleProjectFileDownloadResponse &response, const QString &fileName, uint requestId);
    void answerAllLinks(const SingleProjectFileDownloadResponse &response, uint requestId);
    template<typename Handle>
    void reportHandleErrors(Handle *handle, uint requestId);

    WebCommunicator *m_communicator = nullptr;
    QMap<uint, ProjectUpload *> m_uploads;
    QMap<uint, AbstractDownload *> m_downloads;
    QList<uint> m_activeUploadIds;
    QList<uint> m_activeDownloadIds;
    // The highest ids seen; ids are handed out in rising order.
    uint m_lastDownloadId = 0;
    uint m_lastUploadId = 0;
    mutable QMutex m_mutex;
    QPointer<LoginRequestHandle> m_pendingLoginHandle;
    QString m_loginUser;
    QString m_loginPassword;
    // A logout or cancel during the waits at the end of a login makes that login count as cancelled.
    quint64 m_loginAttempt = 0;
    bool m_awaitingTokenCode = false;
    QString m_currentUser;
    QString m_currentUserFirstName;
    QString m_currentUserLastName;
    QString m_currentUserCompanyId;
    QueltoWebApi::UserRole m_currentUserRole = QueltoWebApi::UserRole::Guest;
    bool m_anyUploadActive = false;
    bool m_anyDownloadActive = false;
    bool m_loggingIn = false;
};

} // namespace Web
} // namespace Quelto
