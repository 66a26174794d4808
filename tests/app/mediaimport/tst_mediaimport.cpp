/*
 * Runs imports from a card folder to a tablet folder, both made anew for each test, and checks the
 * result code, the progress signals and the exact files left behind. Many tests go through the
 * service and wait on the shared run handle; those that must act at a precise chunk use a harness
 * that owns a worker and its thread and calls a hook after each chunk. Requests made in a hook are
 * queued and take effect at the next chunk boundary. One test subclasses the worker to slip in a
 * file just before the copy takes its name.
 */
#include "files/filesystemhelpers.h"
#include "mediafixtures.h"
#include "mediaimport.h"
#include "mediaimporterrormessages.h"
#include "mediaimportservice.h"
#include "testsupport.h"
#include "workerthread.h"

#include <QtTest>

#include <sys/stat.h>

using MediaFixtures::ThreadBlocker;

namespace {

constexpr int Chunk = int(CMediaImportWorker::ChunkSize);

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing file yields this marker instead of empty bytes; otherwise the checks on empty
    // files would pass without any copy having been made.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// A worker on its own thread, driven directly, with a hook that runs on the worker thread after
// each chunk: the only way to act at an exact point of a copy.
class WorkerHarness : public QObject
{
public:
    WorkerHarness()
    {
        m_thread.blockingStart();
        m_worker = new CMediaImportWorker;
        m_worker->moveToThread(&m_thread);
        // Queued to the harness, which lives on the test's thread: m_results is then touched on
        // that thread alone, and fills only while events are handled there.
        connect(m_worker, &CMediaImportWorker::finished, this,
                [this](CMediaImport::Result result) { m_results.append(result); }, Qt::QueuedConnection);
        // Direct, so the copy stands still inside the signal while the hook runs. A queued
        // connection would run the hook only when the worker next handles events, and a request
        // posted from it would arrive later than the test means.
        connect(
            m_worker, &CMediaImportWorker::bytesWritten, m_worker,
            [this](qlonglong) {
                ++m_chunks;
                if (m_afterChunk)
                    m_afterChunk(m_chunks);
            },
            Qt::DirectConnection);
    }

    ~WorkerHarness() override
    {
        // The pointer is null when a test has already released the worker and it has been deleted.
        if (m_worker)
            invoke("release");
        // Queued behind release, so its return shows that release has been carried out while the
        // event loop still runs; quitting at once could leave a partial copy behind.
        MediaFixtures::runOnThread(&m_thread, []() {});
        m_thread.quit();
        m_thread.wait();
    }

    // hook(chunk number) runs on the worker thread; requests it posts arrive at the next boundary.
    void afterChunk(const std::function<void(int)> &hook) { m_afterChunk = hook; }
    // The worker lives on another thread, so the call by name is queued and returns at once. Set
    // the hook before it, as the worker thread reads the hook without a lock. The third list holds
    // the destinations that may be replaced.
    void start(const QString &source, const QString &destination, bool overwrite = false)
    {
        QMetaObject::invokeMethod(m_worker, "start", Q_ARG(QStringList, QStringList{source}),
                                  Q_ARG(QStringList, QStringList{destination}),
                                  Q_ARG(QStringList, overwrite ? QStringList{destination} : QStringList()));
    }
    // Queued explicitly because hooks call this on the worker thread itself, where the default
    // connection would run cancel or pause at once, in the middle of the chunk's signal.
    void invoke(const char *method) { QMetaObject::invokeMethod(m_worker, method, Qt::QueuedConnection); }
    // Every call posted to the worker so far has been carried out.
    bool drain() { return MediaFixtures::runOnThread(&m_thread, []() {}); }
    // The worker's state, read on its own thread; a busy run answers between two chunks.
    bool waitForState(CSteppedWorker::State state)
    {
        // Each poll is a call posted to the worker's thread, so a matching state also means that
        // requests posted earlier have been carried out.
        return GvTest::waitUntil([&]() {
            CSteppedWorker::State current = CSteppedWorker::StateIdle;
            MediaFixtures::runOnThread(&m_thread, [&]() { current = m_worker->state(); });
            return current == state;
        }, 10000);
    }
    bool waitForResult()
    {
        return GvTest::waitUntil([this]() { return !m_results.isEmpty(); }, 20000);
    }
    QList<CMediaImport::Result> results() const { return m_results; }
    CMediaImportWorker *worker() const { return m_worker; }

private:
    Quelto::Shared::WorkerThread m_thread;
    // Turns null by itself once the worker is deleted on its own thread.
    QPointer<CMediaImportWorker> m_worker;
    std::function<void(int)> m_afterChunk;
    int m_chunks = 0;
    QList<CMediaImport::Result> m_results;
};

} // namespace

// The import runs, through the service and through a worker driven directly.
class TestMediaImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void progressOfATenMebibyteFile();
    void emptyListSucceedsAtOnce();
    void copiesEveryKindOfFile_data();
    void copiesEveryKindOfFile();
    void copiesFromAnotherFileSystem();
    void videosAreStraightened_data();
    void videosAreStraightened();
    void failures_data();
    void failures();
    void replacesOnlyWhenTheCopyIsComplete_data();
    void replacesOnlyWhenTheCopyIsComplete();
    void fileAppearingBeforeTheRenameIsKept_data();
    void fileAppearingBeforeTheRenameIsKept();
    void fullDiskStopsWithAClearError();
    void cancelMidFileLeavesNothing();
    void cancelWhilePausedFinishesAtOnce();
    void pauseAndResumeCompleteTheCopy();
    void sourceEndingEarlyFailsInsteadOfHanging();
    void releasedWorkerRemovesItsTemporaryFile();
    void guiThreadIsNeverBlocked();
    void importStartedDuringAnotherIsCarriedOutInside();
    void serviceShutdownStopsRunningImports();
    void listsOfDifferentLengthStartNothing();

private:
    QString source(const QString &name) const { return m_source + name; }
    QString dest(const QString &name) const { return m_dest + name; }
    bool waitForResult(const std::shared_ptr<CMediaImport> &run);

    QTemporaryDir *m_dir = nullptr;
    QString m_source;
    QString m_dest;
    CMediaImportService *m_service = nullptr;
};

// A mask of 022 takes 0666 to 0644, the mode copiesEveryKindOfFile expects; fixing it here keeps
// the calling shell's own mask out of the result.
void TestMediaImport::initTestCase()
{
    ::umask(022);
}

void TestMediaImport::init()
{
    m_dir = new QTemporaryDir;
    // The closing slash matters: source() and dest() simply append the name.
    m_source = m_dir->path() + QStringLiteral("/card/");
    m_dest = m_dir->path() + QStringLiteral("/tablet/");
    QVERIFY(QDir().mkpath(m_source));
    QVERIFY(QDir().mkpath(m_dest));
    m_service = new CMediaImportService;
}

void TestMediaImport::cleanup()
{
    // The service goes first, so that an import still running is ended before its folder is
    // removed. After serviceShutdownStopsRunningImports the pointer is already null, and the
    // delete does nothing.
    delete m_service;
    m_service = nullptr;
    delete m_dir;
}

bool TestMediaImport::waitForResult(const std::shared_ptr<CMediaImport> &run)
{
    // A null run, which startImport gives for lists of different length, fails at once;
    // NotAvailable is the result of a run that has not ended.
    return run && GvTest::waitUntil([&]() { return run->result() != CMediaImport::NotAvailable; }, 20000);
}

void TestMediaImport::progressOfATenMebibyteFile()
{
    const QByteArray data = MediaFixtures::photoBytes(10 * 1024 * 1024, 7);
    QVERIFY(GvTest::writeFile(source("big.jpg"), data));
    const std::shared_ptr<CMediaImport> run = m_service->startImport({source("big.jpg")}, {dest("big.jpg")});
    QVector<int> fileProgress;
    QVector<int> totalProgress;
    QVector<qint64> totalSizes;
    // Connecting after the start loses nothing: the run's changes reach this thread through its
    // event queue, which is not served before waitForResult.
    connect(run.get(), &CMediaImport::currentFileProgressChanged, this,
            [&]() { fileProgress.append(run->currentFileProgress()); });
    connect(run.get(), &CMediaImport::totalProgressChanged, this, [&]() { totalProgress.append(run->totalProgress()); });
    connect(run.get(), &CMediaImport::totalSizeChanged, this, [&]() { totalSizes.append(run->totalSize()); });
    QSignalSpy importFinished(m_service, &CMediaImportService::importFinished);
    QVERIFY(waitForResult(run));

    QCOMPARE(run->result(), CMediaImport::Success);
    // The steps fit chunks of 4 MiB: 4 of 10 MiB is 40, 8 is 80, and the last 2 MiB complete it.
    // The leading 0 is expected as a signal of its own.
    QCOMPARE(fileProgress, (QVector<int>{0, 40, 80, 100}));
    QCOMPARE(totalProgress, (QVector<int>{0, 40, 80, 100}));
    QCOMPARE(totalSizes, QVector<qint64>{data.size()});
    QCOMPARE(run->remainingSize(), qint64(0));
    QCOMPARE(run->currentFileSize(), qint64(data.size()));
    QCOMPARE(run->completedFiles(), QVector<QString>{source("big.jpg")});
    QCOMPARE(importFinished.count(), 1);
    QVERIFY(readAll(dest("big.jpg")) == data);
}

void TestMediaImport::emptyListSucceedsAtOnce()
{
    const std::shared_ptr<CMediaImport> run = m_service->startImport({}, {});
    QSignalSpy totalSize(run.get(), &CMediaImport::totalSizeChanged);
    QVERIFY(waitForResult(run));
    QCOMPARE(run->result(), CMediaImport::Success);
    // The size is announced even though it is zero, and nothing of nothing counts as 100 percent,
    // so a progress bar still ends full.
    QCOMPARE(totalSize.count(), 1);
    QCOMPARE(run->totalSize(), qint64(0));
    QCOMPARE(run->totalProgress(), 100);
    QVERIFY(run->completedFiles().isEmpty());
}

void TestMediaImport::copiesEveryKindOfFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty file") << "EMPTY.JPG" << QByteArray();
    QTest::newRow("one byte") << "one.png" << QByteArray("x");
    // A file that ends on the chunk boundary and one that needs a second chunk for a single byte
    // are where an off-by-one in the loop would show.
    QTest::newRow("exactly one chunk") << "chunk.jpg" << MediaFixtures::photoBytes(Chunk, 1);
    QTest::newRow("one byte over a chunk") << "over.jpeg" << MediaFixtures::photoBytes(Chunk + 1, 2);
    QTest::newRow("text named like a photo") << "notes.jpg" << QByteArray("shopping list\n");
}

// Qt writes permissions as hexadecimal digits, so 0x0644 below reads like octal 0644: the user may
// write, group and others may read. The mask 0x0777 drops Qt's separate digit for the owner.
void TestMediaImport::copiesEveryKindOfFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QVERIFY(GvTest::writeFile(source(name), data));
    const std::shared_ptr<CMediaImport> run = m_service->startImport({source(name)}, {dest(name)});
    QVERIFY(waitForResult(run));
    QCOMPARE(run->result(), CMediaImport::Success);
    QCOMPARE(run->currentFileProgress(), 100);
    QCOMPARE(run->totalProgress(), 100);
    QCOMPARE(run->completedFiles(), QVector<QString>{source(name)});
    QVERIFY(readAll(dest(name)) == data);
    // The exact list also proves that no temporary file is left beside the copy.
    QCOMPARE(MediaFixtures::entriesBelow(m_dest), QStringList{name});
    // An ordinary file for every user of the tablet, not a private temporary one.
    QCOMPARE(int(QFileInfo(dest(name)).permissions() & 0x0777), 0x0644);
}

// A card is another file system: the kernel cannot copy between the two, the buffer does.
void TestMediaImport::copiesFromAnotherFileSystem()
{
    struct stat shm {};
    struct stat tablet {};
    // The same device number would mean one file system, and the test would then pass without
    // proving anything; it is skipped instead.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(m_dest).constData(), &tablet) != 0
        || shm.st_dev == tablet.st_dev)
        QSKIP("no second file system at /dev/shm");
    QTemporaryDir card(QStringLiteral("/dev/shm/tst_mediaimport-XXXXXX"));
    QVERIFY(card.isValid());
    // Two full chunks and a remainder, so the buffered copy has to go round more than once and end
    // on a partial chunk.
    const QByteArray photo = MediaFixtures::photoBytes(Chunk * 2 + 12345, 1);
    const QByteArray clip = MediaFixtures::clipBytes(true, Chunk + 777, 2);
    QVERIFY(GvTest::writeFile(card.filePath("a.jpg"), photo));
    QVERIFY(GvTest::writeFile(card.filePath("b.mp4"), clip));
    QVERIFY(GvTest::writeFile(card.filePath("c.jpg"), QByteArray()));
    const std::shared_ptr<CMediaImport> run =
        m_service->startImport({card.filePath("a.jpg"), card.filePath("b.mp4"), card.filePath("c.jpg")},
                               {dest("a.jpg"), dest("b.mp4"), dest("c.jpg")});
    QVERIFY(waitForResult(run));
    QCOMPARE(run->result(), CMediaImport::Success);
    QVERIFY(readAll(dest("a.jpg")) == photo);
    // The clip must come out straightened on this path too, not merely copied.
    QVERIFY(readAll(dest("b.mp4")) == MediaFixtures::clipBytes(false, Chunk + 777, 2));
    QCOMPARE(readAll(dest("c.jpg")), QByteArray());
    QCOMPARE(MediaFixtures::entriesBelow(m_dest), (QStringList{"a.jpg", "b.mp4", "c.jpg"}));
}

void TestMediaImport::videosAreStraightened_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("patchFails");

    // Same size and seed: the two clips differ in nothing but the matrix, so a patch that touched
    // any other byte would fail the comparison.
    const QByteArray rotated = MediaFixtures::clipBytes(true, Chunk + 100, 3);
    const QByteArray straight = MediaFixtures::clipBytes(false, Chunk + 100, 3);
    QTest::newRow("rotated, upper-case suffix") << "CLIP.MP4" << rotated << straight << false;
    QTest::newRow("straight already") << "clip.mp4" << straight << straight << false;
    QTest::newRow("not a video by its name") << "clip.jpg" << rotated << rotated << false;
    // A failed patch is only logged; the import still succeeds and the copy keeps its original
    // bytes.
    QTest::newRow("not an MP4 inside") << "broken.mp4" << QByteArray("no atoms here") << QByteArray("no atoms here")
                                       << true;
}

void TestMediaImport::videosAreStraightened()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);
    QFETCH(bool, patchFails);
    GvTest::LogCapture log;
    QVERIFY(GvTest::writeFile(source(name), data));
    const std::shared_ptr<CMediaImport> run = m_service->startImport({source(name)}, {dest(name)});
    QVERIFY(waitForResult(run));
    QCOMPARE(run->result(), CMediaImport::Success);
    QVERIFY(readAll(dest(name)) == expected);
    QCOMPARE(log.contains(QStringLiteral("Failed to patch video orientation.")), patchFails);
    QCOMPARE(MediaFixtures::entriesBelow(m_dest), QStringList{name});
}

void TestMediaImport::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("result");
    QTest::newRow("source removed since the scan") << "missing source" << int(CMediaImport::FileReadFailure);
    QTest::newRow("source is a folder") << "folder source" << int(CMediaImport::FileReadFailure);
    QTest::newRow("source is a link to a file elsewhere") << "file link" << int(CMediaImport::FileReadFailure);
    QTest::newRow("source is a link to a folder elsewhere") << "folder link" << int(CMediaImport::FileReadFailure);
    QTest::newRow("destination folder missing") << "missing folder" << int(CMediaImport::FileWriteFailure);
    QTest::newRow("destination folder is a file") << "file as folder" << int(CMediaImport::FileWriteFailure);
    QTest::newRow("destination taken, not to be replaced") << "taken" << int(CMediaImport::FileWriteFailure);
}

// The first file is copied, the second fails, the third is never started.
void TestMediaImport::failures()
{
    QFETCH(QString, fault);
    QFETCH(int, result);
    const QByteArray first = MediaFixtures::photoBytes(1000, 1);
    QVERIFY(GvTest::writeFile(source("1.jpg"), first));
    QVERIFY(GvTest::writeFile(source("2.jpg"), MediaFixtures::photoBytes(Chunk * 2, 2)));
    QVERIFY(GvTest::writeFile(source("3.jpg"), MediaFixtures::photoBytes(1000, 3)));
    QString secondSource = source("2.jpg");
    QString secondDest = dest("2.jpg");
    if (fault == QLatin1String("missing source")) {
        QVERIFY(QFile::remove(secondSource));
    } else if (fault == QLatin1String("folder source")) {
        secondSource = source("folder.jpg");
        QVERIFY(QDir().mkpath(secondSource));
    } else if (fault == QLatin1String("file link") || fault == QLatin1String("folder link")) {
        // What a link on a stick could reach: a file or folder of the tablet outside the stick.
        const QString elsewhere = m_dir->path() + QStringLiteral("/private.jpg");
        if (fault == QLatin1String("file link"))
            QVERIFY(GvTest::writeFile(elsewhere, MediaFixtures::photoBytes(1000, 9)));
        else
            QVERIFY(QDir().mkpath(elsewhere));
        secondSource = source("link.jpg");
        QVERIFY(QFile::link(elsewhere, secondSource));
    } else if (fault == QLatin1String("missing folder")) {
        secondDest = dest("gone/2.jpg");
    } else if (fault == QLatin1String("file as folder")) {
        QVERIFY(GvTest::writeFile(dest("plain"), "x"));
        // No path can lead through an ordinary file. This holds for root as well, whom a read-only
        // folder would not stop.
        secondDest = dest("plain/2.jpg");
    } else if (fault == QLatin1String("taken")) {
        QVERIFY(GvTest::writeFile(secondDest, "keep me"));
    }
    // Taken after the fault is set up, so files it placed there count as already present. With
    // plain there, the expected list becomes 1.jpg, plain.
    const QStringList before = MediaFixtures::entriesBelow(m_dest);

    GvTest::LogCapture log;
    const std::shared_ptr<CMediaImport> run = m_service->startImport(
        {source("1.jpg"), secondSource, source("3.jpg")}, {dest("1.jpg"), secondDest, dest("3.jpg")});
    QVERIFY(waitForResult(run));
    QCOMPARE(int(run->result()), result);
    QCOMPARE(run->currentFileName(), secondSource);
    QCOMPARE(run->completedFiles(), QVector<QString>{source("1.jpg")});
    QVERIFY(readAll(dest("1.jpg")) == first);
    // Only the first file was added; whatever was there stays as it was.
    QStringList expected = before;
    expected.append(QStringLiteral("1.jpg"));
    // entriesBelow returns sorted names, and the appended one may belong at the front.
    expected.sort();
    QCOMPARE(MediaFixtures::entriesBelow(m_dest), expected);
    if (fault == QLatin1String("taken"))
        QCOMPARE(readAll(secondDest), QByteArray("keep me"));
    QVERIFY(log.contains(QStringLiteral("Media import failed")));
}

namespace {

// Puts a file of its own at the destination after the worker's check that nothing is there, right
// before the copy takes the name: a file another program wrote meanwhile.
class RacedImportWorker : public CMediaImportWorker
{
public:
    QByteArray appearing = "written meanwhile";

protected:
    bool moveToDestination(const QString &destination) override
    {
        if (!GvTest::writeFile(destination, appearing))
            return false;
        return CMediaImportWorker::moveToDestination(destination);
    }
};

} // namespace

void TestMediaImport::fileAppearingBeforeTheRenameIsKept_data()
{
    QTest::addColumn<bool>("replaceable");
    QTest::newRow("not to be replaced: kept, the import fails") << false;
    QTest::newRow("agreed to replace: replaced") << true;
}

void TestMediaImport::fileAppearingBeforeTheRenameIsKept()
{
    QFETCH(bool, replaceable);
    const QByteArray copy = MediaFixtures::photoBytes(3000, 5);
    QVERIFY(GvTest::writeFile(source("a.jpg"), copy));
    const QString destination = dest("a.jpg");
    // In the replaceable row the file is there from the start and agreed on. In the other row the
    // folder is empty when the worker looks, so the clash can be noticed only when the copy takes
    // its name.
    if (replaceable)
        QVERIFY(GvTest::writeFile(destination, "the user's earlier file"));
    RacedImportWorker worker;
    QSignalSpy finished(&worker, &CMediaImportWorker::finished);
    // Run on this thread: the run may be over when start() returns.
    worker.start({source("a.jpg")}, {destination}, replaceable ? QStringList{destination} : QStringList());
    // wait() counts only signals sent after it is called, so a run already over has to be caught
    // by the count first.
    QVERIFY(finished.count() > 0 || finished.wait(20000));
    QCOMPARE(finished.first().first().value<CMediaImport::Result>(),
             replaceable ? CMediaImport::Success : CMediaImport::FileWriteFailure);
    QCOMPARE(readAll(destination), replaceable ? copy : worker.appearing);
    // No copy is left beside it either way.
    QCOMPARE(MediaFixtures::entriesBelow(m_dest), QStringList{QStringLiteral("a.jpg")});
}

void TestMediaImport::replacesOnlyWhenTheCopyIsComplete_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("copy completes") << "complete" << int(CMediaImport::Success);
    QTest::newRow("cancelled midway") << "cancel" << int(CMediaImport::Cancelled);
    QTest::newRow("disk full midway") << "full" << int(CMediaImport::FileWriteFailure);
    QTest::newRow("source cut short midway") << "read" << int(CMediaImport::FileReadFailure);
}

void TestMediaImport::replacesOnlyWhenTheCopyIsComplete()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    // Both clips are straight already, so the patching of .MP4 files leaves them alone and the
    // result can be compared byte for byte.
    const QByteArray old = MediaFixtures::clipBytes(false, 5000, 1);
    const QByteArray fresh = MediaFixtures::clipBytes(false, Chunk * 3, 2);
    QVERIFY(GvTest::writeFile(dest("CLIP.MP4"), old));
    QVERIFY(GvTest::writeFile(source("CLIP.MP4"), fresh));

    WorkerHarness harness;
    std::unique_ptr<GvTest::FileSizeLimit> limit;
    const QString path = source("CLIP.MP4");
    if (how == QLatin1String("cancel")) {
        harness.afterChunk([&](int chunk) {
            if (chunk == 1)
                harness.invoke("cancel");
        });
    } else if (how == QLatin1String("full")) {
        // The clip is three chunks of payload plus its headers, so a file limit of two chunks lets
        // the copy get well under way before a write fails, as on a full disk.
        limit.reset(new GvTest::FileSizeLimit(rlim_t(Chunk) * 2));
        QVERIFY(limit->isActive());
    } else if (how == QLatin1String("read")) {
        // The path is captured by value, so the hook, which runs on the worker thread, shares no
        // string with the test. The cut comes after the size was planned for, with over two chunks
        // still expected.
        harness.afterChunk([path](int chunk) {
            if (chunk == 1)
                QFile::resize(path, Chunk + 10);
        });
    }
    harness.start(source("CLIP.MP4"), dest("CLIP.MP4"), true);
    QVERIFY(harness.waitForResult());
    // Lifted before the checks; the limit applies to the whole process, not to the copy alone.
    limit.reset();

    QCOMPARE(harness.results(), QList<CMediaImport::Result>{CMediaImport::Result(result)});
    // Anything but success must leave the earlier clip untouched, which holds because the copy is
    // written under another name and moved into place at the end.
    QVERIFY(readAll(dest("CLIP.MP4")) == (result == CMediaImport::Success ? fresh : old));
    QCOMPARE(MediaFixtures::entriesBelow(m_dest), QStringList{"CLIP.MP4"});
}

void TestMediaImport::fullDiskStopsWithAClearError()
{
    const QByteArray small = MediaFixtures::photoBytes(100000, 1);
    QVERIFY(GvTest::writeFile(source("a.jpg"), small));
    // 3 MiB goes over the 1 MiB limit below, while a.jpg with 100000 bytes fits. So the run gets
    // past the first file, fails in the second and never reaches the third, though that one would
    // fit.
    QVERIFY(GvTest::writeFile(source("b.mp4"), MediaFixtures::clipBytes(true, 3 * 1024 * 1024, 2)));
    QVERIFY(GvTest::writeFile(source("c.jpg"), small));
    GvTest::LogCapture log;
    std::shared_ptr<CMediaImport> run;
    {
        // Set once the sources are written, as it would stop those writes too, and ended with the
        // block before the results are read.
        GvTest::FileSizeLimit limit(1024 * 1024);
        QVERIFY(limit.isActive());
        run = m_service->startImport({source("a.jpg"), source("b.mp4"), source("c.jpg")},
                                     {dest("a.jpg"), dest("b.mp4"), dest("c.jpg")});
        QVERIFY(waitForResult(run));
    }
    QCOMPARE(run->result(), CMediaImport::FileWriteFailure);
    QCOMPARE(run->completedFiles(), QVector<QString>{source("a.jpg")});
    QCOMPARE(MediaFixtures::entriesBelow(m_dest), QStringList{"a.jpg"});
    const QString message =
        mediaImportErrorMessage(mediaImportErrorForResult(run->result()), fileNameFromPath(run->currentFileName()));
    QVERIFY2(message.startsWith(QStringLiteral("Failed to import the file b.mp4.")), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("Error Code: 0x90005")), qPrintable(message));
    QVERIFY(log.contains(QStringLiteral("b.mp4")));
}

void TestMediaImport::cancelMidFileLeavesNothing()
{
    QVERIFY(GvTest::writeFile(source("a.jpg"), MediaFixtures::photoBytes(Chunk * 3, 1)));
    WorkerHarness harness;
    harness.afterChunk([&](int chunk) {
        if (chunk == 1)
            harness.invoke("cancel");
    });
    harness.start(source("a.jpg"), dest("a.jpg"));
    QVERIFY(harness.waitForResult());
    QCOMPARE(harness.results(), QList<CMediaImport::Result>{CMediaImport::Cancelled});
    QVERIFY(MediaFixtures::entriesBelow(m_dest).isEmpty());
}

void TestMediaImport::cancelWhilePausedFinishesAtOnce()
{
    QVERIFY(GvTest::writeFile(source("a.jpg"), MediaFixtures::photoBytes(Chunk * 3, 1)));
    WorkerHarness harness;
    harness.afterChunk([&](int chunk) {
        if (chunk == 1)
            harness.invoke("pause");
    });
    harness.start(source("a.jpg"), dest("a.jpg"));
    QVERIFY(harness.waitForState(CSteppedWorker::StatePaused));
    // Lets a finished signal that is still queued arrive; without it the empty list would prove
    // nothing.
    QCoreApplication::processEvents();
    QVERIFY(harness.results().isEmpty());
    // The partial copy waits under a temporary name, never under the destination's.
    const QStringList partial = MediaFixtures::entriesBelow(m_dest);
    QCOMPARE(partial.size(), 1);
    QVERIFY(partial.first().startsWith(QStringLiteral("a.jpg.")));

    harness.invoke("cancel");
    QVERIFY(harness.waitForResult());
    QCOMPARE(harness.results(), QList<CMediaImport::Result>{CMediaImport::Cancelled});
    QVERIFY(MediaFixtures::entriesBelow(m_dest).isEmpty());
}

void TestMediaImport::pauseAndResumeCompleteTheCopy()
{
    const QByteArray data = MediaFixtures::photoBytes(Chunk * 3, 1);
    QVERIFY(GvTest::writeFile(source("a.jpg"), data));
    WorkerHarness harness;
    // Paused with two of three chunks written, so the resumed run has to carry on in the middle of
    // both files.
    harness.afterChunk([&](int chunk) {
        if (chunk == 2)
            harness.invoke("pause");
    });
    harness.start(source("a.jpg"), dest("a.jpg"));
    QVERIFY(harness.waitForState(CSteppedWorker::StatePaused));
    QVERIFY(!QFile::exists(dest("a.jpg")));

    harness.invoke("resume");
    QVERIFY(harness.waitForResult());
    QCOMPARE(harness.results(), QList<CMediaImport::Result>{CMediaImport::Success});
    QVERIFY(readAll(dest("a.jpg")) == data);
    QCOMPARE(MediaFixtures::entriesBelow(m_dest), QStringList{"a.jpg"});
}

void TestMediaImport::sourceEndingEarlyFailsInsteadOfHanging()
{
    QVERIFY(GvTest::writeFile(source("a.jpg"), MediaFixtures::photoBytes(Chunk * 3, 1)));
    WorkerHarness harness;
    const QString path = source("a.jpg");
    // The worker has planned for three chunks. After the cut the second read can get 10 bytes and
    // the next one none, and waiting for more would never end.
    harness.afterChunk([path](int chunk) {
        if (chunk == 1)
            QFile::resize(path, Chunk + 10);
    });
    harness.start(source("a.jpg"), dest("a.jpg"));
    QVERIFY(harness.waitForResult());
    QCOMPARE(harness.results(), QList<CMediaImport::Result>{CMediaImport::FileReadFailure});
    QVERIFY(MediaFixtures::entriesBelow(m_dest).isEmpty());
}

void TestMediaImport::releasedWorkerRemovesItsTemporaryFile()
{
    QVERIFY(GvTest::writeFile(source("a.jpg"), MediaFixtures::photoBytes(Chunk * 3, 1)));
    WorkerHarness harness;
    QPointer<CMediaImportWorker> worker(harness.worker());
    harness.afterChunk([&](int chunk) {
        if (chunk == 1)
            harness.invoke("pause");
    });
    harness.start(source("a.jpg"), dest("a.jpg"));
    QVERIFY(harness.waitForState(CSteppedWorker::StatePaused));
    QCOMPARE(MediaFixtures::entriesBelow(m_dest).size(), 1);

    // What the handle's destructor asks for.
    harness.invoke("release");
    // release is only queued; without the drain the folder could be read before the file is gone.
    QVERIFY(harness.drain());
    QVERIFY(MediaFixtures::entriesBelow(m_dest).isEmpty());
    // Waited for, as the object may go a little after its file. The harness's own pointer is null
    // from then on, so its destructor asks for no second release.
    QTRY_VERIFY(worker.isNull());
}

void TestMediaImport::guiThreadIsNeverBlocked()
{
    const QByteArray data = MediaFixtures::photoBytes(Chunk * 2, 1);
    QVERIFY(GvTest::writeFile(source("a.jpg"), data));
    ThreadBlocker blocker(m_service->workerThread());
    QVERIFY(blocker.isBlocking());
    // The worker thread is held: everything the GUI thread sees must come from a queued request.
    const std::shared_ptr<CMediaImport> run = m_service->startImport({source("a.jpg")}, {dest("a.jpg")});
    QCoreApplication::processEvents();
    QCOMPARE(run->result(), CMediaImport::NotAvailable);
    QVERIFY(run->currentFileName().isEmpty());
    QVERIFY(MediaFixtures::entriesBelow(m_dest).isEmpty());
    blocker.release();
    QVERIFY(waitForResult(run));
    QCOMPARE(run->result(), CMediaImport::Success);
    QVERIFY(readAll(dest("a.jpg")) == data);
}

void TestMediaImport::importStartedDuringAnotherIsCarriedOutInside()
{
    QVERIFY(GvTest::writeFile(source("a.jpg"), MediaFixtures::photoBytes(Chunk * 2, 1)));
    QVERIFY(GvTest::writeFile(source("b.jpg"), MediaFixtures::photoBytes(Chunk * 2, 2)));
    QStringList order;
    ThreadBlocker blocker(m_service->workerThread());
    QVERIFY(blocker.isBlocking());
    // Both starts queue up behind the blocker, so the second is already waiting when the first
    // reaches its first chunk boundary.
    const std::shared_ptr<CMediaImport> first = m_service->startImport({source("a.jpg")}, {dest("a.jpg")});
    const std::shared_ptr<CMediaImport> second = m_service->startImport({source("b.jpg")}, {dest("b.jpg")});
    connect(first.get(), &CMediaImport::finished, this, [&]() { order.append(QStringLiteral("first")); });
    connect(second.get(), &CMediaImport::finished, this, [&]() { order.append(QStringLiteral("second")); });
    blocker.release();
    QVERIFY(waitForResult(first));
    QVERIFY(waitForResult(second));
    // The first run handles waiting requests between its chunks and thereby carries out the second
    // from beginning to end, then goes on with its own. Hence the second finishes first.
    QCOMPARE(order, (QStringList{"second", "first"}));
    QCOMPARE(first->result(), CMediaImport::Success);
    QCOMPARE(second->result(), CMediaImport::Success);
    QCOMPARE(MediaFixtures::entriesBelow(m_dest), (QStringList{"a.jpg", "b.jpg"}));
}

void TestMediaImport::serviceShutdownStopsRunningImports()
{
    const QByteArray data = MediaFixtures::photoBytes(Chunk * 16, 1);
    QVERIFY(GvTest::writeFile(source("a.jpg"), data));
    const std::shared_ptr<CMediaImport> run = m_service->startImport({source("a.jpg")}, {dest("a.jpg")});
    QSignalSpy progress(run.get(), &CMediaImport::currentFileSizeChanged);
    QVERIFY(progress.wait(10000));
    // The folder is read right after this, so the worker thread must be done with it by the time
    // the delete returns.
    delete m_service;
    m_service = nullptr;
    // Either the copy was complete before the cancel reached it, or nothing of it is left.
    const QStringList left = MediaFixtures::entriesBelow(m_dest);
    QVERIFY2(left.isEmpty() || (left == QStringList{"a.jpg"} && readAll(dest("a.jpg")) == data),
             qPrintable(left.join(QLatin1Char(' '))));
    // The handle outlives the service; asking it for more does nothing.
    run->pause();
    run->cancel();
}

void TestMediaImport::listsOfDifferentLengthStartNothing()
{
    QVERIFY(GvTest::writeFile(source("a.jpg"), "x"));
    // No handle is given for lists that do not pair up, in either direction, so callers have to
    // test for null before they use it.
    QVERIFY(!m_service->startImport({source("a.jpg")}, {}));
    QVERIFY(!m_service->startImport({}, {dest("a.jpg")}));
    QVERIFY(MediaFixtures::entriesBelow(m_dest).isEmpty());
}

// A core application is enough, as nothing is drawn, but it is needed: queued signals and waits
// run on its event loop. The moc file follows because the test class is declared in this source
// file.
QTEST_GUILESS_MAIN(TestMediaImport)
#include "tst_mediaimport.moc"
