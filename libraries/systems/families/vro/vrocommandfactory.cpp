/*
 * Makes control command objects, a new one for each call, and hands them the sender and storage
 * they work with. Commands that carry one value come from a macro in CVROCommandFactory, while
 * zoom position and stop movement are chosen separately by CYQACommandFactory, CYQBCommandFactory
 * and CTQCommandFactory. Where one of these returns a plain CControlCommand, that object gets no
 * sender, storage or value.
 */
#include "families/vro/vrocommandfactory.h"

#include "families/vro/vrocontrolcommands.h"

namespace Ryn {
namespace SystemControl {

// Both pointers are used again at each creation, so they have to stay valid for as long as
// commands are made.
CVROCommandFactory::CVROCommandFactory(IVROMessageSender *sender, IStorageProvider *storageProvider)
    : m_sender(sender)
    , m_storageProvider(storageProvider)
{
}

// Defines one create method per use. With createFocusSpeedCommand, qint8 and CSetFocusSpeedCommand
// it yields a member taking a qint8 and returning a new CSetFocusSpeedCommand. Name and parameter
// type must match the declaration in the class, or the definition does not compile.
#define RYN_VRO_CREATE(Operation, Parameter, Command)                                                                  \
    CAbstractCommandFactory::CommandPtr CVROCommandFactory::Operation(Parameter value)                                 \
    {                                                                                                                  \
        return std::make_unique<Command>(m_sender, m_storageProvider, value);                                          \
    }

// Values reach the command unchanged, so the parameter type sets the range. An int is narrowed
// before the method sees it: 200 passed as a qint8 speed arrives as -56.
RYN_VRO_CREATE(createDistanceLaserEnabledCommand, bool, CSetDistanceLaserEnabledCommand)
RYN_VRO_CREATE(createCameraDistanceMeasurementEnabledCommand, bool, CSetCameraDistanceMeasurementEnabledCommand)
RYN_VRO_CREATE(createAutoFocusEnabledCommand, bool, CSetAutoFocusEnabledCommand)
RYN_VRO_CREATE(createPictureStabilizerEnabledCommand, bool, CSetPictureStabilizerEnabledCommand)
RYN_VRO_CREATE(createPictureEnhancementEnabledCommand, bool, CSetPictureEnhancementEnabledCommand)
RYN_VRO_CREATE(createDefogModeEnabledCommand, bool, CSetDefogModeEnabledCommand)
RYN_VRO_CREATE(createPictureFlipEnabledCommand, bool, CSetPictureFlipEnabledCommand)
RYN_VRO_CREATE(createLightBoosterEnabledCommand, bool, CSetLightBoosterEnabledCommand)
RYN_VRO_CREATE(createDigitalZoomEnabledCommand, bool, CSetDigitalZoomEnabledCommand)
RYN_VRO_CREATE(createAEAutoModeEnabledCommand, bool, CSetAEAutoModeEnabledCommand)
RYN_VRO_CREATE(createCameraPowerOnlineCommand, bool, CSetCameraPowerOnlineCommand)
RYN_VRO_CREATE(createFocusSpeedCommand, qint8, CSetFocusSpeedCommand)
RYN_VRO_CREATE(createZoomSpeedCommand, qint8, CSetZoomSpeedCommand)
RYN_VRO_CREATE(createLightIntensityCommand, quint8, CSetLightIntensityCommand)
RYN_VRO_CREATE(createCameraTiltSpeedCommand, qint8, CSetCameraTiltSpeedCommand)
RYN_VRO_CREATE(createCameraPanSpeedCommand, qint8, CSetCameraPanSpeedCommand)
RYN_VRO_CREATE(createCameraTiltPositionCommand, qint16, CSetCameraTiltPositionCommand)
RYN_VRO_CREATE(createCameraPanPositionCommand, qint16, CSetCameraPanPositionCommand)
RYN_VRO_CREATE(createActiveCameraCommand, SystemTypes::Camera, CSetActiveCameraCommand)
RYN_VRO_CREATE(createShutterPositionCommand, int, CSetShutterPositionCommand)
RYN_VRO_CREATE(createDistanceCounterCommand, double, CSetDistanceCounterCommand)
RYN_VRO_CREATE(createLocatorStateCommand, SystemTypes::LocatorState, CSetLocatorStateCommand)

#undef RYN_VRO_CREATE

CAbstractCommandFactory::CommandPtr CVROCommandFactory::createRequestErrorLogCommand()
{
    // Written out because the macro's form always passes a value, and this command takes none.
    return std::make_unique<CRequestErrorLogCommand>(m_sender, m_storageProvider);
}

CAbstractCommandFactory::CommandPtr CYQACommandFactory::createZoomPositionCommand(quint8 position)
{
    return std::make_unique<CSetZoomPositionYQACommand>(sender(), storageProvider(), position);
}

CAbstractCommandFactory::CommandPtr CYQACommandFactory::createStopMovementCommand()
{
    // The caller still gets a real object, not null, though it is built without anything to send
    // through.
    return std::make_unique<CControlCommand>();
}

CAbstractCommandFactory::CommandPtr CYQBCommandFactory::createZoomPositionCommand(quint8 position)
{
    return std::make_unique<CSetZoomPositionYQBCommand>(sender(), storageProvider(), position);
}

CAbstractCommandFactory::CommandPtr CYQBCommandFactory::createStopMovementCommand()
{
    return std::make_unique<CStopMovementYQBCommand>(sender(), storageProvider());
}

CAbstractCommandFactory::CommandPtr CTQCommandFactory::createZoomPositionCommand(quint8)
{
    // The position is left unnamed because it is dropped: 0 and 255 give the same plain command.
    return std::make_unique<CControlCommand>();
}

CAbstractCommandFactory::CommandPtr CTQCommandFactory::createStopMovementCommand()
{
    return std::make_unique<CControlCommand>();
}

} // namespace SystemControl
} // namespace Ryn
