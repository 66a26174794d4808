#include "projectupload.h"

#include "transferhandles.h"
#include "transferprogress.h"
#include "uploadfiledata.h"
#include "uploadrecord.h"
#include "webcommunicator.h"
#include "weblog.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace Quelto {
namespace Web {

namespace {

bool suffixIn(const QString &relativePath, std::initializer_list<const char *> suffixes)
{
    const QString suffix = relativePath.section(QLatin1Char('.'), -1).toLower();
    for (const char *candidate : suffixes) {
        if (suffix == QLatin1String(candidate))
            return true;
    }
    return false;
}

} // namespace

UploadFileEntry::UploadFileEntry(const QString &absoluteFilePath, const QString &relativeFilePath, qint64 size,
                                 const QDateTime &lastModified)
    : m_absoluteFilePath(absoluteFilePath)
    , m_relativeFilePath(relativeFilePath)
    , m_lastModified(lastModified)
    , m_size(size)
    , m_isVideo(suffixIn(relativeFilePath, {"mpg", "avi", "mp2", "wmv", "mp4", "mov"}))
    , m_isImage(suffixIn(relativeFilePath, {"bmp", "jpg", "jpeg", "tiff", "emf", "exif", "png", "wmf"}))
{
}

// Counts the synchronous waits under way; a disposal asked for meanwhile happens once the last ends.
// Frames of this object sit below every such wait, so it must not be deleted inside one.
class ProjectUpload::WaitScope
{
public:
    explicit WaitScope(ProjectUpload *upload)
        : m_upload(upload)
    {
        ++m_upload->m_waitDepth;
    }
    ~WaitScope()
    {
        if (--m_upload->m_waitDepth == 0 && m_upload->m_disposeRequested)
            m_upload->deleteWhenIdle();
    }

private:
    ProjectUpload *m_upload;
};

ProjectUpload::ProjectUpload(WebCommunicator *communicator, uint uploadId, QObject *parent)
    : QObject(parent)
    , m_communicator(communicator)
    , m_uploadId(uploadId)
{
}

ProjectUpload::~ProjectUpload()
{
    // The file being read stops within a piece; its answer is never delivered.
    m_stopVerifying->store(true);
    m_verifier.reset();
    qDeleteAll(m_runningUploads);
    qDeleteAll(m_queue);
    qDeleteAll(m_verifyingEntries);
}

Error ProjectUpload::checkProjectFolder(const QString &path)
{
    const QString folder = QDir::fromNativeSeparators(path);
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        logWebError(QStringLiteral("Project path must be absolute: \"") + path + QLatin1Char('"'));
        return ErrorInvalidParameter;
    }
    const QFileInfo info(folder);
    if (!info.isDir()) {
        logWebError(QStringLiteral("Project folder not found: \"") + path + QLatin1Char('"'));
        return ErrorFileAccess;
    }
    if (info.canonicalFilePath() == QDir::rootPath()) {
        logWebError(QStringLiteral("The root folder is no project folder."));
        return ErrorInvalidParameter;
    }
    return ErrorNone;
}

QString ProjectUpload::remoteFilePath(const UploadFileEntry &entry, const MediaNamesList &manholesMedia)
{
    if (!entry.isImage() && !entry.isVideo())
        return entry.relativeFilePath();
    const QString fileName = entry.relativeFilePath().section(QLatin1Char('/'), -1);
    const bool manhole = manholesMedia.contains(entry.relativeFilePath());
    const QString folder = entry.isImage() ? QStringLiteral("Picture/") : QStringLiteral("Video/");
    return folder + (manhole ? QStringLiteral("Nod/") : QStringLiteral("Sec/")) + fileName;
}

void ProjectUpload::setup(const QString &projectId, const QString &projectName, const QString &projectPath,
                          const QDateTime &projectCreationDate, ImportType importType, int maxSimultaneousUploads,
                          const MediaNamesList &manholesMedia)
{
    m_projectId = projectId;
    m_projectName = projectName;
    // Relative paths are the concatenated names below this folder, so its own spelling does not matter.
    m_projectPath = QDir::cleanPath(projectPath) + QLatin1Char('/');
    m_projectCreationDate = projectCreationDate;
    m_importType = importType;
    m_maxSimultaneousUploads = qMax(1, maxSimultaneousUploads);
    m_manholesMedia = manholesMedia;
}

// Waits for the answer to one synchronous request of the upload road; the handle goes afterwards.
template<typename Handle>
auto ProjectUpload::answerOf(Handle *handle) -> decltype(handle->waitForResponse(0))
{
    WaitScope wait(this);
    const auto response = handle->waitForResponse(RoadTimeoutMs);
    handle->deleteLater();
    return response;
}

void ProjectUpload::start()
{
    const BeginUploadProjectResponse begin =
        answerOf(m_communicator->beginUploadProject(m_projectId, m_projectName, m_projectCreationDate));
    m_begun = begin.isSuccess();
    if (m_aborted) {
        // Aborted while the web host was asked: it learns of the abort now.
        if (m_begun)
            sendCancel();
        return;
    }
    if (!m_begun) {
        reportFailure(begin.error());
        return;
    }
    m_bucketName = begin.bucketName();
    const BucketGetResponse bucket = answerOf(m_communicator->getBucket(m_bucketName));
    if (m_aborted)
        return;
    if (!bucket.isSuccess()) {
        reportFailure(bucket.error());
        return;
    }
    if (!bucket.bucketExists()) {
        const BucketCreateResponse created = answerOf(m_communicator->createBucket(m_bucketName));
        if (m_aborted)
            return;
        if (!created.isSuccess()) {
            reportFailure(created.error());
            return;
        }
    }
    if (!m_projectCreationDate.isValid()) {
        logWebError(QStringLiteral("Project creation date cannot be null."));
        reportFailure(ErrorProjectCreationDate);
        return;
    }
    auto *list = m_communicator->listFilesFromLocations(m_bucketName, QString(), QStringList());
    list->setParent(this);
    connect(list, &ListFilesFromLocationsRequestHandle::requestFinished, this, &ProjectUpload::gotListFileResults);
}

void ProjectUpload::gotListFileResults(ListOfFilesFromLocationResponse response)
{
    if (QObject *list = sender())
        list->deleteLater();
    if (m_aborted)
        return;
    // A failed listing lists nothing: every file is then sent.
    for (const BucketObjectData &object : response.files()) {
        if (object.type != BucketObjectData::TypeDirectory)
            m_remoteSizes.insert(object.key, object.size);
    }
    m_record = std::make_shared<UploadRecord>(m_projectPath, m_bucketName);
    m_record->load();
    addLocalFiles(m_projectPath, QString());
    startVerifying();
    uploadNextFiles();
}

// Same size under the same key is not enough: a file edited to the same length, or a namesake in
// another folder, would never be sent. Only what this tablet is known to have sent there is left out:
// a file of the recorded size and time without reading it, one of the recorded size only once its
// digest has been compared.
void ProjectUpload::addLocalFile(std::unique_ptr<UploadFileEntry> entry)
{
    const QString key = remoteFilePath(*entry, m_manholesMedia);
    const auto found = m_remoteSizes.constFind(key);
    const bool always = entry->relativeFilePath() == QLatin1String("project.xml");
    if (!always && m_record && found != m_remoteSizes.constEnd() && found.value() == entry->size()) {
        switch (m_record->knowledgeOf(key, entry->size(), entry->lastModified())) {
        case UploadRecord::Knowledge::Sent:
            return;
        case UploadRecord::Knowledge::ReadToKnow:
            verifyLater(std::move(entry), key);
            return;
        case UploadRecord::Knowledge::NotSent:
            break;
        }
    }
    ++m_filesTotal;
    m_totalBytes += entry->size();
    m_queue.append(entry.release());
}

// Counted as to be sent until it is known to be there already.
void ProjectUpload::verifyLater(std::unique_ptr<UploadFileEntry> entry, const QString &key)
{
    ++m_filesTotal;
    m_totalBytes += entry->size();
    m_verifyingEntries.append(entry.get());
    m_toVerify.append({entry.release(), key});
}

void ProjectUpload::startVerifying()
{
    if (m_toVerify.isEmpty())
        return;
    if (!m_verifier) {
        m_verifier = std::make_unique<QThreadPool>();
        m_verifier->setMaxThreadCount(1);
    }
    struct Item
    {
        UploadFileEntry *entry;
        QString key;
        QString path;
        qint64 size;
        QDateTime lastModified;
    };
    QList<Item> items;
    for (const Verification &verification : qAsConst(m_toVerify))
        items.append({verification.entry, verification.key, verification.entry->absoluteFilePath(),
                      verification.entry->size(), verification.entry->lastModified()});
    m_toVerify.clear();
    // The entries stay this upload's; the thread only names them back. The upload waits for the
    // thread before it goes, so the answers never reach a deleted upload.
    const std::shared_ptr<UploadRecord> record = m_record;
    const std::shared_ptr<std::atomic<bool>> stop = m_stopVerifying;
    m_verifier->start([this, items, record, stop] {
        for (const Item &item : items) {
            if (stop->load())
                return;
            const bool sent = record->confirmByContent(item.key, item.path, item.size, item.lastModified, stop.get());
            if (stop->load())
                return;
            UploadFileEntry *entry = item.entry;
            QMetaObject::invokeMethod(this, [this, entry, sent] { verified(entry, sent); }, Qt::QueuedConnection);
        }
    });
}

void ProjectUpload::verified(UploadFileEntry *entry, bool sent)
{
    if (!m_verifyingEntries.removeOne(entry))
        return;
    std::unique_ptr<UploadFileEntry> owned(entry);
    if (m_aborted || m_failed)
        return;
    if (sent) {
        --m_filesTotal;
        m_totalBytes -= entry->size();
    } else {
        m_queue.append(owned.release());
    }
    updateTotalProgress();
    uploadNextFiles();
}

bool ProjectUpload::isDone() const
{
    return m_queue.isEmpty() && m_runningUploads.isEmpty() && m_verifyingEntries.isEmpty();
}

void ProjectUpload::addLocalFiles(const QString &folder, const QString &relativeFolder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // Links are not followed: a link in the project must not send files from elsewhere, nor loop.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo &info : entries) {
        const QString name = info.fileName();
        if (info.isDir()) {
            addLocalFiles(folder + name + QLatin1Char('/'), relativeFolder + name + QLatin1Char('/'));
            continue;
        }
        // The record of what went up is the tablet's own, never the project's.
        if (relativeFolder.isEmpty() && name == UploadRecord::FileName)
            continue;
        auto entry = std::make_unique<UploadFileEntry>(folder + name, relativeFolder + name, info.size(),
                                                       info.lastModified());
        const bool database = name.contains(QLatin1String(".db3"), Qt::CaseInsensitive);
        if (database) {
            ++m_filesTotal;
            m_totalBytes += info.size();
            m_queue.append(entry.release());
            continue;
        }
        if (name.contains(QLatin1String(".xml_bak"), Qt::CaseInsensitive))
            continue;
        addLocalFile(std::move(entry));
    }
}

void ProjectUpload::uploadNextFiles()
{
    while (!m_paused && !m_aborted && !m_failed && m_runningUploads.size() < m_maxSimultaneousUploads) {
        if (m_queue.isEmpty()) {
            if (isDone())
                completeUpload();
            return;
        }
        if (!startFileUpload(m_queue.takeFirst()))
            return;
    }
}

bool ProjectUpload::startFileUpload(UploadFileEntry *entry)
{
    const QScopedPointer<UploadFileEntry> owned(entry);
    if (m_preparedEntry == entry)
        m_preparedEntry = nullptr;
    const UploadFileData data = fileData(*entry);
    // The size now, not at the walk: a file that grew past one part must not be cut to one.
    const qint64 size = QFileInfo(entry->absoluteFilePath()).size();
    AbstractUploadFileRequestHandle *handle = nullptr;
    if (size <= SinglePartLimit) {
        auto *single = m_communicator->putFile(data);
        if (single) {
            connect(single, &UploadFileRequestHandle::requestFinished, this, &ProjectUpload::handleSinglePartErrors);
            connect(single, &UploadFileRequestHandle::requestFinished, this, &ProjectUpload::fileUploadFinished);
        }
        handle = single;
    } else {
        auto *multi = m_communicator->multipartUploadInit(data);
        if (multi) {
            connect(multi, &UploadFileMultiPartRequestHandle::requestFinished, this,
                    &ProjectUpload::handleMultiPartErrors);
            connect(multi, &UploadFileMultiPartRequestHandle::requestFinished, this,
                    &ProjectUpload::fileUploadFinished);
        }
        handle = multi;
    }
    if (!handle) {
        // The file could not be read: the project would arrive incomplete.
        logWebError(QStringLiteral("Upload stopped, file not readable: \"") + entry->absoluteFilePath() + QLatin1Char('"'));
        reportFailure(ErrorFileAccess);
        return false;
    }
    connect(handle, &AbstractUploadFileRequestHandle::uploadedBytes, this, &ProjectUpload::updateBytes);
    handle->setParent(this);
    m_startedFiles.insert(entry->absoluteFilePath(), {size, QFileInfo(entry->absoluteFilePath()).lastModified()});
    m_runningUploads.insert(entry->absoluteFilePath(), handle);
    handle->reportInitialProgress();
    return true;
}

void ProjectUpload::handleSinglePartErrors(UploadFileResponse response)
{
    if (response.isSuccess())
        return;
    m_failedHandles.insert(sender());
    reportFailure(response.error());
}

void ProjectUpload::handleMultiPartErrors(UploadFileMultiPartFinishedResponse response)
{
    if (response.isSuccess())
        return;
    m_failedHandles.insert(sender());
    // A file given up by this upload's own abort is no error of the service.
    if (m_aborted && response.error() == ErrorCancelled)
        return;
    reportFailure(response.error());
}

void ProjectUpload::reportFailure(Error error)
{
    if (m_failed || m_aborted)
        return;
    m_failed = true;
    emit errorOccurred(m_uploadId, error == ErrorNone ? ErrorServer : error);
}

void ProjectUpload::fileUploadFinished()
{
    auto *handle = qobject_cast<AbstractUploadFileRequestHandle *>(sender());
    if (!handle)
        return;
    const bool failed = m_failedHandles.remove(handle);
    const UploadFileData data = handle->uploadFileData();
    m_runningUploads.remove(data.url());
    m_reports.forgetFile(data.url());
    const StartedFile started = m_startedFiles.take(data.url());
    handle->deleteLater();
    if (!failed) {
        ++m_filesCompleted;
        rememberSent(data, started);
        if (data.isVideo() && !data.isInDocumentationFolder())
            m_communicator->startTranscoding(data);
    }
    updateTotalProgress();
    if (isDone())
        completeUpload();
    else
        uploadNextFiles();
}

// A file that changed while it was on its way may not be what arrived: it is not noted, and goes
// again next time.
void ProjectUpload::rememberSent(const UploadFileData &data, const StartedFile &started)
{
    if (m_record && started.size >= 0)
        m_record->rememberLater(data.outputFilePath(), data.url(), started.size, started.lastModified);
}

void ProjectUpload::completeUpload()
{
    if (m_aborted || m_failed || m_completing)
        return;
    m_completing = true;
    // From the event loop: the wait below must not run inside a handle's signal.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_aborted || m_failed)
                return;
            // What went up is written down before the upload counts as done.
            if (m_record)
                m_record->waitForPending();
            Error error = ErrorNone;
            {
                WaitScope wait(this);
                error = m_communicator->finishUploadProject(m_projectId, m_importType);
            }
            if (m_aborted)
                return;
            if (error != ErrorNone) {
                logWebError(QStringLiteral("The web host did not accept the finished upload of project ") + m_projectId);
                reportFailure(error);
                return;
            }
            emit uploadCompleted(m_uploadId);
        },
        Qt::QueuedConnection);
}

void ProjectUpload::updateBytes(qlonglong uploadedBytes, qlonglong lastStepUploadedBytes, qlonglong totalFileBytes,
                                QString uploadFile)
{
    m_uploadedBytes += lastStepUploadedBytes;
    if (uploadedBytes >= totalFileBytes)
        prepareNextFile();
    const int percent = percentOf(uploadedBytes, totalFileBytes);
    if (m_reports.fileChanged(uploadFile, percent))
        emit fileUploadProgressChanged(m_uploadId, uploadFile, percent);
    updateTotalProgress();
}

// The running file is on its way: the next whole file is read and encoded meanwhile, so that it can
// go as soon as the service has answered.
void ProjectUpload::prepareNextFile()
{
    if (m_paused || m_aborted || m_failed || m_queue.isEmpty())
        return;
    const UploadFileEntry *next = m_queue.first();
    if (next == m_preparedEntry || QFileInfo(next->absoluteFilePath()).size() > SinglePartLimit)
        return;
    m_preparedEntry = next;
    m_communicator->preparePutFile(fileData(*next));
}

UploadFileData ProjectUpload::fileData(const UploadFileEntry &entry) const
{
    return UploadFileData(m_bucketName, entry.absoluteFilePath(), m_projectFolderName,
                          remoteFilePath(entry, m_manholesMedia), entry.isVideo());
}

void ProjectUpload::updateTotalProgress()
{
    const int percent = percentOf(m_uploadedBytes, m_totalBytes);
    const QStringList current = m_runningUploads.keys();
    if (m_reports.totalChanged(m_filesCompleted, m_filesTotal, percent, current))
        emit totalUploadProgressChanged(m_uploadId, m_filesCompleted, m_filesTotal, percent, current);
}

void ProjectUpload::pause()
{
    m_paused = true;
    for (AbstractUploadFileRequestHandle *handle : qAsConst(m_runningUploads)) {
        if (auto *multi = qobject_cast<UploadFileMultiPartRequestHandle *>(handle))
            multi->pause();
    }
}

void ProjectUpload::resume()
{
    if (m_aborted)
        return;
    m_paused = false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto running = m_runningUploads;
    for (auto it = running.cbegin(); it != running.cend(); ++it) {
        auto *multi = qobject_cast<UploadFileMultiPartRequestHandle *>(it.value());
        if (!multi)
            continue;
        if (multi->creationTime().secsTo(now) < MultipartMaxAgeSeconds) {
            multi->resume();
            continue;
        }
        // Too old for the service to still hold its parts: the file starts over, and the stale
        // multipart upload is given up on the service.
        m_runningUploads.remove(it.key());
        m_uploadedBytes -= multi->totalUploadedBytes();
        giveUpMultipart(multi);
        const QFileInfo info(it.key());
        m_queue.prepend(new UploadFileEntry(it.key(), it.key().mid(m_projectPath.size()), info.size(),
                                            info.lastModified()));
    }
    uploadNextFiles();
}

void ProjectUpload::abort()
{
    if (m_aborted)
        return;
    m_paused = true;
    m_aborted = true;
    m_stopVerifying->store(true);
    qDeleteAll(m_queue);
    m_queue.clear();
    const auto running = m_runningUploads;
    for (auto it = running.cbegin(); it != running.cend(); ++it) {
        if (auto *multi = qobject_cast<UploadFileMultiPartRequestHandle *>(it.value())) {
            m_runningUploads.remove(it.key());
            giveUpMultipart(multi);
        }
    }
    if (m_begun)
        sendCancel();
}

void ProjectUpload::giveUpMultipart(UploadFileMultiPartRequestHandle *handle)
{
    // The abort request goes from the event loop and may still be on its way when the web host has
    // answered the cancel and the upload is disposed of; deleted with the upload, the handle would
    // take the request with it and leave the parts on the service.
    disconnect(handle, nullptr, this, nullptr);
    m_failedHandles.remove(handle);
    handle->setParent(m_communicator);
    connect(handle, &UploadFileMultiPartRequestHandle::requestFinished, handle, &QObject::deleteLater);
    handle->abort();
}

void ProjectUpload::sendCancel()
{
    WaitScope wait(this);
    m_communicator->cancelUploadProject(m_projectId);
}

void ProjectUpload::dispose()
{
    disconnect(this, nullptr, nullptr, nullptr);
    m_disposeRequested = true;
    if (m_waitDepth == 0)
        deleteWhenIdle();
}

void ProjectUpload::deleteWhenIdle()
{
    // Not deleteLater(): disposed of from a slot, the upload's own frames may resume below and start
    // a wait whose inner event loop carries out a deferred delete, leaving them on a deleted object.
    // A queued call runs in any loop, so it looks whether a wait is under way; the last one to end
    // queues the deletion again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_waitDepth == 0)
                delete this;
        },
        Qt::QueuedConnection);
}

} // namespace Web
} // namespace Quelto
