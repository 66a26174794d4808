/*
 * Runs the project list screen: the user's actions become requests to the project service, and its
 * signals bring the answers. A request gives a task id, which is kept as pending and compared with
 * the id in the answer; processing is true in between. The choice is held as a folder path, from
 * which followCurrentFolder derives the proxy row again when the rows change. Opening a project
 * also replaces the app-wide project, survey, manholes and media folders.
 */
#include "projectlistscreencontroller.h"

#include "files/filesystemhelpers.h"
#include "media/mediadirectories.h"
#include "projecterrormessages.h"
#include "projectlistmodels.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"
#include "unfinisheddownload.h"

#include <QDir>
#include <QFileInfo>

namespace {

// cleanPath drops a trailing slash and dot segments, so "/p/a/" equals "/p/a". Two empty paths do
// not count as the same folder, so having nothing chosen never matches having no path.
bool isSameFolder(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

CProjectListScreenController::CProjectListScreenController(QObject *parent)
    : QObject(parent)
    , m_services(CServiceRegistry::current())
    , m_model(new CProjectListModel)
    , m_proxy(new CProjectFilterProxyModel)
{
    Q_ASSERT(m_services.projectService && m_services.appRuntimeData && m_services.settings);
    CProjectService *service = m_services.projectService;
    connect(service, &CProjectService::projectListReadyChanged, this,
            &CProjectListScreenController::loadingProjectListChanged);
    connect(service, &CProjectService::projectListChanged, this, &CProjectListScreenController::updateProjectList);
    connect(service, &CProjectService::projectCreated, this, &CProjectListScreenController::onProjectOpened);
    connect(service, &CProjectService::projectLoaded, this, &CProjectListScreenController::onProjectOpened);
    connect(service, &CProjectService::projectDeleted, this, &CProjectListScreenController::onProjectDeleted);
    connect(service, &CProjectService::projectRenamed, this, &CProjectListScreenController::onProjectRenamed);
    connect(m_services.appRuntimeData, &CAppRuntimeData::currentProjectChanged, this,
            &CProjectListScreenController::currentProjectProxyIndexChanged);
    connect(service, &CProjectService::projectRootAvailableChanged, this,
            &CProjectListScreenController::projectsFolderAvailableChanged);

    // Sorting, filtering and list updates move the proxy's rows in these ways, and each signal
    // leads to a fresh lookup of the chosen folder. They are connected before updateProjectList
    // sets the source model.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &CProjectListScreenController::followCurrentFolder);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &CProjectListScreenController::followCurrentFolder);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &CProjectListScreenController::followCurrentFolder);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &CProjectListScreenController::followCurrentFolder);

    updateProjectList();
    m_proxy->setSortFilterRole(CProjectItemRolesModel::RoleProjectName);
    // A card put back before the screen was opened shows its projects now, not at the next look.
    service->recheckProjectRoot();
}

CProjectListScreenController::~CProjectListScreenController()
{
    // Neither has a QObject parent, so they are deleted here, the proxy before the model it reads
    // from.
    delete m_proxy;
    delete m_model;
}

QAbstractItemModel *CProjectListScreenController::projectListProxyModel() const
{
    return m_proxy;
}

bool CProjectListScreenController::loadingProjectList() const
{
    return !m_services.projectService->isProjectListReady();
}

void CProjectListScreenController::setProcessing(bool processing)
{
    if (m_processing == processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

void CProjectListScreenController::updateProjectList()
{
    m_projectList = m_services.projectService->projectList();
    m_model->setProjectList(m_projectList);
    // Set on the first call only: setting it again would make the proxy rebuild its rows, even
    // where the model sent just dataChanged.
    if (m_proxy->sourceModel() != m_model)
        m_proxy->setSourceModel(m_model);
    followCurrentFolder();
}

void CProjectListScreenController::followCurrentFolder()
{
    int proxyRow = -1;
    const int sourceRow = m_model->rowOfFolder(m_currentFolder);
    if (sourceRow >= 0)
        proxyRow = m_proxy->mapFromSource(m_model->index(sourceRow)).row();
    // A row hidden by the filter maps to -1 as well. The folder is then forgotten, so clearing the
    // search text does not bring the choice back.
    if (proxyRow < 0)
        m_currentFolder.clear();
    if (proxyRow != m_currentProxyIndex) {
        m_currentProxyIndex = proxyRow;
        emit currentProjectProxyIndexChanged();
    }
}

void CProjectListScreenController::choose(const QString &folderPath)
{
    m_currentFolder = folderPath;
    followCurrentFolder();
}

void CProjectListScreenController::setCurrentProjectProxyIndex(int index)
{
    // An index of -1 or past the last row gives an invalid source index, which clears the choice.
    const QModelIndex source = m_proxy->mapToSource(m_proxy->index(index, 0));
    choose(source.isValid() ? m_model->projectList().at(source.row()).folderPath() : QString());
}

// Points into the model's own list, so it is good only until the next setProjectList; nullptr
// means that nothing is chosen.
const CProjectListEntry *CProjectListScreenController::currentEntry() const
{
    const int row = m_model->rowOfFolder(m_currentFolder);
    return row < 0 ? nullptr : &m_model->projectList().at(row);
}

bool CProjectListScreenController::currentProjectOpen() const
{
    return m_services.appRuntimeData->projectSelected()
           && isSameFolder(m_currentFolder, m_services.appRuntimeData->currentProjectPath());
}

QString CProjectListScreenController::projectsFolder() const
{
    return QDir::toNativeSeparators(m_services.projectService->currentProjectRootPath());
}

bool CProjectListScreenController::projectsFolderAvailable() const
{
    return m_services.projectService->projectRootAvailable();
}

QString CProjectListScreenController::queryCurrentProjectName() const
{
    const CProjectListEntry *entry = currentEntry();
    return entry ? entry->name() : QString();
}

void CProjectListScreenController::createProject(const QString &projectName)
{
    // Blanks an on-screen keyboard leaves at the ends are no part of the name.
    const QString name = projectName.trimmed();
    const CSettings *settings = m_services.settings;
    const QString root = settings->workType() == CSettings::WorkWithProjectsCustomRoot
                             ? withTrailingSlash(settings->customProjectFolder())
                             : projectRootPath();
    const auto unit = settings->useImperialUnits() ? ProjectTypes::DistanceUnitUS : ProjectTypes::DistanceUnitMetric;
    // In the retry after a removed download, projectName is a reference to m_createdName itself,
    // so it is not read after this assignment. Name and root are kept for that retry and for
    // finding the folder in the way.
    m_createdName = name;
    m_createdRoot = root;
    m_blockingFolder.clear();
    setProcessing(true);
    setPendingTaskId(m_services.projectService->createProject(name, settings->localeName(), unit, root));
}

void CProjectListScreenController::removeUnfinishedDownloadAndCreate()
{
    // Taken and cleared first, so a second Yes finds nothing to remove.
    const QString folder = m_blockingFolder;
    m_blockingFolder.clear();
    if (folder.isEmpty())
        return;
    // Still what it was when the user was asked: a project that took its place is never removed.
    const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    // folderOf must still give the very folder the user was asked about. A removal that fails ends
    // with the same message, and nothing is created.
    if (UnfinishedDownload::folderOf(m_createdRoot, name) != folder || !QDir(folder).removeRecursively()) {
        emit projectErrorOccurred(projectErrorMessage(ProjectTypes::ProjectErrorCreateFolderExists));
        return;
    }
    createProject(m_createdName);
}

void CProjectListScreenController::openProject()
{
    const CProjectListEntry *entry = currentEntry();
    if (!entry)
        return;
    setProcessing(true);
    setPendingTaskId(m_services.projectService->loadProject(entry->folderPath()));
}

void CProjectListScreenController::renameProject(const QString &projectName)
{
    const CProjectListEntry *entry = currentEntry();
    if (!entry)
        return;
    setProcessing(true);
    setPendingTaskId(m_services.projectService->renameProject(entry->folderPath(), projectName.trimmed()));
}

void CProjectListScreenController::deleteProject()
{
    const CProjectListEntry *entry = currentEntry();
    if (!entry)
        return;
    setProcessing(true);
    setPendingTaskId(m_services.projectService->deleteProject(entry->folderPath()));
}

void CProjectListScreenController::setPendingTaskId(uint taskId)
{
    // 0 stands for no pending request. With 7 pending and 8 coming in, 7 moves to the set, and
    // when onProjectOpened gets 7 it closes that project instead of showing it.
    if (m_pendingTaskId != 0)
        m_replacedOpenings.insert(m_pendingTaskId);
    m_pendingTaskId = taskId;
}

void CProjectListScreenController::changeFilterRole(int role)
{
    // The choice is kept by folder; the rows move under it.
    m_proxy->setSortFilterRole(role);
    followCurrentFolder();
}

void CProjectListScreenController::onProjectOpened(uint taskId, QString projectPath, SurveyProjectPtr project,
                                                   ProjectTypes::ProjectError error)
{
    // remove tells whether the id was in the set and forgets it in one step. A late answer must
    // not close the project that is open now, hence the comparison.
    if (m_replacedOpenings.remove(taskId)) {
        if (project && project != m_services.appRuntimeData->currentProject())
            m_services.projectService->closeProject(project);
        return;
    }
    // The service's signals are not addressed to one receiver, so answers to requests made
    // elsewhere can arrive here too.
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    setProcessing(false);
    if (!project) {
        if (error == ProjectTypes::ProjectErrorCreateFolderExists) {
            const QString folder = UnfinishedDownload::folderOf(m_createdRoot, projectPath);
            if (!folder.isEmpty()) {
                // Stored before the signal, since the user's answer may come back while it is
                // being emitted.
                m_blockingFolder = folder;
                emit unfinishedDownloadTakesName(
                    unfinishedDownloadQuestion(QDir::toNativeSeparators(QDir::cleanPath(folder))));
                return;
            }
        }
        emit projectErrorOccurred(projectErrorMessage(error));
        return;
    }
    CAppRuntimeData *runtimeData = m_services.appRuntimeData;
    const SurveyProjectPtr previous = runtimeData->currentProject();
    // Opening the project that is already open keeps its survey and manholes.
    if (previous && previous != project) {
        // The project that was open goes: its survey and manholes are no part of the new one, and
        // the project store lets go of it.
        runtimeData->setCurrentSurvey(SurveyPtr());
        runtimeData->setManholeList(ManholeListPtr());
        m_services.projectService->closeProject(previous);
    }
    runtimeData->setCurrentProject(project, projectPath);
    runtimeData->setLastProject(project->name(), projectPath);
    // Unlike the services asserted in the constructor, the media directories may be absent.
    if (m_services.mediaDirectories) {
        // The media folders are those of this project, whichever project had them before.
        m_services.mediaDirectories->reset();
        m_services.mediaDirectories->update();
    }
    // A path that is not in the list, or is hidden by the filter, leaves nothing chosen.
    choose(projectPath);
    emit projectOpened();
    // This error can come with a project that did open, so the message follows projectOpened
    // rather than replacing it.
    if (error == ProjectTypes::ProjectErrorLoadVersionTooNew)
        emit projectErrorOccurred(projectErrorMessage(error));
}

void CProjectListScreenController::onFolderGone(uint taskId, const QString &folderPath, ProjectTypes::ProjectError error)
{
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    setProcessing(false);
    // On failure the choice and the last project stay as they were.
    if (error != ProjectTypes::ProjectErrorNone) {
        emit projectErrorOccurred(projectErrorMessage(error));
        return;
    }
    choose(QString());
    CAppRuntimeData *runtimeData = m_services.appRuntimeData;
    if (isSameFolder(folderPath, runtimeData->lastProjectPath()))
        runtimeData->setLastProject(QString(), QString());
}

void CProjectListScreenController::onProjectDeleted(uint taskId, QString projectPath, ProjectTypes::ProjectError error)
{
    onFolderGone(taskId, projectPath, error);
}

void CProjectListScreenController::onProjectRenamed(uint taskId, QString oldProjectPath, QString newProjectPath,
                                                    ProjectTypes::ProjectError error)
{
    // The new path is not followed: after a rename the user has to choose the project again.
    Q_UNUSED(newProjectPath)
    onFolderGone(taskId, oldProjectPath, error);
}
