import QtQuick 2.15
import ScreenControllers 1.0

// Inspection of the systems with the controller board: video recorded on the tablet.
InspectionScreenBase {
    id: screen
    objectName: "BHInspectionScreen"
    controller: vroController

    VROInspectionScreenController {
        id: vroController
    }

    InspectionView {
        anchors.fill: parent
        screen: screen
        controller: vroController
    }
}
