import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import controls 1.0

// One touch-sized row of a list; highlighted while it is the list's current item.
T.ItemDelegate {
    id: control

    property bool current: false

    implicitWidth: Design.px(800)
    implicitHeight: Math.max(Design.px(Design.touchMinimum + 24), contentItem.implicitHeight + topPadding + bottomPadding)
    padding: Design.px(16)
    leftPadding: Design.px(32)
    rightPadding: Design.px(32)
    focusPolicy: Qt.NoFocus

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font.family: Design.fontFamily
        font.pixelSize: Design.fontPx(Design.fontSizeNormal)
        color: control.enabled ? Design.textColor : Design.disabledTextColor
        verticalAlignment: Text.AlignVCenter
        // Long choices (and longer translations) take a second line rather than lose their end.
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    background: Rectangle {
        color: control.down ? Design.buttonPressedColor
             : control.current ? Design.highlightColor : "transparent"
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.max(1, Design.px(2))
            color: Design.separatorColor
        }
    }
}
