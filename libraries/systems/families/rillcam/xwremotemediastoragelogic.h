#pragma once

#include "remotemedia/abstractremotemediastoragelogic.h"
#include "remotemedia/remotefileinfo.h"
#include "rynsystems_global.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace Ryn {

class IStorageProvider;

namespace Communication {
class IVexaCommandRunner;
}

namespace Multimedia {

class CAbstractMediaDownload;
class CRemoteMediaDataStorage;

// The files on the memory card of a Rillcam camera: their list, thumbnails, deletion and the
// start of a download to the tablet, through the session's camera command runner. Results
// go to the remote media data storage. Created and deleted with the session.
class RYNSYSTEMS_EXPORT CXWRemoteMediaStorageLogic : public CAbstractRemoteMediaStorageLogic
{
    Q_OBJECT

public:
    // A download made ready for the files and their targets, and how to set it going.
    struct PreparedDownload
    {
        std::shared_ptr<CAbstractMediaDownload> download;
        std::function<void()> start;
    };
    using DownloadFactory =
        std::function<PreparedDownload(const QVector<CRemoteFileInfo> &files, const QVector<QString> &targets)>;

    CXWRemoteMediaStorageLogic(IStorageProvider *library, Communication::IVexaCommandRunner *runner,
                               QObject *parent = nullptr);
    ~CXWRemoteMediaStorageLogic() override;

    void requestFileList() override;
    void requestFileThumbnail(const QString &fileUrl) override;
    // Refused (empty) unless there is one target per file, each an absolute, clean path
    // whose last part is a safe local name (vexaLocalFileName): a camera's file name never
    // puts a file outside the folder its target names. Also refused for a file that no
    // request reaches unchanged (isAddressableVexaFileUrl).
    std::shared_ptr<CAbstractMediaDownload> downloadFiles(const QVector<CRemoteFileInfo> &files,
                                                          const QVector<QString> &targets) override;
    bool deleteFiles(const QStringList &fileUrls) override;
    // The delete request names the file by its path with "$" for "/" (isDeletableVexaFileUrl).
    bool canDeleteFile(const QString &fileUrl) const override;

    // The camera's content has changed: the next list request reads it again.
    void markFileListOutdated();

    // Where downloads come from; without a factory every download is refused.
    void setDownloadFactory(DownloadFactory factory);

    static bool isSafeDownloadTarget(const QString &target);
    // Downloads over HTTP from the camera (CXWMediaDownload), started at once.
    static DownloadFactory httpDownloadFactory();

public slots:
    void onFileCountCommandFinished();
    void onFileInfoCommandFinished();
    void onThumbnailCommandFinished();
    void onDeleteFileCommandFinished();
    void onDownloadFinished();

private:
    CRemoteMediaDataStorage *dataStorage() const;

    IStorageProvider *m_library;
    Communication::IVexaCommandRunner *m_runner;
    DownloadFactory m_downloadFactory;
    QVector<CRemoteFileInfo> m_workingList;
    int m_pendingDeletions = 0;
    bool m_fileListOutdated = true;
};

} // namespace Multimedia
} // namespace Ryn
