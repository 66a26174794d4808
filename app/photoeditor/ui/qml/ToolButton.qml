import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import controls 1.0

// A button of the tool column: a drawn symbol of what it adds, its name below.
T.AbstractButton {
    id: control

    // rectangle, ellipse, line, cross, arrow, text, field or image
    property string symbol

    focusPolicy: Qt.NoFocus

    background: Rectangle {
        radius: Design.px(Design.radius)
        color: !control.enabled ? Design.buttonDisabledColor
             : control.down ? Design.buttonPressedColor : Design.buttonColor
    }

    contentItem: Item {
        Canvas {
            id: icon
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.1
            width: Math.min(parent.width * 0.5, parent.height * 0.46)
            height: width
            readonly property color ink: !control.enabled ? Design.disabledTextColor
                                       : control.down ? Design.accentTextColor : Design.textColor
            onInkChanged: requestPaint()
            onWidthChanged: requestPaint()
            onPaint: {
                var c = getContext("2d")
                var w = width, h = height, s = Math.max(2, w * 0.08)
                c.reset()
                c.strokeStyle = ink
                c.fillStyle = ink
                c.lineWidth = s
                c.lineCap = "round"
                c.lineJoin = "round"
                c.beginPath()
                switch (control.symbol) {
                case "rectangle":
                    c.rect(s, h * 0.2, w - 2 * s, h * 0.6)
                    break
                case "ellipse":
                    c.ellipse(s, h * 0.2, w - 2 * s, h * 0.6)
                    break
                case "line":
                    c.moveTo(s, h / 2); c.lineTo(w - s, h / 2)
                    break
                case "cross":
                    c.moveTo(s, h / 2); c.lineTo(w - s, h / 2)
                    c.moveTo(w / 2, s); c.lineTo(w / 2, h - s)
                    break
                case "arrow":
                    c.moveTo(s, h / 2); c.lineTo(w - s, h / 2)
                    c.moveTo(w * 0.62, h * 0.22); c.lineTo(w - s, h / 2); c.lineTo(w * 0.62, h * 0.78)
                    break
                case "image":
                    c.rect(s, h * 0.15, w - 2 * s, h * 0.7)
                    c.moveTo(w * 0.15, h * 0.75); c.lineTo(w * 0.4, h * 0.45); c.lineTo(w * 0.6, h * 0.65)
                    c.lineTo(w * 0.72, h * 0.55); c.lineTo(w * 0.85, h * 0.75)
                    break
                }
                c.stroke()
                if (control.symbol === "text" || control.symbol === "field") {
                    c.font = "bold " + Math.round(h * (control.symbol === "text" ? 0.8 : 0.5)) + "px Roboto"
                    c.textAlign = "center"
                    c.textBaseline = "middle"
                    c.fillText(control.symbol === "text" ? "T" : "{ }", w / 2, h / 2)
                }
            }
        }
        Label {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: parent.height * 0.06
            height: parent.height * 0.34
            text: control.text
            horizontalAlignment: Text.AlignHCenter
            pixelSizeReference: Design.fontSizeSmall
            // Tool names run long in some languages: two lines, then a smaller size.
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            fontSizeMode: Text.Fit
            minimumPixelSize: Math.round(font.pixelSize * 0.7)
            color: icon.ink
        }
    }
}
