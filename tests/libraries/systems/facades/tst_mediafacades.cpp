#include "librarytestcase.h"
#include "mediafacades/videorecorder.h"
#include "mediafacades/videostreamconfig.h"
#include "mediafacades/videostreamer.h"
#include "multimedia/abstractvideostreamconfiglogic.h"
#include "multimedia/imagemetadata.h"
#include "multimedia/rtspvideorecorderlogic.h"
#include "multimedia/rtspvideostreamerlogic.h"

#include <QTemporaryDir>

using namespace Ryn;
using namespace Ryn::Multimedia;

namespace {

class FakeStreamConfigLogic : public CAbstractVideoStreamConfigLogic
{
public:
    void queryConfig() override {}
    void changeActiveConfig(MultimediaTypes::VideoConfig config) override { requested.append(config); }
    bool supportsConfigChange() override { return true; }
    void reset() override {}

    void setActive(MultimediaTypes::VideoConfig config) { setActiveConfig(config); }
    void setInProgress(bool inProgress) { setConfigChangeInProgress(inProgress); }

    QList<MultimediaTypes::VideoConfig> requested;
};

CVideoStreamConfig *streamConfig()
{
    return CRynSystemsLibrary::videoStreamConfig();
}

} // namespace

class TestMediaFacades : public LibraryTestCase
{
    Q_OBJECT

private slots:
    void init() { startLibrary(); }
    void cleanup() { stopLibrary(); }

    void resolutionOfConfig_data();
    void resolutionOfConfig();
    void configForResolution_data();
    void configForResolution();
    void changeActiveResolutionAsksTheLogic();
    void defaultLogicRefusesLater();
    void bindingAnnouncesEveryValue();
    void switchingSessionsDoesNotDuplicateSignals();
    void streamerPassesOnItsLogic();
    void captureBeforeStreamingSaysNothing();
    void recorderPassesOnItsLogic();
};

void TestMediaFacades::resolutionOfConfig_data()
{
    QTest::addColumn<int>("config");
    QTest::addColumn<int>("resolution");
    using M = MultimediaTypes;
    QTest::newRow("invalid") << int(M::VideoConfigInvalid) << int(M::VideoResolutionUnknown);
    QTest::newRow("PAL") << int(M::VideoConfigPAL25FPS) << int(M::VideoResolutionPAL);
    QTest::newRow("NTSC") << int(M::VideoConfigNTSC30FPS) << int(M::VideoResolutionNTSC);
    QTest::newRow("720P15") << int(M::VideoConfig720P15FPS) << int(M::VideoResolution720P);
    QTest::newRow("720P60") << int(M::VideoConfig720P60FPS) << int(M::VideoResolution720P);
    QTest::newRow("1080P15") << int(M::VideoConfig1080P15FPS) << int(M::VideoResolution1080P);
    QTest::newRow("1080P29.97") << int(M::VideoConfig1080P29_97FPS) << int(M::VideoResolution1080P);
    QTest::newRow("1080P60") << int(M::VideoConfig1080P60FPS) << int(M::VideoResolution1080P);
    QTest::newRow("1440P30") << int(M::VideoConfig1440P30FPS) << int(M::VideoResolution1440P);
    QTest::newRow("out of range") << 14 << int(M::VideoResolutionUnknown);
}

void TestMediaFacades::resolutionOfConfig()
{
    QFETCH(int, config);
    QFETCH(int, resolution);
    QCOMPARE(int(CVideoStreamConfig::resolutionOf(static_cast<MultimediaTypes::VideoConfig>(config))), resolution);
}

void TestMediaFacades::configForResolution_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("requested");
    using M = MultimediaTypes;
    QTest::newRow("720P25 to 1080P") << int(M::VideoResolution1080P) << int(M::VideoConfig720P25FPS)
                                     << int(M::VideoConfig1080P25FPS);
    QTest::newRow("720P15 to 1080P") << int(M::VideoResolution1080P) << int(M::VideoConfig720P15FPS)
                                     << int(M::VideoConfig1080P15FPS);
    QTest::newRow("720P30 to 1080P") << int(M::VideoResolution1080P) << int(M::VideoConfig720P30FPS)
                                     << int(M::VideoConfig1080P30FPS);
    QTest::newRow("720P60 stays") << int(M::VideoResolution1080P) << int(M::VideoConfig720P60FPS)
                                  << int(M::VideoConfig720P60FPS);
    QTest::newRow("1080P29.97 to 720P") << int(M::VideoResolution720P) << int(M::VideoConfig1080P29_97FPS)
                                        << int(M::VideoConfig720P29_97FPS);
    QTest::newRow("1080P60 stays") << int(M::VideoResolution720P) << int(M::VideoConfig1080P60FPS)
                                   << int(M::VideoConfig1080P60FPS);
    QTest::newRow("same resolution") << int(M::VideoResolution720P) << int(M::VideoConfig720P25FPS)
                                     << int(M::VideoConfig720P25FPS);
    QTest::newRow("PAL request") << int(M::VideoResolutionPAL) << int(M::VideoConfig720P25FPS)
                                 << int(M::VideoConfig720P25FPS);
    QTest::newRow("unknown active") << int(M::VideoResolution1080P) << int(M::VideoConfigInvalid)
                                    << int(M::VideoConfigInvalid);
    QTest::newRow("NTSC active") << int(M::VideoResolution720P) << int(M::VideoConfigNTSC30FPS)
                                 << int(M::VideoConfigNTSC30FPS);
}

void TestMediaFacades::configForResolution()
{
    QFETCH(int, resolution);
    QFETCH(int, active);
    QFETCH(int, requested);
    QCOMPARE(int(CVideoStreamConfig::configForResolution(static_cast<MultimediaTypes::VideoResolution>(resolution),
                                                         static_cast<MultimediaTypes::VideoConfig>(active))),
             requested);
}

void TestMediaFacades::changeActiveResolutionAsksTheLogic()
{
    FakeStreamConfigLogic logic;
    logic.setActive(MultimediaTypes::VideoConfig720P25FPS);
    library()->setSessionLogics(nullptr, nullptr, &logic, nullptr, nullptr);

    QCOMPARE(streamConfig()->activeResolution(), MultimediaTypes::VideoResolution720P);
    streamConfig()->changeActiveResolution(MultimediaTypes::VideoResolution1080P);
    streamConfig()->changeActiveConfig(MultimediaTypes::VideoConfig1440P30FPS);

    QCOMPARE(logic.requested,
             (QList<MultimediaTypes::VideoConfig>{MultimediaTypes::VideoConfig1080P25FPS,
                                                  MultimediaTypes::VideoConfig1440P30FPS}));
}

void TestMediaFacades::defaultLogicRefusesLater()
{
    QCOMPARE(streamConfig()->activeResolution(), MultimediaTypes::VideoResolutionUnknown);
    QCOMPARE(streamConfig()->configChangeInProgress(), false);
    QSignalSpy errors(streamConfig(), &CVideoStreamConfig::errorOccurred);

    streamConfig()->changeActiveConfig(MultimediaTypes::VideoConfig1080P30FPS);

    // The answer comes from the event loop, once.
    QCOMPARE(errors.count(), 0);
    QVERIFY(errors.wait(2000));
    QCoreApplication::processEvents();
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.constFirst().constFirst().value<MultimediaTypes::StreamConfigError>(),
             MultimediaTypes::StreamConfigErrorInternal);
}

void TestMediaFacades::bindingAnnouncesEveryValue()
{
    QStringList order;
    connect(streamConfig(), &CVideoStreamConfig::supportsConfigChangeChanged, this,
            [&] { order << QStringLiteral("supports"); });
    connect(streamConfig(), &CVideoStreamConfig::configChangeInProgressChanged, this,
            [&] { order << QStringLiteral("inProgress"); });
    connect(streamConfig(), &CVideoStreamConfig::activeConfigChanged, this,
            [&] { order << QStringLiteral("active"); });

    FakeStreamConfigLogic logic;
    library()->setSessionLogics(nullptr, nullptr, &logic, nullptr, nullptr);

    QCOMPARE(order, (QStringList{"supports", "inProgress", "active"}));
    QVERIFY(streamConfig()->supportsConfigChange());
    disconnect(streamConfig(), nullptr, this, nullptr);
}

void TestMediaFacades::switchingSessionsDoesNotDuplicateSignals()
{
    AllSignalsSpy spy(streamConfig());
    {
        FakeStreamConfigLogic first;
        library()->setSessionLogics(nullptr, nullptr, &first, nullptr, nullptr);
        library()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    FakeStreamConfigLogic second;
    library()->setSessionLogics(nullptr, nullptr, &second, nullptr, nullptr);
    // The default was bound again on the way; a second binding of the same logic adds nothing.
    library()->setSessionLogics(nullptr, nullptr, &second, nullptr, nullptr);
    QCoreApplication::processEvents();

    AllSignalsSpy after(streamConfig());
    second.setActive(MultimediaTypes::VideoConfig1080P30FPS);
    second.setInProgress(true);
    emit second.errorOccurred(MultimediaTypes::StreamConfigErrorTimeOut);
    // Queued: nothing yet.
    QCOMPARE(after.total(), 0);
    QVERIFY(GvTest::waitUntil([&] { return after.total() >= 3; }, 2000));
    QCoreApplication::processEvents();
    QCOMPARE(after.count(QStringLiteral("activeConfigChanged")), 1);
    QCOMPARE(after.count(QStringLiteral("configChangeInProgressChanged")), 1);
    QCOMPARE(after.count(QStringLiteral("errorOccurred")), 1);
    QCOMPARE(after.total(), 3);
    QCOMPARE(streamConfig()->activeConfig(), MultimediaTypes::VideoConfig1080P30FPS);

    // Back to the default: its refusal arrives once, although it was bound three times.
    library()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
    QSignalSpy errors(streamConfig(), &CVideoStreamConfig::errorOccurred);
    streamConfig()->changeActiveConfig(MultimediaTypes::VideoConfig720P30FPS);
    QVERIFY(errors.wait(2000));
    QCoreApplication::processEvents();
    QCOMPARE(errors.count(), 1);
    QVERIFY(spy.total() > 0);
}

void TestMediaFacades::streamerPassesOnItsLogic()
{
    CVideoStreamer *streamer = CRynSystemsLibrary::videoStreamer();
    CRTSPVideoStreamerLogic *logic = library()->videoStreamerLogic();
    QCOMPARE(streamer->state(), MultimediaTypes::StreamingStopped);
    QCOMPARE(streamer->videoSurfaceSink(), logic->videoSurfaceSink());
    QVERIFY(streamer->videoSurfaceSink());

    streamer->setImageOutputFormat(MultimediaTypes::ImageOutputFormatJPEG);
    QCOMPARE(logic->imageOutputFormat(), MultimediaTypes::ImageOutputFormatJPEG);
    QCOMPARE(streamer->imageOutputFormat(), MultimediaTypes::ImageOutputFormatJPEG);
    const bool enabled = !streamer->videoOutputEnabled();
    streamer->setVideoOutputEnabled(enabled);
    QCOMPARE(logic->videoOutputEnabled(), enabled);

    // The logic's signals reach the facade's listeners within the emit.
    AllSignalsSpy spy(streamer);
    emit logic->videoSurfaceSinkChanged();
    emit logic->stateChanged();
    emit logic->imageCaptured(QStringLiteral("/tmp/photo.jpg"));
    emit logic->errorOccurred(MultimediaTypes::StreamingErrorConnection);
    emit logic->videoOutputEnabledChanged();
    QCOMPARE(spy.fired(), (QStringList{"videoSurfaceSinkChanged", "stateChanged", "imageCaptured", "errorOccurred",
                                       "videoOutputEnabledChanged"}));
    QCOMPARE(spy.total(), 5);
}

void TestMediaFacades::captureBeforeStreamingSaysNothing()
{
    QTemporaryDir dir;
    CVideoStreamer *streamer = CRynSystemsLibrary::videoStreamer();
    AllSignalsSpy spy(streamer);
    streamer->captureImage(dir.filePath(QStringLiteral("photo.png")), CImageMetaData());
    streamer->cancelImageCapture();
    QTest::qWait(50);
    QCOMPARE(spy.total(), 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("photo.png"))));
}

void TestMediaFacades::recorderPassesOnItsLogic()
{
    CVideoRecorder *recorder = CRynSystemsLibrary::videoRecorder();
    CRTSPVideoRecorderLogic *logic = library()->videoRecorderLogic();
    QCOMPARE(recorder->state(), MultimediaTypes::RecordingStopped);
    QCOMPARE(recorder->duration(), 0);

    QSignalSpy fileName(recorder, &CVideoRecorder::fileNameChanged);
    recorder->setFileName(QStringLiteral("/tmp/video.mp4"));
    QCOMPARE(logic->fileName(), QStringLiteral("/tmp/video.mp4"));
    QCOMPARE(recorder->fileName(), QStringLiteral("/tmp/video.mp4"));
    QCOMPARE(fileName.count(), 1);

    AllSignalsSpy spy(recorder);
    emit logic->stateChanged();
    emit logic->errorOccurred(MultimediaTypes::RecordingErrorFileAccess);
    QCOMPARE(spy.fired(), (QStringList{"stateChanged", "errorOccurred"}));
}

QTEST_GUILESS_MAIN(TestMediaFacades)
#include "tst_mediafacades.moc"
