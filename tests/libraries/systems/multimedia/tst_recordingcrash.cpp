#include "streamingfixture.h"
#include "testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using Gv::Simulators::RtspTestServer;

// A recording process that dies mid-recording (crash, kill, power loss) leaves a file that plays up
// to about its last second.
class TestRecordingCrash : public QObject
{
    Q_OBJECT

    std::unique_ptr<RtspTestServer> m_server;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        gst_init(nullptr, nullptr);
        for (const char* factory : {"qtdemux", "h264parse", "avdec_h264", "mp4mux"})
            QVERIFY2(gst_element_factory_find(factory), factory);
        QVERIFY(m_dir.isValid());
        m_server.reset(new RtspTestServer(smallStreamOptions()));
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
    }

    void cleanupTestCase() { m_server.reset(); }

    void killedRecordingPlays_data()
    {
        QTest::addColumn<int>("killAfterMs");
        QTest::newRow("within the second fragment") << 1600;
        QTest::newRow("later") << 3700;
    }

    void killedRecordingPlays()
    {
        QFETCH(int, killAfterMs);
        const QString fileName = m_dir.filePath(QStringLiteral("killed-%1.mp4").arg(killAfterMs));
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/gv-recording-helper"),
                     {m_server->url(), fileName});
        QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));

        int recordedMs = -1;
        QByteArray output;
        const bool reached = GvTest::waitUntil(
            [&] {
                while (helper.canReadLine()) {
                    const QByteArray line = helper.readLine().trimmed();
                    output += line + ' ';
                    if (line.startsWith("recorded "))
                        recordedMs = line.mid(9).toInt();
                }
                return recordedMs >= killAfterMs || helper.state() != QProcess::Running;
            },
            20000);
        QVERIFY2(reached && recordedMs >= killAfterMs, output.constData());
        ::kill(pid_t(helper.processId()), SIGKILL);
        QVERIFY(helper.waitForFinished(5000));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        const RecordedFileInfo info = discover(fileName);
        QVERIFY2(info.readable, qPrintable(fileName));
        QCOMPARE(info.videoCaps, QStringLiteral("video/x-h264"));

        QVector<RecordedSample> pictures;
        QVERIFY(readSamples(fileName, true, pictures));
        // A fragment is about a second long; the rest is slack for a busy machine.
        const qint64 lastMs = pictures.last().ptsMs;
        QVERIFY2(lastMs >= recordedMs - 2000,
                 qPrintable(QStringLiteral("plays %1 ms of %2 ms recorded").arg(lastMs).arg(recordedMs)));
        qInfo("plays %lld ms of %d ms recorded", lastMs, recordedMs);
        QVERIFY(pictures.first().keyFrame);
    }
};

QTEST_GUILESS_MAIN(TestRecordingCrash)
#include "tst_recordingcrash.moc"
