import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// Picks a manhole of the open project, nearest first from the tablet's position. OK hands back
// { manholeName: <name> }; closing the screen otherwise hands back nothing.
StandardScreen {
    id: screen
    objectName: "ManholeListScreen"

    property string initialManholeName

    captionText: tr.txt("DialogCaption", "Manhole Selection")
    onCloseButtonClicked: screenManager.close()

    ManholeListScreenController {
        id: controller
        onLoadingManholeListChanged: controller.selectManholeByName(screen.initialManholeName)
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.App.ManholeListScreen"
    }

    Component.onCompleted: {
        controller.loadManholeList()
        controller.selectManholeByName(initialManholeName)
    }

    function accept() {
        addResultValue("manholeName", controller.currentManholeName)
        screenManager.close()
    }

    Binding {
        target: screen.clientArea
        property: "enabled"
        value: !controller.loadingManholeList
    }

    Label {
        x: screen.clientColumnPos(0) + Design.px(16)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(3)
        height: screen.controlHeight(2)
        color: Design.secondaryTextColor
        text: tr.txt("LabelManhole", "Manhole:")
    }

    Rectangle {
        x: screen.clientColumnPos(3)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(14)
        height: screen.controlHeight(2)
        radius: Design.px(Design.radius)
        color: Design.inputColor
        border.width: Design.px(Design.borderWidth)
        border.color: Design.separatorColor

        Label {
            objectName: "currentManholeName"
            anchors.fill: parent
            anchors.leftMargin: Design.px(24)
            anchors.rightMargin: Design.px(24)
            font.bold: true
            text: controller.currentManholeName
        }
    }

    Button {
        objectName: "mapButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        enabled: manholeList.count > 0
        text: tr.txt("ButtonOK", "View Map")
        onClicked: screenManager.show("ManholeMapScreen", {
            initialManholeName: controller.currentManholeName,
            screenCallback: function(result) {
                if (result && typeof result.manholeName === "string")
                    controller.selectManholeByName(result.manholeName)
            }
        })
    }

    ListView {
        id: manholeList
        objectName: "manholeList"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(24)
        height: screen.controlHeight(14)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: controller.manholeDistanceModel
        currentIndex: controller.currentManholeIndex

        delegate: T.ItemDelegate {
            id: row
            objectName: "manhole_" + modelData_ManholeName
            readonly property bool current: index === controller.currentManholeIndex
            width: manholeList.width
            height: screen.rowsHeight(1.6)
            focusPolicy: Qt.NoFocus

            background: Rectangle {
                radius: Design.px(Design.radius)
                color: row.down ? Design.buttonPressedColor : (row.current ? Design.highlightColor : "transparent")
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: Math.max(1, Design.px(2))
                    color: Design.separatorColor
                }
            }
            contentItem: Item {
                Label {
                    x: Design.px(32)
                    width: parent.width * 0.7
                    height: parent.height
                    font.bold: row.current
                    color: row.down ? Design.accentTextColor : Design.textColor
                    text: modelData_ManholeName
                }
                Label {
                    objectName: "distance"
                    anchors.right: parent.right
                    anchors.rightMargin: Design.px(32)
                    width: parent.width * 0.25
                    height: parent.height
                    horizontalAlignment: Text.AlignRight
                    color: row.down ? Design.accentTextColor : Design.secondaryTextColor
                    text: modelData_ManholeDistance
                }
            }
            onClicked: controller.currentManholeIndex = index
            onDoubleClicked: {
                controller.currentManholeIndex = index
                screen.accept()
            }
        }
    }

    Label {
        objectName: "noManholesText"
        x: manholeList.x + Design.px(32)
        y: manholeList.y + Design.px(24)
        width: manholeList.width - Design.px(64)
        height: screen.controlHeight(2)
        visible: manholeList.count === 0 && !controller.loadingManholeList
        color: Design.secondaryTextColor
        text: tr.txt("NoManholeData", "No Manhole Data Available.")
    }

    Button {
        objectName: "okButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        enabled: controller.currentManholeIndex >= 0
        text: tr.txt("TxtButtonOK", "OK")
        onClicked: screen.accept()
    }

    BusyOverlay {
        objectName: "busyOverlay"
        width: screen.clientArea.width
        height: screen.clientArea.height
        running: controller.loadingManholeList
    }
}
