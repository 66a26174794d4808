#!/usr/bin/env python3
"""Writes the capability and data storages of RynSystems from the tables below.

Each stored value gets a getter, a set-and-emit setter and an argument-less
change signal. moc has to see every signal, so the classes are written out in
full instead of being expanded by macros. Run after editing a table:

    python3 libraries/systems/systemcontrol/generator/generate_storages.py

and commit the four generated files next to this folder.
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)

ST = "SystemTypes::"

# name, C++ type, default expression, how the setter takes it ("value" or "ref")
CAPS_MEMBERS = [
    ("cameraDistanceMeasurementRange", "double", "0.0", "value"),
    ("laserDistanceMeasurementRange", "double", "0.0", "value"),
    ("cameraLightControlType", ST + "LightControlType", ST + "LightControlTypeNone", "value"),
    ("cameraPanAvailable", "bool", "false", "value"),
    ("cameraTiltAvailable", "bool", "false", "value"),
    ("inclinationSensorAvailable", "bool", "false", "value"),
    ("camera1Available", "bool", "false", "value"),
    ("camera2Available", "bool", "false", "value"),
    ("distanceLaserAvailable", "bool", "false", "value"),
    ("cameraDistanceMeasurementAvailable", "bool", "false", "value"),
    ("cameraLightBoostAvailable", "bool", "false", "value"),
    ("errorLoggingAvailable", "bool", "false", "value"),
    ("pictureEnhancementAvailable", "bool", "false", "value"),
    ("pictureDefogModeAvailable", "bool", "false", "value"),
    ("pictureFlipAvailable", "bool", "false", "value"),
    ("shutterAvailable", "bool", "false", "value"),
    ("cameraZoomAvailable", "bool", "false", "value"),
    ("cameraAutoFocusAvailable", "bool", "false", "value"),
    ("cameraManualFocusAvailable", "bool", "false", "value"),
    ("distanceCounterAvailable", "bool", "false", "value"),
    ("locator512HzAvailable", "bool", "false", "value"),
    ("locator640HzAvailable", "bool", "false", "value"),
    ("locator33kHzAvailable", "bool", "false", "value"),
    ("remoteShutdownAvailable", "bool", "false", "value"),
]

CAPS_SIGNAL_ORDER = [
    "cameraTiltAvailable", "cameraPanAvailable", "cameraLightControlType",
    "inclinationSensorAvailable", "camera1Available", "camera2Available",
    "distanceLaserAvailable", "cameraDistanceMeasurementAvailable",
    "cameraDistanceMeasurementRange", "laserDistanceMeasurementRange",
    "cameraLightBoostAvailable", "errorLoggingAvailable", "pictureEnhancementAvailable",
    "pictureDefogModeAvailable", "distanceCounterAvailable", "locator512HzAvailable",
    "locator640HzAvailable", "locator33kHzAvailable", "pictureFlipAvailable",
    "shutterAvailable", "cameraZoomAvailable", "cameraAutoFocusAvailable",
    "cameraManualFocusAvailable", "remoteShutdownAvailable",
]

CAPS_RESET_ORDER = [
    "cameraTiltAvailable", "cameraPanAvailable", "cameraLightControlType",
    "inclinationSensorAvailable", "camera1Available", "camera2Available",
    "distanceLaserAvailable", "cameraDistanceMeasurementAvailable",
    "cameraDistanceMeasurementRange", "laserDistanceMeasurementRange",
    "cameraLightBoostAvailable", "errorLoggingAvailable", "pictureEnhancementAvailable",
    "pictureDefogModeAvailable", "pictureFlipAvailable", "shutterAvailable",
    "cameraZoomAvailable", "cameraAutoFocusAvailable", "cameraManualFocusAvailable",
    "distanceCounterAvailable", "locator33kHzAvailable", "locator512HzAvailable",
    "locator640HzAvailable", "remoteShutdownAvailable",
]

DATA_MEMBERS = [
    ("errorRecordList", ST + "ErrorRecordList", ST + "ErrorRecordList()", "ref"),
    ("softwareVersion", "QString", "QString()", "ref"),
    ("hardwareId", "QString", "QString()", "ref"),
    ("focusSpeed", "qint8", "0", "value"),
    ("zoomSpeed", "qint8", "0", "value"),
    ("zoomPosition", "quint8", "0", "value"),
    ("zoomFactor", "float", "0.0f", "value"),
    ("shutterPosition", "int", "0", "value"),
    ("cameraTiltSpeed", "qint8", "0", "value"),
    ("cameraPanSpeed", "qint8", "0", "value"),
    ("lightIntensity", "quint8", "0", "value"),
    ("cameraTemperature", "qint16", "0", "value"),
    ("cameraHumidity", "int", "0", "value"),
    ("cameraPressure", "quint16", "0", "value"),
    ("batteryPower", "quint8", "0", "value"),
    ("cameraTiltMotorCurrent", "int", "0", "value"),
    ("cameraPanMotorCurrent", "int", "0", "value"),
    ("activeCamera", ST + "Camera", ST + "Camera1", "value"),
    ("cameraTiltPosition", "qint16", "0", "value"),
    ("cameraPanPosition", "qint16", "0", "value"),
    ("hourCounter", "double", "0.0", "value"),
    ("inclination", "float", "0.0f", "value"),
    ("distanceCounter", "double", "0.0", "value"),
    ("distanceLaserReadout", "double", "0.0", "value"),
    ("rawFocusPosition", "quint16", "0", "value"),
    ("rawZoomPosition", "quint16", "0", "value"),
    ("pendingRawZoomPosition", "quint16", "0xFFFF", "value"),
    ("cameraLowerDistanceRange", "double", "0.0", "value"),
    ("cameraUpperDistanceRange", "double", "0.0", "value"),
    ("cameraDistanceRangesValid", "bool", "false", "value"),
    ("cameraPowerOnline", "bool", "false", "value"),
    ("digitalZoomEnabled", "bool", "false", "value"),
    ("aeAutoModeEnabled", "bool", "false", "value"),
    ("defogModeEnabled", "bool", "false", "value"),
    ("pictureFlipEnabled", "bool", "false", "value"),
    ("pictureStabilizerEnabled", "bool", "false", "value"),
    ("lightBoosterEnabled", "bool", "false", "value"),
    ("autoFocusEnabled", "bool", "false", "value"),
    ("pictureEnhancementEnabled", "bool", "false", "value"),
    ("lightBoosterAvailable", "bool", "false", "value"),
    ("zoomControlAvailable", "bool", "false", "value"),
    ("cameraDistanceMeasurementEnabled", "bool", "false", "value"),
    ("distanceLaserState", ST + "DistanceLaserState", ST + "DistanceLaserStateOff", "value"),
    ("cameraPressureState", ST + "PressureState", ST + "PressureStateNotAvailable", "value"),
    ("cameraTemperatureState", ST + "TemperatureState", ST + "TemperatureStateNotAvailable", "value"),
    ("powerSupplyType", ST + "PowerSupplyType", ST + "PowerSupplyTypeUnknown", "value"),
    ("locatorState", ST + "LocatorState", ST + "LocatorStateOff", "value"),
]

DATA_SIGNAL_ORDER = [
    "softwareVersion", "hardwareId", "cameraPowerOnline", "digitalZoomEnabled",
    "aeAutoModeEnabled", "defogModeEnabled", "pictureFlipEnabled",
    "pictureStabilizerEnabled", "pictureEnhancementEnabled", "lightBoosterEnabled",
    "autoFocusEnabled", "zoomSpeed", "zoomPosition", "zoomFactor", "focusSpeed",
    "shutterPosition", "cameraTiltSpeed", "cameraPanSpeed", "cameraTiltMotorCurrent",
    "cameraPanMotorCurrent", "cameraTiltPosition", "cameraPanPosition", "lightIntensity",
    "cameraTemperature", "cameraHumidity", "cameraPressure", "batteryPower", "hourCounter",
    "inclination", "distanceCounter", "cameraPressureState", "cameraTemperatureState",
    "lightBoosterAvailable", "zoomControlAvailable", "activeCamera", "powerSupplyType",
    "rawFocusPosition", "rawZoomPosition", "pendingRawZoomPosition", "distanceLaserState",
    "distanceLaserReadout", "cameraDistanceMeasurementEnabled", "cameraDistanceRangesValid",
    "cameraLowerDistanceRange", "cameraUpperDistanceRange", "errorRecordList", "locatorState",
]

DATA_RESET_ORDER = [
    "softwareVersion", "hardwareId",
    "cameraPowerOnline", "digitalZoomEnabled", "aeAutoModeEnabled", "defogModeEnabled",
    "pictureFlipEnabled", "pictureStabilizerEnabled", "lightBoosterEnabled",
    "autoFocusEnabled", "pictureEnhancementEnabled", "lightBoosterAvailable",
    "zoomControlAvailable", "cameraDistanceMeasurementEnabled", "cameraDistanceRangesValid",
    "cameraLowerDistanceRange", "cameraUpperDistanceRange", "distanceLaserState",
    "zoomSpeed", "zoomPosition", "zoomFactor", "focusSpeed", "shutterPosition",
    "cameraTiltSpeed", "cameraPanSpeed", "cameraTiltMotorCurrent", "cameraPanMotorCurrent",
    "cameraTiltPosition", "cameraPanPosition", "lightIntensity", "cameraTemperature",
    "cameraHumidity", "cameraPressure", "batteryPower", "hourCounter", "inclination",
    "distanceCounter", "distanceLaserReadout", "rawFocusPosition", "rawZoomPosition",
    "pendingRawZoomPosition",
    "cameraPressureState", "cameraTemperatureState", "powerSupplyType", "locatorState",
    "activeCamera",
    "errorRecordList",
]

# Setters that emit on every call rather than only on a change.
ALWAYS_EMIT = {"errorRecordList"}


def capital(name):
    return name[0].upper() + name[1:]


def check(members, signals, resets):
    names = [m[0] for m in members]
    assert sorted(names) == sorted(signals), "signal list does not match members"
    assert sorted(names) == sorted(resets), "reset list does not match members"


def param(member):
    name, ctype, _default, passing = member
    return ("const %s &" % ctype) if passing == "ref" else ("%s " % ctype)


def header(cls, guard_comment, members, signals):
    by_name = {m[0]: m for m in members}
    out = []
    out.append("// Generated by systemcontrol/generator/generate_storages.py; edit the tables there.")
    out.append("#pragma once")
    out.append("")
    out.append('#include "core/systemtypes.h"')
    out.append("")
    out.append("#include <QObject>")
    out.append("#include <QString>")
    out.append("")
    out.append("namespace Ryn {")
    out.append("namespace SystemControl {")
    out.append("")
    out.append("// " + guard_comment)
    out.append("class %s : public QObject" % cls)
    out.append("{")
    out.append("    Q_OBJECT")
    out.append("")
    out.append("public:")
    out.append("    explicit %s(QObject *parent = nullptr);" % cls)
    out.append("")
    for m in members:
        name, ctype = m[0], m[1]
        out.append("    %s %s() const { return m_%s; }" % (ctype, name, name))
    out.append("")
    for m in members:
        out.append("    void set%s(%svalue);" % (capital(m[0]), param(m)))
    out.append("")
    out.append("    // Every value back to its default, signalling only what changed.")
    out.append("    void reset();")
    out.append("")
    out.append("signals:")
    for s in signals:
        assert s in by_name
        out.append("    void %sChanged();" % s)
    out.append("")
    out.append("private:")
    for m in members:
        name, ctype, default = m[0], m[1], m[2]
        out.append("    %s m_%s = %s;" % (ctype, name, default))
    out.append("};")
    out.append("")
    out.append("} // namespace SystemControl")
    out.append("} // namespace Ryn")
    out.append("")
    return "\n".join(out)


def source(cls, include, members, resets):
    by_name = {m[0]: m for m in members}
    out = []
    out.append("// Generated by systemcontrol/generator/generate_storages.py; edit the tables there.")
    out.append('#include "%s"' % include)
    out.append("")
    out.append("namespace Ryn {")
    out.append("namespace SystemControl {")
    out.append("")
    out.append("%s::%s(QObject *parent)" % (cls, cls))
    out.append("    : QObject(parent)")
    out.append("{")
    out.append("}")
    out.append("")
    for m in members:
        name = m[0]
        out.append("void %s::set%s(%svalue)" % (cls, capital(name), param(m)))
        out.append("{")
        if name in ALWAYS_EMIT:
            out.append("    // Every received copy refreshes its readers, even an unchanged one.")
            out.append("    if (!m_%s.isSharedWith(value))" % name)
            out.append("        m_%s = value;" % name)
            out.append("    emit %sChanged();" % name)
        else:
            out.append("    if (m_%s != value) {" % name)
            out.append("        m_%s = value;" % name)
            out.append("        emit %sChanged();" % name)
            out.append("    }")
        out.append("}")
        out.append("")
    out.append("void %s::reset()" % cls)
    out.append("{")
    for r in resets:
        m = by_name[r]
        out.append("    set%s(%s);" % (capital(r), m[2]))
    out.append("}")
    out.append("")
    out.append("} // namespace SystemControl")
    out.append("} // namespace Ryn")
    out.append("")
    return "\n".join(out)


def write(name, text):
    path = os.path.join(OUT, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    check(CAPS_MEMBERS, CAPS_SIGNAL_ORDER, CAPS_RESET_ORDER)
    check(DATA_MEMBERS, DATA_SIGNAL_ORDER, DATA_RESET_ORDER)
    write("systemcapsstorage.h", header(
        "CSystemCapsStorage",
        "What the connected system type offers; written by its query logic.",
        CAPS_MEMBERS, CAPS_SIGNAL_ORDER))
    write("systemcapsstorage.cpp", source(
        "CSystemCapsStorage", "systemcontrol/systemcapsstorage.h", CAPS_MEMBERS, CAPS_RESET_ORDER))
    write("systemdatastorage.h", header(
        "CSystemDataStorage",
        "Current readouts and control settings of the connected system.",
        DATA_MEMBERS, DATA_SIGNAL_ORDER))
    write("systemdatastorage.cpp", source(
        "CSystemDataStorage", "systemcontrol/systemdatastorage.h", DATA_MEMBERS, DATA_RESET_ORDER))


if __name__ == "__main__":
    main()
