import QtQuick 2.15
import controls 1.0

// A bar filled to value percent (0-100), with the figure beside it.
Item {
    id: line

    property int value: 0

    implicitHeight: Design.px(Design.touchMinimum)

    Rectangle {
        id: track
        anchors { left: parent.left; right: figure.left; rightMargin: Design.px(24); verticalCenter: parent.verticalCenter }
        height: Design.px(32)
        radius: height / 2
        color: Design.inputColor
        border.width: Math.max(1, Design.px(2))
        border.color: Design.separatorColor

        Rectangle {
            width: Math.max(height, track.width * Math.max(0, Math.min(100, line.value)) / 100)
            height: parent.height
            radius: height / 2
            visible: line.value > 0
            color: Design.accentColor
        }
    }

    Text {
        id: figure
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        width: Design.px(150)
        horizontalAlignment: Text.AlignRight
        text: Math.max(0, Math.min(100, line.value)) + " %"
        textFormat: Text.PlainText
        font.family: Design.fontFamily
        font.pixelSize: Design.fontPx(Design.fontSizeNormal)
        color: Design.textColor
    }
}
