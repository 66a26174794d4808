import QtQuick 2.15
import controls 1.0

// A dialog on the raster: caption bar over the top two rows (with a close button at column 22 when
// it is visible) and the client area of 24 x 18 cells below it, which takes the screen's children.
BaseScreen {
    id: screen

    property string captionText: caption
    property bool closeButtonVisible: true
    property bool closeButtonEnabled: true
    property bool captionError: false
    default property alias clientData: clientArea.data
    readonly property alias clientArea: clientArea

    signal closeButtonClicked()

    Rectangle {
        anchors.fill: parent
        color: Design.backgroundColor
    }

    CaptionBar {
        id: captionBar
        objectName: "captionBar"
        x: screen.columnPos(0)
        y: screen.rowPos(0)
        width: screen.columnsWidth(screen.closeButtonVisible ? 22 : 24)
        height: screen.rowsHeight(2)
        text: screen.captionText
        error: screen.captionError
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
