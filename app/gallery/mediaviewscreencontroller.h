#pragma once

#include "camerafilematcher.h"
#include "gallerymodel.h"
#include "mediadownloadhandler.h"

#include "services/serviceregistry.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

class CMediaDownloadHandler;
class CVideoPlayer;

// The media view: one photo or video full size, with a strip of the other items of the gallery it
// was opened from. Videos play in the program's one video player; its frame on screen can be saved
// as a photo, which a survey's gallery files into the survey. Items can be deleted; a file on the
// camera can be downloaded to the tablet.
class CMediaViewScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl fileUrl READ fileUrl WRITE setFileUrl NOTIFY fileUrlChanged)
    Q_PROPERTY(QUrl photoUrl READ photoUrl NOTIFY fileUrlChanged)
    Q_PROPERTY(QUrl videoUrl READ videoUrl NOTIFY fileUrlChanged)
    Q_PROPERTY(bool remoteMediaDisplayed READ remoteMediaDisplayed NOTIFY fileUrlChanged)
    Q_PROPERTY(QString videoPositionText READ videoPositionText NOTIFY videoPositionTextChanged)
    Q_PROPERTY(QString videoDurationText READ videoDurationText NOTIFY videoDurationTextChanged)
    Q_PROPERTY(QAbstractListModel *galleryModel READ galleryModel CONSTANT)
    Q_PROPERTY(int currentMediaIndex READ currentMediaIndex WRITE setCurrentMediaIndex NOTIFY currentMediaIndexChanged)
    Q_PROPERTY(QVariant modelDataProvider READ modelDataProvider WRITE setModelDataProvider NOTIFY modelDataProviderChanged)
    Q_PROPERTY(int modelId READ modelId WRITE setModelId NOTIFY modelIdChanged)
    Q_PROPERTY(bool photoCaptureAllowed READ photoCaptureAllowed NOTIFY fileUrlChanged)
    Q_PROPERTY(bool fileDownloadAllowed READ fileDownloadAllowed NOTIFY fileUrlChanged)

public:
    enum DeleteResult {
        DeleteDone = 0,
        // The file could not be removed; it is still shown.
        DeleteFailed = 1,
        // A medium of the open project shown outside its survey gallery: only that gallery may
        // remove it, through the project.
        DeleteRefused = 2
    };
    Q_ENUM(DeleteResult)

    explicit CMediaViewScreenController(QObject *parent = nullptr);
    explicit CMediaViewScreenController(const CServiceRegistry &services, QObject *parent = nullptr);
    ~CMediaViewScreenController() override;

    QUrl fileUrl() const { return m_fileUrl; }
    void setFileUrl(const QUrl &url);
    QUrl photoUrl() const;
    QUrl videoUrl() const;
    bool remoteMediaDisplayed() const;
    QString videoPositionText() const { return m_videoPositionText; }
    QString videoDurationText() const { return m_videoDurationText; }
    QAbstractListModel *galleryModel() const;
    int currentMediaIndex() const { return m_currentMediaIndex; }
    void setCurrentMediaIndex(int index);
    QVariant modelDataProvider() const;
    void setModelDataProvider(const QVariant &provider);
    int modelId() const;
    void setModelId(int id);
    bool photoCaptureAllowed() const { return !m_outsideProject; }
    bool fileDownloadAllowed() const { return !m_outsideProject; }

    // "mm:ss" of a time in milliseconds, the minutes not bounded; rounded to whole seconds first.
    static QString timeText(qlonglong milliseconds);

    // Saves the frame the player shows as a photo under a name of createPhotoFileName: photoCreated
    // or photoCaptureFailed follow (either may come before this returns).
    Q_INVOKABLE void takePhoto();
    // A new, reserved name for a frame saved from the shown video: in the project's photo folder
    // while a project is open, in the custom photo folder when the work type names one, else in
    // the last photo folder or beside the video. Empty when no name can be made.
    Q_INVOKABLE QString createPhotoFileName();
    // Removes the shown item and moves to a neighbour; see DeleteResult.
    Q_INVOKABLE int deleteFile();
    Q_INVOKABLE void updateLocalThumbnails();
    Q_INVOKABLE void setupMediaDirectories();

    // Downloading the shown camera file: an empty destination means the runtime photo and video
    // folders. The query names the file when its copy on the tablet exists already.
    Q_INVOKABLE QStringList queryFilesToBeOverwrittenByDownload(const QString &destPath) const;
    // The same as the question of the file-list selection screen, naming the tablet's copy
    // (CMediaDownloadHandler::replacementQuestion).
    Q_INVOKABLE QVariantMap queryReplacementQuestion(const QString &destPath) const;
    Q_INVOKABLE void startDownload(const QString &destPath, const QStringList &overwritableFileUrls,
                                   const QStringList &skippedFileUrls);
    Q_INVOKABLE void startDownload(const QString &destPath, const QStringList &overwritableFileUrls);
    Q_INVOKABLE void startDownload(const QString &destPath);

    // Tests: the storage and volumes the download handler uses.
    CMediaDownloadHandler *downloadHandler() const { return m_downloadHandler; }

signals:
    void fileUrlChanged();
    void videoPositionTextChanged();
    void videoDurationTextChanged();
    void photoCreated(QString fileName);
    // Take Photo saved nothing. The message says so when the storage is full, as the live Photo's
    // does; otherwise it is empty and the screen tells the failure in its own words.
    void photoCaptureFailed(QString message);
    void downloadStarted();
    void errorOccurred(QString errorMessage);
    // Something the user should know that did not stop the action (a file left on the camera).
    void noticeOccurred(QString message);
    void currentMediaIndexChanged();
    void modelDataProviderChanged();
    void modelIdChanged();

public slots:
    void onVideoPlayerImageCaptured(QString fileName);
    // A Ryn::MultimediaTypes::PlaybackError of a frame capture.
    void onVideoPlayerErrorOccurred(int error);
    void updateVideoPositionText(qlonglong position);
    void updateVideoDurationText();

private:
    bool isOutsideProject(const QUrl &url) const;
    // The folder a frame saved from the video goes to (see createPhotoFileName); empty when none.
    QString photoFolder();
    // The live Photo's message for a photo its full storage had no room for.
    static QString storageFullMessage();
    // The open project's plan for a download of the shown camera file into these folders.
    CCameraDownloadPlan downloadPlan(const QString &photoFolder, const QString &videoFolder) const;
    QVector<CMediaDownloadHandler::Replacement> replacements(const QString &destPath) const;
    QString currentProjectPath() const;

    const CServiceRegistry m_services;
    GalleryDataProviderPtr m_provider;
    QString m_videoPositionText;
    QString m_videoDurationText;
    QUrl m_fileUrl;
    CGalleryModel *m_galleryModel = nullptr;
    CMediaDownloadHandler *m_downloadHandler = nullptr;
    int m_currentMediaIndex = -1;
    bool m_outsideProject = false;
    // The name reserved for a frame being saved; removed again when the save fails.
    QString m_reservedPhotoFileName;
};
