// One program per user: the guard as a unit, and the built program started twice, the second time
// while the first writes a recording; the second start brings the first to the front and ends
// without touching the recording, the log or the settings. On the suite's virtual X display, the
// start-up id a launcher gives the second start reaches the first, which ends the launcher's start-up
// sequence with it.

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

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Default limit for both waits of Program. They also stop once the process has ended, so a program
// that dies early need not use up the whole minute.
constexpr int StartTimeoutMs = 60000;

// A file that is missing or cannot be opened gives the same empty array as an empty file. A
// settings file that exists neither before nor after a second start therefore compares equal.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program with a home, data and runtime folder of its own, offscreen, its output collected.
class Program
{
public:
    // Two instances built with the same home and runtime folder stand for two starts by the same
    // user; that is how a second start meets the first. Nothing runs yet, so setEnvironment() can
    // still change values until start().
    Program(const QString &home, const QString &runtime)
    {
        // Based on the suite's own environment so that values not replaced below, such as DISPLAY
        // for the X11 test, still reach the program.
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
        // An id or token from whatever launched the suite must not leak into the program; a test
        // that wants one sets it through setEnvironment().
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(home);
        // Both channels go into one stream, so a text is found whether the program writes it to
        // standard output or standard error.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }

    // A failing QVERIFY returns from the test function at once, so this is what ends a program
    // still running then. The wait lets the killed process be collected before the QProcess goes
    // away.
    ~Program()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // The program is looked for beside the test's own executable. True means the process was
    // launched, not that it is ready; for that the tests wait for a line of its output.
    bool start()
    {
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/gullyvane"), QStringList());
        return m_process.waitForStarted(10000);
    }

    // Waits until the output holds the text or the program has ended.
    bool waitFor(const QString &text, int timeoutMs = StartTimeoutMs)
    {
        // Output arrives in pieces, so it is gathered before the search: a text split over two
        // reads is still found, and one that came earlier matches at once. Because the end of the
        // process also stops the wait, the text is checked again afterwards; a program that ended
        // without it gives false.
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
        // True says only that the process is gone, after a crash as well; callers check exit
        // status and exit code themselves.
        const bool ended = GvTest::waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
        // Picks up what was written since the last read, so messages printed just before the end
        // are in output().
        m_output += QString::fromLocal8Bit(m_process.readAll());
        return ended;
    }

    // Replaces an existing value, such as offscreen by xcb. Call it before start(): a running
    // process keeps the environment it was launched with.
    void setEnvironment(const QString &name, const QString &value)
    {
        QProcessEnvironment environment = m_process.processEnvironment();
        environment.insert(name, value);
        m_process.setProcessEnvironment(environment);
    }

    QProcess &process() { return m_process; }
    QString output() const { return m_output; }
    // Collects new output first, unlike output(), so a condition that is checked repeatedly sees
    // the text grow.
    QString readOutput()
    {
        m_output += QString::fromLocal8Bit(m_process.readAll());
        return m_output;
    }

private:
    QProcess m_process;
    // All output since the start, never cleared, so counting a sentence in it covers the whole
    // run.
    QString m_output;
};

// A client of the X display that sees what the start-up notification sends to the root window, as a
// launcher does, and reads the windows' start-up ids.
class StartupMessages
{
public:
    // The null name makes xcb use DISPLAY. xcb_connect returns an object even on failure, so the
    // error check here and the disconnect in the destructor work on it either way; m_root then
    // stays 0.
    StartupMessages()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Start-up messages are client messages sent to the root window with the property change
        // mask. The X server delivers them to clients that selected this mask there, so it is
        // needed although property events themselves are ignored.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_begin = atom("_NET_STARTUP_INFO_BEGIN");
        m_more = atom("_NET_STARTUP_INFO");
        m_startupId = atom("_NET_STARTUP_ID");
        xcb_flush(m_connection);
    }
    ~StartupMessages() { xcb_disconnect(m_connection); }

    bool isConnected() const { return !xcb_connection_has_error(m_connection) && m_root; }

    // The whole messages received so far.
    QList<QByteArray> messages()
    {
        // Polling does not block: this takes what has arrived and returns, so a test waiting for a
        // message has to call messages() repeatedly.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            // The top bit marks an event sent by another client rather than made by the server. A
            // sent client message arrives as 161 (128 + 33) and matches 33 only once that bit is
            // masked off.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (message->type == m_begin)
                    m_partial[message->window].clear();
                if (message->type == m_begin || message->type == m_more) {
                    // Pieces are gathered per sender window, so messages from two senders that
                    // arrive interleaved do not mix.
                    QByteArray &text = m_partial[message->window];
                    // One event carries 20 bytes, and a zero byte ends the text. "remove: ID="
                    // with the 43-character id used below makes 54 characters plus the zero, 55
                    // bytes, and so takes three events: 20, 20 and 15 bytes.
                    text += QByteArray(reinterpret_cast<const char *>(message->data.data8), 20);
                    if (text.contains('\0')) {
                        m_messages.append(text.left(text.indexOf('\0')));
                        m_partial.remove(message->window);
                    }
                }
            }
            // xcb hands over each event as allocated memory that the caller has to free.
            std::free(event);
        }
        // Finished messages are kept, so a later call returns the earlier ones too and a test can
        // compare the complete history.
        return m_messages;
    }

    // The start-up ids of the top-level windows.
    QList<QByteArray> windowStartupIds()
    {
        // Looks at direct children of the root window. A window manager that puts windows into
        // frames would move them a level deeper, out of reach of this search.
        QList<QByteArray> ids;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &std::free);
        if (!tree)
            return ids;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            // One round trip per window. A window destroyed since the tree was read gives no reply
            // and is skipped, as is one without the property. The 1024 counts units of four bytes,
            // so up to 4096 bytes are read.
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
                xcb_get_property_reply(m_connection,
                                       xcb_get_property(m_connection, 0, children[i], m_startupId, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                       nullptr),
                &std::free);
            if (property && xcb_get_property_value_length(property.get()) > 0)
                ids.append(QByteArray(static_cast<const char *>(xcb_get_property_value(property.get())),
                                      xcb_get_property_value_length(property.get())));
        }
        return ids;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        // The 0 asks the server to create the atom if it does not exist yet. This client can thus
        // connect before the program has used the name, and both still get the same number.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_begin = XCB_ATOM_NONE;
    xcb_atom_t m_more = XCB_ATOM_NONE;
    xcb_atom_t m_startupId = XCB_ATOM_NONE;
    // Unfinished texts by sender window; a begin message clears the entry and the terminating zero
    // removes it.
    QHash<xcb_window_t, QByteArray> m_partial;
    QList<QByteArray> m_messages;
};

const QString MainWindowShown = QStringLiteral("Main window shown with the screen ");
// Counted in the log file, where it stands for one start that got as far as running the
// application; a start that gives way to a running one must not add another.
const QString Starting = QStringLiteral("[GullyvaneApplication] Starting application");

} // namespace

// The tests share one temporary folder, but each works in subfolders of its own, so a socket or
// recording of one test cannot affect another.
class tst_SingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // QSignalSpy stores signal arguments as QVariant, which needs the type known to the
        // meta-object system before a spy records it.
        qRegisterMetaType<CStartupActivation>();
    }

    void secondGuardFindsTheFirst();
    void askIsAnsweredByTheRunningOne();
    void foreignRequestIsIgnored();
    void activationIsChecked_data();
    void activationIsChecked();
    void secondStartWhileTheFirstRecords();
    void secondStartHandsOnTheStartupId();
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
        // The refused claim must also leave the first guard's socket in place; the checks below
        // look at it while both guards exist.
        QCOMPARE(second.claim(), CInstanceGuard::AlreadyRunning);
        // Only the user reaches the socket.
        const QFileInfo socket(first.socketPath());
        QVERIFY(socket.exists());
        QCOMPARE(socket.ownerId(), uint(::geteuid()));
        // Masks out the four read and write bits for group and others; if one of them is set, the
        // result is not empty and the comparison fails.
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
    // This guard never claims the folder; asking works without a claim.
    CInstanceGuard second(folder);
    // Nobody runs: nothing answers, at once.
    QElapsedTimer unanswered;
    unanswered.start();
    QVERIFY(!second.askRunningToShow(20000));
    // The call may take 20 seconds, so returning in under 10 shows that it noticed the absence
    // instead of waiting out its limit.
    QVERIFY(unanswered.elapsed() < 10000);

    CInstanceGuard first(folder);
    QCOMPARE(first.claim(), CInstanceGuard::Claimed);
    QSignalSpy shown(&first, &CInstanceGuard::showRequested);
    // The second start waits for its answer; the first answers from its event loop, with what the
    // second start's launcher gave it.
    CStartupActivation activation;
    activation.startupId = QByteArrayLiteral("launcher;host;1234_TIME987654");
    activation.activationToken = QByteArrayLiteral("b3c1e0a2-7f44-4c5e-9d0e-token");
    bool answered = false;
    // Asking blocks its thread until the answer comes, while the first guard needs this thread's
    // event loop to give it; on one thread the two would wait for each other. The flag is written
    // over there and read here after the thread has finished.
    std::unique_ptr<QThread> asking(QThread::create([&] { answered = second.askRunningToShow(20000, activation); }));
    asking->start();
    // Longer than the 20 seconds the question may take, so a missing answer shows up as a false
    // result below rather than as a thread still running.
    QVERIFY(GvTest::waitUntil([&] { return asking->isFinished(); }, 30000));
    QVERIFY(answered);
    QCOMPARE(shown.count(), 1);
    const auto received = shown.first().first().value<CStartupActivation>();
    QCOMPARE(received.startupId, activation.startupId);
    QCOMPARE(received.activationToken, activation.activationToken);
}

// The id and the token come from another process: only what can be one passes, and a request with
// anything else is no request.
void tst_SingleInstance::activationIsChecked_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("startupId");
    QTest::addColumn<QByteArray>("activationToken");

    // Exactly the permitted length, which must pass whole; the "too long" row adds one character
    // and loses the value.
    const QByteArray longest(CStartupActivation::MaximumLength, 'i');
    QTest::newRow("plain") << QByteArray("show\n") << true << QByteArray() << QByteArray();
    // The token contains an equals sign of its own: the name ends at the first one, and the rest
    // belongs to the value.
    QTest::newRow("both") << QByteArray("show startup-id=kde;host;12_TIME34 activation-token=tok=en\n") << true
                          << QByteArray("kde;host;12_TIME34") << QByteArray("tok=en");
    QTest::newRow("longest") << QByteArray("show startup-id=" + longest + "\n") << true << longest << QByteArray();
    // Still accepted: a value that cannot be an id is dropped, but the request to show the window
    // stands. A wrong form, as in the last four rows, refuses the whole request.
    QTest::newRow("too long") << QByteArray("show startup-id=" + longest + "i\n") << true << QByteArray() << QByteArray();
    // A bad id does not cost the good token beside it.
    QTest::newRow("quote") << QByteArray("show startup-id=a\"b activation-token=t\n") << true << QByteArray()
                           << QByteArray("t");
    QTest::newRow("backslash") << QByteArray("show activation-token=a\\b\n") << true << QByteArray() << QByteArray();
    QTest::newRow("control") << QByteArray("show startup-id=a\x01b\n") << true << QByteArray() << QByteArray();
    QTest::newRow("not ASCII") << QByteArray("show startup-id=caf\xc3\xa9\n") << true << QByteArray() << QByteArray();
    QTest::newRow("empty") << QByteArray("show startup-id=\n") << true << QByteArray() << QByteArray();
    QTest::newRow("unknown field") << QByteArray("show command=rm\n") << false << QByteArray() << QByteArray();
    QTest::newRow("two spaces") << QByteArray("show  startup-id=a\n") << false << QByteArray() << QByteArray();
    QTest::newRow("no line end") << QByteArray("show") << false << QByteArray() << QByteArray();
    // The word has to match whole; beginning with "show" is not enough.
    QTest::newRow("other") << QByteArray("shown\n") << false << QByteArray() << QByteArray();
}

void tst_SingleInstance::activationIsChecked()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, startupId);
    QFETCH(QByteArray, activationToken);
    CStartupActivation activation;
    QCOMPARE(CInstanceGuard::parseShowRequest(line, &activation), accepted);
    // Compared for refused requests too: these must leave both fields empty.
    QCOMPARE(activation.startupId, startupId);
    QCOMPARE(activation.activationToken, activationToken);
    // What a second start sends is what the first reads back.
    if (accepted) {
        CStartupActivation again;
        // Where a value was dropped, its field is empty here, and an empty field has to come back
        // empty after being written and parsed again.
        QVERIFY(CInstanceGuard::parseShowRequest(CInstanceGuard::showRequest(activation), &again));
        QCOMPARE(again.startupId, startupId);
        QCOMPARE(again.activationToken, activationToken);
    }
}

void tst_SingleInstance::foreignRequestIsIgnored()
{
    const QString folder = m_dir.filePath(QStringLiteral("foreign"));
    QVERIFY(QDir().mkpath(folder));
    CInstanceGuard first(folder);
    QCOMPARE(first.claim(), CInstanceGuard::Claimed);
    QSignalSpy shown(&first, &CInstanceGuard::showRequested);
    // One complete line with an unknown word, and 200 bytes without a line end, which must not
    // keep the guard waiting for the rest.
    for (const QByteArray &request : {QByteArray("quit\n"), QByteArray(200, 's')}) {
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(GvTest::waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
        socket.write(request);
        // The test never disconnects by itself, so reaching this state means the guard closed the
        // connection.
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
    // The standard for XDG_RUNTIME_DIR asks for a folder that the owner alone can access.
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString marks = home + QStringLiteral("/.local/share/gullyvane/unfinished-recordings");
    const QString videos = home + QStringLiteral("/Gullyvane-Projects/Harbour Road/Videos/");
    // The copy takes over the source's permissions, which may be read-only, so they are set to let
    // the program repair the file. The mark comes last and names the finished copy; an empty
    // result from writeMark counts as failure.
    const auto placeRecording = [&](const QString &name) {
        const QString path = videos + name;
        return QDir().mkpath(videos) && QFile::copy(QStringLiteral(GV_CUT_RECORDING), path)
               && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
               && !Ryn::Multimedia::CUnfinishedRecordings::writeMark(marks, path).isEmpty();
    };
    // One the last run could not finish: the first start repairs it.
    QVERIFY(placeRecording(QStringLiteral("killed.mp4")));
    // Read before the first start changes the file. Both recordings are copies of the same source,
    // so this also serves as the expected content of running.mp4.
    const QByteArray cut = contentOf(videos + QStringLiteral("killed.mp4"));

    Program first(home, runtime);
    QVERIFY2(first.start(), qPrintable(first.process().errorString()));
    QVERIFY2(first.waitFor(MainWindowShown), qPrintable(first.output()));
    // The main window is shown by now, and the repair has to be done by then: the mark is gone and
    // the content differs.
    QVERIFY(QDir(marks).entryList({QStringLiteral("*.mark")}, QDir::Files).isEmpty());
    QVERIFY(contentOf(videos + QStringLiteral("killed.mp4")) != cut);

    // The first writes a recording, cut so far as a running recording is.
    QVERIFY(placeRecording(QStringLiteral("running.mp4")));
    const QString running = videos + QStringLiteral("running.mp4");
    const QString settings = home + QStringLiteral("/.config/Quelto/Gullyvane.conf");
    // Taken once the first program is up, so settings written during its own start do not count as
    // a change.
    const QByteArray settingsBefore = contentOf(settings);
    const QString log = home + QStringLiteral("/Gullyvane-Projects/Gullyvane.log");

    Program second(home, runtime);
    QVERIFY2(second.start(), qPrintable(second.process().errorString()));
    QVERIFY2(second.waitForEnd(), qPrintable(second.output()));
    // Checked before the exit code, which means something only after a normal exit.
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
    // The log is continued across runs: one entry from the first program, one from the third, none
    // from the second.
    QCOMPARE(QString::fromUtf8(contentOf(log)).count(Starting), 2);
    // Its recording is no one's now, and repaired.
    QVERIFY(QDir(marks).entryList({QStringLiteral("*.mark")}, QDir::Files).isEmpty());
    QVERIFY(contentOf(running) != cut);
}

// With a launcher's start-up id (X11): the second start hands it on, the first marks its window with
// it and sends the message that ends the launcher's start-up sequence; ids that cannot be one go
// nowhere.
void tst_SingleInstance::secondStartHandsOnTheStartupId()
{
    // Connected before any program starts, so no message sent to the root window is missed.
    StartupMessages display;
    QVERIFY2(display.isConnected(), "the suite runs on a virtual X display");
    const QString home = m_dir.filePath(QStringLiteral("x11-home"));
    const QString runtime = m_dir.filePath(QStringLiteral("x11-runtime"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    Program first(home, runtime);
    // The offscreen platform creates no X windows, so there would be nothing to carry the id.
    first.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QVERIFY2(first.start(), qPrintable(first.process().errorString()));
    QVERIFY2(first.waitFor(MainWindowShown), qPrintable(first.output()));

    // True only if the second program started, ended by itself with code 0 and reported the
    // running one. The token is the same in each call; just the id varies.
    const auto startSecond = [&](const QByteArray &startupId) {
        Program second(home, runtime);
        second.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        second.setEnvironment(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromLatin1(startupId));
        second.setEnvironment(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-of-the-launcher"));
        return second.start() && second.waitForEnd() && second.process().exitCode() == 0
               && second.output().contains(QStringLiteral("already running"));
    };
    // Not ids: no message, no property.
    for (const QByteArray &notAnId : {QByteArray("two words_TIME1"), QByteArray(300, 'x'), QByteArray("say\"hello\"")})
        QVERIFY2(startSecond(notAnId), notAnId.constData());
    const QByteArray startupId = QByteArrayLiteral("launcher/gullyvane/4242-0-tablet_TIME123456");
    QVERIFY(startSecond(startupId));

    // The message comes from the first program, which may still be sending it when the second has
    // ended.
    QVERIFY(GvTest::waitUntil([&] { return !display.messages().isEmpty(); }, 30000));
    // Compares the whole list, so a second message or one for a refused id would fail here.
    QCOMPARE(display.messages(), QList<QByteArray>{QByteArrayLiteral("remove: ID=") + startupId});
    QVERIFY(display.windowStartupIds().contains(startupId));
    QCOMPARE(first.process().state(), QProcess::Running);
    // Each start brought it to the front, with an id or without.
    QVERIFY2(GvTest::waitUntil([&] { return first.readOutput().count(QStringLiteral("brings this one to the front")) == 4; }, 30000),
             qPrintable(first.output()));
}

QTEST_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
