import QtQuick 2.15
import controls 1.0
import utils 1.0
import "MessageBox.js" as MessageBox

// The message box: a text in the middle of the screen and up to three buttons at the bottom.
StandardScreen {
    id: screen

    property string text
    property bool questionButtons: false
    property bool cancelButton: false
    property bool rememberButton: false
    property string yesButtonText
    property string noButtonText
    property string cancelButtonText

    // single: OK; singleRemember: remember + OK; dual: Yes + No; tripleCancel: Yes + No + Cancel;
    // tripleRemember: Yes + remember + No, where No answers Cancel.
    readonly property string buttonLayout: questionButtons
        ? (rememberButton ? "tripleRemember" : (cancelButton ? "tripleCancel" : "dual"))
        : (rememberButton ? "singleRemember" : "single")

    closeButtonVisible: false

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.MessageBox"
    }

    // "information", "error", "question" or "confirmation", as MessageBox.js opens it.
    property string kind: captionError ? "error" : (questionButtons ? "question" : "information")

    // A box that brings no caption of its own is titled by its kind, in the current language.
    function defaultCaption() {
        switch (kind) {
        case "error":
            return tr.txt("CaptionError", "Error")
        case "question":
        case "confirmation":
            return tr.txt("CaptionQuestion", "Confirmation required")
        default:
            return tr.txt("CaptionInformation", "Information")
        }
    }

    function init() {
        if (captionText === "")
            captionText = Qt.binding(function() { return screen.defaultCaption() })
    }

    function _choose(text, defaultText) {
        return text.length > 0 ? text : defaultText
    }

    function finish(action) {
        var value = action
        if (rememberChoice.visible && rememberChoice.checked)
            value = (value | MessageBox.Action.Remember) >>> 0
        result = value
        screenManager.close()
    }

    Label {
        id: messageText
        objectName: "messageText"
        x: screen.width / 4 - screen.clientArea.x
        y: screen.height / 4 - screen.controlHeight(1) - screen.clientArea.y
        width: screen.width / 2
        height: screen.height / 2
        text: screen.text
        // Paths and file names have no spaces to break at.
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        elide: Text.ElideNone
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Button {
        id: leftButton
        objectName: "leftButton"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        visible: screen.questionButtons
        text: screen._choose(screen.yesButtonText, tr.txt("TxtButtonYes", "Yes"))
        onClicked: screen.finish(MessageBox.Action.Yes)
    }

    CheckButton {
        id: rememberChoice
        objectName: "rememberButton"
        x: screen.clientColumnPos(9)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        visible: screen.rememberButton
        property bool remember: false
        checked: remember
        text: tr.txt("ButtonRememberChoice", "Do Not Show Again")
        onClicked: remember = !remember
    }

    Button {
        id: centerButton
        objectName: "centerButton"
        x: screen.clientColumnPos(9)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        visible: screen.buttonLayout === "tripleCancel"
        text: screen._choose(screen.noButtonText, tr.txt("TxtButtonNo", "No"))
        onClicked: screen.finish(MessageBox.Action.No)
    }

    Button {
        id: rightButton
        objectName: "rightButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        text: {
            switch (screen.buttonLayout) {
            case "dual":
            case "tripleRemember":
                return screen._choose(screen.noButtonText, tr.txt("TxtButtonNo", "No"))
            case "tripleCancel":
                return screen._choose(screen.cancelButtonText, tr.txt("TxtButtonCancel", "Cancel"))
            default:
                return tr.txt("TxtButtonOK", "OK")
            }
        }
        onClicked: {
            switch (screen.buttonLayout) {
            case "dual":
                screen.finish(MessageBox.Action.No)
                break
            case "tripleCancel":
            case "tripleRemember":
                screen.finish(MessageBox.Action.Cancel)
                break
            default:
                screen.finish(MessageBox.Action.Yes)
            }
        }
    }
}
