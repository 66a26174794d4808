#include "families/rillcam/xwmediadownload.h"

#include "communication/peeraddress.h"
#include "commitqueue.h"
#include "logger.h"
#include "mp4videoorientationpatcher.h"
#include "replacingfile.h"
#include "stallwatch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace Ryn {
namespace Multimedia {

namespace {

const QString LogCategory = QStringLiteral("RynSystemsLibrary");

using Quelto::Transfer::CommitQueue;
using Quelto::Transfer::ReplacingFile;
using Quelto::Transfer::StallWatch;

void logWarning(const QString &text)
{
    Quelto::Logging::CLogger::logMessage(Quelto::Logging::CLogger::LogLevelWarning, LogCategory, text);
}

// The whole file's size from a "Content-Range: bytes first-last/size" value; -1 when it names none.
qint64 sizeFromContentRange(const QByteArray &range)
{
    const int slash = range.lastIndexOf('/');
    bool ok = false;
    const qint64 size = slash < 0 ? -1 : range.mid(slash + 1).trimmed().toLongLong(&ok);
    return ok && size >= 0 ? size : -1;
}

// Errors of the connection itself, after which the rest of the file may still come.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error != QNetworkReply::OperationCanceledError
           && int(error) < int(QNetworkReply::ProxyConnectionRefusedError);
}

} // namespace

CXWMediaDownload::CXWMediaDownload(const QVector<CRemoteFileInfo> &files, const QVector<QString> &targets,
                                   QObject *parent)
    : CAbstractMediaDownload(parent)
    , m_files(files)
    , m_targets(targets)
    , m_network(new QNetworkAccessManager(this))
    , m_stallWatch(new StallWatch(this))
    , m_commits(new CommitQueue(this))
{
    for (const CRemoteFileInfo &file : files)
        m_totalSize += qMax<qint64>(0, file.fileSize());
    // A silent request is given up in time for two more to try before the file counts as stalled.
    m_stallWatch->setRequestLimit(m_stallWatch->limit() / 3);
    connect(m_stallWatch, &StallWatch::stalled, this, &CXWMediaDownload::onStalled);
    connect(m_commits, &CommitQueue::idle, this, [this] {
        if (m_finishing)
            announceFinished();
    });
}

CXWMediaDownload::~CXWMediaDownload()
{
    dropReply();
    // The partial data goes with the temporary file.
    delete m_temporaryFile;
}

QByteArray CXWMediaDownload::rangeHeaderValue(qint64 offset, qint64 size)
{
    return "bytes=" + QByteArray::number(offset) + '-' + QByteArray::number(size);
}

int CXWMediaDownload::percent(qint64 done, qint64 size, bool complete)
{
    if (size <= 0)
        return complete ? 100 : 0;
    return int(qBound(0.0, double(done) / double(size) * 100.0, 100.0));
}

void CXWMediaDownload::start()
{
    if (m_state != StateIdle || m_result != ResultNone)
        return;
    m_state = StateRunning;
    nextFile();
}

void CXWMediaDownload::pause()
{
    QMetaObject::invokeMethod(this, "deferredPause", Qt::QueuedConnection);
}

void CXWMediaDownload::resume()
{
    QMetaObject::invokeMethod(this, "deferredResume", Qt::QueuedConnection);
}

void CXWMediaDownload::deferredPause()
{
    if (m_state != StateRunning)
        return;
    m_state = StatePaused;
    // The partial temporary file and the counters stay for the resume.
    dropReply();
    m_stallWatch->stop();
}

void CXWMediaDownload::deferredResume()
{
    if (m_state != StatePaused)
        return;
    m_state = StateRunning;
    m_retriesWithoutProgress = 0;
    // A pause is no silence of the camera.
    m_stallWatch->restart();
    sendRequest();
}

void CXWMediaDownload::cancel()
{
    if (m_state != StateRunning && m_state != StatePaused)
        return;
    m_state = StateCancelled;
    dropReply();
    dropTemporaryFile();
    finish(ResultCancelled);
}

void CXWMediaDownload::nextFile()
{
    ++m_index;
    if (m_index >= m_files.size()) {
        m_index = -1;
        m_state = StateIdle;
        m_totalProgress = percent(m_totalBytes, m_totalSize, true);
        emit totalProgressChanged();
        finish(ResultSuccess);
        return;
    }
    const CRemoteFileInfo &file = m_files.at(m_index);
    if (m_currentFileUrl != file.fileUrl()) {
        m_currentFileUrl = file.fileUrl();
        emit currentFileUrlChanged();
    }
    m_currentFileBytes = 0;
    m_currentFileSize = qMax<qint64>(0, file.fileSize());
    m_currentFileProgress = 0;
    m_retriesWithoutProgress = 0;
    emit currentFileSizeChanged();
    emit currentFileProgressChanged();

    m_temporaryFile = new ReplacingFile(m_targets.at(m_index));
    if (!m_temporaryFile->open()) {
        logWarning(m_temporaryFile->errorString());
        dropTemporaryFile();
        --m_index;
        m_state = StateIdle;
        finish(ResultFileError);
        return;
    }
    m_stallWatch->restart();
    sendRequest();
}

void CXWMediaDownload::sendRequest()
{
    QNetworkRequest request(Communication::CPeerAddress::resolveUrl(QUrl(m_currentFileUrl)));
    // The bytes as stored: a compressed answer would not count against the file's size.
    request.setRawHeader("Accept-Encoding", "identity");
    m_requestOffset = m_currentFileBytes;
    if (m_requestOffset > 0)
        request.setRawHeader("Range", rangeHeaderValue(m_requestOffset, m_currentFileSize));
    m_replyChecked = false;
    m_replyRefused = false;
    m_replyBytes = 0;
    m_announcedFileSize = -1;
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    m_stallWatch->follow(reply);
    const QPointer<QNetworkReply> guard(reply);
    connect(reply, &QNetworkReply::readyRead, this, [this, guard] { onReplyReadyRead(guard.data()); });
    connect(reply, &QNetworkReply::finished, this, [this, guard] { onReplyFinished(guard.data()); },
            Qt::QueuedConnection);
}

bool CXWMediaDownload::acceptReplyStatus(QNetworkReply *reply)
{
    if (m_replyChecked)
        return !m_replyRefused;
    const QVariant attribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!attribute.isValid())
        return true; // no answer yet: the error decides
    m_replyChecked = true;
    const int status = attribute.toInt();
    bool lengthKnown = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&lengthKnown);
    if (m_requestOffset > 0 && status == 206) {
        // The rest must begin where the file stands, or it would be spliced in at the wrong place.
        const QByteArray range = reply->rawHeader("Content-Range");
        const QByteArray expected = "bytes " + QByteArray::number(m_requestOffset) + '-';
        m_replyRefused = !range.startsWith(expected);
        m_announcedFileSize = sizeFromContentRange(range);
        if (m_announcedFileSize < 0 && lengthKnown)
            m_announcedFileSize = m_requestOffset + length;
    } else if (status == 200) {
        // The whole file, also when the rest was asked for: start the file over.
        if (m_requestOffset > 0)
            rewindCurrentFile();
        m_announcedFileSize = lengthKnown ? length : -1;
    } else {
        m_replyRefused = true;
    }
    return !m_replyRefused;
}

void CXWMediaDownload::rewindCurrentFile()
{
    m_totalBytes -= m_currentFileBytes;
    m_currentFileBytes = 0;
    m_requestOffset = 0;
    if (!m_temporaryFile->restart()) {
        logWarning(m_temporaryFile->errorString());
        m_state = StateFailed;
    }
}

void CXWMediaDownload::onReplyReadyRead(QNetworkReply *reply)
{
    if (m_state != StateRunning || !reply || reply != m_reply)
        return;
    const QByteArray data = reply->readAll();
    // An answer that is not the file (or not its rest) is read and dropped; its end fails the file.
    if (!acceptReplyStatus(reply) || m_state != StateRunning)
        return;
    if (!m_temporaryFile->write(data)) {
        // Not a byte more of this file can be kept: a full disk, a file size limit.
        logWarning(m_temporaryFile->errorString());
        m_state = StateFailed;
        if (!reply->isFinished())
            reply->abort();
        return;
    }
    m_replyBytes += data.size();
    addWritten(data.size());
}

void CXWMediaDownload::addWritten(qint64 bytes)
{
    if (bytes <= 0)
        return;
    m_currentFileBytes += bytes;
    const int fileProgress = percent(m_currentFileBytes, m_currentFileSize, false);
    if (fileProgress != m_currentFileProgress) {
        m_currentFileProgress = fileProgress;
        emit currentFileProgressChanged();
    }
    m_totalBytes += bytes;
    const int totalProgress = percent(m_totalBytes, m_totalSize, false);
    if (totalProgress != m_totalProgress) {
        m_totalProgress = totalProgress;
        emit totalProgressChanged();
    }
}

void CXWMediaDownload::onReplyFinished(QNetworkReply *reply)
{
    if (!reply || reply != m_reply)
        return;
    // What is still buffered belongs to the file too.
    if (m_state == StateRunning && reply->bytesAvailable() > 0)
        onReplyReadyRead(reply);
    m_reply = nullptr;
    reply->deleteLater();

    if (m_state == StateFailed) {
        dropTemporaryFile();
        finish(ResultFileError);
        return;
    }
    if (m_state != StateRunning)
        return;

    const QNetworkReply::NetworkError error = reply->error();
    const bool statusAccepted = acceptReplyStatus(reply);
    if (m_state == StateFailed) {
        dropTemporaryFile();
        finish(ResultFileError);
        return;
    }
    bool lengthKnown = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&lengthKnown);
    const bool whole = !lengthKnown || m_replyBytes >= announced;
    if (statusAccepted && error == QNetworkReply::NoError && whole) {
        if (!completeCurrentFile()) {
            finish(ResultFileError);
            return;
        }
        nextFile();
        return;
    }
    // A connection cut short: ask for the rest, as long as the camera keeps sending.
    const bool cut = statusAccepted && (error == QNetworkReply::NoError || isConnectionError(error));
    if (cut) {
        m_retriesWithoutProgress = m_replyBytes > 0 ? 0 : m_retriesWithoutProgress + 1;
        if (m_retriesWithoutProgress <= MaxRetriesWithoutProgress) {
            sendRequest();
            return;
        }
    }
    dropTemporaryFile();
    m_state = StateFailed;
    finish(ResultNetworkError);
}

bool CXWMediaDownload::completeCurrentFile()
{
    m_stallWatch->stop();
    const CRemoteFileInfo &file = m_files.at(m_index);
    const QString target = m_targets.at(m_index);
    if (file.fileType() == RemoteMediaTypes::FileTypeVideo) {
        CMP4VideoOrientationPatcher patcher(m_temporaryFile->file());
        if (!patcher.run())
            Quelto::Logging::CLogger::logMessage(Quelto::Logging::CLogger::LogLevelInformation, LogCategory,
                                                 QStringLiteral("Failed to patch video orientation."), {target});
    }
    // The copy carries the camera's time: with its size it tells the copy from a different file of
    // the same name (a camera whose counter started again).
    const QDateTime fileTime = file.localCreationTime();
    if (fileTime.isValid() && !m_temporaryFile->file().setFileTime(fileTime, QFileDevice::FileModificationTime))
        logWarning(QStringLiteral("Cannot give %1 the camera's time: %2").arg(target, m_temporaryFile->file().errorString()));
    // Replaces a file the user agreed to overwrite in one step, only once the new one is whole and on
    // the disk; the next file comes meanwhile.
    const qint64 expected = m_announcedFileSize >= 0 ? m_announcedFileSize : m_currentFileBytes;
    std::unique_ptr<ReplacingFile> complete(m_temporaryFile);
    m_temporaryFile = nullptr;
    m_commits->commit(std::move(complete), expected,
                      [this, target](bool committed, const QString &error) { onCommitted(target, committed, error); });
    if (m_currentFileProgress != 100) {
        m_currentFileProgress = 100;
        emit currentFileProgressChanged();
    }
    return true;
}

void CXWMediaDownload::onCommitted(const QString &target, bool committed, const QString &error)
{
    if (committed) {
        m_downloaded.append(target);
        return;
    }
    logWarning(error);
    if (m_finishing) {
        // Every file had come, but this one cannot be kept.
        if (m_result == ResultSuccess)
            m_result = ResultFileError;
        return;
    }
    dropReply();
    dropTemporaryFile();
    m_state = StateFailed;
    finish(ResultFileError);
}

void CXWMediaDownload::onStalled()
{
    if (m_state != StateRunning || !m_reply)
        return;
    const bool gaveUp = m_stallWatch->isExhausted();
    logWarning(QStringLiteral("No data from the camera for %1 ms: %2")
                   .arg(m_stallWatch->quietMs())
                   .arg(gaveUp ? QStringLiteral("download given up") : QStringLiteral("asking again")));
    const bool progressed = m_replyBytes > 0;
    dropReply();
    m_retriesWithoutProgress = progressed ? 0 : m_retriesWithoutProgress + 1;
    if (!gaveUp && m_retriesWithoutProgress <= MaxRetriesWithoutProgress) {
        // As after a cut: the rest, with a range.
        sendRequest();
        return;
    }
    m_stallWatch->stop();
    dropTemporaryFile();
    m_state = StateFailed;
    finish(ResultNetworkError);
}

void CXWMediaDownload::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void CXWMediaDownload::dropTemporaryFile()
{
    delete m_temporaryFile;
    m_temporaryFile = nullptr;
}

void CXWMediaDownload::finish(int result)
{
    m_stallWatch->stop();
    if (m_finishing)
        return;
    m_finishing = true;
    m_result = result;
    // Told once the files still being put in place are there, so that downloadedFiles() is complete.
    if (m_commits->pending() == 0)
        announceFinished();
}

void CXWMediaDownload::announceFinished()
{
    if (m_announced)
        return;
    m_announced = true;
    QMetaObject::invokeMethod(this, "finished", Qt::QueuedConnection);
}

} // namespace Multimedia
} // namespace Ryn
