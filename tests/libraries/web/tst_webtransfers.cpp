// Uploads and downloads through the facade against the cloud simulator: a project of 200 media sent and
// stored byte-exact, downloaded into a fresh projects root both as a bucket copy and as the program does
// it (data documents and media links), a single photo, aborts and pauses midway with their resumption,
// and the faults of the transfers: a failed "uploaded" step, an unreadable file, a failed file of a
// download, keys that lead out of the folder, an abort that must spare what was there, paths that must
// not be walked, links in a project, progress without a known length, answers that are no file or
// shorter than announced, a service that falls silent, the GUI thread left free while the worker waits,
// pauses and aborts that wait neither for a slow disk nor for a file being read, and the upload
// record's times.
#include "cloudsimulator.h"
#include "simulatorknobs.h"
#include "downloadpaths.h"
#include "httpstub.h"
#include "queltowebapi.h"
#include "queltoweblibrary.h"
#include "slowsync.h"
#include "stallwatch.h"
#include "testsupport.h"
#include "uploadrecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Quelto::Web;
using Gv::Simulators::CloudSimulator;
using Gv::Simulators::RequestRecord;
using LoginResult = QueltoWebApi::LoginResult;

namespace {

const QString User = QStringLiteral("inspector@example.com");
const QString Password = QStringLiteral("inspector");
const QUuid ProjectUuid(QStringLiteral("{5C3E1A2B-9D4F-4E6A-8B7C-0D1E2F3A4B5C}"));
const QString ProjectId = ProjectUuid.toString(QUuid::WithoutBraces);
const QString ProjectName = QStringLiteral("North Sewer");
const QString Bucket = QStringLiteral("north-sewer");
const int Photos = 196;
const int Videos = 4;
const QStringList ManholeMedia{QStringLiteral("Photos/IMG_0007.jpg"), QStringLiteral("Videos/VID_2.mp4")};

QByteArray content(int seed, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2166136261u ^ quint32(seed);
    for (int i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Relative paths of the regular files below folder, without the upload's own record.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QDir(folder).relativeFilePath(it.next());
        if (file != UploadRecord::FileName)
            files.append(file);
    }
    files.sort();
    return files;
}

// The object key the upload gives a file of the project.
QString keyOf(const QString &relativePath)
{
    const QString name = relativePath.section(QLatin1Char('/'), -1);
    const QString step = ManholeMedia.contains(relativePath) ? QStringLiteral("Nod/") : QStringLiteral("Sec/");
    if (relativePath.startsWith(QLatin1String("Photos/")))
        return QStringLiteral("Picture/") + step + name;
    if (relativePath.startsWith(QLatin1String("Videos/")))
        return QStringLiteral("Video/") + step + name;
    return relativePath;
}

// Requests of route in the service's log up to and including the one with this sequence number. The
// signal that tells of a request is queued, and by the time it arrives the log may hold later ones:
// counting up to the signalled request, not the whole log, finds the n-th request whatever the load.
int loggedUpTo(const CloudSimulator &sim, const QString &route, quint64 sequence)
{
    int count = 0;
    for (const RequestRecord &record : sim.requestsFor(route)) {
        if (record.sequence <= sequence)
            ++count;
    }
    return count;
}

// Waits for one transfer of the facade: its finish signal with this id, or any error.
struct TransferWatch
{
    TransferWatch(QueltoWebApi *api, bool upload)
        : finished(api, upload ? &QueltoWebApi::uploadFinished : &QueltoWebApi::downloadFinished)
        , errors(api, &QueltoWebApi::errorOccurred)
    {
    }

    bool finishedWith(uint id) const
    {
        for (const QList<QVariant> &arguments : finished) {
            if (arguments.first().toUInt() == id)
                return true;
        }
        return false;
    }
    bool wait(uint id, int timeoutMs = 120000)
    {
        return GvTest::waitUntil([&] { return finishedWith(id) || !errors.isEmpty(); }, timeoutMs);
    }
    Error firstError() const { return errors.isEmpty() ? ErrorNone : errors.first().first().value<Error>(); }

    QSignalSpy finished;
    QSignalSpy errors;
};

} // namespace

class TstWebTransfers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void uploadProjectOf200Media();
    void uploadSendsWhatChangedAtTheSameSize();
    void callsThatCrossTheEndOfATransfer_data();
    void callsThatCrossTheEndOfATransfer();
    void downloadIntoFreshProjectsRoot();
    void downloadAsTheProgramDoes();
    void downloadSinglePhoto();
    void abortUploadMidwayThenUploadAgain();
    void abortMultipartFileMidwayThenUploadAgain();
    void pauseAndResumeUpload();
    void abortDownloadMidwayThenDownloadAgain();
    void pauseAndResumeDownload();
    void guiThreadRunsWhileTheWorkerWaits();
    void destroyingTheFacadeDuringATransfer();
    void destroyingTheFacadeWhileAnAbortWaits();

    void failedUploadedStepIsNoFinish();
    void unreadableFileIsAFileError();
    void failedFileIsNeverCountedComplete();
    void failedListingIsNoFinishedDownload();
    void listingKeysStayInsideTheFolder();
    void refusedProjectPaths_data();
    void refusedProjectPaths();
    void linksInTheProjectAreNotFollowed();
    void progressWithoutLengthNeverGuesses();
    void answersThatAreNoFileAreNotWritten_data();
    void answersThatAreNoFileAreNotWritten();
    void silentServiceEndsWithATimeOut_data();
    void silentServiceEndsWithATimeOut();
    void shortBodiesAreNotKept_data();
    void shortBodiesAreNotKept();
    void pauseAndAbortDoNotWaitForSyncs_data();
    void pauseAndAbortDoNotWaitForSyncs();
    void uploadReadsOnlyWhatItsTimeDoesNotTell();
    void uploadAnswersWhileItReadsAFile_data();
    void uploadAnswersWhileItReadsAFile();

private:
    void makeProject(const QString &folder);
    void seedBucket(const QString &folder);
    uint upload(const QString &folder);
    void compareStoredObjects(const QString &folder);
    void compareDownloadedBucket(const QString &folder);

    CloudSimulator m_sim;
    std::unique_ptr<QueltoWebApi> m_api;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_project;
};

void TstWebTransfers::initTestCase()
{
    QueltoWebLibrary::initialize();
    QString error;
    QVERIFY2(m_sim.start(CloudSimulator::Options(), &error), qPrintable(error));
    m_sim.trustCertificateAuthority();
    m_sim.applyHostOverride();
}

void TstWebTransfers::init()
{
    m_sim.reset();
    const QJsonObject project{{QStringLiteral("projectId"), ProjectId},
                              {QStringLiteral("projectName"), ProjectName},
                              {QStringLiteral("projectDate"), QStringLiteral("2024-03-05T14:03:09")},
                              {QStringLiteral("projectFolderName"), Bucket}};
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("projects"), QJsonArray{project}}}));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_project = m_dir->filePath(QStringLiteral("projects/North Sewer"));
    makeProject(m_project);
    m_api = std::make_unique<QueltoWebApi>();
    QSignalSpy results(m_api.get(), &QueltoWebApi::loginResult);
    m_api->login(User, Password);
    QVERIFY(results.wait(20000));
    QCOMPARE(results.first().at(1).value<LoginResult>(), LoginResult::LoginResultSuccess);
    m_sim.clearRequests();
}

void TstWebTransfers::cleanup()
{
    GvTest::setSyncDelayMs(0);
    qunsetenv(Quelto::Transfer::StallWatch::LimitVariable);
    m_api.reset();
    m_dir.reset();
}

// 196 photos and 4 videos (one sent in parts), the project and manhole documents.
void TstWebTransfers::makeProject(const QString &folder)
{
    for (int i = 1; i <= Photos; ++i)
        QVERIFY(GvTest::writeFile(folder + QStringLiteral("/Photos/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                                  content(i, 2048 + (i * 7919) % 40000)));
    for (int i = 1; i <= Videos; ++i)
        QVERIFY(GvTest::writeFile(folder + QStringLiteral("/Videos/VID_%1.mp4").arg(i),
                                  content(1000 + i, i == 1 ? 6 * 1024 * 1024 + 1234 : 150000 + i)));
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("/project.xml"), "<project name=\"North Sewer\"/>\n"));
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("/manholes.xml"), "<manholes/>\n"));
}

// The bucket as an upload of the project leaves it.
void TstWebTransfers::seedBucket(const QString &folder)
{
    for (const QString &file : filesBelow(folder))
        QVERIFY(m_sim.putObject(Bucket, keyOf(file), readFile(folder + QLatin1Char('/') + file)));
}

uint TstWebTransfers::upload(const QString &folder)
{
    return m_api->uploadPeerscopeProject(ProjectUuid, ProjectName, folder, QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9)),
                                         MediaNamesList(ManholeMedia.begin(), ManholeMedia.end()));
}

void TstWebTransfers::compareStoredObjects(const QString &folder)
{
    const QStringList files = filesBelow(folder);
    QCOMPARE(files.size(), Photos + Videos + 2);
    for (const QString &file : files) {
        QVERIFY2(m_sim.hasObject(Bucket, keyOf(file)), qPrintable(keyOf(file)));
        QFile stored(m_sim.objectFilePath(Bucket, keyOf(file)));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY2(stored.readAll() == readFile(folder + QLatin1Char('/') + file), qPrintable(file));
    }
}

// A bucket copy holds every object under its key.
void TstWebTransfers::compareDownloadedBucket(const QString &folder)
{
    QStringList expected;
    for (const QString &file : filesBelow(m_project)) {
        expected.append(keyOf(file));
        QVERIFY2(readFile(folder + QLatin1Char('/') + keyOf(file)) == readFile(m_project + QLatin1Char('/') + file),
                 qPrintable(file));
    }
    expected.sort();
    QCOMPARE(filesBelow(folder), expected);
}

void TstWebTransfers::uploadProjectOf200Media()
{
    TransferWatch watch(m_api.get(), true);
    QSignalSpy active(m_api.get(), &QueltoWebApi::anyUploadActiveChanged);
    QSignalSpy completed(m_api.get(), &QueltoWebApi::completedUploadFilesChanged);
    QSignalSpy totals(m_api.get(), &QueltoWebApi::filesToUploadTotalChanged);
    QSignalSpy progress(m_api.get(), &QueltoWebApi::uploadTotalProgressChanged);
    QSignalSpy fileProgress(m_api.get(), &QueltoWebApi::uploadFileProgressChanged);
    QSignalSpy neverFired1(m_api.get(), &QueltoWebApi::uploadActiveChanged);
    QSignalSpy neverFired2(m_api.get(), &QueltoWebApi::uploadErrorOccurred);
    const uint id = upload(m_project);
    QCOMPARE(id, 1u);
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorNone));
    compareStoredObjects(m_project);

    // Progress in per cent of bytes, never beyond 100, ending at 100 with every file counted.
    QCOMPARE(totals.last().at(1).toInt(), Photos + Videos + 2);
    QCOMPARE(completed.last().at(1).toInt(), Photos + Videos + 2);
    QCOMPARE(progress.last().at(1).toInt(), 100);
    int previous = 0;
    for (const QList<QVariant> &step : qAsConst(progress)) {
        QVERIFY(step.at(1).toInt() >= previous && step.at(1).toInt() <= 100);
        previous = step.at(1).toInt();
    }
    for (const QList<QVariant> &step : qAsConst(fileProgress))
        QVERIFY(step.at(2).toInt() >= 0 && step.at(2).toInt() <= 100);
    // Ended as soon as it is said to be.
    QCOMPARE(active.count(), 2);
    QVERIFY(!m_api->anyUploadActive());
    QCOMPARE(neverFired1.count() + neverFired2.count(), 0);

    // The web host heard of the finished upload; every video outside the documentation got its job.
    const QList<RequestRecord> finished = m_sim.requestsFor(QStringLiteral("uploadFinished"));
    QCOMPARE(finished.size(), 1);
    QVERIFY(finished.first().body.contains("<ImportType>Peerscope</ImportType>"));
    QVERIFY(finished.first().body.contains(ProjectId.toUtf8()));
    QCOMPARE(m_sim.requestsFor(QStringLiteral("transcoding")).size(), Videos);
    QCOMPARE(m_sim.requestsFor(QStringLiteral("multipartComplete")).size(), 1);

    // The uploaded project is listed.
    QSignalSpy projects(m_api.get(), &QueltoWebApi::projectInfoReceived);
    m_api->queryRemoteProjects();
    QVERIFY(projects.wait(10000));
    const auto list = projects.first().first().value<QList<ProjectInfo>>();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().projectId(), ProjectId);
    QCOMPARE(list.first().projectFolderName(), Bucket);

    // Sent again, only what always goes is sent: the project document.
    m_sim.clearRequests();
    TransferWatch again(m_api.get(), true);
    const uint second = upload(m_project);
    QCOMPARE(second, 2u);
    QVERIFY(again.wait(second));
    QCOMPARE(int(again.firstError()), int(ErrorNone));
    const QList<RequestRecord> puts = m_sim.requestsFor(QStringLiteral("putFile"));
    QCOMPARE(puts.size(), 1);
    QVERIFY(puts.first().body.contains("<OutputFilePath>project.xml</OutputFilePath>"));
}

// The object keys the storage was sent in the log's putFile requests.
static QStringList sentKeys(const CloudSimulator &sim)
{
    QStringList keys;
    for (const RequestRecord &put : sim.requestsFor(QStringLiteral("putFile"))) {
        const int start = put.body.indexOf("<OutputFilePath>");
        const int end = put.body.indexOf("</OutputFilePath>");
        if (start >= 0 && end > start)
            keys.append(QString::fromUtf8(put.body.mid(start + 16, end - start - 16)));
    }
    keys.sort();
    return keys;
}

// A file is left out only when this tablet sent those very bytes to that key before: an edit that
// keeps the length, and a namesake of the same size in another folder, are sent; what is unchanged
// is not, and the record itself never goes.
void TstWebTransfers::uploadSendsWhatChangedAtTheSameSize()
{
    TransferWatch first(m_api.get(), true);
    const uint id = upload(m_project);
    QVERIFY(first.wait(id));
    QCOMPARE(int(first.firstError()), int(ErrorNone));
    QVERIFY(QFile::exists(m_project + QLatin1Char('/') + UploadRecord::FileName));

    const QByteArray edited("<manhole_/>\n");
    QCOMPARE(edited.size(), readFile(m_project + QStringLiteral("/manholes.xml")).size());
    QVERIFY(GvTest::writeFile(m_project + QStringLiteral("/manholes.xml"), edited));
    const QByteArray namesake("<notes___/>\n");
    QVERIFY(GvTest::writeFile(m_project + QStringLiteral("/Notes/manholes.xml"), namesake));
    // A photo rewritten with the same bytes stays known.
    const QString photo = m_project + QStringLiteral("/Photos/IMG_0003.jpg");
    QVERIFY(GvTest::writeFile(photo, readFile(photo)));

    m_sim.clearRequests();
    TransferWatch again(m_api.get(), true);
    const uint second = upload(m_project);
    QVERIFY(again.wait(second));
    QCOMPARE(int(again.firstError()), int(ErrorNone));
    QCOMPARE(sentKeys(m_sim), (QStringList{QStringLiteral("Notes/manholes.xml"), QStringLiteral("manholes.xml"),
                                           QStringLiteral("project.xml")}));
    QCOMPARE(m_sim.object(Bucket, QStringLiteral("manholes.xml")), edited);
    QCOMPARE(m_sim.object(Bucket, QStringLiteral("Notes/manholes.xml")), namesake);

    // A record that is not ours to read is no proof of anything: everything goes again.
    QVERIFY(GvTest::writeFile(m_project + QLatin1Char('/') + UploadRecord::FileName, "{not json"));
    m_sim.clearRequests();
    TransferWatch third(m_api.get(), true);
    const uint last = upload(m_project);
    QVERIFY(third.wait(last));
    QCOMPARE(int(third.firstError()), int(ErrorNone));
    QCOMPARE(m_sim.requestsFor(QStringLiteral("putFile")).size() + m_sim.requestsFor(QStringLiteral("multipartInit")).size(),
             Photos + Videos + 3);
    for (const QString &key : sentKeys(m_sim))
        QVERIFY(!key.contains(UploadRecord::FileName));
}

void TstWebTransfers::callsThatCrossTheEndOfATransfer_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("isUpload");
    for (const char *call : {"pause", "resume", "abort"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 download").arg(QLatin1String(call)))) << QString::fromLatin1(call) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 upload").arg(QLatin1String(call)))) << QString::fromLatin1(call) << true;
    }
}

// A pause, resume or abort that was on its way when its transfer ended is no error; one for an id
// never handed out still is, and names that id.
void TstWebTransfers::callsThatCrossTheEndOfATransfer()
{
    QFETCH(QString, call);
    QFETCH(bool, isUpload);
    QVERIFY(m_sim.putObject(Bucket, QStringLiteral("project.xml"), "<project/>\n"));
    const QString tiny = m_dir->filePath(QStringLiteral("tiny"));
    QVERIFY(GvTest::writeFile(tiny + QStringLiteral("/project.xml"), "<project/>\n"));

    TransferWatch downloadWatch(m_api.get(), false);
    const uint download = m_api->downloadPeerscopeProjectData(ProjectId, m_dir->filePath(QStringLiteral("doc.xml")));
    QVERIFY(downloadWatch.wait(download));
    uint ended = download;
    if (isUpload) {
        TransferWatch uploadWatch(m_api.get(), true);
        ended = m_api->uploadPeerscopeProject(ProjectUuid, ProjectName, tiny, QDateTime::currentDateTime(),
                                              MediaNamesList());
        QVERIFY(uploadWatch.wait(ended));
    }
    QCOMPARE(int(downloadWatch.firstError()), int(ErrorNone));

    QSignalSpy errors(m_api.get(), &QueltoWebApi::errorOccurred);
    QSignalSpy failedDownloads(m_api.get(), &QueltoWebApi::downloadFailed);
    QSignalSpy failedUploads(m_api.get(), &QueltoWebApi::uploadFailed);
    QSignalSpy aborted(m_api.get(), &QueltoWebApi::downloadAborted);
    const QByteArray method = (call + (isUpload ? QStringLiteral("Upload") : QStringLiteral("Download"))).toLatin1();
    QVERIFY(QMetaObject::invokeMethod(m_api.get(), method.constData(), Q_ARG(uint, ended)));
    // Answered after the call above: the worker takes its calls in order.
    m_api->abortDownload(download);
    QTRY_VERIFY(!aborted.isEmpty() && aborted.last().first().toUInt() == download);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(failedDownloads.count() + failedUploads.count(), 0);

    const uint never = ended + 40;
    QVERIFY(QMetaObject::invokeMethod(m_api.get(), method.constData(), Q_ARG(uint, never)));
    QSignalSpy &failed = isUpload ? failedUploads : failedDownloads;
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().at(0).toUInt(), never);
    QCOMPARE(failed.first().at(1).value<Error>(), ErrorInvalidParameter);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<Error>(), ErrorInvalidParameter);
}

void TstWebTransfers::downloadIntoFreshProjectsRoot()
{
    seedBucket(m_project);
    const QString target = m_dir->filePath(QStringLiteral("fresh-root/North Sewer"));
    TransferWatch watch(m_api.get(), false);
    QSignalSpy completed(m_api.get(), &QueltoWebApi::completedDownloadFilesChanged);
    QSignalSpy totals(m_api.get(), &QueltoWebApi::filesToDownloadTotalChanged);
    QSignalSpy progress(m_api.get(), &QueltoWebApi::downloadTotalProgressChanged);
    QSignalSpy neverFired(m_api.get(), &QueltoWebApi::downloadErrorOccurred);
    QSignalSpy neverFired2(m_api.get(), &QueltoWebApi::downloadActiveChanged);
    QSignalSpy neverFired3(m_api.get(), &QueltoWebApi::anyDownloadActiveChanged);
    const uint id = m_api->downloadProject(ProjectId, Bucket, target, 3);
    QCOMPARE(id, 1u);
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorNone));
    compareDownloadedBucket(target);
    QCOMPARE(totals.last().at(1).toInt(), Photos + Videos + 2);
    QCOMPARE(completed.last().at(1).toInt(), Photos + Videos + 2);
    QCOMPARE(progress.last().at(1).toInt(), 100);
    QCOMPARE(neverFired.count() + neverFired2.count() + neverFired3.count(), 0);
    // Ended as soon as it is said to be.
    QVERIFY(!m_api->anyDownloadActive());

    // Everything is current now: a second download fetches nothing and completes at once.
    m_sim.clearRequests();
    TransferWatch again(m_api.get(), false);
    const uint second = m_api->downloadProject(ProjectId, Bucket, target);
    QVERIFY(again.wait(second));
    QCOMPARE(int(again.firstError()), int(ErrorNone));
    QVERIFY(m_sim.requestsFor(QStringLiteral("webdavDownload")).isEmpty());
}

// The program's road into a fresh projects root: the survey and manhole documents, then every media
// file from its link, into the folder its link names.
void TstWebTransfers::downloadAsTheProgramDoes()
{
    seedBucket(m_project);
    const QString target = m_dir->filePath(QStringLiteral("fresh-root/North Sewer"));
    QVERIFY(QDir().mkpath(target));
    {
        TransferWatch watch(m_api.get(), false);
        const uint id = m_api->downloadPeerscopeSurveyData(ProjectId, target + QStringLiteral("/project.xml"));
        QVERIFY(watch.wait(id));
        QCOMPARE(int(watch.firstError()), int(ErrorNone));
    }
    {
        TransferWatch watch(m_api.get(), false);
        const uint id = m_api->downloadPeerscopeManholeData(ProjectId, target + QStringLiteral("/manholes.xml"));
        QVERIFY(watch.wait(id));
        QCOMPARE(int(watch.firstError()), int(ErrorNone));
    }
    QSignalSpy links(m_api.get(), &QueltoWebApi::allProjectsMediaDownloadLinkReceived);
    m_api->startAllProjectsMediaDownload(ProjectId);
    QVERIFY(links.wait(10000));
    const auto list = links.first().first().value<QList<SingleMediaFileLinkData>>();
    QCOMPARE(list.size(), Photos + Videos);
    for (const SingleMediaFileLinkData &link : list) {
        const QString path = DownloadPaths::childPath(target, {link.type, link.name});
        QVERIFY2(!path.isEmpty(), qPrintable(link.name));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        TransferWatch watch(m_api.get(), false);
        const uint id = m_api->downloadSingleProjectFile(path, link.url);
        QVERIFY(watch.wait(id));
        QCOMPARE(int(watch.firstError()), int(ErrorNone));
    }
    QCOMPARE(filesBelow(target), filesBelow(m_project));
    for (const QString &file : filesBelow(m_project))
        QVERIFY2(readFile(target + QLatin1Char('/') + file) == readFile(m_project + QLatin1Char('/') + file),
                 qPrintable(file));
}

void TstWebTransfers::downloadSinglePhoto()
{
    seedBucket(m_project);
    const QString current = m_dir->filePath(QStringLiteral("current"));
    QSignalSpy links(m_api.get(), &QueltoWebApi::singleFileDownloadLinkReceived);
    m_api->startSingleProjectFileDownload(ProjectUuid, QStringLiteral("IMG_0042.jpg"));
    QVERIFY(links.wait(10000));
    const auto link = links.first().first().value<SingleMediaFileLinkData>();
    QVERIFY(QDir().mkpath(current));
    const QString path = DownloadPaths::childPath(current, {link.type, link.name});
    QCOMPARE(path, current + QStringLiteral("/Photos/IMG_0042.jpg"));
    TransferWatch watch(m_api.get(), false);
    QSignalSpy fileProgress(m_api.get(), &QueltoWebApi::downloadFileProgressChanged);
    const uint id = m_api->downloadSingleProjectFile(path, link.url);
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorNone));
    QCOMPARE(readFile(path), readFile(m_project + QStringLiteral("/Photos/IMG_0042.jpg")));
    QCOMPARE(fileProgress.last().at(2).toInt(), 100);
    // The link alone grants access: no header of this client went with it.
    const RequestRecord media = m_sim.requestsFor(QStringLiteral("mediaFile")).last();
    for (const auto &header : media.headers)
        QVERIFY2(header.first.toLower() != "authorization" && !header.first.toLower().startsWith("x-queltoservice"),
                 header.first.constData());
}

// Each file is held a while by the service, and the abort goes when the service has the 20th: the
// upload is midway whatever the machine's load.
void TstWebTransfers::abortUploadMidwayThenUploadAgain()
{
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {{QStringLiteral("delayMs"), 100}}));
    TransferWatch watch(m_api.get(), true);
    const uint id = upload(m_project);
    connect(&m_sim, &CloudSimulator::requestHandled, m_api.get(), [&](quint64 sequence, const QString &route) {
        if (route == QLatin1String("putFile") && loggedUpTo(m_sim, route, sequence) == 20)
            m_api->abortUpload(id);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.requestsFor(QStringLiteral("uploadCancel")).isEmpty(), 60000);
    QTRY_VERIFY(!m_api->anyUploadActive());
    // Nothing announces an abort, and the project was never reported uploaded.
    QVERIFY(!watch.finishedWith(id));
    QVERIFY(watch.errors.isEmpty());
    QVERIFY(m_sim.requestsFor(QStringLiteral("uploadFinished")).isEmpty());
    const int sentBefore = m_sim.requestsFor(QStringLiteral("putFile")).size();
    QVERIFY(sentBefore < Photos + Videos);

    // Sent again, the files already there are left out.
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {}));
    TransferWatch again(m_api.get(), true);
    const uint second = upload(m_project);
    QVERIFY(again.wait(second));
    QCOMPARE(int(again.firstError()), int(ErrorNone));
    compareStoredObjects(m_project);
    QVERIFY(m_sim.requestsFor(QStringLiteral("putFile")).size() - sentBefore < Photos + Videos);
}

// The service keeps the first part and holds its answer until the abort has come, so the file is
// midway whatever the machine's load. The abort of the parts must reach the service even when the web
// host answers the cancel first and the upload is gone before the abort request is sent.
void TstWebTransfers::abortMultipartFileMidwayThenUploadAgain()
{
    const QString folder = m_dir->filePath(QStringLiteral("big"));
    const QByteArray video = content(77, 3 * 4194304 + 99);
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("/Videos/big.mp4"), video));
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("multipartUpload"), {{QStringLiteral("delayMs"), 120000}}));
    TransferWatch watch(m_api.get(), true);
    const uint id = upload(folder);
    bool aborted = false;
    connect(&m_sim, &CloudSimulator::requestHandled, m_api.get(), [&](quint64, const QString &route) {
        if (route == QLatin1String("multipartUpload") && !aborted) {
            aborted = true;
            m_api->abortUpload(id);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.requestsFor(QStringLiteral("uploadCancel")).isEmpty(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.requestsFor(QStringLiteral("multipartAbort")).size(), 1, 30000);
    QCOMPARE(m_sim.requestsFor(QStringLiteral("multipartUpload")).size(), 1);
    QVERIFY(!m_sim.hasObject(Bucket, QStringLiteral("Video/Sec/big.mp4")));
    QVERIFY(watch.errors.isEmpty());
    QVERIFY(!watch.finishedWith(id));

    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("multipartUpload"), {}));
    TransferWatch again(m_api.get(), true);
    const uint second = upload(folder);
    QVERIFY(again.wait(second));
    QCOMPARE(int(again.firstError()), int(ErrorNone));
    QCOMPARE(m_sim.object(Bucket, QStringLiteral("Video/Sec/big.mp4")), video);
}

void TstWebTransfers::pauseAndResumeUpload()
{
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {{QStringLiteral("delayMs"), 100}}));
    TransferWatch watch(m_api.get(), true);
    QSignalSpy current(m_api.get(), &QueltoWebApi::currentUploadFilesChanged);
    const uint id = upload(m_project);
    connect(&m_sim, &CloudSimulator::requestHandled, m_api.get(), [&](quint64 sequence, const QString &route) {
        if (route == QLatin1String("putFile") && loggedUpTo(m_sim, route, sequence) == 20)
            m_api->pauseUpload(id);
    });
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.requestsFor(QStringLiteral("putFile")).size() >= 20, 60000);
    // Files under way run to their end; then nothing new starts.
    QTRY_VERIFY_WITH_TIMEOUT(!current.isEmpty() && current.last().at(1).toStringList().isEmpty(), 30000);
    const int sent = m_sim.requestsFor(QStringLiteral("putFile")).size();
    QTest::qWait(300);
    QCOMPARE(m_sim.requestsFor(QStringLiteral("putFile")).size(), sent);
    QVERIFY(!watch.finishedWith(id));
    QVERIFY(m_api->anyUploadActive());
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {}));
    m_api->resumeUpload(id);
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorNone));
    compareStoredObjects(m_project);
}

void TstWebTransfers::abortDownloadMidwayThenDownloadAgain()
{
    seedBucket(m_project);
    const QString target = m_dir->filePath(QStringLiteral("target"));
    // What was there before the download stays, whatever becomes of it.
    QVERIFY(GvTest::writeFile(target + QStringLiteral("/notes.txt"), "my notes"));
    QVERIFY(GvTest::writeFile(target + QStringLiteral("/Picture/Sec/old.jpg"), "an older photo"));
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("webdavDownload"), {{QStringLiteral("delayMs"), 50}}));
    TransferWatch watch(m_api.get(), false);
    const uint id = m_api->downloadProject(ProjectId, Bucket, target, 2);
    bool aborted = false;
    connect(&m_sim, &CloudSimulator::requestHandled, m_api.get(), [&](quint64 sequence, const QString &route) {
        if (route == QLatin1String("webdavDownload") && loggedUpTo(m_sim, route, sequence) == 20 && !aborted) {
            aborted = true;
            m_api->abortDownload(id);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(aborted, 60000);
    QTRY_VERIFY(!m_api->anyDownloadActive());
    QVERIFY(!watch.finishedWith(id));
    QVERIFY(watch.errors.isEmpty());
    QCOMPARE(filesBelow(target), (QStringList{QStringLiteral("Picture/Sec/old.jpg"), QStringLiteral("notes.txt")}));
    QVERIFY(!QDir(target + QStringLiteral("/Video")).exists());
    QCOMPARE(readFile(target + QStringLiteral("/notes.txt")), QByteArray("my notes"));

    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("webdavDownload"), {}));
    TransferWatch again(m_api.get(), false);
    const uint second = m_api->downloadProject(ProjectId, Bucket, target, 2);
    QVERIFY(again.wait(second));
    QCOMPARE(int(again.firstError()), int(ErrorNone));
    QVERIFY(QFile::remove(target + QStringLiteral("/notes.txt")));
    QVERIFY(QFile::remove(target + QStringLiteral("/Picture/Sec/old.jpg")));
    compareDownloadedBucket(target);
}

void TstWebTransfers::pauseAndResumeDownload()
{
    seedBucket(m_project);
    const QString target = m_dir->filePath(QStringLiteral("target"));
    TransferWatch watch(m_api.get(), false);
    QSignalSpy current(m_api.get(), &QueltoWebApi::currentDownloadFilesChanged);
    QSignalSpy completed(m_api.get(), &QueltoWebApi::completedDownloadFilesChanged);
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("webdavDownload"), {{QStringLiteral("delayMs"), 50}}));
    const uint id = m_api->downloadProject(ProjectId, Bucket, target, 2);
    bool paused = false;
    connect(&m_sim, &CloudSimulator::requestHandled, m_api.get(), [&](quint64 sequence, const QString &route) {
        if (route == QLatin1String("webdavDownload") && loggedUpTo(m_sim, route, sequence) == 10 && !paused) {
            paused = true;
            m_api->pauseDownload(id);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(paused, 60000);
    // The files under way are given up at once, and leave nothing half written.
    QTRY_VERIFY_WITH_TIMEOUT(current.last().at(1).toStringList().isEmpty(), 10000);
    for (const QString &file : filesBelow(target))
        QVERIFY2(!file.endsWith(QLatin1String(".download")), qPrintable(file));
    QVERIFY(!watch.finishedWith(id));
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("webdavDownload"), {}));
    m_api->resumeDownload(id);
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorNone));
    QCOMPARE(completed.last().at(1).toInt(), Photos + Videos + 2);
    compareDownloadedBucket(target);
}

// While the worker waits for the service (the upload start, answered late), the caller's thread runs
// on: its events are handled and the getters answer.
void TstWebTransfers::guiThreadRunsWhileTheWorkerWaits()
{
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("uploadInit"), {{QStringLiteral("delayMs"), 4000}}));
    TransferWatch watch(m_api.get(), true);
    QSignalSpy received(&m_sim, &CloudSimulator::requestHandled);
    const uint id = upload(m_project);
    QVERIFY(received.wait(10000));
    QCOMPARE(received.first().at(1).toString(), QStringLiteral("uploadInit"));
    bool ran = false;
    QTimer::singleShot(0, this, [&ran] { ran = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ran, 1000);
    QVERIFY(m_api->anyUploadActive());
    QCOMPARE(m_api->loginStatus(), QueltoWebApi::LoginStatus::LoginStatusLoggedIn);
    // The worker is still waiting: no request after the upload start has gone out yet.
    QCOMPARE(m_sim.requests().size(), 1);
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorNone));
}

void TstWebTransfers::destroyingTheFacadeDuringATransfer()
{
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {{QStringLiteral("delayMs"), 1000}}));
    upload(m_project);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.requestsFor(QStringLiteral("putFile")).isEmpty(), 20000);
    // Returns once the worker thread has ended; the transfer goes with it.
    m_api.reset();
    QVERIFY(m_sim.requestsFor(QStringLiteral("uploadFinished")).isEmpty());
}

// The abort of an upload waits for the web host to take the cancel; the program may end meanwhile.
void TstWebTransfers::destroyingTheFacadeWhileAnAbortWaits()
{
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {{QStringLiteral("delayMs"), 3000}}));
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("uploadCancel"), {{QStringLiteral("delayMs"), 5000}}));
    const uint id = upload(m_project);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.requestsFor(QStringLiteral("putFile")).isEmpty(), 20000);
    m_api->abortUpload(id);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.requestsFor(QStringLiteral("uploadCancel")).isEmpty(), 20000);
    // Returns without waiting for the answer, and nothing is left on a deleted upload.
    QElapsedTimer clock;
    clock.start();
    m_api.reset();
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
}

// The web host refused the "uploaded" step: the project is not on the web, so the upload is no finish.
void TstWebTransfers::failedUploadedStepIsNoFinish()
{
    const QString folder = m_dir->filePath(QStringLiteral("small"));
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("/project.xml"), "<project/>"));
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("/Photos/a.jpg"), content(1, 5000)));
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("uploadFinished"), {{QStringLiteral("status"), 500}}));
    TransferWatch watch(m_api.get(), true);
    const uint id = upload(folder);
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorServer));
    QTest::qWait(200);
    QVERIFY(!watch.finishedWith(id));
    QTRY_VERIFY(!m_api->anyUploadActive());
}

// A file that cannot be read once its turn comes (here: removed meanwhile) stops the upload with a
// file error; the project is not reported uploaded.
void TstWebTransfers::unreadableFileIsAFileError()
{
    const QString folder = m_dir->filePath(QStringLiteral("vanishing"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(GvTest::writeFile(folder + QStringLiteral("/Photos/p%1.jpg").arg(i), content(i, 3000)));
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {{QStringLiteral("delayMs"), 500}}));
    connect(&m_sim, &CloudSimulator::requestHandled, m_api.get(), [folder](quint64, const QString &route) {
        if (route == QLatin1String("putFile"))
            QDir(folder + QStringLiteral("/Photos")).removeRecursively();
    });
    TransferWatch watch(m_api.get(), true);
    const uint id = upload(folder);
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorFileAccess));
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.requestsFor(QStringLiteral("uploadCancel")).isEmpty(), 10000);
    QVERIFY(!watch.finishedWith(id));
    QVERIFY(m_sim.requestsFor(QStringLiteral("uploadFinished")).isEmpty());
    QTRY_VERIFY(!m_api->anyUploadActive());
}

void TstWebTransfers::failedFileIsNeverCountedComplete()
{
    QVERIFY(m_sim.putObject(QStringLiteral("one-file"), QStringLiteral("Docs/a.txt"), "the only file"));
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("webdavDownload"), {{QStringLiteral("status"), 404}}));
    const QString target = m_dir->filePath(QStringLiteral("target"));
    TransferWatch watch(m_api.get(), false);
    QSignalSpy completed(m_api.get(), &QueltoWebApi::completedDownloadFilesChanged);
    const uint id = m_api->downloadProject(ProjectId, QStringLiteral("one-file"), target);
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorNetwork));
    QTest::qWait(200);
    QVERIFY(!watch.finishedWith(id));
    for (const QList<QVariant> &step : qAsConst(completed))
        QCOMPARE(step.at(1).toInt(), 0);
    QVERIFY(filesBelow(target).isEmpty());
}

void TstWebTransfers::failedListingIsNoFinishedDownload()
{
    seedBucket(m_project);
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("listFiles"), {{QStringLiteral("status"), 500}}));
    TransferWatch watch(m_api.get(), false);
    const uint id = m_api->downloadProject(ProjectId, Bucket, m_dir->filePath(QStringLiteral("target")));
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorServer));
    QTest::qWait(200);
    QVERIFY(!watch.finishedWith(id));
}

void TstWebTransfers::listingKeysStayInsideTheFolder()
{
    const QString target = m_dir->filePath(QStringLiteral("a/b/target"));
    const QString absolute = m_dir->filePath(QStringLiteral("absolute-escape.txt"));
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("hostileListingKeys"),
                        QJsonArray{QStringLiteral("../escape.txt"), QStringLiteral("Docs/../../../escape2.txt"), absolute,
                                   QStringLiteral("Picture/Sec/web/../../../../escape3.txt")}}}));
    QVERIFY(m_sim.putObject(QStringLiteral("plain"), QStringLiteral("Docs/good.txt"), "good"));
    TransferWatch watch(m_api.get(), false);
    const uint id = m_api->downloadProject(ProjectId, QStringLiteral("plain"), target);
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorNone));
    QCOMPARE(filesBelow(target), QStringList{QStringLiteral("Docs/good.txt")});
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("a/b/escape.txt"))));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("a/escape2.txt"))));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("a/escape3.txt"))));
    QVERIFY(!QFile::exists(absolute));
}

void TstWebTransfers::refusedProjectPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::newRow("empty") << "" << int(ErrorInvalidParameter);
    QTest::newRow("relative") << "projects/North Sewer" << int(ErrorInvalidParameter);
    QTest::newRow("missing") << "<dir>/missing" << int(ErrorFileAccess);
}

// Refused before anything is sent or walked. The upload start is refused by the service as well, so
// that a client that went ahead would stop before it walks.
void TstWebTransfers::refusedProjectPaths()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    path.replace(QLatin1String("<dir>"), m_dir->path());
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("uploadInit"), {{QStringLiteral("status"), 500}}));
    TransferWatch watch(m_api.get(), true);
    const uint id = upload(path);
    QVERIFY(id > 0);
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), error);
    QVERIFY(m_sim.requests().isEmpty());
    QTRY_VERIFY(!m_api->anyUploadActive());
}

void TstWebTransfers::linksInTheProjectAreNotFollowed()
{
    const QString folder = m_dir->filePath(QStringLiteral("linked"));
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("/Photos/a.jpg"), content(3, 4000)));
    QVERIFY(GvTest::writeFile(outside + QStringLiteral("/secret.txt"), "not for the cloud"));
    QVERIFY(GvTest::writeFile(outside + QStringLiteral("/private.jpg"), content(4, 4000)));
    QVERIFY(QFile::link(outside, folder + QStringLiteral("/Linked")));
    QVERIFY(QFile::link(outside + QStringLiteral("/private.jpg"), folder + QStringLiteral("/Photos/linked.jpg")));
    QVERIFY(QFile::link(folder, folder + QStringLiteral("/Loop")));
    TransferWatch watch(m_api.get(), true);
    const uint id = upload(folder);
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorNone));
    const QList<RequestRecord> puts = m_sim.requestsFor(QStringLiteral("putFile"));
    QCOMPARE(puts.size(), 1);
    QVERIFY(m_sim.hasObject(Bucket, QStringLiteral("Picture/Sec/a.jpg")));
    QVERIFY(!m_sim.hasObject(Bucket, QStringLiteral("Picture/Sec/linked.jpg")));
    QVERIFY(!m_sim.hasObject(Bucket, QStringLiteral("Linked/secret.txt")));
}

// A document without an announced length: 0 per cent until it is complete, nothing guessed.
void TstWebTransfers::progressWithoutLengthNeverGuesses()
{
    GvTest::HttpStub stub(true);
    QVERIFY(GvTest::HttpStub::trustCertificate());
    QVERIFY(stub.start());
    GvTest::HttpResponse response = GvTest::HttpResponse::ok(content(9, 20000));
    response.omitContentLength = true;
    response.chunkDelayMs = 100;
    stub.enqueue(response);
    const QString path = m_dir->filePath(QStringLiteral("doc/file.bin"));
    TransferWatch watch(m_api.get(), false);
    QSignalSpy fileProgress(m_api.get(), &QueltoWebApi::downloadFileProgressChanged);
    QSignalSpy totalProgress(m_api.get(), &QueltoWebApi::downloadTotalProgressChanged);
    const uint id = m_api->downloadSingleProjectFile(path, stub.baseUrl() + QStringLiteral("file.bin"));
    QVERIFY(watch.wait(id));
    QCOMPARE(int(watch.firstError()), int(ErrorNone));
    QCOMPARE(readFile(path), content(9, 20000));
    QVERIFY(fileProgress.count() >= 1);
    for (const QList<QVariant> &step : qAsConst(fileProgress))
        QCOMPARE(step.at(2).toInt(), 0);
    for (const QList<QVariant> &step : qAsConst(totalProgress))
        QCOMPARE(step.at(1).toInt(), 0);
}

void TstWebTransfers::answersThatAreNoFileAreNotWritten_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("error");
    QTest::newRow("not found") << 404 << int(ErrorNetwork);
    QTest::newRow("server error") << 500 << int(ErrorServer);
    QTest::newRow("no access") << 401 << int(ErrorAuthentication);
    QTest::newRow("redirect") << 302 << int(ErrorNetwork);
}

void TstWebTransfers::answersThatAreNoFileAreNotWritten()
{
    QFETCH(int, status);
    QFETCH(int, error);
    GvTest::HttpStub stub(true);
    QVERIFY(GvTest::HttpStub::trustCertificate());
    QVERIFY(stub.start());
    GvTest::HttpResponse response = GvTest::HttpResponse::withStatus(status, "<html>no file here</html>");
    response.headers.append({"Location", stub.baseUrl().toUtf8() + "elsewhere"});
    stub.enqueue(response);
    // A file of that name that was there stays as it was.
    const QString path = m_dir->filePath(QStringLiteral("doc/file.bin"));
    QVERIFY(GvTest::writeFile(path, "the photo taken before"));
    TransferWatch watch(m_api.get(), false);
    const uint id = m_api->downloadSingleProjectFile(path, stub.baseUrl() + QStringLiteral("file.bin"));
    // The error comes first, then the download's end.
    QTRY_VERIFY_WITH_TIMEOUT(watch.finishedWith(id), 20000);
    QCOMPARE(int(watch.firstError()), error);
    QCOMPARE(readFile(path), QByteArray("the photo taken before"));
    QCOMPARE(filesBelow(m_dir->filePath(QStringLiteral("doc"))), QStringList{QStringLiteral("file.bin")});
    QCOMPARE(stub.requestCount(), 1);
}

// The service takes the request (and the TLS handshake) and then sends nothing, as behind a lost
// link: each kind of request ends with a time-out once it has been quiet for the stall limit, and is
// not sent again, since the transfer may wait no longer than that in all.
void TstWebTransfers::silentServiceEndsWithATimeOut_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("web host request") << QStringLiteral("projects");
    QTest::newRow("data document") << QStringLiteral("surveysDocument");
    QTest::newRow("media file behind a link") << QStringLiteral("mediaFile");
    QTest::newRow("storage download, re-sent on failure") << QStringLiteral("webdavDownload");
    QTest::newRow("storage upload, re-sent on failure") << QStringLiteral("putFile");
}

void TstWebTransfers::silentServiceEndsWithATimeOut()
{
    QFETCH(QString, route);
    const int limitMs = 3000;
    const QString small = m_dir->filePath(QStringLiteral("small"));
    QVERIFY(GvTest::writeFile(small + QStringLiteral("/project.xml"), "<project/>\n"));
    QVERIFY(m_sim.putObject(Bucket, QStringLiteral("project.xml"), "<project/>\n"));
    QVERIFY(m_sim.putObject(Bucket, QStringLiteral("Picture/Sec/IMG_0001.jpg"), content(1, 5000)));
    SingleMediaFileLinkData link;
    if (route == QLatin1String("mediaFile")) {
        QSignalSpy links(m_api.get(), &QueltoWebApi::singleFileDownloadLinkReceived);
        m_api->startSingleProjectFileDownload(ProjectUuid, QStringLiteral("IMG_0001.jpg"));
        QVERIFY(links.wait(10000));
        link = links.first().first().value<SingleMediaFileLinkData>();
    }
    qputenv(Quelto::Transfer::StallWatch::LimitVariable, QByteArray::number(limitMs));
    QVERIFY(GvTest::routeFault(m_sim, route, {{QStringLiteral("delayMs"), 120000}}));
    QSignalSpy errors(m_api.get(), &QueltoWebApi::errorOccurred);
    QSignalSpy listErrors(m_api.get(), &QueltoWebApi::queryRemoteProjectsError);
    QElapsedTimer clock;
    clock.start();
    if (route == QLatin1String("projects"))
        m_api->queryRemoteProjects();
    else if (route == QLatin1String("surveysDocument"))
        m_api->downloadPeerscopeSurveyData(ProjectId, m_dir->filePath(QStringLiteral("fresh/project.xml")));
    else if (route == QLatin1String("mediaFile"))
        m_api->downloadSingleProjectFile(m_dir->filePath(QStringLiteral("fresh/IMG_0001.jpg")), link.url);
    else if (route == QLatin1String("webdavDownload"))
        m_api->downloadProject(ProjectId, Bucket, m_dir->filePath(QStringLiteral("fresh")));
    else
        upload(small);
    QVERIFY(GvTest::waitUntil([&] { return !errors.isEmpty() || !listErrors.isEmpty(); }, 30000));
    const qint64 elapsed = clock.elapsed();
    const Error error = (errors.isEmpty() ? listErrors : errors).first().first().value<Error>();
    // The message that goes with it asks the user to check the connection.
    QCOMPARE(int(error), int(ErrorTimeOut));
    QVERIFY2(elapsed >= limitMs * 9 / 10 && elapsed < 4 * limitMs, qPrintable(QString::number(elapsed)));
    QCOMPARE(m_sim.requestsFor(route).size(), 1);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("fresh/project.xml"))));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("fresh/IMG_0001.jpg"))));
}

void TstWebTransfers::shortBodiesAreNotKept_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("project document") << QStringLiteral("projectDocument");
    QTest::newRow("survey document") << QStringLiteral("surveysDocument");
    QTest::newRow("manhole document") << QStringLiteral("manholesDocument");
    QTest::newRow("media file behind a link") << QStringLiteral("mediaFile");
    QTest::newRow("storage download") << QStringLiteral("webdavDownload");
}

// The answer ends cleanly, but short of the length it announced: nothing of it is kept, the file
// that was there stays as it was, and the download fails.
void TstWebTransfers::shortBodiesAreNotKept()
{
    QFETCH(QString, route);
    const QByteArray document = "<project name=\"North Sewer\">" + QByteArray(3000, 'x') + "</project>\n";
    QVERIFY(m_sim.putObject(Bucket, QStringLiteral("project.xml"), document));
    QVERIFY(m_sim.putObject(Bucket, QStringLiteral("manholes.xml"), document));
    QVERIFY(m_sim.putObject(Bucket, QStringLiteral("Picture/Sec/IMG_0001.jpg"), content(1, 30000)));
    SingleMediaFileLinkData link;
    if (route == QLatin1String("mediaFile")) {
        QSignalSpy links(m_api.get(), &QueltoWebApi::singleFileDownloadLinkReceived);
        m_api->startSingleProjectFileDownload(ProjectUuid, QStringLiteral("IMG_0001.jpg"));
        QVERIFY(links.wait(10000));
        link = links.first().first().value<SingleMediaFileLinkData>();
    }
    const QString folder = m_dir->filePath(QStringLiteral("short"));
    const QString target = folder
                           + (route == QLatin1String("webdavDownload") ? QStringLiteral("/Picture/Sec/IMG_0001.jpg")
                                                                      : QStringLiteral("/file"));
    QVERIFY(GvTest::writeFile(target, "what was there before"));
    QVERIFY(GvTest::routeFault(m_sim, route, {{QStringLiteral("shortBodyBytes"), 100}}));

    TransferWatch watch(m_api.get(), false);
    if (route == QLatin1String("projectDocument"))
        m_api->downloadPeerscopeProjectData(ProjectId, target);
    else if (route == QLatin1String("surveysDocument"))
        m_api->downloadPeerscopeSurveyData(ProjectId, target);
    else if (route == QLatin1String("manholesDocument"))
        m_api->downloadPeerscopeManholeData(ProjectId, target);
    else if (route == QLatin1String("mediaFile"))
        m_api->downloadSingleProjectFile(target, link.url);
    else
        m_api->downloadProject(ProjectId, Bucket, folder);
    QVERIFY(GvTest::waitUntil([&] { return !watch.errors.isEmpty(); }, 30000));
    QVERIFY(watch.firstError() != ErrorNone);
    const QList<RequestRecord> served = m_sim.requestsFor(route);
    QVERIFY(!served.isEmpty());
    QCOMPARE(served.first().fault, QStringLiteral("shortBody"));
    QCOMPARE(served.first().status, 200);
    QTRY_VERIFY(!m_api->anyDownloadActive());
    QCOMPARE(readFile(target), QByteArray("what was there before"));
    QCOMPARE(filesBelow(folder), QStringList{QDir(folder).relativeFilePath(target)});
}

void TstWebTransfers::pauseAndAbortDoNotWaitForSyncs_data()
{
    QTest::addColumn<bool>("abort");
    QTest::newRow("pause") << false;
    QTest::newRow("abort") << true;
}

// Files that came whole are synced on threads of their own. A pause or an abort that comes while the
// disk is slow is answered at once; the files being synced finish on their own, counted after a
// pause, taken away again after an abort.
void TstWebTransfers::pauseAndAbortDoNotWaitForSyncs()
{
    QFETCH(bool, abort);
    const int files = 30;
    for (int i = 1; i <= files; ++i)
        QVERIFY(m_sim.putObject(Bucket, QStringLiteral("Picture/Sec/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                                content(i, 5000 + i)));
    const QString target = m_dir->filePath(QStringLiteral("target"));
    TransferWatch watch(m_api.get(), false);
    QSignalSpy completed(m_api.get(), &QueltoWebApi::completedDownloadFilesChanged);
    QSignalSpy failed(m_api.get(), &QueltoWebApi::downloadFailed);
    QSignalSpy aborted(m_api.get(), &QueltoWebApi::downloadAborted);
    const int syncsBefore = GvTest::syncsStarted();
    GvTest::setSyncDelayMs(3000);
    const uint id = m_api->downloadProject(ProjectId, Bucket, target, 4);
    QVERIFY(GvTest::waitUntil([&] { return GvTest::syncsStarted() > syncsBefore; }, 30000));

    QElapsedTimer clock;
    clock.start();
    if (abort)
        m_api->abortDownload(id);
    else
        m_api->pauseDownload(id);
    // The worker takes its calls in order: the answer to a pause of an id never handed out comes
    // only once the call before it has returned.
    const uint never = id + 1000;
    m_api->pauseDownload(never);
    QVERIFY(GvTest::waitUntil([&] { return !failed.isEmpty(); }, 20000));
    const qint64 answered = clock.elapsed();
    GvTest::setSyncDelayMs(0);
    QCOMPARE(failed.first().first().toUInt(), never);
    QVERIFY2(answered < 1000, qPrintable(QString::number(answered)));

    if (abort) {
        QCOMPARE(aborted.count(), 1);
        // What the syncs under way put in place goes once they are through, and the folder with it.
        QVERIFY(GvTest::waitUntil([&] { return !QFileInfo::exists(target); }, 20000));
        QVERIFY(!watch.finishedWith(id));
        return;
    }
    // While paused, the files being synced take their names on their own; nothing half written stays.
    const auto partials = [&] {
        QStringList found;
        for (const QString &file : filesBelow(target)) {
            if (file.endsWith(QLatin1String(".download")))
                found << file;
        }
        return found;
    };
    QVERIFY(GvTest::waitUntil([&] { return partials().isEmpty(); }, 20000));
    QVERIFY(!filesBelow(target).isEmpty());
    TransferWatch resumed(m_api.get(), false);
    m_api->resumeDownload(id);
    QVERIFY(resumed.wait(id));
    QCOMPARE(int(resumed.firstError()), int(ErrorNone));
    QCOMPARE(completed.last().at(1).toInt(), files);
    QCOMPARE(filesBelow(target).size(), files);
    for (int i = 1; i <= files; ++i)
        QCOMPARE(readFile(target + QStringLiteral("/Picture/Sec/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))),
                 content(i, 5000 + i));
}

// Changes the bytes of a file and gives it back the modification time it had.
static bool rewriteKeepingTime(const QString &path, const QByteArray &bytes)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    QFile file(path);
    return GvTest::writeFile(path, bytes) && file.open(QIODevice::ReadWrite)
           && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// The record as an earlier version wrote it: the same entries without their times.
static bool dropRecordedTimes(const QString &recordPath)
{
    QJsonObject root = QJsonDocument::fromJson(readFile(recordPath)).object();
    QJsonObject buckets = root.value(QStringLiteral("buckets")).toObject();
    int dropped = 0;
    for (auto bucket = buckets.begin(); bucket != buckets.end(); ++bucket) {
        QJsonObject keys = bucket.value().toObject();
        for (auto key = keys.begin(); key != keys.end(); ++key) {
            QJsonObject fields = key.value().toObject();
            if (fields.contains(QStringLiteral("mtime"))) {
                fields.remove(QStringLiteral("mtime"));
                ++dropped;
            }
            key.value() = fields;
        }
        bucket.value() = keys;
    }
    root.insert(QStringLiteral("buckets"), buckets);
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return dropped > 0 && !text.contains("mtime") && GvTest::writeFile(recordPath, text);
}

// A file of the recorded size and time is taken as sent without being read; one whose time differs,
// or that a record of an earlier version (without times) names, is read and sent when its bytes
// changed, and its time is noted for the next upload.
void TstWebTransfers::uploadReadsOnlyWhatItsTimeDoesNotTell()
{
    const QString recordPath = m_project + QLatin1Char('/') + UploadRecord::FileName;
    TransferWatch first(m_api.get(), true);
    QVERIFY(first.wait(upload(m_project)));
    QCOMPARE(int(first.firstError()), int(ErrorNone));
    const auto everyEntryHasItsTime = [&] {
        const UploadRecord::Buckets record = UploadRecord::parse(readFile(recordPath));
        const auto entries = record.value(Bucket);
        if (entries.size() != Photos + Videos + 2)
            return false;
        for (const UploadRecord::Entry &entry : entries) {
            if (entry.modifiedMs < 0)
                return false;
        }
        return true;
    };
    QVERIFY(everyEntryHasItsTime());

    const auto photo = [&](int number) -> QString {
        return m_project + QStringLiteral("/Photos/IMG_%1.jpg").arg(number, 4, 10, QLatin1Char('0'));
    };
    const auto sendAgain = [&](const QStringList &expectedKeys) {
        m_sim.clearRequests();
        TransferWatch again(m_api.get(), true);
        QVERIFY(again.wait(upload(m_project)));
        QCOMPARE(int(again.firstError()), int(ErrorNone));
        QCOMPARE(sentKeys(m_sim), expectedKeys);
    };
    // Same size and time: taken as sent, unread. Same size at another time: read, and sent.
    QVERIFY(rewriteKeepingTime(photo(5), content(-5, int(QFileInfo(photo(5)).size()))));
    QVERIFY(GvTest::writeFile(photo(6), content(-6, int(QFileInfo(photo(6)).size()))));
    {
        QFile file(photo(6));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QFileInfo(photo(6)).lastModified().addSecs(-60), QFileDevice::FileModificationTime));
    }
    sendAgain({QStringLiteral("Picture/Sec/IMG_0006.jpg"), QStringLiteral("project.xml")});
    QVERIFY(everyEntryHasItsTime());

    // A record without times: every file of the bucket's size is read once; the changed ones go.
    QVERIFY(dropRecordedTimes(recordPath));
    QVERIFY(rewriteKeepingTime(photo(7), content(-7, int(QFileInfo(photo(7)).size()))));
    sendAgain({QStringLiteral("Picture/Nod/IMG_0007.jpg"), QStringLiteral("Picture/Sec/IMG_0005.jpg"),
               QStringLiteral("project.xml")});
    QVERIFY(everyEntryHasItsTime());
    sendAgain({QStringLiteral("project.xml")});
}

void TstWebTransfers::uploadAnswersWhileItReadsAFile_data()
{
    QTest::addColumn<bool>("abort");
    QTest::newRow("pause") << false;
    QTest::newRow("abort") << true;
}

// A file the record knows only by its size is read for its digest on a thread of its own: however
// long that takes (here 16 GB), a pause is answered at once, and an abort reaches the web host at once.
void TstWebTransfers::uploadAnswersWhileItReadsAFile()
{
    QFETCH(bool, abort);
    const qint64 size = qint64(16) << 30;
    const QString folder = m_dir->filePath(QStringLiteral("huge"));
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("/project.xml"), "<project/>\n"));
    {
        // Sparse on both sides: it costs no disk.
        QFile video(folder + QStringLiteral("/Videos/huge.mp4"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Videos")));
        QVERIFY(video.open(QIODevice::WriteOnly));
        QVERIFY(video.resize(size));
    }
    QVERIFY(m_sim.putObjectOfZeros(Bucket, QStringLiteral("Video/Sec/huge.mp4"), size));
    // As an earlier version records it: a size and a digest, no time.
    QVERIFY(GvTest::writeFile(folder + QLatin1Char('/') + UploadRecord::FileName,
                              QStringLiteral("{\"format\":1,\"buckets\":{\"%1\":{\"Video/Sec/huge.mp4\":{\"size\":%2,"
                                             "\"sha1\":\"%3\"}}}}")
                                  .arg(Bucket)
                                  .arg(size)
                                  .arg(QString(40, QLatin1Char('a')))
                                  .toUtf8()));
    QSignalSpy failed(m_api.get(), &QueltoWebApi::uploadFailed);
    const uint id = upload(folder);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.requestsFor(QStringLiteral("listFiles")).isEmpty(), 30000);
    // The document, which always goes, is sent while the video is read.
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.requestsFor(QStringLiteral("putFile")).isEmpty(), 10000);
    QElapsedTimer clock;
    clock.start();
    if (abort) {
        m_api->abortUpload(id);
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim.requestsFor(QStringLiteral("uploadCancel")).isEmpty(), 20000);
    } else {
        m_api->pauseUpload(id);
    }
    const qint64 answered = clock.elapsed();
    // The worker takes its calls in order: this one is answered once the call before it has returned
    // (after an abort, once the web host has answered the cancel).
    const uint never = id + 1000;
    m_api->pauseUpload(never);
    QVERIFY(GvTest::waitUntil([&] { return !failed.isEmpty(); }, 20000));
    QCOMPARE(failed.first().first().toUInt(), never);
    const qint64 probed = clock.elapsed();
    QVERIFY2(answered < 1000 && probed < 1000, qPrintable(QStringLiteral("%1 %2").arg(answered).arg(probed)));
    QVERIFY(m_sim.requestsFor(QStringLiteral("uploadFinished")).isEmpty());
    // Gone with its reading: the facade's end does not wait for the rest of the file.
    clock.restart();
    m_api.reset();
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_MAIN(TstWebTransfers)
#include "tst_webtransfers.moc"
