/*
 * Connects the login and main web screens to the cloud client, the settings and the two project
 * services. The main controller shows the local and the cloud list through one sorting proxy each,
 * and the selections QML sets are proxy rows that must be mapped to source rows before a project
 * is looked up. Local projects are copied in when their service is set or reports a change, while
 * the cloud model is attached once its service announces it. An upload takes two steps:
 * uploadProject checks the selection and keeps a record, then handleProjectUploadFinished hands
 * that record to the web service or releasePendingUpload drops it.
 */
#include "webscreencontrollers.h"

#include "weberrormessages.h"
#include "webprojectservice.h"

#include "cloudhosts.h"
#include "projectservice.h"
#include "services/serviceregistry.h"
#include "settings/settings.h"

using Quelto::Web::ProjectInfo;
using Quelto::Web::QueltoWebApi;
using Roles = CProjectItemRolesModel::Roles;

// ---- CWebLoginScreenController

CWebLoginScreenController::CWebLoginScreenController(QObject *parent)
    : QObject(parent)
    , m_api(CServiceRegistry::current().webApi)
{
    if (m_api)
        connect(m_api, &QueltoWebApi::loginStatusChanged, this, &CWebLoginScreenController::loginStatusChanged);
}

CWebLoginScreenController::LoginStatus CWebLoginScreenController::loginStatus() const
{
    // Without a cloud client the screen reads as logged out, so QML needs no separate case for it.
    if (!m_api)
        return LoginStatusLoggedOut;
    switch (m_api->loginStatus()) {
    case QueltoWebApi::LoginStatus::LoginStatusLoggedIn:
        return LoginStatusLoggedIn;
    case QueltoWebApi::LoginStatus::LoginStatusLoggingIn:
        return LoginStatusLoggingIn;
    default:
        return LoginStatusLoggedOut;
    }
}

void CWebLoginScreenController::storeLogin(const QString &userName, const QString &password, bool remember)
{
    CSettings *settings = CServiceRegistry::current().settings;
    if (!settings)
        return;
    // Both values are written even when remember is false: the empty strings replace a login
    // stored earlier.
    settings->setWebUserName(remember ? userName : QString());
    settings->setWebPassword(remember ? password : QString());
    settings->save();
}

QString CWebLoginScreenController::createAccountUrl() const
{
    return Quelto::Web::CloudHosts::webBaseUrl();
}

// ---- CWebMainScreenController

CWebMainScreenController::CWebMainScreenController(QObject *parent)
    : QObject(parent)
    , m_localModel(new CProjectListModel)
    , m_localProxy(new CProjectFilterProxyModel)
    , m_webProxy(new CProjectFilterProxyModel)
{
    // The cloud proxy gets no source here; it stays empty until setWebProjectList attaches the
    // service's model.
    m_localProxy->setSourceModel(m_localModel);
    m_localProxy->setSortFilterRole(Roles::RoleProjectName);
    m_webProxy->setSortFilterRole(Roles::RoleProjectName);
}

CWebMainScreenController::~CWebMainScreenController()
{
    // The service outlives this screen, so without this call it would go on asking for the list
    // every 20 s.
    if (m_webProjectService)
        m_webProjectService->stopRemoteProjectsQuerying();
    // The proxies go before the models they look at.
    delete m_localProxy;
    delete m_webProxy;
    delete m_localModel;
}

void CWebMainScreenController::setLocalProjectProxyIndex(int index)
{
    if (index == m_localProjectProxyIndex)
        return;
    m_localProjectProxyIndex = index;
    emit localProjectProxyIndexChanged();
}

void CWebMainScreenController::setWebProjectProxyIndex(int index)
{
    if (index == m_webProjectProxyIndex)
        return;
    m_webProjectProxyIndex = index;
    emit webProjectProxyIndexChanged();
}

bool CWebMainScreenController::loadingLocalProjectList() const
{
    // A missing service counts as loading, so the screen does not present an empty list as the
    // final one.
    return !m_projectService || !m_projectService->isProjectListReady();
}

QObject *CWebMainScreenController::webProjectService() const
{
    return m_webProjectService.data();
}

QObject *CWebMainScreenController::projectService() const
{
    return m_projectService.data();
}

void CWebMainScreenController::setWebProjectService(QObject *service)
{
    // Drops the old connections first; setting the same service twice would otherwise deliver each
    // of its signals twice.
    if (m_webProjectService)
        disconnect(m_webProjectService, nullptr, this, nullptr);
    // An object of another type casts to null and leaves the controller without a service, like
    // passing null.
    m_webProjectService = qobject_cast<WebProjectService *>(service);
    if (!m_webProjectService)
        return;
    connect(m_webProjectService, &WebProjectService::queryRemoteProjectsError, this,
            &CWebMainScreenController::onQueryRemoteProjectsError);
    connect(m_webProjectService, &WebProjectService::webProjectListInitilized, this,
            &CWebMainScreenController::setWebProjectList);
}

void CWebMainScreenController::setProjectService(QObject *service)
{
    if (m_projectService)
        disconnect(m_projectService, nullptr, this, nullptr);
    m_projectService = qobject_cast<CProjectService *>(service);
    if (!m_projectService)
        return;
    connect(m_projectService, &CProjectService::projectListReadyChanged, this,
            &CWebMainScreenController::loadingLocalProjectListChanged);
    connect(m_projectService, &CProjectService::projectListChanged, this, &CWebMainScreenController::updateProjectList);
    // The list may have been ready before this service was set, and the signals only tell of later
    // changes, so the present state is taken over at once.
    updateProjectList();
    emit loadingLocalProjectListChanged();
}

void CWebMainScreenController::updateProjectList()
{
    if (!m_projectService)
        return;
    m_localProjectList = m_projectService->projectList();
    m_localModel->setProjectList(m_localProjectList);
    m_localProxy->setSourceModel(m_localModel);
    // The old index was a row of the previous list and could now point at a different project.
    setLocalProjectProxyIndex(-1);
}

void CWebMainScreenController::setWebProjectList()
{
    if (!m_webProjectService)
        return;
    m_webModel = m_webProjectService->webProjectListModel();
    // The service keeps one model and announces it repeatedly, so the source is set only when it
    // differs; setting it again could reset the view and its selection.
    if (m_webProxy->sourceModel() != m_webModel)
        m_webProxy->setSourceModel(m_webModel);
    m_loadingWebProjectList = false;
    emit loadingWebProjectListChanged();
}

void CWebMainScreenController::onQueryRemoteProjectsError(Quelto::Web::Error error)
{
    emit queryRemoteProjectsError(webErrorMessage(error));
}

void CWebMainScreenController::startRemoteProjectsQuerying()
{
    if (m_webProjectService)
        m_webProjectService->startRemoteProjectsQuerying();
}

int CWebMainScreenController::sourceRow(const CProjectFilterProxyModel *proxy, int proxyRow)
{
    // Covers both "nothing selected" (-1) and an index left over from a longer list: with 3 rows,
    // 3 or more gives -1.
    if (proxyRow < 0 || proxyRow >= proxy->rowCount())
        return -1;
    return proxy->mapToSource(proxy->index(proxyRow, 0)).row();
}

void CWebMainScreenController::resortKeepingSelection(CProjectFilterProxyModel *proxy, int role, int &proxyIndex)
{
    // The source row must be read before the new sorting, because the same proxy row may then hold
    // another project. For example, proxy row 0 maps to source row 2; if that project is second in
    // the new order, proxyIndex becomes 1.
    const int source = sourceRow(proxy, proxyIndex);
    proxy->setSortFilterRole(role);
    const QModelIndex sourceIndex = proxy->sourceModel() && source >= 0 ? proxy->sourceModel()->index(source, 0)
                                                                         : QModelIndex();
    // A project the proxy does not show maps to an invalid index, whose row is -1, so the
    // selection is cleared.
    proxyIndex = sourceIndex.isValid() ? proxy->mapFromSource(sourceIndex).row() : -1;
}

void CWebMainScreenController::changeLocalProjectsFilterRole(int role)
{
    // Works on a copy: if the member were changed directly, the setter would see no difference and
    // emit no signal.
    int index = m_localProjectProxyIndex;
    resortKeepingSelection(m_localProxy, role, index);
    setLocalProjectProxyIndex(index);
}

void CWebMainScreenController::changeWebProjectsFilterRole(int role)
{
    if (!m_webModel)
        return;
    int index = m_webProjectProxyIndex;
    resortKeepingSelection(m_webProxy, role, index);
    setWebProjectProxyIndex(index);
}

void CWebMainScreenController::downloadProject()
{
    const ProjectInfo info = m_webModel ? m_webModel->projectAt(sourceRow(m_webProxy, m_webProjectProxyIndex))
                                        : ProjectInfo();
    // With no list or no selection, the row of -1 yields a default record with an empty id, and
    // the call ends here.
    if (info.projectId().isEmpty())
        return;
    if (info.isImportedByWeb())
        emit downloadInitiated(info.projectId(), info.projectName());
    else
        emit downloadFailWebImportPending(info.projectName());
}

void CWebMainScreenController::uploadProject(bool reuploadCheck)
{
    const int row = sourceRow(m_localProxy, m_localProjectProxyIndex);
    if (row < 0 || row >= m_localProjectList.size())
        return;
    const CProjectListEntry entry = m_localModel->projectList().value(row);
    const QString id = entry.projectId().toString(QUuid::WithoutBraces);
    // Both checks are skipped when reuploadCheck is false or no cloud list has arrived. The id is
    // compared before the name, so a project already in the cloud is treated as a repeated upload
    // and not as a name conflict.
    if (reuploadCheck && m_webModel) {
        const QModelIndex sameId = m_webModel->indexOfProjectId(id);
        if (sameId.isValid()) {
            // An imported project may be uploaded again if the user agrees; one still waiting for
            // its import is refused.
            if (sameId.data(Roles::RoleIsImportedByWeb).toBool())
                emit reuploadProject();
            else
                emit uploadWebImportPendingProjectFail(sameId.data(Roles::RoleProjectName).toString());
            return;
        }
        const QModelIndex sameName = m_webModel->indexOfProjectName(entry.name());
        if (sameName.isValid()) {
            emit uploadedProjectNameTaken(sameName.data(Roles::RoleProjectName).toString());
            return;
        }
    }
    // Kept until the upload ends, because the web service needs these details then. A negative
    // size is stored as 0; cast directly, -1 would become 18446744073709551615.
    m_pendingUpload = std::make_unique<ProjectInfo>(entry.name(), id, entry.folderPath(), entry.date(),
                                                    quint64(qMax<qint64>(0, entry.size())), false);
    emit uploadInitiated(entry.projectId(), entry.name(), entry.folderPath(), entry.date());
}

void CWebMainScreenController::handleProjectUploadFinished()
{
    // The record is handed over once: a second call, or one after releasePendingUpload, finds
    // nothing and does nothing.
    if (!m_pendingUpload)
        return;
    if (m_webProjectService)
        m_webProjectService->projectUploadFinished(*m_pendingUpload);
    m_pendingUpload.reset();
}

void CWebMainScreenController::releasePendingUpload()
{
    m_pendingUpload.reset();
}
