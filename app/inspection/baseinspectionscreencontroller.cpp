#include "baseinspectionscreencontroller.h"

#include "media/mediadirectories.h"
#include "messages/errorcode.h"
#include "position/geopositionsourcemanager.h"
#include "projecterrormessages.h"
#include "projectservice.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfo>

namespace {

QString fileNameOf(const QString &filePath)
{
    const int slash = filePath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? filePath : filePath.mid(slash + 1);
}

} // namespace

CBaseInspectionScreenController::CBaseInspectionScreenController(QObject *parent)
    : QObject(parent)
    , m_services(CInspectionServices::current())
{
    Q_ASSERT(m_services.isComplete());
    connect(m_services.appRuntimeData, &CAppRuntimeData::currentProjectChanged, this,
            &CBaseInspectionScreenController::onCurrentProjectChanged);
    connect(m_services.appRuntimeData, &CAppRuntimeData::currentSurveyChanged, this,
            &CBaseInspectionScreenController::onCurrentSurveyChanged);
    connect(m_services.appRuntimeData, &CAppRuntimeData::currentProjectChanged, this,
            &CBaseInspectionScreenController::currentProjectNameChanged);
    connect(m_services.appRuntimeData, &CAppRuntimeData::currentSurveyChanged, this,
            &CBaseInspectionScreenController::currentSurveyNameChanged);
    connect(m_services.projectService, &CProjectService::projectLoaded, this,
            &CBaseInspectionScreenController::onProjectLoaded);
    connect(m_services.projectService, &CProjectService::projectLoadedFromBackup, this,
            &CBaseInspectionScreenController::onProjectLoadedFromBackup);
    connect(m_services.projectService, &CProjectService::surveyPhotoCreated, this,
            &CBaseInspectionScreenController::onSurveyPhotoCreated);
    connect(m_services.projectService, &CProjectService::surveyVideoCreated, this,
            &CBaseInspectionScreenController::onSurveyVideoCreated);
}

CBaseInspectionScreenController::~CBaseInspectionScreenController()
{
    // Leaving the inspection leaves no media folder set; the next opened project sets them.
    m_services.mediaDirectories->reset();
}

QString CBaseInspectionScreenController::currentProjectName() const
{
    const SurveyProjectPtr project = m_services.appRuntimeData->currentProject();
    return project ? project->name() : QString();
}

QString CBaseInspectionScreenController::currentSurveyName() const
{
    return surveyDisplayName(m_services.appRuntimeData->currentSurvey());
}

void CBaseInspectionScreenController::setProcessing(bool processing)
{
    if (m_processing == processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

Ryn::Multimedia::CImageMetaData CBaseInspectionScreenController::makePhotoMetaData() const
{
    Ryn::Multimedia::CImageMetaData metaData;
    const QGeoPositionInfo position = m_services.geoPositionSourceManager->lastKnownPosition();
    if (position.isValid()) {
        metaData.setTimeStamp(position.timestamp());
        const QGeoCoordinate coordinate = position.coordinate();
        metaData.setAltitude(coordinate.altitude());
        metaData.setLatitude(coordinate.latitude());
        metaData.setLongitude(coordinate.longitude());
    }
    const CSettings *settings = m_services.settings;
    if (settings->commentPhotos()) {
        const QString headline1 = settings->headline1Text();
        const QString headline2 = settings->headline2Text();
        if (!headline1.isEmpty() && !headline2.isEmpty())
            metaData.setComment(headline1 + QLatin1Char(' ') + headline2);
        else
            metaData.setComment(headline1 + headline2);
    }
    return metaData;
}

void CBaseInspectionScreenController::registerCapturedPhoto(const QString &filePath,
                                                            const Ryn::Multimedia::CImageMetaData &metaData)
{
    const QString fileName = fileNameOf(filePath);
    const SurveyProjectPtr project = m_services.appRuntimeData->currentProject();
    const SurveyPtr survey = m_services.appRuntimeData->currentSurvey();
    if (project && survey) {
        // The headlines go only into the image file, the project record gets no comment.
        m_pendingTaskId = m_services.projectService->createSurveyPhoto(project, survey, fileName, QString(),
                                                                       metaData.longitude(), metaData.latitude(),
                                                                       metaData.altitude());
        return;
    }
    emit photoCaptured(fileName);
}

void CBaseInspectionScreenController::handleVideoRecordingStarted(QString fileName)
{
    fileName = fileNameOf(fileName);
    const SurveyProjectPtr project = m_services.appRuntimeData->currentProject();
    const SurveyPtr survey = m_services.appRuntimeData->currentSurvey();
    if (project && survey) {
        m_pendingTaskId = m_services.projectService->createSurveyVideo(project, survey, fileName, QString());
        return;
    }
    emit videoRecordingStarted(fileName);
}

void CBaseInspectionScreenController::onSurveyPhotoCreated(uint taskId, QString fileName, SurveyPhotoPtr surveyPhoto,
                                                           ProjectTypes::ProjectError error)
{
    Q_UNUSED(surveyPhoto)
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    // The image file exists, but a photo the survey does not list is not "saved" for the user.
    if (error != ProjectTypes::ProjectErrorNone) {
        emit errorOccurred(projectErrorMessage(error));
        return;
    }
    emit photoCaptured(fileName);
}

void CBaseInspectionScreenController::onSurveyVideoCreated(uint taskId, QString fileName, SurveyVideoPtr surveyVideo,
                                                           ProjectTypes::ProjectError error)
{
    Q_UNUSED(surveyVideo)
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    if (error != ProjectTypes::ProjectErrorNone) {
        emit errorOccurred(projectErrorMessage(error));
        return;
    }
    emit videoRecordingStarted(fileName);
}

void CBaseInspectionScreenController::continueLastProject()
{
    setProcessing(true);
    m_loadWarning.clear();
    m_pendingTaskId = m_services.projectService->loadProject(m_services.appRuntimeData->lastProjectPath());
}

void CBaseInspectionScreenController::onProjectLoaded(uint taskId, QString projectPath, SurveyProjectPtr project,
                                                      ProjectTypes::ProjectError error)
{
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    setProcessing(false);
    const QString fromBackup = m_loadWarning;
    m_loadWarning.clear();
    if (!project) {
        emit errorOccurred(projectErrorMessage(error));
        return;
    }
    m_services.appRuntimeData->setCurrentProject(project, projectPath);
    m_services.mediaDirectories->update();
    const SurveyPtr survey = latestSurvey(project);
    if (survey)
        m_services.appRuntimeData->setCurrentSurvey(survey);
    // The project is open all the same; the warnings say what may be missing.
    if (!fromBackup.isEmpty())
        emit warningOccurred(fromBackup);
    if (error != ProjectTypes::ProjectErrorNone)
        emit warningOccurred(projectErrorMessage(error));
}

void CBaseInspectionScreenController::onProjectLoadedFromBackup(uint taskId, QString projectPath,
                                                                QString projectName)
{
    Q_UNUSED(projectPath)
    // The load result of the same task follows and clears the pending id.
    if (taskId != 0 && taskId == m_pendingTaskId)
        m_loadWarning = projectLoadedFromBackupMessage(projectName);
}

void CBaseInspectionScreenController::onCurrentProjectChanged()
{
    const SurveyProjectPtr project = m_services.appRuntimeData->currentProject();
    if (project)
        emit projectOpened(project->name());
    else
        emit projectClosed();
}

void CBaseInspectionScreenController::onCurrentSurveyChanged()
{
    const QString text = surveyDisplayName(m_services.appRuntimeData->currentSurvey());
    if (!text.isEmpty())
        emit surveySelected(text);
}
