import QtQuick 2.15
import ScreenControllers 1.0
import SystemControl 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// The connected system's state: its active alarms, the warnings its controller logged, and its
// readouts, with two buttons that tilt the camera while they are held.
StandardScreen {
    id: screen
    objectName: "ErrorLogScreen"

    captionText: tr.txt("TxtDialogCaption", "System State")
    onCloseButtonClicked: screenManager.close()

    readonly property var readouts: typeof system !== "undefined" && system ? system.readouts : null
    readonly property var control: typeof system !== "undefined" && system ? system.control : null
    // 0 active alarms, 1 warning log, 2 system information.
    property int currentTab: 0

    function init() {
        controller.requestErrorLog()
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.ErrorLogScreen"
    }

    ErrorLogScreenController {
        id: controller
    }

    function iconOf(code) {
        switch (code) {
        case SystemTypes.LoggedErrorPressureLow:
            return "icons/pressure_low.svg"
        case SystemTypes.LoggedErrorPressureHigh:
            return "icons/pressure_high.svg"
        case SystemTypes.LoggedErrorLightTempHigh:
            return "icons/light_temperature_high.svg"
        default:
            return ""
        }
    }

    // Through the program's formatter: it follows a change of language.
    function number(value, decimals) {
        return formatHelper.formatNumberValue(Number(value), decimals)
    }

    // --- Tabs -----------------------------------------------------------------------------------

    Row {
        id: tabs
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(0)
        spacing: screen.controlSpacing * 2

        Repeater {
            model: [
                { name: "alarmsTab", text: tr.txt("TxtTabAlarms", "Active Alarms") },
                { name: "warningLogTab", text: tr.txt("TxtTabWarningLog", "Warning Log") },
                { name: "systemInformationTab", text: tr.txt("TxtTabSystemInformation", "System Information") }
            ]
            CheckButton {
                objectName: modelData.name
                width: (page.width - 2 * tabs.spacing) / 3
                height: screen.controlHeight(2)
                pixelSizeReference: Design.fontSizeLarge
                text: modelData.text
                checked: screen.currentTab === index
                onClicked: screen.currentTab = index
            }
        }
    }

    Item {
        id: page
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(24)
        height: screen.controlHeight(16)
    }

    // --- Active alarms --------------------------------------------------------------------------

    Column {
        id: alarms
        objectName: "alarmsPage"
        x: page.x + Design.px(24)
        y: page.y + Design.px(24)
        width: page.width - Design.px(48)
        spacing: Design.px(16)
        visible: screen.currentTab === 0

        readonly property int pressureState: screen.readouts ? screen.readouts.cameraPressureState : SystemTypes.PressureStateNotAvailable
        readonly property int temperatureState: screen.readouts ? screen.readouts.cameraTemperatureState : SystemTypes.TemperatureStateNotAvailable
        readonly property bool pressureAlarm: pressureState === SystemTypes.PressureStateTooHigh || pressureState === SystemTypes.PressureStateTooLow
        readonly property bool temperatureAlarm: temperatureState === SystemTypes.TemperatureStateTooHigh || temperatureState === SystemTypes.TemperatureStateTooLow

        AlarmItem {
            objectName: "pressureAlarm"
            height: screen.rowsHeight(2)
            visible: alarms.pressureAlarm
            icon: alarms.pressureState === SystemTypes.PressureStateTooHigh ? "icons/pressure_high.svg" : "icons/pressure_low.svg"
            text: alarms.pressureState === SystemTypes.PressureStateTooHigh
                  ? tr.txt("TxtAlarmCameraPressureTooHigh", "Camera Pressure Too High")
                  : tr.txt("TxtAlarmCameraPressureTooLow", "Camera Pressure Too Low")
        }

        AlarmItem {
            objectName: "temperatureAlarm"
            height: screen.rowsHeight(2)
            visible: alarms.temperatureAlarm
            icon: alarms.temperatureState === SystemTypes.TemperatureStateTooHigh ? "icons/temperature_high.svg" : "icons/temperature_low.svg"
            text: alarms.temperatureState === SystemTypes.TemperatureStateTooHigh
                  ? tr.txt("TxtAlarmCameraTemperatureTooHigh", "Camera Temperature Too High")
                  : tr.txt("TxtAlarmCameraTemperatureTooLow", "Camera Temperature Too Low")
        }
    }

    Label {
        objectName: "noActiveAlarmsLabel"
        anchors.centerIn: page
        visible: screen.currentTab === 0 && !alarms.pressureAlarm && !alarms.temperatureAlarm
        color: Design.secondaryTextColor
        pixelSizeReference: Design.fontSizeLarge
        text: tr.txt("TxtLabelNoActiveAlarms", "No Active Alarms")
    }

    component AlarmItem: Rectangle {
        property string icon
        property alias text: alarmText.text

        width: parent ? parent.width : 0
        radius: Design.px(Design.radius)
        color: Design.errorCaptionColor

        Image {
            id: alarmIcon
            x: Design.px(24)
            anchors.verticalCenter: parent.verticalCenter
            width: parent.height - Design.px(32)
            height: width
            sourceSize.width: width
            sourceSize.height: height
            source: parent.icon
        }
        Label {
            id: alarmText
            objectName: "alarmText"
            anchors.left: alarmIcon.right
            anchors.leftMargin: Design.px(32)
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            pixelSizeReference: Design.fontSizeLarge
            font.bold: true
        }
    }

    // --- Warning log ----------------------------------------------------------------------------

    ListView {
        id: warningLog
        objectName: "warningLog"
        x: page.x
        y: page.y
        width: page.width
        height: page.height
        visible: screen.currentTab === 1
        clip: true
        spacing: Design.px(8)
        boundsBehavior: Flickable.StopAtBounds
        model: controller.errorLogModel

        delegate: Rectangle {
            objectName: "warningLogRow"
            width: warningLog.width
            height: screen.rowsHeight(1.5)
            radius: Design.px(Design.radius)
            color: index % 2 === 0 ? Design.buttonColor : Design.captionColor

            Image {
                id: rowIcon
                objectName: "warningIcon"
                x: Design.px(24)
                anchors.verticalCenter: parent.verticalCenter
                width: parent.height - Design.px(24)
                height: width
                sourceSize.width: width
                sourceSize.height: height
                source: screen.iconOf(modelData_ErrorCode)
                visible: String(source) !== ""
            }
            Label {
                objectName: "warningTime"
                x: Design.px(24) + rowIcon.width + Design.px(32)
                width: screen.columnsWidth(3)
                height: parent.height
                horizontalAlignment: Text.AlignRight
                color: Design.secondaryTextColor
                text: modelData_ErrorTime
            }
            Label {
                objectName: "warningMessage"
                x: screen.columnsWidth(5)
                width: parent.width - x - Design.px(24)
                height: parent.height
                text: modelData_ErrorMessage
            }
        }
    }

    Label {
        objectName: "noLoggedErrorsLabel"
        anchors.centerIn: page
        visible: screen.currentTab === 1 && warningLog.count === 0
        color: Design.secondaryTextColor
        pixelSizeReference: Design.fontSizeLarge
        text: tr.txt("TxtLabelNoLoggedErrors", "No Logged Errors Available")
    }

    // --- System information ---------------------------------------------------------------------

    Grid {
        id: information
        objectName: "systemInformationPage"
        x: page.x + screen.columnsWidth(1)
        y: page.y + Design.px(24)
        columns: 2
        columnSpacing: Design.px(40)
        rowSpacing: Design.px(8)
        visible: screen.currentTab === 2

        // Each entry is a row of two cells: its label and its value.
        readonly property var rows: [
            { label: tr.txt("TxtLabelSoftwareVersion", "Software Version:"),
              value: screen.readouts ? screen.readouts.softwareVersion : "" },
            { label: tr.txt("TxtLabelHourCounter", "Hour Counter:"),
              value: screen.readouts ? screen.number(screen.readouts.hourCounter, 2) + " h" : "" },
            { label: tr.txt("TxtLabelTemperature", "Temperature:"),
              value: screen.readouts ? screen.readouts.cameraTemperature + " °C" : "" },
            { label: tr.txt("TxtLabelHumidity", "Humidity:"),
              value: screen.readouts ? screen.readouts.cameraHumidity + " %" : "" },
            { label: tr.txt("TxtLabelPressure", "Pressure:"),
              value: screen.readouts ? screen.readouts.cameraPressure + " mbar" : "" },
            { label: tr.txt("TxtLabelTiltMotorCurrent", "Tilt Motor Current:"),
              value: screen.readouts ? screen.readouts.cameraTiltMotorCurrent + " mA" : "" },
            { label: tr.txt("TxtLabelInclination", "Inclination:"),
              value: screen.readouts ? screen.number(screen.readouts.inclination, 1) + "°" : "" }
        ]

        Repeater {
            model: information.rows.length * 2
            delegate: Label {
                readonly property bool isLabel: index % 2 === 0
                readonly property var entry: information.rows[Math.floor(index / 2)]
                objectName: isLabel ? "informationLabel" : "informationValue"
                width: screen.columnsWidth(isLabel ? 7 : 6)
                height: screen.rowsHeight(1.5)
                pixelSizeReference: Design.fontSizeLarge
                // Some languages name a reading in more words than a line holds.
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                lineHeight: 0.9
                color: isLabel ? Design.secondaryTextColor : Design.textColor
                text: isLabel ? entry.label : entry.value
            }
        }
    }

    // Held down, the camera tilts; released, it stops.
    Column {
        x: page.x + screen.columnsWidth(17)
        y: page.y + Design.px(24)
        spacing: Design.px(24)
        visible: screen.currentTab === 2

        Repeater {
            model: [
                { name: "tiltUpButton", text: tr.txt("TxtButtonTiltUp", "Tilt Up"), speed: 100 },
                { name: "tiltDownButton", text: tr.txt("TxtButtonTiltDown", "Tilt Down"), speed: -100 }
            ]
            Button {
                objectName: modelData.name
                width: screen.controlWidth(6)
                height: screen.controlHeight(2)
                pixelSizeReference: Design.fontSizeLarge
                enabled: screen.control !== null
                text: modelData.text
                onPressed: screen.control.cameraTiltSpeed = modelData.speed
                onReleased: screen.control.cameraTiltSpeed = 0
                onCanceled: screen.control.cameraTiltSpeed = 0
            }
        }
    }
}
