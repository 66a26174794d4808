/*
 * Declares the factories that wrap each control action, such as tilting the camera or setting the
 * light, in a command object. The shared class holds the message sender and the storage provider
 * for its subclasses, which inherit its constructor and add the commands that vary by system.
 * CVROSystemSession picks the subclass from the connected system type and passes its connection
 * controller as the sender.
 */
#pragma once

#include "families/vro/ivromessagesender.h"
#include "frame/istorageprovider.h"
#include "rynsystems_global.h"
#include "systemcontrol/abstractcommandfactory.h"

namespace Ryn {
namespace SystemControl {

// Commands over the control protocol; the zoom-position and stop-movement
// commands depend on the system type.
class RYNSYSTEMS_EXPORT CVROCommandFactory : public CAbstractCommandFactory
{
public:
    // Neither object is owned: nothing here deletes them, so both have to outlive the factory.
    CVROCommandFactory(IVROMessageSender *sender, IStorageProvider *storageProvider);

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
    // A qint8 holds -128 to 127, so an int of 200 would arrive as -56; wider values need clamping
    // before the call.
    CommandPtr createFocusSpeedCommand(qint8 speed) override;
    CommandPtr createZoomSpeedCommand(qint8 speed) override;
    CommandPtr createLightIntensityCommand(quint8 intensity) override;
    CommandPtr createCameraTiltSpeedCommand(qint8 speed) override;
    CommandPtr createCameraPanSpeedCommand(qint8 speed) override;
    CommandPtr createCameraTiltPositionCommand(qint16 position) override;
    CommandPtr createCameraPanPositionCommand(qint16 position) override;
    CommandPtr createActiveCameraCommand(SystemTypes::Camera camera) override;
    CommandPtr createShutterPositionCommand(int position) override;
    CommandPtr createRequestErrorLogCommand() override;
    CommandPtr createDistanceCounterCommand(double value) override;
    CommandPtr createLocatorStateCommand(SystemTypes::LocatorState state) override;

protected:
    // In a session this is the connection controller, whose canSend() is false for a spectator
    // connection even when connected.
    IVROMessageSender *sender() const { return m_sender; }
    IStorageProvider *storageProvider() const { return m_storageProvider; }

private:
    IVROMessageSender *m_sender;
    IStorageProvider *m_storageProvider;
};

class RYNSYSTEMS_EXPORT CYQACommandFactory : public CVROCommandFactory
{
public:
    using CVROCommandFactory::CVROCommandFactory;
    CommandPtr createZoomPositionCommand(quint8 position) override;
    CommandPtr createStopMovementCommand() override;
};

// Serves both SystemTypeYQB and SystemTypeYQB2, which differ only in the stream and overlay logic
// the session pairs with it.
class RYNSYSTEMS_EXPORT CYQBCommandFactory : public CVROCommandFactory
{
public:
    using CVROCommandFactory::CVROCommandFactory;
    CommandPtr createZoomPositionCommand(quint8 position) override;
    CommandPtr createStopMovementCommand() override;
};

class RYNSYSTEMS_EXPORT CTQCommandFactory : public CVROCommandFactory
{
public:
    using CVROCommandFactory::CVROCommandFactory;
    CommandPtr createZoomPositionCommand(quint8 position) override;
    CommandPtr createStopMovementCommand() override;
};

} // namespace SystemControl
} // namespace Ryn
