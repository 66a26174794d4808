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
#include <QThreadPool>
#include <QSignalSpy>
#include <QtTest>

#include <gst/gst.h>

#include <cstdio>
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

// A WLAN manager over a simulated adapter that sees these networks, scanning often.
std::unique_ptr<CWlanNetworkManager> wlanSeeing(const QStringList &ssids)
{
    auto backend = std::make_unique<SimulatedWlanBackend>();
    SimulatedWlanBackend::Interface adapter;
    adapter.id = QStringLiteral("sim0");
    adapter.description = QStringLiteral("Adapter");
    for (const QString &ssid : ssids)
        adapter.networks << network(ssid);
    backend->addInterface(adapter);
    CWlanNetworkManagerTiming timing;
    timing.scanIntervalMs = 50;
    return std::make_unique<CWlanNetworkManager>(std::move(backend), timing);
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
    void onlyTheStreamsDecoderLoads_data();
    void onlyTheStreamsDecoderLoads();

private:
    std::unique_ptr<CWlanNetworkManager> m_wlan;
    std::unique_ptr<CLinuxPermissionChecker> m_permissions;
    std::unique_ptr<RecordingHost> m_host;
    std::unique_ptr<CSessionManager> m_manager;
};

void TestSessionManager::init()
{
    m_wlan = wlanSeeing({QStringLiteral("Peerscope_SN12345"), QStringLiteral("Neighbours WiFi"),
                         QStringLiteral("Kestro-0815")});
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

void TestSessionManager::onlyTheStreamsDecoderLoads_data()
{
    QTest::addColumn<QString>("networkName");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("otherDecoderFirst");
    QTest::addColumn<QString>("loaded");
    // avdec_h264 is the software decoder; openh264dec stands for any other, ranked above or below it.
    QTest::newRow("encoder board in range, software decoder ranked first")
        << QStringLiteral("Peerscope_SN12345") << QStringLiteral("in-range") << false << QStringLiteral("avdec_h264");
    QTest::newRow("encoder board in range, other decoder ranked first")
        << QStringLiteral("Peerscope_SN12345") << QStringLiteral("in-range") << true << QStringLiteral("openh264dec");
    QTest::newRow("Burrowhelm in range, other decoder ranked first")
        << QStringLiteral("Burrowhelm_SN00042") << QStringLiteral("in-range") << true << QStringLiteral("openh264dec");
    QTest::newRow("camera in range, other decoder ranked first (it prefers software)")
        << QStringLiteral("vexa+_SN54321") << QStringLiteral("in-range") << true << QStringLiteral("avdec_h264");
    QTest::newRow("connecting to an encoder board, other decoder ranked first")
        << QStringLiteral("Peerscope_SN12345") << QStringLiteral("connect") << true << QStringLiteral("openh264dec");
    QTest::newRow("connecting to a camera, other decoder ranked first")
        << QStringLiteral("vexa+_SN54321") << QStringLiteral("connect") << true << QStringLiteral("avdec_h264");
}

// The decoder the system's stream will get is loaded before the connection; the others, each with
// the libraries it brings, stay unloaded.
void TestSessionManager::onlyTheStreamsDecoderLoads()
{
    QFETCH(QString, networkName);
    QFETCH(QString, trigger);
    QFETCH(bool, otherDecoderFirst);
    QFETCH(QString, loaded);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--decoder-child"), networkName, trigger, otherDecoderFirst ? QStringLiteral("1") : QStringLiteral("0")});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    if (child.exitCode() == PluginMissing)
        QSKIP("avdec_h264 (gstreamer1.0-libav) or openh264dec (gstreamer1.0-plugins-bad) is not installed");
    QCOMPARE(child.exitCode(), 0);
    // The H.264 decoders whose plug-ins are loaded, once the preload has finished.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), loaded);
}

namespace {

// Every H.264 decoder the registry knows, read without loading any.
QList<GstPluginFeature *> h264Decoders()
{
    QList<GstPluginFeature *> result;
    GList *decoders = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_NONE);
    GstCaps *h264 = gst_caps_new_empty_simple("video/x-h264");
    GList *takingH264 = gst_element_factory_list_filter(decoders, h264, GST_PAD_SINK, FALSE);
    for (GList *item = takingH264; item; item = item->next)
        result << GST_PLUGIN_FEATURE(gst_object_ref(item->data));
    gst_plugin_feature_list_free(takingH264);
    gst_plugin_feature_list_free(decoders);
    gst_caps_unref(h264);
    return result;
}

int decoderChild(const QString &networkName, const QString &trigger, bool otherDecoderFirst)
{
    int argc = 0;
    if (!Ryn::GStreamer::CGstMultimediaLibrary::initialize(&argc, nullptr))
        return 1;
    const QList<GstPluginFeature *> decoders = h264Decoders();
    bool software = false;
    bool other = false;
    for (GstPluginFeature *decoder : decoders) {
        const QByteArray name(gst_plugin_feature_get_name(decoder));
        software = software || name == "avdec_h264";
        other = other || name == "openh264dec";
    }
    if (!software || !other || !gst_registry_check_feature_version(gst_registry_get(), "rtph264depay", 1, 0, 0))
        return PluginMissing;
    // Two decoders in a known order; any further one (a hardware decoder of this machine) is out.
    for (GstPluginFeature *decoder : decoders) {
        const QByteArray name(gst_plugin_feature_get_name(decoder));
        guint rank = GST_RANK_NONE;
        if (name == "avdec_h264")
            rank = GST_RANK_PRIMARY;
        else if (name == "openh264dec")
            rank = otherDecoderFirst ? GST_RANK_PRIMARY + 1 : GST_RANK_MARGINAL;
        gst_plugin_feature_set_rank(decoder, rank);
    }
    const std::unique_ptr<CWlanNetworkManager> wlan = wlanSeeing({networkName});
    CLinuxPermissionChecker permissions;
    RecordingHost host;
    CSessionManager manager(wlan.get(), &permissions, &host);
    if (trigger == QLatin1String("connect"))
        manager.connectToSystem(networkName, false);
    else
        wlan->setNetworkScanEnabled(true);
    if (!QTest::qWaitFor([] { return GvTest::elementPluginLoaded("rtph264depay"); }, 20000))
        return 3;
    // The preload runs on the global pool; what it loads is loaded once the pool is done.
    if (!QThreadPool::globalInstance()->waitForDone(20000))
        return 5;
    QStringList loaded;
    for (GstPluginFeature *decoder : decoders) {
        if (GvTest::elementPluginLoaded(gst_plugin_feature_get_name(decoder)))
            loaded << QString::fromUtf8(gst_plugin_feature_get_name(decoder));
        gst_object_unref(decoder);
    }
    loaded.sort();
    std::printf("%s\n", qPrintable(loaded.join(QLatin1Char(' '))));
    return 0;
}

int pluginsChild(const QString &trigger)
{
    int argc = 0;
    if (!Ryn::GStreamer::CGstMultimediaLibrary::initialize(&argc, nullptr))
        return 1;
    GstElementFactory *depayloader = gst_element_factory_find("rtph264depay");
    if (!depayloader)
        return PluginMissing; // nothing that could be preloaded: no pass
    gst_object_unref(depayloader);
    const std::unique_ptr<CWlanNetworkManager> wlan = wlanSeeing({QStringLiteral("Peerscope_SN12345")});
    CLinuxPermissionChecker permissions;
    RecordingHost host;
    CSessionManager manager(wlan.get(), &permissions, &host);
    // Started and idle, nothing in range: the plug-ins stay unloaded.
    QTest::qWait(300);
    if (GvTest::elementPluginLoaded("rtph264depay"))
        return 2;
    if (trigger == QLatin1String("connect"))
        manager.connectToSystem(QStringLiteral("Peerscope_SN12345"), false);
    else
        wlan->setNetworkScanEnabled(true);
    return QTest::qWaitFor([] { return GvTest::elementPluginLoaded("rtph264depay"); }, 20000) ? 0 : 3;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--plugins-child")
        return pluginsChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && QByteArray(argv[1]) == "--decoder-child")
        return decoderChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]) == "1");
    TestSessionManager test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sessionmanager.moc"
