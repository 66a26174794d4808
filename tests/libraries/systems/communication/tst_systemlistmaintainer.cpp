/*
 * Tests the list of available systems against a WLAN manager on a simulated backend with five
 * networks, four of them systems. init() builds the manager with fast scans, and each test puts
 * its own maintainer on top, whose list fills as scans end in the event loop. The hide test also
 * places an event filter on the maintainer to look at the list between two expiries. Each
 * maintainer is local to its test, so it is gone before cleanup() destroys the manager.
 */
#include "communication/systemlistmaintainer.h"
#include "testsupport.h"
#include "wlan/wlannetworkmanager.h"
#include "wlansimulatedbackend.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Ryn::Communication;
using namespace Quelto::Wlan;

namespace {

const QString Peerscope = QStringLiteral("Peerscope_SN12345");

// Sets the name only. The other fields keep their defaults, as these tests never join a network.
SimulatedWlanBackend::Network network(const QString &ssid)
{
    SimulatedWlanBackend::Network result;
    result.ssid = ssid.toUtf8();
    return result;
}

} // namespace

class TestSystemListMaintainer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsSystemsOnlyInCaseInsensitiveOrder();
    void sameScanEmitsNothing();
    void hiddenTwiceStaysHiddenUntilBothExpire();

private:
    SimulatedWlanBackend *m_sim = nullptr;
    std::unique_ptr<CWlanNetworkManager> m_wlan;
};

// The networks are added out of order, and two names of one family differ in the case of their
// first letter, so neither the order of adding nor the spelling may show in the list.
void TestSystemListMaintainer::init()
{
    auto backend = std::make_unique<SimulatedWlanBackend>();
    SimulatedWlanBackend::Interface adapter;
    adapter.id = QStringLiteral("sim0");
    adapter.description = QStringLiteral("Adapter");
    adapter.networks = {network(QStringLiteral("peerscope_SN22222")), network(Peerscope),
                        network(QStringLiteral("Burrowhelm_SN00042")), network(QStringLiteral("Kestro-0815")),
                        network(QStringLiteral("Neighbours WiFi"))};
    backend->addInterface(adapter);
    // Taken before the move, since the manager owns the backend afterwards.
    m_sim = backend.get();
    CWlanNetworkManagerTiming timing;
    timing.scanIntervalMs = 50;
    m_wlan = std::make_unique<CWlanNetworkManager>(std::move(backend), timing);
    m_wlan->setNetworkScanEnabled(true);
}

void TestSystemListMaintainer::cleanup()
{
    m_wlan.reset();
}

void TestSystemListMaintainer::listsSystemsOnlyInCaseInsensitiveOrder()
{
    CSystemListMaintainer maintainer(m_wlan.get());
    QVERIFY(GvTest::waitUntil([&] { return maintainer.systems().size() == 4; }, 10000));
    QCOMPARE(maintainer.systems(), (QStringList{QStringLiteral("Burrowhelm_SN00042"), QStringLiteral("Kestro-0815"),
                                                Peerscope, QStringLiteral("peerscope_SN22222")}));
}

// The spy starts only when the list is complete, so the changes that filled it do not count. Three
// more scans with the same networks must then pass in silence.
void TestSystemListMaintainer::sameScanEmitsNothing()
{
    CSystemListMaintainer maintainer(m_wlan.get());
    QVERIFY(GvTest::waitUntil([&] { return maintainer.systems().size() == 4; }, 10000));
    QSignalSpy changed(&maintainer, &CSystemListMaintainer::availableSystemsChanged);
    QSignalSpy scans(m_wlan.get(), &CAbstractNetworkManager::networkScanEnded);
    QVERIFY(GvTest::waitUntil([&] { return scans.count() >= 3; }, 10000));
    QCOMPARE(changed.count(), 0);
}

// Sees each hide run out as it is delivered, before the maintainer handles it.
class HideExpiryWatcher : public QObject
{
public:
    // Installs itself on the maintainer, so it must be declared after it and go first.
    HideExpiryWatcher(CSystemListMaintainer *maintainer, std::function<void()> beforeSecond)
        : m_maintainer(maintainer)
        , m_beforeSecond(std::move(beforeSecond))
    {
        maintainer->installEventFilter(this);
    }

    int expired = 0;

protected:
    // A filter runs before the object handles the event. At the second timer event the first hide
    // has thus been dealt with and the second has not. Returning false passes the event on; true
    // would keep the hide from ending.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_maintainer && event->type() == QEvent::Timer && ++expired == 2)
            m_beforeSecond();
        return false;
    }

private:
    CSystemListMaintainer *m_maintainer;
    std::function<void()> m_beforeSecond;
};

void TestSystemListMaintainer::hiddenTwiceStaysHiddenUntilBothExpire()
{
    // The interval is static and is put back right after construction, so the test relies on the
    // maintainer having taken over its 1000 ms by then.
    CSystemListMaintainer::setHideInterval(1000);
    CSystemListMaintainer maintainer(m_wlan.get());
    CSystemListMaintainer::setHideInterval(CSystemListMaintainer::DefaultHideIntervalMs);
    QVERIFY(GvTest::waitUntil([&] { return maintainer.systems().size() == 4; }, 10000));
    QSignalSpy changed(&maintainer, &CSystemListMaintainer::availableSystemsChanged);
    bool hiddenAfterFirst = false;
    HideExpiryWatcher watcher(&maintainer, [&] { hiddenAfterFirst = !maintainer.systems().contains(Peerscope); });
    maintainer.hideSystem(Peerscope);
    // No event loop has run since the call, so hiding takes effect and is announced at once. The
    // second hide changes nothing in the list and stays silent.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!maintainer.systems().contains(Peerscope));
    maintainer.hideSystem(Peerscope);
    QCOMPARE(changed.count(), 1);
    // When the second hide runs out, the first one has been handled (and the list updated with the
    // scans' networks): it was still hidden then, and comes back only after the second.
    QVERIFY(GvTest::waitUntil([&] { return watcher.expired == 2; }, 20000));
    QVERIFY(hiddenAfterFirst);
    // The count reaches 2 before the maintainer has handled that event, so the return of the
    // system has to be waited for.
    QVERIFY(GvTest::waitUntil([&] { return maintainer.systems().contains(Peerscope); }, 10000));
}

QTEST_GUILESS_MAIN(TestSystemListMaintainer)
#include "tst_systemlistmaintainer.moc"
