import QtQuick 2.15
import controls 1.0

// The frame around the selected object, turned with it: eight handles resize it (the frame shows
// the new geometry while a handle is dragged, the object follows when it is let go) and the round
// handle above it turns it. Each gesture is one undoable edit.
Item {
    id: frame

    property QtObject object
    property QtObject controller
    property Item canvas
    property real canvasScale: 1
    property real touchSize: 48
    property bool interactive: true

    // Photo pixels of a length given in real pixels.
    function photoPx(v) {
        return v / Math.max(canvasScale, 0.001)
    }

    property bool resizing: false
    property rect preview
    property bool rotating: false

    x: resizing ? preview.x : (object ? object.x : 0)
    y: resizing ? preview.y : (object ? object.y : 0)
    width: resizing ? preview.width : (object ? object.width : 0)
    height: resizing ? preview.height : (object ? object.height : 0)
    rotation: object ? object.rotation : 0
    visible: object !== null

    readonly property real minimumSize: Math.max(4, photoPx(Design.px(24)))
    readonly property color frameColor: Design.accentColor

    Rectangle {
        anchors.fill: parent
        anchors.margins: -border.width
        color: "transparent"
        border.color: frame.frameColor
        border.width: frame.photoPx(Math.max(2, Design.px(5)))
    }

    // The stem of the turning handle.
    Rectangle {
        x: (frame.width - width) / 2
        y: -frame.photoPx(Design.px(110))
        width: frame.photoPx(Math.max(2, Design.px(4)))
        height: frame.photoPx(Design.px(110))
        color: frame.frameColor
    }

    // hx, hy: which edges a handle moves (-1 left or top, 1 right or bottom, 0 neither).
    Repeater {
        model: [
            { name: "topLeft", hx: -1, hy: -1 }, { name: "top", hx: 0, hy: -1 }, { name: "topRight", hx: 1, hy: -1 },
            { name: "left", hx: -1, hy: 0 }, { name: "right", hx: 1, hy: 0 },
            { name: "bottomLeft", hx: -1, hy: 1 }, { name: "bottom", hx: 0, hy: 1 }, { name: "bottomRight", hx: 1, hy: 1 }
        ]

        delegate: MouseArea {
            id: handle
            objectName: "handle_" + modelData.name
            readonly property int hx: modelData.hx
            readonly property int hy: modelData.hy
            width: frame.photoPx(frame.touchSize)
            height: width
            x: (hx + 1) / 2 * frame.width - width / 2
            y: (hy + 1) / 2 * frame.height - height / 2
            enabled: frame.interactive
            preventStealing: true

            property point start
            property var startGeometry

            Rectangle {
                anchors.centerIn: parent
                width: frame.photoPx(Design.px(34))
                height: width
                radius: (handle.hx === 0 || handle.hy === 0) ? width / 2 : frame.photoPx(Design.px(6))
                color: handle.pressed ? Design.textColor : frame.frameColor
                border.color: Design.backgroundColor
                border.width: frame.photoPx(Math.max(1, Design.px(3)))
            }

            onPressed: {
                start = handle.mapToItem(frame.canvas, mouse.x, mouse.y)
                startGeometry = { x: frame.object.x, y: frame.object.y, width: frame.object.width,
                                  height: frame.object.height, rotation: frame.object.rotation }
                frame.preview = Qt.rect(startGeometry.x, startGeometry.y, startGeometry.width, startGeometry.height)
                frame.resizing = true
            }
            onPositionChanged: {
                var g = startGeometry
                var p = handle.mapToItem(frame.canvas, mouse.x, mouse.y)
                // The pointer's way in the object's own, unturned directions.
                var a = -g.rotation * Math.PI / 180
                var dx = p.x - start.x
                var dy = p.y - start.y
                var lx = dx * Math.cos(a) - dy * Math.sin(a)
                var ly = dx * Math.sin(a) + dy * Math.cos(a)
                var newX = g.x, newY = g.y, newWidth = g.width, newHeight = g.height
                var minimum = frame.minimumSize
                if (hx === 1)
                    newWidth = Math.max(minimum, g.width + lx)
                if (hx === -1) {
                    // Outward by m on the left: the frame geometry wants x + m (see the controller).
                    var mx = Math.max(minimum - g.width, -lx)
                    newWidth = g.width + mx
                    newX = g.x + mx
                }
                if (hy === 1)
                    newHeight = Math.max(minimum, g.height + ly)
                if (hy === -1) {
                    var my = Math.max(minimum - g.height, -ly)
                    newHeight = g.height + my
                    newY = g.y + my
                }
                frame.preview = frame.controller.computeResizedObjectRect(g.x, g.y, g.width, g.height, g.rotation,
                                                                          newX, newY, newWidth, newHeight)
            }
            onReleased: finish()
            onCanceled: finish()

            function finish() {
                if (!frame.resizing)
                    return
                var r = frame.preview
                var g = startGeometry
                frame.resizing = false
                var x = Math.round(r.x), y = Math.round(r.y), w = Math.round(r.width), h = Math.round(r.height)
                if (x !== g.x || y !== g.y || w !== g.width || h !== g.height)
                    frame.controller.resizeObject(x, y, w, h)
            }
        }
    }

    MouseArea {
        id: rotateHandle
        objectName: "rotateHandle"
        width: frame.photoPx(frame.touchSize)
        height: width
        x: (frame.width - width) / 2
        y: -frame.photoPx(Design.px(110)) - height / 2
        enabled: frame.interactive
        preventStealing: true

        property real startAngle
        property int startRotation
        property point centre

        Rectangle {
            anchors.centerIn: parent
            width: frame.photoPx(Design.px(46))
            height: width
            radius: width / 2
            color: rotateHandle.pressed ? Design.textColor : frame.frameColor
            border.color: Design.backgroundColor
            border.width: frame.photoPx(Math.max(1, Design.px(3)))
            // A turning arrow drawn as an open ring.
            Rectangle {
                anchors.centerIn: parent
                width: parent.width * 0.5
                height: width
                radius: width / 2
                color: "transparent"
                border.color: Design.backgroundColor
                border.width: Math.max(1, parent.width * 0.09)
            }
        }

        function angleOf(mouse) {
            var p = rotateHandle.mapToItem(frame.canvas, mouse.x, mouse.y)
            return Math.atan2(p.y - centre.y, p.x - centre.x) * 180 / Math.PI
        }

        onPressed: {
            var o = frame.object
            centre = Qt.point(o.x + o.width / 2, o.y + o.height / 2)
            startRotation = o.rotation
            startAngle = angleOf(mouse)
            frame.rotating = true
        }
        onPositionChanged: {
            var r = startRotation + angleOf(mouse) - startAngle
            while (r > 180) r -= 360
            while (r <= -180) r += 360
            // Square to the photo when close to it.
            var square = Math.round(r / 90) * 90
            if (Math.abs(r - square) < 4)
                r = square
            frame.object.rotation = Math.round(r) === -180 ? 180 : Math.round(r)
        }
        onReleased: finish()
        onCanceled: finish()

        function finish() {
            if (!frame.rotating)
                return
            frame.rotating = false
            if (frame.object.rotation !== startRotation)
                frame.controller.rotateObject(startRotation, frame.object.rotation)
        }
    }
}
