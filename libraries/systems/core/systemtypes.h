/*
 * Gives the readout values of a system names and fixed numbers that Qt's meta-object system can
 * look up, so C++ and QML can share them. The enumerations stand alone, except that an error-log
 * entry pairs a time with one of the logged error codes. The declarations at the end make such an
 * entry, and a list of them, usable inside a QVariant.
 */
#pragma once

#include "rynsystems_global.h"

#include <QList>
#include <QMetaType>
#include <QObject>

namespace Ryn {

// Readout enumerations of a connected system, shared by the storages, the
// facades, the program's QML layer and the error-log screen. Never instantiated.
class RYNSYSTEMS_EXPORT SystemTypes
{
    // Supplies the static meta-object that each Q_ENUM below registers with; the class needs no
    // QObject base for it.
    Q_GADGET

public:
    enum PressureState {
        PressureStateNotAvailable = 0,
        PressureStateOK = 1,
        PressureStateTooLow = 2,
        PressureStateTooHigh = 3
    };
    Q_ENUM(PressureState)

    enum TemperatureState {
        TemperatureStateNotAvailable = 0,
        TemperatureStateOK = 1,
        TemperatureStateTooLow = 2,
        TemperatureStateTooHigh = 3
    };
    Q_ENUM(TemperatureState)

    enum PowerSupplyType {
        PowerSupplyTypeUnknown = 0,
        PowerSupplyTypeFixed = 1,
        PowerSupplyTypeBattery = 2
    };
    Q_ENUM(PowerSupplyType)

    enum Camera {
        CameraInvalid = 0,
        Camera1 = 1,
        Camera2 = 2,
        Camera3 = 3
    };
    Q_ENUM(Camera)

    enum LightControlType {
        LightControlTypeNone = 0,
        LightControlTypeOnOff = 1,
        LightControlTypeRange = 2
    };
    Q_ENUM(LightControlType)

    enum DistanceLaserState {
        DistanceLaserStateOff = 0,
        DistanceLaserStateOn = 1,
        DistanceLaserStatePoweringOn = 2,
        // Unavailable is the last value here, not 0 as for pressure and temperature, so a zeroed
        // value reads as off.
        DistanceLaserStateNotAvailable = 3
    };
    Q_ENUM(DistanceLaserState)

    enum LocatorState {
        // The numbers are positions, not frequencies: 33 kHz is 3.
        LocatorStateOff = 0,
        LocatorState512Hz = 1,
        LocatorState640Hz = 2,
        LocatorState33kHz = 3
    };
    Q_ENUM(LocatorState)

    enum LoggedError {
        LoggedErrorInvalid = 0,
        LoggedErrorPressureOK = 1,
        LoggedErrorPressureLow = 2,
        LoggedErrorPressureHigh = 3,
        LoggedErrorLightTempOK = 4,
        LoggedErrorLightTempHigh = 5,
        LoggedErrorCommunicationUart1 = 6,
        LoggedErrorCommunicationUart2 = 7,
        LoggedErrorCommunicationUart3 = 8,
        LoggedErrorCommunicationUart4 = 9
    };
    Q_ENUM(LoggedError)

    // One entry of the system's error log; the time is the system's own value.
    struct ErrorRecord
    {
        // Sixteen bits, so the largest time an entry can hold is 65535.
        quint16 errorTime = 0;
        LoggedError errorCode = LoggedErrorInvalid;

        // Both fields must match. Comparing two lists uses this entry by entry, so the same
        // entries in another order count as different.
        bool operator==(const ErrorRecord &other) const
        {
            return errorTime == other.errorTime && errorCode == other.errorCode;
        }
        bool operator!=(const ErrorRecord &other) const { return !(*this == other); }
    };

    // In the order the system reported the entries.
    typedef QList<ErrorRecord> ErrorRecordList;

    SystemTypes() = delete;
};

} // namespace Ryn

// Has to stand outside the namespace, with the full type name, because the macro specialises a Qt
// template.
Q_DECLARE_METATYPE(Ryn::SystemTypes::ErrorRecord)
Q_DECLARE_METATYPE(Ryn::SystemTypes::ErrorRecordList)
