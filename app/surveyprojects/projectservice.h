#pragma once

#include "changesets.h"
#include "projectserviceworker.h"
#include "surveyproject.h"

#include <QObject>
#include <QString>
#include <QVector>

class CSettings;
class QTimer;
class CProjectMigrationWorker;

namespace Quelto {
namespace Shared {
class WorkerThread;
}
} // namespace Quelto

// The one way into the local project store. Lives on the GUI thread; every request gets a task id
// and runs on the project worker thread; its result comes back as a signal with the same id.
class CProjectService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool migrationInProgress READ migrationInProgress NOTIFY migrationInProgressChanged)
    Q_PROPERTY(bool migrationRequired READ migrationRequired NOTIFY migrationRequiredChanged)
    Q_PROPERTY(int migrationProgress READ migrationProgress NOTIFY migrationProgressChanged)
    // The folders a required migration moves projects from and to.
    Q_PROPERTY(QString migrationSourcePath READ migrationSourcePath NOTIFY migrationRequiredChanged)
    Q_PROPERTY(QString migrationTargetPath READ migrationTargetPath NOTIFY migrationRequiredChanged)
    // Why the last migration failed (CProjectMigrationWorker::MigrationFailure) and the folder it names.
    Q_PROPERTY(int migrationFailure READ migrationFailure NOTIFY migrationFailureChanged)
    Q_PROPERTY(QString migrationFailureFolder READ migrationFailureFolder NOTIFY migrationFailureChanged)
    // False while the projects root is not there (a card pulled, a drive not connected); its
    // projects are listed again as soon as it is back.
    Q_PROPERTY(bool projectRootAvailable READ projectRootAvailable NOTIFY projectRootAvailableChanged)

public:
    // The settings give the projects root and are followed for changes of it; not owned.
    explicit CProjectService(CSettings *settings);
    ~CProjectService() override;

    // The id after lastTaskId: never 0, 0xFFFFFFFF is followed by 1.
    static uint nextTaskId(uint lastTaskId);
    // The folder the projects live in under the current settings.
    QString currentProjectRootPath() const;

    uint createProject(const QString &name, const QString &localeCode, ProjectTypes::DistanceUnit distanceUnit,
                       const QString &rootPath);
    uint createPlaceholderProject(const QString &name, const QString &rootPath);
    uint loadProject(const QString &projectPath);
    uint saveProject(const SurveyProjectPtr &project);
    uint closeProject(const SurveyProjectPtr &project);
    uint deleteProject(const QString &projectPath);
    uint renameProject(const QString &projectPath, const QString &newName);
    uint applyChangeSet(const AbstractChangeSetPtr &changeSet);
    uint createSurveyPhoto(const SurveyProjectPtr &project, const SurveyPtr &survey, const QString &fileName,
                           const QString &comment, double longitude, double latitude, double altitude);
    uint createSurveyVideo(const SurveyProjectPtr &project, const SurveyPtr &survey, const QString &fileName,
                           const QString &comment);
    uint loadManholeList(const SurveyProjectPtr &project);
    // CProjectServiceWorker::recordCameraOrigins: answered by cameraOriginsRecorded.
    uint recordCameraOrigins(const QString &projectPath, const CameraOrigins &origins);
    void addProjectAtPathToTheProjectList(const QString &projectPath);
    void updateProjectSizeOnClose(const SurveyProjectPtr &project);

    QVector<CProjectListEntry> projectList() const;
    bool isProjectListReady() const { return m_projectListReady; }
    bool projectRootAvailable() const { return m_projectRootAvailable; }
    // How often the projects root is looked at: not every way a folder goes (a card pulled, a drive
    // disconnected) reaches the worker's watch, and nothing can watch a folder that is not there.
    static constexpr int RootPollInterval = 2000;
    // Has the worker look at once whether the projects root went away or came back.
    Q_INVOKABLE void recheckProjectRoot();
    // CProjectServiceWorker::setRootFoundHandler, from the next look at the root on.
    void setRootFoundHandler(const std::function<void()> &handler);

    bool migrationInProgress() const { return m_migrationInProgress; }
    Q_INVOKABLE bool migrationRequired() const { return m_migrationRequired; }
    int migrationProgress() const { return m_migrationProgress; }
    QString migrationSourcePath() const { return m_migrationSourcePath; }
    QString migrationTargetPath() const { return m_migrationTargetPath; }
    int migrationFailure() const { return m_migrationFailure; }
    QString migrationFailureFolder() const { return m_migrationFailureFolder; }
    Q_INVOKABLE void startMigration();
    Q_INVOKABLE void overwiteColision(uint taskId);
    Q_INVOKABLE void renameColision(uint taskId, const QString &newName);
    Q_INVOKABLE void removeColision(uint taskId);

    // For tests of the id sequence.
    void setLastTaskId(uint taskId) { m_lastTaskId = taskId; }
    CProjectServiceWorker *worker() const { return m_worker; }
    CProjectMigrationWorker *migrationWorker() const { return m_migrationWorker; }

signals:
    void projectListReadyChanged();
    void projectListChanged();
    void migrationInProgressChanged();
    void migrationRequiredChanged();
    void migrationProgressChanged();
    void migrationFailureChanged();
    void projectRootAvailableChanged();
    void projectIdColision(uint taskId, QString name, QString otherName);
    void projectNameColision(uint taskId, QString name);

    void projectCreated(uint taskId, QString projectPath, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void projectLoaded(uint taskId, QString projectPath, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    // Before projectLoaded of the same task: the project was opened from project.xml_bak.
    void projectLoadedFromBackup(uint taskId, QString projectPath, QString projectName);
    void projectSaved(uint taskId, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void projectClosed(uint taskId, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void projectDeleted(uint taskId, QString projectPath, ProjectTypes::ProjectError error);
    void projectRenamed(uint taskId, QString oldProjectPath, QString newProjectPath, ProjectTypes::ProjectError error);
    void changeSetApplied(uint taskId, AbstractChangeSetPtr changeSet, ProjectTypes::ProjectError error);
    void surveyPhotoCreated(uint taskId, QString fileName, SurveyPhotoPtr surveyPhoto, ProjectTypes::ProjectError error);
    void surveyVideoCreated(uint taskId, QString fileName, SurveyVideoPtr surveyVideo, ProjectTypes::ProjectError error);
    void manholeListLoaded(uint taskId, ManholeListPtr manholeList, ProjectTypes::ProjectError error);
    void cameraOriginsRecorded(uint taskId, QString projectPath, ProjectTypes::ProjectError error);

public slots:
    void onProjectListReadyChanged(bool ready);
    void onProjectRootAvailableChanged(bool available);
    void onProjectCreated(uint taskId, QString projectPath, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void onProjectLoaded(uint taskId, QString projectPath, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void onProjectSaved(uint taskId, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void onProjectClosed(uint taskId, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void onProjectDeleted(uint taskId, QString projectPath, ProjectTypes::ProjectError error);
    void onProjectRenamed(uint taskId, QString oldProjectPath, QString newProjectPath,
                          ProjectTypes::ProjectError error);
    void onChangeSetApplied(uint taskId, AbstractChangeSetPtr changeSet, ProjectTypes::ProjectError error);
    void onSurveyPhotoCreated(uint taskId, QString fileName, SurveyPhotoPtr surveyPhoto,
                              ProjectTypes::ProjectError error);
    void onSurveyVideoCreated(uint taskId, QString fileName, SurveyVideoPtr surveyVideo,
                              ProjectTypes::ProjectError error);
    void onProjectRootDirectoryChnaged();
    void onNameCollision(int taskId, QString name);
    void onIdCollision(int taskId, QString oldName, QString newName);
    void onMigrationRequired();
    void onMigrationDone();
    void onMigrationFailed(int reason, const QString &folder);
    void onMigrationProgressChanged(int percent);
    void onWorkTypeChanged();

private:
    uint takeTaskId();
    void initializeWorker();
    void checkMigration();
    // After the projects root changed: a migration is offered when the former root holds projects.
    void checkRootChange(const QString &formerRoot, const QString &root);
    static void registerMetaTypes();

    Quelto::Shared::WorkerThread *m_workerThread = nullptr;
    CProjectServiceWorker *m_worker = nullptr;
    CProjectMigrationWorker *m_migrationWorker = nullptr;
    uint m_lastTaskId = 0;
    int m_migrationProgress = 0;
    bool m_projectListReady = false;
    bool m_projectRootAvailable = true;
    // On this thread, so that it stops with the service whatever the worker thread does.
    QTimer *m_rootPoll = nullptr;
    bool m_migrationInProgress = false;
    bool m_migrationRequired = false;
    CSettings *m_settings = nullptr;
    // The root the worker was last given while the settings were in project mode.
    QString m_projectModeRoot;
    QString m_migrationSourcePath;
    QString m_migrationTargetPath;
    int m_migrationFailure = 0;
    QString m_migrationFailureFolder;
};

// For a screen waiting for one result: true (and the pending id cleared) when the result's id is
// the pending one, false (nothing changed) for results of other requests.
bool matchPendingTaskId(uint &pendingTaskId, uint taskId);
