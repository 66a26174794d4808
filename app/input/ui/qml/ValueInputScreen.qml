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
    // 0: any text; 1: a project name, which must not hold "&", "<" or ">", must fit a folder name and
    // must hold more than blanks; 2: a web address (http:// or https:// and a server).
    property int validationType: 0
    // Why the text is not taken, or why the last edit was refused (InputValueProxyValidator.Problem).
    // It goes with its cause: the next edit looks again.
    property int inputProblem: InputValueProxyValidator.NoProblem

    readonly property bool numeric: typeof minimumValue === "number" || typeof maximumValue === "number"
    // The number in the field, or NaN.
    readonly property real typedNumber: {
        if (!numeric || input.text.trim() === "")
            return NaN
        try {
            return Number.fromLocaleString(Qt.locale(), input.text)
        } catch (e) {
            return NaN
        }
    }
    readonly property bool inRange: !isNaN(typedNumber)
                                    && (typeof minimumValue !== "number" || typedNumber >= minimumValue)
                                    && (typeof maximumValue !== "number" || typedNumber <= maximumValue)
    readonly property bool acceptable: input.acceptableInput && (!numeric || inRange)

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

    // Refuses the characters a project name must not hold and a name too long for its folder, and
    // says so; a blank name or a text that is no web address stays in the field, with the reason.
    InputValueProxyValidator {
        id: textValidator
        validationType: screen.validationType
        onValidationFailed: screen.inputProblem = InputValueProxyValidator.ForbiddenCharacter
        onNameTooLong: screen.inputProblem = InputValueProxyValidator.NameTooLong
    }

    function lookAtText() {
        if (!numeric)
            inputProblem = textValidator.problemOf(input.text)
    }

    Component.onCompleted: lookAtText()

    // Either sign and the range's digits may be typed: a number outside the range stays in the
    // field, and the line below says why OK does not take it.
    readonly property real _typingBound: typeof minimumValue === "number" && typeof maximumValue === "number"
                                         ? Math.max(Math.abs(minimumValue), Math.abs(maximumValue)) : Infinity

    DoubleValidator {
        id: numberValidator
        bottom: -screen._typingBound
        top: screen._typingBound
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
        onTextChanged: screen.lookAtText()
    }

    function formatLimit(value) {
        return typeof value === "number" ? Number(value).toLocaleString(Qt.locale(), "f", decimals) : ""
    }

    Label {
        objectName: "rangeText"
        x: screen.clientColumnPos(2)
        y: screen.clientRowPos(6)
        width: screen.controlWidth(20)
        height: screen.controlHeight(2)
        visible: screen.numeric
        color: screen.acceptable ? Design.secondaryTextColor : Design.warningColor
        wrapMode: Text.WordWrap
        text: screen.acceptable || input.text === ""
              ? tr.txt("ValueRange", "Allowed range: {0} to {1}",
                       [screen.formatLimit(screen.minimumValue), screen.formatLimit(screen.maximumValue)])
              : tr.txt("ValueOutOfRange", "This value is not allowed: it must lie between {0} and {1}.",
                       [screen.formatLimit(screen.minimumValue), screen.formatLimit(screen.maximumValue)])
    }

    Label {
        objectName: "inputWarning"
        x: screen.clientColumnPos(2)
        y: screen.clientRowPos(6)
        width: screen.controlWidth(20)
        height: screen.controlHeight(2)
        visible: !screen.numeric && screen.inputProblem !== InputValueProxyValidator.NoProblem
        color: Design.warningColor
        wrapMode: Text.WordWrap
        text: {
            switch (screen.inputProblem) {
            case InputValueProxyValidator.ForbiddenCharacter:
                return tr.txt("InvalidProjectNameCharacters", "A project name must not contain the characters &, < and >.")
            case InputValueProxyValidator.NameTooLong:
                return tr.txt("ProjectNameTooLong", "The project name cannot be any longer: it is also the name of the project's folder.")
            case InputValueProxyValidator.BlankName:
                return tr.txt("ProjectNameBlank", "A project name cannot consist of spaces only.")
            case InputValueProxyValidator.NotWebAddress:
                return tr.txt("NotAWebAddress", "This is not a web address: it must begin with http:// or https:// followed by the name of a server.")
            default:
                return ""
            }
        }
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
