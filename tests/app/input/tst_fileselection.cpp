/*
 * Builds a small folder tree on disk and checks what the picker's listing shows of it, then checks
 * the ticks of the file list and of its screen controller. init() makes a new tree before each
 * test function and each data row, so a test may change directory or filters without touching the
 * next one. The model tests compare plain name lists taken with names(), while the list tests feed
 * made-up paths and addresses that need no file on disk. Folder name checking stands alone at the
 * end and uses no tree.
 */
#include "filelistselectionmodel.h"
#include "filelistselectionscreencontroller.h"
#include "files/qmlfilesystemhelper.h"
#include "filesystemmodel.h"

#include <QtTest>

namespace {

// Leaves an empty file at path, closed again when the local QFile goes. QVERIFY2 records a failure
// and returns from this helper, not from its caller.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

// Reads the names through the model's public role, in row order, so a comparison with a list
// checks content, order and row count at once.
QStringList names(const CFileSystemModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.data(model.index(row), CFileSystemModel::FileNameRole).toString());
    return list;
}

// Takes the base class, whose index() has no default column, so it serves both list models. A row
// equal to rowCount() may be passed to ask for an index past the end.
QModelIndex rowOf(const QAbstractItemModel &model, int row)
{
    return model.index(row, 0);
}

} // namespace

// The folder and file picker's listing, the file list with check boxes and its screen controller.
class TestFileSelection : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void directoryIsCleanedAndEndsWithASlash();
    void cannotGoAboveTheTopLevel();
    void upFromTheRootShowsTheDrives();
    void listing_data();
    void listing();

    void fileNamesAndSelectionOrder();
    void controllerSelectsEveryRowAgain();
    void uncheckedFilesStartUnticked_data();
    void uncheckedFilesStartUnticked();

    void newFolderNames_data();
    void newFolderNames();

private:
    // Owns the tree on disk. Assigning a new directory in init() destroys the previous one, which
    // deletes its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Has no slash at the end, so the tests add "/" themselves where directory() is expected to
    // return one.
    QString m_root;
};

void TestFileSelection::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path() + QStringLiteral("/Data");
    // mkpath() makes the missing parents too, so this first call also creates m_root.
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/Photos")));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/videos")));
    // The hidden folder here and the hidden file below appear in no expected listing.
    // ".secret.jpg" would match "*.jpg", so the filter alone would not keep it out.
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/.hidden")));
    touch(m_root + QStringLiteral("/b.JPG"));
    touch(m_root + QStringLiteral("/a.jpg"));
    touch(m_root + QStringLiteral("/clip.mp4"));
    touch(m_root + QStringLiteral("/notes.txt"));
    touch(m_root + QStringLiteral("/.secret.jpg"));
    // Links are not offered: a folder link could lead out of the top level.
    QVERIFY(QFile::link(m_dir->path(), m_root + QStringLiteral("/outside")));
    // A link to a file inside the tree is left out as well, although its name matches "*.jpg" and
    // its target is listed.
    QVERIFY(QFile::link(m_root + QStringLiteral("/a.jpg"), m_root + QStringLiteral("/link.jpg")));
}

void TestFileSelection::directoryIsCleanedAndEndsWithASlash()
{
    CFileSystemModel model;
    QSignalSpy changed(&model, &CFileSystemModel::directoryChanged);
    // The path goes down and up again: m_root/Photos/../ must come back as m_root/ and count as
    // one change.
    model.setDirectory(m_root + QStringLiteral("/Photos/../"));
    QCOMPARE(model.directory(), m_root + QLatin1Char('/'));
    QCOMPARE(changed.count(), 1);
    // Setting the directory it already has must not signal again, so the count stays at 1.
    model.setDirectory(model.directory());
    QCOMPARE(changed.count(), 1);
    const int photos = names(model).indexOf(QStringLiteral("Photos"));
    QVERIFY(photos >= 0);
    // An entry's full name has no slash at the end, even for a folder, unlike directory().
    QCOMPARE(model.data(rowOf(model, photos), CFileSystemModel::FullFileNameRole).toString(),
             m_root + QStringLiteral("/Photos"));
    QCOMPARE(model.data(rowOf(model, photos), CFileSystemModel::ItemTypeRole).toInt(),
             int(CFileSystemModel::ItemTypeDirectory));
    // Row rowCount() is one past the last entry. The answer must be an invalid variant and not an
    // empty name.
    QVERIFY(!model.data(rowOf(model, model.rowCount()), CFileSystemModel::FileNameRole).isValid());
}

void TestFileSelection::cannotGoAboveTheTopLevel()
{
    CFileSystemModel model;
    // The top level is given with a slash and the directory without one. Both have to be cleaned
    // to the same form, or canGoUp() would take them for different folders.
    model.setTopLevelDirectory(m_root + QLatin1Char('/'));
    model.setDirectory(m_root);
    QVERIFY(!model.canGoUp());
    model.goUp();
    QCOMPARE(model.directory(), m_root + QLatin1Char('/'));

    // One level below the limit a single step up is allowed, and it ends exactly on the top level,
    // where canGoUp() turns false again.
    model.setDirectory(m_root + QStringLiteral("/Photos"));
    QVERIFY(model.canGoUp());
    model.goUp();
    QCOMPARE(model.directory(), m_root + QLatin1Char('/'));
    QVERIFY(!model.canGoUp());
}

void TestFileSelection::upFromTheRootShowsTheDrives()
{
    CFileSystemModel model;
    // No top level is set here, so the step up from "/" leads to the list of drives. That list has
    // an empty directory string and here holds the single entry "/".
    model.setDirectory(QStringLiteral("/"));
    QVERIFY(model.canGoUp());
    model.goUp();
    QCOMPARE(model.directory(), QString());
    QVERIFY(!model.canGoUp());
    QCOMPARE(names(model), QStringList{QStringLiteral("/")});
    QCOMPARE(model.data(rowOf(model, 0), CFileSystemModel::ItemTypeRole).toInt(),
             int(CFileSystemModel::ItemTypeDirectory));
}

void TestFileSelection::listing_data()
{
    QTest::addColumn<QString>("filters");
    QTest::addColumn<bool>("foldersOnly");
    QTest::addColumn<QStringList>("expected");

    // The folders come first in each expected list and no name pattern removes them, since the
    // user needs them to move on.
    const QStringList folders{QStringLiteral("Photos"), QStringLiteral("videos")};
    QTest::newRow("every file") << QString() << false
                                << folders + QStringList{"a.jpg", "b.JPG", "clip.mp4", "notes.txt"};
    // Patterns ignore case in both directions: "*.jpg" finds b.JPG and "*.MP4" finds clip.mp4.
    QTest::newRow("two patterns, any case") << QStringLiteral("*.jpg;*.MP4") << false
                                            << folders + QStringList{"a.jpg", "b.JPG", "clip.mp4"};
    QTest::newRow("separated by spaces") << QStringLiteral("*.txt *.mp4") << false
                                         << folders + QStringList{"clip.mp4", "notes.txt"};
    QTest::newRow("nothing matches") << QStringLiteral("*.png") << false << folders;
    // A folder picker has no use for files.
    QTest::newRow("folders only") << QString() << true << folders;
    QTest::newRow("folders only, whatever the filter") << QStringLiteral("*.jpg") << true << folders;
}

void TestFileSelection::listing()
{
    QFETCH(QString, filters);
    QFETCH(bool, foldersOnly);
    QFETCH(QStringList, expected);
    CFileSystemModel model;
    model.setNameFilters(filters);
    // The directory is set before the folders-only choice here, so setFoldersOnly() has to refresh
    // a listing that is already there.
    model.setDirectory(m_root);
    model.setFoldersOnly(foldersOnly);
    QCOMPARE(names(model), expected);
    // Either order of setting gives the same listing.
    CFileSystemModel other;
    other.setFoldersOnly(foldersOnly);
    other.setNameFilters(filters);
    other.setDirectory(m_root);
    QCOMPARE(names(other), expected);
}

void TestFileSelection::fileNamesAndSelectionOrder()
{
    CFileListSelectionModel model;
    // '#' and '?' are ordinary characters in a plain path. Read as a URL, "a b#1.jpg" would lose
    // its end. The third entry is a real URL, so its %20 is shown as a space.
    const QStringList files{QStringLiteral("/card/DCIM/a b#1.jpg"), QStringLiteral("/card/x?.mp4"),
                            QStringLiteral("file:///card/c%20d.jpg"), QStringLiteral("/card/e.jpg")};
    model.setFileList(files);
    const QStringList shown{model.data(rowOf(model, 0), CFileListSelectionModel::FileNameRole).toString(),
                            model.data(rowOf(model, 1), CFileListSelectionModel::FileNameRole).toString(),
                            model.data(rowOf(model, 2), CFileListSelectionModel::FileNameRole).toString()};
    QCOMPARE(shown, (QStringList{"a b#1.jpg", "x?.mp4", "c d.jpg"}));

    QSignalSpy count(&model, &CBaseSelectionModel::selectionCountChanged);
    // Row 3 is ticked before row 1, yet selectedFiles() returns row 1 first: the order is that of
    // the list, not of the ticks. The strings come back as they were given, the file URL included.
    QVERIFY(model.setData(rowOf(model, 3), true, CBaseSelectionModel::SelectedRole));
    QVERIFY(model.setData(rowOf(model, 1), true, CBaseSelectionModel::SelectedRole));
    QCOMPARE(count.count(), 2);
    QCOMPARE(model.selectedFiles(), (QStringList{files.at(1), files.at(3)}));
    QCOMPARE(model.deselectedFiles(), (QStringList{files.at(0), files.at(2)}));

    // A new list starts unselected.
    model.setFileList(files.mid(0, 2));
    // The file of row 1 was ticked and is in the new list too, but its tick is not carried over.
    QCOMPARE(model.selectionCount(), 0);
    QCOMPARE(model.selectedFiles(), QStringList());
}

void TestFileSelection::controllerSelectsEveryRowAgain()
{
    CFileListSelectionScreenController controller;
    QSignalSpy changed(&controller, &CFileListSelectionScreenController::fileListChanged);
    const QStringList files{QStringLiteral("/t/a.jpg"), QStringLiteral("/t/b.jpg")};
    controller.setFileList(files);
    // Unlike the bare model, the controller starts a new list with each row ticked.
    QCOMPARE(controller.querySelectedFiles(), files);
    controller.selectionModel()->setData(controller.selectionModel()->index(0, 0), false, CBaseSelectionModel::SelectedRole);
    QCOMPARE(controller.querySelectedFiles(), QStringList{files.at(1)});
    QCOMPARE(controller.queryDeselectedFiles(), QStringList{files.at(0)});
    // The same list set again is not skipped: it ticks row 0 anew and signals a second time.
    controller.setFileList(files);
    QCOMPARE(controller.querySelectedFiles(), files);
    QCOMPARE(changed.count(), 2);
}

// The download's question: camera files shown by their copies' names on the tablet, the changed
// copies unticked, whichever of the screen's properties is written first.
void TestFileSelection::uncheckedFilesStartUnticked_data()
{
    QTest::addColumn<bool>("listFirst");
    QTest::newRow("list written first") << true;
    QTest::newRow("list written last") << false;
}

void TestFileSelection::uncheckedFilesStartUnticked()
{
    QFETCH(bool, listFirst);
    CFileListSelectionScreenController controller;
    const QStringList files{QStringLiteral("http://cam/SD/IMG_0004.JPG"), QStringLiteral("http://cam/SD/VID_0005.MP4")};
    const QStringList unchecked{files.at(0)};
    if (listFirst)
        controller.setFileList(files);
    // Shown names go by row. The second one is empty, so that row falls back to the name in its
    // address.
    controller.setShownNames({QStringLiteral("IMG_0004_1.JPG"), QString()});
    controller.setUncheckedFiles(unchecked);
    if (!listFirst)
        controller.setFileList(files);
    const QAbstractItemModel *rows = controller.selectionModel();
    QCOMPARE(rows->data(rows->index(0, 0), CFileListSelectionModel::FileNameRole).toString(), QStringLiteral("IMG_0004_1.JPG"));
    QCOMPARE(rows->data(rows->index(1, 0), CFileListSelectionModel::FileNameRole).toString(), QStringLiteral("VID_0005.MP4"));
    // The answers hold the addresses from the file list, never the shown names, because the caller
    // needs them to find the files.
    QCOMPARE(controller.querySelectedFiles(), QStringList{files.at(1)});
    QCOMPARE(controller.queryDeselectedFiles(), unchecked);
    // Ticked by the user, it is replaced.
    controller.selectionModel()->setData(rows->index(0, 0), true, CBaseSelectionModel::SelectedRole);
    QCOMPARE(controller.querySelectedFiles(), files);
}

void TestFileSelection::newFolderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << QStringLiteral("Survey 12") << true;
    QTest::newRow("dots inside") << QStringLiteral("a..b") << true;
    QTest::newRow("empty") << QString() << false;
    // "." and ".." are refused as whole names, while "a..b" passes: dots count only when they are
    // the entire name.
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("up and over") << QStringLiteral("../x") << false;
    QTest::newRow("two levels") << QStringLiteral("a/b") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("control character") << QStringLiteral("a\nb") << false;
}

void TestFileSelection::newFolderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    CQmlFileSystemHelper helper;
    QCOMPARE(helper.isValidFolderName(name), valid);
}

// The models need an application object but no window system, so the guiless main is enough.
QTEST_GUILESS_MAIN(TestFileSelection)
#include "tst_fileselection.moc"
