// The multimedia log hides the credentials of stream addresses, writes GStreamer's own line format,
// stays within two files of its size and never fills its disk. It lies on a small volume of the
// suite's own. The start-up cases run the program's set-up in child processes of the suite: every
// line from GStreamer's first goes through the log's writer, and a new start keeps the log before.

#include "boundedlogfile.h"
#include "gstmultimedialibrary.h"
#include "gstreamerdebuglog.h"
#include "smallvolumes.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <gst/gst.h>

GST_DEBUG_CATEGORY_STATIC(gvTestCategory);

namespace {

QString g_privateMountsMissing;

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 MaximumFileSize = 64 * 1024;
// Room for the reserve and a little more.
constexpr qint64 VolumeSize = Quelto::Logging::CBoundedLogFile::DefaultFreeSpaceReserve + 4 * MiB;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A child run: the program's set-up of the log and of GStreamer, then one line of its own.
const char ChildLogVariable[] = "GV_TEST_GSTREAMER_LOG";
const char ChildNameVariable[] = "GV_TEST_RUN_NAME";
// GStreamer prints its plug-in path at full detail while it starts: a line with an address in it
// before anything of the program could run.
const QString PluginPathWithCredentials = QStringLiteral("rtsp://admin:s3cret@127.0.0.1/plugins");

int runChild(int argc, char *argv[])
{
    GvGStreamerDebugLog::start(QFile::decodeName(qgetenv(ChildLogVariable)));
    if (!Ryn::GStreamer::CGstMultimediaLibrary::initialize(&argc, &argv))
        return 2;
    GST_DEBUG_CATEGORY_INIT(gvTestCategory, "gvtest", 0, "test");
    GST_CAT_DEBUG(gvTestCategory, "run %s ends, rtsp://admin:s3cret@127.0.0.1/live", qgetenv(ChildNameVariable).constData());
    return 0;
}

} // namespace

class tst_GStreamerDebugLog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    QString m_volume;
    QString m_path;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void masking_data();
    void masking();
    void logFileHoldsNoPassword();
    void linesAsGStreamerWritesThem();
    void logFileStaysBounded();
    void fullDiskIsNeverReached();
    void restartKeepsThePreviousRun();
    void nearlyFullDiskFromTheFirstLine();

private:
    // Runs the program's set-up in a child process with its log at path; its standard error output.
    bool startChild(const QString &logPath, const QString &name, QByteArray *errors);
};

void tst_GStreamerDebugLog::initTestCase()
{
    QVERIFY(m_work.isValid());
    m_volume = m_work.filePath(QStringLiteral("volume"));
    QString error;
    if (g_privateMountsMissing.isEmpty() && !GvTest::mountSmallVolume(m_volume, VolumeSize, &error))
        g_privateMountsMissing = error;
    if (!g_privateMountsMissing.isEmpty())
        QVERIFY(QDir().mkpath(m_volume));
    m_path = QDir(m_volume).filePath(QStringLiteral("GStreamer.log"));
    GvGStreamerDebugLog::start(m_path, MaximumFileSize);
    gst_init(nullptr, nullptr);
    // From here on the suite's own lines only: the cases count and place them.
    gst_debug_set_threshold_from_string("gvtest:6", TRUE);
    GST_DEBUG_CATEGORY_INIT(gvTestCategory, "gvtest", 0, "test");
}

void tst_GStreamerDebugLog::cleanupTestCase()
{
    if (g_privateMountsMissing.isEmpty())
        GvTest::unmountVolume(m_volume, nullptr);
}

void tst_GStreamerDebugLog::masking_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("user and password") << QStringLiteral("location rtsp://admin:s3cret@192.168.0.100:554/live ok")
                                       << QStringLiteral("location rtsp://***@192.168.0.100:554/live ok");
    QTest::newRow("user only") << QStringLiteral("http://guest@host/") << QStringLiteral("http://***@host/");
    QTest::newRow("two addresses") << QStringLiteral("rtsp://a:b@h1/x and rtspt://c:d@h2/y")
                                   << QStringLiteral("rtsp://***@h1/x and rtspt://***@h2/y");
    QTest::newRow("no credentials") << QStringLiteral("rtsp://127.0.0.1:8554/test")
                                    << QStringLiteral("rtsp://127.0.0.1:8554/test");
    QTest::newRow("at sign in the path") << QStringLiteral("rtsp://host/a@b") << QStringLiteral("rtsp://host/a@b");
    QTest::newRow("mail address") << QStringLiteral("mail user@example.org") << QStringLiteral("mail user@example.org");
}

void tst_GStreamerDebugLog::masking()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(GvGStreamerDebugLog::withoutUrlCredentials(text), expected);
}

void tst_GStreamerDebugLog::logFileHoldsNoPassword()
{
    GST_CAT_DEBUG(gvTestCategory, "connecting to rtsp://admin:s3cret@127.0.0.1:8554/live");
    GST_CAT_TRACE(gvTestCategory, "beyond the threshold");

    const QByteArray text = readAll(m_path);
    QVERIFY2(text.contains("connecting to rtsp://***@127.0.0.1:8554/live"), text.constData());
    QVERIFY(!text.contains("s3cret"));
    QVERIFY(!text.contains("beyond the threshold"));
}

// Time since GStreamer's start, process, thread, level, category, place, object and message, as
// GStreamer's default writer has them, so that the tools that read its logs read ours.
void tst_GStreamerDebugLog::linesAsGStreamerWritesThem()
{
    GstElement *bin = gst_bin_new("camera-source");
    GST_CAT_INFO_OBJECT(gvTestCategory, bin, "line with an object");
    gst_object_unref(bin);
    GST_CAT_LOG(gvTestCategory, "line without one");

    const QString text = QString::fromUtf8(readAll(m_path));
    const QString head = QStringLiteral("^\\d+:\\d\\d:\\d\\d\\.\\d{9} +%1 +0x[0-9a-f]+ ").arg(QCoreApplication::applicationPid());
    const QString place = QStringLiteral(" +gvtest tst_gstreamerdebuglog\\.cpp:\\d+:linesAsGStreamerWritesThem:");
    QVERIFY2(text.contains(QRegularExpression(head + QStringLiteral("INFO") + place + QStringLiteral("<camera-source> line with an object$"),
                                              QRegularExpression::MultilineOption)),
             qPrintable(text.right(400)));
    QVERIFY2(text.contains(QRegularExpression(head + QStringLiteral("LOG") + place + QStringLiteral(" line without one$"),
                                              QRegularExpression::MultilineOption)),
             qPrintable(text.right(400)));
}

// At full detail GStreamer writes megabytes a second: the file keeps the newest part, two files at most.
void tst_GStreamerDebugLog::logFileStaysBounded()
{
    const QString filler(200, QLatin1Char('x'));
    for (int i = 0; i < 2000; ++i)
        GST_CAT_DEBUG(gvTestCategory, "bounded %d %s", i, qPrintable(filler));

    const qint64 longestLine = 400;
    const QString previous = m_path + QStringLiteral(".1");
    QVERIFY2(QFileInfo(m_path).size() < MaximumFileSize + longestLine, qPrintable(QString::number(QFileInfo(m_path).size())));
    QVERIFY(QFileInfo(previous).size() >= MaximumFileSize);
    QVERIFY(QFileInfo(previous).size() < MaximumFileSize + longestLine);
    QCOMPARE(QDir(m_volume).entryList({QStringLiteral("GStreamer.log*")}, QDir::Files).size(), 2);
    // The newest line may have filled a file and be the last of the one put aside.
    const QByteArray kept = readAll(previous) + readAll(m_path);
    QVERIFY(kept.contains(" bounded 1999 "));
    QVERIFY(!kept.contains(" bounded 0 "));
}

// With the rest of the disk full the log writes nothing (beyond a note), and it goes on once there is room.
void tst_GStreamerDebugLog::fullDiskIsNeverReached()
{
    if (!g_privateMountsMissing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no small volume can be made: ") + g_privateMountsMissing));
    using Quelto::Logging::CBoundedLogFile;
    const QString previous = m_path + QStringLiteral(".1");
    const QString others = QDir(m_volume).filePath(QStringLiteral("recording.mp4"));
    const qint64 left = CBoundedLogFile::DefaultFreeSpaceReserve - 256 * 1024;
    QVERIFY(GvTest::writeFile(others, QByteArray(CBoundedLogFile::freeSpace(m_path) - left, 'r')));

    // More than it may write between two looks at the free space.
    const QString filler(1000, QLatin1Char('y'));
    int number = 0;
    for (; number < 1100; ++number)
        GST_CAT_DEBUG(gvTestCategory, "crowded %d %s", number, qPrintable(filler));
    const QByteArray stopped = readAll(m_path);
    QVERIFY2(stopped.endsWith(": less than 64 MiB free on its disk ---\n"), stopped.right(300).constData());
    const qint64 stoppedSize = QFileInfo(m_path).size();
    const qint64 previousSize = QFileInfo(previous).size();
    for (int i = 0; i < 300; ++i)
        GST_CAT_DEBUG(gvTestCategory, "crowded %d %s", number++, qPrintable(filler));
    QCOMPARE(QFileInfo(m_path).size(), stoppedSize);
    QCOMPARE(QFileInfo(previous).size(), previousSize);

    QVERIFY(QFile::remove(others));
    const auto goesOn = [&] {
        return readAll(m_path).contains("--- log goes on at ") || readAll(previous).contains("--- log goes on at ");
    };
    for (const int last = number + 1100; !goesOn() && number < last; ++number)
        GST_CAT_DEBUG(gvTestCategory, "crowded %d %s", number, qPrintable(filler));
    QVERIFY(goesOn());
    GST_CAT_DEBUG(gvTestCategory, "room again");
    QVERIFY2(readAll(m_path).endsWith(" room again\n"), readAll(m_path).right(300).constData());
}

bool tst_GStreamerDebugLog::startChild(const QString &logPath, const QString &name, QByteArray *errors)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(ChildLogVariable), logPath);
    environment.insert(QLatin1String(ChildNameVariable), name);
    // The suite's own plug-in registry: made by the first child, as on a first start.
    environment.insert(QStringLiteral("GST_REGISTRY"), m_work.filePath(QStringLiteral("registry.bin")));
    environment.insert(QStringLiteral("GST_PLUGIN_PATH"), m_work.filePath(PluginPathWithCredentials));
    environment.remove(QStringLiteral("GST_DEBUG"));
    environment.remove(QStringLiteral("GST_DEBUG_FILE"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    const bool finished = child.waitForFinished(120000);
    *errors = child.readAllStandardError();
    if (!finished)
        child.kill();
    return finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// Support asks for the log of the run that had the fault after the program was started again: the
// new start appends to it, its own first lines already through the writer (no colours, no credentials).
void tst_GStreamerDebugLog::restartKeepsThePreviousRun()
{
    const QString path = m_work.filePath(QStringLiteral("restart/GStreamer.log"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QByteArray errors;
    QVERIFY2(startChild(path, QStringLiteral("one"), &errors), errors.right(2000).constData());
    const QByteArray first = readAll(path);
    QVERIFY2(first.contains(" run one ends, "), first.right(400).constData());
    QVERIFY2(startChild(path, QStringLiteral("two"), &errors), errors.right(2000).constData());
    // Not even GStreamer's plug-in scanner prints on the console at full detail.
    QVERIFY2(!errors.contains("GST_"), errors.left(2000).constData());

    const QByteArray text = readAll(path) + readAll(path + QStringLiteral(".1"));
    QVERIFY2(text.startsWith(first), text.left(400).constData());
    QVERIFY2(text.indexOf(" run two ends, ") > first.size(), text.right(400).constData());
    // Each start from GStreamer's first message on, the one it writes as it looks for its own library.
    const auto lineAt = [&](int offset) { return text.mid(offset, text.indexOf('\n', offset) - offset); };
    QVERIFY2(lineAt(0).contains(":priv_gst_get_relocated_libgstreamer:"), lineAt(0).constData());
    QVERIFY2(lineAt(first.size()).contains(":priv_gst_get_relocated_libgstreamer:"), lineAt(first.size()).constData());
    QVERIFY(first.size() > 100000);
    QVERIFY2(!text.contains('\x1b'), text.mid(text.indexOf('\x1b') - 200, 400).constData());
    QVERIFY(!text.contains("admin:s3cret"));
    QCOMPARE(text.count("rtsp://***@127.0.0.1/plugins"), 2);
    QCOMPARE(text.count("rtsp://***@127.0.0.1/live"), 2);
}

// With the disk at its reserve when the program starts, the log writes nothing but the note that it stopped.
void tst_GStreamerDebugLog::nearlyFullDiskFromTheFirstLine()
{
    if (!g_privateMountsMissing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no small volume can be made: ") + g_privateMountsMissing));
    using Quelto::Logging::CBoundedLogFile;
    const QString path = QDir(m_volume).filePath(QStringLiteral("start/GStreamer.log"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const QString others = QDir(m_volume).filePath(QStringLiteral("photos.bin"));
    const qint64 left = CBoundedLogFile::DefaultFreeSpaceReserve - 256 * 1024;
    QVERIFY(GvTest::writeFile(others, QByteArray(CBoundedLogFile::freeSpace(path) - left, 'p')));

    QByteArray errors;
    const bool ran = startChild(path, QStringLiteral("crowded"), &errors);
    const qint64 free = CBoundedLogFile::freeSpace(path);
    const QByteArray text = readAll(path);
    QVERIFY(QFile::remove(others));
    QVERIFY2(ran, errors.right(2000).constData());
    QVERIFY2(text.startsWith("--- log stopped at ") && text.count('\n') == 1, text.left(400).constData());
    QVERIFY2(text.endsWith(": less than 64 MiB free on its disk ---\n"), text.left(400).constData());
    QVERIFY(free >= left - 4096);
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(ChildLogVariable))
        return runChild(argc, argv);
    // Before any thread exists (GStreamer makes some): the small volume is the suite's own.
    GvTest::enterPrivateMountNamespace(&g_privateMountsMissing);
    QCoreApplication application(argc, argv);
    tst_GStreamerDebugLog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gstreamerdebuglog.moc"
