import QtQuick 2.15
import controls 1.0

Rectangle {
    id: bar

    property string text
    property bool error: false

    radius: Design.px(Design.radius)
    color: error ? Design.errorCaptionColor : Design.captionColor

    Label {
        objectName: "captionLabel"
        anchors.fill: parent
        anchors.leftMargin: Design.px(40)
        anchors.rightMargin: Design.px(40)
        text: bar.text
        pixelSizeReference: Design.fontSizeCaption
        font.bold: true
        // Captions carry project and survey names: a long one gets smaller before it loses letters.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.round(font.pixelSize * 0.75)
    }
}
