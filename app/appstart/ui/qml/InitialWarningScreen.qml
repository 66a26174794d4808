import QtQuick 2.15
import controls 1.0
import screens 1.0
import utils 1.0

// Shown over the start screen on every start: the safety notes the user confirms before working.
StandardScreen {
    id: screen

    closeButtonVisible: false
    captionText: tr.txt("DialogCaption", "Warning")

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.InitialWarningScreen"
    }

    Label {
        objectName: "warningText"
        x: screen.clientColumnPos(2)
        y: screen.clientRowPos(1)
        width: screen.controlWidth(20)
        height: screen.controlHeight(14)
        text: tr.txt("InitialWarningText", "Before each inspection, make sure that the inspection system is set up as its operating manual describes.\n\nNever look into the lights or the laser of the camera.\n\nDo not operate this application while driving a vehicle.")
        pixelSizeReference: Design.fontSizeLarge
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        horizontalAlignment: Text.AlignHCenter
    }

    Button {
        objectName: "acknowledgeButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        text: tr.txt("ButtonAcknowledge", "I Understand")
        onClicked: screenManager.close()
    }
}
