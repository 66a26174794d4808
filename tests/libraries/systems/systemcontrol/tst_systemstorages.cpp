/*
 * Pins down which change signals the data and capability storages emit, and in what order. A
 * recorder hooks itself to the signals a storage class declares and notes their names as they
 * arrive; the tests compare that list with names built by changed(). Where only a reset matters,
 * the values are set before the recorder is attached, so the setters' own signals stay out of the
 * list. The order is part of what is checked, so reordering signals or the steps of a reset makes
 * these tests fail.
 */
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemdatastorage.h"

#include <QMetaMethod>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace Ryn;
using namespace Ryn::SystemControl;

namespace {

// Records the names of the argument-less signals an object emits, in order.
class SignalRecorder : public QObject
{
    Q_OBJECT

public:
    // Connects by method index, so a signal added to the watched class is picked up without a
    // change here. The recorder has to be made after the storage it watches and sees nothing
    // emitted earlier.
    explicit SignalRecorder(QObject *watched)
    {
        // Starting at methodOffset() leaves out inherited signals such as destroyed() and
        // objectNameChanged().
        const QMetaObject *meta = watched->metaObject();
        const int slot = metaObject()->indexOfSlot("record()");
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            // The index range also holds slots and invokable methods, hence the check of the type.
            // The connection is of the default kind, which calls record() directly within one
            // thread, so names are noted in the order of emission.
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                QMetaObject::connect(watched, i, this, slot);
        }
    }
    // Not cleared by the tests, so an expected list has to cover everything since the recorder was
    // made.
    QStringList names;

public slots:
    void record()
    {
        // sender() and senderSignalIndex() are valid only while a signal is calling the slot;
        // record() must not be called directly, as sender() would then be null.
        names.append(QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name()));
    }
};

// Works on the meta object alone, without an instance. moc lists signals in the order of their
// declaration, so the result follows the header. Inherited signals are left out, as in
// SignalRecorder.
QStringList declaredSignals(const QMetaObject &meta)
{
    QStringList out;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            out.append(QString::fromLatin1(meta.method(i).name()));
    }
    return out;
}

// Appends the common ending, so "zoomSpeed" becomes "zoomSpeedChanged". Order and repeats are
// kept: a name given twice expects two emissions.
QStringList changed(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *name : names)
        out.append(QLatin1String(name) + QLatin1String("Changed"));
    return out;
}

// Each value must differ from the one a fresh storage holds, or the later reset would have nothing
// to change and its signal would be missing from dataResetOrder(). A new property needs a line
// here as well as in the expected lists. The order of the calls does not matter, since the
// recorder is attached afterwards.
void changeEveryDataValue(CSystemDataStorage &s)
{
    s.setErrorRecordList({{5, SystemTypes::LoggedErrorPressureLow}});
    s.setSoftwareVersion(QStringLiteral("1"));
    s.setHardwareId(QStringLiteral("h"));
    s.setFocusSpeed(1);
    s.setZoomSpeed(1);
    s.setZoomPosition(1);
    s.setZoomFactor(1.5f);
    s.setShutterPosition(1);
    s.setCameraTiltSpeed(1);
    s.setCameraPanSpeed(1);
    s.setLightIntensity(1);
    s.setCameraTemperature(1);
    s.setCameraHumidity(1);
    s.setCameraPressure(1);
    s.setBatteryPower(1);
    s.setCameraTiltMotorCurrent(1);
    s.setCameraPanMotorCurrent(1);
    // Camera1 is the fresh value, so only another camera counts as a change.
    s.setActiveCamera(SystemTypes::Camera2);
    s.setCameraTiltPosition(1);
    s.setCameraPanPosition(1);
    s.setHourCounter(1);
    s.setInclination(1);
    s.setDistanceCounter(1);
    s.setDistanceLaserReadout(1);
    s.setRawFocusPosition(1);
    s.setRawZoomPosition(1);
    // The fresh value is 0xFFFF here and not 0.
    s.setPendingRawZoomPosition(1);
    s.setCameraLowerDistanceRange(1);
    s.setCameraUpperDistanceRange(1);
    s.setCameraDistanceRangesValid(true);
    s.setCameraPowerOnline(true);
    s.setDigitalZoomEnabled(true);
    s.setAeAutoModeEnabled(true);
    s.setDefogModeEnabled(true);
    s.setPictureFlipEnabled(true);
    s.setPictureStabilizerEnabled(true);
    s.setLightBoosterEnabled(true);
    s.setAutoFocusEnabled(true);
    s.setPictureEnhancementEnabled(true);
    s.setLightBoosterAvailable(true);
    s.setZoomControlAvailable(true);
    s.setCameraDistanceMeasurementEnabled(true);
    s.setDistanceLaserState(SystemTypes::DistanceLaserStateOn);
    s.setCameraPressureState(SystemTypes::PressureStateOK);
    s.setCameraTemperatureState(SystemTypes::TemperatureStateOK);
    s.setPowerSupplyType(SystemTypes::PowerSupplyTypeBattery);
    s.setLocatorState(SystemTypes::LocatorState640Hz);
}

// Does the same for capsResetOrder(): flags go to true, ranges away from 0 and the light control
// type away from None.
void changeEveryCapsValue(CSystemCapsStorage &s)
{
    s.setCameraDistanceMeasurementRange(62);
    s.setLaserDistanceMeasurementRange(100);
    s.setCameraLightControlType(SystemTypes::LightControlTypeRange);
    s.setCameraPanAvailable(true);
    s.setCameraTiltAvailable(true);
    s.setInclinationSensorAvailable(true);
    s.setCamera1Available(true);
    s.setCamera2Available(true);
    s.setDistanceLaserAvailable(true);
    s.setCameraDistanceMeasurementAvailable(true);
    s.setCameraLightBoostAvailable(true);
    s.setErrorLoggingAvailable(true);
    s.setPictureEnhancementAvailable(true);
    s.setPictureDefogModeAvailable(true);
    s.setPictureFlipAvailable(true);
    s.setShutterAvailable(true);
    s.setCameraZoomAvailable(true);
    s.setCameraAutoFocusAvailable(true);
    s.setCameraManualFocusAvailable(true);
    s.setDistanceCounterAvailable(true);
    s.setLocator512HzAvailable(true);
    s.setLocator640HzAvailable(true);
    s.setLocator33kHzAvailable(true);
    s.setRemoteShutdownAvailable(true);
}

} // namespace

// Qt Test runs the private slots in the order declared here. Each one makes its own storage, so
// none depends on what another left behind.
class TestSystemStorages : public QObject
{
    Q_OBJECT

private slots:
    void signalsInDeclarationOrder();
    void freshDataStorage();
    void freshCapsStorage();
    void settersEmitOnlyOnChange();
    void errorRecordListAlwaysEmits();
    void nanEmitsEveryTime();
    void pendingRawZoomMinusOne();
    void resetOfFreshDataStorage();
    void dataResetOrder();
    void capsResetOrder();
    void resetAfterCamera2();
};

// Adding, removing, renaming or moving a signal in either class fails this test, even if no value
// behaves differently.
void TestSystemStorages::signalsInDeclarationOrder()
{
    QCOMPARE(declaredSignals(CSystemCapsStorage::staticMetaObject),
             changed({"cameraTiltAvailable", "cameraPanAvailable", "cameraLightControlType",
                      "inclinationSensorAvailable", "camera1Available", "camera2Available", "distanceLaserAvailable",
                      "cameraDistanceMeasurementAvailable", "cameraDistanceMeasurementRange",
                      "laserDistanceMeasurementRange", "cameraLightBoostAvailable", "errorLoggingAvailable",
                      "pictureEnhancementAvailable", "pictureDefogModeAvailable", "distanceCounterAvailable",
                      "locator512HzAvailable", "locator640HzAvailable", "locator33kHzAvailable",
                      "pictureFlipAvailable", "shutterAvailable", "cameraZoomAvailable", "cameraAutoFocusAvailable",
                      "cameraManualFocusAvailable", "remoteShutdownAvailable"}));
    // This is not the order of a reset: pictureEnhancementEnabled is declared before
    // lightBoosterEnabled, but dataResetOrder() expects it after autoFocusEnabled.
    QCOMPARE(declaredSignals(CSystemDataStorage::staticMetaObject),
             changed({"softwareVersion", "hardwareId", "cameraPowerOnline", "digitalZoomEnabled",
                      "aeAutoModeEnabled", "defogModeEnabled", "pictureFlipEnabled", "pictureStabilizerEnabled",
                      "pictureEnhancementEnabled", "lightBoosterEnabled", "autoFocusEnabled", "zoomSpeed",
                      "zoomPosition", "zoomFactor", "focusSpeed", "shutterPosition", "cameraTiltSpeed",
                      "cameraPanSpeed", "cameraTiltMotorCurrent", "cameraPanMotorCurrent", "cameraTiltPosition",
                      "cameraPanPosition", "lightIntensity", "cameraTemperature", "cameraHumidity",
                      "cameraPressure", "batteryPower", "hourCounter", "inclination", "distanceCounter",
                      "cameraPressureState", "cameraTemperatureState", "lightBoosterAvailable",
                      "zoomControlAvailable", "activeCamera", "powerSupplyType", "rawFocusPosition",
                      "rawZoomPosition", "pendingRawZoomPosition", "distanceLaserState", "distanceLaserReadout",
                      "cameraDistanceMeasurementEnabled", "cameraDistanceRangesValid", "cameraLowerDistanceRange",
                      "cameraUpperDistanceRange", "errorRecordList", "locatorState"}));
}

void TestSystemStorages::freshDataStorage()
{
    CSystemDataStorage s;
    QCOMPARE(s.activeCamera(), SystemTypes::Camera1);
    // All bits set, the same value as -1 cast to quint16; pendingRawZoomMinusOne() relies on it.
    QCOMPARE(s.pendingRawZoomPosition(), quint16(0xFFFF));
    QVERIFY(s.errorRecordList().isEmpty());
    QVERIFY(s.softwareVersion().isEmpty());
    // QCOMPARE compares floats with a relative tolerance, which shrinks to nothing at 0, so only
    // zero itself passes.
    QCOMPARE(s.zoomFactor(), 0.0f);
    QCOMPARE(s.distanceLaserState(), SystemTypes::DistanceLaserStateOff);
    QCOMPARE(s.cameraPressureState(), SystemTypes::PressureStateNotAvailable);
    QCOMPARE(s.cameraTemperatureState(), SystemTypes::TemperatureStateNotAvailable);
    QCOMPARE(s.powerSupplyType(), SystemTypes::PowerSupplyTypeUnknown);
    QCOMPARE(s.locatorState(), SystemTypes::LocatorStateOff);
    QVERIFY(!s.zoomControlAvailable());
    QVERIFY(!s.cameraPowerOnline());
}

void TestSystemStorages::freshCapsStorage()
{
    CSystemCapsStorage s;
    SignalRecorder recorder(&s);
    QCOMPARE(s.cameraLightControlType(), SystemTypes::LightControlTypeNone);
    QCOMPARE(s.cameraDistanceMeasurementRange(), 0.0);
    QVERIFY(!s.remoteShutdownAvailable());
    // Everything already has its fresh value, so this reset is silent, unlike that of the data
    // storage, which still reports its error list.
    s.reset();
    QVERIFY(recorder.names.isEmpty());
}

void TestSystemStorages::settersEmitOnlyOnChange()
{
    CSystemDataStorage s;
    SignalRecorder recorder(&s);
    // These three calls pass what a fresh storage already holds; the null string counts as equal
    // to the empty one.
    s.setBatteryPower(0);
    s.setActiveCamera(SystemTypes::Camera1);
    s.setSoftwareVersion(QString());
    QVERIFY(recorder.names.isEmpty());
    s.setBatteryPower(50);
    s.setBatteryPower(50);
    s.setSoftwareVersion(QStringLiteral("2.4.1"));
    // The string is put together at run time, so it equals the stored one in text only. A
    // comparison by data pointer would emit a second signal here.
    s.setSoftwareVersion(QStringLiteral("2.4") + QStringLiteral(".1")); // same text, other data
    // Four calls after the silent ones, but two changes: 0 to 50, and empty to "2.4.1".
    QCOMPARE(recorder.names, changed({"batteryPower", "softwareVersion"}));
    QCOMPARE(s.batteryPower(), quint8(50));
}

// This setter is the exception to settersEmitOnlyOnChange(): it reports even a list equal to the
// stored one.
void TestSystemStorages::errorRecordListAlwaysEmits()
{
    CSystemDataStorage s;
    SignalRecorder recorder(&s);
    const SystemTypes::ErrorRecordList list{{120, SystemTypes::LoggedErrorPressureLow},
                                            {345, SystemTypes::LoggedErrorLightTempHigh}};
    s.setErrorRecordList(list);
    s.setErrorRecordList(list);
    // The storage gets its own list back; it has to emit once more and keep the records intact,
    // which the last comparison checks.
    s.setErrorRecordList(s.errorRecordList());
    QCOMPARE(recorder.names, changed({"errorRecordList", "errorRecordList", "errorRecordList"}));
    QCOMPARE(s.errorRecordList(), list);
}

// NaN is unequal to itself, so a setter that compares old and new sees a change in each call. The
// float and the double property are both covered, with two calls and two signals each.
void TestSystemStorages::nanEmitsEveryTime()
{
    CSystemDataStorage s;
    SignalRecorder recorder(&s);
    s.setZoomFactor(std::numeric_limits<float>::quiet_NaN());
    s.setZoomFactor(std::numeric_limits<float>::quiet_NaN());
    s.setDistanceCounter(std::nan(""));
    s.setDistanceCounter(std::nan(""));
    QCOMPARE(recorder.names, changed({"zoomFactor", "zoomFactor", "distanceCounter", "distanceCounter"}));
}

void TestSystemStorages::pendingRawZoomMinusOne()
{
    CSystemDataStorage s;
    SignalRecorder recorder(&s);
    // -1 cast to quint16 is 65535, the fresh value 0xFFFF, so nothing changes.
    s.setPendingRawZoomPosition(static_cast<quint16>(-1));
    QVERIFY(recorder.names.isEmpty());
    s.setPendingRawZoomPosition(16384);
    s.setPendingRawZoomPosition(static_cast<quint16>(-1));
    QCOMPARE(s.pendingRawZoomPosition(), quint16(0xFFFF));
    // One signal for 0xFFFF to 16384 and one for the way back; the first call added none.
    QCOMPARE(recorder.names, changed({"pendingRawZoomPosition", "pendingRawZoomPosition"}));
}

// The error list is the one property reported although nothing changed, because it is announced
// without a comparison. Code listening to that signal has to expect it on each reset.
void TestSystemStorages::resetOfFreshDataStorage()
{
    CSystemDataStorage s;
    SignalRecorder recorder(&s);
    s.reset();
    QCOMPARE(recorder.names, changed({"errorRecordList"}));
}

void TestSystemStorages::dataResetOrder()
{
    CSystemDataStorage s;
    changeEveryDataValue(s);
    // Attached only now, so the list below holds the signals of the reset alone.
    SignalRecorder recorder(&s);
    s.reset();
    // Each property appears once, in the order the reset reaches it. The active camera and the
    // error list come last, so a listener to activeCameraChanged is called after the other values,
    // apart from the error list, have been announced.
    QCOMPARE(recorder.names,
             changed({"softwareVersion", "hardwareId", "cameraPowerOnline", "digitalZoomEnabled",
                      "aeAutoModeEnabled", "defogModeEnabled", "pictureFlipEnabled", "pictureStabilizerEnabled",
                      "lightBoosterEnabled", "autoFocusEnabled", "pictureEnhancementEnabled",
                      "lightBoosterAvailable", "zoomControlAvailable", "cameraDistanceMeasurementEnabled",
                      "cameraDistanceRangesValid", "cameraLowerDistanceRange", "cameraUpperDistanceRange",
                      "distanceLaserState", "zoomSpeed", "zoomPosition", "zoomFactor", "focusSpeed",
                      "shutterPosition", "cameraTiltSpeed", "cameraPanSpeed", "cameraTiltMotorCurrent",
                      "cameraPanMotorCurrent", "cameraTiltPosition", "cameraPanPosition", "lightIntensity",
                      "cameraTemperature", "cameraHumidity", "cameraPressure", "batteryPower", "hourCounter",
                      "inclination", "distanceCounter", "distanceLaserReadout", "rawFocusPosition",
                      "rawZoomPosition", "pendingRawZoomPosition", "cameraPressureState",
                      "cameraTemperatureState", "powerSupplyType", "locatorState", "activeCamera",
                      "errorRecordList"}));
    // The reset returns to the fresh value, which is 0xFFFF for this property; a plain 0 would be
    // wrong.
    QCOMPARE(s.pendingRawZoomPosition(), quint16(0xFFFF));
    QCOMPARE(s.activeCamera(), SystemTypes::Camera1);
    QVERIFY(s.errorRecordList().isEmpty());
}

void TestSystemStorages::capsResetOrder()
{
    CSystemCapsStorage s;
    changeEveryCapsValue(s);
    SignalRecorder recorder(&s);
    s.reset();
    // Differs from the declaration order in two places: the picture flip, shutter, zoom and focus
    // flags come before distanceCounterAvailable, and the 33 kHz locator comes before 512 Hz and
    // 640 Hz.
    QCOMPARE(recorder.names,
             changed({"cameraTiltAvailable", "cameraPanAvailable", "cameraLightControlType",
                      "inclinationSensorAvailable", "camera1Available", "camera2Available", "distanceLaserAvailable",
                      "cameraDistanceMeasurementAvailable", "cameraDistanceMeasurementRange",
                      "laserDistanceMeasurementRange", "cameraLightBoostAvailable", "errorLoggingAvailable",
                      "pictureEnhancementAvailable", "pictureDefogModeAvailable", "pictureFlipAvailable",
                      "shutterAvailable", "cameraZoomAvailable", "cameraAutoFocusAvailable",
                      "cameraManualFocusAvailable", "distanceCounterAvailable", "locator33kHzAvailable",
                      "locator512HzAvailable", "locator640HzAvailable", "remoteShutdownAvailable"}));
    QCOMPARE(s.cameraLightControlType(), SystemTypes::LightControlTypeNone);
}

// A single changed value gives its own signal plus the error list's; the properties still at their
// fresh values stay silent.
void TestSystemStorages::resetAfterCamera2()
{
    CSystemDataStorage s;
    s.setActiveCamera(SystemTypes::Camera2);
    SignalRecorder recorder(&s);
    s.reset();
    QCOMPARE(recorder.names, changed({"activeCamera", "errorRecordList"}));
    QCOMPARE(s.activeCamera(), SystemTypes::Camera1);
}

// Both Q_OBJECT classes are defined in this source file, so the moc output has to be included
// after them.
QTEST_GUILESS_MAIN(TestSystemStorages)
#include "tst_systemstorages.moc"
