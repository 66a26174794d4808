#include "projectmigrationworker.h"
#include "testsupport.h"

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

QTEST_GUILESS_MAIN(TestProjectMigrationWorker)
#include "tst_projectmigrationworker.moc"
