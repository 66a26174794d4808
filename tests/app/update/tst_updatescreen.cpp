// The software update as a user meets it: the whole application on a virtual X display, pointed at the
// update-server simulator of this process (GV_UPDATE_CONFIG, GV_UPDATE_URL) with the simulated installer
// (GV_INSTALLER_BACKEND=simulated). The start screen announces the newer version, the update screen
// downloads it with its progress, cancels, says why a check or a download failed, and hands the package
// to the installer, after which the program saves its data and ends. The update screen is rendered at
// 2560 x 1600 and 1280 x 800 into <build>/screenshots.

#include "application.h"
#include "applicationtesting.h"
#include "applicationwindow.h"
#include "uiengine.h"

#include "messages/messagetables.h"
#include "settings/settings.h"
#include "simulatedinstallerlauncher.h"
#include "softwareupdater.h"
#include "testsupport.h"
#include "updatescreencontroller.h"
#include "updateserversimulator.h"
#include "updateservice.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

using namespace GvTest::AppWindow;
using Gv::Simulators::UpdateServerSimulator;

namespace {

constexpr int Wait = 20000;
const QString PackageName = QStringLiteral("gullyvane_1.7.0_amd64.deb");

UpdateServerSimulator *s_sim = nullptr;

} // namespace

class tst_UpdateScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newerVersionIsAnnounced();
    void downloadShowsProgressAndCancels();
    void failedCheckShowsItsError();
    void wrongChecksumIsRefused();
    void noInstallerSaysWhereThePackageIs();
    void installHandsThePackageOverAndEnds();

private:
    QString topText(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    UpdateService *service() const { return CApplication::instance()->updateService(); }
    QString downloadFolder() const { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }
    QStringList downloads() const
    {
        return QDir(downloadFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // The error box on top: its text, then closed with its button.
    QString takeMessage()
    {
        if (!QTest::qWaitFor([&] { return topKey() == QLatin1String("MessageBoxScreen"); }, Wait))
            return QString();
        const QString text = topScreen()->property("text").toString();
        QQuickItem *ok = item(QStringLiteral("rightButton"));
        if (ok)
            clickWhenReady(ok);
        (void)QTest::qWaitFor([&] { return topKey() != QLatin1String("MessageBoxScreen"); }, Wait);
        return text;
    }
    // Each picture at both sizes; the suite's window stays at 2560 x 1600.
    void screenshots(const QString &name)
    {
        const QString error = saveScreenshotsAtBothSizes(QStringLiteral("application-") + name);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    void waitForState(UpdateService::UpdateState state)
    {
        QTRY_COMPARE_WITH_TIMEOUT(service()->updateState(), state, Wait);
    }
};

void tst_UpdateScreen::initTestCase()
{
    QTRY_VERIFY_WITH_TIMEOUT(window(), Wait);
    QVERIFY(QGuiApplication::platformName() != QLatin1String("offscreen"));
    QVERIFY(service());
    QVERIFY(service()->serviceAvailable());
    QTRY_VERIFY(pageStack() && depth() >= 1);
    QVERIFY(resize(QSize(2560, 1600)));
    // The warning of every start is acknowledged; the start screen is left.
    QTRY_VERIFY(topKey() == QLatin1String("InitialWarningScreen"));
    clickWhenReady(item(QStringLiteral("acknowledgeButton")));
}

// The check the start screen made at its creation found 1.7.0; the question comes once the start
// screen is in front, and Yes opens the update screen.
void tst_UpdateScreen::newerVersionIsAnnounced()
{
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    const QString text = topScreen()->property("text").toString();
    QVERIFY2(text.contains(QStringLiteral("A new version of this software is available for download.")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("New version: 1.7.0")), qPrintable(text));
    // The offer says what it is about in its title.
    QCOMPARE(topText(QStringLiteral("captionBar")), QStringLiteral("Software Update"));
    screenshots(QStringLiteral("UpdateOffer"));
    QCOMPARE(service()->updateState(), UpdateService::UpdateAvailable);
    QCOMPARE(s_sim->requestsFor(QStringLiteral("versionFile")).size(), 2); // challenged, then with the login
    clickWhenReady(item(QStringLiteral("leftButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("UpdateScreen"));

    // The screen takes up where the service stands.
    QTRY_COMPARE(topText(QStringLiteral("informationLabel")), QStringLiteral("Update is available."));
    QCOMPARE(topText(QStringLiteral("actionButton")), QStringLiteral("Download Update"));
    QCOMPARE(topText(QStringLiteral("newVersionLabel")), QStringLiteral("New version: 1.7.0"));
    QCOMPARE(topText(QStringLiteral("installedVersionLabel")), QStringLiteral("Installed version: v1.6.13"));
    screenshots(QStringLiteral("UpdateScreen-available"));

    // Closed and opened again from the start screen's button, it shows the same.
    close();
    QTRY_COMPARE(topKey(), QStringLiteral("StartScreen"));
    screenshots(QStringLiteral("StartScreen-withUpdates"));
    clickWhenReady(item(QStringLiteral("softwareUpdateButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("UpdateScreen"));
    QCOMPARE(topText(QStringLiteral("actionButton")), QStringLiteral("Download Update"));
}

void tst_UpdateScreen::downloadShowsProgressAndCancels()
{
    // Slow enough to be seen, and to be cancelled half-way.
    QVERIFY(s_sim->setConfig(QJsonObject{{QStringLiteral("download"), QStringLiteral("slow")},
                                         {QStringLiteral("slowChunkBytes"), 4096},
                                         {QStringLiteral("slowIntervalMs"), 100}}));
    clickWhenReady(item(QStringLiteral("actionButton")));
    waitForState(UpdateService::DownloadInProgress);
    QCOMPARE(topText(QStringLiteral("actionButton")), QStringLiteral("Cancel"));
    QCOMPARE(topText(QStringLiteral("informationLabel")), QStringLiteral("Downloading updates..."));
    auto *controller = topController<CUpdateScreenController>();
    QVERIFY(controller);
    QTRY_VERIFY_WITH_TIMEOUT(controller->updateProgress() > 0, Wait);
    QVERIFY(item(QStringLiteral("progressBar"))->isVisible());
    QTRY_COMPARE(topText(QStringLiteral("progressLabel")), QStringLiteral("%1 %").arg(controller->updateProgress()));
    screenshots(QStringLiteral("UpdateScreen-downloading"));
    QCOMPARE(service()->updateState(), UpdateService::DownloadInProgress);

    clickWhenReady(item(QStringLiteral("actionButton")));
    waitForState(UpdateService::Idle);
    QTRY_COMPARE(topText(QStringLiteral("actionButton")), QStringLiteral("Check for Update"));
    QVERIFY(!item(QStringLiteral("progressBar"))->isVisible());
    QVERIFY(!item(QStringLiteral("newVersionLabel"))->isVisible()); // a new check tells again
    QCOMPARE(topKey(), QStringLiteral("UpdateScreen")); // no message: the user cancelled
    QCOMPARE(downloads(), QStringList()); // nothing half-written is left
    screenshots(QStringLiteral("UpdateScreen-idle"));
}

// A check that did not work says why; it never claims the program is up to date.
void tst_UpdateScreen::failedCheckShowsItsError()
{
    QVERIFY(s_sim->setConfig(QJsonObject{{QStringLiteral("versionFileStatus"), 503}}));
    clickWhenReady(item(QStringLiteral("actionButton")));
    const QString message = takeMessage();
    QCOMPARE(message, softwareUpdateErrorMessage(UpdateErrorConnection));
    QVERIFY2(message.startsWith(QStringLiteral("Could not connect to the update server.")), qPrintable(message));
    QVERIFY(message.endsWith(QStringLiteral("Error Code: 0x30002")));
    QCOMPARE(service()->updateState(), UpdateService::Idle);
    QCOMPARE(topKey(), QStringLiteral("UpdateScreen"));

    // Reachable again, an equal version is "up to date".
    QVERIFY(s_sim->setConfig(QJsonObject{{QStringLiteral("versionFileStatus"), 200},
                                         {QStringLiteral("versionFile"), QStringLiteral("equal")}}));
    clickWhenReady(item(QStringLiteral("actionButton")));
    QCOMPARE(takeMessage(), QStringLiteral("The installed version of this software is already up-to-date."));
    QCOMPARE(service()->updateState(), UpdateService::Idle);
}

// A package whose SHA-256 is not the announced one is refused with the download's message and removed.
void tst_UpdateScreen::wrongChecksumIsRefused()
{
    QVERIFY(s_sim->setConfig(QJsonObject{{QStringLiteral("versionFile"), QStringLiteral("newerWrongSha256")},
                                         {QStringLiteral("download"), QStringLiteral("length")}}));
    clickWhenReady(item(QStringLiteral("actionButton")));
    waitForState(UpdateService::UpdateAvailable);
    QTRY_COMPARE(topText(QStringLiteral("actionButton")), QStringLiteral("Download Update"));
    clickWhenReady(item(QStringLiteral("actionButton")));
    const QString message = takeMessage();
    QCOMPARE(message, softwareUpdateErrorMessage(UpdateErrorDownload));
    QVERIFY2(message.startsWith(QStringLiteral("Error during download of the update file.")), qPrintable(message));
    QVERIFY(message.endsWith(QStringLiteral("Error Code: 0x30005")));
    QCOMPARE(service()->updateState(), UpdateService::Idle);
    QCOMPARE(downloads(), QStringList());
    QVERIFY(CApplication::instance()->softwareUpdater()->installerFilePath().isEmpty());
}

// On a machine where nothing installs a package the user learns that, and where the package lies; it
// stays ready to be installed.
void tst_UpdateScreen::noInstallerSaysWhereThePackageIs()
{
    QVERIFY(s_sim->setConfig(QJsonObject{{QStringLiteral("versionFile"), QStringLiteral("newerSha256")}}));
    clickWhenReady(item(QStringLiteral("actionButton")));
    waitForState(UpdateService::UpdateAvailable);
    QTRY_COMPARE(topText(QStringLiteral("actionButton")), QStringLiteral("Download Update"));
    clickWhenReady(item(QStringLiteral("actionButton")));
    waitForState(UpdateService::InstallReady);
    auto *launcher = qobject_cast<Gv::Installer::CSimulatedInstallerLauncher *>(
        CApplication::instance()->softwareUpdater()->installerLauncher());
    QVERIFY(launcher);
    launcher->setInstallerMissing();

    QTRY_COMPARE(topText(QStringLiteral("actionButton")), QStringLiteral("Perform Update"));
    clickWhenReady(item(QStringLiteral("actionButton")));
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), Wait);
    screenshots(QStringLiteral("UpdateScreen-no-installer"));
    const QString message = takeMessage();
    launcher->setResult(true);
    const QString saved = QDir::toNativeSeparators(QDir(downloadFolder()).filePath(PackageName));
    QVERIFY2(message.startsWith(QStringLiteral("No program to install the update package was found on this device.")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("\n") + saved + QStringLiteral("\n")), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("Error Code: 0x30007")), qPrintable(message));
    QCOMPARE(service()->updateState(), UpdateService::InstallReady);
    QCOMPARE(downloads(), QStringList{PackageName});
}

// The installer gets the package; the program keeps what the user changed and ends.
void tst_UpdateScreen::installHandsThePackageOverAndEnds()
{
    // The package of the step before is still ready to install.
    waitForState(UpdateService::InstallReady);
    QTRY_COMPARE(topText(QStringLiteral("actionButton")), QStringLiteral("Perform Update"));
    QCOMPARE(topText(QStringLiteral("informationLabel")), QStringLiteral("The update is downloaded and ready to install."));
    QCOMPARE(downloads(), QStringList{PackageName});
    QFile package(QDir(downloadFolder()).filePath(PackageName));
    QVERIFY(package.open(QIODevice::ReadOnly));
    QCOMPARE(package.readAll(), s_sim->package());
    screenshots(QStringLiteral("UpdateScreen-ready"));

    auto *launcher = qobject_cast<Gv::Installer::CSimulatedInstallerLauncher *>(
        CApplication::instance()->softwareUpdater()->installerLauncher());
    QVERIFY(launcher);
    const int openedBefore = launcher->openedPackages().size();
    // A change not saved yet, which ending for the installer must keep.
    CApplication::instance()->settings()->setLastUpdateIgnoredVersion(QStringLiteral("0.9"));
    QSignalSpy close(service(), &UpdateService::requestApplicationClose);

    clickWhenReady(item(QStringLiteral("actionButton")));
    // The program quits from here on: only waits that do not run an event loop of their own.
    QTRY_COMPARE_WITH_TIMEOUT(close.count(), 1, Wait);
    QCOMPARE(launcher->openedPackages().mid(openedBefore), QStringList{package.fileName()});
    QSettings store(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
    QCOMPARE(store.value(QStringLiteral("Settings/DontRemind")).toString(), QStringLiteral("0.9"));
}

int main(int argc, char *argv[])
{
    GvTest::TemporaryHome home;
    if (!home.isValid())
        qFatal("No temporary home folder");
    ApplicationTesting::storeEarlierStart();

    CApplication application(argc, argv);

    // The update server and the deployment's configuration naming it, before the start-up reads them.
    UpdateServerSimulator sim;
    QString error;
    if (!sim.start({}, &error))
        qFatal("The update-server simulator does not start: %s", qPrintable(error));
    sim.trustCertificateAuthority();
    s_sim = &sim;
    const QString configuration = home.path() + QStringLiteral("/update.conf");
    {
        QSettings deployment(configuration, QSettings::IniFormat);
        deployment.setValue(QStringLiteral("Update/BaseUrl"), QStringLiteral("https://updates.invalid"));
        deployment.setValue(QStringLiteral("Update/UserName"), sim.userName());
        deployment.setValue(QStringLiteral("Update/Password"), sim.password());
    }
    qputenv("GV_UPDATE_CONFIG", configuration.toUtf8());
    sim.applyHostOverride();
    qputenv("GV_INSTALLER_BACKEND", "simulated");

    tst_UpdateScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updatescreen.moc"
