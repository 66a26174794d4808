#pragma once

#include "qzqueltoweb_global.h"
#include "requesthandle.h"
#include "uploadfiledata.h"

#include <QDateTime>
#include <QFile>

#include <memory>

namespace Quelto {
namespace Transfer {
class CommitQueue;
class ReplacingFile;
}
namespace Web {

// Streams one file of the storage service into a local file as it arrives: into a temporary file
// beside it (its name + PartialSuffix), which replaces the local file only when the answer is complete
// and successful (2xx), has the announced length (or the listed one, when the answer names none), and is
// on the disk. The sync and rename run on a thread of their own, so that other files go on meanwhile;
// requestFinished comes once they are through. Only the body of a successful answer is written; a
// re-send starts the file over from empty. A failed write ends the request at once (ErrorFileWrite);
// a failure of any kind leaves the local file as it was.
class QZQUELTOWEB_EXPORT DownloadFileHandle : public RequestHandle
{
    Q_OBJECT

public:
    static constexpr qint64 WriteBatchBytes = 256 * 1024;
    static constexpr const char *PartialSuffix = ".download";

    // Creates the local folder and opens the temporary file; a failure is reported through errorOccurred
    // once the event loop runs, and the request then writes nothing.
    DownloadFileHandle(const QString &localFilePath, const QString &remoteFilePath, qint64 totalBytes,
                       QObject *parent = nullptr);
    ~DownloadFileHandle() override;

    // An abort while the complete file is being put in place lets that finish, unreported.
    void abort();
    // True from a complete answer until its file is in place or given up.
    bool isCommitting() const;
    // Waits until the file is in place or given up, and reports it (requestFinished) right here.
    void finishCommit();
    QString remoteFilePath() const { return m_remoteFilePath; }
    bool isFileOpen() const { return m_fileOpen; }

public Q_SLOTS:
    void setReply(QNetworkReply *reply) override;
    void retry() override;

Q_SIGNALS:
    // The answer is complete and successful; the file is being put in place, requestFinished follows.
    void fileReceived();
    void requestFinished(Quelto::Web::DownloadFileResponse response);
    void downloadedBytesChanged(qlonglong totalBytesRead, qlonglong lastBytesRead, qlonglong totalBytesToRead,
                                QString remoteFilePath);

protected Q_SLOTS:
    void onReplyReadyRead();
    void onReplyFinished();

private:
    bool replyIsSuccessful() const;

    bool writeChunk(const QByteArray &chunk);

    QString m_remoteFilePath;
    QString m_localFilePath;
    std::unique_ptr<Transfer::ReplacingFile> m_file;
    Transfer::CommitQueue *m_commits = nullptr;
    qint64 m_bytesRead = 0;
    qint64 m_totalBytes = 0;
    bool m_fileOpen = false;
    bool m_aborted = false;
    bool m_writeFailed = false;
};

// Sends one local file into a bucket and reports progress in bytes of the file.
class QZQUELTOWEB_EXPORT AbstractUploadFileRequestHandle : public RequestHandle
{
    Q_OBJECT

public:
    explicit AbstractUploadFileRequestHandle(const UploadFileData &data);

    void reportInitialProgress();
    UploadFileData uploadFileData() const { return m_data; }
    qint64 fileSize() const { return m_fileSize; }

    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal) override;
    virtual void abort() = 0;

Q_SIGNALS:
    void uploadedBytes(qlonglong totalUploadedSize, qlonglong stepUploadedSize, qlonglong totalFileBytes,
                       QString uploadFile);

protected:
    // File bytes carried by the request in flight; its other bytes count as sent first.
    virtual qint64 payloadSize() const = 0;

    UploadFileData m_data;
    qint64 m_requestProgress = 0;
    qint64 m_fileSize = 0;
    qint64 m_totalUploaded = 0;
};

// A file of at most one part, sent in a single request.
class QZQUELTOWEB_EXPORT UploadFileRequestHandle : public AbstractUploadFileRequestHandle
{
    Q_OBJECT

public:
    using AbstractUploadFileRequestHandle::AbstractUploadFileRequestHandle;

    void setFileSize(qint64 size) { m_fileSize = size; }
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
    void abort() override;

Q_SIGNALS:
    void requestFinished(Quelto::Web::UploadFileResponse response);

protected:
    qint64 payloadSize() const override { return m_fileSize; }
};

// A larger file sent as a multipart upload: the start request, one request per part of at most
// PartSize bytes, then the complete request. The handle reads the next part only after the previous
// part's reply; the creator sends each request it asks for with uploadNextPart, finishUpload and
// abortUpload. Exactly one requestFinished ends the file: success only after the complete reply; a
// failed step, an abort or a reply of no known kind ends it as a failure (after an abort request, when
// the service already holds parts).
class QZQUELTOWEB_EXPORT UploadFileMultiPartRequestHandle : public AbstractUploadFileRequestHandle
{
    Q_OBJECT

public:
    static constexpr qint64 PartSize = 4194304;

    explicit UploadFileMultiPartRequestHandle(const UploadFileData &data);

    bool isFileOpen() const { return m_file.isOpen(); }
    void pause();
    void resume();
    void sendNextPart();
    QDateTime creationTime() const { return m_creationTime; }
    qint64 totalUploadedBytes() const { return m_totalUploaded; }
    QString uploadId() const { return m_uploadId; }
    bool isPaused() const { return m_paused; }

    void setReply(QNetworkReply *reply) override;
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal) override;
    void abort() override;

Q_SIGNALS:
    // The part after the one being sent, read ahead: its request can be made ready meanwhile.
    void prepareNextPart(QString uploadID, QByteArray data, int partNumber);
    void abortUpload(QString uploadID);
    void finishUpload(QString uploadID, QString projectFolderName);
    void uploadNextPart(QString uploadID, QByteArray data, int partNumber);
    void requestFinished(Quelto::Web::UploadFileMultiPartFinishedResponse response);

protected:
    qint64 payloadSize() const override { return m_partSize; }

private:
    enum class Step { Init, Part, Complete, Abort, Other };

    void fail(Error error);
    void finish(Error error);
    // The next part of the file; empty, after the failure is reported, when it cannot be read.
    QByteArray readPart();

    QString m_uploadId;
    // A part read ahead while the one before was with the service; null when there is none.
    QByteArray m_readAhead;
    QFile m_file;
    QDateTime m_creationTime;
    qint64 m_partSize = 0;
    int m_partNumber = 1;
    bool m_paused = false;
    bool m_nextPartDue = false;
    bool m_aborting = false;
    bool m_finished = false;
    Error m_abortReason = ErrorCancelled;
    Step m_replyStep = Step::Init;
};

} // namespace Web
} // namespace Quelto
