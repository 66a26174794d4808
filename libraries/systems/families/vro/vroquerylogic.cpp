/*
 * Keeps the system's stored state up to date by sending queries and decoding the replies into the
 * data and capability storages. On start, each system variant announces its capabilities, sends a
 * first round of queries and starts its polling timers, then calls the base start, which signals
 * readiness after a delay. Replies enter through processMessage; the variants with a zoom camera
 * take zoom replies first, because their zoom factor differs, and leave the rest to the base
 * class. The storages are also read back: stored speeds and modes decide what the timers poll
 * next.
 */
#include "families/vro/vroquerylogic.h"

#include "core/systemtypes.h"
#include "families/vro/cameratables.h"
#include "families/vro/ivromessagesender.h"
#include "frame/istorageprovider.h"
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemdatastorage.h"

#include <QTimerEvent>

#include <cmath>

namespace Ryn {
namespace SystemControl {

using Communication::CVROMessage;
using Id = Communication::VROMessageId;

namespace {

// Sets the priority of a query by its id. An id not listed gets 3, so a new query that needs
// another priority must be added here.
int queryPriority(Id id)
{
    switch (id) {
    case Id::Zoom:
    case Id::LightControlType:
    case Id::Locator:
        return 0;
    case Id::DistanceCounter:
        return 1;
    case Id::TiltPosition:
    case Id::LightIntensity:
    case Id::DistanceLaser:
    case Id::Inclination:
        return 2;
    default:
        return 3;
    }
}

// Strict test for on/off replies: only 1 means on, so 2 or 255 reads as off. Camera power and
// picture enhancement do not use it and take any nonzero value as on.
bool isOne(quint8 value)
{
    return value == 1;
}

} // namespace

// Both pointers are used for later queries and replies, so the objects must outlive this one.
CVROSystemQueryLogic::CVROSystemQueryLogic(IVROMessageSender *sender, IStorageProvider *storageProvider)
    : m_sender(sender)
    , m_storageProvider(storageProvider)
{
}

CVROSystemQueryLogic::~CVROSystemQueryLogic() = default;

// Subclasses call this last, after their capabilities are set and their first queries handed over,
// so that logicReady comes after both.
void CVROSystemQueryLogic::start()
{
    m_readyTimer.start(ReadyDelayMs, this);
}

void CVROSystemQueryLogic::query(Id id)
{
    CVROMessage message(id, CVROMessage::KindQuery);
    message.setPriority(queryPriority(id));
    m_sender->send(message);
}

// Makes the ready timer fire once by stopping it before the signal. Subclasses must pass on timer
// ids they do not know, or logicReady is never emitted.
void CVROSystemQueryLogic::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_readyTimer.timerId()) {
        m_readyTimer.stop();
        emit logicReady();
        return;
    }
    QObject::timerEvent(event);
}

// Decodes one reply into the storages. A value is stored only if its read succeeds, so a reply
// that cannot be read leaves the previous value in place.
void CVROSystemQueryLogic::processMessage(const CVROMessage *message)
{
    CSystemDataStorage *data = m_storageProvider->systemDataStorage();
    CSystemCapsStorage *caps = m_storageProvider->systemCapsStorage();
    quint8 b = 0;
    qint8 s8 = 0;
    quint16 u16 = 0;
    qint16 s16 = 0;
    float f = 0.0f;

    switch (message->messageId()) {
    case Id::CameraPower:
        // One byte holds both power and camera: 0 gives offline with Camera1, 1 gives online with
        // Camera1, and 2 gives online with Camera2.
        if (message->readUInt8(0, b)) {
            data->setCameraPowerOnline(b != 0);
            data->setActiveCamera(b == 2 ? SystemTypes::Camera2 : SystemTypes::Camera1);
        }
        break;
    case Id::DigitalZoom:
        if (message->readUInt8(0, b))
            data->setDigitalZoomEnabled(isOne(b));
        break;
    case Id::Focus:
        if (message->readUInt16(0, u16))
            data->setRawFocusPosition(u16);
        break;
    case Id::AutoFocus:
        if (message->readUInt8(0, b))
            data->setAutoFocusEnabled(isOne(b));
        break;
    case Id::AEAutoMode:
        // In automatic mode a stored manual shutter position no longer applies, so it is reset to
        // 0.
        if (message->readUInt8(0, b)) {
            data->setAeAutoModeEnabled(isOne(b));
            if (data->aeAutoModeEnabled())
                data->setShutterPosition(0);
        }
        break;
    case Id::Shutter:
        if (message->readUInt8(0, b))
            data->setShutterPosition(b);
        break;
    case Id::DefogMode:
        if (message->readUInt8(0, b))
            data->setDefogModeEnabled(isOne(b));
        break;
    case Id::PictureFlip:
        if (message->readUInt8(0, b))
            data->setPictureFlipEnabled(isOne(b));
        break;
    case Id::PictureStabilizer:
        if (message->readUInt8(0, b))
            data->setPictureStabilizerEnabled(isOne(b));
        break;
    case Id::PanPosition:
        if (message->readInt16(0, s16))
            data->setCameraPanPosition(s16);
        break;
    case Id::PanMotor:
        if (message->readUInt16(0, u16))
            data->setCameraPanMotorCurrent(u16);
        break;
    case Id::TiltPosition:
        if (message->readInt16(0, s16))
            data->setCameraTiltPosition(s16);
        break;
    case Id::TiltMotor:
        if (message->readUInt16(0, u16))
            data->setCameraTiltMotorCurrent(u16);
        break;
    case Id::LightIntensity:
        if (message->readUInt8(0, b))
            data->setLightIntensity(b);
        break;
    case Id::LightBooster:
        if (message->readUInt8(0, b))
            data->setLightBoosterEnabled(isOne(b));
        break;
    case Id::CameraClimate:
        // The three fields are read independently: if the state byte at offset 2 cannot be read,
        // temperature and humidity are still updated.
        if (message->readInt8(0, s8))
            data->setCameraTemperature(s8);
        if (message->readUInt8(1, b))
            data->setCameraHumidity(b);
        if (message->readUInt8(2, b)) {
            // Only the too-high state blocks the light booster. It is also marked as off there, so
            // the storage does not show it enabled while unavailable; leaving that state makes it
            // available again but does not switch it back on.
            if (b == 1) {
                data->setCameraTemperatureState(SystemTypes::TemperatureStateTooLow);
                data->setLightBoosterAvailable(true);
            } else if (b == 2) {
                data->setCameraTemperatureState(SystemTypes::TemperatureStateTooHigh);
                data->setLightBoosterAvailable(false);
                data->setLightBoosterEnabled(false);
            } else {
                data->setCameraTemperatureState(SystemTypes::TemperatureStateOK);
                data->setLightBoosterAvailable(true);
            }
        }
        break;
    case Id::CameraPressure:
        // The pressure takes bytes 0 and 1 and its state byte 2. A state other than 1 or 2 counts
        // as OK.
        if (message->readUInt16(0, u16))
            data->setCameraPressure(u16);
        if (message->readUInt8(2, b))
            data->setCameraPressureState(b == 1   ? SystemTypes::PressureStateTooLow
                                         : b == 2 ? SystemTypes::PressureStateTooHigh
                                                  : SystemTypes::PressureStateOK);
        break;
    case Id::BatteryPower:
        if (message->readUInt8(0, b))
            data->setBatteryPower(b);
        break;
    case Id::PictureEnhancement:
        if (message->readUInt8(0, b))
            data->setPictureEnhancementEnabled(b != 0);
        break;
    case Id::DistanceLaser:
        // The distance arrives in hundredths: a raw 1234 is stored as 12.34.
        if (message->readUInt16(0, u16))
            data->setDistanceLaserReadout(u16 / 100.0);
        if (message->readUInt8(2, b)) {
            // Off is the fallback, so a state byte other than 1, 2 or 255 is stored as off. The
            // slow timer of the YQB logic reads this state to decide whether to go on polling the
            // laser.
            SystemTypes::DistanceLaserState state = SystemTypes::DistanceLaserStateOff;
            if (b == 255)
                state = SystemTypes::DistanceLaserStateNotAvailable;
            else if (b == 1)
                state = SystemTypes::DistanceLaserStateOn;
            else if (b == 2)
                state = SystemTypes::DistanceLaserStatePoweringOn;
            data->setDistanceLaserState(state);
        }
        break;
    case Id::HourCounter:
        if (message->readFloat(0, f))
            data->setHourCounter(f);
        break;
    case Id::LightControlType:
        // Zero is a real type here (range), not "none"; any value above 1 becomes none.
        if (message->readUInt8(0, b))
            caps->setCameraLightControlType(b == 0   ? SystemTypes::LightControlTypeRange
                                            : b == 1 ? SystemTypes::LightControlTypeOnOff
                                                     : SystemTypes::LightControlTypeNone);
        break;
    case Id::DistanceCounter:
        // Values this close to zero, negative zero included, are stored as plain 0.0, so rounding
        // residue does not show up as a distance.
        if (message->readFloat(0, f))
            data->setDistanceCounter(std::fabs(f) <= 1e-12f ? 0.0 : static_cast<double>(f));
        break;
    case Id::Locator:
        // The byte is a code, not a frequency: 5 stands for 512 Hz, 6 for 640 Hz and 33 for 33
        // kHz. Other codes leave the locator off.
        if (message->readUInt8(0, b)) {
            SystemTypes::LocatorState state = SystemTypes::LocatorStateOff;
            if (b == 5)
                state = SystemTypes::LocatorState512Hz;
            else if (b == 6)
                state = SystemTypes::LocatorState640Hz;
            else if (b == 33)
                state = SystemTypes::LocatorState33kHz;
            data->setLocatorState(state);
        }
        break;
    case Id::Inclination:
        // The threshold is coarser than for the distance counter: 0.000004 becomes 0, while
        // 0.00002 is kept.
        if (message->readFloat(0, f))
            data->setInclination(std::fabs(f) <= 1e-5f ? 0.0f : f);
        break;
    case Id::ErrorLog:
        processErrorLog(message);
        break;
    // Ids without a case are ignored. Zoom is among them, so a variant with a zoom camera must
    // call processZoomReply() first.
    default:
        break;
    }
}

// Rebuilds the error list from records of four bytes: time at offset 0, a byte that is not read at
// offset 2, and the code at offset 3. The new list replaces the stored one, so an empty payload
// clears it.
void CVROSystemQueryLogic::processErrorLog(const CVROMessage *message)
{
    SystemTypes::ErrorRecordList records;
    // Integer division drops an incomplete last record: 10 bytes give 2 records, with the second
    // one's time at offset 4 and its code at offset 7.
    const int count = message->payloadSize() / 4;
    for (int i = 0; i < count; ++i) {
        quint16 time = 0;
        quint8 code = 0;
        if (!message->readUInt16(4 * i, time) || !message->readUInt8(4 * i + 3, code))
            continue;
        SystemTypes::LoggedError error = SystemTypes::LoggedErrorInvalid;
        switch (code) {
        case 10: error = SystemTypes::LoggedErrorPressureOK; break;
        case 11: error = SystemTypes::LoggedErrorPressureLow; break;
        case 12: error = SystemTypes::LoggedErrorPressureHigh; break;
        case 20: error = SystemTypes::LoggedErrorLightTempOK; break;
        case 21: error = SystemTypes::LoggedErrorLightTempHigh; break;
        case 91: error = SystemTypes::LoggedErrorCommunicationUart1; break;
        case 92: error = SystemTypes::LoggedErrorCommunicationUart2; break;
        case 93: error = SystemTypes::LoggedErrorCommunicationUart3; break;
        case 94: error = SystemTypes::LoggedErrorCommunicationUart4; break;
        // This continues the for loop, so a record with an unknown code is left out of the list.
        default: continue;
        }
        SystemTypes::ErrorRecord record;
        record.errorTime = time;
        record.errorCode = error;
        records.append(record);
    }
    m_storageProvider->systemDataStorage()->setErrorRecordList(records);
}

// Handles a zoom reply with the variant's own factor function. The result tells whether the
// message was a zoom reply, not whether it could be read: an unreadable one also returns true,
// which keeps it from the base class.
bool CVROSystemQueryLogic::processZoomReply(const CVROMessage *message, float (*zoomFactor)(quint16))
{
    if (message->messageId() != Id::Zoom)
        return false;
    quint16 raw = 0;
    if (!message->readUInt16(0, raw))
        return true;
    CSystemDataStorage *data = m_storageProvider->systemDataStorage();
    data->setRawZoomPosition(raw);
    // The system has reached the requested position. 0xFFFF marks that no request is pending, and
    // zoom control is released again; until then the fast timers keep asking for the zoom
    // position.
    if (data->pendingRawZoomPosition() == raw) {
        data->setPendingRawZoomPosition(0xFFFF);
        data->setZoomControlAvailable(true);
    }
    // The same scale as the zoom command, so a requested position reads back as requested.
    data->setZoomPosition(zoomPercentFromRaw(raw, data->digitalZoomEnabled()));
    data->setZoomFactor(zoomFactor(raw));
    return true;
}

// ---- Burrowhelm

void CTQSystemQueryLogic::start()
{
    CSystemCapsStorage *caps = storageProvider()->systemCapsStorage();
    caps->setRemoteShutdownAvailable(true);
    caps->setCamera1Available(true);
    caps->setDistanceCounterAvailable(true);
    caps->setLocator512HzAvailable(true);
    // The light type is fixed for this system, so LightControlType is not among its first queries.
    caps->setCameraLightControlType(SystemTypes::LightControlTypeRange);
    for (Id id : {Id::BatteryPower, Id::LightIntensity, Id::DistanceCounter, Id::Locator})
        query(id);
    m_statusTimer.start(StatusIntervalMs, this);
    CVROSystemQueryLogic::start();
}

void CTQSystemQueryLogic::timerEvent(QTimerEvent *event)
{
    // Only these two values are polled regularly; light intensity and locator are queried once at
    // start.
    if (event->timerId() == m_statusTimer.timerId()) {
        query(Id::DistanceCounter);
        query(Id::BatteryPower);
        return;
    }
    CVROSystemQueryLogic::timerEvent(event);
}

// ---- YQA

void CYQASystemQueryLogic::start()
{
    CSystemCapsStorage *caps = storageProvider()->systemCapsStorage();
    caps->setRemoteShutdownAvailable(true);
    caps->setCameraZoomAvailable(true);
    caps->setCameraManualFocusAvailable(true);
    caps->setCameraAutoFocusAvailable(true);
    caps->setCamera2Available(true);
    caps->setPictureFlipAvailable(true);
    caps->setShutterAvailable(true);
    // The light control type is asked for here, and the reply fills in the capability that other
    // variants set themselves.
    for (Id id : {Id::LightControlType, Id::BatteryPower, Id::AutoFocus, Id::CameraPressure, Id::Zoom, Id::PictureFlip,
                  Id::LightIntensity, Id::DigitalZoom, Id::AEAutoMode, Id::CameraPower})
        query(id);
    // Without this, the fast timer would read the zoom as busy and poll it on every tick.
    storageProvider()->systemDataStorage()->setZoomControlAvailable(true);
    m_slowTimer.start(SlowIntervalMs, this);
    m_fastTimer.start(FastIntervalMs, this);
    CVROSystemQueryLogic::start();
}

void CYQASystemQueryLogic::processMessage(const CVROMessage *message)
{
    // The zoom reply is tried first, since the base class would drop it without storing anything.
    if (!processZoomReply(message, &zoomFactorYQA))
        CVROSystemQueryLogic::processMessage(message);
}

void CYQASystemQueryLogic::timerEvent(QTimerEvent *event)
{
    CSystemDataStorage *data = storageProvider()->systemDataStorage();
    if (event->timerId() == m_fastTimer.timerId()) {
        // The position is polled only while it can change: during a zoom movement, or while a
        // requested position has not been reached.
        if (data->zoomSpeed() != 0 || !data->zoomControlAvailable())
            query(Id::Zoom);
        return;
    }
    if (event->timerId() == m_slowTimer.timerId()) {
        for (Id id : {Id::CameraClimate, Id::BatteryPower, Id::HourCounter})
            query(id);
        return;
    }
    CVROSystemQueryLogic::timerEvent(event);
}

// ---- YQB, YQB2

CYQBSystemQueryLogic::CYQBSystemQueryLogic(IVROMessageSender *sender, IStorageProvider *storageProvider)
    : CVROSystemQueryLogic(sender, storageProvider)
{
    // The distance range depends on the measurement switch, the focus and the zoom, so a change in
    // any of the three recalculates it. The storage must exist already when this object is built.
    CSystemDataStorage *data = storageProvider->systemDataStorage();
    connect(data, &CSystemDataStorage::cameraDistanceMeasurementEnabledChanged, this,
            &CYQBSystemQueryLogic::updateCameraDistances);
    connect(data, &CSystemDataStorage::rawFocusPositionChanged, this, &CYQBSystemQueryLogic::updateCameraDistances);
    connect(data, &CSystemDataStorage::rawZoomPositionChanged, this, &CYQBSystemQueryLogic::updateCameraDistances);
}

void CYQBSystemQueryLogic::start()
{
    CSystemCapsStorage *caps = storageProvider()->systemCapsStorage();
    caps->setRemoteShutdownAvailable(true);
    caps->setCameraZoomAvailable(true);
    caps->setCameraManualFocusAvailable(true);
    caps->setCameraAutoFocusAvailable(true);
    caps->setCameraTiltAvailable(true);
    caps->setCameraLightBoostAvailable(true);
    caps->setInclinationSensorAvailable(true);
    caps->setErrorLoggingAvailable(true);
    caps->setPictureEnhancementAvailable(true);
    caps->setPictureDefogModeAvailable(true);
    caps->setPictureFlipAvailable(true);
    caps->setShutterAvailable(true);
    caps->setDistanceLaserAvailable(true);
    caps->setCameraDistanceMeasurementAvailable(true);
    caps->setCameraDistanceMeasurementRange(62.0);
    caps->setLaserDistanceMeasurementRange(100.0);
    caps->setCameraLightControlType(SystemTypes::LightControlTypeRange);
    for (Id id : {Id::BatteryPower, Id::AutoFocus, Id::CameraPressure, Id::Zoom, Id::PictureFlip, Id::LightIntensity,
                  Id::DigitalZoom, Id::AEAutoMode, Id::CameraPower, Id::Focus, Id::LightBooster,
                  Id::PictureStabilizer, Id::Inclination, Id::PictureEnhancement, Id::DefogMode, Id::CameraClimate,
                  Id::TiltMotor, Id::Shutter, Id::DistanceLaser, Id::TiltPosition})
        query(id);
    CSystemDataStorage *data = storageProvider()->systemDataStorage();
    data->setZoomControlAvailable(true);
    // Measurement starts switched off; until it is enabled, updateCameraDistances() marks the
    // ranges as invalid.
    data->setCameraDistanceMeasurementEnabled(false);
    m_slowTimer.start(SlowIntervalMs, this);
    m_fastTimer.start(FastIntervalMs, this);
    CVROSystemQueryLogic::start();
}

void CYQBSystemQueryLogic::processMessage(const CVROMessage *message)
{
    if (!processZoomReply(message, &zoomFactorYQB))
        CVROSystemQueryLogic::processMessage(message);
}

void CYQBSystemQueryLogic::timerEvent(QTimerEvent *event)
{
    CSystemDataStorage *data = storageProvider()->systemDataStorage();
    if (event->timerId() == m_fastTimer.timerId()) {
        // Focus is queried together with zoom, because the camera distance is calculated from both
        // raw positions.
        if (data->zoomSpeed() != 0 || !data->zoomControlAvailable()) {
            query(Id::Zoom);
            query(Id::Focus);
        }
        // Focus and tilt are polled quickly only while their stored speed is not zero, which
        // avoids needless traffic at rest.
        if (data->focusSpeed() != 0)
            query(Id::Focus);
        if (data->cameraTiltSpeed() != 0)
            query(Id::TiltPosition);
        return;
    }
    if (event->timerId() == m_slowTimer.timerId()) {
        for (Id id : {Id::CameraClimate, Id::BatteryPower, Id::HourCounter, Id::TiltMotor, Id::CameraPressure,
                      Id::Inclination})
            query(id);
        // A laser that is off or not available is not queried. While powering on it must be,
        // because the reply is what moves the stored state to on.
        const SystemTypes::DistanceLaserState laser = data->distanceLaserState();
        if (laser == SystemTypes::DistanceLaserStateOn || laser == SystemTypes::DistanceLaserStatePoweringOn)
            query(Id::DistanceLaser);
        // Autofocus can move the lens while the stored focus speed is 0, which the fast timer
        // would miss. Distance measurement needs the current position, so it is fetched here at
        // the slower rate.
        if (data->cameraDistanceMeasurementEnabled() && data->autoFocusEnabled())
            query(Id::Focus);
        return;
    }
    CVROSystemQueryLogic::timerEvent(event);
}

// Recalculates the distance range from the stored raw zoom and focus. When measurement is off, the
// range stays as built by default and is expected to be invalid, so the second branch clears the
// stored values.
void CYQBSystemQueryLogic::updateCameraDistances()
{
    CSystemDataStorage *data = storageProvider()->systemDataStorage();
    CameraDistanceRange range;
    if (data->cameraDistanceMeasurementEnabled())
        range = cameraDistanceRanges(data->rawZoomPosition(), data->rawFocusPosition());
    if (range.valid) {
        // The bounds are written before the flag, so whoever reacts to the flag finds them in
        // place. The other branch withdraws the flag first, so its zeros are not taken for a
        // measured range.
        data->setCameraLowerDistanceRange(range.lower);
        data->setCameraUpperDistanceRange(range.upper);
        data->setCameraDistanceRangesValid(true);
    } else {
        data->setCameraDistanceRangesValid(false);
        data->setCameraLowerDistanceRange(0.0);
        data->setCameraUpperDistanceRange(0.0);
    }
}

} // namespace SystemControl
} // namespace Ryn
