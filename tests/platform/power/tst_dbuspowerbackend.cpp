/*
 * The slots share one private bus and depend on running in the order they are declared.
 * initTestCase points both bus addresses at the private daemon, withoutServices needs a bus on
 * which no mock has registered yet, and later slots add mocks that stay up until cleanupTestCase.
 * startMock launches a Python process and waits for its service name, callMock then shapes that
 * service through the mock's control interface, and inhibitorsOf reads back what logind holds. The
 * battery and keep-awake tests compare the backend's own answers with what these services were
 * told or have recorded.
 */
#include "dbuspowerbackend.h"
#include "powerbackend.h"

#include "testsupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using Gv::Power::CDBusPowerBackend;

namespace {
const QString Python = QStringLiteral("/usr/bin/python3");
const QString MockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
} // namespace

// Runs the backend against python3-dbusmock's UPower and logind templates and a plain mock of
// the screen saver, all on one private bus that this test starts and stops.
class TestDBusPowerBackend : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Stays 0 when no daemon was started. cleanupTestCase checks for that, because kill() with pid
    // 0 would signal the test's whole process group.
    qint64 m_busPid = 0;
    // The test object owns the processes as their QObject parent; the list only lets
    // cleanupTestCase end them in good order.
    QList<QProcess *> m_mocks;

    // Returns true once the service name is on the bus. A started process is not enough, since
    // Python must still load the module and claim the name. False means no process within 5
    // seconds or no name within a further 10.
    bool startMock(const QStringList &arguments, const QString &service)
    {
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(Python, QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
        // Listed before the wait, so that cleanupTestCase also handles a mock that was slow to
        // start or never registered.
        m_mocks << process;
        if (!process->waitForStarted(5000))
            return false;
        // The session bus is asked even for mocks started with --system: both addresses lead to
        // the same daemon, so a name claimed over one connection is visible over the other.
        return GvTest::waitUntil(
            [&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(service).value(); }, 10000);
    }

    // Calls a method of the mock's control interface, not of the service it plays. A failure or a
    // timeout after 5 seconds comes back as an error message, so callers compare the reply type
    // with ReplyMessage.
    QDBusMessage callMock(const QString &service, const QString &path, const QString &method,
                          const QList<QVariant> &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, MockInterface, method);
        message.setArguments(arguments);
        return QDBusConnection::systemBus().call(message, QDBus::Block, 5000);
    }

    // Lists the inhibitors registered under the name who as "what/mode", for example
    // "idle:sleep/block". A failed call gives an empty list too, so the tests first see the entry
    // present before they wait for it to go.
    QStringList inhibitorsOf(const QString &who)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
        const QDBusMessage reply = QDBusConnection::systemBus().call(message, QDBus::Block, 5000);
        QStringList what;
        if (reply.type() != QDBusMessage::ReplyMessage)
            return what;
        // The reply is an array of structures for which no C++ type is registered, so QtDBus
        // leaves it as a QDBusArgument that has to be walked by hand.
        const QDBusArgument argument = reply.arguments().value(0).value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QString w, inhibitorWho, why, mode;
            uint uid = 0, pid = 0;
            argument.beginStructure();
            // Extraction is sequential: all six fields must be read in the order of the signature,
            // including the ones not used here.
            argument >> w >> inhibitorWho >> why >> mode >> uid >> pid;
            argument.endStructure();
            if (inhibitorWho == who)
                what << w + QLatin1Char('/') + mode;
        }
        argument.endArray();
        return what;
    }

private slots:
    void initTestCase()
    {
        // The import is tried as well, because the interpreter can be there without the module. A
        // skip in initTestCase skips the test functions too.
        if (!QFileInfo::exists(Python) || QProcess::execute(Python, {"-c", "import dbusmock"}) != 0)
            QSKIP("python3-dbusmock is not installed");
        QVERIFY(m_dir.isValid());
        const QString address = QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("bus"));
        m_busPid = GvTest::startPrivateBus(address);
        QVERIFY2(m_busPid > 0, "dbus-daemon did not start");
        // Before QtDBus connects for the first time: both buses are the private one.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        // This makes the first connection. QtDBus keeps it for the rest of the process, so
        // changing the address variables later would have no effect.
        QVERIFY(QDBusConnection::systemBus().isConnected());
    }

    void cleanupTestCase()
    {
        // The mocks end before the bus they are connected to. Each has 3 seconds to react to
        // terminate() before it is killed, and the last wait collects it so that no QProcess is
        // destroyed while still running.
        for (QProcess *process : qAsConst(m_mocks)) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished(3000);
        }
        if (m_busPid > 0)
            ::kill(pid_t(m_busPid), SIGTERM);
    }

    // A bus without UPower, logind or screen saver: nothing to report, nothing held, no failure.
    void withoutServices()
    {
        CDBusPowerBackend backend(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
        QCOMPARE(backend.batteryLevel(), 0);
        backend.setKeepAwake(true);
        // The flag tells what is actually held, not what was asked for: with no service to grant
        // the request it stays false.
        QVERIFY(!backend.isKeepingAwake());
        backend.setKeepAwake(false);
        QVERIFY(!backend.isKeepingAwake());
    }

    void withoutBusConnection()
    {
        // No daemon listens on this path, so the result is a connection object that is not
        // connected. The backend gets it for both buses and must cope from its constructor on.
        const QDBusConnection none = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("absent")), QStringLiteral("absent"));
        CDBusPowerBackend backend(none, none);
        QCOMPARE(backend.batteryLevel(), 0);
        backend.setKeepAwake(true);
        QVERIFY(!backend.isKeepingAwake());
    }

    void batteryFromUPower()
    {
        QVERIFY(startMock({QStringLiteral("--system"), QStringLiteral("--template"), QStringLiteral("upower")},
                          QStringLiteral("org.freedesktop.UPower")));
        CDBusPowerBackend backend(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
        QCOMPARE(backend.batteryLevel(), 0); // no battery

        // The arguments are the device id, model name, percentage and seconds to empty. D-Bus
        // matches types strictly, hence the qlonglong for the 64-bit seconds.
        const QDBusMessage added = callMock(QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"),
                                            QStringLiteral("AddDischargingBattery"),
                                            {QStringLiteral("mock_BAT"), QStringLiteral("Mock Battery"), 30.4, qlonglong(1200)});
        QCOMPARE(added.type(), QDBusMessage::ReplyMessage);
        // The backend was built before the battery appeared, so the level must not be fixed at
        // construction. 30.4 gives 30.
        QCOMPARE(backend.batteryLevel(), 30);

        // The new device's path comes back as a string, but SetDeviceProperties takes an object
        // path, so it is wrapped in QDBusObjectPath below.
        const QString device = added.arguments().value(0).toString();
        QVariantMap properties{{QStringLiteral("Percentage"), 55.6}};
        QCOMPARE(callMock(QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"),
                          QStringLiteral("SetDeviceProperties"),
                          {QVariant::fromValue(QDBusObjectPath(device)), properties})
                     .type(),
                 QDBusMessage::ReplyMessage);
        // 55.6 gives 56 where 30.4 gave 30: the level is rounded to the nearest whole number, not
        // cut off.
        QCOMPARE(backend.batteryLevel(), 56);

        // The display device, once it reports a battery, wins.
        QCOMPARE(callMock(QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"),
                          QStringLiteral("SetupDisplayDevice"),
                          {2u, 2u, 77.0, 10.0, 20.0, 1.0, qlonglong(100), qlonglong(0), true, QStringLiteral(""), 1u})
                     .type(),
                 QDBusMessage::ReplyMessage);
        // The single battery still says 55.6, so 77 can only come from the display device, not
        // from a mean of the two.
        QCOMPARE(backend.batteryLevel(), 77);
    }

    void keepAwakeThroughLogindAndScreenSaver()
    {
        QVERIFY(startMock({QStringLiteral("--system"), QStringLiteral("--template"), QStringLiteral("logind")},
                          QStringLiteral("org.freedesktop.login1")));
        // Without a template the mock has a name, a path and an interface but no methods of its
        // own; the two AddMethod calls below supply them.
        QVERIFY(startMock({QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                           QStringLiteral("org.freedesktop.ScreenSaver")},
                          QStringLiteral("org.freedesktop.ScreenSaver")));
        const QString saver = QStringLiteral("org.freedesktop.ScreenSaver");
        const QString saverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
        // Inhibit takes two strings and returns the fixed cookie 77, which the check further down
        // looks for in UnInhibit.
        QCOMPARE(callMock(saver, saverPath, QStringLiteral("AddMethod"),
                          {QString(), QStringLiteral("Inhibit"), QStringLiteral("ss"), QStringLiteral("u"), QStringLiteral("ret = 77")})
                     .type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(callMock(saver, saverPath, QStringLiteral("AddMethod"),
                          {QString(), QStringLiteral("UnInhibit"), QStringLiteral("u"), QString(), QString()})
                     .type(),
                 QDBusMessage::ReplyMessage);

        // Held by pointer so that the end of the test can destroy it at a chosen moment.
        auto backend = std::make_unique<CDBusPowerBackend>(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
        backend->setKeepAwake(true);
        QVERIFY(backend->holdsLoginInhibitor());
        QVERIFY(backend->holdsScreenSaverInhibit());
        // One entry covers both idle and sleep, rather than one inhibitor for each.
        QCOMPARE(inhibitorsOf(QStringLiteral("Gullyvane")), QStringList(QStringLiteral("idle:sleep/block")));

        // A second request holds no second inhibitor.
        backend->setKeepAwake(true);
        QCOMPARE(inhibitorsOf(QStringLiteral("Gullyvane")).size(), 1);

        backend->setKeepAwake(false);
        QVERIFY(!backend->isKeepingAwake());
        // logind drops an inhibitor when its file descriptor is closed, which no reply confirms,
        // so the list is polled.
        QVERIFY(GvTest::waitUntil([&] { return inhibitorsOf(QStringLiteral("Gullyvane")).isEmpty(); }, 5000));
        // The mock keeps a log of calls per method; its entries hold a timestamp and the argument
        // list.
        const QDBusMessage calls = callMock(saver, saverPath, QStringLiteral("GetMethodCalls"), {QStringLiteral("UnInhibit")});
        QCOMPARE(calls.type(), QDBusMessage::ReplyMessage);
        const QDBusArgument list = calls.arguments().value(0).value<QDBusArgument>();
        int unInhibits = 0;
        list.beginArray();
        while (!list.atEnd()) {
            qulonglong time = 0;
            QVariantList arguments;
            list.beginStructure();
            list >> time >> arguments;
            list.endStructure();
            // The backend must hand back the cookie that Inhibit gave it.
            QCOMPARE(arguments.value(0).toUInt(), 77u);
            ++unInhibits;
        }
        list.endArray();
        // The count is needed because an empty log would pass the loop above without a single
        // comparison. One also shows that the repeated request left nothing extra to release.
        QCOMPARE(unInhibits, 1);

        // Destroying the backend while keeping awake releases as well.
        backend->setKeepAwake(true);
        // The inhibitor can be taken again after a release.
        QCOMPARE(inhibitorsOf(QStringLiteral("Gullyvane")).size(), 1);
        backend.reset();
        QVERIFY(GvTest::waitUntil([&] { return inhibitorsOf(QStringLiteral("Gullyvane")).isEmpty(); }, 5000));
    }

    void factoryPicksDBusByDefault()
    {
        // The caller's environment may already set the variable, which would hide the default.
        qunsetenv("GV_POWER_BACKEND");
        QCOMPARE(Gv::Power::createPowerBackend()->name(), QStringLiteral("dbus"));
        qputenv("GV_POWER_BACKEND", "Simulated");
        // The capitalised value selects the backend named in lower case, and the second call sees
        // the changed variable, so the choice is not kept from the first.
        QCOMPARE(Gv::Power::createPowerBackend()->name(), QStringLiteral("simulated"));
        qunsetenv("GV_POWER_BACKEND");
    }
};

QTEST_GUILESS_MAIN(TestDBusPowerBackend)
#include "tst_dbuspowerbackend.moc"
