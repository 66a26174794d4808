#include "webdownloadhandlers.h"

#include "weberrormessages.h"
#include "webtransferprogress.h"

#include "downloadpaths.h"
#include "logger.h"
#include "files/filesystemhelpers.h"
#include "projecterrormessages.h"
#include "projectservice.h"
#include "queltowebapi.h"
#include "runtime/appruntimedata.h"
#include "services/serviceregistry.h"
#include "settings/settings.h"
#include "unfinisheddownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cstdio>

using Quelto::Web::DownloadPaths;
using Quelto::Web::QueltoWebApi;
using Quelto::Web::SingleMediaFileLinkData;

namespace {

const QString ProjectDocument = QStringLiteral("project.xml");
const QString ManholeDocument = QStringLiteral("manholes.xml");
const QString Partial = QStringLiteral(".download");

// The name the user knows a file by: the one it gets once complete.
QString shownFileName(const QString &path)
{
    QString name = fileNameFromPath(path);
    if (name.endsWith(Partial))
        name.chop(Partial.size());
    return name;
}

// Where a media link of the service goes below a project folder: its type and name must each be one
// path component, and the result must stay inside the folder. Empty otherwise.
QString mediaTarget(const QString &projectPath, const SingleMediaFileLinkData &link)
{
    if (projectPath.isEmpty())
        return QString();
    return DownloadPaths::childPath(projectPath, {link.type, link.name});
}

// A connection that broke off or ran out of time leaves what arrived so far to be continued.
bool isInterruption(Quelto::Web::Error error)
{
    return error == Quelto::Web::ErrorConnectionLost || error == Quelto::Web::ErrorTimeOut;
}

// Removes a folder the download made, now and again once the client has let go of the aborted
// transfer: a request it had not yet taken up when the abort was asked for makes the folder anew.
void removeFolderOnceAborted(QueltoWebApi *api, uint downloadId, const QString &folder)
{
    QDir(folder).removeRecursively();
    if (!api || downloadId == 0)
        return;
    // Lives with the client until the answer comes.
    auto *watcher = new QObject(api);
    QObject::connect(api, &QueltoWebApi::downloadAborted, watcher, [watcher, downloadId, folder](uint aborted) {
        if (aborted != downloadId)
            return;
        QDir(folder).removeRecursively();
        watcher->deleteLater();
    });
}

} // namespace

// ---- CProjectDownloadHandler

CProjectDownloadHandler::CProjectDownloadHandler(QObject *parent)
    : QObject(parent)
    , m_api(CServiceRegistry::current().webApi)
    , m_projectService(CServiceRegistry::current().projectService)
    , m_settings(CServiceRegistry::current().settings)
{
    if (m_api) {
        connect(m_api, &QueltoWebApi::downloadTotalProgressChanged, this,
                &CProjectDownloadHandler::onDownloadTotalProgressChanged);
        connect(m_api, &QueltoWebApi::downloadFileProgressChanged, this,
                &CProjectDownloadHandler::onDownloadFileProgressChanged);
        connect(m_api, &QueltoWebApi::downloadFinished, this, &CProjectDownloadHandler::onDownloadFinished);
        connect(m_api, &QueltoWebApi::downloadFailed, this, &CProjectDownloadHandler::onErrorOccurred);
        connect(m_api, &QueltoWebApi::mediaLinksReceived, this, &CProjectDownloadHandler::onAllProjectsMiediaLinkReceived);
    }
    if (m_projectService)
        connect(m_projectService, &CProjectService::projectCreated, this, &CProjectDownloadHandler::onProjectCreated);
}

void CProjectDownloadHandler::setState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void CProjectDownloadHandler::startDownload(const QString &projectId, const QString &projectName)
{
    if (m_state != StateIdle)
        return;
    if (projectId.isEmpty() || projectName.isEmpty() || !m_api || !m_projectService) {
        // Reported after the caller has returned; nothing was started.
        QMetaObject::invokeMethod(
            this, [this] { emit errorOccurred(webErrorMessage(Quelto::Web::ErrorNetwork)); }, Qt::QueuedConnection);
        return;
    }
    setState(StateCreatingProject);
    m_projectId = projectId;
    m_projectName = projectName;
    m_leftOutFiles.clear();
    if (m_settings && m_settings->downloadAllMedia()) {
        // The project is made once the links are here.
        m_linkRequestId = m_api->requestAllMediaLinks(projectId);
        return;
    }
    m_pendingTaskId = m_projectService->createPlaceholderProject(projectName, m_projectService->currentProjectRootPath());
}

void CProjectDownloadHandler::onAllProjectsMiediaLinkReceived(uint requestId,
                                                               const QList<SingleMediaFileLinkData> &mediaDataLink)
{
    if (requestId == 0 || requestId != m_linkRequestId)
        return;
    m_linkRequestId = 0;
    if (m_state != StateCreatingProject || m_pendingTaskId != 0 || !m_projectPath.isEmpty())
        return;
    m_mediaLinks = mediaDataLink;
    m_filesTotal += uint(mediaDataLink.size());
    m_pendingTaskId = m_projectService->createPlaceholderProject(m_projectName, m_projectService->currentProjectRootPath());
}

void CProjectDownloadHandler::onProjectCreated(uint taskId, QString projectPath, SurveyProjectPtr,
                                               ProjectTypes::ProjectError error)
{
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    if (error == ProjectTypes::ProjectErrorCreateFolderExists) {
        // An earlier download of the project that did not end is continued where it was left; one
        // of another project of the same name is removed only when the user says so.
        const QString leftover = leftoverFolder(projectPath);
        if (!leftover.isEmpty()) {
            projectPath = leftover;
            error = ProjectTypes::ProjectErrorNone;
        } else {
            const QString other = UnfinishedDownload::folderOf(m_projectService->currentProjectRootPath(), projectPath);
            if (!other.isEmpty()) {
                m_blockingFolder = other;
                emit nameTakenByUnfinishedDownload(
                    unfinishedDownloadQuestion(QDir::toNativeSeparators(QDir::cleanPath(other))));
                return;
            }
        }
    }
    if (error != ProjectTypes::ProjectErrorNone) {
        reset();
        emit errorOccurred(projectErrorMessage(error));
        return;
    }
    setState(StateSurveyDocument);
    m_projectPath = withTrailingSlash(projectPath);
    m_targetFilePath = m_projectPath + ProjectDocument + Partial;
    m_currentFileName = ProjectDocument;
    emit currentFileNameChanged();
    if (!m_paused)
        startSurveyDocument();
}

QString CProjectDownloadHandler::leftoverFolder(const QString &folderName) const
{
    // Only a folder that is no project and holds the survey document of this very project: another
    // project's files must never go up with this one.
    const QString folder = UnfinishedDownload::folderOf(m_projectService->currentProjectRootPath(), folderName);
    if (folder.isEmpty())
        return QString();
    const QUuid id(m_projectId);
    return !id.isNull() && UnfinishedDownload::projectIdOf(folder) == id ? folder : QString();
}

void CProjectDownloadHandler::answerUnfinishedDownload(bool remove)
{
    const QString folder = m_blockingFolder;
    m_blockingFolder.clear();
    if (m_state != StateCreatingProject || folder.isEmpty())
        return;
    if (!remove) {
        reset();
        emit downloadCancelled();
        m_paused = false;
        return;
    }
    // Still what it was when the user was asked: a project that took its place is never removed.
    const QString root = m_projectService->currentProjectRootPath();
    const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    if (UnfinishedDownload::folderOf(root, name) != folder || !QDir(folder).removeRecursively()) {
        reset();
        emit errorOccurred(projectErrorMessage(ProjectTypes::ProjectErrorCreateFolderExists));
        return;
    }
    m_pendingTaskId = m_projectService->createPlaceholderProject(m_projectName, root);
}

void CProjectDownloadHandler::startSurveyDocument()
{
    m_downloadId = m_api->downloadPeerscopeSurveyData(m_projectId, m_targetFilePath);
}

void CProjectDownloadHandler::startManholeDocument()
{
    m_downloadId = m_api->downloadPeerscopeManholeData(m_projectId, m_targetFilePath);
}

void CProjectDownloadHandler::onDownloadFileProgressChanged(uint downloadId, const QString &fileName, int progress)
{
    if (downloadId == 0 || downloadId != m_downloadId)
        return;
    if (fileName != m_targetFilePath) {
        m_targetFilePath = fileName;
        m_currentFileName = shownFileName(fileName);
        emit currentFileNameChanged();
    }
    if (progress != m_currentFileProgress) {
        m_currentFileProgress = progress;
        emit currentFileProgressChanged();
    }
}

void CProjectDownloadHandler::onDownloadTotalProgressChanged(uint downloadId, int value)
{
    if (downloadId == 0 || downloadId != m_downloadId)
        return;
    const double share = 1.0 / double(m_filesTotal);
    m_overallProgress = int(double(m_filesDone) * share * 100.0) + int(double(value) * share);
    emit overallProgressChanged();
}

void CProjectDownloadHandler::giveFinalName(const QString &finalName)
{
    const QString target = m_projectPath + finalName;
    // Over the placeholder's document in one step: a failed rename leaves it in place.
    if (std::rename(QFile::encodeName(m_targetFilePath).constData(), QFile::encodeName(target).constData()) != 0)
        emit errorOccurred(projectErrorMessage(ProjectTypes::ProjectErrorRenameProjectOpen));
}

void CProjectDownloadHandler::onDownloadFinished(uint downloadId)
{
    if (downloadId == 0 || downloadId != m_downloadId)
        return;
    switch (m_state) {
    case StateSurveyDocument:
        // Named "project.xml" only once everything is there (finish).
        ++m_filesDone;
        setState(StateManholeDocument);
        m_targetFilePath = m_projectPath + ManholeDocument + Partial;
        m_currentFileName = ManholeDocument;
        emit currentFileNameChanged();
        m_currentFileProgress = 0;
        emit currentFileProgressChanged();
        m_downloadId = 0;
        if (!m_paused)
            startManholeDocument();
        return;
    case StateManholeDocument:
        ++m_filesDone;
        giveFinalName(ManholeDocument);
        setState(m_mediaLinks.isEmpty() ? StateFinishing : StateMedia);
        break;
    case StateMedia:
        ++m_filesDone;
        m_currentMediaPath.clear();
        m_currentLink = SingleMediaFileLinkData();
        if (m_mediaLinks.isEmpty())
            setState(StateFinishing);
        break;
    default:
        return;
    }
    m_downloadId = 0;
    if (m_paused)
        return;
    if (m_state == StateMedia)
        downloadNextMediaFile();
    else
        finish();
}

void CProjectDownloadHandler::finish()
{
    // The project comes into being with its file: until then the folder is no project.
    const QString partial = m_projectPath + ProjectDocument + Partial;
    QFile::remove(m_projectPath + ProjectDocument);
    if (!QFile::rename(partial, m_projectPath + ProjectDocument)) {
        reset();
        emit errorOccurred(projectErrorMessage(ProjectTypes::ProjectErrorRenameProjectOpen));
        return;
    }
    m_projectService->addProjectAtPathToTheProjectList(m_projectPath);
    reset();
    emit downloadFinished();
}

void CProjectDownloadHandler::downloadNextMediaFile()
{
    while (!m_mediaLinks.isEmpty()) {
        const SingleMediaFileLinkData link = m_mediaLinks.takeFirst();
        const QString target = mediaTarget(m_projectPath, link);
        if (target.isEmpty()) {
            // A link whose type or name would lead outside the project is not followed; the others
            // are, and the user is told which were left out.
            Quelto::Logging::CLogger::logMessage(
                Quelto::Logging::CLogger::LogLevelWarning, QStringLiteral("GullyvaneApplication"),
                QStringLiteral("A media link whose type or name is no file of the project folder was left out"),
                {link.type, link.name});
            m_leftOutFiles << link.name;
            ++m_filesDone;
            continue;
        }
        m_currentLink = link;
        m_currentMediaPath = target;
        // The screen names the file asked for while its first bytes are awaited, not the one before.
        m_currentFileName = shownFileName(target);
        emit currentFileNameChanged();
        if (m_currentFileProgress != 0) {
            m_currentFileProgress = 0;
            emit currentFileProgressChanged();
        }
        m_downloadId = m_api->downloadSingleProjectFile(m_currentMediaPath, link.url);
        return;
    }
    setState(StateFinishing);
    finish();
}

void CProjectDownloadHandler::reset()
{
    if (!m_currentFileName.isEmpty())
        m_targetFilePath.clear();
    WebTransferShown::reset(m_currentFileName, m_currentFileProgress, m_overallProgress, this,
                            &CProjectDownloadHandler::currentFileNameChanged,
                            &CProjectDownloadHandler::currentFileProgressChanged,
                            &CProjectDownloadHandler::overallProgressChanged);
    m_downloadId = 0;
    setState(StateIdle);
}

void CProjectDownloadHandler::pauseDownload()
{
    if (m_downloadId != 0)
        m_api->pauseDownload(m_downloadId);
    m_paused = true;
}

void CProjectDownloadHandler::resumeDownload()
{
    const bool wasPaused = m_paused;
    m_paused = false;
    if (m_downloadId != 0) {
        m_api->resumeDownload(m_downloadId);
        return;
    }
    if (!wasPaused)
        return;
    switch (m_state) {
    case StateSurveyDocument:
        startSurveyDocument();
        break;
    case StateManholeDocument:
        startManholeDocument();
        break;
    case StateFinishing:
        finish();
        break;
    case StateMedia:
        downloadNextMediaFile();
        break;
    default:
        break;
    }
}

void CProjectDownloadHandler::removeProjectFolder(uint abortedDownloadId)
{
    if (!m_projectPath.isEmpty())
        removeFolderOnceAborted(m_api, abortedDownloadId, m_projectPath);
}

void CProjectDownloadHandler::cancelDownload()
{
    const uint aborted = m_downloadId;
    if (aborted != 0)
        m_api->abortDownload(aborted);
    m_linkRequestId = 0;
    removeProjectFolder(aborted);
    reset();
    emit downloadCancelled();
    m_paused = false;
}

void CProjectDownloadHandler::onErrorOccurred(uint downloadId, Quelto::Web::Error error)
{
    if (downloadId == 0 || m_state == StateIdle)
        return;
    if (downloadId == m_linkRequestId) {
        m_linkRequestId = 0;
        handleWebError(error);
        return;
    }
    if (downloadId != m_downloadId)
        return;
    // The client has dropped its download already.
    m_downloadId = 0;
    if (isInterruption(error) && !m_projectPath.isEmpty()
        && (m_state == StateSurveyDocument || m_state == StateManholeDocument || m_state == StateMedia)) {
        interrupt(error);
        return;
    }
    handleWebError(error);
}

// Nothing is removed: the file that broke off starts over when the user continues, and the folder
// goes only when the user cancels.
void CProjectDownloadHandler::interrupt(Quelto::Web::Error error)
{
    m_paused = true;
    if (m_state == StateMedia && !m_currentLink.url.isEmpty()) {
        m_mediaLinks.prepend(m_currentLink);
        m_currentLink = SingleMediaFileLinkData();
        m_currentMediaPath.clear();
    }
    if (m_currentFileProgress != 0) {
        m_currentFileProgress = 0;
        emit currentFileProgressChanged();
    }
    emit downloadInterrupted(webErrorMessage(error));
}

void CProjectDownloadHandler::handleWebError(Quelto::Web::Error error)
{
    if (m_state == StateIdle)
        return;
    // The client's transfer ends with the screen's: nothing more is written into what is removed.
    const uint aborted = m_downloadId;
    if (aborted != 0)
        m_api->abortDownload(aborted);
    reset();
    if (!m_currentMediaPath.isEmpty()) {
        // The file takes its name only when complete: nothing of it is there to remove. The folder
        // stays unlisted, for a later download of the project to continue.
        const QString name = fileNameFromUrl(m_currentMediaPath);
        m_currentMediaPath.clear();
        QString message = webErrorMessage(error);
        if (error == Quelto::Web::ErrorEmptyDownloadLink || error == Quelto::Web::ErrorNetwork
            || error == Quelto::Web::ErrorDownloadPath)
            message = name + QStringLiteral(": ") + message;
        emit errorOccurred(message);
        return;
    }
    removeProjectFolder(aborted);
    emit errorOccurred(webErrorMessage(error));
}

// ---- CWebMediaDownloadHandler

CWebMediaDownloadHandler::CWebMediaDownloadHandler(QObject *parent)
    : QObject(parent)
    , m_api(CServiceRegistry::current().webApi)
    , m_runtimeData(CServiceRegistry::current().appRuntimeData)
{
    if (!m_api)
        return;
    connect(m_api, &QueltoWebApi::downloadFinished, this, &CWebMediaDownloadHandler::onDownloadFinished);
    connect(m_api, &QueltoWebApi::mediaLinksReceived, this, &CWebMediaDownloadHandler::onSingleFileLinkReceived);
    connect(m_api, &QueltoWebApi::downloadFileProgressChanged, this,
            &CWebMediaDownloadHandler::onDownloadFileProgressChanged);
    connect(m_api, &QueltoWebApi::downloadFailed, this, &CWebMediaDownloadHandler::onErrorOccurred);
}

void CWebMediaDownloadHandler::downloadFile(const QUuid &projectId, const QString &fileName)
{
    if (m_downloadInProgress)
        return;
    if (projectId.isNull() || fileName.isEmpty() || !m_api) {
        emit errorOccurred(webErrorMessage(Quelto::Web::ErrorNetwork));
        return;
    }
    m_downloadInProgress = true;
    m_targetFilePath.clear();
    m_targetExisted = false;
    m_requestedName = fileName;
    m_linkRequestId = m_api->requestSingleMediaLink(projectId, fileName);
}

void CWebMediaDownloadHandler::onSingleFileLinkReceived(uint requestId, const QList<SingleMediaFileLinkData> &mediaDataLinks)
{
    if (requestId == 0 || requestId != m_linkRequestId || !m_downloadInProgress)
        return;
    m_linkRequestId = 0;
    // A link under another name would write, or replace, a file nobody asked for.
    const auto asked = std::find_if(mediaDataLinks.cbegin(), mediaDataLinks.cend(),
                                    [this](const SingleMediaFileLinkData &link) { return link.name == m_requestedName; });
    if (asked == mediaDataLinks.cend()) {
        endWithError(Quelto::Web::ErrorEmptyDownloadLink);
        return;
    }
    const SingleMediaFileLinkData mediaDataLink = *asked;
    m_fileName = mediaDataLink.name;
    emit fileNameChanged();
    const QString projectPath = m_runtimeData ? m_runtimeData->currentProjectPath() : QString();
    m_targetFilePath = mediaTarget(projectPath, mediaDataLink);
    if (m_targetFilePath.isEmpty()) {
        // A type or name that would lead outside the project is not followed.
        endWithError(Quelto::Web::ErrorDownloadPath);
        return;
    }
    m_targetExisted = QFileInfo::exists(m_targetFilePath) || QFileInfo(m_targetFilePath).isSymLink();
    m_downloadId = m_api->downloadSingleProjectFile(m_targetFilePath, mediaDataLink.url);
    emit downloadInProgressChanged();
}

void CWebMediaDownloadHandler::onDownloadFileProgressChanged(uint downloadId, const QString &, int progress)
{
    if (downloadId == 0 || downloadId != m_downloadId)
        return;
    m_fileProgress = progress;
    m_overallProgress = progress;
    emit fileProgressChanged();
    emit overallProgressChanged();
}

void CWebMediaDownloadHandler::onDownloadFinished(uint downloadId)
{
    if (downloadId == 0 || downloadId != m_downloadId)
        return;
    m_downloadInProgress = false;
    m_downloadId = 0;
    emit downloadInProgressChanged();
    emit downloadFinished();
}

void CWebMediaDownloadHandler::onErrorOccurred(uint downloadId, Quelto::Web::Error error)
{
    if (!m_downloadInProgress || downloadId == 0)
        return;
    if (downloadId == m_downloadId)
        m_downloadId = 0; // the client has dropped it already
    else if (downloadId == m_linkRequestId)
        m_linkRequestId = 0;
    else
        return;
    endWithError(error);
}

void CWebMediaDownloadHandler::endWithError(Quelto::Web::Error error)
{
    stopAndRemove();
    emit errorOccurred(webErrorMessage(error));
}

// The client's transfer ends too. The file is written under a temporary name and takes its own only
// when complete, so there is nothing to remove but a file this download made and completed just as it
// was cancelled; a file of the project that was there before stays.
void CWebMediaDownloadHandler::stopAndRemove()
{
    if (m_downloadId != 0)
        m_api->abortDownload(m_downloadId);
    if (!m_targetFilePath.isEmpty() && !m_targetExisted)
        QFile::remove(m_targetFilePath);
    m_downloadInProgress = false;
    m_linkRequestId = 0;
    m_downloadId = 0;
    emit downloadInProgressChanged();
}

void CWebMediaDownloadHandler::pauseDownload()
{
    if (m_downloadId != 0)
        m_api->pauseDownload(m_downloadId);
}

void CWebMediaDownloadHandler::resumeDownload()
{
    if (m_downloadId != 0)
        m_api->resumeDownload(m_downloadId);
}

void CWebMediaDownloadHandler::cancelDownload()
{
    stopAndRemove();
    emit downloadCancelled();
}
