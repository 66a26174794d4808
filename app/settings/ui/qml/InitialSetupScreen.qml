import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// Shown on the first start: the language, then simple or project mode. OK in the second step
// saves the choice, so that the screen does not come again.
StandardScreen {
    id: screen
    objectName: "InitialSetupScreen"

    property bool simpleMode: true
    property int languageIndex: controller.initialLanguageIndex
    property bool finished: false

    // Only a choice (or leaving the program) ends the setup, never the Back key.
    function isLocked() {
        return !finished
    }

    captionText: tr.txt("DialogCaption", "First Start Setup")
    state: "StateSelectLanguage"
    onCloseButtonClicked: {
        if (state === "StateSelectLanguage")
            controller.terminateApp()
        else
            state = "StateSelectLanguage"
    }

    states: [
        State { name: "StateSelectLanguage" },
        State { name: "StateSelectWorkMode" }
    ]

    InitialSetupScreenController {
        id: controller
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.InitialSetupScreen"
    }

    function acceptLanguage() {
        if (languageIndex < 0)
            return
        controller.changeLanguage(languageIndex)
        state = "StateSelectWorkMode"
    }

    function acceptWorkMode() {
        controller.saveSettings(simpleMode)
        finished = true
        screenManager.close()
    }

    // Step 1: the language.
    Label {
        x: screen.clientColumnPos(2)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(20)
        height: screen.controlHeight(2)
        visible: screen.state === "StateSelectLanguage"
        pixelSizeReference: Design.fontSizeLarge
        text: tr.txt("SelectLanguage", "Please choose your language:")
    }

    GridView {
        id: languageList
        objectName: "languageList"
        x: screen.clientColumnPos(2)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(20)
        height: screen.controlHeight(14)
        visible: screen.state === "StateSelectLanguage"
        clip: true
        interactive: false
        cellWidth: width / 3
        cellHeight: height / 5
        flow: GridView.FlowTopToBottom
        model: controller.availableTranslations

        delegate: Item {
            width: languageList.cellWidth
            height: languageList.cellHeight
            ListItemDelegate {
                objectName: "language_" + index
                anchors.fill: parent
                anchors.margins: Design.px(8)
                text: modelData
                current: index === screen.languageIndex
                background: Rectangle {
                    radius: Design.px(Design.radius)
                    color: parent.down ? Design.buttonPressedColor
                         : parent.current ? Design.highlightColor : Design.buttonColor
                    border.width: parent.current ? Design.px(Design.borderWidth) : 0
                    border.color: Design.accentColor
                }
                onClicked: screen.languageIndex = index
                onDoubleClicked: {
                    screen.languageIndex = index
                    screen.acceptLanguage()
                }
            }
        }
    }

    // Step 2: simple or project mode.
    Label {
        x: screen.clientColumnPos(2)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(20)
        height: screen.controlHeight(2)
        visible: screen.state === "StateSelectWorkMode"
        pixelSizeReference: Design.fontSizeLarge
        text: tr.txt("SelectWorkMode", "How do you want to work?")
    }

    Row {
        x: screen.clientColumnPos(2)
        y: screen.clientRowPos(2)
        spacing: screen.columnsWidth(2)
        visible: screen.state === "StateSelectWorkMode"

        Repeater {
            model: [
                { simple: true, title: tr.txt("ButtonChooseSimpleMode", "Simple Mode"),
                  details: tr.txt("TextSimpleModeDetails", "- Recommended for <font color='#D3DF3E'><b>Rillcam</b></font> and <font color='#D3DF3E'><b>Burrow Helm</b></font><br>- Manage photos and videos on the tablet yourself<br>- Try this mode to get to know the app for the first time<br>- Extend Simple Mode saving settings via <font color='#D3DF3E'><b>Settings->Projects&Directories</b></font>") },
                { simple: false, title: tr.txt("ButtonChooseAdvancedMode", "Advanced Mode"),
                  details: tr.txt("TextAdvancedModeDetails", "- Recommended for <font color='#D3DF3E'><b>Peerscope</b></font><br>- Use projects to organize your photos and videos<br>- Upload your projects to <font color='#D3DF3E'><b>Quelto Web</b></font><br>- Extend Advanced Mode saving settings via <font color='#D3DF3E'><b>Settings->Projects & Directories</b></font>") }
            ]
            delegate: T.AbstractButton {
                id: choice
                objectName: modelData.simple ? "simpleModeChoice" : "advancedModeChoice"
                readonly property bool chosen: screen.simpleMode === modelData.simple
                width: screen.controlWidth(9)
                height: screen.controlHeight(13)
                focusPolicy: Qt.NoFocus
                onClicked: screen.simpleMode = modelData.simple

                background: Rectangle {
                    radius: Design.px(Design.radius)
                    color: choice.down ? Design.highlightColor : (choice.chosen ? Design.captionColor : Design.buttonDisabledColor)
                    border.width: Design.px(choice.chosen ? 6 : Design.borderWidth)
                    border.color: choice.chosen ? Design.accentColor : Design.separatorColor
                }
                contentItem: Item {
                    Rectangle {
                        id: radio
                        x: Design.px(40)
                        y: Design.px(40)
                        width: Design.px(64)
                        height: width
                        radius: width / 2
                        color: "transparent"
                        border.width: Design.px(6)
                        border.color: choice.chosen ? Design.accentColor : Design.secondaryTextColor
                        Rectangle {
                            anchors.centerIn: parent
                            width: parent.width / 2
                            height: width
                            radius: width / 2
                            color: Design.accentColor
                            visible: choice.chosen
                        }
                    }
                    Label {
                        x: radio.x + radio.width + Design.px(32)
                        y: radio.y
                        width: parent.width - x - Design.px(40)
                        height: radio.height
                        pixelSizeReference: Design.fontSizeCaption
                        font.bold: true
                        text: modelData.title
                    }
                    Text {
                        x: Design.px(40)
                        y: radio.y + radio.height + Design.px(48)
                        width: parent.width - Design.px(80)
                        height: parent.height - y - Design.px(40)
                        textFormat: Text.StyledText
                        wrapMode: Text.WordWrap
                        lineHeight: 1.3
                        color: Design.textColor
                        font.family: Design.fontFamily
                        font.pixelSize: Design.fontPx(Design.fontSizeNormal)
                        // Styled text: an "&" that starts no entity is shown as it stands.
                        text: modelData.details.replace(/&(?![a-zA-Z]+;|#[0-9]+;)/g, "&amp;")
                    }
                }
            }
        }
    }

    Button {
        objectName: "okButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        enabled: screen.state === "StateSelectWorkMode" || screen.languageIndex >= 0
        text: tr.txt("TxtButtonOK", "OK")
        onClicked: screen.state === "StateSelectLanguage" ? screen.acceptLanguage() : screen.acceptWorkMode()
    }
}
