#pragma once

#include "changesets.h"
#include "listedmediapaths.h"
#include "projectxml.h"
#include "surveyproject.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVector>

#include <functional>
#include <memory>

// Relative media path ("Photos/IMG_0004_1.JPG") -> the camera file it was downloaded from.
using CameraOrigins = QHash<QString, CCameraOrigin>;

// One row of the project list.
class CProjectListEntry
{
public:
    CProjectListEntry() = default;
    CProjectListEntry(const QUuid &projectId, const QString &name, const QString &folderPath, const QDateTime &date,
                      qint64 size);

    bool isValid() const { return !m_name.isEmpty() && !m_folderPath.isEmpty(); }

    QUuid projectId() const { return m_projectId; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString folderPath() const { return m_folderPath; }
    void setFolderPath(const QString &path) { m_folderPath = path; }
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date) { m_date = date; }
    qint64 size() const { return m_size; }
    void setSize(qint64 size) { m_size = size; }

private:
    QUuid m_projectId;
    QString m_name;
    QString m_folderPath;
    QDateTime m_date;
    qint64 m_size = -1;
};

// The projects the worker has open, by record address. An entry also remembers the record itself
// weakly, so that a record freed without being closed never matches a new one at the same address.
class COpenProjectRegistry
{
public:
    struct Entry
    {
        QString folderPath;
        bool sizeChanged = false;
        // Opened from a file of a newer version: writing it would drop what this version cannot read.
        bool readOnly = false;
        // What the saves of this project keep between them.
        std::shared_ptr<CProjectFileState> fileState;
        // The media paths it lists, for naming a new medium.
        std::shared_ptr<CListedMediaPaths> listedMedia;
    };

    void add(const SurveyProjectPtr &project, const QString &folderPath, bool readOnly = false);
    QString folderPath(const SurveyProjectPtr &project) const;
    Entry lookup(const SurveyProjectPtr &project) const;
    void markSizeChanged(const SurveyProjectPtr &project);
    bool containsFolder(const QString &folderPath) const;
    // The open record of a folder, or none.
    SurveyProjectPtr projectOfFolder(const QString &folderPath) const;
    void remove(const SurveyProjectPtr &project);

private:
    struct Record
    {
        std::weak_ptr<CSurveyProject> project;
        Entry entry;
    };
    const Record *find(const SurveyProjectPtr &project) const;

    QHash<const CSurveyProject *, Record> m_records;
};

// Does every file operation of the local project store, on the project worker thread, one request
// at a time. Each request with a task id is answered by exactly one result signal.
class CProjectServiceWorker : public QObject
{
    Q_OBJECT

public:
    explicit CProjectServiceWorker(QObject *parent = nullptr);
    ~CProjectServiceWorker() override;

    // A copy of the list; the one operation that may be called from another thread.
    QVector<CProjectListEntry> projectList() const;

    // True for a project name that can never make a project folder of its own: empty, or made
    // only of dots and blanks ("." and ".." would name the root or its parent).
    static bool isUnusableProjectName(const QString &name);
    // A folder name of a project that the folder listings see: leading dots, which would hide the
    // folder, become "_".
    static QString visibleFolderName(const QString &folderName);

signals:
    void projectListReadyChanged(bool ready);
    void projectListChanged();
    void projectCreated(uint taskId, QString projectPath, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void projectLoaded(uint taskId, QString projectPath, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    // Comes just before projectLoaded of the same task when project.xml could not be read and its
    // backup was: the latest changes may be missing.
    void projectLoadedFromBackup(uint taskId, QString projectPath, QString projectName);
    void projectSaved(uint taskId, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void projectClosed(uint taskId, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void projectDeleted(uint taskId, QString projectPath, ProjectTypes::ProjectError error);
    void projectRenamed(uint taskId, QString oldProjectPath, QString newProjectPath, ProjectTypes::ProjectError error);
    void changeSetApplied(uint taskId, AbstractChangeSetPtr changeSet, ProjectTypes::ProjectError error);
    void surveyPhotoCreated(uint taskId, QString fileName, SurveyPhotoPtr surveyPhoto, ProjectTypes::ProjectError error);
    void surveyVideoCreated(uint taskId, QString fileName, SurveyVideoPtr surveyVideo, ProjectTypes::ProjectError error);
    void cameraOriginsRecorded(uint taskId, QString projectPath, ProjectTypes::ProjectError error);
    void manholeListLoaded(uint taskId, ManholeListPtr manholeList, ProjectTypes::ProjectError error);
    // Whether the projects root is there; sent by every init and on every change after.
    void projectRootAvailableChanged(bool available);

public slots:
    void onRootProjectDirectoryChanged(const QString &rootPath);

public:
    Q_INVOKABLE void init(const QString &rootProjectPath);
    // Looks at once whether the projects root went away or came back, and lists it anew if so.
    Q_INVOKABLE void checkRoot();
    Q_INVOKABLE void updateProjectSizeOnClose(const SurveyProjectPtr &project);
    Q_INVOKABLE void createProject(uint taskId, const QString &name, const QString &localeCode,
                                   ProjectTypes::DistanceUnit distanceUnit, const QString &rootPath);
    Q_INVOKABLE void createPlaceholderProject(uint taskId, const QString &name, const QString &rootPath);
    Q_INVOKABLE void loadProject(uint taskId, const QString &projectPath);
    Q_INVOKABLE void saveProject(uint taskId, const SurveyProjectPtr &project);
    Q_INVOKABLE void closeProject(uint taskId, const SurveyProjectPtr &project);
    Q_INVOKABLE void deleteProject(uint taskId, const QString &projectPath);
    Q_INVOKABLE void addProjectAtPathToTheProjectList(const QString &projectPath);
    Q_INVOKABLE void renameProject(uint taskId, const QString &projectPath, const QString &newName);
    Q_INVOKABLE void applyChangeSet(uint taskId, const AbstractChangeSetPtr &changeSet);
    Q_INVOKABLE void createSurveyPhoto(uint taskId, const SurveyProjectPtr &project, const SurveyPtr &survey,
                                       const QString &fileName, const QString &comment, double longitude,
                                       double latitude, double altitude);
    Q_INVOKABLE void createSurveyVideo(uint taskId, const SurveyProjectPtr &project, const SurveyPtr &survey,
                                       const QString &fileName, const QString &comment);
    Q_INVOKABLE void loadManholeList(uint taskId, const SurveyProjectPtr &project);
    // Keeps, on the records of the project in projectPath, the camera files their media were
    // downloaded from (relative media path -> origin), and writes the project file: through the
    // project open for that folder, or, when none is open (it was closed while the download ran),
    // in the project file itself.
    Q_INVOKABLE void recordCameraOrigins(uint taskId, const QString &projectPath, const CameraOrigins &origins);
    // Runs on this thread each time the projects root is found there (at init, and when it is back),
    // before anything learns of it: what must be mended in its folders before a project is opened,
    // uploaded or moved.
    void setRootFoundHandler(const std::function<void()> &handler);

    // The path a new medium is listed by: its own, or, when the project lists that already, the
    // first numbered name ("Photos/IMG_0004_1.JPG") that is neither listed nor a file in the
    // folder; empty when none is free.
    static QString freeMediaPath(const CListedMediaPaths &listed, const QString &folderPath, const QString &path);

    // Reads a project file, falling back to project.xml_bak when project.xml is missing or damaged.
    static SurveyProjectPtr readProjectFile(const QString &folderPath, bool headerOnly,
                                            ProjectTypes::ProjectError *error, bool *fromBackup = nullptr);

private:
    struct PreparedFolder
    {
        ProjectTypes::ProjectError error;
        QString folderPath;
    };

    CProjectListEntry readProjectListEntry(const QString &folderPath) const;
    void setProjectList(const QVector<CProjectListEntry> &list);
    void addProjectListEntry(const QString &folderPath);
    void removeProjectListEntry(const QString &folderPath);
    void updateProjectListEntrySize(const QString &folderPath);
    bool isProjectNameTaken(const QString &name, const QString &ignoredName) const;
    PreparedFolder prepareProjectFolder(const QString &name, const QString &rootPath);
    bool isProjectFolderOfRoot(const QString &projectPath) const;
    // None while the project folder is there; else why nothing may be written into it.
    ProjectTypes::ProjectError missingFolderError(const QString &folderPath);
    // Why a photo or video at path cannot be filed into survey of the entry's project; none when it can.
    ProjectTypes::ProjectError mediaFilingError(const COpenProjectRegistry::Entry &entry, const SurveyPtr &survey,
                                                const QString &path);
    void deleteMediaFiles(const QString &folderPath, const QStringList &relativePaths,
                          const CListedMediaPaths &listed) const;
    // The media paths the open project lists, gathered once and kept in step from then on.
    static CListedMediaPaths &listedMedia(const COpenProjectRegistry::Entry &entry, const SurveyProjectPtr &project);
    static QStringList listSubfolders(const QString &rootPath);

    QVector<CProjectListEntry> m_projectList;
    QSet<QString> m_knownFolderNames;
    void setRootAvailable(bool available);

    QFileSystemWatcher m_watcher;
    bool m_rootAvailable = true;
    mutable QMutex m_listMutex;
    COpenProjectRegistry *m_registry;
    QString m_rootPath;
    std::function<void()> m_rootFoundHandler;
};
