// Control commands through the real link to the controller-board simulator:
// what the board receives, in which order, and what the storage shows.
#include "communication/peeraddress.h"
#include "controlboardsimulator.h"
#include "families/vro/vrocommandfactory.h"
#include "families/vro/vromessagebuilders.h"
#include "families/vro/vronetworkcommunicator.h"
#include "frame/istorageprovider.h"
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemdatastorage.h"
#include "testsupport.h"

#include <QtTest>

#include <memory>

using namespace Ryn;
using namespace Ryn::Communication;
using namespace Ryn::SystemControl;
using GvSim::ControlBoardSimulator;

namespace {

// The test commands get real storages for capabilities and data, and null for media and overlay,
// so a command that reaches for those two would have nothing to work on.
class Storages : public IStorageProvider
{
public:
    Multimedia::CRemoteMediaDataStorage *remoteMediaDataStorage() const override { return nullptr; }
    CSystemCapsStorage *systemCapsStorage() const override { return caps.get(); }
    CSystemDataStorage *systemDataStorage() const override { return data.get(); }
    VideoOverlay::CVideoOverlayCapsStorage *videoOverlayCapsStorage() const override { return nullptr; }
    VideoOverlay::CVideoOverlayDataStorage *videoOverlayDataStorage() const override { return nullptr; }
    std::unique_ptr<CSystemCapsStorage> caps = std::make_unique<CSystemCapsStorage>();
    std::unique_ptr<CSystemDataStorage> data = std::make_unique<CSystemDataStorage>();
};

// Renders each frame as id/kind:payload, with id and kind in decimal and the payload in hex, so
// one comparison covers content, count and order. A light intensity of 100 therefore reads
// 38/0:64.
QString describe(const QList<ControlBoardSimulator::ReceivedFrame> &frames)
{
    QStringList out;
    for (const auto &frame : frames)
        out << QString::number(frame.id) + QLatin1Char('/') + QString::number(frame.kind) + QLatin1Char(':')
                   + QString::fromLatin1(frame.payload.toHex());
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestControlCommandsOnBoard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandsReachTheBoardInOrder();
    void zoomPositionDrivesTheLens();
    void nothingIsSentWithoutLink();

private:
    std::unique_ptr<ControlBoardSimulator> m_board;
    std::unique_ptr<CVRONetworkCommunicator> m_link;
    // Lives as long as the test object, so values carry over between test functions unless init()
    // resets them.
    Storages m_storages;
};

void TestControlCommandsOnBoard::init()
{
    m_board = std::make_unique<ControlBoardSimulator>();
    m_board->setDynamicValues(false);
    QVERIFY(m_board->listen());
    // The port is known once the board listens, so listen() comes first. The map has to be in
    // place before open(), as it leads the nominal board address to the simulator on loopback.
    CPeerAddress::setPeerMap(QStringLiteral("192.168.16.254:5000=127.0.0.1:") + QString::number(m_board->port()));
    m_link = std::make_unique<CVRONetworkCommunicator>();
    m_link->setTickInterval(10);
    m_link->setHost(QStringLiteral("192.168.16.254"));
    m_link->setPort(5000);
    m_link->open();
    // Commands given before the link can send would be dropped, as nothingIsSentWithoutLink()
    // shows.
    QVERIFY(GvTest::waitUntil([this] { return m_link->canSend(); }));
    m_storages.data->reset();
}

void TestControlCommandsOnBoard::cleanup()
{
    // The link is taken down while its peer still exists. The peer map is static and would reach
    // into the next test if it stayed.
    m_link.reset();
    m_board.reset();
    CPeerAddress::clearPeerMap();
}

void TestControlCommandsOnBoard::commandsReachTheBoardInOrder()
{
    m_link->send(createControlIdMessage(0)); // claim
    CYQBCommandFactory factory(m_link.get(), &m_storages);
    factory.createShutterPositionCommand(-2)->execute();
    factory.createLightIntensityCommand(100)->execute();
    factory.createPictureEnhancementEnabledCommand(true)->execute();
    factory.createCameraTiltSpeedCommand(-20)->execute();
    factory.createCameraTiltSpeedCommand(-30)->execute(); // replaces the queued one
    // 12.25 has an exact float form, 0x41440000, so the payload and the value read back from the
    // board can be compared without a tolerance.
    factory.createDistanceCounterCommand(12.25)->execute();
    factory.createLocatorStateCommand(SystemTypes::LocatorState640Hz)->execute();

    // The storage follows at once.
    QCOMPARE(m_storages.data->shutterPosition(), 0); // enhancement set automatic exposure
    QCOMPARE(m_storages.data->lightIntensity(), quint8(100));
    QVERIFY(m_storages.data->lightBoosterEnabled());
    QCOMPARE(m_storages.data->distanceCounter(), 12.25);

    // An empty queue says that the link has handed its messages over, not that the board has read
    // them, hence the second wait for the ten frames.
    QVERIFY(GvTest::waitUntil([this] { return !m_link->hasQueuedMessages(); }));
    QVERIFY(GvTest::waitUntil([this] { return m_board->controlMessages().size() == 10; }));
    // Priority 0 first (the claim, then the tilt speed, whose second request
    // replaced the first in the queue), then the rest in queue order.
    QCOMPARE(describe(m_board->controlMessages()),
             QStringLiteral("253/2:00 37/0:e2 24/0:01 24/0:01 39/0:01 38/0:64 23/2:01 43/2:01 52/2:41440000 85/0:06"));
    const auto frames = m_board->controlMessages();
    for (const auto &frame : frames)
        QVERIFY(frame.accepted);
    QCOMPARE(m_board->replyPayload(38), QByteArray(1, char(100)));
    QCOMPARE(m_board->replyPayload(39), QByteArray(1, char(1)));
    QCOMPARE(m_board->replyPayload(85), QByteArray(1, char(6)));
    QCOMPARE(m_board->distanceCounter(), 12.25f);
}

void TestControlCommandsOnBoard::zoomPositionDrivesTheLens()
{
    CYQBCommandFactory factory(m_link.get(), &m_storages);
    m_storages.data->setZoomControlAvailable(true);
    factory.createZoomPositionCommand(100)->execute();
    // Position 100 becomes the raw value 16384, or 0x4000. It is stored as pending at once, while
    // the lens is polled for separately because it gets there later.
    QCOMPARE(m_storages.data->pendingRawZoomPosition(), quint16(16384));
    QVERIFY(GvTest::waitUntil([this] { return m_board->rawZoomPosition() == 16384; }, 3000));
    QCOMPARE(describe(m_board->controlMessages()), QStringLiteral("17/2:4000"));
}

void TestControlCommandsOnBoard::nothingIsSentWithoutLink()
{
    m_link->close(true);
    // The command must run after the link has really gone down, or it could still be sent.
    QVERIFY(GvTest::waitUntil([this] { return !m_link->canSend(); }));
    CYQBCommandFactory factory(m_link.get(), &m_storages);
    factory.createLightIntensityCommand(40)->execute();
    // With a link the storage follows the command immediately; without one it keeps the 0 left by
    // the reset in init().
    QCOMPARE(m_storages.data->lightIntensity(), quint8(0));
    // Fifty milliseconds cover several of the link's 10 ms ticks, so a message queued by mistake
    // would have time to show up.
    QTest::qWait(50);
    QVERIFY(m_board->controlMessages().isEmpty());
}

// The link and the simulator need an event loop but no display.
QTEST_GUILESS_MAIN(TestControlCommandsOnBoard)
#include "tst_controlcommandsonboard.moc"
