/*
 * Gives QML a list of surveys, a property model with a filtering proxy over it, and the commands
 * that change, save, discard or close. Edits gather in a single change set, while the commands
 * themselves return nothing: outcomes come back to slots that take a task id and an error.
 * Selection, busy state and modified state live in the controller and reach QML through notifying
 * properties, whereas the models are constant properties and report changes to their contents
 * themselves.
 */
#pragma once

#include "changesets.h"
#include "projectservice.h"
#include "services/serviceregistry.h"
#include "surveyproject.h"

#include <QAbstractListModel>
#include <QObject>
#include <QStringList>
#include <QVariant>

// Forward declarations are enough for the pointer members, but the getters that return these
// models as their Qt base classes need the full types, so their bodies cannot be inline here.
class CSurveyPropertyModel;
class SurveyPropertyFilterProxyModel;

// The surveys of a list, named as they are shown everywhere.
class CSurveyListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CSurveyListModel(QObject *parent = nullptr);

    void setSurveyList(const QVector<SurveyPtr> &surveys);
    // A copy of the pointer list: adding to or removing from it leaves the model's rows alone,
    // while the surveys it points to are the model's own.
    QVector<SurveyPtr> surveyList() const { return m_surveys; }
    void appendSurvey(const SurveyPtr &survey);
    void removeSurvey(int row);
    void refreshSurvey(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QVector<SurveyPtr> m_surveys;
};

// The survey list screen of the open project: surveys created, deleted and edited in one change
// set, which is saved, discarded or saved with the project's closing.
class CSurveyListScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *surveyListModel READ surveyListModel CONSTANT)
    Q_PROPERTY(QAbstractListModel *surveyPropertyModel READ surveyPropertyModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *surveyPropertyProxyModel READ surveyPropertyProxyModel CONSTANT)
    Q_PROPERTY(bool mediaImportSupported READ mediaImportSupported CONSTANT)
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
    Q_PROPERTY(bool projectModified READ projectModified NOTIFY projectModifiedChanged)
    Q_PROPERTY(int currentSurveyIndex READ currentSurveyIndex WRITE setCurrentSurveyIndex
                   NOTIFY currentSurveyIndexChanged)
    Q_PROPERTY(QString projectName READ projectName CONSTANT)
    // The photos and videos filed into the selected survey, by file name, latest last.
    Q_PROPERTY(QStringList currentSurveyPhotos READ currentSurveyPhotos NOTIFY currentSurveyMediaChanged)
    Q_PROPERTY(QStringList currentSurveyVideos READ currentSurveyVideos NOTIFY currentSurveyMediaChanged)

public:
    // Works with the installed service registry; needs a current project.
    explicit CSurveyListScreenController(QObject *parent = nullptr);
    ~CSurveyListScreenController() override;

    QAbstractListModel *surveyListModel() const;
    QAbstractListModel *surveyPropertyModel() const;
    QAbstractItemModel *surveyPropertyProxyModel() const;
    bool mediaImportSupported() const { return true; }
    bool processing() const { return m_processing; }
    bool projectModified() const { return m_projectModified; }
    int currentSurveyIndex() const { return m_currentSurveyIndex; }
    void setCurrentSurveyIndex(int index);
    QString projectName() const;
    QStringList currentSurveyPhotos() const;
    QStringList currentSurveyVideos() const;
    // Shares ownership, so a change set obtained here stays alive in the caller's hands even if
    // the controller moves on to another one.
    std::shared_ptr<CSurveyChangeSet> changeSet() const { return m_changeSet; }

    Q_INVOKABLE void createSurvey();
    Q_INVOKABLE void deleteSurvey();
    Q_INVOKABLE void closeProject(bool saveProject);
    Q_INVOKABLE void saveChanges();
    Q_INVOKABLE void discardChanges();
    Q_INVOKABLE void updateGlobalSurvey();
    Q_INVOKABLE QVariant querySurveyList() const;
    Q_INVOKABLE void setSurveyPropertyValue(int propertyIndex, const QVariant &value);

signals:
    void processingChanged();
    void projectModifiedChanged();
    void currentSurveyIndexChanged();
    // One signal serves both the photo and the video list, so bindings to either are evaluated
    // again when it is emitted.
    void currentSurveyMediaChanged();
    void projectClosed();
    void changesSaved();
    void projectErrorOccurred(QString errorMessage);

public slots:
    void onSurveyPropertyValueChanged();
    void onChangeSetApplied(uint taskId, AbstractChangeSetPtr changeSet, ProjectTypes::ProjectError error);
    void onProjectClosed(uint taskId, SurveyProjectPtr project, ProjectTypes::ProjectError error);

private:
    // processing and projectModified have no WRITE accessor, so QML can only read them; changes go
    // through these private setters.
    void setProcessing(bool processing);
    void setProjectModified(bool modified);
    void selectRow(int row);
    SurveyPtr surveyAt(int row) const;

    CServiceRegistry m_services;
    SurveyProjectPtr m_project;
    std::shared_ptr<CSurveyChangeSet> m_changeSet;
    // The three model properties are CONSTANT, so these pointers must stay the same for as long as
    // QML may be bound to them.
    CSurveyListModel *m_surveyListModel;
    CSurveyPropertyModel *m_surveyPropertyModel;
    SurveyPropertyFilterProxyModel *m_surveyPropertyProxy;
    uint m_pendingTaskId = 0;
    // Rows count from 0, so the initial -1 names no survey.
    int m_currentSurveyIndex = -1;
    bool m_processing = false;
    bool m_projectModified = false;
    // Kept as a member because a save reports its outcome to a slot instead of returning it to the
    // call that asked for it.
    bool m_closeAfterSave = false;
};
