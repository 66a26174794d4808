/*
 * Moves files to and from the storage service, with each handle driven by the signals of its
 * current network reply. A download appends the arriving bytes to a temporary file and then hands
 * that file to a commit queue, so its outcome can come after the reply is gone. A single-request
 * upload ends with its one reply. A multipart upload is a chain in which a reply's text decides
 * the next step and signals ask the creator to send it. Flags for aborting, finishing and failed
 * writes are set before the calls that can re-enter the handle, and that order has to stay.
 */
#include "transferhandles.h"

#include "commitqueue.h"
#include "logger.h"
#include "replacingfile.h"
#include "webcommunicator.h"
#include "webconstants.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>

namespace Quelto {
namespace Web {

using Logging::CLogger;

// ---- DownloadFileHandle

DownloadFileHandle::DownloadFileHandle(const QString &localFilePath, const QString &remoteFilePath, qint64 totalBytes,
                                       QObject *parent)
    : RequestHandle(parent)
    , m_remoteFilePath(remoteFilePath)
    , m_localFilePath(localFilePath)
    , m_commits(new Transfer::CommitQueue(this))
    , m_totalBytes(totalBytes)
{
    // Both failures below are reported later because nobody can have connected to the signals of
    // an object still being constructed. Without the folder m_file stays null, so the other
    // methods test it before use; when only the open fails, m_file exists but m_fileOpen is false.
    const QString folder = QFileInfo(localFilePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        CLogger::logMessage(CLogger::LogLevelError, logCategory(),
                            QStringLiteral("Couldn't create download path: \"") + folder + QLatin1Char('"'));
        reportErrorLater(ErrorDownloadPath);
        return;
    }
    m_file = std::make_unique<Transfer::ReplacingFile>(localFilePath, QLatin1String(PartialSuffix));
    m_fileOpen = m_file->open();
    if (!m_fileOpen) {
        CLogger::logMessage(CLogger::LogLevelError, logCategory(),
                            QStringLiteral("Couldn't open file: \"") + QFileInfo(localFilePath).absoluteFilePath()
                                + QStringLiteral("\" ") + m_file->errorString());
        reportErrorLater(ErrorFileAccess);
    }
}

DownloadFileHandle::~DownloadFileHandle() = default;

void DownloadFileHandle::setReply(QNetworkReply *reply)
{
    if (!adoptReply(reply))
        return;
    connect(reply, &QNetworkReply::readyRead, this, &DownloadFileHandle::onReplyReadyRead);
    connect(reply, &QNetworkReply::finished, this, &DownloadFileHandle::onReplyFinished);
}

bool DownloadFileHandle::replyIsSuccessful() const
{
    // The attribute is invalid when no HTTP status line was received, which counts as failure
    // here, as does a redirect such as 302.
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
}

void DownloadFileHandle::onReplyReadyRead()
{
    // A signal from a reply that has since been replaced is ignored, so its bytes cannot get into
    // the new attempt's file.
    if (!m_reply || sender() != m_reply || m_writeFailed)
        return;
    // Written in larger pieces than they arrive in: fewer writes and reports. The rest follows when
    // the reply finishes.
    if (!m_reply->isFinished() && m_reply->bytesAvailable() < WriteBatchBytes)
        return;
    // Read before the status is checked, so that the body of an error answer is drained from the
    // reply although it is not written.
    const QByteArray chunk = m_reply->readAll();
    m_replyBytes += chunk.size();
    // An error page or a redirect is no part of the file.
    if (!m_fileOpen || !replyIsSuccessful())
        return;
    if (!writeChunk(chunk))
        return;
    m_bytesRead += chunk.size();
    emit downloadedBytesChanged(m_bytesRead, chunk.size(), m_totalBytes, m_remoteFilePath);
}

bool DownloadFileHandle::writeChunk(const QByteArray &chunk)
{
    if (m_file->write(chunk))
        return true;
    CLogger::logMessage(CLogger::LogLevelError, logCategory(),
                        QStringLiteral("Error while writing to file: ") + m_file->errorString());
    // Nothing more of this file can be kept: the rest is not fetched, and the request ends as failed.
    m_writeFailed = true;
    // Both flags are set before abort(), which makes the reply emit finished: onReplyFinished must
    // already see the failed write, or it would report the cancelled reply instead of
    // ErrorFileWrite.
    m_fileOpen = false;
    emit errorOccurred(ErrorFileWrite);
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
    return false;
}

// Decides the outcome of one attempt. The leftover bytes are read by calling onReplyReadyRead
// directly; sender() is still the finished reply there, and isFinished() lifts the batch limit, so
// a last piece below WriteBatchBytes is written too.
void DownloadFileHandle::onReplyFinished()
{
    QNetworkReply *finished = m_reply;
    if (!finished || sender() != finished)
        return;
    if (m_aborted) {
        releaseReply();
        return;
    }
    // Whatever is left (a reply that finishes before its last readyRead is handled).
    if (finished->bytesAvailable() > 0 && !m_writeFailed)
        onReplyReadyRead();
    DownloadFileResponse response;
    if (m_writeFailed) {
        response.setError(ErrorFileWrite);
    } else {
        // This comes before the checks below, which read the outcome from m_lastError. When the
        // request is sent again, nothing is reported for this attempt.
        takeOutcome(finished);
        if (resentAfterFailure(finished))
            return;
        response.setNetworkError(m_lastError);
        // A status outside 2xx can arrive without a network error, for example a redirect that is
        // not followed. It must not pass as a finished file.
        if (m_lastError == QNetworkReply::NoError && !replyIsSuccessful()) {
            const QVariant status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            CLogger::logMessage(CLogger::LogLevelError, logCategory(),
                                QStringLiteral("Download answered without content, HTTP status: ") + status.toString());
            response.setError(ErrorNetwork);
        } else if (m_lastError == QNetworkReply::NoError && m_fileOpen) {
            // What the answer announced, else what the listing said.
            const qint64 announced = WebCommunicator::announcedBodySize(finished);
            // An announced length of 0 counts as known and wins over the listing. With none
            // announced (-1) and 5000 listed, 5000 is expected; with neither known, -1 is passed
            // on.
            const qint64 expected = announced >= 0 ? announced : (m_totalBytes > 0 ? m_totalBytes : -1);
            m_fileOpen = false;
            if (m_reply == finished)
                releaseReply();
            // The queue takes the file over and leaves m_file null, so a later abort() finds
            // nothing to discard and the commit runs on. The callback keeps its own copy of the
            // response, since this method has returned by the time of a later report.
            m_commits->commit(std::move(m_file), expected,
                              [this, response](bool committed, const QString &error) mutable {
                                  if (m_aborted)
                                      return;
                                  if (!committed) {
                                      CLogger::logMessage(CLogger::LogLevelError, logCategory(),
                                                          QStringLiteral("Couldn't write downloaded file: ") + error);
                                      response.setError(ErrorFileWrite);
                                  }
                                  emit requestFinished(response);
                              });
            emit fileReceived();
            return;
        } else if (m_lastError == QNetworkReply::NoError) {
            // The answer was good but there was no open file to take it, because opening or
            // restarting the temporary file had failed.
            CLogger::logMessage(CLogger::LogLevelError, logCategory(),
                                QStringLiteral("Couldn't write downloaded file: ") + m_localFilePath);
            response.setError(ErrorFileWrite);
        }
    }
    if (!response.isSuccess() && m_file)
        m_file->discard();
    m_fileOpen = false;
    emit requestFinished(response);
    // Receivers of requestFinished have run by now, so the reply is released only if it is still
    // the current one.
    if (m_reply == finished)
        releaseReply();
}

void DownloadFileHandle::retry()
{
    // The file starts over from empty: the bytes of the failed attempt are taken back.
    const qint64 written = m_fileOpen ? m_file->size() : 0;
    // The negative step lets a receiver that adds up the steps arrive at zero again: after 3000
    // written bytes it gets a total of 0 and a step of -3000. The size is taken before restart()
    // empties the file.
    m_bytesRead = 0;
    emit downloadedBytesChanged(0, -written, m_totalBytes, m_remoteFilePath);
    if (m_fileOpen && !m_file->restart()) {
        // The request is still sent again, but its body is not written and a successful answer
        // ends as ErrorFileWrite.
        m_fileOpen = false;
        CLogger::logMessage(CLogger::LogLevelError, logCategory(), m_file->errorString());
    }
    RequestHandle::retry();
}

bool DownloadFileHandle::isCommitting() const
{
    return m_commits->pending() > 0;
}

void DownloadFileHandle::finishCommit()
{
    m_commits->finishAll();
}

void DownloadFileHandle::abort()
{
    // Set first, so that a finished signal caused by stopping the reply is taken as an abort and
    // reports nothing.
    m_aborted = true;
    abortReply();
    if (m_file)
        m_file->discard();
    m_fileOpen = false;
}

// ---- AbstractUploadFileRequestHandle

AbstractUploadFileRequestHandle::AbstractUploadFileRequestHandle(const UploadFileData &data)
    : RequestHandle(nullptr)
    , m_data(data)
{
}

void AbstractUploadFileRequestHandle::reportInitialProgress()
{
    emit uploadedBytes(0, 0, m_fileSize, m_data.url());
}

void AbstractUploadFileRequestHandle::onUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    // Qt reports (0, 0) when there is nothing (more) to tell; that is no progress.
    if (bytesTotal <= 0)
        return;
    // Bytes beyond the payload are counted as sent first. With a payload of 1000 in a request of
    // 1200, 150 sent bytes give 0, 700 give 500 and 1200 give 1000.
    const qint64 progress = qMax<qint64>(0, bytesSent - (bytesTotal - payloadSize()));
    const qint64 step = qMax<qint64>(0, progress - m_requestProgress);
    m_requestProgress = progress;
    // This total runs on across the parts of a file, while m_requestProgress covers one request
    // and is set to 0 for each new part.
    m_totalUploaded += step;
    emit uploadedBytes(m_totalUploaded, step, m_fileSize, m_data.url());
}

// ---- UploadFileRequestHandle

void UploadFileRequestHandle::handleReply(const QString &, QNetworkReply::NetworkError error)
{
    // The reply's text is not looked at; the network error alone decides.
    UploadFileResponse response;
    response.setNetworkError(error);
    emit requestFinished(response);
}

void UploadFileRequestHandle::abort()
{
    abortReply();
}

// ---- UploadFileMultiPartRequestHandle

UploadFileMultiPartRequestHandle::UploadFileMultiPartRequestHandle(const UploadFileData &data)
    : AbstractUploadFileRequestHandle(data)
    , m_file(data.url())
    , m_creationTime(QDateTime::currentDateTimeUtc())
{
    // The file stays open for all parts. A failure is only logged here; sendNextPart reports it as
    // ErrorFileAccess.
    if (m_file.open(QIODevice::ReadOnly)) {
        m_fileSize = m_file.size();
    } else {
        CLogger::logMessage(CLogger::LogLevelError, logCategory(),
                            QStringLiteral("Couldn't open upload file: \"") + data.url() + QLatin1Char('"'));
    }
}

void UploadFileMultiPartRequestHandle::setReply(QNetworkReply *reply)
{
    RequestHandle::setReply(reply);
    if (!reply)
        return;
    // Which of its requests a reply answers: a failure means something else after each of them.
    const QString path = reply->url().path();
    if (path.endsWith(Constants::Route::MULTIPART_UPLOAD_INIT))
        m_replyStep = Step::Init;
    else if (path.endsWith(Constants::Route::MULTIPART_UPLOAD_UPLOAD))
        m_replyStep = Step::Part;
    else if (path.endsWith(Constants::Route::MULTIPART_UPLOAD_COMPLETE))
        m_replyStep = Step::Complete;
    else if (path.endsWith(Constants::Route::MULTIPART_UPLOAD_ABORT))
        m_replyStep = Step::Abort;
    else
        m_replyStep = Step::Other;
}

void UploadFileMultiPartRequestHandle::handleReply(const QString &reply, QNetworkReply::NetworkError error)
{
    if (m_finished)
        return;
    // While aborting only the abort request's answer counts: the reply cut off by abort() is ignored.
    if (m_aborting && m_replyStep != Step::Abort)
        return;
    if (m_aborting) {
        // Any answer to the abort request ends the file, even a failed one, and the reason
        // reported is the one that led to the abort.
        finish(m_abortReason);
        return;
    }
    if (error != QNetworkReply::NoError) {
        fail(Response::errorFromNetworkError(error));
        return;
    }
    if (reply.contains(QLatin1String("InitMultipartUploadResponse"))) {
        UploadFileMultiPartInitResponse response;
        response.setNetworkError(error);
        response.parse(reply);
        m_uploadId = response.multipartUploadId();
        if (m_uploadId.isEmpty()) {
            CLogger::logMessage(CLogger::LogLevelError, logCategory(),
                                QStringLiteral("Multipart upload started without an id: \"") + m_data.url()
                                    + QLatin1Char('"'));
            // Without an id there is nothing an abort request could name, so the file ends here
            // directly.
            finish(ErrorServer);
            return;
        }
        sendNextPart();
    } else if (reply.contains(QLatin1String("PutMultipartUploadResponse"))) {
        sendNextPart();
    } else if (reply.contains(QLatin1String("AbortMultipartUploadResponse"))) {
        // The service gave the upload up by itself: the file is not there.
        finish(m_abortReason);
    } else if (reply.contains(QLatin1String("CompleteMultipartUploadResponse"))) {
        finish(ErrorNone);
    } else {
        CLogger::logMessage(CLogger::LogLevelError, logCategory(),
                            QStringLiteral("Multipart upload answered with a reply of no known kind: \"") + m_data.url()
                                + QLatin1Char('"'));
        fail(ErrorServer);
    }
}

void UploadFileMultiPartRequestHandle::sendNextPart()
{
    if (m_finished || m_aborting)
        return;
    if (m_paused) {
        // Remembered for resume(), as no further reply would come to start the next step. The
        // complete request is held back in the same way.
        m_nextPartDue = true;
        return;
    }
    m_nextPartDue = false;
    if (!m_file.isOpen()) {
        fail(ErrorFileAccess);
        return;
    }
    QByteArray data;
    if (m_readAhead.isNull()) {
        // Asked only when no part is read ahead: the file can be at its end while its last part
        // still waits in m_readAhead.
        if (m_file.atEnd()) {
            emit finishUpload(m_uploadId, m_data.projectFolderName());
            return;
        }
        data = readPart();
        if (data.isEmpty())
            return;
    } else {
        data = m_readAhead;
        m_readAhead = QByteArray();
    }
    // Set before the signal, because payloadSize() returns it for the progress of this request.
    m_partSize = data.size();
    m_requestProgress = 0;
    emit uploadNextPart(m_uploadId, data, m_partNumber);
    // Raised right after the part is handed on, so prepareNextPart announces the number the part
    // will be sent with. A file of 10485760 bytes gives parts 1 and 2 of 4194304 bytes and part 3
    // of 2097152.
    ++m_partNumber;
}

QByteArray UploadFileMultiPartRequestHandle::readPart()
{
    QByteArray data(static_cast<int>(qMin(PartSize, m_file.bytesAvailable())), Qt::Uninitialized);
    const qint64 count = m_file.read(data.data(), data.size());
    // Both callers have ruled out the end of the file, so reading 0 bytes is a failure too.
    if (count <= 0) {
        CLogger::logMessage(CLogger::LogLevelError, logCategory(),
                            QStringLiteral("Couldn't read upload file: \"") + m_data.url() + QLatin1Char('"'));
        fail(ErrorFileAccess);
        return QByteArray();
    }
    // A short read makes a shorter part; the next read goes on from where this one stopped.
    data.truncate(static_cast<int>(count));
    return data;
}

void UploadFileMultiPartRequestHandle::onUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    AbstractUploadFileRequestHandle::onUploadProgress(bytesSent, bytesTotal);
    // A part is on its way: the next one is read and handed on for encoding while the service takes this.
    if (m_replyStep != Step::Part || bytesTotal <= 0 || bytesSent < bytesTotal || !m_readAhead.isNull() || m_finished
        || m_aborting || !m_file.isOpen() || m_file.atEnd())
        return;
    m_readAhead = readPart();
    if (!m_readAhead.isEmpty())
        emit prepareNextPart(m_uploadId, m_readAhead, m_partNumber);
}

void UploadFileMultiPartRequestHandle::pause()
{
    // The request in flight goes on; the pause takes effect at the next sendNextPart().
    m_paused = true;
}

void UploadFileMultiPartRequestHandle::resume()
{
    m_paused = false;
    // Only a part held back by the pause goes now; one still in flight brings the next with its reply.
    if (m_nextPartDue)
        sendNextPart();
}

void UploadFileMultiPartRequestHandle::abort()
{
    if (m_finished || m_aborting)
        return;
    // Set before the reply is stopped, so that handleReply ignores the cut-off answer.
    m_aborting = true;
    m_abortReason = ErrorCancelled;
    abortReply();
    if (m_uploadId.isEmpty()) {
        // Nothing to give up on the service's side; the answer comes from the event loop, as a reply would.
        QMetaObject::invokeMethod(this, [this] { finish(ErrorCancelled); }, Qt::QueuedConnection);
        return;
    }
    emit abortUpload(m_uploadId);
}

void UploadFileMultiPartRequestHandle::fail(Error error)
{
    // Parts the service already holds are given up before the file is reported failed.
    if (m_uploadId.isEmpty() || m_replyStep == Step::Complete || m_replyStep == Step::Abort) {
        // No abort request is sent without an id, nor after a complete or abort request has
        // failed.
        finish(error);
        return;
    }
    m_aborting = true;
    m_abortReason = error;
    emit abortUpload(m_uploadId);
}

void UploadFileMultiPartRequestHandle::finish(Error error)
{
    if (m_finished)
        return;
    // Set before the signal, so that a call made from a receiver cannot report the file twice.
    m_finished = true;
    UploadFileMultiPartFinishedResponse response;
    response.setError(error);
    emit requestFinished(response);
}

} // namespace Web
} // namespace Quelto
