/*
 * Supplies the factory whose commands do nothing. A macro writes out one definition per operation,
 * and each returns a fresh plain CControlCommand from a shared helper. Callers can therefore
 * execute the result in the usual way, while the value they passed in is dropped.
 */
#include "systemcontrol/abstractcommandfactory.h"

namespace Ryn {
namespace SystemControl {

CAbstractCommandFactory::~CAbstractCommandFactory() = default;

namespace {
// Allocates on each call because the unique_ptr gives ownership away, so one shared instance could
// not be handed out twice.
CAbstractCommandFactory::CommandPtr doNothing()
{
    return std::make_unique<CControlCommand>();
}
} // namespace

// Parameter is a bare type without a name, so the ignored argument causes no unused-parameter
// warning. With createZoomSpeedCommand and qint8 the macro yields createZoomSpeedCommand(qint8),
// whose body is the call to doNothing().
#define RYN_DEFAULT_CREATE(Operation, Parameter)                                                                       \
    CAbstractCommandFactory::CommandPtr CDefaultCommandFactory::Operation(Parameter)                                   \
    {                                                                                                                  \
        return doNothing();                                                                                            \
    }

// The type must match the declaration in the header exactly, or the definition does not compile.
// Leaving the second argument empty gives an empty parameter list, as createStopMovementCommand
// needs.
RYN_DEFAULT_CREATE(createDistanceLaserEnabledCommand, bool)
RYN_DEFAULT_CREATE(createCameraDistanceMeasurementEnabledCommand, bool)
RYN_DEFAULT_CREATE(createAutoFocusEnabledCommand, bool)
RYN_DEFAULT_CREATE(createPictureStabilizerEnabledCommand, bool)
RYN_DEFAULT_CREATE(createPictureEnhancementEnabledCommand, bool)
RYN_DEFAULT_CREATE(createDefogModeEnabledCommand, bool)
RYN_DEFAULT_CREATE(createPictureFlipEnabledCommand, bool)
RYN_DEFAULT_CREATE(createLightBoosterEnabledCommand, bool)
RYN_DEFAULT_CREATE(createDigitalZoomEnabledCommand, bool)
RYN_DEFAULT_CREATE(createAEAutoModeEnabledCommand, bool)
RYN_DEFAULT_CREATE(createCameraPowerOnlineCommand, bool)
RYN_DEFAULT_CREATE(createFocusSpeedCommand, qint8)
RYN_DEFAULT_CREATE(createZoomSpeedCommand, qint8)
RYN_DEFAULT_CREATE(createZoomPositionCommand, quint8)
RYN_DEFAULT_CREATE(createLightIntensityCommand, quint8)
RYN_DEFAULT_CREATE(createCameraTiltSpeedCommand, qint8)
RYN_DEFAULT_CREATE(createCameraPanSpeedCommand, qint8)
RYN_DEFAULT_CREATE(createCameraTiltPositionCommand, qint16)
RYN_DEFAULT_CREATE(createCameraPanPositionCommand, qint16)
RYN_DEFAULT_CREATE(createActiveCameraCommand, SystemTypes::Camera)
RYN_DEFAULT_CREATE(createShutterPositionCommand, int)
RYN_DEFAULT_CREATE(createStopMovementCommand, )
RYN_DEFAULT_CREATE(createRequestErrorLogCommand, )
RYN_DEFAULT_CREATE(createDistanceCounterCommand, double)
RYN_DEFAULT_CREATE(createLocatorStateCommand, SystemTypes::LocatorState)

#undef RYN_DEFAULT_CREATE

} // namespace SystemControl
} // namespace Ryn
