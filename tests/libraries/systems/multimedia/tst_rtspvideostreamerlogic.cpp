/*
 * Plays a local test server's stream through the RTSP streamer and checks its states, retries,
 * pauses, photos, error codes and teardown. A Rig holds a streamer, a surface that counts pictures
 * and the history of states; startRunning() takes it as far as the first picture shown. Where the
 * streamer's own interface shows too little, tests put probes on the GStreamer pipeline, post
 * errors on its bus or change the plug-in registry, which is common to the process and is put back
 * afterwards. The server is shared, so init() restores it before each test. The last test has to
 * stay last.
 */
#include "streamingfixture.h"
#include "testsupport.h"

#include "gstreamer/gstbufferprocessor.h"
#include "gstreamer/h264streamingpipeline.h"

#include <QDir>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <gst/gst.h>

#include <atomic>
#include <memory>

using namespace Ryn;
using Ryn::Multimedia::CImageMetaData;
using Ryn::Multimedia::CRTSPVideoStreamerLogic;
using Gv::Simulators::RtspTestServer;

// Needed to take the error code out of the QVariant in which QSignalSpy keeps it.
Q_DECLARE_METATYPE(Ryn::MultimediaTypes::StreamingError)

namespace {

int threadCount()
{
    // Linux lists each thread of the process as a folder here. The two dot entries are filtered
    // out, as they would add to the count.
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).count();
}

} // namespace

class TestRtspVideoStreamerLogic : public QObject
{
    Q_OBJECT

private:
    // Streamer, surface and a record of every state it went through.
    struct Rig
    {
        Rig()
        {
            // A short interval, so that tests with a stopped server get through their retries
            // quickly. Some tests set their own value after building the Rig.
            streamer.setRestartInterval(150);
            streamer.videoSurfaceSink()->setVideoSurface(&surface);
            // Notes each state as it is announced, including those too brief for waitForState() to
            // see, so tests can compare the whole path.
            QObject::connect(&streamer, &CRTSPVideoStreamerLogic::stateChanged, &streamer,
                             [this] { states << streamer.state(); });
        }
        // Takes the surface away from the sink while both still exist; the members are destroyed
        // only after this body.
        ~Rig() { streamer.videoSurfaceSink()->setVideoSurface(nullptr); }

        bool waitForState(MultimediaTypes::StreamingState state, int timeoutMs = 10000)
        {
            return GvTest::waitUntil([&] { return streamer.state() == state; }, timeoutMs);
        }

        // Declared before the streamer and therefore destroyed after it, so the sink does not
        // outlive the surface it was given.
        CountingSurface surface;
        CRTSPVideoStreamerLogic streamer;
        QList<int> states;
    };

    std::unique_ptr<RtspTestServer> m_server;

    // Waits for a picture as well as for Running, because Running comes with the first H.264 data,
    // before anything is decoded. Tests that count pictures or take a photo rely on this.
    void startRunning(Rig& rig, bool tcp = false)
    {
        configureStreamer(rig.streamer, m_server->url(), tcp);
        rig.streamer.start();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
        QVERIFY(GvTest::waitUntil([&] { return rig.surface.frames > 0; }, 5000));
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<MultimediaTypes::StreamingError>();
        gst_init(nullptr, nullptr);
        // The streamer's pipeline needs these elements; a missing one is reported by name here
        // rather than as a timeout later.
        for (const char* factory : {"rtspsrc", "rtph264depay", "h264parse", "decodebin", "avdec_h264"})
            QVERIFY2(gst_element_factory_find(factory), factory);
        m_server.reset(new RtspTestServer(smallStreamOptions()));
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
    }

    void cleanupTestCase() { m_server.reset(); }

    void init()
    {
        if (!m_server->isServing())
            QVERIFY(m_server->resumeServing());
        // Undone here as well, so a test that fails while the payload is being damaged does not
        // spoil the next one.
        m_server->setCorruptPayload(false);
    }

    // The two ways to pause are to hold the pipeline or to stop it and connect again on resume.
    // The same sequence of states is expected from both.
    void startPauseResumeStop_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<bool>("pauseByStopping");
        QTest::newRow("udp, pause") << false << false;
        QTest::newRow("tcp, pause") << true << false;
        QTest::newRow("udp, pause by stopping") << false << true;
    }

    void startPauseResumeStop()
    {
        QFETCH(bool, tcp);
        QFETCH(bool, pauseByStopping);
        Rig rig;
        configureStreamer(rig.streamer, m_server->url(), tcp);
        rig.streamer.setPauseByStopping(pauseByStopping);

        rig.streamer.start();
        // Set by start() itself, before any event has run.
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingStarting);
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
        QVERIFY(GvTest::waitUntil([&] { return rig.surface.frames >= 5; }, 5000));
        // The size comes from the decoded picture, so it shows that the test server's stream was
        // really played.
        QCOMPARE(rig.surface.lastSize, QSize(320, 240));
        QVERIFY(!rig.streamer.h264Caps().isEmpty());

        rig.streamer.pause();
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingPaused);
        // A pipeline stopped for the pause reports NULL; that must not end the stream.
        QTest::qWait(300);
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingPaused);

        // Kept to show that a resume goes on with the same pipeline object, even when the pause
        // had stopped it.
        auto* pipelineBeforeResume = rig.streamer.pipeline();
        const int framesBeforeResume = rig.surface.frames;
        rig.streamer.resume();
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingResuming);
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
        QCOMPARE(rig.streamer.pipeline(), pipelineBeforeResume);
        QVERIFY(GvTest::waitUntil([&] { return rig.surface.frames >= framesBeforeResume + 5; }, 5000));

        rig.streamer.stop();
        // stop() only begins the shutdown; Stopped follows once events have run.
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingStopping);
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingStopped));
        QVERIFY(GvTest::waitUntil([&] { return !rig.surface.isActive(); }, 1000));

        // Running appears twice, before and after the pause. As the whole list is compared, a
        // repeated signal or an extra state fails the test.
        const QList<int> expected = {MultimediaTypes::StreamingStarting, MultimediaTypes::StreamingRunning,
                                     MultimediaTypes::StreamingPaused, MultimediaTypes::StreamingResuming,
                                     MultimediaTypes::StreamingRunning, MultimediaTypes::StreamingStopping,
                                     MultimediaTypes::StreamingStopped};
        QCOMPARE(rig.states, expected);
    }

    void startWhileRunningKeepsPipeline()
    {
        Rig rig;
        startRunning(rig);
        auto* pipeline = rig.streamer.pipeline();
        // A second start() must neither change the state nor replace the pipeline, which would
        // interrupt the picture.
        rig.streamer.start();
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingRunning);
        QCOMPARE(rig.streamer.pipeline(), pipeline);
        // A restart from Stopped builds a new one.
        rig.streamer.stop();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingStopped));
        // Only the return to Running is checked. The pointers are not compared, as a new pipeline
        // may be placed at the old one's address.
        rig.streamer.start();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
    }

    // The elements report PLAYING as soon as they are asked to, before the server has sent
    // anything; running must wait for data.
    void runningOnlyOnceDataFlows()
    {
        m_server->stopServing();
        Rig rig;
        configureStreamer(rig.streamer, m_server->url());
        // Far longer than the test takes, so there is one connection attempt and no retry replaces
        // the pipeline being watched.
        rig.streamer.setRestartInterval(60000);
        rig.streamer.start();
        bool playingReported = false;
        // Connected after start(), because that is what builds the pipeline.
        connect(rig.streamer.pipeline(), &GStreamer::CAbstractPipeline::stateChanged, &rig.streamer,
                [&](int state) { playingReported = playingReported || state == GST_STATE_PLAYING; });
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);
        QVERIFY(GvTest::waitUntil([&] { return playingReported; }, 5000));
        // Gives a wrong change to Running, or an early error, time to arrive before the state is
        // checked.
        QTest::qWait(200);
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingStarting);
        QCOMPARE(errors.count(), 0);
        rig.streamer.stop();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingStopped));
    }

    void serverReturnsWithinRetries()
    {
        m_server->stopServing();
        // Failed attempts raise no signal while retries are left, so the test counts them in the
        // log. This ties it to the method name in the message: if the name goes from the log, the
        // wait below times out.
        GvTest::LogCapture log;
        Rig rig;
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);
        configureStreamer(rig.streamer, m_server->url());
        rig.streamer.start();
        QVERIFY(GvTest::waitUntil([&] { return log.messages().filter(QStringLiteral("onStreamingPipelineErrorOccurred")).count() >= 3; }, 10000));
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingStarting);
        QVERIFY(m_server->resumeServing());
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning, 15000));
        QVERIFY(GvTest::waitUntil([&] { return rig.surface.frames > 0; }, 5000));
        QCOMPARE(errors.count(), 0);
        // The failed attempts leave no trace in the history; to the caller it is one long start.
        QCOMPARE(rig.states, (QList<int>{MultimediaTypes::StreamingStarting, MultimediaTypes::StreamingRunning}));
    }

    void retriesExhausted()
    {
        m_server->stopServing();
        GvTest::LogCapture log;
        Rig rig;
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);
        configureStreamer(rig.streamer, m_server->url());
        // Replaces the Rig's 150, as this test sits through all the retries.
        rig.streamer.setRestartInterval(50);
        rig.streamer.start();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingStopped, 30000));
        // Nine failed attempts reach the caller as one error, after the last of them.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::StreamingError>(), MultimediaTypes::StreamingErrorConnection);
        // The first attempt and eight retries.
        QCOMPARE(log.messages().filter(QStringLiteral("onStreamingPipelineErrorOccurred")).count(), 9);
        QCOMPARE(rig.states, (QList<int>{MultimediaTypes::StreamingStarting, MultimediaTypes::StreamingStopping,
                                          MultimediaTypes::StreamingStopped}));

        // A later start gets its full set of retries again and plays once the server is back.
        QVERIFY(m_server->resumeServing());
        // The count of used retries has to begin again with each start, or this one would give up
        // at its first failure.
        rig.streamer.start();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
    }

    void resumeRefusedForAMoment_data()
    {
        QTest::addColumn<bool>("serverReturns");
        QTest::newRow("server back within the retries") << true;
        QTest::newRow("retries run out") << false;
    }

    // A resume after a pause by stopping connects anew; a server that refuses it for a while
    // (busy, still closing the last session) gets the retries of a start, not the end of the stream.
    void resumeRefusedForAMoment()
    {
        QFETCH(bool, serverReturns);
        Rig rig;
        configureStreamer(rig.streamer, m_server->url(), true);
        // Makes the resume below open a new connection, which is the step the server refuses.
        rig.streamer.setPauseByStopping(true);
        rig.streamer.start();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
        rig.streamer.pause();
        // The pipeline is taken down after pause() has returned. Waiting for NULL makes sure the
        // old session is over before the server goes, so the failures counted later come from the
        // resume.
        QVERIFY(GvTest::waitUntil([&] { return rig.streamer.pipeline()->isAtNull(); }, 10000));

        m_server->stopServing();
        GvTest::LogCapture log;
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);
        if (!serverReturns)
            rig.streamer.setRestartInterval(50);
        rig.streamer.resume();
        if (serverReturns) {
            QVERIFY(GvTest::waitUntil(
                [&] { return log.messages().filter(QStringLiteral("onStreamingPipelineErrorOccurred")).count() >= 2; },
                10000));
            // The retries keep the state Resuming; going back to Starting would show the caller a
            // state it did not ask for.
            QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingResuming);
            QVERIFY(m_server->resumeServing());
            QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning, 15000));
            QCOMPARE(errors.count(), 0);
            QCOMPARE(rig.states.last(), int(MultimediaTypes::StreamingRunning));
        } else {
            QVERIFY(rig.waitForState(MultimediaTypes::StreamingStopped, 30000));
            QCOMPARE(errors.count(), 1);
            QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::StreamingError>(), MultimediaTypes::StreamingErrorConnection);
            // The first attempt and eight retries.
            QCOMPARE(log.messages().filter(QStringLiteral("onStreamingPipelineErrorOccurred")).count(), 9);
        }
        // In the second row the stream has already stopped, so this also shows that a stop() then
        // does no harm and leaves Stopped in place.
        rig.streamer.stop();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingStopped));
    }

    // Gallery opened, closed and opened again: the pause cuts the resume's connection attempt short,
    // and that attempt's failure is reported after the pause. It must not end the paused stream.
    void failureOfAResumeCutShortByAPause()
    {
        Rig rig;
        configureStreamer(rig.streamer, m_server->url(), true);
        rig.streamer.setPauseByStopping(true);
        rig.streamer.start();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
        rig.streamer.pause();
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);
        // As rtspsrc reports an error answer of the server.
        rig.streamer.onStreamingPipelineErrorOccurred(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ,
                                                      QStringLiteral("Unhandled error"));
        // The handler is called directly, so its effect is visible at once and does not depend on
        // when the bus delivers a message.
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingPaused);
        QCOMPARE(errors.count(), 0);
        QVERIFY(GvTest::waitUntil([&] { return rig.streamer.pipeline()->isAtNull(); }, 10000));
        // Taken with the pipeline at NULL, so a higher count after the resume can only come from
        // new pictures.
        const int frames = rig.surface.frames;
        rig.streamer.resume();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
        QVERIFY(GvTest::waitUntil([&] { return rig.surface.frames > frames; }, 5000));
        QCOMPARE(errors.count(), 0);
        rig.streamer.stop();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingStopped));
    }

    void serverGoesAway_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("udp") << false;
        QTest::newRow("tcp") << true;
    }

    // The server closing the session ends the stream; the display goes blank.
    void serverGoesAway()
    {
        QFETCH(bool, tcp);
        Rig rig;
        startRunning(rig, tcp);
        m_server->stopServing();
        // Nobody calls stop() here; the streamer has to notice the loss by itself, over UDP as
        // well as TCP.
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingStopped, 30000));
        QVERIFY(GvTest::waitUntil([&] { return !rig.surface.isActive(); }, 1000));
        // Frames still on their way when the stream stopped do not bring the picture back.
        QTest::qWait(200);
        QVERIFY(!rig.surface.isActive());
        QCOMPARE(rig.states.last(), int(MultimediaTypes::StreamingStopped));
    }

    // Damaged stream data is concealed by the decoder or reported as such; it never crashes,
    // and the stream plays again once the data is sound.
    void corruptStreamData()
    {
        Rig rig;
        startRunning(rig);
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);
        m_server->setCorruptPayload(true);
        QTest::qWait(2000);
        // An empty list is fine too, as the decoder may hide the damage. If errors were reported,
        // each must be one of the two that speak of bad data.
        for (const auto& error : qAsConst(errors)) {
            const auto code = error.at(0).value<MultimediaTypes::StreamingError>();
            QVERIFY2(code == MultimediaTypes::StreamingErrorCorruptedStreamData
                         || code == MultimediaTypes::StreamingErrorInvalidStreamFormat,
                     qPrintable(QString::number(code)));
        }
        m_server->setCorruptPayload(false);
        // The decoder may have given up. In that case an error must have come first, and a plain
        // start() must be enough to play again.
        if (rig.streamer.state() != MultimediaTypes::StreamingRunning) {
            QVERIFY(!errors.isEmpty());
            QVERIFY(rig.waitForState(MultimediaTypes::StreamingStopped));
            rig.streamer.start();
            QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
        }
        const int frames = rig.surface.frames;
        QVERIFY(GvTest::waitUntil([&] { return rig.surface.frames > frames + 10; }, 10000));
    }

    void pipelineErrorsAreMapped_data()
    {
        // GStreamer numbers its codes separately in each domain, so a code means nothing without
        // it: the general "failed" is 1 among both resource and stream errors.
        QTest::addColumn<bool>("resourceDomain");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expected");
        QTest::newRow("open read") << true << int(GST_RESOURCE_ERROR_OPEN_READ) << int(MultimediaTypes::StreamingErrorConnection);
        QTest::newRow("open read write") << true << int(GST_RESOURCE_ERROR_OPEN_READ_WRITE) << int(MultimediaTypes::StreamingErrorConnection);
        // Unlike the two open errors above, a failed read on a running stream does not count as a
        // connection error.
        QTest::newRow("read") << true << int(GST_RESOURCE_ERROR_READ) << int(MultimediaTypes::StreamingErrorInternal);
        QTest::newRow("wrong type") << false << int(GST_STREAM_ERROR_WRONG_TYPE) << int(MultimediaTypes::StreamingErrorInvalidStreamFormat);
        QTest::newRow("format") << false << int(GST_STREAM_ERROR_FORMAT) << int(MultimediaTypes::StreamingErrorInvalidStreamFormat);
        QTest::newRow("decode") << false << int(GST_STREAM_ERROR_DECODE) << int(MultimediaTypes::StreamingErrorCorruptedStreamData);
        QTest::newRow("demux") << false << int(GST_STREAM_ERROR_DEMUX) << int(MultimediaTypes::StreamingErrorCorruptedStreamData);
        // The general stream error has no meaning of its own, so it shows what a code without a
        // special mapping turns into.
        QTest::newRow("not negotiated") << false << int(GST_STREAM_ERROR_FAILED) << int(MultimediaTypes::StreamingErrorInternal);
    }

    // An element's error while running reaches the caller mapped, and the stream stops.
    void pipelineErrorsAreMapped()
    {
        QFETCH(bool, resourceDomain);
        QFETCH(int, code);
        QFETCH(int, expected);
        Rig rig;
        startRunning(rig);
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);
        // The decoder is found by its name in the pipeline, so renaming it there breaks this test.
        // The lookup returns a reference that is released below.
        GstElement* decoder = gst_bin_get_by_name(GST_BIN(rig.streamer.pipeline()->gstPipeline()), "decoder0");
        QVERIFY(decoder);
        GError* error = g_error_new_literal(resourceDomain ? GST_RESOURCE_ERROR : GST_STREAM_ERROR, code, "injected");
        // Posting hands the message over to the bus. The message holds a copy of the error, so the
        // test still frees its own.
        gst_element_post_message(decoder, gst_message_new_error(GST_OBJECT(decoder), error, "injected by the test"));
        g_error_free(error);
        gst_object_unref(decoder);
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingStopped));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(int(errors.at(0).at(0).value<MultimediaTypes::StreamingError>()), expected);
        // Looks at the last two states only, as starting the stream has already added others: from
        // a list of four, mid(2) leaves Stopping and Stopped.
        QCOMPARE(rig.states.mid(rig.states.size() - 2),
                 (QList<int>{MultimediaTypes::StreamingStopping, MultimediaTypes::StreamingStopped}));
    }

    void emptyUrlEndsTheStart()
    {
        Rig rig;
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);
        configureStreamer(rig.streamer, QString());
        rig.streamer.start();
        // Already Stopped when start() returns: with no address there is nothing to retry, so the
        // error comes at once.
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingStopped);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::StreamingError>(), MultimediaTypes::StreamingErrorInternal);
    }

    void captureImage_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("outputFormat");
        QTest::addColumn<QString>("comment");
        QTest::newRow("png with comment") << "png" << int(MultimediaTypes::ImageOutputFormatPNG) << "Pipe 12 north";
        QTest::newRow("png without comment") << "png" << int(MultimediaTypes::ImageOutputFormatPNG) << "";
        // The dash lies outside Latin-1 and the ß outside ASCII, so the comment survives only if
        // the file keeps it as Unicode.
        QTest::newRow("jpeg with comment") << "jpg" << int(MultimediaTypes::ImageOutputFormatJPEG) << "Schacht 4 – Riß";
    }

    void captureImage()
    {
        QFETCH(QString, suffix);
        QFETCH(int, outputFormat);
        QFETCH(QString, comment);
        QTemporaryDir dir;
        Rig rig;
        startRunning(rig);
        // The format is a setting of the streamer and is chosen apart from the file name, so the
        // test sets both to match.
        rig.streamer.setImageOutputFormat(MultimediaTypes::ImageOutputFormat(outputFormat));
        QSignalSpy captured(&rig.streamer, &CRTSPVideoStreamerLogic::imageCaptured);
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);
        CImageMetaData metaData;
        metaData.setComment(comment);
        const QString fileName = dir.filePath(QStringLiteral("still.") + suffix);

        // The GUI thread only hands the picture over: the answer never comes before the call returns.
        rig.streamer.captureImage(fileName, metaData);
        QCOMPARE(captured.count(), 0);
        QVERIFY(captured.wait(5000));
        QCOMPARE(captured.count(), 1);
        QCOMPARE(captured.at(0).at(0).toString(), fileName);
        QCOMPARE(errors.count(), 0);

        QImageReader reader(fileName);
        // The reader calls the format jpeg, while the file's suffix is jpg.
        QCOMPARE(reader.format(), suffix == QLatin1String("jpg") ? QByteArray("jpeg") : QByteArray("png"));
        QCOMPARE(reader.size(), QSize(320, 240));
        // The photo's comment is stored as the image text "Description". For the row without a
        // comment the missing text reads as an empty string, which compares equal.
        QCOMPARE(reader.text(QStringLiteral("Description")), comment);
        // Size and text can come from the file's header alone; reading the picture shows that its
        // data is complete too.
        QVERIFY(!reader.read().isNull());
    }

    void captureRefused()
    {
        QTemporaryDir dir;
        Rig rig;
        configureStreamer(rig.streamer, m_server->url());
        QSignalSpy captured(&rig.streamer, &CRTSPVideoStreamerLogic::imageCaptured);
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);

        // Not streaming: dropped without a word.
        rig.streamer.captureImage(dir.filePath(QStringLiteral("stopped.png")), CImageMetaData());
        rig.streamer.start();
        rig.streamer.captureImage(dir.filePath(QStringLiteral("starting.png")), CImageMetaData());
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
        QVERIFY(GvTest::waitUntil([&] { return rig.surface.frames > 0; }, 5000));
        // Neither a photo nor an error may have come from the two early requests. By now the
        // stream has started and shown a picture, so a late answer would have arrived.
        QCOMPARE(captured.count() + errors.count(), 0);

        // A JPEG capture is pending until the event loop runs; a second request meanwhile is dropped.
        rig.streamer.setImageOutputFormat(MultimediaTypes::ImageOutputFormatJPEG);
        const QString first = dir.filePath(QStringLiteral("first.jpg"));
        rig.streamer.captureImage(first, CImageMetaData());
        rig.streamer.captureImage(dir.filePath(QStringLiteral("second.jpg")), CImageMetaData());
        QVERIFY(captured.wait(2000));
        // Leaves time for an answer to the second request, which must not come.
        QTest::qWait(50);
        QCOMPARE(captured.count(), 1);
        QCOMPARE(captured.at(0).at(0).toString(), first);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("second.jpg"))));
        QCOMPARE(errors.count(), 0);
    }

    void captureErrors()
    {
        QTemporaryDir dir;
        Rig rig;
        startRunning(rig);
        QSignalSpy captured(&rig.streamer, &CRTSPVideoStreamerLogic::imageCaptured);
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);

        // The folder "missing" does not exist and the capture does not create it, so writing the
        // file fails.
        rig.streamer.captureImage(dir.filePath(QStringLiteral("missing/still.png")), CImageMetaData());
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.count(), 1);
        // takeFirst() also empties the spy, so the next part counts from zero again.
        QCOMPARE(errors.takeFirst().at(0).value<MultimediaTypes::StreamingError>(),
                 MultimediaTypes::StreamingErrorImageCaptureFileAccess);

        // No frame held and none coming: the sink has been reset by switching the surface off.
        rig.streamer.setCaptureFrameTimeout(200);
        rig.streamer.videoSurfaceSink()->reset();
        rig.streamer.videoSurfaceSink()->setVideoSurface(nullptr);
        rig.streamer.captureImage(dir.filePath(QStringLiteral("noframe.png")), CImageMetaData());
        // Nothing is reported during the call; the error follows when the wait for a picture runs
        // out.
        QCOMPARE(errors.count(), 0);
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.takeFirst().at(0).value<MultimediaTypes::StreamingError>(),
                 MultimediaTypes::StreamingErrorImageCaptureInternal);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("noframe.png"))));

        // Each failure leaves no capture pending.
        rig.streamer.videoSurfaceSink()->setVideoSurface(&rig.surface);
        // A new picture must arrive after the surface is back, because the sink was emptied above.
        const int frames = rig.surface.frames;
        QVERIFY(GvTest::waitUntil([&] { return rig.surface.frames > frames; }, 5000));
        rig.streamer.captureImage(dir.filePath(QStringLiteral("ok.png")), CImageMetaData());
        QVERIFY(captured.wait(5000));
        QCOMPARE(captured.count(), 1);
        QCOMPARE(errors.count(), 0);
        // Written through a temporary file: nothing but the photo is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ok.png")});
    }

    // Running comes with the first H.264 sample, the first picture a moment later: a photo asked
    // for in between waits for that picture instead of failing.
    void captureBeforeTheFirstPicture_data()
    {
        QTest::addColumn<bool>("atRunning");
        QTest::newRow("asked for as the stream starts running") << true;
        QTest::newRow("picture held back until after the request") << false;
    }

    void captureBeforeTheFirstPicture()
    {
        QFETCH(bool, atRunning);
        QTemporaryDir dir;
        Rig rig;
        QSignalSpy captured(&rig.streamer, &CRTSPVideoStreamerLogic::imageCaptured);
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);
        const QString fileName = dir.filePath(QStringLiteral("first.png"));
        // -1 means that no photo has been asked for yet. The handler below checks it, so it asks
        // once even if Running is announced again.
        int framesAtRequest = -1;
        configureStreamer(rig.streamer, m_server->url());
        if (atRunning) {
            // Asks from inside the state signal, the earliest moment at which the streamer accepts
            // a capture.
            connect(&rig.streamer, &CRTSPVideoStreamerLogic::stateChanged, &rig.streamer, [&] {
                if (rig.streamer.state() == MultimediaTypes::StreamingRunning && framesAtRequest < 0) {
                    framesAtRequest = rig.surface.frames;
                    rig.streamer.captureImage(fileName, CImageMetaData());
                }
            });
            rig.streamer.start();
        } else {
            // Frames are dropped while the output is off, so the sink holds none when asked.
            rig.streamer.setVideoOutputEnabled(false);
            rig.streamer.start();
            QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
            QVERIFY(!rig.streamer.videoSurfaceSink()->hasFrame());
            framesAtRequest = 0;
            rig.streamer.captureImage(fileName, CImageMetaData());
            // The request has to stay open during this time, with neither a photo nor an error.
            QTest::qWait(300);
            QCOMPARE(captured.count() + errors.count(), 0);
            rig.streamer.setVideoOutputEnabled(true);
        }
        QVERIFY(captured.wait(10000));
        // Proves that the request came before the first picture. The first row measured this
        // number; the second set it after checking that the sink held no frame.
        QCOMPARE(framesAtRequest, 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(captured.at(0).at(0).toString(), fileName);
        QCOMPARE(QImageReader(fileName).size(), QSize(320, 240));
    }

    // A capture waiting for its picture fails at once when the stream stops.
    void captureWaitingWhenTheStreamStops()
    {
        QTemporaryDir dir;
        Rig rig;
        // With the output off the sink gets no frame, so the capture below has to wait.
        rig.streamer.setVideoOutputEnabled(false);
        configureStreamer(rig.streamer, m_server->url());
        rig.streamer.start();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);
        rig.streamer.captureImage(dir.filePath(QStringLiteral("never.png")), CImageMetaData());
        rig.streamer.stop();
        // The error is raised within stop() itself, as no events have run since.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::StreamingError>(),
                 MultimediaTypes::StreamingErrorImageCaptureInternal);
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingStopped));
        QTest::qWait(100);
        // Still one after Stopped: the waiting capture must have been dropped, or its time limit
        // would report it a second time.
        QCOMPARE(errors.count(), 1);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // Only whole pictures leave the depayloader: NAL units would be held a frame by the parser.
    void depayloaderCapsAskForWholePictures_data()
    {
        QTest::addColumn<QByteArray>("streamCaps");
        QTest::addColumn<QByteArray>("expected");
        // The alignment changes from nal to au, an access unit being one whole picture, while the
        // stream format is left as it is.
        QTest::newRow("byte stream, nal") << byteStreamCaps()
                                          << QByteArray("video/x-h264, stream-format=(string)byte-stream, alignment=(string)au");
        QTest::newRow("avc, au") << QByteArray("video/x-h264, stream-format=(string)avc, alignment=(string)au")
                                 << QByteArray("video/x-h264, stream-format=(string)avc, alignment=(string)au");
        // Caps that name no alignment come back unchanged; the field is not added.
        QTest::newRow("no alignment") << QByteArray("video/x-h264, stream-format=(string)byte-stream")
                                      << QByteArray("video/x-h264, stream-format=(string)byte-stream");
    }

    void depayloaderCapsAskForWholePictures()
    {
        QFETCH(QByteArray, streamCaps);
        QFETCH(QByteArray, expected);
        // A static function from text to text, so it is tested without a pipeline or a server.
        QCOMPARE(GStreamer::CH264StreamingPipeline::depayloaderCaps(streamCaps), expected);
    }

    // Nothing reaches the recording branch while nothing records; while a processor is attached,
    // every access unit does.
    void recordingBranchIdleWhileNotRecording()
    {
        Rig rig;
        startRunning(rig);
        // Found by name; the probe on its input pad sees a buffer only if the recording branch
        // lets it through.
        GstElement* sink = gst_bin_get_by_name(GST_BIN(rig.streamer.pipeline()->gstPipeline()), "recordingsink");
        QVERIFY(sink);
        GstPad* pad = gst_element_get_static_pad(sink, "sink");
        std::atomic<int> buffers{0};
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                ++*static_cast<std::atomic<int>*>(data);
                return GST_PAD_PROBE_OK;
            },
            &buffers, nullptr);
        gst_object_unref(pad);
        gst_object_unref(sink);

        const int frames = rig.surface.frames;
        // Ten more pictures on the display show that data does flow through the pipeline, so a
        // count of zero on the branch means that the branch is closed.
        QVERIFY(GvTest::waitUntil([&] { return rig.surface.frames >= frames + 10; }, 5000));
        QCOMPARE(buffers.load(), 0);

        struct CountingProcessor : GStreamer::IGstBufferProcessor
        {
            void processBuffer(GstBuffer* buffer) override
            {
                ++count;
                // The processor owns the buffer it is given and has to release it; otherwise every
                // picture recorded would stay in memory.
                gst_buffer_unref(buffer);
            }
            std::atomic<int> count{0};
        } processor;
        rig.streamer.setBufferProcessor(&processor);
        QVERIFY(GvTest::waitUntil([&] { return processor.count >= 10; }, 5000));
        rig.streamer.setBufferProcessor(nullptr);
        // Read right after detaching and compared again 300 ms later: once
        // setBufferProcessor(nullptr) has returned, the old processor must not be called any more,
        // so its owner may delete it.
        const int passed = processor.count;
        QTest::qWait(300);
        QCOMPARE(processor.count.load(), passed);
        // A buffer passes the sink's pad before it gets to the processor, so the pad cannot have
        // seen fewer.
        QVERIFY(buffers.load() >= passed);
        // What the queue held when the branch closed has gone through by now; nothing follows.
        const int arrived = buffers;
        QTest::qWait(300);
        QCOMPARE(buffers.load(), arrived);
    }

    // The display branch decodes on the thread that feeds the tee, as a plain decoding pipeline
    // does: no hand-over to a thread of its own, with the wake-up that costs, for every picture. A
    // recorder that takes its time holds up neither the pictures nor their thread, as the
    // recording branch has a queue and thread of its own.
    void displayDecodesOnTheStreamingThreadAndASlowRecorderHoldsNothingUp()
    {
        Rig rig;
        startRunning(rig);
        // Filled by two probes: one on the tee notes which thread feeds it, one on the decoder
        // counts whether a buffer arrives on that thread or on another.
        struct Threads
        {
            std::atomic<GThread*> feeding{nullptr};
            std::atomic<int> sameThread{0};
            std::atomic<int> otherThread{0};
        } threads;
        GstElement* pipeline = rig.streamer.pipeline()->gstPipeline();
        // Finds the element by name, adds the probe to its input pad and gives both references
        // back; the probe stays on the pad.
        auto probe = [&](const char* element, GstPadProbeCallback callback) {
            GstElement* found = gst_bin_get_by_name(GST_BIN(pipeline), element);
            QVERIFY2(found, element);
            GstPad* pad = gst_element_get_static_pad(found, "sink");
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, callback, &threads, nullptr);
            gst_object_unref(pad);
            gst_object_unref(found);
        };
        probe("tee0", [](GstPad*, GstPadProbeInfo*, gpointer data) {
            static_cast<Threads*>(data)->feeding = g_thread_self();
            return GST_PAD_PROBE_OK;
        });
        probe("decoder0", [](GstPad*, GstPadProbeInfo*, gpointer data) {
            auto* self = static_cast<Threads*>(data);
            // The condition picks one of the two counters and the increment applies to that one. A
            // queue between tee and decoder would move the count to otherThread.
            ++(self->feeding.load() == g_thread_self() ? self->sameThread : self->otherThread);
            return GST_PAD_PROBE_OK;
        });
        QVERIFY(GvTest::waitUntil([&] { return threads.sameThread + threads.otherThread >= 10; }, 5000));
        QCOMPARE(threads.otherThread.load(), 0);

        struct SlowProcessor : GStreamer::IGstBufferProcessor
        {
            void processBuffer(GstBuffer* buffer) override
            {
                // Takes at most ten buffers a second, a third of what the stream delivers, so the
                // recording branch falls behind at once.
                QThread::msleep(100);
                ++count;
                gst_buffer_unref(buffer);
            }
            std::atomic<int> count{0};
        } processor;
        rig.streamer.setBufferProcessor(&processor);
        QVERIFY(GvTest::waitUntil([&] { return processor.count >= 1; }, 5000));
        // Counting starts once the recorder has begun its work, so the pictures shown before that
        // do not help the result.
        const int framesBefore = rig.surface.frames;
        const int processedBefore = processor.count;
        // Five slow buffers take about half a second, in which some 15 pictures should be shown.
        // The check below asks for 10; a display held to the recorder's pace would show about 5.
        QVERIFY(GvTest::waitUntil([&] { return processor.count >= processedBefore + 5; }, 5000));
        const int frames = rig.surface.frames - framesBefore;
        const int processed = processor.count - processedBefore;
        rig.streamer.setBufferProcessor(nullptr);
        // A stream of 30 pictures a second against a recorder taking ten: the pictures keep their pace.
        QVERIFY2(frames >= 2 * processed, qPrintable(QStringLiteral("%1 pictures shown while %2 were recorded").arg(frames).arg(processed)));
    }

    // The display branch's decoder is chosen by rank when the pipeline is built, as decodebin
    // would choose it, with the software decoder first when the system type prefers it.
    void decoderFollowsRankAndPreference()
    {
        GstRegistry* registry = gst_registry_get();
        GstPluginFeature* software = gst_registry_lookup_feature(registry, "avdec_h264");
        GstPluginFeature* other = gst_registry_lookup_feature(registry, "openh264dec");
        QVERIFY(software);
        // With one decoder there is nothing to choose between, so the test is skipped rather than
        // failed.
        if (!other) {
            gst_object_unref(software);
            QSKIP("no second H.264 decoder installed");
        }
        // Ranks belong to the registry of the whole process. Both are kept and put back at the
        // end, or later tests would run with another decoder.
        const guint softwareRank = gst_plugin_feature_get_rank(software);
        const guint otherRank = gst_plugin_feature_get_rank(other);
        auto chosen = [](bool preferSoftware) {
            GstElement* decoder = GStreamer::CH264StreamingPipeline::createDecoder(preferSoftware);
            const QByteArray name = decoder
                ? QByteArray(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(gst_element_get_factory(decoder))))
                : QByteArray();
            // A new element starts with a floating reference. Sinking it makes it an ordinary one,
            // and the unref then frees the element.
            if (decoder)
                gst_object_unref(gst_object_ref_sink(decoder));
            // An empty name stands for "no decoder created" and fails the comparison with the
            // expected one.
            return name;
        };

        gst_plugin_feature_set_rank(software, GST_RANK_PRIMARY);
        gst_plugin_feature_set_rank(other, GST_RANK_MARGINAL);
        QCOMPARE(chosen(false), QByteArray("avdec_h264"));
        // One above primary is enough to win: the higher rank decides, however small the lead.
        gst_plugin_feature_set_rank(other, GST_RANK_PRIMARY + 1);
        QCOMPARE(chosen(false), QByteArray("openh264dec"));
        // The ranks still favour the other decoder here, so it is the preference alone that turns
        // the choice.
        QCOMPARE(chosen(true), QByteArray("avdec_h264"));

        gst_plugin_feature_set_rank(software, softwareRank);
        gst_plugin_feature_set_rank(other, otherRank);
        gst_object_unref(software);
        gst_object_unref(other);
    }

    void teardownInEveryState_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("starting") << int(MultimediaTypes::StreamingStarting);
        QTest::newRow("running") << int(MultimediaTypes::StreamingRunning);
        QTest::newRow("paused") << int(MultimediaTypes::StreamingPaused);
        QTest::newRow("stopping") << int(MultimediaTypes::StreamingStopping);
        // -1 is no state of the streamer; it selects the case in which the server is away and the
        // streamer is between attempts.
        QTest::newRow("retrying") << -1;
    }

    void teardownInEveryState()
    {
        QFETCH(int, state);
        // Taken before the Rig exists, so whatever the Rig's pipeline starts counts against the
        // limit at the end.
        const int threadsBefore = threadCount();
        {
            if (state == -1)
                m_server->stopServing();
            auto rig = std::make_unique<Rig>();
            configureStreamer(rig->streamer, m_server->url());
            rig->streamer.start();
            if (state == -1) {
                // Long enough for the first attempt to fail and the retries to begin, so the Rig
                // is destroyed while one is due or under way.
                QTest::qWait(400);
            } else if (state != MultimediaTypes::StreamingStarting) {
                QVERIFY(rig->waitForState(MultimediaTypes::StreamingRunning));
                if (state == MultimediaTypes::StreamingPaused)
                    rig->streamer.pause();
                else if (state == MultimediaTypes::StreamingStopping)
                    rig->streamer.stop();
            }
            // For a real state both sides have to be true. For the retrying row both are false, as
            // there is no state number to compare.
            QCOMPARE(rig->streamer.state() == state, state != -1);
        }
        // GStreamer keeps a few pooled threads for reuse; none may belong to a live pipeline.
        QVERIFY(GvTest::waitUntil([&] { return threadCount() <= threadsBefore + 2; }, 3000));
    }

    // Runs last: it takes a plug-in away from the registry.
    void pipelineThatCannotBeBuilt()
    {
        GstRegistry* registry = gst_registry_get();
        GstPluginFeature* parser = gst_registry_lookup_feature(registry, "h264parse");
        QVERIFY(parser);
        // The registry lets go of the feature here. The reference from the lookup above keeps it
        // alive so that it can be added again.
        gst_registry_remove_feature(registry, parser);

        Rig rig;
        QSignalSpy errors(&rig.streamer, &CRTSPVideoStreamerLogic::errorOccurred);
        configureStreamer(rig.streamer, m_server->url());
        // Keeps the waits between attempts short, as no attempt can succeed while the parser is
        // missing.
        rig.streamer.setRestartInterval(10);
        rig.streamer.start();
        // No NULL report ever comes from a pipeline that was never built; the stop completes anyway.
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingStopped, 5000));
        QCOMPARE(errors.count(), 1);
        // Reported as an internal error and not as a connection error, although the server is up
        // and the address is right.
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::StreamingError>(), MultimediaTypes::StreamingErrorInternal);

        gst_registry_add_feature(registry, parser);
        // The same streamer starts normally once the parser is back, so the failed builds have
        // left nothing behind that blocks it.
        rig.streamer.start();
        QVERIFY(rig.waitForState(MultimediaTypes::StreamingRunning));
    }
};

QTEST_MAIN(TestRtspVideoStreamerLogic)
#include "tst_rtspvideostreamerlogic.moc"
