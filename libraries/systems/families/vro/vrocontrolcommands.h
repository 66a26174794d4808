#pragma once

#include "core/systemtypes.h"
#include "families/vro/ivromessagesender.h"
#include "frame/istorageprovider.h"
#include "rynsystems_global.h"
#include "systemcontrol/controlcommand.h"

namespace Ryn {
namespace SystemControl {

class CSystemDataStorage;

// Base of the commands sent over the control protocol. A command does nothing
// while the sender cannot send or when the request equals the stored value;
// otherwise it queues its messages and writes the requested value into the data
// storage at once. The system's status reports correct it later.
class RYNSYSTEMS_EXPORT CVROControlCommand : public CControlCommand
{
public:
    CVROControlCommand(IVROMessageSender *sender, IStorageProvider *storageProvider);

protected:
    IVROMessageSender *sender() const { return m_sender; }
    IStorageProvider *storageProvider() const { return m_storageProvider; }
    // The data storage when the command may go ahead, else null.
    CSystemDataStorage *writableStorage() const;
    void send(Communication::CVROMessage message, qint32 priority) const;

private:
    IVROMessageSender *m_sender;
    IStorageProvider *m_storageProvider;
};

#define RYN_DECLARE_VRO_COMMAND(Name, ArgType)                                                                         \
    class RYNSYSTEMS_EXPORT Name : public CVROControlCommand                                                            \
    {                                                                                                                  \
    public:                                                                                                            \
        Name(IVROMessageSender *sender, IStorageProvider *storageProvider, ArgType value)                              \
            : CVROControlCommand(sender, storageProvider)                                                              \
            , m_value(value)                                                                                           \
        {                                                                                                              \
        }                                                                                                              \
        void execute() override;                                                                                       \
        ArgType value() const { return m_value; }                                                                      \
                                                                                                                       \
    private:                                                                                                           \
        ArgType m_value;                                                                                               \
    };

RYN_DECLARE_VRO_COMMAND(CSetDistanceLaserEnabledCommand, bool)
RYN_DECLARE_VRO_COMMAND(CSetCameraDistanceMeasurementEnabledCommand, bool)
RYN_DECLARE_VRO_COMMAND(CSetAutoFocusEnabledCommand, bool)
RYN_DECLARE_VRO_COMMAND(CSetPictureStabilizerEnabledCommand, bool)
RYN_DECLARE_VRO_COMMAND(CSetPictureEnhancementEnabledCommand, bool)
RYN_DECLARE_VRO_COMMAND(CSetDefogModeEnabledCommand, bool)
RYN_DECLARE_VRO_COMMAND(CSetPictureFlipEnabledCommand, bool)
RYN_DECLARE_VRO_COMMAND(CSetLightBoosterEnabledCommand, bool)
RYN_DECLARE_VRO_COMMAND(CSetDigitalZoomEnabledCommand, bool)
RYN_DECLARE_VRO_COMMAND(CSetAEAutoModeEnabledCommand, bool)
RYN_DECLARE_VRO_COMMAND(CSetCameraPowerOnlineCommand, bool)
RYN_DECLARE_VRO_COMMAND(CSetFocusSpeedCommand, qint8)
RYN_DECLARE_VRO_COMMAND(CSetZoomSpeedCommand, qint8)
RYN_DECLARE_VRO_COMMAND(CSetZoomPositionYQACommand, quint8)
RYN_DECLARE_VRO_COMMAND(CSetZoomPositionYQBCommand, quint8)
RYN_DECLARE_VRO_COMMAND(CSetLightIntensityCommand, quint8)
RYN_DECLARE_VRO_COMMAND(CSetCameraTiltSpeedCommand, qint8)
RYN_DECLARE_VRO_COMMAND(CSetCameraPanSpeedCommand, qint8)
RYN_DECLARE_VRO_COMMAND(CSetCameraTiltPositionCommand, qint16)
RYN_DECLARE_VRO_COMMAND(CSetCameraPanPositionCommand, qint16)
RYN_DECLARE_VRO_COMMAND(CSetActiveCameraCommand, SystemTypes::Camera)
RYN_DECLARE_VRO_COMMAND(CSetShutterPositionCommand, int)
RYN_DECLARE_VRO_COMMAND(CSetDistanceCounterCommand, double)
RYN_DECLARE_VRO_COMMAND(CSetLocatorStateCommand, SystemTypes::LocatorState)

#undef RYN_DECLARE_VRO_COMMAND

// Stops the tilt drive.
class RYNSYSTEMS_EXPORT CStopMovementYQBCommand : public CVROControlCommand
{
public:
    using CVROControlCommand::CVROControlCommand;
    void execute() override;
};

// Asks for the system's error log; sent on every call.
class RYNSYSTEMS_EXPORT CRequestErrorLogCommand : public CVROControlCommand
{
public:
    using CVROControlCommand::CVROControlCommand;
    void execute() override;
};

// Shutter steps sent for one request at most; the system reports the position
// as one byte, so a larger jump is a wrong request rather than a long walk.
constexpr int MaxShutterPosition = 255;

} // namespace SystemControl
} // namespace Ryn
