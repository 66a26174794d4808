import QtQuick 2.15
import controls 1.0

// A screen over the whole window: caption bar of two rows with the close button at its right end,
// a control bar of two rows at the bottom (controlBarData) and the client area between them.
BaseScreen {
    id: screen

    property string captionText: caption
    property bool closeButtonVisible: true
    property bool closeButtonEnabled: true
    default property alias clientData: clientArea.data
    property alias controlBarData: controlBar.data
    readonly property alias clientArea: clientArea
    readonly property alias controlBar: controlBar

    signal closeButtonClicked()

    Rectangle {
        anchors.fill: parent
        color: Design.backgroundColor
    }

    CaptionBar {
        id: captionBar
        objectName: "captionBar"
        x: 0
        y: 0
        width: screen.width - (screen.closeButtonVisible ? closeButton.width : 0)
        height: screen.rowsHeight(2)
        radius: 0
        text: screen.captionText
    }

    CloseButton {
        id: closeButton
        objectName: "closeButton"
        anchors.right: parent.right
        y: 0
        width: screen.columnsWidth(2)
        height: screen.rowsHeight(2)
        visible: screen.closeButtonVisible
        enabled: screen.closeButtonEnabled
        onClicked: screen.closeButtonClicked()
    }

    Item {
        id: clientArea
        objectName: "clientArea"
        x: 0
        y: captionBar.height
        width: screen.width
        height: screen.height - captionBar.height - controlBar.height
    }

    Rectangle {
        id: controlBar
        objectName: "controlBar"
        x: 0
        y: screen.height - height
        width: screen.width
        height: screen.rowsHeight(2)
        color: Design.captionColor
    }
}
