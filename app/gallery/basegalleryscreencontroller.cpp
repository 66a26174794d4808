/*
 * Runs the longer work of a gallery screen, saving a media change set and stamping drawing
 * templates on photos, through services that answer later by signal. Each start raises the busy
 * flag and stores the task id it gets; the matching slot ignores an answer that does not fit that
 * id, then lowers the flag and reports the outcome. The texts to stamp are looked up per photo
 * through the change set, so edits that are not saved yet already count.
 */
#include "basegalleryscreencontroller.h"

#include "drawingobjects.h"
#include "drawingtemplateerrormessages.h"
#include "drawingtemplateservice.h"
#include "mediadownloadhandler.h"
#include "projecterrormessages.h"
#include "projectservice.h"

#include "files/filesystemhelpers.h"
#include "format/valueformatting.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"

CBaseGalleryScreenController::CBaseGalleryScreenController(const CServiceRegistry &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_downloadHandler(new CMediaDownloadHandler)
{
    m_downloadHandler->setServices(services);
    connect(m_downloadHandler, &CMediaDownloadHandler::downloadStarted, this,
            &CBaseGalleryScreenController::downloadStarted);
    connect(m_downloadHandler, &CMediaDownloadHandler::errorOccurred, this,
            &CBaseGalleryScreenController::errorOccurred);
    connect(m_downloadHandler, &CMediaDownloadHandler::filesLeftOut, this,
            &CBaseGalleryScreenController::noticeOccurred);
    // Told once the download's progress has closed, before anything is asked about its files.
    connect(m_downloadHandler, &CMediaDownloadHandler::filesKeptBoth, this, [this](const QString &message) {
        // Messages that arrive before the next takeDownloadNotice are joined with a blank line
        // between them, so none replaces another.
        m_downloadNotice = m_downloadNotice.isEmpty() ? message : m_downloadNotice + QStringLiteral("\n\n") + message;
    });
    // The change set stays tied to the project open at this moment. Without runtime data it is
    // built on a null project, which projectSurvey and dynamicFieldDataList check for.
    const SurveyProjectPtr project =
        m_services.appRuntimeData ? m_services.appRuntimeData->currentProject() : SurveyProjectPtr();
    m_changeSet = std::make_shared<CSurveyMediaChangeSet>(project);

    if (CDrawingTemplateService *templates = m_services.drawingTemplateService) {
        connect(templates, &CDrawingTemplateService::templateApplied, this,
                &CBaseGalleryScreenController::onTemplateApplied);
        connect(templates, &CDrawingTemplateService::templateListReadyChanged, this,
                &CBaseGalleryScreenController::loadingTemplateListChanged);
        connect(templates, &CDrawingTemplateService::templateListChanged, this,
                &CBaseGalleryScreenController::templateListChanged);
    }
    if (CProjectService *projects = m_services.projectService)
        connect(projects, &CProjectService::changeSetApplied, this, &CBaseGalleryScreenController::onChangeSetApplied);
}

CBaseGalleryScreenController::~CBaseGalleryScreenController()
{
    // The handler is created without a parent, so it has to be deleted here.
    delete m_downloadHandler;
}

QString CBaseGalleryScreenController::takeDownloadNotice()
{
    QString notice;
    // The swap hands out the text and empties the member in one step, so a second call returns an
    // empty string.
    notice.swap(m_downloadNotice);
    return notice;
}

bool CBaseGalleryScreenController::loadingTemplateList() const
{
    // Without a template service the list counts as still loading, and it stays so.
    return !m_services.drawingTemplateService || !m_services.drawingTemplateService->templateListReady();
}

QStringList CBaseGalleryScreenController::templateList() const
{
    return m_services.drawingTemplateService ? m_services.drawingTemplateService->templateList() : QStringList();
}

void CBaseGalleryScreenController::updateLocalThumbnails()
{
}

void CBaseGalleryScreenController::setProcessing(bool processing)
{
    // Setting the same value again emits nothing, so bindings are evaluated only on a real change.
    if (processing == m_processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

void CBaseGalleryScreenController::setProjectModified(bool modified)
{
    if (modified == m_projectModified)
        return;
    m_projectModified = modified;
    emit projectModifiedChanged();
}

void CBaseGalleryScreenController::setProjectModified()
{
    setProjectModified(true);
}

void CBaseGalleryScreenController::setSaveFailed(bool failed)
{
    if (failed == m_saveFailed)
        return;
    m_saveFailed = failed;
    emit saveFailedChanged();
}

void CBaseGalleryScreenController::saveChanges()
{
    if (!m_services.projectService)
        return;
    // Busy until onChangeSetApplied gets the answer for the id stored below. The modified flag is
    // left alone until that result is known.
    setProcessing(true);
    m_pendingChangeSetTaskId = m_services.projectService->applyChangeSet(m_changeSet);
}

void CBaseGalleryScreenController::onChangeSetApplied(uint taskId, AbstractChangeSetPtr, ProjectTypes::ProjectError error)
{
    // An answer that does not fit the id stored by saveChanges leaves the flags and the change set
    // untouched.
    if (!matchPendingTaskId(m_pendingChangeSetTaskId, taskId))
        return;
    if (error == ProjectTypes::ProjectErrorNone) {
        // Only a save that reached the disk clears the flag: after a failure the edits are still
        // to be written, and closing must offer the save again.
        setProjectModified(false);
        setSaveFailed(false);
        setProcessing(false);
        // The media changes are cleared before changesSaved goes out, so its listeners find the
        // flags settled and the written changes gone from the set.
        m_changeSet->clearMediaChanges();
        emit changesSaved();
        return;
    }
    // The change set is not cleared on this path, so another saveChanges sends the same changes
    // again.
    setSaveFailed(true);
    setProcessing(false);
    emit errorOccurred(projectErrorMessage(error));
}

void CBaseGalleryScreenController::applyDrawingTemplate(const QString &templateName, const QStringList &fileNames,
                                                        int surveyIndex)
{
    // An index outside the project's surveys gives a null survey here, and dynamicFieldDataList
    // then turns to the current survey.
    applyDrawingTemplate(templateName, fileNames, projectSurvey(surveyIndex));
}

void CBaseGalleryScreenController::applyDrawingTemplate(const QString &templateName, const QStringList &fileNames)
{
    applyDrawingTemplate(templateName, fileNames, SurveyPtr());
}

void CBaseGalleryScreenController::applyDrawingTemplate(const QString &templateName, const QStringList &fileNames,
                                                        const SurveyPtr &preferredSurvey)
{
    if (!m_services.drawingTemplateService)
        return;
    setProcessing(true);
    // Entry i holds the texts for fileNames[i]. The list has one entry per file even without a
    // project, so the two can be matched by index.
    const DynamicFieldDataList fieldData = dynamicFieldDataList(fileNames, preferredSurvey);
    // The photos are stamped in place: each output is its input.
    m_pendingTemplateTaskId =
        m_services.drawingTemplateService->applyTemplate(templateName, fileNames, fileNames, fieldData);
}

void CBaseGalleryScreenController::onTemplateApplied(uint taskId, DrawingTemplatePtr, QStringList, QStringList,
                                                     DrawingTemplateTypes::DrawingTemplateError error)
{
    if (!matchPendingTaskId(m_pendingTemplateTaskId, taskId))
        return;
    // Lowered before the error check, so a failed stamping does not leave the screen busy.
    setProcessing(false);
    if (error != DrawingTemplateTypes::DrawingTemplateErrorNone) {
        emit errorOccurred(drawingTemplateErrorMessage(error, QVariant()));
        return;
    }
    updateLocalThumbnails();
}

SurveyPtr CBaseGalleryScreenController::projectSurvey(int index) const
{
    const SurveyProjectPtr project = m_changeSet->project();
    if (!project || index < 0)
        return SurveyPtr();
    // value() covers an index past the end: with 2 surveys, index 2 gives a null pointer instead
    // of an out-of-range access.
    return project->surveys().value(index);
}

DynamicFieldData CBaseGalleryScreenController::queryDynamicFieldData(const QString &fileName) const
{
    // One path gives exactly one entry, so value(0) is that photo's. With no preferred survey
    // passed, the current survey is searched first.
    return dynamicFieldDataList(QStringList{fileName}, SurveyPtr()).value(0);
}

DynamicFieldDataList CBaseGalleryScreenController::dynamicFieldDataList(const QStringList &filePaths,
                                                                        const SurveyPtr &preferredSurvey) const
{
    const SurveyProjectPtr project = m_changeSet->project();
    DynamicFieldDataList list;
    if (!project) {
        // An empty entry per path keeps the result as long as filePaths, which callers rely on to
        // pair the two by index.
        for (int i = 0; i < filePaths.size(); ++i)
            list.append(DynamicFieldData());
        return list;
    }

    const QVector<SurveyPtr> surveys = project->surveys();
    // Both candidates must belong to this change set's project. Without that test a survey of
    // another project, such as one opened later, could lend its texts to these photos.
    SurveyPtr fallback = surveys.contains(preferredSurvey) ? preferredSurvey : SurveyPtr();
    if (!fallback && m_services.appRuntimeData && surveys.contains(m_services.appRuntimeData->currentSurvey()))
        fallback = m_services.appRuntimeData->currentSurvey();

    // The preferred survey is asked first, so a name that two surveys share goes to the one shown.
    QVector<SurveyPtr> searchOrder;
    if (fallback)
        searchOrder.append(fallback);
    // The fallback is skipped here because it is already in front: surveys A, B, C with C as
    // fallback are searched as C, A, B.
    for (const SurveyPtr &survey : surveys) {
        if (survey != fallback)
            searchOrder.append(survey);
    }

    const QString dateFormat = m_services.settings ? m_services.settings->dateFormat() : QString();
    const bool use24h = m_services.settings && m_services.settings->use24hTime();
    for (const QString &path : filePaths) {
        DynamicFieldData entry;
        entry.insert(CDrawingDynamicText::ProjectName, project->name());
        // Only file names are compared, so a full path matches a project-relative one. Folders
        // play no part: a/P1.JPG and b/P1.JPG count as the same photo.
        const QString name = fileNameFromPath(path);
        SurveyPtr owner;
        // The first survey with a photo of that name wins. The inner break only ends the photo
        // loop, so the owner check after it is needed to stop the search.
        for (const SurveyPtr &survey : qAsConst(searchOrder)) {
            for (const SurveyPhotoPtr &photo : m_changeSet->surveyPhotos(survey)) {
                if (fileNameFromPath(photo->path()) == name) {
                    owner = survey;
                    break;
                }
            }
            if (owner)
                break;
        }
        // An unfiled photo still gets survey texts if there is a fallback; with neither, the entry
        // keeps just the project name set above.
        if (!owner)
            owner = fallback;
        if (owner) {
            entry.insert(CDrawingDynamicText::SurveyName, surveyDisplayName(owner));
            entry.insert(CDrawingDynamicText::OperatorName, owner->operatorName());
            entry.insert(CDrawingDynamicText::InspectionDate, owner->date().toString(dateFormat));
            entry.insert(CDrawingDynamicText::InspectionTime, formatTime(owner->date().time(), use24h));
        }
        list.append(entry);
    }
    return list;
}
