import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import controls 1.0

T.Button {
    id: control

    property color color: Design.buttonColor
    property int pixelSizeReference: Design.fontSizeNormal

    implicitWidth: Math.max(Design.px(Design.touchMinimum), contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Design.px(Design.touchMinimum), contentItem.implicitHeight + topPadding + bottomPadding)
    padding: Design.px(16)
    focusPolicy: Qt.TabFocus

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font.family: Design.fontFamily
        font.pixelSize: Design.fontPx(control.pixelSizeReference)
        font.bold: control.checked
        color: !control.enabled ? Design.disabledTextColor
             : (control.down || control.checked) ? Design.accentTextColor : Design.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        // One long compound word has nowhere to break: it gets a little smaller before it loses letters.
        fontSizeMode: Text.Fit
        minimumPixelSize: Math.round(font.pixelSize * 0.65)
    }

    background: Rectangle {
        radius: Design.px(Design.radius)
        color: !control.enabled ? Design.buttonDisabledColor
             : (control.down || control.checked) ? Design.buttonPressedColor : control.color
        border.width: control.visualFocus ? Design.px(Design.borderWidth) : 0
        border.color: Design.accentColor
    }
}
