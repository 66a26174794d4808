// The session manager on its own, without an initialized library: it takes the WLAN manager,
// the permission checker and the host that makes sessions from whoever creates it.

#include "communication/sessionmanager.h"
#include "communication/sessionsystem.h"
#include "frame/isessionhost.h"
#include "frame/rynsystemslibrary.h"
#include "gstmultimedialibrary.h"
#include "gstplugins.h"
#include "testsupport.h"
#include "wlan/wlannetworkmanager.h"
#include "wlan/wlanpermissionchecker.h"
#include "wlansimulatedbackend.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <gst/gst.h>

#include <memory>

using namespace Ryn;
using namespace Ryn::Communication;
using namespace Quelto::Wlan;
using CT = Ryn::CommunicationTypes;

namespace {

// The child's exit code when the plug-in it watches is not installed.
constexpr int PluginMissing = 4;

// Records what the manager asks; makes no sessions.
class RecordingHost : public ISessionHost
{
public:
    CAbstractSystemSession *createSession(CT::SystemFamily family) override
    {
        askedFamilies.append(family);
        return nullptr;
    }
    void setSessionLogics(Multimedia::CAbstractRemoteMediaCaptureLogic *, Multimedia::CAbstractRemoteMediaStorageLogic *,
                          Multimedia::CAbstractVideoStreamConfigLogic *, SystemControl::CAbstractCommandFactory *,
                          VideoOverlay::CAbstractVideoOverlayLogic *) override
    {
        ++handOvers;
    }
    void resetStorages() override { ++resets; }

    QList<CT::SystemFamily> askedFamilies;
    int handOvers = 0;
    int resets = 0;
};

SimulatedWlanBackend::Network network(const QString &ssid)
{
    SimulatedWlanBackend::Network result;
    result.ssid = ssid.toUtf8();
    return result;
}

} // namespace

class TestSessionManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void asksItsHostForTheFamilysSession_data();
    void asksItsHostForTheFamilysSession();
    void listsTheSystemsItsWlanManagerSees();
    void videoPluginsWaitForASystem_data();
    void videoPluginsWaitForASystem();

private:
    std::unique_ptr<CWlanNetworkManager> m_wlan;
    std::unique_ptr<CLinuxPermissionChecker> m_permissions;
    std::unique_ptr<RecordingHost> m_host;
    std::unique_ptr<CSessionManager> m_manager;
};

void TestSessionManager::init()
{
    auto backend = std::make_unique<SimulatedWlanBackend>();
    SimulatedWlanBackend::Interface adapter;
    adapter.id = QStringLiteral("sim0");
    adapter.description = QStringLiteral("Adapter");
    adapter.networks = {network(QStringLiteral("Peerscope_SN12345")), network(QStringLiteral("Neighbours WiFi")),
                        network(QStringLiteral("Kestro-0815"))};
    backend->addInterface(adapter);
    CWlanNetworkManagerTiming timing;
    timing.scanIntervalMs = 50;
    m_wlan = std::make_unique<CWlanNetworkManager>(std::move(backend), timing);
    m_permissions = std::make_unique<CLinuxPermissionChecker>();
    m_host = std::make_unique<RecordingHost>();
    m_manager = std::make_unique<CSessionManager>(m_wlan.get(), m_permissions.get(), m_host.get());
}

void TestSessionManager::cleanup()
{
    m_manager.reset();
    m_host.reset();
    m_permissions.reset();
    m_wlan.reset();
}

void TestSessionManager::asksItsHostForTheFamilysSession_data()
{
    QTest::addColumn<QString>("networkName");
    QTest::addColumn<int>("family");
    QTest::newRow("Peerscope") << QStringLiteral("Peerscope_SN12345") << int(CT::SystemFamilyPeerscope);
    QTest::newRow("Rillcam") << QStringLiteral("vexa+_SN12345") << int(CT::SystemFamilyRillcam);
    QTest::newRow("Burrowhelm") << QStringLiteral("Burrowhelm_SN00042") << int(CT::SystemFamilyBurrowhelm);
    QTest::newRow("Kestro") << QStringLiteral("Kestro-0815") << int(CT::SystemFamilyKestro);
    QTest::newRow("no family") << QStringLiteral("Neighbours WiFi") << int(CT::SystemFamilyUnknown);
}

void TestSessionManager::asksItsHostForTheFamilysSession()
{
    QFETCH(QString, networkName);
    QFETCH(int, family);
    QVERIFY(!CRynSystemsLibrary::sessionManager());
    QSignalSpy state(m_manager.get(), &CSessionManager::stateChanged);

    m_manager->connectToSystem(networkName, false);

    QCOMPARE(m_host->askedFamilies, QList<CT::SystemFamily>{static_cast<CT::SystemFamily>(family)});
    // The host made no session: the manager stays without one and hands nothing over.
    QCOMPARE(m_manager->state(), CT::ConnectionOffline);
    QCOMPARE(m_manager->connectedSystemType(), CT::SystemTypeUnknown);
    QCOMPARE(m_host->handOvers, 0);
    QCOMPARE(state.count(), 0);
}

void TestSessionManager::listsTheSystemsItsWlanManagerSees()
{
    QSignalSpy changed(m_manager.get(), &CSessionManager::availableSystemsChanged);
    m_wlan->setNetworkScanEnabled(true);
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->availableSystems().size(), 2, 5000);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(m_manager->availableSystems().at(0).networkName(), QStringLiteral("Kestro-0815"));
    QCOMPARE(m_manager->availableSystems().at(1).networkName(), QStringLiteral("Peerscope_SN12345"));
    QVERIFY(m_manager->networkScanEnabled());
}

void TestSessionManager::videoPluginsWaitForASystem_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("a system comes in range") << QStringLiteral("in-range");
    QTest::newRow("a connection begins") << QStringLiteral("connect");
}

// In a process of its own: which plug-ins are loaded is the process's state.
void TestSessionManager::videoPluginsWaitForASystem()
{
    QFETCH(QString, trigger);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--plugins-child"), trigger});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // Shown as a skip, which scripts/test fails on: scripts/install-deps installs the plug-in.
    if (child.exitCode() == PluginMissing)
        QSKIP("the rtph264depay element (gstreamer1.0-plugins-good) is not installed");
    // 2: loaded before any system was in range; 3: not loaded after.
    QCOMPARE(child.exitCode(), 0);
}

namespace {

int pluginsChild(const QString &trigger)
{
    int argc = 0;
    if (!Ryn::GStreamer::CGstMultimediaLibrary::initialize(&argc, nullptr))
        return 1;
    GstElementFactory *depayloader = gst_element_factory_find("rtph264depay");
    if (!depayloader)
        return PluginMissing; // nothing that could be preloaded: no pass
    gst_object_unref(depayloader);
    auto backend = std::make_unique<SimulatedWlanBackend>();
    SimulatedWlanBackend::Interface adapter;
    adapter.id = QStringLiteral("sim0");
    adapter.description = QStringLiteral("Adapter");
    adapter.networks = {network(QStringLiteral("Peerscope_SN12345"))};
    backend->addInterface(adapter);
    CWlanNetworkManagerTiming timing;
    timing.scanIntervalMs = 50;
    CWlanNetworkManager wlan(std::move(backend), timing);
    CLinuxPermissionChecker permissions;
    RecordingHost host;
    CSessionManager manager(&wlan, &permissions, &host);
    // Started and idle, nothing in range: the plug-ins stay unloaded.
    QTest::qWait(300);
    if (GvTest::elementPluginLoaded("rtph264depay"))
        return 2;
    if (trigger == QLatin1String("connect"))
        manager.connectToSystem(QStringLiteral("Peerscope_SN12345"), false);
    else
        wlan.setNetworkScanEnabled(true);
    return QTest::qWaitFor([] { return GvTest::elementPluginLoaded("rtph264depay"); }, 20000) ? 0 : 3;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--plugins-child")
        return pluginsChild(QString::fromLocal8Bit(argv[2]));
    TestSessionManager test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sessionmanager.moc"
