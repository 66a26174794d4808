/*
 * Shows the camera's card by day and moves its files to the tablet or deletes them. Each new
 * camera list is sorted, given one state per file and handed to the provider, which the section
 * model reads. Selections come back from the provider as URLs, from which the questions, downloads
 * and deletions are built. Downloads and deletions report through signals of the camera storage:
 * the end of a download files the copies kept under new names and then recomputes the states, and
 * the list that follows a deletion tells what was kept. A set of URLs runs beside the selection
 * and separates files chosen by a select-all from those the user tapped.
 */
#include "remotegalleryscreencontroller.h"

#include "mediadownloadhandler.h"
#include "projectservice.h"

#include "files/filesystemhelpers.h"
#include "files/mediafiles.h"
#include "media/mediadirectories.h"
#include "messages/errorcode.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"
#include "translator.h"

#include "frame/rynsystemslibrary.h"
#include "remotemedia/remotemediastorage.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

using Ryn::Multimedia::CRemoteMediaStorage;

const QString CRemoteGalleryScreenController::TranslationContext =
    QStringLiteral("Halvorstead.Peerscope.App.RemoteGalleryScreen");

namespace {

// Asked for anew on each use and may be null, so every caller checks the result before using it.
CRemoteMediaStorage *cameraStorage()
{
    return Ryn::CRynSystemsLibrary::remoteMediaStorage();
}

// A message's lookup key and its English text. The text is the default handed to the translator
// and is shown as it stands when there is no translator; {0} marks where the parameter goes.
struct TextEntry
{
    const char *key;
    const char *text;
};

// translation-table: Msg Halvorstead.Peerscope.App.RemoteGalleryScreen
const TextEntry DeletionTexts[] = {
    {"DeleteFilesRefused", "The camera cannot delete files while it downloads files or reads its file list.\n\n"
                           "Please try again in a moment."},
    {"DeleteFilesFailed", "The camera did not delete these files:\n{0}"},
    {"DeleteFilesUnnamable", "These files stay on the camera: their names hold a \"$\", which the camera's delete "
                             "command takes for a folder separator, so it would delete another file or none.\n\n{0}"},
};

// Each value is an index into DeletionTexts, so the two must keep the same order: a row inserted
// in one of them alone would show the wrong message.
enum DeletionText { DeleteFilesRefused, DeleteFilesFailed, DeleteFilesUnnamable };

// Starts from the built-in English text and lets the translator, when there is one, replace it
// under the row's key.
QString deletionText(DeletionText which, const QString &parameter = QString())
{
    QString text = QString::fromUtf8(DeletionTexts[which].text);
    if (const Quelto::Translation::CTranslator *translator = messageTranslator())
        text = translator->msg(CRemoteGalleryScreenController::TranslationContext,
                               QString::fromLatin1(DeletionTexts[which].key), text);
    // Parameters are filled in after the lookup, so that a translated text gets its {0} replaced
    // just like the built-in one.
    Quelto::Translation::CTranslator::processParameters(text, {parameter});
    return text;
}

// Full paths of the files directly inside the folder, not those of its subfolders. The name is
// appended without a separator, so the folder has to end with a slash.
QStringList plainFilesIn(const QString &folder, const QStringList &filters)
{
    QStringList paths;
    // An empty path would make QDir list the current working directory.
    if (folder.isEmpty())
        return paths;
    const QStringList names = QDir(folder).entryList(filters, QDir::Files, QDir::Unsorted);
    for (const QString &name : names)
        paths << folder + name;
    return paths;
}

} // namespace

CRemoteGalleryScreenController::CRemoteGalleryScreenController(QObject *parent)
    : CRemoteGalleryScreenController(CServiceRegistry::current(), parent)
{
}

CRemoteGalleryScreenController::CRemoteGalleryScreenController(const CServiceRegistry &services, QObject *parent)
    : CBaseGalleryScreenController(services, parent)
    , m_provider(std::make_shared<CRemoteGalleryModelDataProvider>())
{
    // Created without a parent and deleted in the destructor. The provider gets a plain pointer to
    // it, while the model itself shares ownership of the provider.
    m_sectionModel = new CRemoteGallerySectionModel(m_provider);
    m_provider->setSectionModel(m_sectionModel);
    connect(m_sectionModel, &CRemoteGallerySectionModel::selectionCountChanged, this,
            &CRemoteGalleryScreenController::selectionCountChanged);
    // A file left, by whatever way, is no longer one a select-all chose.
    connect(m_sectionModel, &CRemoteGallerySectionModel::selectionCountChanged, this, [this] {
        if (m_selectedInBulk.isEmpty())
            return;
        // The handler runs on every change of the selection count, so a file that leaves the
        // selection through the model directly also loses its select-all mark and counts as
        // hand-picked if the user taps it later.
        const QStringList selected = m_provider->selectedFileUrls();
        m_selectedInBulk.intersect(QSet<QString>(selected.cbegin(), selected.cend()));
    });
    if (CRemoteMediaStorage *storage = cameraStorage()) {
        connect(storage, &CRemoteMediaStorage::fileListChanged, this,
                &CRemoteGalleryScreenController::onRemoteFileListChanged);
        connect(storage, &CRemoteMediaStorage::fileListStateChanged, this,
                &CRemoteGalleryScreenController::onFileListStateChanged);
        // A download started elsewhere (the media view) marks its files as well once it ends.
        connect(storage, &CRemoteMediaStorage::activeDownloadChanged, this, [this, storage] {
            // The signal comes for a start as well as for an end; without an active download it
            // was the end.
            if (!storage->activeDownload())
                onDownloadFinished();
        });
    }
    // The project keeps what its downloads came from once its worker has written it.
    if (CProjectService *projects = services.projectService)
        connect(projects, &CProjectService::cameraOriginsRecorded, this,
                &CRemoteGalleryScreenController::refreshFileStates);
    // The camera may have delivered its list before this object connected, and no signal would
    // come for that one.
    updateFileList();
}

CRemoteGalleryScreenController::~CRemoteGalleryScreenController()
{
    // The provider is shared and can outlive this controller, so its plain pointer is cleared
    // before the model goes. From then on its selection queries return empty lists.
    m_provider->setSectionModel(nullptr);
    delete m_sectionModel;
}

QAbstractListModel *CRemoteGalleryScreenController::galleryModel() const
{
    return m_sectionModel;
}

int CRemoteGalleryScreenController::selectionCount() const
{
    return m_sectionModel->selectionCount();
}

QVariant CRemoteGalleryScreenController::modelDataProvider() const
{
    return galleryDataProviderToVariant(m_provider);
}

// Null both without runtime data and without an open project; the callers treat the two alike, as
// work without a project.
SurveyProjectPtr CRemoteGalleryScreenController::currentProject() const
{
    return services().appRuntimeData ? services().appRuntimeData->currentProject() : SurveyProjectPtr();
}

void CRemoteGalleryScreenController::onRemoteFileListChanged()
{
    updateFileList();
}

// Rebuilds the table from the camera's current list, or empties it when there is no storage. The
// states are computed from the sorted list, because state i has to belong to file i.
void CRemoteGalleryScreenController::updateFileList()
{
    CRemoteMediaStorage *storage = cameraStorage();
    QVector<CRemoteFileInfo> files = storage ? storage->fileList() : QVector<CRemoteFileInfo>();
    // Newest first; files of equal time keep the camera's order. A at 9:00, B at 11:00 and C at
    // 9:00 become B, A, C.
    std::stable_sort(files.begin(), files.end(), [](const CRemoteFileInfo &a, const CRemoteFileInfo &b) {
        return a.creationTime() > b.creationTime();
    });
    // A new list starts with no selection.
    m_selectedInBulk.clear();
    m_provider->setFileList(files, fileStates(files));
}

// Without a project the files found in the download folders decide; with one, the project's
// records do. The result has one entry per file, in the order given.
QVector<int> CRemoteGalleryScreenController::fileStates(const QVector<CRemoteFileInfo> &files) const
{
    if (!currentProject())
        return computeFileStates(localMediaPaths(), files, true);
    return computeFileStates(projectRecords(), files);
}

// The change set goes in too, so that media filed but not saved yet can be matched. Both callers
// have made sure that a project is open.
QVector<CCameraFileMatcher::Record> CRemoteGalleryScreenController::projectRecords() const
{
    const CAppRuntimeData *runtime = services().appRuntimeData;
    if (!runtime)
        return {};
    return CCameraFileMatcher::projectRecords(runtime->currentProject(), runtime->currentProjectPath(),
                                              changeSet().get());
}

// The callers pass the provider's whole table, not the selection. Without runtime data the plan is
// empty.
CCameraDownloadPlan CRemoteGalleryScreenController::downloadPlan(const QVector<CRemoteFileInfo> &files,
                                                                 const CMediaDownloadHandler::Folders &folders) const
{
    const CAppRuntimeData *runtime = services().appRuntimeData;
    if (!runtime)
        return {};
    return CCameraFileMatcher::downloadPlan(runtime->currentProject(), runtime->currentProjectPath(), changeSet().get(),
                                            files, folders.photo, folders.video);
}

// The checks run from strongest to weakest, and the first that holds decides. A file with a copy
// is stored locally even though it also has a record; one with a record or a listed name but no
// copy is on the camera only; one with none of these is not available to the project.
QVector<int> CRemoteGalleryScreenController::computeFileStates(const QVector<CCameraFileMatcher::Record> &records,
                                                              const QVector<CRemoteFileInfo> &files)
{
    // The matcher takes the complete list at once and is then asked by position, so i must index
    // the same vector it was built from.
    const CCameraFileMatcher matcher(records, files);
    QVector<int> states;
    states.reserve(files.size());
    for (int i = 0; i < files.size(); ++i) {
        if (matcher.isOnTablet(i))
            states << GalleryTypes::FileStateStoredLocally;
        else if (matcher.recordOfFile(i) >= 0 || matcher.isListed(i))
            states << GalleryTypes::FileStateStoredRemotely;
        else
            states << GalleryTypes::FileStateNotAvailable;
    }
    return states;
}

// Runs on every change of the list state, but acts only while a deletion is pending and the list
// is not being updated. If a, b and c were to go and the new list still holds b, the message names
// b.
void CRemoteGalleryScreenController::onFileListStateChanged()
{
    // A deletion ends with the camera's new list: what is still listed was kept.
    CRemoteMediaStorage *storage = cameraStorage();
    if (m_deletingUrls.isEmpty() || !storage
        || storage->fileListState() == Ryn::RemoteMediaTypes::FileListStateUpdating)
        return;
    QStringList kept;
    for (const CRemoteFileInfo &file : storage->fileList()) {
        if (m_deletingUrls.contains(file.fileUrl()))
            kept << file.fileName();
    }
    // Emptied before the signal goes out: a slot that starts another deletion from it keeps its
    // own list, and the next state change does not report this one again.
    m_deletingUrls.clear();
    if (!kept.isEmpty())
        emit errorOccurred(deletionText(DeleteFilesFailed, kept.join(QLatin1Char('\n'))));
}

// With a project, its saved media and the change set's additions, whether or not the files exist.
// Without one, what is really in the download folders. Record paths are relative and are appended
// directly to the project path.
QStringList CRemoteGalleryScreenController::localMediaPaths() const
{
    const CAppRuntimeData *runtime = services().appRuntimeData;
    if (!runtime)
        return {};
    if (const SurveyProjectPtr project = runtime->currentProject()) {
        // With the media filed here and not saved yet.
        QStringList paths = projectMediaFilePaths(project, runtime->currentProjectPath());
        for (const SurveyPhotoPtr &photo : changeSet()->addedPhotos())
            paths << runtime->currentProjectPath() + photo->path();
        for (const SurveyVideoPtr &video : changeSet()->addedVideos())
            paths << runtime->currentProjectPath() + video->path();
        return paths;
    }
    // Both entries can be the same folder, which is then listed twice, each time with different
    // name filters.
    const CMediaDownloadHandler::Folders where = noProjectFolders();
    return plainFilesIn(where.photo, mediaNameFilters(true, false))
           + plainFilesIn(where.video, mediaNameFilters(false, true));
}

// Picks the folder pair by work type. Results built here get a trailing slash where the setting
// may lack one, because plainFilesIn appends names directly.
CMediaDownloadHandler::Folders CRemoteGalleryScreenController::noProjectFolders() const
{
    const CAppRuntimeData *runtime = services().appRuntimeData;
    const CSettings *settings = services().settings;
    if (!runtime)
        return {};
    // The runtime folders are set only while a download starts (and reset with the inspection
    // screen): the gallery looks where the downloads of this work type go.
    const int workType = settings ? settings->workType() : -1;
    if (workType == CSettings::WorkWithDefaultDirectories) {
        // The folder the user last downloaded into, which the next download offers first.
        const QString last = runtime->lastDownloadFolder();
        const QString folder = last.isEmpty() ? projectRootPath() : withTrailingSlash(last);
        return {folder, folder};
    }
    // Custom folders count only as a pair: with a photo folder set and the video folder empty,
    // both are taken from the runtime data.
    if (workType == CSettings::WorkWithCustomDirectories && !settings->customPhotoFolder().isEmpty()
        && !settings->customVideoFolder().isEmpty())
        return {withTrailingSlash(settings->customPhotoFolder()), withTrailingSlash(settings->customVideoFolder())};
    return {runtime->photoDirectory(), runtime->videoDirectory()};
}

// Compares each camera file with every local name until a copy is found. localNames and localPaths
// are parallel: position i in one is the same file in the other.
QVector<int> CRemoteGalleryScreenController::computeFileStates(const QStringList &localPaths,
                                                              const QVector<CRemoteFileInfo> &files, bool noProject)
{
    const QStringList localNames = fileNamesFromPaths(localPaths);
    QVector<int> states;
    states.reserve(files.size());
    for (const CRemoteFileInfo &file : files) {
        const QString name = file.fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // The start of a name given to a file kept beside another: IMG_1.jpg gives IMG_1_, so
        // IMG_1_2.jpg goes on to the exact check while IMG_10.jpg is dropped at once. A dot in
        // first place is no extension, so such a name is used whole.
        const QString keptBothStart = (dot > 0 ? name.left(dot) : name) + QLatin1Char('_');
        bool listed = false;
        bool copy = false;
        for (int i = 0; i < localNames.size() && !copy; ++i) {
            const QString &local = localNames.at(i);
            const bool sameName = local == name;
            // Remembered across the loop, since a file of the same name that is not a copy still
            // makes the camera file one of the project's.
            listed = listed || sameName;
            if (!sameName
                && (!local.startsWith(keptBothStart) || !CMediaDownloadHandler::isNameOrKeptBothName(local, name)))
                continue;
            copy = CMediaDownloadHandler::isCopyOf(localPaths.at(i), file);
        }
        if (copy)
            states << GalleryTypes::FileStateStoredLocally;
        else if (noProject || listed)
            states << GalleryTypes::FileStateStoredRemotely;
        else
            states << GalleryTypes::FileStateNotAvailable;
    }
    return states;
}

// Judged by the file name in the URL, not by its folder. With no project nothing is foreign, so
// the callers need no case of their own for it.
QStringList CRemoteGalleryScreenController::filterForeignFiles(const QStringList &urls, const SurveyProjectPtr &project)
{
    QStringList foreign;
    if (!project)
        return foreign;
    for (const QString &url : urls) {
        if (!projectHasMediaFile(project, fileNameFromUrl(url)))
            foreign << url;
    }
    return foreign;
}

bool CRemoteGalleryScreenController::queryForeignFilesSelected() const
{
    return !filterForeignFiles(m_provider->selectedFileUrls(), currentProject()).isEmpty();
}

QVector<CRemoteGalleryScreenController::CRemoteFileInfo> CRemoteGalleryScreenController::selectedDownloadableFiles() const
{
    // The foreign list has one entry per occurrence in urls, so removing one at a time takes out
    // repeated URLs completely.
    QStringList urls = m_provider->selectedFileUrls();
    for (const QString &foreign : filterForeignFiles(urls, currentProject()))
        urls.removeOne(foreign);
    QVector<CRemoteFileInfo> files = m_provider->selectedFiles();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&urls](const CRemoteFileInfo &file) { return !urls.contains(file.fileUrl()); }),
                files.end());
    return files;
}

// The one source of both queries below, so the list of URLs and the question shown to the user
// cover the same files.
QVector<CMediaDownloadHandler::Replacement> CRemoteGalleryScreenController::replacements(const QString &destPath) const
{
    const auto folders = CMediaDownloadHandler::destinationFolders(destPath, services().appRuntimeData);
    QVector<CMediaDownloadHandler::Replacement> asked = CMediaDownloadHandler::queryReplacements(
        selectedDownloadableFiles(), folders.photo, folders.video, downloadPlan(m_provider->files(), folders));
    // What a select-all chose is fetched only where it is not on the tablet: the download then
    // passes its copy over, unasked.
    asked.erase(std::remove_if(asked.begin(), asked.end(),
                               [this](const CMediaDownloadHandler::Replacement &replacement) {
                                   // Both conditions are needed: an entry without the copy flag is
                                   // still asked about, even when a select-all chose it. If the
                                   // user tapped A and a select-all added B, and both have copies,
                                   // only A is asked about.
                                   return replacement.copy && m_selectedInBulk.contains(replacement.fileUrl);
                               }),
                asked.end());
    return asked;
}

QStringList CRemoteGalleryScreenController::queryFilesToBeOverwrittenByDownload(const QString &destPath) const
{
    return CMediaDownloadHandler::fileUrlsOf(replacements(destPath));
}

QVariantMap CRemoteGalleryScreenController::queryReplacementQuestion(const QString &destPath) const
{
    return CMediaDownloadHandler::replacementQuestion(replacements(destPath));
}

// The whole selection is handed over, and files of other projects are kept out by adding them to
// the skipped URLs, next to those the caller wants skipped.
void CRemoteGalleryScreenController::startDownload(const QString &destPath, const QStringList &overwritableFileUrls,
                                                   const QStringList &skippedFileUrls)
{
    const QVector<CRemoteFileInfo> files = m_provider->selectedFiles();
    const QStringList skipped = skippedFileUrls + filterForeignFiles(m_provider->selectedFileUrls(), currentProject());
    const auto folders = CMediaDownloadHandler::destinationFolders(destPath, services().appRuntimeData);
    // Its end marks the files through the storage's activeDownloadChanged, like a download of the
    // media view.
    downloadHandler()->startDownload(files, overwritableFileUrls, skipped, folders.photo, folders.video,
                                     downloadPlan(m_provider->files(), folders));
}

void CRemoteGalleryScreenController::startDownload(const QString &destPath, const QStringList &overwritableFileUrls)
{
    startDownload(destPath, overwritableFileUrls, QStringList());
}

// With both lists empty, no file is named as one that may be overwritten.
void CRemoteGalleryScreenController::startDownload(const QString &destPath)
{
    startDownload(destPath, QStringList(), QStringList());
}

// Filing comes first: it adds records to the change set, and the states computed afterwards take
// them into account.
void CRemoteGalleryScreenController::onDownloadFinished()
{
    fileKeptBothDownloads();
    refreshFileStates();
}

// Replaces the states alone, because setFileList would empty the selection. setFileStates sends no
// notification, so the models are told separately.
void CRemoteGalleryScreenController::refreshFileStates()
{
    m_provider->setFileStates(fileStates(m_provider->files()));
    m_sectionModel->notifyAllDataChanged();
}

void CRemoteGalleryScreenController::fileKeptBothDownloads()
{
    // Whoever downloaded (this gallery, the media view): a camera file of the project kept beside a
    // different file of its name is listed beside that one.
    const CAppRuntimeData *runtime = services().appRuntimeData;
    const SurveyProjectPtr project = currentProject();
    if (!runtime || !project)
        return;
    const QString projectPath = runtime->currentProjectPath();
    const SurveyPtr current = runtime->currentSurvey();
    // Taken once, before anything is filed, and includes additions not saved yet.
    const QStringList listed = localMediaPaths();
    const CCameraDownloadPlan plan = CCameraFileMatcher(projectRecords(), m_provider->files()).plan();
    bool filed = false;
    for (const CRemoteFileInfo &file : m_provider->files()) {
        if (!projectHasMediaFile(project, file.fileName()))
            continue;
        const QString copy =
            CMediaDownloadHandler::copyOnTablet(file, runtime->photoDirectory(), runtime->videoDirectory(), plan);
        const QString relative = relativePath(copy, projectPath);
        // Passed over are files without a copy, copies under the camera's own name, copies already
        // listed and copies outside the project's media folders. The check against the listed
        // paths keeps a second run from filing the same copy again. If IMG_5.jpg was kept as
        // IMG_5_1.jpg, the latter is filed unless it is listed.
        if (copy.isEmpty() || fileNameFromPath(copy) == file.fileName() || listed.contains(copy)
            || relative.isEmpty() || !isProjectMediaPath(relative))
            continue;
        const bool video = file.fileType() == Ryn::RemoteMediaTypes::FileTypeVideo;
        // Whether a survey, as the change set sees it, lists a medium of the camera's file name;
        // photos and videos are looked up separately.
        const auto lists = [this, &file, video](const SurveyPtr &survey) {
            QStringList paths;
            if (video) {
                for (const SurveyVideoPtr &record : changeSet()->surveyVideos(survey))
                    paths << record->path();
            } else {
                for (const SurveyPhotoPtr &record : changeSet()->surveyPhotos(survey))
                    paths << record->path();
            }
            return fileNamesFromPaths(paths).contains(file.fileName());
        };
        // The survey that lists the camera's name, the current one first.
        SurveyPtr survey = current && lists(current) ? current : SurveyPtr();
        // The first survey that matches wins: once one is set, the remaining ones are not looked
        // at.
        for (const SurveyPtr &candidate : project->surveys()) {
            if (!survey && lists(candidate))
                survey = candidate;
        }
        // The project can know the file although no survey lists that name, as with media listed
        // under another name. The current survey then takes it; with none open the file is left
        // out.
        if (!survey)
            survey = current;
        if (!survey)
            continue;
        // It came from this camera file, whatever is done to it later.
        const CCameraOrigin origin = CCameraFileMatcher::originOf(file);
        if (video) {
            if (const SurveyVideoPtr record = changeSet()->addVideo(survey)) {
                record->setPath(relative);
                record->setCameraOrigin(origin);
            }
        } else if (const SurveyPhotoPtr record = changeSet()->addPhoto(survey)) {
            record->setPath(relative);
            record->setCameraOrigin(origin);
        }
        filed = true;
    }
    // One save after the loop covers all filed copies, and a run that filed nothing leaves the
    // project unmodified.
    if (!filed)
        return;
    // Written now: a kept file the project does not list would show nowhere.
    setProjectModified(true);
    saveChanges();
}

// The photo is recorded by its path relative to the project. Without a current survey nothing
// happens. Unlike fileKeptBothDownloads, this does not call saveChanges itself.
void CRemoteGalleryScreenController::notifyPhotoCreated(const QString &filePath)
{
    const CAppRuntimeData *runtime = services().appRuntimeData;
    const SurveyPtr survey = runtime ? runtime->currentSurvey() : SurveyPtr();
    if (!survey)
        return;
    setProjectModified(true);
    const QString relative = relativePath(filePath, runtime->currentProjectPath());
    if (relative.isEmpty())
        return;
    if (const SurveyPhotoPtr photo = changeSet()->addPhoto(survey))
        photo->setPath(relative);
}

void CRemoteGalleryScreenController::clearSelection()
{
    // Cleared first, so that the handler of the count change finds an empty set and returns at
    // once.
    m_selectedInBulk.clear();
    m_sectionModel->clearSelection();
}

// Tapping a file ends its select-all mark whether it is being chosen or left, so a later download
// asks before replacing its copy.
void CRemoteGalleryScreenController::setFileSelected(int section, int row, bool selected)
{
    CGalleryModel *model = m_sectionModel->galleryModel(section);
    // value() turns an unknown section or row into -1, so an outdated index from the screen
    // changes nothing.
    const int file = m_provider->section(section).value(row, -1);
    if (!model || file < 0)
        return;
    m_selectedInBulk.remove(m_provider->files().at(file).fileUrl());
    model->setData(model->index(row, 0), selected, CGalleryModel::SelectedRole);
}

// Marks the difference between the selections before and after. With a chosen and a, b, c selected
// afterwards, b and c are marked. A second select-all adds no marks, but b and c keep theirs.
void CRemoteGalleryScreenController::selectInBulk(const std::function<void()> &select)
{
    const QStringList chosen = m_provider->selectedFileUrls();
    const QSet<QString> before(chosen.cbegin(), chosen.cend());
    // Count changes sent during this call reach the constructor's handler before the new URLs are
    // inserted, so it cannot drop them.
    select();
    // Files the user had chosen stay chosen by hand.
    for (const QString &url : m_provider->selectedFileUrls()) {
        if (!before.contains(url))
            m_selectedInBulk.insert(url);
    }
}

void CRemoteGalleryScreenController::selectAll()
{
    selectInBulk([this] { m_sectionModel->selectAll(); });
}

// Without a project the selection stays as it is. The indices are positions in the provider's
// table, which is what the section model expects.
void CRemoteGalleryScreenController::selectAllFromCurrentProject()
{
    const SurveyProjectPtr project = currentProject();
    if (!project)
        return;
    // By the names the project lists and the camera names of media listed under other names.
    const QVector<CRemoteFileInfo> files = m_provider->files();
    QSet<int> indices;
    for (int i = 0; i < files.size(); ++i) {
        if (projectHasMediaFile(project, files.at(i).fileName()))
            indices.insert(i);
    }
    selectInBulk([this, &indices] { m_sectionModel->setSelectedFileIndices(indices); });
}

// Today is the tablet's date, whatever the camera's clock says.
void CRemoteGalleryScreenController::selectAllFromToday()
{
    selectInBulk([this] { m_sectionModel->selectFilesOfDate(QDate::currentDate()); });
}

// True means that the camera took the request, not that the files are gone; that shows in
// onFileListStateChanged. Part of a list can go through: of three files with one unnamable, that
// one is reported and the other two are sent.
bool CRemoteGalleryScreenController::deleteFiles(const QStringList &urls)
{
    if (urls.isEmpty())
        return false;
    CRemoteMediaStorage *storage = cameraStorage();
    // Files the camera cannot be asked to delete are named with the reason, not sent.
    QStringList deletable;
    QStringList unnamable;
    for (const QString &url : urls) {
        // Without a storage every file counts as deletable here, so the user gets the refusal
        // below and not a complaint about names.
        if (!storage || storage->canDeleteFile(url))
            deletable << url;
        else
            unnamable << fileNameFromUrl(url);
    }
    if (!unnamable.isEmpty())
        emit errorOccurred(deletionText(DeleteFilesUnnamable, unnamable.join(QLatin1Char('\n'))));
    if (deletable.isEmpty())
        return false;
    if (!storage || !storage->deleteFiles(deletable)) {
        emit errorOccurred(deletionText(DeleteFilesRefused));
        return false;
    }
    // Set only after the request was accepted; otherwise the next list would report files as kept
    // that the camera was not going to delete.
    m_deletingUrls = deletable;
    return true;
}

bool CRemoteGalleryScreenController::deleteSelectedFiles()
{
    return deleteFiles(m_provider->selectedFileUrls());
}

// Reads the provider's list without emptying it, so after a refusal the same files can be asked
// for again.
bool CRemoteGalleryScreenController::deletePendingFiles()
{
    return deleteFiles(m_provider->pendingDeletionUrls());
}

void CRemoteGalleryScreenController::setupMediaDirectories()
{
    if (services().mediaDirectories)
        services().mediaDirectories->update();
}
