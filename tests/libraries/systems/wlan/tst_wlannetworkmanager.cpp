/*
 * Runs the WLAN network manager against a simulated service and checks its states, signals, log
 * lines and the requests it sends. Most tests build a Fixture: its manager takes over the
 * simulated backend, while a raw pointer stays behind for changing networks, injecting failures
 * and reading the recorded calls. Requests reach the backend directly, but the service answers
 * with notifications handled in the event loop. Checks placed right after a call therefore see
 * only its synchronous part, and the rest is awaited with QTRY_COMPARE, QSignalSpy::wait or qWait.
 * Where log text matters, a LogCapture is created before the manager, so that lines written during
 * construction are caught too.
 */
#include "wlan/wlannetworkmanager.h"
#include "wlan/wlannotificationevents.h"

#include "testsupport.h"
#include "wlansimulatedbackend.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace Ryn::Communication;
using namespace Quelto::Wlan;
using Sim = SimulatedWlanBackend;

namespace {

const QString Iface = QStringLiteral("sim-a");
// Distinctive text, so a plain substring search over the log finds any occurrence. It holds no XML
// special characters, which lets the profile checks look for it verbatim.
const QString Key = QStringLiteral("Very-Secret-Key-4711");

// Disconnected is the default, so a Fixture manager starts in StateDisconnected unless the setup
// changes the service.
Sim::Interface interface(const QString &id, const QString &description,
                         InterfaceState state = InterfaceState::Disconnected)
{
    Sim::Interface result;
    result.id = id;
    result.description = description;
    result.state = state;
    return result;
}

// The name is raw bytes, not a QString, because a test may need bytes that decode differently as
// Latin-1 and as UTF-8. The default security settings are ones a join can build a profile for.
Sim::Network network(const QByteArray &ssid, quint32 auth = AuthRsnaPsk, quint32 cipher = CipherCcmp)
{
    Sim::Network result;
    result.ssid = ssid;
    result.authAlgorithm = auth;
    result.cipherAlgorithm = cipher;
    // Short enough for quick tests, yet the result still arrives later than the join call, so
    // StateConnecting can be observed. The 50 and 60 ms waits after a failed join outlast this
    // delay, which is how a second, late failure would show up.
    result.joinDelayMs = 20;
    return result;
}

// A manager over a simulated service with one adapter; setup adjusts the service before the manager opens it.
struct Fixture
{
    // The intervals are far below the 2000 ms that tests allow for a wait, so several scan or
    // signal ticks fit into one test.
    explicit Fixture(const std::function<void(Sim &)> &setup = {}, int scanMs = 60, int signalMs = 40)
    {
        auto backend = std::make_unique<Sim>();
        backend->addInterface(interface(Iface, QStringLiteral("Adapter A")));
        // The default argument is an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (setup)
            setup(*backend);
        // Must be taken before the move below, which leaves backend null.
        sim = backend.get();
        CWlanNetworkManagerTiming timing;
        timing.scanIntervalMs = scanMs;
        timing.signalIntervalMs = signalMs;
        manager = std::make_unique<CWlanNetworkManager>(std::move(backend), timing);
    }

    // Not owned: the backend belongs to the manager, so this pointer is usable only while the
    // manager lives.
    Sim *sim = nullptr;
    std::unique_ptr<CWlanNetworkManager> manager;
};

// Case-sensitive substring search over the captured messages. An empty capture also gives true, so
// a test relying on this should show as well that something was logged, as keyNeverLogged() does
// with its line count.
bool noLineContains(const GvTest::LogCapture &capture, const QString &text)
{
    for (const QString &message : capture.messages()) {
        if (message.contains(text))
            return false;
    }
    return true;
}

} // namespace

// Qt Test calls the private slots in declaration order and runs a slot once per row when a slot of
// the same name ending in _data exists. The class has no fields: every test builds its own manager
// and simulated service, so their order does not matter.
class TestWlanNetworkManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialState_data();
    void initialState();
    void currentIndexOutOfRange();
    void failedOpenLeavesManagerInert();
    void failedRegistrationIsLogged();
    void interfaces();
    void radioState_data();
    void radioState();
    void setWifiEnabledStopsAtFirstFailure();
    void scanSwitch();
    void scanSwitchesRadioOnFirst();
    void scanTableAgeing();
    void scanNamesAreLatin1AndFirstDuplicateCounts();
    void scanFailureIsLogged();
    void joinAlreadyConnected();
    void joinSecured();
    void joinOpenWithNullKey();
    void joinWithEmptyKeyIsSecured();
    void joinWithoutProfile_data();
    void joinWithoutProfile();
    void joinUsesFreshListWhenNotScanned();
    void joinRejected();
    void joinEmptyName();
    void joinTooLongName();
    void joinFailures_data();
    void joinFailures();
    void profilesExhaustedRetriesOnce();
    void disconnectAllowsAnotherRetry();
    void keyNeverLogged();
    void disconnect();
    void disconnectWhenDisconnected();
    void linkLoss();
    void otherInterfaceIgnored();
    void interfaceArrivalAndRemoval();
    void signalStrength_data();
    void signalStrength();
    void notificationsFromAnotherThreadArePosted();
    void demoScriptThroughEnvironment();
};

// Maps the service's interface states to the manager's smaller set. Associating, discovering and
// authenticating all count as connecting, while not ready and ad hoc count as disconnected. Both
// enums travel as int, so neither type needs registering with the meta-type system.
void TestWlanNetworkManager::initialState_data()
{
    QTest::addColumn<int>("interfaceState");
    QTest::addColumn<int>("expected");
    QTest::newRow("not ready") << int(InterfaceState::NotReady) << int(CAbstractNetworkManager::StateDisconnected);
    QTest::newRow("connected") << int(InterfaceState::Connected) << int(CAbstractNetworkManager::StateConnected);
    QTest::newRow("ad hoc") << int(InterfaceState::AdHocNetworkFormed) << int(CAbstractNetworkManager::StateDisconnected);
    QTest::newRow("disconnecting") << int(InterfaceState::Disconnecting) << int(CAbstractNetworkManager::StateDisconnecting);
    QTest::newRow("disconnected") << int(InterfaceState::Disconnected) << int(CAbstractNetworkManager::StateDisconnected);
    QTest::newRow("associating") << int(InterfaceState::Associating) << int(CAbstractNetworkManager::StateConnecting);
    QTest::newRow("discovering") << int(InterfaceState::Discovering) << int(CAbstractNetworkManager::StateConnecting);
    QTest::newRow("authenticating") << int(InterfaceState::Authenticating) << int(CAbstractNetworkManager::StateConnecting);
}

// The manager has to pick up the state of the current interface while it is being constructed,
// because no event loop runs before the checks. The signal strength is still 0 at that point, even
// in the connected row.
void TestWlanNetworkManager::initialState()
{
    QFETCH(int, interfaceState);
    QFETCH(int, expected);
    auto backend = std::make_unique<Sim>();
    backend->addInterface(interface(QStringLiteral("first"), QStringLiteral("First")));
    // Only this second interface carries the state under test. The first stays disconnected, so
    // reading the wrong one would fail the rows that expect another state.
    backend->addInterface(interface(QStringLiteral("second"), QStringLiteral("Second"), InterfaceState(interfaceState)));
    backend->setCurrentIndex(1);
    CWlanNetworkManager manager(std::move(backend));
    QVERIFY(manager.hasClientHandle());
    QCOMPARE(manager.activeWifiInterface(), QStringLiteral("Second"));
    QCOMPARE(int(manager.state()), expected);
    QVERIFY(manager.isWifiSignalStrengthAvailable());
    QVERIFY(!manager.wifiAccessRestricted());
    QCOMPARE(manager.wifiSignalStrength(), 0);
    QVERIFY(!manager.networkScanEnabled());
}

// Index 1 with a single adapter is one past the end. The manager still opens and lists the
// adapter, but has no active interface and reports disconnected.
void TestWlanNetworkManager::currentIndexOutOfRange()
{
    Fixture f([](Sim &sim) { sim.setCurrentIndex(1); });
    QVERIFY(f.manager->hasClientHandle());
    QCOMPARE(f.manager->activeWifiInterface(), QString());
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);
    QCOMPARE(f.manager->queryWifiInterfaces(), QStringList{QStringLiteral("Adapter A")});
}

void TestWlanNetworkManager::failedOpenLeavesManagerInert()
{
    // Must exist before the Fixture, because the message is written while the manager is
    // constructed.
    GvTest::LogCapture log;
    // The run of spaces and the line break are deliberate input: the log line expected below has
    // each of them reduced to one space.
    Fixture f([](Sim &sim) { sim.setFailure(QStringLiteral("open"), QStringLiteral("No   WiFi\ninterface.")); });
    QVERIFY(!f.manager->hasClientHandle());
    QCOMPARE(log.lines().size(), 1);
    QCOMPARE(log.lines().at(0).level, Quelto::Logging::CLogger::LogLevelInformation);
    QCOMPARE(log.lines().at(0).category, QStringLiteral("RynSystemsLibrary"));
    QCOMPARE(log.lines().at(0).message, QStringLiteral("CWindowsNetworkManager: unable to acquire handle No WiFi interface."));

    QSignalSpy scanSwitch(f.manager.get(), &CAbstractNetworkManager::networkScanEnabledChanged);
    // Without a handle the switch stays off and no change is signalled, so a listener never sees
    // scanning turn on.
    f.manager->setNetworkScanEnabled(true);
    QCOMPARE(scanSwitch.count(), 0);
    QVERIFY(!f.manager->networkScanEnabled());
    QVERIFY(f.manager->queryWifiInterfaces().isEmpty());
    QVERIFY(!f.manager->isWifiEnabled());

    // A join still ends in a reported failure rather than hanging in "connecting".
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    f.manager->connectToWifiNetwork(QStringLiteral("Net"), QString());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);
}

// Unlike a failed open, a failed registration is not fatal: the handle is kept and the active
// interface is still chosen. The failure shows only in the log.
void TestWlanNetworkManager::failedRegistrationIsLogged()
{
    GvTest::LogCapture log;
    Fixture f([](Sim &sim) { sim.setFailure(QStringLiteral("registerNotifications"), QStringLiteral("Access is denied.")); });
    QVERIFY(f.manager->hasClientHandle());
    QVERIFY(log.messages().contains(
        QStringLiteral("CWindowsNetworkManager: unable to register notification Access is denied.")));
    QCOMPARE(f.manager->activeWifiInterface(), QStringLiteral("Adapter A"));
}

// Interfaces are chosen by their description. The one without a description is left out of the
// list, and changing the choice between two disconnected adapters emits no state change.
void TestWlanNetworkManager::interfaces()
{
    Fixture f([](Sim &sim) {
        sim.addInterface(interface(QStringLiteral("nameless"), QString()));
        sim.addInterface(interface(QStringLiteral("sim-b"), QStringLiteral("Adapter B")));
    });
    QCOMPARE(f.manager->queryWifiInterfaces(), (QStringList{QStringLiteral("Adapter A"), QStringLiteral("Adapter B")}));
    QSignalSpy state(f.manager.get(), &CAbstractNetworkManager::stateChanged);
    f.manager->setActiveWifiInterface(QStringLiteral("Adapter B"));
    QCOMPARE(f.manager->activeWifiInterface(), QStringLiteral("Adapter B"));
    // A description that matches nothing clears the choice instead of keeping the previous one, so
    // the active name becomes empty.
    f.manager->setActiveWifiInterface(QStringLiteral("adapter b")); // exact match only
    QCOMPARE(f.manager->activeWifiInterface(), QString());
    QCOMPARE(state.count(), 0);

    // Scans now go to the chosen interface.
    f.manager->setActiveWifiInterface(QStringLiteral("Adapter B"));
    f.sim->clearCalls();
    f.sim->setFailure(QStringLiteral("scan"), QString());
    // This network exists on the second adapter only, so finding it in the list proves that the
    // scan and the list query both used the chosen interface.
    f.sim->addNetwork(QStringLiteral("sim-b"), network("OnB"));
    QSignalSpy ended(f.manager.get(), &CAbstractNetworkManager::networkScanEnded);
    f.manager->setNetworkScanEnabled(true);
    QVERIFY(ended.wait(2000));
    QCOMPARE(f.manager->availableNetworkNames(), QStringList{QStringLiteral("OnB")});
}

void TestWlanNetworkManager::radioState_data()
{
    QTest::addColumn<bool>("software");
    QTest::addColumn<bool>("hardware");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both on") << true << true << true;
    QTest::newRow("software off") << false << true << false;
    QTest::newRow("hardware off") << true << false << false;
    QTest::newRow("both off") << false << false << false;
}

// Wi-Fi counts as enabled only with both the software and the hardware switch on. A failing query
// reads as off, which the last check can show only in the row where both are on, since the other
// rows were already off.
void TestWlanNetworkManager::radioState()
{
    QFETCH(bool, software);
    QFETCH(bool, hardware);
    QFETCH(bool, enabled);
    Fixture f([&](Sim &sim) {
        sim.setSoftwareRadio(Iface, software);
        sim.setHardwareRadio(Iface, hardware);
    });
    QCOMPARE(f.manager->isWifiEnabled(), enabled);
    f.sim->setFailure(QStringLiteral("queryRadioState"), QStringLiteral("fails"));
    QVERIFY(!f.manager->isWifiEnabled());
}

// Switching the radio goes through the physical layers one by one and gives up at the first error.
// With three of them, switching off records indexes 0, 1 and 2, each followed by 0 for off. With a
// failure injected, only index 0 is tried, so the count is 1 and not 3.
void TestWlanNetworkManager::setWifiEnabledStopsAtFirstFailure()
{
    GvTest::LogCapture log;
    Sim::Interface three = interface(Iface, QStringLiteral("Adapter A"));
    three.phyCount = 3;
    auto backend = std::make_unique<Sim>();
    backend->addInterface(three);
    Sim *sim = backend.get();
    CWlanNetworkManager manager(std::move(backend));
    manager.setWifiEnabled(false);
    QCOMPARE(sim->calls().filter(QStringLiteral("setPhyRadioState")),
             (QStringList{QStringLiteral("setPhyRadioState:0:0"), QStringLiteral("setPhyRadioState:1:0"),
                          QStringLiteral("setPhyRadioState:2:0")}));
    sim->clearCalls();
    sim->setFailure(QStringLiteral("setPhyRadioState"), QStringLiteral("Radio is switched off by hardware."));
    manager.setWifiEnabled(true);
    QCOMPARE(sim->callCount(QStringLiteral("setPhyRadioState")), 1);
    QVERIFY(log.messages().contains(QStringLiteral("setWifiEnabled Radio is switched off by hardware.")));

    sim->clearCalls();
    // Without a known number of physical layers there is nothing to go through, so no radio call
    // may be made at all.
    sim->setFailure(QStringLiteral("queryPhyCount"), QStringLiteral("no capability"));
    manager.setWifiEnabled(true);
    QCOMPARE(sim->callCount(QStringLiteral("setPhyRadioState")), 0);
}

// Enabling starts a scan and the timer at once, but results are read only at the tick. A tick
// reads the list and then asks for the next scan, so after the first tick one network is listed
// and two scans are recorded.
void TestWlanNetworkManager::scanSwitch()
{
    Fixture f([](Sim &sim) { sim.addNetwork(Iface, network("Alpha")); });
    QSignalSpy switched(f.manager.get(), &CAbstractNetworkManager::networkScanEnabledChanged);
    QSignalSpy ended(f.manager.get(), &CAbstractNetworkManager::networkScanEnded);
    f.manager->setNetworkScanEnabled(true);
    QCOMPARE(switched.count(), 1);
    QCOMPARE(f.sim->callCount(QStringLiteral("scan")), 1); // a scan at once
    QVERIFY(f.manager->scanTimerActive());
    QVERIFY(f.manager->availableNetworkNames().isEmpty()); // read at the next tick
    // Setting the same value again does nothing: the signal count stays at 1.
    f.manager->setNetworkScanEnabled(true);
    QCOMPARE(switched.count(), 1);
    QVERIFY(ended.wait(2000));
    QCOMPARE(f.manager->availableNetworkNames(), QStringList{QStringLiteral("Alpha")});
    QCOMPARE(f.sim->callCount(QStringLiteral("scan")), 2); // the next scan follows each tick
    f.manager->setNetworkScanEnabled(false);
    QCOMPARE(switched.count(), 2);
    QVERIFY(!f.manager->scanTimerActive());
    // Taken after switching off. The 150 ms wait that follows covers more than two intervals of 60
    // ms, so a timer that kept running would raise the count.
    const int ticks = ended.count();
    QTest::qWait(150);
    QCOMPARE(ended.count(), ticks);
}

// Enabling the scan with the software switch off has to turn the radio on first. The order of the
// recorded calls is what matters here, not just their presence.
void TestWlanNetworkManager::scanSwitchesRadioOnFirst()
{
    Fixture f([](Sim &sim) { sim.setSoftwareRadio(Iface, false); });
    f.manager->setNetworkScanEnabled(true);
    const QStringList calls = f.sim->calls();
    const int radio = calls.indexOf(QStringLiteral("setPhyRadioState:0:1"));
    // indexOf gives -1 for a missing entry, which would pass the order check below, so presence is
    // checked first. A missing scan call fails the order check by itself, as no valid index is
    // below -1.
    QVERIFY(radio >= 0);
    QVERIFY(radio < calls.indexOf(QStringLiteral("scan")));
    QVERIFY(f.manager->isWifiEnabled());

    // With the radio already on it is left alone.
    Fixture g;
    g.manager->setNetworkScanEnabled(true);
    QCOMPARE(g.sim->callCount(QStringLiteral("setPhyRadioState")), 0);
}

// A network leaves the list only after two misses in a row. Each wait ends at the next tick, so
// the test steps through ticks: 1 sees both, 2 misses one, 3 sees it again, 4 misses it once, 5
// misses it twice and drops it.
void TestWlanNetworkManager::scanTableAgeing()
{
    Fixture f([](Sim &sim) {
        sim.addNetwork(Iface, network("Stays"));
        sim.addNetwork(Iface, network("Goes"));
    });
    QSignalSpy ended(f.manager.get(), &CAbstractNetworkManager::networkScanEnded);
    f.manager->setNetworkScanEnabled(true);
    QVERIFY(ended.wait(2000));
    QStringList names = f.manager->availableNetworkNames();
    // Sorted because the test does not rely on the order in which the manager returns names.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Goes"), QStringLiteral("Stays")}));

    f.sim->removeNetwork(Iface, "Goes");
    QVERIFY(ended.wait(2000)); // missed once: still listed
    names = f.manager->availableNetworkNames();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Goes"), QStringLiteral("Stays")}));

    // Seen again before the second miss: its age starts over.
    f.sim->addNetwork(Iface, network("Goes"));
    QVERIFY(ended.wait(2000));
    f.sim->removeNetwork(Iface, "Goes");
    QVERIFY(ended.wait(2000));
    // The check that the age was reset: if the miss at tick 2 still counted, this would be the
    // second one and the list would hold a single name.
    QCOMPARE(f.manager->availableNetworkNames().size(), 2);
    QVERIFY(ended.wait(2000)); // missed twice in a row: gone
    QCOMPARE(f.manager->availableNetworkNames(), QStringList{QStringLiteral("Stays")});
}

// Names from a scan are decoded byte by byte. The two bytes after Caf would be one accented letter
// in UTF-8, but are expected here as two Latin-1 characters, giving a name of five characters.
void TestWlanNetworkManager::scanNamesAreLatin1AndFirstDuplicateCounts()
{
    // The first of two entries named alike decides authentication and cipher.
    Fixture f([](Sim &sim) {
        sim.addNetwork(Iface, network("Caf\xc3\xa9", AuthOpen, CipherNone));
        sim.addNetwork(Iface, network("Dup", AuthOpen, CipherWep104));
        sim.addNetwork(Iface, network("Dup", AuthRsnaPsk, CipherCcmp));
    });
    QSignalSpy ended(f.manager.get(), &CAbstractNetworkManager::networkScanEnded);
    f.manager->setNetworkScanEnabled(true);
    QVERIFY(ended.wait(2000));
    QVERIFY(f.manager->availableNetworkNames().contains(QString::fromLatin1("Caf\xc3\xa9")));
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    // Fails at once because the first entry is used. Had the second one won, a profile could be
    // built and the join would have been sent to the service, with no failure reported inside this
    // call.
    f.manager->connectToWifiNetwork(QStringLiteral("Dup"), Key);
    QCOMPARE(failed.count(), 1); // WEP-104 has no profile text
}

// A refused scan request is logged, but does not stop the timer. The injected failure stays in
// force, so the tick awaited at the end happens even though scanning keeps failing.
void TestWlanNetworkManager::scanFailureIsLogged()
{
    GvTest::LogCapture log;
    Fixture f([](Sim &sim) { sim.setFailure(QStringLiteral("scan"), QStringLiteral("The device is not ready.")); });
    QSignalSpy ended(f.manager.get(), &CAbstractNetworkManager::networkScanEnded);
    f.manager->setNetworkScanEnabled(true);
    QVERIFY(log.messages().contains(QStringLiteral("startWifiScan The device is not ready.")));
    QVERIFY(ended.wait(2000)); // ticks go on
}

// A join to the network the service is already on finishes inside the call: connecting, then
// connected, with no request sent. The signal timer starts and the target name is cleared, just as
// after a real join.
void TestWlanNetworkManager::joinAlreadyConnected()
{
    Fixture f([](Sim &sim) {
        sim.addNetwork(Iface, network("Home"));
        sim.setConnected(Iface, "Home");
    });
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateConnected);
    f.manager->disconnectFromWifiNetwork();
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);
    // Puts the service back on the network while the manager is in StateDisconnected. Without the
    // disconnect before it, the manager would still be connected from its construction, and the
    // two transitions could not be checked.
    f.sim->setConnected(Iface, "Home");
    f.sim->clearCalls();

    QList<int> states;
    // Records what state() returns during each emission. Counting signals alone would not show the
    // order of the states.
    connect(f.manager.get(), &CAbstractNetworkManager::stateChanged, this,
            [&] { states.append(int(f.manager->state())); });
    f.manager->connectToWifiNetwork(QStringLiteral("Home"), Key);
    QCOMPARE(states, (QList<int>{CAbstractNetworkManager::StateConnecting, CAbstractNetworkManager::StateConnected}));
    QCOMPARE(f.sim->callCount(QStringLiteral("connect")), 0);
    QVERIFY(f.manager->signalTimerActive());
    QCOMPARE(f.manager->targetNetworkName(), QString());
}

// Follows a join with a key from request to success. The security found for the network goes into
// the profile text, and the request carries that profile as a temporary one.
void TestWlanNetworkManager::joinSecured()
{
    Fixture f([](Sim &sim) { sim.addNetwork(Iface, network("PS-Secure", AuthWpaPsk, CipherTkip)); });
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    QList<int> states;
    connect(f.manager.get(), &CAbstractNetworkManager::stateChanged, this,
            [&] { states.append(int(f.manager->state())); });
    f.manager->connectToWifiNetwork(QStringLiteral("PS-Secure"), Key);
    // No event loop has run since the call, so the join cannot have completed yet and the target
    // name is still set.
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateConnecting);
    QCOMPARE(f.manager->targetNetworkName(), QStringLiteral("PS-Secure"));
    // The recorded call shows the network name as hex, so PS-Secure appears as 50532d536563757265.
    QVERIFY(f.sim->calls().contains(QStringLiteral("connect:temporary:") + QString::fromLatin1(QByteArray("PS-Secure").toHex())));
    QVERIFY(f.sim->lastProfileXml().contains(QLatin1String("<authentication>WPAPSK</authentication>")));
    QVERIFY(f.sim->lastProfileXml().contains(QLatin1String("<encryption>TKIP</encryption>")));
    QVERIFY(f.sim->lastProfileXml().contains(QLatin1String("<keyMaterial>") + Key));
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateConnected);
    QCOMPARE(states, (QList<int>{CAbstractNetworkManager::StateConnecting, CAbstractNetworkManager::StateConnected}));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(f.manager->targetNetworkName(), QString());
    const QStringList calls = f.sim->calls();
    // A join turns background scanning off and streaming mode on. The disconnect() test checks
    // that leaving reverses both.
    QVERIFY(calls.contains(QStringLiteral("setBackgroundScan:0")));
    QVERIFY(calls.contains(QStringLiteral("setMediaStreamingMode:1")));
    QCOMPARE(f.manager->connectedNetworkName(), QStringLiteral("PS-Secure"));
}

// A null key selects the open join, which is sent as an unsecured request and not as one with a
// temporary profile. Compare joinWithEmptyKeyIsSecured(), where the key is empty but not null.
void TestWlanNetworkManager::joinOpenWithNullKey()
{
    Fixture f([](Sim &sim) { sim.addNetwork(Iface, network("Kestro-1", AuthOpen, CipherNone)); });
    f.manager->connectToWifiNetwork(QStringLiteral("Kestro-1"), QString());
    QCOMPARE(f.sim->callCount(QStringLiteral("connect:unsecured:")), 1);
    QCOMPARE(f.sim->callCount(QStringLiteral("connect:temporary:")), 0);
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateConnected);
}

// An empty key that is not null still goes the secured way, even for an open network: a profile is
// built and its key element is empty. Replacing the null test with an emptiness test in the
// manager would merge the two cases and break this.
void TestWlanNetworkManager::joinWithEmptyKeyIsSecured()
{
    Fixture f([](Sim &sim) { sim.addNetwork(Iface, network("Open", AuthOpen, CipherNone)); });
    f.manager->connectToWifiNetwork(QStringLiteral("Open"), QStringLiteral(""));
    QCOMPARE(f.sim->callCount(QStringLiteral("connect:temporary:")), 1);
    QVERIFY(f.sim->lastProfileXml().contains(QLatin1String("<keyMaterial></keyMaterial>")));
    QVERIFY(f.sim->lastProfileXml().contains(QLatin1String("<authentication>OPEN</authentication>")));
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateConnected);
}

// The casts are needed because the value streamed in must have exactly the column's type. In the
// first row the security values are unused, as the network is not added to the service.
void TestWlanNetworkManager::joinWithoutProfile_data()
{
    QTest::addColumn<bool>("inRange");
    QTest::addColumn<quint32>("auth");
    QTest::addColumn<quint32>("cipher");
    QTest::newRow("not in range") << false << quint32(AuthRsnaPsk) << quint32(CipherCcmp);
    QTest::newRow("wep-104") << true << quint32(AuthOpen) << quint32(CipherWep104);
    QTest::newRow("sae") << true << quint32(AuthWpa3Sae) << quint32(CipherCcmp);
}

// When no profile can be built, the join fails inside the call. The state passes through
// connecting back to disconnected, one failure is signalled and nothing is sent to the service.
void TestWlanNetworkManager::joinWithoutProfile()
{
    QFETCH(bool, inRange);
    QFETCH(quint32, auth);
    QFETCH(quint32, cipher);
    GvTest::LogCapture log;
    Fixture f([&](Sim &sim) {
        if (inRange)
            sim.addNetwork(Iface, network("Target", auth, cipher));
    });
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    QSignalSpy states(f.manager.get(), &CAbstractNetworkManager::stateChanged);
    f.manager->connectToWifiNetwork(QStringLiteral("Target"), Key);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(states.count(), 2); // connecting, then disconnected
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);
    QCOMPARE(f.sim->callCount(QStringLiteral("connect")), 0);
    bool found = false;
    // Goes through the full lines, since the level has to be checked along with the text. The flag
    // is needed because a loop without a match would otherwise pass.
    for (const GvTest::LogCapture::Line &line : log.lines()) {
        if (line.message == QLatin1String("Failed to generate Wifi profile.")) {
            QCOMPARE(line.level, Quelto::Logging::CLogger::LogLevelError);
            found = true;
        }
    }
    QVERIFY(found);
    // Lets the event loop run, so that a second failure posted for the same join would be counted.
    QTest::qWait(50);
    QCOMPARE(failed.count(), 1);
}

void TestWlanNetworkManager::joinUsesFreshListWhenNotScanned()
{
    // Scanning never ran, so the table is empty; the fresh list supplies authentication and cipher.
    Fixture f([](Sim &sim) { sim.addNetwork(Iface, network("Fresh", AuthSharedKey, CipherWep40)); });
    // No scan and no tick precede this call, so the manager has to query the service itself.
    // Shared-key authentication and WEP-40 both appear as WEP in the profile.
    f.manager->connectToWifiNetwork(QStringLiteral("Fresh"), Key);
    QVERIFY(f.sim->lastProfileXml().contains(QLatin1String("<authentication>WEP</authentication>")));
    QVERIFY(f.sim->lastProfileXml().contains(QLatin1String("<encryption>WEP</encryption>")));
}

// A service that refuses the request outright makes the join fail inside the call, for the secured
// and for the open way. The two ways log under different names, which is why both are tried.
void TestWlanNetworkManager::joinRejected()
{
    GvTest::LogCapture log;
    Fixture f([](Sim &sim) {
        sim.addNetwork(Iface, network("Secure"));
        sim.addNetwork(Iface, network("Plain", AuthOpen, CipherNone));
        // A service that echoes the request in its error text must not leak the key.
        sim.setFailure(QStringLiteral("connect"), QStringLiteral("bad request: key=") + Key);
    });
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    f.manager->connectToWifiNetwork(QStringLiteral("Secure"), Key);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);
    QVERIFY(log.messages().contains(QStringLiteral("internalConnectToWifiNetwork bad request: key=(hidden)")));
    QVERIFY(noLineContains(log, Key));
    // The next join passes no key, so the error text is replaced by one that does not contain it.
    f.sim->setFailure(QStringLiteral("connect"), QStringLiteral("bad request"));
    f.manager->connectToWifiNetwork(QStringLiteral("Plain"), QString());
    QCOMPARE(failed.count(), 2);
    QVERIFY(log.contains(QStringLiteral("internalConnectToOpenWifiNetwork bad request")));
    for (const GvTest::LogCapture::Line &line : log.lines()) {
        // The prefix covers the messages of both ways, internalConnectToWifiNetwork and
        // internalConnectToOpenWifiNetwork.
        if (line.message.startsWith(QLatin1String("internalConnect")))
            QCOMPARE(line.level, Quelto::Logging::CLogger::LogLevelError);
    }
}

// The name is tried null without a key and then empty with a key. Both must fail inside the call,
// before any request goes out. A bare comparison of target and connected name would find the two
// equal here and report success.
void TestWlanNetworkManager::joinEmptyName()
{
    // Nothing is connected, so the connected name is empty too; that is no successful join.
    Fixture f;
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    f.manager->connectToWifiNetwork(QString(), QString());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);
    f.manager->connectToWifiNetwork(QStringLiteral(""), Key);
    QCOMPARE(failed.count(), 2);
    QCOMPARE(f.sim->callCount(QStringLiteral("connect")), 0);
}

// The limit applies to the UTF-8 form: 17 letters of 2 bytes make 34 bytes, while a network name
// holds at most 32. Counting characters would let the name through.
void TestWlanNetworkManager::joinTooLongName()
{
    // 17 characters, 34 UTF-8 bytes: more than the network name field takes. Never truncated.
    const QString name = QString::fromUtf8("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                                           "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
    // In Latin-1 the same name takes only 17 bytes, so the simulated network is valid and listed
    // under it. The failure then comes from the length check and not from a missing network.
    Fixture f([&](Sim &sim) { sim.addNetwork(Iface, network(name.toLatin1(), AuthOpen, CipherNone)); });
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    // Tried with a key and without, since the secured and the open way both have to refuse the
    // name.
    f.manager->connectToWifiNetwork(name, Key);
    QCOMPARE(failed.count(), 1);
    f.manager->connectToWifiNetwork(name, QString());
    QCOMPARE(failed.count(), 2);
    QCOMPARE(f.sim->callCount(QStringLiteral("connect")), 0);
}

void TestWlanNetworkManager::joinFailures_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("disconnects");
    QTest::newRow("attempt fails") << int(Sim::JoinAttemptFails) << true;
    QTest::newRow("connected with reason") << int(Sim::JoinReasonCode) << false;
}

// Covers joins the service accepts and that fail later. After a failed attempt the manager also
// sends a disconnect, and the signal timer is off. After a connection reported with a failure
// reason it sends none and the timer stays on. Both end disconnected, with the target cleared.
void TestWlanNetworkManager::joinFailures()
{
    QFETCH(int, outcome);
    QFETCH(bool, disconnects);
    Fixture f([&](Sim &sim) {
        Sim::Network n = network("Flaky");
        n.outcome = Sim::JoinOutcome(outcome);
        n.reasonCode = 0x28001;
        sim.addNetwork(Iface, n);
    });
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    f.manager->connectToWifiNetwork(QStringLiteral("Flaky"), Key);
    QVERIFY(failed.wait(2000));
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);
    QCOMPARE(f.manager->targetNetworkName(), QString());
    QCOMPARE(f.sim->callCount(QStringLiteral("disconnect")), disconnects ? 1 : 0);
    QCOMPARE(f.manager->signalTimerActive(), !disconnects);
    // Longer than the join delay of 20 ms and one signal tick of 40 ms, so late notifications are
    // handled too. They must neither report the failure again nor change the state.
    QTest::qWait(60);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);
}

// When the service has run out of profiles, the manager reads and logs the stored profile, deletes
// it and joins once more. The second exhaustion reads again, finds nothing and ends the join. That
// gives two connect requests but a single reported failure.
void TestWlanNetworkManager::profilesExhaustedRetriesOnce()
{
    GvTest::LogCapture log;
    Fixture f([](Sim &sim) {
        Sim::Network n = network("Locked");
        n.outcome = Sim::JoinProfilesExhausted;
        sim.addNetwork(Iface, n);
        StoredProfile stored;
        stored.flags = ProfileUser;
        stored.grantedAccess = 0x20001;
        // The stored profile contains the key because the manager logs profile text. The log line
        // expected below shows the key element masked.
        stored.xml = QStringLiteral("<WLANProfile><keyMaterial>") + Key + QStringLiteral("</keyMaterial></WLANProfile>");
        sim.setStoredProfile(QStringLiteral("Locked"), stored);
    });
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    f.manager->connectToWifiNetwork(QStringLiteral("Locked"), Key);
    QVERIFY(failed.wait(2000));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(f.sim->callCount(QStringLiteral("connect:temporary:")), 2);
    // The capital P and the colon pick out getProfile and deleteProfile entries and leave out the
    // connect requests. The order matters: the profile is read before it is deleted.
    QCOMPARE(f.sim->calls().filter(QStringLiteral("Profile:")),
             (QStringList{QStringLiteral("getProfile:Locked"), QStringLiteral("deleteProfile:Locked"),
                          QStringLiteral("getProfile:Locked")}));
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);

    const QStringList messages = log.messages();
    QVERIFY(messages.contains(QStringLiteral("Data for profile: Locked \nProfile Flags: Per User Profile "
                                             "\nProfile Access: Read access Execute access Write access\n "
                                             "<WLANProfile><keyMaterial>(hidden)</keyMaterial></WLANProfile>")));
    QVERIFY(messages.contains(QStringLiteral("Successfully deleted profile Locked")));
    QVERIFY(messages.contains(QStringLiteral("Failed to get profile Locked Element not found.")));
    QVERIFY(noLineContains(log, Key));
    QTest::qWait(60);
    QCOMPARE(failed.count(), 1);
}

void TestWlanNetworkManager::disconnectAllowsAnotherRetry()
{
    Fixture f([](Sim &sim) {
        Sim::Network n = network("Locked");
        n.outcome = Sim::JoinProfilesExhausted;
        // Leaves about 300 ms between the retry and its own result. The disconnect below has to
        // fall into that gap; with the usual 20 ms the second exhaustion could end the join first.
        n.joinDelayMs = 300;
        sim.addNetwork(Iface, n);
    });
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    // First attempt: exhausted once and retried, then the user leaves.
    f.manager->connectToWifiNetwork(QStringLiteral("Locked"), Key);
    QTRY_VERIFY(f.manager->profileRetried());
    f.manager->disconnectFromWifiNetwork();
    // The flag is cleared inside the disconnect call, not when the service confirms it.
    QVERIFY(!f.manager->profileRetried());
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);
    // Leaving during a join is the user's choice and is not reported as a failed connection.
    QCOMPARE(failed.count(), 0);
    f.sim->clearCalls();
    // The next join gets its one retry again.
    f.manager->connectToWifiNetwork(QStringLiteral("Locked"), Key);
    QVERIFY(failed.wait(2000));
    // The join plus its one retry. If the flag had survived the disconnect, only one request would
    // be recorded.
    QCOMPARE(f.sim->callCount(QStringLiteral("connect:temporary:")), 2);
}

void TestWlanNetworkManager::keyNeverLogged()
{
    // Every path of a join, good and bad, with the key checked against all log lines.
    GvTest::LogCapture log;
    Fixture f([](Sim &sim) {
        Sim::Network good = network("Good");
        // The simulated join succeeds only with this key, so the same network serves for the
        // failing and the successful attempt.
        good.expectedKey = Key;
        sim.addNetwork(Iface, good);
        sim.setStoredProfile(QStringLiteral("Good"), StoredProfile{2, 1, QStringLiteral("<keyMaterial>") + Key});
    });
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    // The wrong key contains the right one, so the single search at the end covers both.
    f.manager->connectToWifiNetwork(QStringLiteral("Good"), QStringLiteral("wrong-") + Key);
    QVERIFY(failed.wait(2000));
    f.manager->connectToWifiNetwork(QStringLiteral("Good"), Key);
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateConnected);
    f.manager->disconnectFromWifiNetwork();
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);
    // Guards the next check, which would also pass on an empty log.
    QVERIFY(log.count() > 5);
    QVERIFY(noLineContains(log, Key));
}

// A requested disconnect has two steps. The call itself stops the signal timer, restores the
// adapter settings and sends the request. The state stays disconnecting until the service's
// notification has been handled.
void TestWlanNetworkManager::disconnect()
{
    Fixture f([](Sim &sim) { sim.addNetwork(Iface, network("Net")); });
    f.manager->connectToWifiNetwork(QStringLiteral("Net"), Key);
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateConnected);
    QVERIFY(f.manager->signalTimerActive());
    f.sim->clearCalls();
    QList<int> states;
    connect(f.manager.get(), &CAbstractNetworkManager::stateChanged, this,
            [&] { states.append(int(f.manager->state())); });
    f.manager->disconnectFromWifiNetwork();
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnecting);
    QVERIFY(!f.manager->signalTimerActive());
    // The whole list is compared, so the order counts: the settings are restored before the
    // disconnect request. No event loop runs between clearCalls and here, so no timer tick can add
    // an entry.
    QCOMPARE(f.sim->calls(), (QStringList{QStringLiteral("setBackgroundScan:1"), QStringLiteral("setMediaStreamingMode:0"),
                                          QStringLiteral("disconnect")}));
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);
    QCOMPARE(states, (QList<int>{CAbstractNetworkManager::StateDisconnecting, CAbstractNetworkManager::StateDisconnected}));
}

// With nothing connected, the request is ignored: no service call and no state change.
void TestWlanNetworkManager::disconnectWhenDisconnected()
{
    GvTest::LogCapture log;
    Fixture f;
    QSignalSpy states(f.manager.get(), &CAbstractNetworkManager::stateChanged);
    f.manager->disconnectFromWifiNetwork();
    QCOMPARE(f.sim->callCount(QStringLiteral("disconnect")), 0);
    QCOMPARE(states.count(), 0);

    // A failing disconnect is logged and the state waits for the service.
    f.sim->addNetwork(Iface, network("Net"));
    f.manager->connectToWifiNetwork(QStringLiteral("Net"), Key);
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateConnected);
    f.sim->setFailure(QStringLiteral("disconnect"), QStringLiteral("busy"));
    f.manager->disconnectFromWifiNetwork();
    QVERIFY(log.messages().contains(QStringLiteral("internalDisconnectFromWifiNetwork busy")));
    // Gives any posted event time to arrive. The state must still be disconnecting afterwards,
    // because the failed request does not put it back.
    QTest::qWait(30);
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnecting);
}

// Here the service drops the link without being asked. The manager passes through the same two
// states as for a requested disconnect, and reports no failed connection because the join had
// already succeeded.
void TestWlanNetworkManager::linkLoss()
{
    Fixture f([](Sim &sim) { sim.addNetwork(Iface, network("Net")); });
    f.manager->connectToWifiNetwork(QStringLiteral("Net"), Key);
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateConnected);
    QList<int> states;
    connect(f.manager.get(), &CAbstractNetworkManager::stateChanged, this,
            [&] { states.append(int(f.manager->state())); });
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    f.sim->loseLink(Iface);
    QCOMPARE(states.size(), 0); // notifications arrive as posted events
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnected);
    QCOMPARE(states, (QList<int>{CAbstractNetworkManager::StateDisconnecting, CAbstractNetworkManager::StateDisconnected}));
    QCOMPARE(failed.count(), 0);
}

// Notifications are filtered by interface id. A join kept open on our adapter makes a mistaken
// reaction visible, because a connected, failed or disconnected event taken for ours would move
// the state away from connecting.
void TestWlanNetworkManager::otherInterfaceIgnored()
{
    GvTest::LogCapture log;
    Fixture f([](Sim &sim) {
        sim.addInterface(interface(QStringLiteral("sim-b"), QStringLiteral("Adapter B")));
        Sim::Network slow = network("Nowhere", AuthOpen, CipherNone);
        // Ten seconds is far longer than the test, so the join stays open throughout.
        slow.joinDelayMs = 10000;
        sim.addNetwork(Iface, slow);
    });
    f.manager->connectToWifiNetwork(QStringLiteral("Nowhere"), QString());
    // Handles whatever the start of the join has posted, so that clearing the log and creating the
    // spies afterwards gives a quiet starting point.
    QTest::qWait(30);
    QCOMPARE(f.manager->state(), CAbstractNetworkManager::StateConnecting);
    log.clear();
    QSignalSpy states(f.manager.get(), &CAbstractNetworkManager::stateChanged);
    QSignalSpy interfacesChanged(f.manager.get(), &CAbstractNetworkManager::wifiInterfacesChanged);
    QSignalSpy failed(f.manager.get(), &CAbstractNetworkManager::connectionFailed);
    // The last notification even names the network being joined, so only the interface id tells it
    // apart from a real success.
    for (const Notification &n : {Notification{QStringLiteral("sim-b"), SourceMsm, MsmDisconnected, {}, 0},
                                  Notification{QStringLiteral("sim-b"), SourceAcm, AcmConnectionAttemptFail, {}, 0},
                                  Notification{QStringLiteral("sim-b"), SourceAcm, AcmInterfaceRemoval, {}, 0},
                                  Notification{QStringLiteral("sim-b"), SourceMsm, MsmConnected, "Nowhere", 0}})
        f.sim->sendNotification(n);
    QTest::qWait(30);
    QCOMPARE(states.count(), 0);
    QCOMPARE(interfacesChanged.count(), 0);
    QCOMPARE(failed.count(), 0);
    QVERIFY(!log.contains(QStringLiteral("processEvent")));

    // The same notification for our interface is logged with state, target, source and code.
    f.sim->sendNotification(Notification{Iface, SourceMsm, MsmDisassociating, {}, 0});
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnecting);
    // The target name still appears because the slow join is unfinished; a completed join clears
    // it.
    QVERIFY(log.messages().contains(QStringLiteral("processEvent 3 Nowhere 16 9")));
}

// Sends the arrival by hand, but triggers the removal through the simulated service, which posts
// its own notification. The second signal therefore also depends on the simulation. The list is
// empty afterwards because it is asked from the service again.
void TestWlanNetworkManager::interfaceArrivalAndRemoval()
{
    Fixture f;
    QSignalSpy changed(f.manager.get(), &CAbstractNetworkManager::wifiInterfacesChanged);
    f.sim->sendNotification(Notification{Iface, SourceAcm, AcmInterfaceArrival, {}, 0});
    QTRY_COMPARE(changed.count(), 1);
    f.sim->removeInterface(Iface);
    QTRY_COMPARE(changed.count(), 2);
    QVERIFY(f.manager->queryWifiInterfaces().isEmpty());
}

// The strength is twice the distance above -100 dBm: -75 gives 2 * 25 = 50 and -50 gives 100.
// There is no upper limit at 100, as -40 gives 120.
void TestWlanNetworkManager::signalStrength_data()
{
    QTest::addColumn<int>("rssi");
    QTest::addColumn<int>("strength");
    QTest::newRow("-100 dBm") << -100 << 0;
    QTest::newRow("-50 dBm") << -50 << 100;
    QTest::newRow("-40 dBm") << -40 << 120;
    QTest::newRow("-75 dBm") << -75 << 50;
}

// The strength is polled by the signal timer once connected, and the change signal is emitted only
// when the value differs from the last one.
void TestWlanNetworkManager::signalStrength()
{
    QFETCH(int, rssi);
    QFETCH(int, strength);
    Fixture f([&](Sim &sim) {
        Sim::Network n = network("Net");
        n.rssi = rssi;
        sim.addNetwork(Iface, n);
    });
    QSignalSpy changed(f.manager.get(), &CAbstractNetworkManager::signalStrengthChanged);
    f.manager->connectToWifiNetwork(QStringLiteral("Net"), Key);
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateConnected);
    // The manager starts at 0, so the row for -100 dBm brings no change and no signal.
    if (strength != 0) {
        QTRY_COMPARE(f.manager->wifiSignalStrength(), strength);
        QCOMPARE(changed.count(), 1);
    }
    QTest::qWait(100); // further ticks with the same value emit nothing
    QCOMPARE(changed.count(), strength != 0 ? 1 : 0);
    // A failed query gives 0.
    f.sim->setFailure(QStringLiteral("queryRssi"), QStringLiteral("fails"));
    // Says something only in the rows with a strength other than 0, where the value has to drop at
    // the next tick.
    QTRY_COMPARE(f.manager->wifiSignalStrength(), 0);
}

// The service may deliver notifications on a thread of its own, while the manager must change its
// state on the thread it lives in.
void TestWlanNetworkManager::notificationsFromAnotherThreadArePosted()
{
    Fixture f([](Sim &sim) { sim.addNetwork(Iface, network("Net")); });
    f.manager->connectToWifiNetwork(QStringLiteral("Net"), Key);
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateConnected);
    QThread *handledOn = nullptr;
    // A direct connection runs the lambda on the emitting thread, which is exactly what is
    // recorded. The default connection type would move the call to the test's thread and hide an
    // emission from the wrong one.
    connect(f.manager.get(), &CAbstractNetworkManager::stateChanged, this,
            [&] { handledOn = QThread::currentThread(); }, Qt::DirectConnection);
    QThread *service = QThread::create([&] {
        f.sim->sendNotification(Notification{Iface, SourceMsm, MsmDisassociating, {}, 0});
    });
    service->start();
    // Blocks without running the event loop, so the notification can only be handled later, during
    // the QTRY_COMPARE below.
    QVERIFY(service->wait(2000));
    // QThread::create hands ownership to the caller, and a thread must have finished before it is
    // deleted.
    delete service;
    QTRY_COMPARE(f.manager->state(), CAbstractNetworkManager::StateDisconnecting);
    QCOMPARE(handledOn, QThread::currentThread());
}

void TestWlanNetworkManager::demoScriptThroughEnvironment()
{
    // The manager the library creates picks the simulated service named by the environment.
    qputenv(SimulationEnvironmentVariable,
            QFile::encodeName(GvTest::sourceDir() + QStringLiteral("/platform/wlan/demo-systems.json")));
    // Constructed without a backend, so the variable has to be set before this line.
    CWlanNetworkManager manager;
    // Removed straight after construction and before the first check, since a failing QVERIFY
    // returns from the function and would leave the variable set for the rest of the process.
    qunsetenv(SimulationEnvironmentVariable);
    QVERIFY(manager.hasClientHandle());
    QCOMPARE(manager.queryWifiInterfaces(), QStringList{QStringLiteral("Simulated WLAN adapter")});
    QCOMPARE(manager.state(), CAbstractNetworkManager::StateDisconnected);
    QSignalSpy failed(&manager, &CAbstractNetworkManager::connectionFailed);
    manager.connectToWifiNetwork(QStringLiteral("Kestro-0815"), QString());
    QTRY_COMPARE_WITH_TIMEOUT(manager.state(), CAbstractNetworkManager::StateConnected, 5000);
    // Joins a second network without disconnecting from the first. The state must be connecting
    // right after the call, otherwise the wait below could be satisfied by the first connection.
    manager.connectToWifiNetwork(QStringLiteral("Peerscope_SN12345"), QStringLiteral("58206913"));
    QCOMPARE(manager.state(), CAbstractNetworkManager::StateConnecting);
    QTRY_COMPARE_WITH_TIMEOUT(manager.state(), CAbstractNetworkManager::StateConnected, 5000);
    QCOMPARE(manager.connectedNetworkName(), QStringLiteral("Peerscope_SN12345"));
    QCOMPARE(failed.count(), 0);
}

// Uses a QCoreApplication, which is enough for timers and posted events and needs no display. The
// moc include that follows is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestWlanNetworkManager)
#include "tst_wlannetworkmanager.moc"
