import QtQuick 2.15
import controls 1.0

// Over the area it fills while the screen waits for the project store: dims it, takes every touch
// and shows a running bar.
Rectangle {
    id: overlay

    property bool running: false

    visible: running
    color: "#a0000000"
    radius: Design.px(Design.radius)

    MouseArea {
        anchors.fill: parent
        enabled: overlay.running
    }

    Item {
        anchors.centerIn: parent
        width: Design.px(480)
        height: Design.px(28)

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Design.buttonColor
        }
        Rectangle {
            width: parent.width / 4
            height: parent.height
            radius: height / 2
            color: Design.accentColor
            SequentialAnimation on x {
                running: overlay.running
                loops: Animation.Infinite
                NumberAnimation { from: 0; to: Design.px(360); duration: 700 }
                NumberAnimation { from: Design.px(360); to: 0; duration: 700 }
            }
        }
    }
}
