import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import controls 1.0

T.AbstractButton {
    id: control

    implicitWidth: Design.px(Design.touchMinimum)
    implicitHeight: Design.px(Design.touchMinimum)
    focusPolicy: Qt.TabFocus

    background: Rectangle {
        radius: Design.px(Design.radius)
        color: !control.enabled ? Design.buttonDisabledColor
             : control.down ? Design.buttonPressedColor : Design.captionColor
        border.width: control.visualFocus ? Design.px(Design.borderWidth) : 0
        border.color: Design.accentColor
    }

    // A cross of two bars, so the button needs no image.
    contentItem: Item {
        Repeater {
            model: [45, -45]
            Rectangle {
                anchors.centerIn: parent
                width: Math.min(control.width, control.height) * 0.45
                height: Math.max(1, Design.px(10))
                radius: height / 2
                rotation: modelData
                color: !control.enabled ? Design.disabledTextColor
                     : control.down ? Design.accentTextColor : Design.textColor
            }
        }
    }
}
