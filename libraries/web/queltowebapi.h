#pragma once

#include "projectinfo.h"
#include "qzqueltoweb_global.h"
#include "webtypes.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace Quelto {
namespace Web {

class QueltoWebApiPrivate;

// The cloud client's facade: log in, list the remote projects, ask for upload states and media links,
// and start, pause, resume and abort project uploads and downloads. Every call returns at once: it is
// handed to the library's worker thread, and its results come back as this object's signals in the
// thread that created it. Getters read the worker's state under its lock. Create it after
// QueltoWebLibrary::initialize; destroying it stops the worker thread and waits for it.
class QZQUELTOWEB_EXPORT QueltoWebApi : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentUser READ currentUser NOTIFY currentUserChanged)
    Q_PROPERTY(LoginStatus loginStatus READ loginStatus NOTIFY loginStatusChanged)
    Q_PROPERTY(bool anyUploadActive READ anyUploadActive NOTIFY anyUploadActiveChanged)
    Q_PROPERTY(bool anyDownloadActive READ anyDownloadActive NOTIFY anyDownloadActiveChanged)
    Q_PROPERTY(QString currentUserCompanyId READ currentUserCompanyId NOTIFY loginStatusChanged)
    Q_PROPERTY(QString currentUserFirstName READ currentUserFirstName NOTIFY loginStatusChanged)
    Q_PROPERTY(QString currentUserLastName READ currentUserLastName NOTIFY loginStatusChanged)
    Q_PROPERTY(UserRole currentUserRole READ currentUserRole NOTIFY loginStatusChanged)

public:
    enum class LoginResult {
        LoginResultSuccess = 0,
        LoginResultTimeOut = 1,
        LoginResultFalseCredentials = 2,
        LoginResultCancelled = 3,
    };
    Q_ENUM(LoginResult)

    enum class LoginStatus {
        LoginStatusLoggedIn = 0,
        LoginStatusLoggingIn = 1,
        LoginStatusLoggedOut = 2,
    };
    Q_ENUM(LoginStatus)

    enum class UploadError {
        UploadErrorNone = 0,
        UploadErrorInternal = 1,
        UploadErrorTimeOut = 2,
        UploadErrorFileAccess = 3,
        UploadErrorInvalidParameter = 4,
    };
    Q_ENUM(UploadError)

    enum class DownloadError {
        DownloadErrorNone = 0,
        DownloadErrorInternal = 1,
        DownloadErrorTimeOut = 2,
        DownloadErrorFileAccess = 3,
        DownloadErrorInvalidParameter = 4,
    };
    Q_ENUM(DownloadError)

    enum class UserRole {
        Guest = 0,
        RqOperator = 1,
        CompanyOperator = 2,
        SystemAdministrator = 3,
        CompanyAdministrator = 4,
        EndUser = 5,
    };
    Q_ENUM(UserRole)

    explicit QueltoWebApi(QObject *parent = nullptr);
    ~QueltoWebApi() override;

    // Called through the virtual table by the program. Transfer starts return an id, 0 when refused.
    Q_INVOKABLE virtual void login(const QString &user, const QString &password);
    Q_INVOKABLE virtual void cancelLogin();
    Q_INVOKABLE virtual void logout();
    Q_INVOKABLE virtual void resetPassword(const QString &user);
    Q_INVOKABLE virtual void queryRemoteProjects();
    Q_INVOKABLE virtual uint downloadProject(const QString &projectId, const QString &webProjectFolderName,
                                             const QString &downloadPath, int maxSimultaneousDownloads = 1);
    Q_INVOKABLE virtual void abortDownload(uint id);
    Q_INVOKABLE virtual void pauseDownload(uint id);
    Q_INVOKABLE virtual void resumeDownload(uint id);
    Q_INVOKABLE virtual uint uploadProject(const QString &projectId, const QString &projectName,
                                           const QString &projectPath, const QDateTime &projectCreationDate,
                                           int maxSimultaneousUploads = 1);
    Q_INVOKABLE virtual uint uploadZKProject(const QString &projectName, const QString &projectPath,
                                             const QDateTime &projectCreationDate);
    Q_INVOKABLE virtual uint uploadPeerscopeProject(const QUuid &projectId, const QString &projectName,
                                                    const QString &projectPath, const QDateTime &projectCreationDate,
                                                    Quelto::Web::MediaNamesList manholesMedia);
    Q_INVOKABLE virtual void abortUpload(uint id);
    Q_INVOKABLE virtual void pauseUpload(uint id);
    Q_INVOKABLE virtual void resumeUpload(uint id);
    Q_INVOKABLE virtual void queryUploadProjectStatus(const QList<QString> &projectId);
    Q_INVOKABLE virtual void startSingleProjectFileDownload(const QUuid &projectId, const QString &fileName);
    Q_INVOKABLE virtual void startAllProjectsMediaDownload(const QString &projectId);

    // The second step of a two-factor login, with the user name and password that login() was given.
    Q_INVOKABLE void loginWithToken(const QString &tokenCode);
    Q_INVOKABLE uint downloadPeerscopeProjectData(const QString &projectId, const QString &outputFilePath);
    Q_INVOKABLE uint downloadPeerscopeSurveyData(const QString &projectId, const QString &outputFilePath);
    Q_INVOKABLE uint downloadPeerscopeManholeData(const QString &projectId, const QString &outputFilePath);
    // Fetches an absolute https link (a media link of the service) into filePath.
    Q_INVOKABLE uint downloadSingleProjectFile(const QString &filePath, const QString &url);
    // The link of one media file, or of all of a project, as a request with an id (0 when refused)
    // from the downloads' counter: answered by mediaLinksReceived or downloadFailed with that id. A
    // single link is given only when its name is the one asked for.
    Q_INVOKABLE uint requestSingleMediaLink(const QUuid &projectId, const QString &fileName);
    Q_INVOKABLE uint requestAllMediaLinks(const QString &projectId);

    QString currentUser() const;
    QString currentUserFirstName() const;
    QString currentUserLastName() const;
    QString currentUserCompanyId() const;
    UserRole currentUserRole() const;
    LoginStatus loginStatus() const;
    bool anyUploadActive() const;
    bool anyDownloadActive() const;

Q_SIGNALS:
    // Progress values are percentages computed from bytes.
    void uploadFileProgressChanged(uint uploadId, const QString &fileName, int progress);
    void currentUploadFilesChanged(uint uploadId, const QStringList &currentUploadFiles);
    void uploadTotalProgressChanged(uint uploadId, int value);
    void filesToUploadTotalChanged(uint uploadId, int value);
    void completedUploadFilesChanged(uint uploadId, int value);
    // Never emitted; kept for the interface.
    void uploadActiveChanged(uint uploadId, bool bValue);
    void anyUploadActiveChanged(bool bValue);
    void uploadFinished(uint uploadId);
    // Never emitted: upload failures arrive through errorOccurred.
    void uploadErrorOccurred(uint uploadId, Quelto::Web::QueltoWebApi::UploadError errorCode);
    void downloadFileProgressChanged(uint downloadId, const QString &fileName, int progress);
    void currentDownloadFilesChanged(uint downloadId, const QStringList &currentDownloadFiles);
    void downloadTotalProgressChanged(uint downloadId, int value);
    void filesToDownloadTotalChanged(uint downloadId, int value);
    void completedDownloadFilesChanged(uint downloadId, int value);
    // Never emitted; kept for the interface.
    void downloadActiveChanged(uint downloadId, bool bValue);
    void anyDownloadActiveChanged(bool bValue);
    void downloadFinished(uint downloadId);
    // Never emitted: download failures arrive through errorOccurred.
    void downloadErrorOccurred(uint downloadId, Quelto::Web::QueltoWebApi::DownloadError errorCode);
    void currentUserChanged(const QString &user);
    void loginResult(const QString &userName, Quelto::Web::QueltoWebApi::LoginResult loginResult);
    void loginStatusChanged();
    void projectInfoReceived(const QList<Quelto::Web::ProjectInfo> &projectInfoList);
    void uploadStatusInfoReceived(const QList<Quelto::Web::UploadStatusInfo> &uploadsStatusInfoList);
    // A request or transfer failed, arguments were refused, or an id named no transfer. Carries no id:
    // downloadFailed and uploadFailed name the transfer.
    void errorOccurred(Quelto::Web::Error error);
    void queryRemoteProjectsError(Quelto::Web::Error error);
    void singleFileDownloadLinkReceived(const Quelto::Web::SingleMediaFileLinkData &mediaDataLink);
    void allProjectsMediaDownloadLinkReceived(const QList<Quelto::Web::SingleMediaFileLinkData> &mediaDataLink);
    // 600 seconds before the token expires; from then on the login no longer counts.
    void loginExpired();
    // The account needs a two-factor code: call loginWithToken.
    void tokenAuthenticationNeeded();
    // The answer to resetPassword: ErrorNone when the web host took the request.
    void passwordResetFinished(Quelto::Web::Error error);
    // The answer to abortDownload: from now on nothing of that download is written any more.
    void downloadAborted(uint downloadId);
    // The failure of one download or link request, or of one upload, by its id; each is reported
    // through errorOccurred as well. A pause, resume or abort that meets a transfer already ended is
    // no failure.
    void downloadFailed(uint downloadId, Quelto::Web::Error error);
    void uploadFailed(uint uploadId, Quelto::Web::Error error);
    void mediaLinksReceived(uint requestId, const QList<Quelto::Web::SingleMediaFileLinkData> &mediaDataLinks);

private:
    QueltoWebApiPrivate *d;
};

} // namespace Web
} // namespace Quelto
