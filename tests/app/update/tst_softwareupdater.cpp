/*
 * Drives a SoftwareUpdater through check, download and installation against a simulated update
 * server and a simulated installer launcher. The server runs for the whole program and is told by
 * JSON settings how to answer, while each data row gets fresh settings and an empty download
 * folder. A test builds an updater, attaches the signal counters before starting anything, and
 * then moves on when a "done" signal arrives. The steps build on each other: a download needs a
 * check that found an update, and an installation needs a finished download. Results are read from
 * the counted signals, the files in the folder, the requests the server recorded and the packages
 * the launcher was given.
 */
#include "simulatedinstallerlauncher.h"
#include "softwareupdater.h"
#include "testsupport.h"
#include "updateserversimulator.h"
#include "updatetesting.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Gv::Installer::CSimulatedInstallerLauncher;
using Gv::Simulators::UpdateRequestRecord;
using Gv::Simulators::UpdateServerSimulator;
using Ryn::Flavors::VendorData;
using namespace UpdateTesting;

namespace {

// The package name used by default in the tests' version files, and so the name under which the
// download tests expect the file to be saved.
const QString PackageName = QStringLiteral("gullyvane_1.7.0_amd64.deb");

// Every signal of one updater, counted.
struct Spies
{
    // The counters see only what is emitted after they are attached, so they are made right after
    // the updater and before the first start call.
    explicit Spies(SoftwareUpdater *updater)
        : errors(updater, &SoftwareUpdater::updateErrorOccurred)
        , progress(updater, &SoftwareUpdater::updateDownloadProgress)
        , launched(updater, &SoftwareUpdater::installerLaunched)
        , checkDone(updater, &SoftwareUpdater::updateCheckDone)
        , downloadDone(updater, &SoftwareUpdater::updateDownloadDone)
        , available(updater, &SoftwareUpdater::updateAvailable)
    { }

    // Gives the codes in the order they were emitted, so a test can compare the whole sequence and
    // notices an extra error as well as a missing one.
    QList<int> errorCodes() const
    {
        QList<int> codes;
        for (const QList<QVariant> &arguments : errors)
            codes.append(arguments.first().value<UpdateError>());
        return codes;
    }

    QSignalSpy errors;
    QSignalSpy progress;
    QSignalSpy launched;
    QSignalSpy checkDone;
    QSignalSpy downloadDone;
    QSignalSpy available;
};

} // namespace

// The private helpers share names with some test slots, such as check() and download(). Qt Test
// runs only the slots without parameters, so the helpers are not taken for tests.
class TestSoftwareUpdater : public QObject
{
    Q_OBJECT

private:
    // One server for all tests, since starting it is needed only once. init() resets it, so the
    // settings and recorded requests of one row do not reach the next.
    UpdateServerSimulator m_sim;
    // Replaced by init() before each row. Dropping the old object deletes its folder with whatever
    // the row left there.
    std::unique_ptr<QTemporaryDir> m_downloads;
    std::unique_ptr<VendorData> m_halvorstead;
    // Borrowed from the updater made last, which owns the launcher. It may be used only while that
    // updater lives, and a further makeUpdater() call redirects it.
    CSimulatedInstallerLauncher *m_launcher = nullptr;

    // Built anew on each call, so a test can change its copy, such as the password or the folder,
    // without touching the others.
    SoftwareUpdaterConfiguration configuration() const { return simulatorConfiguration(m_sim, m_downloads->path()); }

    std::unique_ptr<SoftwareUpdater> makeUpdater(const SoftwareUpdaterConfiguration &configuration,
                                                 const VendorData *vendor)
    {
        auto launcher = std::make_unique<CSimulatedInstallerLauncher>();
        // The address is taken before the launcher is moved into the updater, because afterwards
        // the local pointer is empty.
        m_launcher = launcher.get();
        // The vendor is passed as a plain pointer and may be null. The callers keep it alive
        // longer than the updater.
        return std::make_unique<SoftwareUpdater>(configuration, vendor, std::move(launcher));
    }

    std::unique_ptr<SoftwareUpdater> makeUpdater() { return makeUpdater(configuration(), m_halvorstead.get()); }

    // Returns true once the check has reported its end, whether with or without an error, and
    // false after 20 seconds without a report.
    static bool check(SoftwareUpdater *updater, Spies &spies)
    {
        const int before = spies.checkDone.count();
        updater->startUpdateCheck();
        // The count is compared first because the check may end inside the start call, as it does
        // when updates are switched off. wait() looks only for a further signal and would then run
        // into its timeout.
        return spies.checkDone.count() > before || spies.checkDone.wait(20000);
    }

    // Works like check(). It suits only a download that really starts: without a known update the
    // updater reports an error and no end, so those tests call startUpdateDownload() themselves.
    static bool download(SoftwareUpdater *updater, Spies &spies)
    {
        const int before = spies.downloadDone.count();
        updater->startUpdateDownload();
        return spies.downloadDone.count() > before || spies.downloadDone.wait(30000);
    }

    QStringList downloadFolderEntries() const
    {
        // Hidden files are listed too, so no leftover goes unnoticed, and sorting by name lets the
        // result be compared with a fixed list.
        return QDir(m_downloads->path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sim.start({}, &error), qPrintable(error));
        // The updater talks to the simulator over TLS, and without this its certificate would be
        // rejected.
        m_sim.trustCertificateAuthority();
        m_halvorstead = vendorFromConfig("reseller=Halvorstead\n");
        QCOMPARE(m_halvorstead->vendor(), VendorData::Halvorstead);
    }

    void init()
    {
        // The tests count requests exactly, so the records have to start empty for each row.
        m_sim.reset();
        m_downloads = std::make_unique<QTemporaryDir>();
        QVERIFY(m_downloads->isValid());
    }

    // --- the check ---------------------------------------------------------------------------------------

    void check_data()
    {
        QTest::addColumn<QByteArray>("vendorConfig");
        QTest::addColumn<QJsonObject>("knobs");
        QTest::addColumn<int>("error"); // 0: none
        QTest::addColumn<QString>("version"); // of an update found; empty: none

        const QByteArray halvorstead = "reseller=Halvorstead\n";
        const QByteArray udal = "reseller=Udal\n";
        const QByteArray unknown = "reseller=Acme Pipes\n";
        // Picks one of the simulator's prepared version files and the group it is written under.
        // Unless a row says otherwise, this is the group of the vendor the updater is built for.
        auto knobs = [](const QString &variant, const QString &group = QStringLiteral("Linux.Halvorstead")) {
            return QJsonObject{{QStringLiteral("versionFile"), variant}, {QStringLiteral("group"), group}};
        };
        QTest::newRow("newer with its SHA-256") << halvorstead << knobs("newerSha256") << 0 << "1.7.0";
        // An update without a checksum is an error and not an offer: code 3 and no version.
        QTest::newRow("newer, no SHA-256") << halvorstead << knobs("newer") << 3 << "";
        // The check can only see that the checksum is well formed, so the update is offered. The
        // same file fails in download(), where the content is known.
        QTest::newRow("newer, a wrong SHA-256 is found later") << halvorstead << knobs("newerWrongSha256") << 0
                                                               << "1.7.0";
        // An equal version is a normal result: no error and nothing offered.
        QTest::newRow("equal") << halvorstead << knobs("equal") << 0 << "";
        QTest::newRow("v2") << halvorstead << knobs("v2") << 3 << "";
        QTest::newRow("CR LF") << halvorstead << knobs("crlf") << 0 << "1.7.0";
        // A known vendor does not fall back to the group without a vendor name.
        QTest::newRow("missing group, plain group ignored") << halvorstead << knobs("missingGroup") << 3 << "";
        QTest::newRow("NUL: what follows is not read") << halvorstead << knobs("nul") << 0 << "";
        QTest::newRow("other vendor") << udal << knobs("newerSha256", "Linux.Udal") << 0 << "1.7.0";
        QTest::newRow("another vendor's group") << halvorstead << knobs("newerSha256", "Linux.Udal") << 3 << "";
        // An unknown vendor reads the group "Linux", without a suffix.
        QTest::newRow("unknown vendor reads the plain group") << unknown << knobs("newerSha256", "Linux") << 0
                                                              << "1.7.0";
        QTest::newRow("unknown vendor, no plain group") << unknown << knobs("missingGroup", "Linux") << 3 << "";
        // Both HTTP failures give code 2, which keeps a server that does not deliver apart from a
        // file that cannot be used, code 3.
        QTest::newRow("server error") << halvorstead
                                      << QJsonObject{{QStringLiteral("versionFileStatus"), 500}} << 2 << "";
        QTest::newRow("not found") << halvorstead << QJsonObject{{QStringLiteral("versionFileStatus"), 404}} << 2 << "";

        // 64 hexadecimal digits are the right form for a SHA-256. The value need not match any
        // package, because check() downloads nothing.
        const QString sum = QString(64, QLatin1Char('a'));
        auto custom = [](const QString &text) {
            return QJsonObject{{QStringLiteral("versionFile"), QStringLiteral("custom")},
                               {QStringLiteral("versionFileText"), text}};
        };
        // All three values are filled in by one arg() call. With chained calls, a file name such
        // as "%2e%2e%2fx.deb" would itself be searched for place markers.
        auto customGroup = [&](const QString &version, const QString &file, const QString &sha) {
            return custom(QStringLiteral("[Linux.Halvorstead]\nVersion=%1\nFile=%2\nSha256=%3\n").arg(version, file, sha));
        };
        // A lower version is treated like an equal one: no error, no offer.
        QTest::newRow("lower version") << halvorstead << customGroup("1.6.9", PackageName, sum) << 0 << "";
        QTest::newRow("longer version") << halvorstead << customGroup("1.6.13.1", PackageName, sum) << 0 << "1.6.13.1";
        QTest::newRow("version with a suffix") << halvorstead << customGroup("2.0.0-rc1", PackageName, sum) << 0
                                               << "2.0.0-rc1";
        // Upper-case digits are accepted, while the next rows show that one digit too few or a
        // letter beyond f is refused.
        QTest::newRow("upper-case SHA-256") << halvorstead << customGroup("2", PackageName, QString(64, 'A')) << 0
                                            << "2";
        QTest::newRow("short SHA-256") << halvorstead << customGroup("2", PackageName, QString(63, 'a')) << 3 << "";
        QTest::newRow("SHA-256 not hexadecimal") << halvorstead << customGroup("2", PackageName, QString(64, 'g')) << 3
                                                 << "";
        // The name becomes a file in the download folder, so anything that is more than a plain
        // name is refused already in the check.
        QTest::newRow("file climbs out") << halvorstead << customGroup("2", "../gullyvane.deb", sum) << 3 << "";
        QTest::newRow("file in a folder") << halvorstead << customGroup("2", "sub/gullyvane.deb", sum) << 3 << "";
        QTest::newRow("file hidden") << halvorstead << customGroup("2", ".bashrc", sum) << 3 << "";
        // A leading dash is refused because a program that is handed such a name could read it as
        // an option.
        QTest::newRow("file like an option") << halvorstead << customGroup("2", "-x.deb", sum) << 3 << "";
        QTest::newRow("file with a backslash") << halvorstead << customGroup("2", "a\\b.deb", sum) << 3 << "";
        // Refused as it stands, because the percent sign is not allowed. The name is not decoded
        // first.
        QTest::newRow("file percent-encoded") << halvorstead << customGroup("2", "%2e%2e%2fx.deb", sum) << 3 << "";
        // Only this platform's package type: the desktop would open anything else with its own handler.
        QTest::newRow("Windows installer") << halvorstead << customGroup("2", "gullyvane_2.0.0.exe", sum) << 3 << "";
        QTest::newRow("Windows package") << halvorstead << customGroup("2", "gullyvane_2.0.0.msi", sum) << 3 << "";
        QTest::newRow("RPM package") << halvorstead << customGroup("2", "gullyvane-2.0.0.x86_64.rpm", sum) << 3 << "";
        QTest::newRow("AppImage") << halvorstead << customGroup("2", "gullyvane-2.0.0.AppImage", sum) << 3 << "";
        QTest::newRow("shell script") << halvorstead << customGroup("2", "install.sh", sum) << 3 << "";
        QTest::newRow("desktop entry") << halvorstead << customGroup("2", "gullyvane.desktop", sum) << 3 << "";
        QTest::newRow("archive") << halvorstead << customGroup("2", "gullyvane_2.0.0.tar.gz", sum) << 3 << "";
        // The ending counts, not the first place where ".deb" occurs.
        QTest::newRow(".deb in the middle") << halvorstead << customGroup("2", "gullyvane_2.0.0.deb.sh", sum) << 3 << "";
        // The suffix is compared with its case: ".DEB" does not pass for ".deb".
        QTest::newRow("upper-case suffix") << halvorstead << customGroup("2", "gullyvane_2.0.0.DEB", sum) << 3 << "";
        QTest::newRow("suffix without a dot") << halvorstead << customGroup("2", "gullyvanedeb", sum) << 3 << "";
        QTest::newRow("no suffix") << halvorstead << customGroup("2", "gullyvane", sum) << 3 << "";
        // The counterpart to the refused names: the same checksum and version with a plain ".deb"
        // name are accepted.
        QTest::newRow("Debian package") << halvorstead << customGroup("2", "gullyvane_2.0.0_amd64.deb", sum) << 0 << "2";
        QTest::newRow("Debian package, short name") << halvorstead << customGroup("2", "g.deb", sum) << 0 << "2";
        // Each of the two keys is required: a group with only a version, or with only a file,
        // gives code 3.
        QTest::newRow("no File") << halvorstead << custom("[Linux.Halvorstead]\nVersion=2\n") << 3 << "";
        QTest::newRow("no Version") << halvorstead << custom("[Linux.Halvorstead]\nFile=a.deb\n") << 3 << "";
        QTest::newRow("empty") << halvorstead << custom(QString()) << 3 << "";
        // Ten characters above the limit that the updater itself declares, so the row follows if
        // the limit is changed.
        QTest::newRow("too large") << halvorstead << custom(QString(SoftwareUpdater::MaximumVersionFileSize + 10, 'x'))
                                   << 3 << "";
    }

    void check()
    {
        QFETCH(QByteArray, vendorConfig);
        QFETCH(QJsonObject, knobs);
        QFETCH(int, error);
        QFETCH(QString, version);
        QString knobError;
        // If the simulator refuses a setting, the row ends here with its reason and does not go on
        // with other settings than intended.
        QVERIFY2(m_sim.setConfig(knobs, &knobError), qPrintable(knobError));
        const auto vendor = vendorFromConfig(vendorConfig);
        auto updater = makeUpdater(configuration(), vendor.get());
        Spies spies(updater.get());

        QVERIFY(check(updater.get(), spies));
        // The end is reported exactly once, also when the check fails.
        QCOMPARE(spies.checkDone.count(), 1);
        // Code 0 stands for an empty list, so a row without an error also fails on an unexpected
        // one.
        QCOMPARE(spies.errorCodes(), error == 0 ? QList<int>() : QList<int>{error});
        QCOMPARE(spies.available.count(), version.isEmpty() ? 0 : 1);
        QCOMPARE(updater->updateVersion(), version);
        // A check must not start a download by itself, nor leave a file to install.
        QCOMPARE(spies.downloadDone.count(), 0);
        QVERIFY(!updater->hasInstallerFile());
    }

    void checkLogsTheGroup_data()
    {
        QTest::addColumn<QByteArray>("vendorConfig");
        QTest::addColumn<QString>("line");
        // The group is logged for a known vendor, and the unknown vendor gets a line of its own.
        QTest::newRow("vendor") << QByteArray("reseller=Udal\n") << "Group name is Linux.Udal";
        QTest::newRow("unknown") << QByteArray("reseller=Unknown\n") << "No group";
    }

    void checkLogsTheGroup()
    {
        QFETCH(QByteArray, vendorConfig);
        QFETCH(QString, line);
        const auto vendor = vendorFromConfig(vendorConfig);
        auto updater = makeUpdater(configuration(), vendor.get());
        Spies spies(updater.get());
        // Captures from here on, so the line has to come from the check itself and not from
        // building the updater.
        GvTest::LogCapture log;
        QVERIFY(check(updater.get(), spies));
        QVERIFY(log.contains(line));
        // The password never reaches the log.
        QVERIFY(!log.messages().join(QLatin1Char('\n')).contains(m_sim.password()));
    }

    void groupNames_data()
    {
        QTest::addColumn<int>("vendor");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("group");
        QTest::newRow("Halvorstead") << int(VendorData::Halvorstead) << "Halvorstead" << "Linux.Halvorstead";
        QTest::newRow("Kestro") << int(VendorData::Kestro) << "Kestro" << "Linux.Kestro";
        // For the unknown vendor the display name is ignored: "Acme Pipes" still gives "Linux".
        QTest::newRow("Unknown") << int(VendorData::Unknown) << "Acme Pipes" << "Linux";
    }

    void groupNames()
    {
        QFETCH(int, vendor);
        QFETCH(QString, displayName);
        QFETCH(QString, group);
        // Needs neither an updater nor the server, as the function is static. The column holds an
        // int, which is cast back to the enumeration.
        QCOMPARE(SoftwareUpdater::groupName(VendorData::ResellerName(vendor), displayName), group);
    }

    void withoutVendorDataTheVendorIsUnknown()
    {
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("group"), QStringLiteral("Linux")}}));
        // A null vendor has to behave like the unknown one, so the server offers only the group
        // "Linux" and the check has to find 1.7.0 there.
        auto updater = makeUpdater(configuration(), nullptr);
        Spies spies(updater.get());
        QVERIFY(check(updater.get(), spies));
        QCOMPARE(updater->updateVersion(), QStringLiteral("1.7.0"));
    }

    void credentialsOncePerRequest_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("verdicts");
        // HTTP authentication takes two requests: the first goes out without credentials and is
        // challenged, the second carries them. With a wrong password the list ends there too, and
        // the check fails with code 2.
        QTest::newRow("right") << QStringLiteral("simupdate1") << 0
                               << QStringList{QStringLiteral("none"), QStringLiteral("valid")};
        // A refused login is not retried with the same credentials.
        QTest::newRow("wrong") << QStringLiteral("simupdate2") << 2
                               << QStringList{QStringLiteral("none"), QStringLiteral("wrong")};
    }

    void credentialsOncePerRequest()
    {
        QFETCH(QString, password);
        QFETCH(int, error);
        QFETCH(QStringList, verdicts);
        SoftwareUpdaterConfiguration settings = configuration();
        settings.password = password;
        auto updater = makeUpdater(settings, m_halvorstead.get());
        Spies spies(updater.get());
        QVERIFY(check(updater.get(), spies));
        QCOMPARE(spies.errorCodes(), error == 0 ? QList<int>() : QList<int>{error});
        QStringList seen;
        // The records come in the order of the requests, so the comparison checks both their
        // number and their sequence.
        for (const UpdateRequestRecord &record : m_sim.requestsFor(QStringLiteral("versionFile")))
            seen << record.authorization;
        QCOMPARE(seen, verdicts);
    }

    void checkTwiceDoesNothing()
    {
        auto updater = makeUpdater();
        Spies spies(updater.get());
        // The first call starts the check. The two that follow arrive while it runs and have to be
        // ignored without an error.
        updater->startUpdateCheck();
        updater->startUpdateCheck();
        updater->startUpdateDownload(); // neither while checking
        QVERIFY(spies.checkDone.wait(20000));
        // Waits a moment for a second end signal, which must not come.
        QVERIFY(!spies.checkDone.wait(300));
        QCOMPARE(spies.checkDone.count(), 1);
        QCOMPARE(spies.errors.count(), 0);
        // Two requests make one check: one without credentials and one with them. A second check
        // would have added to them.
        QCOMPARE(m_sim.requestsFor(QStringLiteral("versionFile")).size(), 2);
        QCOMPARE(m_sim.requestsFor(QStringLiteral("package")).size(), 0);
    }

    void cancelCheck()
    {
        auto updater = makeUpdater();
        Spies spies(updater.get());
        updater->startUpdateCheck();
        updater->cancelUpdateCheck();
        // Cancelling reports the end at once, within the call, and not as an error.
        QCOMPARE(spies.checkDone.count(), 1);
        // Gives a late reply half a second to arrive. It must neither offer an update nor report
        // the end again.
        QVERIFY(!spies.available.wait(500));
        QCOMPARE(spies.checkDone.count(), 1);
        QCOMPARE(spies.errors.count(), 0);
        updater->cancelUpdateCheck(); // idle: nothing
        QCOMPARE(spies.checkDone.count(), 1);
        // A new check runs on a fresh connection.
        QVERIFY(check(updater.get(), spies));
        // The cancelled check leaves nothing behind that blocks the next one, which finds the
        // update as usual.
        QCOMPARE(spies.available.count(), 1);
    }

    void updatesOffWithoutConfiguration_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        // The one complete row. Each row below takes something away or puts something into the
        // address that is not accepted, and each one switches updates off.
        QTest::newRow("complete") << "https://updates.example.com/gv" << "gullyvane" << "0123456789" << true;
        QTest::newRow("nothing") << "" << "" << "" << false;
        QTest::newRow("no password") << "https://updates.example.com" << "gullyvane" << "" << false;
        QTest::newRow("no user") << "https://updates.example.com" << "" << "0123456789" << false;
        // The address has to be https: with plain http the updater stays off although everything
        // else is given.
        QTest::newRow("plain http") << "http://updates.example.com" << "gullyvane" << "0123456789" << false;
        QTest::newRow("no host") << "https:///gv" << "gullyvane" << "0123456789" << false;
        QTest::newRow("credentials in the URL") << "https://a:b@updates.example.com" << "gullyvane" << "0123456789"
                                                << false;
        QTest::newRow("query") << "https://updates.example.com/?x=1" << "gullyvane" << "0123456789" << false;
        QTest::newRow("not a URL") << "https://upd ates" << "gullyvane" << "0123456789" << false;
    }

    void updatesOffWithoutConfiguration()
    {
        QFETCH(QString, url);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        SoftwareUpdaterConfiguration settings;
        // Strict parsing leaves an address with a space invalid. Qt's default mode would try to
        // repair it.
        settings.baseUrl = QUrl(url, QUrl::StrictMode);
        settings.userName = user;
        settings.password = password;
        settings.applicationVersion = ApplicationVersion;
        QCOMPARE(settings.isEnabled(), enabled);
        // The reason is empty exactly when updates are on, so the two answers cannot contradict
        // each other.
        QCOMPARE(settings.disabledReason().isEmpty(), enabled);
        // The complete row ends here, so no request is sent to its address.
        if (enabled)
            return;
        auto updater = makeUpdater(settings, m_halvorstead.get());
        QVERIFY(!updater->serviceAvailable());
        Spies spies(updater.get());
        // Switched off, the check still ends properly: one internal error and one end signal, and
        // no request leaves the program.
        QVERIFY(check(updater.get(), spies));
        QCOMPARE(spies.errorCodes(), QList<int>{UpdateErrorInternal});
        QCOMPARE(spies.checkDone.count(), 1);
        QVERIFY(m_sim.requests().isEmpty());
    }

    void deploymentConfiguration()
    {
        // Nothing built in: without the deployment's file the updater is off.
        QProcessEnvironment environment;
        const QString missing = m_downloads->filePath(QStringLiteral("missing.conf"));
        environment.insert(QStringLiteral("GV_UPDATE_CONFIG"), missing);
        // A path to a missing file is no error by itself. It gives a configuration that is
        // switched off.
        QVERIFY(!SoftwareUpdaterConfiguration::fromDeployment(ApplicationVersion, environment).isEnabled());

        const QString file = m_downloads->filePath(QStringLiteral("update.conf"));
        {
            // The inner block matters: QSettings writes its values at the latest when it is
            // destroyed, so the file is complete before it is read below.
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("Update/BaseUrl"), QStringLiteral("https://updates.example.com/gv/"));
            settings.setValue(QStringLiteral("Update/UserName"), m_sim.userName());
            settings.setValue(QStringLiteral("Update/Password"), m_sim.password());
        }
        environment.insert(QStringLiteral("GV_UPDATE_CONFIG"), file);
        SoftwareUpdaterConfiguration deployed = SoftwareUpdaterConfiguration::fromDeployment(ApplicationVersion, environment);
        QVERIFY(deployed.isEnabled());
        // The slash at the end of the address in the file is gone, so paths can be appended in one
        // way.
        QCOMPARE(deployed.baseUrl, QUrl(QStringLiteral("https://updates.example.com/gv")));
        QCOMPARE(deployed.applicationVersion, ApplicationVersion);

        // The override sends the same credentials to the simulator instead, and the check finds the update.
        environment.insert(QStringLiteral("GV_UPDATE_URL"), m_sim.baseUrl() + QLatin1Char('/'));
        deployed = SoftwareUpdaterConfiguration::fromDeployment(ApplicationVersion, environment);
        // The variable wins over the address in the file, and its trailing slash is removed too.
        // The user name and password still come from the file, as the check below succeeds with
        // them.
        QCOMPARE(deployed.baseUrl, QUrl(m_sim.baseUrl()));
        auto updater = makeUpdater(deployed, m_halvorstead.get());
        Spies spies(updater.get());
        QVERIFY(check(updater.get(), spies));
        QCOMPARE(spies.available.count(), 1);
    }

    // --- the download ------------------------------------------------------------------------------------

    void download_data()
    {
        QTest::addColumn<QJsonObject>("knobs");
        QTest::addColumn<int>("error"); // 0: the package arrives
        QTest::addColumn<qint64>("total"); // reported total of the progress

        // The size in bytes, 262144, that the simulator's package has unless a row sets another.
        const qint64 size = 256 * 1024;
        QTest::newRow("with length") << QJsonObject{{QStringLiteral("download"), QStringLiteral("length")}} << 0 << size;
        // Without a length in the reply the total is reported as -1, and the download still
        // succeeds.
        QTest::newRow("without length") << QJsonObject{{QStringLiteral("download"), QStringLiteral("noLength")}} << 0
                                        << qint64(-1);
        // Here the announced length shows that bytes are missing. The next row has no length, so
        // only the checksum can tell.
        QTest::newRow("drops mid-body") << QJsonObject{{QStringLiteral("download"), QStringLiteral("dropMidBody")}} << 5
                                        << size;
        // Looks whole to the transport; the SHA-256 tells.
        QTest::newRow("drops mid-body without length")
            << QJsonObject{{QStringLiteral("download"), QStringLiteral("dropMidBodyNoLength")}} << 5 << qint64(-1);
        // The package arrives whole but does not match the announced checksum, so it fails with
        // the same code as a broken transfer.
        QTest::newRow("wrong SHA-256") << QJsonObject{{QStringLiteral("versionFile"), QStringLiteral("newerWrongSha256")}}
                                       << 5 << size;
        QTest::newRow("server error") << QJsonObject{{QStringLiteral("packageStatus"), 500}} << 5 << qint64(0);
        // A package of zero bytes is a valid download if its checksum matches.
        QTest::newRow("empty package") << QJsonObject{{QStringLiteral("packageSize"), 0}} << 0 << qint64(0);
    }

    void download()
    {
        QFETCH(QJsonObject, knobs);
        QFETCH(int, error);
        QFETCH(qint64, total);
        QVERIFY(m_sim.setConfig(knobs));
        auto updater = makeUpdater();
        Spies spies(updater.get());
        // The check has to come first, since it supplies the file name and the checksum that the
        // download uses.
        QVERIFY(check(updater.get(), spies));
        QCOMPARE(spies.available.count(), 1);
        QVERIFY(download(updater.get(), spies));
        QCOMPARE(spies.downloadDone.count(), 1);
        QCOMPARE(spies.errorCodes(), error == 0 ? QList<int>() : QList<int>{error});
        // Goes over all reports, not just the last. With a known length, each one has to name the
        // full total of 262144 bytes.
        for (const QList<QVariant> &report : spies.progress) {
            const qint64 received = report.at(0).toLongLong();
            const qint64 reported = report.at(1).toLongLong();
            // Without a length the total stays unknown (-1) until the last report, which gives what came.
            if (total > 0)
                QCOMPARE(reported, total);
            else if (total < 0)
                QVERIFY(reported == -1 || (reported == received && &report == &spies.progress.last()));
            // The percentage has to stay usable for any report, also while the total is -1.
            QVERIFY(SoftwareUpdater::progressPercent(received, reported) >= 0);
        }

        const QString target = m_downloads->filePath(PackageName);
        if (error == 0) {
            QVERIFY(updater->hasInstallerFile());
            QCOMPARE(updater->installerFilePath(), target);
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), m_sim.package());
            // The package is the only entry, so the partial file used while loading is gone.
            QCOMPARE(downloadFolderEntries(), QStringList{PackageName});
            // Found once, downloaded once.
            QCOMPARE(updater->updateVersion(), QString());
            // The finished download has used up the offer. Another call gives one error and no
            // further end signal, and it takes a new check to download again.
            updater->startUpdateDownload();
            QCOMPARE(spies.errorCodes(), QList<int>{UpdateErrorNoUpdateAvailable});
            QCOMPARE(spies.downloadDone.count(), 1);
        } else {
            // After a failure nothing may be offered for installation, even if bytes had arrived.
            QVERIFY(!updater->hasInstallerFile());
            // No partial file is left behind.
            QCOMPARE(downloadFolderEntries(), QStringList());
        }
    }

    void downloadNeverTouchesTheUsersFile_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("entries");
        // The plain name and "(1)" are taken by the user's files, so the package is saved as
        // "(2)". In the sorted list the numbered names come first, because a space sorts before a
        // dot.
        QTest::newRow("whole") << "length"
                               << QStringList{QStringLiteral("gullyvane_1.7.0_amd64 (1).deb"),
                                              QStringLiteral("gullyvane_1.7.0_amd64 (2).deb"), PackageName};
        // A broken download adds nothing: only the user's two files are left.
        QTest::newRow("dropped") << "dropMidBody"
                                 << QStringList{QStringLiteral("gullyvane_1.7.0_amd64 (1).deb"), PackageName};
    }

    void downloadNeverTouchesTheUsersFile()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, entries);
        const QByteArray mine = "the user's own file";
        // Both names are occupied before the download starts, so the updater has to try past the
        // first free-looking number.
        QVERIFY(GvTest::writeFile(m_downloads->filePath(PackageName), mine));
        QVERIFY(GvTest::writeFile(m_downloads->filePath(QStringLiteral("gullyvane_1.7.0_amd64 (1).deb")), mine));
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("download"), mode}}));
        auto updater = makeUpdater();
        Spies spies(updater.get());
        QVERIFY(check(updater.get(), spies));
        QVERIFY(download(updater.get(), spies));
        QCOMPARE(downloadFolderEntries(), entries);
        // The contents are compared too, as a file that was overwritten would still have the right
        // name.
        for (const QString &name : {PackageName, QStringLiteral("gullyvane_1.7.0_amd64 (1).deb")}) {
            QFile file(m_downloads->filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), mine);
        }
        // Only a whole download has a path to report.
        if (mode == QLatin1String("length"))
            QCOMPARE(updater->installerFilePath(), m_downloads->filePath(QStringLiteral("gullyvane_1.7.0_amd64 (2).deb")));
    }

    // Downloads do not pile up: an earlier package this program saved goes once a newer one is there,
    // unless it changed since it was saved.
    void earlierPackagesGoOnceANewerIsThere()
    {
        const QString second = QStringLiteral("gullyvane_1.7.0_amd64 (1).deb");
        auto updater = makeUpdater();
        Spies spies(updater.get());
        QVERIFY(check(updater.get(), spies));
        QVERIFY(download(updater.get(), spies));
        QCOMPARE(downloadFolderEntries(), QStringList{PackageName});

        // A new check is needed because the first download has used up the offer.
        QVERIFY(check(updater.get(), spies));
        QVERIFY(download(updater.get(), spies));
        QCOMPARE(updater->installerFilePath(), m_downloads->filePath(second));
        // The first package still held the plain name while the second was loaded, so the second
        // was saved as "(1)". After that the first was deleted, which leaves one file.
        QCOMPARE(downloadFolderEntries(), QStringList{second});

        // Changed by the user since: no longer only ours, so it stays.
        QFile changed(m_downloads->filePath(second));
        QVERIFY(changed.open(QIODevice::Append));
        QVERIFY(changed.write("edited") == 6);
        // Closed before the next round, so the added bytes are on disk when the updater compares
        // the file with what it saved.
        changed.close();
        QVERIFY(check(updater.get(), spies));
        QVERIFY(download(updater.get(), spies));
        // The plain name had become free, so the third package gets it. The edited file stays,
        // although it was the last one the updater saved.
        QCOMPARE(downloadFolderEntries(), (QStringList{second, PackageName}));
        QCOMPARE(spies.errorCodes(), QList<int>());
    }

    void progressWithUnknownTotal()
    {
        // 64 KiB in pieces of 8 KiB make eight pieces, which at 40 ms each take about 0.3 seconds.
        // That leaves time to see a report before the end.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("download"), QStringLiteral("slowNoLength")},
                                            {QStringLiteral("packageSize"), 64 * 1024},
                                            {QStringLiteral("slowChunkBytes"), 8 * 1024},
                                            {QStringLiteral("slowIntervalMs"), 40}}));
        auto updater = makeUpdater();
        Spies spies(updater.get());
        QVERIFY(check(updater.get(), spies));
        updater->startUpdateDownload();
        // The body takes eight pieces 40 ms apart: the first report comes before its end.
        QVERIFY(spies.progress.wait(20000));
        const qint64 received = spies.progress.first().at(0).toLongLong();
        QCOMPARE(spies.progress.first().at(1).toLongLong(), qint64(-1));
        // The report came before the end, so it describes a running download and not its last
        // report.
        QVERIFY(received < 64 * 1024);
        // With an unknown total no share can be worked out, so the progress stays at 0 percent.
        QCOMPARE(SoftwareUpdater::progressPercent(received, -1), 0);
        QVERIFY(spies.downloadDone.wait(20000));
        QCOMPARE(spies.errors.count(), 0);
        QVERIFY(updater->hasInstallerFile());
    }

    void downloadIntoAFolderThatCannotBeWritten()
    {
        // Below a plain file no folder can be made, whoever runs the test.
        const QString blocker = m_downloads->filePath(QStringLiteral("blocker"));
        QVERIFY(GvTest::writeFile(blocker, "x"));
        SoftwareUpdaterConfiguration settings = configuration();
        settings.downloadFolder = blocker + QStringLiteral("/Downloads");
        auto updater = makeUpdater(settings, m_halvorstead.get());
        Spies spies(updater.get());
        QVERIFY(check(updater.get(), spies));
        QVERIFY(download(updater.get(), spies));
        // The folder is tried before anything is requested: a file error, the usual end signal,
        // and no request for the package on the server.
        QCOMPARE(spies.errorCodes(), QList<int>{UpdateErrorFileIO});
        QCOMPARE(spies.downloadDone.count(), 1);
        QVERIFY(m_sim.requestsFor(QStringLiteral("package")).isEmpty());
    }

    void downloadIntoTheUsersDownloadFolder()
    {
        SoftwareUpdaterConfiguration settings = configuration();
        // An empty folder setting means the user's own download folder.
        settings.downloadFolder.clear();
        auto updater = makeUpdater(settings, m_halvorstead.get());
        Spies spies(updater.get());
        QVERIFY(check(updater.get(), spies));
        QVERIFY(download(updater.get(), spies));
        QCOMPARE(spies.errors.count(), 0);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QVERIFY(!folder.isEmpty());
        // Both sides are turned into absolute paths first, so a different spelling of the same
        // folder does not matter.
        QCOMPARE(QFileInfo(updater->installerFilePath()).absolutePath(), QDir(folder).absolutePath());
        // This file lies outside the temporary folder, so the test has to remove it itself.
        QVERIFY(QFile::remove(updater->installerFilePath()));
    }

    void downloadWithoutUpdate()
    {
        auto updater = makeUpdater();
        Spies spies(updater.get());
        // Called directly and not through download(), which would wait 30 seconds for an end
        // signal that does not come.
        updater->startUpdateDownload();
        QCOMPARE(spies.errorCodes(), QList<int>{UpdateErrorNoUpdateAvailable});
        QCOMPARE(spies.downloadDone.count(), 0);
        // Also not after a check that found nothing.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("versionFile"), QStringLiteral("equal")}}));
        QVERIFY(check(updater.get(), spies));
        updater->startUpdateDownload();
        // The codes add up over the test: one from before the check and one from after it. The
        // check itself added none.
        QCOMPARE(spies.errorCodes(), (QList<int>{UpdateErrorNoUpdateAvailable, UpdateErrorNoUpdateAvailable}));
        QCOMPARE(spies.downloadDone.count(), 0);
    }

    void cancelSlowDownload()
    {
        // 4096 bytes every 50 ms: the default package of 262144 bytes takes 64 pieces, a little
        // over three seconds, so the cancel falls in the middle.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("download"), QStringLiteral("slow")},
                                            {QStringLiteral("slowChunkBytes"), 4096},
                                            {QStringLiteral("slowIntervalMs"), 50}}));
        auto updater = makeUpdater();
        Spies spies(updater.get());
        QVERIFY(check(updater.get(), spies));
        updater->startUpdateDownload();
        // Neither this call nor the next one may disturb the running download. The later counts of
        // one end signal for each kind prove it.
        updater->startUpdateDownload(); // already downloading
        updater->startUpdateCheck(); // nor a check meanwhile
        QVERIFY(spies.progress.wait(20000));
        QTRY_VERIFY(!downloadFolderEntries().isEmpty()); // the partial file exists while it runs
        QCOMPARE(downloadFolderEntries().size(), 1);
        // Until it is complete, the file carries the suffix ".part", so nobody can take it for a
        // finished package.
        QVERIFY(downloadFolderEntries().first().endsWith(QLatin1String(".part")));
        updater->cancelUpdateDownload();
        // Cancelling ends the download within the call: the end is reported and the partial file
        // is gone before the next statement.
        QCOMPARE(spies.downloadDone.count(), 1);
        QCOMPARE(spies.checkDone.count(), 1);
        QCOMPARE(spies.errors.count(), 0);
        QCOMPARE(downloadFolderEntries(), QStringList());
        QVERIFY(!updater->hasInstallerFile());
        // Gives replies still under way a moment to arrive. They must not report the end a second
        // time.
        QVERIFY(!spies.downloadDone.wait(300));
        QCOMPARE(spies.downloadDone.count(), 1);
        // The update is still known: a new download on a fresh connection gets it whole.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("download"), QStringLiteral("length")}}));
        // No new check is needed: unlike a finished download, a cancelled one keeps the offer.
        QVERIFY(download(updater.get(), spies));
        QCOMPARE(spies.errors.count(), 0);
        QVERIFY(updater->hasInstallerFile());
    }

    void destroyingTheUpdaterMidDownloadLeavesNoPartialFile()
    {
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("download"), QStringLiteral("slow")},
                                            {QStringLiteral("slowIntervalMs"), 50}}));
        auto updater = makeUpdater();
        Spies spies(updater.get());
        QVERIFY(check(updater.get(), spies));
        updater->startUpdateDownload();
        // Waits for the first progress report, so the updater is destroyed while data is coming
        // in.
        QVERIFY(spies.progress.wait(20000));
        // Destroys the launcher too, so m_launcher must not be used after this line.
        updater.reset();
        QCOMPARE(downloadFolderEntries(), QStringList());
    }

    void progressPercent_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("unknown total") << qint64(5000) << qint64(-1) << 0;
        // A total of zero must not lead to a division by zero. The result is 0 percent.
        QTest::newRow("zero total") << qint64(5000) << qint64(0) << 0;
        QTest::newRow("nothing yet") << qint64(0) << qint64(100) << 0;
        // The result is cut off, not rounded: 1 of 3 is 33.3 and gives 33, and 999999 of 1000000
        // is 99.9999 and gives 99. So 100 appears only when everything is there.
        QTest::newRow("a third") << qint64(1) << qint64(3) << 33;
        QTest::newRow("almost") << qint64(999999) << qint64(1000000) << 99;
        QTest::newRow("all") << qint64(100) << qint64(100) << 100;
        // 150 of 100 bytes would be 150 percent and is held at 100.
        QTest::newRow("more than announced") << qint64(150) << qint64(100) << 100;
        // 3 GiB of 4 GiB. Multiplied by 100 the received bytes are 322122547200, far beyond 32
        // bits, so the sum has to be done in 64 bits.
        QTest::newRow("large") << qint64(3) * 1024 * 1024 * 1024 << qint64(4) * 1024 * 1024 * 1024 << 75;
    }

    void progressPercent()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        QCOMPARE(SoftwareUpdater::progressPercent(received, total), percent);
    }

    void plainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("package") << PackageName << true;
        // The tilde and the plus sign occur in Debian version numbers and have to be allowed.
        QTest::newRow("tilde and plus") << "gullyvane_1.7.0~rc1+deb12_amd64.deb" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("hidden") << ".x.deb" << false;
        QTest::newRow("dash first") << "-rf" << false;
        QTest::newRow("slash") << "a/b.deb" << false;
        QTest::newRow("backslash") << "a\\b.deb" << false;
        QTest::newRow("space") << "a b.deb" << false;
        QTest::newRow("percent") << "a%2f.deb" << false;
        // A colon is refused because it separates a drive from a path on Windows.
        QTest::newRow("colon") << "c:x.deb" << false;
        QTest::newRow("non-ASCII") << QString::fromUtf8("æ.deb") << false;
        // 255 characters are the longest name accepted, one more is refused. The row also shows
        // that this function does not ask for a ".deb" suffix, which the check demands in
        // addition.
        QTest::newRow("255 characters") << QString(255, 'a') << true;
        QTest::newRow("256 characters") << QString(256, 'a') << false;
    }

    void plainFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(SoftwareUpdater::isPlainFileName(name), plain);
    }

    // --- the installation --------------------------------------------------------------------------------

    void install_data()
    {
        QTest::addColumn<QString>("tamper"); // "", "modify", "remove"
        QTest::addColumn<bool>("launcherResult");
        QTest::addColumn<bool>("launched");
        QTest::addColumn<int>("error");
        QTest::newRow("launched") << "" << true << true << 0;
        // A launcher that refuses is no error of the updater: it reports false and no code.
        QTest::newRow("installer refused") << "" << false << false << 0;
        // A file that was changed and a file that is gone give the same code, 6, and neither is
        // handed to the launcher.
        QTest::newRow("changed on disk") << "modify" << true << false << 6;
        QTest::newRow("gone") << "remove" << true << false << 6;
    }

    void install()
    {
        QFETCH(QString, tamper);
        QFETCH(bool, launcherResult);
        QFETCH(bool, launched);
        QFETCH(int, error);
        auto updater = makeUpdater();
        // Set after makeUpdater(), since each updater brings a new launcher.
        m_launcher->setResult(launcherResult);
        Spies spies(updater.get());
        QVERIFY(check(updater.get(), spies));
        QVERIFY(download(updater.get(), spies));
        const QString path = updater->installerFilePath();
        QVERIFY(!path.isEmpty());
        if (tamper == QLatin1String("modify")) {
            QFile file(path);
            // Opened for reading and writing, so the file is not emptied. One byte at position 100
            // is overwritten and the size stays the same, so a look at the size alone would not
            // notice the change.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(100));
            QVERIFY(file.write("x", 1) == 1);
        } else if (tamper == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        }

        updater->installUpdate();
        // The signal may come within the call or later, so the count is looked at before waiting.
        QVERIFY(spies.launched.count() == 1 || spies.launched.wait(10000));
        QCOMPARE(spies.launched.count(), 1);
        QCOMPARE(spies.launched.first().first().toBool(), launched);
        QCOMPARE(spies.errorCodes(), error == 0 ? QList<int>() : QList<int>{error});
        // Only the package as announced ever reaches the installer.
        QCOMPARE(m_launcher->openedPackages(), tamper.isEmpty() ? QStringList{path} : QStringList());
        // A refused installer can be tried again; a changed or vanished package is gone for good.
        QCOMPARE(updater->hasInstallerFile(), tamper.isEmpty());
        // A short wait for a second signal, which must not come.
        QVERIFY(!spies.launched.wait(200));
    }

    void installWithoutPackage()
    {
        auto updater = makeUpdater();
        Spies spies(updater.get());
        updater->installUpdate();
        // Without a package there is only the file error. Unlike a failed installation of a
        // downloaded package, it brings no installerLaunched signal.
        QCOMPARE(spies.errorCodes(), QList<int>{UpdateErrorFileIO});
        QVERIFY(!spies.launched.wait(200));
        QVERIFY(m_launcher->openedPackages().isEmpty());
    }
};

// A main without a GUI: the tests need an event loop for network and signals, but no display.
QTEST_GUILESS_MAIN(TestSoftwareUpdater)
#include "tst_softwareupdater.moc"
