#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

// Moves the project folders of a former projects root to the current one, asking through the
// project service whenever a project's name or id is already present there.
class CProjectMigrationWorker : public QObject
{
    Q_OBJECT

public:
    struct MigrationTask
    {
        enum Kind {
            KindMove = 0,
            KindNameCollision = 1,
            KindIdCollision = 2,
            KindIdAndNameCollision = 3,
        };
        int taskId = 0;
        int kind = KindMove;
        QString name;
        QString targetName;
        // The folder the scan found the project in; the source of the move or the removal.
        QString sourceFolderName;
    };

    // Why a step failed, as far as the folders tell afterwards.
    enum MigrationFailure {
        MigrationFailureUnknown = 0,
        // The folder (the current projects folder) has less room than the project needs.
        MigrationFailureNoSpace = 1,
        // The folder cannot be written to: no permission, or a read-only drive.
        MigrationFailureNotWritable = 2,
    };
    Q_ENUM(MigrationFailure)

    explicit CProjectMigrationWorker(QObject *parent = nullptr);

    QVector<MigrationTask> tasks() const { return m_tasks; }

signals:
    void nameCollision(int taskId, QString name);
    void idCollision(int taskId, QString oldName, QString newName);
    void migrationRequired();
    void migrationDone();
    // folder: the one the failure names (the project's folder when the reason is unknown).
    void migrationFailed(int reason, QString folder);
    void migrationProgress(int percent);

public:
    Q_INVOKABLE void init(const QString &rootProjectPath, const QString &updatedRootProjectPath);
    // Emits migrationRequired() when the former root holds a project that can be moved.
    Q_INVOKABLE void checkRequired();
    Q_INVOKABLE void start();
    Q_INVOKABLE void overwrite(int taskId);
    Q_INVOKABLE void rename(int taskId, const QString &newName);
    Q_INVOKABLE void remove(int taskId);

private:
    Q_INVOKABLE void nextStep();
    void postNextStep();
    int indexOfTask(int taskId) const;
    void moveTask(int taskId, const QString &folderName);
    // The folder name under the current root for a name, or empty when the name cannot be one.
    static QString targetFolderName(const QString &name);
    // Reports a failed step with what the folders tell about it: writing (making, filling or
    // removing) changedFolder failed, with source the project folder being moved, if any.
    void reportFailure(const QString &changedFolder, const QString &source);

public:
    // Puts a file's bytes, or a folder's list of entries, on the disk; false when the disk did not
    // take them. moveFolder's steps go through it in the order the move needs them.
    using SyncStep = std::function<bool(const QString &path)>;
    static bool syncToDisk(const QString &path);

    // Moves a folder to a path that does not exist yet. Across file systems the folder is copied
    // beside the destination first and put in place only when complete, and the source goes only
    // once the copy, its folders and its new name are on the disk: a failure at any point leaves
    // the source as it was.
    static bool moveFolder(const QString &source, const QString &destination, const SyncStep &sync = syncToDisk);
    // mkpath whose new folders are on the disk when it returns true.
    static bool makePathDurably(const QString &path, const SyncStep &sync = syncToDisk);
    // Why writing into folder (or its nearest existing parent) failed for a project of that size.
    static MigrationFailure diagnoseFailure(const QString &folder, qint64 neededBytes);
    // Bytes of the files below folder.
    static qint64 folderSize(const QString &folder);

    QString m_rootProjectPath;
    QString m_updatedRootProjectPath;
    QVector<MigrationTask> m_tasks;
    unsigned int m_total = 0;
    int m_lastTaskId = 0;
};
