import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import controls 1.0

T.TextField {
    id: control

    implicitWidth: Design.px(600)
    implicitHeight: Math.max(Design.px(Design.touchMinimum), contentHeight + topPadding + bottomPadding)
    padding: Design.px(16)
    leftPadding: Design.px(24)
    rightPadding: Design.px(24)

    color: enabled ? Design.textColor : Design.disabledTextColor
    selectionColor: Design.accentColor
    selectedTextColor: Design.accentTextColor
    placeholderTextColor: Design.secondaryTextColor
    font.family: Design.fontFamily
    font.pixelSize: Design.fontPx(Design.fontSizeNormal)
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true

    background: Rectangle {
        radius: Design.px(Design.radius)
        color: Design.inputColor
        border.width: Design.px(Design.borderWidth)
        border.color: control.activeFocus ? Design.accentColor : Design.separatorColor
    }

    // The placeholder is drawn here: the template has no item of its own for it.
    Text {
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        visible: !control.length && !control.preeditText && control.placeholderText.length > 0
        text: control.placeholderText
        textFormat: Text.PlainText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
