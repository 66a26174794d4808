/*
 * Runs the wireless manager against a mocked NetworkManager that is reached over D-Bus. The mock
 * is started once for the whole run and reset before each test, after which a test adds its device
 * and access points and only then builds a manager through makeManager(). From there the test
 * calls the manager, lets the event loop run in waiting checks, and compares the manager's state
 * with what the mock recorded. Both tests also capture the log from their first line and end by
 * checking that the join key never appears in it.
 */
#include "wlan/wlannetworkmanager.h"

#include "mocknetworkmanager.h"
#include "testsupport.h"
#include "wlanbackend.h"

#include <QSignalSpy>
#include <QTest>

using namespace Ryn::Communication;

namespace {

// Must be the object path the mock gives to the device added as "wlan0"; access points and emitted
// signals are addressed through it.
const QString Device = QStringLiteral("/org/freedesktop/NetworkManager/Devices/wlan0");
const QString DeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString Key = QStringLiteral("Dbus-Join-Secret-31337");
constexpr uint PskCcmp = 0x100 | 0x8;

// Asks the mock directly, not the manager, so the result is independent of what the manager
// believes. A reply without arguments yields an empty list, which then shows up as a wrong count
// in the caller.
QStringList settingsConnections(const MockNetworkManager &mock)
{
    const QDBusMessage list = mock.call(QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
                                        QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                                        QStringLiteral("ListConnections"), {});
    QStringList paths;
    for (const QDBusObjectPath &path : qdbus_cast<QList<QDBusObjectPath>>(list.arguments().value(0)))
        paths.append(path.path());
    return paths;
}

} // namespace

class TestWlanNetworkManagerDbus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void scanJoinMeasureLeave();
    void refusedKeyRetriesOnceWithoutTouchingUserConnections();

private:
    std::unique_ptr<CWlanNetworkManager> makeManager();

    MockNetworkManager m_mock;
};

void TestWlanNetworkManagerDbus::initTestCase()
{
    const QString missing = MockNetworkManager::missingTools();
    // Skipping here skips every test of the class, so a machine without the tools reports a skip
    // and not a failure.
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    // Has to happen before makeManager() creates a backend, so that a value inherited from the
    // environment plays no part.
    qunsetenv(Quelto::Wlan::SimulationEnvironmentVariable);
    QString error;
    QVERIFY2(m_mock.start(&error), qPrintable(error));
}

void TestWlanNetworkManagerDbus::init()
{
    QString error;
    QVERIFY2(m_mock.reset(&error), qPrintable(error));
}

void TestWlanNetworkManagerDbus::cleanupTestCase()
{
    // Also runs after a skipped initTestCase(), so it can reach a mock that was never started.
    m_mock.stop();
}

std::unique_ptr<CWlanNetworkManager> TestWlanNetworkManagerDbus::makeManager()
{
    CWlanNetworkManagerTiming timing;
    // Short intervals keep periodic work well inside the waits below: a scan interval of 80 ms
    // against a wait of 3000 ms.
    timing.scanIntervalMs = 80;
    timing.signalIntervalMs = 40;
    return std::make_unique<CWlanNetworkManager>(Quelto::Wlan::createSystemWlanBackend(), timing);
}

void TestWlanNetworkManagerDbus::scanJoinMeasureLeave()
{
    GvTest::LogCapture log;
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    m_mock.addAccessPoint(Device, QStringLiteral("ap1"), QStringLiteral("PS-0123456789ABC"), 70, PskCcmp);
    m_mock.addAccessPoint(Device, QStringLiteral("ap2"), QStringLiteral("Neighbour"), 30, 0);
    std::unique_ptr<CWlanNetworkManager> manager = makeManager();
    // These checks do not wait, so the device must already be known when the constructor returns.
    // That is why the mock is filled before makeManager().
    QVERIFY(manager->hasClientHandle());
    QCOMPARE(manager->queryWifiInterfaces(), QStringList{QStringLiteral("wlan0")});
    QCOMPARE(manager->activeWifiInterface(), QStringLiteral("wlan0"));
    QCOMPARE(manager->state(), CAbstractNetworkManager::StateDisconnected);
    QVERIFY(manager->isWifiEnabled());

    // The spy is attached before scanning is enabled, so an early signal cannot be missed.
    QSignalSpy ended(manager.get(), &CAbstractNetworkManager::networkScanEnded);
    manager->setNetworkScanEnabled(true);
    QVERIFY(ended.wait(3000));
    QStringList names = manager->availableNetworkNames();
    // Sorted because the order in which networks are reported is not part of the check.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Neighbour"), QStringLiteral("PS-0123456789ABC")}));

    QSignalSpy failed(manager.get(), &CAbstractNetworkManager::connectionFailed);
    manager->connectToWifiNetwork(QStringLiteral("PS-0123456789ABC"), Key);
    // The join completes through D-Bus traffic, so the state is polled while the event loop runs.
    QTRY_COMPARE(manager->state(), CAbstractNetworkManager::StateConnected);
    const QVariantMap sent = m_mock.lastActivation();
    QCOMPARE(sent.value(QStringLiteral("persist")).toString(), QStringLiteral("volatile"));
    QCOMPARE(sent.value(QStringLiteral("psk")).toString(), Key);
    QCOMPARE(manager->connectedNetworkName(), QStringLiteral("PS-0123456789ABC"));
    QTRY_COMPARE(manager->wifiSignalStrength(), 70);

    manager->disconnectFromWifiNetwork();
    // Compared without waiting: the intermediate state must be set before the call returns, and a
    // polling check could run past it.
    QCOMPARE(manager->state(), CAbstractNetworkManager::StateDisconnecting);
    QTRY_COMPARE(manager->state(), CAbstractNetworkManager::StateDisconnected);
    QTRY_COMPARE(manager->wifiSignalStrength(), 70); // the signal timer stopped with the disconnect
    QCOMPARE(failed.count(), 0);

    for (const QString &message : log.messages())
        QVERIFY2(!message.contains(Key), qPrintable(message));
}

void TestWlanNetworkManagerDbus::refusedKeyRetriesOnceWithoutTouchingUserConnections()
{
    GvTest::LogCapture log;
    m_mock.addWifiDevice(QStringLiteral("wlan0"), 30);
    m_mock.addAccessPoint(Device, QStringLiteral("ap1"), QStringLiteral("Net"), 60, 0x100);
    QVariant userConnection;
    // Stores a connection for the same network name as the one joined below, so a cleanup that
    // matched by name alone would remove it too. Its path comes back in userConnection.
    QVERIFY(m_mock.mock(QString::fromLatin1(MockNetworkManager::MainPath), QStringLiteral("AddWiFiConnection"),
                        {Device, QStringLiteral("usersown"), QStringLiteral("Net"), QStringLiteral("wpa-psk")}, nullptr,
                        &userConnection));
    // Must precede the join: the test then decides the outcome itself by emitting StateChanged.
    QVERIFY(m_mock.testCall(QStringLiteral("HoldActivation"), {true}));
    std::unique_ptr<CWlanNetworkManager> manager = makeManager();
    QSignalSpy failed(manager.get(), &CAbstractNetworkManager::connectionFailed);

    manager->connectToWifiNetwork(QStringLiteral("Net"), Key);
    QCOMPARE(manager->state(), CAbstractNetworkManager::StateConnecting);
    QCOMPARE(settingsConnections(m_mock).size(), 2); // the user's and ours

    // NetworkManager gives up for want of the right key: the join is retried once.
    m_mock.emitSignal(Device, DeviceInterface, QStringLiteral("StateChanged"), QStringLiteral("uuu"), {120u, 60u, 7u});
    QTRY_VERIFY(manager->profileRetried());
    // A leftover first profile beside its replacement would make three.
    QTRY_COMPARE(settingsConnections(m_mock).size(), 2); // ours replaced, the user's kept
    QVERIFY(settingsConnections(m_mock).contains(userConnection.toString()));
    QVERIFY(log.contains(QStringLiteral("Data for profile: Net")));
    QVERIFY(log.messages().contains(QStringLiteral("Successfully deleted profile Net")));
    // The first refusal stays silent towards callers; only the retry is visible.
    QCOMPARE(failed.count(), 0);

    // The same signal again, new state 120 from old state 60 with reason 7. The one retry is used
    // up, so this time the failure is reported, once.
    m_mock.emitSignal(Device, DeviceInterface, QStringLiteral("StateChanged"), QStringLiteral("uuu"), {120u, 60u, 7u});
    QTRY_COMPARE(failed.count(), 1);
    QTRY_COMPARE(manager->state(), CAbstractNetworkManager::StateDisconnected);
    QVERIFY(settingsConnections(m_mock).contains(userConnection.toString()));

    for (const QString &message : log.messages())
        QVERIFY2(!message.contains(Key), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestWlanNetworkManagerDbus)
#include "tst_wlannetworkmanagerdbus.moc"
