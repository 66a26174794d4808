import QtQuick 2.15
import controls 1.0

// Covers what it lies over while the gallery works: a dim layer that swallows touches, and the
// turning ring.
Rectangle {
    id: busy

    color: "#80000000"
    visible: false

    MouseArea {
        anchors.fill: parent
    }

    BusyRing {
        anchors.centerIn: parent
        visible: busy.visible
    }
}
