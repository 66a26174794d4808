import QtQuick 2.15
import controls 1.0

// Eight dots turning in a ring while a screen waits for its work to finish.
Item {
    id: ring

    width: Design.px(140)
    height: width

    Repeater {
        model: 8
        Rectangle {
            readonly property real angle: index * Math.PI / 4
            width: ring.width * 0.18
            height: width
            radius: width / 2
            x: ring.width / 2 + Math.cos(angle) * ring.width * 0.4 - width / 2
            y: ring.height / 2 + Math.sin(angle) * ring.height * 0.4 - height / 2
            color: Design.accentColor
            opacity: 0.2 + 0.8 * index / 7
        }
    }

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 1200
        loops: Animation.Infinite
        running: ring.visible
    }
}
