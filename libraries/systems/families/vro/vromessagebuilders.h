/*
 * Declares the free functions that turn one camera or system request into a CVROMessage, returned
 * by value and not yet sent. The query builders take no argument, while the value builders carry a
 * setting, a speed or a position. Several builders can share one message id, and the message kind
 * then separates them: asking for the zoom position, driving the zoom at a speed and moving it to
 * a position all use id 17. The query logic decodes replies by that same id.
 */
#pragma once

#include "families/vro/vromessage.h"

#include <QString>

namespace Ryn {
namespace Communication {

// Builders of every message the library sends. Each returns priority 0; the
// caller sets the priority it wants before sending.

// Queries (kind 1, no payload); the system answers with a frame of the same id.
RYNSYSTEMS_EXPORT CVROMessage createCameraPowerQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createZoomPositionQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createDigitalZoomQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createFocusPositionQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createAutoFocusQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createAEAutoModeQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createShutterQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createDefogModeQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createPictureFlipQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createPictureStabilizerQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createPanPositionQueryMessage();
// Uses id 35, as createPanSpeedMessage does: the query asks for the motor current and the action
// sets the speed. The pan position has its own id, 34.
RYNSYSTEMS_EXPORT CVROMessage createPanMotorCurrentQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createTiltPositionQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createTiltMotorCurrentQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createLightIntensityQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createLightBoosterQueryMessage();
// One reply brings three values: a signed temperature byte, a humidity byte and a temperature
// state byte.
RYNSYSTEMS_EXPORT CVROMessage createCameraClimateQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createCameraPressureQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createBatteryPowerQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createPictureEnhancementQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createDistanceLaserQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createHourCounterQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createSystemReadyStateQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createLightControlTypeQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createDistanceCounterQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createLocatorQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createInclinationQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createErrorLogQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createControlIdQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createHardwareIdQueryMessage();
RYNSYSTEMS_EXPORT CVROMessage createSoftwareVersionQueryMessage();

// Actions (kind 0) and writes (kind 2) carrying one value.
RYNSYSTEMS_EXPORT CVROMessage createCameraPowerMessage(quint8 value);
// A speed outside -128 to 127 is narrowed at the call, before the builder sees it: 200 arrives as
// -56. Callers with a wider type must limit the value first.
RYNSYSTEMS_EXPORT CVROMessage createZoomSpeedMessage(qint8 value);
// Takes the raw position, not the percentage that the query logic puts in the data storage.
RYNSYSTEMS_EXPORT CVROMessage createZoomPositionMessage(quint16 value);
RYNSYSTEMS_EXPORT CVROMessage createDigitalZoomMessage(bool value);
RYNSYSTEMS_EXPORT CVROMessage createFocusSpeedMessage(qint8 value);
RYNSYSTEMS_EXPORT CVROMessage createAutoFocusMessage(bool value);
RYNSYSTEMS_EXPORT CVROMessage createAEAutoModeMessage(bool value);
// Moves the shutter by one step, whereas the shutter query returns a position, so a queried value
// cannot be passed back here.
RYNSYSTEMS_EXPORT CVROMessage createShutterStepMessage(quint8 value);
RYNSYSTEMS_EXPORT CVROMessage createDefogModeMessage(bool value);
RYNSYSTEMS_EXPORT CVROMessage createPictureFlipMessage(bool value);
RYNSYSTEMS_EXPORT CVROMessage createPictureStabilizerMessage(bool value);
RYNSYSTEMS_EXPORT CVROMessage createPanPositionMessage(qint16 value);
RYNSYSTEMS_EXPORT CVROMessage createPanSpeedMessage(qint8 value);
RYNSYSTEMS_EXPORT CVROMessage createTiltPositionMessage(qint16 value);
RYNSYSTEMS_EXPORT CVROMessage createTiltSpeedMessage(qint8 value);
RYNSYSTEMS_EXPORT CVROMessage createLightIntensityMessage(quint8 value);
RYNSYSTEMS_EXPORT CVROMessage createLightBoosterMessage(bool value);
RYNSYSTEMS_EXPORT CVROMessage createPictureEnhancementMessage(bool value);
RYNSYSTEMS_EXPORT CVROMessage createDistanceLaserMessage(bool value);
RYNSYSTEMS_EXPORT CVROMessage createDistanceCounterMessage(float value);
RYNSYSTEMS_EXPORT CVROMessage createLocatorMessage(quint8 value);
// Claims or releases the control id as a write under id 253, which the control state query and
// poll also use.
RYNSYSTEMS_EXPORT CVROMessage createControlIdMessage(quint8 value);
// Periodic control-state poll (id 253, kind 0); the system answers with its control state.
RYNSYSTEMS_EXPORT CVROMessage createControlStatePollMessage();

// Camera-block title overlay.
RYNSYSTEMS_EXPORT CVROMessage createOverlayOnMessage();
RYNSYSTEMS_EXPORT CVROMessage createOverlayOffMessage();
RYNSYSTEMS_EXPORT CVROMessage createOverlayClearMessage();
// All three parameters have the same type, so swapped arguments compile without a warning; keep
// the order row, column, colour.
RYNSYSTEMS_EXPORT CVROMessage createOverlayTextAttributesMessage(quint8 row, quint8 column, quint8 colour);
// The text is cut to its first 20 characters and written in upper case.
RYNSYSTEMS_EXPORT CVROMessage createOverlayTextMessage(quint8 row, const QString &text);

} // namespace Communication
} // namespace Ryn
