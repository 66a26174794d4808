import QtQuick 2.15
import controls 1.0
import screens 1.0
import utils 1.0

// Shown at start-up when a project to open was handed to the program: names that project.
StandardScreen {
    id: screen

    captionText: tr.txt("DialogCaption", "Start-up Project")
    onCloseButtonClicked: screenManager.close()

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.StartUpProjectSetupScreen"
    }

    Label {
        objectName: "infoText"
        x: screen.clientColumnPos(2)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(20)
        height: screen.controlHeight(3)
        text: tr.txt("StartUpProjectInfo", "A project to work with was handed to the application at start-up:")
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
    }

    Label {
        objectName: "projectNameLabel"
        x: screen.clientColumnPos(2)
        y: screen.clientRowPos(5)
        width: screen.controlWidth(3)
        height: screen.controlHeight(2)
        text: tr.txt("ProjectNameLabel", "Project:")
        color: Design.secondaryTextColor
    }

    Label {
        objectName: "projectName"
        x: screen.clientColumnPos(5)
        y: screen.clientRowPos(5)
        width: screen.controlWidth(17)
        height: screen.controlHeight(2)
        // A name from outside the program: plain text (the label's default), never markup.
        text: appRuntimeData.startUpProjectName
        font.bold: true
    }

    Button {
        objectName: "continueButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        text: tr.txt("ButtonContinue", "Continue")
        onClicked: screenManager.close()
    }
}
