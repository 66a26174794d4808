/*
 * Stands between the start screen's QML and the services: it lists the systems in range, passes
 * connection requests to the session manager and closes the open project. Most state is not kept
 * here but asked of the session manager on each read, whose change signals are passed straight on.
 * Its own state is the connection mode, the processing flag and the id of the close task it waits
 * for. A close runs as a task: closeProject() starts it, and onProjectClosed() finishes it when
 * the matching id comes back.
 */
#include "startscreencontroller.h"

#include <QMetaEnum>

#include "inspectionscreens.h"
#include "inspectionsystemmodel.h"

#include "communication/sessionmanager.h"
#include "flavors/vendordata.h"
#include "frame/rynsystemslibrary.h"
#include "projectservice.h"
#include "runtime/appruntimedata.h"

// The constructor QML uses, as it needs no arguments; it hands the current registry and session
// manager to the one below, which accepts any others.
CStartScreenController::CStartScreenController(QObject *parent)
    : CStartScreenController(CServiceRegistry::current(), Ryn::CRynSystemsLibrary::sessionManager(), parent)
{
}

CStartScreenController::CStartScreenController(const CServiceRegistry &services,
                                               Ryn::Communication::CSessionManager *sessionManager, QObject *parent)
    : QObject(parent)
    , m_model(new CInspectionSystemModel)
    , m_services(services)
    , m_sessionManager(sessionManager)
{
    using Ryn::Communication::CSessionManager;
    // Without a session manager the screen still works: the getters return false, the list stays
    // empty and requests do nothing.
    if (sessionManager) {
        // Signals are connected to signals because no value is stored here; QML then reads the
        // property again and the getter asks the session manager.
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
    if (CProjectService *projectService = m_services.projectService)
        connect(projectService, &CProjectService::projectClosed, this, &CStartScreenController::onProjectClosed);
    // Systems found before this object existed raise no signal for it, so the list is filled once
    // by hand.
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
    // Set before the request: if the state goes offline during the call, the handler can still put
    // the mode back to none. Set afterwards, the mode would remain although nothing is connected.
    setConnectionMode(spectatorMode ? ConnectionModeSpectator : ConnectionModeControl);
    if (m_sessionManager)
        m_sessionManager->connectToSystem(name, spectatorMode);
}

void CStartScreenController::disconnectFromSystem()
{
    // The connection mode is not touched here; it goes back to none when the session manager
    // reports that it is offline.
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
    CAppRuntimeData *runtimeData = m_services.appRuntimeData;
    // With no project open no task is started, so the processing flag stays off and no answer is
    // awaited.
    if (!runtimeData || !m_services.projectService || !runtimeData->currentProject())
        return;
    // Switched on before the task starts and off again only in onProjectClosed(), once the answer
    // carries the id stored in the next line.
    setProcessing(true);
    m_pendingTaskId = m_services.projectService->closeProject(runtimeData->currentProject());
}

void CStartScreenController::onProjectClosed(uint taskId, SurveyProjectPtr project, ProjectTypes::ProjectError error)
{
    Q_UNUSED(project)
    Q_UNUSED(error) // a failed close still leaves no project open
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    // Reached only for the close started here; a project closed under another task id leaves the
    // flag and the runtime data unchanged.
    setProcessing(false);
    if (CAppRuntimeData *runtimeData = m_services.appRuntimeData) {
        // The survey is cleared before the project, so listeners do not meet a current survey
        // whose project is already gone.
        runtimeData->setCurrentSurvey(SurveyPtr());
        runtimeData->setCurrentProject(SurveyProjectPtr(), QString());
    }
}

void CStartScreenController::terminateApp()
{
    if (m_services.terminate)
        m_services.terminate(true);
}

QString CStartScreenController::inspectionScreenKey(int systemType) const
{
    // QML hands over any int; only a declared type may become the enum.
    const QMetaEnum types = QMetaEnum::fromType<Ryn::CommunicationTypes::SystemType>();
    // valueToKey() returns null for a number that is not declared, and QML then gets the same
    // empty key as for a type without a screen.
    if (!types.valueToKey(systemType))
        return QString();
    // The leading :: selects the free function. Without it the name would mean this method, the
    // enum would turn back into an int, and the call would repeat itself without end.
    return ::inspectionScreenKey(static_cast<Ryn::CommunicationTypes::SystemType>(systemType));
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
    // The signal is sent for real changes only, so several offline reports in a row raise it once
    // at most.
    if (m_connectionMode == mode)
        return;
    m_connectionMode = mode;
    emit connectionModeChanged();
}

void CStartScreenController::setProcessing(bool processing)
{
    if (m_processing == processing)
        return;
    // Stored before the signal, so that a handler reading the property gets the new value.
    m_processing = processing;
    emit processingChanged();
}
