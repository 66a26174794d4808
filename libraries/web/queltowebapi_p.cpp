/*
 * Turns the facade's calls into work for an object on another thread and brings the results back.
 * A call copies its arguments into a lambda and posts it, so it runs later on the worker thread,
 * in the order of posting. Calls that start a transfer, or ask for links under an id, take the
 * next number from one of two counters and return it before the work begins; refused arguments
 * give 0 instead. The constructor moves, connects and initializes the worker before a call can be
 * posted, and the destructor ends the thread before deleting it.
 */
#include "queltowebapi_p.h"

#include "queltowebapisignals_p.h"
#include "queltowebapiworker.h"
#include "weblog.h"
#include "workerthread.h"

#include <QCryptographicHash>
#include <QVariant>

namespace Quelto {
namespace Web {

namespace {

// Opens the log text that refuse() builds; the lines with the arguments follow it.
const char DownloadHeader[] = "Invalid parameter. Values passed in:\n";
const char UploadHeader[] = "Invalid parameter(s). Values passed in: \n";

// Plain text of 36 characters; QUuid's default form would add a brace at both ends.
QString withoutBraces(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

// The worker is created without a parent because moveToThread refuses an object that has one. Its
// end, like the thread's, is therefore the destructor's task.
QueltoWebApiPrivate::QueltoWebApiPrivate()
    : QObject(nullptr)
    , m_workerThread(new Shared::WorkerThread)
    , m_worker(new QueltoWebApiWorker)
{
    m_worker->moveToThread(m_workerThread);
// Makes one connection for each name in the list. The worker emits on its own thread while this
// object lives in another, so Qt queues the signal and it is re-emitted here in this object's
// thread. A name added to the list needs a signal with matching parameters in both classes.
#define QUELTO_WEB_RELAY(name) connect(m_worker, &QueltoWebApiWorker::name, this, &QueltoWebApiPrivate::name);
    QUELTO_WEB_WORKER_SIGNALS(QUELTO_WEB_RELAY)
#undef QUELTO_WEB_RELAY
    m_workerRunning = m_workerThread->blockingStart();
    if (!m_workerRunning) {
        // Nothing can run then; calls are posted to a thread that never takes them.
        logWebError(QStringLiteral("Failed to start WebApi worker thread."));
        // Going on to the blocking call below would hang, since a thread that is not running
        // cannot take the event the call waits for.
        return;
    }
    // Blocks until initialize() has run over there, so the communicator exists before the first
    // posted call and belongs to the worker's thread. The method is looked up by its name as text:
    // a rename would show at run time, not when compiling.
    QMetaObject::invokeMethod(m_worker, "initialize", Qt::BlockingQueuedConnection);
}

QueltoWebApiPrivate::~QueltoWebApiPrivate()
{
    if (m_workerRunning) {
        // The worker goes on its own thread once every event loop there has ended: a transfer that
        // waits for an answer (an abort for the web host's) gives up its wait and returns first,
        // rather than finding itself deleted under it.
        connect(m_workerThread, &QThread::finished, m_worker, &QObject::deleteLater, Qt::DirectConnection);
        m_workerThread->quit();
        // Returns once the thread has finished, which includes the deferred delete of the worker
        // connected above. Without the wait, the delete below could hit a QThread that is still
        // running, which Qt answers by ending the program.
        m_workerThread->wait();
    } else {
        // No event loop has run, so a deferred delete would not be carried out; the worker is
        // deleted directly.
        delete m_worker;
    }
    delete m_workerThread;
}

// Runs the lambda in the worker's thread. From another thread Qt queues it, so the caller goes on
// at once; from the worker's own thread it would run directly. Lambdas must capture copies, since
// the caller's references are gone by the time they run.
template<typename Call>
void QueltoWebApiPrivate::post(Call &&call)
{
    QMetaObject::invokeMethod(m_worker, std::forward<Call>(call), Qt::AutoConnection);
}

// The hash is taken over hexadecimal text, not over the name itself: for "AB" the bytes 41 42
// become the text "4142", and that is hashed. Equal names give equal ids, so a second upload under
// the same name carries the same project id.
QString QueltoWebApiPrivate::projectIdFromName(const QString &projectName)
{
    QString id = QString::fromLatin1(
        QCryptographicHash::hash(projectName.toUtf8().toHex(), QCryptographicHash::Md5).toHex());
    // The positions count the hyphens already inserted, so they must go in ascending order: after
    // the one at 8 the next group fills 9 to 12, and the second hyphen lands at 13. The 32 digits
    // grow to 36 characters.
    for (int position : {8, 13, 18, 23})
        id.insert(position, QLatin1Char('-'));
    return id;
}

// Logs the arguments and reports the error while the caller is still inside its call, without
// going through the worker. The 0 it returns can be told from a real id because the counters are
// incremented before use and so begin at 1.
uint QueltoWebApiPrivate::refuse(const char *header, const QList<QPair<const char *, QVariant>> &arguments)
{
    QString message = QLatin1String(header);
    // Both values go into one arg() call, so a "%2" inside an argument's text stays as it is;
    // chained calls would replace it.
    for (const auto &argument : arguments)
        message += QStringLiteral("%1: %2\n").arg(QLatin1String(argument.first), argument.second.toString());
    logWebError(message);
    emit errorOccurred(ErrorInvalidParameter);
    return 0;
}

void QueltoWebApiPrivate::login(const QString &user, const QString &password)
{
    post([worker = m_worker, user, password] { worker->login(user, password); });
}

void QueltoWebApiPrivate::cancelLogin()
{
    post([worker = m_worker] { worker->cancelLogin(); });
}

void QueltoWebApiPrivate::logout()
{
    post([worker = m_worker] { worker->logout(); });
}

void QueltoWebApiPrivate::resetPassword(const QString &user)
{
    post([worker = m_worker, user] { worker->resetPassword(user); });
}

void QueltoWebApiPrivate::loginWithToken(const QString &tokenCode)
{
    post([worker = m_worker, tokenCode] { worker->loginWithToken(tokenCode); });
}

void QueltoWebApiPrivate::queryRemoteProjects()
{
    post([worker = m_worker] { worker->queryRemoteProjects(); });
}

uint QueltoWebApiPrivate::downloadProject(const QString &projectId, const QString &webProjectFolderName,
                                          const QString &downloadPath, int maxSimultaneousDownloads)
{
    // The check comes before the counter is touched: a call with maxSimultaneousDownloads 0
    // returns 0 and uses up no id.
    if (projectId.isEmpty() || webProjectFolderName.isEmpty() || downloadPath.isEmpty() || maxSimultaneousDownloads < 1)
        return refuse(DownloadHeader, {{"projectId", projectId},
                                       {"webProjectFolderName", webProjectFolderName},
                                       {"downloadPath", downloadPath},
                                       {"maxSimultaneousDownloads", maxSimultaneousDownloads}});
    // The id is taken here and not on the worker, so the caller holds it before signals that carry
    // it are delivered in this thread.
    const uint id = ++m_downloadIdCounter;
    post([worker = m_worker, projectId, webProjectFolderName, downloadPath, maxSimultaneousDownloads, id] {
        worker->downloadProject(projectId, webProjectFolderName, downloadPath, maxSimultaneousDownloads, id);
    });
    return id;
}

// Common start of the three data downloads, which differ in the worker method that the member
// pointer names.
uint QueltoWebApiPrivate::startDataDownload(void (QueltoWebApiWorker::*call)(QString, QString, uint),
                                            const QString &projectId, const QString &outputFilePath)
{
    if (projectId.isEmpty() || outputFilePath.isEmpty())
        return refuse(DownloadHeader, {{"projectId", projectId}, {"outputFilePath", outputFilePath}});
    const uint id = ++m_downloadIdCounter;
    post([worker = m_worker, call, projectId, outputFilePath, id] { (worker->*call)(projectId, outputFilePath, id); });
    return id;
}

uint QueltoWebApiPrivate::downloadPeerscopeProjectData(const QString &projectId, const QString &outputFilePath)
{
    return startDataDownload(&QueltoWebApiWorker::downloadPeerscopeProjectData, projectId, outputFilePath);
}

uint QueltoWebApiPrivate::downloadPeerscopeSurveyData(const QString &projectId, const QString &outputFilePath)
{
    return startDataDownload(&QueltoWebApiWorker::downloadPeerscopeSurveyData, projectId, outputFilePath);
}

uint QueltoWebApiPrivate::downloadPeerscopeManholeData(const QString &projectId, const QString &outputFilePath)
{
    return startDataDownload(&QueltoWebApiWorker::downloadPeerscopeManholeData, projectId, outputFilePath);
}

uint QueltoWebApiPrivate::downloadSingleProjectFile(const QString &filePath, const QString &url)
{
    if (url.isEmpty() || filePath.isEmpty())
        return refuse(DownloadHeader, {{"url", url}, {"filePath", filePath}});
    const uint id = ++m_downloadIdCounter;
    post([worker = m_worker, filePath, url, id] { worker->downloadSingleProjectFile(filePath, url, id); });
    return id;
}

// The id is not checked here, because the registry of running transfers lives on the worker. A
// start posted earlier has been handled by then, so an abort straight after a start finds its
// transfer.
void QueltoWebApiPrivate::abortDownload(uint id)
{
    post([worker = m_worker, id] { worker->abortDownload(id); });
}

void QueltoWebApiPrivate::pauseDownload(uint id)
{
    post([worker = m_worker, id] { worker->pauseDownload(id); });
}

void QueltoWebApiPrivate::resumeDownload(uint id)
{
    post([worker = m_worker, id] { worker->resumeDownload(id); });
}

// Checks nothing itself; uploadProject does so before calling it.
uint QueltoWebApiPrivate::startUpload(const QString &projectId, const QString &projectName, const QString &projectPath,
                                      const QDateTime &projectCreationDate, ImportType importType,
                                      int maxSimultaneousUploads, const MediaNamesList &manholesMedia)
{
    const uint id = ++m_uploadIdCounter;
    post([=, worker = m_worker] {
        worker->uploadProject(projectId, projectName, projectPath, projectCreationDate, importType,
                              maxSimultaneousUploads, id, manholesMedia);
    });
    return id;
}

uint QueltoWebApiPrivate::uploadProject(const QString &projectId, const QString &projectName,
                                        const QString &projectPath, const QDateTime &projectCreationDate,
                                        int maxSimultaneousUploads)
{
    if (projectId.isEmpty() || projectName.isEmpty() || projectPath.isEmpty() || projectCreationDate.isNull()
        || maxSimultaneousUploads < 1)
        return refuse(UploadHeader, {{"projectId", projectId},
                                     {"projectName", projectName},
                                     {"projectPath", projectPath},
                                     {"projectCreationDate", projectCreationDate},
                                     {"maxSimultaneousUploads", maxSimultaneousUploads}});
    return startUpload(projectId, projectName, projectPath, projectCreationDate, ImportTypeProject,
                       maxSimultaneousUploads, MediaNamesList());
}

// Arguments are passed on unchecked, so the call returns an id even for a bad path; the worker
// checks the folder and reports uploadFailed with that id.
uint QueltoWebApiPrivate::uploadZKProject(const QString &projectName, const QString &projectPath,
                                          const QDateTime &projectCreationDate)
{
    return startUpload(projectIdFromName(projectName), projectName, projectPath, projectCreationDate, ImportTypeZK, 1,
                       MediaNamesList());
}

uint QueltoWebApiPrivate::uploadPeerscopeProject(const QUuid &projectId, const QString &projectName,
                                                 const QString &projectPath, const QDateTime &projectCreationDate,
                                                 const MediaNamesList &manholesMedia)
{
    return startUpload(withoutBraces(projectId), projectName, projectPath, projectCreationDate, ImportTypePeerscope, 1,
                       manholesMedia);
}

void QueltoWebApiPrivate::abortUpload(uint id)
{
    post([worker = m_worker, id] { worker->abortUpload(id); });
}

void QueltoWebApiPrivate::pauseUpload(uint id)
{
    post([worker = m_worker, id] { worker->pauseUpload(id); });
}

void QueltoWebApiPrivate::resumeUpload(uint id)
{
    post([worker = m_worker, id] { worker->resumeUpload(id); });
}

void QueltoWebApiPrivate::queryUploadProjectStatus(const QList<QString> &projectId)
{
    post([worker = m_worker, projectId] { worker->queryUploadProjectStatus(projectId); });
}

void QueltoWebApiPrivate::startSingleProjectFileDownload(const QUuid &projectId, const QString &fileName)
{
    // The id is converted before posting, so the worker's side deals with text alone.
    post([worker = m_worker, id = withoutBraces(projectId), fileName] {
        worker->startSingleProjectFileDownload(id, fileName);
    });
}

void QueltoWebApiPrivate::startAllProjectsMediaDownload(const QString &projectId)
{
    post([worker = m_worker, projectId] { worker->startAllProjectsMediaDownload(projectId); });
}

// Link requests take their ids from the downloads' counter: each is the first step of a download.
uint QueltoWebApiPrivate::requestSingleMediaLink(const QUuid &projectId, const QString &fileName)
{
    // A null QUuid would still turn into well-formed text of zeros, so it has to be refused before
    // the conversion.
    if (projectId.isNull() || fileName.isEmpty())
        return refuse(DownloadHeader, {{"projectId", withoutBraces(projectId)}, {"fileName", fileName}});
    const uint id = ++m_downloadIdCounter;
    post([worker = m_worker, projectId = withoutBraces(projectId), fileName, id] {
        worker->startSingleProjectFileDownload(projectId, fileName, id);
    });
    return id;
}

uint QueltoWebApiPrivate::requestAllMediaLinks(const QString &projectId)
{
    if (projectId.isEmpty())
        return refuse(DownloadHeader, {{"projectId", projectId}});
    const uint id = ++m_downloadIdCounter;
    post([worker = m_worker, projectId, id] { worker->requestAllMediaLinks(projectId, id); });
    return id;
}

} // namespace Web
} // namespace Quelto
