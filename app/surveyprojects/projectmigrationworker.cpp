/*
 * Moves projects from a former root folder to the current one as a queue of tasks, worked off one
 * event at a time. start() scans both roots and fills m_tasks; nextStep() takes the first task and
 * either moves it or emits a collision signal and rests until overwrite(), rename() or remove()
 * brings the answer by task id. Within a run a task leaves the queue only once its folder has been
 * moved or removed. init() has to come first, because the paths are built from the two roots it
 * stores. Failures end the run and are reported with a reason judged from the state of the
 * folders.
 */
#include "projectmigrationworker.h"

#include "corehelpers.h"
#include "logger.h"
#include "projectserviceworker.h"
#include "projectxml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QHash>
#include <QStorageInfo>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

using Quelto::Logging::CLogger;

namespace {

const QString LogCategory = QStringLiteral("GullyvaneApplication");

struct ScannedProject
{
    QString folderName;
    QString name;
    QUuid id;
};

// Lists the projects directly below root, ordered by folder name without regard to case. A
// subfolder whose project.xml yields no project is left out, so it gets no task and stays where it
// is.
QVector<ScannedProject> scanProjects(const QString &root)
{
    QVector<ScannedProject> projects;
    // QDir takes an empty path for the working directory, so an unset root would otherwise scan
    // whatever folder the process runs in.
    if (root.isEmpty())
        return projects;
    const QStringList folders =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &folder : folders) {
        CProjectXmlReader reader;
        const SurveyProjectPtr project = reader.read(withTrailingSlash(root) + folder + QLatin1String("/project.xml"), true);
        if (project)
            projects.append({folder, project->name(), project->id()});
    }
    return projects;
}

QString parentFolder(const QString &path)
{
    // cleanPath drops a trailing slash first; without it "/a/b/" would give "/a/b" as its parent
    // instead of "/a".
    return QFileInfo(QDir::cleanPath(path)).absolutePath();
}

// Copies a folder tree. Each file is on the disk before its folder's entries are, and each folder
// before the folder that holds it, so that the finished tree is on the disk once its top is synced.
bool copyFolder(const QString &source, const QString &destination, const CProjectMigrationWorker::SyncStep &sync)
{
    if (!QDir().mkpath(destination))
        return false;
    // Hidden and System make the listing complete. Entries missed here would be lost when
    // moveFolder deletes the source.
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString target = destination + QLatin1Char('/') + entry.fileName();
        bool copied = false;
        // Links are tested first because isDir() follows them: a link to a folder would be copied
        // as a whole tree, and one to a folder above it would recurse without end.
        if (entry.isSymLink())
            copied = QFile::link(entry.symLinkTarget(), target);
        else if (entry.isDir())
            copied = copyFolder(entry.absoluteFilePath(), target, sync);
        else
            copied = QFile::copy(entry.absoluteFilePath(), target) && QFileInfo(target).size() == entry.size()
                     && sync(target);
        // The first failed entry ends the copy through all levels of the recursion. What was
        // copied so far stays behind for moveFolder to remove.
        if (!copied) {
            CLogger::logMessage(CLogger::LogLevelError, LogCategory, QStringLiteral("Copying %1 to %2 failed"),
                                {entry.absoluteFilePath(), target});
            return false;
        }
    }
    if (!sync(destination)) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory, QStringLiteral("Syncing the folder %1 failed"),
                            {destination});
        return false;
    }
    return true;
}

} // namespace

bool CProjectMigrationWorker::syncToDisk(const QString &path)
{
    // A read-only descriptor is enough for fsync and is the only kind a folder can be opened with.
    // O_NOFOLLOW makes the call fail on a link instead of syncing the link's target.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (handle < 0)
        return false;
    const bool synced = ::fsync(handle) == 0;
    ::close(handle);
    return synced;
}

bool CProjectMigrationWorker::makePathDurably(const QString &path, const SyncStep &sync)
{
    // The folders mkpath is about to make, from the top down: each has to be in its parent's entries.
    QStringList made;
    // With only /a present and /a/b/c wanted, the walk collects /a/b/c, puts /a/b before it and
    // stops at /a. The loop after mkpath then syncs /a and /a/b, the two folders that gained an
    // entry.
    for (QString level = QDir::cleanPath(path); !QFileInfo::exists(level); level = parentFolder(level)) {
        made.prepend(level);
        // The top folder is its own parent, so the walk would not end if even that did not exist.
        if (parentFolder(level) == level)
            break;
    }
    if (!QDir().mkpath(path))
        return false;
    for (const QString &level : qAsConst(made)) {
        if (!sync(parentFolder(level)))
            return false;
    }
    return true;
}

// Tries a rename first, which needs no copying, and falls back to copying when it fails, as it
// does between file systems.
bool CProjectMigrationWorker::moveFolder(const QString &source, const QString &destination, const SyncStep &sync)
{
    const QString sourceParent = parentFolder(source);
    const QString destinationParent = parentFolder(destination);
    if (QDir().rename(source, destination)) {
        // One file system: the folder only changed its name. The new name is on the disk before the
        // move counts as done; otherwise the folder goes back to where it was.
        if (sync(destinationParent) && (sourceParent == destinationParent || sync(sourceParent)))
            return true;
        CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                            QStringLiteral("The move of %1 to %2 could not be synced"), {source, destination});
        QDir().rename(destination, source);
        return false;
    }
    const QFileInfo target(destination);
    // The rename also fails when the destination is taken or the source is no folder. Copying
    // would not help then, and it must not touch a folder that is already there.
    if (target.exists() || !QFileInfo(source).isDir())
        return false;
    // Hidden, so that the project list never shows the half-copied folder.
    const QString staging =
        target.absolutePath() + QLatin1Char('/') + FileSystemConstants::MovingFolderPrefix + target.fileName();
    // An interrupted run may have left its staging folder. It has to go first, because QFile::copy
    // does not overwrite and would fail on the files already there.
    QDir(staging).removeRecursively();
    // Staging and destination share a parent, so this rename stays on one file system and shows
    // the finished tree under its final name in one step.
    if (!copyFolder(source, staging, sync) || !QDir().rename(staging, destination)) {
        QDir(staging).removeRecursively();
        return false;
    }
    // The copy under its final name is on the disk before the only other copy goes.
    if (!sync(destinationParent)) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                            QStringLiteral("The copy %1 could not be synced; %2 is kept"), {destination, source});
        // Renamed back before deleting, so that an interrupted removal leaves a hidden remainder
        // and not a damaged project under its real name.
        if (QDir().rename(destination, staging))
            QDir(staging).removeRecursively();
        return false;
    }
    // From here on the copy is the project. Leftovers of the source only earn a warning, since
    // returning false would make moveTask report a failed move although the project is in place.
    if (!QDir(source).removeRecursively())
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                            QStringLiteral("The project was copied to %1, but its former folder %2 could not be "
                                           "removed completely"),
                            {destination, source});
    return true;
}

CProjectMigrationWorker::MigrationFailure CProjectMigrationWorker::diagnoseFailure(const QString &folder,
                                                                                  qint64 neededBytes)
{
    // A folder that could not be made is judged by the nearest one that exists.
    QString existing = QDir::cleanPath(folder);
    // For /a/b/c with only /a present, /a is judged. The comparison with the parent ends the walk
    // at "/" or ".", whose path() is the same again.
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    const QFileInfo info(existing);
    if (!info.exists())
        return MigrationFailureUnknown;
    // access(2) also says no on a read-only drive.
    if (!info.isWritable())
        return MigrationFailureNotWritable;
    const QStorageInfo volume(existing);
    // Zero needed bytes skips the space test, which suits a failed removal. A volume with exactly
    // the needed bytes free does not count as short.
    if (neededBytes > 0 && volume.isValid() && volume.isReady() && volume.bytesAvailable() < neededBytes)
        return MigrationFailureNoSpace;
    return MigrationFailureUnknown;
}

qint64 CProjectMigrationWorker::folderSize(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // copyFolder makes links anew instead of copying their targets, so a link adds nothing;
        // size() would give the size of the target.
        if (!it.fileInfo().isSymLink())
            total += it.fileInfo().size();
    }
    return total;
}

void CProjectMigrationWorker::reportFailure(const QString &changedFolder, const QString &source)
{
    const MigrationFailure reason = diagnoseFailure(changedFolder, source.isEmpty() ? 0 : folderSize(source));
    // With an unknown reason nothing speaks against the changed folder, so the project's own
    // folder is named, if there is one.
    const QString folder = reason == MigrationFailureUnknown && !source.isEmpty() ? source : changedFolder;
    CLogger::logMessage(CLogger::LogLevelError, LogCategory, QStringLiteral("Project migration failed: %1 (%2)"),
                        {folder, int(reason)});
    emit migrationFailed(int(reason), QDir::toNativeSeparators(withTrailingSlash(QDir::cleanPath(folder))));
}

CProjectMigrationWorker::CProjectMigrationWorker(QObject *parent)
    : QObject(parent)
{
}

void CProjectMigrationWorker::init(const QString &rootProjectPath, const QString &updatedRootProjectPath)
{
    // The trailing slashes let the other methods append a folder name directly to either root.
    m_rootProjectPath = withTrailingSlash(rootProjectPath);
    m_updatedRootProjectPath = withTrailingSlash(updatedRootProjectPath);
}

QString CProjectMigrationWorker::targetFolderName(const QString &name)
{
    // Callers must test for the empty result: root plus an empty name is the root itself, which
    // overwrite() would then delete.
    if (CProjectServiceWorker::isUnusableProjectName(name))
        return QString();
    QString folder = CProjectServiceWorker::visibleFolderName(sanitizeFileName(name));
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

void CProjectMigrationWorker::checkRequired()
{
    // Only the former root is read; collisions are left to start(). Nothing is emitted when no
    // project is found, so silence is the answer for no.
    if (!scanProjects(m_rootProjectPath).isEmpty())
        emit migrationRequired();
}

void CProjectMigrationWorker::start()
{
    // The plan is made anew from what the folders hold now: tasks left by a failed run are
    // either still there to be found again or were settled since.
    m_tasks.clear();
    const QVector<ScannedProject> former = scanProjects(m_rootProjectPath);
    const QVector<ScannedProject> current = scanProjects(m_updatedRootProjectPath);
    QHash<QString, QUuid> idByName;
    QHash<QUuid, QString> nameById;
    for (const ScannedProject &project : current) {
        idByName.insert(project.name, project.id);
        nameById.insert(project.id, project.name);
    }
    // The plan compares with the current root as it was before the first move. Two former projects
    // of one name can both be planned as KindMove; the second turns into a name collision in
    // moveTask() once the folder of the first is there.
    for (const ScannedProject &project : former) {
        MigrationTask task;
        // Ids go on counting across runs, so a late answer to a question of an earlier run finds
        // no task instead of hitting a new one.
        task.taskId = ++m_lastTaskId;
        task.name = project.name;
        task.sourceFolderName = project.folderName;
        const bool idPresent = nameById.contains(project.id);
        const bool namePresent = idByName.contains(project.name);
        // The id outweighs the name, and the target becomes the name of the project already
        // holding that id. If former "North" shares its id with current "South" while another
        // "North" exists, the kind is KindIdAndNameCollision and the target is "South".
        if (idPresent) {
            task.kind = namePresent ? MigrationTask::KindIdAndNameCollision : MigrationTask::KindIdCollision;
            task.targetName = nameById.value(project.id);
        } else {
            task.kind = namePresent ? MigrationTask::KindNameCollision : MigrationTask::KindMove;
            task.targetName = project.name;
        }
        m_tasks.append(task);
    }
    if (m_tasks.isEmpty()) {
        emit migrationDone();
        return;
    }
    m_total = static_cast<unsigned int>(m_tasks.size());
    postNextStep();
}

void CProjectMigrationWorker::postNextStep()
{
    // Queued and not called directly, so that the thread's event loop can serve other requests
    // between two steps and a long plan does not nest calls.
    QMetaObject::invokeMethod(this, "nextStep", Qt::QueuedConnection);
}

void CProjectMigrationWorker::nextStep()
{
    const unsigned int left = static_cast<unsigned int>(m_tasks.size());
    // With 4 tasks planned and 3 left, (4 - 3) * 100 / 4 gives 25. The cast below drops fractions,
    // so 1 of 3 done shows as 33.
    const double done = m_total > 0 ? (double(m_total) - double(left)) * 100.0 / double(m_total) : 100.0;
    emit migrationProgress(static_cast<int>(done));
    if (m_tasks.isEmpty()) {
        emit migrationDone();
        return;
    }
    // A copy, because moveTask() may remove the entry from m_tasks while it still holds a
    // reference to the name passed in.
    const MigrationTask task = m_tasks.first();
    // Only the move goes on by itself. The collision branches post no next step, so the queue
    // rests until an answer arrives; the default branch serves both kinds with an id collision.
    switch (task.kind) {
    case MigrationTask::KindMove:
        moveTask(task.taskId, task.targetName);
        break;
    case MigrationTask::KindNameCollision:
        emit nameCollision(task.taskId, task.name);
        break;
    default:
        emit idCollision(task.taskId, task.name, task.targetName);
        break;
    }
}

int CProjectMigrationWorker::indexOfTask(int taskId) const
{
    for (int i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks.at(i).taskId == taskId)
            return i;
    }
    return -1;
}

void CProjectMigrationWorker::moveTask(int taskId, const QString &folderName)
{
    const int index = indexOfTask(taskId);
    // An answer to a task that has already left the queue, such as a repeated one, is no error:
    // the run simply continues.
    if (index < 0) {
        postNextStep();
        return;
    }
    MigrationTask &task = m_tasks[index];
    // Stored before the checks, so that a later overwrite() of this task aims at the name chosen
    // last.
    task.targetName = folderName;
    const QString target = targetFolderName(folderName);
    const QString destination = m_updatedRootProjectPath + target;
    // A name that cannot be a folder of its own is answered like a taken one: the user is asked again.
    if (target.isEmpty() || QFileInfo::exists(destination) || subdirectoryExists(m_updatedRootProjectPath, target)) {
        // The id part of a collision is kept: KindIdCollision becomes KindIdAndNameCollision,
        // KindMove becomes KindNameCollision. The posted step then asks again under the same task
        // id.
        task.kind = (task.kind == MigrationTask::KindIdCollision || task.kind == MigrationTask::KindIdAndNameCollision)
            ? MigrationTask::KindIdAndNameCollision
            : MigrationTask::KindNameCollision;
        postNextStep();
        return;
    }
    const QString source = m_rootProjectPath + task.sourceFolderName;
    if (!makePathDurably(m_updatedRootProjectPath) || !moveFolder(source, destination)) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory, QStringLiteral("Moving the project %1 to %2 failed"),
                            {source, destination});
        // No next step is posted after a failure, so the run ends here with the task still queued.
        reportFailure(m_updatedRootProjectPath, source);
        return;
    }
    m_tasks.remove(index);
    postNextStep();
}

void CProjectMigrationWorker::overwrite(int taskId)
{
    const int index = indexOfTask(taskId);
    if (index < 0) {
        postNextStep();
        return;
    }
    const QString target = targetFolderName(m_tasks.at(index).targetName);
    if (target.isEmpty()) {
        emit migrationFailed(MigrationFailureUnknown, m_tasks.at(index).targetName);
        return;
    }
    QDir folder(m_updatedRootProjectPath + target);
    // The folder has to be gone before moveTask() runs, which would take it for a collision and
    // ask again.
    if (folder.exists() && !folder.removeRecursively()) {
        reportFailure(folder.path(), QString());
        return;
    }
    moveTask(taskId, m_tasks.at(index).targetName);
}

void CProjectMigrationWorker::rename(int taskId, const QString &newName)
{
    // The new name passes the same checks as a planned move, so one that is taken or unusable
    // leads to another question.
    moveTask(taskId, newName);
}

void CProjectMigrationWorker::remove(int taskId)
{
    const int index = indexOfTask(taskId);
    if (index < 0) {
        postNextStep();
        return;
    }
    const QString sourceFolder = m_tasks.at(index).sourceFolderName;
    // An empty folder name would make the path the former root itself, and the removal would take
    // all projects in it.
    if (sourceFolder.isEmpty() || !QDir(m_rootProjectPath + sourceFolder).removeRecursively()) {
        reportFailure(m_rootProjectPath + sourceFolder, QString());
        return;
    }
    m_tasks.remove(index);
    postNextStep();
}
