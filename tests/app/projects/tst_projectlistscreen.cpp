// The project list screen's controller and models with the real project service on a projects
// folder of the test's own.

#include "projecterrormessages.h"
#include "projectlistmodels.h"
#include "projectlistscreencontroller.h"
#include "projectstesting.h"

#include <QtTest>

using namespace ProjectsTesting;

// Runs the controller against real folders. What the service does arrives through the event loop,
// so the tests wait for a signal or poll with QTRY macros before they check, and read the folder
// itself to see what happened on disk.
class TestProjectListScreen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sizeText_data();
    void sizeText();
    void sortAndFilter();
    void createOpensAndRemembers();
    void choiceFollowsTheFolder();
    void choiceOfAFilteredProjectEnds();
    void deleteForgetsOnlyTheLastProject_data();
    void deleteForgetsOnlyTheLastProject();
    void openProjectIsNeitherDeletedNorRenamed();
    void renameMovesTheFolder();
    void namesNeverLeaveTheRoot_data();
    void namesNeverLeaveTheRoot();
    void openingAnotherProjectClosesTheFormer();
    void newerVersionOpensWithWarning();
    void laterRequestReplacesPending();
    void unfinishedDownloadTakingTheNameGoesOnlyOnYes();

private:
    // Gives the row in the proxy model, so it is good only until the list, the sorting or the
    // filter changes.
    int rowOf(CProjectListScreenController &controller, const QString &name) const;
    bool choose(CProjectListScreenController &controller, const QString &name);

    Services *m_services = nullptr;
};

void TestProjectListScreen::init()
{
    // Size texts follow the default locale, and sizeText() changes it for each of its rows. This
    // runs before every data row, so none inherits the locale of another.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_services = new Services;
}

void TestProjectListScreen::cleanup()
{
    delete m_services;
    m_services = nullptr;
}

// A missing file and an empty one both give an empty array, so callers compare with content that
// is not empty.
static QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder an interrupted cloud download leaves takes the name, though the list does not show it:
// creating the project asks whether to remove it, and only Yes does (then the project is created).
// Any other folder of that name stays an error.
void TestProjectListScreen::unfinishedDownloadTakingTheNameGoesOnlyOnYes()
{
    const QString folder = m_services->root + QStringLiteral("Riverside/");
    // The project file still bears the .download ending and there is no project.xml: that is what
    // tells an unfinished download from other folders.
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("project.xml.download"), "<project><name>Riverside</name></project>"));
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("Photos/inlet.jpg"), "photo"));
    // A folder with the user's own file and no trace of a download. Its name is taken too, but
    // here the controller must not offer to remove anything.
    QVERIFY(GvTest::writeFile(m_services->root + QStringLiteral("Depot/notes.txt"), "notes"));
    CProjectListScreenController controller;
    QSignalSpy asked(&controller, &CProjectListScreenController::unfinishedDownloadTakesName);
    QSignalSpy errors(&controller, &CProjectListScreenController::projectErrorOccurred);
    QSignalSpy opened(&controller, &CProjectListScreenController::projectOpened);

    controller.createProject(QStringLiteral("Depot"));
    QVERIFY(errors.wait(5000));
    QVERIFY(asked.isEmpty());
    QCOMPARE(errors.first().first().toString(), projectErrorMessage(ProjectTypes::ProjectErrorCreateFolderExists));

    // Its letters in another case: the same folder on the tablet's file system rules.
    controller.createProject(QStringLiteral("riverside"));
    QVERIFY(asked.wait(5000));
    // Still the one error from Depot: the question replaces the error, it does not come on top of
    // it.
    QCOMPARE(errors.count(), 1);
    const QString question = asked.first().first().toString();
    // The question names the folder as it is on disk, with a capital R, not as it was typed, so
    // that the user sees what would be removed.
    QVERIFY2(question.contains(QDir::toNativeSeparators(m_services->root + QStringLiteral("Riverside"))),
             qPrintable(question));
    QVERIFY2(question.endsWith(QStringLiteral("Remove the unfinished download and create the project?")),
             qPrintable(question));
    // While the question is open nothing runs, and the photo below is still there: asking alone
    // removes nothing.
    QVERIFY(!controller.processing());
    QCOMPARE(contentOf(folder + QStringLiteral("Photos/inlet.jpg")), QByteArray("photo"));

    // Stands for Yes. The controller remembers the name from the request that led to the question,
    // so none is passed here.
    controller.removeUnfinishedDownloadAndCreate();
    QVERIFY(opened.wait(5000));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("Photos/inlet.jpg")));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("project.xml.download")));
    // The new project has the name as typed in lower case; nothing of the removed folder's name is
    // carried over.
    QCOMPARE(m_services->runtimeData.currentProject()->name(), QStringLiteral("riverside"));
    QVERIFY(QFileInfo::exists(m_services->runtimeData.currentProjectPath() + QStringLiteral("project.xml")));
    QCOMPARE(contentOf(m_services->root + QStringLiteral("Depot/notes.txt")), QByteArray("notes"));
    // Asked again with nothing to remove: nothing happens.
    controller.removeUnfinishedDownloadAndCreate();
    QCOMPARE(errors.count(), 1);
}

int TestProjectListScreen::rowOf(CProjectListScreenController &controller, const QString &name) const
{
    QAbstractItemModel *model = controller.projectListProxyModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(CProjectItemRolesModel::RoleProjectName).toString() == name)
            return row;
    }
    // Not in the model, or hidden by the filter. Passed on as the proxy index, -1 means that
    // nothing is chosen.
    return -1;
}

bool TestProjectListScreen::choose(CProjectListScreenController &controller, const QString &name)
{
    // If the project is not shown, -1 is set, the controller's name is then empty and the result
    // is false. Callers wrap this in QVERIFY, so a missing row ends the test here.
    controller.setCurrentProjectProxyIndex(rowOf(controller, name));
    return controller.queryCurrentProjectName() == name;
}

void TestProjectListScreen::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // A negative size means that it is not known yet, which differs from the 0 kB of an empty
    // project.
    QTest::newRow("unknown") << qint64(-1) << "en_US" << "...";
    QTest::newRow("empty") << qint64(0) << "en_US" << "0 kB";
    QTest::newRow("one and a half") << qint64(1536) << "en_US" << "1.5 kB";
    // 1000 / 1024 is 0.9766. Small sizes stay in kB, and the text has at most four digits, the
    // leading zero included, so it is rounded to 0.977.
    QTest::newRow("below a kilobyte") << qint64(1000) << "en_US" << "0.977 kB";
    // 150000 / 1024 is 146.484, rounded to four digits in all.
    QTest::newRow("four digits") << qint64(150000) << "en_US" << "146.5 kB";
    QTest::newRow("German comma") << qint64(1536) << "de_DE" << "1,5 kB";
    QTest::newRow("Polish comma") << qint64(150000) << "pl_PL" << "146,5 kB";
    // One byte below a megabyte: 1023.999 kB rounds up to 1024 but keeps the unit kB, because the
    // unit is chosen by the bytes and not by the rounded number.
    QTest::newRow("no thousands separator") << qint64(1048575) << "en_US" << "1024 kB";
    QTest::newRow("one megabyte") << qint64(1048576) << "en_US" << "1 MB";
    // 5000000 / 1048576 is 4.77. Megabytes are cut to whole numbers, not rounded to the nearest,
    // which would give 5.
    QTest::newRow("rounded down") << qint64(5000000) << "en_US" << "4 MB";
    // 5000000000 / 1048576 is 4768.4. The point is the German thousands separator and not a
    // decimal point; unlike kB, megabytes are grouped.
    QTest::newRow("German thousands") << qint64(5000000000) << "de_DE" << "4.768 MB";
}

void TestProjectListScreen::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(CProjectListModel::sizeText(bytes), text);
}

void TestProjectListScreen::sortAndFilter()
{
    CProjectListModel model;
    const QDateTime day = QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    // Name, date and size each give a different ascending order, or one that differs from the
    // order before it, so a role that was ignored would show.
    model.setProjectList({CProjectListEntry(QUuid(), QStringLiteral("beta"), QStringLiteral("/r/b/"), day.addDays(2), 10),
                          CProjectListEntry(QUuid(), QStringLiteral("ALPHA"), QStringLiteral("/r/a/"), day.addDays(3), 30),
                          CProjectListEntry(QUuid(), QStringLiteral("Gamma"), QStringLiteral("/r/g/"), day, 20)});
    QCOMPARE(model.flags(model.index(0)), Qt::ItemFlags(161));
    CProjectFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    auto names = [&] {
        QStringList list;
        for (int row = 0; row < proxy.rowCount(); ++row)
            list << proxy.index(row, 0).data(CProjectItemRolesModel::RoleProjectName).toString();
        return list;
    };
    proxy.setSortFilterRole(CProjectItemRolesModel::RoleProjectName);
    // Upper and lower case count as equal. Sorted by character code, "beta" would come after
    // "Gamma".
    QCOMPARE(names(), (QStringList{"ALPHA", "beta", "Gamma"}));
    // Setting the role that is already in use turns the order round.
    proxy.setSortFilterRole(CProjectItemRolesModel::RoleProjectName);
    QCOMPARE(names(), (QStringList{"Gamma", "beta", "ALPHA"}));
    // A new role starts ascending again, although the names were just sorted descending: sizes 10,
    // 20, 30.
    proxy.setSortFilterRole(CProjectItemRolesModel::RoleProjectSize);
    QCOMPARE(names(), (QStringList{"beta", "Gamma", "ALPHA"}));
    proxy.setSortFilterRole(CProjectItemRolesModel::RoleProjectCreationDate);
    QCOMPARE(names(), (QStringList{"Gamma", "beta", "ALPHA"}));
    // The filter matches part of the name and ignores case, so "alp" finds ALPHA.
    proxy.setFilterString(QStringLiteral("alp"));
    QCOMPARE(names(), QStringList{"ALPHA"});
}

void TestProjectListScreen::createOpensAndRemembers()
{
    CProjectListScreenController controller;
    QSignalSpy opened(&controller, &CProjectListScreenController::projectOpened);
    QSignalSpy processing(&controller, &CProjectListScreenController::processingChanged);
    // The blanks around the name must not reach the project or its folder; the path below ends in
    // "Site 1/".
    controller.createProject(QStringLiteral("  Site 1 "));
    QVERIFY(controller.processing());
    QVERIFY(opened.wait(5000));
    QVERIFY(!controller.processing());
    // One change to busy, seen right after the call, and one back.
    QCOMPARE(processing.count(), 2);
    const QString path = m_services->root + QStringLiteral("Site 1/");
    CAppRuntimeData &runtime = m_services->runtimeData;
    QVERIFY(runtime.currentProject());
    QCOMPARE(runtime.currentProject()->name(), QStringLiteral("Site 1"));
    QCOMPARE(runtime.currentProjectPath(), path);
    QCOMPARE(runtime.lastProjectName(), QStringLiteral("Site 1"));
    QCOMPARE(runtime.lastProjectPath(), path);
    // Photos and videos go to folders inside the open project, so opening one has to move both
    // directories.
    QCOMPARE(runtime.photoDirectory(), path + QStringLiteral("Photos/"));
    QCOMPARE(runtime.videoDirectory(), path + QStringLiteral("Videos/"));
    // Polled, because the list may learn of the new folder after projectOpened has been sent. The
    // new project is then chosen without a call from here.
    QTRY_COMPARE(controller.queryCurrentProjectName(), QStringLiteral("Site 1"));
    QVERIFY(controller.currentProjectOpen());
}

// A list that changes while a question is open never moves the choice to another project.
void TestProjectListScreen::choiceFollowsTheFolder()
{
    QVERIFY(m_services->addProjectFolder(QStringLiteral("b"), QStringLiteral("Bravo")));
    QVERIFY(m_services->addProjectFolder(QStringLiteral("c"), QStringLiteral("Charlie")));
    QVERIFY(m_services->waitForList(2));
    CProjectListScreenController controller;
    QVERIFY(choose(controller, QStringLiteral("Charlie")));
    // Bravo is row 0 and Charlie row 1.
    QCOMPARE(controller.currentProjectProxyIndex(), 1);

    // Two projects arrive that sort before it.
    QSignalSpy index(&controller, &CProjectListScreenController::currentProjectProxyIndexChanged);
    QVERIFY(m_services->addProjectFolder(QStringLiteral("a"), QStringLiteral("Alpha")));
    QVERIFY(m_services->addProjectFolder(QStringLiteral("a2"), QStringLiteral("Able")));
    QTRY_COMPARE(controller.projectListProxyModel()->rowCount(), 4);
    // The rows are now Able, Alpha, Bravo, Charlie. Had the controller kept the row number, row 1
    // would be Alpha, and a delete would hit the wrong project.
    QCOMPARE(controller.currentProjectProxyIndex(), 3);
    // The two folders may reach the list in one refresh or in two, so the exact number of signals
    // is left open.
    QVERIFY(index.count() >= 1);
    QCOMPARE(controller.queryCurrentProjectName(), QStringLiteral("Charlie"));

    // Another order: the choice stays with it.
    controller.changeFilterRole(CProjectItemRolesModel::RoleProjectName);
    // The names now run backwards, which moves Charlie from the last row to the first.
    QCOMPARE(controller.currentProjectProxyIndex(), 0);
    QCOMPARE(controller.queryCurrentProjectName(), QStringLiteral("Charlie"));

    QSignalSpy deleted(m_services->service.get(), &CProjectService::projectDeleted);
    controller.deleteProject();
    QVERIFY(deleted.wait(5000));
    QVERIFY(!QFileInfo::exists(m_services->root + QStringLiteral("c")));
    // The other folders are checked one by one, since a delete that went by an outdated row would
    // have removed one of them.
    for (const QString &kept : QStringList{"a", "a2", "b"})
        QVERIFY(QFileInfo::exists(m_services->root + kept + QStringLiteral("/project.xml")));
    QCOMPARE(controller.currentProjectProxyIndex(), -1);
}

// A chosen project that the search hides, or that goes from the list, is no longer chosen:
// Open, Rename and Delete then do nothing.
void TestProjectListScreen::choiceOfAFilteredProjectEnds()
{
    QVERIFY(m_services->addProjectFolder(QStringLiteral("b"), QStringLiteral("Bravo")));
    QVERIFY(m_services->addProjectFolder(QStringLiteral("c"), QStringLiteral("Charlie")));
    QVERIFY(m_services->waitForList(2));
    CProjectListScreenController controller;
    QVERIFY(choose(controller, QStringLiteral("Bravo")));
    // "char" matches Charlie alone, so the row of the chosen Bravo disappears.
    static_cast<CProjectFilterProxyModel *>(controller.projectListProxyModel())->setFilterString(QStringLiteral("char"));
    QCOMPARE(controller.currentProjectProxyIndex(), -1);
    QCOMPARE(controller.queryCurrentProjectName(), QString());
    static_cast<CProjectFilterProxyModel *>(controller.projectListProxyModel())->setFilterString(QString());

    QVERIFY(choose(controller, QStringLiteral("Charlie")));
    // Removed on disk and not through the controller, as another program would do it; the service
    // has to notice by itself.
    QVERIFY(QDir(m_services->root + QStringLiteral("c")).removeRecursively());
    QTRY_COMPARE(controller.currentProjectProxyIndex(), -1);
    controller.deleteProject();
    controller.openProject();
    controller.renameProject(QStringLiteral("X"));
    QVERIFY(!controller.processing());
    // Bravo is the one project left. The three calls must not fall back on it when nothing is
    // chosen.
    QVERIFY(QFileInfo::exists(m_services->root + QStringLiteral("b/project.xml")));
}

void TestProjectListScreen::deleteForgetsOnlyTheLastProject_data()
{
    QTest::addColumn<QString>("lastProjectFolder");
    QTest::addColumn<bool>("forgotten");
    QTest::newRow("the last project") << "c" << true;
    QTest::newRow("another one") << "b" << false;
}

// The last project is the one offered again later by name and path. Deleting has to clear both if
// that folder goes, and leave both alone if another does.
void TestProjectListScreen::deleteForgetsOnlyTheLastProject()
{
    QFETCH(QString, lastProjectFolder);
    QFETCH(bool, forgotten);
    QVERIFY(m_services->addProjectFolder(QStringLiteral("b"), QStringLiteral("Bravo")));
    QVERIFY(m_services->addProjectFolder(QStringLiteral("c"), QStringLiteral("Charlie")));
    QVERIFY(m_services->waitForList(2));
    // The name "Last" belongs to neither project, so the match can only be made by the folder
    // path.
    m_services->runtimeData.setLastProject(QStringLiteral("Last"), m_services->root + lastProjectFolder + QLatin1Char('/'));
    CProjectListScreenController controller;
    QVERIFY(choose(controller, QStringLiteral("Charlie")));
    QSignalSpy deleted(m_services->service.get(), &CProjectService::projectDeleted);
    controller.deleteProject();
    QVERIFY(deleted.wait(5000));
    QCOMPARE(m_services->runtimeData.lastProjectName().isEmpty(), forgotten);
    QCOMPARE(m_services->runtimeData.lastProjectPath().isEmpty(), forgotten);
}

void TestProjectListScreen::openProjectIsNeitherDeletedNorRenamed()
{
    QVERIFY(m_services->addProjectFolder(QStringLiteral("b"), QStringLiteral("Bravo")));
    QVERIFY(m_services->waitForList(1));
    CProjectListScreenController controller;
    QVERIFY(choose(controller, QStringLiteral("Bravo")));
    QSignalSpy opened(&controller, &CProjectListScreenController::projectOpened);
    controller.openProject();
    QVERIFY(opened.wait(5000));
    QVERIFY(controller.currentProjectOpen());

    QSignalSpy errors(&controller, &CProjectListScreenController::projectErrorOccurred);
    // The project is open in the service, which therefore refuses. The refusal arrives as an error
    // signal.
    controller.deleteProject();
    QVERIFY(errors.wait(5000));
    QVERIFY2(errors.at(0).at(0).toString().contains(QStringLiteral("because it is open")),
             qPrintable(errors.at(0).at(0).toString()));
    controller.renameProject(QStringLiteral("Other"));
    // The spy already holds the error of the delete; wait() returns true only for a further one,
    // the refused rename.
    QVERIFY(errors.wait(5000));
    QVERIFY(QFileInfo::exists(m_services->root + QStringLiteral("b/project.xml")));
    QCOMPARE(controller.queryCurrentProjectName(), QStringLiteral("Bravo"));
}

void TestProjectListScreen::renameMovesTheFolder()
{
    QVERIFY(m_services->addProjectFolder(QStringLiteral("b"), QStringLiteral("Bravo")));
    QVERIFY(m_services->waitForList(1));
    // The remembered project points to the folder that is about to move, so that the test can see
    // what becomes of it.
    m_services->runtimeData.setLastProject(QStringLiteral("Bravo"), m_services->root + QStringLiteral("b/"));
    CProjectListScreenController controller;
    QVERIFY(choose(controller, QStringLiteral("Bravo")));
    QSignalSpy renamed(m_services->service.get(), &CProjectService::projectRenamed);
    controller.renameProject(QStringLiteral(" Delta "));
    QVERIFY(renamed.wait(5000));
    // The fourth argument is the result. projectRenamed alone does not mean success, so it is
    // checked before the folders are.
    QCOMPARE(renamed.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QVERIFY(QFileInfo::exists(m_services->root + QStringLiteral("Delta/project.xml")));
    QVERIFY(!QFileInfo::exists(m_services->root + QStringLiteral("b")));
    QTRY_VERIFY(rowOf(controller, QStringLiteral("Delta")) >= 0);
    // The choice is tied to the folder b/, which no longer exists. It ends rather than moving on
    // to Delta.
    QCOMPARE(controller.currentProjectProxyIndex(), -1);
    // The remembered path led to the old folder as well, so it is cleared and not left pointing at
    // nothing.
    QVERIFY(m_services->runtimeData.lastProjectPath().isEmpty());
}

// Whatever is typed, a project folder is a direct child of the projects folder.
void TestProjectListScreen::namesNeverLeaveTheRoot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("created");
    // These first four names have nothing left to name a folder with once dots and blanks are
    // taken off, so creating fails.
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dots and blanks") << " . .. " << false;
    QTest::newRow("empty") << "   " << false;
    // From here on the names contain letters besides the separators and dots. They are made into a
    // single folder name, so creating succeeds.
    QTest::newRow("parent path") << "../escape" << true;
    QTest::newRow("absolute path") << "/tmp/escape" << true;
    QTest::newRow("back slashes") << "..\\..\\escape" << true;
    QTest::newRow("nested") << "a/../../b" << true;
}

void TestProjectListScreen::namesNeverLeaveTheRoot()
{
    QFETCH(QString, name);
    QFETCH(bool, created);
    // The folder that holds root. A name that climbed one level up would leave a new entry here.
    const QString parent = m_services->dir.path();
    const QStringList before = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    CProjectListScreenController controller;
    QSignalSpy opened(&controller, &CProjectListScreenController::projectOpened);
    QSignalSpy errors(&controller, &CProjectListScreenController::projectErrorOccurred);
    controller.createProject(name);
    // Waits for either outcome and compares afterwards, so that a wrong outcome fails at once
    // instead of after the timeout.
    QVERIFY(GvTest::waitUntil([&] { return !opened.isEmpty() || !errors.isEmpty(); }, 5000));
    QCOMPARE(!opened.isEmpty(), created);
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/escape")));
    const QStringList folders = QDir(m_services->root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Exactly one new folder, or none at all after an error: a refused name leaves nothing behind.
    QCOMPARE(folders.size(), created ? 1 : 0);
    if (created) {
        const QString path = m_services->runtimeData.currentProjectPath();
        // The path ends in a slash, and QFileInfo would take the project folder itself for the
        // parent. cleanPath() drops the slash, so that absolutePath() gives the folder above,
        // which must be root.
        QCOMPARE(QFileInfo(QDir::cleanPath(path)).absolutePath() + QLatin1Char('/'), m_services->root);
        // Never a hidden folder, which the list would not show after the next start.
        QVERIFY(!folders.first().startsWith(QLatin1Char('.')));
        QVERIFY(QFileInfo::exists(path + QStringLiteral("project.xml")));
        QVERIFY(!folders.first().contains(QLatin1Char('/')));
    }
}

// The project that was open goes when another one is opened: its survey and manholes are no part
// of the new one, and the project store lets go of it.
void TestProjectListScreen::openingAnotherProjectClosesTheFormer()
{
    QVERIFY(m_services->addProjectFolder(QStringLiteral("b"), QStringLiteral("Bravo")));
    QVERIFY(m_services->addProjectFolder(QStringLiteral("c"), QStringLiteral("Charlie")));
    QVERIFY(m_services->waitForList(2));
    CProjectListScreenController controller;
    QSignalSpy opened(&controller, &CProjectListScreenController::projectOpened);
    QVERIFY(choose(controller, QStringLiteral("Bravo")));
    controller.openProject();
    QVERIFY(opened.wait(5000));
    // This reference is held until the test ends, so the delete at the end has to work although
    // the project object is still alive.
    const SurveyProjectPtr bravo = m_services->runtimeData.currentProject();
    // An empty survey and an empty list are enough, since the check below is just whether the
    // pointers were reset.
    m_services->runtimeData.setCurrentSurvey(std::make_shared<CSurvey>());
    m_services->runtimeData.setManholeList(std::make_shared<ManholeList>());

    QVERIFY(choose(controller, QStringLiteral("Charlie")));
    controller.openProject();
    QVERIFY(opened.wait(5000));
    QCOMPARE(m_services->runtimeData.currentProject()->name(), QStringLiteral("Charlie"));
    QVERIFY(!m_services->runtimeData.currentSurvey());
    QVERIFY(!m_services->runtimeData.manholeList());
    QCOMPARE(m_services->runtimeData.photoDirectory(), m_services->root + QStringLiteral("c/Photos/"));

    QVERIFY(choose(controller, QStringLiteral("Bravo")));
    // The project is chosen again but not open: choosing and opening are separate states.
    QVERIFY(!controller.currentProjectOpen());
    QSignalSpy deleted(m_services->service.get(), &CProjectService::projectDeleted);
    controller.deleteProject();
    QVERIFY(deleted.wait(5000));
    // An open project cannot be deleted, so success shows that the service closed Bravo when
    // Charlie was opened.
    QCOMPARE(deleted.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
}

void TestProjectListScreen::newerVersionOpensWithWarning()
{
    // The 3 goes into the version attribute of project.xml; the other projects of these tests have
    // version 1.
    QVERIFY(m_services->addProjectFolder(QStringLiteral("n"), QStringLiteral("Newer"), 3));
    QVERIFY(m_services->waitForList(1));
    CProjectListScreenController controller;
    QVERIFY(choose(controller, QStringLiteral("Newer")));
    QSignalSpy opened(&controller, &CProjectListScreenController::projectOpened);
    QSignalSpy errors(&controller, &CProjectListScreenController::projectErrorOccurred);
    controller.openProject();
    QVERIFY(opened.wait(5000));
    // The warning uses the same signal as real errors, so an error signal does not mean that
    // opening failed. It is there by the time projectOpened has been seen.
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.at(0).at(0).toString().endsWith(QStringLiteral("0x60006")));
    QVERIFY(m_services->runtimeData.currentProject());
}

void TestProjectListScreen::laterRequestReplacesPending()
{
    QVERIFY(m_services->addProjectFolder(QStringLiteral("b"), QStringLiteral("Bravo")));
    QVERIFY(m_services->addProjectFolder(QStringLiteral("c"), QStringLiteral("Charlie")));
    QVERIFY(m_services->waitForList(2));
    CProjectListScreenController controller;
    QSignalSpy opened(&controller, &CProjectListScreenController::projectOpened);
    QSignalSpy loaded(m_services->service.get(), &CProjectService::projectLoaded);
    QVERIFY(choose(controller, QStringLiteral("Bravo")));
    // Not waited for: the answer for Bravo is still to come when Charlie is requested.
    controller.openProject();
    QVERIFY(choose(controller, QStringLiteral("Charlie")));
    controller.openProject();
    // The service answers both requests, as the earlier one is not cancelled. Only after both
    // answers does the next check prove that Bravo's was ignored.
    QTRY_COMPARE(loaded.count(), 2);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(m_services->runtimeData.currentProject()->name(), QStringLiteral("Charlie"));
    // The project the replaced request opened is not left open.
    QVERIFY(choose(controller, QStringLiteral("Bravo")));
    // Deleting Bravo is the probe: it would be refused if the load whose answer was ignored had
    // left the project open in the service.
    QSignalSpy deleted(m_services->service.get(), &CProjectService::projectDeleted);
    controller.deleteProject();
    QVERIFY(deleted.wait(5000));
    QCOMPARE(deleted.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
}

QTEST_GUILESS_MAIN(TestProjectListScreen)
#include "tst_projectlistscreen.moc"
