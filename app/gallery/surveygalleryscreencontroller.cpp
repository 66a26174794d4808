/*
 * Shows the media of the chosen survey, tells for each item whether its file is on the tablet, on
 * the camera or nowhere, and lets the user delete, download or draw on items. A new survey list,
 * index or camera file list runs through updateGalleryModel(), which computes the states and hands
 * them to the provider with the change set; a finished download takes the lighter path of
 * refreshFileStates(). Camera files are paired with project records, not just with names, and the
 * records of surveys not shown are kept between calls to make this cheap. One download at a time
 * is followed, through m_download.
 */
#include "surveygalleryscreencontroller.h"

#include "mediadownloadhandler.h"

#include "files/filesystemhelpers.h"
#include "messages/errorcode.h"
#include "projecterrormessages.h"
#include "runtime/appruntimedata.h"

#include "frame/rynsystemslibrary.h"
#include "remotemedia/abstractmediadownload.h"
#include "remotemedia/remotemediastorage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSValue>
#include <QLocale>

using Ryn::Multimedia::CRemoteFileInfo;
using Ryn::Multimedia::CRemoteMediaStorage;

namespace {

// Registered once, on the first call. The id lets setSurveyList() recognise the type that
// surveyList() hands out.
int surveyListType()
{
    static const int type = qRegisterMetaType<QVector<SurveyPtr>>("QVector<SurveyPtr>");
    return type;
}

CRemoteMediaStorage *cameraStorage()
{
    return Ryn::CRynSystemsLibrary::remoteMediaStorage();
}

} // namespace

CGallerySurveyListModel::CGallerySurveyListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    followLanguage(this);
}

int CGallerySurveyListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_surveys.size();
}

QVariant CGallerySurveyListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_surveys.size())
        return QVariant();
    const SurveyPtr &survey = m_surveys.at(index.row());
    // A null entry keeps its row, so that row numbers here stay equal to indexes in the
    // controller's list.
    if (!survey)
        return QString();
    switch (role) {
    case SurveyNameRole:
        return surveyDisplayName(survey);
    case SurveyDateRole:
        return QLocale().toString(survey->date().toLocalTime(), QLocale::ShortFormat);
    default:
        return QVariant();
    }
}

Qt::ItemFlags CGallerySurveyListModel::flags(const QModelIndex &) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CGallerySurveyListModel::roleNames() const
{
    return {{SurveyNameRole, QByteArrayLiteral("modelData_SurveyName")},
            {SurveyDateRole, QByteArrayLiteral("modelData_SurveyDate")}};
}

void CGallerySurveyListModel::setSurveyList(const QVector<SurveyPtr> &surveys)
{
    beginResetModel();
    m_surveys = surveys;
    endResetModel();
}

CSurveyGalleryScreenController::CSurveyGalleryScreenController(QObject *parent)
    : CSurveyGalleryScreenController(CServiceRegistry::current(), parent)
{
}

CSurveyGalleryScreenController::CSurveyGalleryScreenController(const CServiceRegistry &services, QObject *parent)
    : CBaseGalleryScreenController(services, parent)
{
    surveyListType();
    m_provider = std::make_shared<CSurveyGalleryModelDataProvider>();
    m_galleryModel = new CGalleryModel(m_provider, -1);
    m_surveyListModel = new CGallerySurveyListModel;
    m_provider->setBasePath(projectPath());

    connect(m_galleryModel, &CGalleryModel::selectionCountChanged, this,
            &CSurveyGalleryScreenController::selectionCountChanged);
    if (CRemoteMediaStorage *storage = cameraStorage())
        connect(storage, &CRemoteMediaStorage::fileListChanged, this,
                &CSurveyGalleryScreenController::onRemoteFileListChanged);
}

CSurveyGalleryScreenController::~CSurveyGalleryScreenController()
{
    // The download is shared and may outlive this object, so its signals are cut off first.
    if (m_download)
        disconnect(m_download.get(), nullptr, this, nullptr);
    delete m_surveyListModel;
    delete m_galleryModel;
}

QString CSurveyGalleryScreenController::projectPath() const
{
    return services().appRuntimeData ? services().appRuntimeData->currentProjectPath() : QString();
}

QAbstractListModel *CSurveyGalleryScreenController::surveyListModel() const
{
    return m_surveyListModel;
}

QAbstractListModel *CSurveyGalleryScreenController::surveyMediaListModel() const
{
    return m_galleryModel;
}

int CSurveyGalleryScreenController::selectionCount() const
{
    return m_galleryModel->selectionCount();
}

QVariant CSurveyGalleryScreenController::modelDataProvider() const
{
    return galleryDataProviderToVariant(m_provider);
}

void CSurveyGalleryScreenController::setCurrentSurveyIndex(int index)
{
    if (index == m_currentSurveyIndex)
        return;
    m_currentSurveyIndex = index;
    // The rows are replaced before the signal, so its handlers find the new survey's media.
    updateGalleryModel();
    emit currentSurveyIndexChanged();
}

QVariant CSurveyGalleryScreenController::surveyList() const
{
    return QVariant::fromValue(m_surveyList);
}

void CSurveyGalleryScreenController::setSurveyList(const QVariant &list)
{
    QVector<SurveyPtr> surveys;
    // Accepts a JavaScript array, the vector surveyList() gives out, or a plain variant list.
    // Anything else ends as an empty list, and an element that is no survey becomes a null entry.
    if (list.userType() == qMetaTypeId<QJSValue>()) {
        for (const QVariant &element : list.value<QJSValue>().toVariant().toList())
            surveys.append(element.value<SurveyPtr>());
    } else if (list.userType() == surveyListType()) {
        surveys = list.value<QVector<SurveyPtr>>();
    } else if (list.canConvert<QVariantList>()) {
        for (const QVariant &element : list.value<QVariantList>())
            surveys.append(element.value<SurveyPtr>());
    }
    setSurveyList(surveys);
}

void CSurveyGalleryScreenController::setSurveyList(const QVector<SurveyPtr> &surveys)
{
    // Compares the pointers in order, so a survey edited in place does not count as a new list.
    if (surveys == m_surveyList)
        return;
    m_surveyList = surveys;
    m_surveyListModel->setSurveyList(surveys);
    updateGalleryModel();
    emit surveyListChanged();
}

SurveyPtr CSurveyGalleryScreenController::selectedSurvey() const
{
    // Null when the index lies outside the list, which the other methods take as no survey shown.
    return m_surveyList.value(m_currentSurveyIndex);
}

// Fills one state per photo and per video, in list order, which is the shape the provider needs. A
// file on the tablet wins without asking the camera; otherwise the item's path leads to its
// record, and the record to the paired camera file.
void CSurveyGalleryScreenController::computeFileStates(const QVector<SurveyPhotoPtr> &photos,
                                                       const QVector<SurveyVideoPtr> &videos,
                                                       const QString &projectPath,
                                                       const QVector<CCameraFileMatcher::Record> &projectRecords,
                                                       const QVector<CRemoteFileInfo> &cameraFiles,
                                                       QVector<int> &photoStates, QVector<int> &videoStates)
{
    // Without a camera's files, nothing of the rest of the project is needed.
    const bool camera = !cameraFiles.isEmpty();
    const CCameraFileMatcher matcher(camera ? projectRecords : QVector<CCameraFileMatcher::Record>(), cameraFiles);
    // The first record of each of the survey's paths.
    QHash<QString, int> recordOfPath;
    // -1 marks a path that is wanted but has no record yet. One pass over the project's records
    // then fills in the numbers, instead of a search for each item.
    if (camera) {
        for (const SurveyPhotoPtr &photo : photos)
            recordOfPath.insert(projectPath + photo->path(), -1);
        for (const SurveyVideoPtr &video : videos)
            recordOfPath.insert(projectPath + video->path(), -1);
        for (int r = 0; r < projectRecords.size(); ++r) {
            const auto it = recordOfPath.find(projectRecords.at(r).path);
            // Only the first hit is stored: with records 4 and 9 for one path, 4 stays.
            if (it != recordOfPath.end() && it.value() < 0)
                it.value() = r;
        }
    }
    const auto stateOf = [&](const QString &relativePath) {
        const QString fullPath = projectPath + relativePath;
        if (QFile::exists(fullPath))
            return int(GalleryTypes::FileStateStoredLocally);
        // Its own camera file, not one of its name that another medium is.
        const int record = recordOfPath.value(fullPath, -1);
        return int(record >= 0 && matcher.fileOfRecord(record) >= 0 ? GalleryTypes::FileStateStoredRemotely
                                                                    : GalleryTypes::FileStateNotAvailable);
    };
    photoStates.clear();
    videoStates.clear();
    photoStates.reserve(photos.size());
    videoStates.reserve(videos.size());
    for (const SurveyPhotoPtr &photo : photos)
        photoStates.append(stateOf(photo->path()));
    for (const SurveyVideoPtr &video : videos)
        videoStates.append(stateOf(video->path()));
}

// The full set, with no filter by camera names and nothing kept from earlier calls; downloadFile()
// uses it, while the state display uses recordsOfCameraFiles().
QVector<CCameraFileMatcher::Record> CSurveyGalleryScreenController::projectRecords() const
{
    // The surveys shown here may be the project's or copies of them: the shown survey counts as
    // the change set sees it, with the project's others.
    const QString path = projectPath();
    QVector<CCameraFileMatcher::Record> records =
        CCameraFileMatcher::projectRecords(changeSet()->project(), path, changeSet().get());
    appendShownRecords(records, nullptr);
    return records;
}

// Adds the shown survey's media whose paths are not in records yet. A null cameraNames adds them
// all; otherwise only those that may be one of the named camera files are added.
void CSurveyGalleryScreenController::appendShownRecords(QVector<CCameraFileMatcher::Record> &records,
                                                        const QSet<QString> *cameraNames) const
{
    const SurveyPtr shown = selectedSurvey();
    if (!shown)
        return;
    const QString path = projectPath();
    // Without this, a shown survey that is the project's own would be listed twice.
    QSet<QString> known;
    for (const CCameraFileMatcher::Record &record : qAsConst(records))
        known.insert(record.path);
    const auto take = [&](const QString &relative, const CCameraOrigin &origin) {
        if (!known.contains(path + relative)
            && (!cameraNames || CCameraFileMatcher::mayBeCameraFile(*cameraNames, relative, origin)))
            records.append({path + relative, origin});
    };
    for (const SurveyPhotoPtr &photo : changeSet()->surveyPhotos(shown))
        take(photo->path(), photo->cameraOrigin());
    for (const SurveyVideoPtr &video : changeSet()->surveyVideos(shown))
        take(video->path(), video->cameraOrigin());
}

// Gathers the project's records that may belong to the camera files. For each survey not shown,
// the result is kept under the survey's pointer and used again while its media lists, the camera's
// names and the project path are unchanged, so a repeated call mostly compares pointers.
QVector<CCameraFileMatcher::Record>
CSurveyGalleryScreenController::recordsOfCameraFiles(const QVector<CRemoteFileInfo> &files)
{
    QSet<QString> names;
    for (const CRemoteFileInfo &file : files)
        names.insert(file.fileName());
    const QString path = projectPath();
    // The kept records were filtered by these names and carry this path, so a change in either
    // makes all of them outdated. The names form a set, so another order or a repeated name
    // changes nothing.
    if (names != m_keptCameraNames || path != m_keptPath) {
        m_keptRecords.clear();
        m_keptCameraNames = names;
        m_keptPath = path;
    }
    const SurveyProjectPtr project = changeSet()->project();
    const SurveyPtr shown = selectedSurvey();
    const QVector<SurveyPtr> surveys = project ? project->surveys() : QVector<SurveyPtr>();
    const auto recordsOf = [&](const QVector<SurveyPhotoPtr> &photos, const QVector<SurveyVideoPtr> &videos) {
        QVector<CCameraFileMatcher::Record> found;
        for (const SurveyPhotoPtr &photo : photos) {
            const QString relative = photo->path();
            const CCameraOrigin origin = photo->cameraOrigin();
            if (CCameraFileMatcher::mayBeCameraFile(names, relative, origin) && isProjectMediaPath(relative))
                found.append({path + relative, origin});
        }
        for (const SurveyVideoPtr &video : videos) {
            const QString relative = video->path();
            const CCameraOrigin origin = video->cameraOrigin();
            if (CCameraFileMatcher::mayBeCameraFile(names, relative, origin) && isProjectMediaPath(relative))
                found.append({path + relative, origin});
        }
        return found;
    };
    QVector<CCameraFileMatcher::Record> records;
    // Each survey kept in this call is stamped with this number; an entry with an older one was
    // not met.
    const quint64 pass = ++m_keptPass;
    int kept = 0;
    bool shownListed = false;
    for (const SurveyPtr &survey : surveys) {
        if (!survey)
            continue;
        const QVector<SurveyPhotoPtr> photos = changeSet()->surveyPhotos(survey);
        const QVector<SurveyVideoPtr> videos = changeSet()->surveyVideos(survey);
        // The shown survey is read anew each time and never kept: downloads change its records.
        if (survey == shown) {
            records += recordsOf(photos, videos);
            shownListed = true;
            continue;
        }
        // A new entry starts with empty lists, so a survey with media differs from it and is read
        // below, while one without media simply has no records.
        KeptRecords &entry = m_keptRecords[survey.get()];
        entry.pass = pass;
        ++kept;
        // The lists held here cannot change in place: the same data is the same media.
        if (entry.photos.constData() != photos.constData() || entry.photos.size() != photos.size()
            || entry.videos.constData() != videos.constData() || entry.videos.size() != videos.size()) {
            // Holding the lists is what makes comparing addresses work: while the entry shares the
            // data, a writer gets a copy at another address, and the old address cannot be given
            // to a new list.
            entry.photos = photos;
            entry.videos = videos;
            entry.records = recordsOf(photos, videos);
        }
        records += entry.records;
    }
    // Surveys gone from the project, or shown now, are let go.
    if (m_keptRecords.size() > kept) {
        for (auto it = m_keptRecords.begin(); it != m_keptRecords.end();)
            it = it->pass == pass ? std::next(it) : m_keptRecords.erase(it);
    }
    // A survey shown from a copy of the list counts as well.
    if (!shownListed)
        appendShownRecords(records, &names);
    return records;
}

void CSurveyGalleryScreenController::fileStatesWith(const QVector<CRemoteFileInfo> &cameraFiles,
                                                    QVector<int> &photoStates, QVector<int> &videoStates)
{
    const SurveyPtr survey = selectedSurvey();
    const QVector<SurveyPhotoPtr> photos = survey ? changeSet()->surveyPhotos(survey) : QVector<SurveyPhotoPtr>();
    const QVector<SurveyVideoPtr> videos = survey ? changeSet()->surveyVideos(survey) : QVector<SurveyVideoPtr>();
    // Only the project's records that may be one of the camera's files are paired, none without
    // a camera: the grid of one survey costs the same in a project of thousands.
    const QVector<CCameraFileMatcher::Record> records =
        cameraFiles.isEmpty() ? QVector<CCameraFileMatcher::Record>() : recordsOfCameraFiles(cameraFiles);
    computeFileStates(photos, videos, projectPath(), records, cameraFiles, photoStates, videoStates);
}

QVector<Ryn::Multimedia::CRemoteFileInfo> CSurveyGalleryScreenController::cameraFiles()
{
    const CRemoteMediaStorage *storage = cameraStorage();
    // No storage reads as a camera without files, which turns the pairing off.
    return storage ? storage->fileList() : QVector<CRemoteFileInfo>();
}

// Recomputes the states and sets the source anew, which resets the rows and empties the selection.
// refreshFileStates() is the way that leaves both alone.
void CSurveyGalleryScreenController::updateGalleryModel()
{
    const SurveyPtr survey = selectedSurvey();
    QVector<int> photoStates;
    QVector<int> videoStates;
    fileStatesWith(cameraFiles(), photoStates, videoStates);
    m_provider->setMediaSource(changeSet(), survey, photoStates, videoStates);
}

void CSurveyGalleryScreenController::onRemoteFileListChanged()
{
    updateGalleryModel();
}

void CSurveyGalleryScreenController::clearSelection()
{
    m_galleryModel->selectNone();
}

void CSurveyGalleryScreenController::selectAll()
{
    m_galleryModel->selectAll();
}

void CSurveyGalleryScreenController::updateLocalThumbnails()
{
    m_provider->notifyAllDataChanged();
}

void CSurveyGalleryScreenController::deleteSelectedFiles()
{
    // Read once, so both loops work with the same row numbers however the model's selection
    // shifts.
    const QSet<int> rows = m_galleryModel->selectedRows();
    if (rows.isEmpty())
        return;
    setProjectModified(true);
    // Photos must go first. With 2 videos and rows 0 and 3 chosen, row 3 is photo 1; had video 0
    // gone before, the video count would be 1 and row 3 would mean photo 2. The photos are looked
    // up before the loop starts, so removals inside it do not shift them.
    for (const SurveyPhotoPtr &photo : m_provider->selectedPhotos(rows))
        m_provider->removePhoto(photo);
    // Removing photos leaves the video rows where they were.
    for (const SurveyVideoPtr &video : m_provider->selectedVideos(rows))
        m_provider->removeVideo(video);
    m_galleryModel->selectNone();
}

QStringList CSurveyGalleryScreenController::selectedPhotoPaths() const
{
    // The photo's own path in the project, whatever folder new photos currently go to; a photo
    // that is not on the tablet cannot take the drawing.
    QStringList paths;
    for (const SurveyPhotoPtr &photo : m_provider->selectedPhotos(m_galleryModel->selectedRows())) {
        const QString path = projectPath() + photo->path();
        if (isProjectMediaPath(photo->path()) && QFileInfo(path).isFile())
            paths.append(path);
    }
    return paths;
}

int CSurveyGalleryScreenController::querySelectedPhotoCount() const
{
    // Counts just the photos a template would be applied to, which may be fewer than
    // selectionCount().
    return selectedPhotoPaths().size();
}

void CSurveyGalleryScreenController::applyDrawingTemplateToSelectedPhotos(const QString &templateName)
{
    applyDrawingTemplate(templateName, selectedPhotoPaths(), selectedSurvey());
    m_galleryModel->selectNone();
}

// Looks for the shown item with this name, has its paired camera file fetched into the project's
// media folders and follows that download until it finishes. Without a pairing, the handler is
// asked by name instead.
void CSurveyGalleryScreenController::downloadFile(const QString &fileName)
{
    // Where the survey looks for its files: the project's own folders.
    const QString project = projectPath();
    if (project.isEmpty())
        return;
    // The item's own camera file, to the name the survey lists it by: a camera whose counter
    // started again gives the name of a listed file to a new one.
    const QVector<CRemoteFileInfo> files = cameraFiles();
    const QVector<CCameraFileMatcher::Record> records = projectRecords();
    const CCameraFileMatcher matcher(records, files);
    QVector<CRemoteFileInfo> chosen;
    // Another survey may list a file of the same name, so the record must also be a shown one. The
    // first match ends the loop.
    for (int r = 0; r < records.size() && chosen.isEmpty(); ++r) {
        if (fileNameFromPath(records.at(r).path) == fileName && isShownRecord(records.at(r).path)
            && matcher.fileOfRecord(r) >= 0)
            chosen << files.at(matcher.fileOfRecord(r));
    }
    // Only into a project folder that is there: a pulled card's folder is never made on the tablet.
    if (!createMediaSubdirectories(project)) {
        // cleanPath() drops the trailing slash, so absolutePath() gives the parent:
        // "/store/Projects/House/" leads to "/store/Projects". If that parent is there, a write
        // error is reported; if not, the projects folder is reported as unavailable.
        const QString root = QFileInfo(QDir::cleanPath(project)).absolutePath();
        emit errorOccurred(QFileInfo(root).isDir() ? projectErrorMessage(ProjectTypes::ProjectErrorWriteFileAccess)
                                                  : projectsFolderUnavailableMessage(withTrailingSlash(root)));
        return;
    }
    const QString photos = photoDirectoryPath(project);
    const QString videos = videoDirectoryPath(project);
    const std::shared_ptr<Ryn::Multimedia::CAbstractMediaDownload> download =
        chosen.isEmpty() ? downloadHandler()->startDownload(fileName, QStringList(), QStringList(), photos, videos)
                         : downloadHandler()->startDownload(chosen, QStringList(), QStringList(), photos, videos,
                                                            matcher.plan());
    // An earlier download stays followed when no new one starts.
    if (!download)
        return;
    // Only the newest download is followed; the end of an older one must not run the slot in its
    // place.
    if (m_download)
        disconnect(m_download.get(), nullptr, this, nullptr);
    m_download = download;
    connect(m_download.get(), &Ryn::Multimedia::CAbstractMediaDownload::finished, this,
            &CSurveyGalleryScreenController::onDownloadFinished);
}

// Compares full paths, as the records hold them, against the media the change set lists for the
// shown survey.
bool CSurveyGalleryScreenController::isShownRecord(const QString &fullPath) const
{
    const SurveyPtr survey = selectedSurvey();
    if (!survey)
        return false;
    const QString path = projectPath();
    for (const SurveyPhotoPtr &photo : changeSet()->surveyPhotos(survey)) {
        if (path + photo->path() == fullPath)
            return true;
    }
    for (const SurveyVideoPtr &video : changeSet()->surveyVideos(survey)) {
        if (path + video->path() == fullPath)
            return true;
    }
    return false;
}

void CSurveyGalleryScreenController::onDownloadFinished()
{
    if (!m_download)
        return;
    // A download notes on the records which camera files they came from.
    m_keptRecords.clear();
    refreshFileStates();
    disconnect(m_download.get(), nullptr, this, nullptr);
    m_download.reset();
}

// Raises a state to stored locally where the file now exists and changes no other, so nothing is
// taken back here and the camera is not asked. The rows are not reset; they only report changed
// data.
void CSurveyGalleryScreenController::refreshFileStates()
{
    const SurveyPtr survey = selectedSurvey();
    if (!survey)
        return;
    const QString project = projectPath();
    QVector<int> photoStates = m_provider->photoStates();
    QVector<int> videoStates = m_provider->videoStates();
    const QVector<SurveyPhotoPtr> photos = changeSet()->surveyPhotos(survey);
    for (int i = 0; i < photos.size() && i < photoStates.size(); ++i) {
        if (QFile::exists(project + photos.at(i)->path()))
            photoStates[i] = GalleryTypes::FileStateStoredLocally;
    }
    const QVector<SurveyVideoPtr> videos = changeSet()->surveyVideos(survey);
    for (int i = 0; i < videos.size() && i < videoStates.size(); ++i) {
        if (QFile::exists(project + videos.at(i)->path()))
            videoStates[i] = GalleryTypes::FileStateStoredLocally;
    }
    m_provider->setFileStates(photoStates, videoStates);
}
