#include "families/vro/vromessagebuilders.h"

namespace Ryn {
namespace Communication {

CVROMessage createCameraPowerQueryMessage()
{
    return CVROMessage(16, CVROMessage::KindQuery);
}

CVROMessage createZoomPositionQueryMessage()
{
    return CVROMessage(17, CVROMessage::KindQuery);
}

CVROMessage createDigitalZoomQueryMessage()
{
    return CVROMessage(18, CVROMessage::KindQuery);
}

CVROMessage createFocusPositionQueryMessage()
{
    return CVROMessage(19, CVROMessage::KindQuery);
}

CVROMessage createAutoFocusQueryMessage()
{
    return CVROMessage(20, CVROMessage::KindQuery);
}

CVROMessage createAEAutoModeQueryMessage()
{
    return CVROMessage(23, CVROMessage::KindQuery);
}

CVROMessage createShutterQueryMessage()
{
    return CVROMessage(24, CVROMessage::KindQuery);
}

CVROMessage createDefogModeQueryMessage()
{
    return CVROMessage(25, CVROMessage::KindQuery);
}

CVROMessage createPictureFlipQueryMessage()
{
    return CVROMessage(26, CVROMessage::KindQuery);
}

CVROMessage createPictureStabilizerQueryMessage()
{
    return CVROMessage(27, CVROMessage::KindQuery);
}

CVROMessage createPanPositionQueryMessage()
{
    return CVROMessage(34, CVROMessage::KindQuery);
}

CVROMessage createPanMotorCurrentQueryMessage()
{
    return CVROMessage(35, CVROMessage::KindQuery);
}

CVROMessage createTiltPositionQueryMessage()
{
    return CVROMessage(36, CVROMessage::KindQuery);
}

CVROMessage createTiltMotorCurrentQueryMessage()
{
    return CVROMessage(37, CVROMessage::KindQuery);
}

CVROMessage createLightIntensityQueryMessage()
{
    return CVROMessage(38, CVROMessage::KindQuery);
}

CVROMessage createLightBoosterQueryMessage()
{
    return CVROMessage(39, CVROMessage::KindQuery);
}

CVROMessage createCameraClimateQueryMessage()
{
    return CVROMessage(40, CVROMessage::KindQuery);
}

CVROMessage createCameraPressureQueryMessage()
{
    return CVROMessage(41, CVROMessage::KindQuery);
}

CVROMessage createBatteryPowerQueryMessage()
{
    return CVROMessage(42, CVROMessage::KindQuery);
}

CVROMessage createPictureEnhancementQueryMessage()
{
    return CVROMessage(43, CVROMessage::KindQuery);
}

CVROMessage createDistanceLaserQueryMessage()
{
    return CVROMessage(44, CVROMessage::KindQuery);
}

CVROMessage createHourCounterQueryMessage()
{
    return CVROMessage(49, CVROMessage::KindQuery);
}

CVROMessage createSystemReadyStateQueryMessage()
{
    return CVROMessage(50, CVROMessage::KindQuery);
}

CVROMessage createLightControlTypeQueryMessage()
{
    return CVROMessage(51, CVROMessage::KindQuery);
}

CVROMessage createDistanceCounterQueryMessage()
{
    return CVROMessage(52, CVROMessage::KindQuery);
}

CVROMessage createLocatorQueryMessage()
{
    return CVROMessage(85, CVROMessage::KindQuery);
}

CVROMessage createInclinationQueryMessage()
{
    return CVROMessage(251, CVROMessage::KindQuery);
}

CVROMessage createErrorLogQueryMessage()
{
    return CVROMessage(252, CVROMessage::KindQuery);
}

CVROMessage createControlIdQueryMessage()
{
    return CVROMessage(253, CVROMessage::KindQuery);
}

CVROMessage createHardwareIdQueryMessage()
{
    return CVROMessage(254, CVROMessage::KindQuery);
}

CVROMessage createSoftwareVersionQueryMessage()
{
    return CVROMessage(255, CVROMessage::KindQuery);
}

CVROMessage createCameraPowerMessage(quint8 value)
{
    CVROMessage message(16, CVROMessage::KindAction);
    message.appendUInt8(value);
    return message;
}

CVROMessage createZoomSpeedMessage(qint8 value)
{
    CVROMessage message(17, CVROMessage::KindAction);
    message.appendInt8(value);
    return message;
}

CVROMessage createZoomPositionMessage(quint16 value)
{
    CVROMessage message(17, CVROMessage::KindWrite);
    message.appendUInt16(value);
    return message;
}

CVROMessage createDigitalZoomMessage(bool value)
{
    CVROMessage message(18, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createFocusSpeedMessage(qint8 value)
{
    CVROMessage message(19, CVROMessage::KindAction);
    message.appendInt8(value);
    return message;
}

CVROMessage createAutoFocusMessage(bool value)
{
    CVROMessage message(20, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createAEAutoModeMessage(bool value)
{
    CVROMessage message(23, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createShutterStepMessage(quint8 value)
{
    CVROMessage message(24, CVROMessage::KindAction);
    message.appendUInt8(value);
    return message;
}

CVROMessage createDefogModeMessage(bool value)
{
    CVROMessage message(25, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createPictureFlipMessage(bool value)
{
    CVROMessage message(26, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createPictureStabilizerMessage(bool value)
{
    CVROMessage message(27, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createPanPositionMessage(qint16 value)
{
    CVROMessage message(34, CVROMessage::KindWrite);
    message.appendInt16(value);
    return message;
}

CVROMessage createPanSpeedMessage(qint8 value)
{
    CVROMessage message(35, CVROMessage::KindAction);
    message.appendInt8(value);
    return message;
}

CVROMessage createTiltPositionMessage(qint16 value)
{
    CVROMessage message(36, CVROMessage::KindWrite);
    message.appendInt16(value);
    return message;
}

CVROMessage createTiltSpeedMessage(qint8 value)
{
    CVROMessage message(37, CVROMessage::KindAction);
    message.appendInt8(value);
    return message;
}

CVROMessage createLightIntensityMessage(quint8 value)
{
    CVROMessage message(38, CVROMessage::KindAction);
    message.appendUInt8(value);
    return message;
}

CVROMessage createLightBoosterMessage(bool value)
{
    CVROMessage message(39, CVROMessage::KindAction);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createPictureEnhancementMessage(bool value)
{
    CVROMessage message(43, CVROMessage::KindWrite);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createDistanceLaserMessage(bool value)
{
    CVROMessage message(44, CVROMessage::KindAction);
    message.appendUInt8(value ? 1 : 0);
    return message;
}

CVROMessage createDistanceCounterMessage(float value)
{
    CVROMessage message(52, CVROMessage::KindWrite);
    message.appendFloat(value);
    return message;
}

CVROMessage createLocatorMessage(quint8 value)
{
    CVROMessage message(85, CVROMessage::KindAction);
    message.appendUInt8(value);
    return message;
}

CVROMessage createControlIdMessage(quint8 value)
{
    CVROMessage message(253, CVROMessage::KindWrite);
    message.appendUInt8(value);
    return message;
}
CVROMessage createControlStatePollMessage()
{
    return CVROMessage(253, CVROMessage::KindAction);
}

CVROMessage createOverlayOnMessage()
{
    return CVROMessage(128, CVROMessage::KindAction);
}

CVROMessage createOverlayOffMessage()
{
    return CVROMessage(129, CVROMessage::KindAction);
}

CVROMessage createOverlayClearMessage()
{
    return CVROMessage(136, CVROMessage::KindAction);
}

CVROMessage createOverlayTextAttributesMessage(quint8 row, quint8 column, quint8 colour)
{
    CVROMessage message(146, CVROMessage::KindWrite);
    message.appendUInt8(row);
    message.appendUInt8(column);
    message.appendUInt8(colour);
    message.appendUInt8(0);
    return message;
}

CVROMessage createOverlayTextMessage(quint8 row, const QString &text)
{
    CVROMessage message(152, CVROMessage::KindWrite);
    message.appendUInt8(row);
    message.appendString(text.left(20).toUpper());
    return message;
}

} // namespace Communication
} // namespace Ryn
