/*
 * Checks how package launchers answer a request to open a file, with a simulated launcher and with
 * the desktop one driving a small fake opener program. Each request goes in through openPackage(),
 * and the answer comes back later as a packageOpened signal carrying the path and the result. The
 * fake opener takes its behaviour from an environment variable and writes its process id and
 * arguments to a record file, which the tests read back to see whether and how it was started.
 * Record and mode are reset before each test, as all tests share one folder and one environment.
 */
#include "desktopinstallerlauncher.h"
#include "simulatedinstallerlauncher.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using Gv::Installer::CAbstractInstallerLauncher;
using Gv::Installer::CDesktopInstallerLauncher;
using Gv::Installer::CSimulatedInstallerLauncher;

class TestInstallerLauncher : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString recordPath() const { return m_dir.filePath(QStringLiteral("record.txt")); }

    // The fake opener's record: its process id, then its arguments.
    QStringList record() const
    {
        // A file that cannot be opened gives an empty list, which the tests read as "the opener
        // never ran".
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
        // Each line ends in a newline, so splitting "12\n/tmp/a.deb\n" gives a third, empty piece.
        // Dropping it leaves two entries: the process id and one argument.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    QString makePackage(const QString &name) const
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // An empty result tells the caller that the file could not be made; 7 is the length of
        // "package".
        if (!file.open(QIODevice::WriteOnly) || file.write("package") != 7)
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Child processes inherit this environment, which is how the fake opener learns where to
        // write.
        qputenv("GV_FAKE_OPENER_RECORD", QFile::encodeName(recordPath()));
    }

    void init()
    {
        // A record left by an earlier test or row would make an opener that never started look as
        // if it had run.
        QFile::remove(recordPath());
        qputenv("GV_FAKE_OPENER_MODE", "ok");
    }

    void factoryFollowsTheEnvironment()
    {
        qputenv("GV_INSTALLER_BACKEND", "simulated");
        QCOMPARE(Gv::Installer::createInstallerLauncher()->name(), QStringLiteral("simulated"));
        qunsetenv("GV_INSTALLER_BACKEND");
        QCOMPARE(Gv::Installer::createInstallerLauncher()->name(), QStringLiteral("xdg-open"));
    }

    void simulatedRecordsAndAnswersLater_data()
    {
        QTest::addColumn<bool>("result");
        QTest::newRow("launched") << true;
        QTest::newRow("refused") << false;
    }

    void simulatedRecordsAndAnswersLater()
    {
        QFETCH(bool, result);
        CSimulatedInstallerLauncher launcher;
        launcher.setResult(result);
        QSignalSpy opened(&launcher, &CAbstractInstallerLauncher::packageOpened);
        launcher.openPackage(QStringLiteral("/tmp/a.deb"));
        // The answer must not arrive during the call itself, so that callers can finish their own
        // work before they handle it.
        QCOMPARE(opened.count(), 0);
        QVERIFY(opened.wait(5000));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().at(0).toString(), QStringLiteral("/tmp/a.deb"));
        QCOMPARE(opened.first().at(1).toBool(), result);
        QCOMPARE(launcher.openedPackages(), QStringList{QStringLiteral("/tmp/a.deb")});
    }

    void simulatedResultFromTheEnvironment()
    {
        qputenv("GV_SIMULATED_INSTALLER_RESULT", "fail");
        CSimulatedInstallerLauncher launcher;
        // The variable is gone before openPackage() runs, so the failure below shows that it was
        // read during construction.
        qunsetenv("GV_SIMULATED_INSTALLER_RESULT");
        QSignalSpy opened(&launcher, &CAbstractInstallerLauncher::packageOpened);
        launcher.openPackage(QStringLiteral("/tmp/a.deb"));
        QVERIFY(opened.wait(5000));
        QCOMPARE(opened.first().at(1).toBool(), false);
    }

    void desktopOpener_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("launched");
        QTest::addColumn<bool>("installerMissing");
        QTest::newRow("opened") << QByteArray("ok") << "gullyvane_1.7.0_amd64.deb" << true << false;
        // xdg-open's own statuses: its desktop's opener has no handler (4), it found no opener at all (3).
        QTest::newRow("no handler for packages") << QByteArray("refuse") << "gullyvane_1.7.0_amd64.deb" << false << true;
        QTest::newRow("no opener on the desktop") << QByteArray("exit:3") << "gullyvane_1.7.0_amd64.deb" << false << true;
        QTest::newRow("opener failed otherwise") << QByteArray("exit:1") << "gullyvane_1.7.0_amd64.deb" << false << false;
        // The path is one argument as it stands: nothing in it is read by a shell.
        QTest::newRow("shell characters") << QByteArray("ok") << "a b $(touch pwned); `touch pwned2` 'q' \"|&.deb"
                                          << true << false;
        QTest::newRow("leading dash") << QByteArray("ok") << "-x --help.deb" << true << false;
    }

    void desktopOpener()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, fileName);
        QFETCH(bool, launched);
        QFETCH(bool, installerMissing);
        qputenv("GV_FAKE_OPENER_MODE", mode);
        const QString package = makePackage(fileName);
        QVERIFY(!package.isEmpty());
        CDesktopInstallerLauncher launcher(QStringLiteral(GV_FAKE_OPENER));
        QSignalSpy opened(&launcher, &CAbstractInstallerLauncher::packageOpened);
        launcher.openPackage(package);
        QCOMPARE(opened.count(), 0);
        QVERIFY(opened.wait(10000));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().at(0).toString(), package);
        QCOMPARE(opened.first().at(1).toBool(), launched);
        QCOMPARE(launcher.installerMissing(), installerMissing);
        const QStringList lines = record();
        // Two lines mean the process id and exactly one argument. A path split at its spaces would
        // give more.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1), package);
        // Had a shell run the command in the file name, touch would have left a file in the
        // working directory, or in the test folder.
        QVERIFY(!QFile::exists(QStringLiteral("pwned")) && !QFile::exists(m_dir.filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(QStringLiteral("pwned2")));
        QVERIFY(!opened.wait(200)); // exactly one answer
    }

    void refusedWithoutStarting_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("package"); // "@" stands for the test folder
        QTest::addColumn<bool>("installerMissing");
        QTest::newRow("relative path") << QString() << "package.deb" << false;
        QTest::newRow("missing file") << QString() << "@/missing.deb" << false;
        QTest::newRow("folder") << QString() << "@" << false;
        // The package exists here, so the missing program is the only cause of the refusal, and
        // only this row reports the installer as missing.
        QTest::newRow("no opener") << "/nonexistent/xdg-open" << "@/present.deb" << true;
    }

    void refusedWithoutStarting()
    {
        QFETCH(QString, program);
        QFETCH(QString, package);
        QFETCH(bool, installerMissing);
        makePackage(QStringLiteral("present.deb"));
        package.replace(QLatin1Char('@'), m_dir.path());
        CDesktopInstallerLauncher launcher(program.isEmpty() ? QStringLiteral(GV_FAKE_OPENER) : program);
        QSignalSpy opened(&launcher, &CAbstractInstallerLauncher::packageOpened);
        launcher.openPackage(package);
        QCOMPARE(opened.count(), 0);
        QVERIFY(opened.wait(5000));
        QCOMPARE(opened.first().at(1).toBool(), false);
        QCOMPARE(launcher.installerMissing(), installerMissing);
        // An empty record shows that the request was turned down before any process was started.
        QVERIFY(record().isEmpty());
    }

    // Only Debian packages reach the desktop's opener; it would open anything else with its own handler.
    void onlyDebianPackages_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("opened");
        QTest::newRow("Debian package") << "gullyvane_1.7.0_amd64.deb" << true;
        QTest::newRow("short name") << "g.deb" << true;
        QTest::newRow("Windows installer") << "gullyvane.exe" << false;
        QTest::newRow("Windows package") << "gullyvane.msi" << false;
        QTest::newRow("RPM package") << "gullyvane.rpm" << false;
        QTest::newRow("shell script") << "gullyvane.sh" << false;
        QTest::newRow("desktop entry") << "gullyvane.desktop" << false;
        QTest::newRow(".deb in the middle") << "gullyvane.deb.sh" << false;
        QTest::newRow("upper-case suffix") << "gullyvane.DEB" << false;
        QTest::newRow("no suffix") << "gullyvane" << false;
        QTest::newRow("only the suffix") << ".deb" << false;
    }

    void onlyDebianPackages()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, opened);
        QCOMPARE(Gv::Installer::isPackageFileName(fileName), opened);
        const QString package = makePackage(fileName);
        QVERIFY(!package.isEmpty());
        CDesktopInstallerLauncher launcher(QStringLiteral(GV_FAKE_OPENER));
        QSignalSpy answers(&launcher, &CAbstractInstallerLauncher::packageOpened);
        launcher.openPackage(package);
        QVERIFY(answers.wait(10000));
        QCOMPARE(answers.first().at(1).toBool(), opened);
        // value(1) gives an empty string when the record is empty, so one comparison covers both
        // outcomes: the path was passed on, or nothing was started.
        QCOMPARE(record().value(1), opened ? package : QString());
    }

    void installerInTheOpenersForeground()
    {
        qputenv("GV_FAKE_OPENER_MODE", "linger");
        const QString package = makePackage(QStringLiteral("linger.deb"));
        // With 300 ms as the limit, an opener still running by then counts as launched. It lingers
        // for 60 s, so the answer cannot come from its exit.
        auto launcher = std::make_unique<CDesktopInstallerLauncher>(QStringLiteral(GV_FAKE_OPENER), 300);
        QSignalSpy opened(launcher.get(), &CAbstractInstallerLauncher::packageOpened);
        QElapsedTimer timer;
        timer.start();
        launcher->openPackage(package);
        QVERIFY(opened.wait(10000));
        QVERIFY(timer.elapsed() >= 300);
        QCOMPARE(opened.first().at(1).toBool(), true);
        // The other process writes the record in its own time, so the check is repeated until both
        // lines are there.
        QTRY_COMPARE(record().size(), 2);
        const pid_t pid = pid_t(record().first().toLong());
        QVERIFY(pid > 0);
        // In a session of its own, so the program's end or its terminal do not take it along.
        QCOMPARE(::getsid(pid), pid);

        // A second package while the first installer is open is refused.
        launcher->openPackage(package);
        QVERIFY(opened.wait(5000));
        QCOMPARE(opened.last().at(1).toBool(), false);

        // The launcher goes, the installer stays.
        launcher.reset();
        // Signal 0 delivers nothing and only asks whether the process still exists.
        QCOMPARE(::kill(pid, 0), 0);
        QCOMPARE(::kill(pid, SIGTERM), 0);
        int status = 0;
        // waitpid() works only on an own child that has not been collected yet. It also keeps the
        // ended opener from staying behind as a zombie.
        QCOMPARE(::waitpid(pid, &status, 0), pid);
    }
};

QTEST_GUILESS_MAIN(TestInstallerLauncher)
#include "tst_installerlauncher.moc"
