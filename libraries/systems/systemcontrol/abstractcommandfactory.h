/*
 * Separates issuing a control request from deciding what it does. A caller passes the wanted value
 * to a create operation and gets back a CControlCommand, whose execute() takes no arguments, so a
 * command has to carry whatever it needs from creation on. The concrete factory picks the command
 * type, and callers depend only on the abstract class. The default implementation ignores the
 * values and returns commands without effect.
 */
#pragma once

#include "core/systemtypes.h"
#include "rynsystems_global.h"
#include "systemcontrol/controlcommand.h"

#include <memory>

namespace Ryn {
namespace SystemControl {

// Makes the command for each control request of the connected system type.
// Every operation returns a new command, never null; the caller owns it.
class RYNSYSTEMS_EXPORT CAbstractCommandFactory
{
public:
    using CommandPtr = std::unique_ptr<CControlCommand>;

    // Virtual so that a concrete factory can be deleted through a pointer to this class.
    virtual ~CAbstractCommandFactory();

    // The operations are pure virtual, so a new one must be implemented in each concrete factory,
    // CDefaultCommandFactory included, before that factory can be instantiated again.
    virtual CommandPtr createDistanceLaserEnabledCommand(bool enabled) = 0;
    virtual CommandPtr createCameraDistanceMeasurementEnabledCommand(bool enabled) = 0;
    virtual CommandPtr createAutoFocusEnabledCommand(bool enabled) = 0;
    virtual CommandPtr createPictureStabilizerEnabledCommand(bool enabled) = 0;
    virtual CommandPtr createPictureEnhancementEnabledCommand(bool enabled) = 0;
    virtual CommandPtr createDefogModeEnabledCommand(bool enabled) = 0;
    virtual CommandPtr createPictureFlipEnabledCommand(bool enabled) = 0;
    virtual CommandPtr createLightBoosterEnabledCommand(bool enabled) = 0;
    virtual CommandPtr createDigitalZoomEnabledCommand(bool enabled) = 0;
    virtual CommandPtr createAEAutoModeEnabledCommand(bool enabled) = 0;
    virtual CommandPtr createCameraPowerOnlineCommand(bool online) = 0;
    // A qint8 holds -128 to 127. A larger int is narrowed silently at the call, so 200 would
    // arrive as -56; callers have to limit the value beforehand.
    virtual CommandPtr createFocusSpeedCommand(qint8 speed) = 0;
    virtual CommandPtr createZoomSpeedCommand(qint8 speed) = 0;
    // A quint8 holds 0 to 255, and the interface states no tighter limit. An int of 300 would
    // arrive as 44, because 256 is taken off in the conversion.
    virtual CommandPtr createZoomPositionCommand(quint8 position) = 0;
    virtual CommandPtr createLightIntensityCommand(quint8 intensity) = 0;
    virtual CommandPtr createCameraTiltSpeedCommand(qint8 speed) = 0;
    virtual CommandPtr createCameraPanSpeedCommand(qint8 speed) = 0;
    // Positions for tilt and pan are 16 bits wide and signed, -32768 to 32767, unlike the 8-bit
    // speeds, so the two kinds of value are not interchangeable.
    virtual CommandPtr createCameraTiltPositionCommand(qint16 position) = 0;
    virtual CommandPtr createCameraPanPositionCommand(qint16 position) = 0;
    virtual CommandPtr createActiveCameraCommand(SystemTypes::Camera camera) = 0;
    virtual CommandPtr createShutterPositionCommand(int position) = 0;
    virtual CommandPtr createStopMovementCommand() = 0;
    // Returns only the command that makes the request. The interface has no way to hand back log
    // entries.
    virtual CommandPtr createRequestErrorLogCommand() = 0;
    virtual CommandPtr createDistanceCounterCommand(double value) = 0;
    virtual CommandPtr createLocatorStateCommand(SystemTypes::LocatorState state) = 0;
};

// Used whenever no system that takes control commands is connected.
class RYNSYSTEMS_EXPORT CDefaultCommandFactory : public CAbstractCommandFactory
{
public:
    // The class holds no state of its own, so one instance can serve any number of requests. The
    // override keyword makes the compiler reject a signature that drifts from the base class.
    CommandPtr createDistanceLaserEnabledCommand(bool enabled) override;
    CommandPtr createCameraDistanceMeasurementEnabledCommand(bool enabled) override;
    CommandPtr createAutoFocusEnabledCommand(bool enabled) override;
    CommandPtr createPictureStabilizerEnabledCommand(bool enabled) override;
    CommandPtr createPictureEnhancementEnabledCommand(bool enabled) override;
    CommandPtr createDefogModeEnabledCommand(bool enabled) override;
    CommandPtr createPictureFlipEnabledCommand(bool enabled) override;
    CommandPtr createLightBoosterEnabledCommand(bool enabled) override;
    CommandPtr createDigitalZoomEnabledCommand(bool enabled) override;
    CommandPtr createAEAutoModeEnabledCommand(bool enabled) override;
    CommandPtr createCameraPowerOnlineCommand(bool online) override;
    CommandPtr createFocusSpeedCommand(qint8 speed) override;
    CommandPtr createZoomSpeedCommand(qint8 speed) override;
    CommandPtr createZoomPositionCommand(quint8 position) override;
    CommandPtr createLightIntensityCommand(quint8 intensity) override;
    CommandPtr createCameraTiltSpeedCommand(qint8 speed) override;
    CommandPtr createCameraPanSpeedCommand(qint8 speed) override;
    CommandPtr createCameraTiltPositionCommand(qint16 position) override;
    CommandPtr createCameraPanPositionCommand(qint16 position) override;
    CommandPtr createActiveCameraCommand(SystemTypes::Camera camera) override;
    CommandPtr createShutterPositionCommand(int position) override;
    CommandPtr createStopMovementCommand() override;
    CommandPtr createRequestErrorLogCommand() override;
    CommandPtr createDistanceCounterCommand(double value) override;
    CommandPtr createLocatorStateCommand(SystemTypes::LocatorState state) override;
};

} // namespace SystemControl
} // namespace Ryn
