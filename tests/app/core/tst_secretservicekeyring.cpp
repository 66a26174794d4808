// The remembered web password with the desktop keyring as Debian ships it: gnome-keyring-daemon on
// a private session bus, with its own keyring folder, in every state a tablet meets (no keyring,
// a locked one, an unlocked one, no keyring service at all). Each run of the program is a child
// process of this suite that loads the settings, may log in with "Remember me", and saves as the
// program does when it ends.

#include "settings/passwordprotector.h"
#include "settings/settings.h"

#include "settingsstore.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace {

const QString ServiceName = QStringLiteral("org.freedesktop.secrets");
const QString ServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString LoginKeyring = QStringLiteral("/org/freedesktop/secrets/collection/login");
const QByteArray LoginPassword = "tablet-login";
// How long a run may wait for the keyring where the suite wants the keyring's answer: a busy
// machine must not turn an unlocked keyring into one that did not answer.
const int PatientTimeout = 20000;
// A run that neither waits for the keyring nor hangs takes well under this, also on a busy machine.
const qint64 RunLimit = 15000;

enum class Keyring {
    Unlocked,           // the login keyring, unlocked as the desktop's login does it
    LockedAtStart,      // the login keyring read from disk and never unlocked (a tablet that logs in by itself)
    LockedWhileRunning, // unlocked, then locked through the service
    Missing,            // the service runs, no keyring was ever made
    NoService,          // nothing owns the service's name
};

QString storedValue(const QString &key)
{
    QScopedPointer<QSettings> store(GvSettingsStore::open());
    return store->value(QStringLiteral("Settings/") + key).toString();
}

QDBusMessage callService(const QString &path, const QString &interface, const QString &method,
                         const QList<QVariant> &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(ServiceName, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
}

// The default keyring's object path ("/" for none), empty when the service does not answer.
QString defaultKeyring()
{
    const QDBusMessage reply = callService(ServicePath, QStringLiteral("org.freedesktop.Secret.Service"),
                                           QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    return reply.arguments().constFirst().value<QDBusObjectPath>().path();
}

bool keyringIsLocked(const QString &path, bool *answered)
{
    const QDBusMessage reply =
        callService(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    *answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
    return *answered && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool loginKeyringIs(bool locked)
{
    bool answered = false;
    return defaultKeyring() == LoginKeyring && keyringIsLocked(LoginKeyring, &answered) == locked && answered;
}

// The child: one run of the program, as far as the remembered login goes.
// Arguments: --run <keyring timeout ms, 0 for the program's own> [<user> <password>]
int runOnce(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int run = arguments.indexOf(QStringLiteral("--run"));
    CPasswordProtector::setBackend(CPasswordProtector::BackendAutomatic);
    CPasswordProtector::setSecretServiceTimeout(arguments.value(run + 1).toInt());
    CSettings settings;
    settings.load();
    std::printf("loaded %s\n", settings.webPassword().toUtf8().toBase64().constData());
    if (arguments.size() > run + 3) {
        // Logged in with "Remember me".
        settings.setWebUserName(arguments.at(run + 2));
        settings.setWebPassword(arguments.at(run + 3));
    }
    settings.save();
    std::printf("saved\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Keyring)

class TestSecretServiceKeyring : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    qint64 m_busPid = 0;
    QProcess *m_daemon = nullptr;
    int m_daemons = 0;

    static bool nameOwned()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(ServiceName).value();
    }

    // The keyring folder of the tablet of this test row (its keyrings live in <folder>/keyrings).
    QString tabletFolder(const QString &test) const
    {
        const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        return m_dir.filePath(test + QLatin1Char('-') + row);
    }

    bool startDaemon(const QString &dataDir, bool unlock)
    {
        stopDaemon();
        // A runtime folder of its own: a daemon finds an earlier one through its control socket.
        const QString runtime = m_dir.filePath(QStringLiteral("runtime-%1").arg(++m_daemons));
        if (!QDir().mkpath(runtime) || !QDir().mkpath(dataDir) ||
            !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataDir);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_daemon = new QProcess;
        m_daemon->setProcessEnvironment(environment);
        m_daemon->setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments = {QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
        // Creates the login keyring with the password read on stdin, or unlocks the one there.
        if (unlock)
            arguments << QStringLiteral("--unlock");
        m_daemon->start(QStringLiteral("gnome-keyring-daemon"), arguments);
        if (!m_daemon->waitForStarted(10000))
            return false;
        if (unlock)
            m_daemon->write(LoginPassword);
        m_daemon->closeWriteChannel();
        return GvTest::waitUntil(&nameOwned, 30000);
    }

    void stopDaemon()
    {
        if (!m_daemon)
            return;
        m_daemon->terminate();
        if (!m_daemon->waitForFinished(10000)) {
            m_daemon->kill();
            m_daemon->waitForFinished(10000);
        }
        const QByteArray output = m_daemon->readAll();
        if (!output.isEmpty())
            qInfo("gnome-keyring-daemon: %s", output.trimmed().constData());
        delete m_daemon;
        m_daemon = nullptr;
        GvTest::waitUntil([] { return !nameOwned(); }, 10000);
    }

    // Brings the keyring of the tablet whose keyrings are in dataDir into the state asked for.
    bool enter(Keyring state, const QString &dataDir)
    {
        switch (state) {
        case Keyring::Unlocked:
            return startDaemon(dataDir, true) && GvTest::waitUntil([] { return loginKeyringIs(false); }, 30000);
        case Keyring::LockedAtStart:
            return startDaemon(dataDir, false) && GvTest::waitUntil([] { return loginKeyringIs(true); }, 30000);
        case Keyring::LockedWhileRunning: {
            if (!startDaemon(dataDir, true) || !GvTest::waitUntil([] { return loginKeyringIs(false); }, 30000))
                return false;
            const QDBusMessage reply =
                callService(ServicePath, QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
                            {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(LoginKeyring)})});
            return reply.type() == QDBusMessage::ReplyMessage &&
                   GvTest::waitUntil([] { return loginKeyringIs(true); }, 30000);
        }
        case Keyring::Missing:
            return startDaemon(dataDir, false) &&
                   GvTest::waitUntil([] { return defaultKeyring() == QLatin1String("/"); }, 30000);
        case Keyring::NoService:
            return !nameOwned();
        }
        return false;
    }

    struct Run
    {
        bool ended = false;
        QString password; // as the run read it
        qint64 elapsed = 0;
        QString output;
    };

    // One run of the program: loads, logs in when a password is given, saves and ends.
    static Run run(int keyringTimeout, const QString &password = QString())
    {
        QStringList arguments = {QStringLiteral("--run"), QString::number(keyringTimeout)};
        if (!password.isEmpty())
            arguments << QStringLiteral("inspector") << password;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(), arguments);
        Run result;
        result.ended = child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit &&
                       child.exitCode() == 0;
        result.elapsed = timer.elapsed();
        result.output = QString::fromUtf8(child.readAllStandardOutput());
        for (const QString &line : result.output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("loaded ")))
                result.password = QString::fromUtf8(QByteArray::fromBase64(line.mid(7).toLatin1()));
        }
        result.ended = result.ended && result.output.contains(QLatin1String("\nsaved"));
        if (!result.ended)
            child.kill();
        return result;
    }

    static QString describe(const Run &run)
    {
        return QStringLiteral("after %1 ms: %2").arg(run.elapsed).arg(run.output);
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            QSKIP("gnome-keyring is not installed");
        QVERIFY(m_dir.isValid());
        m_busPid = GvTest::startPrivateSessionBus(m_dir.path());
        QVERIFY2(m_busPid > 0, "dbus-daemon did not start");
        qunsetenv("GV_SECRET_BACKEND");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase()
    {
        stopDaemon();
        if (m_busPid > 0)
            ::kill(pid_t(m_busPid), SIGTERM);
    }

    void init()
    {
        GvSettingsStore::writeGroup({});
        QFile::remove(CPasswordProtector::keyFilePath());
    }

    void cleanup() { stopDaemon(); }

    // Remembered while the keyring is unlocked, the password is kept through a run in which it
    // cannot be read, and reads again once the keyring is unlocked.
    void rememberedPasswordSurvivesAnUnreadableRun_data()
    {
        QTest::addColumn<Keyring>("state");
        QTest::newRow("locked at start") << Keyring::LockedAtStart;
        QTest::newRow("locked while running") << Keyring::LockedWhileRunning;
        QTest::newRow("no keyring") << Keyring::Missing;
        QTest::newRow("no keyring service") << Keyring::NoService;
    }

    void rememberedPasswordSurvivesAnUnreadableRun()
    {
        QFETCH(Keyring, state);
        const QString tablet = tabletFolder(QStringLiteral("remembered"));
        const QString password = QStringLiteral("Pässwörd 1");

        QVERIFY(enter(Keyring::Unlocked, tablet));
        const Run remembering = run(PatientTimeout, password);
        QVERIFY2(remembering.ended, qPrintable(describe(remembering)));
        const QString stored = storedValue(QStringLiteral("WebPassword"));
        QVERIFY2(stored.startsWith(QStringLiteral("gvsecret1:ss:")), qPrintable(stored));
        QVERIFY(!QFile::exists(CPasswordProtector::keyFilePath()));
        stopDaemon();

        // Start, tap through, exit: the program's own time limit for the keyring.
        QVERIFY(enter(state, state == Keyring::Missing ? tablet + QStringLiteral("-elsewhere") : tablet));
        const Run unreadable = run(0);
        QVERIFY2(unreadable.ended, qPrintable(describe(unreadable)));
        QVERIFY2(unreadable.elapsed < RunLimit, qPrintable(describe(unreadable)));
        qInfo("the run with the password unreadable took %lld ms", unreadable.elapsed);
        QCOMPARE(unreadable.password, QString());
        QCOMPARE(storedValue(QStringLiteral("WebPassword")), stored);
        QCOMPARE(storedValue(QStringLiteral("WebUserName")), QStringLiteral("inspector"));
        stopDaemon();

        QVERIFY(enter(Keyring::Unlocked, tablet));
        const Run reading = run(PatientTimeout);
        QVERIFY2(reading.ended, qPrintable(describe(reading)));
        QCOMPARE(reading.password, password);
        // Saved again with the keyring's key (a fresh nonce each time).
        QVERIFY(storedValue(QStringLiteral("WebPassword")).startsWith(QStringLiteral("gvsecret1:ss:")));
    }

    // A password typed in any state is kept where that state allows, and the next run in the same
    // state reads it; a keyring that cannot take the key leaves it to the key file.
    void newPasswordReadsBackInTheSameState_data()
    {
        QTest::addColumn<Keyring>("state");
        QTest::addColumn<QString>("form");
        QTest::newRow("unlocked") << Keyring::Unlocked << QStringLiteral("gvsecret1:ss:");
        QTest::newRow("locked at start") << Keyring::LockedAtStart << QStringLiteral("gvsecret1:file:");
        QTest::newRow("locked while running") << Keyring::LockedWhileRunning << QStringLiteral("gvsecret1:file:");
        QTest::newRow("no keyring") << Keyring::Missing << QStringLiteral("gvsecret1:file:");
    }

    void newPasswordReadsBackInTheSameState()
    {
        QFETCH(Keyring, state);
        QFETCH(QString, form);
        const QString tablet = tabletFolder(QStringLiteral("new"));
        if (state == Keyring::LockedAtStart) {
            // A login keyring made in an earlier session.
            QVERIFY(enter(Keyring::Unlocked, tablet));
            stopDaemon();
        }
        const int timeout = state == Keyring::Unlocked ? PatientTimeout : 0;

        QVERIFY(enter(state, tablet));
        const Run typing = run(timeout, QStringLiteral("neu"));
        QVERIFY2(typing.ended, qPrintable(describe(typing)));
        QVERIFY2(typing.elapsed < RunLimit, qPrintable(describe(typing)));
        const QString stored = storedValue(QStringLiteral("WebPassword"));
        QVERIFY2(stored.startsWith(form), qPrintable(stored));
        stopDaemon();

        QVERIFY(enter(state, tablet));
        const Run reading = run(timeout);
        QVERIFY2(reading.ended, qPrintable(describe(reading)));
        QCOMPARE(reading.password, QStringLiteral("neu"));
        // No keyring was made without the user: that would take a prompt of the desktop.
        if (state == Keyring::Missing)
            QVERIFY(!QFile::exists(tablet + QStringLiteral("/keyrings/login.keyring")));
    }
};

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--run") == 0)
            return runOnce(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestSecretServiceKeyring test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secretservicekeyring.moc"
