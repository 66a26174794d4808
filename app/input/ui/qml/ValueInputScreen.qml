import QtQuick 2.15
import InputValueProxyValidator 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// Asks for one value. With a minimum or maximum the value is a number within them, otherwise a
// text. OK hands the value to screenCallback; closing the screen otherwise hands undefined.
StandardScreen {
    id: screen

    property var defaultValue
    property var minimumValue
    property var maximumValue
    property int decimals: 2
    // 0: any text; 1: a project name, which must not hold "&", "<" or ">" and must fit a folder name.
    property int validationType: 0
    property bool projectNameWarningVisible: false
    // Why the last edit of a project name was refused: a character, or the length.
    property bool _projectNameTooLong: false

    readonly property bool numeric: typeof minimumValue === "number" || typeof maximumValue === "number"
    readonly property bool acceptable: input.acceptableInput

    onCloseButtonClicked: screenManager.close()

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.ValueInputScreen"
    }

    function accept() {
        if (!acceptable)
            return
        result = numeric ? Number.fromLocaleString(Qt.locale(), input.text) : input.text
        screenManager.close()
    }

    // Refuses the characters a project name must not hold, and a name too long for its folder, and
    // says so.
    InputValueProxyValidator {
        id: textValidator
        validationType: screen.validationType
        onValidationFailed: {
            screen._projectNameTooLong = false
            screen.projectNameWarningVisible = true
        }
        onNameTooLong: {
            screen._projectNameTooLong = true
            screen.projectNameWarningVisible = true
        }
    }

    DoubleValidator {
        id: numberValidator
        bottom: typeof screen.minimumValue === "number" ? screen.minimumValue : -Infinity
        top: typeof screen.maximumValue === "number" ? screen.maximumValue : Infinity
        decimals: screen.decimals
        notation: DoubleValidator.StandardNotation
        locale: Qt.locale().name
    }

    TextField {
        id: input
        objectName: "valueInput"
        x: screen.clientColumnPos(2)
        y: screen.clientRowPos(4)
        width: screen.controlWidth(20)
        height: screen.controlHeight(2)
        focus: true
        validator: screen.numeric ? numberValidator : textValidator
        inputMethodHints: screen.numeric ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
        text: {
            if (screen.defaultValue === undefined || screen.defaultValue === null)
                return ""
            if (typeof screen.defaultValue === "number")
                return Number(screen.defaultValue).toLocaleString(Qt.locale(), "f", screen.decimals)
            return String(screen.defaultValue)
        }
        onAccepted: screen.accept()
    }

    Label {
        objectName: "rangeText"
        x: screen.clientColumnPos(2)
        y: screen.clientRowPos(6)
        width: screen.controlWidth(20)
        height: screen.controlHeight(1)
        visible: screen.numeric
        color: screen.acceptable ? Design.secondaryTextColor : Design.warningColor
        text: tr.txt("ValueRange", "Allowed range: {0} to {1}",
                     [typeof screen.minimumValue === "number" ? screen.minimumValue : "",
                      typeof screen.maximumValue === "number" ? screen.maximumValue : ""])
    }

    Label {
        objectName: "projectNameWarning"
        x: screen.clientColumnPos(2)
        y: screen.clientRowPos(6)
        width: screen.controlWidth(20)
        height: screen.controlHeight(2)
        visible: screen.projectNameWarningVisible
        color: Design.warningColor
        wrapMode: Text.WordWrap
        text: screen._projectNameTooLong
              ? tr.txt("ProjectNameTooLong", "The project name cannot be any longer: it is also the name of the project's folder.")
              : tr.txt("InvalidProjectNameCharacters", "A project name must not contain the characters &, < and >.")
    }

    Button {
        objectName: "okButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        enabled: screen.acceptable
        text: tr.txt("TxtButtonOK", "OK")
        onClicked: screen.accept()
    }
}
