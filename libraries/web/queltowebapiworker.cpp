/*
 * Does the cloud client's work on its own thread: the login, the queries, and the registries of
 * running uploads and downloads. A login passes from the two-step check to the token request and
 * then to the signing credentials, and an attempt number lets late answers of an abandoned login
 * be told apart and ignored. Transfers are entered in a map by id before they start and taken out
 * when they complete, fail or are aborted. The other calls run on the worker thread and need
 * initialize() first; the getters may come from another thread, so the state they read is changed
 * under the mutex.
 */
#include "queltowebapiworker.h"

#include "dyndatadownload.h"
#include "projectdownload.h"
#include "projectupload.h"
#include "requesthandle.h"
#include "webcommunicator.h"
#include "weblog.h"

#include <QDir>
#include <QMutexLocker>

#include <algorithm>

namespace Quelto {
namespace Web {

namespace {

// Overwrites the characters before letting the text go, so no copy of a secret lingers in this buffer.
void wipe(QString &text)
{
    // A buffer shared with the caller is theirs to clear; only one of our own is overwritten.
    if (!text.isEmpty() && text.isDetached())
        std::fill(text.begin(), text.end(), QChar(0));
    // Also reached for a shared buffer, which is just let go. Filling that one would have been in
    // vain: the non-const begin() makes a private copy first, and the copy would be blanked while
    // the original stayed.
    text.clear();
}

// Transfers get their folder with a closing slash, so a file name can be appended directly:
// "/data/p1" becomes "/data/p1/", and "/data/p1/" stays. An empty path becomes "/", the root
// folder, so it has to be refused before this call.
QString folderPath(const QString &path)
{
    QString folder = QDir::fromNativeSeparators(path);
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    return folder;
}

} // namespace

QueltoWebApiWorker::QueltoWebApiWorker(QObject *parent)
    : QObject(parent)
{
}

QueltoWebApiWorker::~QueltoWebApiWorker()
{
    // The password is overwritten here because the string's own destructor would free it with the
    // characters still in place.
    forgetPassword();
    // The transfers use the communicator to their end.
    qDeleteAll(findChildren<ProjectUpload *>(QString(), Qt::FindDirectChildrenOnly));
    // Deleted explicitly, because QObject removes its children after this body has ended, when the
    // communicator would already be gone.
    qDeleteAll(findChildren<AbstractDownload *>(QString(), Qt::FindDirectChildrenOnly));
    delete m_communicator;
}

// ---- Getters, any thread

QString QueltoWebApiWorker::currentUser() const
{
    // The returned copy is made before the lock is released, so a change on the worker thread
    // cannot cut into it.
    QMutexLocker lock(&m_mutex);
    return m_currentUser;
}

QString QueltoWebApiWorker::currentUserFirstName() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentUserFirstName;
}

QString QueltoWebApiWorker::currentUserLastName() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentUserLastName;
}

QString QueltoWebApiWorker::currentUserCompanyId() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentUserCompanyId;
}

QueltoWebApi::UserRole QueltoWebApiWorker::currentUserRole() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentUserRole;
}

bool QueltoWebApiWorker::anyUploadActive() const
{
    QMutexLocker lock(&m_mutex);
    return m_anyUploadActive;
}

bool QueltoWebApiWorker::anyDownloadActive() const
{
    QMutexLocker lock(&m_mutex);
    return m_anyDownloadActive;
}

bool QueltoWebApiWorker::isLoggingIn() const
{
    QMutexLocker lock(&m_mutex);
    return m_loggingIn;
}

bool QueltoWebApiWorker::isLoggedIn() const
{
    // The communicator is null until initialize() has run. Setting and clearing the login take
    // this same lock, so the answer is not read halfway through a change.
    QMutexLocker lock(&m_mutex);
    return m_communicator && m_communicator->isLoggedIn();
}

// The comparison is exact, including case. An empty or unknown text falls through to Guest.
QueltoWebApi::UserRole QueltoWebApiWorker::roleFromText(const QString &text)
{
    if (text == QLatin1String("RQ_OPERATOR"))
        return QueltoWebApi::UserRole::RqOperator;
    if (text == QLatin1String("COMPANY_OPERATOR"))
        return QueltoWebApi::UserRole::CompanyOperator;
    if (text == QLatin1String("SYSTEM_ADMINISTRATOR"))
        return QueltoWebApi::UserRole::SystemAdministrator;
    if (text == QLatin1String("COMPANY_ADMINISTRATOR"))
        return QueltoWebApi::UserRole::CompanyAdministrator;
    if (text == QLatin1String("END_USER"))
        return QueltoWebApi::UserRole::EndUser;
    return QueltoWebApi::UserRole::Guest;
}

// ---- Setters, worker thread. The signal follows the unlock: a receiver may read the new value at once.

void QueltoWebApiWorker::setLoggingIn(bool value)
{
    {
        QMutexLocker lock(&m_mutex);
        // An unchanged value returns without a signal, so callers may set it repeatedly.
        if (m_loggingIn == value)
            return;
        m_loggingIn = value;
    }
    emit loginStatusChanged();
}

void QueltoWebApiWorker::setCurrentUser(const QString &user)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_currentUser == user)
            return;
        m_currentUser = user;
    }
    emit currentUserChanged(user);
}

void QueltoWebApiWorker::setAnyUploadActive(bool value)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_anyUploadActive == value)
            return;
        m_anyUploadActive = value;
    }
    emit anyUploadActiveChanged(value);
}

// Sends no signal of its own: the role, like the names and the company id, is announced by the
// loginStatusChanged that finishLogin causes when the logging-in flag drops.
void QueltoWebApiWorker::setCurrentUserRole(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_currentUserRole = roleFromText(text);
}

// ---- Login road

void QueltoWebApiWorker::initialize()
{
    // A second call must not replace the communicator, since transfers hold a pointer to it.
    if (m_communicator)
        return;
    // Created here and not in the constructor, which runs before the move: this way it belongs to
    // the worker thread.
    m_communicator = new WebCommunicator;
    connect(m_communicator, &WebCommunicator::errorOccurred, this, &QueltoWebApiWorker::errorOccurred);
    connect(m_communicator, &WebCommunicator::loginExpired, this, &QueltoWebApiWorker::loginExpired);
}

// Also leaves the wait for a two-factor code, as a code is of no use without the password.
void QueltoWebApiWorker::forgetPassword()
{
    wipe(m_loginPassword);
    m_awaitingTokenCode = false;
}

// Callers keep the attempt number from before a wait or a request. If a login, logout or cancel
// came in between, the number has moved on: an answer for attempt 4 is dropped once the counter
// stands at 5.
bool QueltoWebApiWorker::loginAbandoned(quint64 attempt) const
{
    return attempt != m_loginAttempt;
}

void QueltoWebApiWorker::login(QString user, QString password)
{
    // Ends an earlier login first, without reporting it. It must come before the next lines,
    // because it also wipes the stored password, and before the attempt number is read below,
    // because it raises that number.
    abandonLogin(false);
    m_loginUser = user;
    m_loginPassword = password;
    setLoggingIn(true);
    const quint64 attempt = m_loginAttempt;
    auto *handle = m_communicator->check2StepAuthentication(user);
    handle->setParent(this);
    connect(handle, &Check2StepAuthenticationRequestHandle::requestFinished, this,
            [this, handle, attempt](Check2StepAuthenticationResponse response) {
                handle->deleteLater();
                // The handle is released in either case; an outdated answer goes no further.
                if (!loginAbandoned(attempt))
                    handleCheck2StepsAuthenticationResponse(response);
            });
    connect(handle, &RequestHandle::errorOccurred, this, &QueltoWebApiWorker::errorOccurred);
}

void QueltoWebApiWorker::handleCheck2StepsAuthenticationResponse(Check2StepAuthenticationResponse response)
{
    if (response.isTwoStepEnabled()) {
        // The password stays for the token requests with the code.
        m_awaitingTokenCode = true;
        // While the user looks for the code no request is running, so the status is not "logging
        // in". A cancel in this state forgets the password but sends no loginResult.
        setLoggingIn(false);
        emit tokenAuthenticationNeeded();
        return;
    }
    // Also when the check failed: the token request tells.
    sendTokenRequest(QString(), false);
}

void QueltoWebApiWorker::loginWithToken(QString tokenCode)
{
    // Makes answers that belong to an earlier attempt stale. The stored password and the waiting
    // flag are left alone, because this request and a possible retry need them.
    ++m_loginAttempt;
    setLoggingIn(true);
    sendTokenRequest(tokenCode, true);
}

void QueltoWebApiWorker::sendTokenRequest(const QString &tokenCode, bool withCode)
{
    {
        // The old login is cleared under the lock because isLoggedIn() may be reading it from
        // another thread. From here until a new response is set, the client counts as logged out.
        QMutexLocker lock(&m_mutex);
        m_communicator->clearLogin();
    }
    // One token request at a time: a second code typed before the first was answered replaces it.
    if (m_pendingLoginHandle)
        abandonPendingToken();
    LoginRequestHandle *handle = withCode ? m_communicator->requestToken(m_loginUser, m_loginPassword, tokenCode)
                                          : m_communicator->requestToken(m_loginUser, m_loginPassword);
    handle->setParent(this);
    m_pendingLoginHandle = handle;
    // Read at the time of sending, so the handler compares against the attempt this request
    // belongs to.
    const quint64 attempt = m_loginAttempt;
    connect(handle, &LoginRequestHandle::requestFinished, this, [this, handle, attempt](LoginResponse response) {
        handle->deleteLater();
        if (!loginAbandoned(attempt))
            handleLoginResponse(response);
    });
    connect(handle, &RequestHandle::errorOccurred, this, &QueltoWebApiWorker::errorOccurred);
}

void QueltoWebApiWorker::abandonPendingToken()
{
    LoginRequestHandle *handle = m_pendingLoginHandle;
    m_pendingLoginHandle = nullptr;
    // Disconnected before the abort, so the aborted reply cannot come back as the result of a
    // login. cancelLogin() leaves the connection in place because it wants that answer.
    disconnect(handle, nullptr, this, nullptr);
    handle->abortReply();
    handle->deleteLater();
}

void QueltoWebApiWorker::handleLoginResponse(LoginResponse response)
{
    // Taken again here because the two calls to the web host below wait for their answers, and a
    // cancel or logout can run on this thread meanwhile.
    const quint64 attempt = m_loginAttempt;
    m_pendingLoginHandle = nullptr;
    QueltoWebApi::LoginResult result = response.loginResult();
    if (response.isValid()) {
        // Comes before the login is applied, so an attempt abandoned during this wait leaves no
        // login behind.
        m_communicator->synchronizeServerTime();
        // A logout or cancel during the wait has already answered this login.
        if (loginAbandoned(attempt))
            return;
        {
            QMutexLocker lock(&m_mutex);
            m_communicator->setLoginResponse(response);
        }
        // Called outside the lock, because it takes the lock itself and then emits.
        setCurrentUser(response.userName());
        {
            QMutexLocker lock(&m_mutex);
            m_currentUserCompanyId = response.userCompanyId();
        }
        {
            QMutexLocker lock(&m_mutex);
            m_currentUserFirstName = response.userFirstName();
        }
        {
            QMutexLocker lock(&m_mutex);
            m_currentUserLastName = response.userLastName();
        }
        setCurrentUserRole(response.userRoles());
        // Needs the login response set above. Until it has succeeded the login is not reported,
        // and on failure the login is taken back.
        const bool credentials = m_communicator->requestClientCredentials();
        if (loginAbandoned(attempt) || !credentials) {
            // No key of an abandoned or failed login stays applied.
            QMutexLocker lock(&m_mutex);
            m_communicator->clearLogin();
        }
        // The call that abandoned the attempt has reported its end, so going on to finishLogin
        // would answer a second time, or would end a newer login.
        if (loginAbandoned(attempt))
            return;
        if (!credentials) {
            // Without the signing credentials nothing can be uploaded or downloaded.
            logWebError(QStringLiteral("Login failed: the storage-service credentials could not be fetched."));
            setCurrentUser(QString());
            // Replaces the success from the token reply, so the caller is not told of a login that
            // can transfer nothing.
            result = QueltoWebApi::LoginResult::LoginResultTimeOut;
        }
    } else {
        setCurrentUser(QString());
    }
    // Common end of success and failure. For a refused password the result is passed on as the
    // response gave it.
    finishLogin(response.userName(), result);
}

void QueltoWebApiWorker::finishLogin(const QString &userName, QueltoWebApi::LoginResult result)
{
    // A wrong or late two-factor code may be typed again with the same password; otherwise it goes.
    const bool retryCode = m_awaitingTokenCode
                           && (result == QueltoWebApi::LoginResult::LoginResultFalseCredentials
                               || result == QueltoWebApi::LoginResult::LoginResultTimeOut);
    if (!retryCode)
        forgetPassword();
    // The status changes before the result is announced, so a receiver of loginResult finds the
    // login no longer in progress.
    setLoggingIn(false);
    emit loginResult(userName, result);
}

// Ends a login at whatever stage it is in. With report set, a login in progress is answered as
// cancelled; login() passes false because its own attempt takes over.
void QueltoWebApiWorker::abandonLogin(bool report)
{
    ++m_loginAttempt;
    if (m_pendingLoginHandle)
        abandonPendingToken();
    forgetPassword();
    // Nothing was in progress, so there is nobody to answer. The number has been raised and the
    // password wiped all the same.
    if (!isLoggingIn())
        return;
    setLoggingIn(false);
    if (report)
        emit loginResult(m_loginUser, QueltoWebApi::LoginResult::LoginResultCancelled);
}

void QueltoWebApiWorker::cancelLogin()
{
    if (m_pendingLoginHandle) {
        // The aborted token request answers as cancelled, through the usual road.
        LoginRequestHandle *handle = m_pendingLoginHandle;
        // Cleared before the abort, so an answer that arrives during abortReply() finds no pending
        // request. The attempt number stays, or the cancelled answer would be dropped as stale.
        m_pendingLoginHandle = nullptr;
        handle->abortReply();
        return;
    }
    // At the two-step check, or in the waits after the token reply, the login ends here.
    abandonLogin(true);
}

void QueltoWebApiWorker::logout()
{
    abandonLogin(true);
    {
        QMutexLocker lock(&m_mutex);
        m_communicator->clearLogin();
    }
    // Emitted here as well, because abandonLogin stays silent when no login was in progress, which
    // is the usual case for a user who is logged in.
    emit loginStatusChanged();
}

void QueltoWebApiWorker::resetPassword(QString user)
{
    ResetPasswordRequestHandle *handle = m_communicator->requestPasswordReset(user);
    connect(handle, &ResetPasswordRequestHandle::requestFinished, this,
            [this](ResetPasswordResponse response) { emit passwordResetFinished(response.error()); });
}

// ---- Queries

void QueltoWebApiWorker::queryRemoteProjects()
{
    UserProjectsRequestHandle *handle = nullptr;
    {
        // Covers only the building of the request; the lock is free again before the answer
        // arrives.
        QMutexLocker lock(&m_mutex);
        handle = m_communicator->requestUserProjects();
    }
    handle->setParent(this);
    connect(handle, &UserProjectsRequestHandle::requestFinished, this,
            [this, handle](UserProjectsResponse response, Error error) {
                handle->deleteLater();
                handleUserProjectsResponse(response, error);
            });
    connect(handle, &RequestHandle::errorOccurred, this, &QueltoWebApiWorker::errorOccurred);
}

void QueltoWebApiWorker::handleUserProjectsResponse(UserProjectsResponse response, Error error)
{
    // An error ends the query here, so a failed request is not mistaken for a user with an empty
    // project list.
    if (error != ErrorNone) {
        emit queryRemoteProjectsError(error);
        return;
    }
    QList<ProjectInfo> projects;
    for (const UserProjectData &project : response.projects())
        projects.append(ProjectInfo(project.projectName, project.projectId, project.projectFolderName,
                                    project.projectDate, project.diskUsage, true));
    emit projectInfoReceived(projects);
}

// Passes a handle's error on and, for a request with an id, adds downloadFailed. An id of 0 marks
// a request that was made without one, and there errorOccurred is the whole report.
template<typename Handle>
void QueltoWebApiWorker::reportHandleErrors(Handle *handle, uint requestId)
{
    connect(handle, &RequestHandle::errorOccurred, this, [this, requestId](Error error) {
        emit errorOccurred(error);
        if (requestId != 0)
            emit downloadFailed(requestId, error);
    });
}

void QueltoWebApiWorker::startSingleProjectFileDownload(QString projectId, QString fileName, uint requestId)
{
    // Marks the id as handed out, so that a later pause or abort of this link request counts as
    // ended and not as unknown. An id of 0 changes nothing.
    noteId(requestId, false);
    auto *handle = m_communicator->requestSingleMediaLink(projectId, fileName);
    handle->setParent(this);
    connect(handle, &SingleProjectFileDownloadRequestHandle::requestFinished, this,
            [this, handle, fileName, requestId](SingleProjectFileDownloadResponse response) {
                handle->deleteLater();
                answerSingleLink(response, fileName, requestId);
            });
    reportHandleErrors(handle, requestId);
}

void QueltoWebApiWorker::startAllProjectsMediaDownload(QString projectId)
{
    // The 0 makes the answer arrive as allProjectsMediaDownloadLinkReceived and not as
    // mediaLinksReceived.
    requestAllMediaLinks(projectId, 0);
}

void QueltoWebApiWorker::requestAllMediaLinks(QString projectId, uint requestId)
{
    noteId(requestId, false);
    auto *handle = m_communicator->requestAllMediaLinks(projectId);
    handle->setParent(this);
    connect(handle, &SingleProjectFileDownloadRequestHandle::requestFinished, this,
            [this, handle, requestId](SingleProjectFileDownloadResponse response) {
                handle->deleteLater();
                answerAllLinks(response, requestId);
            });
    reportHandleErrors(handle, requestId);
}

void QueltoWebApiWorker::handleSingleFileDownloadResponse(SingleProjectFileDownloadResponse response)
{
    const QList<SingleMediaFileLinkData> links = response.mediaFileLinks();
    // Asks for the name of the first link itself, so that link matches and is sent. With no links
    // the name is empty and the call ends in the error branch.
    answerSingleLink(response, links.isEmpty() ? QString() : links.first().name, 0);
}

void QueltoWebApiWorker::answerSingleLink(const SingleProjectFileDownloadResponse &response, const QString &fileName,
                                          uint requestId)
{
    // Only the link of the file asked for: another name would be written, or would replace, a file
    // of the project that nobody asked for.
    const QList<SingleMediaFileLinkData> links = response.mediaFileLinks();
    for (const SingleMediaFileLinkData &link : links) {
        // The comparison is exact, including case. If "b.jpg" is asked for and the reply holds
        // just "a.jpg", the loop ends without a match and the request fails.
        if (link.name != fileName)
            continue;
        if (requestId != 0)
            emit mediaLinksReceived(requestId, {link});
        else
            emit singleFileDownloadLinkReceived(link);
        return;
    }
    if (!links.isEmpty())
        logWebError(QStringLiteral("The media-link reply names no file \"") + fileName + QLatin1Char('"'));
    const Error error = response.error();
    // Without a usable link, "no error" would mislead, and a server error is also reported as an
    // empty link. Other errors keep their own code.
    const Error reported = error == ErrorNone || error == ErrorServer ? ErrorEmptyDownloadLink : error;
    emit errorOccurred(reported);
    if (requestId != 0)
        emit downloadFailed(requestId, reported);
}

void QueltoWebApiWorker::handleAllProjectsMediaDownloadResponse(SingleProjectFileDownloadResponse response)
{
    answerAllLinks(response, 0);
}

void QueltoWebApiWorker::answerAllLinks(const SingleProjectFileDownloadResponse &response, uint requestId)
{
    // A failed request is no project without media.
    if (!response.isSuccess()) {
        // Ensures that a failure carries an error code: a response that is unsuccessful but says
        // ErrorNone is reported as ErrorServer.
        const Error error = response.error() == ErrorNone ? ErrorServer : response.error();
        emit errorOccurred(error);
        if (requestId != 0)
            emit downloadFailed(requestId, error);
        return;
    }
    // An empty list is passed on as a valid answer, meaning that the project has no media.
    if (requestId != 0)
        emit mediaLinksReceived(requestId, response.mediaFileLinks());
    else
        emit allProjectsMediaDownloadLinkReceived(response.mediaFileLinks());
}

void QueltoWebApiWorker::queryUploadProjectStatus(QList<QString> projectId)
{
    auto *handle = m_communicator->requestUploadProjectsStatus(projectId);
    handle->setParent(this);
    connect(handle, &UploadProjectsStatusHandle::requestFinished, this,
            [this, handle](UploadProjectsStatusResponse response) {
                handle->deleteLater();
                handleUploadStatus(response);
            });
    connect(handle, &RequestHandle::errorOccurred, this, &QueltoWebApiWorker::errorOccurred);
}

void QueltoWebApiWorker::handleUploadStatus(UploadProjectsStatusResponse response)
{
    emit uploadStatusInfoReceived(response.uploadStatusInfos());
}

// ---- Downloads

void QueltoWebApiWorker::registerDownload(uint downloadId, AbstractDownload *download)
{
    {
        // The lock is for the flag, which a getter reads from another thread. The id list and the
        // map are used on the worker thread and need none.
        QMutexLocker lock(&m_mutex);
        m_anyDownloadActive = true;
    }
    m_activeDownloadIds.append(downloadId);
    noteId(downloadId, false);
    // A download already entered under this id is stopped and released first; otherwise the insert
    // would overwrite the last pointer to it here.
    if (AbstractDownload *previous = m_downloads.value(downloadId)) {
        previous->abort();
        previous->deleteLater();
    }
    m_downloads.insert(downloadId, download);
    connect(download, &AbstractDownload::totalDownloadProgressChanged, this,
            &QueltoWebApiWorker::handleTotalDownloadProgressChanged);
    connect(download, &AbstractDownload::fileDownloadProgressChanged, this,
            &QueltoWebApiWorker::handleFileDownloadProgressChanged);
    connect(download, &AbstractDownload::downloadCompleted, this, &QueltoWebApiWorker::handleDownloadCompleted);
    connect(download, &AbstractDownload::errorOccurred, this, &QueltoWebApiWorker::handleDownloadError);
}

void QueltoWebApiWorker::downloadProject(QString projectId, QString webProjectFolderName, QString downloadPath,
                                         int maxSimultaneousDownloads, uint downloadId)
{
    auto *download = new ProjectDownload(m_communicator, downloadId, this);
    // Registered first, so an error raised by setup() already finds its handler.
    registerDownload(downloadId, download);
    if (download->setup(folderPath(downloadPath), projectId, webProjectFolderName, maxSimultaneousDownloads))
        download->start();
}

// Shared by the data downloads. They bring their own class, and preparing, registering and
// starting are the same for them.
void QueltoWebApiWorker::startDataDownload(DynDataDownload *download, uint downloadId, const QString &outputFilePath,
                                           const QString &projectId)
{
    registerDownload(downloadId, download);
    if (download->prepare(outputFilePath, projectId))
        download->start();
    else
        download->deleteLater();
}

void QueltoWebApiWorker::downloadPeerscopeProjectData(QString projectId, QString outputFilePath, uint downloadId)
{
    startDataDownload(new PeerscopeProjectDataDownload(m_communicator, downloadId, this), downloadId, outputFilePath,
                      projectId);
}

void QueltoWebApiWorker::downloadPeerscopeSurveyData(QString projectId, QString outputFilePath, uint downloadId)
{
    startDataDownload(new PeerscopeSurveyDataDownload(m_communicator, downloadId, this), downloadId, outputFilePath,
                      projectId);
}

void QueltoWebApiWorker::downloadPeerscopeManholeData(QString projectId, QString outputFilePath, uint downloadId)
{
    startDataDownload(new PeerscopeManholeDataDownload(m_communicator, downloadId, this), downloadId, outputFilePath,
                      projectId);
}

void QueltoWebApiWorker::downloadSingleProjectFile(QString outputFilePath, QString url, uint downloadId)
{
    // The project id stays empty because the link already names the file; the link itself travels
    // inside the download object.
    startDataDownload(new PeerscopeProjectSingleFileDownload(url, m_communicator, downloadId, this), downloadId,
                      outputFilePath, QString());
}

// May run twice for one id: the second time take() gives null and removeAll finds nothing.
void QueltoWebApiWorker::dropDownload(uint downloadId)
{
    // Still connected: a data download reports its completion after its error.
    if (AbstractDownload *download = m_downloads.take(downloadId))
        download->deleteLater();
    m_activeDownloadIds.removeAll(downloadId);
    // With ids 3 and 4 running, dropping 3 leaves the flag set; dropping 4 clears it.
    if (m_activeDownloadIds.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        m_anyDownloadActive = false;
    }
}

// Keeps the highest id seen for the kind. qMax stops the mark from falling back if a lower id or a
// 0 arrives.
void QueltoWebApiWorker::noteId(uint id, bool upload)
{
    uint &last = upload ? m_lastUploadId : m_lastDownloadId;
    last = qMax(last, id);
}

// Meaningful after the map has been searched in vain. Ids are handed out in ascending order, so
// one at or below the mark that is not in the map has ended: with the mark at 5, id 3 has ended
// and id 9 is unknown. An id of 0 was never given to a transfer.
bool QueltoWebApiWorker::hasEnded(uint id, bool upload) const
{
    return id != 0 && id <= (upload ? m_lastUploadId : m_lastDownloadId);
}

// Reports through both roads, the general error and the failure by id, like a transfer that fails
// by itself.
void QueltoWebApiWorker::logUnknownId(const char *text, uint id, bool upload)
{
    logWebError(QLatin1String(text), {id});
    emit errorOccurred(ErrorInvalidParameter);
    if (upload)
        emit uploadFailed(id, ErrorInvalidParameter);
    else
        emit downloadFailed(id, ErrorInvalidParameter);
}

void QueltoWebApiWorker::abortDownload(uint id)
{
    AbstractDownload *download = m_downloads.value(id);
    if (!download) {
        // A transfer that ended while the abort was on its way needs none.
        if (!hasEnded(id, false))
            logUnknownId("Invalid id, project download not found.", id, false);
        // Nothing of it runs any more either way.
        emit downloadAborted(id);
        return;
    }
    // Writing is stopped before the answer goes out, because a caller may take downloadAborted as
    // leave to delete or reuse the files.
    download->abort();
    dropDownload(id);
    emit downloadAborted(id);
}

// A pause or resume that crossed the transfer's end on the way here is no error: there is nothing
// left to pause, and what follows the end is the caller's to start.
void QueltoWebApiWorker::pauseDownload(uint id)
{
    if (AbstractDownload *download = m_downloads.value(id))
        download->pause();
    else if (!hasEnded(id, false))
        logUnknownId("Cannot pause download. Invalid id, project download not found.", id, false);
}

void QueltoWebApiWorker::resumeDownload(uint id)
{
    if (AbstractDownload *download = m_downloads.value(id))
        download->resume();
    else if (!hasEnded(id, false))
        logUnknownId("Cannot resume download. Invalid id, project download not found.", id, false);
}

// After a failed data download the entry is already gone, yet downloadFinished is still emitted. A
// receiver must therefore expect it after downloadFailed for the same id.
void QueltoWebApiWorker::handleDownloadCompleted(uint downloadId)
{
    // No longer active before it is announced: who hears of the end sees it ended everywhere.
    dropDownload(downloadId);
    emit downloadFinished(downloadId);
}

void QueltoWebApiWorker::handleDownloadError(uint downloadId, Error errorCode)
{
    // The first error stops the download and takes it out of the registry. A further error for the
    // same id finds no entry and is reported without a second abort.
    if (AbstractDownload *download = m_downloads.value(downloadId)) {
        if (m_activeDownloadIds.contains(downloadId)) {
            download->abort();
            dropDownload(downloadId);
        }
    }
    reportDownloadFailure(downloadId, errorCode);
}

void QueltoWebApiWorker::reportDownloadFailure(uint downloadId, Error error)
{
    emit errorOccurred(error);
    emit downloadFailed(downloadId, error);
}

// ---- Uploads

void QueltoWebApiWorker::uploadProject(QString projectId, QString projectName, QString projectPath,
                                       QDateTime projectCreationDate, ImportType importType, int maxSimultaneousUploads,
                                       uint uploadId, MediaNamesList manholesMedia)
{
    // Emits anyUploadActiveChanged for the first running upload; a second one started beside it
    // changes nothing.
    setAnyUploadActive(true);
    m_activeUploadIds.append(uploadId);
    noteId(uploadId, true);
    auto *upload = new ProjectUpload(m_communicator, uploadId, this);
    // Entered and connected before the folder check, so a refused path can take the same way out
    // as a failure later on.
    m_uploads.insert(uploadId, upload);
    connect(upload, &ProjectUpload::totalUploadProgressChanged, this,
            &QueltoWebApiWorker::handleTotalUploadProgressChanged);
    connect(upload, &ProjectUpload::fileUploadProgressChanged, this, &QueltoWebApiWorker::handleFileUploadProgressChanged);
    connect(upload, &ProjectUpload::uploadCompleted, this, &QueltoWebApiWorker::handleUploadCompleted);
    connect(upload, &ProjectUpload::errorOccurred, this, &QueltoWebApiWorker::handleUploadError);
    // Refused before anything is sent or walked: an empty path would otherwise be the root folder.
    const Error pathError = ProjectUpload::checkProjectFolder(projectPath);
    if (pathError != ErrorNone) {
        // Drops and disposes of the upload just created, so it must not be used after this call.
        handleUploadError(uploadId, pathError);
        return;
    }
    // The path gets its closing slash here, after the check has seen it as the caller gave it.
    upload->setup(projectId, projectName, folderPath(projectPath), projectCreationDate, importType,
                  maxSimultaneousUploads, manholesMedia);
    upload->start();
}

void QueltoWebApiWorker::dropUpload(uint uploadId, bool abort)
{
    // Out of the registry before the abort, which waits for the web host while other calls may run.
    ProjectUpload *upload = m_uploads.take(uploadId);
    // Forgotten before the abort, so a pause or second abort that arrives during its wait finds an
    // ended id. The any-active signal, too, does not wait for the web host.
    m_activeUploadIds.removeAll(uploadId);
    if (m_activeUploadIds.isEmpty())
        setAnyUploadActive(false);
    if (!upload)
        return;
    // From here on the upload's signals no longer arrive. Otherwise an error or completion during
    // the abort would be reported for an upload already taken out.
    disconnect(upload, nullptr, this, nullptr);
    if (abort)
        upload->abort();
    // Leaves the object's end to the upload itself, in place of the deleteLater that downloads
    // get.
    upload->dispose();
}

void QueltoWebApiWorker::abortUpload(uint id)
{
    if (!m_uploads.contains(id)) {
        if (!hasEnded(id, true))
            logUnknownId("Cannot abort upload. Invalid id, project upload not found.", id, true);
        // An abort that comes after the end is silent, and a successful one has no signal of its
        // own either.
        return;
    }
    dropUpload(id, true);
}

void QueltoWebApiWorker::pauseUpload(uint id)
{
    if (ProjectUpload *upload = m_uploads.value(id))
        upload->pause();
    else if (!hasEnded(id, true))
        logUnknownId("Cannot pause upload. Invalid id, project upload not found.", id, true);
}

void QueltoWebApiWorker::resumeUpload(uint id)
{
    if (ProjectUpload *upload = m_uploads.value(id))
        upload->resume();
    else if (!hasEnded(id, true))
        logUnknownId("Cannot resume upload. Invalid id, project upload not found.", id, true);
}

void QueltoWebApiWorker::handleUploadCompleted(uint uploadId)
{
    // No longer active before it is announced: who hears of the end sees it ended everywhere.
    dropUpload(uploadId, false);
    emit uploadFinished(uploadId);
}

void QueltoWebApiWorker::handleUploadError(uint uploadId, Error errorCode)
{
    // Dropping comes before the two signals, so a receiver that starts the upload again finds the
    // old one gone. For an id that is no longer registered the error is still reported.
    if (m_uploads.contains(uploadId) && m_activeUploadIds.contains(uploadId))
        dropUpload(uploadId, true);
    emit errorOccurred(errorCode);
    emit uploadFailed(uploadId, errorCode);
}

// ---- Progress fan-out

void QueltoWebApiWorker::handleFileUploadProgressChanged(uint uploadId, QString filePath, int progress)
{
    emit uploadFileProgressChanged(uploadId, filePath, progress);
}

// Splits one report into four signals. They go out together, in this order, so the file counts
// follow the percentage they belong to.
void QueltoWebApiWorker::handleTotalUploadProgressChanged(uint uploadId, int filesCompleted, int filesTotal,
                                                          int progress, QStringList currentUploadFiles)
{
    emit uploadTotalProgressChanged(uploadId, progress);
    emit currentUploadFilesChanged(uploadId, currentUploadFiles);
    emit filesToUploadTotalChanged(uploadId, filesTotal);
    emit completedUploadFilesChanged(uploadId, filesCompleted);
}

void QueltoWebApiWorker::handleFileDownloadProgressChanged(uint downloadId, QString filePath, int progress)
{
    emit downloadFileProgressChanged(downloadId, filePath, progress);
}

// Does the same for downloads. The last parameter holds the files being downloaded at the moment.
void QueltoWebApiWorker::handleTotalDownloadProgressChanged(uint downloadId, int filesCompleted, int filesTotal,
                                                            int progress, QStringList currentUploadFiles)
{
    emit downloadTotalProgressChanged(downloadId, progress);
    emit currentDownloadFilesChanged(downloadId, currentUploadFiles);
    emit filesToDownloadTotalChanged(downloadId, filesTotal);
    emit completedDownloadFilesChanged(downloadId, filesCompleted);
}

} // namespace Web
} // namespace Quelto
