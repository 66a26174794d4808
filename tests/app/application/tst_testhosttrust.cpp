// The certificate authorities of test hosts in the whole application: the cloud's (GV_CLOUD_CA_FILE)
// is trusted by the cloud's requests alone and the update server's (GV_UPDATE_CA_FILE) by the
// updater's alone; no other connection of the program trusts either. The cloud's file here also holds
// the update server's authority, as a cloud test host's CA that signed another host would.

#include "application.h"
#include "uiengine.h"

#include "applicationwindow.h"
#include "cloudsimulator.h"
#include "queltowebapi.h"
#include "services/serviceregistry.h"
#include "simulatedinstallerlauncher.h"
#include "softwareupdater.h"
#include "testsupport.h"
#include "updateservice.h"
#include "updateserversimulator.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QVersionNumber>
#include <QtTest>

using Gv::Simulators::CloudSimulator;
using Gv::Simulators::UpdateServerSimulator;
using Quelto::Web::QueltoWebApi;

namespace {

const QString User = QStringLiteral("inspector@example.com");
const QString Password = QStringLiteral("inspector");

int countContaining(const QStringList &lines, const QString &text)
{
    int count = 0;
    for (const QString &line : lines)
        count += line.contains(text) ? 1 : 0;
    return count;
}

} // namespace

class tst_TestHostTrust : public QObject
{
    Q_OBJECT

private:
    CloudSimulator m_cloud;
    UpdateServerSimulator m_update;
    QTemporaryDir m_dir;
    std::unique_ptr<GvTest::LogCapture> m_log;

    QString updateConfigPath() const { return m_dir.filePath(QStringLiteral("update.conf")); }

    bool checkFindsTheUpdate(const QProcessEnvironment &environment)
    {
        SoftwareUpdaterConfiguration configuration =
            SoftwareUpdaterConfiguration::fromDeployment(QVersionNumber(1, 6, 13), environment);
        configuration.downloadFolder = m_dir.filePath(QStringLiteral("downloads"));
        SoftwareUpdater updater(configuration, nullptr, std::make_unique<Gv::Installer::CSimulatedInstallerLauncher>());
        QSignalSpy done(&updater, &SoftwareUpdater::updateCheckDone);
        QSignalSpy available(&updater, &SoftwareUpdater::updateAvailable);
        updater.startUpdateCheck();
        return (done.count() > 0 || done.wait(20000)) && available.count() == 1;
    }

private slots:
    void initTestCase()
    {
        // Before the start-up: everything below must be in place when it reads the environment.
        QVERIFY(!CUiEngine::instance());
        QVERIFY(m_dir.isValid());
        QString error;
        CloudSimulator::Options cloudOptions;
        cloudOptions.config = QJsonObject{
            {QStringLiteral("accounts"),
             QJsonArray{QJsonObject{{QStringLiteral("userName"), User}, {QStringLiteral("password"), Password}}}}};
        QVERIFY2(m_cloud.start(cloudOptions, &error), qPrintable(error));
        QVERIFY2(m_update.start({}, &error), qPrintable(error));
        // The vendor Unknown reads the plain platform group.
        QVERIFY(m_update.setConfig(QJsonObject{{QStringLiteral("group"), QStringLiteral("Linux")}}));

        const QString cloudAuthorities = m_dir.filePath(QStringLiteral("cloud-ca.pem"));
        QVERIFY(GvTest::writeFile(cloudAuthorities, m_cloud.caCertificatePem() + '\n' + m_update.caCertificatePem()));
        {
            QSettings settings(updateConfigPath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Update/BaseUrl"), QStringLiteral("https://updates.invalid"));
            settings.setValue(QStringLiteral("Update/UserName"), m_update.userName());
            settings.setValue(QStringLiteral("Update/Password"), m_update.password());
        }
        qputenv("GV_CLOUD_WEB_URL", m_cloud.webBaseUrl().toUtf8());
        qunsetenv("GV_CLOUD_STORAGE_URL");
        qputenv("GV_CLOUD_CA_FILE", QFile::encodeName(cloudAuthorities));
        qputenv("GV_UPDATE_CONFIG", QFile::encodeName(updateConfigPath()));
        qputenv("GV_UPDATE_URL", m_update.baseUrl().toUtf8());
        qunsetenv("GV_UPDATE_CA_FILE");
        qputenv("GV_INSTALLER_BACKEND", "simulated");

        m_log = std::make_unique<GvTest::LogCapture>();
        CApplication::instance()->delayedInit();
        QVERIFY(CUiEngine::instance());
        QVERIFY(CServiceRegistry::current().updateService);
        QVERIFY(CServiceRegistry::current().webApi);
    }

    // Nothing of either test host reaches the process's default, which every other connection uses.
    void defaultTrustIsTheSystems()
    {
        const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
        for (const QSslCertificate &authority :
             m_cloud.caCertificates() + QSslCertificate::fromData(m_update.caCertificatePem(), QSsl::Pem))
            QVERIFY2(!trusted.contains(authority), qPrintable(authority.subjectDisplayName()));
    }

    // The update server's certificate is signed by an authority in the cloud's file: the handshake
    // fails, and the update server never sees a request, let alone the credentials.
    void updateCheckRefusesTheCloudsAuthority()
    {
        UpdateService *service = CServiceRegistry::current().updateService;
        QVERIFY(service->serviceAvailable());
        // The start screen may have started a check of its own: every one ends the same way.
        QSignalSpy errors(service, &UpdateService::updateErrorOccurred);
        QSignalSpy available(service, &UpdateService::updateAvailable);
        QTRY_COMPARE_WITH_TIMEOUT(service->updateState(), UpdateService::Idle, 20000);
        service->startUpdateCheck();
        QTRY_VERIFY_WITH_TIMEOUT(service->updateState() == UpdateService::Idle && !errors.isEmpty(), 20000);
        for (const QList<QVariant> &error : errors)
            QCOMPARE(error.first().value<UpdateError>(), UpdateErrorConnection);
        QCOMPARE(available.count(), 0);
        QVERIFY(m_update.requests().isEmpty());
        QVERIFY(m_log->contains(QStringLiteral("Update check failed")));
    }

    // The cloud's own requests trust its authority: the login goes through.
    void cloudTrustsItsAuthority()
    {
        QueltoWebApi *api = CServiceRegistry::current().webApi;
        QSignalSpy results(api, &QueltoWebApi::loginResult);
        api->login(User, Password);
        QVERIFY(results.wait(20000));
        QCOMPARE(results.first().at(1).value<QueltoWebApi::LoginResult>(), QueltoWebApi::LoginResult::LoginResultSuccess);
        api->logout();
    }

    // The update server's authority, named with the update server's override, lets the updater in.
    void updateCheckTrustsItsOwnAuthority()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GV_UPDATE_CA_FILE"), m_update.caCertificatePath());
        QVERIFY(checkFindsTheUpdate(environment));
        // Without the server's override it is not taken: the configured server is no test host.
        environment.remove(QStringLiteral("GV_UPDATE_URL"));
        const SoftwareUpdaterConfiguration deployed =
            SoftwareUpdaterConfiguration::fromDeployment(QVersionNumber(1, 6, 13), environment);
        QVERIFY(deployed.extraAuthorities.isEmpty());
        // And the cloud's authority still does not count for it.
        QVERIFY(!checkFindsTheUpdate(QProcessEnvironment::systemEnvironment()));
    }

    // Each override is said once in the log, however many requests and clients use it.
    void eachOverrideSaidOnce()
    {
        const QStringList messages = m_log->messages();
        QCOMPARE(countContaining(messages, QStringLiteral("(GV_CLOUD_CA_FILE)")), 1);
        QCOMPARE(countContaining(messages, QStringLiteral("Cloud host taken from GV_CLOUD_WEB_URL")), 1);
        QCOMPARE(countContaining(messages, QStringLiteral("Update server taken from GV_UPDATE_URL")), 1);
        QCOMPARE(countContaining(messages, QStringLiteral("(GV_UPDATE_CA_FILE)")), 1);
    }
};

int main(int argc, char *argv[])
{
    GvTest::TemporaryHome home;
    if (!home.isValid())
        qFatal("No temporary home folder");
    GvTest::storeEarlierStart();
    CApplication application(argc, argv);
    tst_TestHostTrust test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testhosttrust.moc"
