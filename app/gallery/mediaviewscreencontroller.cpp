/*
 * Drives the screen that shows one photo or video of a gallery and lets the user capture a frame,
 * delete the item or download it. The shown URL is the central state: the photo, video and remote
 * properties are worked out from it on request, and its setter also decides whether the item lies
 * outside the open project. Neighbouring items come from a provider shared with the gallery model.
 * A frame capture runs in two steps, a reserved file name and then the player's answer, and the
 * name is kept in between.
 */
#include "mediaviewscreencontroller.h"

#include "mediadownloadhandler.h"
#include "remotegallerymodel.h"
#include "surveygallerymodeldataprovider.h"
#include "videoplayer.h"

#include "files/filesystemhelpers.h"
#include "files/mediafiles.h"
#include "frame/rynsystemslibrary.h"
#include "remotemedia/remotemediastorage.h"
#include "media/mediadirectories.h"
#include "messages/messagetables.h"
#include "multimedia/storagespace.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"
#include "surveyproject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

CMediaViewScreenController::CMediaViewScreenController(QObject *parent)
    : CMediaViewScreenController(CServiceRegistry::current(), parent)
{
}

CMediaViewScreenController::CMediaViewScreenController(const CServiceRegistry &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    m_downloadHandler = new CMediaDownloadHandler;
    m_downloadHandler->setServices(m_services);
    // The model starts without a provider and with id -1; setModelDataProvider and setModelId fill
    // these in later. Neither it nor the download handler is given a parent, so the destructor
    // deletes both.
    m_galleryModel = new CGalleryModel(GalleryDataProviderPtr(), -1);
    connect(m_galleryModel, &CGalleryModel::modelIdChanged, this, &CMediaViewScreenController::modelIdChanged);
    connect(m_downloadHandler, &CMediaDownloadHandler::downloadStarted, this,
            &CMediaViewScreenController::downloadStarted);
    connect(m_downloadHandler, &CMediaDownloadHandler::errorOccurred, this,
            &CMediaViewScreenController::errorOccurred);
    connect(m_downloadHandler, &CMediaDownloadHandler::filesLeftOut, this,
            &CMediaViewScreenController::noticeOccurred);
    connect(m_downloadHandler, &CMediaDownloadHandler::filesKeptBoth, this,
            &CMediaViewScreenController::noticeOccurred);
    if (CVideoPlayer *player = m_services.videoPlayer) {
        connect(player, &CVideoPlayer::positionChanged, this, &CMediaViewScreenController::updateVideoPositionText);
        // The slot ignores the signal's arguments and reads the duration from the player again.
        connect(player, &CVideoPlayer::durationChanged, this, &CMediaViewScreenController::updateVideoDurationText);
        connect(player, &CVideoPlayer::imageCaptured, this, &CMediaViewScreenController::onVideoPlayerImageCaptured);
        connect(player, &CVideoPlayer::errorOccurred, this, [this, player](Ryn::MultimediaTypes::PlaybackError error) {
            // A video that does not play is told when it is the one shown here; the other errors
            // are those of a frame capture.
            const QString message = videoPlaybackErrorMessage(error);
            if (message.isEmpty())
                onVideoPlayerErrorOccurred(error);
            else if (!videoUrl().isEmpty() && player->sourceUrl() == videoUrl())
                emit errorOccurred(message);
        });
    }
    // The player may hold a video before this object connects to it, so the first texts are read
    // from it directly instead of waiting for a signal.
    m_videoPositionText = timeText(m_services.videoPlayer ? m_services.videoPlayer->position() : 0);
    m_videoDurationText = timeText(m_services.videoPlayer ? m_services.videoPlayer->duration() : 0);
}

CMediaViewScreenController::~CMediaViewScreenController()
{
    delete m_galleryModel;
    delete m_downloadHandler;
}

// Rounding comes before the split into minutes and seconds, so 59600 ms becomes 60 s and then
// "01:00"; rounding the seconds part afterwards could give "00:60". 3725000 ms gives "62:05", as
// there is no hours field. Negative times count as 0.
QString CMediaViewScreenController::timeText(qlonglong milliseconds)
{
    const qlonglong seconds = qRound64(double(qMax<qlonglong>(0, milliseconds)) / 1000.0);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString CMediaViewScreenController::currentProjectPath() const
{
    return m_services.appRuntimeData ? m_services.appRuntimeData->currentProjectPath() : QString();
}

bool CMediaViewScreenController::isOutsideProject(const QUrl &url) const
{
    const SurveyProjectPtr project =
        m_services.appRuntimeData ? m_services.appRuntimeData->currentProject() : SurveyProjectPtr();
    // Without an open project nothing counts as outside, which leaves photo capture and file
    // download allowed.
    if (!project)
        return false;
    return !projectHasMediaFile(project, fileNameFromUrl(url.toString()));
}

void CMediaViewScreenController::setFileUrl(const QUrl &url)
{
    if (url == m_fileUrl)
        return;
    // The flag must be set before fileUrlChanged goes out, because photoCaptureAllowed and
    // fileDownloadAllowed use that signal as their own and are read again in response to it. It is
    // worked out only here, so it holds until a different URL is set.
    m_outsideProject = isOutsideProject(url);
    m_fileUrl = url;
    emit fileUrlChanged();
}

QUrl CMediaViewScreenController::photoUrl() const
{
    // The type test gets the path with its percent escapes decoded. A URL that is neither photo
    // nor video leaves both photoUrl and videoUrl empty.
    return isPhotoFile(m_fileUrl.path(QUrl::FullyDecoded)) ? m_fileUrl : QUrl();
}

QUrl CMediaViewScreenController::videoUrl() const
{
    return isVideoFile(m_fileUrl.path(QUrl::FullyDecoded)) ? m_fileUrl : QUrl();
}

bool CMediaViewScreenController::remoteMediaDisplayed() const
{
    // Whatever is not a file: URL counts as remote; an empty URL is neither local nor remote.
    return !m_fileUrl.isEmpty() && !m_fileUrl.isLocalFile();
}

QAbstractListModel *CMediaViewScreenController::galleryModel() const
{
    return m_galleryModel;
}

void CMediaViewScreenController::setCurrentMediaIndex(int index)
{
    if (index == m_currentMediaIndex)
        return;
    // The index is not checked against the gallery's size; -1 stands for no current item, as at
    // the start or after deleteFile has removed the last one.
    m_currentMediaIndex = index;
    emit currentMediaIndexChanged();
}

QVariant CMediaViewScreenController::modelDataProvider() const
{
    return galleryDataProviderToVariant(m_provider);
}

void CMediaViewScreenController::setModelDataProvider(const QVariant &value)
{
    const GalleryDataProviderPtr provider = galleryDataProviderFromVariant(value);
    // Providers are compared by identity, so passing the same object again neither resets the
    // gallery model nor emits the signal.
    if (provider.get() == m_provider.get())
        return;
    m_provider = provider;
    m_galleryModel->setDataProvider(provider);
    emit modelDataProviderChanged();
}

int CMediaViewScreenController::modelId() const
{
    return m_galleryModel->modelId();
}

void CMediaViewScreenController::setModelId(int id)
{
    // The id lives in the gallery model alone. Its modelIdChanged is passed on by the connection
    // made in the constructor, so nothing is emitted here.
    m_galleryModel->setModelId(id);
}

void CMediaViewScreenController::updateVideoPositionText(qlonglong position)
{
    const QString text = timeText(position);
    // Texts are compared, not times: positions of 1200 and 1400 ms both read "00:01", so the
    // second one causes no signal.
    if (text == m_videoPositionText)
        return;
    m_videoPositionText = text;
    emit videoPositionTextChanged();
}

void CMediaViewScreenController::updateVideoDurationText()
{
    const QString text = timeText(m_services.videoPlayer ? m_services.videoPlayer->duration() : 0);
    if (text == m_videoDurationText)
        return;
    m_videoDurationText = text;
    emit videoDurationTextChanged();
}

void CMediaViewScreenController::setupMediaDirectories()
{
    if (m_services.mediaDirectories)
        m_services.mediaDirectories->update();
}

void CMediaViewScreenController::takePhoto()
{
    const QString fileName = createPhotoFileName();
    // The folder is looked up again here only to tell a full storage from the other causes; those
    // give an empty message.
    if (fileName.isEmpty()) {
        // No name could be reserved: where the folder's storage is full, that is why.
        const QString folder = photoFolder();
        emit photoCaptureFailed(!folder.isEmpty() && Ryn::Multimedia::storageIsFull(folder) ? storageFullMessage()
                                                                                            : QString());
        return;
    }
    // The reserved name is already stored at this point, which matters because the player's answer
    // can arrive before captureImage returns.
    if (m_services.videoPlayer)
        m_services.videoPlayer->captureImage(fileName);
}

QString CMediaViewScreenController::storageFullMessage()
{
    return streamingErrorMessage(Ryn::MultimediaTypes::StreamingErrorImageCaptureStorageFull);
}

QString CMediaViewScreenController::photoFolder()
{
    CAppRuntimeData *runtime = m_services.appRuntimeData;
    CSettings *settings = m_services.settings;
    // Custom folders count even when no project is selected, so either condition leads to the
    // runtime's photo directory.
    const bool customFolders = settings && settings->workType() == CSettings::WorkWithCustomDirectories;
    if (runtime && (runtime->projectSelected() || customFolders)) {
        // The directories are brought up to date before the photo directory is read from the
        // runtime data.
        setupMediaDirectories();
        return runtime->photoDirectory();
    }
    // The remembered folder is used only while it still exists as a directory; an empty path fails
    // this test too.
    if (runtime && QFileInfo(runtime->lastPhotoFolder()).isDir())
        return withTrailingSlash(runtime->lastPhotoFolder());
    // A video on the camera has no local folder to save beside, so it falls through to the empty
    // result, and takePhoto then reports a failure.
    if (m_fileUrl.isLocalFile())
        return withTrailingSlash(QFileInfo(m_fileUrl.toLocalFile()).absolutePath());
    return QString();
}

QString CMediaViewScreenController::createPhotoFileName()
{
    CSettings *settings = m_services.settings;
    const QString folder = photoFolder();
    if (folder.isEmpty())
        return QString();
    // PNG is the fallback, also when there are no settings at all.
    const int format = settings && settings->photoFileFormat() == CSettings::PhotoFileFormatJPEG ? MediaFileTypeJpeg
                                                                                                 : MediaFileTypePng;
    const QString name = createUniqueFileName(folder, fileSuffixForMediaType(format), true);
    // One name is remembered at a time. Both player slots compare against it or consume it to
    // recognise this screen's own capture.
    m_reservedPhotoFileName = name;
    return name;
}

void CMediaViewScreenController::onVideoPlayerErrorOccurred(int error)
{
    // The name is taken and cleared before anything else, so a second error for the same capture
    // finds nothing and is ignored.
    const QString reserved = m_reservedPhotoFileName;
    m_reservedPhotoFileName.clear();
    // Only a capture of this screen's is told here.
    if (reserved.isEmpty())
        return;
    // A reserved name the player could not fill is no photo.
    if (QFileInfo(reserved).size() == 0)
        QFile::remove(reserved);
    emit photoCaptureFailed(error == Ryn::MultimediaTypes::PlaybackErrorImageCaptureStorageFull ? storageFullMessage()
                                                                                                 : QString());
}

void CMediaViewScreenController::onVideoPlayerImageCaptured(QString fileName)
{
    if (fileName == m_reservedPhotoFileName)
        m_reservedPhotoFileName.clear();
    // The cast gives null for another kind of gallery and for no provider; the photo is then saved
    // but not filed anywhere.
    if (auto *survey = dynamic_cast<CSurveyGalleryModelDataProvider *>(m_provider.get())) {
        const QString rel = relativePath(fileName, currentProjectPath());
        // Only a photo inside the project's own folders can be filed into its survey.
        if (!currentProjectPath().isEmpty() && isProjectMediaPath(rel)) {
            // Taking the path out first keeps an entry already held under it from standing beside
            // the new one.
            survey->removeMediaFile(rel);
            survey->addPhoto(rel);
        }
    }
    // Sent for each image the player reports, whether or not it was filed into a survey.
    emit photoCreated(fileName);
}

int CMediaViewScreenController::deleteFile()
{
    if (m_fileUrl.isEmpty())
        return DeleteFailed;
    // Kept apart because setFileUrl later replaces m_fileUrl, while the deletion works on the item
    // shown now.
    const QUrl shown = m_fileUrl;

    // The neighbour to show once the item is gone.
    int newIndex = m_currentMediaIndex;
    // The neighbour's URL must be read before the removal, since the provider's rows shift
    // afterwards. An empty URL with index -1 means that nothing is left to show.
    QUrl newUrl;
    if (m_provider) {
        const int count = m_provider->count(modelId());
        if (count <= 1) {
            newIndex = -1;
        } else if (m_currentMediaIndex + 1 >= count) {
            // The last item has no successor, so the view steps back: with 5 items and index 4,
            // the new index is 3 and the URL is that of row 3.
            newIndex = count - 2;
            newUrl = m_provider->fileUrl(modelId(), m_currentMediaIndex - 1);
        } else {
            // The index stays, because the next item moves up into the freed row: with 5 items and
            // index 2, the URL comes from row 3, which becomes row 2.
            newUrl = m_provider->fileUrl(modelId(), m_currentMediaIndex + 1);
        }
    } else {
        newIndex = -1;
    }

    if (!shown.isLocalFile()) {
        // The camera gallery deletes the file on the camera once the view has closed.
        auto *camera = dynamic_cast<CRemoteGalleryModelDataProvider *>(m_provider.get());
        // Any other provider cannot delete on the camera; index and URL are still untouched, so
        // the item stays on screen.
        if (!camera)
            return DeleteRefused;
        camera->removeFileByUrl(shown.toString());
        // Both setters ignore an unchanged value, so in the middle of a gallery only
        // fileUrlChanged is emitted.
        setCurrentMediaIndex(newIndex);
        setFileUrl(newUrl);
        return DeleteDone;
    }
    auto *survey = dynamic_cast<CSurveyGalleryModelDataProvider *>(m_provider.get());
    const bool projectSelected = m_services.appRuntimeData && m_services.appRuntimeData->projectSelected();
    const QString path = shown.toLocalFile();
    // Three cases follow in order: a survey gallery with a project removes its entry, a file under
    // the project's folder is refused, and only what remains is deleted from disk directly.
    if (survey && projectSelected) {
        // The file goes when the survey gallery saves its changes.
        if (!survey->removeMediaFile(relativePathFromUrl(shown.toString(), currentProjectPath())))
            return DeleteFailed;
    } else if (projectSelected && !relativePath(QDir::cleanPath(path), QDir::cleanPath(currentProjectPath())).isEmpty()) {
        return DeleteRefused;
    } else if (!QFile::remove(path)) {
        return DeleteFailed;
    }

    // Reached only after a successful removal; the failing branches return earlier and leave the
    // shown item as it was.
    setCurrentMediaIndex(newIndex);
    setFileUrl(newUrl);
    return DeleteDone;
}

void CMediaViewScreenController::updateLocalThumbnails()
{
    if (m_provider)
        m_provider->notifyAllDataChanged();
}

QVector<CMediaDownloadHandler::Replacement> CMediaViewScreenController::replacements(const QString &destPath) const
{
    if (!remoteMediaDisplayed())
        return {};
    const auto folders = CMediaDownloadHandler::destinationFolders(destPath, m_services.appRuntimeData);
    // Asked about only when the camera's very file is there; a different one of its name stays
    // and the camera's is kept beside it.
    QVector<Ryn::Multimedia::CRemoteFileInfo> files;
    // The match is by full URL, so a file of the same name in another camera folder is not taken
    // for the shown one.
    if (const Ryn::Multimedia::CRemoteMediaStorage *storage = Ryn::CRynSystemsLibrary::remoteMediaStorage()) {
        for (const Ryn::Multimedia::CRemoteFileInfo &file : storage->fileList()) {
            if (QUrl(file.fileUrl()) == m_fileUrl)
                files << file;
        }
    }
    if (files.isEmpty()) { // not listed: the name is all there is to go by
        QVector<CMediaDownloadHandler::Replacement> byName;
        const QString url = m_fileUrl.toString();
        for (const QString &existing : CMediaDownloadHandler::queryFilesToBeOverwritten({url}, folders.photo, folders.video))
            byName << CMediaDownloadHandler::Replacement{
                existing, CMediaDownloadHandler::destinationPath(existing, folders.photo, folders.video), true, false};
        return byName;
    }
    // The plan is built from the same folders as in startDownload, so that the question and the
    // download judge the file alike.
    return CMediaDownloadHandler::queryReplacements(files, folders.photo, folders.video,
                                                    downloadPlan(folders.photo, folders.video));
}

QStringList CMediaViewScreenController::queryFilesToBeOverwrittenByDownload(const QString &destPath) const
{
    return CMediaDownloadHandler::fileUrlsOf(replacements(destPath));
}

QVariantMap CMediaViewScreenController::queryReplacementQuestion(const QString &destPath) const
{
    return CMediaDownloadHandler::replacementQuestion(replacements(destPath));
}

CCameraDownloadPlan CMediaViewScreenController::downloadPlan(const QString &photoFolder,
                                                             const QString &videoFolder) const
{
    const CAppRuntimeData *runtime = m_services.appRuntimeData;
    const Ryn::Multimedia::CRemoteMediaStorage *storage = Ryn::CRynSystemsLibrary::remoteMediaStorage();
    if (!runtime || !storage)
        return {};
    // The plan covers the camera's whole file list, not just the shown file.
    return CCameraFileMatcher::downloadPlan(runtime->currentProject(), runtime->currentProjectPath(), nullptr,
                                            storage->fileList(), photoFolder, videoFolder);
}

void CMediaViewScreenController::startDownload(const QString &destPath, const QStringList &overwritableFileUrls,
                                               const QStringList &skippedFileUrls)
{
    if (!remoteMediaDisplayed())
        return;
    // The camera's file at this very address; a name alone may stand for files of several folders.
    const auto folders = CMediaDownloadHandler::destinationFolders(destPath, m_services.appRuntimeData);
    // The two lists carry the caller's answer and are handed on unchanged. The plan is made
    // afresh, not kept from the earlier query; the shorter overloads pass empty lists.
    m_downloadHandler->startDownload(m_fileUrl.toString(), overwritableFileUrls, skippedFileUrls, folders.photo,
                                     folders.video, downloadPlan(folders.photo, folders.video));
}

void CMediaViewScreenController::startDownload(const QString &destPath, const QStringList &overwritableFileUrls)
{
    startDownload(destPath, overwritableFileUrls, QStringList());
}

void CMediaViewScreenController::startDownload(const QString &destPath)
{
    startDownload(destPath, QStringList(), QStringList());
}
