#pragma once

#include "remotemedia/remotefileinfo.h"
#include "remotemedia/remotemediatypes.h"
#include "rynsystems_global.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace Ryn {

class ILogicProvider;

namespace Multimedia {

class CAbstractMediaDownload;
class CAbstractRemoteMediaStorageLogic;
class CRemoteMediaDataStorage;

// The files on the camera of the connected system: state comes from the remote media data
// storage, requests go to the storage logic in charge; every signal arrives from the event loop.
class RYNSYSTEMS_EXPORT CRemoteMediaStorage : public QObject
{
    Q_OBJECT

public:
    // Every call asks the provider for the storage logic in charge at that moment.
    CRemoteMediaStorage(ILogicProvider *logics, CRemoteMediaDataStorage *dataStorage);
    ~CRemoteMediaStorage() override;

    RemoteMediaTypes::MediaStorageState storageState() const;
    // Milliseconds.
    int remainingVideoRecordingTime() const;
    // Bytes.
    qint64 remainingSize() const;
    RemoteMediaTypes::FileListState fileListState() const;
    QVector<CRemoteFileInfo> fileList() const;
    // Empty while no download runs.
    std::shared_ptr<CAbstractMediaDownload> activeDownload() const;

    void requestFileList();
    // Answered by thumbnailReady or thumbnailRequestFailed.
    void requestFileThumbnail(const QString &fileUrl);
    // Empty when the logic refuses the download.
    std::shared_ptr<CAbstractMediaDownload> downloadFiles(const QVector<CRemoteFileInfo> &files,
                                                          const QVector<QString> &targets);
    // True when the deletion was started.
    bool deleteFiles(const QStringList &fileUrls);
    // False for a file whose name the camera's delete request cannot carry.
    bool canDeleteFile(const QString &fileUrl) const;

    // Connects the storage logic in charge now; the library calls it whenever it changes.
    void bindStorageLogic();

signals:
    void storageStateChanged();
    void remainingSizeChanged();
    void remainingVideoRecordingTimeChanged();
    void fileListStateChanged();
    void fileListChanged();
    void activeDownloadChanged();
    void thumbnailReady(QString fileUrl, QImage image);
    void thumbnailRequestFailed(QString fileUrl);

private:
    CAbstractRemoteMediaStorageLogic *logic() const;
    CRemoteMediaDataStorage *storage() const { return m_storage; }

    ILogicProvider *m_logics;
    CRemoteMediaDataStorage *m_storage;
};

} // namespace Multimedia
} // namespace Ryn
