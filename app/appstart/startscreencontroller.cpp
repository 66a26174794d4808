#include "startscreencontroller.h"

#include "application.h"
#include "inspectionsystemmodel.h"

#include "communication/sessionmanager.h"
#include "core/rynsystemslibrary.h"
#include "flavors/vendordata.h"
#include "projectservice.h"
#include "runtime/appruntimedata.h"

CStartScreenController::CStartScreenController(QObject *parent)
    : CStartScreenController(Ryn::CRynSystemsLibrary::sessionManager(),
                             CApplication::instance() ? CApplication::instance()->projectService() : nullptr,
                             CApplication::instance() ? CApplication::instance()->appRuntimeData() : nullptr, parent)
{
}

CStartScreenController::CStartScreenController(Ryn::Communication::CSessionManager *sessionManager,
                                               CProjectService *projectService, CAppRuntimeData *runtimeData,
                                               QObject *parent)
    : QObject(parent)
    , m_model(new CInspectionSystemModel)
    , m_sessionManager(sessionManager)
    , m_projectService(projectService)
    , m_runtimeData(runtimeData)
{
    using Ryn::Communication::CSessionManager;
    if (sessionManager) {
        connect(sessionManager, &CSessionManager::networkScanEnabledChanged, this,
                &CStartScreenController::networkScanEnabledChanged);
        connect(sessionManager, &CSessionManager::wifiAccessRestrictedChanged, this,
                &CStartScreenController::wifiAccessRestrictedChanged);
        connect(sessionManager, &CSessionManager::permissionAccessLocationChanged, this,
                &CStartScreenController::permissionAccessLocationChanged);
        connect(sessionManager, &CSessionManager::permissionWriteExternalStorageChanged, this,
                &CStartScreenController::permissionWriteExternalStorageChanged);
        connect(sessionManager, &CSessionManager::allFilesAccessRestrictedChanged, this,
                &CStartScreenController::allFilesAccessRestrictedChanged);
        connect(sessionManager, &CSessionManager::stateChanged, this,
                &CStartScreenController::onSessionManagerStateChanged);
        connect(sessionManager, &CSessionManager::availableSystemsChanged, this,
                &CStartScreenController::updateInspectionSystemModel);
    }
    if (projectService)
        connect(projectService, &CProjectService::projectClosed, this, &CStartScreenController::onProjectClosed);
    updateInspectionSystemModel();
}

CStartScreenController::~CStartScreenController()
{
    delete m_model;
}

QAbstractListModel *CStartScreenController::inspectionSystemModel() const
{
    return m_model;
}

bool CStartScreenController::networkScanEnabled() const
{
    return m_sessionManager && m_sessionManager->networkScanEnabled();
}

void CStartScreenController::setNetworkScanEnabled(bool enabled)
{
    if (m_sessionManager)
        m_sessionManager->setNetworkScanEnabled(enabled);
}

bool CStartScreenController::wifiAccessRestricted() const
{
    return m_sessionManager && m_sessionManager->wifiAccessRestricted();
}

bool CStartScreenController::allFilesAccessRestricted() const
{
    return m_sessionManager && m_sessionManager->allFilesAccessRestricted();
}

bool CStartScreenController::permissionAccessLocation() const
{
    return m_sessionManager && m_sessionManager->permissionAccessLocation();
}

bool CStartScreenController::permissionWriteExternalStorage() const
{
    return m_sessionManager && m_sessionManager->permissionWriteExternalStorage();
}

QString CStartScreenController::vendorName() const
{
    const Ryn::Flavors::VendorData *vendor = Ryn::CRynSystemsLibrary::vendorData();
    return vendor ? vendor->displayedName() : QString();
}

QString CStartScreenController::vendorIcon() const
{
    const Ryn::Flavors::VendorData *vendor = Ryn::CRynSystemsLibrary::vendorData();
    return vendor ? vendor->logoFromAssets() : QString();
}

void CStartScreenController::updateInspectionSystemModel()
{
    m_model->setSystems(m_sessionManager ? m_sessionManager->availableSystems()
                                         : QList<Ryn::CSystemConnectionInfo>());
}

void CStartScreenController::connectToSystem(const QString &name, bool spectatorMode)
{
    setConnectionMode(spectatorMode ? ConnectionModeSpectator : ConnectionModeControl);
    if (m_sessionManager)
        m_sessionManager->connectToSystem(name, spectatorMode);
}

void CStartScreenController::disconnectFromSystem()
{
    if (m_sessionManager)
        m_sessionManager->disconnectFromSystem(false);
}

void CStartScreenController::onSessionManagerStateChanged()
{
    if (m_sessionManager && m_sessionManager->state() == Ryn::CommunicationTypes::ConnectionOffline)
        setConnectionMode(ConnectionModeNone);
}

void CStartScreenController::closeProject()
{
    if (!m_runtimeData || !m_projectService || !m_runtimeData->currentProject())
        return;
    setProcessing(true);
    m_pendingTaskId = m_projectService->closeProject(m_runtimeData->currentProject());
}

void CStartScreenController::onProjectClosed(uint taskId, SurveyProjectPtr project, ProjectTypes::ProjectError error)
{
    Q_UNUSED(project)
    Q_UNUSED(error) // a failed close still leaves no project open
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    setProcessing(false);
    if (m_runtimeData) {
        m_runtimeData->setCurrentSurvey(SurveyPtr());
        m_runtimeData->setCurrentProject(SurveyProjectPtr(), QString());
    }
}

void CStartScreenController::terminateApp()
{
    if (CApplication *application = CApplication::instance())
        application->terminate(true);
}

void CStartScreenController::openLocationSettings()
{
    if (m_sessionManager)
        m_sessionManager->openLocationSettings();
}

void CStartScreenController::openManageAllFilesSettings()
{
    if (m_sessionManager)
        m_sessionManager->openManageAllFilesSettings();
}

void CStartScreenController::setConnectionMode(ConnectionMode mode)
{
    if (m_connectionMode == mode)
        return;
    m_connectionMode = mode;
    emit connectionModeChanged();
}

void CStartScreenController::setProcessing(bool processing)
{
    if (m_processing == processing)
        return;
    m_processing = processing;
    emit processingChanged();
}
