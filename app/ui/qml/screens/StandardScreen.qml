import QtQuick 2.15
import controls 1.0

// A dialog on the raster: caption bar over the top two rows (with a close button at column 22 when
// it is visible, and a Cancel button left of it when asked for) and the client area of 24 x 18
// cells below it, which takes the screen's children.
BaseScreen {
    id: screen

    property string captionText: caption
    property bool closeButtonVisible: true
    property bool closeButtonEnabled: true
    property bool captionError: false
    // A Cancel button beside the close button, for the screens of a transfer that can be cancelled.
    property bool cancelTransferVisible: false
    property bool cancelTransferEnabled: true
    property string cancelTransferText: ""
    default property alias clientData: clientArea.data
    readonly property alias clientArea: clientArea

    signal closeButtonClicked()
    signal cancelTransferClicked()

    Rectangle {
        anchors.fill: parent
        color: Design.backgroundColor
    }

    CaptionBar {
        id: captionBar
        objectName: "captionBar"
        x: screen.columnPos(0)
        y: screen.rowPos(0)
        width: screen.columnsWidth(24 - (screen.closeButtonVisible ? 2 : 0) - (screen.cancelTransferVisible ? 4 : 0))
        height: screen.rowsHeight(2)
        text: screen.captionText
        error: screen.captionError
    }

    Button {
        id: cancelTransferButton
        objectName: "cancelTransferButton"
        x: screen.columnPos(screen.closeButtonVisible ? 18 : 20)
        y: screen.rowPos(0)
        width: screen.columnsWidth(4)
        height: screen.rowsHeight(2)
        visible: screen.cancelTransferVisible
        enabled: screen.cancelTransferEnabled
        color: Design.captionColor
        text: screen.cancelTransferText
        onClicked: screen.cancelTransferClicked()
    }

    CloseButton {
        id: closeButton
        objectName: "closeButton"
        x: screen.columnPos(22)
        y: screen.rowPos(0)
        width: screen.columnsWidth(2)
        height: screen.rowsHeight(2)
        visible: screen.closeButtonVisible
        enabled: screen.closeButtonEnabled
        onClicked: screen.closeButtonClicked()
    }

    Rectangle {
        id: clientArea
        objectName: "clientArea"
        x: screen.columnPos(0)
        y: screen.rowPos(2)
        width: screen.columnsWidth(24)
        height: screen.rowsHeight(18)
        radius: Design.px(Design.radius)
        color: Design.surfaceColor
    }
}
