import QtQuick 2.15
import controls 1.0

// A small running bar for "please wait".
Item {
    width: Design.px(400)
    height: Design.px(24)
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Design.buttonColor
    }
    Rectangle {
        id: runner
        width: parent.width / 4
        height: parent.height
        radius: height / 2
        color: Design.accentColor
        SequentialAnimation on x {
            loops: Animation.Infinite
            NumberAnimation { from: 0; to: Design.px(300); duration: 700 }
            NumberAnimation { from: Design.px(300); to: 0; duration: 700 }
        }
    }
}
