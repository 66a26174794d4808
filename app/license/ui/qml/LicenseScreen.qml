import QtQuick 2.15
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// The program's own licence and those of the libraries it uses, one tab each.
StandardScreen {
    id: screen
    objectName: "LicenseScreen"

    captionText: tr.txt("TxtDialogCaption", "License Information")
    onCloseButtonClicked: screenManager.close()

    property int currentTab: 0
    onCurrentTabChanged: licenseView.contentY = 0

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.LicenseScreen"
    }

    LicenseScreenController {
        id: controller
    }

    Row {
        id: tabs
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(0)
        spacing: screen.controlSpacing * 2

        Repeater {
            id: tabRepeater
            model: controller.licenseNames
            CheckButton {
                objectName: "licenseTab_" + modelData
                width: (textArea.width - (tabRepeater.count - 1) * tabs.spacing) / Math.max(1, tabRepeater.count)
                height: screen.controlHeight(2)
                pixelSizeReference: Design.fontSizeLarge
                text: modelData
                checked: screen.currentTab === index
                onClicked: screen.currentTab = index
            }
        }
    }

    Rectangle {
        id: textArea
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(24)
        height: screen.controlHeight(16)
        radius: Design.px(Design.radius)
        color: Design.inputColor

        Flickable {
            id: licenseView
            objectName: "licenseView"
            anchors.fill: parent
            anchors.margins: Design.px(32)
            clip: true
            contentWidth: width
            contentHeight: licenseText.height
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick

            Label {
                id: licenseText
                objectName: "licenseText"
                width: licenseView.width - Design.px(32)
                pixelSizeReference: Design.fontSizeSmall
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                verticalAlignment: Text.AlignTop
                text: controller.licenseTexts[screen.currentTab] || ""
            }
        }

        // Where the view stands in the text.
        Rectangle {
            objectName: "scrollIndicator"
            visible: licenseView.contentHeight > licenseView.height
            x: parent.width - width - Design.px(8)
            y: licenseView.y + licenseView.visibleArea.yPosition * licenseView.height
            width: Design.px(10)
            height: Math.max(Design.px(40), licenseView.visibleArea.heightRatio * licenseView.height)
            radius: width / 2
            color: Design.secondaryTextColor
            opacity: 0.6
        }
    }
}
