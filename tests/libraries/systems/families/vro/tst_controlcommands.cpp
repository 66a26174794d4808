/*
 * Runs the control commands of three factories against a recording sender and real storages, then
 * checks which messages were queued, in which order, and what the storage holds afterwards. The
 * storage is both input and output: commands compare a request with the stored value, often send
 * nothing when it is unchanged, and write the new value after queueing. Most cases are rows of one
 * table, each with a setup for the storage, an action on the factory, the expected messages and a
 * final check. The remaining tests cover a sender that cannot send, the factory without sender or
 * storage, and the order of storage signals and messages.
 */
#include "families/vro/ivromessagesender.h"
#include "families/vro/vrocommandfactory.h"
#include "frame/istorageprovider.h"
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemdatastorage.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace Ryn;
using namespace Ryn::SystemControl;
using Ryn::Communication::CVROMessage;

namespace {

// Turns each message into text of the form id/kind:payload@priority with the payload in hex, so a
// whole sequence compares as a string list. For example, 19/0:9c@1 is id 19, kind 0, one payload
// byte 9c and priority 1. A message without payload leaves nothing between the colon and the at
// sign.
class RecordingSender : public IVROMessageSender
{
public:
    bool canSend() const override { return sending; }
    void send(CVROMessage message) override
    {
        sent.append(QString::number(message.id()) + QLatin1Char('/') + QString::number(message.kind())
                    + QLatin1Char(':') + QString::fromLatin1(message.payload().toHex()) + QLatin1Char('@')
                    + QString::number(message.priority()));
    }
    // Tests clear this to make canSend refuse; send itself does not look at it, so a command that
    // skips the question still shows up in the list.
    bool sending = true;
    QStringList sent;
};

// Owns the two storages it hands out as plain pointers, so it must outlive any factory built on
// it. The other three are null: a command that began to use one of them would need it supplied
// here.
class StorageProvider : public IStorageProvider
{
public:
    Multimedia::CRemoteMediaDataStorage *remoteMediaDataStorage() const override { return nullptr; }
    CSystemCapsStorage *systemCapsStorage() const override { return caps.get(); }
    CSystemDataStorage *systemDataStorage() const override { return data.get(); }
    VideoOverlay::CVideoOverlayCapsStorage *videoOverlayCapsStorage() const override { return nullptr; }
    VideoOverlay::CVideoOverlayDataStorage *videoOverlayDataStorage() const override { return nullptr; }

    // Public so that a test can prepare values and connect to signals directly, without going
    // through a command.
    std::unique_ptr<CSystemCapsStorage> caps = std::make_unique<CSystemCapsStorage>();
    std::unique_ptr<CSystemDataStorage> data = std::make_unique<CSystemDataStorage>();
};

// The test table carries this as an int, which is why rows write int(YQB) and the test casts it
// back.
enum FactoryKind { YQA, YQB, TQ };

// The factory receives plain pointers to objects on the test's stack; declare those before the
// factory so that they are destroyed after it.
std::unique_ptr<CAbstractCommandFactory> makeFactory(FactoryKind kind, IVROMessageSender *sender,
                                                     IStorageProvider *provider)
{
    switch (kind) {
    case YQA:
        return std::make_unique<CYQACommandFactory>(sender, provider);
    case TQ:
        return std::make_unique<CTQCommandFactory>(sender, provider);
    case YQB:
    // An unknown number falls back to YQB, which also keeps every path returning a factory.
    default:
        return std::make_unique<CYQBCommandFactory>(sender, provider);
    }
}

// Executes the command at once, so the sent list can be read right after the call. QVERIFY returns
// from this helper only: after a null command the caller's next statements still run, though the
// test is already marked as failed.
void run(CAbstractCommandFactory::CommandPtr command)
{
    QVERIFY(command);
    command->execute();
}

// Every request the facades can make, on one factory.
void requestEverything(CAbstractCommandFactory &f)
{
    // Several arguments differ from a fresh storage on purpose, such as shutter 3 against 0 and
    // Camera2 against camera 1, so that an unchanged value is not the reason for silence. Zoom
    // requests also need zoom control to be available, which is up to the caller.
    run(f.createDistanceLaserEnabledCommand(true));
    run(f.createCameraDistanceMeasurementEnabledCommand(true));
    run(f.createAutoFocusEnabledCommand(true));
    run(f.createPictureStabilizerEnabledCommand(true));
    run(f.createPictureEnhancementEnabledCommand(true));
    run(f.createDefogModeEnabledCommand(true));
    run(f.createPictureFlipEnabledCommand(true));
    run(f.createLightBoosterEnabledCommand(true));
    run(f.createDigitalZoomEnabledCommand(true));
    run(f.createAEAutoModeEnabledCommand(true));
    run(f.createCameraPowerOnlineCommand(true));
    run(f.createFocusSpeedCommand(10));
    run(f.createZoomSpeedCommand(10));
    run(f.createZoomPositionCommand(40));
    run(f.createLightIntensityCommand(40));
    run(f.createCameraTiltSpeedCommand(10));
    run(f.createCameraPanSpeedCommand(10));
    run(f.createCameraTiltPositionCommand(10));
    run(f.createCameraPanPositionCommand(10));
    run(f.createActiveCameraCommand(SystemTypes::Camera2));
    run(f.createShutterPositionCommand(3));
    run(f.createStopMovementCommand());
    run(f.createRequestErrorLogCommand());
    run(f.createDistanceCounterCommand(2.5));
    run(f.createLocatorStateCommand(SystemTypes::LocatorState33kHz));
}

// Gives an empty list for a count of 0 or less.
QStringList repeated(int count, const QString &text)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(text);
    return out;
}

using Setup = std::function<void(CSystemDataStorage &)>;
using Action = std::function<void(CAbstractCommandFactory &)>;
using Check = std::function<void(const CSystemDataStorage &)>;

} // namespace

// These let the function types serve as test data columns. The macro must stand at global scope
// and once per type; the three aliases differ in their parameter, Check from Setup only by its
// const, so they do not collide.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Check)

class TestControlCommands : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void nothingWithoutSending();
    void defaultFactoryDoesNothing();
    void storageIsWrittenAfterQueueing();
    void aeOffClearsDefogAndEnhancementFirst();
    void errorLogIsRequestedEveryTime();
    void reportsOverwriteRequestedValues();
};

void TestControlCommands::commands_data()
{
    QTest::addColumn<int>("factory");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<Check>("check");

    // Rows reuse these for an untouched storage and for no check. Lambdas written in a row are
    // wrapped in Setup, Action or Check because the data must have exactly the column's type, and
    // a bare lambda has a type of its own.
    const Setup none = [](CSystemDataStorage &) {};
    const Check nothing = [](const CSystemDataStorage &) {};
    // Zoom commands are dropped unless this flag is set, and a fresh storage has it off.
    const Setup zoomReady = [](CSystemDataStorage &s) { s.setZoomControlAvailable(true); };

    // The payload is a signed byte: -100 is 256 - 100 = 156, hex 9c. The storage keeps the clamped
    // value, not the requested one.
    QTest::newRow("focus speed -128 clamps to -100")
        << int(YQB) << none << Action([](CAbstractCommandFactory &f) { run(f.createFocusSpeedCommand(-128)); })
        << QStringList{QStringLiteral("19/0:9c@1")}
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.focusSpeed(), qint8(-100)); });
    // The comparison comes after clamping: -120 becomes -100, which is already stored. Comparing
    // the raw request would send the same speed again.
    QTest::newRow("focus speed -120 after -128 sends nothing")
        << int(YQB) << Setup([](CSystemDataStorage &s) { s.setFocusSpeed(-100); })
        << Action([](CAbstractCommandFactory &f) { run(f.createFocusSpeedCommand(-120)); }) << QStringList()
        << nothing;
    // The switch-off, id 20 with 00, must precede the speed, id 19 with 64 hex for the clamped
    // 100.
    QTest::newRow("focus speed switches auto focus off first")
        << int(YQA) << Setup([](CSystemDataStorage &s) { s.setAutoFocusEnabled(true); })
        << Action([](CAbstractCommandFactory &f) { run(f.createFocusSpeedCommand(120)); })
        << QStringList{QStringLiteral("20/2:00@1"), QStringLiteral("19/0:64@1")}
        << Check([](const CSystemDataStorage &s) {
               QVERIFY(!s.autoFocusEnabled());
               QCOMPARE(s.focusSpeed(), qint8(100));
           });
    // The fresh storage has no zoom control, so the valid speed 50 is dropped and not queued for
    // later.
    QTest::newRow("zoom speed needs zoom control")
        << int(YQB) << none << Action([](CAbstractCommandFactory &f) { run(f.createZoomSpeedCommand(50)); })
        << QStringList() << nothing;
    // Zoom speed goes out with priority 0, while focus speed uses 1.
    QTest::newRow("zoom speed 120 clamps to 100")
        << int(YQB) << zoomReady << Action([](CAbstractCommandFactory &f) { run(f.createZoomSpeedCommand(120)); })
        << QStringList{QStringLiteral("17/0:64@0")}
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.zoomSpeed(), qint8(100)); });
    // The stored -40 makes 0 a real change. The stop is followed by a kind 1 message of the same
    // id without payload, the query for the position; sent before the stop, it could catch a lens
    // still moving.
    QTest::newRow("zoom speed 0 asks where the lens stopped")
        << int(YQB) << Setup([](CSystemDataStorage &s) {
               s.setZoomControlAvailable(true);
               s.setZoomSpeed(-40);
           })
        << Action([](CAbstractCommandFactory &f) { run(f.createZoomSpeedCommand(0)); })
        << QStringList{QStringLiteral("17/0:00@0"), QStringLiteral("17/1:@0")}
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.zoomSpeed(), qint8(0)); });
    // The shutter moves by single steps: one message per position, 01 for down. From 0 to -3 that
    // is three messages.
    QTest::newRow("shutter 0 to -3")
        << int(YQB) << none << Action([](CAbstractCommandFactory &f) { run(f.createShutterPositionCommand(-3)); })
        << repeated(3, QStringLiteral("24/0:01@1"))
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.shutterPosition(), -3); });
    // The step count is the difference from the stored position, 2 - (-3) = 5, and 81 is the step
    // up. A stored position that is off would therefore give the wrong number of steps.
    QTest::newRow("shutter -3 to 2")
        << int(YQB) << Setup([](CSystemDataStorage &s) { s.setShutterPosition(-3); })
        << Action([](CAbstractCommandFactory &f) { run(f.createShutterPositionCommand(2)); })
        << repeated(5, QStringLiteral("24/0:81@1"))
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.shutterPosition(), 2); });
    // The target is limited to 255 before steps are counted, so 250 needs 5. Without the limit
    // this request would queue more than two thousand million messages.
    QTest::newRow("shutter request far out of range is bounded")
        << int(YQB) << Setup([](CSystemDataStorage &s) { s.setShutterPosition(250); })
        << Action([](CAbstractCommandFactory &f) { run(f.createShutterPositionCommand(2147483647)); })
        << repeated(5, QStringLiteral("24/0:81@1"))
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.shutterPosition(), 255); });
    // Automatic exposure, id 23, has to go out before enhancement, id 43. The stored shutter
    // position drops from 5 to 0 without any shutter message.
    QTest::newRow("enhancement on switches exposure to automatic")
        << int(YQB) << Setup([](CSystemDataStorage &s) { s.setShutterPosition(5); })
        << Action([](CAbstractCommandFactory &f) { run(f.createPictureEnhancementEnabledCommand(true)); })
        << QStringList{QStringLiteral("23/2:01@1"), QStringLiteral("43/2:01@1")}
        << Check([](const CSystemDataStorage &s) {
               QCOMPARE(s.shutterPosition(), 0);
               QVERIFY(s.aeAutoModeEnabled());
               QVERIFY(s.pictureEnhancementEnabled());
           });
    // With automatic exposure already stored, only the defog message itself remains.
    QTest::newRow("defog on with exposure already automatic")
        << int(YQB) << Setup([](CSystemDataStorage &s) { s.setAeAutoModeEnabled(true); })
        << Action([](CAbstractCommandFactory &f) { run(f.createDefogModeEnabledCommand(true)); })
        << QStringList{QStringLiteral("25/2:01@1")}
        << Check([](const CSystemDataStorage &s) { QVERIFY(s.defogModeEnabled()); });
    // A fresh storage has automatic exposure off, so the same request now needs the exposure
    // message in front.
    QTest::newRow("defog on with manual exposure")
        << int(YQB) << none
        << Action([](CAbstractCommandFactory &f) { run(f.createDefogModeEnabledCommand(true)); })
        << QStringList{QStringLiteral("23/2:01@1"), QStringLiteral("25/2:01@1")} << nothing;
    // Booster and intensity are tied together: 100 turns the booster on, and its message, id 39,
    // leads the intensity, id 38 with 64 hex.
    QTest::newRow("light 100 switches the booster on")
        << int(YQB) << none << Action([](CAbstractCommandFactory &f) { run(f.createLightIntensityCommand(100)); })
        << QStringList{QStringLiteral("39/0:01@1"), QStringLiteral("38/0:64@1")}
        << Check([](const CSystemDataStorage &s) {
               QVERIFY(s.lightBoosterEnabled());
               QCOMPARE(s.lightIntensity(), quint8(100));
           });
    // 60 is 3c in hex. The booster is again handled first, here switched off because it goes with
    // full intensity only.
    QTest::newRow("light below 100 switches the booster off")
        << int(YQB) << Setup([](CSystemDataStorage &s) {
               s.setLightBoosterEnabled(true);
               s.setLightIntensity(100);
           })
        << Action([](CAbstractCommandFactory &f) { run(f.createLightIntensityCommand(60)); })
        << QStringList{QStringLiteral("39/0:00@1"), QStringLiteral("38/0:3c@1")}
        << Check([](const CSystemDataStorage &s) { QVERIFY(!s.lightBoosterEnabled()); });
    // The link works one way here: switching the booster off changes no intensity, so 100 with the
    // booster off is a legal stored state.
    QTest::newRow("booster off leaves the intensity")
        << int(YQB) << Setup([](CSystemDataStorage &s) {
               s.setLightBoosterEnabled(true);
               s.setLightIntensity(100);
           })
        << Action([](CAbstractCommandFactory &f) { run(f.createLightBoosterEnabledCommand(false)); })
        << QStringList{QStringLiteral("39/0:00@1")}
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.lightIntensity(), quint8(100)); });
    // The order is the reverse of the intensity command's: a request for the booster sends 100
    // first and the switch after it.
    QTest::newRow("booster on raises the intensity first")
        << int(YQB) << Setup([](CSystemDataStorage &s) { s.setLightIntensity(50); })
        << Action([](CAbstractCommandFactory &f) { run(f.createLightBoosterEnabledCommand(true)); })
        << QStringList{QStringLiteral("38/0:64@1"), QStringLiteral("39/0:01@1")}
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.lightIntensity(), quint8(100)); });
    // The wire format is a 32-bit IEEE 754 float, high byte first: 1.5 is 3fc00000.
    QTest::newRow("distance counter 1.5 as a float, stored as the double")
        << int(TQ) << none << Action([](CAbstractCommandFactory &f) { run(f.createDistanceCounterCommand(1.5)); })
        << QStringList{QStringLiteral("52/2:3fc00000@1")}
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.distanceCounter(), 1.5); });
    // 0.1 has no exact float. Storing the rounded wire value would give about 0.1000000015, which
    // the comparison of doubles would reject.
    QTest::newRow("distance counter keeps double precision")
        << int(TQ) << none << Action([](CAbstractCommandFactory &f) { run(f.createDistanceCounterCommand(0.1)); })
        << QStringList{QStringLiteral("52/2:3dcccccd@1")}
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.distanceCounter(), 0.1); });
    // Selecting a camera also marks camera power as online in the storage, with no message of its
    // own.
    QTest::newRow("camera 2") << int(YQB) << none
                              << Action([](CAbstractCommandFactory &f) {
                                     run(f.createActiveCameraCommand(SystemTypes::Camera2));
                                 })
                              << QStringList{QStringLiteral("16/0:02@1")}
                              << Check([](const CSystemDataStorage &s) {
                                     QCOMPARE(s.activeCamera(), SystemTypes::Camera2);
                                     QVERIFY(s.cameraPowerOnline());
                                 });
    // Camera3 is mapped to camera 1 for both the message and the storage, so the storage never
    // shows Camera3 after this request.
    QTest::newRow("camera 3 selects and shows camera 1")
        << int(YQB) << Setup([](CSystemDataStorage &s) { s.setActiveCamera(SystemTypes::Camera2); })
        << Action([](CAbstractCommandFactory &f) { run(f.createActiveCameraCommand(SystemTypes::Camera3)); })
        << QStringList{QStringLiteral("16/0:01@1")}
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.activeCamera(), SystemTypes::Camera1); });
    // The mapping comes before the comparison: Camera3 becomes camera 1, which a fresh storage
    // already holds.
    QTest::newRow("camera 3 while camera 1 is active sends nothing")
        << int(YQB) << none
        << Action([](CAbstractCommandFactory &f) { run(f.createActiveCameraCommand(SystemTypes::Camera3)); })
        << QStringList() << nothing;
    // Power on has no message of its own; it is the selection of camera 1, here replacing the
    // stored camera 2.
    QTest::newRow("camera power on selects camera 1")
        << int(YQA) << Setup([](CSystemDataStorage &s) { s.setActiveCamera(SystemTypes::Camera2); })
        << Action([](CAbstractCommandFactory &f) { run(f.createCameraPowerOnlineCommand(true)); })
        << QStringList{QStringLiteral("16/0:01@1")}
        << Check([](const CSystemDataStorage &s) {
               QCOMPARE(s.activeCamera(), SystemTypes::Camera1);
               QVERIFY(s.cameraPowerOnline());
           });
    // Only the state on counts as done. While powering on, the request is repeated and the stored
    // state stays as it is.
    QTest::newRow("laser on while powering on is sent again")
        << int(YQB) << Setup([](CSystemDataStorage &s) { s.setDistanceLaserState(SystemTypes::DistanceLaserStatePoweringOn); })
        << Action([](CAbstractCommandFactory &f) { run(f.createDistanceLaserEnabledCommand(true)); })
        << QStringList{QStringLiteral("44/0:01@1")}
        << Check([](const CSystemDataStorage &s) {
               QCOMPARE(s.distanceLaserState(), SystemTypes::DistanceLaserStatePoweringOn);
           });
    QTest::newRow("laser on while on sends nothing")
        << int(YQB) << Setup([](CSystemDataStorage &s) { s.setDistanceLaserState(SystemTypes::DistanceLaserStateOn); })
        << Action([](CAbstractCommandFactory &f) { run(f.createDistanceLaserEnabledCommand(true)); })
        << QStringList() << nothing;
    // Off is skipped by comparing with the stored state, not by asking whether the laser is on, so
    // from not available it is sent and stored as off.
    QTest::newRow("laser off while not available")
        << int(YQB) << Setup([](CSystemDataStorage &s) { s.setDistanceLaserState(SystemTypes::DistanceLaserStateNotAvailable); })
        << Action([](CAbstractCommandFactory &f) { run(f.createDistanceLaserEnabledCommand(false)); })
        << QStringList{QStringLiteral("44/0:00@1")}
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.distanceLaserState(), SystemTypes::DistanceLaserStateOff); });
    // There is no message for the measurement itself. Switching it on queries the focus, id 19
    // with kind 1 and no payload, and sets the stored flag.
    QTest::newRow("distance measurement on asks for the focus")
        << int(YQB) << none
        << Action([](CAbstractCommandFactory &f) { run(f.createCameraDistanceMeasurementEnabledCommand(true)); })
        << QStringList{QStringLiteral("19/1:@0")}
        << Check([](const CSystemDataStorage &s) { QVERIFY(s.cameraDistanceMeasurementEnabled()); });
    // Only the stored flag changes, so a check of the messages alone would miss this command.
    QTest::newRow("distance measurement off sends nothing")
        << int(YQB) << Setup([](CSystemDataStorage &s) { s.setCameraDistanceMeasurementEnabled(true); })
        << Action([](CAbstractCommandFactory &f) { run(f.createCameraDistanceMeasurementEnabledCommand(false)); })
        << QStringList()
        << Check([](const CSystemDataStorage &s) { QVERIFY(!s.cameraDistanceMeasurementEnabled()); });
    // 4000 hex is 16384, the end of the optical range. The target is kept as pending and zoom
    // control is taken away, while zoomPosition stays 0: the request is not shown as if the lens
    // had arrived.
    QTest::newRow("zoom position 100 optical, YQA")
        << int(YQA) << zoomReady << Action([](CAbstractCommandFactory &f) { run(f.createZoomPositionCommand(100)); })
        << QStringList{QStringLiteral("17/2:4000@1")} << Check([](const CSystemDataStorage &s) {
               QCOMPARE(s.pendingRawZoomPosition(), quint16(16384));
               QVERIFY(!s.zoomControlAvailable());
               QCOMPARE(s.zoomPosition(), quint8(0));
           });
    // Both variants end their optical range at 16384, so 100% gives the same message.
    QTest::newRow("zoom position 100 optical, YQB")
        << int(YQB) << zoomReady << Action([](CAbstractCommandFactory &f) { run(f.createZoomPositionCommand(100)); })
        << QStringList{QStringLiteral("17/2:4000@1")} << nothing;
    // With digital zoom the full range ends at 31424, hex 7ac0. The stored speed falls from 30 to
    // 0 although no speed message is sent.
    QTest::newRow("zoom position 100 digital")
        << int(YQB) << Setup([](CSystemDataStorage &s) {
               s.setZoomControlAvailable(true);
               s.setDigitalZoomEnabled(true);
               s.setZoomSpeed(30);
           })
        << Action([](CAbstractCommandFactory &f) { run(f.createZoomPositionCommand(100)); })
        << QStringList{QStringLiteral("17/2:7ac0@1")}
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.zoomSpeed(), qint8(0)); });
    // 50% of 16384 is 8192, but the message carries the table row 5793, hex 16a1.
    QTest::newRow("zoom position 50 snaps to a table row")
        << int(YQB) << zoomReady << Action([](CAbstractCommandFactory &f) { run(f.createZoomPositionCommand(50)); })
        << QStringList{QStringLiteral("17/2:16a1@1")} << nothing;
    // The first position clears the zoom control flag, which is what drops both the second
    // position and the speed. Neither replaces the pending target.
    QTest::newRow("second zoom position while one is pending")
        << int(YQB) << zoomReady << Action([](CAbstractCommandFactory &f) {
               run(f.createZoomPositionCommand(100));
               run(f.createZoomPositionCommand(20));
               run(f.createZoomSpeedCommand(20));
           })
        << QStringList{QStringLiteral("17/2:4000@1")} << nothing;
    // Zoom control and a tilt speed of 20 are set so that both requests would have something to
    // do; this factory still answers them with nothing.
    QTest::newRow("Burrowhelm: no zoom position, no stop")
        << int(TQ) << Setup([](CSystemDataStorage &s) {
               s.setZoomControlAvailable(true);
               s.setCameraTiltSpeed(20);
           })
        << Action([](CAbstractCommandFactory &f) {
               run(f.createZoomPositionCommand(100));
               run(f.createStopMovementCommand());
           })
        << QStringList() << nothing;
    // The camera is tilting here as well, so the silence comes from the factory and not from
    // standing still.
    QTest::newRow("YQA: no stop")
        << int(YQA) << Setup([](CSystemDataStorage &s) { s.setCameraTiltSpeed(20); })
        << Action([](CAbstractCommandFactory &f) { run(f.createStopMovementCommand()); }) << QStringList()
        << nothing;
    // Stop is a tilt speed of 0. Pan speed is 0 in this setup and gets no message.
    QTest::newRow("YQB stop while tilting")
        << int(YQB) << Setup([](CSystemDataStorage &s) { s.setCameraTiltSpeed(20); })
        << Action([](CAbstractCommandFactory &f) { run(f.createStopMovementCommand()); })
        << QStringList{QStringLiteral("37/0:00@0")}
        << Check([](const CSystemDataStorage &s) { QCOMPARE(s.cameraTiltSpeed(), qint8(0)); });
    // With no speed stored there is nothing to stop.
    QTest::newRow("YQB stop while still") << int(YQB) << none
                                          << Action([](CAbstractCommandFactory &f) { run(f.createStopMovementCommand()); })
                                          << QStringList() << nothing;
    // Unlike focus and zoom speed, the full signed byte passes through: -128 is 80 hex and 127 is
    // 7f.
    QTest::newRow("tilt and pan speeds are not clamped")
        << int(YQB) << none << Action([](CAbstractCommandFactory &f) {
               run(f.createCameraTiltSpeedCommand(-128));
               run(f.createCameraPanSpeedCommand(127));
           })
        << QStringList{QStringLiteral("37/0:80@0"), QStringLiteral("35/0:7f@0")} << nothing;
    // Positions are signed 16-bit values, high byte first: -200 is 65536 - 200 = ff38 and 300 is
    // 012c. They are stored as requested.
    QTest::newRow("tilt and pan positions")
        << int(YQB) << none << Action([](CAbstractCommandFactory &f) {
               run(f.createCameraTiltPositionCommand(-200));
               run(f.createCameraPanPositionCommand(300));
           })
        << QStringList{QStringLiteral("36/2:ff38@0"), QStringLiteral("34/2:012c@0")}
        << Check([](const CSystemDataStorage &s) {
               QCOMPARE(s.cameraTiltPosition(), qint16(-200));
               QCOMPARE(s.cameraPanPosition(), qint16(300));
           });
    // Five requests give four messages, since the second flip finds its value stored by the first.
    QTest::newRow("switches") << int(YQB) << none << Action([](CAbstractCommandFactory &f) {
        run(f.createAutoFocusEnabledCommand(true));
        run(f.createPictureStabilizerEnabledCommand(true));
        run(f.createPictureFlipEnabledCommand(true));
        run(f.createDigitalZoomEnabledCommand(true));
        run(f.createPictureFlipEnabledCommand(true)); // unchanged: nothing
    }) << QStringList{QStringLiteral("20/2:01@1"), QStringLiteral("27/2:01@1"), QStringLiteral("26/2:01@1"),
                      QStringLiteral("18/2:01@1")}
                              << nothing;
    // The codes do not follow one rule: 512 Hz and 640 Hz are 05 and 06, while 33 kHz is 21 hex,
    // which is 33. Off comes last so that it is a change and gets sent.
    QTest::newRow("locator codes") << int(TQ) << none << Action([](CAbstractCommandFactory &f) {
        run(f.createLocatorStateCommand(SystemTypes::LocatorState512Hz));
        run(f.createLocatorStateCommand(SystemTypes::LocatorState640Hz));
        run(f.createLocatorStateCommand(SystemTypes::LocatorState33kHz));
        run(f.createLocatorStateCommand(SystemTypes::LocatorStateOff));
    }) << QStringList{QStringLiteral("85/0:05@1"), QStringLiteral("85/0:06@1"), QStringLiteral("85/0:21@1"),
                      QStringLiteral("85/0:00@1")}
                                   << nothing;
}

// The setup must run before the action, since commands read the storage to decide what to send.
// Sender and storages are declared ahead of the factory and so outlive it.
void TestControlCommands::commands()
{
    QFETCH(int, factory);
    QFETCH(Setup, setup);
    QFETCH(Action, action);
    QFETCH(Check, check);
    RecordingSender sender;
    StorageProvider storages;
    setup(*storages.data);
    const auto f = makeFactory(FactoryKind(factory), &sender, &storages);
    action(*f);
    // Compares the whole list, so an extra, missing or reordered message fails. A failure returns
    // here and the storage check is not reached.
    QTEST(sender.sent, "sent");
    check(*storages.data);
}

void TestControlCommands::nothingWithoutSending()
{
    RecordingSender sender;
    sender.sending = false;
    StorageProvider storages;
    // Zoom control and a tilt speed give the zoom and stop commands work to do, so only the
    // refusing sender can keep them quiet.
    storages.data->setZoomControlAvailable(true);
    storages.data->setCameraTiltSpeed(5);
    // A spy also catches a value that was changed and then put back, which a look at the end would
    // miss.
    QSignalSpy spy(storages.data.get(), &CSystemDataStorage::autoFocusEnabledChanged);
    // The factories share one storage, so a write by any of them shows in the checks below.
    for (FactoryKind kind : {YQA, YQB, TQ}) {
        const auto f = makeFactory(kind, &sender, &storages);
        requestEverything(*f);
    }
    QVERIFY(sender.sent.isEmpty());
    QVERIFY(spy.isEmpty());
    // Still the prepared 5, although a speed of 10 and a stop were both requested; likewise the
    // shutter stays at 0 after a request for 3.
    QCOMPARE(storages.data->cameraTiltSpeed(), qint8(5));
    QCOMPARE(storages.data->shutterPosition(), 0);
}

void TestControlCommands::defaultFactoryDoesNothing()
{
    // Each create call must still return a command that can be executed, because run rejects null;
    // callers thus need no check for a missing connection.
    CDefaultCommandFactory factory;
    requestEverything(factory); // no sender, no storage: must not touch either
}

void TestControlCommands::storageIsWrittenAfterQueueing()
{
    RecordingSender sender;
    StorageProvider storages;
    CYQBCommandFactory factory(&sender, &storages);
    // Starts at -1 so that a signal that never came is told apart from one that came before any
    // message, which would give 0.
    int sentWhenStored = -1;
    connect(storages.data.get(), &CSystemDataStorage::autoFocusEnabledChanged, this,
            [&] { sentWhenStored = sender.sent.size(); });
    run(factory.createAutoFocusEnabledCommand(true));
    // Whoever reacts to the storage signal finds the message already queued; storing first would
    // give 0 here.
    QCOMPARE(sentWhenStored, 1);

    int sentWhenShutterStored = -1;
    connect(storages.data.get(), &CSystemDataStorage::shutterPositionChanged, this,
            [&] { sentWhenShutterStored = sender.sent.size(); });
    run(factory.createShutterPositionCommand(2));
    // The auto focus message plus two steps up make 3. Storing after each step would also signal
    // in between, and storing first would give 1.
    QCOMPARE(sentWhenShutterStored, 3); // after the last step
}

// Defog and enhancement depend on automatic exposure, so switching that off must clear them as
// well, and in the storage before the exposure flag itself. A listener then never sees either of
// them on with exposure already manual.
void TestControlCommands::aeOffClearsDefogAndEnhancementFirst()
{
    RecordingSender sender;
    StorageProvider storages;
    storages.data->setAeAutoModeEnabled(true);
    storages.data->setDefogModeEnabled(true);
    storages.data->setPictureEnhancementEnabled(true);
    QStringList order;
    connect(storages.data.get(), &CSystemDataStorage::defogModeEnabledChanged, this, [&] { order << "defog"; });
    connect(storages.data.get(), &CSystemDataStorage::pictureEnhancementEnabledChanged, this,
            [&] { order << "enhancement"; });
    connect(storages.data.get(), &CSystemDataStorage::aeAutoModeEnabledChanged, this, [&] {
        order << QStringLiteral("ae after %1 message(s)").arg(sender.sent.size());
    });
    CYQBCommandFactory factory(&sender, &storages);
    run(factory.createAEAutoModeEnabledCommand(false));
    // Clearing the two dependent flags sends nothing; the exposure message is the only one.
    QCOMPARE(sender.sent, QStringList{QStringLiteral("23/2:00@1")});
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(order, (QStringList{QStringLiteral("defog"), QStringLiteral("enhancement"),
                                 QStringLiteral("ae after 1 message(s)")}));
}

// The error log request has no stored value to compare with, so two identical calls must give two
// messages, each a kind 1 query without payload.
void TestControlCommands::errorLogIsRequestedEveryTime()
{
    RecordingSender sender;
    StorageProvider storages;
    CTQCommandFactory factory(&sender, &storages);
    run(factory.createRequestErrorLogCommand());
    run(factory.createRequestErrorLogCommand());
    QCOMPARE(sender.sent, repeated(2, QStringLiteral("252/1:@0")));
}

void TestControlCommands::reportsOverwriteRequestedValues()
{
    // The request shows at once; a later status report wins.
    RecordingSender sender;
    StorageProvider storages;
    CYQBCommandFactory factory(&sender, &storages);
    run(factory.createLightIntensityCommand(70));
    QCOMPARE(storages.data->lightIntensity(), quint8(70));
    storages.data->setLightIntensity(65); // what the system reports
    QCOMPARE(storages.data->lightIntensity(), quint8(65));
    // 70 was requested before, but the storage now says 65, so it counts as a change and makes the
    // second message. A command that compared with the last request would drop it.
    run(factory.createLightIntensityCommand(70));
    QCOMPARE(sender.sent.size(), 2);
}

// Only a core application is created, as none of these commands needs a GUI.
QTEST_GUILESS_MAIN(TestControlCommands)
#include "tst_controlcommands.moc"
