#pragma once

#include <QtGlobal>

namespace Ryn {
namespace Communication {

// The message ids of the control protocol: each names a camera or system function, and one id
// serves its query, its action and its write alike. Only the low byte travels.
enum class VROMessageId : quint32 {
    CameraPower = 16, // power and active camera; 10 shuts the system down
    Zoom = 17, // raw position (query, write), speed (action)
    DigitalZoom = 18,
    Focus = 19, // raw position (query), speed (action)
    AutoFocus = 20,
    AEAutoMode = 23,
    Shutter = 24, // position (query), one step (action)
    DefogMode = 25,
    PictureFlip = 26,
    PictureStabilizer = 27,
    PanPosition = 34,
    PanMotor = 35, // motor current (query), speed (action)
    TiltPosition = 36,
    TiltMotor = 37, // motor current (query), speed (action)
    LightIntensity = 38,
    LightBooster = 39,
    CameraClimate = 40, // temperature, humidity, temperature state
    CameraPressure = 41,
    BatteryPower = 42,
    PictureEnhancement = 43,
    DistanceLaser = 44,
    HourCounter = 49,
    SystemReadyState = 50,
    LightControlType = 51,
    DistanceCounter = 52,
    Locator = 85,
    OverlayOn = 128,
    OverlayOff = 129,
    OverlayClear = 136,
    OverlayTextAttributes = 146,
    OverlayText = 152,
    Inclination = 251,
    ErrorLog = 252,
    Control = 253, // control state (query, poll), control id claim and release (write)
    HardwareId = 254,
    SoftwareVersion = 255,
};

} // namespace Communication
} // namespace Ryn
