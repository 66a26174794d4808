#pragma once

#include "camerafilematcher.h"

#include "files/filesystemhelpers_p.h"
#include "remotemedia/remotefileinfo.h"

#include "services/serviceregistry.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <memory>
#include <vector>

class CAppRuntimeData;

namespace Ryn {
namespace Multimedia {
class CAbstractMediaDownload;
class CRemoteMediaStorage;
} // namespace Multimedia
} // namespace Ryn

// The numbers of the camera download messages; shown as error codes 0x70001 to 0x70005.
enum MediaDownloadError {
    MediaDownloadErrorNone = 0,
    MediaDownloadErrorInternal = 1,
    MediaDownloadErrorInsufficientFreeSpace = 2,
    MediaDownloadErrorOverwriteFileFailed = 3,
    MediaDownloadErrorTransmissionFailed = 4,
    MediaDownloadErrorFileWriteFailed = 5,
};

// The translated message with its error-code line (category 7); the file name, where the message
// names one, replaces its placeholder. Empty for other numbers.
QString mediaDownloadErrorMessage(int error, const QString &fileName = QString());

// Checks a planned download of camera files (files that would be overwritten, free space on the
// tablet) and starts it through the camera storage. Files the user agreed to overwrite stay
// until their new copy is complete; an existing file the user was not asked about is left alone.
// Start and failure are announced from the event loop.
class CMediaDownloadHandler : public QObject
{
    Q_OBJECT

public:
    using CRemoteFileInfo = Ryn::Multimedia::CRemoteFileInfo;
    using DownloadPtr = std::shared_ptr<Ryn::Multimedia::CAbstractMediaDownload>;

    explicit CMediaDownloadHandler(QObject *parent = nullptr);
    ~CMediaDownloadHandler() override;

    // One path component that stays in its folder and is no hidden file: no separator, no
    // control character, no leading dot, at most 255 bytes.
    static bool isPlainFileName(const QString &name);
    struct Folders
    {
        QString photo;
        QString video;
    };
    // Where a download goes: the chosen folder, or the runtime photo and video folders when none
    // was chosen.
    static Folders destinationFolders(const QString &destPath, const CAppRuntimeData *runtime);

    // Where a camera file goes: the photo folder for png and jpeg, the video folder for mp4;
    // empty for any other name, for a name that is not plain and for an address whose path is
    // not clean.
    static QString destinationPath(const QString &fileUrl, const QString &photoDirectory,
                                   const QString &videoDirectory);
    // The URLs, in their order, whose destination file exists already.
    static QStringList queryFilesToBeOverwritten(const QStringList &fileUrls, const QString &photoDirectory,
                                                 const QString &videoDirectory);
    // The URLs, in their order, of the files whose copy is on the tablet already (copyOnTablet), or
    // whose destination is taken by something that is no file; a different file under a taken
    // name is no copy: the camera's is kept beside it, the user is not asked to replace it.
    // The plan, when given, says which tablet files came from which camera files and where the
    // project lists the camera files.
    static QStringList queryFilesToBeOverwritten(const QVector<CRemoteFileInfo> &files, const QString &photoDirectory,
                                                 const QString &videoDirectory,
                                                 const CCameraDownloadPlan &plan = CCameraDownloadPlan());
    // A tablet file a download would replace, as the user is asked about it.
    struct Replacement
    {
        QString fileUrl;   // the camera file
        QString path;      // the tablet's file it would replace (its copy, under whatever name)
        bool copy = false; // the camera file's copy (else something that is no file is in the way)
        bool changed = false; // a copy that is no longer as it was downloaded (stamped, edited)
    };
    // The same files as queryFilesToBeOverwritten, with what is on the tablet.
    static QVector<Replacement> queryReplacements(const QVector<CRemoteFileInfo> &files, const QString &photoDirectory,
                                                  const QString &videoDirectory,
                                                  const CCameraDownloadPlan &plan = CCameraDownloadPlan());
    // The camera files' URLs, in order.
    static QStringList fileUrlsOf(const QVector<Replacement> &replacements);
    // The question of the file-list selection screen: "fileList" (the camera files' URLs),
    // "shownNames" (the tablet files' names) and "uncheckedFiles" (the URLs of copies changed since
    // their download: replaced only when the user ticks them).
    static QVariantMap replacementQuestion(const QVector<Replacement> &replacements);
    // Whether the file at path is still as a download of the camera file left it: its size and,
    // where the camera gives a time, that time.
    static bool isUntouchedCopy(const QString &path, const CRemoteFileInfo &file);
    // Whether the file at path is the camera's file. A file this program downloaded is the camera
    // file it came from (the plan's record), even after it was stamped or edited. Without a
    // record: the camera's size, and, where the camera gives a time, not older than it (a download
    // gives the copy the camera's time; a copy cannot be older than its original). The name alone
    // says nothing: a camera's counter starts again.
    static bool isCopyOf(const QString &path, const CRemoteFileInfo &file);
    static bool isCopyOf(const QString &path, const CRemoteFileInfo &file, const CCameraDownloadPlan &plan);
    // The name a second file of the same name gets beside the first: IMG_0004.JPG -> IMG_0004_1.JPG.
    static QString keptBothName(const QString &name, int number);
    // Whether name is name of camera, or one it got beside a different file (keptBothName).
    static bool isNameOrKeptBothName(const QString &name, const QString &cameraName);
    // Where the camera's file is on the tablet: its destination, or a name it was kept under
    // beside a different file; empty when no copy is there.
    static QString copyOnTablet(const CRemoteFileInfo &file, const QString &photoDirectory,
                                const QString &videoDirectory, const CCameraDownloadPlan &plan = CCameraDownloadPlan());
    // Whether every volume can take the files, written one after the other: each new file is
    // complete before the older file it replaces goes.
    static bool hasEnoughFreeSpaceForDownload(const QVector<CRemoteFileInfo> &files, const QStringList &destinations,
                                              const QStringList &replaced,
                                              const FileSystemHelpersPrivate::VolumeLookup &lookup);

    // Empty when nothing was started (nothing to fetch, or a failure that errorOccurred tells). A
    // camera file the plan lists goes to the path the project lists it by.
    DownloadPtr startDownload(const QVector<CRemoteFileInfo> &files, const QStringList &overwritableFileUrls,
                              const QStringList &skippedFileUrls, const QString &photoDirectory,
                              const QString &videoDirectory, const CCameraDownloadPlan &plan = CCameraDownloadPlan());
    // The camera's file with that address; given a bare name, the first file of the list with it.
    DownloadPtr startDownload(const QString &cameraFile, const QStringList &overwritableFileUrls,
                              const QStringList &skippedFileUrls, const QString &photoDirectory,
                              const QString &videoDirectory, const CCameraDownloadPlan &plan = CCameraDownloadPlan());

    // Where the downloads are recorded: the files that arrive in the open project are kept on
    // their records with the camera files they came from, and the project is saved.
    void setServices(const CServiceRegistry &services) { m_services = services; }

    // Tests: where the volumes of the destinations come from, and the storage used.
    void setVolumeLookup(FileSystemHelpersPrivate::VolumeLookup lookup) { m_volumeLookup = std::move(lookup); }
    void setStorage(Ryn::Multimedia::CRemoteMediaStorage *storage) { m_storage = storage; }

    // The message for camera files left on the camera because their names cannot be files on the
    // tablet; empty for none.
    static QString leftOutFilesMessage(const QStringList &names);
    // The message for camera files saved under new names beside different files of their names
    // ("old -> new" lines, one form for one file); empty for none.
    static QString keptBothMessage(const QStringList &lines);
    // The message for a download that fetches nothing because the chosen files' copies are on the
    // tablet and were not to be replaced; empty for none.
    static QString nothingFetchedMessage(int filesOnTablet);

signals:
    void downloadStarted();
    void errorOccurred(QString errorMessage);
    // Some chosen files were left out (before downloadStarted, when the others are fetched), or
    // nothing is fetched because the chosen files are on the tablet already.
    void filesLeftOut(QString message);
    // Some files came under new names beside different files of their names (when the download
    // has ended; only the files that came).
    void filesKeptBoth(QString message);

private:
    Ryn::Multimedia::CRemoteMediaStorage *storage() const;
    void queueError(int error, const QString &fileName = QString());

    void recordWhenFinished(const DownloadPtr &download, const QVector<CRemoteFileInfo> &files,
                            const QStringList &destinations);

    FileSystemHelpersPrivate::VolumeLookup m_volumeLookup;
    CServiceRegistry m_services;
    // The downloads started here, until their end has been heard.
    std::vector<DownloadPtr> m_running;
    Ryn::Multimedia::CRemoteMediaStorage *m_storage = nullptr;
};
