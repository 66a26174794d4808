// The camera's card: its list, thumbnails, deletion and the start of downloads, by hand and
// against the camera simulator, hostile file names included.
#include "families/rillcam/vexacommandrunner.h"
#include "families/rillcam/vexatables.h"
#include "families/rillcam/xwremotemediastoragelogic.h"
#include "remotemedia/abstractmediadownload.h"
#include "testsupport.h"
#include "vexatestsupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

using namespace Ryn;
using namespace Ryn::Communication;
using namespace Ryn::Multimedia;
using namespace VexaTest;

namespace {

// Upper limit in milliseconds for the waits in the simulator tests. Those waits end as soon as
// their condition holds, so a generous value costs time only when a test fails.
constexpr int WaitMs = 20000;

// A download that transfers nothing and ignores pause, resume and cancel. It stays at ResultNone
// until a test calls end(), so a test decides how long the storage has an active download.
class FakeDownload : public CAbstractMediaDownload
{
public:
    int result() const override { return m_result; }
    qint64 totalSize() const override { return 0; }
    int totalProgress() const override { return 0; }
    qint64 currentFileSize() const override { return 0; }
    int currentFileProgress() const override { return 0; }
    QString currentFileUrl() const override { return {}; }
    QVector<QString> downloadedFiles() const override { return {}; }
    void pause() override {}
    void resume() override {}
    void cancel() override {}

    // The result is set before the signal goes out, so a slot that runs directly on finished()
    // already reads ResultSuccess.
    void end()
    {
        m_result = ResultSuccess;
        emit finished();
    }

    // Set by the start function that DownloadFactory hands out, not by the download itself. A true
    // value therefore proves that the logic called that function.
    bool started = false;

private:
    int m_result = ResultNone;
};

// Makes fake downloads and remembers what it was asked for.
struct DownloadFactory
{
    // One entry for each call of the factory, holding its targets. An empty list shows that the
    // logic refused a request before asking for a download at all.
    QVector<QVector<QString>> requests;
    // Shared with the logic, so a test can still end the download and look at it after the storage
    // has let go of it. The next call replaces it.
    std::shared_ptr<FakeDownload> last;

    CXWRemoteMediaStorageLogic::DownloadFactory function()
    {
        // The lambda keeps a plain pointer to this object, so the factory must stay in place for
        // as long as the logic may call it.
        return [this](const QVector<CRemoteFileInfo> &, const QVector<QString> &targets) {
            requests << targets;
            last = std::make_shared<FakeDownload>();
            // The start function does not keep the fake alive. The pointer holds good because the
            // shared pointer returned beside it, and the one in last, own the object.
            FakeDownload *download = last.get();
            return CXWRemoteMediaStorageLogic::PreparedDownload{last, [download] { download->started = true; }};
        };
    }
};

// Builds the reply to the list command, with the full card path in the name element and the same
// format, size and time for each entry. Paths go in unescaped, so they must not contain characters
// such as & or <.
QByteArray listXml(const QStringList &paths)
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<DCIM>\n";
    for (const QString &path : paths)
        xml += "<file><name>" + path.toUtf8() + "</name><format>jpeg</format><size>10</size>"
               "<time>2021-03-02 14:05:09</time></file>\n";
    return xml + "</DCIM>\n";
}

// Builds the reply to the count command: a status line, OK, then the key with its value.
// countReply(3) ends in "Camera.Total.File.Number=3".
QByteArray countReply(int count)
{
    return "0\nOK\nCamera.Total.File.Number=" + QByteArray::number(count) + "\n";
}

// Keeps the order of the list, so comparing the result checks the order of the files as well as
// their names.
QStringList namesOf(const QVector<CRemoteFileInfo> &files)
{
    QStringList names;
    for (const CRemoteFileInfo &file : files)
        names << file.fileName();
    return names;
}

// The logic on top of a fake runner. A command ends only when the test finishes it, so these tests
// step through each state without waiting and can look at the time between request and reply.
struct Rig
{
    StorageProvider provider;
    FakeRunner runner;
    // Declared last because it is given the addresses of the two members above. They are then
    // built before it and destroyed after it.
    CXWRemoteMediaStorageLogic logic{&provider, &runner};

    CRemoteMediaDataStorage *storage() const { return provider.remoteMediaDataStorage(); }

    // Reads a list of the given paths through the count and the list command.
    void readList(const QStringList &paths)
    {
        logic.requestFileList();
        // Finishing the count makes the logic send the list command within this call, so the
        // finishLast below reaches that new command. With no paths the count is 0 and no list
        // command follows, hence the condition.
        runner.finishLast(CAbstractVexaCommand::Success, countReply(paths.size()));
        if (!paths.isEmpty())
            runner.finishLast(CAbstractVexaCommand::Success, listXml(paths));
    }
};

const QStringList ThreeFiles = {QStringLiteral("/SD/DCIM/100MEDIA/IMG_0001.JPG"), QStringLiteral("/SD/DCIM/100MEDIA/IMG_0002.JPG"),
                                QStringLiteral("/SD/DCIM/100MEDIA/IMG_0003.JPG")};

} // namespace

// The tests built on Rig finish commands by hand and check each step. Those named "OnTheCamera" or
// "cardOnTheCamera" use the real command runner against the simulator, so they have to wait for
// the event loop.
class TestXWRemoteMediaStorageLogic : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and each data row, also after a failed one. The peer map is
    // shared by the whole process, so entries left in it would reach the next test.
    void cleanup() { CPeerAddress::clearPeerMap(); }

    void emptyCardTakesOneCommand()
    {
        Rig rig;
        QSignalSpy filesChanged(rig.storage(), &CRemoteMediaDataStorage::remoteFilesChanged);
        rig.logic.requestFileList();
        QCOMPARE(rig.storage()->fileListState(), RemoteMediaTypes::FileListStateUpdating);
        // The change signal comes with the start of the read, before the camera has answered
        // anything.
        QCOMPARE(filesChanged.count(), 1);
        QCOMPARE(rig.runner.described(), QStringList{QStringLiteral("GetCameraInfo Camera.Total.File.Number")});
        rig.runner.finishLast(CAbstractVexaCommand::Success, countReply(0));
        // A count of 0 settles the list: the state becomes ready and the list command is not sent.
        QCOMPARE(rig.runner.count(), 1);
        QCOMPARE(rig.storage()->fileListState(), RemoteMediaTypes::FileListStateReady);
        QVERIFY(rig.storage()->remoteFiles().isEmpty());
    }

    void listIsReadOnlyWhenOutdated()
    {
        Rig rig;
        rig.readList(ThreeFiles);
        // The count from the first reply goes into the list command: countReply(3) leads to
        // count=3, read from entry 0.
        QCOMPARE(rig.runner.described().last(), QStringLiteral("GetFileInfo DCIM&format=all&gmode=all&count=3&from=0"));
        QCOMPARE(namesOf(rig.storage()->remoteFiles()),
                 (QStringList{QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0002.JPG"), QStringLiteral("IMG_0003.JPG")}));
        QCOMPARE(rig.storage()->fileListState(), RemoteMediaTypes::FileListStateReady);
        const int sent = rig.runner.count();
        QSignalSpy filesChanged(rig.storage(), &CRemoteMediaDataStorage::remoteFilesChanged);
        // A list that is ready and not outdated is left as it is: no command and no change signal.
        rig.logic.requestFileList();
        QCOMPARE(rig.runner.count(), sent);
        QCOMPARE(filesChanged.count(), 0);
        rig.logic.markFileListOutdated();
        rig.logic.requestFileList();
        QCOMPARE(rig.runner.count(), sent + 1);
        // No second read while one runs.
        rig.logic.requestFileList();
        QCOMPARE(rig.runner.count(), sent + 1);
    }

    void failedReadsAreTriedAgain_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("result");
        QTest::newRow("count, network") << QStringLiteral("GetCameraInfo") << int(CAbstractVexaCommand::NetworkError);
        QTest::newRow("count, login") << QStringLiteral("GetCameraInfo") << int(CAbstractVexaCommand::LoginRequired);
        QTest::newRow("count, aborted") << QStringLiteral("GetCameraInfo") << int(CAbstractVexaCommand::Aborted);
        QTest::newRow("count missing") << QStringLiteral("count missing") << int(CAbstractVexaCommand::Success);
        QTest::newRow("list, invalid") << QStringLiteral("GetFileInfo") << int(CAbstractVexaCommand::InternalError);
    }

    // Breaks the read at the step the row names, then expects the error state. From there a plain
    // request must start a new read, without the list being marked outdated first.
    void failedReadsAreTriedAgain()
    {
        QFETCH(QString, failing);
        QFETCH(int, result);
        Rig rig;
        rig.logic.requestFileList();
        if (failing == QLatin1String("GetCameraInfo")) {
            rig.runner.finishLast(CAbstractVexaCommand::Result(result));
        } else if (failing == QLatin1String("count missing")) {
            // The command succeeds but the key is absent. This has to count as an error, because
            // taking it for 0 would show a full card as empty.
            rig.runner.finishLast(CAbstractVexaCommand::Success, "0\nOK\n");
        } else {
            // The count must succeed with more than 0 files, otherwise the list command that is to
            // fail would not be sent. The list reply then breaks off inside an element.
            rig.runner.finishLast(CAbstractVexaCommand::Success, countReply(2));
            rig.runner.finishLast(CAbstractVexaCommand::Success, "<DCIM><file>");
        }
        QCOMPARE(rig.storage()->fileListState(), RemoteMediaTypes::FileListStateError);
        const int sent = rig.runner.count();
        rig.logic.requestFileList();
        QCOMPARE(rig.runner.count(), sent + 1);
        QCOMPARE(rig.storage()->fileListState(), RemoteMediaTypes::FileListStateUpdating);
    }

    void deletionsEditTheListLocally()
    {
        Rig rig;
        rig.readList(ThreeFiles);
        // A copy, so the URLs and names stay at hand after the storage has dropped the deleted
        // entries.
        const QVector<CRemoteFileInfo> files = rig.storage()->remoteFiles();
        const int sent = rig.runner.count();
        // An empty request is refused, and the card does not enter the updating state for it.
        QVERIFY(!rig.logic.deleteFiles({}));
        // Deliberately not in list order: the commands at sent, sent + 1 and sent + 2 belong to
        // IMG_0003, IMG_0001 and IMG_0002.
        QVERIFY(rig.logic.deleteFiles({files.at(2).fileUrl(), files.at(0).fileUrl(), files.at(1).fileUrl()}));
        QCOMPARE(rig.storage()->fileListState(), RemoteMediaTypes::FileListStateUpdating);
        // All queued at once; the runner runs them one after the other.
        QCOMPARE(rig.runner.count(), sent + 3);
        // The command carries the card path from the file's URL with each slash written as a
        // dollar sign.
        QCOMPARE(describe(rig.runner.at(sent)), QStringLiteral("DeleteFile $SD$DCIM$100MEDIA$IMG_0003.JPG"));
        // No list, download or second deletion while it runs.
        QVERIFY(!rig.logic.deleteFiles({files.at(0).fileUrl()}));
        rig.logic.markFileListOutdated();
        rig.logic.requestFileList();
        QCOMPARE(rig.runner.count(), sent + 3);

        // Created after the deletion has started, so it counts only the signals that the
        // completions cause.
        QSignalSpy filesChanged(rig.storage(), &CRemoteMediaDataStorage::remoteFilesChanged);
        // In command order: IMG_0003 is deleted, IMG_0001 fails and IMG_0002 is deleted. Only
        // IMG_0001 may remain, and the failure in the middle must not stop the rest.
        const CAbstractVexaCommand::Result results[] = {CAbstractVexaCommand::Success, CAbstractVexaCommand::InternalError,
                                                        CAbstractVexaCommand::Success};
        for (int i = 0; i < 3; ++i) {
            // Three commands are open at once, so each is taken by its index; finishLast would
            // reach only the newest.
            CAbstractVexaCommand *command = rig.runner.at(sent + i);
            command->setResult(results[i]);
            command->reportCompletion();
            // The list changes once, after the last completion, and not once per file: the counts
            // are 0, 0 and 1.
            QCOMPARE(filesChanged.count(), i == 2 ? 1 : 0);
        }
        QCOMPARE(namesOf(rig.storage()->remoteFiles()), QStringList{QStringLiteral("IMG_0001.JPG")});
        QCOMPARE(rig.storage()->fileListState(), RemoteMediaTypes::FileListStateReady);
    }

    void thumbnails()
    {
        Rig rig;
        QSignalSpy ready(&rig.logic, &CAbstractRemoteMediaStorageLogic::thumbnailReady);
        QSignalSpy failed(&rig.logic, &CAbstractRemoteMediaStorageLogic::thumbnailRequestFailed);
        const QString url = QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/IMG_0001.JPG");
        // Served in any state, even while the list is read.
        rig.logic.requestFileList();
        rig.logic.requestFileThumbnail(url);
        QCOMPARE(describe(rig.runner.last()), QStringLiteral("GetThumbnail"));
        // This ends the thumbnail command, which is the newest. The count command sent before it
        // stays open throughout the test.
        rig.runner.finishLast(CAbstractVexaCommand::NetworkError);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), url);
        rig.logic.requestFileThumbnail(url);
        rig.runner.finishLast(CAbstractVexaCommand::Success);
        QCOMPARE(ready.count(), 1);
        // The URL comes back as the first argument so that a receiver can match the answer to its
        // request. The image itself is checked in cardOnTheCamera.
        QCOMPARE(ready.first().first().toString(), url);
    }

    void downloads()
    {
        Rig rig;
        rig.readList(ThreeFiles);
        const QVector<CRemoteFileInfo> files = rig.storage()->remoteFiles();
        QTemporaryDir folder;
        const QString target = folder.path() + QStringLiteral("/IMG_0001.JPG");
        // Without a factory there is no download.
        QVERIFY(!rig.logic.downloadFiles({files.first()}, {target}));

        DownloadFactory factory;
        rig.logic.setDownloadFactory(factory.function());
        // Files and targets must be non-empty and equal in number. The three requests have 0 and
        // 0, 1 and 0, and 2 and 1, and none of them reaches the factory.
        QVERIFY(!rig.logic.downloadFiles({}, {}));
        QVERIFY(!rig.logic.downloadFiles({files.first()}, {}));
        QVERIFY(!rig.logic.downloadFiles(files.mid(0, 2), {target}));
        QVERIFY(factory.requests.isEmpty());

        QSignalSpy activeChanged(rig.storage(), &CRemoteMediaDataStorage::activeDownloadChanged);
        const auto download = rig.logic.downloadFiles({files.first()}, {target});
        QVERIFY(download);
        QCOMPARE(download.get(), factory.last.get());
        QVERIFY(factory.last->started);
        QCOMPARE(rig.storage()->activeDownload(), download);
        QCOMPARE(activeChanged.count(), 1);
        // One at a time, and no deletion meanwhile.
        QVERIFY(!rig.logic.downloadFiles({files.at(1)}, {folder.path() + QStringLiteral("/IMG_0002.JPG")}));
        QVERIFY(!rig.logic.deleteFiles({files.at(1).fileUrl()}));
        QCOMPARE(factory.requests.size(), 1);

        // The logic reacts to finished() within this call, so the storage can be checked at once.
        // The local pointer still holds the download, which keeps its result readable below.
        factory.last->end();
        QVERIFY(!rig.storage()->activeDownload());
        // One signal for setting the active download and one for clearing it.
        QCOMPARE(activeChanged.count(), 2);
        QCOMPARE(download->result(), int(CAbstractMediaDownload::ResultSuccess));
        // The same deletion was refused above; the end of the download is what makes it possible.
        QVERIFY(rig.logic.deleteFiles({files.at(1).fileUrl()}));
    }

    void downloadTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("in the folder") << QStringLiteral("/tmp/survey/Photos/IMG_0001.JPG") << true;
        // These characters have a meaning in a URL but not in a local path, so they are allowed in
        // a target.
        QTest::newRow("odd but one name") << QStringLiteral("/tmp/survey/Photos/GV #1&x=2?.JPG") << true;
        QTest::newRow("parent name") << QStringLiteral("/tmp/survey/Photos/..") << false;
        QTest::newRow("parent in between") << QStringLiteral("/tmp/survey/Photos/../../x.JPG") << false;
        QTest::newRow("self") << QStringLiteral("/tmp/survey/Photos/.") << false;
        QTest::newRow("folder only") << QStringLiteral("/tmp/survey/Photos/") << false;
        QTest::newRow("relative") << QStringLiteral("Photos/IMG_0001.JPG") << false;
        // Backslashes are refused even where the system treats them as ordinary characters of a
        // file name.
        QTest::newRow("backslashes") << QStringLiteral("/tmp/survey/Photos/..\\..\\x.MP4") << false;
        QTest::newRow("hidden") << QStringLiteral("/tmp/survey/Photos/.x.JPG") << false;
        QTest::newRow("control character") << QStringLiteral("/tmp/survey/Photos/a\nb.JPG") << false;
        QTest::newRow("double slash") << QStringLiteral("/tmp/survey//Photos/IMG_0001.JPG") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void downloadTargets()
    {
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        // Checks the rule by itself first and then through downloadFiles, which must apply it
        // before it calls the factory. The folders need not exist, since the fake writes nothing.
        QCOMPARE(CXWRemoteMediaStorageLogic::isSafeDownloadTarget(target), accepted);
        Rig rig;
        rig.readList(ThreeFiles);
        DownloadFactory factory;
        rig.logic.setDownloadFactory(factory.function());
        QCOMPARE(bool(rig.logic.downloadFiles({rig.storage()->remoteFiles().first()}, {target})), accepted);
        QCOMPARE(factory.requests.size(), accepted ? 1 : 0);
    }

    // The card as the simulator keeps it: list, thumbnails, deletion, a failing deletion.
    void cardOnTheCamera()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        StorageProvider provider;
        CVexaCommandRunner runner;
        CXWRemoteMediaStorageLogic logic(&provider, &runner);
        CRemoteMediaDataStorage *storage = provider.remoteMediaDataStorage();

        logic.requestFileList();
        QTRY_COMPARE_WITH_TIMEOUT(storage->fileListState(), RemoteMediaTypes::FileListStateReady, WaitMs);
        QStringList cameraNames;
        for (const CameraSimulator::FileInfo &file : camera->files())
            cameraNames << file.name;
        QCOMPARE(namesOf(storage->remoteFiles()), cameraNames);
        QCOMPARE(storage->remoteFiles().size(), 3);
        const QVector<CRemoteFileInfo> files = storage->remoteFiles();
        QCOMPARE(files.first().fileType(), RemoteMediaTypes::FileTypePhoto);
        QCOMPARE(files.last().fileType(), RemoteMediaTypes::FileTypeVideo);
        QCOMPARE(files.first().fileSize(), qint64(camera->files().first().size));

        QSignalSpy ready(&logic, &CAbstractRemoteMediaStorageLogic::thumbnailReady);
        logic.requestFileThumbnail(files.last().fileUrl());
        QVERIFY(ready.wait(WaitMs));
        QCOMPARE(ready.first().at(1).value<QImage>().size(), QSize(160, 120));

        // Makes the deletion of the second file fail, while the first one in the same request
        // succeeds.
        camera->setFault(CameraSimulator::FaultFailDelete, faultSwitch(1, files.at(1).fileName()));
        QVERIFY(logic.deleteFiles({files.at(0).fileUrl(), files.at(1).fileUrl()}));
        // deleteFiles sets the updating state before it returns, so this wait cannot be met by the
        // ready state left from the first read.
        QTRY_COMPARE_WITH_TIMEOUT(storage->fileListState(), RemoteMediaTypes::FileListStateReady, WaitMs);
        // The first file is gone, the second stays because its deletion failed, and the third was
        // not asked for. The camera itself must agree, with 3 - 1 = 2 files.
        QCOMPARE(namesOf(storage->remoteFiles()), (QStringList{files.at(1).fileName(), files.at(2).fileName()}));
        QCOMPARE(camera->files().size(), 2);
        QCOMPARE(camera->files().first().name, files.at(1).fileName());
    }

    void listFaultsOnTheCamera_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("match");
        QTest::addColumn<int>("state");
        QTest::newRow("invalid XML") << int(CameraSimulator::FaultInvalidXml) << QString()
                                     << int(RemoteMediaTypes::FileListStateError);
        QTest::newRow("CRLF") << int(CameraSimulator::FaultCrlf) << QString() << int(RemoteMediaTypes::FileListStateReady);
        // The list answered with the camera's login demand: logged in and asked again.
        QTest::newRow("login demand for the list") << int(CameraSimulator::FaultReply712) << QStringLiteral("action=dir")
                                                   << int(RemoteMediaTypes::FileListStateReady);
        QTest::newRow("silent camera") << int(CameraSimulator::FaultHang) << QStringLiteral("action=dir")
                                       << int(RemoteMediaTypes::FileListStateError);
    }

    void listFaultsOnTheCamera()
    {
        QFETCH(int, fault);
        QFETCH(QString, match);
        QFETCH(int, state);
        auto camera = startCamera();
        QVERIFY(camera);
        camera->setFault(CameraSimulator::Fault(fault), faultSwitch(1, match));
        StorageProvider provider;
        CVexaCommandRunner runner;
        // Lets the row with the silent camera run into its timeout after half a second, far below
        // WaitMs.
        runner.setRequestTimeout(500);
        CXWRemoteMediaStorageLogic logic(&provider, &runner);
        CRemoteMediaDataStorage *storage = provider.remoteMediaDataStorage();
        logic.requestFileList();
        // Waits for the end of the read, not for the expected state, so a wrong outcome shows up
        // at once in the comparison below and not as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(storage->fileListState() != RemoteMediaTypes::FileListStateUpdating, WaitMs);
        QCOMPARE(int(storage->fileListState()), state);
        if (state == RemoteMediaTypes::FileListStateError) {
            // The next request reads the camera again and gets the list.
            logic.requestFileList();
            QTRY_VERIFY_WITH_TIMEOUT(storage->fileListState() != RemoteMediaTypes::FileListStateUpdating, WaitMs);
            QCOMPARE(storage->fileListState(), RemoteMediaTypes::FileListStateReady);
        }
        QCOMPARE(storage->remoteFiles().size(), camera->files().size());
    }

    // Names from the camera stay as given in the list, but nothing derived from them leaves
    // the camera or the download folder.
    void hostileNamesOnTheCamera()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        camera->setFault(CameraSimulator::FaultHostileNames, true);
        StorageProvider provider;
        CVexaCommandRunner runner;
        CXWRemoteMediaStorageLogic logic(&provider, &runner);
        CRemoteMediaDataStorage *storage = provider.remoteMediaDataStorage();
        logic.requestFileList();
        QTRY_COMPARE_WITH_TIMEOUT(storage->fileListState(), RemoteMediaTypes::FileListStateReady, WaitMs);

        // Every entry but the one whose path does not begin at the card's root.
        const QVector<CameraSimulator::FileInfo> cameraFiles = camera->files();
        QVector<CRemoteFileInfo> hostile;
        for (const CRemoteFileInfo &file : storage->remoteFiles()) {
            // Strict mode does not repair bad characters, so a name that was put into the URL
            // without proper encoding can make it invalid here.
            const QUrl url(file.fileUrl(), QUrl::StrictMode);
            QVERIFY2(url.isValid(), qPrintable(file.fileUrl()));
            // A name must not change where the URL points. The host stays the camera, -1 means no
            // port is given, and an unencoded ? or # would show up as a query or fragment and cut
            // the path short.
            QCOMPARE(url.host(), QStringLiteral("192.72.1.1"));
            QCOMPARE(url.port(), -1);
            QVERIFY(!url.hasQuery() && !url.hasFragment());
            const auto same = std::find_if(cameraFiles.begin(), cameraFiles.end(), [&](const CameraSimulator::FileInfo &f) {
                // Decoding the URL's path must give back exactly the path the camera holds, which
                // shows that the encoding loses nothing.
                return f.path == url.path(QUrl::FullyDecoded);
            });
            QVERIFY2(same != cameraFiles.end(), qPrintable(file.fileUrl()));
            QCOMPARE(file.fileName(), same->name);
            if (same->hostile)
                hostile << file;
        }
        int hostileOnCamera = 0;
        for (const CameraSimulator::FileInfo &file : cameraFiles)
            hostileOnCamera += file.hostile ? 1 : 0;
        // The one left out is the entry whose path does not begin at the card's root.
        QCOMPARE(hostile.size(), hostileOnCamera - 1);

        // Each one's thumbnail comes from its own path on the camera; a path with "." or ".."
        // segments, which the request would fold into another path, is not asked for.
        QVector<CRemoteFileInfo> addressable;
        QStringList unaddressable;
        for (const CRemoteFileInfo &file : hostile) {
            if (isAddressableVexaFileUrl(file.fileUrl()))
                addressable << file;
            else
                unaddressable << file.fileUrl();
        }
        QCOMPARE(unaddressable,
                 (QStringList{QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/../../../../../../tmp/GV_PARENT.JPG"),
                              QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/.."),
                              QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/.")}));
        QSignalSpy ready(&logic, &CAbstractRemoteMediaStorageLogic::thumbnailReady);
        QSignalSpy failed(&logic, &CAbstractRemoteMediaStorageLogic::thumbnailRequestFailed);
        // The log already holds the requests for the list, so the thumbnail requests are counted
        // from here.
        const int before = camera->requestLog().size();
        for (const CRemoteFileInfo &file : hostile)
            logic.requestFileThumbnail(file.fileUrl());
        // Each request must end in one of the two signals, so their sum tells when all are
        // answered, whichever way each went.
        QTRY_COMPARE_WITH_TIMEOUT(ready.count() + failed.count(), hostile.size(), WaitMs);
        QStringList failedUrls;
        for (const QList<QVariant> &arguments : failed)
            failedUrls << arguments.first().toString();
        QCOMPARE(failedUrls, unaddressable);
        // Only the addressable files cause a request; the others fail without the camera being
        // asked.
        QCOMPARE(camera->requestLog().size() - before, addressable.size());
        for (int i = before; i < camera->requestLog().size(); ++i) {
            const CameraSimulator::RequestRecord record = camera->requestLog().at(i);
            QCOMPARE(record.httpStatus, 200);
            // Requests arrive in the order they were made, so entry i of the log belongs to
            // addressable file i - before.
            QCOMPARE(record.path, QStringLiteral("/thumb") + QUrl(addressable.at(i - before).fileUrl()).path());
        }

        // Local names stay inside the download folder; the raw names are refused as targets.
        QTemporaryDir folder;
        DownloadFactory factory;
        logic.setDownloadFactory(factory.function());
        QVector<QString> safeTargets;
        for (const CRemoteFileInfo &file : hostile) {
            const QString target = folder.path() + QLatin1Char('/') + vexaLocalFileName(file.fileName());
            // Cleaning the path resolves any ".." in it. For a name of ".." the result would be
            // the parent of the folder, and the comparison would fail.
            QCOMPARE(QFileInfo(QDir::cleanPath(target)).absolutePath(), folder.path());
            safeTargets << target;
            const QString raw = folder.path() + QLatin1Char('/') + file.fileName();
            // A name that needs no change is a valid target, and trying it would start a download.
            // Only names that vexaLocalFileName alters are tried in raw form.
            if (raw != target)
                QVERIFY2(!logic.downloadFiles({file}, {raw}), qPrintable(raw));
        }
        QVERIFY(factory.requests.isEmpty());
        // Not with a file that cannot be fetched as listed, and with all the others.
        QVERIFY(!logic.downloadFiles(hostile, safeTargets));
        QVector<QString> addressableTargets;
        for (const CRemoteFileInfo &file : addressable)
            addressableTargets << folder.path() + QLatin1Char('/') + vexaLocalFileName(file.fileName());
        const auto download = logic.downloadFiles(addressable, addressableTargets);
        QVERIFY(download);
        QCOMPARE(factory.requests.first(), addressableTargets);
        // Ends the active download, since the deletion below would be refused while it runs.
        factory.last->end();

        // Deleting one with URL delimiters in its name deletes exactly that file.
        const auto signs = std::find_if(hostile.begin(), hostile.end(), [](const CRemoteFileInfo &file) {
            return file.fileName() == QLatin1String("GV #1&x=2?.JPG");
        });
        QVERIFY(signs != hostile.end());
        const int filesBefore = camera->files().size();
        QVERIFY(logic.deleteFiles({signs->fileUrl()}));
        QTRY_COMPARE_WITH_TIMEOUT(storage->fileListState(), RemoteMediaTypes::FileListStateReady, WaitMs);
        QCOMPARE(camera->files().size(), filesBefore - 1);
        for (const CameraSimulator::FileInfo &file : camera->files())
            QVERIFY(file.name != signs->fileName());
        // The list holds the listed hostile files and 3 ordinary ones, less the one just deleted.
        QCOMPARE(storage->remoteFiles().size(), hostile.size() + 3 - 1);
    }
};

// The tests need an event loop for the simulator and the runner but no windows, so they also run
// without a display.
QTEST_GUILESS_MAIN(TestXWRemoteMediaStorageLogic)
#include "tst_xwremotemediastoragelogic.moc"
