// The web password's protection against a desktop keyring that does not serve: one that has no
// keyring yet, one that is locked, one that never answers. Each of them would need (or hold) a
// prompt of the desktop; a save and an exit must not wait for it, and the password is kept.
// Runs fakesecretservice.py on a private session bus that this test starts and stops.

#include "settings/passwordprotector.h"
#include "settings/settings.h"

#include "settingsstore.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

const QString Python = QStringLiteral("/usr/bin/python3");
const QString ServiceName = QStringLiteral("org.freedesktop.secrets");
// The store gives up on a silent service after half a second; a save or an exit here takes well
// under a second. Waiting on the keyring takes until its prompt is answered, or 25 s for a silent
// service; the margin is for a busy machine.
const qint64 Limit = 2500;

QString storedValue(const QString &key)
{
    QScopedPointer<QSettings> store(GvSettingsStore::open());
    return store->value(QStringLiteral("Settings/") + key).toString();
}

// The child of exitDoesNotWaitForTheKeyring: saves as the program does when it ends, then ends.
int saveAndExit(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CPasswordProtector::setBackend(CPasswordProtector::BackendAutomatic);
    CSettings settings;
    settings.load();
    settings.setWebUserName(QStringLiteral("user"));
    settings.setWebPassword(QStringLiteral("pw"));
    QElapsedTimer timer;
    timer.start();
    settings.save();
    std::printf("saved %lld\n", static_cast<long long>(timer.elapsed()));
    std::fflush(stdout);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace

class TestSecretServiceFallback : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    qint64 m_busPid = 0;
    QProcess *m_service = nullptr;

    QString logPath() const { return m_dir.filePath(QStringLiteral("calls.log")); }

    // The methods the service was called with, in order.
    QStringList calls() const
    {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static bool nameOwned()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(ServiceName).value();
    }

    bool startService(const QString &mode)
    {
        QFile::remove(logPath());
        if (mode == QLatin1String("none"))
            return true;
        m_service = new QProcess;
        m_service->setProcessChannelMode(QProcess::ForwardedChannels);
        m_service->start(Python, {GvTest::sourceDir() + QStringLiteral("/tests/app/core/fakesecretservice.py"),
                                  QStringLiteral("--mode"), mode, QStringLiteral("--log"), logPath()});
        return m_service->waitForStarted(5000) && GvTest::waitUntil(&nameOwned, 10000);
    }

    void stopService()
    {
        if (!m_service)
            return;
        m_service->terminate();
        if (!m_service->waitForFinished(5000)) {
            m_service->kill();
            m_service->waitForFinished(5000);
        }
        delete m_service;
        m_service = nullptr;
        GvTest::waitUntil([] { return !nameOwned(); }, 5000);
    }

    // A value as an earlier run stored it, with the key 32 times 'k'.
    static QString sealedWith(const QString &marker, const QString &password)
    {
        const QByteArray bytes = marker.toLatin1();
        return QString::fromLatin1(bytes +
                                   CPasswordProtector::encrypt(QByteArray(32, 'k'), bytes, password.toUtf8()).toBase64());
    }

private slots:
    void initTestCase()
    {
        if (QProcess::execute(Python, {QStringLiteral("-c"), QStringLiteral("import dbus, gi")}) != 0)
            QSKIP("python3-dbus is not installed");
        QVERIFY(m_dir.isValid());
        m_busPid = GvTest::startPrivateSessionBus(m_dir.path());
        QVERIFY2(m_busPid > 0, "dbus-daemon did not start");
        qunsetenv("GV_SECRET_BACKEND");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase()
    {
        stopService();
        if (m_busPid > 0)
            ::kill(pid_t(m_busPid), SIGTERM);
    }

    void init()
    {
        GvSettingsStore::writeGroup({});
        QFile::remove(CPasswordProtector::keyFilePath());
        CPasswordProtector::setBackend(CPasswordProtector::BackendAutomatic);
        CPasswordProtector::setSecretServiceTimeout(0);
        CPasswordProtector::clearCachedKeys();
    }

    void cleanup() { stopService(); }

    void saveDoesNotWaitForTheKeyring_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("no keyring yet") << QStringLiteral("nodefault");
        QTest::newRow("keyring locked") << QStringLiteral("locked");
        QTest::newRow("no answer") << QStringLiteral("hang");
    }

    void saveDoesNotWaitForTheKeyring()
    {
        QFETCH(QString, mode);
        QVERIFY(startService(mode));
        CSettings settings;
        settings.setWebUserName(QStringLiteral("user"));
        settings.setWebPassword(QStringLiteral("pw"));
        QElapsedTimer timer;
        timer.start();
        settings.save();
        const qint64 first = timer.elapsed();
        QVERIFY2(first < Limit, qPrintable(QStringLiteral("the first save took %1 ms").arg(first)));
        // No dialog of the desktop asked for.
        const QStringList asked = calls();
        QVERIFY2(!asked.contains(QStringLiteral("Prompt")) && !asked.contains(QStringLiteral("CreateCollection")) &&
                     !asked.contains(QStringLiteral("Unlock")),
                 qPrintable(asked.join(QLatin1Char(' '))));
        QVERIFY(storedValue(QStringLiteral("WebPassword")).startsWith(QStringLiteral("gvsecret1:file:")));

        // Not asked again in this run.
        settings.setWebPassword(QStringLiteral("pw2"));
        timer.restart();
        settings.save();
        const qint64 second = timer.elapsed();
        QVERIFY2(second < Limit, qPrintable(QStringLiteral("the second save took %1 ms").arg(second)));
        QCOMPARE(calls(), asked);
        qInfo("%s: first save %lld ms, second save %lld ms", qPrintable(mode), first, second);

        // Kept, and readable.
        CSettings read;
        read.load();
        QCOMPARE(read.webPassword(), QStringLiteral("pw2"));
        QCOMPARE(calls(), asked);
    }

    void exitDoesNotWaitForTheKeyring_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("no keyring yet") << QStringLiteral("nodefault");
        QTest::newRow("no answer") << QStringLiteral("hang");
    }

    void exitDoesNotWaitForTheKeyring()
    {
        QFETCH(QString, mode);
        QVERIFY(startService(mode));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-and-exit")});
        QVERIFY(child.waitForStarted(5000));
        QVERIFY2(GvTest::waitUntil([&] { return child.canReadLine(); }, 10000), "the save did not return");
        const qint64 saved = timer.elapsed();
        const QByteArray line = child.readLine().trimmed();
        QVERIFY2(child.waitForFinished(10000), "the program did not end");
        const qint64 ended = timer.elapsed() - saved;
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(line.startsWith("saved "));
        const qint64 save = line.mid(6).toLongLong();
        qInfo("%s: save %lld ms, then the exit %lld ms", qPrintable(mode), save, ended);
        QVERIFY2(save < Limit, line.constData());
        QVERIFY2(ended < Limit, qPrintable(QStringLiteral("the exit took %1 ms").arg(ended)));
        QVERIFY(storedValue(QStringLiteral("WebPassword")).startsWith(QStringLiteral("gvsecret1:file:")));
        CSettings read;
        read.load();
        QCOMPARE(read.webPassword(), QStringLiteral("pw"));
    }

    // A keyring that serves keeps the key; the next run reads the password with it.
    void keyringThatServesKeepsTheKey()
    {
        QVERIFY(startService(QStringLiteral("open")));
        CPasswordProtector::setSecretServiceTimeout(20000);
        CSettings settings;
        settings.setWebUserName(QStringLiteral("user"));
        settings.setWebPassword(QStringLiteral("Pässwörd"));
        settings.save();
        const QString stored = storedValue(QStringLiteral("WebPassword"));
        QVERIFY2(stored.startsWith(QStringLiteral("gvsecret1:ss:")), qPrintable(stored));
        QVERIFY(calls().contains(QStringLiteral("CreateItem")));
        QVERIFY(!QFile::exists(CPasswordProtector::keyFilePath()));

        CPasswordProtector::clearCachedKeys();
        CSettings read;
        read.load();
        QCOMPARE(read.webPassword(), QStringLiteral("Pässwörd"));
        QCOMPARE(calls().count(QStringLiteral("CreateItem")), 1);
    }

    // The key is found by its attributes, whatever schema name it was stored with.
    void keyStoredUnderAnotherSchemaNameIsFound()
    {
        QVERIFY(startService(QStringLiteral("earlier")));
        CPasswordProtector::setSecretServiceTimeout(20000);
        const QString sealed = sealedWith(QStringLiteral("gvsecret1:ss:"), QStringLiteral("pw"));
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1},
                    {QStringLiteral("WebUserName"), QStringLiteral("user")},
                    {QStringLiteral("WebPassword"), sealed}});
        CSettings settings;
        settings.load();
        QCOMPARE(settings.webPassword(), QStringLiteral("pw"));
        QVERIFY(!calls().contains(QStringLiteral("CreateItem")));
    }

    // A password protected in an earlier run that cannot be read in this one: it reads as empty,
    // the saves of this run keep it as stored until a new password or a forgotten login replaces
    // it, and a keyring that did not serve is not asked again in the run.
    void unreadablePasswordIsKept_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("serves"); // the keyring takes a new key
        const QString service = QStringLiteral("gvsecret1:ss:");
        QTest::newRow("keyring locked") << QStringLiteral("locked") << service << false;
        QTest::newRow("keyring locked, key not in it") << QStringLiteral("lockedempty") << service << false;
        QTest::newRow("no keyring") << QStringLiteral("nodefault") << service << false;
        QTest::newRow("no answer") << QStringLiteral("hang") << service << false;
        QTest::newRow("no service") << QStringLiteral("none") << service << false;
        QTest::newRow("key not in the unlocked keyring") << QStringLiteral("open") << service << true;
        QTest::newRow("key file gone") << QStringLiteral("none") << QStringLiteral("gvsecret1:file:") << false;
    }

    void unreadablePasswordIsKept()
    {
        QFETCH(QString, mode);
        QFETCH(QString, marker);
        QFETCH(bool, serves);
        QVERIFY(startService(mode));
        const QString sealed = sealedWith(marker, QStringLiteral("pw"));
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1},
                    {QStringLiteral("WebUserName"), QStringLiteral("user")},
                    {QStringLiteral("WebPassword"), sealed}});
        CSettings settings;
        QElapsedTimer timer;
        timer.start();
        settings.load();
        QVERIFY2(timer.elapsed() < Limit, qPrintable(QStringLiteral("the load took %1 ms").arg(timer.elapsed())));
        QCOMPARE(settings.webUserName(), QStringLiteral("user"));
        QCOMPARE(settings.webPassword(), QString());
        const QStringList asked = calls();
        QVERIFY2(!asked.contains(QStringLiteral("Unlock")) && !asked.contains(QStringLiteral("Prompt")) &&
                     !asked.contains(QStringLiteral("CreateCollection")),
                 qPrintable(asked.join(QLatin1Char(' '))));

        settings.setShowDateTime(false);
        settings.save();
        QCOMPARE(storedValue(QStringLiteral("WebPassword")), sealed);
        QCOMPARE(storedValue(QStringLiteral("ShowDateTime")), QStringLiteral("false"));

        // A new password replaces it.
        settings.setWebPassword(QStringLiteral("new"));
        settings.save();
        const QString renewed = storedValue(QStringLiteral("WebPassword"));
        QVERIFY2(renewed.startsWith(serves ? QStringLiteral("gvsecret1:ss:") : QStringLiteral("gvsecret1:file:")),
                 qPrintable(renewed));
        if (!serves)
            QCOMPARE(calls(), asked);
        CSettings read;
        read.load();
        QCOMPARE(read.webPassword(), QStringLiteral("new"));

        // A login not to be remembered forgets it.
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1},
                    {QStringLiteral("WebUserName"), QStringLiteral("user")},
                    {QStringLiteral("WebPassword"), sealed}});
        CSettings forgetting;
        forgetting.load();
        forgetting.setWebUserName(QString());
        forgetting.save();
        QCOMPARE(storedValue(QStringLiteral("WebPassword")), QString());
    }
};

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--save-and-exit") == 0)
            return saveAndExit(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestSecretServiceFallback test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secretservicefallback.moc"
