import QtQuick 2.15
import Gullyvane.Drawing 1.0 as Drawing
import Gullyvane.PhotoEditor 1.0

// One drawing object over the photo, in photo pixels (the canvas scales it to the screen). It is
// painted by the same code that stamps it into the photo. Pressing it selects it; dragging it
// moves it, and the move becomes one undoable edit when the finger lifts.
Item {
    id: root

    property QtObject object
    property QtObject controller
    // The item in photo pixels that does not move (for pointer positions).
    property Item canvas
    // Screen pixels per photo pixel.
    property real canvasScale: 1
    property size photoSize
    // Real pixels a finger needs.
    property real touchSize: 48
    property bool interactive: true

    readonly property bool isDataField: object !== null && object.type === Drawing.Object.DynamicText

    x: object ? object.x : 0
    y: object ? object.y : 0
    width: object ? object.width : 0
    height: object ? object.height : 0
    rotation: object ? object.rotation : 0

    DrawingObjectItem {
        anchors.fill: parent
        object: root.object
        detailScale: root.canvasScale
        // Reading dynamicFieldData makes the text follow new field data.
        fieldText: root.isDataField && root.controller
                   ? (root.controller.dynamicFieldData, root.controller.queryTextForField(root.object.field)) : ""
    }

    MouseArea {
        id: dragArea
        objectName: "objectDragArea"
        // Thin objects (a line) still get an area a finger can hit.
        readonly property real minimum: root.touchSize / Math.max(root.canvasScale, 0.001)
        anchors.fill: parent
        anchors.leftMargin: -Math.max(0, (minimum - root.width) / 2)
        anchors.rightMargin: anchors.leftMargin
        anchors.topMargin: -Math.max(0, (minimum - root.height) / 2)
        anchors.bottomMargin: anchors.topMargin
        enabled: root.interactive && root.object !== null
        preventStealing: true

        property point start
        property int startX
        property int startY
        property bool moving: false

        function pointer(mouse) {
            return dragArea.mapToItem(root.canvas, mouse.x, mouse.y)
        }

        onPressed: {
            root.controller.selectedObject = root.object
            start = pointer(mouse)
            startX = root.object.x
            startY = root.object.y
            moving = false
        }
        onPositionChanged: {
            var p = pointer(mouse)
            var dx = p.x - start.x
            var dy = p.y - start.y
            // A tap that wobbles a little is not a move.
            if (!moving && Math.sqrt(dx * dx + dy * dy) * root.canvasScale < root.touchSize / 6)
                return
            moving = true
            // The object's centre stays on the photo, so it can always be reached again.
            var nx = Math.round(startX + dx)
            var ny = Math.round(startY + dy)
            nx = Math.max(-Math.floor(root.width / 2), Math.min(root.photoSize.width - Math.ceil(root.width / 2), nx))
            ny = Math.max(-Math.floor(root.height / 2), Math.min(root.photoSize.height - Math.ceil(root.height / 2), ny))
            root.object.x = nx
            root.object.y = ny
        }
        onReleased: finish()
        onCanceled: finish()

        function finish() {
            if (moving && (root.object.x !== startX || root.object.y !== startY))
                root.controller.moveObject(startX, startY, root.object.x, root.object.y)
            moving = false
        }
    }
}
