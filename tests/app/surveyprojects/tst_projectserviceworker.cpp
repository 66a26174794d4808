/*
 * Calls CProjectServiceWorker directly on the test thread, so an answer has been emitted when the
 * call returns and a QSignalSpy made before it can be read at once. A typical test creates or
 * loads a project through the worker, because requests are refused for records it has not opened,
 * then rearranges files on the disk, sends one request and checks the answer, the record in memory
 * and the bytes on the disk. In the answers the task id comes first and the error last. To make a
 * write fail, tests put a folder that is not empty where the file belongs.
 */
#include "manholexml.h"
#include "projecttestdata.h"
#include "projectserviceworker.h"
#include "projectxml.h"
#include "testsupport.h"

#include <QtTest>

using namespace ProjectTestData;

namespace {

// Gives an empty array when the file cannot be opened. Comparing the result with known content
// therefore also fails if the file is missing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The worker driven directly on the test thread: every request answers with exactly one signal.
class TestProjectServiceWorker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initListsProjectsInFolderOrder();
    void createAndListOrder();
    void createErrors_data();
    void createErrors();
    void createFailureReported();
    void placeholderProject();
    void loadFallsBackToBackup();
    void loadErrors();
    void newerVersionOpensReadOnly();
    void requestsForProjectsNotOpen();
    void saveFailureKeepsPreviousFile();
    void photoRegistrationFailureKeepsPhotoInMemory();
    void photoAndVideoRegistration();
    void takenMediaNameIsListedBeside();
    void freeNamesFollowEveryEdit_data();
    void freeNamesFollowEveryEdit();
    void mediaFiledIntoALoadedProject();
    void refusesMediaNamesThatLeaveTheFolder();
    void renameErrors_data();
    void renameErrors();
    void renameSuccess();
    void renameOnlyProjectFoldersOfTheRoot();
    void renameWriteFailureRestoresFolder();
    void deleteOnlyProjectFolders_data();
    void deleteOnlyProjectFolders();
    void deleteFailureKeepsEntry();
    void deleteRefusesOpenProject();
    void loadingAnOpenFolderGivesItsRecord_data();
    void loadingAnOpenFolderGivesItsRecord();
    void surveyChangeSetDeletesMediaAfterSave();
    void failedChangeSetSaveKeepsMedia();
    void nothingIsWrittenWhileTheProjectsFolderIsAway_data();
    void nothingIsWrittenWhileTheProjectsFolderIsAway();
    void mediaChangeSet();
    void closeUpdatesSizeOnlyWhenMarked();
    void cameraOriginsReachTheProjectFile_data();
    void cameraOriginsReachTheProjectFile();
    void manholeList();
    void watcherFollowsRealFolderNames();

private:
    // Creates a project with fixed settings and returns its folder, with a slash at the end. The
    // project stays open in the worker until closeProject() is called for it.
    QString createProject(const QString &name, SurveyProjectPtr *project = nullptr);
    // Loads through the worker, which gives the record already in use if the folder is open. To
    // see what is on the disk, the tests use CProjectXmlReader or readProjectFile() instead.
    SurveyProjectPtr load(const QString &path, ProjectTypes::ProjectError *error = nullptr);
    static QStringList listNames(const CProjectServiceWorker &worker);

    QTemporaryDir *m_dir = nullptr;
    QString m_root;
    CProjectServiceWorker *m_worker = nullptr;
};

// The worker is told its root by init(), apart from its construction. Tests that need files in the
// root before the first listing build a second worker for that.
void TestProjectServiceWorker::init()
{
    // QSignalSpy stores signal arguments as QVariant and looks their types up by name. Without
    // this registration it could not record the error of an answer.
    qRegisterMetaType<ProjectTypes::ProjectError>("ProjectTypes::ProjectError");
    m_dir = new QTemporaryDir;
    m_root = m_dir->path() + QStringLiteral("/root/");
    QVERIFY(QDir().mkpath(m_root));
    m_worker = new CProjectServiceWorker;
    m_worker->init(m_root);
}

void TestProjectServiceWorker::cleanup()
{
    // The worker goes first, so it no longer watches the root when the temporary directory is
    // removed with everything in it.
    delete m_worker;
    m_worker = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

// Keeps the order of the list, so a comparison with expected names checks the sorting as well as
// the content.
QStringList TestProjectServiceWorker::listNames(const CProjectServiceWorker &worker)
{
    QStringList names;
    for (const CProjectListEntry &entry : worker.projectList())
        names << entry.name();
    return names;
}

// An empty path means failure: either the number of answers was not one or the answer held an
// error. The project pointer is written only on success and copied out of the spy, which ends with
// this call.
QString TestProjectServiceWorker::createProject(const QString &name, SurveyProjectPtr *project)
{
    QSignalSpy spy(m_worker, &CProjectServiceWorker::projectCreated);
    m_worker->createProject(7, name, QStringLiteral("en_US"), ProjectTypes::DistanceUnitMetric, m_root);
    if (spy.count() != 1 || spy.at(0).at(3).value<ProjectTypes::ProjectError>() != ProjectTypes::ProjectErrorNone)
        return QString();
    if (project)
        *project = spy.at(0).at(2).value<SurveyProjectPtr>();
    return spy.at(0).at(1).toString();
}

// The error is left as it was unless there was exactly one answer. Callers therefore start it with
// a value other than the one they expect, for example Internal where None should come back.
SurveyProjectPtr TestProjectServiceWorker::load(const QString &path, ProjectTypes::ProjectError *error)
{
    QSignalSpy spy(m_worker, &CProjectServiceWorker::projectLoaded);
    m_worker->loadProject(8, path);
    if (spy.count() != 1)
        return SurveyProjectPtr();
    if (error)
        *error = spy.at(0).at(3).value<ProjectTypes::ProjectError>();
    return spy.at(0).at(2).value<SurveyProjectPtr>();
}

// The entries follow the folder names A, b and d, not the project names, by which "Empty" would
// come first. The folder without a project file is left out.
void TestProjectServiceWorker::initListsProjectsInFolderOrder()
{
    QVERIFY(GvTest::writeFile(m_root + QStringLiteral("b/project.xml"), fixture(QStringLiteral("project-v1.xml"))));
    QVERIFY(GvTest::writeFile(m_root + QStringLiteral("A/project.xml"), fixture(QStringLiteral("project-v2.xml"))));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("c-no-project")));
    // Only a backup left: still a project, it opens from the backup.
    QVERIFY(GvTest::writeFile(m_root + QStringLiteral("d/project.xml_bak"), fixture(QStringLiteral("project-v3.xml"))));
    // A second worker is needed because m_worker made its list in init(), when the root was still
    // empty.
    CProjectServiceWorker worker;
    QSignalSpy ready(&worker, &CProjectServiceWorker::projectListReadyChanged);
    QSignalSpy changed(&worker, &CProjectServiceWorker::projectListChanged);
    worker.init(m_root);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.at(0).at(0).toBool(), true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(listNames(worker), (QStringList{"Main & Side Street", "Empty", "Future"}));
    const CProjectListEntry entry = worker.projectList().first();
    QCOMPARE(entry.folderPath(), m_root + QStringLiteral("A/"));
    QVERIFY(entry.size() > 0);
    QCOMPARE(entry.projectId(), CSurveyProject::projectIdFromName(QStringLiteral("abc")));

    CProjectServiceWorker missingRoot;
    QSignalSpy missingReady(&missingRoot, &CProjectServiceWorker::projectListReadyChanged);
    // A missing root still ends with one ready signal and an empty list, so whoever waits for the
    // list is not left waiting.
    missingRoot.init(m_dir->path() + QStringLiteral("/none/"));
    QCOMPARE(missingReady.count(), 1);
    QVERIFY(missingRoot.projectList().isEmpty());
}

// The project keeps its name exactly as typed, while its folder name loses the outer blanks and
// the colon: " A:B " lives in "A_B/".
void TestProjectServiceWorker::createAndListOrder()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral(" A:B "), &project);
    QCOMPARE(path, m_root + QStringLiteral("A_B/"));
    QVERIFY(project);
    QCOMPARE(project->name(), QStringLiteral(" A:B "));
    QVERIFY(QFileInfo(path + QStringLiteral("Photos")).isDir());
    QVERIFY(QFileInfo(path + QStringLiteral("Videos")).isDir());
    CProjectXmlReader reader;
    QVERIFY(reader.read(path + ProjectFileName, false));
    // A backup is made from an earlier project file, and a new project has none.
    QVERIFY(!QFile::exists(path + ProjectBackupFileName));
    QVERIFY(!createProject(QStringLiteral("zeta")).isEmpty());
    QVERIFY(!createProject(QStringLiteral("Beta")).isEmpty());
    // "zeta" was created before "Beta", yet comes after it: a new entry goes to its place in the
    // order and not to the end.
    QCOMPARE(listNames(*m_worker), (QStringList{" A:B ", "Beta", "zeta"}));
}

// The error column holds the number of the ProjectError, with 0 for success. The folder column is
// relative to the root, and empty where the answer carries no path.
void TestProjectServiceWorker::createErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("folder");
    QTest::newRow("taken ignoring case") << "alpha" << 8 << "";
    // The test makes a bare folder "GAMMA", which is not in the project list. So this is told as
    // an existing folder (9) and not as a taken name (8).
    QTest::newRow("folder exists ignoring case") << "Gamma" << 9 << "Gamma/";
    QTest::newRow("blanks") << "  " << 7 << "";
    QTest::newRow("empty") << "" << 7 << "";
    QTest::newRow("dot") << "." << 7 << "";
    QTest::newRow("dot dot") << ".." << 7 << "";
    QTest::newRow("dots and blanks") << " . .. " << 7 << "";
    // Dots inside a name stay, so "a/../x" gives "a_.._x". Leading dots are replaced together with
    // the slash, so "../x" gives three underscores and an x.
    QTest::newRow("slashes become underscores") << "a/../x" << 0 << "a_.._x/";
    // A leading dot would hide the folder from the list of the next start.
    QTest::newRow("no hidden folder") << "../x" << 0 << "___x/";
    QTest::newRow("leading dot") << ".profile" << 0 << "_profile/";
    // The folder's name is bounded in bytes (UTF-8), with room for the prefix a move to another
    // drive copies it under; a name beyond is told as such, not as a folder that cannot be written.
    const QString umlaut(QChar(0x00E4));
    QTest::newRow("too long: 304 characters") << QString(304, QLatin1Char('a')) << 21 << "";
    QTest::newRow("too long: 150 two-byte characters") << umlaut.repeated(150) << 21 << "";
    // 123 characters of two bytes make 246 bytes, over the limit of 244, though far fewer than 244
    // characters. The next row reaches the same 246 bytes with 82 characters of three bytes.
    QTest::newRow("too long: 123 two-byte characters") << umlaut.repeated(123) << 21 << "";
    QTest::newRow("too long: 82 three-byte characters") << QString(QChar(0x6F22)).repeated(82) << 21 << "";
    QTest::newRow("longest: 244 bytes") << QString(244, QLatin1Char('a')) << 0 << QString(244, QLatin1Char('a')) + '/';
    // Exactly at the limit: 122 times two bytes is 244.
    QTest::newRow("longest: 122 two-byte characters") << umlaut.repeated(122) << 0 << umlaut.repeated(122) + '/';
    // Blanks at the ends are no part of a new project's folder name.
    QTest::newRow("longest with blanks around") << "  " + QString(244, QLatin1Char('a')) + "  " << 0
                                                << QString(244, QLatin1Char('a')) + '/';
}

// Sends one request against a root that holds the project "Alpha" and the empty folder "GAMMA",
// then checks the whole answer. Every row runs through the same checks, so an error answer must
// also come without a record.
void TestProjectServiceWorker::createErrors()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QFETCH(QString, folder);
    QVERIFY(!createProject(QStringLiteral("Alpha")).isEmpty());
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("GAMMA")));
    // Taken from the folder above the root, so a name such as ".." that escaped the root would
    // show up as a difference at the end.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QSignalSpy spy(m_worker, &CProjectServiceWorker::projectCreated);
    m_worker->createProject(42, name, QStringLiteral("en_US"), ProjectTypes::DistanceUnitUS, m_root);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toUInt(), 42u);
    QCOMPARE(int(spy.at(0).at(3).value<ProjectTypes::ProjectError>()), error);
    // For error 9 the answer holds the bare folder name that is in the way. On success it holds
    // the full path of the new folder.
    QCOMPARE(spy.at(0).at(1).toString(), folder.isEmpty() || error == 9 ? folder : m_root + folder);
    QCOMPARE(bool(spy.at(0).at(2).value<SurveyProjectPtr>()), error == 0);
    // Nothing appears beside the projects root.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// A regular file in the middle of the path makes creating the folder fail for any user. Removed
// write permission would not do, since an administrator account ignores it.
void TestProjectServiceWorker::createFailureReported()
{
    // The projects root lies below a regular file: no folder can be made there.
    QVERIFY(GvTest::writeFile(m_dir->path() + QStringLiteral("/file"), "x"));
    QSignalSpy spy(m_worker, &CProjectServiceWorker::projectCreated);
    m_worker->createProject(1, QStringLiteral("P"), QStringLiteral("en_US"), ProjectTypes::DistanceUnitMetric,
                            m_dir->path() + QStringLiteral("/file/root/"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorCreateFileAccess);
    QVERIFY(!spy.at(0).at(2).value<SurveyProjectPtr>());
    // The failed project must not have been entered in the list beforehand.
    QVERIFY(m_worker->projectList().isEmpty());
}

// A placeholder is a folder with its media folders but without project.xml. The answer therefore
// has a path and no record, and the project joins the list only once its file has arrived.
void TestProjectServiceWorker::placeholderProject()
{
    QSignalSpy spy(m_worker, &CProjectServiceWorker::projectCreated);
    QSignalSpy listChanged(m_worker, &CProjectServiceWorker::projectListChanged);
    m_worker->createPlaceholderProject(3, QStringLiteral("Cloud"), m_root);
    QCOMPARE(spy.count(), 1);
    const QString path = spy.at(0).at(1).toString();
    QCOMPARE(path, m_root + QStringLiteral("Cloud/"));
    QVERIFY(!spy.at(0).at(2).value<SurveyProjectPtr>());
    QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"Photos", "Videos"}));
    // There is no project file yet, so this call leaves the list alone and reports no change.
    m_worker->addProjectAtPathToTheProjectList(path);
    QCOMPARE(listChanged.count(), 0);
    QVERIFY(GvTest::writeFile(path + ProjectFileName, fixture(QStringLiteral("project-v1.xml"))));
    m_worker->addProjectAtPathToTheProjectList(path);
    // Adding the same folder twice leaves one entry. Its name is "Empty", read from the project
    // file, although the folder is called "Cloud".
    m_worker->addProjectAtPathToTheProjectList(path);
    QCOMPARE(listNames(*m_worker), QStringList{"Empty"});
}

void TestProjectServiceWorker::loadFallsBackToBackup()
{
    const QString path = m_root + QStringLiteral("p/");
    const QByteArray good = fixture(QStringLiteral("project-v2.xml"));
    QVERIFY(GvTest::writeFile(path + ProjectBackupFileName, good));
    // Cutting the file to a third leaves XML without its end, so reading it fails and only the
    // backup can give the project.
    QVERIFY(GvTest::writeFile(path + ProjectFileName, good.left(good.size() / 3)));
    GvTest::LogCapture log;
    QSignalSpy fromBackup(m_worker, &CProjectServiceWorker::projectLoadedFromBackup);
    QSignalSpy loaded(m_worker, &CProjectServiceWorker::projectLoaded);
    // Looks at the load spy at the moment the backup is announced. Anything in it then would mean
    // that the result came before the notice.
    connect(m_worker, &CProjectServiceWorker::projectLoadedFromBackup, this,
            [&] { QVERIFY2(loaded.isEmpty(), "the backup is announced before the load result"); });
    ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorInternal;
    const SurveyProjectPtr project = load(path, &error);
    QVERIFY(project);
    QCOMPARE(error, ProjectTypes::ProjectErrorNone);
    QCOMPARE(project->surveys().size(), 2);
    QVERIFY(log.contains(QStringLiteral("opened from its backup")));
    // The user is told too, with the task and the project's name.
    QCOMPARE(fromBackup.count(), 1);
    QCOMPARE(fromBackup.at(0).at(0).toUInt(), 8u);
    QCOMPARE(fromBackup.at(0).at(1).toString(), path);
    QCOMPARE(fromBackup.at(0).at(2).toString(), project->name());
    // From here on the load spy holds an entry, so the check above would fail on any further
    // announcement. It also refers to local variables that end with this test.
    disconnect(m_worker, &CProjectServiceWorker::projectLoadedFromBackup, this, nullptr);

    // The next save writes a whole project file and keeps the good backup.
    QSignalSpy saved(m_worker, &CProjectServiceWorker::projectSaved);
    m_worker->saveProject(9, project);
    QCOMPARE(saved.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    // The saved file equals the fixture byte for byte, so reading and writing lose nothing. The
    // damaged project.xml was not copied over the good backup, or that would now hold a third of a
    // file.
    QCOMPARE(readAll(path + ProjectFileName), good);
    QCOMPARE(readAll(path + ProjectBackupFileName), good);

    // A project file that reads is no news.
    QVERIFY(load(path));
    QCOMPARE(fromBackup.count(), 1);
}

// A missing project and an unreadable one are told apart: no file gives LoadFileAccess, and a file
// whose XML ends too early gives LoadInvalidFile. Neither case has a backup to fall back on.
void TestProjectServiceWorker::loadErrors()
{
    ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
    QVERIFY(!load(m_root + QStringLiteral("missing/"), &error));
    QCOMPARE(error, ProjectTypes::ProjectErrorLoadFileAccess);
    QVERIFY(GvTest::writeFile(m_root + QStringLiteral("bad/project.xml"), "<project version=\"1\"><name>x</name>"));
    QVERIFY(!load(m_root + QStringLiteral("bad/"), &error));
    QCOMPARE(error, ProjectTypes::ProjectErrorLoadInvalidFile);
}

// A project of a newer version can be looked at but not changed. Save, photo, change set and
// rename all answer WriteVersionTooNew, closing works, and the file on the disk must not differ by
// a byte.
void TestProjectServiceWorker::newerVersionOpensReadOnly()
{
    const QString path = m_root + QStringLiteral("future/");
    const QByteArray original = fixture(QStringLiteral("project-v3.xml"));
    QVERIFY(GvTest::writeFile(path + ProjectFileName, original));
    QVERIFY(QDir().mkpath(path + QStringLiteral("Photos")));
    QVERIFY(GvTest::writeFile(path + QStringLiteral("Photos/x.jpg"), "jpeg"));
    ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
    const SurveyProjectPtr project = load(path, &error);
    // The load gives both a record and an error. A caller that takes the error for a failed load
    // would throw away a project that can be shown.
    QVERIFY(project);
    QCOMPARE(error, ProjectTypes::ProjectErrorLoadVersionTooNew);
    const SurveyPtr survey = project->surveys().first();

    QSignalSpy saved(m_worker, &CProjectServiceWorker::projectSaved);
    m_worker->saveProject(1, project);
    QCOMPARE(saved.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorWriteVersionTooNew);

    QSignalSpy photo(m_worker, &CProjectServiceWorker::surveyPhotoCreated);
    m_worker->createSurveyPhoto(2, project, survey, QStringLiteral("y.jpg"), QString(), 1, 2, 3);
    QCOMPARE(photo.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorWriteVersionTooNew);
    // The refused photo was not added to the record, which still lists just the one from the file.
    // This differs from a failed write, after which the photo stays in the record.
    QCOMPARE(survey->photos().size(), 1);

    auto set = std::make_shared<CSurveyMediaChangeSet>(project);
    set->removePhoto(survey, survey->photos().first());
    QSignalSpy applied(m_worker, &CProjectServiceWorker::changeSetApplied);
    m_worker->applyChangeSet(3, set);
    QCOMPARE(applied.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorWriteVersionTooNew);
    // Media are deleted only after a successful save. As the save was refused, the photo taken out
    // of the set is still on the disk.
    QVERIFY(QFile::exists(path + QStringLiteral("Photos/x.jpg")));

    QSignalSpy closed(m_worker, &CProjectServiceWorker::projectClosed);
    // The project has to be closed before the rename. Otherwise the rename would be refused
    // because it is open and its version would not be tested.
    m_worker->closeProject(4, project);
    QCOMPARE(closed.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QSignalSpy renamed(m_worker, &CProjectServiceWorker::projectRenamed);
    m_worker->renameProject(5, path, QStringLiteral("Renamed"));
    QCOMPARE(renamed.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorWriteVersionTooNew);
    QCOMPARE(readAll(path + ProjectFileName), original);
    // A backup would show that a write had been started and the former file moved.
    QVERIFY(!QFile::exists(path + ProjectBackupFileName));
}

// The stranger was built here and did not come from the worker. Each of the six kinds of request
// must still be answered, with Internal, or the caller would wait for its task id forever.
void TestProjectServiceWorker::requestsForProjectsNotOpen()
{
    auto stranger = std::make_shared<CSurveyProject>(QStringLiteral("S"), QStringLiteral("en_US"), 1);
    auto survey = std::make_shared<CSurvey>();
    QSignalSpy saved(m_worker, &CProjectServiceWorker::projectSaved);
    QSignalSpy closed(m_worker, &CProjectServiceWorker::projectClosed);
    QSignalSpy applied(m_worker, &CProjectServiceWorker::changeSetApplied);
    QSignalSpy photo(m_worker, &CProjectServiceWorker::surveyPhotoCreated);
    QSignalSpy video(m_worker, &CProjectServiceWorker::surveyVideoCreated);
    QSignalSpy manholes(m_worker, &CProjectServiceWorker::manholeListLoaded);
    m_worker->saveProject(1, stranger);
    m_worker->closeProject(2, stranger);
    m_worker->applyChangeSet(3, std::make_shared<CSurveyChangeSet>(stranger));
    m_worker->createSurveyPhoto(4, stranger, survey, QStringLiteral("a.jpg"), QString(), 0, 0, 0);
    m_worker->createSurveyVideo(5, stranger, survey, QStringLiteral("a.mp4"), QString());
    m_worker->loadManholeList(6, stranger);
    // The sum counts the answers of all six spies together. The reads of at(0) that follow make
    // sure that each spy holds one of them.
    QCOMPARE(saved.count() + closed.count() + applied.count() + photo.count() + video.count() + manholes.count(), 6);
    QCOMPARE(saved.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorInternal);
    QCOMPARE(closed.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorInternal);
    QCOMPARE(applied.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorInternal);
    QCOMPARE(photo.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorInternal);
    QCOMPARE(video.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorInternal);
    QCOMPARE(manholes.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorInternal);
    QVERIFY(survey->photos().isEmpty());
    // None of the refused requests left a file or folder in the root.
    QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Goes through the two ways a save can be hindered. If only the backup cannot be made, the save
// still succeeds. If project.xml cannot be replaced, the save fails and the existing backup keeps
// its content.
void TestProjectServiceWorker::saveFailureKeepsPreviousFile()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("P"), &project);
    const QByteArray before = readAll(path + ProjectFileName);
    // The backup name taken by a folder: the save still replaces project.xml, whole.
    QVERIFY(QDir().mkpath(path + ProjectBackupFileName + QStringLiteral("/x")));
    project->setDescription(QStringLiteral("changed"));
    QSignalSpy saved(m_worker, &CProjectServiceWorker::projectSaved);
    m_worker->saveProject(1, project);
    QCOMPARE(saved.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QVERIFY(readAll(path + ProjectFileName).contains("changed"));

    // project.xml itself cannot be replaced: error 4, and the backup still holds a readable project.
    QVERIFY(QDir(path + ProjectBackupFileName).removeRecursively());
    QVERIFY(GvTest::writeFile(path + ProjectBackupFileName, before));
    QVERIFY(QFile::remove(path + ProjectFileName));
    // The same obstacle now stands in place of project.xml. Both the folder and the backup are
    // prepared by hand, so the bytes compared below are known.
    QVERIFY(QDir().mkpath(path + ProjectFileName + QStringLiteral("/x")));
    m_worker->saveProject(2, project);
    QCOMPARE(saved.at(1).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorWriteFileAccess);
    QCOMPARE(readAll(path + ProjectBackupFileName), before);
    QVERIFY(load(path));
}

// The photo has already been taken when the project file fails to save. It stays in the record, so
// a later save can still write it.
void TestProjectServiceWorker::photoRegistrationFailureKeepsPhotoInMemory()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("P"), &project);
    auto survey = std::make_shared<CSurvey>();
    project->addSurvey(survey);
    // The project file is swapped for a folder that is not empty, so writing it must fail while
    // the project stays open.
    QVERIFY(QFile::remove(path + ProjectFileName));
    QVERIFY(QDir().mkpath(path + ProjectFileName + QStringLiteral("/x")));
    QSignalSpy photo(m_worker, &CProjectServiceWorker::surveyPhotoCreated);
    m_worker->createSurveyPhoto(11, project, survey, QStringLiteral("p.jpg"), QStringLiteral("c"), 1, 2, 3);
    QCOMPARE(photo.count(), 1);
    QCOMPARE(photo.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorWriteFileAccess);
    QCOMPARE(survey->photos().size(), 1);
    // The answer hands over the very object that the survey lists, not a copy, even when it
    // carries an error.
    QCOMPARE(photo.at(0).at(2).value<SurveyPhotoPtr>(), survey->photos().first());
}

// File names come in bare and are put below "Photos/" or "Videos/" in the record. The answer
// returns the bare name, so the caller can tell which file it is about.
void TestProjectServiceWorker::photoAndVideoRegistration()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("P"), &project);
    auto survey = std::make_shared<CSurvey>();
    project->addSurvey(survey);
    QSignalSpy photo(m_worker, &CProjectServiceWorker::surveyPhotoCreated);
    QSignalSpy video(m_worker, &CProjectServiceWorker::surveyVideoCreated);
    m_worker->createSurveyPhoto(11, project, survey, QStringLiteral("p.jpg"), QStringLiteral("c"), 1.5, 2.5, 3.5);
    m_worker->createSurveyVideo(12, project, survey, QStringLiteral("v.mp4"), QString());
    QCOMPARE(photo.at(0).at(0).toUInt(), 11u);
    QCOMPARE(photo.at(0).at(1).toString(), QStringLiteral("p.jpg"));
    QCOMPARE(photo.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QCOMPARE(video.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    const SurveyProjectPtr reread = load(path);
    QVERIFY(reread);
    QCOMPARE(reread->surveys().first()->photos().first()->path(), QStringLiteral("Photos/p.jpg"));
    QCOMPARE(reread->surveys().first()->photos().first()->altitude(), 3.5);
    QCOMPARE(reread->surveys().first()->videos().first()->path(), QStringLiteral("Videos/v.mp4"));
    CProjectXmlReader reader;
    // The backup is one write behind. Filing the photo wrote the file with the survey in it, then
    // filing the video made that file the backup, so the backup knows the survey but no video.
    const SurveyProjectPtr backup = reader.read(path + ProjectBackupFileName, false);
    QVERIFY(backup);
    QCOMPARE(backup->surveys().first()->videos().size(), 0);
}

// A camera whose counter started again (a formatted card, a second camera) names a new file like
// one the project lists: the new one is listed too, under a numbered name that no survey lists and
// no file has, and remembers its name on the camera. The first record stays as it was.
void TestProjectServiceWorker::takenMediaNameIsListedBeside()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("P"), &project);
    auto survey = std::make_shared<CSurvey>();
    project->addSurvey(survey);
    QSignalSpy photo(m_worker, &CProjectServiceWorker::surveyPhotoCreated);
    QSignalSpy video(m_worker, &CProjectServiceWorker::surveyVideoCreated);
    // No image is written to the disk for the first filings. The later numbers result from what
    // the project lists, not from files found in the folder.
    m_worker->createSurveyPhoto(1, project, survey, QStringLiteral("IMG_0004.JPG"), QStringLiteral("c"), 1, 2, 3);
    m_worker->createSurveyVideo(2, project, survey, QStringLiteral("VID_0005.MP4"), QString());
    m_worker->createSurveyPhoto(3, project, survey, QStringLiteral("IMG_0004.JPG"), QString(), 7, 8, 9);
    m_worker->createSurveyVideo(4, project, survey, QStringLiteral("VID_0005.MP4"), QString());
    QCOMPARE(photo.count(), 2);
    QCOMPARE(video.count(), 2);
    QCOMPARE(photo.at(1).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QCOMPARE(video.at(1).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    const SurveyPhotoPtr second = photo.at(1).at(2).value<SurveyPhotoPtr>();
    const SurveyVideoPtr secondVideo = video.at(1).at(2).value<SurveyVideoPtr>();
    QVERIFY(second && secondVideo);
    // The number goes before the extension, which keeps its capitals: IMG_0004.JPG becomes
    // IMG_0004_1.JPG.
    QCOMPARE(second->path(), QStringLiteral("Photos/IMG_0004_1.JPG"));
    QCOMPARE(second->cameraOrigin().name, QStringLiteral("IMG_0004.JPG"));
    // Just the name on the camera is known at this point. Size and time are missing, so the file
    // does not count as downloaded.
    QVERIFY(!second->cameraOrigin().isDownloaded());
    QCOMPARE(secondVideo->path(), QStringLiteral("Videos/VID_0005_1.MP4"));
    QCOMPARE(secondVideo->cameraOrigin().name, QStringLiteral("VID_0005.MP4"));
    QCOMPARE(survey->photos().size(), 2);
    QCOMPARE(survey->videos().size(), 2);
    // The first photo has the name it had on the camera, so nothing extra is remembered for it.
    QVERIFY(survey->photos().first()->cameraOrigin().isEmpty());

    // Another survey shares the project's folders: its file of the name is numbered on, past a
    // name that a file in the folder has.
    auto other = std::make_shared<CSurvey>();
    project->addSurvey(other);
    // _1 is listed by the first survey and _2 now exists as a file that no survey lists. The next
    // free name is therefore _3.
    QVERIFY(GvTest::writeFile(path + QStringLiteral("Photos/IMG_0004_2.JPG"), "x"));
    m_worker->createSurveyPhoto(5, project, other, QStringLiteral("IMG_0004.JPG"), QString(), 0, 0, 0);
    QCOMPARE(other->photos().size(), 1);
    QCOMPARE(other->photos().first()->path(), QStringLiteral("Photos/IMG_0004_3.JPG"));

    const SurveyProjectPtr reread = load(path);
    QVERIFY(reread);
    const QVector<SurveyPhotoPtr> photos = reread->surveys().first()->photos();
    QCOMPARE(photos.size(), 2);
    QCOMPARE(photos.first()->path(), QStringLiteral("Photos/IMG_0004.JPG"));
    QCOMPARE(photos.first()->longitude(), 1.0);
    QCOMPARE(photos.last()->path(), QStringLiteral("Photos/IMG_0004_1.JPG"));
    QCOMPARE(photos.last()->cameraOrigin().name, QStringLiteral("IMG_0004.JPG"));
    QCOMPARE(reread->surveys().first()->videos().last()->cameraOrigin().name, QStringLiteral("VID_0005.MP4"));
}

namespace {

// What happens to the project between the filing that gathers its names and the filing whose name
// is checked. Each value stands for one case of the switch in freeNamesFollowEveryEdit().
enum class MediaEdit {
    None,
    PhotoDeleted,
    SurveyDeleted,
    SurveyEdited,
    KeptBeside,
    FrameSaved,
    CloudDownload,
    Reopened,
    ChangedBeforeSave,
};

} // namespace

// Lets Qt store the enum in the test table. The macro has to stand outside the unnamed namespace,
// after the type is declared.
Q_DECLARE_METATYPE(MediaEdit)

void TestProjectServiceWorker::freeNamesFollowEveryEdit_data()
{
    // fileName is the name the camera gives to the file filed last, and listedAs is the path that
    // the project should list for it.
    QTest::addColumn<MediaEdit>("edit");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("listedAs");
    // None of the listed media is on the disk: only what the project lists makes a name taken.
    QTest::newRow("listed, not on the disk") << MediaEdit::None << "IMG_0001.JPG" << "Photos/IMG_0001_1.JPG";
    QTest::newRow("filed just before") << MediaEdit::None << "IMG_0003.JPG" << "Photos/IMG_0003_1.JPG";
    QTest::newRow("photo deleted in the gallery") << MediaEdit::PhotoDeleted << "IMG_0001.JPG" << "Photos/IMG_0001.JPG";
    // The first survey alone lists IMG_0001.JPG and MOV_0001.MP4. Once it is deleted both names
    // can be used again without a number.
    QTest::newRow("survey deleted") << MediaEdit::SurveyDeleted << "IMG_0001.JPG" << "Photos/IMG_0001.JPG";
    QTest::newRow("survey deleted, its video") << MediaEdit::SurveyDeleted << "MOV_0001.MP4" << "Videos/MOV_0001.MP4";
    // Editing a survey does not give up its media names, so IMG_0001.JPG is still taken and the
    // new file gets _1.
    QTest::newRow("survey edited, one created") << MediaEdit::SurveyEdited << "IMG_0001.JPG" << "Photos/IMG_0001_1.JPG";
    // Here the edit lists IMG_0001_1.JPG beside IMG_0001.JPG, so the new file has to go on to _2.
    QTest::newRow("download kept beside") << MediaEdit::KeptBeside << "IMG_0001.JPG" << "Photos/IMG_0001_2.JPG";
    QTest::newRow("frame saved in the media view") << MediaEdit::FrameSaved << "FRAME.jpg" << "Photos/FRAME_1.jpg";
    // The listed photo arrives on the disk after the names were gathered. It is one photo that
    // takes one name, so the new file gets _1.
    QTest::newRow("cloud download of a listed photo") << MediaEdit::CloudDownload << "IMG_0002.JPG"
                                                      << "Photos/IMG_0002_1.JPG";
    QTest::newRow("reopened from its file") << MediaEdit::Reopened << "IMG_0003.JPG" << "Photos/IMG_0003_1.JPG";
    // The edit changes a record from IMG_0002 to IMG_0007. The old name must become free and the
    // new one taken, though no change set told the worker so.
    QTest::newRow("renamed record, old name") << MediaEdit::ChangedBeforeSave << "IMG_0002.JPG" << "Photos/IMG_0002.JPG";
    QTest::newRow("renamed record, new name") << MediaEdit::ChangedBeforeSave << "IMG_0007.JPG" << "Photos/IMG_0007_1.JPG";
}

// The names a project lists are kept between filings: whatever changes them (deleting, the survey
// list, downloads, a save of records changed elsewhere), a new medium never takes a listed name
// and a freed name is free again.
void TestProjectServiceWorker::freeNamesFollowEveryEdit()
{
    QFETCH(MediaEdit, edit);
    QFETCH(QString, fileName);
    QFETCH(QString, listedAs);

    // The starting state: the first survey lists photo 0001 and video 0001, the second lists photo
    // 0002, and none of them exists as a file.
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("P"), &project);
    auto first = std::make_shared<CSurvey>();
    first->setUpstreamManhole(QStringLiteral("MH1"));
    const auto firstPhoto = std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/IMG_0001.JPG"), QString(), 0, 0, 0);
    first->addPhoto(firstPhoto);
    first->addVideo(std::make_shared<CSurveyVideo>(QStringLiteral("Videos/MOV_0001.MP4"), QString()));
    auto second = std::make_shared<CSurvey>();
    second->setUpstreamManhole(QStringLiteral("MH2"));
    const auto secondPhoto = std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/IMG_0002.JPG"), QString(), 0, 0, 0);
    second->addPhoto(secondPhoto);
    project->setSurveys({first, second});
    QSignalSpy saved(m_worker, &CProjectServiceWorker::projectSaved);
    m_worker->saveProject(1, project);
    QCOMPARE(saved.count(), 1);
    QSignalSpy photos(m_worker, &CProjectServiceWorker::surveyPhotoCreated);
    QSignalSpy videos(m_worker, &CProjectServiceWorker::surveyVideoCreated);
    QSignalSpy applied(m_worker, &CProjectServiceWorker::changeSetApplied);
    // The names are gathered here at the latest; every edit below comes after.
    m_worker->createSurveyPhoto(2, project, second, QStringLiteral("IMG_0003.JPG"), QString(), 0, 0, 0);
    // This filing adds photo 0003 to the second survey. It also explains why the photo spy holds
    // two answers at the end.
    QCOMPARE(photos.count(), 1);
    QCOMPARE(photos.at(0).at(2).value<SurveyPhotoPtr>()->path(), QStringLiteral("Photos/IMG_0003.JPG"));

    switch (edit) {
    case MediaEdit::None:
        break;
    case MediaEdit::PhotoDeleted: {
        auto set = std::make_shared<CSurveyMediaChangeSet>(project);
        set->removePhoto(first, firstPhoto);
        m_worker->applyChangeSet(3, set);
        break;
    }
    // Nothing names the media here. They go with their survey, and their names have to be released
    // all the same.
    case MediaEdit::SurveyDeleted: {
        auto set = std::make_shared<CSurveyChangeSet>(project);
        set->deleteSurvey(first);
        m_worker->applyChangeSet(3, set);
        break;
    }
    case MediaEdit::SurveyEdited: {
        auto set = std::make_shared<CSurveyChangeSet>(project);
        // beginSurveyEdit() comes before the change, so the set knows of the survey while it still
        // has its former values.
        set->beginSurveyEdit(first);
        first->setUpstreamManhole(QStringLiteral("MH1a"));
        set->createSurvey();
        m_worker->applyChangeSet(3, set);
        break;
    }
    case MediaEdit::KeptBeside: {
        // A camera file downloaded beside a different file of its name, listed by the numbered name.
        auto set = std::make_shared<CSurveyMediaChangeSet>(project);
        // addPhoto() hands out a new empty record, and the path is filled in before the set is
        // applied.
        const SurveyPhotoPtr kept = set->addPhoto(first);
        kept->setPath(QStringLiteral("Photos/IMG_0001_1.JPG"));
        kept->setCameraOrigin(CCameraOrigin{QStringLiteral("IMG_0001.JPG"), 5, QStringLiteral("2024-05-06 10:00:00")});
        m_worker->applyChangeSet(3, set);
        break;
    }
    case MediaEdit::FrameSaved: {
        auto set = std::make_shared<CSurveyMediaChangeSet>(project);
        set->addPhoto(second)->setPath(QStringLiteral("Photos/FRAME.jpg"));
        m_worker->applyChangeSet(3, set);
        break;
    }
    case MediaEdit::CloudDownload:
        // Only the file appears. Neither the record nor the worker is told of it.
        QVERIFY(GvTest::writeFile(path + QStringLiteral("Photos/IMG_0002.JPG"), "from the cloud"));
        break;
    case MediaEdit::Reopened: {
        QSignalSpy closed(m_worker, &CProjectServiceWorker::projectClosed);
        m_worker->closeProject(3, project);
        QCOMPARE(closed.count(), 1);
        // Closing drops the old record and loading makes a new one from the file. Project and
        // survey both have to be taken from the new record, because the worker refuses one it no
        // longer has open.
        project = load(path);
        QVERIFY(project);
        // Runs the work that the worker leaves for after the answer to a load, so the next filing
        // meets it done.
        QCoreApplication::processEvents();
        second = project->surveys().last();
        break;
    }
    case MediaEdit::ChangedBeforeSave:
        // The path is changed straight in the record, and the worker can learn of it only from the
        // save that follows.
        secondPhoto->setPath(QStringLiteral("Photos/IMG_0007.JPG"));
        m_worker->saveProject(3, project);
        QCOMPARE(saved.count(), 2);
        QCOMPARE(saved.last().at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
        break;
    }
    // qAsConst keeps the loop from detaching the list. In the cases without a change set the list
    // is empty and nothing is checked.
    for (const QList<QVariant> &result : qAsConst(applied))
        QCOMPARE(result.at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);

    QString filed;
    if (fileName.endsWith(QLatin1String(".MP4"))) {
        m_worker->createSurveyVideo(4, project, second, fileName, QString());
        QCOMPARE(videos.count(), 1);
        QCOMPARE(videos.last().at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
        filed = videos.last().at(2).value<SurveyVideoPtr>()->path();
    } else {
        m_worker->createSurveyPhoto(4, project, second, fileName, QString(), 0, 0, 0);
        QCOMPARE(photos.count(), 2);
        QCOMPARE(photos.last().at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
        filed = photos.last().at(2).value<SurveyPhotoPtr>()->path();
    }
    QCOMPARE(filed, listedAs);

    // No two records of the project, as written, share a name.
    const SurveyProjectPtr reread = CProjectServiceWorker::readProjectFile(path, false, nullptr);
    QVERIFY(reread);
    QStringList listed;
    for (const SurveyPtr &survey : reread->surveys()) {
        for (const SurveyPhotoPtr &photo : survey->photos())
            listed << photo->path();
        for (const SurveyVideoPtr &video : survey->videos())
            listed << video->path();
    }
    QVERIFY(listed.contains(listedAs));
    // removeDuplicates() returns how many entries it took out, so 0 means that every path in the
    // written project occurs once.
    QCOMPARE(listed.removeDuplicates(), 0);
}

// Filing media serializes only the survey it went into; the file is still the whole project, and the
// file as loaded becomes the backup. A survey the screens added, and a change set, are written too.
void TestProjectServiceWorker::mediaFiledIntoALoadedProject()
{
    // Starts from a file made outside the worker and loaded, not from a project the worker
    // created, so the first filing has to fit into content it only read.
    const QString path = m_root + QStringLiteral("Main/");
    const QByteArray original = fixture(QStringLiteral("project-v2.xml"));
    QVERIFY(GvTest::writeFile(path + ProjectFileName, original));
    const SurveyProjectPtr project = load(path);
    QVERIFY(project);
    // What the worker does once the load is answered.
    QCoreApplication::processEvents();
    QSignalSpy photo(m_worker, &CProjectServiceWorker::surveyPhotoCreated);
    QSignalSpy video(m_worker, &CProjectServiceWorker::surveyVideoCreated);
    const SurveyPtr manhole = project->surveys().at(1);
    m_worker->createSurveyPhoto(1, project, manhole, QStringLiteral("m.jpg"), QStringLiteral("lid"), 1, 2, 3);
    QCOMPARE(photo.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    // The expected bytes come from writing the whole project anew. If the text kept for the other
    // surveys were out of date, the two would differ.
    QCOMPARE(readAll(path + ProjectFileName), CProjectXmlWriter().toByteArray(project));
    QCOMPARE(readAll(path + ProjectBackupFileName), original);

    const QByteArray withPhoto = readAll(path + ProjectFileName);
    auto added = std::make_shared<CSurvey>();
    added->setUpstreamManhole(QStringLiteral("MH7"));
    // This survey is added behind the worker's back, and the video goes into another one. The file
    // must still contain it, so what is kept cannot be limited to the surveys known at loading.
    project->addSurvey(added);
    m_worker->createSurveyVideo(2, project, project->surveys().at(0), QStringLiteral("s.mp4"), QString());
    QCOMPARE(video.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QCOMPARE(readAll(path + ProjectFileName), CProjectXmlWriter().toByteArray(project));
    // Each write moves the former file to the backup: first the file as loaded, now the one that
    // has the photo and not yet the video.
    QCOMPARE(readAll(path + ProjectBackupFileName), withPhoto);

    auto changeSet = std::make_shared<CSurveyChangeSet>(project);
    // The manhole survey was serialized when its photo was filed. After this edit its text has to
    // be made again, or the file would lack the new comment.
    changeSet->beginSurveyEdit(manhole);
    manhole->setComment(QStringLiteral("edited"));
    QSignalSpy applied(m_worker, &CProjectServiceWorker::changeSetApplied);
    m_worker->applyChangeSet(3, changeSet);
    QCOMPARE(applied.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QVERIFY(readAll(path + ProjectFileName).contains("<comment>edited</comment>"));
    QCOMPARE(readAll(path + ProjectFileName), CProjectXmlWriter().toByteArray(project));
}

// With "../../" in front, "Photos/" would be left and the path would end outside the project. The
// name is refused as Internal, and no record is made for it.
void TestProjectServiceWorker::refusesMediaNamesThatLeaveTheFolder()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("P"), &project);
    auto survey = std::make_shared<CSurvey>();
    project->addSurvey(survey);
    QSignalSpy photo(m_worker, &CProjectServiceWorker::surveyPhotoCreated);
    m_worker->createSurveyPhoto(1, project, survey, QStringLiteral("../../x.jpg"), QString(), 0, 0, 0);
    QCOMPARE(photo.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorInternal);
    QVERIFY(survey->photos().isEmpty());
    QVERIFY(load(path));
}

// The error numbers are those of ProjectError: 11 open, 13 no usable name, 14 name taken, 15
// folder exists and 21 too long.
void TestProjectServiceWorker::renameErrors_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("error");
    QTest::newRow("open") << "New" << true << 11;
    QTest::newRow("taken") << "beta" << false << 14;
    // A project's own name in other letters counts as an existing folder (15), not as a taken name
    // (14).
    QTest::newRow("same name other case") << "ALPHA" << false << 15;
    QTest::newRow("folder exists") << "Gamma" << false << 15;
    QTest::newRow("empty") << "" << false << 13;
    QTest::newRow("dot dot") << ".." << false << 13;
    QTest::newRow("dot") << "." << false << 13;
    QTest::newRow("too long: 304 characters") << QString(304, QLatin1Char('a')) << false << 21;
    QTest::newRow("too long: 123 two-byte characters") << QString(QChar(0x00E4)).repeated(123) << false << 21;
    // Kept whole when renamed: a blank at the end makes it one byte too long.
    QTest::newRow("too long: 244 bytes and a blank") << QString(244, QLatin1Char('a')) + ' ' << false << 21;
}

// Every refusal has to leave things as they were: the answer names the old path with an empty new
// one, project.xml has the same bytes, and the three folders keep their names.
void TestProjectServiceWorker::renameErrors()
{
    QFETCH(QString, newName);
    QFETCH(bool, open);
    QFETCH(int, error);
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("Alpha"), &project);
    QVERIFY(!createProject(QStringLiteral("Beta")).isEmpty());
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("Gamma")));
    // An open project is refused for that reason alone. For the rows about names it has to be
    // closed, or they would all give 11.
    if (!open) {
        QSignalSpy closed(m_worker, &CProjectServiceWorker::projectClosed);
        m_worker->closeProject(1, project);
    }
    const QByteArray before = readAll(path + ProjectFileName);
    QSignalSpy renamed(m_worker, &CProjectServiceWorker::projectRenamed);
    m_worker->renameProject(5, path, newName);
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(int(renamed.at(0).at(3).value<ProjectTypes::ProjectError>()), error);
    QCOMPARE(renamed.at(0).at(1).toString(), path);
    QCOMPARE(renamed.at(0).at(2).toString(), QString());
    QCOMPARE(readAll(path + ProjectFileName), before);
    QCOMPARE(QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"Alpha", "Beta", "Gamma"}));
}

// The project keeps the name as typed, colon included, while the folder becomes "New_ name". The
// renamed project also gets a new id, so code that remembers the old one will not find it.
void TestProjectServiceWorker::renameSuccess()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("Alpha"), &project);
    const QUuid oldId = project->id();
    m_worker->closeProject(1, project);
    QSignalSpy renamed(m_worker, &CProjectServiceWorker::projectRenamed);
    m_worker->renameProject(5, path, QStringLiteral("New: name"));
    QCOMPARE(renamed.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    const QString newPath = m_root + QStringLiteral("New_ name/");
    QCOMPARE(renamed.at(0).at(2).toString(), newPath);
    const SurveyProjectPtr reread = load(newPath);
    QVERIFY(reread);
    QCOMPARE(reread->name(), QStringLiteral("New: name"));
    QVERIFY(reread->id() != oldId);
    // The entry is moved to the new path. If the old one had stayed, there would be two.
    QCOMPARE(m_worker->projectList().size(), 1);
    QCOMPARE(m_worker->projectList().first().folderPath(), newPath);
}

// The folder holds a good project, so its place outside the root is the only reason to refuse it.
// Had it been renamed, "Moved" would lie next to it.
void TestProjectServiceWorker::renameOnlyProjectFoldersOfTheRoot()
{
    const QString outside = m_dir->path() + QStringLiteral("/outside/");
    QVERIFY(GvTest::writeFile(outside + ProjectFileName, fixture(QStringLiteral("project-v1.xml"))));
    QSignalSpy renamed(m_worker, &CProjectServiceWorker::projectRenamed);
    m_worker->renameProject(5, outside, QStringLiteral("Moved"));
    QCOMPARE(renamed.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorInternal);
    QVERIFY(QFile::exists(outside + ProjectFileName));
    QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/Moved")));
}

// Renaming moves the folder first and writes the new name into the project file after that. When
// the write fails the move has to be undone, or the folder and the name in the file would
// disagree.
void TestProjectServiceWorker::renameWriteFailureRestoresFolder()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("Alpha"), &project);
    m_worker->closeProject(1, project);
    // Only the backup is readable and project.xml cannot be replaced: the write fails after the folder moved.
    const QByteArray backup = readAll(path + ProjectFileName);
    QVERIFY(GvTest::writeFile(path + ProjectBackupFileName, backup));
    QVERIFY(QFile::remove(path + ProjectFileName));
    // The folder in place of project.xml leaves the backup as the one readable source. The project
    // can therefore be read for the rename, but not written.
    QVERIFY(QDir().mkpath(path + ProjectFileName + QStringLiteral("/x")));
    QSignalSpy renamed(m_worker, &CProjectServiceWorker::projectRenamed);
    m_worker->renameProject(5, path, QStringLiteral("Other"));
    // The answer tells of a failed rename, not of a failed write, since that is what was asked
    // for.
    QCOMPARE(renamed.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorRenameFileAccess);
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("Other")));
    QCOMPARE(readAll(path + ProjectBackupFileName), backup);
}

// The paths are relative to the temporary directory and the root is "root/". Only a direct child
// of the root may be deleted, judged by where the path leads: "root/Alpha/.." leads to the root
// itself and is refused.
void TestProjectServiceWorker::deleteOnlyProjectFolders_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("error");
    QTest::newRow("project") << "root/Alpha/" << 0;
    QTest::newRow("project without slash") << "root/Alpha" << 0;
    QTest::newRow("root itself") << "root/" << 10;
    QTest::newRow("parent of root") << "root/../" << 10;
    QTest::newRow("dot dot name") << "root/Alpha/.." << 10;
    QTest::newRow("outside the root") << "outside/" << 10;
    QTest::newRow("nested") << "root/Alpha/Photos/" << 10;
    QTest::newRow("empty") << "" << 10;
}

// Deletion removes a whole tree, so each row also checks that the root and a file outside it
// survive, whatever path was passed.
void TestProjectServiceWorker::deleteOnlyProjectFolders()
{
    QFETCH(QString, relative);
    QFETCH(int, error);
    SurveyProjectPtr alphaProject;
    const QString alpha = createProject(QStringLiteral("Alpha"), &alphaProject);
    // An open project is never deleted: Alpha is closed first.
    m_worker->closeProject(4, alphaProject);
    QVERIFY(GvTest::writeFile(m_dir->path() + QStringLiteral("/outside/keep"), "x"));
    // The empty row has to pass an empty string. With the prefix it would name the temporary
    // directory and test something else.
    const QString path = relative.isEmpty() ? QString() : m_dir->path() + QLatin1Char('/') + relative;
    QSignalSpy deleted(m_worker, &CProjectServiceWorker::projectDeleted);
    m_worker->deleteProject(3, path);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(int(deleted.at(0).at(2).value<ProjectTypes::ProjectError>()), error);
    QVERIFY(QFile::exists(m_dir->path() + QStringLiteral("/outside/keep")));
    QVERIFY(QFileInfo(m_root).isDir());
    // Alpha is gone exactly in the rows that answer without error.
    QCOMPARE(QFileInfo::exists(alpha), error != 0);
    if (error == 0 && relative.endsWith(QLatin1Char('/')))
        QVERIFY(m_worker->projectList().isEmpty());
}

void TestProjectServiceWorker::deleteFailureKeepsEntry()
{
    // A link into another folder is removed as a link; what it points to stays.
    QVERIFY(GvTest::writeFile(m_dir->path() + QStringLiteral("/target/project.xml"), fixture(QStringLiteral("project-v1.xml"))));
    QVERIFY(QFile::link(m_dir->path() + QStringLiteral("/target"), m_root + QStringLiteral("link")));
    QSignalSpy deleted(m_worker, &CProjectServiceWorker::projectDeleted);
    // With the slash at the end the path names the folder behind the link. Deleting through it
    // would empty the target, so the worker has to treat the entry in the root as a link.
    m_worker->deleteProject(3, m_root + QStringLiteral("link/"));
    QCOMPARE(deleted.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QVERIFY(QFile::exists(m_dir->path() + QStringLiteral("/target/project.xml")));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("link")));
}

// The open project stays whole; once closed it can go.
void TestProjectServiceWorker::deleteRefusesOpenProject()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("Open"), &project);
    QSignalSpy deleted(m_worker, &CProjectServiceWorker::projectDeleted);
    // Three spellings of the same folder: as reported, without the slash, and by way of
    // "Photos/..". The check for open projects must recognise them all, or one spelling would get
    // past it.
    for (const QString &form : QStringList{path, path.chopped(1), path + QStringLiteral("Photos/..")}) {
        m_worker->deleteProject(3, form);
        // takeFirst() empties the spy, so each pass reads the answer to its own request and not an
        // earlier one.
        QCOMPARE(deleted.takeFirst().at(2).value<ProjectTypes::ProjectError>(),
                 ProjectTypes::ProjectErrorDeleteProjectOpen);
        QVERIFY(QFile::exists(path + ProjectFileName));
        QCOMPARE(listNames(*m_worker), QStringList{"Open"});
    }
    m_worker->closeProject(4, project);
    m_worker->deleteProject(5, path);
    QCOMPARE(deleted.takeFirst().at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QVERIFY(!QFileInfo::exists(path));
}

// Two records of one folder would save over each other's changes: a folder that is open gives the
// record it is open with, however its path is written, until it is closed.
void TestProjectServiceWorker::loadingAnOpenFolderGivesItsRecord_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("same path") << "";
    // The dash is only a mark for the test, which then cuts off the last character. It is not
    // appended to the path.
    QTest::newRow("without the slash") << "-";
    QTest::newRow("with a dot") << "./";
}

void TestProjectServiceWorker::loadingAnOpenFolderGivesItsRecord()
{
    QFETCH(QString, suffix);
    SurveyProjectPtr created;
    const QString path = createProject(QStringLiteral("Once"), &created);
    const QString form = suffix == QLatin1String("-") ? path.chopped(1) : path + suffix;
    ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorInternal;
    // Compares the shared pointers, so the load has to return the same object and not an equal
    // one. Error starts as Internal to show that the answer really set it.
    QCOMPARE(load(form, &error), created);
    QCOMPARE(error, ProjectTypes::ProjectErrorNone);

    // A change through one holder is the change of every holder: the record is saved once.
    auto changeSet = std::make_shared<CSurveyChangeSet>(created);
    changeSet->createSurvey()->setUpstreamManhole(QStringLiteral("U"));
    QSignalSpy applied(m_worker, &CProjectServiceWorker::changeSetApplied);
    m_worker->applyChangeSet(9, changeSet);
    QCOMPARE(applied.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QCOMPARE(load(path)->surveys().size(), 1);

    m_worker->closeProject(4, created);
    // Closed, the folder is read from the disk again and gives a new object with the saved survey.
    // That object is now the open one, and the next load returns it.
    const SurveyProjectPtr reloaded = load(path);
    QVERIFY(reloaded && reloaded != created);
    QCOMPARE(reloaded->surveys().size(), 1);
    QCOMPARE(load(path), reloaded);
}

// Order is the point here: the project is saved without the survey first and its media are deleted
// after that. A stop in between leaves files too many, never a project that lists missing ones.
void TestProjectServiceWorker::surveyChangeSetDeletesMediaAfterSave()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("P"), &project);
    auto kept = std::make_shared<CSurvey>();
    kept->setUpstreamManhole(QStringLiteral("U1"));
    kept->setDownstreamManhole(QStringLiteral("D1"));
    auto doomed = std::make_shared<CSurvey>();
    doomed->setUpstreamManhole(QStringLiteral("X"));
    doomed->addPhoto(std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/d.jpg"), QString(), 0, 0, 0));
    doomed->addVideo(std::make_shared<CSurveyVideo>(QStringLiteral("Videos/d.mp4"), QString()));
    project->setSurveys({kept, doomed});
    QVERIFY(GvTest::writeFile(path + QStringLiteral("Photos/d.jpg"), "p"));
    QVERIFY(GvTest::writeFile(path + QStringLiteral("Videos/d.mp4"), "v"));
    // Lies in the same folder but belongs to no deleted record, so it shows that the folder is not
    // simply swept.
    QVERIFY(GvTest::writeFile(path + QStringLiteral("Photos/other.jpg"), "o"));

    auto set = std::make_shared<CSurveyChangeSet>(project);
    set->deleteSurvey(doomed);
    QSignalSpy applied(m_worker, &CProjectServiceWorker::changeSetApplied);
    m_worker->applyChangeSet(21, set);
    QCOMPARE(applied.count(), 1);
    QCOMPARE(applied.at(0).at(0).toUInt(), 21u);
    // The answer returns the same change set that was handed in, so the caller can tell which of
    // its edits is done.
    QCOMPARE(applied.at(0).at(1).value<AbstractChangeSetPtr>(), AbstractChangeSetPtr(set));
    QCOMPARE(applied.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QVERIFY(!QFile::exists(path + QStringLiteral("Photos/d.jpg")));
    QVERIFY(!QFile::exists(path + QStringLiteral("Videos/d.mp4")));
    QVERIFY(QFile::exists(path + QStringLiteral("Photos/other.jpg")));
    QCOMPARE(project->surveys(), QVector<SurveyPtr>{kept});
    CManholeXmlReader manholes;
    const ManholeListPtr list = manholes.read(path + ManholeFileName);
    QVERIFY(list);
    // Applying the set also writes the manhole list from the surveys that are left. "X" went with
    // its survey, and the other two come sorted by name, D1 before U1.
    QCOMPARE(list->size(), 2);
    QCOMPARE(list->at(0).name(), QStringLiteral("D1"));
    QCOMPARE(list->at(1).name(), QStringLiteral("U1"));
    QVERIFY(QFile::exists(path + ProjectBackupFileName));
}

// The save fails, so the file on the disk may still list the photo and its file has to stay. The
// record in memory keeps the deletion, so a later save can write it.
void TestProjectServiceWorker::failedChangeSetSaveKeepsMedia()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("P"), &project);
    auto doomed = std::make_shared<CSurvey>();
    doomed->addPhoto(std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/d.jpg"), QString(), 0, 0, 0));
    project->setSurveys({doomed});
    QVERIFY(GvTest::writeFile(path + QStringLiteral("Photos/d.jpg"), "p"));
    QVERIFY(QFile::remove(path + ProjectFileName));
    QVERIFY(QDir().mkpath(path + ProjectFileName + QStringLiteral("/x")));
    auto set = std::make_shared<CSurveyChangeSet>(project);
    set->deleteSurvey(doomed);
    QSignalSpy applied(m_worker, &CProjectServiceWorker::changeSetApplied);
    m_worker->applyChangeSet(21, set);
    QCOMPARE(applied.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorWriteFileAccess);
    QVERIFY(project->surveys().isEmpty());
    QVERIFY(QFile::exists(path + QStringLiteral("Photos/d.jpg")));
}

// The projects folder on a card that was pulled (here: renamed away): a save, a survey change and a
// photo or video filed into the open project are refused with their own error, change no record and
// make nothing where the folder was; with the card back the same request is written onto it.
void TestProjectServiceWorker::nothingIsWrittenWhileTheProjectsFolderIsAway_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("project save") << "save";
    QTest::newRow("survey change set") << "changeSet";
    QTest::newRow("photo filed") << "photo";
    QTest::newRow("video filed") << "video";
}

void TestProjectServiceWorker::nothingIsWrittenWhileTheProjectsFolderIsAway()
{
    QFETCH(QString, request);
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("Card"), &project);
    QVERIFY(!path.isEmpty());
    auto survey = std::make_shared<CSurvey>();
    project->addSurvey(survey);
    // Brings the added survey into the file, so that file and record agree before the card goes.
    m_worker->saveProject(1, project);
    const QString card = m_dir->path() + QStringLiteral("/card-pulled/");
    // The open project's folder goes away with its root, while the worker still has the record
    // open.
    QVERIFY(QDir().rename(m_root, card));
    QSignalSpy rootAvailable(m_worker, &CProjectServiceWorker::projectRootAvailableChanged);

    // One request of the row; the error it answered with.
    uint taskId = 10;
    // Used twice, once without and once with the card. Each call makes its own spy, so an answer
    // is not mixed up with one from before, and any number of answers other than one is turned
    // into Internal, which neither comparison accepts.
    const auto send = [&]() -> ProjectTypes::ProjectError {
        // A fresh id for each attempt, so the second request counts as new.
        ++taskId;
        if (request == QLatin1String("save")) {
            QSignalSpy answer(m_worker, &CProjectServiceWorker::projectSaved);
            project->setDescription(QStringLiteral("described while the card was out"));
            m_worker->saveProject(taskId, project);
            return answer.count() == 1 ? answer.at(0).at(2).value<ProjectTypes::ProjectError>()
                                       : ProjectTypes::ProjectErrorInternal;
        }
        if (request == QLatin1String("changeSet")) {
            QSignalSpy answer(m_worker, &CProjectServiceWorker::changeSetApplied);
            auto set = std::make_shared<CSurveyChangeSet>(project);
            set->createSurvey();
            m_worker->applyChangeSet(taskId, set);
            return answer.count() == 1 ? answer.at(0).at(2).value<ProjectTypes::ProjectError>()
                                       : ProjectTypes::ProjectErrorInternal;
        }
        if (request == QLatin1String("photo")) {
            QSignalSpy answer(m_worker, &CProjectServiceWorker::surveyPhotoCreated);
            m_worker->createSurveyPhoto(taskId, project, survey, QStringLiteral("IMG_0001.jpg"), QString(), 1, 2, 3);
            return answer.count() == 1 ? answer.at(0).at(3).value<ProjectTypes::ProjectError>()
                                       : ProjectTypes::ProjectErrorInternal;
        }
        QSignalSpy answer(m_worker, &CProjectServiceWorker::surveyVideoCreated);
        m_worker->createSurveyVideo(taskId, project, survey, QStringLiteral("VID_0001.mp4"), QString());
        return answer.count() == 1 ? answer.at(0).at(3).value<ProjectTypes::ProjectError>()
                                   : ProjectTypes::ProjectErrorInternal;
    };

    QCOMPARE(send(), ProjectTypes::ProjectErrorProjectsFolderUnavailable);
    // A worker that made missing folders before writing would recreate the root here. The card
    // would later be mounted over that folder and hide what was written.
    QVERIFY2(!QFileInfo::exists(m_root), "the pulled card's folder was made anew");
    // The records are as they were on the card, and the list says the folder is away.
    QCOMPARE(project->surveys().size(), 1);
    QVERIFY(survey->photos().isEmpty() && survey->videos().isEmpty());
    // The refused request itself made the worker look at the root. The change is announced once,
    // without waiting for a timer.
    QCOMPARE(rootAvailable.count(), 1);
    QCOMPARE(rootAvailable.at(0).at(0).toBool(), false);

    // The card is back: the same request is written onto it.
    QVERIFY(QDir().rename(card, m_root));
    QCOMPARE(send(), ProjectTypes::ProjectErrorNone);
    const QByteArray xml = readAll(path + ProjectFileName);
    // Read from the card and not from the open record, to show that the request reached the disk.
    const SurveyProjectPtr onCard = CProjectServiceWorker::readProjectFile(path, false, nullptr);
    QVERIFY(onCard);
    // The change set row expects two surveys: the one saved at the start and the one from the
    // second attempt. A third would mean that the refused set had left its survey behind.
    if (request == QLatin1String("save"))
        QVERIFY(xml.contains("described while the card was out"));
    else if (request == QLatin1String("changeSet"))
        QCOMPARE(onCard->surveys().size(), 2);
    else
        QVERIFY(xml.contains(request == QLatin1String("photo") ? "Photos/IMG_0001.jpg" : "Videos/VID_0001.mp4"));
}

// One set mixes a removed photo, a new one, one added and removed again, and one whose path leaves
// the project. Each has its own file, so the checks can tell what happened to it.
void TestProjectServiceWorker::mediaChangeSet()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("P"), &project);
    auto survey = std::make_shared<CSurvey>();
    auto old = std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/old.jpg"), QString(), 0, 0, 0);
    survey->addPhoto(old);
    project->addSurvey(survey);
    QVERIFY(GvTest::writeFile(path + QStringLiteral("Photos/old.jpg"), "o"));
    QVERIFY(GvTest::writeFile(path + QStringLiteral("Photos/new.jpg"), "n"));
    QVERIFY(GvTest::writeFile(path + QStringLiteral("Photos/temp.jpg"), "t"));

    auto set = std::make_shared<CSurveyMediaChangeSet>(project);
    set->removePhoto(survey, old);
    set->addPhoto(survey)->setPath(QStringLiteral("Photos/new.jpg"));
    const SurveyPhotoPtr temp = set->addPhoto(survey);
    temp->setPath(QStringLiteral("Photos/temp.jpg"));
    // Added and removed in the same set, so the project never listed this photo. Its file must
    // still be deleted, or it would stay behind without a record.
    set->removePhoto(survey, temp);
    // A hostile path in the set never reaches the file system.
    auto hostile = std::make_shared<CSurveyPhoto>(QStringLiteral("../outside.jpg"), QString(), 0, 0, 0);
    // "../outside.jpg" seen from the project folder is this file in the root. It really exists, so
    // finding it afterwards shows that the path was refused and not merely missing.
    QVERIFY(GvTest::writeFile(m_root + QStringLiteral("outside.jpg"), "x"));
    set->removePhoto(survey, hostile);
    QSignalSpy applied(m_worker, &CProjectServiceWorker::changeSetApplied);
    m_worker->applyChangeSet(22, set);
    // The refused path does not make the set fail, and the other changes are carried out.
    QCOMPARE(applied.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QVERIFY(!QFile::exists(path + QStringLiteral("Photos/old.jpg")));
    QVERIFY(!QFile::exists(path + QStringLiteral("Photos/temp.jpg")));
    QVERIFY(QFile::exists(path + QStringLiteral("Photos/new.jpg")));
    QVERIFY(QFile::exists(m_root + QStringLiteral("outside.jpg")));
    const SurveyProjectPtr reread = load(path);
    QCOMPARE(reread->surveys().first()->photos().size(), 1);
    QCOMPARE(reread->surveys().first()->photos().first()->path(), QStringLiteral("Photos/new.jpg"));
}

// Measuring a project means going through its folder, so closing does it only after
// updateProjectSizeOnClose(). The first close leaves the old size although 5000 bytes were added,
// and the marked one adds exactly these.
void TestProjectServiceWorker::closeUpdatesSizeOnlyWhenMarked()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("P"), &project);
    const qint64 size = m_worker->projectList().first().size();
    QVERIFY(GvTest::writeFile(path + QStringLiteral("Photos/big.jpg"), QByteArray(5000, 'x')));
    m_worker->closeProject(1, project);
    QCOMPARE(m_worker->projectList().first().size(), size);

    SurveyProjectPtr again = load(path);
    QVERIFY(again);
    // The mark has to be set while the project is open, before the close that acts on it.
    m_worker->updateProjectSizeOnClose(again);
    QSignalSpy closed(m_worker, &CProjectServiceWorker::projectClosed);
    m_worker->closeProject(2, again);
    QCOMPARE(closed.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QCOMPARE(m_worker->projectList().first().size(), size + 5000);
    // The project is no longer open after the close above, so closing it again is answered with
    // Internal.
    m_worker->closeProject(3, again);
    QCOMPARE(closed.at(1).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorInternal);
}

// What a download came from is written into the project it filed into: through the open project,
// or into the file of a project closed meanwhile; never over a file this version must not write.
void TestProjectServiceWorker::cameraOriginsReachTheProjectFile_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("error");
    QTest::newRow("open") << QStringLiteral("open") << int(ProjectTypes::ProjectErrorNone);
    QTest::newRow("closed") << QStringLiteral("closed") << int(ProjectTypes::ProjectErrorNone);
    QTest::newRow("never opened in this run") << QStringLiteral("unopened") << int(ProjectTypes::ProjectErrorNone);
    // The damaged project file reads only by way of its backup. Writing the backup's content with
    // the origins over it would replace that file without anyone being told, so this is an error.
    QTest::newRow("closed, only its backup reads")
        << QStringLiteral("damaged") << int(ProjectTypes::ProjectErrorLoadFileAccess);
    QTest::newRow("closed, written by a newer version")
        << QStringLiteral("newer") << int(ProjectTypes::ProjectErrorWriteVersionTooNew);
    QTest::newRow("open read-only, written by a newer version")
        << QStringLiteral("newer open") << int(ProjectTypes::ProjectErrorWriteVersionTooNew);
    QTest::newRow("folder gone") << QStringLiteral("gone") << int(ProjectTypes::ProjectErrorWriteFileAccess);
}

// First the project is brought into the state of the row, then one origin is recorded for
// "Photos/a.jpg". The path and not a record is passed, since the project may be closed by then.
void TestProjectServiceWorker::cameraOriginsReachTheProjectFile()
{
    QFETCH(QString, state);
    QFETCH(int, error);
    const QString path = m_root + QStringLiteral("p/");
    const QByteArray good = fixture(state.startsWith(QLatin1String("newer")) ? QStringLiteral("project-v3.xml")
                                                                             : QStringLiteral("project-v2.xml"));
    QVERIFY(GvTest::writeFile(path + ProjectFileName, good));
    QVERIFY(QDir().mkpath(path + QStringLiteral("Photos")));
    SurveyProjectPtr open;
    // The other states leave the project unopened, so the worker has to go by the file alone.
    if (state == QLatin1String("open") || state == QLatin1String("closed") || state == QLatin1String("newer open")) {
        open = load(path);
        QVERIFY(open);
    }
    if (state == QLatin1String("closed")) {
        QSignalSpy closed(m_worker, &CProjectServiceWorker::projectClosed);
        m_worker->closeProject(4, open);
        QCOMPARE(closed.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    }
    const QByteArray damaged = good.left(good.size() / 3);
    if (state == QLatin1String("damaged")) {
        // The good content goes into the backup before the project file is cut to a third, which
        // also gives the known bytes for the later comparison.
        QVERIFY(GvTest::writeFile(path + ProjectBackupFileName, good));
        QVERIFY(GvTest::writeFile(path + ProjectFileName, damaged));
    }
    if (state == QLatin1String("gone"))
        QVERIFY(QDir(path).removeRecursively());

    const CCameraOrigin origin{QStringLiteral("IMG_0004.JPG"), 2345678, QStringLiteral("2026-03-29 02:30:00")};
    QSignalSpy recorded(m_worker, &CProjectServiceWorker::cameraOriginsRecorded);
    m_worker->recordCameraOrigins(5, path, CameraOrigins{{QStringLiteral("Photos/a.jpg"), origin}});
    QCOMPARE(recorded.count(), 1);
    QCOMPARE(recorded.at(0).at(0).toUInt(), 5u);
    QCOMPARE(recorded.at(0).at(1).toString(), path);
    QCOMPARE(recorded.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectError(error));

    if (error != int(ProjectTypes::ProjectErrorNone)) {
        // Nothing written.
        if (state == QLatin1String("damaged"))
            QCOMPARE(readAll(path + ProjectFileName), damaged);
        else if (state != QLatin1String("gone"))
            QCOMPARE(readAll(path + ProjectFileName), good);
        // There is either no backup or the good one from before. A failed attempt must not have
        // made or changed one.
        QVERIFY(!QFileInfo::exists(path + ProjectBackupFileName) || readAll(path + ProjectBackupFileName) == good);
        return;
    }
    // For an open project the record has to change too. Otherwise its next save would write the
    // file again without the origin.
    if (open && state == QLatin1String("open"))
        QCOMPARE(open->surveys().first()->photos().first()->cameraOrigin(), origin);
    // The file read anew has it on that record, and only there.
    QVERIFY(readAll(path + ProjectFileName).contains("camera-size=\"2345678\""));
    // The file is parsed here by a reader of its own, because the worker would return its open
    // record.
    CProjectXmlReader reader;
    const SurveyProjectPtr written = reader.read(path + ProjectFileName, false);
    QVERIFY(written);
    QCOMPARE(written->surveys().first()->photos().at(0)->cameraOrigin(), origin);
    QVERIFY(written->surveys().first()->photos().at(1)->cameraOrigin().isEmpty());
    // The former file is the backup.
    QCOMPARE(readAll(path + ProjectBackupFileName), good);
}

// A project without a manhole file gives an error of its own, so a caller can tell it from a
// project that is not open. The list is read from the file, which this test writes by hand after
// the first request.
void TestProjectServiceWorker::manholeList()
{
    SurveyProjectPtr project;
    const QString path = createProject(QStringLiteral("P"), &project);
    QSignalSpy loaded(m_worker, &CProjectServiceWorker::manholeListLoaded);
    m_worker->loadManholeList(1, project);
    QCOMPARE(loaded.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorLoadManholeFileAccess);
    QVERIFY(GvTest::writeFile(path + ManholeFileName, "<project><manholes><manhole><name>M</name></manhole></manholes></project>"));
    m_worker->loadManholeList(2, project);
    QCOMPARE(loaded.at(1).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QCOMPARE(loaded.at(1).at(1).value<ManholeListPtr>()->size(), 1);
}

// A folder put into the root by hand may have blanks or a colon in its name. The watcher has to
// use the name as it is on the disk, because "odd_name" would lead to no folder.
void TestProjectServiceWorker::watcherFollowsRealFolderNames()
{
    // Folder names that the sanitiser would change are still the folders' real names.
    QSignalSpy changed(m_worker, &CProjectServiceWorker::projectListChanged);
    const QString folder = m_root + QStringLiteral(" odd:name ");
    const QString staging = m_dir->path() + QStringLiteral("/staging");
    QVERIFY(GvTest::writeFile(staging + QStringLiteral("/project.xml"), fixture(QStringLiteral("project-v1.xml"))));
    // The folder moves in whole, so project.xml is present when the watcher sees it.
    QVERIFY(QDir().rename(staging, folder));
    // Folder changes are reported through the event loop, so unlike the direct requests this has
    // to be waited for.
    QVERIFY(GvTest::waitUntil([this] { return m_worker->projectList().size() == 1; }, 5000));
    QCOMPARE(m_worker->projectList().first().folderPath(), folder + QLatin1Char('/'));
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(GvTest::waitUntil([this] { return m_worker->projectList().isEmpty(); }, 5000));
}

// Runs with a QCoreApplication and no display. The event loop it provides is needed by the folder
// watcher and by processEvents().
QTEST_GUILESS_MAIN(TestProjectServiceWorker)
#include "tst_projectserviceworker.moc"
