/*
 * Records from a live RTSP stream into MP4 files and inspects what is left on disk. A Rig joins a
 * streamer to a recorder; a test starts the stream, names a file, starts the recording and waits
 * for Stopped before it opens the file. The outcome is read from the Rig's state history, from the
 * mark files in a temporary folder and from the file itself. The main server and the output folder
 * are shared between tests, so file names differ from test to test and init() brings the server
 * back after a test that stopped it.
 */
#include "streamingfixture.h"
#include "testsupport.h"

#include "gstreamer/h264videorecordingpipeline.h"
#include "mp4videoorientationpatcher.h"
#include "multimedia/rtspvideorecorderlogic.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <gst/pbutils/pbutils.h>

#include <atomic>
#include <memory>

using namespace Ryn;
using Ryn::Multimedia::CRTSPVideoRecorderLogic;
using Ryn::Multimedia::CRTSPVideoStreamerLogic;
using Gv::Simulators::RtspTestServer;

// QSignalSpy keeps signal arguments as QVariant; this declaration is what lets the tests take the
// error out again with value().
Q_DECLARE_METATYPE(Ryn::MultimediaTypes::RecordingError)

namespace {

using Atoms = QVector<Ryn::Multimedia::CMP4VideoOrientationPatcher::AtomInfo>;

// Keeps the order of the atoms, so first() on the result is the atom that opens the file.
QByteArrayList atomNames(const Atoms& atoms)
{
    QByteArrayList names;
    for (const auto& atom : atoms)
        names << atom.name;
    return names;
}

// The names of the file's top-level atoms and of the children of its moov.
bool fileLayout(const QString& fileName, QByteArrayList& topLevel, QByteArrayList& inMoov)
{
    using Ryn::Multimedia::CMP4VideoOrientationPatcher;
    // False means the file could not be opened or parsed, or has no moov. In the last case
    // topLevel is already filled while inMoov is untouched, so callers check the result before
    // they use the lists.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Atoms atoms;
    if (!CMP4VideoOrientationPatcher::findAtoms(file, 0, file.size(), atoms))
        return false;
    topLevel = atomNames(atoms);
    const int moov = CMP4VideoOrientationPatcher::findAtomByName("moov", atoms, 0);
    if (moov < 0)
        return false;
    const auto& atom = atoms.at(moov);
    // In MP4 a size of 0 means that the atom runs to the end of the file. Otherwise the end is
    // offset plus size: a moov at 4000 with size 1200 ends at 5200.
    const qint64 end = atom.size > 0 ? atom.offset + atom.size : file.size();
    Atoms children;
    // The children begin after the atom's own header. With an 8-byte header at offset 4000 the
    // search starts at 4008; starting at 4000 would find the moov itself again.
    if (!CMP4VideoOrientationPatcher::findAtoms(file, atom.offset + atom.headerSize, end, children))
        return false;
    inMoov = atomNames(children);
    return true;
}

} // namespace


class TestRtspVideoRecorderLogic : public QObject
{
    Q_OBJECT

    struct Rig
    {
        Rig()
            : recorder(&streamer)
        {
            streamer.setRestartInterval(150);
            streamer.videoSurfaceSink()->setVideoSurface(&surface);
            // A folder of its own keeps marks of other recordings out of markCount().
            recorder.setMarkDirectory(marks.path());
            // The state is read while the signal is being delivered, so the list is the history in
            // order and also holds states that pass too quickly for waitFor() to see.
            QObject::connect(&recorder, &CRTSPVideoRecorderLogic::stateChanged, &recorder,
                             [this] { states << recorder.state(); });
        }
        // The destructor's body runs before the members go, so the sink lets go of the surface
        // while both still exist.
        ~Rig() { streamer.videoSurfaceSink()->setVideoSurface(nullptr); }

        bool waitFor(MultimediaTypes::RecordingState state, int timeoutMs = 10000)
        {
            // Looks at the current state only; a test that cares about the states in between
            // compares the states list.
            return GvTest::waitUntil([&] { return recorder.state() == state; }, timeoutMs);
        }

        // Marks of unfinished recordings: one while a recording runs, none once it is finished.
        int markCount() const
        {
            return QDir(marks.path()).entryList({QStringLiteral("*.mark")}, QDir::Files).size();
        }

        // The order of these members matters. They are destroyed from the bottom up, so the
        // recorder, which was given the streamer's address, goes before the streamer, and the
        // streamer goes before the surface it draws on.
        QTemporaryDir marks;
        CountingSurface surface;
        CRTSPVideoStreamerLogic streamer;
        CRTSPVideoRecorderLogic recorder;
        QList<int> states;
    };

    std::unique_ptr<RtspTestServer> m_server;
    // Removed together with its files when the test object is destroyed, so a file stays readable
    // for the whole run.
    QTemporaryDir m_dir;

    // Returns once the stream runs, so a recording started afterwards meets live data.
    void startStream(Rig& rig)
    {
        configureStreamer(rig.streamer, m_server->url());
        rig.streamer.start();
        QVERIFY(GvTest::waitUntil([&] { return rig.streamer.state() == MultimediaTypes::StreamingRunning; }, 10000));
    }

    // Allows a tenth of the expected length either way: for 2100 ms the file may tell 1890 to 2310
    // ms.
    static void verifyDuration(qint64 actualMs, qint64 expectedMs)
    {
        QVERIFY2(qAbs(actualMs - expectedMs) <= expectedMs / 10,
                 qPrintable(QStringLiteral("file %1 ms, expected %2 ms").arg(actualMs).arg(expectedMs)));
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<MultimediaTypes::RecordingError>();
        gst_init(nullptr, nullptr);
        // A missing plug-in ends the run here with the element's name as the message, instead of
        // as a timeout in some later test. The lookup needs gst_init() to have run.
        for (const char* factory : {"appsrc", "h264parse", "mp4mux", "filesink"})
            QVERIFY2(gst_element_factory_find(factory), factory);
        QVERIFY(m_dir.isValid());
        m_server.reset(new RtspTestServer(smallStreamOptions()));
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
    }

    void cleanupTestCase() { m_server.reset(); }

    // Qt Test calls this before each test function and each data row, so a test may stop the
    // server and leave it stopped, even when it fails halfway.
    void init()
    {
        if (!m_server->isServing())
            QVERIFY(m_server->resumeServing());
    }

    void recordsPlayableMp4()
    {
        Rig rig;
        startStream(rig);
        const QString fileName = m_dir.filePath(QStringLiteral("plain.mp4"));
        // The spy is in place before the first call, so setting the same name twice must give one
        // signal, not two.
        QSignalSpy fileNameChanged(&rig.recorder, &CRTSPVideoRecorderLogic::fileNameChanged);
        rig.recorder.setFileName(fileName);
        rig.recorder.setFileName(fileName);
        QCOMPARE(fileNameChanged.count(), 1);
        QSignalSpy errors(&rig.recorder, &CRTSPVideoRecorderLogic::errorOccurred);

        rig.recorder.start();
        // start() changes the state before it returns; no events have run between the two lines.
        QCOMPARE(rig.recorder.state(), MultimediaTypes::RecordingStarting);
        // Only one recording at a time.
        rig.recorder.start();
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingRunning));
        QVERIFY(GvTest::waitUntil([&] { return rig.recorder.duration() >= 2000; }, 5000));
        QCOMPARE(rig.markCount(), 1);
        rig.recorder.stop();
        // The duration has to be read between stop() and Stopped, as it falls back to 0 once the
        // recorder has stopped.
        const int recorded = rig.recorder.duration();
        QCOMPARE(rig.recorder.state(), MultimediaTypes::RecordingEnding);
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingStopped));
        QCOMPARE(rig.markCount(), 0);
        QCOMPARE(rig.recorder.duration(), 0);
        QCOMPARE(errors.count(), 0);
        // The comparison covers the whole history, so the second start() must not have added
        // another Starting.
        QCOMPARE(rig.states, (QList<int>{MultimediaTypes::RecordingStarting, MultimediaTypes::RecordingRunning,
                                          MultimediaTypes::RecordingEnding, MultimediaTypes::RecordingStopped}));

        const RecordedFileInfo info = discover(fileName);
        QVERIFY(info.readable);
        QCOMPARE(info.videoCaps, QStringLiteral("video/x-h264"));
        verifyDuration(info.durationMs, recorded);
        // Written in fragments, completed as an ordinary MP4: one index for the whole file.
        QByteArrayList topLevel;
        QByteArrayList inMoov;
        QVERIFY(fileLayout(fileName, topLevel, inMoov));
        QCOMPARE(topLevel.first(), QByteArray("ftyp"));
        // While a file is written in fragments, each fragment has a moof atom and the moov carries
        // an mvex that announces them. A completed file has neither, only the one moov that
        // indexes everything.
        QCOMPARE(topLevel.count("moov"), 1);
        QVERIFY2(!topLevel.contains("moof"), topLevel.join(' ').constData());
        QVERIFY2(!inMoov.contains("mvex"), inMoov.join(' ').constData());
        QVERIFY(inMoov.contains("trak"));
        // The stream itself goes on.
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingRunning);
    }

    // A pause leaves no hole in the file; the recorder's clock keeps counting. The file goes on at
    // a key frame, so players show no broken pictures after the pause.
    void pauseAndResume()
    {
        Rig rig;
        startStream(rig);
        const QString fileName = m_dir.filePath(QStringLiteral("paused.mp4"));
        rig.recorder.setFileName(fileName);
        rig.recorder.start();
        // Counts what goes into the file. Buffers are pushed from the streaming thread, so the
        // first one (a key frame) may leave the source before the probe is in place.
        auto* pipeline = rig.recorder.findChild<GStreamer::CH264VideoRecordingPipeline*>();
        // The pipeline is a QObject child of the recorder and exists as soon as start() has
        // returned.
        QVERIFY(pipeline && pipeline->gstPipeline());
        // The lookup returns a reference of its own, which is given back after the recording has
        // stopped.
        GstElement* appSrc = gst_bin_get_by_name(GST_BIN(pipeline->gstPipeline()), "appsrc0");
        QVERIFY(appSrc);
        // Atomic because the probe counts on a streaming thread while the test reads here.
        std::atomic<int> written{0};
        GstPad* pad = gst_element_get_static_pad(appSrc, "src");
        // GStreamer takes a plain function pointer, so the lambda captures nothing and gets the
        // counter through the user data pointer.
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                ++*static_cast<std::atomic<int>*>(data);
                return GST_PAD_PROBE_OK;
            },
            &written, nullptr);
        gst_object_unref(pad);
        rig.recorder.pause(); // not yet running: ignored
        QCOMPARE(rig.recorder.state(), MultimediaTypes::RecordingStarting);
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingRunning));
        rig.recorder.resume(); // not paused: ignored
        QCOMPARE(rig.recorder.state(), MultimediaTypes::RecordingRunning);

        QTest::qWait(1000);
        rig.recorder.pause();
        QCOMPARE(rig.recorder.state(), MultimediaTypes::RecordingPaused);
        QElapsedTimer paused;
        paused.start();
        QTest::qWait(1500);
        // Everything from before the pause has left the source by now.
        QVERIFY(GvTest::waitUntil(
            [&] {
                guint64 queued = 0;
                // The property is a 64-bit number and is written through a variable argument list,
                // so the variable must be a guint64; the compiler would not notice a smaller type.
                g_object_get(appSrc, "current-level-buffers", &queued, nullptr);
                return queued == 0;
            },
            5000));
        // Marks the border between the pictures before and after the pause. It can be taken only
        // now that the source's queue is empty, as buffers still waiting there would be counted
        // after the border.
        const int writtenBeforePause = written;
        rig.recorder.resume();
        const qint64 pausedMs = paused.elapsed();
        QCOMPARE(rig.recorder.state(), MultimediaTypes::RecordingRunning);
        QTest::qWait(1000);
        rig.recorder.stop();
        const int recorded = rig.recorder.duration();
        // The waits add up to 1000 + 1500 + 1000 = 3500 ms. At least 3400 shows that the
        // recorder's clock counted the pause as well.
        QVERIFY(recorded >= 3400);
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingStopped));
        gst_object_unref(appSrc);

        const RecordedFileInfo info = discover(fileName);
        QVERIFY(info.readable);
        // What passed between the resume and the next key frame is left out as well.
        const int keyFrameIntervalMs = 1000 * smallStreamOptions().keyFrameInterval / smallStreamOptions().frameRate;
        // With 3500 ms on the recorder's clock and a pause of 1500 ms, the file should hold about
        // 2000 ms. For a key frame interval of 500 ms the check then accepts 1300 to 2200 ms: the
        // lower limit allows for the wait for a key frame, the upper one does not.
        const qint64 expected = recorded - pausedMs;
        QVERIFY2(info.durationMs <= expected + expected / 10
                     && info.durationMs >= expected - keyFrameIntervalMs - expected / 10,
                 qPrintable(QStringLiteral("file %1 ms, expected %2 ms").arg(info.durationMs).arg(expected)));

        // The first picture after the pause needs no earlier one.
        QVector<RecordedSample> samples;
        QVERIFY(readSamples(fileName, false, samples));
        // The file may hold one picture more than the probe saw, the one that left before the
        // probe was added. Any other difference means that pictures were lost or doubled on the
        // way to the file.
        const int missed = samples.size() - written;
        QVERIFY2(missed == 0 || missed == 1, qPrintable(QString::number(missed)));
        // Turns the probe's count into an index in the file. With 30 counted before the pause and
        // one missed, samples 0 to 30 come from before it and sample 31 is the first one after it.
        const int resumedAt = writtenBeforePause + missed;
        // There must be pictures on both sides of the pause; this also keeps the index below
        // within the list.
        QVERIFY(resumedAt > 0 && resumedAt < samples.size());
        QVERIFY2(samples.at(resumedAt).keyFrame,
                 qPrintable(QStringLiteral("frame %1 after the pause is no key frame").arg(resumedAt)));
    }

    // The file of a recording whose stream goes away is completed, not left unreadable.
    void streamEndFinalisesTheFile()
    {
        Rig rig;
        startStream(rig);
        const QString fileName = m_dir.filePath(QStringLiteral("cut.mp4"));
        rig.recorder.setFileName(fileName);
        rig.recorder.start();
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingRunning));
        QVERIFY(GvTest::waitUntil([&] { return rig.recorder.duration() >= 1500; }, 5000));
        m_server->stopServing();
        // No stop() is called here: the recorder has to notice the end of the stream and complete
        // the file by itself.
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingStopped, 30000));
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingStopped);

        const RecordedFileInfo info = discover(fileName);
        QVERIFY(info.readable);
        QCOMPARE(info.videoCaps, QStringLiteral("video/x-h264"));
        // Less than the 1500 ms waited for, as the last pictures before the cut need not have
        // reached the file.
        QVERIFY(info.durationMs >= 1000);
    }

    // A recording that ends before the stream's first key frame would hold no picture: nothing is
    // filed and the recorder says so, before it reports Stopped.
    void nothingRecordedBeforeTheFirstKeyFrame_data()
    {
        QTest::addColumn<bool>("streamEnds");
        QTest::newRow("stopped") << false;
        QTest::newRow("stream ends") << true;
    }

    void nothingRecordedBeforeTheFirstKeyFrame()
    {
        QFETCH(bool, streamEnds);
        // A server whose only key frame opens its stream, before any recording starts.
        RtspTestServer::Options options = smallStreamOptions();
        // At 30 pictures a second, 100000 frames are close to an hour, so no second key frame
        // comes during the test.
        options.keyFrameInterval = 100000;
        RtspTestServer server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        Rig rig;
        configureStreamer(rig.streamer, server.url());
        rig.streamer.start();
        // A picture on the surface proves that the opening key frame has gone by before the
        // recording starts.
        QVERIFY(GvTest::waitUntil([&] { return rig.surface.frames > 0; }, 10000));
        const QString fileName = m_dir.filePath(QStringLiteral("no-key-frame-%1.mp4").arg(int(streamEnds)));
        rig.recorder.setFileName(fileName);
        QSignalSpy errors(&rig.recorder, &CRTSPVideoRecorderLogic::errorOccurred);
        QList<int> stateAtError;
        // The spy keeps the signal's arguments but not the state at that moment, so the state is
        // noted separately.
        connect(&rig.recorder, &CRTSPVideoRecorderLogic::errorOccurred, this,
                [&] { stateAtError << rig.recorder.state(); });
        rig.recorder.start();
        // The stream flows on; the recording waits for a key frame.
        const int shown = rig.surface.frames;
        // Fifteen more pictures show that data went past the recorder, which still has to report
        // Starting.
        QVERIFY(GvTest::waitUntil([&] { return rig.surface.frames >= shown + 15; }, 5000));
        QCOMPARE(rig.recorder.state(), MultimediaTypes::RecordingStarting);
        // The file already exists while the recorder waits, so its absence at the end means that
        // it was removed.
        QVERIFY(QFile::exists(fileName));

        if (streamEnds)
            server.stopServing();
        else
            rig.recorder.stop();
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingStopped, 30000));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::RecordingError>(),
                 MultimediaTypes::RecordingErrorNothingRecorded);
        QCOMPARE(stateAtError, QList<int>{MultimediaTypes::RecordingEnding});
        // Running is missing from the history, as it would claim that something had been recorded.
        QCOMPARE(rig.states, (QList<int>{MultimediaTypes::RecordingStarting, MultimediaTypes::RecordingEnding,
                                          MultimediaTypes::RecordingStopped}));
        QVERIFY(!QFile::exists(fileName));
        QCOMPARE(rig.markCount(), 0);
        QCOMPARE(rig.recorder.duration(), 0);
        // Nothing more arrives from the dropped recording.
        QCoreApplication::processEvents();
        QCOMPARE(rig.recorder.state(), MultimediaTypes::RecordingStopped);
        QCOMPARE(errors.count(), 1);
    }

    void fileAccessError()
    {
        Rig rig;
        startStream(rig);
        // Tests may run as root: a folder in the file's place is what no one can write.
        const QString blocked = m_dir.filePath(QStringLiteral("blocked.mp4"));
        QVERIFY(QDir().mkpath(blocked));
        QSignalSpy errors(&rig.recorder, &CRTSPVideoRecorderLogic::errorOccurred);
        rig.recorder.setFileName(blocked);
        rig.recorder.start();
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingStopped));
        // More than one report is accepted; the first one decides which error the user sees.
        QVERIFY(errors.count() >= 1);
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::RecordingError>(), MultimediaTypes::RecordingErrorFileAccess);

        // The next recording works.
        const QString fileName = m_dir.filePath(QStringLiteral("after-error.mp4"));
        // The same recorder is used again, so anything left over from the failed recording would
        // show here.
        rig.recorder.setFileName(fileName);
        rig.recorder.start();
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingRunning));
        QTest::qWait(500);
        rig.recorder.stop();
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingStopped));
        QVERIFY(discover(fileName).readable);
    }

    void startIsIgnored()
    {
        Rig rig;
        startStream(rig);
        rig.recorder.start(); // no file name
        QCOMPARE(rig.recorder.state(), MultimediaTypes::RecordingStopped);
        // An empty history shows that the recorder did not even pass through Starting.
        QVERIFY(rig.states.isEmpty());
    }

    void stopWhileStarting()
    {
        Rig rig;
        startStream(rig);
        rig.recorder.setFileName(m_dir.filePath(QStringLiteral("short.mp4")));
        rig.recorder.start();
        // Follows start() with no events in between, so the stop meets a recording that has not
        // reached Running.
        rig.recorder.stop();
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingStopped));
        // Only the order of the first two states is fixed. Whether a key frame made it into the
        // file depends on timing, so neither the file nor an error is checked.
        QCOMPARE(rig.states.first(), int(MultimediaTypes::RecordingStarting));
        QCOMPARE(rig.states.at(1), int(MultimediaTypes::RecordingEnding));

        const QString fileName = m_dir.filePath(QStringLiteral("after-short.mp4"));
        rig.recorder.setFileName(fileName);
        rig.recorder.start();
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingRunning));
        rig.recorder.stop();
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingStopped));
    }

    // Shutting down while a recording runs still leaves a complete file.
    void teardownWhileRecording_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("running") << int(MultimediaTypes::RecordingRunning);
        QTest::newRow("paused") << int(MultimediaTypes::RecordingPaused);
        QTest::newRow("ending") << int(MultimediaTypes::RecordingEnding);
    }

    void teardownWhileRecording()
    {
        QFETCH(int, state);
        const QString fileName = m_dir.filePath(QStringLiteral("teardown-%1.mp4").arg(state));
        // Lives outside the block below, because the Rig's own mark folder is deleted with the Rig
        // and could not be looked at afterwards.
        QTemporaryDir marks;
        {
            // The end of this block destroys the Rig in the middle of the recording; that
            // destruction is what the test is about.
            auto rig = std::make_unique<Rig>();
            rig->recorder.setMarkDirectory(marks.path());
            startStream(*rig);
            rig->recorder.setFileName(fileName);
            rig->recorder.start();
            QVERIFY(rig->waitFor(MultimediaTypes::RecordingRunning));
            QTest::qWait(800);
            if (state == MultimediaTypes::RecordingPaused)
                rig->recorder.pause();
            else if (state == MultimediaTypes::RecordingEnding)
                rig->recorder.stop();
            // Holds for the ending row too, as no events run between stop() and this line that
            // could complete the recording.
            QCOMPARE(int(rig->recorder.state()), state);
        }
        // The file is read at once, without waiting, so it has to be complete by the time the
        // destructors return.
        const RecordedFileInfo info = discover(fileName);
        QVERIFY(info.readable);
        QVERIFY(info.durationMs >= 500);
        // Completed, so nothing is left for the next start to repair.
        QVERIFY(QDir(marks.path()).entryList({QStringLiteral("*.mark")}, QDir::Files).isEmpty());
    }
};

QTEST_MAIN(TestRtspVideoRecorderLogic)
#include "tst_rtspvideorecorderlogic.moc"
