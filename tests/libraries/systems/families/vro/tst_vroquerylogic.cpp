/*
 * Runs the query logics of three system kinds against a sender that only records and against fresh
 * storages, so no device is needed. A test either starts a logic and looks at the queries that
 * reach the sender, or hands a reply to processMessage() and reads the decoded values back from
 * the storages. The tests of the first queries and of the replies work without the event loop. The
 * last two spin it for real time, because polling and the ready signal come from timers.
 */
#include "core/systemtypes.h"
#include "families/vro/ivromessagesender.h"
#include "families/vro/vroquerylogic.h"
#include "frame/istorageprovider.h"
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemdatastorage.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Ryn;
using namespace Ryn::SystemControl;
using Ryn::Communication::CVROMessage;

namespace {

// Never answers a query, so whatever a logic does after start() in these tests happens without a
// single reply.
class RecordingSender : public IVROMessageSender
{
public:
    bool canSend() const override { return true; }
    void send(CVROMessage message) override { sent.append(message); }
    // Keeps sending order and repetitions, so a test can compare the whole sequence or count how
    // often one id was polled.
    QList<quint32> ids() const
    {
        QList<quint32> result;
        for (const CVROMessage &message : sent)
            result.append(message.id());
        return result;
    }
    // Public so that a test can clear it and watch only what is sent from then on.
    QList<CVROMessage> sent;
};

// Owns the two storages used here and hands out plain pointers to them. The media and overlay
// storages are null, so the logics run here must manage without them.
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

// Holds the last reply built, so its address can be handed on.
const CVROMessage *reply(quint32 id, const QByteArray &payload)
{
    static CVROMessage message;
    // Each call overwrites the same object, so a pointer from an earlier call then shows the newer
    // reply. Pass one reply to processMessage() before building the next.
    message = CVROMessage(id, CVROMessage::KindQuery);
    message.setPayload(payload);
    return &message;
}

} // namespace

class TestVROQueryLogic : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds the rows through the "_data" suffix and runs the test once per row, so the two
    // slots must be renamed together.
    void startPublishesCapabilitiesAndQueriesInOrder_data();
    void startPublishesCapabilitiesAndQueriesInOrder();
    void queriesCarryTheirPriority();
    void decodesReplies();
    void zoomReplies_data();
    void zoomReplies();
    void errorLogKeepsKnownRecords();
    void readyOnceAfterStart();
    void yqbPollsTheLaserOnlyWhileItIsOn();
};

void TestVROQueryLogic::startPublishesCapabilitiesAndQueriesInOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<quint32>>("queries");
    // The test compares the whole list, so a new start query must be entered at its exact place in
    // the row. The YQB row begins with the YQA sequence from 42 to 16, without the leading 51, and
    // then adds eleven ids.
    QTest::newRow("Burrowhelm") << 0 << QList<quint32>{42, 38, 52, 85};
    QTest::newRow("YQA") << 1 << QList<quint32>{51, 42, 20, 41, 17, 26, 38, 18, 23, 16};
    QTest::newRow("YQB") << 2
                         << QList<quint32>{42, 20, 41, 17, 26, 38, 18, 23, 16, 19, 39, 27, 251, 43, 25, 40, 37, 24, 44, 36};
}

void TestVROQueryLogic::startPublishesCapabilitiesAndQueriesInOrder()
{
    QFETCH(int, kind);
    QFETCH(QList<quint32>, queries);
    // Declared before the logic and so destroyed after it, as the logic is given only their
    // addresses.
    RecordingSender sender;
    Storages storages;
    std::unique_ptr<CVROSystemQueryLogic> logic;
    if (kind == 0)
        logic = std::make_unique<CTQSystemQueryLogic>(&sender, &storages);
    else if (kind == 1)
        logic = std::make_unique<CYQASystemQueryLogic>(&sender, &storages);
    else
        logic = std::make_unique<CYQBSystemQueryLogic>(&sender, &storages);
    logic->start();
    // Checked right after start() with no event loop in between: the whole first round has to be
    // sent synchronously.
    QCOMPARE(sender.ids(), queries);
    for (const CVROMessage &message : sender.sent)
        QCOMPARE(message.kind(), quint32(CVROMessage::KindQuery));
    QVERIFY(storages.caps->remoteShutdownAvailable());
    QCOMPARE(storages.caps->camera1Available(), kind == 0);
    QCOMPARE(storages.caps->cameraZoomAvailable(), kind != 0);
    QCOMPARE(storages.caps->distanceLaserAvailable(), kind == 2);
    // Already true here for the zooming kinds, although no reply has come in yet.
    QCOMPARE(storages.data->zoomControlAvailable(), kind != 0);
    if (kind == 2) {
        QCOMPARE(storages.caps->cameraDistanceMeasurementRange(), 62.0);
        QCOMPARE(storages.caps->laserDistanceMeasurementRange(), 100.0);
    }
}

void TestVROQueryLogic::queriesCarryTheirPriority()
{
    RecordingSender sender;
    Storages storages;
    CYQBSystemQueryLogic logic(&sender, &storages);
    logic.start();
    // Only a selection; ids that are not listed go unchecked. That the listed ones are sent at all
    // is covered by the YQB row of the order test.
    const QHash<quint32, int> expected = {{42, 3}, {17, 0}, {38, 2}, {251, 2}, {44, 2}, {36, 2}, {19, 3}};
    for (const CVROMessage &message : sender.sent)
        if (expected.contains(message.id()))
            QCOMPARE(message.priority(), expected.value(message.id()));
}

// Feeds replies to a logic that was never started, so decoding must not depend on start(). Ids 51,
// 52 and 85 are not among the queries this logic starts with, yet it decodes them too.
void TestVROQueryLogic::decodesReplies()
{
    RecordingSender sender;
    Storages storages;
    CYQBSystemQueryLogic logic(&sender, &storages);
    CSystemDataStorage *data = storages.data.get();

    // FE is a signed byte, -2; 32 hex is 50; the last byte, 02, gives the state "too high" and
    // leaves both light booster values false.
    logic.processMessage(reply(40, QByteArray::fromHex("FE3202")));
    QCOMPARE(data->cameraTemperature(), qint16(-2));
    QCOMPARE(data->cameraHumidity(), 50);
    QCOMPARE(data->cameraTemperatureState(), SystemTypes::TemperatureStateTooHigh);
    QVERIFY(!data->lightBoosterAvailable());
    QVERIFY(!data->lightBoosterEnabled());

    // 01F4 is 500, read as hundredths, hence 5.0. The state byte FF means that the laser is not
    // available.
    logic.processMessage(reply(44, QByteArray::fromHex("01F4FF")));
    QCOMPARE(data->distanceLaserReadout(), 5.0);
    QCOMPARE(data->distanceLaserState(), SystemTypes::DistanceLaserStateNotAvailable);

    // Tiny inclinations must be flattened to exactly zero: QCOMPARE is fuzzy for floats, but its
    // tolerance is relative, so against 0.0f nothing but zero passes.
    float tiny = 0.000009f;
    CVROMessage inclination(251, CVROMessage::KindQuery);
    inclination.appendFloat(tiny);
    logic.processMessage(&inclination);
    QCOMPARE(data->inclination(), 0.0f);
    // -0.5 has an exact binary form, so widening the float to the stored double loses nothing. It
    // also shows that negative counts are kept.
    CVROMessage counter(52, CVROMessage::KindQuery);
    counter.appendFloat(-0.5f);
    logic.processMessage(&counter);
    QCOMPARE(data->distanceCounter(), -0.5);

    logic.processMessage(reply(51, QByteArray(1, char(0))));
    QCOMPARE(storages.caps->cameraLightControlType(), SystemTypes::LightControlTypeRange);
    logic.processMessage(reply(51, QByteArray(1, char(1))));
    QCOMPARE(storages.caps->cameraLightControlType(), SystemTypes::LightControlTypeOnOff);

    // One byte feeds two values: 2 reports the camera power as online and selects Camera2.
    logic.processMessage(reply(16, QByteArray(1, char(2))));
    QVERIFY(data->cameraPowerOnline());
    QCOMPARE(data->activeCamera(), SystemTypes::Camera2);

    // 03E8 is 1000, high byte first; the byte after it, 01, gives the state "too low".
    logic.processMessage(reply(41, QByteArray::fromHex("03E801")));
    QCOMPARE(data->cameraPressure(), quint16(1000));
    QCOMPARE(data->cameraPressureState(), SystemTypes::PressureStateTooLow);

    logic.processMessage(reply(85, QByteArray(1, char(33))));
    QCOMPARE(data->locatorState(), SystemTypes::LocatorState33kHz);

    // An empty reply changes nothing.
    logic.processMessage(reply(42, QByteArray(1, char(64))));
    logic.processMessage(reply(42, QByteArray()));
    QCOMPARE(data->batteryPower(), quint8(64));
}

void TestVROQueryLogic::zoomReplies_data()
{
    QTest::addColumn<bool>("digitalZoom");
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("percent");
    // With digital zoom the full scale is 31424: 15712 is half of it, and 16384 / 31424 is 0.521,
    // shown as 52. Without it the full scale is 16384, so the same raw value reads 100.
    QTest::newRow("digital, full") << true << 31424 << 100;
    QTest::newRow("digital, half") << true << 15712 << 50;
    QTest::newRow("digital, optical end") << true << 16384 << 52;
    // Without digital zoom the optical range is the whole scale, as the zoom command scales it.
    QTest::newRow("optical, full") << false << 16384 << 100;
    QTest::newRow("optical, half") << false << 8192 << 50;
}

void TestVROQueryLogic::zoomReplies()
{
    QFETCH(bool, digitalZoom);
    QFETCH(int, raw);
    QFETCH(int, percent);
    RecordingSender sender;
    Storages storages;
    CYQASystemQueryLogic logic(&sender, &storages);
    storages.data->setDigitalZoomEnabled(digitalZoom);
    // Cleared first, so that the true expected below can only come from the reply.
    storages.data->setZoomControlAvailable(false);
    // The pending position equals the one about to be reported. The reply must therefore settle
    // it, which resets it to 0xFFFF.
    storages.data->setPendingRawZoomPosition(quint16(raw));
    CVROMessage message(17, CVROMessage::KindQuery);
    message.appendUInt16(quint16(raw));
    logic.processMessage(&message);
    QCOMPARE(int(storages.data->rawZoomPosition()), raw);
    QCOMPARE(int(storages.data->zoomPosition()), percent);
    QVERIFY(storages.data->zoomControlAvailable());
    QCOMPARE(storages.data->pendingRawZoomPosition(), quint16(0xFFFF));
}

void TestVROQueryLogic::errorLogKeepsKnownRecords()
{
    RecordingSender sender;
    Storages storages;
    CYQBSystemQueryLogic logic(&sender, &storages);
    // Two whole records (the ninth byte is cut off); the second has an unknown code.
    logic.processMessage(reply(252, QByteArray::fromHex("0102000B" "0304000D" "FF")));
    // A record takes four bytes: 0102 is the time, and 000B gives the low pressure error. The
    // record with 000D is dropped without harming the one before it.
    QCOMPARE(storages.data->errorRecordList().size(), 1);
    QCOMPARE(storages.data->errorRecordList().first().errorTime, quint16(0x0102));
    QCOMPARE(storages.data->errorRecordList().first().errorCode, SystemTypes::LoggedErrorPressureLow);
    // Unlike the battery reply, where empty data keeps the old value, an empty log reply means no
    // errors and clears the list.
    logic.processMessage(reply(252, QByteArray()));
    QVERIFY(storages.data->errorRecordList().isEmpty());
}

void TestVROQueryLogic::readyOnceAfterStart()
{
    RecordingSender sender;
    Storages storages;
    CTQSystemQueryLogic logic(&sender, &storages);
    // The spy has to exist before start(), or an early signal would be missed. The signal must
    // come although no query is ever answered.
    QSignalSpy ready(&logic, &CVROSystemQueryLogic::logicReady);
    logic.start();
    QVERIFY(ready.wait(5000));
    // Keeps the event loop running so that a second ready signal would show up. start() sends id
    // 52 once, so three or more in total prove at least two polls.
    QTest::qWait(1500);
    QCOMPARE(ready.count(), 1);
    // The status timer keeps polling the distance counter and the battery.
    QVERIFY(sender.ids().count(52) >= 3);
}

void TestVROQueryLogic::yqbPollsTheLaserOnlyWhileItIsOn()
{
    RecordingSender sender;
    Storages storages;
    CYQBSystemQueryLogic logic(&sender, &storages);
    logic.start();
    // start() itself sends 44 once, so the record is emptied to leave only what the timers send.
    sender.sent.clear();
    QTest::qWait(1300);
    QCOMPARE(sender.ids().count(44), 0);
    // Id 40 is polled in the same window, which proves that polling ran and that the zero for 44
    // is not just an idle timer.
    QVERIFY(sender.ids().contains(40));
    // Written straight into the storage, with no reply: the polling has to follow the state stored
    // there.
    storages.data->setDistanceLaserState(SystemTypes::DistanceLaserStateOn);
    sender.sent.clear();
    QTest::qWait(1300);
    QVERIFY(sender.ids().count(44) >= 1);
}

QTEST_GUILESS_MAIN(TestVROQueryLogic)
#include "tst_vroquerylogic.moc"
