// One program per user: the guard as a unit, and the built program started twice, the second time
// while the first writes a recording; the second start brings the first to the front and ends
// without touching the recording, the log or the settings.

#include "instanceguard.h"

#include "multimedia/unfinishedrecordings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

constexpr int StartTimeoutMs = 60000;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program with a home, data and runtime folder of its own, offscreen, its output collected.
class Program
{
public:
    Program(const QString &home, const QString &runtime)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("GV_POWER_BACKEND"), QStringLiteral("simulated"));
        environment.insert(QStringLiteral("GV_WLAN_SIM"),
                           GvTest::sourceDir() + QStringLiteral("/platform/wlan/demo-systems.json"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(home);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }

    ~Program()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    bool start()
    {
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/gullyvane"), QStringList());
        return m_process.waitForStarted(10000);
    }

    // Waits until the output holds the text or the program has ended.
    bool waitFor(const QString &text, int timeoutMs = StartTimeoutMs)
    {
        return GvTest::waitUntil(
            [&] {
                m_output += QString::fromLocal8Bit(m_process.readAll());
                return m_output.contains(text) || m_process.state() == QProcess::NotRunning;
            },
            timeoutMs)
               && m_output.contains(text);
    }

    bool waitForEnd(int timeoutMs = StartTimeoutMs)
    {
        const bool ended = GvTest::waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
        m_output += QString::fromLocal8Bit(m_process.readAll());
        return ended;
    }

    QProcess &process() { return m_process; }
    QString output() const { return m_output; }

private:
    QProcess m_process;
    QString m_output;
};

const QString MainWindowShown = QStringLiteral("Main window shown with the screen ");
const QString Starting = QStringLiteral("[GullyvaneApplication] Starting application");

} // namespace

class tst_SingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void secondGuardFindsTheFirst();
    void askIsAnsweredByTheRunningOne();
    void foreignRequestIsIgnored();
    void secondStartWhileTheFirstRecords();
};

void tst_SingleInstance::secondGuardFindsTheFirst()
{
    const QString folder = m_dir.filePath(QStringLiteral("guard"));
    QVERIFY(QDir().mkpath(folder));
    // What a killed program left: a socket file nobody listens on.
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("/gullyvane.socket"), "left over"));
    {
        CInstanceGuard first(folder);
        QCOMPARE(first.claim(), CInstanceGuard::Claimed);
        CInstanceGuard second(folder);
        QCOMPARE(second.claim(), CInstanceGuard::AlreadyRunning);
        // Only the user reaches the socket.
        const QFileInfo socket(first.socketPath());
        QVERIFY(socket.exists());
        QCOMPARE(socket.ownerId(), uint(::geteuid()));
        QCOMPARE(socket.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                         | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }
    // Gone with the first: a new start is the only one again.
    CInstanceGuard next(folder);
    QCOMPARE(next.claim(), CInstanceGuard::Claimed);
}

void tst_SingleInstance::askIsAnsweredByTheRunningOne()
{
    const QString folder = m_dir.filePath(QStringLiteral("ask"));
    QVERIFY(QDir().mkpath(folder));
    CInstanceGuard second(folder);
    // Nobody runs: nothing answers, at once.
    QElapsedTimer unanswered;
    unanswered.start();
    QVERIFY(!second.askRunningToShow(20000));
    QVERIFY(unanswered.elapsed() < 10000);

    CInstanceGuard first(folder);
    QCOMPARE(first.claim(), CInstanceGuard::Claimed);
    QSignalSpy shown(&first, &CInstanceGuard::showRequested);
    // The second start waits for its answer; the first answers from its event loop.
    bool answered = false;
    std::unique_ptr<QThread> asking(QThread::create([&] { answered = second.askRunningToShow(20000); }));
    asking->start();
    QVERIFY(GvTest::waitUntil([&] { return asking->isFinished(); }, 30000));
    QVERIFY(answered);
    QCOMPARE(shown.count(), 1);
}

void tst_SingleInstance::foreignRequestIsIgnored()
{
    const QString folder = m_dir.filePath(QStringLiteral("foreign"));
    QVERIFY(QDir().mkpath(folder));
    CInstanceGuard first(folder);
    QCOMPARE(first.claim(), CInstanceGuard::Claimed);
    QSignalSpy shown(&first, &CInstanceGuard::showRequested);
    for (const QByteArray &request : {QByteArray("quit\n"), QByteArray(200, 's')}) {
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(GvTest::waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
        socket.write(request);
        QVERIFY(GvTest::waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
        QVERIFY(socket.readAll().isEmpty());
    }
    QCOMPARE(shown.count(), 0);
}

void tst_SingleInstance::secondStartWhileTheFirstRecords()
{
    const QString home = m_dir.filePath(QStringLiteral("home"));
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString marks = home + QStringLiteral("/.local/share/gullyvane/unfinished-recordings");
    const QString videos = home + QStringLiteral("/Gullyvane-Projects/Harbour Road/Videos/");
    const auto placeRecording = [&](const QString &name) {
        const QString path = videos + name;
        return QDir().mkpath(videos) && QFile::copy(QStringLiteral(GV_CUT_RECORDING), path)
               && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
               && !Ryn::Multimedia::CUnfinishedRecordings::writeMark(marks, path).isEmpty();
    };
    // One the last run could not finish: the first start repairs it.
    QVERIFY(placeRecording(QStringLiteral("killed.mp4")));
    const QByteArray cut = contentOf(videos + QStringLiteral("killed.mp4"));

    Program first(home, runtime);
    QVERIFY2(first.start(), qPrintable(first.process().errorString()));
    QVERIFY2(first.waitFor(MainWindowShown), qPrintable(first.output()));
    QVERIFY(QDir(marks).entryList({QStringLiteral("*.mark")}, QDir::Files).isEmpty());
    QVERIFY(contentOf(videos + QStringLiteral("killed.mp4")) != cut);

    // The first writes a recording, cut so far as a running recording is.
    QVERIFY(placeRecording(QStringLiteral("running.mp4")));
    const QString running = videos + QStringLiteral("running.mp4");
    const QString settings = home + QStringLiteral("/.config/Quelto/Gullyvane.conf");
    const QByteArray settingsBefore = contentOf(settings);
    const QString log = home + QStringLiteral("/Gullyvane-Projects/Gullyvane.log");

    Program second(home, runtime);
    QVERIFY2(second.start(), qPrintable(second.process().errorString()));
    QVERIFY2(second.waitForEnd(), qPrintable(second.output()));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.process().exitCode() == 0, qPrintable(second.output()));
    QVERIFY2(second.output().contains(QStringLiteral("already running")), qPrintable(second.output()));
    QVERIFY2(first.waitFor(QStringLiteral("Another start of the program brings this one to the front.")),
             qPrintable(first.output()));
    QCOMPARE(first.process().state(), QProcess::Running);

    // Nothing of the first's was touched.
    QCOMPARE(QDir(marks).entryList({QStringLiteral("*.mark")}, QDir::Files).size(), 1);
    QCOMPARE(contentOf(running), cut);
    QCOMPARE(contentOf(settings), settingsBefore);
    QCOMPARE(QString::fromUtf8(contentOf(log)).count(Starting), 1);

    // Killed, the first leaves nothing that keeps the next start out.
    ::kill(pid_t(first.process().processId()), SIGKILL);
    QVERIFY(first.waitForEnd(10000));
    Program third(home, runtime);
    QVERIFY2(third.start(), qPrintable(third.process().errorString()));
    QVERIFY2(third.waitFor(MainWindowShown), qPrintable(third.output()));
    QCOMPARE(QString::fromUtf8(contentOf(log)).count(Starting), 2);
    // Its recording is no one's now, and repaired.
    QVERIFY(QDir(marks).entryList({QStringLiteral("*.mark")}, QDir::Files).isEmpty());
    QVERIFY(contentOf(running) != cut);
}

QTEST_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
