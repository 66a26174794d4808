/*
 * Drives CProjectService through its public calls and signals while its worker runs on a thread of
 * its own, so answers are awaited with QSignalSpy::wait or GvTest::waitUntil. Before a test,
 * init() makes an empty projects root in a temporary directory and settings that point to it, and
 * the service built in the test takes those settings. That service is a local object, so it is
 * gone before cleanup() deletes the settings it works with. The id helpers need no service and run
 * from tables of values. Order matters within a test: a spy has to exist before the request or
 * settings change whose signal it is to catch.
 */
#include "files/filesystemhelpers.h"
#include "projectmigrationworker.h"
#include "projectservice.h"
#include "projectxml.h"
#include "settings/settings.h"
#include "testsupport.h"

#include <QtTest>

// The service with its real worker thread against a temporary projects root.
class TestProjectService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test takes the rows for a test from the slot of the same name with _data added, and runs
    // the test once per row, with init() and cleanup() around each row.
    void nextTaskId_data();
    void nextTaskId();
    void matchPendingTaskId_data();
    void matchPendingTaskId();
    void taskIdsComeFromOneCounter();
    void resultsArriveQueuedInPostingOrder();
    void workerRunsOnItsOwnThread();
    void listReadyAndRootFollowing();
    void listFollowsFoldersOnTheWorkerThread();
    void startMigrationOnce();
    void rootChangeOffersMigration();
    void shutdownLeavesOnlyCompleteFiles();
    void rootAwayAndBack();

private:
    // Made in init() and deleted in cleanup(), so no files or settings carry over from one test or
    // data row to the next. Deleting the QTemporaryDir removes its folder from the disk.
    QTemporaryDir *m_dir = nullptr;
    CSettings *m_settings = nullptr;
    // Ends with a slash. The tests append folder names to it directly and compare it with paths
    // the service reports, so the slash has to stay.
    QString m_root;
};

// The root folder is made before the settings name it, so a service built afterwards finds it
// present. rootAwayAndBack() then sets another folder, because it needs one that is missing.
void TestProjectService::init()
{
    m_dir = new QTemporaryDir;
    m_root = m_dir->path() + QStringLiteral("/root/");
    QVERIFY(QDir().mkpath(m_root));
    m_settings = new CSettings;
    m_settings->setCustomProjectFolder(m_root);
    m_settings->setWorkType(CSettings::WorkWithProjectsCustomRoot);
    // With the storage migration marked as done, a new service has none outstanding.
    // startMigrationOnce() clears the mark for itself.
    m_settings->setStorageMigrationDone(true);
}

void TestProjectService::cleanup()
{
    delete m_settings;
    delete m_dir;
}

void TestProjectService::nextTaskId_data()
{
    QTest::addColumn<uint>("last");
    QTest::addColumn<uint>("next");
    QTest::newRow("start") << 0u << 1u;
    QTest::newRow("count") << 41u << 42u;
    QTest::newRow("before wrap") << 0xFFFFFFFEu << 0xFFFFFFFFu;
    // A plain increment of 0xFFFFFFFF would give 0. That value means "nothing pending" in
    // matchPendingTaskId(), so the counter has to go on with 1.
    QTest::newRow("wrap skips 0") << 0xFFFFFFFFu << 1u;
}

void TestProjectService::nextTaskId()
{
    QFETCH(uint, last);
    QFETCH(uint, next);
    QCOMPARE(CProjectService::nextTaskId(last), next);
}

void TestProjectService::matchPendingTaskId_data()
{
    QTest::addColumn<uint>("pending");
    QTest::addColumn<uint>("result");
    QTest::addColumn<bool>("match");
    QTest::addColumn<uint>("pendingAfter");
    // A match uses up the pending id: with 5 pending, result 5 is taken and 0 is left. Result 6 is
    // not taken and leaves the 5 waiting for its own answer.
    QTest::newRow("own result") << 5u << 5u << true << 0u;
    QTest::newRow("other result") << 5u << 6u << false << 5u;
    QTest::newRow("nothing pending") << 0u << 6u << false << 0u;
}

void TestProjectService::matchPendingTaskId()
{
    QFETCH(uint, pending);
    QFETCH(uint, result);
    QFETCH(bool, match);
    QFETCH(uint, pendingAfter);
    // The leading :: is needed because this slot has the same name and would hide the free
    // function. The call changes pending, which is why its new value is compared next.
    QCOMPARE(::matchPendingTaskId(pending, result), match);
    QCOMPARE(pending, pendingAfter);
    // The same id delivered again is not taken twice.
    if (match)
        QVERIFY(!::matchPendingTaskId(pending, result));
}

// Requests that have an answer draw their ids from one counter, whatever their kind. The list and
// size calls between the creation (1) and the manhole request (2) take no number. A request made
// with a null project still gets its id.
void TestProjectService::taskIdsComeFromOneCounter()
{
    CProjectService service(m_settings);
    const uint first = service.createProject(QStringLiteral("A"), QStringLiteral("en_US"),
                                             ProjectTypes::DistanceUnitMetric, m_root);
    QCOMPARE(first, 1u);
    service.addProjectAtPathToTheProjectList(m_root + QStringLiteral("A/"));
    service.updateProjectSizeOnClose(SurveyProjectPtr());
    QCOMPARE(service.loadManholeList(SurveyProjectPtr()), 2u);
    // Puts the counter at its end, so the load gets 1 and the save 2. The answer to the load must
    // then carry the 1 as well.
    service.setLastTaskId(0xFFFFFFFFu);
    QSignalSpy loaded(&service, &CProjectService::projectLoaded);
    QCOMPARE(service.loadProject(m_root + QStringLiteral("A/")), 1u);
    QCOMPARE(service.saveProject(SurveyProjectPtr()), 2u);
    QVERIFY(loaded.wait(5000));
    QCOMPARE(loaded.at(0).at(0).toUInt(), 1u);
}

// Posts seven requests without letting the event loop run, then compares the ids and errors of the
// answers with the posting order. Four different signals feed the same two lists, so the order is
// checked across kinds of request too.
void TestProjectService::resultsArriveQueuedInPostingOrder()
{
    CProjectService service(m_settings);
    QVector<uint> order;
    QVector<int> errors;
    // The errors are kept as int so that they can be compared with a plain list of numbers.
    auto record = [&](uint id, ProjectTypes::ProjectError error) {
        order.append(id);
        errors.append(int(error));
    };
    connect(&service, &CProjectService::projectCreated, this,
            [&](uint id, QString, SurveyProjectPtr, ProjectTypes::ProjectError e) { record(id, e); });
    connect(&service, &CProjectService::projectLoaded, this,
            [&](uint id, QString, SurveyProjectPtr, ProjectTypes::ProjectError e) { record(id, e); });
    connect(&service, &CProjectService::projectRenamed, this,
            [&](uint id, QString, QString, ProjectTypes::ProjectError e) { record(id, e); });
    connect(&service, &CProjectService::projectDeleted, this,
            [&](uint id, QString, ProjectTypes::ProjectError e) { record(id, e); });

    QVector<uint> posted;
    posted << service.createProject(QStringLiteral("One"), QStringLiteral("en_US"), ProjectTypes::DistanceUnitMetric,
                                    m_root);
    // Each later request depends on the one before it having run.
    posted << service.loadProject(m_root + QStringLiteral("One/"));
    // "Two" stays open after this creation. Both renames therefore give 11 and the deletion 19,
    // the folder keeps its name, and the final load of "Two" succeeds with 0.
    posted << service.createProject(QStringLiteral("Two"), QStringLiteral("en_US"), ProjectTypes::DistanceUnitUS, m_root);
    posted << service.renameProject(m_root + QStringLiteral("Two/"), QStringLiteral("Three"));
    posted << service.renameProject(m_root + QStringLiteral("Two/"), QStringLiteral("Three"));
    posted << service.deleteProject(m_root + QStringLiteral("Two/"));
    posted << service.loadProject(m_root + QStringLiteral("Two/"));
    // Holds even if the worker has already finished something: its results are queued to this
    // thread and are delivered only once waitUntil() runs the event loop.
    QVERIFY(order.isEmpty()); // nothing is answered before the event loop runs
    QVERIFY(GvTest::waitUntil([&] { return order.size() == posted.size(); }, 5000));
    QCOMPARE(order, posted);
    // "Two" is open after its creation, so it can be neither renamed nor deleted; loading it again
    // gives its open record.
    QCOMPARE(errors, (QVector<int>{0, 0, 0, 11, 11, 19, 0}));
}

// Compares the thread on which the worker emits with the one on which the service's own signal
// arrives. A user of the service can thus handle results on its own thread without locking.
void TestProjectService::workerRunsOnItsOwnThread()
{
    CProjectService service(m_settings);
    QVERIFY(service.worker()->thread() != QThread::currentThread());
    QCOMPARE(service.migrationWorker()->thread(), service.worker()->thread());
    QThread *emittingThread = nullptr;
    // Qt::DirectConnection runs the lambda on the emitting thread, so it records where the worker
    // really runs. A default connection to this object would have been queued to the test thread.
    connect(service.worker(), &CProjectServiceWorker::projectLoaded, this,
            [&](uint, QString, SurveyProjectPtr, ProjectTypes::ProjectError) { emittingThread = QThread::currentThread(); },
            Qt::DirectConnection);
    QThread *receivingThread = nullptr;
    connect(&service, &CProjectService::projectLoaded, this,
            [&](uint, QString, SurveyProjectPtr, ProjectTypes::ProjectError) { receivingThread = QThread::currentThread(); });
    // The folder does not exist, but a failed load is answered too, and the answer is all this
    // test needs.
    service.loadProject(m_root + QStringLiteral("none/"));
    QVERIFY(GvTest::waitUntil([&] { return receivingThread != nullptr; }, 5000));
    QCOMPARE(emittingThread, service.worker()->thread());
    QCOMPARE(receivingThread, QThread::currentThread());
}

void TestProjectService::listReadyAndRootFollowing()
{
    QVERIFY(GvTest::writeFile(m_root + QStringLiteral("p/project.xml"),
                              "<project version=\"1\"><name>P</name><date>2024-01-01T00:00:00Z</date>"
                              "<locale>en_US</locale></project>"));
    const QString otherRoot = m_dir->path() + QStringLiteral("/other/");
    QVERIFY(QDir().mkpath(otherRoot));

    CProjectService service(m_settings);
    QSignalSpy ready(&service, &CProjectService::projectListReadyChanged);
    // The root is read on the worker thread and the result comes through the event loop, so the
    // list cannot be ready straight after construction.
    QVERIFY(!service.isProjectListReady());
    QVERIFY(ready.wait(5000));
    QVERIFY(service.isProjectListReady());
    QCOMPARE(service.projectList().size(), 1);
    QCOMPARE(service.currentProjectRootPath(), m_root);

    // Another custom folder while projects are worked with: the list follows it.
    m_settings->setCustomProjectFolder(otherRoot);
    QVERIFY(ready.wait(5000));
    QVERIFY(service.projectList().isEmpty());
    QVERIFY(service.isProjectListReady());

    // Without projects a changed custom folder is not followed; a changed work type always is.
    m_settings->setWorkType(CSettings::WorkWithDefaultDirectories);
    QVERIFY(ready.wait(5000));
    // The count is taken before the folder changes. The 200 ms wait runs the event loop, giving an
    // unwanted new listing the time to show up as a higher count.
    const int count = ready.count();
    m_settings->setCustomProjectFolder(m_root);
    QTest::qWait(200);
    QCOMPARE(ready.count(), count);
    QCOMPARE(service.currentProjectRootPath(), withTrailingSlash(projectRootPath()));
}

void TestProjectService::listFollowsFoldersOnTheWorkerThread()
{
    CProjectService service(m_settings);
    QSignalSpy ready(&service, &CProjectService::projectListReadyChanged);
    // The first listing has to be over before the folder arrives. Otherwise that listing could
    // find the project and the watcher would not be tested.
    QVERIFY(ready.wait(5000));
    // A folder that arrives whole (as a finished copy does) is listed by the root's watcher.
    const QString staging = m_dir->path() + QStringLiteral("/staging");
    QVERIFY(GvTest::writeFile(staging + QStringLiteral("/project.xml"),
                              "<project version=\"1\"><name>Arrived</name><date>2024-01-01T00:00:00Z</date>"
                              "<locale>en_US</locale></project>"));
    // The staging folder lies in the same temporary directory, so the rename brings it into the
    // root in one step with project.xml already inside.
    QVERIFY(QDir().rename(staging, m_root + QStringLiteral("Arrived")));
    QVERIFY(GvTest::waitUntil([&] { return service.projectList().size() == 1; }, 5000));
    QCOMPARE(service.projectList().first().name(), QStringLiteral("Arrived"));
    QVERIFY(QDir(m_root + QStringLiteral("Arrived")).removeRecursively());
    QVERIFY(GvTest::waitUntil([&] { return service.projectList().isEmpty(); }, 5000));
}

void TestProjectService::startMigrationOnce()
{
    CProjectService service(m_settings);
    // The mark is cleared once the service exists, so the migration is not yet done when
    // startMigration() is called.
    m_settings->setStorageMigrationDone(false);
    QSignalSpy inProgress(&service, &CProjectService::migrationInProgressChanged);
    QSignalSpy done(service.migrationWorker(), &CProjectMigrationWorker::migrationDone);
    service.startMigration();
    // The second call falls into the running migration and must not start another. That gives one
    // migrationDone and two progress changes, to true and back to false.
    service.startMigration();
    // Holds without running the event loop, so the flag is set within startMigration() itself and
    // a screen can show progress at once.
    QVERIFY(service.migrationInProgress());
    QVERIFY(GvTest::waitUntil([&] { return !service.migrationInProgress(); }, 5000));
    QCOMPARE(done.count(), 1);
    QCOMPARE(inProgress.count(), 2);
    QVERIFY(m_settings->storageMigrationDone());
    QVERIFY(!service.migrationRequired());
}

// A new projects folder: the projects of the former one are offered, moved on request, and a
// project whose name is taken there is asked about.
void TestProjectService::rootChangeOffersMigration()
{
    // Builds the bytes of a small project.xml, with the id in place of %1 and the name in place of
    // %2. The two projects named "Same" get different ids, so they are two projects and neither
    // may replace the other.
    auto project = [](const QString &name, const QString &id) {
        return QStringLiteral("<project version=\"1\"><project-id>%1</project-id><name>%2</name>"
                              "<date>2024-01-01T00:00:00Z</date><locale>en_US</locale></project>")
            .arg(id, name)
            .toUtf8();
    };
    const QString otherRoot = m_dir->path() + QStringLiteral("/other/");
    const QString emptyRoot = m_dir->path() + QStringLiteral("/empty/");
    QVERIFY(GvTest::writeFile(m_root + QStringLiteral("A/project.xml"),
                              project(QStringLiteral("A"), QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001"))));
    QVERIFY(GvTest::writeFile(m_root + QStringLiteral("Same/project.xml"),
                              project(QStringLiteral("Same"), QStringLiteral("bbbbbbbb-0000-0000-0000-000000000002"))));
    QVERIFY(GvTest::writeFile(otherRoot + QStringLiteral("Same/project.xml"),
                              project(QStringLiteral("Same"), QStringLiteral("cccccccc-0000-0000-0000-000000000003"))));
    QVERIFY(QDir().mkpath(emptyRoot));

    CProjectService service(m_settings);
    QSignalSpy ready(&service, &CProjectService::projectListReadyChanged);
    QVERIFY(ready.wait(5000));
    QVERIFY(!service.migrationRequired());

    m_settings->setCustomProjectFolder(otherRoot);
    QVERIFY(GvTest::waitUntil([&] { return service.migrationRequired(); }, 5000));
    QCOMPARE(service.migrationSourcePath(), m_root);
    QCOMPARE(service.migrationTargetPath(), otherRoot);

    QSignalSpy names(&service, &CProjectService::projectNameColision);
    service.startMigration();
    QVERIFY(names.wait(5000));
    QCOMPARE(names.at(0).at(1).toString(), QStringLiteral("Same"));
    // The answer carries the task id that came with the question. The incoming project becomes
    // "Same 2", and the one already in the target keeps its name and folder.
    service.renameColision(names.at(0).at(0).toUInt(), QStringLiteral("Same 2"));
    QVERIFY(GvTest::waitUntil([&] { return !service.migrationInProgress(); }, 5000));
    QVERIFY(!service.migrationRequired());
    QCOMPARE(QDir(otherRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"A", "Same", "Same 2"}));
    // The projects were moved, not copied: nothing is left in the former folder.
    QVERIFY(QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(GvTest::waitUntil([&] { return service.projectList().size() == 3; }, 5000));

    // Each change asks anew: a former folder without projects offers nothing.
    m_settings->setCustomProjectFolder(emptyRoot);
    // The former folder is now otherRoot, which holds three projects after the move, so a
    // migration is offered again.
    QVERIFY(GvTest::waitUntil([&] { return service.migrationRequired(); }, 5000));
    QCOMPARE(service.migrationSourcePath(), otherRoot);
    const QString secondEmptyRoot = m_dir->path() + QStringLiteral("/empty2/");
    QVERIFY(QDir().mkpath(secondEmptyRoot));
    QSignalSpy required(&service, &CProjectService::migrationRequiredChanged);
    m_settings->setCustomProjectFolder(secondEmptyRoot);
    QVERIFY(required.wait(5000));
    // The offer has just been withdrawn. The extra wait would reveal one that came back after the
    // look into the empty former folder.
    QTest::qWait(200);
    QVERIFY(!service.migrationRequired());
    QCOMPARE(service.migrationSourcePath(), emptyRoot);
}

void TestProjectService::shutdownLeavesOnlyCompleteFiles()
{
    {
        // The inner scope destroys the service while creations may still be waiting or running,
        // which is the moment under test.
        CProjectService service(m_settings);
        for (int i = 0; i < 20; ++i)
            service.createProject(QStringLiteral("P%1").arg(i), QStringLiteral("en_US"),
                                  ProjectTypes::DistanceUnitMetric, m_root);
    }
    for (const QString &folder : QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = m_root + folder + QStringLiteral("/project.xml");
        // A folder without project.xml is accepted here. What must not exist is a project.xml that
        // cannot be read to its end.
        if (!QFile::exists(path))
            continue;
        CProjectXmlReader reader;
        QVERIFY2(reader.read(path, false), qPrintable(path));
    }
}

// A projects folder on a card that is pulled and put back: while it is away the service says so,
// lists nothing and makes no project there (a folder made in its place would hide under the card);
// once it is back its projects are listed again, with nobody opening anything.
void TestProjectService::rootAwayAndBack()
{
    // The card is the parent of the projects root. Renaming it takes the root and the folder above
    // it away together, as pulling a card does.
    const QString card = m_dir->path() + QStringLiteral("/card");
    const QString root = card + QStringLiteral("/Projects/");
    const QString elsewhere = m_dir->path() + QStringLiteral("/card-out");
    QVERIFY(GvTest::writeFile(root + QStringLiteral("Survey 7/project.xml"),
                              "<project version=\"1\"><name>Survey 7</name><date>2024-01-01T00:00:00Z</date>"
                              "<locale>en_US</locale></project>"));
    QVERIFY(QDir().rename(card, elsewhere));
    m_settings->setCustomProjectFolder(root);

    CProjectService service(m_settings);
    // The list becomes ready although the root is missing. Ready means that the look at the root
    // is over, while projectRootAvailable() tells whether it was there.
    QVERIFY(GvTest::waitUntil([&] { return service.isProjectListReady(); }, 5000));
    QVERIFY(!service.projectRootAvailable());
    QVERIFY(service.projectList().isEmpty());
    QSignalSpy created(&service, &CProjectService::projectCreated);
    service.createProject(QStringLiteral("New"), QStringLiteral("en_US"), ProjectTypes::DistanceUnitMetric, root);
    QVERIFY(created.wait(5000));
    QCOMPARE(created.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorCreateFileAccess);
    QVERIFY(!QFileInfo::exists(card));

    QVERIFY(QDir().rename(elsewhere, card));
    // Nothing prompts the service here, so the timeout includes one whole RootPollInterval for it
    // to notice the card by itself.
    QVERIFY(GvTest::waitUntil([&] { return service.projectRootAvailable() && service.projectList().size() == 1; },
                              20000 + CProjectService::RootPollInterval));
    QCOMPARE(service.projectList().at(0).name(), QStringLiteral("Survey 7"));

    // Pulled while the program runs.
    QVERIFY(QDir().rename(card, elsewhere));
    QVERIFY(GvTest::waitUntil([&] { return !service.projectRootAvailable() && service.projectList().isEmpty(); },
                              20000 + CProjectService::RootPollInterval));
    // Put back and looked at at once, as the project list screen does when it opens.
    QVERIFY(QDir().rename(elsewhere, card));
    // The explicit check has to find the card without waiting for the next poll, so this wait does
    // not include the poll interval.
    service.recheckProjectRoot();
    QVERIFY(GvTest::waitUntil([&] { return service.projectRootAvailable() && service.projectList().size() == 1; },
                              5000));
    // The absence must not have changed the setting, or the service would no longer look for the
    // card's folder.
    QCOMPARE(m_settings->customProjectFolder(), root);
}

QTEST_GUILESS_MAIN(TestProjectService)
#include "tst_projectservice.moc"
