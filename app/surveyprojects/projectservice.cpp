/*
 * Hands project requests to two workers on one shared thread and passes their answers on as
 * signals. A typical request takes a task id, posts a lambda to the worker and returns the id at
 * once, for the caller to match with the answer. Since both workers live in the same thread,
 * posted calls run one after another; a migration lets other requests in between its steps.
 * Changes of the root come in from the settings and go through initializeWorker(), which may also
 * prepare a migration. The migration slots keep the flags, progress and failure that describe the
 * run to the outside.
 */
#include "projectservice.h"

#include "corehelpers.h"
#include "projectmigrationworker.h"
#include "settings/settings.h"
#include "workerthread.h"

#include <QDir>
#include <QMetaObject>
#include <QTimer>

// Tells whether an answer belongs to the request the caller waits for. A match resets the pending
// id to 0, so a second answer with the same id is not accepted; 0 can stand for no request because
// nextTaskId() does not return it.
bool matchPendingTaskId(uint &pendingTaskId, uint taskId)
{
    if (pendingTaskId != taskId)
        return false;
    pendingTaskId = 0;
    return true;
}

uint CProjectService::nextTaskId(uint lastTaskId)
{
    // 41 is followed by 42, but 0xFFFFFFFF by 1, since adding one there would wrap to the reserved
    // 0.
    return lastTaskId == 0xFFFFFFFFu ? 1u : lastTaskId + 1u;
}

void CProjectService::registerMetaTypes()
{
    // The initializer of a static local runs once per process, however many services are created,
    // and C++ guards it against two threads entering together.
    static const bool registered = [] {
        qRegisterMetaType<SurveyProjectPtr>("SurveyProjectPtr");
        qRegisterMetaType<SurveyPtr>("SurveyPtr");
        qRegisterMetaType<SurveyPhotoPtr>("SurveyPhotoPtr");
        qRegisterMetaType<SurveyVideoPtr>("SurveyVideoPtr");
        qRegisterMetaType<ProjectTypes::ProjectError>("ProjectTypes::ProjectError");
        qRegisterMetaType<AbstractChangeSetPtr>("AbstractChangeSetPtr");
        qRegisterMetaType<ProjectTypes::DistanceUnit>("ProjectTypes::DistanceUnit");
        qRegisterMetaType<ManholeList>("ManholeList");
        qRegisterMetaType<ManholeListPtr>("ManholeListPtr");
        return true;
    }();
    Q_UNUSED(registered)
}

CProjectService::CProjectService(CSettings *settings)
    : m_settings(settings)
{
    // The thread and the workers get no parent. Qt refuses to move an object with a parent to
    // another thread, so the destructor deletes them by hand.
    m_workerThread = new Quelto::Shared::WorkerThread(nullptr);
    m_worker = new CProjectServiceWorker(nullptr);
    m_worker->moveToThread(m_workerThread);
    m_migrationWorker = new CProjectMigrationWorker(nullptr);
    m_migrationWorker->moveToThread(m_workerThread);
    // Queued connections store a signal's arguments by their meta types, so the types are
    // registered before the first connection is made.
    registerMetaTypes();

    // Queued delivery makes the slots run in the service's thread, although the workers emit from
    // theirs. The members that the slots write therefore need no lock against the workers.
    const auto queued = Qt::QueuedConnection;
    connect(m_worker, &CProjectServiceWorker::projectListReadyChanged, this,
            &CProjectService::onProjectListReadyChanged, queued);
    connect(m_worker, &CProjectServiceWorker::projectListChanged, this, &CProjectService::projectListChanged, queued);
    connect(m_worker, &CProjectServiceWorker::projectRootAvailableChanged, this,
            &CProjectService::onProjectRootAvailableChanged, queued);
    connect(m_worker, &CProjectServiceWorker::projectCreated, this, &CProjectService::onProjectCreated, queued);
    connect(m_worker, &CProjectServiceWorker::projectLoadedFromBackup, this,
            &CProjectService::projectLoadedFromBackup, queued);
    connect(m_worker, &CProjectServiceWorker::projectLoaded, this, &CProjectService::onProjectLoaded, queued);
    connect(m_worker, &CProjectServiceWorker::projectSaved, this, &CProjectService::onProjectSaved, queued);
    connect(m_worker, &CProjectServiceWorker::projectClosed, this, &CProjectService::onProjectClosed, queued);
    connect(m_worker, &CProjectServiceWorker::cameraOriginsRecorded, this, &CProjectService::cameraOriginsRecorded,
            queued);
    connect(m_worker, &CProjectServiceWorker::projectDeleted, this, &CProjectService::onProjectDeleted, queued);
    connect(m_worker, &CProjectServiceWorker::projectRenamed, this, &CProjectService::onProjectRenamed, queued);
    connect(m_worker, &CProjectServiceWorker::changeSetApplied, this, &CProjectService::onChangeSetApplied, queued);
    connect(m_worker, &CProjectServiceWorker::surveyPhotoCreated, this, &CProjectService::onSurveyPhotoCreated,
            queued);
    connect(m_worker, &CProjectServiceWorker::surveyVideoCreated, this, &CProjectService::onSurveyVideoCreated,
            queued);
    connect(m_worker, &CProjectServiceWorker::manholeListLoaded, this, &CProjectService::manholeListLoaded, queued);
    // Without settings the service still works: it then uses the default root and hears of no
    // changes.
    if (m_settings) {
        connect(m_settings, &CSettings::customProjectFolderChanged, this,
                &CProjectService::onProjectRootDirectoryChnaged, queued);
        connect(m_settings, &CSettings::workTypeChanged, this, &CProjectService::onWorkTypeChanged, queued);
    }
    connect(m_migrationWorker, &CProjectMigrationWorker::nameCollision, this, &CProjectService::onNameCollision,
            queued);
    connect(m_migrationWorker, &CProjectMigrationWorker::idCollision, this, &CProjectService::onIdCollision, queued);
    connect(m_migrationWorker, &CProjectMigrationWorker::migrationRequired, this,
            &CProjectService::onMigrationRequired, queued);
    connect(m_migrationWorker, &CProjectMigrationWorker::migrationDone, this, &CProjectService::onMigrationDone,
            queued);
    connect(m_migrationWorker, &CProjectMigrationWorker::migrationFailed, this, &CProjectService::onMigrationFailed,
            queued);
    connect(m_migrationWorker, &CProjectMigrationWorker::migrationProgress, this,
            &CProjectService::onMigrationProgressChanged, queued);

    // Only set up here; initializeWorker() starts it, after posting the worker's init.
    m_rootPoll = new QTimer(this);
    m_rootPoll->setInterval(RootPollInterval);
    connect(m_rootPoll, &QTimer::timeout, this, &CProjectService::recheckProjectRoot);

    m_workerThread->blockingStart();
    // Looks at the deprecated root only until a migration has finished, which onMigrationDone()
    // records in the settings.
    if (m_settings && m_settings->workType() == CSettings::WorkWithProjects && !m_settings->storageMigrationDone())
        checkMigration();
    initializeWorker();
}

CProjectService::~CProjectService()
{
    // The running request finishes first; the workers are deleted once their thread has stopped.
    m_workerThread->quit();
    // quit() merely asks the event loop to end, while wait() holds until it has. The posted
    // lambdas carry bare worker pointers, so no worker may be deleted while one could still run.
    m_workerThread->wait();
    delete m_worker;
    delete m_migrationWorker;
    delete m_workerThread;
}

QString CProjectService::currentProjectRootPath() const
{
    // Only WorkWithProjectsCustomRoot takes the folder from the settings; other work types, or no
    // settings at all, lead to the default root.
    if (m_settings && m_settings->workType() == CSettings::WorkWithProjectsCustomRoot)
        return withTrailingSlash(m_settings->customProjectFolder());
    return projectRootPath();
}

uint CProjectService::takeTaskId()
{
    // m_lastTaskId has no lock, so requests have to be made from one thread; two at once could get
    // the same id.
    m_lastTaskId = nextTaskId(m_lastTaskId);
    return m_lastTaskId;
}

void CProjectService::initializeWorker()
{
    const QString root = currentProjectRootPath();
    if (m_settings && m_settings->projectMode()) {
        // An empty m_projectModeRoot means there is no earlier root to compare with. The paths are
        // cleaned first, so "/a/b" and "/a/b/" count as the same root and do not offer a migration
        // of a folder into itself.
        if (!m_projectModeRoot.isEmpty() && QDir::cleanPath(m_projectModeRoot) != QDir::cleanPath(root))
            checkRootChange(m_projectModeRoot, root);
        // Kept only in project mode. A spell in another mode leaves the value alone, and the next
        // return to project mode is compared with the root used last.
        m_projectModeRoot = root;
    }
    // The lambda captures this local copy of the pointer and the root by value, so it does not
    // reach into the service from the worker's thread.
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, root] { worker->init(root); });
    // Starting a timer that already runs begins its interval anew, so the next check comes a full
    // interval after this init.
    m_rootPoll->start();
}

void CProjectService::checkMigration()
{
    const QString legacyRoot = deprecatedProjectRootPath();
    const QString root = projectRootPath();
    // With equal roots, source and destination would be the same folders.
    if (legacyRoot == root)
        return;
    // Any subfolder is enough here, as no project.xml is read. If none of them turns out to be a
    // project, start() finds no task and reports migrationDone() at once.
    if (QDir(legacyRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        return;
    m_migrationSourcePath = legacyRoot;
    m_migrationTargetPath = root;
    if (!m_migrationRequired) {
        m_migrationRequired = true;
        emit migrationRequiredChanged();
    }
    CProjectMigrationWorker *worker = m_migrationWorker;
    // Only the paths are handed over. The flag is already set above, so no checkRequired() is
    // needed, unlike in checkRootChange().
    QMetaObject::invokeMethod(worker, [worker, legacyRoot, root] { worker->init(legacyRoot, root); });
}

void CProjectService::checkRootChange(const QString &formerRoot, const QString &root)
{
    // A running migration keeps the folders it was started with.
    if (m_migrationInProgress)
        return;
    m_migrationSourcePath = withTrailingSlash(formerRoot);
    m_migrationTargetPath = withTrailingSlash(root);
    // The flag drops until the worker has looked into the former root; onMigrationRequired()
    // raises it again if a project is found there.
    if (m_migrationRequired)
        m_migrationRequired = false;
    // Emitted even if the flag was already false, because the source and target paths have new
    // values by now.
    emit migrationRequiredChanged();
    // The worker reads the former root's projects on its thread and answers migrationRequired().
    CProjectMigrationWorker *worker = m_migrationWorker;
    const QString source = m_migrationSourcePath;
    const QString target = m_migrationTargetPath;
    // Both calls share one lambda, so no other posted request can change the worker's roots
    // between them.
    QMetaObject::invokeMethod(worker, [worker, source, target] {
        worker->init(source, target);
        worker->checkRequired();
    });
}

// The pattern of the requests below: the id is returned before the work is done, and the result
// follows as a signal. Called from the service's thread, the id is with the caller before the
// queued answer can be delivered.
uint CProjectService::createProject(const QString &name, const QString &localeCode,
                                    ProjectTypes::DistanceUnit distanceUnit, const QString &rootPath)
{
    const uint id = takeTaskId();
    CProjectServiceWorker *worker = m_worker;
    // The arguments are captured by value, as the caller's references may be gone when the lambda
    // runs. The local worker pointer keeps this out of the capture.
    QMetaObject::invokeMethod(worker, [=] { worker->createProject(id, name, localeCode, distanceUnit, rootPath); });
    return id;
}

uint CProjectService::createPlaceholderProject(const QString &name, const QString &rootPath)
{
    const uint id = takeTaskId();
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->createPlaceholderProject(id, name, rootPath); });
    return id;
}

uint CProjectService::loadProject(const QString &projectPath)
{
    const uint id = takeTaskId();
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->loadProject(id, projectPath); });
    return id;
}

uint CProjectService::saveProject(const SurveyProjectPtr &project)
{
    const uint id = takeTaskId();
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->saveProject(id, project); });
    return id;
}

// The answer passes from signal to signal through cameraOriginsRecorded, with no slot of the
// service in between.
uint CProjectService::recordCameraOrigins(const QString &projectPath, const CameraOrigins &origins)
{
    const uint id = takeTaskId();
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->recordCameraOrigins(id, projectPath, origins); });
    return id;
}

uint CProjectService::closeProject(const SurveyProjectPtr &project)
{
    const uint id = takeTaskId();
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->closeProject(id, project); });
    return id;
}

uint CProjectService::deleteProject(const QString &projectPath)
{
    const uint id = takeTaskId();
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->deleteProject(id, projectPath); });
    return id;
}

uint CProjectService::renameProject(const QString &projectPath, const QString &newName)
{
    const uint id = takeTaskId();
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->renameProject(id, projectPath, newName); });
    return id;
}

uint CProjectService::applyChangeSet(const AbstractChangeSetPtr &changeSet)
{
    const uint id = takeTaskId();
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->applyChangeSet(id, changeSet); });
    return id;
}

uint CProjectService::createSurveyPhoto(const SurveyProjectPtr &project, const SurveyPtr &survey,
                                        const QString &fileName, const QString &comment, double longitude,
                                        double latitude, double altitude)
{
    const uint id = takeTaskId();
    CProjectServiceWorker *worker = m_worker;
    // The lambda holds copies of the project and survey pointers along with the texts, so the
    // caller may drop its own before the worker gets to the request.
    QMetaObject::invokeMethod(worker, [=] {
        worker->createSurveyPhoto(id, project, survey, fileName, comment, longitude, latitude, altitude);
    });
    return id;
}

uint CProjectService::createSurveyVideo(const SurveyProjectPtr &project, const SurveyPtr &survey,
                                        const QString &fileName, const QString &comment)
{
    const uint id = takeTaskId();
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->createSurveyVideo(id, project, survey, fileName, comment); });
    return id;
}

// Like the camera origins, the answer is forwarded directly, through manholeListLoaded.
uint CProjectService::loadManholeList(const SurveyProjectPtr &project)
{
    const uint id = takeTaskId();
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->loadManholeList(id, project); });
    return id;
}

// Takes no task id and returns nothing, so the caller cannot match an answer to this call. The
// same goes for updateProjectSizeOnClose().
void CProjectService::addProjectAtPathToTheProjectList(const QString &projectPath)
{
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->addProjectAtPathToTheProjectList(projectPath); });
}

void CProjectService::updateProjectSizeOnClose(const SurveyProjectPtr &project)
{
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->updateProjectSizeOnClose(project); });
}

QVector<CProjectListEntry> CProjectService::projectList() const
{
    // Called directly and not posted, so the list is there at once. The worker's method therefore
    // runs in the caller's thread and has to cope with its own thread being at work meanwhile.
    return m_worker->projectList();
}

void CProjectService::startMigration()
{
    // A second start would rebuild the worker's tasks under new ids while a question about an old
    // one may still be open.
    if (m_migrationInProgress)
        return;
    // Set before the request is posted, so that a call arriving before the worker begins is
    // already turned away.
    m_migrationInProgress = true;
    emit migrationInProgressChanged();
    CProjectMigrationWorker *worker = m_migrationWorker;
    QMetaObject::invokeMethod(worker, [worker] { worker->start(); });
}

// Answers a collision signal and must carry its task id. The worker deletes the folder in the
// current root that is in the way and then moves the former project to its place.
void CProjectService::overwiteColision(uint taskId)
{
    CProjectMigrationWorker *worker = m_migrationWorker;
    const int id = static_cast<int>(taskId);
    QMetaObject::invokeMethod(worker, [worker, id] { worker->overwrite(id); });
}

// Answers a collision by moving the former project under newName. If that is taken or unusable, a
// collision signal with the same task id follows.
void CProjectService::renameColision(uint taskId, const QString &newName)
{
    CProjectMigrationWorker *worker = m_migrationWorker;
    const int id = static_cast<int>(taskId);
    QMetaObject::invokeMethod(worker, [worker, id, newName] { worker->rename(id, newName); });
}

// Answers a collision by deleting the project's folder in the former root; the one in the current
// root stays as it is.
void CProjectService::removeColision(uint taskId)
{
    CProjectMigrationWorker *worker = m_migrationWorker;
    const int id = static_cast<int>(taskId);
    QMetaObject::invokeMethod(worker, [worker, id] { worker->remove(id); });
}

void CProjectService::onProjectListReadyChanged(bool ready)
{
    m_projectListReady = ready;
    emit projectListReadyChanged();
}

void CProjectService::onProjectRootAvailableChanged(bool available)
{
    // Repeated reports of the same state end here, so listeners hear only of changes.
    // onProjectListReadyChanged() in contrast passes on every report.
    if (m_projectRootAvailable == available)
        return;
    m_projectRootAvailable = available;
    emit projectRootAvailableChanged();
}

// Runs on each tick of the poll timer. The check itself happens on the worker's thread, so a slow
// drive does not hold up this one.
void CProjectService::recheckProjectRoot()
{
    CProjectServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->checkRoot(); });
}

void CProjectService::setRootFoundHandler(const std::function<void()> &handler)
{
    CProjectServiceWorker *worker = m_worker;
    // The handler is copied and set on the worker's thread, so it cannot be replaced in the middle
    // of a check running there.
    QMetaObject::invokeMethod(worker, [worker, handler] { worker->setRootFoundHandler(handler); });
}

// This slot and its siblings below change nothing in the answer. They re-emit it from the
// service's thread, so receivers can connect without regard to the worker's.
void CProjectService::onProjectCreated(uint taskId, QString projectPath, SurveyProjectPtr project,
                                       ProjectTypes::ProjectError error)
{
    emit projectCreated(taskId, projectPath, project, error);
}

void CProjectService::onProjectLoaded(uint taskId, QString projectPath, SurveyProjectPtr project,
                                      ProjectTypes::ProjectError error)
{
    emit projectLoaded(taskId, projectPath, project, error);
}

void CProjectService::onProjectSaved(uint taskId, SurveyProjectPtr project, ProjectTypes::ProjectError error)
{
    emit projectSaved(taskId, project, error);
}

void CProjectService::onProjectClosed(uint taskId, SurveyProjectPtr project, ProjectTypes::ProjectError error)
{
    emit projectClosed(taskId, project, error);
}

void CProjectService::onProjectDeleted(uint taskId, QString projectPath, ProjectTypes::ProjectError error)
{
    emit projectDeleted(taskId, projectPath, error);
}

void CProjectService::onProjectRenamed(uint taskId, QString oldProjectPath, QString newProjectPath,
                                       ProjectTypes::ProjectError error)
{
    emit projectRenamed(taskId, oldProjectPath, newProjectPath, error);
}

void CProjectService::onChangeSetApplied(uint taskId, AbstractChangeSetPtr changeSet, ProjectTypes::ProjectError error)
{
    emit changeSetApplied(taskId, changeSet, error);
}

void CProjectService::onSurveyPhotoCreated(uint taskId, QString fileName, SurveyPhotoPtr surveyPhoto,
                                           ProjectTypes::ProjectError error)
{
    emit surveyPhotoCreated(taskId, fileName, surveyPhoto, error);
}

void CProjectService::onSurveyVideoCreated(uint taskId, QString fileName, SurveyVideoPtr surveyVideo,
                                           ProjectTypes::ProjectError error)
{
    emit surveyVideoCreated(taskId, fileName, surveyVideo, error);
}

void CProjectService::onProjectRootDirectoryChnaged()
{
    // Outside project mode a new folder can wait: onWorkTypeChanged() calls initializeWorker(),
    // which reads the root afresh.
    if (m_settings && m_settings->projectMode())
        initializeWorker();
}

void CProjectService::onWorkTypeChanged()
{
    if (m_settings && m_settings->workType() == CSettings::WorkWithProjects && !m_settings->storageMigrationDone())
        checkMigration();
    // Runs for every change of work type, as each may lead to a different root.
    initializeWorker();
}

void CProjectService::onNameCollision(int taskId, QString name)
{
    // The worker's ids start at 1 and count upwards, so the cast keeps the value, and the cast
    // back in the answering methods restores it.
    emit projectNameColision(static_cast<uint>(taskId), name);
}

void CProjectService::onIdCollision(int taskId, QString oldName, QString newName)
{
    emit projectIdColision(static_cast<uint>(taskId), oldName, newName);
}

void CProjectService::onMigrationRequired()
{
    // The flag may already be set, by checkMigration() or by an earlier failure; the signal is
    // then left out.
    if (!m_migrationRequired) {
        m_migrationRequired = true;
        emit migrationRequiredChanged();
    }
}

void CProjectService::onMigrationDone()
{
    m_migrationRequired = false;
    if (m_migrationInProgress) {
        m_migrationInProgress = false;
        emit migrationInProgressChanged();
    }
    if (m_settings)
        m_settings->setStorageMigrationDone(true);
    // Posts the root once more, so that the service worker starts over on the folder that now
    // holds the moved projects.
    initializeWorker();
}

void CProjectService::onMigrationFailed(int reason, const QString &folder)
{
    // Known before the screens learn that the migration has ended.
    m_migrationFailure = reason;
    m_migrationFailureFolder = folder;
    emit migrationFailureChanged();
    // A failed migration stays required, so it can be started again; the worker then plans anew
    // from what is left in the former root.
    m_migrationRequired = true;
    if (m_migrationInProgress) {
        m_migrationInProgress = false;
        emit migrationInProgressChanged();
    }
}

void CProjectService::onMigrationProgressChanged(int percent)
{
    // The worker reports before each step, so 100 arrives just ahead of migrationDone(). A run
    // that finds no tasks reports no progress, and the former value stays.
    m_migrationProgress = percent;
    emit migrationProgressChanged();
}
