// The folder gallery's model and controller on temporary folder trees: listing, going up, the
// ".." row, and deletions on the global thread pool, which never touch the parent folder or the
// open project.

#include "gallerytesting.h"
#include "simplegallerymodel.h"
#include "simplegalleryscreencontroller.h"

#include "runtime/appruntimedata.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>

// Each test works on its own temporary tree: Data holds the folders Empty and Photos, and Photos
// holds Old (with d.png), a.JPG, b.txt and c.mp4. Row numbers in the tests refer to the sorted
// listing, with ".." at row 0 when there is a way up.
class tst_SimpleGallery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void topLevelFolderHasNoWayUp();
    void subFolderListsTheWayUpFirst();
    void withoutTopLevelTheRootLeadsToTheDrives();
    void onlyPhotosAndVideosAreListed();
    void directoryIsStoredWithTrailingSlash();
    void theWayUpIsNeverSelected();
    void deletesFoldersWithTheirContents();
    void failedDeletionKeepsTheFolders();
    void theParentFolderIsNeverDeleted();
    void theOpenProjectIsNeverDeleted();

private:
    // A trailing slash in the argument is kept. The tests rely on this to tell "Data" from
    // "Data/".
    QString path(const QString &relative) const { return m_dir->path() + QLatin1Char('/') + relative; }
    bool deleteAndWait(CSimpleGalleryScreenController &controller);

    QTemporaryDir *m_dir = nullptr;
};

void tst_SimpleGallery::init()
{
    // A failed check in this function makes Qt Test skip the test itself, so no test runs on a
    // half-built tree.
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(path(QStringLiteral("Data/Photos/Old"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("Data/Empty"))));
    // The upper-case extension is deliberate: onlyPhotosAndVideosAreListed() expects this file to
    // be listed. One byte of content is enough, as the listing does not need a readable picture.
    QVERIFY(GvTest::writeFile(path(QStringLiteral("Data/Photos/a.JPG")), "x"));
    QVERIFY(GvTest::writeFile(path(QStringLiteral("Data/Photos/b.txt")), "x"));
    QVERIFY(GvTest::writeFile(path(QStringLiteral("Data/Photos/c.mp4")), "x"));
    QVERIFY(GvTest::writeFile(path(QStringLiteral("Data/Photos/Old/d.png")), "x"));
}

void tst_SimpleGallery::cleanup()
{
    // Deleting the QTemporaryDir also removes the folder on disk with whatever the test left in
    // it.
    delete m_dir;
}

// Returns true when the work has ended, not when it succeeded: the tests for failed and refused
// deletions expect true as well. The outcome has to be read from the signals and the disk.
bool tst_SimpleGallery::deleteAndWait(CSimpleGalleryScreenController &controller)
{
    QSignalSpy processing(&controller, &CSimpleGalleryScreenController::processingChanged);
    controller.deleteSelectedItems();
    // The controller must report processing as soon as the call returns. If it does not, no
    // deletion was started and there is nothing to wait for.
    if (!controller.processing())
        return false;
    return GvTest::waitUntil([&] { return !controller.processing(); }, 10000);
}

void tst_SimpleGallery::topLevelFolderHasNoWayUp()
{
    CSimpleGalleryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The top level is the same folder as the one listed, so there is no ".." row and row 0 is
    // already "Empty". goUp() must then leave the directory unchanged.
    model.setTopLevelDirectory(path(QStringLiteral("Data/")));
    model.setDirectory(path(QStringLiteral("Data/")));
    QVERIFY(!model.canGoUp());
    QCOMPARE(model.data(model.index(0, 0), CSimpleGalleryModel::FileNameRole).toString(), QStringLiteral("Empty"));
    model.goUp();
    QCOMPARE(model.directory(), path(QStringLiteral("Data/")));
}

void tst_SimpleGallery::subFolderListsTheWayUpFirst()
{
    CSimpleGalleryModel model;
    model.setTopLevelDirectory(path(QStringLiteral("Data/")));
    model.setDirectory(path(QStringLiteral("Data/Photos/")));
    QCOMPARE(model.data(model.index(0, 0), CSimpleGalleryModel::FileNameRole).toString(), QStringLiteral(".."));
    QCOMPARE(model.itemType(0), GalleryTypes::ItemTypeLinkUp);
    QCOMPARE(model.itemType(1), GalleryTypes::ItemTypeDirectory);
    // The ".." row carries the parent's path without a trailing slash, while directory() reports
    // the same folder with one after goUp().
    QCOMPARE(model.data(model.index(0, 0), CSimpleGalleryModel::FullFileNameRole).toString(), path(QStringLiteral("Data")));
    model.goUp();
    QCOMPARE(model.directory(), path(QStringLiteral("Data/")));
}

// Without a top level, going up from the root leads to an empty directory name, which stands for
// the list of drives. That list has no ".." row and is the end of the way up. The test expects "/"
// as the first drive, as on Unix systems.
void tst_SimpleGallery::withoutTopLevelTheRootLeadsToTheDrives()
{
    CSimpleGalleryModel model;
    model.setDirectory(QStringLiteral("/"));
    QVERIFY(model.canGoUp());
    model.goUp();
    QCOMPARE(model.directory(), QString());
    QCOMPARE(model.rowCount(), QDir::drives().size());
    QCOMPARE(model.data(model.index(0, 0), CSimpleGalleryModel::FileNameRole).toString(), QStringLiteral("/"));
    QCOMPARE(model.itemType(0), GalleryTypes::ItemTypeDirectory);
    QVERIFY(!model.canGoUp());
}

void tst_SimpleGallery::onlyPhotosAndVideosAreListed()
{
    CSimpleGalleryModel model;
    // Given without a trailing slash; the file URLs below must still be joined correctly.
    model.setDirectory(path(QStringLiteral("Data/Photos")));
    QStringList names;
    QVector<int> types;
    for (int row = 0; row < model.rowCount(); ++row) {
        names << model.data(model.index(row, 0), CSimpleGalleryModel::FileNameRole).toString();
        types << model.data(model.index(row, 0), CSimpleGalleryModel::ItemTypeRole).toInt();
    }
    // The way up comes first, then folders, then files. b.txt is left out, and a.JPG is recognised
    // despite its upper-case extension.
    QCOMPARE(names, QStringList({QStringLiteral(".."), QStringLiteral("Old"), QStringLiteral("a.JPG"), QStringLiteral("c.mp4")}));
    // Written as numbers, in row order: 2 for "..", 1 for the folder, 3 for the photo and 4 for
    // the video. Renumbering the item types fails here.
    QCOMPARE(types, QVector<int>({2, 1, 3, 4}));
    QCOMPARE(model.data(model.index(3, 0), CSimpleGalleryModel::FileUrlRole).toUrl(),
             QUrl::fromLocalFile(path(QStringLiteral("Data/Photos/c.mp4"))));
    // Row 4 is one past the last row and must read as an invalid value.
    QVERIFY(!model.data(model.index(4, 0), CSimpleGalleryModel::FileNameRole).isValid());
}

void tst_SimpleGallery::directoryIsStoredWithTrailingSlash()
{
    // The extra parentheses are needed: without them the line would declare a function instead of
    // creating a controller.
    CSimpleGalleryScreenController controller((CServiceRegistry()));
    QSignalSpy changed(&controller, &CSimpleGalleryScreenController::directoryChanged);
    controller.setDirectory(path(QStringLiteral("Data")));
    QCOMPARE(controller.directory(), path(QStringLiteral("Data/")));
    // The same folder in its stored spelling is no change, so the count stays at one signal for
    // both calls.
    controller.setDirectory(path(QStringLiteral("Data/")));
    QCOMPARE(changed.count(), 1);
}

// Neither select-all nor a tap on the row selects the parent folder.
void tst_SimpleGallery::theWayUpIsNeverSelected()
{
    CSimpleGalleryScreenController controller((CServiceRegistry()));
    controller.setDirectory(path(QStringLiteral("Data/Photos/")));
    controller.selectAll();
    // Four rows are listed, and row 0 is "..", so three remain.
    QCOMPARE(controller.model()->selectedRows(), QSet<int>({1, 2, 3}));
    controller.clearSelection();
    // setData() must report the refusal by returning false, not just ignore the value.
    QVERIFY(!controller.model()->setData(controller.model()->index(0, 0), true, CSimpleGalleryModel::SelectedRole));
    QCOMPARE(controller.selectionCount(), 0);
    QVERIFY(controller.model()->setData(controller.model()->index(1, 0), true, CSimpleGalleryModel::SelectedRole));
    QCOMPARE(controller.selectionCount(), 1);
}

void tst_SimpleGallery::deletesFoldersWithTheirContents()
{
    CSimpleGalleryScreenController controller((CServiceRegistry()));
    controller.setDirectory(path(QStringLiteral("Data/Photos/")));
    // Rows 1 and 3 are Old and c.mp4. Old contains d.png, so its removal has to be recursive.
    controller.model()->setSelectedRows({1, 3});
    QSignalSpy failed(&controller, &CSimpleGalleryScreenController::itemDeletionFailed);
    QVERIFY(deleteAndWait(controller));
    QCOMPARE(failed.count(), 0);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("Data/Photos/Old"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("Data/Photos/c.mp4"))));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("Data/Photos/a.JPG"))));
    // The model must have listed the folder again: ".." and a.JPG remain. b.txt is still on disk
    // but is never a row.
    QCOMPARE(controller.model()->rowCount(), 2);
    QCOMPARE(controller.selectionCount(), 0);
}

void tst_SimpleGallery::failedDeletionKeepsTheFolders()
{
    CSimpleGalleryScreenController controller((CServiceRegistry()));
    controller.setDirectory(path(QStringLiteral("Data/Photos/")));
    // Rows 1 and 2 are Old and a.JPG. They are selected while a.JPG is still a file, so the model
    // goes on treating it as a photo after the swap below.
    controller.model()->setSelectedRows({1, 2});
    // The listed photo became a folder: removing it as a file fails.
    QVERIFY(QFile::remove(path(QStringLiteral("Data/Photos/a.JPG"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("Data/Photos/a.JPG/inner"))));
    QSignalSpy failed(&controller, &CSimpleGalleryScreenController::itemDeletionFailed);
    QVERIFY(deleteAndWait(controller));
    QCOMPARE(failed.count(), 1);
    // Old comes before a.JPG in the listing, so deleting in row order would already have removed
    // it. Its survival shows that files go first and that folders are left alone once a file
    // fails.
    QVERIFY(QFileInfo::exists(path(QStringLiteral("Data/Photos/Old/d.png"))));
}

void tst_SimpleGallery::theParentFolderIsNeverDeleted()
{
    CSimpleGalleryScreenController controller((CServiceRegistry()));
    controller.setTopLevelDirectory(path(QStringLiteral("Data/")));
    controller.setDirectory(path(QStringLiteral("Data/Photos/")));
    // Even a selection made past the model's own rules.
    controller.model()->setSelectedRows({0, 3});
    QVERIFY(deleteAndWait(controller));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("Data/Photos/a.JPG"))));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("Data/Empty"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("Data/Photos/c.mp4"))));
}

void tst_SimpleGallery::theOpenProjectIsNeverDeleted()
{
    CAppRuntimeData runtime;
    const SurveyProjectPtr project = GalleryTesting::project(QStringLiteral("Photos"), {});
    runtime.setCurrentProject(project, path(QStringLiteral("Data/Photos/")));
    CServiceRegistry services;
    // The registry stores a plain pointer. runtime is declared before the controller and so is
    // destroyed after it.
    services.appRuntimeData = &runtime;

    CSimpleGalleryScreenController controller(services);
    // A path touches the project if it is the project folder, lies inside it or contains it. Data
    // counts because deleting it would take Photos along.
    QVERIFY(controller.touchesOpenProject(path(QStringLiteral("Data"))));
    QVERIFY(controller.touchesOpenProject(path(QStringLiteral("Data/Photos"))));
    QVERIFY(controller.touchesOpenProject(path(QStringLiteral("Data/Photos/Old/d.png"))));
    // Paths must be normalised before the comparison; as plain text this one does not start with
    // the project folder.
    QVERIFY(controller.touchesOpenProject(path(QStringLiteral("Data/../Data/Photos/a.JPG"))));
    QVERIFY(!controller.touchesOpenProject(path(QStringLiteral("Data/Empty"))));
    // Photos2 starts with the same letters as Photos but is a different folder, so the comparison
    // has to respect the path separator.
    QVERIFY(!controller.touchesOpenProject(path(QStringLiteral("Data/Photos2"))));

    controller.setDirectory(path(QStringLiteral("Data/")));
    // Empty and Photos.
    controller.model()->setSelectedRows({1, 2});
    QSignalSpy refused(&controller, &CSimpleGalleryScreenController::itemDeletionRefused);
    // Refusing Photos does not stop the rest: Empty is deleted in the same run, and the refusal is
    // signalled once.
    QVERIFY(deleteAndWait(controller));
    QCOMPARE(refused.count(), 1);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("Data/Empty"))));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("Data/Photos/a.JPG"))));
    runtime.setCurrentProject(nullptr, QString());
}

QTEST_GUILESS_MAIN(tst_SimpleGallery)
#include "tst_simplegallery.moc"
