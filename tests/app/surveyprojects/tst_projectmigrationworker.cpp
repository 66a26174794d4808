/*
 * Drives the migration worker as it moves project folders from a former root to the current one,
 * with real folders in a temporary directory. Most tests write project files, call start(), wait
 * for a signal and answer collisions with rename(), overwrite() or remove(), using the task id the
 * signal carried. The later tests call moveFolder() and makePathDurably() directly and pass their
 * own sync function, to record the order of the disk syncs or to make one fail. Moves between file
 * systems need a second one and are skipped where there is none.
 */
#include "projectmigrationworker.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QStorageInfo>
#include <QtTest>

#include <memory>

namespace {

// Builds the smallest project file the tests need. The name goes in without escaping, so it must
// not contain XML special characters. Both values are passed to one arg() call, which keeps a
// percent sign in one of them from being taken as a place marker.
QByteArray projectFile(const QString &name, const QString &id)
{
    return QStringLiteral("<project version=\"1\"><project-id>%1</project-id><name>%2</name>"
                          "<date>2024-01-01T00:00:00Z</date><locale>en_US</locale></project>")
        .arg(id, name)
        .toUtf8();
}

// The ids decide the kind of collision: the same id under two names is one project, while two ids
// under the same name are different projects competing for a folder.
const QString IdA = QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001");
const QString IdB = QStringLiteral("bbbbbbbb-0000-0000-0000-000000000002");
const QString IdC = QStringLiteral("cccccccc-0000-0000-0000-000000000003");

} // namespace

// The migration worker driven directly: each queued next step runs when the event loop spins.
class TestProjectMigrationWorker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nothingToMigrate();
    void twoNewProjectsMoveWithProgress();
    void nameCollisionRename();
    void idCollisionOverwrite();
    void removeDeletesOnlyTheFormerFolder();
    void unsafeNamesNeverLeaveTheRoot();
    void taskIdsKeepCounting();
    void requiredOnlyWithProjects();
    void restartPlansAfresh();
    void moveAcrossFileSystems();
    void failedCopyLeavesTheSource();
    void copyIsOnDiskBeforeTheSourceGoes();
    void failedSyncKeepsTheSource_data();
    void failedSyncKeepsTheSource();
    void newProjectsFolderIsOnDisk();

private:
    void addProject(const QString &root, const QString &folder, const QString &name, const QString &id);
    QStringList folders(const QString &root) const;

    // Created in init() and deleted in cleanup(), which Qt Test also calls after a failed or
    // skipped test.
    QTemporaryDir *m_dir = nullptr;
    // Both roots end with a slash, because the tests append folder names to them directly.
    QString m_former;
    QString m_current;
    CProjectMigrationWorker *m_worker = nullptr;
};

void TestProjectMigrationWorker::init()
{
    m_dir = new QTemporaryDir;
    m_former = m_dir->path() + QStringLiteral("/former/");
    m_current = m_dir->path() + QStringLiteral("/current/");
    QVERIFY(QDir().mkpath(m_former));
    QVERIFY(QDir().mkpath(m_current));
    m_worker = new CProjectMigrationWorker;
    // Tests that move to another file system call init() again with a different current root
    // before they start the worker.
    m_worker->init(m_former, m_current);
}

void TestProjectMigrationWorker::cleanup()
{
    // The worker goes first, while the folders it works on still exist.
    delete m_worker;
    delete m_dir;
}

void TestProjectMigrationWorker::addProject(const QString &root, const QString &folder, const QString &name,
                                            const QString &id)
{
    // The project's folder is not made beforehand; writeFile() is relied on to create it.
    QVERIFY(GvTest::writeFile(root + folder + QStringLiteral("/project.xml"), projectFile(name, id)));
}

QStringList TestProjectMigrationWorker::folders(const QString &root) const
{
    // Sorted by name so that the result can be compared with a fixed list. Hidden folders are left
    // out, so the tests that look for remains of a staging folder make their own listing with
    // QDir::Hidden.
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

void TestProjectMigrationWorker::nothingToMigrate()
{
    // A folder without a project.xml is not a project and must not become a task.
    QVERIFY(QDir().mkpath(m_former + QStringLiteral("not-a-project")));
    QSignalSpy done(m_worker, &CProjectMigrationWorker::migrationDone);
    QSignalSpy progress(m_worker, &CProjectMigrationWorker::migrationProgress);
    m_worker->start();
    // With no tasks the signal comes from within start(), so it is counted directly; waiting for
    // it here would time out.
    QCOMPARE(done.count(), 1);
    QCOMPARE(progress.count(), 0);
}

void TestProjectMigrationWorker::twoNewProjectsMoveWithProgress()
{
    addProject(m_former, QStringLiteral("One"), QStringLiteral("One"), IdA);
    // The folder name differs from the project name: the scanned folder is moved.
    addProject(m_former, QStringLiteral("two-folder"), QStringLiteral("Two"), IdB);
    QSignalSpy done(m_worker, &CProjectMigrationWorker::migrationDone);
    QSignalSpy progress(m_worker, &CProjectMigrationWorker::migrationProgress);
    m_worker->start();
    QVERIFY(done.wait(5000));
    // One report at the start and one after each project: 0 of 2, 1 of 2 and 2 of 2 give 0, 50 and
    // 100.
    QCOMPARE(progress.count(), 3);
    QCOMPARE(progress.at(0).at(0).toInt(), 0);
    QCOMPARE(progress.at(1).at(0).toInt(), 50);
    QCOMPARE(progress.at(2).at(0).toInt(), 100);
    // The destination is named after the project, so two-folder arrives as Two.
    QCOMPARE(folders(m_current), (QStringList{"One", "Two"}));
    QVERIFY(folders(m_former).isEmpty());
}

void TestProjectMigrationWorker::nameCollisionRename()
{
    addProject(m_former, QStringLiteral("Alpha"), QStringLiteral("Alpha"), IdA);
    addProject(m_current, QStringLiteral("Alpha"), QStringLiteral("Alpha"), IdB);
    // This third project makes the first rename below collide as well.
    addProject(m_current, QStringLiteral("Taken"), QStringLiteral("Taken"), IdC);
    QSignalSpy names(m_worker, &CProjectMigrationWorker::nameCollision);
    QSignalSpy done(m_worker, &CProjectMigrationWorker::migrationDone);
    m_worker->start();
    QVERIFY(names.wait(5000));
    const int taskId = names.at(0).at(0).toInt();
    QCOMPARE(names.at(0).at(1).toString(), QStringLiteral("Alpha"));
    // A name that is already in use is not an error: the worker asks again under the same task id,
    // and the task stays open until a free name is given.
    m_worker->rename(taskId, QStringLiteral("Taken"));
    QVERIFY(names.wait(5000));
    QCOMPARE(names.at(1).at(0).toInt(), taskId);
    m_worker->rename(taskId, QStringLiteral("Alpha 2"));
    QVERIFY(done.wait(5000));
    // The project that already was in Alpha keeps its folder, and the migrated one sits beside it.
    QCOMPARE(folders(m_current), (QStringList{"Alpha", "Alpha 2", "Taken"}));
}

void TestProjectMigrationWorker::idCollisionOverwrite()
{
    addProject(m_former, QStringLiteral("New name"), QStringLiteral("New name"), IdA);
    addProject(m_current, QStringLiteral("Old name"), QStringLiteral("Old name"), IdA);
    QSignalSpy ids(m_worker, &CProjectMigrationWorker::idCollision);
    QSignalSpy done(m_worker, &CProjectMigrationWorker::migrationDone);
    m_worker->start();
    QVERIFY(ids.wait(5000));
    // The signal carries the task id, then the name in the former root, then the name in the
    // current root.
    QCOMPARE(ids.at(0).at(1).toString(), QStringLiteral("New name"));
    QCOMPARE(ids.at(0).at(2).toString(), QStringLiteral("Old name"));
    m_worker->overwrite(ids.at(0).at(0).toInt());
    QVERIFY(done.wait(5000));
    // Overwriting replaces the contents but keeps the folder name, so the project called New name
    // now lives in the folder Old name.
    QCOMPARE(folders(m_current), QStringList{"Old name"});
    QFile file(m_current + QStringLiteral("Old name/project.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("New name"));
}

void TestProjectMigrationWorker::removeDeletesOnlyTheFormerFolder()
{
    addProject(m_former, QStringLiteral("Alpha"), QStringLiteral("Alpha"), IdA);
    addProject(m_current, QStringLiteral("Alpha"), QStringLiteral("Alpha"), IdB);
    QSignalSpy names(m_worker, &CProjectMigrationWorker::nameCollision);
    QSignalSpy done(m_worker, &CProjectMigrationWorker::migrationDone);
    m_worker->start();
    QVERIFY(names.wait(5000));
    // Answering with remove() gives up the former copy; the project of the same name in the
    // current root must stay.
    m_worker->remove(names.at(0).at(0).toInt());
    QVERIFY(done.wait(5000));
    QVERIFY(folders(m_former).isEmpty());
    QCOMPARE(folders(m_current), QStringList{"Alpha"});
}

void TestProjectMigrationWorker::unsafeNamesNeverLeaveTheRoot()
{
    // A project file may name its project "..": it is never used as a path as it stands.
    addProject(m_former, QStringLiteral("dots"), QStringLiteral(".."), IdA);
    // This file lies in the parent of both roots, which is where the name .. leads from the
    // current root. If that name were used as a path, overwriting would hit this folder and the
    // file would be gone.
    QVERIFY(GvTest::writeFile(m_dir->path() + QStringLiteral("/keep"), "x"));
    QSignalSpy names(m_worker, &CProjectMigrationWorker::nameCollision);
    QSignalSpy done(m_worker, &CProjectMigrationWorker::migrationDone);
    m_worker->start();
    QVERIFY(names.wait(5000));
    const int taskId = names.at(0).at(0).toInt();
    m_worker->overwrite(taskId);
    // The worker acts in queued steps, so the event loop gets time to run whatever overwrite() may
    // have started. The task must still accept a rename afterwards.
    QTest::qWait(50);
    // Taken as a path from the current root, this would end in a folder b beside it. The slashes
    // become underscores and the dots stay, which gives the single folder name a_.._.._b.
    m_worker->rename(taskId, QStringLiteral("a/../../b"));
    QVERIFY(done.wait(5000));
    QVERIFY(QFile::exists(m_dir->path() + QStringLiteral("/keep")));
    QCOMPARE(folders(m_current), QStringList{"a_.._.._b"});
}

void TestProjectMigrationWorker::taskIdsKeepCounting()
{
    addProject(m_former, QStringLiteral("A"), QStringLiteral("A"), IdA);
    addProject(m_current, QStringLiteral("A"), QStringLiteral("A"), IdB);
    QSignalSpy names(m_worker, &CProjectMigrationWorker::nameCollision);
    m_worker->start();
    QVERIFY(names.wait(5000));
    QCOMPARE(names.at(0).at(0).toInt(), 1);
    CProjectMigrationWorker second;
    second.init(m_former, m_current);
    // The collision of the first run is still unanswered. The new run plans the same project again
    // but numbers it 2, so an answer meant for task 1 cannot be taken for this one.
    m_worker->start();
    QVERIFY(names.wait(5000));
    QCOMPARE(m_worker->tasks().last().taskId, 2);
}


void TestProjectMigrationWorker::requiredOnlyWithProjects()
{
    QSignalSpy required(m_worker, &CProjectMigrationWorker::migrationRequired);
    QVERIFY(QDir().mkpath(m_former + QStringLiteral("not-a-project")));
    m_worker->checkRequired();
    // The signal comes directly from checkRequired(), so no event loop is needed before counting.
    QCOMPARE(required.count(), 0);
    addProject(m_former, QStringLiteral("One"), QStringLiteral("One"), IdA);
    m_worker->checkRequired();
    QCOMPARE(required.count(), 1);
}

// A run that failed leaves its tasks; the next start plans from what the folders hold, once.
void TestProjectMigrationWorker::restartPlansAfresh()
{
    addProject(m_former, QStringLiteral("One"), QStringLiteral("One"), IdA);
    addProject(m_current, QStringLiteral("One"), QStringLiteral("One"), IdB);
    QSignalSpy names(m_worker, &CProjectMigrationWorker::nameCollision);
    m_worker->start();
    QVERIFY(names.wait(5000));
    // Started again while task 1 still waits for an answer. Appending to the old plan would leave
    // two tasks for the one project.
    m_worker->start();
    QVERIFY(names.wait(5000));
    QCOMPARE(m_worker->tasks().size(), 1);
}

namespace {

// A folder on another file system than the test's, or empty when there is none.
QString otherFileSystemFolder(const QString &than)
{
    // On Linux this is normally a file system in memory. Where it is missing or not writable, the
    // empty result makes the caller skip.
    const QString shm = QStringLiteral("/dev/shm");
    if (!QFileInfo(shm).isDir() || !QFileInfo(shm).isWritable())
        return QString();
    // If the temporary directory is on the same device, a move would be a plain rename and the
    // copying would go untested.
    if (QStorageInfo(shm).device() == QStorageInfo(than).device())
        return QString();
    return shm;
}

} // namespace

// Roots on two file systems: the folder is copied whole, then the former one goes.
void TestProjectMigrationWorker::moveAcrossFileSystems()
{
    const QString base = otherFileSystemFolder(m_dir->path());
    if (base.isEmpty())
        QSKIP("No second file system to move to");
    QTemporaryDir target(base + QStringLiteral("/gv-migration-XXXXXX"));
    QVERIFY(target.isValid());
    const QString current = target.path() + QLatin1Char('/');
    // The worker still has the current root from init(), so it is pointed to the other file system
    // before it starts.
    m_worker->init(m_former, current);
    addProject(m_former, QStringLiteral("One"), QStringLiteral("One"), IdA);
    QVERIFY(GvTest::writeFile(m_former + QStringLiteral("One/Photos/a.jpg"), QByteArray(5000, 'p')));
    // A hidden file is missed by a listing without QDir::Hidden, and it would then be lost
    // together with the source.
    QVERIFY(GvTest::writeFile(m_former + QStringLiteral("One/.hidden"), "h"));
    QSignalSpy done(m_worker, &CProjectMigrationWorker::migrationDone);
    m_worker->start();
    QVERIFY(done.wait(5000));
    QCOMPARE(QFileInfo(current + QStringLiteral("One/Photos/a.jpg")).size(), 5000);
    QVERIFY(QFile::exists(current + QStringLiteral("One/project.xml")));
    QVERIFY(QFile::exists(current + QStringLiteral("One/.hidden")));
    QVERIFY(!QFileInfo::exists(m_former + QStringLiteral("One")));
    // Hidden entries are listed too, so a staging folder left behind would show up.
    QCOMPARE(QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"One"});
}

// A copy that breaks off midway (the disk fills up) leaves the former folder as it was and no part
// of the copy behind; the projects moved before it stay moved.
void TestProjectMigrationWorker::failedCopyLeavesTheSource()
{
    const QString base = otherFileSystemFolder(m_dir->path());
    if (base.isEmpty())
        QSKIP("No second file system to move to");
    QTemporaryDir target(base + QStringLiteral("/gv-migration-XXXXXX"));
    QVERIFY(target.isValid());
    const QString current = target.path() + QLatin1Char('/');
    m_worker->init(m_former, current);
    // The test relies on A-small being moved before B-large, because it has to be in place already
    // when the failure ends the run.
    addProject(m_former, QStringLiteral("A-small"), QStringLiteral("A-small"), IdA);
    addProject(m_former, QStringLiteral("B-large"), QStringLiteral("B-large"), IdB);
    // At 256 KiB the video is four times the limit set below, so its copy breaks off partway,
    // while the small project files fit.
    const QByteArray large(256 * 1024, 'v');
    QVERIFY(GvTest::writeFile(m_former + QStringLiteral("B-large/Videos/v.mp4"), large));
    QSignalSpy failed(m_worker, &CProjectMigrationWorker::migrationFailed);
    {
        // The limit applies after the source files are written and is lifted at the end of the
        // block. The wait has to be inside, because the copying happens while the event loop runs.
        GvTest::FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.isActive());
        m_worker->start();
        QVERIFY(failed.wait(5000));
    }
    QVERIFY(QFile::exists(current + QStringLiteral("A-small/project.xml")));
    // A-small alone, hidden entries included, shows that the partial copy of B-large was cleared
    // away.
    QCOMPARE(QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"A-small"});
    QFile video(m_former + QStringLiteral("B-large/Videos/v.mp4"));
    QVERIFY(video.open(QIODevice::ReadOnly));
    QCOMPARE(video.readAll(), large);
    QVERIFY(QFile::exists(m_former + QStringLiteral("B-large/project.xml")));
}

namespace {

// One step of a move as the sync seam saw it: what was synced, and whether the source and the
// destination were there at that moment.
struct SyncRecord
{
    QString path;
    bool sourceThere;
    bool destinationThere;
};

// The files and folders below a folder, as paths relative to it.
QStringList treeBelow(const QString &folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator returns entries in no fixed order, so they are sorted before two trees are
    // compared.
    paths.sort();
    return paths;
}

} // namespace

// Across file systems every copied file, every copied folder and at last the new name in the
// projects folder are on the disk while the source is still there; the source goes only after.
void TestProjectMigrationWorker::copyIsOnDiskBeforeTheSourceGoes()
{
    const QString base = otherFileSystemFolder(m_dir->path());
    if (base.isEmpty())
        QSKIP("No second file system to move to");
    QTemporaryDir target(base + QStringLiteral("/gv-migration-XXXXXX"));
    QVERIFY(target.isValid());
    const QString source = m_former + QStringLiteral("One");
    const QString destination = target.path() + QStringLiteral("/One");
    addProject(m_former, QStringLiteral("One"), QStringLiteral("One"), IdA);
    QVERIFY(GvTest::writeFile(source + QStringLiteral("/Photos/a.jpg"), QByteArray(5000, 'p')));
    QVERIFY(GvTest::writeFile(source + QStringLiteral("/Videos/deep/v.mp4"), QByteArray(7000, 'v')));
    // A copy that only follows files would lose this folder.
    QVERIFY(QDir().mkpath(source + QStringLiteral("/Empty")));
    const QStringList tree = treeBelow(source);

    QVector<SyncRecord> steps;
    // The state is recorded before the real sync runs, so each record shows what was on the disk
    // when the sync was asked for. The source is judged by its project.xml, so a source folder
    // that is already being emptied counts as gone.
    QVERIFY(CProjectMigrationWorker::moveFolder(source, destination, [&](const QString &path) {
        steps.append({QDir::cleanPath(path), QFileInfo::exists(source + QStringLiteral("/project.xml")),
                      QFileInfo::exists(destination)});
        return CProjectMigrationWorker::syncToDisk(path);
    }));
    QVERIFY(!QFileInfo::exists(source));
    QCOMPARE(treeBelow(destination), tree);

    QVERIFY(!steps.isEmpty());
    for (const SyncRecord &step : steps)
        QVERIFY2(step.sourceThere, qPrintable(step.path));
    // Last: the projects folder, once the copy has its final name.
    QCOMPARE(steps.last().path, QDir::cleanPath(target.path()));
    QVERIFY(steps.last().destinationThere);
    // Before: each file and folder of the copy (under its staging name), a folder after its entries.
    const QString staging = target.path() + QStringLiteral("/.gv-moving-One");
    QStringList synced;
    // The last step is the projects folder, checked above, and is left out here. The source holds
    // seven entries, so with the staging folder itself eight steps remain of nine.
    for (int i = 0; i + 1 < steps.size(); ++i) {
        // The copy gets its final name only after all of it is synced. A stop before that leaves a
        // staging folder, never a half-filled One.
        QVERIFY2(!steps.at(i).destinationThere, qPrintable(steps.at(i).path));
        const QString path = steps.at(i).path;
        // The staging folder becomes a dot because QFileInfo::path() gives a dot as the parent of
        // a top-level entry, and the order check below looks parents up by that name.
        synced.append(path == staging ? QStringLiteral(".") : QDir(staging).relativeFilePath(path));
    }
    QStringList expected = tree;
    expected.append(QStringLiteral("."));
    QStringList sortedSynced = synced;
    sortedSynced.sort();
    expected.sort();
    QCOMPARE(sortedSynced, expected);
    for (const QString &entry : tree) {
        const QString folder = QFileInfo(entry).path();
        // For Videos/deep/v.mp4 the parent is Videos/deep, and for Videos it is the dot. Both
        // positions are found, since the comparison above proved that every entry was synced.
        QVERIFY2(synced.indexOf(entry) < synced.indexOf(folder), qPrintable(entry));
    }
}

void TestProjectMigrationWorker::failedSyncKeepsTheSource_data()
{
    QTest::addColumn<bool>("otherFileSystem");
    // The path is relative to the target root, and an empty one means the root itself.
    QTest::addColumn<QString>("failing");
    QTest::newRow("a copied file") << true << "/.gv-moving-One/Photos/a.jpg";
    QTest::newRow("a copied folder") << true << "/.gv-moving-One/Photos";
    QTest::newRow("the copy's own folder") << true << "/.gv-moving-One";
    // The root is synced after the copy has its final name, so here the finished folder has to be
    // removed again.
    QTest::newRow("the copy's final name") << true << "";
    // On one file system the folder is renamed without a copy, so undoing the move means renaming
    // it back.
    QTest::newRow("a rename on one file system") << false << "";
}

// A sync the disk refuses ends the move with the source as it was and nothing left of the copy.
void TestProjectMigrationWorker::failedSyncKeepsTheSource()
{
    QFETCH(bool, otherFileSystem);
    QFETCH(QString, failing);
    // Declared outside the block because its destructor deletes the folder, which is needed until
    // the last check.
    std::unique_ptr<QTemporaryDir> target;
    QString root = m_current;
    if (otherFileSystem) {
        const QString base = otherFileSystemFolder(m_dir->path());
        if (base.isEmpty())
            QSKIP("No second file system to move to");
        target = std::make_unique<QTemporaryDir>(base + QStringLiteral("/gv-migration-XXXXXX"));
        QVERIFY(target->isValid());
        root = target->path() + QLatin1Char('/');
    }
    // The root ends with a slash and most failing paths begin with one. cleanPath() reduces this
    // to one form, so it can be compared with the path the worker passes.
    const QString failingPath = QDir::cleanPath(root + failing);
    const QString source = m_former + QStringLiteral("One");
    addProject(m_former, QStringLiteral("One"), QStringLiteral("One"), IdA);
    const QByteArray photo(5000, 'p');
    QVERIFY(GvTest::writeFile(source + QStringLiteral("/Photos/a.jpg"), photo));
    const QStringList tree = treeBelow(source);

    int failures = 0;
    QVERIFY(!CProjectMigrationWorker::moveFolder(source, root + QStringLiteral("One"), [&](const QString &path) {
        // All other paths are really synced, so the move runs normally up to the chosen step.
        if (QDir::cleanPath(path) != failingPath)
            return CProjectMigrationWorker::syncToDisk(path);
        ++failures;
        return false;
    }));
    // Exactly one refusal: the move reached the chosen path, stopped there and did not try it
    // again while undoing.
    QCOMPARE(failures, 1);
    QCOMPARE(treeBelow(source), tree);
    QFile file(source + QStringLiteral("/Photos/a.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), photo);
    // Neither the final folder nor a hidden staging folder may remain in the target root.
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A projects folder made for the move is in its parent's entries, from the top down.
void TestProjectMigrationWorker::newProjectsFolderIsOnDisk()
{
    const QString base = QDir::cleanPath(m_dir->path());
    QStringList synced;
    QVERIFY(CProjectMigrationWorker::makePathDurably(base + QStringLiteral("/a/b/c/"), [&](const QString &path) {
        synced.append(QDir::cleanPath(path));
        return true;
    }));
    QVERIFY(QFileInfo(base + QStringLiteral("/a/b/c")).isDir());
    // Each new folder is an entry in its parent, so it is the parent that gets synced: base for a,
    // a for b and b for c. The folder c has no new entries and is not in the list.
    QCOMPARE(synced, (QStringList{base, base + QStringLiteral("/a"), base + QStringLiteral("/a/b")}));
    // On the second call the whole path exists, so nothing is created and nothing needs a sync.
    synced.clear();
    QVERIFY(CProjectMigrationWorker::makePathDurably(base + QStringLiteral("/a/b/c/"), [&](const QString &path) {
        synced.append(path);
        return true;
    }));
    QCOMPARE(synced, QStringList());
    // A refused sync has to reach the caller as a failure, even though the folder itself could be
    // created.
    QVERIFY(!CProjectMigrationWorker::makePathDurably(base + QStringLiteral("/d"), [](const QString &) {
        return false;
    }));
}

// This main provides a QCoreApplication without a display, and with it the event loop that the
// worker's queued steps and the signal spies' wait() depend on.
QTEST_GUILESS_MAIN(TestProjectMigrationWorker)
#include "tst_projectmigrationworker.moc"
