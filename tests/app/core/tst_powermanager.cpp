/*
 * Checks how the power managers poll the battery level, announce changes and hold off sleep, and
 * how application state changes reach a background handler. A scripted manager tests the polling
 * in the base class, while the Linux manager runs on a simulated backend or on one picked from the
 * environment. Polling needs a running event loop, so those tests wait for a condition with a time
 * limit instead of reading results at once.
 */
#include "power/powermanager.h"

#include "simulatedpowerbackend.h"
#include "testsupport.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using Gv::Power::CSimulatedPowerBackend;

namespace {

// Supplies the level a test has set and counts the queries, so a test can tell that a poll took
// place even when no signal followed.
class ScriptedPowerManager : public CAbstractPowerManager
{
public:
    explicit ScriptedPowerManager(int interval)
        : CAbstractPowerManager(interval)
    {
    }
    int queryBatteryLevel() override
    {
        ++queries;
        return level;
    }
    void setSleepAllowed(bool) override {}
    int level = 0;
    int queries = 0;
};

class RecordingHandler : public CBackgroundExecutionHandler
{
public:
    // Keeps the states in order of arrival.
    void onApplicationStateChanged(Qt::ApplicationState state) override { states << state; }
    QList<Qt::ApplicationState> states;
};

} // namespace

class TestPowerManager : public QObject
{
    Q_OBJECT

private slots:
    void firstPollEmitsOnlyForNonZero_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("emitted");
        QTest::newRow("no battery") << 0 << 0;
        QTest::newRow("charged") << 80 << 1;
    }

    void firstPollEmitsOnlyForNonZero()
    {
        QFETCH(int, level);
        QFETCH(int, emitted);
        ScriptedPowerManager manager(CAbstractPowerManager::PollIntervalMs);
        // Set after construction, which works because the first query comes later, from the event
        // loop.
        manager.level = level;
        QSignalSpy spy(&manager, &CAbstractPowerManager::batteryLevelChanged);
        QCOMPARE(manager.queries, 0); // never from the constructor
        QVERIFY(GvTest::waitUntil([&] { return manager.queries == 1; }, 1000));
        QCOMPARE(spy.count(), emitted);
        QCOMPARE(manager.batteryLevel(), level);
    }

    // Three or more polls at 40 give one signal, for the step from 0 to 40. The drop to 39 gives
    // the second, and a direct update at an unchanged 39 adds none.
    void pollEmitsOnChangeOnly()
    {
        ScriptedPowerManager manager(30);
        manager.level = 40;
        QSignalSpy spy(&manager, &CAbstractPowerManager::batteryLevelChanged);
        QVERIFY(GvTest::waitUntil([&] { return manager.queries >= 3; }, 2000));
        QCOMPARE(spy.count(), 1);
        manager.level = 39;
        QVERIFY(GvTest::waitUntil([&] { return manager.batteryLevel() == 39; }, 2000));
        QCOMPARE(spy.count(), 2);
        manager.updateBatteryLevel();
        QCOMPARE(spy.count(), 2);
    }

    void linuxManagerOnSimulatedBackend()
    {
        auto backend = std::make_unique<CSimulatedPowerBackend>();
        // Taken before the move, because the unique pointer is empty afterwards; it stays usable
        // as long as the manager owns the backend.
        CSimulatedPowerBackend *simulated = backend.get();
        simulated->setBatteryLevel(65);
        CLinuxPowerManager manager(std::move(backend), 30);
        QVERIFY(GvTest::waitUntil([&] { return manager.batteryLevel() == 65; }, 1000));
        // An out-of-range level has to arrive capped: 120 is read back as 100.
        simulated->setBatteryLevel(120);
        QVERIFY(GvTest::waitUntil([&] { return manager.batteryLevel() == 100; }, 1000));

        // The two sides are opposites: forbidding sleep makes the backend keep the device awake,
        // and each of the two switches reaches it as one call.
        manager.setSleepAllowed(false);
        QVERIFY(simulated->isKeepingAwake());
        manager.setSleepAllowed(true);
        QVERIFY(!simulated->isKeepingAwake());
        QCOMPARE(simulated->keepAwakeCalls(), 2);
    }

    void backendFromEnvironment()
    {
        // Set before the manager is built, as the default constructor selects its backend from
        // them. They hold for the whole process, so they are removed before the second manager is
        // built.
        qputenv("GV_POWER_BACKEND", "simulated");
        qputenv("GV_SIMULATED_BATTERY_LEVEL", "42");
        CLinuxPowerManager manager;
        QCOMPARE(manager.backend()->name(), QStringLiteral("simulated"));
        QVERIFY(GvTest::waitUntil([&] { return manager.batteryLevel() == 42; }, 1000));
        qunsetenv("GV_POWER_BACKEND");
        qunsetenv("GV_SIMULATED_BATTERY_LEVEL");

        // Without any bus (the test points both at nothing): level 0, nothing held, no error.
        CLinuxPowerManager onDBus;
        QCOMPARE(onDBus.backend()->name(), QStringLiteral("dbus"));
        QCOMPARE(onDBus.queryBatteryLevel(), 0);
        onDBus.setSleepAllowed(false);
        QVERIFY(!onDBus.backend()->isKeepingAwake());
    }

    // The handler is never connected here; constructing it is enough to receive the application's
    // signal.
    void backgroundHandlerReceivesStates()
    {
        RecordingHandler handler;
        emit qApp->applicationStateChanged(Qt::ApplicationSuspended);
        QCOMPARE(handler.states, QList<Qt::ApplicationState>({Qt::ApplicationSuspended}));
        // The base class can be used as it is, and a state change must pass through it without
        // harm.
        CBackgroundExecutionHandler plain;
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
    }
};

// Needs the variant with a GUI application, because the state signal belongs to QGuiApplication.
QTEST_MAIN(TestPowerManager)
#include "tst_powermanager.moc"
