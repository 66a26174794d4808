#include "thumbnailmanager.h"

#include "thumbnailworkers.h"

#include "files/mediafiles.h"
#include "workerthread.h"

#include "frame/rynsystemslibrary.h"
#include "remotemedia/remotemediastorage.h"

#include <malloc.h>
#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <QThread>
#include <QUrl>

using Quelto::Shared::WorkerThread;
using Ryn::Multimedia::CRemoteMediaStorage;

namespace {

// Requests a worker holds at once: one in work and one ready behind it. The rest wait in the
// manager, where requests Qt Quick has given up on are dropped before any work is done.
const int WorkerDepth = 2;

// A thumbnail as a texture of its own, which goes when its item goes. Qt Quick would put a picture
// this small into its shared texture atlas: one texture as large as the window rounded up to powers
// of two (32 MiB at 2560 x 1600), made for the first such picture and kept as long as the window.
// Apart, the thumbnails are drawn one by one rather than in one batch: a screen of them does not
// feel it.
class CStandaloneTextureFactory : public QQuickTextureFactory
{
public:
    explicit CStandaloneTextureFactory(const QImage &image)
        : m_image(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
                      ? image
                      : image.convertToFormat(QImage::Format_ARGB32_Premultiplied))
    {
    }

    QSGTexture *createTexture(QQuickWindow *window) const override
    {
        return window->createTextureFromImage(m_image, QQuickWindow::CreateTextureOptions());
    }
    QSize textureSize() const override { return m_image.size(); }
    int textureByteCount() const override { return int(m_image.sizeInBytes()); }
    QImage image() const override { return m_image; }

private:
    const QImage m_image;
};

} // namespace

CImageResponse::CImageResponse(const QString &id, const QSize &requestedSize)
    : m_id(id)
    , m_requestedSize(requestedSize)
{
}

QQuickTextureFactory *CImageResponse::textureFactory() const
{
    return m_image.isNull() ? nullptr : new CStandaloneTextureFactory(m_image);
}

void CImageResponse::cancel()
{
    m_cancelled.storeRelease(1);
}

QImage CImageResponse::scaledToRequest(const QImage &image, const QSize &requestedSize)
{
    if (image.isNull() || requestedSize.width() < 0 || requestedSize.height() < 0)
        return image;
    // Qt Quick asks with one dimension 0 when an item fixes only the other one.
    if (requestedSize.width() == 0 && requestedSize.height() > 0)
        return image.scaledToHeight(requestedSize.height(), Qt::FastTransformation);
    if (requestedSize.height() == 0 && requestedSize.width() > 0)
        return image.scaledToWidth(requestedSize.width(), Qt::FastTransformation);
    return image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::FastTransformation);
}

void CImageResponse::finishWithImage(const QImage &image)
{
    m_image = scaledToRequest(image, m_requestedSize);
    emit finished();
}

CImageRequestEvent::CImageRequestEvent(CImageResponse *response)
    : QEvent(EventType)
    , m_response(response)
{
}

CThumbnailImageProvider::CThumbnailImageProvider(CThumbnailManager *manager)
    : m_manager(manager)
{
}

QQuickImageResponse *CThumbnailImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new CImageResponse(id, requestedSize);
    QCoreApplication::postEvent(m_manager, new CImageRequestEvent(response), Qt::NormalEventPriority);
    return response;
}

int CThumbnailManager::defaultPhotoWorkerCount()
{
    return qBound(1, QThread::idealThreadCount() / 2, 4);
}

int CThumbnailManager::defaultVideoWorkerCount()
{
    return qBound(1, QThread::idealThreadCount() / 4, 2);
}

CThumbnailManager::CThumbnailManager(int photoWorkers, int videoWorkers)
    : m_cache(CacheSize)
{
    // Long enough that going from a gallery to its media view and back keeps what was made.
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(2000);
    connect(&m_releaseTimer, &QTimer::timeout, this, [this] {
        if (m_viewers != 0)
            return;
        m_cache.clear();
        releaseSpareThumbnailPages();
        // What the workers decoded is freed; in the one heap the program allocates from, this gives
        // its pages back to the system.
        malloc_trim(0);
    });
    startPool(m_photos, photoWorkers > 0 ? photoWorkers : defaultPhotoWorkerCount(), false);
    startPool(m_videos, videoWorkers > 0 ? videoWorkers : defaultVideoWorkerCount(), true);
    if (CRemoteMediaStorage *storage = Ryn::CRynSystemsLibrary::remoteMediaStorage()) {
        connect(storage, &CRemoteMediaStorage::thumbnailReady, this, &CThumbnailManager::onThumbnailReady);
        connect(storage, &CRemoteMediaStorage::thumbnailRequestFailed, this,
                &CThumbnailManager::onThumbnailCreationFailed);
    }
}

CThumbnailManager::~CThumbnailManager()
{
    for (Pool *pool : {&m_photos, &m_videos}) {
        for (const Worker &worker : qAsConst(pool->workers))
            worker.worker->requestStop();
    }
    stopPool(m_photos);
    stopPool(m_videos);
    // Nobody may be left waiting: Qt Quick keeps an unfinished response until its loader ends.
    shutDown();
    m_cache.clear();
}

void CThumbnailManager::startPool(Pool &pool, int count, bool videos)
{
    for (int i = 0; i < count; ++i) {
        Worker worker;
        worker.thread = new WorkerThread;
        if (videos)
            worker.worker = new CVideoThumbnailWorker(MaxWidth, MaxHeight);
        else
            worker.worker = new CPhotoThumbnailWorker(MaxWidth, MaxHeight);
        worker.worker->moveToThread(worker.thread);
        connect(worker.worker, &CThumbnailWorker::thumbnailCreationFailed, this,
                &CThumbnailManager::onThumbnailCreationFailed, Qt::QueuedConnection);
        connect(worker.worker, &CThumbnailWorker::thumbnailReady, this, &CThumbnailManager::onThumbnailReady,
                Qt::QueuedConnection);
        worker.thread->blockingStart();
        // A video worker builds its pipeline with its first file: the decoder's libraries are of
        // no use before a gallery shows a video.
        pool.workers.append(worker);
    }
}

void CThumbnailManager::stopPool(Pool &pool)
{
    for (Worker &worker : pool.workers) {
        // Deleted on its own thread as the thread ends.
        worker.worker->deleteLater();
        worker.thread->quit();
        worker.thread->wait();
        delete worker.thread;
        worker = Worker();
    }
    pool.workers.clear();
    pool.queue.clear();
}

void CThumbnailManager::shutDown()
{
    m_shutDown = true;
    const QList<QString> keys = m_waiting.uniqueKeys();
    for (const QString &key : keys)
        deliver(key, QImage());
}

void CThumbnailManager::customEvent(QEvent *event)
{
    if (event->type() != CImageRequestEvent::EventType)
        return;
    event->accept();
    handleRequest(static_cast<CImageRequestEvent *>(event)->response());
}

void CThumbnailManager::handleRequest(CImageResponse *response)
{
    const QString key = response->id();
    if (m_shutDown) {
        response->finishWithImage(QImage());
        return;
    }
    if (const QImage *cached = m_cache.object(key)) {
        response->finishWithImage(*cached);
        return;
    }
    const bool underWay = m_waiting.contains(key);
    m_waiting.insert(key, response);
    if (!underWay)
        makeThumbnail(key);
}

void CThumbnailManager::makeThumbnail(const QString &key)
{
    const QUrl url(key, QUrl::TolerantMode);
    if (!url.isLocalFile()) {
        ++m_thumbnailsRequested;
        if (CRemoteMediaStorage *storage = Ryn::CRynSystemsLibrary::remoteMediaStorage())
            storage->requestFileThumbnail(key);
        else
            QMetaObject::invokeMethod(this, "onThumbnailCreationFailed", Qt::QueuedConnection, Q_ARG(QString, key));
        return;
    }
    const int type = mediaFileType(key);
    Pool *pool = nullptr;
    if (type == MediaFileTypePng || type == MediaFileTypeJpeg)
        pool = &m_photos;
    else if (type == MediaFileTypeMp4)
        pool = &m_videos;
    if (!pool || pool->workers.isEmpty() || !QFile::exists(url.toLocalFile())) {
        // Delivered after this event, as a worker's answer would be.
        QMetaObject::invokeMethod(this, "onThumbnailCreationFailed", Qt::QueuedConnection, Q_ARG(QString, key));
        return;
    }
    pool->queue.enqueue(Queued{key, ++m_requestOrder});
    dispatchAll();
}

bool CThumbnailManager::onlyCancelledWaiting(const QString &key) const
{
    for (auto it = m_waiting.constFind(key); it != m_waiting.constEnd() && it.key() == key; ++it) {
        if (!it.value()->isCancelled())
            return false;
    }
    return true;
}

void CThumbnailManager::dispatch(Pool &pool)
{
    const Pool &other = &pool == &m_photos ? m_videos : m_photos;
    while (!pool.queue.isEmpty()) {
        int chosen = -1;
        for (int i = 0; i < pool.workers.size(); ++i) {
            const int pending = pool.workers.at(i).pending;
            if (pending < WorkerDepth && (chosen < 0 || pending < pool.workers.at(chosen).pending))
                chosen = i;
        }
        if (chosen < 0)
            return;
        // Nothing starts before what was asked for earlier: the first screen gets the machine.
        if (!other.queue.isEmpty() && other.queue.head().order < pool.queue.head().order)
            return;
        const QString key = pool.queue.dequeue().key;
        if (onlyCancelledWaiting(key)) {
            // The items went away before their turn: answered without any work.
            deliver(key, QImage());
            continue;
        }
        Worker &worker = pool.workers[chosen];
        ++worker.pending;
        ++m_thumbnailsRequested;
        m_assigned.insert(key, qMakePair(&pool, chosen));
        QMetaObject::invokeMethod(worker.worker, "generateThumbnail", Qt::QueuedConnection, Q_ARG(QString, key));
    }
}

void CThumbnailManager::dispatchAll()
{
    const bool photosFirst = !m_photos.queue.isEmpty()
                             && (m_videos.queue.isEmpty() || m_photos.queue.head().order < m_videos.queue.head().order);
    dispatch(photosFirst ? m_photos : m_videos);
    dispatch(photosFirst ? m_videos : m_photos);
}

void CThumbnailManager::finished(const QString &key)
{
    const auto it = m_assigned.find(key);
    if (it == m_assigned.end())
        return;
    Pool *pool = it.value().first;
    const int index = it.value().second;
    m_assigned.erase(it);
    if (index < pool->workers.size())
        --pool->workers[index].pending;
    dispatchAll();
}

void CThumbnailManager::deliver(const QString &key, const QImage &image)
{
    const QList<CImageResponse *> responses = m_waiting.values(key);
    m_waiting.remove(key);
    // QMultiHash lists the newest first; answer in the order the requests came.
    for (int i = responses.size() - 1; i >= 0; --i)
        responses.at(i)->finishWithImage(image);
}

void CThumbnailManager::onThumbnailReady(QString fileUrl, QImage image)
{
    finished(fileUrl);
    if (image.isNull()) {
        onThumbnailCreationFailed(fileUrl);
        return;
    }
    QImage fitted = fitThumbnail(image, MaxWidth, MaxHeight);
    // The workers' thumbnails come kept already; the camera's are made so here.
    if (fitted.format() != keptThumbnailFormat(fitted))
        fitted = keptThumbnail(fitted);
    m_cache.insert(fileUrl, new QImage(fitted), 1);
    deliver(fileUrl, fitted);
}

const QImage &CThumbnailManager::Placeholder::get()
{
    if (!read && !fileName.isEmpty()) {
        read = true;
        image.load(fileName);
    }
    return image;
}

void CThumbnailManager::onThumbnailCreationFailed(QString fileUrl)
{
    finished(fileUrl);
    QImage placeholder;
    switch (mediaFileType(fileUrl)) {
    case MediaFileTypePng:
    case MediaFileTypeJpeg:
        placeholder = m_missingPhoto.get();
        break;
    case MediaFileTypeMp4:
        placeholder = m_missingVideo.get();
        break;
    default:
        break;
    }
    // Not cached: a later request tries again.
    deliver(fileUrl, placeholder);
}

void CThumbnailManager::removeRemoteThumbnails()
{
    const QList<QString> keys = m_cache.keys();
    for (const QString &key : keys) {
        if (!QUrl(key, QUrl::TolerantMode).isLocalFile())
            m_cache.remove(key);
    }
}

void CThumbnailManager::addViewer()
{
    ++m_viewers;
    m_releaseTimer.stop();
}

void CThumbnailManager::removeViewer()
{
    if (m_viewers > 0 && --m_viewers == 0)
        m_releaseTimer.start();
}

void CThumbnailManager::removeThumbnail(const QString &fileUrl)
{
    m_cache.remove(fileUrl);
}
