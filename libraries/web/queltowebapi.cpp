/*
 * Public face of the web library: requests go to the private part behind `d`, results come back as
 * signals, and questions about the present state are answered by the worker that `d` holds. The
 * constructor ties each signal of one shared list from the private part to the signal of the same
 * name here. Requests that return a number pass on the one the private part gave, unchanged. No
 * state is kept here besides `d`, so arguments are neither checked nor altered on the way through.
 */
#include "queltowebapi.h"

#include "queltowebapi_p.h"
#include "queltowebapisignals_p.h"
#include "queltowebapiworker.h"

namespace Quelto {
namespace Web {

namespace {

// Every signal reaches the caller through one more pass of its event loop, except the upload states,
// which the private part's relay already delivered in this thread.
Qt::ConnectionType relayType(const char *signal)
{
    // The signal is chosen by its text, so renaming it without changing this string compiles and
    // quietly makes it queued. For "uploadStatusInfoReceived" `qstrcmp` gives 0 and the connection
    // is automatic: a direct call when emitted in this object's thread, queued otherwise. Any
    // other name is queued even within one thread.
    return qstrcmp(signal, "uploadStatusInfoReceived") == 0 ? Qt::AutoConnection : Qt::QueuedConnection;
}

} // namespace

QueltoWebApi::QueltoWebApi(QObject *parent)
    : QObject(parent)
    , d(new QueltoWebApiPrivate)
{
// The macro carries its own semicolon, so the list expands to one `connect` statement per signal
// without separators. A name added to the list must exist as a signal in both classes with
// matching arguments, or this stops compiling.
#define QUELTO_WEB_RELAY(name) connect(d, &QueltoWebApiPrivate::name, this, &QueltoWebApi::name, relayType(#name));
    QUELTO_WEB_WORKER_SIGNALS(QUELTO_WEB_RELAY)
#undef QUELTO_WEB_RELAY
}

QueltoWebApi::~QueltoWebApi()
{
    // `d` was created without a parent, so nothing else here frees it. Its destruction also cuts
    // the relays set up in the constructor.
    delete d;
}

void QueltoWebApi::login(const QString &user, const QString &password)
{
    d->login(user, password);
}

void QueltoWebApi::cancelLogin()
{
    d->cancelLogin();
}

void QueltoWebApi::logout()
{
    d->logout();
}

void QueltoWebApi::resetPassword(const QString &user)
{
    d->resetPassword(user);
}

void QueltoWebApi::queryRemoteProjects()
{
    d->queryRemoteProjects();
}

uint QueltoWebApi::downloadProject(const QString &projectId, const QString &webProjectFolderName,
                                   const QString &downloadPath, int maxSimultaneousDownloads)
{
    return d->downloadProject(projectId, webProjectFolderName, downloadPath, maxSimultaneousDownloads);
}

void QueltoWebApi::abortDownload(uint id)
{
    d->abortDownload(id);
}

void QueltoWebApi::pauseDownload(uint id)
{
    d->pauseDownload(id);
}

void QueltoWebApi::resumeDownload(uint id)
{
    d->resumeDownload(id);
}

uint QueltoWebApi::uploadProject(const QString &projectId, const QString &projectName, const QString &projectPath,
                                 const QDateTime &projectCreationDate, int maxSimultaneousUploads)
{
    return d->uploadProject(projectId, projectName, projectPath, projectCreationDate, maxSimultaneousUploads);
}

uint QueltoWebApi::uploadZKProject(const QString &projectName, const QString &projectPath,
                                   const QDateTime &projectCreationDate)
{
    return d->uploadZKProject(projectName, projectPath, projectCreationDate);
}

// Unlike `uploadProject`, this takes no limit for simultaneous files; the choice is left to the
// layers below.
uint QueltoWebApi::uploadPeerscopeProject(const QUuid &projectId, const QString &projectName,
                                          const QString &projectPath, const QDateTime &projectCreationDate,
                                          MediaNamesList manholesMedia)
{
    return d->uploadPeerscopeProject(projectId, projectName, projectPath, projectCreationDate, manholesMedia);
}

void QueltoWebApi::abortUpload(uint id)
{
    d->abortUpload(id);
}

void QueltoWebApi::pauseUpload(uint id)
{
    d->pauseUpload(id);
}

void QueltoWebApi::resumeUpload(uint id)
{
    d->resumeUpload(id);
}

void QueltoWebApi::queryUploadProjectStatus(const QList<QString> &projectId)
{
    d->queryUploadProjectStatus(projectId);
}

void QueltoWebApi::startSingleProjectFileDownload(const QUuid &projectId, const QString &fileName)
{
    d->startSingleProjectFileDownload(projectId, fileName);
}

void QueltoWebApi::startAllProjectsMediaDownload(const QString &projectId)
{
    d->startAllProjectsMediaDownload(projectId);
}

void QueltoWebApi::loginWithToken(const QString &tokenCode)
{
    d->loginWithToken(tokenCode);
}

uint QueltoWebApi::downloadPeerscopeProjectData(const QString &projectId, const QString &outputFilePath)
{
    return d->downloadPeerscopeProjectData(projectId, outputFilePath);
}

uint QueltoWebApi::downloadPeerscopeSurveyData(const QString &projectId, const QString &outputFilePath)
{
    return d->downloadPeerscopeSurveyData(projectId, outputFilePath);
}

uint QueltoWebApi::downloadPeerscopeManholeData(const QString &projectId, const QString &outputFilePath)
{
    return d->downloadPeerscopeManholeData(projectId, outputFilePath);
}

// Both arguments are strings, so swapping them still compiles: the local path comes first, then
// the address.
uint QueltoWebApi::downloadSingleProjectFile(const QString &filePath, const QString &url)
{
    return d->downloadSingleProjectFile(filePath, url);
}

uint QueltoWebApi::requestSingleMediaLink(const QUuid &projectId, const QString &fileName)
{
    return d->requestSingleMediaLink(projectId, fileName);
}

uint QueltoWebApi::requestAllMediaLinks(const QString &projectId)
{
    return d->requestAllMediaLinks(projectId);
}

// Read straight from the worker during the call, not through the relayed signals, so the answer
// can be ahead of a signal still waiting in the event loop.
QString QueltoWebApi::currentUser() const
{
    return d->worker()->currentUser();
}

QString QueltoWebApi::currentUserFirstName() const
{
    return d->worker()->currentUserFirstName();
}

QString QueltoWebApi::currentUserLastName() const
{
    return d->worker()->currentUserLastName();
}

QString QueltoWebApi::currentUserCompanyId() const
{
    return d->worker()->currentUserCompanyId();
}

QueltoWebApi::UserRole QueltoWebApi::currentUserRole() const
{
    return d->worker()->currentUserRole();
}

QueltoWebApi::LoginStatus QueltoWebApi::loginStatus() const
{
    // Being logged in is tested first and wins over a login under way. With both answers false the
    // result is `LoginStatusLoggedOut`.
    if (d->worker()->isLoggedIn())
        return LoginStatus::LoginStatusLoggedIn;
    return d->worker()->isLoggingIn() ? LoginStatus::LoginStatusLoggingIn : LoginStatus::LoginStatusLoggedOut;
}

bool QueltoWebApi::anyUploadActive() const
{
    // Asked anew on each call, so the answer holds only for that moment.
    return d->worker()->anyUploadActive();
}

bool QueltoWebApi::anyDownloadActive() const
{
    return d->worker()->anyDownloadActive();
}

} // namespace Web
} // namespace Quelto
