import QtQuick 2.15
import controls 1.0

// Three pulsing dots at the right end of a button while the work it started runs.
Row {
    id: dots
    property bool running: false
    property int phase: 0

    anchors.right: parent.right
    anchors.rightMargin: Design.px(24)
    anchors.verticalCenter: parent.verticalCenter
    spacing: Design.px(8)
    visible: running

    Repeater {
        model: 3
        Rectangle {
            width: Design.px(12)
            height: width
            radius: width / 2
            color: Design.textColor
            opacity: index === dots.phase ? 1.0 : 0.3
        }
    }

    Timer {
        interval: 300
        repeat: true
        running: dots.running
        onTriggered: dots.phase = (dots.phase + 1) % 3
    }
}
