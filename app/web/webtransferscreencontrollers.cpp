/*
 * Runs the upload and download screens, turning transfer events into the progress, finish, cancel
 * and error signals of their common base class. The upload controller talks to the cloud client
 * directly and recognises its own transfer by m_uploadId, where 0 means none. The download
 * controller leaves the work to two handlers, one for whole projects and one for single media
 * files, and m_singleMediaDownload selects which of them is read and controlled. Both controllers
 * use the base's timer, start time, remaining time and cancel flag, which resetUpload and
 * endTransfer clear before the outcome is announced.
 */
#include "webtransferscreencontrollers.h"

#include "webdownloadhandlers.h"
#include "weberrormessages.h"
#include "webtransferprogress.h"

#include "files/filesystemhelpers.h"
#include "messages/errorcode.h"
#include "translator.h"
#include "projectxml.h"
#include "queltowebapi.h"
#include "runtime/appruntimedata.h"
#include "services/serviceregistry.h"

using Quelto::Web::QueltoWebApi;

namespace {

// Milliseconds between two ticks of the progress timer, for uploads and downloads alike.
constexpr int EstimateIntervalMs = 1000;
constexpr int ManholeSurveyType = 3;

} // namespace

// ---- CWebUploadScreenController

CWebUploadScreenController::CWebUploadScreenController(QObject *parent)
    : CMediaIOScreenController(parent)
    , m_api(CServiceRegistry::current().webApi)
{
    if (!m_api)
        return;
    connect(m_api, &QueltoWebApi::uploadTotalProgressChanged, this,
            &CWebUploadScreenController::onUploadTotalProgressChanged);
    connect(m_api, &QueltoWebApi::uploadFileProgressChanged, this,
            &CWebUploadScreenController::onUploadFileProgressChanged);
    connect(m_api, &QueltoWebApi::uploadFinished, this, &CWebUploadScreenController::onUploadFinished);
    connect(m_api, &QueltoWebApi::errorOccurred, this, &CWebUploadScreenController::onErrorOccurred);
}

void CWebUploadScreenController::startUpload(const QUuid &projectId, const QString &projectName,
                                             const QString &projectPath, const QDateTime &projectCreationDate)
{
    // One upload at a time: a second start is ignored until resetUpload has set the id back to 0.
    if (m_uploadId != 0)
        return;
    m_progressTimer.start(EstimateIntervalMs, this);
    m_startTime.start();
    // The slash is needed for the file name appended below: "/a/b" must give "/a/b/project.xml",
    // not "/a/bproject.xml".
    const QString folder = projectPath.isEmpty() ? QString() : withTrailingSlash(projectPath);
    if (!folder.isEmpty()) {
        CProjectXmlReader reader;
        // The media paths have to be gathered before the upload starts, since they are passed
        // along with that call.
        collectManholeMedia(reader.read(folder + QStringLiteral("project.xml"), false));
    }
    if (projectName.isEmpty() || folder.isEmpty() || !m_api) {
        QMetaObject::invokeMethod(this, "handleWebError", Qt::QueuedConnection,
                                  Q_ARG(Quelto::Web::Error, Quelto::Web::ErrorNetwork));
        return;
    }
    // The client's signals reach every listener, so this id is what later ties them to this
    // screen's upload.
    m_uploadId = m_api->uploadPeerscopeProject(projectId, projectName, folder, projectCreationDate, m_manholeMedia);
    emit operationInProgressChanged();
}

void CWebUploadScreenController::collectManholeMedia(const SurveyProjectPtr &project)
{
    // Without a project there is nothing to collect, and the upload goes ahead with the set as it
    // is.
    if (!project)
        return;
    for (const SurveyPtr &survey : project->surveys()) {
        // Photos and videos of other survey types are not put in the set; the client still gets
        // the whole project folder.
        if (!survey || survey->type() != ManholeSurveyType)
            continue;
        for (const SurveyPhotoPtr &photo : survey->photos())
            m_manholeMedia.insert(photo->path());
        for (const SurveyVideoPtr &video : survey->videos())
            m_manholeMedia.insert(video->path());
    }
}

void CWebUploadScreenController::pauseOperation()
{
    if (m_api && m_uploadId != 0)
        m_api->pauseUpload(m_uploadId);
}

void CWebUploadScreenController::resumeOperation()
{
    if (m_api && m_uploadId != 0)
        m_api->resumeUpload(m_uploadId);
}

void CWebUploadScreenController::cancelCurrentOperation()
{
    if (m_api && m_uploadId != 0)
        m_api->abortUpload(m_uploadId);
    // Does not wait for the client: with the id back at 0, signals that still arrive for the
    // aborted upload are ignored.
    resetUpload();
    emit operationCancelled();
}

void CWebUploadScreenController::onUploadTotalProgressChanged(uint uploadId, int value)
{
    // The test for 0 is needed as well: while no upload runs m_uploadId is 0, and a signal with id
    // 0 would match it.
    if (uploadId == 0 || uploadId != m_uploadId)
        return;
    m_overallProgress = value;
    emit overallProgressChanged();
}

void CWebUploadScreenController::onUploadFileProgressChanged(uint uploadId, const QString &fileName, int progress)
{
    if (uploadId == 0 || uploadId != m_uploadId)
        return;
    // Compares whole paths, not the shown names, so "a/1.jpg" followed by "b/1.jpg" counts as two
    // files. Only the last path is remembered: one that returns after another file is appended
    // again.
    if (fileName != m_lastReportedFilePath) {
        m_processedFiles.append(fileName);
        m_lastReportedFilePath = fileName;
        m_currentFileName = fileNameFromPath(fileName);
        emit currentFileNameChanged();
    }
    if (progress != m_currentFileProgress) {
        m_currentFileProgress = progress;
        emit currentFileProgressChanged();
    }
}

void CWebUploadScreenController::onUploadFinished(uint uploadId)
{
    if (uploadId == 0 || uploadId != m_uploadId)
        return;
    // Reset before the signal, so that a listener can start the next upload at once; with the id
    // still set, startUpload would ignore it.
    resetUpload();
    emit operationFinished();
}

void CWebUploadScreenController::onErrorOccurred(Quelto::Web::Error error)
{
    // The error carries no upload id, so handleWebError can only go by whether this screen has an
    // upload running.
    handleWebError(error);
}

void CWebUploadScreenController::handleWebError(Quelto::Web::Error error)
{
    // The client's errors are not only uploads': once this screen's upload has ended (finished,
    // cancelled or failed), a later one is none of its business and must not close what is on top.
    if (m_uploadId == 0)
        return;
    // Read now because resetUpload clears the flag. An error that arrives during a cancel is
    // reported as the cancel, not as a failure.
    const bool cancelling = cancelInProgress();
    // The screen's upload ends, so does the client's: it must not go on and report the project as
    // uploaded after the user was shown a failure. (One transfer runs at a time; when none is active
    // the error was the upload's own.)
    if (m_api && m_uploadId != 0 && m_api->anyUploadActive())
        m_api->abortUpload(m_uploadId);
    resetUpload();
    if (cancelling) {
        emit operationCancelled();
        return;
    }
    // A failed authentication is shown with the server error's text; the other errors keep their
    // own.
    const int shown = error == Quelto::Web::ErrorAuthentication ? int(Quelto::Web::ErrorServer) : int(error);
    emit operationErrorOccurred(webErrorMessage(shown));
}

void CWebUploadScreenController::resetUpload()
{
    m_progressTimer.stop();
    // Must come before the reset below, which empties m_currentFileName. If the path stayed, a
    // next upload beginning with the same file would look unchanged and its name would not be
    // shown.
    if (!m_currentFileName.isEmpty())
        m_lastReportedFilePath.clear();
    WebTransferShown::reset(m_currentFileName, m_currentFileProgress, m_overallProgress,
                            static_cast<CMediaIOScreenController *>(this),
                            &CMediaIOScreenController::currentFileNameChanged,
                            &CMediaIOScreenController::currentFileProgressChanged,
                            &CMediaIOScreenController::overallProgressChanged);
    // Cleared before operationInProgressChanged, so that whoever reads the state on that signal
    // finds the upload ended.
    m_uploadId = 0;
    m_processedFiles.clear();
    m_startTime.invalidate();
    setEstimatedTimeRemaining(0);
    setCancelInProgress(false);
    emit operationInProgressChanged();
}

// ---- CWebDownloadScreenController

QString CWebDownloadScreenController::leftOutFilesNotice() const
{
    // Only project downloads keep such a list. An empty result means there is nothing to tell the
    // user.
    const QStringList names = m_singleMediaDownload ? QStringList() : m_projectDownload->leftOutFiles();
    if (names.isEmpty())
        return QString();
    QString text = translatedErrorMessage(
        QStringLiteral("MsgWebFilesLeftOut"),
        QStringLiteral("These files of the project were not downloaded: their names cannot be used for files in the "
                       "project folder (a path, a hidden name or a character that is not allowed).\n\n{0}"));
    // The names replace {0}, one on each line.
    Quelto::Translation::CTranslator::processParameters(text, {names.join(QLatin1Char('\n'))});
    return text;
}

CWebDownloadScreenController::CWebDownloadScreenController(QObject *parent)
    : CMediaIOScreenController(parent)
    , m_projectDownload(new CProjectDownloadHandler)
    , m_mediaDownload(new CWebMediaDownloadHandler)
{
    // Both handlers feed the same base signals. These carry no values; QML reads them back through
    // the getters below, which ask the handler chosen by m_singleMediaDownload.
    connect(m_projectDownload, &CProjectDownloadHandler::stateChanged, this,
            &CMediaIOScreenController::operationInProgressChanged);
    connect(m_projectDownload, &CProjectDownloadHandler::currentFileNameChanged, this,
            &CMediaIOScreenController::currentFileNameChanged);
    connect(m_projectDownload, &CProjectDownloadHandler::currentFileProgressChanged, this,
            &CMediaIOScreenController::currentFileProgressChanged);
    connect(m_projectDownload, &CProjectDownloadHandler::overallProgressChanged, this,
            &CMediaIOScreenController::overallProgressChanged);
    connect(m_projectDownload, &CProjectDownloadHandler::errorOccurred, this, [this](const QString &message) {
        // A project download can report an error and still be running; the timer and the cancel
        // flag are then left alone. Only an idle handler means that the transfer is over.
        if (!operationInProgress())
            endTransfer();
        emit operationErrorOccurred(message);
    });
    connect(m_projectDownload, &CProjectDownloadHandler::downloadInterrupted, this,
            &CWebDownloadScreenController::operationInterrupted);
    // The handler's question to the user; the answer comes back through removeUnfinishedDownload.
    connect(m_projectDownload, &CProjectDownloadHandler::nameTakenByUnfinishedDownload, this,
            &CWebDownloadScreenController::unfinishedDownloadTakesName);
    connect(m_projectDownload, &CProjectDownloadHandler::downloadFinished, this, [this] {
        // Cleared first, so that a screen reacting to the signal no longer sees a remaining time
        // or a cancel under way.
        endTransfer();
        emit operationFinished();
    });
    connect(m_mediaDownload, &CWebMediaDownloadHandler::downloadFinished, this, [this] {
        endTransfer();
        emit operationFinished();
    });
    connect(m_projectDownload, &CProjectDownloadHandler::downloadCancelled, this, [this] {
        endTransfer();
        emit operationCancelled();
    });
    connect(m_mediaDownload, &CWebMediaDownloadHandler::fileNameChanged, this,
            &CMediaIOScreenController::currentFileNameChanged);
    connect(m_mediaDownload, &CWebMediaDownloadHandler::fileProgressChanged, this,
            &CMediaIOScreenController::currentFileProgressChanged);
    connect(m_mediaDownload, &CWebMediaDownloadHandler::overallProgressChanged, this,
            &CMediaIOScreenController::overallProgressChanged);
    connect(m_mediaDownload, &CWebMediaDownloadHandler::downloadCancelled, this, [this] {
        endTransfer();
        emit operationCancelled();
    });
    connect(m_mediaDownload, &CWebMediaDownloadHandler::downloadInProgressChanged, this,
            &CMediaIOScreenController::operationInProgressChanged);
    connect(m_mediaDownload, &CWebMediaDownloadHandler::errorOccurred, this, [this](const QString &message) {
        // Unlike a project download's error, an error here ends the transfer in every case.
        endTransfer();
        emit operationErrorOccurred(message);
    });
}

CWebDownloadScreenController::~CWebDownloadScreenController()
{
    // The handlers are created without a parent, so nothing else deletes them.
    delete m_projectDownload;
    delete m_mediaDownload;
}

void CWebDownloadScreenController::removeUnfinishedDownload(bool remove)
{
    m_projectDownload->answerUnfinishedDownload(remove);
}

void CWebDownloadScreenController::startDownload(const QString &projectId, const QString &projectName)
{
    if (operationInProgress())
        return;
    // The timer and clock start before the handler does: should it report an end from within the
    // call, endTransfer can stop them, whereas starting them afterwards would leave them running.
    m_progressTimer.start(EstimateIntervalMs, this);
    m_startTime.start();
    m_projectDownload->startDownload(projectId, projectName);
}

void CWebDownloadScreenController::downloadFile(const QString &fileName)
{
    const CAppRuntimeData *runtimeData = CServiceRegistry::current().appRuntimeData;
    // Media files belong to the project that is open now; with none open, the handler gets a null
    // id. m_singleMediaDownload is not set here and must already be true for pause, cancel and the
    // progress getters to address this download.
    const SurveyProjectPtr project = runtimeData ? runtimeData->currentProject() : SurveyProjectPtr();
    m_mediaDownload->downloadFile(project ? project->id() : QUuid(), fileName);
}

void CWebDownloadScreenController::endTransfer()
{
    // Clears only what the base class holds. File name and percentages belong to the handlers, so
    // they are not touched as they are in resetUpload.
    m_progressTimer.stop();
    m_startTime.invalidate();
    setEstimatedTimeRemaining(0);
    setCancelInProgress(false);
}

void CWebDownloadScreenController::pauseOperation()
{
    if (m_singleMediaDownload)
        m_mediaDownload->pauseDownload();
    else
        m_projectDownload->pauseDownload();
}

void CWebDownloadScreenController::resumeOperation()
{
    if (m_singleMediaDownload)
        m_mediaDownload->resumeDownload();
    else
        m_projectDownload->resumeDownload();
}

void CWebDownloadScreenController::cancelCurrentOperation()
{
    // Only asks the handler to stop. The screen's state is cleared when downloadCancelled arrives,
    // unlike an upload, which is reset at once.
    if (m_singleMediaDownload)
        m_mediaDownload->cancelDownload();
    else
        m_projectDownload->cancelDownload();
}

bool CWebDownloadScreenController::operationInProgress() const
{
    // For a project, every state except StateIdle counts as in progress and so blocks a new
    // startDownload.
    return m_singleMediaDownload ? m_mediaDownload->downloadInProgress()
                                 : m_projectDownload->state() != CProjectDownloadHandler::StateIdle;
}

QString CWebDownloadScreenController::currentFileName() const
{
    // No copy is kept here: the name and both percentages are fetched from the selected handler on
    // each read, so they cannot differ from its own values.
    return m_singleMediaDownload ? m_mediaDownload->fileName() : m_projectDownload->currentFileName();
}

int CWebDownloadScreenController::currentFileProgress() const
{
    return m_singleMediaDownload ? m_mediaDownload->fileProgress() : m_projectDownload->currentFileProgress();
}

int CWebDownloadScreenController::overallProgress() const
{
    return m_singleMediaDownload ? m_mediaDownload->overallProgress() : m_projectDownload->overallProgress();
}
