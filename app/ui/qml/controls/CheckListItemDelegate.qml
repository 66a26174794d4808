import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import controls 1.0

// One touch-sized row of a list with a check box in front of its text. Like CheckButton it never
// ticks itself: `checked` shows what it is bound to, and a tap only emits clicked() for the list to
// change its selection.
T.ItemDelegate {
    id: control

    implicitWidth: Design.px(800)
    implicitHeight: Math.max(Design.px(Design.touchMinimum + 24), contentItem.implicitHeight + topPadding + bottomPadding)
    padding: Design.px(16)
    leftPadding: Design.px(32) + box.width + Design.px(32)
    rightPadding: Design.px(32)
    focusPolicy: Qt.NoFocus
    // Checked turning true makes a Qt button checkable, and a checkable one flips itself on a tap.
    checkable: false
    onCheckableChanged: {
        if (checkable)
            checkable = false
        Accessible.checkable = true
    }
    // Checked may have turned true while the item was made, before the handler above was connected.
    Component.onCompleted: checkable = false
    Accessible.checkable: true
    Accessible.checked: control.checked

    Rectangle {
        id: box
        x: Design.px(32)
        anchors.verticalCenter: parent.verticalCenter
        width: Design.px(64)
        height: width
        radius: Design.px(8)
        color: control.checked ? Design.accentColor : Design.inputColor
        border.width: Design.px(Design.borderWidth)
        border.color: control.checked ? Design.accentColor : Design.separatorColor

        // The tick: two strokes.
        Rectangle {
            visible: control.checked
            x: parent.width * 0.18; y: parent.height * 0.5
            width: parent.width * 0.3; height: Math.max(2, parent.width * 0.12)
            rotation: 45
            transformOrigin: Item.Left
            color: Design.accentTextColor
        }
        Rectangle {
            visible: control.checked
            x: parent.width * 0.36; y: parent.height * 0.72
            width: parent.width * 0.5; height: Math.max(2, parent.width * 0.12)
            rotation: -50
            transformOrigin: Item.Left
            color: Design.accentTextColor
        }
    }

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font.family: Design.fontFamily
        font.pixelSize: Design.fontPx(Design.fontSizeNormal)
        color: control.enabled ? Design.textColor : Design.disabledTextColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideMiddle
    }

    background: Rectangle {
        color: control.down ? Design.buttonPressedColor : "transparent"
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.max(1, Design.px(2))
            color: Design.separatorColor
        }
    }
}
