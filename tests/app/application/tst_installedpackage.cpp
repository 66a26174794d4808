// The Debian package of this build: cpack makes it, it is unpacked into a fresh folder, the program
// starts from there offscreen to its first screen with its version and translation table, and finds an
// update on the update-server simulator. Then the update flow with the package itself: the simulator
// offers it under a higher version, the updater downloads it, checks its SHA-256 and hands it to the
// (simulated) installer.

#include "simulatedinstallerlauncher.h"
#include "softwareupdater.h"
#include "testsupport.h"
#include "updateservice.h"
#include "updateserversimulator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVersionNumber>
#include <QtTest>

using Gv::Installer::CSimulatedInstallerLauncher;
using Gv::Simulators::UpdateServerSimulator;

namespace {

const QString Version = QStringLiteral(GV_PROJECT_VERSION);
const QString OfferedVersion = QStringLiteral("99.0.0");

// Runs a program to its end; its standard output, or a null string when it failed.
QString run(const QString &program, const QStringList &arguments, int timeoutMs = 60000, QString *errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (errors)
            *errors = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                + QString::fromLocal8Bit(process.readAllStandardError());
        process.kill();
        process.waitForFinished(5000);
        return QString();
    }
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return output.isNull() ? QStringLiteral("") : output;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestInstalledPackage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work{QDir(qEnvironmentVariable("GV_TEST_WORKDIR", QDir::tempPath())).filePath(QStringLiteral("package-XXXXXX"))};
    QString m_package;
    QString m_root; // where the package is unpacked
    UpdateServerSimulator m_sim;

    QString installed(const QString &path) const { return QDir(m_root).filePath(path); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        // The package of this build, as scripts/package makes it of its own.
        const QString output = m_work.filePath(QStringLiteral("out"));
        QString error;
        const QString made = run(QStringLiteral(GV_CPACK_COMMAND),
                                 {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                  GvTest::binaryDir() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), output,
                                  // Quicker to make than xz, and the same files.
                                  QStringLiteral("-D"), QStringLiteral("CPACK_DEBIAN_COMPRESSION_TYPE=gzip")},
                                 240000, &error);
        QVERIFY2(!made.isNull(), qPrintable(error));
        const QStringList packages = QDir(output).entryList({QStringLiteral("gullyvane_*.deb")}, QDir::Files);
        QCOMPARE(packages.size(), 1);
        m_package = QDir(output).filePath(packages.first());
        QVERIFY2(QFileInfo(m_package).fileName().startsWith(QStringLiteral("gullyvane_") + Version + QLatin1Char('_')),
                 qPrintable(m_package));

        m_root = m_work.filePath(QStringLiteral("root"));
        QVERIFY(QDir().mkpath(m_root));
        QVERIFY2(!run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, m_root}, 60000, &error).isNull(),
                 qPrintable(error));

        QVERIFY2(m_sim.start({}, &error), qPrintable(error));
    }

    void describesItself()
    {
        QString error;
        const QString fields = run(QStringLiteral("dpkg-deb"),
                                   {QStringLiteral("-f"), m_package, QStringLiteral("Package"), QStringLiteral("Version"),
                                    QStringLiteral("Depends")},
                                   30000, &error);
        QVERIFY2(!fields.isNull(), qPrintable(error));
        QVERIFY2(fields.contains(QStringLiteral("Package: gullyvane\n")), qPrintable(fields));
        QVERIFY2(fields.contains(QStringLiteral("Version: ") + Version + QLatin1Char('\n')), qPrintable(fields));
        // What the linker sees (from dpkg-shlibdeps) and what the program loads by name.
        for (const char *dependency : {"libqt5core5a", "libqt5quick5", "libgstreamer1.0-0", "qml-module-qtquick-controls2",
                                       "qml-module-qtlocation", "gstreamer1.0-plugins-good", "gstreamer1.0-libav",
                                       "libqt5multimedia5-plugins", "libssl3", "xdg-utils"}) {
            QVERIFY2(fields.contains(QRegularExpression(QStringLiteral("[:,] %1( |,|\\n|$)").arg(QLatin1String(dependency)))),
                     dependency);
        }
        // Our own libraries come with it; nothing depends on a package of them.
        QVERIFY(!fields.contains(QStringLiteral("rynsystems"), Qt::CaseInsensitive));
    }

    void installedLayout()
    {
        const QFileInfo link(installed(QStringLiteral("usr/bin/gullyvane")));
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), QFileInfo(installed(QStringLiteral("usr/lib/gullyvane/gullyvane"))).absoluteFilePath());
        QVERIFY(QFileInfo(installed(QStringLiteral("usr/lib/gullyvane/gullyvane"))).isExecutable());
        for (const char *library : {"libRynSystems.so", "libRynGstMultimedia.so", "libQZQueltoWeb.so",
                                    "libQZTranslation.so", "libQZLogging.so", "libQZSharedBase.so"})
            QVERIFY2(QFileInfo::exists(installed(QStringLiteral("usr/lib/gullyvane/") + QLatin1String(library))), library);
        QCOMPARE(readAll(installed(QStringLiteral("usr/lib/gullyvane/translation/translation.lng"))),
                 readAll(GvTest::sourceDir() + QStringLiteral("/app/translation/translation.lng")));
        QCOMPARE(readAll(installed(QStringLiteral("usr/share/doc/gullyvane/copyright"))),
                 readAll(GvTest::sourceDir() + QStringLiteral("/app/license/texts/App.txt")));
        const QString entry = QString::fromUtf8(readAll(installed(QStringLiteral("usr/share/applications/gullyvane.desktop"))));
        QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(entry.contains(QStringLiteral("\nExec=gullyvane\n")));
        QVERIFY(entry.contains(QStringLiteral("\nIcon=gullyvane\n")));
        QVERIFY(readAll(installed(QStringLiteral("usr/share/icons/hicolor/scalable/apps/gullyvane.svg"))).contains("<svg"));

        // The program and its libraries look for each other beside themselves, never in the build.
        for (const char *file : {"gullyvane", "libRynSystems.so"}) {
            QString error;
            const QString dynamic = run(QStringLiteral("readelf"),
                                        {QStringLiteral("-d"), installed(QStringLiteral("usr/lib/gullyvane/") + QLatin1String(file))},
                                        30000, &error);
            QVERIFY2(!dynamic.isNull(), qPrintable(error));
            QVERIFY2(dynamic.contains(QStringLiteral("[$ORIGIN]")), qPrintable(dynamic));
            QVERIFY2(!dynamic.contains(GvTest::binaryDir()), qPrintable(dynamic));
        }
    }

    // Started through the link in bin, from an unrelated folder, with a home of its own: it shows its first
    // screen (the initial setup of a fresh start) with its texts, says its version, and its update check
    // reaches the update server.
    void installedProgramStarts()
    {
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("newVersion"), OfferedVersion}}));
        QTemporaryDir home;
        QTemporaryDir elsewhere;
        QVERIFY(home.isValid() && elsewhere.isValid());
        const QString updateConfig = home.filePath(QStringLiteral("update.conf"));
        QVERIFY(GvTest::writeFile(updateConfig, QStringLiteral("[Update]\nBaseUrl=%1\nUserName=%2\nPassword=%3\n")
                                                    .arg(m_sim.baseUrl(), m_sim.userName(), m_sim.password())
                                                    .toUtf8()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("GV_POWER_BACKEND"), QStringLiteral("simulated"));
        environment.insert(QStringLiteral("GV_WLAN_SIM"), GvTest::sourceDir() + QStringLiteral("/platform/wlan/demo-systems.json"));
        environment.insert(QStringLiteral("GV_UPDATE_CONFIG"), updateConfig);
        environment.insert(QStringLiteral("GV_UPDATE_URL"), m_sim.baseUrl());
        environment.insert(QStringLiteral("GV_UPDATE_CA_FILE"), m_sim.caCertificatePath());
        environment.insert(QStringLiteral("GV_INSTALLER_BACKEND"), QStringLiteral("simulated"));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(elsewhere.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(installed(QStringLiteral("usr/bin/gullyvane")), QStringList());
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        QString output;
        const QString shown = QStringLiteral("Main window shown with the screen ");
        const QString updateFound = QStringLiteral("Update available");
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 90000 && program.state() == QProcess::Running
               && !(output.contains(shown) && output.contains(updateFound))) {
            program.waitForReadyRead(200);
            output += QString::fromLocal8Bit(program.readAll());
        }
        const bool running = program.state() == QProcess::Running;
        program.terminate();
        if (!program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished(5000);
        }
        output += QString::fromLocal8Bit(program.readAll());
        QVERIFY2(running, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Starting application (v") + Version + QStringLiteral(")")), qPrintable(output));
        QVERIFY2(output.contains(shown + QStringLiteral("InitialSetupScreen")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("Translation table not loaded")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("Screen add error")), qPrintable(output));
        QVERIFY2(output.contains(updateFound), qPrintable(output));
        QVERIFY2(output.contains(OfferedVersion), qPrintable(output));
    }

    // The package itself, offered under a higher version, goes the whole way to the installer; with
    // another SHA-256 announced it never gets there.
    void updateToThePackage_data()
    {
        QTest::addColumn<QString>("versionFile");
        QTest::addColumn<bool>("installed");
        QTest::newRow("announced SHA-256") << "newerSha256" << true;
        QTest::newRow("another SHA-256") << "newerWrongSha256" << false;
    }

    void updateToThePackage()
    {
        QFETCH(QString, versionFile);
        QFETCH(bool, installed);
        const QString offeredName = QStringLiteral("gullyvane_%1_amd64.deb").arg(OfferedVersion);
        QString error;
        // No vendor data: the vendor Unknown, which reads the plain platform group.
        QVERIFY2(m_sim.setConfig(QJsonObject{{QStringLiteral("group"), QStringLiteral("Linux")},
                                             {QStringLiteral("packageFile"), m_package},
                                             {QStringLiteral("packageName"), offeredName},
                                             {QStringLiteral("newVersion"), OfferedVersion},
                                             {QStringLiteral("versionFile"), versionFile}},
                                 &error),
                 qPrintable(error));
        const QByteArray package = readAll(m_package);
        QCOMPARE(m_sim.package(), package);

        QTemporaryDir downloads;
        QVERIFY(downloads.isValid());
        SoftwareUpdaterConfiguration configuration;
        configuration.baseUrl = QUrl(m_sim.baseUrl());
        configuration.userName = m_sim.userName();
        configuration.password = m_sim.password();
        configuration.applicationVersion = QVersionNumber::fromString(Version);
        configuration.downloadFolder = downloads.path();
        configuration.extraAuthorities = QSslCertificate::fromPath(m_sim.caCertificatePath());
        auto ownedLauncher = std::make_unique<CSimulatedInstallerLauncher>();
        CSimulatedInstallerLauncher *launcher = ownedLauncher.get();
        SoftwareUpdater updater(configuration, nullptr, std::move(ownedLauncher));
        UpdateService service(&updater);
        QSignalSpy errors(&service, &UpdateService::updateErrorOccurred);
        QSignalSpy close(&service, &UpdateService::requestApplicationClose);

        service.startUpdateCheck();
        QTRY_COMPARE_WITH_TIMEOUT(service.updateState(), UpdateService::UpdateAvailable, 20000);
        QCOMPARE(service.updateVersion(), OfferedVersion);
        service.startUpdateDownload();
        QTRY_VERIFY_WITH_TIMEOUT(service.updateState() != UpdateService::DownloadInProgress, 60000);
        const QString downloaded = QDir(downloads.path()).filePath(offeredName);
        if (!installed) {
            QCOMPARE(service.updateState(), UpdateService::Idle);
            QCOMPARE(errors.count(), 1);
            QVERIFY(!QFileInfo::exists(downloaded));
            QVERIFY(launcher->openedPackages().isEmpty());
            return;
        }
        QCOMPARE(service.updateState(), UpdateService::InstallReady);
        QCOMPARE(readAll(downloaded), package);
        service.installUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(close.count(), 1, 10000);
        QCOMPARE(launcher->openedPackages(), QStringList{downloaded});
        QCOMPARE(errors.count(), 0);
        // What the installer got is this build's package.
        QString fieldError;
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), downloaded, QStringLiteral("Version")}, 30000,
                     &fieldError)
                     .trimmed(),
                 Version);
    }
};

QTEST_GUILESS_MAIN(TestInstalledPackage)
#include "tst_installedpackage.moc"
