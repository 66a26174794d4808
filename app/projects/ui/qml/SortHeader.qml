import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import controls 1.0

// One column title of a sortable list: tapping it sorts by that column, tapping again reverses.
T.AbstractButton {
    id: header

    property bool active: false
    property bool ascending: true

    focusPolicy: Qt.NoFocus

    background: Rectangle {
        radius: Design.px(Design.radius)
        color: header.down ? Design.buttonPressedColor : (header.active ? Design.highlightColor : Design.buttonColor)
    }

    contentItem: Item {
        Label {
            anchors.fill: parent
            anchors.leftMargin: Design.px(24)
            anchors.rightMargin: Design.px(64)
            text: header.text
            // A long column title takes a second line before it loses letters.
            wrapMode: Text.Wrap
            maximumLineCount: 2
            font.bold: header.active
            color: header.down ? Design.accentTextColor : Design.textColor
        }
        Label {
            anchors.right: parent.right
            anchors.rightMargin: Design.px(24)
            anchors.verticalCenter: parent.verticalCenter
            visible: header.active
            text: header.ascending ? "\u25B2" : "\u25BC"
            color: header.down ? Design.accentTextColor : Design.accentColor
        }
    }
}
