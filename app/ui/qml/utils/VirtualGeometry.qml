import QtQuick 2.15

// Maps the 2560 x 1600 reference raster onto the real screen: every size in the user interface is
// given in reference pixels and multiplied by one factor, so the layout keeps its proportions.
QtObject {
    property real width: referenceWidth
    property real height: referenceHeight

    readonly property real referenceWidth: 2560
    readonly property real referenceHeight: 1600
    readonly property real scaleFactor: Math.min(width / referenceWidth, height / referenceHeight)

    function pixelPos(v) {
        return v * scaleFactor
    }
}
