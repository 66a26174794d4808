// The media import in the whole application on a virtual X display: the start screen's button,
// the scan screen's setup and results, the import screen with its progress, and the folder picker
// and file-list selection screens. Pictures of each at the reference size and half of it go to
// <build>/screenshots; no screen may print a QML warning.

#include "applicationwindow.h"
#include "mediafixtures.h"
#include "uiengine.h"

#include "application.h"
#include "files/filesystemhelpers.h"
#include "mediaimportscreencontroller.h"
#include "mediaimportservice.h"
#include "mediascanscreencontroller.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

using namespace GvTest::AppWindow;

namespace {

// Returns a marker for a file that cannot be opened, so a missing copy does not pass for an empty
// one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

} // namespace

// The tests share one running application with its window, settings and screen stack. init() goes
// back to the start screen and rebuilds the files on disk before each test function and data row,
// while the opener and the work type last for the whole run. Qt Test runs the slots in the order
// they are declared, which noWarnings() depends on.
class tst_MediaImportScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startScreenButton();
    void scanAndImport_data();
    void scanAndImport();
    void folderPicker_data();
    void folderPicker();
    void newFolderNameMustStayInTheFolder();
    void fileListSelection_data();
    void fileListSelection();
    void noWarnings();
    void cleanupTestCase();

private:
    // Returns the new top screen, or null when the screen manager showed nothing.
    QQuickItem *open(const QString &key, const QVariantMap &arguments);
    void clickItem(const QString &objectName);
    void makeCard();

    QString m_card;
    QString m_target;
    // A small QML object that stands for the calling screen. It is made once in initTestCase() and
    // keeps the closed flag and result of the screen opened last.
    QScopedPointer<QObject> m_opener;
    QVariant m_result;
};

void tst_MediaImportScreens::initTestCase()
{
    QVERIFY(startScreenOnly());
    CApplication *app = CApplication::instance();
    QVERIFY(app);
    QVERIFY(app->mediaImportService());
    // The start screen offers the import button only in this mode, so it is set before the first
    // test. startScreenButton() changes it for a moment and puts it back.
    app->settings()->setWorkType(CSettings::WorkWithDefaultDirectories);
    m_card = QDir::homePath() + QStringLiteral("/media/CARD/");
    m_target = QDir::homePath() + QStringLiteral("/Pictures/Import/");

    // Opens screens the way the program's QML does and keeps what they close with.
    QQmlEngine *engine = CUiEngine::instance()->qmlEngine();
    // The context makes the screen manager known to the QML below as "shell". It belongs to the
    // test object, because the opener goes on using it after this function has returned.
    auto *context = new QQmlContext(engine->rootContext(), this);
    context->setContextProperty(QStringLiteral("shell"), screenManager());
    QQmlComponent component(engine);
    // open() clears the old outcome first, so a wait for "closed" cannot be satisfied by an
    // earlier screen. The flag is kept apart from the result because a screen may close with no
    // result at all. The callback is added to the arguments before the screen is shown.
    component.setData("import QtQml 2.15\n"
                      "QtObject {\n"
                      "    property var result\n"
                      "    property bool closed: false\n"
                      "    function open(key, args) {\n"
                      "        closed = false; result = undefined\n"
                      "        args.screenCallback = function(r) { result = r; closed = true }\n"
                      "        return shell.show(key, args) !== undefined\n"
                      "    }\n"
                      "}\n",
                      QUrl());
    m_opener.reset(component.create(context));
    QVERIFY2(m_opener, qPrintable(component.errorString()));
}

void tst_MediaImportScreens::init()
{
    // Passing the present window size goes back to the start screen without changing the size a
    // test has set.
    QVERIFY(startScreenOnly(window()->size()));
    makeCard();
}

void tst_MediaImportScreens::makeCard()
{
    // Both trees are removed first. Files imported by one screen size would otherwise already
    // exist for the next, start unchosen and change the counts.
    QDir(m_card).removeRecursively();
    QDir(m_target).removeRecursively();
    // Six media files and one text file that the scan must pass over. The names vary on purpose:
    // upper and lower case endings, two camera folders and a name with spaces. The 24 MB clip
    // makes the import long enough to be caught in progress.
    const QList<QPair<QString, QByteArray>> files = {
        {"DCIM/100CAM/IMG_0001.JPG", MediaFixtures::photoBytes(300000, 1)},
        {"DCIM/100CAM/IMG_0002.JPG", MediaFixtures::photoBytes(400000, 2)},
        {"DCIM/100CAM/IMG_0003.JPG", MediaFixtures::photoBytes(500000, 3)},
        {"DCIM/101CAM/Manhole 12 lateral.jpg", MediaFixtures::photoBytes(200000, 4)},
        {"VIDEO/CLIP0001.MP4", MediaFixtures::clipBytes(true, 24 * 1048576, 5)},
        {"VIDEO/CLIP0002.MP4", MediaFixtures::clipBytes(false, 2 * 1048576, 6)},
        {"notes.txt", QByteArray("not media")},
    };
    for (const auto &file : files)
        QVERIFY(GvTest::writeFile(m_card + file.first, file.second));
    QVERIFY(QDir().mkpath(m_target + QStringLiteral("Photos")));
    QVERIFY(QDir().mkpath(m_target + QStringLiteral("Videos")));
    // On the tablet already: offered, but not chosen.
    QVERIFY(GvTest::writeFile(m_target + QStringLiteral("Photos/IMG_0002.JPG"), QByteArray("kept")));
}

QQuickItem *tst_MediaImportScreens::open(const QString &key, const QVariantMap &arguments)
{
    QVariant opened;
    // Functions written in QML take and return QVariant when called from C++, so the arguments and
    // the return value have to be declared as such for the call to be found.
    QMetaObject::invokeMethod(m_opener.data(), "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, key),
                              Q_ARG(QVariant, arguments));
    return opened.toBool() ? topScreen() : nullptr;
}

void tst_MediaImportScreens::clickItem(const QString &objectName)
{
    QQuickItem *target = item(objectName);
    QVERIFY2(target, qPrintable(objectName));
    // Waits until the item can take a click, since buttons may appear or become enabled only after
    // a screen has loaded or a worker has reported. A failure is recorded and leaves this helper,
    // but the calling test goes on with its next line.
    QTRY_VERIFY2(target->isVisible() && target->isEnabled(), qPrintable(objectName));
    click(target);
}

void tst_MediaImportScreens::startScreenButton()
{
    QVERIFY(resize(QSize(2560, 1600)));
    QQuickItem *button = item(QStringLiteral("importMediaButton"));
    QVERIFY(button);
    QTRY_VERIFY(button->isVisible());
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("mediaimport-StartScreen-import-button"));
    click(button);
    QTRY_COMPARE(topKey(), QStringLiteral("MediaScanScreen"));
    auto *controller = topScreen()->findChild<CMediaScanScreenController *>();
    QVERIFY(controller);
    // The browsable root: no folder yet, so the user picks one from the drives.
    QCOMPARE(controller->searchFolder(), QString());
    QVERIFY(!controller->scanPossible());
    QCOMPARE(controller->photoFolder(), projectRootPath());
    QCOMPARE(controller->videoFolder(), projectRootPath());
    QVERIFY(!controller->operationInProgress());

    // In project mode the survey list offers the import instead.
    CApplication::instance()->settings()->setWorkType(CSettings::WorkWithProjects);
    QVERIFY(startScreenOnly(window()->size()));
    QTRY_VERIFY(!item(QStringLiteral("importMediaButton"))->isVisible());
    // The settings outlast this test and init() does not set the work type, so the tests that
    // follow rely on it being put back here.
    CApplication::instance()->settings()->setWorkType(CSettings::WorkWithDefaultDirectories);
}

void tst_MediaImportScreens::scanAndImport_data()
{
    addScreenSizeRows();
}

void tst_MediaImportScreens::scanAndImport()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    // Opened with its folders given, so the scan can start without going through the picker. The
    // sums are turned into QString explicitly, because with Qt's string builder a + gives a helper
    // type that QVariant does not take.
    QVERIFY(open(QStringLiteral("MediaScanScreen"),
                 {{QStringLiteral("searchFolder"), QVariant(m_card)},
                  {QStringLiteral("photoFolder"), QVariant(QString(m_target + QStringLiteral("Photos/")))},
                  {QStringLiteral("videoFolder"), QVariant(QString(m_target + QStringLiteral("Videos/")))}}));
    QCOMPARE(topKey(), QStringLiteral("MediaScanScreen"));
    auto *scan = topScreen()->findChild<CMediaScanScreenController *>();
    QVERIFY(scan);
    QTRY_VERIFY(item(QStringLiteral("scanButton"))->isEnabled());
    QTest::qWait(100);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("mediaimport-MediaScanScreen-setup"));

    clickItem(QStringLiteral("scanButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!scan->operationInProgress(), 20000);
    // The end of the scan moves the screen on to its second tab by itself; nothing here clicks it.
    QCOMPARE(topScreen()->property("currentTab").toInt(), 1);
    // Four photos and two clips are listed and notes.txt is not. IMG_0002.JPG is already in the
    // target folder and starts unchosen, which leaves five.
    QCOMPARE(scan->selectionModel()->rowCount(), 6);
    QCOMPARE(scan->selectionCount(), 5);
    QTRY_VERIFY(item(QStringLiteral("importButton"))->isEnabled());
    QTest::qWait(100);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("mediaimport-MediaScanScreen-results"));

    // The import screen takes the scan screen's place. Its worker is held before the import starts
    // and then let go one step at a time until the first bytes are through, for a picture of the
    // progress however busy the machine is.
    QThread *worker = CApplication::instance()->mediaImportService()->workerThread();
    auto hold = std::make_unique<MediaFixtures::ThreadBlocker>(worker);
    QVERIFY(QTest::qWaitFor([&] { return hold->isBlocking(); }, 10000));
    clickItem(QStringLiteral("importButton"));
    QTRY_COMPARE(topKey(), QStringLiteral("MediaImportScreen"));
    auto *import = topScreen()->findChild<CMediaImportScreenController *>();
    QVERIFY(import);
    for (int step = 0; step < 100 && import->overallProgress() == 0; ++step) {
        // The new blocker is made before the assignment destroys the old one, so it is already
        // waiting when the worker is let go. The worker gets through what lies between the two and
        // stops again. Resetting first would leave a gap in which the import could run to its end.
        hold = std::make_unique<MediaFixtures::ThreadBlocker>(worker);
        QVERIFY(QTest::qWaitFor([&] { return hold->isBlocking(); }, 10000));
        QTest::qWait(20); // the run's reports reach this thread
    }
    QVERIFY(import->operationInProgress());
    QVERIFY(import->overallProgress() > 0);
    QVERIFY(!import->overallSize().isEmpty());
    // Then on to a photo: a few hundred kilobytes are no "0 MB".
    for (int step = 0; step < 2000 && !import->currentFileName().endsWith(QStringLiteral(".JPG"), Qt::CaseInsensitive);
         ++step) {
        hold = std::make_unique<MediaFixtures::ThreadBlocker>(worker);
        QVERIFY(QTest::qWaitFor([&] { return hold->isBlocking(); }, 10000));
        QTest::qWait(5);
    }
    QVERIFY2(import->currentFileName().endsWith(QStringLiteral(".JPG"), Qt::CaseInsensitive),
             qPrintable(import->currentFileName()));
    QTRY_VERIFY(!item(QStringLiteral("currentFileSize"))->property("text").toString().isEmpty());
    const QString fileSize = item(QStringLiteral("currentFileSize"))->property("text").toString();
    // The smallest photo of 200000 bytes is about 0.19 MB and the 300000 byte one about 0.29 MB.
    // Rounded to whole megabytes both would read "0 MB", so the text has to keep some decimals.
    QVERIFY2(fileSize.endsWith(QStringLiteral(" MB")) && fileSize != QLatin1String("0 MB"), qPrintable(fileSize));
    // While it runs the import can be cancelled from beside the close button.
    QVERIFY(item(QStringLiteral("cancelTransferButton"))->isVisible());
    QCOMPARE(item(QStringLiteral("cancelTransferButton"))->property("text").toString(), QStringLiteral("Cancel"));
    QTest::qWait(100);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("mediaimport-MediaImportScreen"));
    // Lets the worker run freely again. As long as it is held, the message box awaited below
    // cannot appear.
    hold.reset();
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), 30000);
    QCOMPARE(item(QStringLiteral("messageText"))->property("text").toString(), QStringLiteral("Import finished."));
    QCOMPARE(item(QStringLiteral("captionBar"))->property("text").toString(), QStringLiteral("Media Import"));
    if (size.width() == 2560)
        VERIFY_CHECKED_SCREENSHOT(QStringLiteral("mediaimport-MediaImportScreen-finished"));
    clickItem(QStringLiteral("rightButton"));
    // Closing the message leads straight to the start screen. The scan screen does not come back,
    // because the import screen had replaced it instead of lying on top.
    QTRY_COMPARE(topKey(), QStringLiteral("StartScreen"));

    QCOMPARE(readAll(m_target + QStringLiteral("Photos/IMG_0001.JPG")), readAll(m_card + QStringLiteral("DCIM/100CAM/IMG_0001.JPG")));
    // The unchosen file still has its old contents, so leaving it out of the selection really kept
    // it from being overwritten.
    QCOMPARE(readAll(m_target + QStringLiteral("Photos/IMG_0002.JPG")), QByteArray("kept"));
    // The complete clip is larger than the 24 * 1048576 bytes asked of the fixture, so a copy that
    // was cut off at or before that mark fails here.
    QVERIFY(QFileInfo(m_target + QStringLiteral("Videos/CLIP0001.MP4")).size() > 24 * 1048576);
    QVERIFY(QFileInfo::exists(m_target + QStringLiteral("Photos/Manhole 12 lateral.jpg")));
}

void tst_MediaImportScreens::folderPicker_data()
{
    scanAndImport_data();
}

void tst_MediaImportScreens::folderPicker()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    // The root is one level above the card, which leaves exactly one step up from the starting
    // folder. That is what the two checks of the up button rely on.
    QVERIFY(open(QStringLiteral("FileSelectionScreen"),
                 {{QStringLiteral("folderMode"), QVariant(true)}, {QStringLiteral("rootPath"), QVariant(QString(QDir::homePath() + QStringLiteral("/media/")))}, {QStringLiteral("initialPath"), QVariant(m_card)}}));
    QCOMPARE(topKey(), QStringLiteral("FileSelectionScreen"));
    QTRY_VERIFY(item(QStringLiteral("upButton"))->isEnabled());
    // A folder is chosen here: the card's DCIM and VIDEO, not its notes.txt.
    QTRY_COMPARE(item(QStringLiteral("folderList"))->property("count").toInt(), 2);
    QVERIFY(item(QStringLiteral("newFolderButton"))->isVisible());
    QTest::qWait(100);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("input-FileSelectionScreen-folders"));

    // Up to the top level, no further; into DCIM and back out with OK.
    clickItem(QStringLiteral("upButton"));
    QTRY_VERIFY(!item(QStringLiteral("upButton"))->isEnabled());
    // Calls the screen's own open function instead of tapping a row, so the test does not depend
    // on where the list puts the folder.
    QMetaObject::invokeMethod(topScreen(), "open", Q_ARG(QVariant, 1), Q_ARG(QVariant, QVariant(QString(m_card + QStringLiteral("DCIM")))),
                              Q_ARG(QVariant, QVariant(QStringLiteral("DCIM"))));
    // The up button becoming usable again shows that DCIM has been entered. Pressing OK before
    // that would return the top folder.
    QTRY_VERIFY(item(QStringLiteral("upButton"))->isEnabled());
    clickItem(QStringLiteral("okButton"));
    QTRY_VERIFY(m_opener->property("closed").toBool());
    // In folder mode the result's path ends in a slash, so callers can append a file name
    // directly, as the scan controller's tests do.
    QCOMPARE(m_opener->property("result").toMap().value(QStringLiteral("path")).toString(), m_card + QStringLiteral("DCIM/"));

    // A file name in a folder.
    QVERIFY(open(QStringLiteral("FileSelectionScreen"),
                 {{QStringLiteral("folderMode"), QVariant(false)}, {QStringLiteral("initialPath"), QVariant(QString(m_card + QStringLiteral("DCIM/100CAM")))},
                  {QStringLiteral("nameFilters"), QVariant(QStringLiteral("*.jpg"))}, {QStringLiteral("defaultFileName"), QVariant(QStringLiteral("IMG_0001.JPG"))}}));
    QTest::qWait(100);
    QVERIFY(item(QStringLiteral("newFolderButton"))->isVisible());
    if (size.width() == 2560)
        VERIFY_CHECKED_SCREENSHOT(QStringLiteral("input-FileSelectionScreen-file"));
    // Saving over a file asks first.
    clickItem(QStringLiteral("okButton"));
    QTRY_COMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
    QVERIFY(item(QStringLiteral("messageText"))->property("text").toString().contains(QStringLiteral("IMG_0001.JPG")));
    // The left button agrees to the overwriting, and the picker then closes with the full path of
    // the file. In the refused folder names further down it is the right button that closes the
    // message.
    clickItem(QStringLiteral("leftButton"));
    QTRY_VERIFY(m_opener->property("closed").toBool());
    QCOMPARE(m_opener->property("result").toMap().value(QStringLiteral("path")).toString(),
             m_card + QStringLiteral("DCIM/100CAM/IMG_0001.JPG"));
}

void tst_MediaImportScreens::newFolderNameMustStayInTheFolder()
{
    QVERIFY(resize(QSize(2560, 1600)));
    QVERIFY(open(QStringLiteral("FileSelectionScreen"), {{QStringLiteral("folderMode"), QVariant(true)}, {QStringLiteral("initialPath"), QVariant(QString(m_card + QStringLiteral("DCIM")))}}));
    // Taken before the first attempt and covering everything below the media folder, so a folder
    // made in an unexpected place is noticed as well as one at the two paths checked by name.
    const QStringList before = MediaFixtures::entriesBelow(QDir::homePath() + QStringLiteral("/media/"));
    // From DCIM these would lead to the card's own folder, to a folder two levels down, and to the
    // parent itself. Each has to be refused with a message that repeats the name, and the user
    // then lands back in the picker, not in the input screen.
    for (const QString &name : {QStringLiteral("../escape"), QStringLiteral("a/b"), QStringLiteral("..")}) {
        clickItem(QStringLiteral("newFolderButton"));
        QTRY_COMPARE(topKey(), QStringLiteral("ValueInputScreen"));
        item(QStringLiteral("valueInput"))->setProperty("text", name);
        clickItem(QStringLiteral("okButton"));
        QTRY_COMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
        QVERIFY2(item(QStringLiteral("messageText"))->property("text").toString().contains(name), qPrintable(name));
        clickItem(QStringLiteral("rightButton"));
        QTRY_COMPARE(topKey(), QStringLiteral("FileSelectionScreen"));
    }
    QVERIFY(!QFileInfo::exists(m_card + QStringLiteral("escape")));
    QVERIFY(!QFileInfo::exists(m_card + QStringLiteral("DCIM/a")));
    QCOMPARE(MediaFixtures::entriesBelow(QDir::homePath() + QStringLiteral("/media/")), before);

    // A plain name is made and entered.
    clickItem(QStringLiteral("newFolderButton"));
    QTRY_COMPARE(topKey(), QStringLiteral("ValueInputScreen"));
    item(QStringLiteral("valueInput"))->setProperty("text", QStringLiteral("Survey 12"));
    clickItem(QStringLiteral("okButton"));
    QTRY_COMPARE(topKey(), QStringLiteral("FileSelectionScreen"));
    // Checked on disk first, then in the picker: the folder must exist and also have become the
    // current one, again shown with a slash at the end.
    QVERIFY(QFileInfo(m_card + QStringLiteral("DCIM/Survey 12")).isDir());
    QTRY_COMPARE(item(QStringLiteral("currentFolder"))->property("text").toString().endsWith(QStringLiteral("Survey 12/")), true);
}

void tst_MediaImportScreens::fileListSelection_data()
{
    scanAndImport_data();
}

void tst_MediaImportScreens::fileListSelection()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    // Of these three only IMG_0002.JPG exists on disk after init(). The screen is expected to show
    // the given paths as they are, without leaving out files that are missing.
    const QStringList files{m_target + QStringLiteral("Photos/IMG_0001.JPG"), m_target + QStringLiteral("Photos/IMG_0002.JPG"),
                            m_target + QStringLiteral("Videos/CLIP0001.MP4")};
    QVERIFY(open(QStringLiteral("FileListSelectionScreen"), {{QStringLiteral("fileList"), QVariant(files)}}));
    QCOMPARE(topKey(), QStringLiteral("FileListSelectionScreen"));
    QQuickItem *list = item(QStringLiteral("fileList"));
    QVERIFY(list);
    QTRY_COMPARE(list->property("count").toInt(), 3);
    QTest::qWait(100);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("input-FileListSelectionScreen"));

    // The second row is tapped off.
    QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
    QVERIFY(content);
    QQuickItem *row = nullptr;
    // Row items are created a little after the list has its count, so the search is repeated until
    // it succeeds. It goes by text because the content item may have other children, and their
    // order need not be that of the rows.
    QTRY_VERIFY((row = [&]() -> QQuickItem * {
        for (QQuickItem *child : content->childItems()) {
            if (child->property("text").toString() == QLatin1String("IMG_0002.JPG"))
                return child;
        }
        return nullptr;
    }()));
    click(row);
    QTRY_VERIFY(!row->property("checked").toBool());
    clickItem(QStringLiteral("okButton"));
    QTRY_VERIFY(m_opener->property("closed").toBool());
    const QVariantMap result = m_opener->property("result").toMap();
    // Both lists return the full paths that were passed in, not the names shown, and the chosen
    // ones keep their order.
    QCOMPARE(result.value(QStringLiteral("selectedFiles")).toStringList(), (QStringList{files.at(0), files.at(2)}));
    QCOMPARE(result.value(QStringLiteral("deselectedFiles")).toStringList(), QStringList{files.at(1)});
}

void tst_MediaImportScreens::noWarnings()
{
    // Recording began in main() before the application was started, so this covers the loading of
    // the QML and the tests declared above. It has to stay the last test for that reason.
    const QStringList warnings = GvTest::recordedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void tst_MediaImportScreens::cleanupTestCase()
{
    // The opener is a QML object and is destroyed here, while the engine it was created in is
    // still there, and not with the test object later.
    m_opener.reset();
}

int main(int argc, char *argv[])
{
    // Comes before the application starts, so that warnings printed while it loads are recorded
    // too.
    GvTest::recordWarnings();
    return GvTest::runApplicationSuite(argc, argv, [](int count, char **values) {
        // The test object is made inside the callback and ends with it, so its life lies within
        // that of the application the suite runner sets up.
        tst_MediaImportScreens test;
        return QTest::qExec(&test, count, values);
    });
}

#include "tst_mediaimportscreens.moc"
