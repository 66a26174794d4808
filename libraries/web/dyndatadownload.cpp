/*
 * Runs one download from request to finished file. prepare must succeed before start: it opens the
 * partial file that the readyRead slot appends to, and start connects the reply's signals. The
 * finished slot then decides by status, byte count and commit whether the partial file replaces
 * the target. Pause, abort and a failed write set a flag and abort the reply, and the finished
 * slot reads that flag to end without reporting completion. Subclasses supply only the request.
 */
#include "dyndatadownload.h"

#include "projectdownload.h"
#include "replacingfile.h"
#include "response.h"
#include "transferprogress.h"
#include "webcommunicator.h"
#include "weblog.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>

namespace Quelto {
namespace Web {

namespace {

// The suffix is shared with ProjectDownload, so partial files of both kinds are named alike on
// disk.
const char *const PartialSuffix = ProjectDownload::PartialSuffix;

// The responses' mapping, but an answer without content (a redirect) counts as a network error, and
// a connection that broke off as a lost one.
Error errorOfFailedReply(const QNetworkReply *reply)
{
    // Called only for replies without a success status, so NoError here means that an answer came
    // but brought no file.
    const QNetworkReply::NetworkError error = WebCommunicator::replyError(reply);
    if (error == QNetworkReply::NoError)
        return ErrorNetwork;
    return Response::transferErrorFromNetworkError(error);
}

} // namespace

DynDataDownload::DynDataDownload(WebCommunicator *communicator, uint downloadId, QObject *parent)
    : AbstractDownload(parent)
    , m_communicator(communicator)
    , m_downloadId(downloadId)
{
}

DynDataDownload::~DynDataDownload()
{
    // Disconnected first, because QNetworkReply::abort emits finished at once and would call a
    // slot of an object that is being destroyed.
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

bool DynDataDownload::prepare(const QString &outputFilePath, const QString &projectId)
{
    m_outputFilePath = outputFilePath;
    m_projectId = projectId;
    // A resumed download passes here again, so what the last attempt left is reset. m_aborted is
    // not: an aborted download stays ended.
    m_writeFailed = false;
    m_reportedPercent = -1;
    const QString folder = QFileInfo(outputFilePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        logWebError(QStringLiteral("Could not create download path: \"") + folder + QLatin1Char('"'));
        emit errorOccurred(m_downloadId, ErrorDownloadPath);
        return false;
    }
    // Written under a temporary name: a failed or interrupted download leaves the file as it was.
    m_receivedBytes = 0;
    m_outputFile = std::make_unique<Transfer::ReplacingFile>(outputFilePath, QLatin1String(PartialSuffix));
    if (!m_outputFile->open()) {
        logWebError(QStringLiteral("Could not open output file: \"") + outputFilePath + QStringLiteral("\" ")
                    + m_outputFile->errorString());
        m_outputFile.reset();
        emit errorOccurred(m_downloadId, ErrorFileAccess);
        return false;
    }
    return true;
}

void DynDataDownload::start()
{
    m_reply = sendRequest(m_projectId);
    if (!m_reply)
        return;
    connect(m_reply, &QNetworkReply::readyRead, this, &DynDataDownload::onNetworkReplyReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &DynDataDownload::onNetworkReplyFinished);
}

void DynDataDownload::onNetworkReplyReadyRead()
{
    // A signal from any reply but the current one is dropped.
    if (!m_reply || sender() != m_reply)
        return;
    // Read before the checks, so that the body of an error page is drained from the reply too and
    // thrown away.
    const QByteArray chunk = m_reply->readAll();
    // Error pages and redirects are no part of the file.
    if (m_writeFailed || !m_outputFile || !WebCommunicator::hasSuccessStatus(m_reply))
        return;
    m_receivedBytes += chunk.size();
    if (!m_outputFile->write(chunk)) {
        logWebError(QStringLiteral("Could not write output file: ") + m_outputFile->errorString());
        // Set before abort, whose finished signal arrives inside the call and must find the
        // failure recorded. That nested slot clears m_reply, so nothing after abort may use the
        // reply, and progress is not reported.
        m_writeFailed = true;
        emit errorOccurred(m_downloadId, ErrorFileWrite);
        abort();
        return;
    }
    reportProgress();
}

void DynDataDownload::reportProgress()
{
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // Without an announced length the share is not known: 0 until the end.
    const int progress = known && length > 0 ? percentOf(m_outputFile->size(), length) : 0;
    // Many small chunks fall on the same percentage and are reported once. The start value of -1
    // lets the first chunk report even 0.
    if (progress == m_reportedPercent)
        return;
    m_reportedPercent = progress;
    emit fileDownloadProgressChanged(m_downloadId, m_outputFilePath, progress);
    emit totalDownloadProgressChanged(m_downloadId, 0, 1, progress, QStringList{m_outputFilePath});
}

void DynDataDownload::onNetworkReplyFinished()
{
    QNetworkReply *finished = m_reply;
    if (!finished || sender() != finished)
        return;
    // Bytes still buffered at the end are written before the length is judged. The direct call
    // passes the sender check, as sender() is still this reply.
    if (finished->bytesAvailable() > 0 && !m_paused && !m_aborted)
        onNetworkReplyReadyRead();
    disconnect(finished, nullptr, this, nullptr);
    // Deletion waits for the event loop, so the status and attributes of finished can still be
    // read below.
    finished->deleteLater();
    m_reply = nullptr;
    // Held locally from here on, so each early return destroys the uncommitted file, and a resume
    // can put a new one into the member.
    std::unique_ptr<Transfer::ReplacingFile> output = std::move(m_outputFile);
    if (m_paused || m_aborted || m_writeFailed || !output)
        return;
    // Negative when no length is known; then any byte count is accepted. With 1000 announced and
    // 600 received, the file is dropped and ErrorNetwork reported.
    const qint64 announced = WebCommunicator::announcedBodySize(finished);
    // Whoever hears of a failure may remove the folder at once: the partial file is gone before.
    const bool whole = WebCommunicator::hasSuccessStatus(finished) && (announced < 0 || m_receivedBytes == announced);
    // The first two branches below run only after this reset and must not touch output. The commit
    // branch is reached only for a whole body, where output is still set.
    if (!whole)
        output.reset();
    if (!WebCommunicator::hasSuccessStatus(finished)) {
        const QVariant status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        logWebError(QStringLiteral("Download of \"") + m_outputFilePath
                                + QStringLiteral("\" failed, HTTP status: ") + status.toString());
        emit errorOccurred(m_downloadId, errorOfFailedReply(finished));
    } else if (announced >= 0 && m_receivedBytes != announced) {
        // Qt may end a reply whose connection closed early without an error.
        logWebError(QStringLiteral("Download of \"%1\" ended after %2 of %3 bytes")
                        .arg(m_outputFilePath)
                        .arg(m_receivedBytes)
                        .arg(announced));
        emit errorOccurred(m_downloadId, ErrorNetwork);
    } else if (!output->commit(m_receivedBytes)) {
        logWebError(QStringLiteral("Could not write output file: ") + output->errorString());
        emit errorOccurred(m_downloadId, ErrorFileWrite);
    }
    emit downloadCompleted(m_downloadId);
}

void DynDataDownload::abort()
{
    if (m_aborted)
        return;
    // The flag goes first, since the finished slot runs inside m_reply->abort() and would
    // otherwise report a network error.
    m_aborted = true;
    if (m_reply)
        m_reply->abort();
}

void DynDataDownload::pause()
{
    if (m_paused)
        return;
    // Same order as in abort: the finished slot must see the pause, so that it drops the partial
    // file silently.
    m_paused = true;
    if (m_reply)
        m_reply->abort();
}

void DynDataDownload::resume()
{
    if (!m_paused || m_aborted)
        return;
    // Cleared before start, or the finished slot would take the new reply for a paused one and
    // discard its file.
    m_paused = false;
    if (prepare(m_outputFilePath, m_projectId))
        start();
}

QNetworkReply *PeerscopeProjectDataDownload::sendRequest(const QString &projectId)
{
    return m_communicator->getPeerscopeProjectData(projectId);
}

QNetworkReply *PeerscopeSurveyDataDownload::sendRequest(const QString &projectId)
{
    return m_communicator->getPeerscopeSurveyData(projectId);
}

QNetworkReply *PeerscopeManholeDataDownload::sendRequest(const QString &projectId)
{
    return m_communicator->getPeerscopeManholeData(projectId);
}

PeerscopeProjectSingleFileDownload::PeerscopeProjectSingleFileDownload(const QString &url,
                                                                       WebCommunicator *communicator,
                                                                       uint downloadId, QObject *parent)
    : DynDataDownload(communicator, downloadId, parent)
    , m_url(url)
{
}

// The project id is ignored: the link given to the constructor alone decides what is fetched.
QNetworkReply *PeerscopeProjectSingleFileDownload::sendRequest(const QString &)
{
    return m_communicator->getUrl(m_url);
}

} // namespace Web
} // namespace Quelto
