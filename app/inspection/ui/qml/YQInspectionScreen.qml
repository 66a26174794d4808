import QtQuick 2.15
import controls 1.0
import CustomControls 1.0
import ScreenControllers 1.0

// Inspection of the Peerscope systems: video recorded on the tablet, and the pipe distance of the
// camera head on a scale in the bottom bar.
InspectionScreenBase {
    id: screen
    objectName: "YQInspectionScreen"
    controller: yqController

    YQInspectionScreenController {
        id: yqController
    }

    InspectionView {
        id: view
        anchors.fill: parent
        screen: screen
        controller: yqController

        bottomBarData: [
            // Follows the distance measurement the settings choose (camera or laser): shown while
            // the system measures that way, whatever the video overlay shows.
            Item {
                objectName: "distanceScaleArea"
                anchors.fill: parent
                visible: yqController.maximumDistanceMeasurementRange > 0

                DistanceScale {
                    id: scale
                    objectName: "distanceScale"
                    anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: Design.px(16) }
                    height: parent.height * 0.55
                    minimumRange: 0
                    maximumRange: yqController.maximumDistanceMeasurementRange
                    tickRange: maximumRange / 20
                    textTickRange: maximumRange / 5
                    color: Design.textColor
                    font.family: Design.fontFamily
                    font.pixelSize: Design.fontPx(Design.fontSizeSmall)
                    unit: settings.useImperialUnits ? "ft" : "m"
                }
                // The measured range on the scale.
                Rectangle {
                    visible: yqController.distanceMeasurementValid
                    y: scale.y
                    height: scale.height
                    x: scale.x + scale.width * Math.min(1, yqController.lowerMeasuredDistance / scale.maximumRange)
                    width: Math.max(Design.px(8), scale.width
                           * Math.min(1, (yqController.upperMeasuredDistance - yqController.lowerMeasuredDistance) / scale.maximumRange))
                    color: Design.accentColor
                    opacity: 0.6
                }
                Label {
                    objectName: "measuredDistance"
                    anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: Design.px(8) }
                    property string unit: settings.useImperialUnits ? " ft" : " m"
                    text: !yqController.distanceMeasurementValid ? "—"
                          : yqController.lowerMeasuredDistance === yqController.upperMeasuredDistance
                            ? formatHelper.formatNumberValue(yqController.lowerMeasuredDistance, 2) + unit
                            : formatHelper.formatNumberValue(yqController.lowerMeasuredDistance, 1) + " – "
                              + formatHelper.formatNumberValue(yqController.upperMeasuredDistance, 1) + unit
                }
            }
        ]
    }

    // The Peerscope screens pause themselves after a while without a touch.
    AutoPause {
        id: autoPause
        z: 10
    }

    function deinit() {
        autoPause.resume()
        stopRecording()
    }
}
