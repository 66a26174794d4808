/*
 * Drives the scan and import controllers without any QML and checks the file lists, texts, signals
 * and files on disk that they leave. For each test a temporary folder with a small card and two
 * target folders is filled, and one runtime data object and one import service are created, which
 * the controllers reach through a registry. Work goes to the service's worker thread and its
 * reports come back through this thread's event loop, so a test has to spin that loop before it
 * can see an end. Tests that depend on timing block the worker first, start or change something,
 * and then release it.
 */
#include "mediafixtures.h"
#include "mediaimportscreencontroller.h"
#include "mediaimportservice.h"
#include "mediascanscreencontroller.h"
#include "runtime/appruntimedata.h"
#include "surveyproject.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// A file that cannot be opened gives a marker text instead of an empty array, so a comparison with
// expected contents fails with a readable reason.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Cuts from the last "0x" to the end of the message, so the code has to be the last thing in it: a
// text ending in "0x90003" gives just "0x90003". A message without a code gives a null string,
// which matches none of the expected codes.
QString errorCodeOf(const QString &message)
{
    const int at = message.lastIndexOf(QStringLiteral("0x"));
    return at < 0 ? QString() : message.mid(at);
}

} // namespace

// The scan and import screens' controllers on a card made by the test, with the import service's
// worker thread doing the work.
class TestMediaImportScreenControllers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void scanPossible_data();
    void scanPossible();
    void existingFilesStartUnchosenAndListsStayAligned();
    void changingAFolderEmptiesTheResults();
    void duplicateNamesAreReported();
    void cancelledScanEndsTheCancel();
    void leavingTheScreenAsItsScanStartsLeavesNothing();
    void matchingModeUsesTheOpenProject();

    void preparationFailures_data();
    void preparationFailures();
    void overwrittenFileStaysUntilItsCopyIsComplete();
    void cancelKeepsTheFileToBeReplaced();
    void overallSizeIsShownOnceKnown();
    void readFailureNamesTheFile();

private:
    // Built anew at each call from the two pointers below, so it is of use only between init() and
    // cleanup().
    CServiceRegistry services() const;
    // True only when the scan started, was seen running and ended in time. It does not tell how
    // the scan ended, so callers check the rows or the text afterwards.
    bool scanAndWait(CMediaScanScreenController &controller);
    // The card as search folder, photos and videos to folders of their own.
    void setFolders(CMediaScanScreenController &controller) const;
    QString writeCardFile(const QString &relative, const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
    // The three folder paths end in a slash, because the tests append file names to them directly.
    QString m_card;
    QString m_photos;
    QString m_videos;
    // This object and the import service are owned here and live for one test. The controllers get
    // them by pointer, and as locals of the test functions they are gone before cleanup() deletes
    // both.
    CAppRuntimeData *m_runtimeData = nullptr;
    CMediaImportService *m_importService = nullptr;
};

void TestMediaImportScreenControllers::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_card = m_dir->path() + QStringLiteral("/card/");
    m_photos = m_dir->path() + QStringLiteral("/photos/");
    m_videos = m_dir->path() + QStringLiteral("/videos/");
    QVERIFY(QDir().mkpath(m_photos));
    QVERIFY(QDir().mkpath(m_videos));
    // Three photos and one clip make the four rows that the scan tests count. Each has a size and
    // a last argument of its own. DCIM and VIDEO are not made beforehand, so the write has to
    // create missing parent folders.
    writeCardFile(QStringLiteral("DCIM/IMG_0001.jpg"), MediaFixtures::photoBytes(40000, 1));
    writeCardFile(QStringLiteral("DCIM/IMG_0002.jpg"), MediaFixtures::photoBytes(50000, 2));
    writeCardFile(QStringLiteral("DCIM/IMG_0003.jpg"), MediaFixtures::photoBytes(60000, 3));
    writeCardFile(QStringLiteral("VIDEO/CLIP0001.mp4"), MediaFixtures::clipBytes(false, 70000, 4));
    m_runtimeData = new CAppRuntimeData;
    m_importService = new CMediaImportService;
}

void TestMediaImportScreenControllers::cleanup()
{
    // The service goes before the runtime data and the temporary folder, so both are still there
    // while it shuts down.
    delete m_importService;
    m_importService = nullptr;
    delete m_runtimeData;
    m_runtimeData = nullptr;
    m_dir.reset();
}

CServiceRegistry TestMediaImportScreenControllers::services() const
{
    CServiceRegistry registry;
    registry.appRuntimeData = m_runtimeData;
    registry.mediaImportService = m_importService;
    return registry;
}

QString TestMediaImportScreenControllers::writeCardFile(const QString &relative, const QByteArray &bytes)
{
    const QString path = m_card + relative;
    // QVERIFY contains a plain return, which does not compile in a function that returns a
    // QString, so it sits in a lambda of its own. A failed write is recorded as a test failure,
    // but the path is returned all the same.
    [&] { QVERIFY(GvTest::writeFile(path, bytes)); }();
    return path;
}

void TestMediaImportScreenControllers::setFolders(CMediaScanScreenController &controller) const
{
    controller.setSearchFolder(m_card);
    controller.setPhotoFolder(m_photos);
    controller.setVideoFolder(m_videos);
}

bool TestMediaImportScreenControllers::scanAndWait(CMediaScanScreenController &controller)
{
    if (!controller.startScan())
        return false;
    // The controller must report itself busy as soon as startScan() returns. Otherwise the wait
    // below would succeed at once, before there are results.
    if (!controller.operationInProgress())
        return false;
    // qWaitFor handles events while it waits, which lets the worker's reports reach the
    // controller. A plain sleep would hold them up until the timeout.
    return QTest::qWaitFor([&] { return !controller.operationInProgress(); }, 20000);
}

void TestMediaImportScreenControllers::scanPossible_data()
{
    // The columns are filled in this order by the rows below: four inputs, then the expected
    // answer. Without a project all three folders are needed; with one, the search folder alone is
    // enough, and the other two do not make up for a missing search folder.
    QTest::addColumn<bool>("projectOpen");
    QTest::addColumn<bool>("search");
    QTest::addColumn<bool>("photo");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("possible");
    QTest::newRow("no project, all three") << false << true << true << true << true;
    QTest::newRow("no project, no video folder") << false << true << true << false << false;
    QTest::newRow("no project, no photo folder") << false << true << false << true << false;
    QTest::newRow("no project, no search folder") << false << false << true << true << false;
    QTest::newRow("project, search folder only") << true << true << false << false << true;
    QTest::newRow("project, no search folder") << true << false << true << true << false;
}

void TestMediaImportScreenControllers::scanPossible()
{
    QFETCH(bool, projectOpen);
    QFETCH(bool, search);
    QFETCH(bool, photo);
    QFETCH(bool, video);
    QFETCH(bool, possible);
    if (projectOpen)
        m_runtimeData->setCurrentProject(std::make_shared<CSurveyProject>(QStringLiteral("Harbour Road"), QStringLiteral("en_US"), 0), m_dir->path() + QStringLiteral("/p/"));
    // The project is set before the controller is made, so the controller finds it open from the
    // start.
    CMediaScanScreenController controller(services());
    QCOMPARE(controller.scanResultText(), QStringLiteral("No media to import found."));
    QVERIFY(!controller.scanPossible());
    controller.setSearchFolder(search ? m_card : QString());
    controller.setPhotoFolder(photo ? m_photos : QString());
    controller.setVideoFolder(video ? m_videos : QString());
    QCOMPARE(controller.scanPossible(), possible);
    // startScan() has to agree with scanPossible(): it refuses by returning false where a folder
    // is missing, rather than starting and failing later.
    QCOMPARE(controller.startScan(), possible);
    // Lets a started scan run out before the controller is destroyed. In the rows where nothing
    // was started this passes at once.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.operationInProgress(), 20000);
}

void TestMediaImportScreenControllers::existingFilesStartUnchosenAndListsStayAligned()
{
    // Already on the tablet: chosen by the user, it goes to the overwriteable list.
    QVERIFY(GvTest::writeFile(m_photos + QStringLiteral("IMG_0002.jpg"), QByteArray("old")));
    CMediaScanScreenController controller(services());
    setFolders(controller);
    QVERIFY(scanAndWait(controller));
    // All four media files are listed, but the one whose name is already in the photo folder
    // starts unchosen, which leaves three. The overwriteable list covers chosen files only and is
    // therefore still empty.
    QCOMPARE(controller.selectionModel()->rowCount(), 4);
    QCOMPARE(controller.selectionCount(), 3);
    QCOMPARE(controller.scanResultText(), QString());
    QCOMPARE(controller.queryOverwriteableFiles(), QStringList());
    QVERIFY(!controller.querySourceFiles().join(QLatin1Char('|')).contains(QStringLiteral("IMG_0002")));

    controller.selectAll();
    const QStringList sources = controller.querySourceFiles();
    const QStringList destinations = controller.queryDestFiles();
    QCOMPARE(sources.size(), 4);
    QCOMPARE(destinations.size(), 4);
    // The import pairs sources and destinations by index, so the same position must hold the same
    // file name in both lists. A shift by one would copy a photo under another one's name.
    for (int i = 0; i < sources.size(); ++i)
        QCOMPARE(QFileInfo(destinations.at(i)).fileName(), QFileInfo(sources.at(i)).fileName());
    QCOMPARE(controller.queryOverwriteableFiles(), QStringList{m_photos + QStringLiteral("IMG_0002.jpg")});
    QVERIFY(destinations.contains(m_videos + QStringLiteral("CLIP0001.mp4")));

    controller.selectNone();
    QCOMPARE(controller.querySourceFiles(), QStringList());
    QCOMPARE(controller.queryDestFiles(), QStringList());
}

void TestMediaImportScreenControllers::changingAFolderEmptiesTheResults()
{
    CMediaScanScreenController controller(services());
    setFolders(controller);
    QVERIFY(scanAndWait(controller));
    QCOMPARE(controller.selectionModel()->rowCount(), 4);
    // The spy is set up after the scan, so it counts only the change caused by the new folder:
    // from the empty text of a successful scan back to the "nothing found" text, once.
    QSignalSpy text(&controller, &CMediaScanScreenController::scanResultTextChanged);
    // The results hold destinations worked out from the old folder, so they must go when it
    // changes, even though the new folder exists and is valid.
    controller.setVideoFolder(m_photos);
    QCOMPARE(controller.selectionModel()->rowCount(), 0);
    QCOMPARE(controller.selectionCount(), 0);
    QCOMPARE(controller.queryDestFiles(), QStringList());
    QCOMPARE(controller.scanResultText(), QStringLiteral("No media to import found."));
    QCOMPARE(text.count(), 1);
}

void TestMediaImportScreenControllers::duplicateNamesAreReported()
{
    // DCIM/IMG_0001.jpg and OTHER/IMG_0001.jpg would both become IMG_0001.jpg in the photo folder.
    // The scan then offers no rows at all, not even the files whose names are unique.
    writeCardFile(QStringLiteral("OTHER/IMG_0001.jpg"), MediaFixtures::photoBytes(100, 9));
    CMediaScanScreenController controller(services());
    setFolders(controller);
    QVERIFY(scanAndWait(controller));
    QCOMPARE(controller.selectionModel()->rowCount(), 0);
    QVERIFY(controller.scanResultText().startsWith(QStringLiteral("The scan returned one or more files with the same name.")));
}

// The inspector leaves the scan screen just as its scan starts on the worker thread: before the
// worker has taken the start, while it runs and while it reports the end. The screen's scan is dropped
// each time; the leak check at exit tells whether anything of a run stayed behind.
void TestMediaImportScreenControllers::leavingTheScreenAsItsScanStartsLeavesNothing()
{
    for (int round = 0; round < 120; ++round) {
        auto controller = std::make_unique<CMediaScanScreenController>(services());
        setFolders(*controller);
        QVERIFY(controller->startScan());
        QElapsedTimer spin;
        spin.start();
        // Waits from 0 to 29 times 40 microseconds, up to 1.16 ms, and goes through the thirty
        // delays four times in 120 rounds. It is a busy loop on purpose: waiting with the event
        // loop would deliver the worker's reports before the controller is destroyed.
        while (spin.nsecsElapsed() < qint64(round % 30) * 40000) {
        }
        controller.reset();
    }
    // The last controller is already gone here. The calls take the worker past the final dropped
    // scan, and processEvents() then handles what it has posted to this thread, so leftovers are
    // dealt with before cleanup() deletes the service.
    QVERIFY(MediaFixtures::runOnThread(m_importService->workerThread(), []() {}));
    QVERIFY(MediaFixtures::runOnThread(m_importService->workerThread(), []() {}));
    QCoreApplication::processEvents();
}

void TestMediaImportScreenControllers::cancelledScanEndsTheCancel()
{
    // Enough folders that the scan is still going when the cancel arrives.
    for (int i = 0; i < 300; ++i)
        QVERIFY(QDir().mkpath(m_card + QStringLiteral("many/%1/a/b").arg(i)));
    CMediaScanScreenController controller(services());
    setFolders(controller);
    // With the worker held, the started scan cannot end before the cancel, so the checks up to the
    // release do not depend on the machine's speed.
    MediaFixtures::ThreadBlocker blocker(m_importService->workerThread());
    QVERIFY(QTest::qWaitFor([&] { return blocker.isBlocking(); }, 5000));
    QVERIFY(controller.startScan());
    QVERIFY(!controller.startScan()); // one at a time
    QSignalSpy cancelling(&controller, &CMediaScanScreenController::cancelInProgressChanged);
    controller.cancelScan();
    QVERIFY(controller.cancelInProgress());
    controller.cancelScan();
    // The second cancel changes nothing and sends no signal. The count is taken while the worker
    // is still held, because the flag goes down again when the scan ends.
    QCOMPARE(cancelling.count(), 1);
    blocker.release();
    QTRY_VERIFY_WITH_TIMEOUT(!controller.operationInProgress(), 20000);
    QVERIFY(!controller.cancelInProgress());
    QCOMPARE(controller.selectionModel()->rowCount(), 0);
    // A new scan may start.
    QVERIFY(scanAndWait(controller));
    QCOMPARE(controller.selectionModel()->rowCount(), 4);
}

void TestMediaImportScreenControllers::matchingModeUsesTheOpenProject()
{
    const QString projectPath = m_dir->path() + QStringLiteral("/project/");
    auto project = std::make_shared<CSurveyProject>(QStringLiteral("Harbour Road"), QStringLiteral("en_US"), 0);
    auto survey = std::make_shared<CSurvey>();
    // The project names two of the card's four files. With a project open only these are offered,
    // and each destination is the project path plus the relative path stored here, for example
    // Photos/IMG_0003.jpg below /project/. No photo or video folder is set.
    survey->addPhoto(std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/IMG_0003.jpg"), QString(), 0.0, 0.0, 0.0));
    survey->addVideo(std::make_shared<CSurveyVideo>(QStringLiteral("Videos/CLIP0001.mp4"), QString()));
    project->addSurvey(survey);
    m_runtimeData->setCurrentProject(project, projectPath);

    CMediaScanScreenController controller(services());
    controller.setSearchFolder(m_card);
    QVERIFY(scanAndWait(controller));
    QStringList destinations = controller.queryDestFiles();
    // Sorted so that the test does not depend on the order in which the scan finds the files.
    destinations.sort();
    QCOMPARE(destinations, (QStringList{projectPath + QStringLiteral("Photos/IMG_0003.jpg"),
                                        projectPath + QStringLiteral("Videos/CLIP0001.mp4")}));
}

void TestMediaImportScreenControllers::preparationFailures_data()
{
    QTest::addColumn<int>("destinationCount");
    QTest::addColumn<bool>("overwriteAFolder");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("named");
    QTest::newRow("lists of different lengths") << 1 << false << QStringLiteral("0x90001") << QString();
    QTest::newRow("a file that cannot be replaced") << 2 << true << QStringLiteral("0x90003")
                                                    << QStringLiteral("IMG_0002.jpg");
}

void TestMediaImportScreenControllers::preparationFailures()
{
    QFETCH(int, destinationCount);
    QFETCH(bool, overwriteAFolder);
    QFETCH(QString, code);
    QFETCH(QString, named);
    const QStringList sources{m_card + QStringLiteral("DCIM/IMG_0001.jpg"), m_card + QStringLiteral("DCIM/IMG_0002.jpg")};
    // mid(0, 1) leaves one destination for two sources, which is the first row's mismatch; mid(0,
    // 2) keeps both.
    const QStringList destinations =
        QStringList{m_photos + QStringLiteral("IMG_0001.jpg"), m_photos + QStringLiteral("IMG_0002.jpg")}.mid(0, destinationCount);
    QStringList overwriteable;
    if (overwriteAFolder) {
        // A folder where the file should go is not replaced by the import.
        QVERIFY(QDir().mkpath(m_photos + QStringLiteral("IMG_0002.jpg/inside")));
        overwriteable.append(m_photos + QStringLiteral("IMG_0002.jpg"));
    }
    CMediaImportScreenController controller(services());
    QSignalSpy errors(&controller, &CMediaIOScreenController::operationErrorOccurred);
    controller.startImport(sources, destinations, overwriteable);
    // The error must come through the event loop and not from inside startImport(), so a caller
    // can finish its own setup first. This is also why the wait below works: it needs a signal
    // that is still to come.
    QCOMPARE(errors.count(), 0); // after the call has returned
    QVERIFY(!controller.operationInProgress());
    QVERIFY(errors.wait(5000));
    QCOMPARE(errors.count(), 1);
    const QString message = errors.at(0).at(0).toString();
    QCOMPARE(errorCodeOf(message), code);
    if (!named.isEmpty())
        QVERIFY2(message.contains(named), qPrintable(message));
    // The first pair was valid in itself, but preparation fails as a whole before anything is
    // copied. In the second row the folder must still stand where the file should have gone; in
    // the first there is nothing at that path.
    QVERIFY(!QFileInfo::exists(m_photos + QStringLiteral("IMG_0001.jpg")));
    QVERIFY(QFileInfo(m_photos + QStringLiteral("IMG_0002.jpg")).isDir() == overwriteAFolder);
}

void TestMediaImportScreenControllers::overwrittenFileStaysUntilItsCopyIsComplete()
{
    const QString target = m_photos + QStringLiteral("IMG_0002.jpg");
    QVERIFY(GvTest::writeFile(target, QByteArray("the project's old photo")));
    CMediaImportScreenController controller(services());
    QSignalSpy finished(&controller, &CMediaIOScreenController::operationFinished);
    bool oldFileSeenDuringCopy = false;
    // Looks at the disk when the controller names the second file as current. If the old file were
    // deleted up front, the target would be missing at this moment.
    connect(&controller, &CMediaIOScreenController::currentFileNameChanged, this, [&] {
        if (controller.currentFileName() == QLatin1String("IMG_0002.jpg"))
            oldFileSeenDuringCopy = QFileInfo::exists(target);
    });
    const QStringList sources{m_card + QStringLiteral("DCIM/IMG_0001.jpg"), m_card + QStringLiteral("DCIM/IMG_0002.jpg")};
    controller.startImport(sources, {m_photos + QStringLiteral("IMG_0001.jpg"), target}, {target});
    QVERIFY(controller.operationInProgress());
    QVERIFY(finished.wait(20000));
    QVERIFY(oldFileSeenDuringCopy);
    QCOMPARE(readAll(target), readAll(sources.at(1)));
    // The processed files are given as source paths, in the order they were passed in.
    QCOMPARE(controller.queryProcessedFiles(), sources);
    QVERIFY(!controller.operationInProgress());
}

void TestMediaImportScreenControllers::cancelKeepsTheFileToBeReplaced()
{
    // 48 MB gives the copy time to report progress above zero before it is complete, which is what
    // triggers the cancel.
    const QString big = writeCardFile(QStringLiteral("VIDEO/LONG.mp4"), MediaFixtures::clipBytes(false, 48 * 1024 * 1024, 8));
    const QString target = m_videos + QStringLiteral("LONG.mp4");
    QVERIFY(GvTest::writeFile(target, QByteArray("the project's old video")));
    CMediaImportScreenController controller(services());
    QSignalSpy cancelled(&controller, &CMediaIOScreenController::operationCancelled);
    // Cancelled once the copy of the file is under way.
    connect(&controller, &CMediaIOScreenController::currentFileProgressChanged, this, [&] {
        if (controller.currentFileProgress() > 0)
            controller.cancelOperation();
    });
    controller.startImport({big}, {target}, {target});
    QVERIFY(cancelled.wait(20000));
    QVERIFY(!controller.cancelInProgress());
    QCOMPARE(readAll(target), QByteArray("the project's old video"));
    // Hidden files are listed too, so a partly written copy left beside the target under another
    // name would also fail here. The file that was being copied does not count as processed.
    QCOMPARE(QDir(m_videos).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("LONG.mp4")});
    QCOMPARE(controller.queryProcessedFiles(), QStringList());
}

void TestMediaImportScreenControllers::overallSizeIsShownOnceKnown()
{
    const QString first = writeCardFile(QStringLiteral("VIDEO/A.mp4"), MediaFixtures::clipBytes(false, 3 * 1048576, 11));
    const QString second = writeCardFile(QStringLiteral("VIDEO/B.mp4"), MediaFixtures::clipBytes(false, 2 * 1048576, 12));
    CMediaImportScreenController controller(services());
    QSignalSpy finished(&controller, &CMediaIOScreenController::operationFinished);
    QStringList shown;
    connect(&controller, &CMediaIOScreenController::overallSizeChanged, this,
            [&] { shown.append(controller.overallSize()); });
    controller.startImport({first, second}, {m_videos + QStringLiteral("A.mp4"), m_videos + QStringLiteral("B.mp4")}, {});
    QVERIFY(finished.wait(20000));
    // Blank until the worker has added up the sources, then the total; never "0 MB" meanwhile.
    shown.removeAll(QString());
    // Without this check the loop below would pass even if no size had ever been shown. The two
    // clips are made for 3 and 2 times 1048576 bytes, hence "5 MB".
    QVERIFY(!shown.isEmpty());
    for (const QString &text : shown)
        QCOMPARE(text, QStringLiteral("5 MB"));
}

void TestMediaImportScreenControllers::readFailureNamesTheFile()
{
    // Gone from the card between the scan and the import.
    const QString gone = m_card + QStringLiteral("DCIM/IMG_0003.jpg");
    CMediaImportScreenController controller(services());
    QSignalSpy errors(&controller, &CMediaIOScreenController::operationErrorOccurred);
    // The order matters: the import is started while the file is still there, the file is removed
    // while the worker is held, and only then may the worker read. The failure thus comes from
    // reading and carries another code than the preparation failures.
    MediaFixtures::ThreadBlocker blocker(m_importService->workerThread());
    QVERIFY(QTest::qWaitFor([&] { return blocker.isBlocking(); }, 5000));
    controller.startImport({m_card + QStringLiteral("DCIM/IMG_0001.jpg"), gone},
                           {m_photos + QStringLiteral("IMG_0001.jpg"), m_photos + QStringLiteral("IMG_0003.jpg")}, {});
    QVERIFY(QFile::remove(gone));
    blocker.release();
    QVERIFY(errors.wait(20000));
    const QString message = errors.at(0).at(0).toString();
    QCOMPARE(errorCodeOf(message), QStringLiteral("0x90004"));
    QVERIFY2(message.contains(QStringLiteral("IMG_0003.jpg")), qPrintable(message));
    QVERIFY(!QFileInfo::exists(m_photos + QStringLiteral("IMG_0003.jpg")));
}

// Runs on a QCoreApplication, which gives the event loop and queued signals the controllers need
// without a display.
QTEST_GUILESS_MAIN(TestMediaImportScreenControllers)
#include "tst_mediaimportscreencontrollers.moc"
