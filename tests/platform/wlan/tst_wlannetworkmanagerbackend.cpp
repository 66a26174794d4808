/*
 * Drives NetworkManagerWlanBackend over real D-Bus and checks its results, the notifications it
 * sends and what it asks of NetworkManager. The mock is started once, and init() resets it before
 * each test function and data row, so a test first builds its devices and access points and then
 * calls openBackend(). From then on the backend's notifications collect in m_notifications in
 * order of arrival. They need the event loop, so most checks on them retry, and a plain comparison
 * means that the notification must already be there when the call returns.
 */
#include "mocknetworkmanager.h"
#include "wlannetworkmanagerbackend.h"

#include "testsupport.h"

#include <QTest>

using namespace Quelto::Wlan;

namespace {

// The path the mock gives to a device named "wlan0". Tests that use this constant must add a
// device of exactly that name.
const QString Device = QStringLiteral("/org/freedesktop/NetworkManager/Devices/wlan0");
const QString DeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
// Distinctive enough that a search for it in error texts and stored profiles cannot match by
// accident.
const QString Key = QStringLiteral("Mock-Secret-Passphrase-99");

// Security flags of the mock's access points (applied to both WPA and RSN flags).
constexpr uint SecNone = 0;
// The high bits choose the key management and the low bits the cipher. SecPskCcmp, for example, is
// 0x100 | 0x8 = 0x108, which networks_data() expects back as AuthRsnaPsk with CipherCcmp.
constexpr uint SecWep = 0x1;
constexpr uint SecPskTkip = 0x100 | 0x4;
constexpr uint SecPskCcmp = 0x100 | 0x8;
constexpr uint SecEnterprise = 0x200 | 0x8;
constexpr uint SecSae = 0x400 | 0x8;

} // namespace

// The private slots run in the order declared. A slot ending in _data fills the table for the slot
// of the same name, which then runs once per row.
class TestWlanNetworkManagerBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void interfaces();
    void radio();
    void scan();
    void networks_data();
    void networks();
    void joinSecuredWithVolatileConnection();
    void joinOpen();
    void joinWep();
    void refusedJoinHidesKey();
    void deviceStates_data();
    void deviceStates();
    void deviceArrivalAndRemoval();
    void disconnect();
    void onlyOwnConnectionsAreReadOrDeleted();

private:
    // Returns null when the backend cannot be opened. The callback captures this test object, so
    // the backend must not outlive it; each test holds it in a local variable.
    std::unique_ptr<NetworkManagerWlanBackend> openBackend();

    // Shared by all tests, because the process can have only one system bus connection.
    MockNetworkManager m_mock;
    QList<Notification> m_notifications;
};

void TestWlanNetworkManagerBackend::initTestCase()
{
    // A skip here skips every test in the class, so a machine without the tools reports skipped
    // tests and not failures.
    const QString missing = MockNetworkManager::missingTools();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QString error;
    // Has to come before any use of the backend: start() redirects the system bus, and a
    // connection made earlier would reach the machine's real one.
    QVERIFY2(m_mock.start(&error), qPrintable(error));
    QVERIFY(NetworkManagerWlanBackend::isServiceAvailable());
}

void TestWlanNetworkManagerBackend::init()
{
    QString error;
    // Without the reset, devices and access points of the previous test or row would still be
    // there and upset the counts that the tests compare.
    QVERIFY2(m_mock.reset(&error), qPrintable(error));
    m_notifications.clear();
}

void TestWlanNetworkManagerBackend::cleanupTestCase()
{
    m_mock.stop();
}

std::unique_ptr<NetworkManagerWlanBackend> TestWlanNetworkManagerBackend::openBackend()
{
    auto backend = std::make_unique<NetworkManagerWlanBackend>();
    if (!backend->open().ok)
        return nullptr;
    // Registered after open(), so a test sees only what happens from this point on. Devices that
    // already exist are not announced as arrivals, as deviceArrivalAndRemoval() checks by
    // expecting a single one.
    backend->registerNotifications([this](const Notification &n) { m_notifications.append(n); });
    return backend;
}

void TestWlanNetworkManagerBackend::interfaces()
{
    // The wired device is in state 100 as well, so it can only be left out because of its type and
    // not for being idle.
    m_mock.mock(QString::fromLatin1(MockNetworkManager::MainPath), QStringLiteral("AddEthernetDevice"),
                {QStringLiteral("eth0"), QStringLiteral("eth0"), 100});
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 100);
    m_mock.addWifiDevice(QStringLiteral("wlan1"), 30);
    auto backend = openBackend();
    QVERIFY(backend);
    QList<InterfaceInfo> interfaces;
    // Starts at -1, so the 0 expected below must have been written by the backend.
    int current = -1;
    QVERIFY(backend->enumerateInterfaces(&interfaces, &current).ok);
    QCOMPARE(current, 0);
    QCOMPARE(interfaces.size(), 2); // the wired device is left out
    QCOMPARE(interfaces.at(0).id, Device);
    QCOMPARE(interfaces.at(0).description, QStringLiteral("wlan0"));
    QCOMPARE(interfaces.at(0).state, InterfaceState::Connected);
    QCOMPARE(interfaces.at(1).description, QStringLiteral("wlan1"));
    QCOMPARE(interfaces.at(1).state, InterfaceState::Disconnected);
}

void TestWlanNetworkManagerBackend::radio()
{
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    auto backend = openBackend();
    QList<PhyRadioState> phys;
    QVERIFY(backend->queryRadioState(Device, &phys).ok);
    QCOMPARE(phys.size(), 1);
    QVERIFY(phys.at(0).softwareOn && phys.at(0).hardwareOn);
    int count = 0;
    QVERIFY(backend->queryPhyCount(Device, &count).ok);
    QCOMPARE(count, 1);

    // The software switch goes through the backend and is read back through it. It is turned on
    // again before the hardware switch is changed in the mock, so the last check shows that the
    // two are reported separately.
    QVERIFY(backend->setPhyRadioState(Device, 0, false).ok);
    QVERIFY(backend->queryRadioState(Device, &phys).ok);
    QVERIFY(!phys.at(0).softwareOn);
    QVERIFY(backend->setPhyRadioState(Device, 0, true).ok);
    m_mock.setProperty(QString::fromLatin1(MockNetworkManager::ManagerPath), QStringLiteral("org.freedesktop.NetworkManager"),
                       QStringLiteral("WirelessHardwareEnabled"), false);
    QVERIFY(backend->queryRadioState(Device, &phys).ok);
    QVERIFY(phys.at(0).softwareOn && !phys.at(0).hardwareOn);
    // An unknown device and an empty id are different failures: the first is a path with no object
    // behind it, the second means that nothing was selected, which has a fixed text of its own.
    QVERIFY(!backend->queryRadioState(QStringLiteral("/org/freedesktop/NetworkManager/Devices/none"), &phys).ok);
    const Result unselected = backend->queryRadioState(QString(), &phys);
    QVERIFY(!unselected.ok);
    QVERIFY(!unselected.errorText.isEmpty());
    QCOMPARE(backend->scan(QString()).errorText, QStringLiteral("No WiFi interface is selected."));
}

void TestWlanNetworkManagerBackend::scan()
{
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    auto backend = openBackend();
    QVERIFY(backend->scan(Device).ok);
    // The path is well formed but has no object behind it. The backend must pass this on as a
    // failure with a text to show.
    const Result missing = backend->scan(QStringLiteral("/org/freedesktop/NetworkManager/Devices/none"));
    QVERIFY(!missing.ok);
    QVERIFY(!missing.errorText.isEmpty());
}

// Each row gives the access point's flags and the algorithm pair expected from them. As the mock
// uses the same flags for WPA and RSN, the PSK rows expecting AuthRsnaPsk also show that RSN takes
// precedence.
void TestWlanNetworkManagerBackend::networks_data()
{
    QTest::addColumn<uint>("security");
    QTest::addColumn<uint>("auth");
    QTest::addColumn<uint>("cipher");
    QTest::newRow("open") << SecNone << uint(AuthOpen) << uint(CipherNone);
    // WEP has no key management bits, so the expected authentication is open and only the cipher
    // sets it apart from an open network.
    QTest::newRow("wep") << SecWep << uint(AuthOpen) << uint(CipherWep40);
    QTest::newRow("wpa2 psk tkip") << SecPskTkip << uint(AuthRsnaPsk) << uint(CipherTkip);
    QTest::newRow("wpa2 psk ccmp") << SecPskCcmp << uint(AuthRsnaPsk) << uint(CipherCcmp);
    QTest::newRow("enterprise") << SecEnterprise << uint(AuthRsna) << uint(CipherCcmp);
    QTest::newRow("wpa3 sae") << SecSae << uint(AuthWpa3Sae) << uint(CipherCcmp);
}

void TestWlanNetworkManagerBackend::networks()
{
    QFETCH(uint, security);
    QFETCH(uint, auth);
    QFETCH(uint, cipher);
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    m_mock.addAccessPoint(Device, QStringLiteral("ap1"), QStringLiteral("PS-Target"), 80, security);
    auto backend = openBackend();
    QList<NetworkInfo> networks;
    QVERIFY(backend->availableNetworks(Device, &networks).ok);
    QCOMPARE(networks.size(), 1);
    QCOMPARE(networks.at(0).ssid, QByteArray("PS-Target"));
    QCOMPARE(networks.at(0).authAlgorithm, auth);
    QCOMPARE(networks.at(0).cipherAlgorithm, cipher);
    // The device is in state 30, so the network is visible but must not be marked as joined.
    QVERIFY(!networks.at(0).connected);
}

void TestWlanNetworkManagerBackend::joinSecuredWithVolatileConnection()
{
    // Created first, so that it captures messages from the whole test; the final check wants none,
    // which also means that the key cannot have reached the log.
    GvTest::LogCapture log;
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    // A second network, so that the backend has to find the right access point by name. It is
    // added first, which would expose code that simply takes the first entry.
    m_mock.addAccessPoint(Device, QStringLiteral("ap0"), QStringLiteral("Other"), 40, SecPskCcmp);
    const QString ap = m_mock.addAccessPoint(Device, QStringLiteral("ap1"), QStringLiteral("PS-Target"), 70, SecPskCcmp);
    auto backend = openBackend();
    const QString profile = QStringLiteral(
        "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"><name>PS-Target</name>"
        "<SSIDConfig><SSID><name>PS-Target</name></SSID></SSIDConfig><MSM><security><authEncryption>"
        "<authentication>WPA2PSK</authentication><encryption>AES</encryption><useOneX>false</useOneX>"
        "</authEncryption><sharedKey><keyType>passPhrase</keyType><protected>false</protected>"
        "<keyMaterial>") + Key + QStringLiteral("</keyMaterial></sharedKey></security></MSM></WLANProfile>");
    // The name passed here selects the network, and the profile supplies the security type and the
    // key.
    const Result result = backend->connectWithTemporaryProfile(Device, "PS-Target", profile);
    QVERIFY2(result.ok, qPrintable(result.errorText));

    const QVariantMap sent = m_mock.lastActivation();
    // NetworkManager keeps a volatile connection in memory only and drops it once it is no longer
    // active, so the key is not saved to disk.
    QCOMPARE(sent.value(QStringLiteral("persist")).toString(), QStringLiteral("volatile"));
    QCOMPARE(sent.value(QStringLiteral("ssid")).toString(), QStringLiteral("PS-Target"));
    QCOMPARE(sent.value(QStringLiteral("key-mgmt")).toString(), QStringLiteral("wpa-psk"));
    QCOMPARE(sent.value(QStringLiteral("psk")).toString(), Key);
    // The mock turns the boolean into Python text, hence the capital letter.
    QCOMPARE(sent.value(QStringLiteral("autoconnect")).toString(), QStringLiteral("False"));
    // The chosen access point has to be named explicitly: the path must be that of "ap1", not of
    // the "Other" network.
    QCOMPARE(sent.value(QStringLiteral("specific")).toString(), ap);
    QCOMPARE(backend->ownConnectionPaths().size(), 1);

    // The activation is reported as "connected" for the network, with reason 0.
    QTRY_VERIFY(!m_notifications.isEmpty());
    // The last entry is taken because earlier steps of the activation may be reported before it.
    const Notification connected = m_notifications.constLast();
    QCOMPARE(connected.interfaceId, Device);
    QCOMPARE(connected.source, quint32(SourceMsm));
    QCOMPARE(connected.code, quint32(MsmConnected));
    QCOMPARE(connected.ssid, QByteArray("PS-Target"));
    QCOMPARE(connected.reasonCode, 0u);

    QList<NetworkInfo> networks;
    QVERIFY(backend->availableNetworks(Device, &networks).ok);
    QCOMPARE(networks.size(), 2);
    // The joined network is second in the list, as it was added second, though its signal of 70 is
    // stronger than the 40 of the other.
    QVERIFY(!networks.at(0).connected);
    QVERIFY(networks.at(1).connected);
    int dbm = 0;
    QVERIFY(backend->queryRssi(Device, &dbm).ok);
    QCOMPARE(dbm, -65); // 70 % as dBm, so that 2 * dBm + 200 gives 70 again
    QCOMPARE(log.count(), 0);
}

void TestWlanNetworkManagerBackend::joinOpen()
{
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    m_mock.addAccessPoint(Device, QStringLiteral("ap1"), QStringLiteral("Kestro-7"), 50, SecNone);
    auto backend = openBackend();
    QVERIFY(backend->connectUnsecured(Device, "Kestro-7").ok);
    const QVariantMap sent = m_mock.lastActivation();
    // An open network has no security section to send, so the mock records its default for a
    // missing entry.
    QCOMPARE(sent.value(QStringLiteral("key-mgmt")).toString(), QString());
    // Open networks get a volatile connection too, just like those with a key.
    QCOMPARE(sent.value(QStringLiteral("persist")).toString(), QStringLiteral("volatile"));
    QTRY_VERIFY(!m_notifications.isEmpty());
    QCOMPARE(m_notifications.constLast().code, quint32(MsmConnected));
}

void TestWlanNetworkManagerBackend::joinWep()
{
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    m_mock.addAccessPoint(Device, QStringLiteral("ap1"), QStringLiteral("Old"), 50, SecWep);
    auto backend = openBackend();
    const QString profile = QStringLiteral(
        "<WLANProfile><SSIDConfig><SSID><name>Old</name></SSID></SSIDConfig><MSM><security><authEncryption>"
        "<authentication>WEP</authentication><encryption>WEP</encryption></authEncryption>"
        "<sharedKey><keyMaterial>abcde</keyMaterial></sharedKey></security></MSM></WLANProfile>");
    QVERIFY(backend->connectWithTemporaryProfile(Device, "Old", profile).ok);
    const QVariantMap sent = m_mock.lastActivation();
    // For WEP, NetworkManager expects the key management "none" and puts the key in wep-key0, not
    // in psk. The five characters of the key must arrive unchanged.
    QCOMPARE(sent.value(QStringLiteral("key-mgmt")).toString(), QStringLiteral("none"));
    QCOMPARE(sent.value(QStringLiteral("auth-alg")).toString(), QStringLiteral("shared"));
    QCOMPARE(sent.value(QStringLiteral("wep-key0")).toString(), QStringLiteral("abcde"));

    // A profile this service cannot express is refused before anything is sent.
    const QString unknown = QString(profile).replace(QLatin1String("<authentication>WEP"), QLatin1String("<authentication>WPA3SAE"));
    // The access point and the key are the same as above and only the authentication name differs,
    // so that alone must cause the refusal.
    QVERIFY(!backend->connectWithTemporaryProfile(Device, "Old", unknown).ok);
}

void TestWlanNetworkManagerBackend::refusedJoinHidesKey()
{
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    m_mock.addAccessPoint(Device, QStringLiteral("ap1"), QStringLiteral("PS-Target"), 70, SecPskCcmp);
    // Set after init() has reset the mock and before the join. From now on the mock answers an
    // activation with an error whose text is "refused: " followed by the key.
    QVERIFY(m_mock.call(QString::fromLatin1(MockNetworkManager::ManagerPath), MockNetworkManager::TestInterface,
                        QStringLiteral("RefuseActivation"), {true})
                .type()
            == QDBusMessage::ReplyMessage);
    auto backend = openBackend();
    // This profile has no SSID element, so the network name can only come from the argument of the
    // connect call.
    const QString profile = QStringLiteral(
        "<WLANProfile><MSM><security><authEncryption><authentication>WPA2PSK</authentication>"
        "<encryption>AES</encryption></authEncryption><sharedKey><keyMaterial>") + Key
        + QStringLiteral("</keyMaterial></sharedKey></security></MSM></WLANProfile>");
    const Result result = backend->connectWithTemporaryProfile(Device, "PS-Target", profile);
    QVERIFY(!result.ok);
    // Both halves matter: the service's reason must still reach the user, while the key repeated
    // in the same message must be gone.
    QVERIFY2(result.errorText.contains(QLatin1String("refused")), qPrintable(result.errorText));
    QVERIFY2(!result.errorText.contains(Key), qPrintable(result.errorText));
    // The mock raises the error before it stores a connection, so the backend must not have noted
    // one as its own.
    QVERIFY(backend->ownConnectionPaths().isEmpty());
}

// Each row is one StateChanged signal and the notification expected from it. With a count of 0
// nothing may be reported, and the source and code of that row are not compared.
void TestWlanNetworkManagerBackend::deviceStates_data()
{
    QTest::addColumn<uint>("newState");
    QTest::addColumn<uint>("oldState");
    QTest::addColumn<uint>("reason");
    QTest::addColumn<int>("count");
    QTest::addColumn<uint>("source");
    QTest::addColumn<uint>("code");
    QTest::newRow("prepare") << 40u << 30u << 0u << 1 << uint(SourceMsm) << uint(MsmStart);
    // Going from 40 to 50 is a step within an activation that was already announced, so it must
    // not be announced as a second start.
    QTest::newRow("config, already activating") << 50u << 40u << 0u << 0 << 0u << 0u;
    QTest::newRow("deactivating") << 110u << 100u << 39u << 1 << uint(SourceMsm) << uint(MsmDisassociating);
    QTest::newRow("disconnected") << 30u << 110u << 39u << 1 << uint(SourceMsm) << uint(MsmDisconnected);
    QTest::newRow("unavailable") << 20u << 100u << 0u << 1 << uint(SourceMsm) << uint(MsmDisconnected);
    // In state 120 the reason decides: 7 and 11 are reported as exhausted profiles, while another
    // reason such as 53 counts as a failed attempt.
    QTest::newRow("failed, no secrets") << 120u << 60u << 7u << 1 << uint(SourceAcm) << uint(AcmProfilesExhausted);
    QTest::newRow("failed, supplicant timeout") << 120u << 50u << 11u << 1 << uint(SourceAcm) << uint(AcmProfilesExhausted);
    QTest::newRow("failed, other") << 120u << 50u << 53u << 1 << uint(SourceAcm) << uint(AcmConnectionAttemptFail);
}

void TestWlanNetworkManagerBackend::deviceStates()
{
    QFETCH(uint, newState);
    QFETCH(uint, oldState);
    QFETCH(uint, reason);
    QFETCH(int, count);
    QFETCH(uint, source);
    QFETCH(uint, code);
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    auto backend = openBackend();
    // Only the signal is sent, and the device's State property stays at 30, so the outcome has to
    // come from the signal's arguments.
    QVERIFY(m_mock.emitSignal(Device, DeviceInterface, QStringLiteral("StateChanged"), QStringLiteral("uuu"),
                              {newState, oldState, reason}));
    // A change that is always reported follows, in order on the same bus: once its notification is in,
    // whatever the one under test gives is in too.
    QVERIFY(m_mock.emitSignal(Device, DeviceInterface, QStringLiteral("StateChanged"), QStringLiteral("uuu"),
                              {40u, 30u, 0u}));
    // Both conditions are needed. In the "prepare" row the first notification is already an
    // MsmStart, so the size check makes the wait go on to the second; in the row with count 0, a
    // single entry is enough.
    QTRY_VERIFY_WITH_TIMEOUT(m_notifications.size() >= count + 1 && m_notifications.last().source == uint(SourceMsm)
                                 && m_notifications.last().code == uint(MsmStart),
                             10000);
    // An exact count, so a duplicate or unexpected notification fails the row as surely as a
    // missing one.
    QCOMPARE(m_notifications.size(), count + 1);
    if (count) {
        QCOMPARE(m_notifications.at(0).interfaceId, Device);
        QCOMPARE(m_notifications.at(0).source, source);
        QCOMPARE(m_notifications.at(0).code, code);
    }
}

void TestWlanNetworkManagerBackend::deviceArrivalAndRemoval()
{
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    auto backend = openBackend();
    // Added after the backend was opened, so it has to be noticed through a signal and not by
    // listing the devices.
    const QString second = m_mock.addWifiDevice(QStringLiteral("wlan1"), 30);
    m_mock.mock(QString::fromLatin1(MockNetworkManager::MainPath), QStringLiteral("AddEthernetDevice"),
                {QStringLiteral("eth0"), QStringLiteral("eth0"), 30});
    QTRY_COMPARE(m_notifications.size(), 1);
    QCOMPARE(m_notifications.at(0).interfaceId, second);
    QCOMPARE(m_notifications.at(0).code, quint32(AcmInterfaceArrival));
    // Emitted by hand, so the device object itself remains in the mock; the backend has to act on
    // the path in the signal.
    m_mock.emitSignal(QString::fromLatin1(MockNetworkManager::ManagerPath), QStringLiteral("org.freedesktop.NetworkManager"),
                      QStringLiteral("DeviceRemoved"), QStringLiteral("o"), {QVariant::fromValue(QDBusObjectPath(second))});
    QTRY_COMPARE(m_notifications.size(), 2);
    // Also covers the wired device: its arrival was signalled before the removal, so if it had
    // been reported, it would stand here in place of the removal.
    QCOMPARE(m_notifications.at(1).code, quint32(AcmInterfaceRemoval));
    QCOMPARE(m_notifications.at(1).source, quint32(SourceAcm));
}

void TestWlanNetworkManagerBackend::disconnect()
{
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    m_mock.addAccessPoint(Device, QStringLiteral("ap1"), QStringLiteral("Net"), 50, SecNone);
    auto backend = openBackend();
    QVERIFY(backend->connectUnsecured(Device, "Net").ok);
    // Waits for the notification of the join, so that the two caused by the disconnect land at
    // positions 1 and 2.
    QTRY_COMPARE(m_notifications.size(), 1);
    QVERIFY(backend->disconnect(Device).ok);
    // The mock's Disconnect first signals state 110 and then the disconnected state, which gives
    // two notifications on top of the first.
    QTRY_COMPARE(m_notifications.size(), 3);
    QCOMPARE(m_notifications.at(1).code, quint32(MsmDisassociating));
    QCOMPARE(m_notifications.at(2).code, quint32(MsmDisconnected));
    int dbm = 0;
    // Without a joined access point there is no signal strength to report, so the query must fail
    // and not return an old value.
    QVERIFY(!backend->queryRssi(Device, &dbm).ok);

    // An idle device cannot be disconnected; it is reported disconnected at once.
    m_notifications.clear();
    // The device is now outside states 40 to 100, so the mock answers NotActive. The backend has
    // to treat that as success, and the comparison without waiting requires the notification to be
    // there before the call returns.
    QVERIFY(backend->disconnect(Device).ok);
    QCOMPARE(m_notifications.size(), 1);
    QCOMPARE(m_notifications.at(0).code, quint32(MsmDisconnected));
    // A missing device is still an error; only the idle state of an existing one counts as
    // success.
    QVERIFY(!backend->disconnect(QStringLiteral("/org/freedesktop/NetworkManager/Devices/none")).ok);
}

void TestWlanNetworkManagerBackend::onlyOwnConnectionsAreReadOrDeleted()
{
    GvTest::LogCapture log;
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    // Plain PSK flags: the template can only store a user's connection for those.
    m_mock.addAccessPoint(Device, QStringLiteral("user-ap"), QStringLiteral("Net"), 50, 0x100);
    m_mock.addAccessPoint(Device, QStringLiteral("ap1"), QStringLiteral("Net"), 50, 0x100);
    // The user's own saved connection for the same network name.
    QVariant userConnection;
    QString error;
    // The connection is created directly in the mock, so the backend has no record of having made
    // it. Only the last 300 characters of a failure are shown, as a Python traceback ends with the
    // actual error.
    QVERIFY2(m_mock.mock(QString::fromLatin1(MockNetworkManager::MainPath), QStringLiteral("AddWiFiConnection"),
                         {Device, QStringLiteral("usersown"), QStringLiteral("Net"), QStringLiteral("wpa-psk")}, &error,
                         &userConnection),
             qPrintable(error.right(300)));
    auto backend = openBackend();
    StoredProfile profile;
    // The name matches the user's connection, yet reading and deleting must both fail, because a
    // lookup by name may only consider connections that the backend created itself.
    QVERIFY(!backend->getProfile(Device, QStringLiteral("Net"), &profile).ok);
    QVERIFY(!backend->deleteProfile(Device, QStringLiteral("Net")).ok);

    const QString xml = QStringLiteral(
        "<WLANProfile><MSM><security><authEncryption><authentication>WPA2PSK</authentication>"
        "<encryption>AES</encryption></authEncryption><sharedKey><keyMaterial>") + Key
        + QStringLiteral("</keyMaterial></sharedKey></security></MSM></WLANProfile>");
    QVERIFY(backend->connectWithTemporaryProfile(Device, "Net", xml).ok);
    // A copy taken before the deletion, since the path is needed afterwards to show that the
    // connection is gone.
    const QStringList own = backend->ownConnectionPaths();
    QCOMPARE(own.size(), 1);
    QVERIFY(own.at(0) != userConnection.toString());

    // The same call that failed above now succeeds, because there is an own connection with that
    // name. Its text lists the settings, the SSID among them, but must leave out the key.
    QVERIFY(backend->getProfile(Device, QStringLiteral("Net"), &profile).ok);
    QVERIFY(profile.xml.contains(QLatin1String("802-11-wireless.ssid=")));
    QVERIFY(!profile.xml.contains(Key));
    QVERIFY(backend->deleteProfile(Device, QStringLiteral("Net")).ok);
    QVERIFY(backend->ownConnectionPaths().isEmpty());

    // Asks the mock directly, so the result does not depend on the backend's own record of its
    // connections.
    const QDBusMessage list = m_mock.call(QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
                                          QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                                          QStringLiteral("ListConnections"), {});
    QStringList remaining;
    // If the call failed, value(0) yields an invalid variant and the list stays empty, so the
    // check for the user's connection fails and hides nothing.
    for (const QDBusObjectPath &path : qdbus_cast<QList<QDBusObjectPath>>(list.arguments().value(0)))
        remaining.append(path.path());
    QVERIFY(remaining.contains(userConnection.toString()));
    QVERIFY(!remaining.contains(own.at(0)));
    QCOMPARE(log.count(), 0);
}

// Creates a QCoreApplication, which provides the event loop that D-Bus signals need without
// requiring a display.
QTEST_GUILESS_MAIN(TestWlanNetworkManagerBackend)
#include "tst_wlannetworkmanagerbackend.moc"
