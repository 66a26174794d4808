/*
 * Turns project requests into file work under a projects root and answers them with signals that
 * carry the caller's task id. Open projects sit in a registry that gives later requests their
 * folder, read-only flag, cached file state and listed media names, while the project list is a
 * separate snapshot guarded by a mutex. A changing request looks up the registry, refuses a
 * read-only project or a missing folder, changes the records, invalidates the cached state and
 * then saves. init() has to set the root before a delete or rename can succeed; after that the
 * watcher and checkRoot() follow the root.
 */
#include "projectserviceworker.h"

#include "corehelpers.h"
#include "logger.h"
#include "manholexml.h"
#include "projectxml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>

using Quelto::Logging::CLogger;

namespace {
const QString LogCategory = QStringLiteral("GullyvaneApplication");
// Numbered names tried for a camera file whose name the project lists already.
constexpr int MaxNumberedMediaName = 9999;
}

CProjectListEntry::CProjectListEntry(const QUuid &projectId, const QString &name, const QString &folderPath,
                                     const QDateTime &date, qint64 size)
    : m_projectId(projectId)
    , m_name(name)
    , m_folderPath(folderPath)
    , m_date(date)
    , m_size(size)
{
}

// The object's address is the key and the record holds a weak reference, so the registry does not
// keep a project alive. Adding the same project again replaces its record, with new file state and
// media paths.
void COpenProjectRegistry::add(const SurveyProjectPtr &project, const QString &folderPath, bool readOnly)
{
    if (!project)
        return;
    Record record;
    record.project = project;
    record.entry.folderPath = folderPath;
    record.entry.readOnly = readOnly;
    // Held by shared pointer because lookup() hands out copies of the entry: a copy still reaches
    // the same state, so an invalidate() or an added path counts for later requests too.
    record.entry.fileState = std::make_shared<CProjectFileState>();
    record.entry.listedMedia = std::make_shared<CListedMediaPaths>();
    m_records.insert(project.get(), record);
}

// The address alone proves nothing: a project that died without remove() leaves its record behind,
// and a new project may be created at the same address. Comparing the locked weak reference tells
// the two apart. The returned pointer leads into m_records and holds until that container changes.
const COpenProjectRegistry::Record *COpenProjectRegistry::find(const SurveyProjectPtr &project) const
{
    if (!project)
        return nullptr;
    const auto it = m_records.constFind(project.get());
    if (it == m_records.constEnd() || it->project.lock() != project)
        return nullptr;
    return &it.value();
}

QString COpenProjectRegistry::folderPath(const SurveyProjectPtr &project) const
{
    const Record *record = find(project);
    return record ? record->entry.folderPath : QString();
}

// Gives a copy. A project that is null or not registered yields a default entry with an empty
// folder path and null pointers, so callers test folderPath before they use fileState or
// listedMedia. A later markSizeChanged() does not show in a copy taken earlier.
COpenProjectRegistry::Entry COpenProjectRegistry::lookup(const SurveyProjectPtr &project) const
{
    const Record *record = find(project);
    return record ? record->entry : Entry();
}

void COpenProjectRegistry::markSizeChanged(const SurveyProjectPtr &project)
{
    // The find() comes first because operator[] would insert an empty record for a project that is
    // not registered.
    if (find(project))
        m_records[project.get()].entry.sizeChanged = true;
}

namespace {

// One folder, however its path was written ("a/b/" and "a/b" name the same folder).
bool isSameFolder(const QString &a, const QString &b)
{
    // Two empty paths would compare equal, so they are ruled out first. The comparison is of
    // cleaned text: a link to a folder and the folder itself count as different.
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

bool COpenProjectRegistry::containsFolder(const QString &folderPath) const
{
    return projectOfFolder(folderPath) != nullptr;
}

// Goes through the records one by one, since they are keyed by project and not by folder. A record
// whose project is gone is passed over and the search goes on, because a live record of the same
// folder may follow.
SurveyProjectPtr COpenProjectRegistry::projectOfFolder(const QString &folderPath) const
{
    for (const Record &record : m_records) {
        if (!isSameFolder(record.entry.folderPath, folderPath))
            continue;
        if (SurveyProjectPtr project = record.project.lock())
            return project;
    }
    return SurveyProjectPtr();
}

void COpenProjectRegistry::remove(const SurveyProjectPtr &project)
{
    if (project)
        m_records.remove(project.get());
}

CProjectServiceWorker::CProjectServiceWorker(QObject *parent)
    : QObject(parent)
    , m_registry(new COpenProjectRegistry)
{
    // The watcher is a member: it has to follow the worker to its thread.
    m_watcher.setParent(this);
}

CProjectServiceWorker::~CProjectServiceWorker()
{
    m_watcher.setParent(nullptr);
    delete m_registry;
}

// True for an empty name as well, since the loop then finds no usable character. " . ." is
// unusable, "a." is usable.
bool CProjectServiceWorker::isUnusableProjectName(const QString &name)
{
    for (const QChar c : name) {
        if (c != QLatin1Char('.') && !c.isSpace())
            return false;
    }
    return true;
}

// Replaces the leading dots and stops at the first other character: "..plan.b" becomes "__plan.b".
// On systems where a leading dot hides a folder, listSubfolders() would otherwise pass over the
// new project, as it does not ask for hidden entries.
QString CProjectServiceWorker::visibleFolderName(const QString &folderName)
{
    QString visible = folderName;
    for (int i = 0; i < visible.size() && visible.at(i) == QLatin1Char('.'); ++i)
        visible[i] = QLatin1Char('_');
    return visible;
}

// Returns a copy taken under the lock, so another thread can go through it while the worker
// replaces the list. The worker's own changes work the same way: take a copy, change it, give it
// to setProjectList().
QVector<CProjectListEntry> CProjectServiceWorker::projectList() const
{
    QMutexLocker locker(&m_listMutex);
    return m_projectList;
}

// Tries the project file first and turns to the backup when that gives no project. If both fail,
// the error is that of the project file. A returned project can still come with an error, as for a
// file of a newer version, so callers test the pointer and the error separately. The folder path
// has to end with a slash, because the file names are appended directly.
SurveyProjectPtr CProjectServiceWorker::readProjectFile(const QString &folderPath, bool headerOnly,
                                                        ProjectTypes::ProjectError *error, bool *fromBackup)
{
    CProjectXmlReader reader;
    SurveyProjectPtr project = reader.read(folderPath + ProjectFileName, headerOnly);
    ProjectTypes::ProjectError result = reader.error();
    bool usedBackup = false;
    if (!project && QFileInfo::exists(folderPath + ProjectBackupFileName)) {
        CProjectXmlReader backupReader;
        SurveyProjectPtr backup = backupReader.read(folderPath + ProjectBackupFileName, headerOnly);
        if (backup) {
            project = backup;
            result = backupReader.error();
            usedBackup = true;
            // Header reads serve the project list and would repeat this warning at each new
            // listing of the folder.
            if (!headerOnly)
                CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                    QStringLiteral("The project file in %1 is missing or damaged; the project was "
                                                   "opened from its backup %2"),
                                    {folderPath, ProjectBackupFileName});
        }
    }
    if (error)
        *error = result;
    if (fromBackup)
        *fromBackup = usedBackup;
    return project;
}

// Gives an invalid entry for a folder without a readable project, which callers test with
// isValid(). The read error is not looked at: a project of a newer version is listed as long as
// its header can be read.
CProjectListEntry CProjectServiceWorker::readProjectListEntry(const QString &folderPath) const
{
    if (!QFileInfo::exists(folderPath + ProjectFileName) && !QFileInfo::exists(folderPath + ProjectBackupFileName))
        return CProjectListEntry();
    ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
    const SurveyProjectPtr project = readProjectFile(folderPath, true, &error);
    if (!project)
        return CProjectListEntry();
    return CProjectListEntry(project->id(), project->name(), folderPath, project->date(), directorySize(folderPath));
}

void CProjectServiceWorker::setProjectList(const QVector<CProjectListEntry> &list)
{
    {
        QMutexLocker locker(&m_listMutex);
        if (!m_projectList.isSharedWith(list))
            m_projectList = list;
    }
    // Sent after the lock is released, since a directly connected slot may call projectList(),
    // which takes the same mutex. It is sent even when the new list equals the old one.
    emit projectListChanged();
}

// A folder without a readable project changes nothing and sends no signal. There is no check for a
// folder that is listed already; addProjectAtPathToTheProjectList() makes that check before it
// comes here.
void CProjectServiceWorker::addProjectListEntry(const QString &folderPath)
{
    const CProjectListEntry entry = readProjectListEntry(folderPath);
    if (!entry.isValid())
        return;
    // Copying, changing and setting the list are separate steps, with the lock free in between.
    // Two threads doing this at once would lose one of the changes, so the list may be changed
    // from the worker's thread alone.
    QVector<CProjectListEntry> list = projectList();
    list.append(entry);
    std::stable_sort(list.begin(), list.end(), [](const CProjectListEntry &a, const CProjectListEntry &b) {
        return QString::compare(a.name(), b.name(), Qt::CaseInsensitive) < 0;
    });
    setProjectList(list);
}

void CProjectServiceWorker::removeProjectListEntry(const QString &folderPath)
{
    QVector<CProjectListEntry> list = projectList();
    for (int i = 0; i < list.size(); ++i) {
        // Compared as plain text, unlike the registry's folder test: the path has to be written as
        // it was listed, trailing slash included. "a/b" does not find "a/b/".
        if (list.at(i).folderPath() == folderPath) {
            list.remove(i);
            setProjectList(list);
            return;
        }
    }
}

// Measures the folder only when it is listed, and sends the list signal only when the size
// differs.
void CProjectServiceWorker::updateProjectListEntrySize(const QString &folderPath)
{
    QVector<CProjectListEntry> list = projectList();
    for (CProjectListEntry &entry : list) {
        if (entry.folderPath() != folderPath)
            continue;
        const qint64 size = directorySize(folderPath);
        if (size != entry.size()) {
            entry.setSize(size);
            setProjectList(list);
        }
        return;
    }
}

// Names clash whatever their case, but ignoredName has to match exactly. When "Main St" is renamed
// it is passed as ignored, so "MAIN ST" is free for it; for a new project, "MAIN ST" is taken.
// Only listed projects are known here; folders on the disk are checked separately.
bool CProjectServiceWorker::isProjectNameTaken(const QString &name, const QString &ignoredName) const
{
    QMutexLocker locker(&m_listMutex);
    for (const CProjectListEntry &entry : m_projectList) {
        if (entry.name() != ignoredName && QString::compare(entry.name(), name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The tests run before the disk is touched, so a refused name leaves no folder behind. What
// folderPath holds depends on the result: empty for a refused name or root, the bare folder name
// when the folder exists already, and the full path once creating the folders was tried. Callers
// pass it on in projectCreated as it is.
CProjectServiceWorker::PreparedFolder CProjectServiceWorker::prepareProjectFolder(const QString &name,
                                                                                  const QString &rootPath)
{
    if (isProjectNameTaken(name, QString()))
        return {ProjectTypes::ProjectErrorCreateTakenProjectName, QString()};
    const QString folderName = visibleFolderName(sanitizeDirectoryName(name));
    // The name as typed is tested besides the folder name, because visibleFolderName() turns "..."
    // into "___", which is not empty and would pass.
    if (folderName.isEmpty() || isUnusableProjectName(name))
        return {ProjectTypes::ProjectErrorCreateInvalidProjectName, QString()};
    if (!fitsProjectFolderName(folderName))
        return {ProjectTypes::ProjectErrorNameTooLong, QString()};
    // Never in a projects folder that is away: a folder made in its place would hide under the card
    // once it is back.
    if (rootPath.isEmpty() || !QFileInfo(rootPath).isDir())
        return {ProjectTypes::ProjectErrorCreateFileAccess, QString()};
    if (subdirectoryExists(rootPath, folderName))
        return {ProjectTypes::ProjectErrorCreateFolderExists, folderName};
    const QString folderPath = buildDirectoryPath(rootPath, folderName);
    if (!createMediaDirectories(folderPath))
        return {ProjectTypes::ProjectErrorCreateFileAccess, folderPath};
    return {ProjectTypes::ProjectErrorNone, folderPath};
}

// Folders hidden by the system are left out, and a folder that does not exist gives an empty list
// rather than an error.
QStringList CProjectServiceWorker::listSubfolders(const QString &rootPath)
{
    return QDir(rootPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// Starts over on a root, both for a newly set one and, from checkRoot(), for one that came back.
// The project list is replaced and not merged, so projects of an earlier root drop out. A root
// that is set but not there gives an empty list, which is still reported as ready.
void CProjectServiceWorker::init(const QString &rootProjectPath)
{
    const QString root = withTrailingSlash(rootProjectPath);
    // Only the current root is watched: a change under an earlier root must not add its projects.
    // The watch starts before the folder is read, so that a project arriving meanwhile is not missed.
    const QStringList watched = m_watcher.directories();
    // QFileSystemWatcher prints a warning when it is given an empty list to remove.
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    m_rootPath = root;
    const bool available = !root.isEmpty() && QFileInfo(root).isDir();
    // Runs before the watch and the scan, so whatever the handler changes in the root is part of
    // this listing and does not come back as a change. It runs again when a root that was away is
    // found.
    if (available && m_rootFoundHandler)
        m_rootFoundHandler();
    if (available)
        m_watcher.addPath(root);
    // Unique, because init() runs again for each new or returned root and the slot would otherwise
    // be called several times for one change. Queued, so a change seen during the scan is handled
    // after m_knownFolderNames is filled.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &CProjectServiceWorker::onRootProjectDirectoryChanged,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    // setRootAvailable() is silent when the state stays the same. Setting the opposite first makes
    // it announce the state of this root even when the former root had the same one.
    m_rootAvailable = !available;
    setRootAvailable(available);

    const QStringList names = listSubfolders(root);
    QVector<CProjectListEntry> list;
    for (const QString &name : names) {
        const CProjectListEntry entry = readProjectListEntry(root + name + QLatin1Char('/'));
        if (entry.isValid())
            list.append(entry);
    }
    // Holds the names of all sub-folders, also those without a project, so that the next directory
    // change looks only at folders that came or went.
    m_knownFolderNames = QSet<QString>(names.cbegin(), names.cend());

    setProjectList(list);
    emit projectListReadyChanged(true);
}

void CProjectServiceWorker::setRootAvailable(bool available)
{
    if (m_rootAvailable == available)
        return;
    m_rootAvailable = available;
    if (!available)
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                            QStringLiteral("The projects folder %1 is not available"), {m_rootPath});
    emit projectRootAvailableChanged(available);
}

// Acts only when the root's presence differs from m_rootAvailable, so calling it often costs one
// look at the folder. A root that is back goes through init(), because its content may have
// changed while it was away and the watch was lost with it.
void CProjectServiceWorker::checkRoot()
{
    if (m_rootPath.isEmpty())
        return;
    const bool there = QFileInfo(m_rootPath).isDir();
    if (there && !m_rootAvailable) {
        init(m_rootPath);
    } else if (!there && m_rootAvailable) {
        // Gone (a card pulled): its projects are not listed until it is back.
        const QStringList watched = m_watcher.directories();
        if (!watched.isEmpty())
            m_watcher.removePaths(watched);
        m_knownFolderNames.clear();
        // The availability goes out before the emptied list, so a receiver of projectListChanged
        // can already tell a missing root from one without projects.
        setRootAvailable(false);
        setProjectList({});
    }
}

// Compares the folder names with those known from the last look. With A and B known and B and C
// found, C is read and added, A is taken off the list and B is left alone. A folder renamed from
// outside therefore shows as one removed and one added.
void CProjectServiceWorker::onRootProjectDirectoryChanged(const QString &rootPath)
{
    const QString root = withTrailingSlash(rootPath);
    // The signal is queued, so it may still arrive for an earlier root after init() has moved to
    // another one.
    if (root != m_rootPath)
        return;
    // A missing root lists no folders, which would look as if every project had been deleted while
    // the root still counted as available. checkRoot() handles that case as a whole.
    if (!QFileInfo(root).isDir()) {
        checkRoot();
        return;
    }
    const QStringList names = listSubfolders(root);
    const QSet<QString> current(names.cbegin(), names.cend());
    // The folder names as listed, unchanged: they are the folders' real paths.
    for (const QString &name : names) {
        if (!m_knownFolderNames.contains(name))
            addProjectAtPathToTheProjectList(buildDirectoryPath(root, name));
    }
    for (const QString &name : qAsConst(m_knownFolderNames)) {
        if (!current.contains(name))
            removeProjectListEntry(buildDirectoryPath(root, name));
    }
    m_knownFolderNames = current;
}

// The watcher also reports folders that this worker created or renamed itself. Those are listed by
// then, and the check keeps them from appearing twice. The lock is released before
// addProjectListEntry(), which takes it again.
void CProjectServiceWorker::addProjectAtPathToTheProjectList(const QString &projectPath)
{
    {
        QMutexLocker locker(&m_listMutex);
        for (const CProjectListEntry &entry : qAsConst(m_projectList)) {
            if (entry.folderPath() == projectPath)
                return;
        }
    }
    addProjectListEntry(projectPath);
}

// The project is registered and listed only after its file is written, so a failed write leaves
// neither a record nor a list entry. Registering comes before the answer, so the receiver can send
// requests for the project straight away.
void CProjectServiceWorker::createProject(uint taskId, const QString &name, const QString &localeCode,
                                          ProjectTypes::DistanceUnit distanceUnit, const QString &rootPath)
{
    const PreparedFolder folder = prepareProjectFolder(name, rootPath);
    if (folder.error != ProjectTypes::ProjectErrorNone) {
        emit projectCreated(taskId, folder.folderPath, SurveyProjectPtr(), folder.error);
        return;
    }
    auto project = std::make_shared<CSurveyProject>(name, localeCode, distanceUnit);
    CProjectXmlWriter writer;
    if (!writer.write(project, folder.folderPath + ProjectFileName)) {
        removeEmptyMediaDirectories(folder.folderPath);
        emit projectCreated(taskId, folder.folderPath, SurveyProjectPtr(), ProjectTypes::ProjectErrorCreateFileAccess);
        return;
    }
    m_registry->add(project, folder.folderPath);
    m_registry->lookup(project).fileState->rememberSoundFile(folder.folderPath + ProjectFileName);
    addProjectListEntry(folder.folderPath);
    emit projectCreated(taskId, folder.folderPath, project, ProjectTypes::ProjectErrorNone);
}

// Makes the folders but no project file, so nothing is registered or listed. The answer holds a
// null project even on success: the receiver has to go by the error.
void CProjectServiceWorker::createPlaceholderProject(uint taskId, const QString &name, const QString &rootPath)
{
    const PreparedFolder folder = prepareProjectFolder(name, rootPath);
    emit projectCreated(taskId, folder.folderPath, SurveyProjectPtr(), folder.error);
}

void CProjectServiceWorker::loadProject(uint taskId, const QString &projectPath)
{
    // A folder that is open already gives its open record: two records of one folder would each
    // save over the other's changes.
    if (const SurveyProjectPtr open = m_registry->projectOfFolder(projectPath)) {
        // Gives the same answer as the first load did. ProjectErrorLoadVersionTooNew together with
        // a project means that it is open read-only, not that loading failed.
        const bool readOnly = m_registry->lookup(open).readOnly;
        emit projectLoaded(taskId, projectPath, open,
                           readOnly ? ProjectTypes::ProjectErrorLoadVersionTooNew : ProjectTypes::ProjectErrorNone);
        return;
    }
    ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
    bool fromBackup = false;
    const SurveyProjectPtr project = readProjectFile(projectPath, false, &error, &fromBackup);
    if (project) {
        if (fromBackup)
            emit projectLoadedFromBackup(taskId, projectPath, project->name());
        const bool readOnly = error == ProjectTypes::ProjectErrorLoadVersionTooNew;
        if (readOnly)
            CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                QStringLiteral("The project in %1 was written by a newer version and is opened "
                                               "read-only"),
                                {projectPath});
        m_registry->add(project, projectPath, readOnly);
        // A project read from its backup is left out because its project file is missing or
        // damaged, and that file must not replace the good backup at the next save.
        if (!fromBackup && !readOnly) {
            // Read completely just now: the file may become the backup without being read again.
            const std::shared_ptr<CProjectFileState> state = m_registry->lookup(project).fileState;
            state->rememberSoundFile(projectPath + ProjectFileName);
            // Serialized once the answer is out, so the first photo filed costs little.
            const std::weak_ptr<CSurveyProject> loaded = project;
            QMetaObject::invokeMethod(
                this,
                [this, loaded] {
                    // The project may be closed or gone by the time this runs. A dead reference
                    // locks to null and a closed project is no longer registered; both give an
                    // empty entry, and the tests below then skip the work.
                    const SurveyProjectPtr open = loaded.lock();
                    const COpenProjectRegistry::Entry entry = m_registry->lookup(open);
                    if (entry.fileState)
                        entry.fileState->prepare(open);
                    if (entry.listedMedia)
                        listedMedia(entry, open);
                },
                Qt::QueuedConnection);
        }
    }
    emit projectLoaded(taskId, projectPath, project, error);
}

// Answers ProjectErrorInternal for a project that is not open, since the folder comes from the
// registry and not from the caller.
void CProjectServiceWorker::saveProject(uint taskId, const SurveyProjectPtr &project)
{
    const COpenProjectRegistry::Entry entry = m_registry->lookup(project);
    if (entry.folderPath.isEmpty()) {
        emit projectSaved(taskId, project, ProjectTypes::ProjectErrorInternal);
        return;
    }
    if (entry.readOnly) {
        emit projectSaved(taskId, project, ProjectTypes::ProjectErrorWriteVersionTooNew);
        return;
    }
    // Using the error as a condition relies on ProjectErrorNone being zero; the same form is used
    // wherever missingFolderError() or mediaFilingError() is asked.
    if (const ProjectTypes::ProjectError missing = missingFolderError(entry.folderPath)) {
        emit projectSaved(taskId, project, missing);
        return;
    }
    // Records may have changed anywhere: everything is written anew.
    entry.fileState->invalidate();
    entry.listedMedia->rebuild(project);
    emit projectSaved(taskId, project, saveProjectFileWithBackup(project, entry.folderPath, *entry.fileState));
}

namespace {

// True when a record changed.
bool setCameraOrigins(const SurveyProjectPtr &project, const CameraOrigins &origins)
{
    bool changed = false;
    // Serves photos and videos alike. The origins are looked up by the record's path, and an
    // origin equal to the stored one does not count as a change, so a repeated request does not
    // write the file again.
    const auto take = [&](const auto &record) {
        const auto origin = origins.constFind(record->path());
        if (origin != origins.cend() && record->cameraOrigin() != *origin) {
            record->setCameraOrigin(*origin);
            changed = true;
        }
    };
    for (const SurveyPtr &survey : project->surveys()) {
        if (!survey)
            continue;
        for (const SurveyPhotoPtr &photo : survey->photos())
            take(photo);
        for (const SurveyVideoPtr &video : survey->videos())
            take(video);
    }
    return changed;
}

} // namespace

// Works on an open project through its records and on a closed one through a copy read from the
// file, which is not registered. When there is nothing to record, or the records hold it already,
// the answer is success without a write.
void CProjectServiceWorker::recordCameraOrigins(uint taskId, const QString &projectPath, const CameraOrigins &origins)
{
    // Returns nothing, so "return done(...)" answers and leaves in one step; each path through the
    // method calls it once.
    const auto done = [&](ProjectTypes::ProjectError error) {
        if (error != ProjectTypes::ProjectErrorNone)
            CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                QStringLiteral("The camera files of %1 downloaded media were not recorded in %2 "
                                               "(error %3)"),
                                {origins.size(), projectPath, int(error)});
        emit cameraOriginsRecorded(taskId, projectPath, error);
    };
    if (projectPath.isEmpty() || origins.isEmpty())
        return done(ProjectTypes::ProjectErrorNone);
    if (const ProjectTypes::ProjectError missing = missingFolderError(projectPath))
        return done(missing);
    // Open (still, or again): its records are the ones the next save writes.
    if (const SurveyProjectPtr open = m_registry->projectOfFolder(projectPath)) {
        const COpenProjectRegistry::Entry entry = m_registry->lookup(open);
        if (entry.readOnly)
            return done(ProjectTypes::ProjectErrorWriteVersionTooNew);
        if (!setCameraOrigins(open, origins))
            return done(ProjectTypes::ProjectErrorNone);
        entry.fileState->invalidate();
        return done(saveProjectFileWithBackup(open, entry.folderPath, *entry.fileState));
    }
    // Closed: the file itself, only when it reads whole and this version may write it; a project
    // that needed its backup is left for the user to open.
    const QString folder = withTrailingSlash(projectPath);
    ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
    bool fromBackup = false;
    const SurveyProjectPtr stored = readProjectFile(folder, false, &error, &fromBackup);
    // A failed read without an error of its own still has to be answered as a failure, not as
    // ProjectErrorNone.
    if (!stored)
        return done(error != ProjectTypes::ProjectErrorNone ? error : ProjectTypes::ProjectErrorInternal);
    if (error == ProjectTypes::ProjectErrorLoadVersionTooNew)
        return done(ProjectTypes::ProjectErrorWriteVersionTooNew);
    if (fromBackup)
        return done(ProjectTypes::ProjectErrorLoadFileAccess);
    if (!setCameraOrigins(stored, origins))
        return done(ProjectTypes::ProjectErrorNone);
    done(saveProjectFileWithBackup(stored, folder));
}

// Does not save: changes not written before stay in the records alone. Closing a project a second
// time answers ProjectErrorInternal, as its record is gone.
void CProjectServiceWorker::closeProject(uint taskId, const SurveyProjectPtr &project)
{
    const COpenProjectRegistry::Entry entry = m_registry->lookup(project);
    if (entry.folderPath.isEmpty()) {
        emit projectClosed(taskId, project, ProjectTypes::ProjectErrorInternal);
        return;
    }
    // Measuring the folder is put off until here and done once, however many photos, videos or
    // edits marked the size as changed.
    if (entry.sizeChanged)
        updateProjectListEntrySize(entry.folderPath);
    m_registry->remove(project);
    emit projectClosed(taskId, project, ProjectTypes::ProjectErrorNone);
}

void CProjectServiceWorker::updateProjectSizeOnClose(const SurveyProjectPtr &project)
{
    m_registry->markSizeChanged(project);
}

ProjectTypes::ProjectError CProjectServiceWorker::missingFolderError(const QString &folderPath)
{
    // Writing into a folder that is not there would make it anew, in the place of a card that was
    // pulled, where the files would hide once it is back.
    if (QFileInfo(folderPath).isDir())
        return ProjectTypes::ProjectErrorNone;
    // Cleaning drops the trailing slash, without which absolutePath() would give the folder
    // itself: "/card/Projects/Main/" becomes "/card/Projects/Main", whose parent is
    // "/card/Projects". That parent decides whether one project is missing or the whole projects
    // folder.
    const QString root = QFileInfo(QDir::cleanPath(folderPath)).absolutePath();
    if (QFileInfo(root).isDir()) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                            QStringLiteral("The project folder %1 is not there; nothing is written"), {folderPath});
        return ProjectTypes::ProjectErrorWriteFileAccess;
    }
    CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                        QStringLiteral("The projects folder %1 is not available; nothing is written to %2"),
                        {root, folderPath});
    // The list follows at once, not at the next look.
    checkRoot();
    return ProjectTypes::ProjectErrorProjectsFolderUnavailable;
}

// The checks that creating a photo and a video share, made before any record changes. The path is
// built from a file name the caller gave, so it has to prove to be a media path of the project
// before it is listed.
ProjectTypes::ProjectError CProjectServiceWorker::mediaFilingError(const COpenProjectRegistry::Entry &entry,
                                                               const SurveyPtr &survey, const QString &path)
{
    if (entry.folderPath.isEmpty() || !survey || !isProjectMediaPath(path))
        return ProjectTypes::ProjectErrorInternal;
    if (entry.readOnly)
        return ProjectTypes::ProjectErrorWriteVersionTooNew;
    return missingFolderError(entry.folderPath);
}

bool CProjectServiceWorker::isProjectFolderOfRoot(const QString &projectPath) const
{
    // Only a direct sub-folder of the current projects root is ever removed or renamed.
    if (projectPath.isEmpty() || m_rootPath.isEmpty())
        return false;
    const QFileInfo folder(QDir::cleanPath(QDir(projectPath).absolutePath()));
    const QString name = folder.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The parents are compared in canonical form and not the folder itself, so a project folder
    // that is a link still belongs to the root although its target lies elsewhere. With the root
    // "/p", "/p/Main/" passes and "/p/Main/Photos/" does not. A path that does not exist has an
    // empty canonical form, so an empty root is refused before two empty ones could match.
    const QString rootCanonical = QFileInfo(m_rootPath).canonicalFilePath();
    const QString parentCanonical = QFileInfo(folder.absolutePath()).canonicalFilePath();
    return !rootCanonical.isEmpty() && parentCanonical == rootCanonical;
}

void CProjectServiceWorker::deleteProject(uint taskId, const QString &projectPath)
{
    // The open project's records and media folders are in use: it is closed before it can go.
    if (m_registry->containsFolder(projectPath)) {
        emit projectDeleted(taskId, projectPath, ProjectTypes::ProjectErrorDeleteProjectOpen);
        return;
    }
    if (!isProjectFolderOfRoot(projectPath)) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                            QStringLiteral("Refused to delete %1: it is not a project folder of the projects root %2"),
                            {projectPath, m_rootPath});
        emit projectDeleted(taskId, projectPath, ProjectTypes::ProjectErrorDeleteFileAccess);
        return;
    }
    // Without the trailing slash the path names the entry in the root, so a link is seen as a link
    // and not as the folder it leads to.
    const QString cleanPath = QDir::cleanPath(QDir(projectPath).absolutePath());
    bool removed = false;
    if (QFileInfo(cleanPath).isSymLink())
        removed = QFile::remove(cleanPath); // the link only, never what it points to
    else
        removed = QDir(cleanPath).removeRecursively();
    // A recursive removal that fails may already have deleted some of the files. The project then
    // stays listed and the answer is an error.
    if (removed)
        removeProjectListEntry(projectPath);
    emit projectDeleted(taskId, projectPath,
                        removed ? ProjectTypes::ProjectErrorNone : ProjectTypes::ProjectErrorDeleteFileAccess);
}

// All checks come before the first change on the disk. Then the folder is renamed, and after it
// the project file inside is written with the new name; if that write fails, the folder gets its
// old name back.
void CProjectServiceWorker::renameProject(uint taskId, const QString &projectPath, const QString &newName)
{
    auto fail = [&](ProjectTypes::ProjectError error) { emit projectRenamed(taskId, projectPath, QString(), error); };

    if (m_registry->containsFolder(projectPath))
        return fail(ProjectTypes::ProjectErrorRenameProjectOpen);
    if (!isProjectFolderOfRoot(projectPath))
        return fail(ProjectTypes::ProjectErrorInternal);
    ProjectTypes::ProjectError readError = ProjectTypes::ProjectErrorNone;
    // Read in full and not just the header, because the file is written anew from this record and
    // surveys left unread would be lost.
    const SurveyProjectPtr project = readProjectFile(projectPath, false, &readError);
    if (!project)
        return fail(ProjectTypes::ProjectErrorInternal);
    // The project's own name is ignored, otherwise a change of case alone would clash with its own
    // list entry.
    if (isProjectNameTaken(newName, project->name()))
        return fail(ProjectTypes::ProjectErrorRenameTakenProjectName);
    const QString folderName = visibleFolderName(sanitizeFileName(newName));
    if (folderName.isEmpty() || isUnusableProjectName(newName))
        return fail(ProjectTypes::ProjectErrorRenameInvalidProjectName);
    if (!fitsProjectFolderName(folderName))
        return fail(ProjectTypes::ProjectErrorNameTooLong);
    if (readError == ProjectTypes::ProjectErrorLoadVersionTooNew) {
        // Rewriting the file would drop what this version cannot read.
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                            QStringLiteral("The project in %1 was written by a newer version and is not renamed"),
                            {projectPath});
        return fail(ProjectTypes::ProjectErrorWriteVersionTooNew);
    }
    QDir parent(projectPath);
    if (projectPath.isEmpty() || !parent.cdUp())
        return fail(ProjectTypes::ProjectErrorInternal);
    const QString parentPath = withTrailingSlash(parent.absolutePath());
    if (subdirectoryExists(parentPath, folderName))
        return fail(ProjectTypes::ProjectErrorRenameFolderExists);
    const QString newPath = buildDirectoryPath(parentPath, folderName);
    // QDir::rename() takes names relative to the parent, so the path is cut to the folder name:
    // "Main/" becomes "Main".
    QString oldFolderName = relativePath(projectPath, parentPath);
    if (oldFolderName.endsWith(QLatin1Char('/')))
        oldFolderName.chop(1);
    if (oldFolderName.isEmpty() || !parent.rename(oldFolderName, folderName))
        return fail(ProjectTypes::ProjectErrorRenameFileAccess);

    project->rename(newName);
    CProjectXmlWriter writer;
    if (!writer.write(project, newPath + ProjectFileName)) {
        // The file was replaced atomically or not at all: renaming the folder back restores the project.
        parent.rename(folderName, oldFolderName);
        return fail(ProjectTypes::ProjectErrorRenameFileAccess);
    }
    // Removed and added rather than edited, since both the path and the place in the sorted list
    // change. The watcher's later report then finds the list already in order.
    removeProjectListEntry(projectPath);
    addProjectListEntry(newPath);
    emit projectRenamed(taskId, projectPath, newPath, ProjectTypes::ProjectErrorNone);
}

// The listed paths have to be those after the change: with the earlier ones the removed media
// would still count as listed and no file would go. A file that cannot be removed, or was never
// downloaded, is passed over without an error.
void CProjectServiceWorker::deleteMediaFiles(const QString &folderPath, const QStringList &relativePaths,
                                             const CListedMediaPaths &listed) const
{
    for (const QString &path : relativePaths) {
        // A file another record still refers to stays; a path that could leave the folder is never used.
        if (listed.contains(path))
            continue;
        if (!isProjectMediaPath(path)) {
            CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                QStringLiteral("Not deleting the medium %1: not a path inside the project"), {path});
            continue;
        }
        QFile::remove(buildFilePath(folderPath, path));
    }
}

void CProjectServiceWorker::applyChangeSet(uint taskId, const AbstractChangeSetPtr &changeSet)
{
    // A null change set gives a null project, whose lookup is empty, so the method answers before
    // changeSet is used below.
    const SurveyProjectPtr project = changeSet ? changeSet->project() : SurveyProjectPtr();
    const COpenProjectRegistry::Entry entry = m_registry->lookup(project);
    if (entry.folderPath.isEmpty()) {
        emit changeSetApplied(taskId, changeSet, ProjectTypes::ProjectErrorInternal);
        return;
    }
    const int type = changeSet->type();
    // The type decides which class the change set is cast to further down without a check at run
    // time, so other types have to be turned away here.
    if (type != CAbstractChangeSet::TypeSurveys && type != CAbstractChangeSet::TypeSurveyMedia) {
        emit changeSetApplied(taskId, changeSet, ProjectTypes::ProjectErrorInternal);
        return;
    }
    if (entry.readOnly) {
        emit changeSetApplied(taskId, changeSet, ProjectTypes::ProjectErrorWriteVersionTooNew);
        return;
    }
    // Refused before the records change: the edits stay with the caller to be saved again.
    if (const ProjectTypes::ProjectError missing = missingFolderError(entry.folderPath)) {
        emit changeSetApplied(taskId, changeSet, missing);
        return;
    }

    // Media files are deleted only after the project file no longer lists them, so that a failed
    // save never leaves a project file that refers to deleted media.
    QStringList filesToDelete;
    if (type == CAbstractChangeSet::TypeSurveys) {
        auto *surveys = static_cast<CSurveyChangeSet *>(changeSet.get());
        surveys->dropUnchangedEdits();
        for (const SurveyPtr &survey : surveys->deletedSurveys()) {
            for (const SurveyPhotoPtr &photo : survey->photos())
                filesToDelete.append(photo->path());
            for (const SurveyVideoPtr &video : survey->videos())
                filesToDelete.append(video->path());
        }
        project->setSurveys(surveys->surveys());
    } else {
        auto *media = static_cast<CSurveyMediaChangeSet *>(changeSet.get());
        for (const SurveyPhotoPtr &photo : media->removedPhotos())
            filesToDelete.append(photo->path());
        for (const SurveyVideoPtr &video : media->removedVideos())
            filesToDelete.append(video->path());
        media->commitEditedSurveys();
    }
    // Names were freed and taken anywhere in the project.
    entry.listedMedia->rebuild(project);

    m_registry->markSizeChanged(project);
    entry.fileState->invalidate();
    const ProjectTypes::ProjectError error = saveProjectFileWithBackup(project, entry.folderPath, *entry.fileState);
    // When the save fails the records keep the change but no file is deleted, so the project file
    // still on the disk finds its media.
    if (error == ProjectTypes::ProjectErrorNone)
        deleteMediaFiles(entry.folderPath, filesToDelete, *entry.listedMedia);
    updateManholeFile(project->surveys(), entry.folderPath);
    emit changeSetApplied(taskId, changeSet, error);
}

// Builds the paths on first use; after loading this is normally done by the queued call. The
// result is shared with the registry's record, so paths added through the reference are seen by
// the next request. The entry has to be one of an open project, as its pointer is used unchecked.
CListedMediaPaths &CProjectServiceWorker::listedMedia(const COpenProjectRegistry::Entry &entry,
                                                      const SurveyProjectPtr &project)
{
    if (!entry.listedMedia->isBuilt())
        entry.listedMedia->rebuild(project);
    return *entry.listedMedia;
}

// A path the project does not list yet is returned unchanged, even when a file of that name is on
// the disk already. An empty result means that all numbered names up to MaxNumberedMediaName were
// taken.
QString CProjectServiceWorker::freeMediaPath(const CListedMediaPaths &listed, const QString &folderPath,
                                             const QString &path)
{
    if (!listed.contains(path))
        return path;
    // Every survey's media share the project's folders; a name taken on the disk is not free either.
    const int slash = path.indexOf(QLatin1Char('/'));
    // The slash stays with the folder, so that only the file name is numbered: "Photos/A.JPG" has
    // its slash at 6 and splits into "Photos/" and "A.JPG".
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    for (int number = 1; number <= MaxNumberedMediaName; ++number) {
        const QString candidate = folder + numberedFileName(name, number);
        if (!listed.contains(candidate) && isProjectMediaPath(candidate)
            && !QFileInfo::exists(buildFilePath(folderPath, candidate)))
            return candidate;
    }
    return QString();
}

// A refused request answers with a null photo and leaves the records alone. Once the photo is
// added it stays in the survey even when the save fails: the answer then holds both the photo and
// the error, and a later save writes it. The answer repeats the camera's file name; the listed one
// is the photo's path.
void CProjectServiceWorker::createSurveyPhoto(uint taskId, const SurveyProjectPtr &project, const SurveyPtr &survey,
                                              const QString &fileName, const QString &comment, double longitude,
                                              double latitude, double altitude)
{
    const COpenProjectRegistry::Entry entry = m_registry->lookup(project);
    const QString path = QStringLiteral("Photos/") + fileName;
    if (const ProjectTypes::ProjectError refused = mediaFilingError(entry, survey, path)) {
        emit surveyPhotoCreated(taskId, fileName, SurveyPhotoPtr(), refused);
        return;
    }
    // A camera whose counter started again (a formatted card, a second camera) names its new file
    // like one the project lists already: the new one is listed under a free name beside it, and
    // remembers its name on the camera so that it can be downloaded under the listed one.
    CListedMediaPaths &listed = listedMedia(entry, project);
    const QString listedPath = freeMediaPath(listed, entry.folderPath, path);
    if (listedPath.isEmpty()) {
        emit surveyPhotoCreated(taskId, fileName, SurveyPhotoPtr(), ProjectTypes::ProjectErrorInternal);
        return;
    }
    auto photo = std::make_shared<CSurveyPhoto>(listedPath, comment, longitude, latitude, altitude);
    if (listedPath != path)
        photo->setCameraOrigin(CCameraOrigin{fileName, -1, QString()});
    survey->addPhoto(photo);
    // Keeps the listed paths complete without a rebuild, so that the next file of the same name
    // gets another one.
    listed.add(listedPath);
    // Only this survey is serialized again; the rest of the file is written as it was.
    entry.fileState->invalidateSurvey(survey.get());
    const ProjectTypes::ProjectError error = saveProjectFileWithBackup(project, entry.folderPath, *entry.fileState);
    m_registry->markSizeChanged(project);
    emit surveyPhotoCreated(taskId, fileName, photo, error);
}

// Works as createSurveyPhoto() does, including a video that stays in the survey when the save
// fails. Paths are compared with their folder, so a photo and a video of the same file name do not
// clash.
void CProjectServiceWorker::createSurveyVideo(uint taskId, const SurveyProjectPtr &project, const SurveyPtr &survey,
                                              const QString &fileName, const QString &comment)
{
    const COpenProjectRegistry::Entry entry = m_registry->lookup(project);
    const QString path = QStringLiteral("Videos/") + fileName;
    if (const ProjectTypes::ProjectError refused = mediaFilingError(entry, survey, path)) {
        emit surveyVideoCreated(taskId, fileName, SurveyVideoPtr(), refused);
        return;
    }
    CListedMediaPaths &listed = listedMedia(entry, project);
    const QString listedPath = freeMediaPath(listed, entry.folderPath, path);
    if (listedPath.isEmpty()) {
        emit surveyVideoCreated(taskId, fileName, SurveyVideoPtr(), ProjectTypes::ProjectErrorInternal);
        return;
    }
    auto video = std::make_shared<CSurveyVideo>(listedPath, comment);
    if (listedPath != path)
        video->setCameraOrigin(CCameraOrigin{fileName, -1, QString()});
    survey->addVideo(video);
    listed.add(listedPath);
    entry.fileState->invalidateSurvey(survey.get());
    const ProjectTypes::ProjectError error = saveProjectFileWithBackup(project, entry.folderPath, *entry.fileState);
    m_registry->markSizeChanged(project);
    emit surveyVideoCreated(taskId, fileName, video, error);
}

// Needs an open project, as its folder comes from the registry, but not a writable one, since it
// only reads. The reader's error is passed on together with whatever list it gave.
void CProjectServiceWorker::loadManholeList(uint taskId, const SurveyProjectPtr &project)
{
    const QString folder = m_registry->folderPath(project);
    if (folder.isEmpty()) {
        emit manholeListLoaded(taskId, ManholeListPtr(), ProjectTypes::ProjectErrorInternal);
        return;
    }
    CManholeXmlReader reader;
    const ManholeListPtr list = reader.read(folder + ManholeFileName);
    emit manholeListLoaded(taskId, list, reader.error());
}

// Stores the handler without calling it: a root that is available already does not set it off
// until init() runs again. An empty function turns it off.
void CProjectServiceWorker::setRootFoundHandler(const std::function<void()> &handler)
{
    m_rootFoundHandler = handler;
}
