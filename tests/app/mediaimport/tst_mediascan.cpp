/*
 * Starts scans through CMediaImportService and checks the CMediaScan handle it returns: the
 * result, the found files, their destinations and the finished signal. startScan has two forms
 * here: with a photo and a video folder, a destination is mapped from the file's suffix, and with
 * a list of paths, it is the listed path with the same file name. The result stays NotAvailable
 * until the run has ended, so tests wait for it before they read the lists. Tests that need a call
 * to land before the run begins hold up the worker thread with a ThreadBlocker, make the call and
 * then release it.
 */
#include "mediafixtures.h"
#include "mediaimportservice.h"
#include "mediascan.h"
#include "testsupport.h"

#include <QtTest>

using MediaFixtures::ThreadBlocker;

// Scans of generated folder trees on the service's worker thread.
class TestMediaScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mappingMode_data();
    void mappingMode();
    void matchingMode_data();
    void matchingMode();
    void statesTellExistingDestinations();
    void linksAreFollowedButEveryFolderIsVisitedOnce();
    void linksLeadingOutAreNotFollowed_data();
    void linksLeadingOutAreNotFollowed();
    void cancelEndsAtTheNextFolder();
    void cancelWhilePausedFinishesAtOnce();
    void pauseAndResume();
    void runStartedDuringAnotherRunIsCarriedOutInside();
    void droppedRunIsCancelledAndReleased();
    void runDroppedAroundItsStartLeavesNothing();

private:
    void createFiles(const QStringList &relativePaths);
    bool waitForResult(const std::shared_ptr<CMediaScan> &scan);

    // The raw pointers are made in init() and deleted in cleanup(), so they are valid only while a
    // test function runs, not inside the _data functions.
    QTemporaryDir *m_dir = nullptr;
    // Has no trailing slash, unlike m_photos and m_videos, so expected paths are built with a
    // slash after this one and without one after the other two.
    QString m_search;
    QString m_photos;
    QString m_videos;
    CMediaImportService *m_service = nullptr;
};

// Qt Test calls this before each data row too, so a row starts with an empty source folder, empty
// destinations and a new service.
void TestMediaScan::init()
{
    m_dir = new QTemporaryDir;
    m_search = m_dir->path() + QStringLiteral("/card");
    m_photos = m_dir->path() + QStringLiteral("/photos/");
    m_videos = m_dir->path() + QStringLiteral("/videos/");
    QVERIFY(QDir().mkpath(m_search));
    QVERIFY(QDir().mkpath(m_photos));
    QVERIFY(QDir().mkpath(m_videos));
    m_service = new CMediaImportService;
}

// The service goes first, so the folder tree still exists for as long as the service does.
void TestMediaScan::cleanup()
{
    delete m_service;
    delete m_dir;
}

// The seed starts again at 1 on each call, so files differ in content within one call but not
// between calls. A failed QVERIFY here leaves only this helper; the calling test goes on.
void TestMediaScan::createFiles(const QStringList &relativePaths)
{
    quint32 seed = 1;
    for (const QString &path : relativePaths)
        QVERIFY(GvTest::writeFile(m_search + QLatin1Char('/') + path, MediaFixtures::photoBytes(64, seed++)));
}

// Looks at the result instead of waiting for the signal, so a run that has already ended before
// this call is not missed.
bool TestMediaScan::waitForResult(const std::shared_ptr<CMediaScan> &scan)
{
    return GvTest::waitUntil([&]() { return scan->result() != CMediaScan::NotAvailable; }, 20000);
}

// This runs before init() has set the folders, so destinations are written with the marks P/ and
// V/, which mappingMode() replaces by the real photo and video folders.
void TestMediaScan::mappingMode_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("destinations");

    const QString p = QStringLiteral("P/");
    const QString v = QStringLiteral("V/");
    QTest::newRow("empty folder") << QStringList() << int(CMediaScan::Success) << QStringList() << QStringList();
    QTest::newRow("upper-case suffix") << QStringList{"IMG.JPG"} << int(CMediaScan::Success) << QStringList{"IMG.JPG"}
                                       << QStringList{p + "IMG.JPG"};
    // The order is that of character codes, with B (66) before a (97), and it goes by file name,
    // not by path: in the deep-folder row f.jpg precedes g.mp4 although g.mp4 lies higher up.
    QTest::newRow("sorted by name, upper case first")
        << QStringList{"a.jpg", "B.jpg", "sub/c.mp4"} << int(CMediaScan::Success)
        << QStringList{"B.jpg", "a.jpg", "sub/c.mp4"} << QStringList{p + "B.jpg", p + "a.jpg", v + "c.mp4"};
    // The suffix needs its dot and is compared without regard to case: z.MP4 is taken, while
    // clip.mov and a file just called jpg are left out.
    QTest::newRow("photos and videos only")
        << QStringList{"x.png", "y.jpeg", "z.MP4", "notes.txt", "clip.mov", "jpg"} << int(CMediaScan::Success)
        << QStringList{"x.png", "y.jpeg", "z.MP4"} << QStringList{p + "x.png", p + "y.jpeg", v + "z.MP4"};
    // Both files would go to P/a.jpg. The run then fails as a whole and gives no lists, instead of
    // keeping one of the two.
    QTest::newRow("same name in two folders")
        << QStringList{"one/a.jpg", "two/a.jpg"} << int(CMediaScan::FailedDuplicatesFound) << QStringList()
        << QStringList();
    // a.jpg and A.jpg count as two destinations, so the duplicate check has to compare names
    // case-sensitively.
    QTest::newRow("names differing in case only")
        << QStringList{"one/a.jpg", "two/A.jpg"} << int(CMediaScan::Success) << QStringList{"two/A.jpg", "one/a.jpg"}
        << QStringList{p + "A.jpg", p + "a.jpg"};
    // A leading dot on a folder hides what is inside it as well, so t.jpg is not found although
    // its own name is plain.
    QTest::newRow("hidden files and folders")
        << QStringList{".hidden.jpg", ".jpg", ".thumbs/t.jpg", "v.jpg"} << int(CMediaScan::Success)
        << QStringList{"v.jpg"} << QStringList{p + "v.jpg"};
    QTest::newRow("deep folders")
        << QStringList{"a/b/c/d/e/f.jpg", "a/g.mp4"} << int(CMediaScan::Success)
        << QStringList{"a/b/c/d/e/f.jpg", "a/g.mp4"} << QStringList{p + "f.jpg", v + "g.mp4"};
}

// Turns the marks of the row into real paths and compares the lists position by position, since an
// index means the same file in the found files, destinations and states.
void TestMediaScan::mappingMode()
{
    QFETCH(QStringList, files);
    QFETCH(int, result);
    QFETCH(QStringList, found);
    QFETCH(QStringList, destinations);
    createFiles(files);

    const std::shared_ptr<CMediaScan> scan = m_service->startScan(m_search, m_photos, m_videos);
    // The spy is attached after the start, so the count of one also relies on finished not being
    // emitted before this line is reached.
    QSignalSpy finished(scan.get(), &CMediaScan::finished);
    QVERIFY(waitForResult(scan));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(int(scan->result()), result);
    if (result == CMediaScan::FailedDuplicatesFound) {
        QVERIFY(scan->destFiles().isEmpty());
        QVERIFY(scan->foundFileStates().isEmpty());
        return;
    }
    QStringList expectedFound;
    for (const QString &path : found)
        expectedFound.append(m_search + QLatin1Char('/') + path);
    QStringList expectedDestinations;
    // For P/IMG.JPG, mid(2) drops the mark and leaves IMG.JPG, which is put behind m_photos.
    // m_photos already ends in a slash.
    for (const QString &path : destinations)
        expectedDestinations.append((path.startsWith(QLatin1Char('P')) ? m_photos : m_videos) + path.mid(2));
    QCOMPARE(scan->foundFiles(), expectedFound);
    QCOMPARE(scan->destFiles(), expectedDestinations);
    // The destination folders are new and empty, so no destination exists yet and each state is
    // false.
    QCOMPARE(scan->foundFileStates(), QVector<bool>(found.size(), false).toList());
}

// Only the last part of a match path is compared with the found files; the folders in it need not
// exist. An empty list is a valid request that succeeds with nothing found, not a request for all
// files.
void TestMediaScan::matchingMode_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("matchFiles");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("destinations");

    QTest::newRow("empty match list scans nothing")
        << QStringList{"a.jpg"} << QStringList() << QStringList() << QStringList();
    QTest::newRow("names the project does not list are left out")
        << QStringList{"a.jpg", "dcim/b.jpg", "c.mp4"} << QStringList{"/proj/Photos/a.jpg", "/proj/Videos/c.mp4"}
        << QStringList{"a.jpg", "c.mp4"} << QStringList{"/proj/Photos/a.jpg", "/proj/Videos/c.mp4"};
    // Two match paths may share a name without being a failure, unlike two found files in mapping
    // mode: x.jpg goes to the /one path and the /two path is unused.
    QTest::newRow("the first match of a name wins")
        << QStringList{"x.jpg"} << QStringList{"/one/Photos/x.jpg", "/two/Photos/x.jpg"} << QStringList{"x.jpg"}
        << QStringList{"/one/Photos/x.jpg"};
    QTest::newRow("names compare case-sensitively")
        << QStringList{"a.jpg"} << QStringList{"/proj/Photos/A.jpg"} << QStringList() << QStringList();
}

void TestMediaScan::matchingMode()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, matchFiles);
    QFETCH(QStringList, found);
    QFETCH(QStringList, destinations);
    createFiles(files);

    const std::shared_ptr<CMediaScan> scan = m_service->startScan(m_search, matchFiles);
    QVERIFY(waitForResult(scan));
    QCOMPARE(scan->result(), CMediaScan::Success);
    QStringList expectedFound;
    for (const QString &path : found)
        expectedFound.append(m_search + QLatin1Char('/') + path);
    QCOMPARE(scan->foundFiles(), expectedFound);
    QCOMPARE(scan->destFiles(), destinations);
    // These destinations lie outside the temporary folder, so only the number of states is
    // compared here; statesTellExistingDestinations() checks their values.
    QCOMPARE(scan->foundFileStates().size(), found.size());
}

// A state is true when a file is already at the destination, whatever it holds: the old files
// contain just three letters. With b.jpg and c.mp4 in place and a.jpg missing, mapping gives
// false, true, true.
void TestMediaScan::statesTellExistingDestinations()
{
    createFiles({"a.jpg", "b.jpg", "c.mp4"});
    QVERIFY(GvTest::writeFile(m_photos + QStringLiteral("b.jpg"), "old"));
    QVERIFY(GvTest::writeFile(m_videos + QStringLiteral("c.mp4"), "old"));

    const std::shared_ptr<CMediaScan> mapping = m_service->startScan(m_search, m_photos, m_videos);
    QVERIFY(waitForResult(mapping));
    QCOMPARE(mapping->foundFileStates(), (QList<bool>{false, true, true}));

    // c.mp4 is not in the list, so it gets neither a found entry nor a state, and two states
    // remain.
    const std::shared_ptr<CMediaScan> matching =
        m_service->startScan(m_search, QStringList{m_photos + "a.jpg", m_photos + "b.jpg"});
    QVERIFY(waitForResult(matching));
    QCOMPARE(matching->foundFileStates(), (QList<bool>{false, true}));
}

// A second visit to a folder would find its files twice, and in mapping mode two equal names end
// the run with FailedDuplicatesFound. Success therefore already shows that no folder with media
// was read twice.
void TestMediaScan::linksAreFollowedButEveryFolderIsVisitedOnce()
{
    createFiles({"DCIM/100CAM/IMG_0001.JPG", "DCIM/101CAM/deep/IMG_0002.JPG", "VIDEO/CLIP.MP4", "top.jpg"});
    // Links back up the tree, and a second way into a folder seen anyway.
    QVERIFY(QFile::link(QStringLiteral(".."), m_search + QStringLiteral("/DCIM/loop")));
    // A relative target counts from the folder holding the link: from deep, three steps up pass
    // 101CAM and DCIM and end at the search folder.
    QVERIFY(QFile::link(QStringLiteral("../../.."), m_search + QStringLiteral("/DCIM/101CAM/deep/back")));
    QVERIFY(QFile::link(QStringLiteral("../DCIM/100CAM"), m_search + QStringLiteral("/VIDEO/alias")));
    QVERIFY(QFile::link(m_search, m_search + QStringLiteral("/self")));

    const std::shared_ptr<CMediaScan> scan = m_service->startScan(m_search, m_photos, m_videos);
    QVERIFY(waitForResult(scan));
    QCOMPARE(scan->result(), CMediaScan::Success);
    QStringList names;
    // 100CAM can be reached directly or through VIDEO/alias, and the test does not fix which way
    // is taken first. Canonical paths are the same for both.
    QStringList canonical;
    for (const QString &path : scan->foundFiles()) {
        names.append(QFileInfo(path).fileName());
        canonical.append(QFileInfo(path).canonicalFilePath());
    }
    QCOMPARE(names, (QStringList{"CLIP.MP4", "IMG_0001.JPG", "IMG_0002.JPG", "top.jpg"}));
    QCOMPARE(canonical, (QStringList{QFileInfo(m_search + "/VIDEO/CLIP.MP4").canonicalFilePath(),
                                     QFileInfo(m_search + "/DCIM/100CAM/IMG_0001.JPG").canonicalFilePath(),
                                     QFileInfo(m_search + "/DCIM/101CAM/deep/IMG_0002.JPG").canonicalFilePath(),
                                     QFileInfo(m_search + "/top.jpg").canonicalFilePath()}));
}

// The two rows choose between the two forms of startScan, as the rule on links has to hold for
// both.
void TestMediaScan::linksLeadingOutAreNotFollowed_data()
{
    QTest::addColumn<bool>("matching");
    QTest::newRow("to the photo and video folders") << false;
    QTest::newRow("to the files of a project") << true;
}

// A stick holding a link to a file and a link to a folder of the tablet: neither is followed, so
// none of the tablet's files is found (and copied into a project, and from there uploaded).
void TestMediaScan::linksLeadingOutAreNotFollowed()
{
    QFETCH(bool, matching);
    createFiles({"DCIM/IMG_0001.JPG", "VIDEO/CLIP.MP4"});
    const QString tablet = m_dir->path() + QStringLiteral("/tablet");
    QVERIFY(GvTest::writeFile(tablet + QStringLiteral("/private.jpg"), MediaFixtures::photoBytes(64, 7)));
    QVERIFY(GvTest::writeFile(tablet + QStringLiteral("/Documents/scan.png"), MediaFixtures::photoBytes(64, 8)));
    QVERIFY(GvTest::writeFile(tablet + QStringLiteral("/Documents/talk.mp4"), MediaFixtures::photoBytes(64, 9)));
    QVERIFY(QFile::link(tablet + QStringLiteral("/private.jpg"), m_search + QStringLiteral("/DCIM/IMG_0002.JPG")));
    QVERIFY(QFile::link(tablet + QStringLiteral("/Documents"), m_search + QStringLiteral("/VIDEO/more")));

    // Holds the link's name IMG_0002.JPG and the names inside the linked folder too. Without them,
    // matching mode would leave these files out for not being listed, and the test would pass even
    // if links were followed.
    const QStringList names{"IMG_0001.JPG", "IMG_0002.JPG", "CLIP.MP4", "scan.png", "talk.mp4"};
    QStringList matchFiles;
    for (const QString &name : names)
        matchFiles.append(m_dir->path() + QStringLiteral("/project/Photos/") + name);
    const std::shared_ptr<CMediaScan> scan = matching ? m_service->startScan(m_search, matchFiles)
                                                      : m_service->startScan(m_search, m_photos, m_videos);
    QVERIFY(waitForResult(scan));
    QCOMPARE(scan->result(), CMediaScan::Success);
    QCOMPARE(scan->foundFiles(), (QStringList{m_search + QStringLiteral("/VIDEO/CLIP.MP4"),
                                              m_search + QStringLiteral("/DCIM/IMG_0001.JPG")}));
    // Only the number is compared, since the destinations differ by mode: CLIP.MP4 goes to the
    // video folder when mapping, but to project/Photos when matching.
    QCOMPARE(scan->destFiles().size(), 2);
}

// With the worker held up, cancel() is certain to come before the first folder is read; otherwise
// so small a tree could be finished first. A cancelled run leaves no partial lists.
void TestMediaScan::cancelEndsAtTheNextFolder()
{
    createFiles({"a.jpg", "sub/b.jpg"});
    ThreadBlocker blocker(m_service->workerThread());
    QVERIFY(blocker.isBlocking());
    const std::shared_ptr<CMediaScan> scan = m_service->startScan(m_search, m_photos, m_videos);
    scan->cancel();
    blocker.release();
    QVERIFY(waitForResult(scan));
    QCOMPARE(scan->result(), CMediaScan::Cancelled);
    QVERIFY(scan->foundFiles().isEmpty());
    QVERIFY(scan->destFiles().isEmpty());
}

void TestMediaScan::cancelWhilePausedFinishesAtOnce()
{
    createFiles({"a.jpg"});
    ThreadBlocker blocker(m_service->workerThread());
    QVERIFY(blocker.isBlocking());
    const std::shared_ptr<CMediaScan> scan = m_service->startScan(m_search, m_photos, m_videos);
    QSignalSpy finished(scan.get(), &CMediaScan::finished);
    scan->pause();
    blocker.release();
    // Sends an empty function through the worker thread, which gives the start queued before it
    // its turn. The thread has to remain able to run it while the scan is paused.
    QVERIFY(MediaFixtures::runOnThread(m_service->workerThread(), []() {}));
    // Delivers what the worker may have sent to this thread, so that the count of zero below means
    // no signal was sent, not that one is still waiting.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    QCOMPARE(scan->result(), CMediaScan::NotAvailable);

    scan->cancel();
    // wait() succeeds only for a signal that comes after it is called, so this also needs cancel()
    // to return without having emitted finished itself.
    QVERIFY(finished.wait(10000));
    QCOMPARE(scan->result(), CMediaScan::Cancelled);
}

// A run paused before its first folder must give no result until resume(), and then the complete
// lists, including the file in the subfolder.
void TestMediaScan::pauseAndResume()
{
    createFiles({"a.jpg", "sub/b.mp4"});
    ThreadBlocker blocker(m_service->workerThread());
    QVERIFY(blocker.isBlocking());
    const std::shared_ptr<CMediaScan> scan = m_service->startScan(m_search, m_photos, m_videos);
    scan->pause();
    blocker.release();
    QVERIFY(MediaFixtures::runOnThread(m_service->workerThread(), []() {}));
    QCoreApplication::processEvents();
    QCOMPARE(scan->result(), CMediaScan::NotAvailable);

    scan->resume();
    QVERIFY(waitForResult(scan));
    QCOMPARE(scan->result(), CMediaScan::Success);
    QCOMPARE(scan->destFiles(), (QStringList{m_photos + "a.jpg", m_videos + "b.mp4"}));
}

// Both starts are waiting when the worker is released. The second is taken up while the first is
// under way and ends within it, hence the order second, first. Each handle must still get only the
// files of its own folder.
void TestMediaScan::runStartedDuringAnotherRunIsCarriedOutInside()
{
    createFiles({"first/a.jpg", "second/b.jpg"});
    QStringList order;
    ThreadBlocker blocker(m_service->workerThread());
    QVERIFY(blocker.isBlocking());
    const std::shared_ptr<CMediaScan> first =
        m_service->startScan(m_search + QStringLiteral("/first"), m_photos, m_videos);
    const std::shared_ptr<CMediaScan> second =
        m_service->startScan(m_search + QStringLiteral("/second"), m_photos, m_videos);
    // With this object as context, the lambdas run on the test's thread, so order needs no lock.
    // They are connected before the release, so neither signal can be missed.
    connect(first.get(), &CMediaScan::finished, this, [&]() { order.append(QStringLiteral("first")); });
    connect(second.get(), &CMediaScan::finished, this, [&]() { order.append(QStringLiteral("second")); });
    blocker.release();
    QVERIFY(waitForResult(first));
    QVERIFY(waitForResult(second));
    QCOMPARE(order, (QStringList{"second", "first"}));
    QCOMPARE(first->destFiles(), QStringList{m_photos + "a.jpg"});
    QCOMPARE(second->destFiles(), QStringList{m_photos + "b.jpg"});
}

void TestMediaScan::droppedRunIsCancelledAndReleased()
{
    for (int i = 0; i < 20; ++i)
        createFiles({QStringLiteral("f%1/a%1.jpg").arg(i)});
    ThreadBlocker blocker(m_service->workerThread());
    QVERIFY(blocker.isBlocking());
    std::shared_ptr<CMediaScan> scan = m_service->startScan(m_search, m_photos, m_videos);
    QPointer<CMediaScan> handle(scan.get());
    scan.reset();
    // Null right after the reset shows that the caller held the only share: the handle is
    // destroyed at once, even though its run has not begun.
    QVERIFY(handle.isNull());
    blocker.release();
    // The worker ends its run and deletes itself on its thread; nothing is left to report to.
    QVERIFY(MediaFixtures::runOnThread(m_service->workerThread(), []() {}));
    // A second pass gives a turn to work that was posted to the worker thread during the first
    // one.
    QVERIFY(MediaFixtures::runOnThread(m_service->workerThread(), []() {}));
}

// The owner lets go of a scan at every point around the moment its worker starts: before the start
// call is taken, while it is taken, while the run reports its end and after. Whatever the moment, the
// worker goes and nothing of the run is left (the leak check at exit tells).
void TestMediaScan::runDroppedAroundItsStartLeavesNothing()
{
    createFiles({"a.jpg", "sub/b.mp4"});
    QThread *thread = m_service->workerThread();
    for (int round = 0; round < 400; ++round) {
        std::shared_ptr<CMediaScan> scan = m_service->startScan(m_search, m_photos, m_videos);
        connect(scan.get(), &CMediaScan::finished, this, []() {});
        // Spins of growing length put the drop before, into and after the worker's start.
        QElapsedTimer spin;
        spin.start();
        // Runs from 0 to 39 steps of 25 microseconds, so up to 975 microseconds; round 41 waits 25
        // again. As 40 is not a multiple of 3, the same wait comes up both with and without the
        // cancel below.
        const qint64 waitNs = qint64(round % 40) * 25000;
        // Spins instead of sleeping, because a sleep may overrun by more than one of these small
        // steps.
        while (spin.nsecsElapsed() < waitNs) {
        }
        if (round % 3 == 1)
            scan->cancel();
        // Lets some rounds handle a waiting finished signal before the drop, while in the others
        // it may still be pending. Round 7 does both: it cancels, then processes events.
        if (round % 5 == 2)
            QCoreApplication::processEvents();
        scan.reset();
    }
    // Lets the worker thread work off what the last rounds left in its queue before cleanup()
    // deletes the service.
    QVERIFY(MediaFixtures::runOnThread(thread, []() {}));
    QVERIFY(MediaFixtures::runOnThread(thread, []() {}));
    QCoreApplication::processEvents();
}

// The scans need an event loop but no windows or fonts, so a core application is enough and the
// test runs without a display.
QTEST_GUILESS_MAIN(TestMediaScan)
#include "tst_mediascan.moc"
