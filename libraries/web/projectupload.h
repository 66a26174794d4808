#pragma once

#include "qzqueltoweb_global.h"
#include "storageresponses.h"
#include "transferprogress.h"
#include "uploadrecord.h"
#include "webtypes.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace Quelto {
namespace Web {

class AbstractUploadFileRequestHandle;
class UploadFileMultiPartRequestHandle;
class UploadFileData;
class WebCommunicator;

// One local file waiting to be sent.
class QZQUELTOWEB_EXPORT UploadFileEntry
{
public:
    UploadFileEntry(const QString &absoluteFilePath, const QString &relativeFilePath, qint64 size,
                    const QDateTime &lastModified);

    QString absoluteFilePath() const { return m_absoluteFilePath; }
    QString relativeFilePath() const { return m_relativeFilePath; }
    QDateTime lastModified() const { return m_lastModified; }
    qint64 size() const { return m_size; }
    bool isVideo() const { return m_isVideo; }
    bool isImage() const { return m_isImage; }

private:
    QString m_absoluteFilePath;
    QString m_relativeFilePath;
    QDateTime m_lastModified;
    qint64 m_size = 0;
    bool m_isVideo = false;
    bool m_isImage = false;
};

// Sends one local project folder into the project's storage bucket: opens the upload on the web host,
// makes sure the bucket exists, lists it, walks the folder and sends every file that is new or changed,
// a few at a time, whole or in 4 MiB parts; then tells the web host that the project is uploaded.
// Only a project whose every file went through and whose "uploaded" step was accepted completes; any
// failure is reported once through errorOccurred. Lives on the web worker thread.
class QZQUELTOWEB_EXPORT ProjectUpload : public QObject
{
    Q_OBJECT

public:
    // Files up to this size go in one request.
    static constexpr qint64 SinglePartLimit = 4194304;
    // The longest wait for each synchronous request of the upload road.
    static constexpr int RoadTimeoutMs = 10000;
    // A multipart upload paused longer than this is started over on resume.
    static constexpr qint64 MultipartMaxAgeSeconds = 129600;

    ProjectUpload(WebCommunicator *communicator, uint uploadId, QObject *parent = nullptr);
    ~ProjectUpload() override;

    // ErrorNone when path names an existing folder by an absolute path; the upload walks nothing else.
    static Error checkProjectFolder(const QString &path);
    // The object key of a file: pictures and videos by name below Picture/ or Video/ (Nod for the
    // media of manholes, else Sec), anything else by its path in the project.
    static QString remoteFilePath(const UploadFileEntry &entry, const MediaNamesList &manholesMedia);

    void setup(const QString &projectId, const QString &projectName, const QString &projectPath,
               const QDateTime &projectCreationDate, ImportType importType, int maxSimultaneousUploads,
               const MediaNamesList &manholesMedia);
    void start();
    void pause();
    void resume();
    // Stops the upload for good: running parts are given up and the web host is told.
    void abort();
    // Deletes the upload as soon as none of its synchronous requests is waiting.
    void dispose();

    bool isPaused() const { return m_paused; }
    bool isAborted() const { return m_aborted; }

Q_SIGNALS:
    void totalUploadProgressChanged(uint uploadId, int filesCompleted, int filesTotal, int progress,
                                    QStringList currentUploadFiles);
    void fileUploadProgressChanged(uint uploadId, QString fileName, int progress);
    void uploadCompleted(uint uploadId);
    void errorOccurred(uint uploadId, Quelto::Web::Error error);

public Q_SLOTS:
    void fileUploadFinished();
    void updateBytes(qlonglong uploadedBytes, qlonglong lastStepUploadedBytes, qlonglong totalFileBytes,
                     QString uploadFile);
    void handleMultiPartErrors(Quelto::Web::UploadFileMultiPartFinishedResponse response);
    void handleSinglePartErrors(Quelto::Web::UploadFileResponse response);
    void gotListFileResults(Quelto::Web::ListOfFilesFromLocationResponse response);

private:
    class WaitScope;
    // Deletes the upload on a later turn of the event loop, unless a wait of it is under way then.
    void deleteWhenIdle();

    template<typename Handle>
    auto answerOf(Handle *handle) -> decltype(handle->waitForResponse(0));
    void addLocalFiles(const QString &folder, const QString &relativeFolder);
    void uploadNextFiles();
    void prepareNextFile();
    UploadFileData fileData(const UploadFileEntry &entry) const;
    bool startFileUpload(UploadFileEntry *entry);
    void updateTotalProgress();
    void completeUpload();
    void reportFailure(Error error);
    void sendCancel();
    // Gives up a multipart file on the service: the handle is no longer this upload's and lives on
    // until the service has answered its abort request, however soon the upload itself goes.
    void giveUpMultipart(UploadFileMultiPartRequestHandle *handle);
    struct StartedFile
    {
        qint64 size = -1;
        QDateTime lastModified;
    };
    // Queues the file unless the bucket holds what this tablet sent of it; a file the record knows
    // only by its size is read on the verifier's thread first (verifyLater).
    void addLocalFile(std::unique_ptr<UploadFileEntry> entry);
    void verifyLater(std::unique_ptr<UploadFileEntry> entry, const QString &key);
    void startVerifying();
    void verified(UploadFileEntry *entry, bool sent);
    bool isDone() const;
    void rememberSent(const UploadFileData &data, const StartedFile &started);

    WebCommunicator *m_communicator;
    QList<UploadFileEntry *> m_queue;
    // The queued entry whose body the communicator holds ready; only compared, never used.
    const UploadFileEntry *m_preparedEntry = nullptr;
    QMap<QString, AbstractUploadFileRequestHandle *> m_runningUploads;
    QSet<QObject *> m_failedHandles;
    QString m_projectPath;
    QString m_projectId;
    QString m_projectName;
    QString m_bucketName;
    QString m_projectFolderName;
    QDateTime m_projectCreationDate;
    qint64 m_totalBytes = 0;
    qint64 m_uploadedBytes = 0;
    uint m_uploadId;
    int m_filesTotal = 0;
    int m_filesCompleted = 0;
    int m_maxSimultaneousUploads = 1;
    ImportType m_importType = ImportTypeProject;
    bool m_paused = false;
    bool m_aborted = false;
    bool m_begun = false;
    bool m_failed = false;
    bool m_completing = false;
    bool m_disposeRequested = false;
    int m_waitDepth = 0;
    // Object key -> size of the files the bucket holds.
    QHash<QString, qint64> m_remoteSizes;
    QHash<QString, StartedFile> m_startedFiles;
    std::shared_ptr<UploadRecord> m_record;
    // Files read for their digest on a thread of their own, so that nothing here waits for the disk:
    // a pause or an abort is answered at once. Set, the flag ends the reading within a piece.
    struct Verification
    {
        UploadFileEntry *entry;
        QString key;
    };
    QList<Verification> m_toVerify;
    QList<UploadFileEntry *> m_verifyingEntries;
    std::shared_ptr<std::atomic<bool>> m_stopVerifying = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<QThreadPool> m_verifier;
    ProgressReports m_reports;
    MediaNamesList m_manholesMedia;
};

} // namespace Web
} // namespace Quelto
