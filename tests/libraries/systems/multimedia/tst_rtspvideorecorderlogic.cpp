#include "streamingfixture.h"
#include "testsupport.h"

#include "multimedia/rtspvideorecorderlogic.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <gst/pbutils/pbutils.h>

#include <memory>

using namespace Ryn;
using Ryn::Multimedia::CRTSPVideoRecorderLogic;
using Ryn::Multimedia::CRTSPVideoStreamerLogic;
using Gv::Simulators::RtspTestServer;

Q_DECLARE_METATYPE(Ryn::MultimediaTypes::RecordingError)

namespace {

struct FileInfo
{
    bool readable = false;
    QString videoCaps;
    qint64 durationMs = 0;
};

// What a player would find in the file.
FileInfo discover(const QString& fileName)
{
    FileInfo result;
    GError* error = nullptr;
    GstDiscoverer* discoverer = gst_discoverer_new(5 * GST_SECOND, &error);
    if (!discoverer) {
        g_clear_error(&error);
        return result;
    }
    const QByteArray uri = QUrl::fromLocalFile(fileName).toEncoded();
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        result.readable = true;
        result.durationMs = qint64(gst_discoverer_info_get_duration(info) / GST_MSECOND);
        GList* videos = gst_discoverer_info_get_video_streams(info);
        if (videos) {
            GstCaps* caps = gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(videos->data));
            if (caps) {
                result.videoCaps = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
                gst_caps_unref(caps);
            }
        }
        gst_discoverer_stream_info_list_free(videos);
    }
    if (info)
        gst_discoverer_info_unref(info);
    g_clear_error(&error);
    g_object_unref(discoverer);
    return result;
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
            QObject::connect(&recorder, &CRTSPVideoRecorderLogic::stateChanged, &recorder,
                             [this] { states << recorder.state(); });
        }
        ~Rig() { streamer.videoSurfaceSink()->setVideoSurface(nullptr); }

        bool waitFor(MultimediaTypes::RecordingState state, int timeoutMs = 10000)
        {
            return GvTest::waitUntil([&] { return recorder.state() == state; }, timeoutMs);
        }

        CountingSurface surface;
        CRTSPVideoStreamerLogic streamer;
        CRTSPVideoRecorderLogic recorder;
        QList<int> states;
    };

    std::unique_ptr<RtspTestServer> m_server;
    QTemporaryDir m_dir;

    void startStream(Rig& rig)
    {
        configureStreamer(rig.streamer, m_server->url());
        rig.streamer.start();
        QVERIFY(GvTest::waitUntil([&] { return rig.streamer.state() == MultimediaTypes::StreamingRunning; }, 10000));
    }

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
        for (const char* factory : {"appsrc", "h264parse", "mp4mux", "filesink"})
            QVERIFY2(gst_element_factory_find(factory), factory);
        QVERIFY(m_dir.isValid());
        m_server.reset(new RtspTestServer(smallStreamOptions()));
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
    }

    void cleanupTestCase() { m_server.reset(); }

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
        QSignalSpy fileNameChanged(&rig.recorder, &CRTSPVideoRecorderLogic::fileNameChanged);
        rig.recorder.setFileName(fileName);
        rig.recorder.setFileName(fileName);
        QCOMPARE(fileNameChanged.count(), 1);
        QSignalSpy errors(&rig.recorder, &CRTSPVideoRecorderLogic::errorOccurred);

        rig.recorder.start();
        QCOMPARE(rig.recorder.state(), MultimediaTypes::RecordingStarting);
        // Only one recording at a time.
        rig.recorder.start();
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingRunning));
        QVERIFY(GvTest::waitUntil([&] { return rig.recorder.duration() >= 2000; }, 5000));
        rig.recorder.stop();
        const int recorded = rig.recorder.duration();
        QCOMPARE(rig.recorder.state(), MultimediaTypes::RecordingEnding);
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingStopped));
        QCOMPARE(rig.recorder.duration(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(rig.states, (QList<int>{MultimediaTypes::RecordingStarting, MultimediaTypes::RecordingRunning,
                                          MultimediaTypes::RecordingEnding, MultimediaTypes::RecordingStopped}));

        const FileInfo info = discover(fileName);
        QVERIFY(info.readable);
        QCOMPARE(info.videoCaps, QStringLiteral("video/x-h264"));
        verifyDuration(info.durationMs, recorded);
        // The stream itself goes on.
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingRunning);
    }

    // A pause leaves no hole in the file; the recorder's clock keeps counting.
    void pauseAndResume()
    {
        Rig rig;
        startStream(rig);
        const QString fileName = m_dir.filePath(QStringLiteral("paused.mp4"));
        rig.recorder.setFileName(fileName);
        rig.recorder.start();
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
        rig.recorder.resume();
        const qint64 pausedMs = paused.elapsed();
        QCOMPARE(rig.recorder.state(), MultimediaTypes::RecordingRunning);
        QTest::qWait(1000);
        rig.recorder.stop();
        const int recorded = rig.recorder.duration();
        QVERIFY(recorded >= 3400);
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingStopped));

        const FileInfo info = discover(fileName);
        QVERIFY(info.readable);
        verifyDuration(info.durationMs, recorded - pausedMs);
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
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingStopped, 30000));
        QCOMPARE(rig.streamer.state(), MultimediaTypes::StreamingStopped);

        const FileInfo info = discover(fileName);
        QVERIFY(info.readable);
        QCOMPARE(info.videoCaps, QStringLiteral("video/x-h264"));
        QVERIFY(info.durationMs >= 1000);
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
        QVERIFY(errors.count() >= 1);
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::RecordingError>(), MultimediaTypes::RecordingErrorFileAccess);

        // The next recording works.
        const QString fileName = m_dir.filePath(QStringLiteral("after-error.mp4"));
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
        QVERIFY(rig.states.isEmpty());
    }

    void stopWhileStarting()
    {
        Rig rig;
        startStream(rig);
        rig.recorder.setFileName(m_dir.filePath(QStringLiteral("short.mp4")));
        rig.recorder.start();
        rig.recorder.stop();
        QVERIFY(rig.waitFor(MultimediaTypes::RecordingStopped));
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
        {
            auto rig = std::make_unique<Rig>();
            startStream(*rig);
            rig->recorder.setFileName(fileName);
            rig->recorder.start();
            QVERIFY(rig->waitFor(MultimediaTypes::RecordingRunning));
            QTest::qWait(800);
            if (state == MultimediaTypes::RecordingPaused)
                rig->recorder.pause();
            else if (state == MultimediaTypes::RecordingEnding)
                rig->recorder.stop();
            QCOMPARE(int(rig->recorder.state()), state);
        }
        const FileInfo info = discover(fileName);
        QVERIFY(info.readable);
        QVERIFY(info.durationMs >= 500);
    }
};

QTEST_MAIN(TestRtspVideoRecorderLogic)
#include "tst_rtspvideorecorderlogic.moc"
