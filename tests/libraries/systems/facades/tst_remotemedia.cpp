#include "librarytestcase.h"
#include "remotemedia/abstractmediadownload.h"
#include "remotemedia/abstractremotemediacapturelogic.h"
#include "remotemedia/abstractremotemediastoragelogic.h"
#include "remotemedia/remotefileinfo.h"
#include "remotemedia/remotemediacapture.h"
#include "remotemedia/remotemediadatastorage.h"
#include "remotemedia/remotemediastorage.h"

#include <functional>

using namespace Ryn;
using namespace Ryn::Multimedia;

namespace {

class FakeDownload : public CAbstractMediaDownload
{
public:
    int result() const override { return ResultNone; }
    qint64 totalSize() const override { return 0; }
    int totalProgress() const override { return 0; }
    qint64 currentFileSize() const override { return 0; }
    int currentFileProgress() const override { return 0; }
    QString currentFileUrl() const override { return {}; }
    QVector<QString> downloadedFiles() const override { return {}; }
    void pause() override {}
    void resume() override {}
    void cancel() override {}
};

class FakeCaptureLogic : public CAbstractRemoteMediaCaptureLogic
{
public:
    bool configChangeInProgress() override { return inProgress; }
    void setVideoCaptureConfig(MultimediaTypes::VideoConfig config) override
    {
        calls << QStringLiteral("config %1").arg(config);
    }
    void startVideoRecording() override { calls << QStringLiteral("start"); }
    void stopVideoRecording() override { calls << QStringLiteral("stop"); }
    void capturePhoto() override { calls << QStringLiteral("photo"); }

    bool inProgress = true;
    QStringList calls;
};

class FakeStorageLogic : public CAbstractRemoteMediaStorageLogic
{
public:
    void requestFileList() override { calls << QStringLiteral("list"); }
    void requestFileThumbnail(const QString &fileUrl) override { emit thumbnailReady(fileUrl, QImage(4, 4, QImage::Format_RGB32)); }
    std::shared_ptr<CAbstractMediaDownload> downloadFiles(const QVector<CRemoteFileInfo> &files,
                                                          const QVector<QString> &targets) override
    {
        calls << QStringLiteral("download %1 to %2").arg(files.size()).arg(targets.size());
        return download;
    }
    bool deleteFiles(const QStringList &fileUrls) override
    {
        calls << QStringLiteral("delete ") + fileUrls.join(QLatin1Char(','));
        return true;
    }

    std::shared_ptr<CAbstractMediaDownload> download = std::make_shared<FakeDownload>();
    QStringList calls;
};

CRemoteMediaDataStorage *dataStorage()
{
    return CRynSystemsLibraryPrivate::instance()->remoteMediaDataStorage();
}

using Change = std::function<void(CRemoteMediaDataStorage *)>;

CRemoteFileInfo photo(const QString &name)
{
    return CRemoteFileInfo(name, QStringLiteral("http://192.72.1.1/DCIM/") + name,
                           QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC), 2048, RemoteMediaTypes::FileTypePhoto);
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestRemoteMedia : public LibraryTestCase
{
    Q_OBJECT

private slots:
    void init() { startLibrary(); }
    void cleanup() { stopLibrary(); }

    void fileInfoValues();
    void setterSignalsOnlyChanges_data();
    void setterSignalsOnlyChanges();
    void fileListSignalsEveryTime();
    void activeDownloadComparesTheObject();
    void resetOrderAndSignals();
    void resetOfInitialStorageSignalsFileListOnly();
    void defaultsAnswerWithoutSession();
    void storageFacadePassesOnQueued_data();
    void storageFacadePassesOnQueued();
    void captureFacadePassesOnQueued();
    void sessionLogicsTakeRequests();
    void switchingLogicsDoesNotDuplicateSignals();
};

void TestRemoteMedia::fileInfoValues()
{
    const CRemoteFileInfo empty;
    QCOMPARE(empty.fileType(), RemoteMediaTypes::FileTypeUnknown);
    QCOMPARE(empty.fileSize(), qint64(0));
    QVERIFY(empty.fileName().isEmpty());
    QVERIFY(empty.fileUrl().isEmpty());
    QVERIFY(empty.creationTime().isNull());

    const QDateTime created(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const CRemoteFileInfo video(QStringLiteral("a.mp4"), QStringLiteral("http://192.72.1.1/V/a.mp4"), created,
                                5000000000LL, RemoteMediaTypes::FileTypeVideo);
    QCOMPARE(video.fileName(), QStringLiteral("a.mp4"));
    QCOMPARE(video.fileUrl(), QStringLiteral("http://192.72.1.1/V/a.mp4"));
    QCOMPARE(video.creationTime(), created);
    QCOMPARE(video.fileSize(), 5000000000LL);
    QCOMPARE(video.fileType(), RemoteMediaTypes::FileTypeVideo);

    // The camera's date and time stay as given, whatever zone they came in; even one the
    // tablet's zone skips. A copy carries them as a clock not yet put forward would read them.
    const GvTest::TimeZone zone("Europe/Berlin");
    const CRemoteFileInfo skipped(QStringLiteral("b.jpg"), QStringLiteral("http://192.72.1.1/V/b.jpg"),
                                  QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::LocalTime), 1,
                                  RemoteMediaTypes::FileTypePhoto);
    QCOMPARE(skipped.creationTime(), QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC));
    QCOMPARE(skipped.localCreationTime(), QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC));
    QCOMPARE(skipped.localCreationTime().time(), QTime(3, 30));
    QCOMPARE(video.localCreationTime(), QDateTime(QDate(2026, 1, 2), QTime(2, 4, 5), Qt::UTC));
    QVERIFY(CRemoteFileInfo().localCreationTime().isNull());
}

void TestRemoteMedia::setterSignalsOnlyChanges_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("signal");
    QTest::newRow("available size") << Change([](auto *s) { s->setAvailableSize(5LL << 32); })
                                    << "availableSizeChanged";
    QTest::newRow("available time") << Change([](auto *s) { s->setAvailableVideoRecordingTime(60000); })
                                    << "availableVideoRecordingTimeChanged";
    QTest::newRow("recording time") << Change([](auto *s) { s->setVideoRecordingTime(1000); })
                                    << "videoRecordingTimeChanged";
    QTest::newRow("storage state") << Change([](auto *s) { s->setMediaStorageState(RemoteMediaTypes::MediaStorageFull); })
                                   << "mediaStorageStateChanged";
    QTest::newRow("file list state")
        << Change([](auto *s) { s->setFileListState(RemoteMediaTypes::FileListStateUpdating); })
        << "fileListStateChanged";
    QTest::newRow("capture state") << Change([](auto *s) { s->setCaptureState(RemoteMediaTypes::CaptureStarting); })
                                   << "captureStateChanged";
    QTest::newRow("capture mode") << Change([](auto *s) { s->setCaptureMode(RemoteMediaTypes::CaptureModePhoto); })
                                  << "captureModeChanged";
    QTest::newRow("video config")
        << Change([](auto *s) { s->setVideoCaptureConfig(MultimediaTypes::VideoConfig1080P30FPS); })
        << "videoCaptureConfigChanged";
    QTest::newRow("photo resolution")
        << Change([](auto *s) { s->setPhotoCaptureResolution(MultimediaTypes::PhotoResolution8MP); })
        << "photoCaptureResolutionChanged";
}

void TestRemoteMedia::setterSignalsOnlyChanges()
{
    QFETCH(Change, change);
    QFETCH(QString, signal);

    CRemoteMediaDataStorage storage;
    AllSignalsSpy spy(&storage);
    change(&storage);
    change(&storage);
    QCOMPARE(spy.fired(), QStringList{signal});
    QCOMPARE(spy.total(), 1);
}

void TestRemoteMedia::fileListSignalsEveryTime()
{
    CRemoteMediaDataStorage storage;
    QSignalSpy files(&storage, &CRemoteMediaDataStorage::remoteFilesChanged);
    const QVector<CRemoteFileInfo> list = {photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))};
    storage.setRemoteFiles(list);
    storage.setRemoteFiles(list);
    QCOMPARE(files.count(), 2);
    QCOMPARE(storage.remoteFiles(), list);
}

void TestRemoteMedia::activeDownloadComparesTheObject()
{
    CRemoteMediaDataStorage storage;
    QSignalSpy changed(&storage, &CRemoteMediaDataStorage::activeDownloadChanged);
    auto *raw = new FakeDownload;
    std::shared_ptr<CAbstractMediaDownload> download(raw);
    // The same object with another owner block counts as unchanged.
    std::shared_ptr<CAbstractMediaDownload> alias(download, raw);

    storage.setActiveDownload(download);
    storage.setActiveDownload(alias);
    QCOMPARE(changed.count(), 1);
    storage.setActiveDownload(std::make_shared<FakeDownload>());
    QCOMPARE(changed.count(), 2);
    storage.setActiveDownload({});
    QCOMPARE(changed.count(), 3);
    QVERIFY(!storage.activeDownload());
}

void TestRemoteMedia::resetOrderAndSignals()
{
    CRemoteMediaDataStorage storage;
    storage.setActiveDownload(std::make_shared<FakeDownload>());
    storage.setRemoteFiles({photo(QStringLiteral("a.jpg"))});
    storage.setFileListState(RemoteMediaTypes::FileListStateError);
    storage.setMediaStorageState(RemoteMediaTypes::MediaStorageReady);
    storage.setCaptureState(RemoteMediaTypes::CaptureRunning);
    storage.setCaptureMode(RemoteMediaTypes::CaptureModeVideo);
    storage.setVideoCaptureConfig(MultimediaTypes::VideoConfig720P30FPS);
    storage.setPhotoCaptureResolution(MultimediaTypes::PhotoResolution3MP);
    storage.setVideoRecordingTime(5000);
    storage.setAvailableVideoRecordingTime(600000);
    storage.setAvailableSize(1048576);

    QStringList order;
    // Plain lambdas record the order of the signals.
    connect(&storage, &CRemoteMediaDataStorage::activeDownloadChanged, this, [&] { order << "activeDownload"; });
    connect(&storage, &CRemoteMediaDataStorage::remoteFilesChanged, this, [&] { order << "remoteFiles"; });
    connect(&storage, &CRemoteMediaDataStorage::fileListStateChanged, this, [&] { order << "fileListState"; });
    connect(&storage, &CRemoteMediaDataStorage::mediaStorageStateChanged, this, [&] { order << "mediaStorageState"; });
    connect(&storage, &CRemoteMediaDataStorage::captureStateChanged, this, [&] { order << "captureState"; });
    connect(&storage, &CRemoteMediaDataStorage::captureModeChanged, this, [&] { order << "captureMode"; });
    connect(&storage, &CRemoteMediaDataStorage::videoCaptureConfigChanged, this, [&] { order << "videoCaptureConfig"; });
    connect(&storage, &CRemoteMediaDataStorage::photoCaptureResolutionChanged, this,
            [&] { order << "photoCaptureResolution"; });
    connect(&storage, &CRemoteMediaDataStorage::videoRecordingTimeChanged, this, [&] { order << "videoRecordingTime"; });
    connect(&storage, &CRemoteMediaDataStorage::availableVideoRecordingTimeChanged, this,
            [&] { order << "availableVideoRecordingTime"; });
    connect(&storage, &CRemoteMediaDataStorage::availableSizeChanged, this, [&] { order << "availableSize"; });

    storage.reset();

    QCOMPARE(order, (QStringList{"activeDownload", "remoteFiles", "fileListState", "mediaStorageState", "captureState",
                                 "captureMode", "videoCaptureConfig", "photoCaptureResolution", "videoRecordingTime",
                                 "availableVideoRecordingTime", "availableSize"}));
    QVERIFY(!storage.activeDownload());
    QVERIFY(storage.remoteFiles().isEmpty());
    QCOMPARE(storage.fileListState(), RemoteMediaTypes::FileListStateReady);
    QCOMPARE(storage.mediaStorageState(), RemoteMediaTypes::MediaStorageNotAvailable);
    QCOMPARE(storage.captureState(), RemoteMediaTypes::CaptureStopped);
    QCOMPARE(storage.captureMode(), RemoteMediaTypes::CaptureModeInvalid);
    QCOMPARE(storage.videoCaptureConfig(), MultimediaTypes::VideoConfigInvalid);
    QCOMPARE(storage.photoCaptureResolution(), MultimediaTypes::PhotoResolutionUnknown);
    QCOMPARE(storage.videoRecordingTime(), 0);
    QCOMPARE(storage.availableVideoRecordingTime(), 0);
    QCOMPARE(storage.availableSize(), qint64(0));
}

void TestRemoteMedia::resetOfInitialStorageSignalsFileListOnly()
{
    CRemoteMediaDataStorage storage;
    AllSignalsSpy spy(&storage);
    storage.reset();
    QCOMPARE(spy.fired(), QStringList{QStringLiteral("remoteFilesChanged")});
    QCOMPARE(spy.total(), 1);
}

void TestRemoteMedia::defaultsAnswerWithoutSession()
{
    CRemoteMediaStorage *storage = CRynSystemsLibrary::remoteMediaStorage();
    CRemoteMediaCapture *capture = CRynSystemsLibrary::remoteMediaCapture();
    QSignalSpy failed(storage, &CRemoteMediaStorage::thumbnailRequestFailed);
    AllSignalsSpy captureSignals(capture);

    storage->requestFileThumbnail(QStringLiteral("http://192.72.1.1/a.jpg"));
    // Delivered from the event loop, after the call has returned.
    QCOMPARE(failed.count(), 0);
    QVERIFY(failed.wait(2000));
    QCOMPARE(failed.constFirst().constFirst().toString(), QStringLiteral("http://192.72.1.1/a.jpg"));

    QVERIFY(!storage->downloadFiles({photo(QStringLiteral("a.jpg"))}, {QStringLiteral("/tmp/a.jpg")}));
    QVERIFY(!storage->deleteFiles({QStringLiteral("http://192.72.1.1/a.jpg")}));
    storage->requestFileList();
    QVERIFY(!capture->configChangeInProgress());
    capture->setVideoCaptureConfig(MultimediaTypes::VideoConfig1080P30FPS);
    capture->startVideoRecording();
    capture->stopVideoRecording();
    capture->capturePhoto();
    QTest::qWait(20);
    QCOMPARE(captureSignals.total(), 0);
    QCOMPARE(storage->storageState(), RemoteMediaTypes::MediaStorageNotAvailable);
    QCOMPARE(storage->fileListState(), RemoteMediaTypes::FileListStateReady);
    QVERIFY(storage->fileList().isEmpty());
    QVERIFY(!storage->activeDownload());
    QCOMPARE(capture->captureState(), RemoteMediaTypes::CaptureStopped);
    QCOMPARE(capture->captureMode(), RemoteMediaTypes::CaptureModeInvalid);
}

void TestRemoteMedia::storageFacadePassesOnQueued_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("facadeSignal");
    QTest::addColumn<bool>("captureFacade");
    QTest::newRow("storage state") << Change([](auto *s) { s->setMediaStorageState(RemoteMediaTypes::MediaStorageAlmostFull); })
                                   << "storageStateChanged" << false;
    QTest::newRow("size") << Change([](auto *s) { s->setAvailableSize(1); }) << "remainingSizeChanged" << false;
    QTest::newRow("time") << Change([](auto *s) { s->setAvailableVideoRecordingTime(1); })
                          << "remainingVideoRecordingTimeChanged" << false;
    QTest::newRow("list state") << Change([](auto *s) { s->setFileListState(RemoteMediaTypes::FileListStateError); })
                                << "fileListStateChanged" << false;
    QTest::newRow("files") << Change([](auto *s) { s->setRemoteFiles({}); }) << "fileListChanged" << false;
    QTest::newRow("download") << Change([](auto *s) { s->setActiveDownload(std::make_shared<FakeDownload>()); })
                              << "activeDownloadChanged" << false;
    QTest::newRow("capture state") << Change([](auto *s) { s->setCaptureState(RemoteMediaTypes::CaptureRunning); })
                                   << "captureStateChanged" << true;
    QTest::newRow("capture mode") << Change([](auto *s) { s->setCaptureMode(RemoteMediaTypes::CaptureModeVideo); })
                                  << "captureModeChanged" << true;
    QTest::newRow("recording time") << Change([](auto *s) { s->setVideoRecordingTime(1000); })
                                    << "videoRecordingTimeChanged" << true;
    QTest::newRow("capture config")
        << Change([](auto *s) { s->setVideoCaptureConfig(MultimediaTypes::VideoConfig1440P30FPS); })
        << "videoCaptureConfigChanged" << true;
    QTest::newRow("photo resolution is not passed on")
        << Change([](auto *s) { s->setPhotoCaptureResolution(MultimediaTypes::PhotoResolution6MP); }) << "" << true;
}

void TestRemoteMedia::storageFacadePassesOnQueued()
{
    QFETCH(Change, change);
    QFETCH(QString, facadeSignal);
    QFETCH(bool, captureFacade);

    AllSignalsSpy storageSpy(CRynSystemsLibrary::remoteMediaStorage());
    AllSignalsSpy captureSpy(CRynSystemsLibrary::remoteMediaCapture());
    change(dataStorage());
    QCOMPARE(storageSpy.total() + captureSpy.total(), 0);
    QTest::qWait(20);

    const QStringList expected = facadeSignal.isEmpty() ? QStringList() : QStringList{facadeSignal};
    QCOMPARE(captureSpy.fired(), captureFacade ? expected : QStringList());
    QCOMPARE(storageSpy.fired(), captureFacade ? QStringList() : expected);
    QCOMPARE(storageSpy.total() + captureSpy.total(), expected.size());
}

void TestRemoteMedia::captureFacadePassesOnQueued()
{
    FakeCaptureLogic logic;
    library()->setSessionLogics(&logic, nullptr, nullptr, nullptr, nullptr);
    QCoreApplication::processEvents();
    CRemoteMediaCapture *capture = CRynSystemsLibrary::remoteMediaCapture();
    AllSignalsSpy spy(capture);

    emit logic.errorOccurred(RemoteMediaTypes::CaptureErrorInternal);
    emit logic.videoRecordingStarted(QStringLiteral("MOV_0001.MP4"));
    emit logic.videoRecordingStopped();
    emit logic.photoCaptured(QStringLiteral("IMG_0002.JPG"));
    emit logic.configChangeInProgressChanged();
    QCOMPARE(spy.total(), 0);
    QVERIFY(GvTest::waitUntil([&] { return spy.total() >= 5; }, 2000));
    QCoreApplication::processEvents();
    QCOMPARE(spy.total(), 5);
    QCOMPARE(spy.count(QStringLiteral("captureErrorOccurred")), 1);
    QCOMPARE(spy.count(QStringLiteral("videoRecordingStarted")), 1);
    QCOMPARE(spy.count(QStringLiteral("photoCaptured")), 1);
}

void TestRemoteMedia::sessionLogicsTakeRequests()
{
    FakeCaptureLogic capture;
    FakeStorageLogic storage;
    CRemoteMediaCapture *captureFacade = CRynSystemsLibrary::remoteMediaCapture();
    QSignalSpy inProgress(captureFacade, &CRemoteMediaCapture::configChangeInProgressChanged);
    library()->setSessionLogics(&capture, &storage, nullptr, nullptr, nullptr);
    // The answer of configChangeInProgress changed with the logic.
    QCOMPARE(inProgress.count(), 1);
    QVERIFY(captureFacade->configChangeInProgress());

    captureFacade->setVideoCaptureConfig(MultimediaTypes::VideoConfig1080P30FPS);
    captureFacade->startVideoRecording();
    captureFacade->stopVideoRecording();
    captureFacade->capturePhoto();
    QCOMPARE(capture.calls, (QStringList{"config 11", "start", "stop", "photo"}));

    CRemoteMediaStorage *storageFacade = CRynSystemsLibrary::remoteMediaStorage();
    storageFacade->requestFileList();
    QCOMPARE(storageFacade->downloadFiles({photo(QStringLiteral("a.jpg"))}, {QStringLiteral("/tmp/a.jpg")}),
             storage.download);
    QVERIFY(storageFacade->deleteFiles({QStringLiteral("u1"), QStringLiteral("u2")}));
    QCOMPARE(storage.calls, (QStringList{"list", "download 1 to 1", "delete u1,u2"}));

    QSignalSpy ready(storageFacade, &CRemoteMediaStorage::thumbnailReady);
    storageFacade->requestFileThumbnail(QStringLiteral("http://192.72.1.1/a.jpg"));
    QVERIFY(ready.wait(2000));
    QCOMPARE(ready.constFirst().at(0).toString(), QStringLiteral("http://192.72.1.1/a.jpg"));
    QCOMPARE(ready.constFirst().at(1).value<QImage>().size(), QSize(4, 4));
}

void TestRemoteMedia::switchingLogicsDoesNotDuplicateSignals()
{
    {
        FakeStorageLogic gone;
        FakeCaptureLogic goneCapture;
        library()->setSessionLogics(&goneCapture, &gone, nullptr, nullptr, nullptr);
        library()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    FakeStorageLogic storage;
    FakeCaptureLogic capture;
    library()->setSessionLogics(&capture, &storage, nullptr, nullptr, nullptr);
    library()->setSessionLogics(&capture, &storage, nullptr, nullptr, nullptr);
    QCoreApplication::processEvents();

    CRemoteMediaStorage *storageFacade = CRynSystemsLibrary::remoteMediaStorage();
    QSignalSpy ready(storageFacade, &CRemoteMediaStorage::thumbnailReady);
    QSignalSpy photos(CRynSystemsLibrary::remoteMediaCapture(), &CRemoteMediaCapture::photoCaptured);
    storageFacade->requestFileThumbnail(QStringLiteral("x"));
    emit capture.photoCaptured(QStringLiteral("IMG.JPG"));
    QTest::qWait(20);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(photos.count(), 1);

    // The default, bound at start and twice since, answers once.
    library()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
    QSignalSpy failed(storageFacade, &CRemoteMediaStorage::thumbnailRequestFailed);
    storageFacade->requestFileThumbnail(QStringLiteral("y"));
    QTest::qWait(20);
    QCOMPARE(failed.count(), 1);
}

QTEST_GUILESS_MAIN(TestRemoteMedia)
#include "tst_remotemedia.moc"
