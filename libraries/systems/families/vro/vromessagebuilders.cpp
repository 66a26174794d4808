/*
 * Creates the protocol's messages, one function per request, so that callers need not know ids,
 * kinds or payload layouts. The same id often serves several requests, and the kind tells them
 * apart: a query asks for a value and has no payload, while actions and writes carry their
 * argument, if there is one, as payload bytes. Values are encoded as given, without range checks,
 * so limits are the caller's task. No builder sets a priority; the commands do that just before
 * sending.
 */
#include "families/vro/vromessagebuilders.h"

namespace Ryn {
namespace Communication {

// Like the other queries it has an empty payload, so without an extra field its frame is 6 bytes
// long.
CVROMessage createCameraPowerQueryMessage()
{
    return CVROMessage(VROMessageId::CameraPower, CVROMessage::KindQuery);
}

// The Zoom id serves three requests: this query, the speed as an action and the raw position as a
// write.
CVROMessage createZoomPositionQueryMessage()
{
    return CVROMessage(VROMessageId::Zoom, CVROMessage::KindQuery);
}

CVROMessage createDigitalZoomQueryMessage()
{
    return CVROMessage(VROMessageId::DigitalZoom, CVROMessage::KindQuery);
}

CVROMessage createFocusPositionQueryMessage()
{
    return CVROMessage(VROMessageId::Focus, CVROMessage::KindQuery);
}

CVROMessage createAutoFocusQueryMessage()
{
    return CVROMessage(VROMessageId::AutoFocus, CVROMessage::KindQuery);
}

CVROMessage createAEAutoModeQueryMessage()
{
    return CVROMessage(VROMessageId::AEAutoMode, CVROMessage::KindQuery);
}

CVROMessage createShutterQueryMessage()
{
    return CVROMessage(VROMessageId::Shutter, CVROMessage::KindQuery);
}

CVROMessage createDefogModeQueryMessage()
{
    return CVROMessage(VROMessageId::DefogMode, CVROMessage::KindQuery);
}

CVROMessage createPictureFlipQueryMessage()
{
    return CVROMessage(VROMessageId::PictureFlip, CVROMessage::KindQuery);
}

CVROMessage createPictureStabilizerQueryMessage()
{
    return CVROMessage(VROMessageId::PictureStabilizer, CVROMessage::KindQuery);
}

CVROMessage createPanPositionQueryMessage()
{
    return CVROMessage(VROMessageId::PanPosition, CVROMessage::KindQuery);
}

// Motor current and pan speed share the PanMotor id; as a query it asks, as an action it drives.
// TiltMotor is used the same way.
CVROMessage createPanMotorCurrentQueryMessage()
{
    return CVROMessage(VROMessageId::PanMotor, CVROMessage::KindQuery);
}

CVROMessage createTiltPositionQueryMessage()
{
    return CVROMessage(VROMessageId::TiltPosition, CVROMessage::KindQuery);
}

CVROMessage createTiltMotorCurrentQueryMessage()
{
    return CVROMessage(VROMessageId::TiltMotor, CVROMessage::KindQuery);
}

CVROMessage createLightIntensityQueryMessage()
{
    return CVROMessage(VROMessageId::LightIntensity, CVROMessage::KindQuery);
}

CVROMessage createLightBoosterQueryMessage()
{
    return CVROMessage(VROMessageId::LightBooster, CVROMessage::KindQuery);
}

CVROMessage createCameraClimateQueryMessage()
{
    return CVROMessage(VROMessageId::CameraClimate, CVROMessage::KindQuery);
}

CVROMessage createCameraPressureQueryMessage()
{
    return CVROMessage(VROMessageId::CameraPressure, CVROMessage::KindQuery);
}

CVROMessage createBatteryPowerQueryMessage()
{
    return CVROMessage(VROMessageId::BatteryPower, CVROMessage::KindQuery);
}

CVROMessage createPictureEnhancementQueryMessage()
{
    return CVROMessage(VROMessageId::PictureEnhancement, CVROMessage::KindQuery);
}

CVROMessage createDistanceLaserQueryMessage()
{
    return CVROMessage(VROMessageId::DistanceLaser, CVROMessage::KindQuery);
}

CVROMessage createHourCounterQueryMessage()
{
    return CVROMessage(VROMessageId::HourCounter, CVROMessage::KindQuery);
}

CVROMessage createSystemReadyStateQueryMessage()
{
    return CVROMessage(VROMessageId::SystemReadyState, CVROMessage::KindQuery);
}

CVROMessage createLightControlTypeQueryMessage()
{
    return CVROMessage(VROMessageId::LightControlType, CVROMessage::KindQuery);
}

CVROMessage createDistanceCounterQueryMessage()
{
    return CVROMessage(VROMessageId::DistanceCounter, CVROMessage::KindQuery);
}

CVROMessage createLocatorQueryMessage()
{
    return CVROMessage(VROMessageId::Locator, CVROMessage::KindQuery);
}

CVROMessage createInclinationQueryMessage()
{
    return CVROMessage(VROMessageId::Inclination, CVROMessage::KindQuery);
}

CVROMessage createErrorLogQueryMessage()
{
    return CVROMessage(VROMessageId::ErrorLog, CVROMessage::KindQuery);
}

// Control is queried here, written by createControlIdMessage() and polled by
// createControlStatePollMessage(), told apart by kind alone.
CVROMessage createControlIdQueryMessage()
{
    return CVROMessage(VROMessageId::Control, CVROMessage::KindQuery);
}

CVROMessage createHardwareIdQueryMessage()
{
    return CVROMessage(VROMessageId::HardwareId, CVROMessage::KindQuery);
}

CVROMessage createSoftwareVersionQueryMessage()
{
    return CVROMessage(VROMessageId::SoftwareVersion, CVROMessage::KindQuery);
}

// Takes a number rather than a bool because it also selects the camera: the control commands send
// 0 for off, 1 for the first camera and 2 for the second.
CVROMessage createCameraPowerMessage(quint8 value)
{
    CVROMessage message(VROMessageId::CameraPower, CVROMessage::KindAction);
    message.appendUInt8(value);
    return message;
}

// The sign gives the direction and travels as two's complement: -100 is sent as 0x9C.
CVROMessage createZoomSpeedMessage(qint8 value)
{
    CVROMessage message(VROMessageId::Zoom, CVROMessage::KindAction);
    message.appendInt8(value);
    return message;
}

// Expects the raw position, already converted by the caller. 0x1234 is appended as 12 34.
CVROMessage createZoomPositionMessage(quint16 value)
{
    CVROMessage message(VROMessageId::Zoom, CVROMessage::KindWrite);
    message.appendUInt16(value);
    return message;
}

// Switches travel as one byte, 1 or 0. Switching on gives the frame 02, id, 02, 01 00, 01, 03:
// kind 2, payload length 1, the value, ETX.
CVROMessage createDigitalZoomMessage(bool value)
{
    CVROMessage message(VROMessageId::DigitalZoom, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createFocusSpeedMessage(qint8 value)
{
    CVROMessage message(VROMessageId::Focus, CVROMessage::KindAction);
    message.appendInt8(value);
    return message;
}

CVROMessage createAutoFocusMessage(bool value)
{
    CVROMessage message(VROMessageId::AutoFocus, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createAEAutoModeMessage(bool value)
{
    CVROMessage message(VROMessageId::AEAutoMode, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

// Moves the shutter by one step, not to a position. CSetShutterPositionCommand sends 0x81 to count
// up and 0x01 to count down, once per step.
CVROMessage createShutterStepMessage(quint8 value)
{
    CVROMessage message(VROMessageId::Shutter, CVROMessage::KindAction);
    message.appendUInt8(value);
    return message;
}

CVROMessage createDefogModeMessage(bool value)
{
    CVROMessage message(VROMessageId::DefogMode, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createPictureFlipMessage(bool value)
{
    CVROMessage message(VROMessageId::PictureFlip, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createPictureStabilizerMessage(bool value)
{
    CVROMessage message(VROMessageId::PictureStabilizer, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

// Unlike the speed, the position needs two signed bytes: -2 is appended as FF FE.
CVROMessage createPanPositionMessage(qint16 value)
{
    CVROMessage message(VROMessageId::PanPosition, CVROMessage::KindWrite);
    message.appendInt16(value);
    return message;
}

CVROMessage createPanSpeedMessage(qint8 value)
{
    CVROMessage message(VROMessageId::PanMotor, CVROMessage::KindAction);
    message.appendInt8(value);
    return message;
}

CVROMessage createTiltPositionMessage(qint16 value)
{
    CVROMessage message(VROMessageId::TiltPosition, CVROMessage::KindWrite);
    message.appendInt16(value);
    return message;
}

CVROMessage createTiltSpeedMessage(qint8 value)
{
    CVROMessage message(VROMessageId::TiltMotor, CVROMessage::KindAction);
    message.appendInt8(value);
    return message;
}

CVROMessage createLightIntensityMessage(quint8 value)
{
    CVROMessage message(VROMessageId::LightIntensity, CVROMessage::KindAction);
    message.appendUInt8(value);
    return message;
}

// An action, as is the distance laser switch, whereas the other on/off settings here are writes.
CVROMessage createLightBoosterMessage(bool value)
{
    CVROMessage message(VROMessageId::LightBooster, CVROMessage::KindAction);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createPictureEnhancementMessage(bool value)
{
    CVROMessage message(VROMessageId::PictureEnhancement, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createDistanceLaserMessage(bool value)
{
    CVROMessage message(VROMessageId::DistanceLaser, CVROMessage::KindAction);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

// Four payload bytes, so the value has single precision only.
CVROMessage createDistanceCounterMessage(float value)
{
    CVROMessage message(VROMessageId::DistanceCounter, CVROMessage::KindWrite);
    message.appendFloat(value);
    return message;
}

// Takes the protocol's code, not a frequency; CSetLocatorStateCommand maps its states to 5, 6, 33
// or 0.
CVROMessage createLocatorMessage(quint8 value)
{
    CVROMessage message(VROMessageId::Locator, CVROMessage::KindAction);
    message.appendUInt8(value);
    return message;
}

CVROMessage createControlIdMessage(quint8 value)
{
    CVROMessage message(VROMessageId::Control, CVROMessage::KindWrite);
    message.appendUInt8(value);
    return message;
}
// Differs from the Control write by its kind and its empty payload.
CVROMessage createControlStatePollMessage()
{
    return CVROMessage(VROMessageId::Control, CVROMessage::KindAction);
}

// On, off and clear each have an id of their own, so no payload is needed to tell them apart.
CVROMessage createOverlayOnMessage()
{
    return CVROMessage(VROMessageId::OverlayOn, CVROMessage::KindAction);
}

CVROMessage createOverlayOffMessage()
{
    return CVROMessage(VROMessageId::OverlayOff, CVROMessage::KindAction);
}

CVROMessage createOverlayClearMessage()
{
    return CVROMessage(VROMessageId::OverlayClear, CVROMessage::KindAction);
}

// Four bytes in fixed order: row, column, colour and a constant 0.
CVROMessage createOverlayTextAttributesMessage(quint8 row, quint8 column, quint8 colour)
{
    CVROMessage message(VROMessageId::OverlayTextAttributes, CVROMessage::KindWrite);
    message.appendUInt8(row);
    message.appendUInt8(column);
    message.appendUInt8(colour);
    message.appendUInt8(0);
    return message;
}

// The text is cut to its first 20 characters and put in upper case, then stored as Latin-1 with a
// closing zero byte. "abc" in row 2 gives the payload 02 41 42 43 00; an empty text still sends
// the row and the zero byte.
CVROMessage createOverlayTextMessage(quint8 row, const QString &text)
{
    CVROMessage message(VROMessageId::OverlayText, CVROMessage::KindWrite);
    message.appendUInt8(row);
    message.appendString(text.left(20).toUpper());
    return message;
}

} // namespace Communication
} // namespace Ryn
