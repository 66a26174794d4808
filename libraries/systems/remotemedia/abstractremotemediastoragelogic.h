#pragma once

#include "remotemedia/remotefileinfo.h"
#include "rynsystems_global.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace Ryn {
namespace Multimedia {

class CAbstractMediaDownload;

// Lists, shows, downloads and deletes the files on the camera's storage; provided by
// the connected system's session, else the do-nothing default stands in.
class RYNSYSTEMS_EXPORT CAbstractRemoteMediaStorageLogic : public QObject
{
    Q_OBJECT

public:
    explicit CAbstractRemoteMediaStorageLogic(QObject *parent = nullptr);
    ~CAbstractRemoteMediaStorageLogic() override;

    // The list arrives in the remote media data storage.
    virtual void requestFileList() = 0;
    // Answered by thumbnailReady or thumbnailRequestFailed.
    virtual void requestFileThumbnail(const QString &fileUrl) = 0;
    // Empty when refused.
    virtual std::shared_ptr<CAbstractMediaDownload> downloadFiles(const QVector<CRemoteFileInfo> &files,
                                                                  const QVector<QString> &targets) = 0;
    // True when the deletion was started.
    virtual bool deleteFiles(const QStringList &fileUrls) = 0;
    // False for a file the camera cannot be asked to delete (its name cannot be put into the
    // request); such a file stays where it is.
    virtual bool canDeleteFile(const QString &fileUrl) const
    {
        Q_UNUSED(fileUrl)
        return true;
    }

signals:
    void thumbnailReady(QString fileUrl, QImage image);
    void thumbnailRequestFailed(QString fileUrl);
};

// Stands in while no session offers camera storage: every request is refused.
class RYNSYSTEMS_EXPORT CDefaultRemoteMediaStorageLogic : public CAbstractRemoteMediaStorageLogic
{
    Q_OBJECT

public:
    explicit CDefaultRemoteMediaStorageLogic(QObject *parent = nullptr);

    void requestFileList() override {}
    void requestFileThumbnail(const QString &fileUrl) override;
    std::shared_ptr<CAbstractMediaDownload> downloadFiles(const QVector<CRemoteFileInfo> &files,
                                                          const QVector<QString> &targets) override;
    bool deleteFiles(const QStringList &fileUrls) override;
};

} // namespace Multimedia
} // namespace Ryn
