#include "multimedia/unfinishedrecordings.h"
#include "streamingfixture.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using Gv::Simulators::RtspTestServer;
using Ryn::Multimedia::CUnfinishedRecordings;

// A recording process that dies mid-recording (crash, kill, power loss) leaves a file that plays up
// to about its last second; the mark it leaves gets the file's length repaired at the next start.
// A recording cut by a failed write (a full disk) is repaired by the recorder itself.
class TestRecordingCrash : public QObject
{
    Q_OBJECT

    std::unique_ptr<RtspTestServer> m_server;
    QTemporaryDir m_dir;

    // Starts the helper and reads its lines until it has recorded that long, or has ended.
    struct Helper
    {
        QProcess process;
        int recordedMs = -1;
        bool stopped = false;
        QByteArray output;

        void readLines()
        {
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                output += line + ' ';
                if (line.startsWith("recorded "))
                    recordedMs = line.mid(9).toInt();
                if (line == "stopped")
                    stopped = true;
            }
        }
    };

    bool startHelper(Helper& helper, const QString& fileName, const QString& marks, qint64 largestFile = 0)
    {
        helper.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{m_server->url(), fileName, marks};
        if (largestFile > 0)
            arguments << QString::number(largestFile);
        helper.process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/gv-recording-helper"), arguments);
        return helper.process.waitForStarted();
    }

    static QStringList marksIn(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.mark")}, QDir::Files);
    }

    // The length a player finds equals what the file holds, give or take a fragment, and the file
    // plays from a key frame to its end.
    static void checkLength(const QString& fileName, int recordedMs)
    {
        const RecordedFileInfo info = discover(fileName);
        QVERIFY2(info.readable, qPrintable(fileName));
        QCOMPARE(info.videoCaps, QStringLiteral("video/x-h264"));

        QVector<RecordedSample> pictures;
        QVERIFY(readSamples(fileName, true, pictures));
        QVERIFY(pictures.first().keyFrame);
        // A fragment is about a second long; the rest is slack for a busy machine.
        const qint64 lastMs = pictures.last().ptsMs;
        QVERIFY2(lastMs >= recordedMs - 2000,
                 qPrintable(QStringLiteral("plays %1 ms of %2 ms recorded").arg(lastMs).arg(recordedMs)));
        QVERIFY2(qAbs(info.durationMs - lastMs) <= kFragmentMs,
                 qPrintable(QStringLiteral("tells %1 ms, holds pictures up to %2 ms").arg(info.durationMs).arg(lastMs)));
        qInfo("tells %lld ms, holds pictures up to %lld ms of %d ms recorded", info.durationMs, lastMs, recordedMs);
    }

    static constexpr qint64 kFragmentMs = 1000;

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

    void killedRecordingIsRepairedAtTheNextStart_data()
    {
        QTest::addColumn<int>("killAfterMs");
        QTest::newRow("within the second fragment") << 1600;
        QTest::newRow("later") << 3700;
    }

    void killedRecordingIsRepairedAtTheNextStart()
    {
        QFETCH(int, killAfterMs);
        const QString fileName = m_dir.filePath(QStringLiteral("killed-%1.mp4").arg(killAfterMs));
        const QString marks = m_dir.filePath(QStringLiteral("marks-%1").arg(killAfterMs));
        Helper helper;
        QVERIFY2(startHelper(helper, fileName, marks), qPrintable(helper.process.errorString()));

        const bool reached = GvTest::waitUntil(
            [&] {
                helper.readLines();
                return helper.recordedMs >= killAfterMs || helper.process.state() != QProcess::Running;
            },
            20000);
        QVERIFY2(reached && helper.recordedMs >= killAfterMs, helper.output.constData());
        // A repair while the recording runs (another program's start-up) leaves it to its writer.
        QCOMPARE(CUnfinishedRecordings::repairMarkedRecordings(marks), 0);
        QCOMPARE(marksIn(marks).size(), 1);
        ::kill(pid_t(helper.process.processId()), SIGKILL);
        QVERIFY(helper.process.waitForFinished(5000));
        QCOMPARE(helper.process.exitStatus(), QProcess::CrashExit);

        // The next start finds the recording by its mark, repairs it and drops the mark.
        QCOMPARE(marksIn(marks).size(), 1);
        QCOMPARE(CUnfinishedRecordings::repairMarkedRecordings(marks), 1);
        QVERIFY(marksIn(marks).isEmpty());
        checkLength(fileName, helper.recordedMs);
    }

    void recordingCutByAFullDiskIsRepairedAtOnce()
    {
        const QString fileName = m_dir.filePath(QStringLiteral("full-disk.mp4"));
        const QString marks = m_dir.filePath(QStringLiteral("marks-full-disk"));
        // About five seconds of the small test stream, several fragments.
        const qint64 largestFile = 1200 * 1024;
        Helper helper;
        QVERIFY2(startHelper(helper, fileName, marks, largestFile), qPrintable(helper.process.errorString()));
        const bool ended = GvTest::waitUntil(
            [&] {
                helper.readLines();
                return helper.process.state() != QProcess::Running;
            },
            30000);
        helper.readLines();
        QVERIFY2(ended, helper.output.constData());
        QCOMPARE(helper.process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(helper.stopped && helper.output.contains("error "), helper.output.constData());
        QVERIFY(QFileInfo(fileName).size() <= largestFile);

        // Repaired while the program ran: no mark is left for the next start.
        QVERIFY(marksIn(marks).isEmpty());
        checkLength(fileName, helper.recordedMs);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(discover(fileName).durationMs >= 2 * kFragmentMs, helper.output.constData());
    }
};

QTEST_GUILESS_MAIN(TestRecordingCrash)
#include "tst_recordingcrash.moc"
