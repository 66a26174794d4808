/*
 * Turns control requests into protocol messages and mirrors their effect in the shared data
 * storage. A typical execute() gets the storage from writableStorage(), compares the request with
 * the stored value, queues its messages through send() and updates the storage. No reply is
 * awaited, so the next command already works with the new values. A command that depends on
 * another setting runs that setting's command on the same sender and storage before sending its
 * own message, so the prerequisite is queued first.
 */
#include "families/vro/vrocontrolcommands.h"

#include "families/vro/cameratables.h"
#include "families/vro/vromessagebuilders.h"
#include "systemcontrol/systemdatastorage.h"

namespace Ryn {
namespace SystemControl {

using namespace Communication;

namespace {

// Stamped on each outgoing message. 0 is also the default of a fresh CVROMessage, so a message
// whose priority is never set counts as high.
constexpr qint32 PriorityHigh = 0;
constexpr qint32 PriorityNormal = 1;

// Limits a speed to -100..100. The comparison runs in int so that limits and value share one type;
// -128 becomes -100 and 127 becomes 100.
qint8 clampSpeed(qint8 value)
{
    return static_cast<qint8>(qBound<int>(-100, value, 100));
}

} // namespace

CVROControlCommand::CVROControlCommand(IVROMessageSender *sender, IStorageProvider *storageProvider)
    : m_sender(sender)
    , m_storageProvider(storageProvider)
{
}

// The sender is tested before the storage is fetched, so a non-null result also proves that send()
// may use m_sender. Callers treat null as "do nothing".
CSystemDataStorage *CVROControlCommand::writableStorage() const
{
    if (!m_sender || !m_storageProvider || !m_sender->canSend())
        return nullptr;
    return m_storageProvider->systemDataStorage();
}

// Does not check m_sender: call it only after writableStorage() returned non-null. The priority is
// set on this function's own copy, which is then moved on.
void CVROControlCommand::send(CVROMessage message, qint32 priority) const
{
    message.setPriority(priority);
    m_sender->send(std::move(message));
}

void CSetDistanceLaserEnabledCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage)
        return;
    const SystemTypes::DistanceLaserState state = storage->distanceLaserState();
    // Powering on matches neither test, so a request made in that state is still sent. This
    // command never stores the final on state itself.
    if ((m_value && state == SystemTypes::DistanceLaserStateOn)
        || (!m_value && state == SystemTypes::DistanceLaserStateOff))
        return;
    send(createDistanceLaserMessage(m_value), PriorityNormal);
    storage->setDistanceLaserState(m_value ? SystemTypes::DistanceLaserStatePoweringOn
                                           : SystemTypes::DistanceLaserStateOff);
}

void CSetCameraDistanceMeasurementEnabledCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->cameraDistanceMeasurementEnabled() == m_value)
        return;
    // No message carries this switch; it lives in the storage only. Switching on asks for the
    // focus position at once, switching off sends nothing.
    if (m_value)
        send(createFocusPositionQueryMessage(), PriorityHigh);
    storage->setCameraDistanceMeasurementEnabled(m_value);
}

void CSetAutoFocusEnabledCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->autoFocusEnabled() == m_value)
        return;
    send(createAutoFocusMessage(m_value), PriorityNormal);
    storage->setAutoFocusEnabled(m_value);
}

void CSetPictureStabilizerEnabledCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->pictureStabilizerEnabled() == m_value)
        return;
    send(createPictureStabilizerMessage(m_value), PriorityNormal);
    storage->setPictureStabilizerEnabled(m_value);
}

// The nested exposure command returns early when automatic exposure is already on, so no test is
// needed here. Otherwise it queues its message ahead of this one and stores shutter position 0.
void CSetPictureEnhancementEnabledCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->pictureEnhancementEnabled() == m_value)
        return;
    // Enhancement works on automatic exposure only.
    if (m_value)
        CSetAEAutoModeEnabledCommand(sender(), storageProvider(), true).execute();
    send(createPictureEnhancementMessage(m_value), PriorityNormal);
    storage->setPictureEnhancementEnabled(m_value);
}

void CSetDefogModeEnabledCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->defogModeEnabled() == m_value)
        return;
    // With defog and automatic exposure both off, a request for defog queues exposure 1, then
    // defog 1. Switching defog off leaves the exposure automatic.
    if (m_value && !storage->aeAutoModeEnabled())
        CSetAEAutoModeEnabledCommand(sender(), storageProvider(), true).execute();
    send(createDefogModeMessage(m_value), PriorityNormal);
    storage->setDefogModeEnabled(m_value);
}

void CSetPictureFlipEnabledCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->pictureFlipEnabled() == m_value)
        return;
    send(createPictureFlipMessage(m_value), PriorityNormal);
    storage->setPictureFlipEnabled(m_value);
}

// From intensity 60, switching on queues intensity 100, then booster 1. Switching off queues
// booster 0 alone and keeps the stored intensity.
void CSetLightBoosterEnabledCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->lightBoosterEnabled() == m_value)
        return;
    // The booster goes with full intensity.
    if (m_value && storage->lightIntensity() != 100) {
        send(createLightIntensityMessage(100), PriorityNormal);
        storage->setLightIntensity(100);
    }
    send(createLightBoosterMessage(m_value), PriorityNormal);
    storage->setLightBoosterEnabled(m_value);
}

void CSetDigitalZoomEnabledCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->digitalZoomEnabled() == m_value)
        return;
    send(createDigitalZoomMessage(m_value), PriorityNormal);
    storage->setDigitalZoomEnabled(m_value);
}

void CSetAEAutoModeEnabledCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->aeAutoModeEnabled() == m_value)
        return;
    if (m_value) {
        storage->setShutterPosition(0);
    } else {
        // Defog and enhancement need automatic exposure; the system drops them itself.
        storage->setDefogModeEnabled(false);
        // Both flags change in the storage only, without messages. If they stayed true, a later
        // request to switch defog or enhancement on would equal the stored value and be skipped.
        storage->setPictureEnhancementEnabled(false);
    }
    send(createAEAutoModeMessage(m_value), PriorityNormal);
    storage->setAeAutoModeEnabled(m_value);
}

void CSetCameraPowerOnlineCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->cameraPowerOnline() == m_value)
        return;
    // The payload selects a camera as well as power: 0 is off, 1 the first camera and 2, sent by
    // CSetActiveCameraCommand, the second. Powering on therefore resets the active camera to the
    // first.
    send(createCameraPowerMessage(m_value ? 1 : 0), PriorityNormal);
    if (m_value)
        storage->setActiveCamera(SystemTypes::Camera1);
    storage->setCameraPowerOnline(m_value);
}

void CSetFocusSpeedCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage)
        return;
    // Clamped before the comparison because the clamped speed is what gets stored: a repeated
    // request for 120 becomes 100 and is recognised as a duplicate.
    const qint8 speed = clampSpeed(m_value);
    if (storage->focusSpeed() == speed)
        return;
    if (storage->autoFocusEnabled())
        CSetAutoFocusEnabledCommand(sender(), storageProvider(), false).execute();
    send(createFocusSpeedMessage(speed), PriorityNormal);
    storage->setFocusSpeed(speed);
}

void CSetZoomSpeedCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || !storage->zoomControlAvailable())
        return;
    const qint8 speed = clampSpeed(m_value);
    if (storage->zoomSpeed() == speed)
        return;
    send(createZoomSpeedMessage(speed), PriorityHigh);
    storage->setZoomSpeed(speed);
    // Where the lens stopped.
    if (speed == 0)
        send(createZoomPositionQueryMessage(), PriorityHigh);
}

namespace {

// Common part of the YQA and YQB commands, which differ in the conversion function they pass. The
// sender is not checked here; storage must come from writableStorage() of the same command, whose
// non-null result implies a sender.
void runZoomPosition(CSystemDataStorage *storage, IVROMessageSender *sender, quint8 position,
                     quint16 (*rawZoomPosition)(int, bool))
{
    if (!storage || !storage->zoomControlAvailable() || storage->zoomPosition() == position)
        return;
    const quint16 raw = rawZoomPosition(position, storage->digitalZoomEnabled());
    // Withdrawing zoom control makes further speed and position requests return early while this
    // one is pending. The raw target is kept apart, and the stored zoom position stays as it is,
    // since the lens has not arrived yet.
    storage->setZoomControlAvailable(false);
    storage->setZoomSpeed(0);
    storage->setPendingRawZoomPosition(raw);
    CVROMessage message = createZoomPositionMessage(raw);
    message.setPriority(PriorityNormal);
    sender->send(std::move(message));
}

} // namespace

void CSetZoomPositionYQACommand::execute()
{
    runZoomPosition(writableStorage(), sender(), m_value, &rawZoomPositionYQA);
}

void CSetZoomPositionYQBCommand::execute()
{
    runZoomPosition(writableStorage(), sender(), m_value, &rawZoomPositionYQB);
}

void CSetLightIntensityCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->lightIntensity() == m_value)
        return;
    // Exactly 100 goes with the booster, any other value without it. From 100 with the booster on,
    // a request for 40 queues booster 0, then intensity 40.
    const bool booster = m_value == 100;
    if (booster != storage->lightBoosterEnabled()) {
        send(createLightBoosterMessage(booster), PriorityNormal);
        storage->setLightBoosterEnabled(booster);
    }
    send(createLightIntensityMessage(m_value), PriorityNormal);
    storage->setLightIntensity(m_value);
}

void CSetCameraTiltSpeedCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->cameraTiltSpeed() == m_value)
        return;
    send(createTiltSpeedMessage(m_value), PriorityHigh);
    storage->setCameraTiltSpeed(m_value);
}

void CSetCameraPanSpeedCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->cameraPanSpeed() == m_value)
        return;
    send(createPanSpeedMessage(m_value), PriorityHigh);
    storage->setCameraPanSpeed(m_value);
}

void CSetCameraTiltPositionCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->cameraTiltPosition() == m_value)
        return;
    send(createTiltPositionMessage(m_value), PriorityHigh);
    storage->setCameraTiltPosition(m_value);
}

void CSetCameraPanPositionCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->cameraPanPosition() == m_value)
        return;
    send(createPanPositionMessage(m_value), PriorityHigh);
    storage->setCameraPanPosition(m_value);
}

void CSetActiveCameraCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage)
        return;
    // The systems switch between two cameras; any other request selects the
    // first, and the storage shows the camera that was really selected.
    const SystemTypes::Camera camera = m_value == SystemTypes::Camera2 ? SystemTypes::Camera2 : SystemTypes::Camera1;
    if (storage->activeCamera() == camera)
        return;
    send(createCameraPowerMessage(camera == SystemTypes::Camera2 ? 2 : 1), PriorityNormal);
    storage->setCameraPowerOnline(true);
    storage->setActiveCamera(camera);
}

void CSetShutterPositionCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage)
        return;
    const int target = qBound(-MaxShutterPosition, m_value, MaxShutterPosition);
    if (storage->shutterPosition() == target)
        return;
    // Bounded by the clamp above: at most 2 * MaxShutterPosition steps.
    qint64 steps = static_cast<qint64>(target) - storage->shutterPosition();
    // One message per step, with the sign choosing the direction. Stored 2 and target -1 give -3,
    // so three 0x01 messages; stored 2 and target 4 give two 0x81 messages.
    while (steps != 0) {
        if (steps > 0) {
            send(createShutterStepMessage(0x81), PriorityNormal);
            --steps;
        } else {
            send(createShutterStepMessage(0x01), PriorityNormal);
            ++steps;
        }
    }
    // The next request counts its steps from this value, so it must match the steps just sent.
    storage->setShutterPosition(target);
}

void CStopMovementYQBCommand::execute()
{
    CSetCameraTiltSpeedCommand(sender(), storageProvider(), 0).execute();
}

// Changes no stored value, so there is nothing to compare; the storage is fetched only to learn
// whether sending is possible.
void CRequestErrorLogCommand::execute()
{
    if (!writableStorage())
        return;
    send(createErrorLogQueryMessage(), PriorityHigh);
}

void CSetDistanceCounterCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->distanceCounter() == m_value)
        return;
    send(createDistanceCounterMessage(static_cast<float>(m_value)), PriorityNormal);
    storage->setDistanceCounter(m_value);
}

void CSetLocatorStateCommand::execute()
{
    CSystemDataStorage *storage = writableStorage();
    if (!storage || storage->locatorState() == m_value)
        return;
    // States outside the three cases send 0. The storage receives the requested state, not this
    // code.
    quint8 code = 0;
    switch (m_value) {
    case SystemTypes::LocatorState512Hz:
        code = 5;
        break;
    case SystemTypes::LocatorState640Hz:
        code = 6;
        break;
    case SystemTypes::LocatorState33kHz:
        code = 33;
        break;
    default:
        code = 0;
        break;
    }
    send(createLocatorMessage(code), PriorityNormal);
    storage->setLocatorState(m_value);
}

} // namespace SystemControl
} // namespace Ryn
