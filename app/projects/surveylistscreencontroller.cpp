/*
 * Runs the screen that lists a project's surveys and edits the selected one. Selecting a row
 * starts an edit in a change set and hands the survey to the property model, whose change signal
 * marks the project modified. Saving applies the set and starts a new one; closing may save first,
 * and clears the app-wide project state when the service answers. Rows of the list model also
 * serve as positions in the change set's surveys, so both must keep the same order.
 */
#include "surveylistscreencontroller.h"

#include "files/filesystemhelpers.h"
#include "media/mediadirectories.h"
#include "messages/errorcode.h"
#include "projecterrormessages.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"
#include "surveypropertymodel.h"

#include <QLocale>

CSurveyListModel::CSurveyListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // The name of an unnamed survey and the dates are shown in the new language.
    followLanguage(this);
}

void CSurveyListModel::setSurveyList(const QVector<SurveyPtr> &surveys)
{
    // Reset even if the pointers are equal, because the surveys behind them may have changed and
    // the views must read them again.
    beginResetModel();
    if (surveys != m_surveys)
        m_surveys = surveys;
    endResetModel();
}

void CSurveyListModel::appendSurvey(const SurveyPtr &survey)
{
    // The new row is the old size: with 3 surveys, row 3 is inserted. The begin and end calls must
    // enclose the change, or attached views lose track of the rows.
    beginInsertRows(QModelIndex(), m_surveys.size(), m_surveys.size());
    m_surveys.append(survey);
    endInsertRows();
}

void CSurveyListModel::removeSurvey(int row)
{
    if (row < 0 || row >= m_surveys.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_surveys.remove(row);
    endRemoveRows();
}

void CSurveyListModel::refreshSurvey(int row)
{
    if (row >= 0 && row < m_surveys.size())
        emit dataChanged(index(row), index(row), {});
}

int CSurveyListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_surveys.size();
}

QVariant CSurveyListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_surveys.size())
        return QVariant();
    const SurveyPtr &survey = m_surveys.at(index.row());
    switch (role) {
    case Qt::UserRole:
        return surveyDisplayName(survey);
    case Qt::UserRole + 1:
        return QLocale().toString(survey->date().toLocalTime(), QLocale::ShortFormat);
    default:
        return QVariant();
    }
}

Qt::ItemFlags CSurveyListModel::flags(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CSurveyListModel::roleNames() const
{
    return {{Qt::UserRole, "modelData_SurveyName"}, {Qt::UserRole + 1, "modelData_SurveyDate"}};
}

CSurveyListScreenController::CSurveyListScreenController(QObject *parent)
    : QObject(parent)
    , m_services(CServiceRegistry::current())
    , m_surveyListModel(new CSurveyListModel)
    , m_surveyPropertyModel(new CSurveyPropertyModel)
    , m_surveyPropertyProxy(new SurveyPropertyFilterProxyModel)
{
    Q_ASSERT(m_services.projectService && m_services.appRuntimeData && m_services.settings);
    m_surveyPropertyProxy->setSourceModel(m_surveyPropertyModel);
    // Depends on the default locale's country when the screen is created; a later change is not
    // followed here.
    m_surveyPropertyModel->setLegPropertyEnabled(QLocale().country() == QLocale::Austria);

    m_project = m_services.appRuntimeData->currentProject();
    const bool feet = m_project && m_project->distanceUnit() == ProjectTypes::DistanceUnitUS;
    m_surveyPropertyModel->setLengthUnit(feet ? QStringLiteral("ft") : QStringLiteral("m"));
    m_changeSet = std::make_shared<CSurveyChangeSet>(m_project);
    const QVector<SurveyPtr> surveys = m_changeSet->surveys();
    m_surveyListModel->setSurveyList(surveys);
    // -1 when the app's current survey is not among these; selectRow then leaves the property
    // model without a survey.
    m_currentSurveyIndex = surveys.indexOf(m_services.appRuntimeData->currentSurvey());
    selectRow(m_currentSurveyIndex);

    // Connected after the first selectRow, so a signal sent while the property model is being
    // filled there does not mark the project modified.
    connect(m_surveyPropertyModel, &CSurveyPropertyModel::propertyValueChanged, this,
            &CSurveyListScreenController::onSurveyPropertyValueChanged);
    connect(m_services.projectService, &CProjectService::changeSetApplied, this,
            &CSurveyListScreenController::onChangeSetApplied);
    connect(m_services.projectService, &CProjectService::projectClosed, this,
            &CSurveyListScreenController::onProjectClosed);
    // Media filed meanwhile (a capture of the inspection screen) show in the selected survey.
    connect(m_services.projectService, &CProjectService::surveyPhotoCreated, this,
            &CSurveyListScreenController::currentSurveyMediaChanged);
    connect(m_services.projectService, &CProjectService::surveyVideoCreated, this,
            &CSurveyListScreenController::currentSurveyMediaChanged);
}

CSurveyListScreenController::~CSurveyListScreenController()
{
    // The proxy goes before its source model; none of the three has a parent to delete it.
    delete m_surveyPropertyProxy;
    delete m_surveyPropertyModel;
    delete m_surveyListModel;
}

QAbstractListModel *CSurveyListScreenController::surveyListModel() const
{
    return m_surveyListModel;
}

QAbstractListModel *CSurveyListScreenController::surveyPropertyModel() const
{
    return m_surveyPropertyModel;
}

QAbstractItemModel *CSurveyListScreenController::surveyPropertyProxyModel() const
{
    return m_surveyPropertyProxy;
}

QString CSurveyListScreenController::projectName() const
{
    return m_project ? m_project->name() : QString();
}

QStringList CSurveyListScreenController::currentSurveyPhotos() const
{
    QStringList names;
    // The survey in the property model counts, not the app-wide current one; without a survey the
    // list is empty.
    if (const SurveyPtr survey = m_surveyPropertyModel->survey()) {
        for (const SurveyPhotoPtr &photo : survey->photos())
            names.append(fileNameFromPath(photo->path()));
    }
    return names;
}

QStringList CSurveyListScreenController::currentSurveyVideos() const
{
    QStringList names;
    if (const SurveyPtr survey = m_surveyPropertyModel->survey()) {
        for (const SurveyVideoPtr &video : survey->videos())
            names.append(fileNameFromPath(video->path()));
    }
    return names;
}

void CSurveyListScreenController::setProcessing(bool processing)
{
    if (m_processing == processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

void CSurveyListScreenController::setProjectModified(bool modified)
{
    if (m_projectModified == modified)
        return;
    m_projectModified = modified;
    emit projectModifiedChanged();
}

SurveyPtr CSurveyListScreenController::surveyAt(int row) const
{
    const QVector<SurveyPtr> surveys = m_changeSet->surveys();
    // A row out of range gives a null survey, which selectRow passes on as nothing selected.
    return row >= 0 && row < surveys.size() ? surveys.at(row) : SurveyPtr();
}

void CSurveyListScreenController::selectRow(int row)
{
    const SurveyPtr survey = surveyAt(row);
    // The edit starts before the property model gets the survey, so it precedes the changes made
    // through that model.
    m_changeSet->beginSurveyEdit(survey);
    m_surveyPropertyModel->setSurvey(survey);
    emit currentSurveyMediaChanged();
}

void CSurveyListScreenController::setCurrentSurveyIndex(int index)
{
    // Choosing the same row again must not restart its edit.
    if (index == m_currentSurveyIndex)
        return;
    m_currentSurveyIndex = index;
    selectRow(index);
    emit currentSurveyIndexChanged();
}

void CSurveyListScreenController::setSurveyPropertyValue(int propertyIndex, const QVariant &value)
{
    // propertyIndex counts the rows the proxy shows. With one property hidden above it, row 2 here
    // can be row 3 of the property model; the proxy does this mapping.
    m_surveyPropertyProxy->setData(m_surveyPropertyProxy->index(propertyIndex, 0), value,
                                   CSurveyPropertyModel::RolePropertyValue);
}

void CSurveyListScreenController::onSurveyPropertyValueChanged()
{
    setProjectModified(true);
    // The list shows the survey's name and date, which the edit may have changed.
    m_surveyListModel->refreshSurvey(m_currentSurveyIndex);
}

void CSurveyListScreenController::createSurvey()
{
    setProjectModified(true);
    const SurveyPtr survey = m_changeSet->createSurvey();
    survey->setOperatorName(m_services.settings->defaultOperatorName());
    m_surveyListModel->appendSurvey(survey);
    // The survey was appended, so with 3 surveys before, row 3 becomes the current one. The index
    // signal follows once the property model has the survey.
    const int last = m_surveyListModel->rowCount() - 1;
    if (last != m_currentSurveyIndex) {
        m_currentSurveyIndex = last;
        selectRow(last);
        emit currentSurveyIndexChanged();
    }
}

void CSurveyListScreenController::deleteSurvey()
{
    const SurveyPtr survey = surveyAt(m_currentSurveyIndex);
    if (!survey)
        return;
    setProjectModified(true);
    m_changeSet->deleteSurvey(survey);
    // The row is kept because the index is set to -1 next. The selection goes first, so the
    // property model no longer holds the deleted survey when its row leaves the list. No other
    // survey is selected in its place.
    const int row = m_currentSurveyIndex;
    if (row != -1) {
        m_currentSurveyIndex = -1;
        selectRow(-1);
        emit currentSurveyIndexChanged();
    }
    m_surveyListModel->removeSurvey(row);
}

void CSurveyListScreenController::saveChanges()
{
    setProcessing(true);
    m_closeAfterSave = false;
    m_pendingTaskId = m_services.projectService->applyChangeSet(m_changeSet);
}

void CSurveyListScreenController::closeProject(bool saveProject)
{
    setProcessing(true);
    if (saveProject) {
        // Closing takes two steps here: onChangeSetApplied sees the flag and requests the close
        // only if the save succeeded.
        m_closeAfterSave = true;
        m_pendingTaskId = m_services.projectService->applyChangeSet(m_changeSet);
    } else {
        // No change set is applied on this path, and the edits in memory are not undone here;
        // discardChanges is a separate call.
        m_pendingTaskId = m_services.projectService->closeProject(m_project);
    }
}

void CSurveyListScreenController::onChangeSetApplied(uint taskId, AbstractChangeSetPtr changeSet,
                                                     ProjectTypes::ProjectError error)
{
    Q_UNUSED(changeSet)
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    if (error != ProjectTypes::ProjectErrorNone) {
        // The edits are still in memory and not on disk: closing must go on asking about them.
        setProcessing(false);
        emit projectErrorOccurred(projectErrorMessage(error));
        return;
    }
    setProjectModified(false);
    if (!m_closeAfterSave) {
        // What is saved is the state to go back to: further edits start a set of their own.
        m_changeSet = std::make_shared<CSurveyChangeSet>(m_project);
        // The selected survey has to be opened for editing in the new set too.
        selectRow(m_currentSurveyIndex);
        setProcessing(false);
        emit changesSaved();
        return;
    }
    // Processing stays true, and the new pending id makes onProjectClosed the next step.
    m_pendingTaskId = m_services.projectService->closeProject(m_changeSet->project());
}

void CSurveyListScreenController::onProjectClosed(uint taskId, SurveyProjectPtr project,
                                                  ProjectTypes::ProjectError error)
{
    Q_UNUSED(project)
    Q_UNUSED(error)
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return;
    setProcessing(false);
    setProjectModified(false);
    // The app-wide state is cleared whatever error the answer carries.
    CAppRuntimeData *runtimeData = m_services.appRuntimeData;
    runtimeData->setCurrentSurvey(SurveyPtr());
    runtimeData->setCurrentProject(SurveyProjectPtr(), QString());
    runtimeData->setManholeList(ManholeListPtr());
    if (m_services.mediaDirectories)
        m_services.mediaDirectories->reset();
    emit projectClosed();
}

void CSurveyListScreenController::discardChanges()
{
    m_changeSet->discardChanges();
}

void CSurveyListScreenController::updateGlobalSurvey()
{
    // Selecting a row does not change the app-wide survey; this call does, with null when nothing
    // is selected.
    m_services.appRuntimeData->setCurrentSurvey(m_surveyPropertyModel->survey(), true);
}

QVariant CSurveyListScreenController::querySurveyList() const
{
    // The static makes the registration run on the first call only. The returned variant holds a
    // copy of the vector, while its pointers lead to the same surveys.
    static const int id = qRegisterMetaType<QVector<SurveyPtr>>("QVector<SurveyPtr>");
    Q_UNUSED(id)
    return QVariant::fromValue(m_changeSet->surveys());
}
