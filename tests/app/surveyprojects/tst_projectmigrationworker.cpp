#include "projectmigrationworker.h"
#include "testsupport.h"

#include <QStorageInfo>
#include <QtTest>

namespace {

QByteArray projectFile(const QString &name, const QString &id)
{
    return QStringLiteral("<project version=\"1\"><project-id>%1</project-id><name>%2</name>"
                          "<date>2024-01-01T00:00:00Z</date><locale>en_US</locale></project>")
        .arg(id, name)
        .toUtf8();
}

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

private:
    void addProject(const QString &root, const QString &folder, const QString &name, const QString &id);
    QStringList folders(const QString &root) const;

    QTemporaryDir *m_dir = nullptr;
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
    m_worker->init(m_former, m_current);
}

void TestProjectMigrationWorker::cleanup()
{
    delete m_worker;
    delete m_dir;
}

void TestProjectMigrationWorker::addProject(const QString &root, const QString &folder, const QString &name,
                                            const QString &id)
{
    QVERIFY(GvTest::writeFile(root + folder + QStringLiteral("/project.xml"), projectFile(name, id)));
}

QStringList TestProjectMigrationWorker::folders(const QString &root) const
{
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

void TestProjectMigrationWorker::nothingToMigrate()
{
    QVERIFY(QDir().mkpath(m_former + QStringLiteral("not-a-project")));
    QSignalSpy done(m_worker, &CProjectMigrationWorker::migrationDone);
    QSignalSpy progress(m_worker, &CProjectMigrationWorker::migrationProgress);
    m_worker->start();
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
    QCOMPARE(progress.count(), 3);
    QCOMPARE(progress.at(0).at(0).toInt(), 0);
    QCOMPARE(progress.at(1).at(0).toInt(), 50);
    QCOMPARE(progress.at(2).at(0).toInt(), 100);
    QCOMPARE(folders(m_current), (QStringList{"One", "Two"}));
    QVERIFY(folders(m_former).isEmpty());
}

void TestProjectMigrationWorker::nameCollisionRename()
{
    addProject(m_former, QStringLiteral("Alpha"), QStringLiteral("Alpha"), IdA);
    addProject(m_current, QStringLiteral("Alpha"), QStringLiteral("Alpha"), IdB);
    addProject(m_current, QStringLiteral("Taken"), QStringLiteral("Taken"), IdC);
    QSignalSpy names(m_worker, &CProjectMigrationWorker::nameCollision);
    QSignalSpy done(m_worker, &CProjectMigrationWorker::migrationDone);
    m_worker->start();
    QVERIFY(names.wait(5000));
    const int taskId = names.at(0).at(0).toInt();
    QCOMPARE(names.at(0).at(1).toString(), QStringLiteral("Alpha"));
    m_worker->rename(taskId, QStringLiteral("Taken"));
    QVERIFY(names.wait(5000));
    QCOMPARE(names.at(1).at(0).toInt(), taskId);
    m_worker->rename(taskId, QStringLiteral("Alpha 2"));
    QVERIFY(done.wait(5000));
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
    QCOMPARE(ids.at(0).at(1).toString(), QStringLiteral("New name"));
    QCOMPARE(ids.at(0).at(2).toString(), QStringLiteral("Old name"));
    m_worker->overwrite(ids.at(0).at(0).toInt());
    QVERIFY(done.wait(5000));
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
    m_worker->remove(names.at(0).at(0).toInt());
    QVERIFY(done.wait(5000));
    QVERIFY(folders(m_former).isEmpty());
    QCOMPARE(folders(m_current), QStringList{"Alpha"});
}

void TestProjectMigrationWorker::unsafeNamesNeverLeaveTheRoot()
{
    // A project file may name its project "..": it is never used as a path as it stands.
    addProject(m_former, QStringLiteral("dots"), QStringLiteral(".."), IdA);
    QVERIFY(GvTest::writeFile(m_dir->path() + QStringLiteral("/keep"), "x"));
    QSignalSpy names(m_worker, &CProjectMigrationWorker::nameCollision);
    QSignalSpy done(m_worker, &CProjectMigrationWorker::migrationDone);
    m_worker->start();
    QVERIFY(names.wait(5000));
    const int taskId = names.at(0).at(0).toInt();
    m_worker->overwrite(taskId);
    QTest::qWait(50);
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
    m_worker->start();
    QVERIFY(names.wait(5000));
    QCOMPARE(m_worker->tasks().last().taskId, 2);
}


void TestProjectMigrationWorker::requiredOnlyWithProjects()
{
    QSignalSpy required(m_worker, &CProjectMigrationWorker::migrationRequired);
    QVERIFY(QDir().mkpath(m_former + QStringLiteral("not-a-project")));
    m_worker->checkRequired();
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
    m_worker->start();
    QVERIFY(names.wait(5000));
    QCOMPARE(m_worker->tasks().size(), 1);
}

namespace {

// A folder on another file system than the test's, or empty when there is none.
QString otherFileSystemFolder(const QString &than)
{
    const QString shm = QStringLiteral("/dev/shm");
    if (!QFileInfo(shm).isDir() || !QFileInfo(shm).isWritable())
        return QString();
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
    m_worker->init(m_former, current);
    addProject(m_former, QStringLiteral("One"), QStringLiteral("One"), IdA);
    QVERIFY(GvTest::writeFile(m_former + QStringLiteral("One/Photos/a.jpg"), QByteArray(5000, 'p')));
    QVERIFY(GvTest::writeFile(m_former + QStringLiteral("One/.hidden"), "h"));
    QSignalSpy done(m_worker, &CProjectMigrationWorker::migrationDone);
    m_worker->start();
    QVERIFY(done.wait(5000));
    QCOMPARE(QFileInfo(current + QStringLiteral("One/Photos/a.jpg")).size(), 5000);
    QVERIFY(QFile::exists(current + QStringLiteral("One/project.xml")));
    QVERIFY(QFile::exists(current + QStringLiteral("One/.hidden")));
    QVERIFY(!QFileInfo::exists(m_former + QStringLiteral("One")));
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
    addProject(m_former, QStringLiteral("A-small"), QStringLiteral("A-small"), IdA);
    addProject(m_former, QStringLiteral("B-large"), QStringLiteral("B-large"), IdB);
    const QByteArray large(256 * 1024, 'v');
    QVERIFY(GvTest::writeFile(m_former + QStringLiteral("B-large/Videos/v.mp4"), large));
    QSignalSpy failed(m_worker, &CProjectMigrationWorker::migrationFailed);
    {
        GvTest::FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.isActive());
        m_worker->start();
        QVERIFY(failed.wait(5000));
    }
    QVERIFY(QFile::exists(current + QStringLiteral("A-small/project.xml")));
    QCOMPARE(QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"A-small"});
    QFile video(m_former + QStringLiteral("B-large/Videos/v.mp4"));
    QVERIFY(video.open(QIODevice::ReadOnly));
    QCOMPARE(video.readAll(), large);
    QVERIFY(QFile::exists(m_former + QStringLiteral("B-large/project.xml")));
}

QTEST_GUILESS_MAIN(TestProjectMigrationWorker)
#include "tst_projectmigrationworker.moc"
