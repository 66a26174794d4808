#pragma once

#include "projectservice.h"
#include "services/serviceregistry.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QSet>
#include <QVector>

class CProjectListModel;
class CProjectFilterProxyModel;

// The project list screen: the local projects, sorted and searched, and creating, opening,
// renaming and deleting one. The chosen project is kept by its folder, so that a change of the
// list (a project added, a size updated, another sort) never moves the choice to another project.
class CProjectListScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *projectListProxyModel READ projectListProxyModel CONSTANT)
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
    Q_PROPERTY(bool loadingProjectList READ loadingProjectList NOTIFY loadingProjectListChanged)
    Q_PROPERTY(int currentProjectProxyIndex READ currentProjectProxyIndex WRITE setCurrentProjectProxyIndex
                   NOTIFY currentProjectProxyIndexChanged)
    // The chosen project is the one open now: it can be neither renamed nor deleted.
    Q_PROPERTY(bool currentProjectOpen READ currentProjectOpen NOTIFY currentProjectProxyIndexChanged)
    // The projects folder and whether it is there: a folder on a pulled card is kept in the
    // settings, and the screen says why its projects are missing.
    Q_PROPERTY(QString projectsFolder READ projectsFolder NOTIFY projectsFolderAvailableChanged)
    Q_PROPERTY(bool projectsFolderAvailable READ projectsFolderAvailable NOTIFY projectsFolderAvailableChanged)

public:
    // Works with the installed service registry (QML creates it without arguments).
    explicit CProjectListScreenController(QObject *parent = nullptr);
    ~CProjectListScreenController() override;

    QAbstractItemModel *projectListProxyModel() const;
    bool processing() const { return m_processing; }
    bool loadingProjectList() const;
    int currentProjectProxyIndex() const { return m_currentProxyIndex; }
    void setCurrentProjectProxyIndex(int index);
    bool currentProjectOpen() const;
    QString projectsFolder() const;
    bool projectsFolderAvailable() const;
    // The folder of the chosen project, empty when none is chosen.
    QString currentProjectFolder() const { return m_currentFolder; }

    Q_INVOKABLE QString queryCurrentProjectName() const;
    Q_INVOKABLE void createProject(const QString &projectName);
    // The answer Yes to unfinishedDownloadTakesName: the unfinished download goes and the project is
    // created.
    Q_INVOKABLE void removeUnfinishedDownloadAndCreate();
    Q_INVOKABLE void renameProject(const QString &projectName);
    Q_INVOKABLE void openProject();
    Q_INVOKABLE void deleteProject();
    Q_INVOKABLE void changeFilterRole(int role);

signals:
    void processingChanged();
    void loadingProjectListChanged();
    void currentProjectProxyIndexChanged();
    void projectsFolderAvailableChanged();
    void projectOpened();
    void projectErrorOccurred(QString errorMessage);
    // The new project's name is taken by a cloud download that did not finish (a folder the list
    // leaves out): the question whether to remove it.
    void unfinishedDownloadTakesName(QString question);

public slots:
    void updateProjectList();
    void onProjectOpened(uint taskId, QString projectPath, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void onProjectDeleted(uint taskId, QString projectPath, ProjectTypes::ProjectError error);
    void onProjectRenamed(uint taskId, QString oldProjectPath, QString newProjectPath,
                          ProjectTypes::ProjectError error);

private:
    void setProcessing(bool processing);
    void choose(const QString &folderPath);
    // The proxy row of the chosen folder, recomputed after every change of the rows; a chosen
    // project that left the list (or the filter) is no longer chosen.
    void followCurrentFolder();
    const CProjectListEntry *currentEntry() const;
    // A deleted or renamed folder: nothing is chosen any more, and the last project forgets it.
    void onFolderGone(uint taskId, const QString &folderPath, ProjectTypes::ProjectError error);
    // A request replacing one still pending: the one it replaces is answered but not acted on.
    void setPendingTaskId(uint taskId);

    CServiceRegistry m_services;
    QVector<CProjectListEntry> m_projectList;
    CProjectListModel *m_model;
    CProjectFilterProxyModel *m_proxy;
    uint m_pendingTaskId = 0;
    // Opened by a replaced request: closed again when its answer comes, so that it stays free.
    QSet<uint> m_replacedOpenings;
    int m_currentProxyIndex = -1;
    QString m_currentFolder;
    bool m_processing = false;
    // The last project asked to be created, and an unfinished download that takes its name.
    QString m_createdName;
    QString m_createdRoot;
    QString m_blockingFolder;
};
