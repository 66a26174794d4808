// Downloads of the camera's files against the camera simulator: whole files, videos with their
// rotation reset, pause and resume with a range, a cut connection, a camera that ignores ranges,
// cancel, failures, files that were there before, files on the disk before they take their name with
// the umask's mode, and a camera that falls silent mid-file or for good.
#include "cameramedia.h"
#include "families/rillcam/vexatables.h"
#include "families/rillcam/xwmediadownload.h"
#include "stallwatch.h"
#include "syncprobe.h"
#include "testsupport.h"
#include "vexatestsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Ryn;
using namespace Ryn::Communication;
using namespace Ryn::Multimedia;
using namespace VexaTest;
using Gv::Simulators::CameraMedia;

namespace {

// The limit for a whole download. finished.wait() returns at the signal, so it is used up only
// when a download never ends.
constexpr int WaitMs = 30000;

// A file that cannot be opened gives an empty array, the same as an empty file, so a comparison
// with real content fails for a missing file too.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. The result is true only if all bytes were accepted; the file is
// closed when the function returns.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// lstat() does not follow links, so a link in the file's place would be seen as such. The mask
// drops the file type and keeps the mode bits: 0100644 becomes 0644. -1 means that there is no
// such file.
int modeOf(const QString &path)
{
    // The keyword is needed because stat is also the name of a function.
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The offset a "bytes=first-last" range asks from; -1 for none.
qint64 rangeStart(const QByteArray &range)
{
    // For "bytes=700000-3000000" the dash is at index 12, so the six characters from index 6 on
    // are taken: 700000.
    if (!range.startsWith("bytes="))
        return -1;
    return range.mid(6, range.indexOf('-') - 6).toLongLong();
}

} // namespace

// init() gives each row a new camera and an empty folder. A test picks files with cameraFile(),
// builds the download with run(), attaches its spies and only then starts it. Afterwards it
// compares the stored bytes with the camera's, leftovers() with the expected names and downloads()
// with the requests that should have been made.
class TestXWMediaDownload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void percent_data();
    void percent();
    void downloadsPhotoWhole();
    void resetsVideoRotation();
    void pauseAndResumeAskForTheRest();
    void cutConnectionIsResumed_data();
    void cutConnectionIsResumed();
    void wholeAnswerToRangeStartsTheFileOver();
    void cancelKeepsTheFileThatWasThere();
    void cancelWhilePaused();
    void missingFileEndsWithNetworkError();
    void unreachableCameraGivesUp();
    void unwritableFolderIsFileError();
    void replacesAgreedFileOnlyWhenComplete();
    void fileIsOnTheDiskWithTheUmasksMode_data();
    void fileIsOnTheDiskWithTheUmasksMode();
    void silentCameraIsAskedForTheRest();
    void cameraSilentForGoodEndsWithNetworkError();

private:
    CRemoteFileInfo cameraFile(const CameraSimulator::FileInfo &file) const;
    CRemoteFileInfo cameraFile(const QString &name) const;
    std::shared_ptr<CXWMediaDownload> run(const QVector<CRemoteFileInfo> &files, const QStringList &names);
    QStringList leftovers() const;
    QVector<CameraSimulator::RequestRecord> downloads() const;

    std::unique_ptr<CameraSimulator> m_camera;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestXWMediaDownload::init()
{
    CameraSimulator::Options options;
    // With two photos and one video the tests know the files as IMG_0001.JPG, IMG_0002.JPG and
    // VID_0003.MP4, at indices 0, 1 and 2 of files(). Changing these counts breaks both the names
    // and the indices.
    options.photos = 2;
    options.videos = 1;
    // Large enough that the cuts and stalls at 700000 and 1000000 bytes fall inside a file and
    // leave a rest to ask for.
    options.media.minimumFileBytes = 3000000;
    // A rotation other than 0, so that its reset can be seen in the stored video.
    options.media.videoRotation = 90;
    m_camera = startCamera(options);
    QVERIFY(m_camera);
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestXWMediaDownload::cleanup()
{
    // The environment belongs to the whole process: the short stall limit of one test would
    // otherwise also apply to those that follow, even if that test failed halfway.
    qunsetenv(Quelto::Transfer::StallWatch::LimitVariable);
    m_camera.reset();
    m_folder.reset();
    CPeerAddress::clearPeerMap();
}

// Turns a simulator entry into the one the download expects. The type follows from the format, MP4
// being a video and everything else a photo; the time is simply now, as no test here looks at it.
CRemoteFileInfo TestXWMediaDownload::cameraFile(const CameraSimulator::FileInfo &file) const
{
    const bool video = file.format == QLatin1String("MP4");
    return CRemoteFileInfo(file.name, vexaFileUrl(file.path), QDateTime::currentDateTime(), file.size,
                           video ? RemoteMediaTypes::FileTypeVideo : RemoteMediaTypes::FileTypePhoto);
}

// An unknown name gives a default-constructed entry, which is why some tests first check that the
// URL is not empty.
CRemoteFileInfo TestXWMediaDownload::cameraFile(const QString &name) const
{
    for (const CameraSimulator::FileInfo &file : m_camera->files()) {
        if (file.name == name)
            return cameraFile(file);
    }
    return {};
}

// Files and names belong together by index. The download is returned without being started, so
// that the caller can attach its spies before start() and miss no signal.
std::shared_ptr<CXWMediaDownload> TestXWMediaDownload::run(const QVector<CRemoteFileInfo> &files,
                                                           const QStringList &names)
{
    QVector<QString> targets;
    for (const QString &name : names)
        targets << m_folder->filePath(name);
    return std::make_shared<CXWMediaDownload>(files, targets);
}

// Includes hidden files, so a partial file left behind under a dotted name would be noticed as
// well.
QStringList TestXWMediaDownload::leftovers() const
{
    return QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden);
}

// Keeps the requests for files on the card, in the order the camera logged them, and leaves its
// other requests out of the counts.
QVector<CameraSimulator::RequestRecord> TestXWMediaDownload::downloads() const
{
    QVector<CameraSimulator::RequestRecord> records;
    for (const CameraSimulator::RequestRecord &record : m_camera->requestLog()) {
        if (record.path.startsWith(QLatin1String("/SD/")))
            records << record;
    }
    return records;
}

void TestXWMediaDownload::percent_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("expected");
    QTest::newRow("start") << qint64(0) << qint64(10000000) << false << 0;
    // 4999999 of 10000000 is 49.99999 percent. It is cut off, not rounded, so 50 is not shown
    // before half the file is there.
    QTest::newRow("truncated") << qint64(4999999) << qint64(10000000) << false << 49;
    QTest::newRow("whole") << qint64(10000000) << qint64(10000000) << true << 100;
    // 12 of 10 bytes would be 120 percent; a file longer than listed is held at 100.
    QTest::newRow("more than listed") << qint64(12) << qint64(10) << false << 100;
    // With a size of 0 there is nothing to divide by, so the complete flag alone decides between 0
    // and 100.
    QTest::newRow("empty file, running") << qint64(0) << qint64(0) << false << 0;
    QTest::newRow("empty file, done") << qint64(0) << qint64(0) << true << 100;
}

void TestXWMediaDownload::percent()
{
    QFETCH(qint64, done);
    QFETCH(qint64, size);
    QFETCH(bool, complete);
    QTEST(CXWMediaDownload::percent(done, size, complete), "expected");
    // The second number is the file's full size. The tests below rely on this when they look for a
    // dash and the size at the end of a range.
    QCOMPARE(CXWMediaDownload::rangeHeaderValue(4000000, 10000000), QByteArray("bytes=4000000-10000000"));
}

void TestXWMediaDownload::downloadsPhotoWhole()
{
    const CRemoteFileInfo photo = cameraFile(QStringLiteral("IMG_0001.JPG"));
    // Guards against a name the camera does not have, which would otherwise turn up later as a
    // confusing network error.
    QVERIFY(!photo.fileUrl().isEmpty());
    auto download = run({photo}, {QStringLiteral("IMG_0001.JPG")});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    QSignalSpy total(download.get(), &CAbstractMediaDownload::totalProgressChanged);
    download->start();
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultSuccess));
    QCOMPARE(download->downloadedFiles(), QVector<QString>{m_folder->filePath(QStringLiteral("IMG_0001.JPG"))});
    QCOMPARE(readAll(download->downloadedFiles().first()), m_camera->fileData(m_camera->files().first().path));
    QCOMPARE(download->totalProgress(), 100);
    QCOMPARE(download->currentFileProgress(), 100);
    QVERIFY(!total.isEmpty());
    QCOMPARE(leftovers(), QStringList{QStringLiteral("IMG_0001.JPG")});
    const auto records = downloads();
    QCOMPARE(records.size(), 1);
    // A download with nothing stored yet asks for the whole file, without a range.
    QVERIFY(records.first().range.isEmpty());
    // Lets the event loop run on a little, so that a second finished signal would be caught by the
    // count.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
}

void TestXWMediaDownload::resetsVideoRotation()
{
    const CRemoteFileInfo video = cameraFile(QStringLiteral("VID_0003.MP4"));
    QVERIFY(!video.fileUrl().isEmpty());
    const QByteArray original = m_camera->fileData(m_camera->files().at(2).path);
    // The starting condition: if the camera's own video were not rotated, finding 0 in the stored
    // one would prove nothing.
    QCOMPARE(CameraMedia::videoRotation(original), 90);
    auto download = run({video}, {QStringLiteral("VID_0003.MP4")});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    download->start();
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultSuccess));
    const QByteArray stored = readAll(m_folder->filePath(QStringLiteral("VID_0003.MP4")));
    // The reset changes bytes in place; it must not make the file longer or shorter.
    QCOMPARE(stored.size(), original.size());
    QCOMPARE(CameraMedia::videoRotation(stored), 0);
}

void TestXWMediaDownload::pauseAndResumeAskForTheRest()
{
    // Slows the camera down so that the pause finds the download in the middle of the file.
    m_camera->setFault(CameraSimulator::FaultSlowBody, faultSwitch(-1, QString(), QStringLiteral("65536/20")));
    const CRemoteFileInfo photo = cameraFile(QStringLiteral("IMG_0002.JPG"));
    auto download = run({photo}, {QStringLiteral("IMG_0002.JPG")});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    download->start();
    QTRY_VERIFY_WITH_TIMEOUT(download->currentFileProgress() >= 10, WaitMs);
    download->pause();
    // The pause may take effect only after pause() has returned, so the state is waited for before
    // the progress is noted.
    QTRY_COMPARE_WITH_TIMEOUT(download->state(), CXWMediaDownload::StatePaused, WaitMs);
    const int pausedAt = download->currentFileProgress();
    QVERIFY(pausedAt < 100);
    QTest::qWait(200);
    // Nothing may still trickle in during the pause: the progress is unchanged after 200 ms.
    QCOMPARE(download->currentFileProgress(), pausedAt);
    QVERIFY(finished.isEmpty());

    m_camera->clearFaults();
    download->resume();
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultSuccess));
    QCOMPARE(readAll(m_folder->filePath(QStringLiteral("IMG_0002.JPG"))), m_camera->fileData(m_camera->files().at(1).path));
    const auto records = downloads();
    // One request before the pause and one after it: the paused one is not continued but replaced.
    QCOMPARE(records.size(), 2);
    const QByteArray range = records.last().range;
    const QByteArray end = '-' + QByteArray::number(photo.fileSize());
    QVERIFY2(range.startsWith("bytes=") && range.endsWith(end), range.constData());
    // Cuts the offset out between "bytes=" and the end. "bytes=1000000-3000000" has 21 characters;
    // less 6 and the 8 of "-3000000" leaves 7, which are 1000000.
    const qint64 offset = range.mid(6, range.size() - 6 - end.size()).toLongLong();
    // The percentage is cut off, so it gives a lower bound: stopped at 1000000 of 3000000 bytes it
    // shows 33, and 33 percent is 990000. A smaller offset would mean that stored bytes were
    // fetched twice.
    QVERIFY(offset >= photo.fileSize() * pausedAt / 100);
    QVERIFY(offset < photo.fileSize());
    QCOMPARE(leftovers(), QStringList{QStringLiteral("IMG_0002.JPG")});
}

void TestXWMediaDownload::cutConnectionIsResumed_data()
{
    QTest::addColumn<int>("cuts");
    QTest::newRow("once") << 1;
    QTest::newRow("three times") << 3;
}

void TestXWMediaDownload::cutConnectionIsResumed()
{
    QFETCH(int, cuts);
    // The first argument is how many requests the fault hits, so after that many cuts the camera
    // delivers the rest undisturbed.
    m_camera->setFault(CameraSimulator::FaultCutMidFile, faultSwitch(cuts, QString(), QStringLiteral("700000")));
    const CRemoteFileInfo video = cameraFile(QStringLiteral("VID_0003.MP4"));
    auto download = run({video}, {QStringLiteral("VID_0003.MP4")});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    download->start();
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultSuccess));
    const QByteArray expected = m_camera->fileData(m_camera->files().at(2).path);
    const QByteArray stored = readAll(m_folder->filePath(QStringLiteral("VID_0003.MP4")));
    // Must come before the loop, which uses one index for both arrays; if the sizes differ, the
    // test ends here.
    QCOMPARE(stored.size(), expected.size());
    QCOMPARE(CameraMedia::videoRotation(stored), 0);
    // Apart from the one track's matrix the file is the camera's.
    int differing = 0;
    for (int i = 0; i < stored.size(); ++i)
        differing += stored.at(i) != expected.at(i) ? 1 : 0;
    // The matrix of an MP4 track is nine values of four bytes, 36 in all. At least one byte has to
    // differ, because the rotation was reset; more than 36 would mean damage at a seam between two
    // requests.
    QVERIFY2(differing > 0 && differing <= 36, qPrintable(QString::number(differing)));
    // Each cut request is followed by one for the rest (a loaded machine may see the cut
    // earlier than the camera sent it, so the offsets are not fixed).
    const auto records = downloads();
    QVERIFY(records.size() >= cuts + 1);
    const QByteArray range = records.last().range;
    const QByteArray end = '-' + QByteArray::number(video.fileSize());
    QVERIFY2(range.startsWith("bytes=") && range.endsWith(end)
                 && range.mid(6, range.size() - 6 - end.size()).toLongLong() > 0,
             range.constData());
}

void TestXWMediaDownload::wholeAnswerToRangeStartsTheFileOver()
{
    m_camera->setFault(CameraSimulator::FaultCutMidFile, faultSwitch(1, QString(), QStringLiteral("1000000")));
    // The request after the cut asks for a range but gets the file from its first byte. Appending
    // that to the stored part would give a file that is too long and wrong, which the comparison
    // of contents would show.
    m_camera->setFault(CameraSimulator::FaultIgnoreRange, faultSwitch(-1));
    const CRemoteFileInfo photo = cameraFile(QStringLiteral("IMG_0001.JPG"));
    auto download = run({photo}, {QStringLiteral("IMG_0001.JPG")});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    download->start();
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultSuccess));
    QCOMPARE(readAll(m_folder->filePath(QStringLiteral("IMG_0001.JPG"))), m_camera->fileData(m_camera->files().first().path));
    QCOMPARE(download->totalProgress(), 100);
}

void TestXWMediaDownload::cancelKeepsTheFileThatWasThere()
{
    const QString target = m_folder->filePath(QStringLiteral("IMG_0001.JPG"));
    // A file that was there before, with content unlike any photo, so that even a brief
    // replacement by a partial file would remain visible.
    QVERIFY(writeFile(target, "the tablet's own copy"));
    m_camera->setFault(CameraSimulator::FaultSlowBody, faultSwitch(-1, QString(), QStringLiteral("65536/20")));
    auto download = run({cameraFile(QStringLiteral("IMG_0001.JPG"))}, {QStringLiteral("IMG_0001.JPG")});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    download->start();
    QTRY_VERIFY_WITH_TIMEOUT(download->currentFileProgress() >= 5, WaitMs);
    download->cancel();
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultCancelled));
    // A file that was cancelled midway does not count as downloaded, so the caller is given no
    // path to it.
    QVERIFY(download->downloadedFiles().isEmpty());
    QCOMPARE(readAll(target), QByteArray("the tablet's own copy"));
    QCOMPARE(leftovers(), QStringList{QStringLiteral("IMG_0001.JPG")});
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
}

void TestXWMediaDownload::cancelWhilePaused()
{
    m_camera->setFault(CameraSimulator::FaultSlowBody, faultSwitch(-1, QString(), QStringLiteral("65536/20")));
    auto download = run({cameraFile(QStringLiteral("IMG_0002.JPG"))}, {QStringLiteral("IMG_0002.JPG")});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    download->start();
    QTRY_VERIFY_WITH_TIMEOUT(download->currentFileProgress() >= 5, WaitMs);
    download->pause();
    QTRY_COMPARE_WITH_TIMEOUT(download->state(), CXWMediaDownload::StatePaused, WaitMs);
    // The download is standing still at this point, and the cancel must still lead to finished and
    // remove the partial file.
    download->cancel();
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultCancelled));
    QVERIFY(leftovers().isEmpty());
}

void TestXWMediaDownload::missingFileEndsWithNetworkError()
{
    const CRemoteFileInfo gone(QStringLiteral("IMG_0099.JPG"), vexaFileUrl(QStringLiteral("/SD/DCIM/100MEDIA/IMG_0099.JPG")),
                               QDateTime::currentDateTime(), 1000, RemoteMediaTypes::FileTypePhoto);
    // The missing file is in the middle on purpose: the one before it must be kept, and the one
    // after it must not be asked for.
    auto download = run({cameraFile(QStringLiteral("IMG_0001.JPG")), gone, cameraFile(QStringLiteral("IMG_0002.JPG"))},
                        {QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0099.JPG"), QStringLiteral("IMG_0002.JPG")});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    download->start();
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultNetworkError));
    QCOMPARE(download->downloadedFiles(), QVector<QString>{m_folder->filePath(QStringLiteral("IMG_0001.JPG"))});
    // After a failure the current file is still the one that failed, so a caller can tell which it
    // was.
    QCOMPARE(download->currentFileUrl(), gone.fileUrl());
    QCOMPARE(leftovers(), QStringList{QStringLiteral("IMG_0001.JPG")});
    // A refused file is not asked for again.
    QCOMPARE(downloads().size(), 2);
}

void TestXWMediaDownload::unreachableCameraGivesUp()
{
    // The entry is built while the camera is still running; only the download itself meets the
    // stopped one.
    const CRemoteFileInfo photo = cameraFile(QStringLiteral("IMG_0001.JPG"));
    m_camera->stop();
    auto download = run({photo}, {QStringLiteral("IMG_0001.JPG")});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    download->start();
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultNetworkError));
    QVERIFY(leftovers().isEmpty());
}

void TestXWMediaDownload::unwritableFolderIsFileError()
{
    // The subfolder "missing" is never created, so the target cannot be opened for writing.
    auto download = std::make_shared<CXWMediaDownload>(
        QVector<CRemoteFileInfo>{cameraFile(QStringLiteral("IMG_0001.JPG"))},
        QVector<QString>{m_folder->filePath(QStringLiteral("missing/IMG_0001.JPG"))});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    download->start();
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultFileError));
    // The failure is found before the camera is asked, so nothing is transferred for a file that
    // could not be stored.
    QVERIFY(downloads().isEmpty());
}

void TestXWMediaDownload::replacesAgreedFileOnlyWhenComplete()
{
    const QString target = m_folder->filePath(QStringLiteral("IMG_0002.JPG"));
    QVERIFY(writeFile(target, "old"));
    m_camera->setFault(CameraSimulator::FaultSlowBody, faultSwitch(-1, QString(), QStringLiteral("262144/10")));
    auto download = run({cameraFile(QStringLiteral("IMG_0002.JPG"))}, {QStringLiteral("IMG_0002.JPG")});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    download->start();
    QTRY_VERIFY_WITH_TIMEOUT(download->currentFileProgress() >= 20, WaitMs);
    // A fifth of the new photo has arrived, yet the old content is still complete under the name:
    // the new bytes are gathered elsewhere until the end.
    QCOMPARE(readAll(target), QByteArray("old"));
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultSuccess));
    QCOMPARE(readAll(target), m_camera->fileData(m_camera->files().at(1).path));
    QCOMPARE(leftovers(), QStringList{QStringLiteral("IMG_0002.JPG")});
}

void TestXWMediaDownload::fileIsOnTheDiskWithTheUmasksMode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("umask");
    // The masks are octal. 022 leads to the mode 0644 and 077 to 0600, so a fixed mode could not
    // satisfy all rows.
    QTest::newRow("new photo") << QStringLiteral("IMG_0001.JPG") << false << 022;
    QTest::newRow("video over the one there") << QStringLiteral("VID_0003.MP4") << true << 022;
    QTest::newRow("photo, private umask") << QStringLiteral("IMG_0002.JPG") << false << 077;
}

void TestXWMediaDownload::fileIsOnTheDiskWithTheUmasksMode()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QFETCH(int, umask);
    const QString target = m_folder->filePath(name);
    if (existing)
        QVERIFY(writeFile(target, "the tablet's own copy"));
    // Comes after the old file was written, so that the recorded events are those of the download
    // alone.
    GvTest::clearFileEvents();
    // The umask belongs to the whole process. The leading colons are needed because the local
    // variable hides the function of the same name.
    const mode_t saved = ::umask(mode_t(umask));
    auto download = run({cameraFile(name)}, {name});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    download->start();
    // The result is kept instead of being verified at once: a failing QVERIFY would leave the
    // function before the old umask is restored.
    const bool ended = finished.wait(WaitMs);
    ::umask(saved);
    QVERIFY(ended);
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultSuccess));
    // Only the size is compared, since a stored video differs from the camera's in its rotation.
    QCOMPARE(QFileInfo(target).size(), cameraFile(name).fileSize());
    // Like every other file the program writes, and never named before its bytes are on the disk.
    QCOMPARE(modeOf(target), 0666 & ~umask);
    QVERIFY(GvTest::syncedBeforeRename(target));
    QCOMPARE(leftovers(), QStringList{name});
}

// The connection stays open, but after 700000 bytes nothing more comes (a lost link): the request is
// given up and the rest asked for with a range, well within the stall limit.
void TestXWMediaDownload::silentCameraIsAskedForTheRest()
{
    // Set before the download is built, so that it works with three seconds from the beginning.
    qputenv(Quelto::Transfer::StallWatch::LimitVariable, "3000");
    m_camera->setFault(CameraSimulator::FaultStallMidFile, faultSwitch(1, QString(), QStringLiteral("700000")));
    const CRemoteFileInfo photo = cameraFile(QStringLiteral("IMG_0001.JPG"));
    auto download = run({photo}, {QStringLiteral("IMG_0001.JPG")});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    download->start();
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultSuccess));
    QCOMPARE(readAll(m_folder->filePath(QStringLiteral("IMG_0001.JPG"))), m_camera->fileData(m_camera->files().first().path));
    const auto records = downloads();
    QCOMPARE(records.size(), 2);
    // Confirms that the first request really ran into the stall and that the second was not caused
    // by something else.
    QCOMPARE(records.first().fault, QStringLiteral("stall-mid-file"));
    const qint64 offset = rangeStart(records.last().range);
    // The camera sent 700000 bytes at most, so the rest cannot start beyond that; an offset of 0
    // would mean that the stored part was thrown away.
    QVERIFY2(offset > 0 && offset <= 700000, records.last().range.constData());
    QCOMPARE(leftovers(), QStringList{QStringLiteral("IMG_0001.JPG")});
}

// A camera that takes every request and never answers: the download ends with a network error once the
// file has brought nothing for the stall limit, its re-sends included, and not much later: asked at
// the start and after each third of the limit, given up at the limit (a reply given up is no byte).
void TestXWMediaDownload::cameraSilentForGoodEndsWithNetworkError()
{
    const int limitMs = 3000;
    qputenv(Quelto::Transfer::StallWatch::LimitVariable, QByteArray::number(limitMs));
    const QString target = m_folder->filePath(QStringLiteral("IMG_0002.JPG"));
    QVERIFY(writeFile(target, "the tablet's own copy"));
    // The hang is limited to paths on the card, the same ones that downloads() counts.
    m_camera->setFault(CameraSimulator::FaultHang, faultSwitch(-1, QStringLiteral("/SD/")));
    auto download = run({cameraFile(QStringLiteral("IMG_0002.JPG"))}, {QStringLiteral("IMG_0002.JPG")});
    QSignalSpy finished(download.get(), &CAbstractMediaDownload::finished);
    QElapsedTimer clock;
    clock.start();
    download->start();
    QVERIFY(finished.wait(WaitMs));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultNetworkError));
    // For the limit of 3000 ms this allows 2850 up to, but not including, 3500 ms. The lower bound
    // leaves room for coarse timers, the upper one is too tight for a further wait of 1000 ms.
    QVERIFY2(elapsed >= limitMs * 19 / 20 && elapsed < limitMs + limitMs / 6, qPrintable(QString::number(elapsed)));
    // Asked at 0, 1/3 and 2/3 of the limit; at the limit nothing more is tried.
    const QVector<CameraSimulator::RequestRecord> records = downloads();
    // Collects the times of all requests, so that a failure shows the whole schedule and not just
    // a count.
    QString times;
    for (const CameraSimulator::RequestRecord &record : records)
        times += QString::number(record.elapsedMs) + QLatin1Char(' ');
    QVERIFY2(records.size() == 3, qPrintable(times));
    for (int i = 1; i < records.size(); ++i) {
        const qint64 gap = records.at(i).elapsedMs - records.at(i - 1).elapsedMs;
        // A third of the limit is 1000 ms, so each gap must be at least 950 and less than 1500 ms.
        QVERIFY2(gap >= limitMs / 3 - 50 && gap < limitMs / 3 + limitMs / 6, qPrintable(times));
    }
    // Giving up leaves the earlier file as it was, just as a cancel does.
    QCOMPARE(readAll(target), QByteArray("the tablet's own copy"));
    QCOMPARE(leftovers(), QStringList{QStringLiteral("IMG_0002.JPG")});
}

QTEST_GUILESS_MAIN(TestXWMediaDownload)
#include "tst_xwmediadownload.moc"
