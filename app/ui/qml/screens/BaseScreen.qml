import QtQuick 2.15
import utils 1.0

// Base of every screen. The screen manager creates a screen for each showing, sets _key, calls
// init() and enter(), and on close leave(), deinit() and then screenCallback(result).
FocusScope {
    id: screen

    property string _key
    property bool autoCloseOnLeave: false
    property string caption
    property var result
    property var screenCallback: null
    // Stays on the stack when the screen manager dismisses a screen below it.
    property bool keptOnDismiss: false
    // Kept by the screen manager: true between entering and leaving.
    property bool _entered: false

    function init() {}
    function deinit() {}
    function enter() {}
    function leave() {}
    // A locked screen cannot be closed by the screen manager (for example while it records).
    function isLocked() {
        return false
    }
    // The Back key; true when the screen answered it itself, false to have it closed.
    function backRequested() {
        return false
    }

    function addResultValue(key, value) {
        var r = (result !== null && typeof result === "object") ? result : {}
        r[key] = value
        result = r
    }

    function addResultListValue(key, value) {
        var r = (result !== null && typeof result === "object") ? result : {}
        // A list stored from C++ is no JavaScript array: it is copied into one.
        r[key] = Lists.toArray(r[key])
        r[key].push(value)
        result = r
    }

    // Layout raster in reference pixels: 24 columns and 20 rows, centred on the screen.
    readonly property int rasterColumns: 24
    readonly property int rasterRows: 20
    readonly property int rowHeightReference: 78
    readonly property int columnWidthReference: 90
    readonly property int columnSpacingReference: 10
    readonly property int startSpacingXReference: 10
    readonly property int startSpacingYReference: 4
    readonly property int clientGapReference: 10
    readonly property int dialogButtonGapReference: 10
    readonly property int controlSpacingReference: 4

    readonly property VirtualGeometry virtualGeometry: VirtualGeometry {
        width: screen.width
        height: screen.height
    }
    readonly property real scaleFactor: virtualGeometry.scaleFactor

    readonly property real horizontalMargin: (width - scaleFactor * (rasterColumns * columnWidthReference
        + (rasterColumns - 1) * columnSpacingReference + 2 * startSpacingXReference)) / 2
    readonly property real verticalMargin: (height - scaleFactor * (rasterRows * rowHeightReference
        + 2 * startSpacingYReference)) / 2
    readonly property real controlSpacing: controlSpacingReference * scaleFactor
    readonly property real dialogButtonGap: dialogButtonGapReference * scaleFactor

    // Positions and sizes on the screen, in real pixels.
    function columnPos(c) {
        return horizontalMargin + scaleFactor * (startSpacingXReference + c * (columnWidthReference + columnSpacingReference))
    }
    function rowPos(r) {
        return verticalMargin + scaleFactor * (startSpacingYReference + r * rowHeightReference + (r > 0 ? clientGapReference : 0))
    }
    function columnsWidth(n) {
        return scaleFactor * (n * columnWidthReference + (n - 1) * columnSpacingReference)
    }
    function rowsHeight(n) {
        return scaleFactor * n * rowHeightReference
    }

    // Positions and sizes of a control inside a client area that starts at a raster cell.
    function clientColumnPos(c) {
        return scaleFactor * c * (columnWidthReference + columnSpacingReference) + controlSpacing
    }
    function clientRowPos(r) {
        return scaleFactor * r * rowHeightReference + controlSpacing
    }
    function controlWidth(n) {
        return columnsWidth(n) - 2 * controlSpacing
    }
    function controlHeight(n) {
        return rowsHeight(n) - 2 * controlSpacing
    }

    anchors.fill: parent
}
