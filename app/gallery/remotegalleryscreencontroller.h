#pragma once

#include "basegalleryscreencontroller.h"
#include "camerafilematcher.h"
#include "mediadownloadhandler.h"
#include "remotegallerymodel.h"

#include <QAbstractListModel>
#include <QSet>
#include <QVariantMap>
#include <QStringList>
#include <QVector>

#include <functional>

// The camera gallery: the photos and videos on the connected camera's card by day, marked when a
// copy is on the tablet (what the project records as downloaded from it; without a record, a file
// of its name, size and time: names repeat once a camera's counter starts again). Files are
// selected (all, of today, of the open project), downloaded to the tablet (never files of other
// projects; a file the project lists under another name goes to that name; copies already there
// replaced only when the user agrees; a different file of a taken name is kept beside it under a
// new name, which the survey then lists) and deleted on the camera. A photo made from a camera file goes into the current survey
// through the base's change set.
class CRemoteGalleryScreenController : public CBaseGalleryScreenController
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *galleryModel READ galleryModel CONSTANT)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionCountChanged)

public:
    using CRemoteFileInfo = Ryn::Multimedia::CRemoteFileInfo;

    explicit CRemoteGalleryScreenController(QObject *parent = nullptr);
    explicit CRemoteGalleryScreenController(const CServiceRegistry &services, QObject *parent = nullptr);
    ~CRemoteGalleryScreenController() override;

    QAbstractListModel *galleryModel() const;
    CRemoteGallerySectionModel *sectionModel() const { return m_sectionModel; }
    RemoteGalleryDataProviderPtr provider() const { return m_provider; }
    int selectionCount() const;
    QVariant modelDataProvider() const override;

    // True when a selected file is no medium of the open project.
    Q_INVOKABLE bool queryForeignFilesSelected() const;
    // The selected files of the project (all without one) whose copy on the tablet exists and that
    // the user chose by hand (a select-all fetches no file again that is on the tablet); an empty
    // destination means the runtime photo and video folders.
    Q_INVOKABLE QStringList queryFilesToBeOverwrittenByDownload(const QString &destPath) const;
    // The same files as the question of the file-list selection screen, by the names of their
    // copies (CMediaDownloadHandler::replacementQuestion).
    Q_INVOKABLE QVariantMap queryReplacementQuestion(const QString &destPath) const;
    Q_INVOKABLE void startDownload(const QString &destPath, const QStringList &overwritableFileUrls,
                                   const QStringList &skippedFileUrls);
    Q_INVOKABLE void startDownload(const QString &destPath, const QStringList &overwritableFileUrls);
    Q_INVOKABLE void startDownload(const QString &destPath);
    // A photo derived from a camera file: recorded in the current survey when it lies in the
    // project's folder.
    Q_INVOKABLE void notifyPhotoCreated(const QString &filePath);
    Q_INVOKABLE void clearSelection();
    // A file chosen or left by hand (a tap on it).
    Q_INVOKABLE void setFileSelected(int section, int row, bool selected);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectAllFromCurrentProject();
    Q_INVOKABLE void selectAllFromToday();
    // False (with errorOccurred) when the camera refused: a download runs or the list updates.
    Q_INVOKABLE bool deleteSelectedFiles();
    // The files the media view removed from the gallery.
    Q_INVOKABLE bool deletePendingFiles();
    Q_INVOKABLE void setupMediaDirectories();

    // Per camera file in table order: on the tablet (a local path of its name, or of a name it was
    // kept under beside another file, holds a copy: CMediaDownloadHandler::isCopyOf), only on the
    // camera, or (with a project) no medium of the project.
    static QVector<int> computeFileStates(const QStringList &localPaths, const QVector<CRemoteFileInfo> &files,
                                          bool noProject);
    // With a project: on the tablet when the project has its copy (CCameraFileMatcher: a file
    // this program downloaded from it, stamped or edited since or not), only on the camera when the
    // project lists it or its name, else no medium of the project.
    static QVector<int> computeFileStates(const QVector<CCameraFileMatcher::Record> &records,
                                          const QVector<CRemoteFileInfo> &files);
    // The URLs, in order, whose file is no medium of the project; none without a project.
    static QStringList filterForeignFiles(const QStringList &urls, const SurveyProjectPtr &project);

    static const QString TranslationContext; // "Halvorstead.Peerscope.App.RemoteGalleryScreen"

signals:
    void selectionCountChanged();

public slots:
    void onDownloadFinished();
    void onRemoteFileListChanged();

private:
    void updateFileList();
    void refreshFileStates();
    QVector<int> fileStates(const QVector<CRemoteFileInfo> &files) const;
    QVector<CCameraFileMatcher::Record> projectRecords() const;
    CCameraDownloadPlan downloadPlan(const QVector<CRemoteFileInfo> &files,
                                     const CMediaDownloadHandler::Folders &folders) const;
    QStringList localMediaPaths() const;
    // Where the files of the work without projects are: where its downloads go.
    CMediaDownloadHandler::Folders noProjectFolders() const;
    QVector<CMediaDownloadHandler::Replacement> replacements(const QString &destPath) const;
    // The selected files of the project (all without one).
    QVector<CRemoteFileInfo> selectedDownloadableFiles() const;
    // Runs a select-all, remembering the files it added to the selection.
    void selectInBulk(const std::function<void()> &select);
    SurveyProjectPtr currentProject() const;
    bool deleteFiles(const QStringList &urls);
    void onFileListStateChanged();
    // Camera files of the project that a download kept beside different files of their names go
    // into the survey that lists their camera name (the current one first); the project is saved.
    void fileKeptBothDownloads();

    RemoteGalleryDataProviderPtr m_provider;
    CRemoteGallerySectionModel *m_sectionModel = nullptr;
    // The URLs asked to be deleted, until the camera's next list tells which went.
    QStringList m_deletingUrls;
    // The selected files that a select-all chose, not the user's tap.
    QSet<QString> m_selectedInBulk;
};
