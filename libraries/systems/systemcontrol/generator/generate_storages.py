#!/usr/bin/env python3
"""Writes the capability and data storages of RynSystems, and the program's QML views of the
values the system facades pass on, from the tables below.

Each stored value gets a getter, a set-and-emit setter and an argument-less
change signal. moc has to see every signal, so the classes are written out in
full instead of being expanded by macros. Run after editing a table:

    python3 libraries/systems/systemcontrol/generator/generate_storages.py

and commit the generated files (four next to this folder, two in app/inspection).
With --check nothing is written: it lists the generated files that differ from
the tables and fails if there is any; ctest runs it.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "..", ".."))
APP_OUT = os.path.join(ROOT, "app", "inspection")

ST = "SystemTypes::"


# The last column of a table row says which system facade passes the stored value on to the
# program, and under which name when it is not the stored one (and, for a control, the setter's
# name when it is not set + Name). The program's QML views forward every value a facade passes
# on; a row without the column stays inside the library.
def shown(facade, name=None, setter=None):
    return {"facade": facade, "name": name, "setter": setter}


CAPS = shown("caps")
READOUTS = shown("readouts")
CONTROL = shown("control")

# name, C++ type, default expression, how the setter takes it ("value" or "ref"), the facade
# that shows it (see shown)
CAPS_MEMBERS = [
    ("cameraDistanceMeasurementRange", "double", "0.0", "value", CAPS),
    ("laserDistanceMeasurementRange", "double", "0.0", "value", CAPS),
    ("cameraLightControlType", ST + "LightControlType", ST + "LightControlTypeNone", "value", CAPS),
    ("cameraPanAvailable", "bool", "false", "value", CAPS),
    ("cameraTiltAvailable", "bool", "false", "value", CAPS),
    ("inclinationSensorAvailable", "bool", "false", "value", CAPS),
    ("camera1Available", "bool", "false", "value", CAPS),
    ("camera2Available", "bool", "false", "value", CAPS),
    ("distanceLaserAvailable", "bool", "false", "value", CAPS),
    ("cameraDistanceMeasurementAvailable", "bool", "false", "value", CAPS),
    ("cameraLightBoostAvailable", "bool", "false", "value", CAPS),
    ("errorLoggingAvailable", "bool", "false", "value", CAPS),
    ("pictureEnhancementAvailable", "bool", "false", "value", CAPS),
    ("pictureDefogModeAvailable", "bool", "false", "value", CAPS),
    ("pictureFlipAvailable", "bool", "false", "value", CAPS),
    ("shutterAvailable", "bool", "false", "value", CAPS),
    ("cameraZoomAvailable", "bool", "false", "value", CAPS),
    ("cameraAutoFocusAvailable", "bool", "false", "value", CAPS),
    ("cameraManualFocusAvailable", "bool", "false", "value", CAPS),
    ("distanceCounterAvailable", "bool", "false", "value", CAPS),
    ("locator512HzAvailable", "bool", "false", "value", CAPS),
    ("locator640HzAvailable", "bool", "false", "value", CAPS),
    ("locator33kHzAvailable", "bool", "false", "value", CAPS),
    ("remoteShutdownAvailable", "bool", "false", "value", CAPS),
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
    ("errorRecordList", ST + "ErrorRecordList", ST + "ErrorRecordList()", "ref", shown("readouts", "errorLogData")),
    ("softwareVersion", "QString", "QString()", "ref", READOUTS),
    ("hardwareId", "QString", "QString()", "ref", READOUTS),
    ("focusSpeed", "qint8", "0", "value", CONTROL),
    ("zoomSpeed", "qint8", "0", "value", CONTROL),
    ("zoomPosition", "quint8", "0", "value", CONTROL),
    ("zoomFactor", "float", "0.0f", "value", READOUTS),
    ("shutterPosition", "int", "0", "value", CONTROL),
    ("cameraTiltSpeed", "qint8", "0", "value", CONTROL),
    ("cameraPanSpeed", "qint8", "0", "value", CONTROL),
    ("lightIntensity", "quint8", "0", "value", CONTROL),
    ("cameraTemperature", "qint16", "0", "value", READOUTS),
    ("cameraHumidity", "int", "0", "value", READOUTS),
    ("cameraPressure", "quint16", "0", "value", READOUTS),
    ("batteryPower", "quint8", "0", "value", READOUTS),
    ("cameraTiltMotorCurrent", "int", "0", "value", READOUTS),
    ("cameraPanMotorCurrent", "int", "0", "value", READOUTS),
    ("activeCamera", ST + "Camera", ST + "Camera1", "value", CONTROL),
    ("cameraTiltPosition", "qint16", "0", "value", CONTROL),
    ("cameraPanPosition", "qint16", "0", "value", CONTROL),
    ("hourCounter", "double", "0.0", "value", READOUTS),
    ("inclination", "float", "0.0f", "value", READOUTS),
    ("distanceCounter", "double", "0.0", "value", CONTROL),
    ("distanceLaserReadout", "double", "0.0", "value", shown("readouts", "laserDistance")),
    ("rawFocusPosition", "quint16", "0", "value"),
    ("rawZoomPosition", "quint16", "0", "value"),
    ("pendingRawZoomPosition", "quint16", "0xFFFF", "value"),
    ("cameraLowerDistanceRange", "double", "0.0", "value", READOUTS),
    ("cameraUpperDistanceRange", "double", "0.0", "value", READOUTS),
    ("cameraDistanceRangesValid", "bool", "false", "value", READOUTS),
    ("cameraPowerOnline", "bool", "false", "value", CONTROL),
    ("digitalZoomEnabled", "bool", "false", "value", CONTROL),
    ("aeAutoModeEnabled", "bool", "false", "value", shown("control", setter="setAEAutoModeEnabled")),
    ("defogModeEnabled", "bool", "false", "value", CONTROL),
    ("pictureFlipEnabled", "bool", "false", "value", CONTROL),
    ("pictureStabilizerEnabled", "bool", "false", "value", CONTROL),
    ("lightBoosterEnabled", "bool", "false", "value", CONTROL),
    ("autoFocusEnabled", "bool", "false", "value", CONTROL),
    ("pictureEnhancementEnabled", "bool", "false", "value", CONTROL),
    ("lightBoosterAvailable", "bool", "false", "value", READOUTS),
    ("zoomControlAvailable", "bool", "false", "value", READOUTS),
    ("cameraDistanceMeasurementEnabled", "bool", "false", "value", CONTROL),
    ("distanceLaserState", ST + "DistanceLaserState", ST + "DistanceLaserStateOff", "value", READOUTS),
    ("cameraPressureState", ST + "PressureState", ST + "PressureStateNotAvailable", "value", READOUTS),
    ("cameraTemperatureState", ST + "TemperatureState", ST + "TemperatureStateNotAvailable", "value", READOUTS),
    ("powerSupplyType", ST + "PowerSupplyType", ST + "PowerSupplyTypeUnknown", "value", READOUTS),
    ("locatorState", ST + "LocatorState", ST + "LocatorStateOff", "value", CONTROL),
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

# Values a facade works out itself; they reach QML like the stored ones.
# facade, name, C++ type, setter (None: read only)
DERIVED = [
    ("readouts", "systemPressureState", ST + "PressureState", None),
    ("readouts", "systemTemperatureState", ST + "TemperatureState", None),
    ("control", "distanceLaserEnabled", "bool", "setDistanceLaserEnabled"),
]

# Calls the QML views pass on besides the values.
INVOKABLES = {"control": ["stopMovement"]}

# The QML view of each facade: facade, QML class, facade class, comment.
QML_VIEWS = [
    ("readouts", "CQmlSystemReadouts", "CSystemReadouts",
     ["The connected system's readouts, for QML."]),
    ("control", "CQmlSystemControl", "CSystemControl",
     ["The camera and accessory controls, for QML. Integer settings are narrowed to the",
      "facade's parameter types; values outside them are the caller's fault."]),
    ("caps", "CQmlSystemCaps", "CSystemCaps",
     ["What the connected system can do, for QML; all false or 0 without a system."]),
]

# QML sees the narrow integers as int.
NARROW_INTEGERS = {"qint8", "quint8", "qint16", "quint16"}


def capital(name):
    return name[0].upper() + name[1:]


def check(members, signals, resets):
    names = [m[0] for m in members]
    assert sorted(names) == sorted(signals), "signal list does not match members"
    assert sorted(names) == sorted(resets), "reset list does not match members"


def param(member):
    ctype, passing = member[1], member[3]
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


def qml_type(ctype):
    if ctype in NARROW_INTEGERS:
        return "int"
    return "Ryn::" + ctype if ctype.startswith(ST) else ctype


def qml_values(facade):
    """The values a facade shows: (name, C++ type, setter or None), stored ones first."""
    values = []
    for members in (CAPS_MEMBERS, DATA_MEMBERS):
        for m in members:
            if len(m) < 5 or m[4]["facade"] != facade:
                continue
            shows = m[4]
            name = shows["name"] or m[0]
            setter = None
            if facade == "control":
                setter = shows["setter"] or "set" + capital(name)
            values.append((name, m[1], setter))
    for owner, name, ctype, setter in DERIVED:
        if owner == facade:
            values.append((name, ctype, setter))
    return values


GENERATED_BY = ("// Generated by libraries/systems/systemcontrol/generator/generate_storages.py; "
                "edit the tables there.")


def qml_header():
    out = [GENERATED_BY, "#pragma once", "", '#include "core/systemtypes.h"', "",
           "#include <QObject>", "#include <QString>", "",
           "namespace Ryn {", "namespace SystemControl {"]
    for _facade, _qml, cls, _comment in sorted(QML_VIEWS, key=lambda v: v[2]):
        out.append("class %s;" % cls)
    out += ["} // namespace SystemControl", "} // namespace Ryn", "",
            "// QML views of the values the system facades pass on. Each forwards every call and change",
            "// signal to the facade it wraps (not owned) and keeps nothing of its own."]
    for facade, qml, cls, comment in QML_VIEWS:
        values = qml_values(facade)
        out.append("")
        out += ["// " + line for line in comment]
        out += ["class %s : public QObject" % qml, "{", "    Q_OBJECT"]
        for name, ctype, setter in values:
            write_part = " WRITE %s" % setter if setter else ""
            out.append("    Q_PROPERTY(%s %s READ %s%s NOTIFY %sChanged)" % (qml_type(ctype), name, name, write_part, name))
        out += ["", "public:", "    explicit %s(Ryn::SystemControl::%s *facade);" % (qml, cls), ""]
        for name, ctype, setter in values:
            out.append("    %s %s() const;" % (qml_type(ctype), name))
            if setter:
                out.append("    void %s(%s value);" % (setter, qml_type(ctype)))
        if facade in INVOKABLES:
            out.append("")
            for call in INVOKABLES[facade]:
                out.append("    Q_INVOKABLE void %s();" % call)
        out += ["", "signals:"]
        for name, _ctype, _setter in values:
            out.append("    void %sChanged();" % name)
        out += ["", "private:", "    Ryn::SystemControl::%s *m_facade;" % cls, "};"]
    out.append("")
    return "\n".join(out)


def qml_source(header_name):
    out = [GENERATED_BY, '#include "%s"' % header_name, ""]
    for _facade, _qml, cls, _comment in sorted(QML_VIEWS, key=lambda v: v[2].lower()):
        out.append('#include "systemcontrol/%s.h"' % cls[1:].lower())
    for facade, qml, cls, _comment in QML_VIEWS:
        values = qml_values(facade)
        full = "Ryn::SystemControl::" + cls
        out += ["", "%s::%s(%s *facade)" % (qml, qml, full), "    : m_facade(facade)", "{"]
        for name, _ctype, _setter in values:
            out.append("    connect(facade, &%s::%sChanged, this, &%s::%sChanged);" % (full, name, qml, name))
        out.append("}")
        for name, ctype, setter in values:
            out += ["", "%s %s::%s() const" % (qml_type(ctype), qml, name), "{",
                    "    return m_facade->%s();" % name, "}"]
            if setter:
                argument = "value"
                if qml_type(ctype) != ("Ryn::" + ctype if ctype.startswith(ST) else ctype):
                    argument = "static_cast<%s>(value)" % ctype
                out += ["", "void %s::%s(%s value)" % (qml, setter, qml_type(ctype)), "{",
                        "    m_facade->%s(%s);" % (setter, argument), "}"]
        for call in INVOKABLES.get(facade, []):
            out += ["", "void %s::%s()" % (qml, call), "{", "    m_facade->%s();" % call, "}"]
    out.append("")
    return "\n".join(out)


def outputs():
    """Every generated file: path, text."""
    check(CAPS_MEMBERS, CAPS_SIGNAL_ORDER, CAPS_RESET_ORDER)
    check(DATA_MEMBERS, DATA_SIGNAL_ORDER, DATA_RESET_ORDER)
    return [
        (os.path.join(OUT, "systemcapsstorage.h"), header(
            "CSystemCapsStorage",
            "What the connected system type offers; written by its query logic.",
            CAPS_MEMBERS, CAPS_SIGNAL_ORDER)),
        (os.path.join(OUT, "systemcapsstorage.cpp"), source(
            "CSystemCapsStorage", "systemcontrol/systemcapsstorage.h", CAPS_MEMBERS, CAPS_RESET_ORDER)),
        (os.path.join(OUT, "systemdatastorage.h"), header(
            "CSystemDataStorage",
            "Current readouts and control settings of the connected system.",
            DATA_MEMBERS, DATA_SIGNAL_ORDER)),
        (os.path.join(OUT, "systemdatastorage.cpp"), source(
            "CSystemDataStorage", "systemcontrol/systemdatastorage.h", DATA_MEMBERS, DATA_RESET_ORDER)),
        (os.path.join(APP_OUT, "systemvalueqmlfacades.h"), qml_header()),
        (os.path.join(APP_OUT, "systemvalueqmlfacades.cpp"), qml_source("systemvalueqmlfacades.h")),
    ]


def current(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return None


def main(argv):
    parser = argparse.ArgumentParser(
        description="Writes the RynSystems storages and the program's QML views of the system values "
                    "from the tables in this script.")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; list the generated files that differ from the tables "
                             "and fail if there is any")
    args = parser.parse_args(argv)

    files = outputs()
    if args.check:
        stale = [path for path, text in files if current(path) != text]
        for path in stale:
            print("stale: %s (run %s)" % (os.path.relpath(path, ROOT), os.path.relpath(__file__, ROOT)))
        return 1 if stale else 0
    for path, text in files:
        if current(path) != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
