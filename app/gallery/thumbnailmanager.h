#pragma once

#include <QAtomicInt>
#include <QCache>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QMultiHash>
#include <QObject>
#include <QQueue>
#include <QQuickAsyncImageProvider>
#include <QQuickImageResponse>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVector>

class CThumbnailManager;
class CThumbnailWorker;

namespace Quelto {
namespace Shared {
class WorkerThread;
}
} // namespace Quelto

// One answer to Qt Quick for "image://Thumbnail/<file URL>". Qt Quick owns it and deletes it after
// finished(), which the manager emits exactly once, on the GUI thread.
class CImageResponse : public QQuickImageResponse
{
    Q_OBJECT

public:
    CImageResponse(const QString &id, const QSize &requestedSize);

    QString id() const { return m_id; }
    QSize requestedSize() const { return m_requestedSize; }
    QImage image() const { return m_image; }

    QQuickTextureFactory *textureFactory() const override;
    // Qt Quick no longer wants the picture (the item went away); still finished once.
    void cancel() override;
    bool isCancelled() const { return m_cancelled.loadAcquire() != 0; }

    // The picture scaled to the requested size (kept as it is when none was requested), then
    // finished(). GUI thread, once.
    void finishWithImage(const QImage &image);

    // The picture as a response for that requested size delivers it.
    static QImage scaledToRequest(const QImage &image, const QSize &requestedSize);

private:
    const QString m_id;
    const QSize m_requestedSize;
    QImage m_image;
    QAtomicInt m_cancelled;
};

// Carries a new response from Qt Quick's loading thread to the manager.
class CImageRequestEvent : public QEvent
{
public:
    static const QEvent::Type EventType = QEvent::User; // 1000

    explicit CImageRequestEvent(CImageResponse *response);
    CImageResponse *response() const { return m_response; }

private:
    CImageResponse *m_response;
};

// The "Thumbnail" image provider: hands each request to the manager and returns at once.
class CThumbnailImageProvider : public QQuickAsyncImageProvider
{
public:
    explicit CThumbnailImageProvider(CThumbnailManager *manager);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    CThumbnailManager *m_manager;
};

// The thumbnails of photos and videos for every gallery: the most recently used ones cached on
// the GUI thread, missing ones made by a pool of worker threads (photos and videos apart) or
// fetched from the camera, a placeholder where none can be made. Requests for one file while its
// thumbnail is under way wait together for one result. Requests start in the order they came,
// over both pools: a pool whose next request came after one still waiting for the other pool waits
// until that one is under way. The GUI thread never decodes a file.
class CThumbnailManager : public QObject
{
    Q_OBJECT

public:
    static const int CacheSize = 96;
    static const int MaxWidth = 640;
    static const int MaxHeight = 360;

    // Worker threads for photos and for videos; 0 takes the defaults for this machine.
    explicit CThumbnailManager(int photoWorkers = 0, int videoWorkers = 0);
    ~CThumbnailManager() override;

    static int defaultPhotoWorkerCount();
    static int defaultVideoWorkerCount();

    // The pictures shown for a photo or video without a thumbnail, read when first shown: decoded,
    // each takes about a megabyte that a start without the gallery does not need.
    void setMissingPhotoImageFile(const QString &fileName) { m_missingPhoto.fileName = fileName; }
    void setMissingVideoImageFile(const QString &fileName) { m_missingVideo.fileName = fileName; }

    // Drops the cached thumbnails of files on the camera; those of local files stay.
    void removeRemoteThumbnails();
    void removeThumbnail(const QString &fileUrl);
    // Finishes every waiting response with an empty picture and from now on answers new requests
    // that way: the user interface is going away.
    void shutDown();

    // Each thumbnail on a screen counts itself in and out. Once none has been shown for a moment
    // (every gallery closed), the cache goes, and its memory with it.
    Q_INVOKABLE void addViewer();
    Q_INVOKABLE void removeViewer();

    // For tests and the bench.
    bool isCached(const QString &fileUrl) const { return m_cache.contains(fileUrl); }
    int cachedCount() const { return m_cache.size(); }
    int waitingCount() const { return m_waiting.size(); }
    // Requests handed to workers or to the camera so far.
    int thumbnailsRequested() const { return m_thumbnailsRequested; }

public slots:
    void onThumbnailReady(QString fileUrl, QImage image);
    void onThumbnailCreationFailed(QString fileUrl);

protected:
    void customEvent(QEvent *event) override;

private:
    struct Worker
    {
        Quelto::Shared::WorkerThread *thread = nullptr;
        CThumbnailWorker *worker = nullptr;
        int pending = 0;
    };
    struct Queued
    {
        QString key;
        // When it was asked for, counted over both pools.
        quint64 order;
    };
    struct Pool
    {
        QVector<Worker> workers;
        // Files waiting for a free worker, oldest first.
        QQueue<Queued> queue;
    };

    void handleRequest(CImageResponse *response);
    void makeThumbnail(const QString &key);
    void dispatch(Pool &pool);
    // Both pools, the one with the older request waiting first.
    void dispatchAll();
    // The picture for every response waiting under the key; the key leaves the table first.
    void deliver(const QString &key, const QImage &image);
    // True when nobody but cancelled responses waits for the key.
    bool onlyCancelledWaiting(const QString &key) const;
    void finished(const QString &key);
    void startPool(Pool &pool, int count, bool videos);
    void stopPool(Pool &pool);

    struct Placeholder
    {
        QString fileName;
        QImage image;
        bool read = false;

        const QImage &get();
    };
    Placeholder m_missingPhoto;
    Placeholder m_missingVideo;
    QMultiHash<QString, CImageResponse *> m_waiting;
    QCache<QString, QImage> m_cache;
    int m_viewers = 0;
    QTimer m_releaseTimer;
    Pool m_photos;
    Pool m_videos;
    // The pool and worker each file was handed to.
    QHash<QString, QPair<Pool *, int>> m_assigned;
    int m_thumbnailsRequested = 0;
    quint64 m_requestOrder = 0;
    bool m_shutDown = false;
};
