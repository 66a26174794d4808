// The update service's states and the update screen's controller over the real updater, against the
// update-server simulator on loopback, with a simulated installer launcher.

#include "simulatedinstallerlauncher.h"
#include "softwareupdater.h"
#include "testsupport.h"
#include "updatescreencontroller.h"
#include "updateserversimulator.h"
#include "updatetesting.h"
#include "updateservice.h"

#include "messages/messagetables.h"

#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using Gv::Installer::CSimulatedInstallerLauncher;
using Gv::Simulators::UpdateServerSimulator;
using Ryn::Flavors::VendorData;
using namespace UpdateTesting;

namespace {

using State = UpdateService::UpdateState;

// One updater, its service and a screen controller on it, with every signal recorded.
struct Rig
{
    // The launcher goes to the updater inside a unique_ptr, so the Rig gives up ownership and
    // keeps a plain pointer for steering it. The initialisers run in the order of the member
    // declarations: launcher before updater, updater before service.
    Rig(const SoftwareUpdaterConfiguration &configuration, const VendorData *vendor)
        : launcher(new CSimulatedInstallerLauncher)
        , updater(std::make_unique<SoftwareUpdater>(
              configuration, vendor, std::unique_ptr<Gv::Installer::CAbstractInstallerLauncher>(launcher)))
        , service(std::make_unique<UpdateService>(updater.get()))
    {
        // The signal spies are members with initialisers, so they already record when this body
        // runs. That is why the announcement caused by this call has to be cleared from
        // controllerStates.
        controller.setUpdateService(service.get());
        controllerStates.clear(); // the assignment announces the service's state once
        // What the controller shows with each message: the progress must already be back at 0.
        QObject::connect(&controller, &CUpdateScreenController::updateErrorOccurred, &controller,
                         [this](const QString &message) {
                             // The lambda keeps the address of this Rig, so a Rig must stay where
                             // it was built: on the stack or behind a unique_ptr.
                             messages.append(message);
                             // Both lists grow together: entry i here is the progress at the
                             // moment of message i.
                             progressAtMessage.append(controller.updateProgress());
                         });
    }

    // The states in the order they were announced, without the one the service started in. Tests
    // compare the whole list, which also catches a detour that waiting for the end state would
    // miss.
    QList<State> states() const
    {
        QList<State> list;
        for (const QList<QVariant> &arguments : stateChanges)
            list.append(arguments.first().value<State>());
        return list;
    }
    // Error codes as plain numbers, so that they can be compared with the error column of the data
    // tables.
    QList<int> errors() const
    {
        QList<int> codes;
        for (const QList<QVariant> &arguments : serviceErrors)
            codes.append(arguments.first().value<UpdateError>());
        return codes;
    }
    // Waits until the service reaches a state, or gives up.
    bool reach(State state, int timeoutMs = 30000)
    {
        // Runs the event loop while it waits. It returns at once if the state is already reached,
        // so a test waiting for Idle must first have seen the service leave Idle.
        return QTest::qWaitFor([&] { return service->updateState() == state; }, timeoutMs);
    }

    // Not owned here; it may be used as long as the updater holds the launcher.
    CSimulatedInstallerLauncher *launcher = nullptr;
    std::unique_ptr<SoftwareUpdater> updater;
    std::unique_ptr<UpdateService> service;
    // Declared after the service, so it is destroyed before the service it points to.
    CUpdateScreenController controller;
    // The spies take their sender when they are initialised, so they have to stay below service
    // and controller. Placed higher up they would be connected to an object that does not exist
    // yet.
    QSignalSpy stateChanges{service.get(), &UpdateService::updateStateChanged};
    QSignalSpy serviceErrors{service.get(), &UpdateService::updateErrorOccurred};
    QSignalSpy notAvailable{service.get(), &UpdateService::updateNotAvailable};
    QSignalSpy available{service.get(), &UpdateService::updateAvailable};
    QSignalSpy versionChanges{service.get(), &UpdateService::updateVersionChanged};
    QSignalSpy closeRequests{service.get(), &UpdateService::requestApplicationClose};
    QSignalSpy controllerNotAvailable{&controller, &CUpdateScreenController::updateNotAvailable};
    QSignalSpy controllerStates{&controller, &CUpdateScreenController::updateStateChanged};
    QStringList messages;
    QList<int> progressAtMessage;
};

} // namespace

// The simulator and the vendor data serve the whole run, while the download folder is new for each
// test function and each data row. Tests steer the server with setConfig(), build a Rig on the
// current folder and then compare the recorded signals.
class tst_UpdateService : public QObject
{
    Q_OBJECT

private:
    UpdateServerSimulator m_sim;
    // Replacing the pointer in init() destroys the previous folder object, which removes that
    // folder with its content.
    std::unique_ptr<QTemporaryDir> m_downloads;
    // Rigs receive this as a plain pointer; it is set once in initTestCase() and stays until the
    // test object goes.
    std::unique_ptr<VendorData> m_vendor;

    // Reads the download folder at the time of the call, so it works from init() on; before that
    // m_downloads is null.
    SoftwareUpdaterConfiguration configuration() const { return simulatorConfiguration(m_sim, m_downloads->path()); }
    std::unique_ptr<Rig> rig() { return std::make_unique<Rig>(configuration(), m_vendor.get()); }

    // Checks and downloads until the package is ready to install.
    bool readyToInstall(Rig &rig)
    {
        // Returns false when either step times out, and the callers wrap it in QVERIFY. The macro
        // cannot be used in here, because on failure it returns without a value.
        rig.service->startUpdateCheck();
        if (!rig.reach(UpdateService::UpdateAvailable))
            return false;
        rig.service->startUpdateDownload();
        return rig.reach(UpdateService::InstallReady);
    }

    QStringList downloadFolderEntries() const
    {
        // Hidden and system entries are listed too, so that a partial file with a leading dot
        // would not go unnoticed. Sorting by name gives a fixed order to compare with.
        return QDir(m_downloads->path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sim.start({}, &error), qPrintable(error));
        m_sim.trustCertificateAuthority();
        m_vendor = vendorFromConfig("reseller=Halvorstead\n");
    }

    void init()
    {
        // Undoes the settings of the test before and empties the request log, which
        // checkWhileUpdatesAreOff() expects to find empty.
        m_sim.reset();
        m_downloads = std::make_unique<QTemporaryDir>();
        QVERIFY(m_downloads->isValid());
    }

    // --- the check ---------------------------------------------------------------------------------------

    void check_data()
    {
        QTest::addColumn<QJsonObject>("knobs");
        QTest::addColumn<int>("endState");
        QTest::addColumn<int>("error"); // 0: none
        QTest::addColumn<bool>("upToDate"); // "not available" announced

        // With no knobs set the simulator offers 1.7.0 together with its checksum. This is not the
        // same as the knob value "newer" further down, which lacks the checksum.
        QTest::newRow("newer") << QJsonObject{} << int(UpdateService::UpdateAvailable) << 0 << false;
        QTest::newRow("equal") << QJsonObject{{QStringLiteral("versionFile"), QStringLiteral("equal")}}
                               << int(UpdateService::Idle) << 0 << true;
        // A check that failed says why; it never claims the program is up to date.
        QTest::newRow("server error") << QJsonObject{{QStringLiteral("versionFileStatus"), 500}}
                                      << int(UpdateService::Idle) << 2 << false;
        // Both HTTP failures count as error 2, the server could not be used.
        QTest::newRow("not found") << QJsonObject{{QStringLiteral("versionFileStatus"), 404}}
                                   << int(UpdateService::Idle) << 2 << false;
        // From here on the file arrives but cannot be used, which is error 3 whether the version,
        // the checksum or the group is the problem.
        QTest::newRow("no version number") << QJsonObject{{QStringLiteral("versionFile"), QStringLiteral("v2")}}
                                           << int(UpdateService::Idle) << 3 << false;
        QTest::newRow("no SHA-256") << QJsonObject{{QStringLiteral("versionFile"), QStringLiteral("newer")}}
                                    << int(UpdateService::Idle) << 3 << false;
        QTest::newRow("no group for us") << QJsonObject{{QStringLiteral("versionFile"), QStringLiteral("missingGroup")}}
                                         << int(UpdateService::Idle) << 3 << false;
    }

    void check()
    {
        QFETCH(QJsonObject, knobs);
        QFETCH(int, endState);
        QFETCH(int, error);
        QFETCH(bool, upToDate);
        QVERIFY(m_sim.setConfig(knobs));
        auto r = rig();

        r->service->startUpdateCheck();
        // No event loop has run since the call, so the service changes its state, and the
        // controller follows, before startUpdateCheck() returns.
        QCOMPARE(r->service->updateState(), UpdateService::CheckInProgress);
        QCOMPARE(r->controller.updateState(), CUpdateScreenController::UpdateStateCheckInProgress);
        // Waiting for Idle works because the check above already saw the service in
        // CheckInProgress; otherwise it would succeed before anything had happened.
        QVERIFY(r->reach(State(endState)));
        QCOMPARE(r->states(), (QList<State>{UpdateService::CheckInProgress, State(endState)}));
        // One change into the check and one out of it; the announcement made when the service was
        // assigned is no longer counted.
        QCOMPARE(r->controllerStates.count(), 2);
        QCOMPARE(r->errors(), error ? QList<int>{error} : QList<int>());
        QCOMPARE(r->notAvailable.count(), upToDate ? 1 : 0);
        QCOMPARE(r->controllerNotAvailable.count(), upToDate ? 1 : 0);
        QCOMPARE(r->messages, error ? QStringList{softwareUpdateErrorMessage(error)} : QStringList());
        // The code of the row is the last digit of the message: error 2 gives "0x30002".
        if (error)
            QVERIFY(r->messages.first().endsWith(QStringLiteral("0x3000%1").arg(error)));
        const bool found = endState == UpdateService::UpdateAvailable;
        QCOMPARE(r->available.count(), found ? 1 : 0);
        // An equal version is not passed on: the version stays empty and its change signal silent,
        // just as after a failed check.
        QCOMPARE(r->service->updateVersion(), found ? QStringLiteral("1.7.0") : QString());
        QCOMPARE(r->versionChanges.count(), found ? 1 : 0);
    }

    void checkWhileUpdatesAreOff()
    {
        SoftwareUpdaterConfiguration off = configuration();
        // Without a password the configuration is incomplete, and the service reports itself as
        // not available.
        off.password.clear();
        Rig r(off, m_vendor.get());
        QVERIFY(!r.service->serviceAvailable());
        r.service->startUpdateCheck();
        QCOMPARE(r.service->updateState(), UpdateService::Idle);
        // The error is there without waiting, and the request log stays empty: the check is
        // refused before it turns to the server.
        QCOMPARE(r.errors(), QList<int>{UpdateErrorInternal});
        QCOMPARE(r.notAvailable.count(), 0);
        QVERIFY(m_sim.requests().isEmpty());
    }

    void checkTwiceThenCancel()
    {
        // The server is set to fail so that a check surviving the cancel would show itself as an
        // error during the wait below.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("versionFileStatus"), 500}}));
        auto r = rig();
        r->service->startUpdateCheck();
        r->service->startUpdateCheck();
        // The second start is ignored while the first check runs, so there is one state change and
        // not two.
        QCOMPARE(r->states(), QList<State>{UpdateService::CheckInProgress});
        // No event loop has run since the start, so the answer cannot have been handled yet and
        // the cancel meets a running check.
        r->service->cancelUpdateCheck();
        QCOMPARE(r->states(), (QList<State>{UpdateService::CheckInProgress, UpdateService::Idle}));
        // Nothing of the cancelled check comes later: neither its error nor "not available".
        QVERIFY(!r->serviceErrors.wait(500));
        QCOMPARE(r->states().size(), 2);
        QCOMPARE(r->notAvailable.count(), 0);
        QVERIFY(r->messages.isEmpty());
        // A new check runs.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("versionFileStatus"), 200}}));
        r->service->startUpdateCheck();
        QVERIFY(r->reach(UpdateService::UpdateAvailable));
    }

    // --- the download ------------------------------------------------------------------------------------

    void download_data()
    {
        QTest::addColumn<QJsonObject>("knobs");
        QTest::addColumn<bool>("unwritableFolder");
        QTest::addColumn<int>("error"); // 0: ready to install
        // False for the row whose server does not announce a size; download() then requires at
        // least one progress report without a known total.
        QTest::addColumn<bool>("totalKnown");

        QTest::newRow("with length") << QJsonObject{{QStringLiteral("download"), QStringLiteral("length")}} << false
                                     << 0 << true;
        // Eight pieces 60 ms apart: the network stack reports progress at most every 100 ms.
        QTest::newRow("without length")
            << QJsonObject{{QStringLiteral("download"), QStringLiteral("slowNoLength")},
                           {QStringLiteral("packageSize"), 64 * 1024},
                           {QStringLiteral("slowChunkBytes"), 8 * 1024},
                           {QStringLiteral("slowIntervalMs"), 60}}
            << false << 0 << false;
        // The transfer itself completes here. The mismatch is found afterwards and ends in the
        // same error 5 as a broken connection.
        QTest::newRow("wrong SHA-256") << QJsonObject{{QStringLiteral("versionFile"), QStringLiteral("newerWrongSha256")}}
                                       << false << 5 << true;
        QTest::newRow("drops mid-body") << QJsonObject{{QStringLiteral("download"), QStringLiteral("dropMidBody")}}
                                        << false << 5 << true;
        // The file, not the connection: the message says so.
        QTest::newRow("folder not writable") << QJsonObject{} << true << 6 << true;
    }

    void download()
    {
        QFETCH(QJsonObject, knobs);
        QFETCH(bool, unwritableFolder);
        QFETCH(int, error);
        QFETCH(bool, totalKnown);
        QVERIFY(m_sim.setConfig(knobs));
        SoftwareUpdaterConfiguration settings = configuration();
        if (unwritableFolder) {
            // A regular file takes the place of the parent folder, so "blocker/Downloads" cannot
            // be created. Unlike removed write permission, this also holds when the tests run as
            // root.
            const QString blocker = m_downloads->filePath(QStringLiteral("blocker"));
            QVERIFY(GvTest::writeFile(blocker, "x"));
            settings.downloadFolder = blocker + QStringLiteral("/Downloads");
        }
        Rig r(settings, m_vendor.get());
        QList<int> percents;
        QList<bool> known;
        // Percentage and known flag are taken at the same signal, so the entries with the same
        // index belong together.
        connect(&r.controller, &CUpdateScreenController::updateProgressChanged, this, [&] {
            percents.append(r.controller.updateProgress());
            known.append(r.controller.updateProgressKnown());
        });

        r.service->startUpdateCheck();
        QVERIFY(r.reach(UpdateService::UpdateAvailable));
        r.service->startUpdateDownload();
        const State end = error ? UpdateService::Idle : UpdateService::InstallReady;
        QVERIFY(r.reach(end));
        // A failed download goes back to Idle and not to UpdateAvailable, so trying again begins
        // with a new check.
        QCOMPARE(r.states(), (QList<State>{UpdateService::CheckInProgress, UpdateService::UpdateAvailable,
                                           UpdateService::DownloadInProgress, end}));
        QCOMPARE(r.errors(), error ? QList<int>{error} : QList<int>());
        QCOMPARE(r.messages, error ? QStringList{softwareUpdateErrorMessage(error)} : QStringList());
        QCOMPARE(r.progressAtMessage, error ? QList<int>{0} : QList<int>());
        QCOMPARE(r.notAvailable.count(), 0);

        // The percentage stays within 0 to 100 and only grows until the download ends; while the size
        // is unknown it is 0.
        for (int i = 0; i < percents.size(); ++i) {
            QVERIFY2(percents.at(i) >= 0 && percents.at(i) <= 100, qPrintable(QString::number(percents.at(i))));
            if (!known.at(i))
                QCOMPARE(percents.at(i), 0);
            // Neighbours are compared only where both sizes are known. In a failed download the
            // last entry is left out, because the progress is then set back: of 40, 70, 0 the step
            // to 70 is checked and the fall to 0 is not.
            if (i > 0 && known.at(i) && known.at(i - 1) && !(error && i == percents.size() - 1))
                QVERIFY(percents.at(i) >= percents.at(i - 1));
        }
        // Eight pieces 60 ms apart take about half a second, long enough for a report to arrive
        // while the size is still unknown.
        if (!totalKnown)
            QVERIFY(known.contains(false));
        if (error == 0) {
            // Holds for the row without a length too: the percentage stays at 0 while the size is
            // unknown and is 100 once the package is ready.
            QCOMPARE(r.controller.updateProgress(), 100);
            QVERIFY(r.updater->hasInstallerFile());
            // The list has a single entry, so no partial file is left beside the package under its
            // final name.
            QCOMPARE(downloadFolderEntries(), QStringList{QStringLiteral("gullyvane_1.7.0_amd64.deb")});
        } else {
            QCOMPARE(r.controller.updateProgress(), 0);
            // The blocker is the test's own file; apart from it a failed download leaves the
            // folder empty.
            QCOMPARE(downloadFolderEntries(), unwritableFolder ? QStringList{QStringLiteral("blocker")} : QStringList());
        }
    }

    void cancelDownloadThenAgain()
    {
        // Small pieces with pauses between them keep the transfer going long enough for the cancel
        // to come in the middle.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("download"), QStringLiteral("slow")},
                                            {QStringLiteral("slowChunkBytes"), 16 * 1024},
                                            {QStringLiteral("slowIntervalMs"), 40}}));
        auto r = rig();
        r->service->startUpdateCheck();
        QVERIFY(r->reach(UpdateService::UpdateAvailable));
        r->service->startUpdateDownload();
        // Progress above 0 means that data has arrived, so the cancel has a partial file to clear
        // away.
        QTRY_VERIFY_WITH_TIMEOUT(r->controller.updateProgress() > 0, 20000);
        r->service->cancelUpdateDownload();
        QCOMPARE(r->service->updateState(), UpdateService::Idle);
        QVERIFY(!r->serviceErrors.wait(300));
        QVERIFY(r->messages.isEmpty());
        QCOMPARE(downloadFolderEntries(), QStringList());

        // The next download starts from 0, not from where the last one stopped.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("download"), QStringLiteral("length")}}));
        r->service->startUpdateCheck();
        QVERIFY(r->reach(UpdateService::UpdateAvailable));
        // Cancelling leaves the old percentage standing, unlike a failure, and the new check does
        // not touch it either.
        QVERIFY(r->controller.updateProgress() > 0);
        r->service->startUpdateDownload();
        // Starting the download sets the percentage back before the call returns, so the old value
        // is not shown during the new download.
        QCOMPARE(r->controller.updateProgress(), 0);
        QVERIFY(r->reach(UpdateService::InstallReady));
        QCOMPARE(r->controller.updateProgress(), 100);
    }

    // --- the installation --------------------------------------------------------------------------------

    void installStartsTheInstallerAndAsksToClose()
    {
        auto r = rig();
        QVERIFY(readyToInstall(*r));
        // The path is taken before the installation starts, to be compared with what the launcher
        // receives.
        const QString package = r->updater->installerFilePath();
        r->service->installUpdate();
        QCOMPARE(r->service->updateState(), UpdateService::InstallLaunching);
        QTRY_COMPARE(r->closeRequests.count(), 1);
        QCOMPARE(r->launcher->openedPackages(), QStringList{package});
        // The state stays at InstallLaunching after the close request: the service waits for the
        // program to end and does not go back to Idle.
        QCOMPARE(r->service->updateState(), UpdateService::InstallLaunching);
        QVERIFY(r->messages.isEmpty());
        // Installing again while it launches does nothing.
        r->service->installUpdate();
        QCOMPARE(r->launcher->openedPackages().size(), 1);
    }

    void refusedInstallerKeepsThePackage()
    {
        auto r = rig();
        QVERIFY(readyToInstall(*r));
        const QString package = r->updater->installerFilePath();
        r->launcher->setResult(false);
        r->service->installUpdate();
        // A refusal leads back to InstallReady, so the user can try again without another check or
        // download.
        QVERIFY(r->reach(UpdateService::InstallReady));
        QCOMPARE(r->messages, QStringList{softwareUpdateErrorMessage(UpdateErrorInstallerNotStarted)});
        QVERIFY(r->messages.first().endsWith(QLatin1String("0x30003")));
        QCOMPARE(r->closeRequests.count(), 0);
        QVERIFY(QFileInfo::exists(package));
        QCOMPARE(r->controller.updateState(), CUpdateScreenController::UpdateStateInstallReady);

        // Offered again, it starts.
        r->launcher->setResult(true);
        r->service->installUpdate();
        QTRY_COMPARE(r->closeRequests.count(), 1);
        // The launcher records the refused attempt as well, hence the same path twice.
        QCOMPARE(r->launcher->openedPackages(), (QStringList{package, package}));
    }

    void packageGoneOrChanged_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("gone") << true;
        QTest::newRow("changed") << false;
    }

    void packageGoneOrChanged()
    {
        QFETCH(bool, remove);
        auto r = rig();
        QVERIFY(readyToInstall(*r));
        const QString package = r->updater->installerFilePath();
        if (remove)
            QVERIFY(QFile::remove(package));
        else
            QVERIFY(GvTest::writeFile(package, "something else"));
        r->service->installUpdate();
        // The file is examined inside installUpdate(), before the launcher is asked. A missing or
        // altered package is given up and the state falls to Idle, whereas a refused installer
        // keeps both package and state.
        QCOMPARE(r->service->updateState(), UpdateService::Idle);
        QCOMPARE(r->errors(), QList<int>{UpdateErrorFileIO});
        QCOMPARE(r->messages, QStringList{softwareUpdateErrorMessage(UpdateErrorFileIO)});
        // Gives a late close request time to arrive; the program must not end when nothing was
        // handed over.
        QVERIFY(!r->closeRequests.wait(300));
        QVERIFY(r->launcher->openedPackages().isEmpty());
        // From Idle the update can be fetched anew.
        r->service->startUpdateCheck();
        QVERIFY(r->reach(UpdateService::UpdateAvailable));
    }

    // The installer outlives the program that started it: a program of its own updates itself against the
    // simulator with the desktop's launcher, whose opener (a stand-in) stays as an installer in its
    // foreground does, and ends on the close request; the opener still runs, in a session of its own.
    void installerOutlivesTheProgram()
    {
        // Orphans come to this process, so the opener can be ended and reaped once the program is gone.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("group"), QStringLiteral("Linux")}}));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString deployment = dir.filePath(QStringLiteral("update.conf"));
        {
            // The inner scope matters: the QSettings destructor writes the file, which has to be
            // complete before the program starts.
            QSettings settings(deployment, QSettings::IniFormat);
            settings.setValue(QStringLiteral("Update/BaseUrl"), m_sim.baseUrl());
            settings.setValue(QStringLiteral("Update/UserName"), m_sim.userName());
            settings.setValue(QStringLiteral("Update/Password"), m_sim.password());
        }
        // The opener leaves its process id in the first line of this file and the package path in
        // the second.
        const QString record = dir.filePath(QStringLiteral("opener.txt"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An inherited override is taken out so that the program gets the server's address from
        // the deployment file.
        environment.remove(QStringLiteral("GV_UPDATE_URL"));
        environment.insert(QStringLiteral("GV_UPDATE_CONFIG"), deployment);
        environment.insert(QStringLiteral("GV_FAKE_OPENER_MODE"), QStringLiteral("linger"));
        environment.insert(QStringLiteral("GV_FAKE_OPENER_RECORD"), record);
        // The program's exit status is its verdict. On a loaded machine Qt's network thread may still be
        // tearing down its TLS connection when the program ends (its manager waits 5 s for it), which
        // the leak check would report; the updater's own leaks are checked in this process.
        QStringList sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // Options already set are kept: "a=1" becomes "a=1:detect_leaks=0". Skipping empty parts
        // avoids a leading colon when the variable is not set.
        sanitizer.append(QStringLiteral("detect_leaks=0"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer.join(QLatin1Char(':')));

        QProcess program;
        program.setProcessEnvironment(environment);
        // Error output goes through to the test's own, while standard output stays apart, because
        // it is read below as the package path.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(GV_UPDATE_INSTALL_PROBE),
                      {QStringLiteral(GV_FAKE_OPENER), m_downloads->path(), m_sim.caCertificatePath()});
        // This blocks without running the event loop of this thread, so the simulator has to be
        // able to answer the program without it.
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString package = QString::fromLocal8Bit(program.readAllStandardOutput()).trimmed();
        QCOMPARE(package, QDir(m_downloads->path()).filePath(m_sim.config().value(QStringLiteral("packageName")).toString()));
        QFile downloaded(package);
        QVERIFY(downloaded.open(QIODevice::ReadOnly));
        QCOMPARE(downloaded.readAll(), m_sim.package());

        QFile recordFile(record);
        QVERIFY(recordFile.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(recordFile.readAll()).split(QLatin1Char('\n'));
        // Guards the two at() calls below, which do not tolerate an index beyond the end.
        QVERIFY(lines.size() >= 2);
        const pid_t opener = pid_t(lines.at(0).toLong());
        // Text that is no number converts to 0. Such a value must not get to kill() below, where 0
        // means the whole process group of the test and -1 nearly every process it may signal.
        QVERIFY(opener > 0);
        QCOMPARE(lines.at(1), package);
        // Alive, not a zombie, and in its own session: the program's end did not take it along.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(opener));
        QVERIFY(stat.open(QIODevice::ReadOnly));
        const QByteArray fields = stat.readAll();
        // The state letter follows the name in brackets, and the name may contain spaces or
        // brackets itself, so the last ")" counts. In "4711 (op) S 1" it is at index 8, and the
        // letter two further on at 10.
        const int afterName = fields.lastIndexOf(')');
        QVERIFY(afterName > 0);
        QVERIFY2(fields.mid(afterName + 2, 1) != "Z", fields.constData());
        // A process whose session id equals its own id leads that session, so it does not belong
        // to the session of the program that started it.
        QCOMPARE(::getsid(opener), opener);

        QCOMPARE(::kill(opener, SIGTERM), 0);
        int status = 0;
        // Waiting for a grandchild works because this process was made the reaper of orphans
        // above; otherwise the call would fail with no such child.
        QCOMPARE(::waitpid(opener, &status, 0), opener);
        // Ended by the signal and not by an exit of its own, which confirms that the opener was
        // still running until then.
        QVERIFY(WIFSIGNALED(status));
    }

    // --- the controller on its own ------------------------------------------------------------------------

    void controllerWithoutService()
    {
        CUpdateScreenController controller;
        QCOMPARE(controller.updateState(), CUpdateScreenController::UpdateStateIdle);
        QCOMPARE(controller.updateProgress(), 0);
        // Without a service these calls have nothing to pass on to; they must return without a
        // crash and leave the state at Idle.
        controller.startUpdateCheck();
        controller.cancelUpdateCheck();
        controller.startUpdateDownload();
        controller.cancelUpdateDownload();
        controller.installUpdate();
        QCOMPARE(controller.updateState(), CUpdateScreenController::UpdateStateIdle);
    }

    void progressReports_data()
    {
        QTest::addColumn<QList<qint64>>("reports"); // received, total, received, total, ...
        QTest::addColumn<QList<int>>("percents"); // after each report
        QTest::addColumn<int>("signalCount");

        QTest::newRow("growing") << QList<qint64>{10, 100, 50, 100, 100, 100} << QList<int>{10, 50, 100} << 3;
        // The percentage is cut off, not rounded: 101 of 1000 is 10.1 and 109 of 1000 is 10.9,
        // both shown as 10. The second report changes nothing and sends no signal.
        QTest::newRow("same percentage again") << QList<qint64>{101, 1000, 109, 1000} << QList<int>{10, 10} << 1;
        // One signal although the percentage stays at 0, so that a listener learns that the size
        // is not known; repeating the same situation is silent.
        QTest::newRow("unknown total") << QList<qint64>{500, -1, 900, -1} << QList<int>{0, 0} << 1;
        // A total of 0 counts as unknown, which also keeps it out of the division.
        QTest::newRow("zero total") << QList<qint64>{0, 0} << QList<int>{0} << 1;
        // Once the total is known, 500 of 1000 gives 50, and the known flag changes along with the
        // percentage.
        QTest::newRow("total learnt later") << QList<qint64>{500, -1, 500, 1000} << QList<int>{0, 50} << 2;
    }

    void progressReports()
    {
        QFETCH(QList<qint64>, reports);
        QFETCH(QList<int>, percents);
        QFETCH(int, signalCount);
        CUpdateScreenController controller;
        QSignalSpy changes(&controller, &CUpdateScreenController::updateProgressChanged);
        for (int i = 0; i < percents.size(); ++i) {
            // Report i sits at 2i and 2i + 1, so a row needs twice as many numbers in reports as
            // in percents. The slot is called directly, with no service or network behind it.
            controller.onUpdateDownloadProgress(reports.at(2 * i), reports.at(2 * i + 1));
            QCOMPARE(controller.updateProgress(), percents.at(i));
            QCOMPARE(controller.updateProgressKnown(), reports.at(2 * i + 1) > 0);
        }
        QCOMPARE(changes.count(), signalCount);
    }
};

QTEST_GUILESS_MAIN(tst_UpdateService)

#include "tst_updateservice.moc"
