import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import controls 1.0

// One setting: its caption on the left and, on the right, either a switch (toggle: true) or a
// large button showing the value that opens the choice for it.
Item {
    id: row

    property string caption
    property string value
    property bool toggle: false
    property bool checked: false

    signal clicked()

    opacity: enabled ? 1.0 : 0.5

    Label {
        id: captionLabel
        width: parent.width * 0.42
        height: parent.height
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        text: row.caption
    }

    T.AbstractButton {
        id: valueButton
        objectName: "valueButton"
        x: captionLabel.width + Design.px(24)
        width: row.toggle ? Design.px(220) : parent.width - x
        height: parent.height
        focusPolicy: Qt.NoFocus
        onClicked: row.clicked()

        background: Rectangle {
            radius: row.toggle ? height / 2 : Design.px(Design.radius)
            color: valueButton.down ? Design.buttonPressedColor
                 : row.toggle ? (row.checked ? Design.accentColor : Design.buttonColor) : Design.inputColor
            border.width: row.toggle ? 0 : Design.px(Design.borderWidth)
            border.color: Design.separatorColor

            Rectangle {
                visible: row.toggle
                x: row.checked ? parent.width - width - Design.px(8) : Design.px(8)
                anchors.verticalCenter: parent.verticalCenter
                width: parent.height - Design.px(16)
                height: width
                radius: width / 2
                color: Design.textColor
            }
        }
        contentItem: Label {
            id: valueLabel
            visible: !row.toggle
            leftPadding: Design.px(24)
            rightPadding: Design.px(64)
            wrapMode: Text.WordWrap
            // Two lines, or as many as a taller row holds: a long value (the way of working) keeps its end.
            maximumLineCount: Math.max(2, Math.floor(height / valueMetrics.height))
            text: row.value
            color: valueButton.down ? Design.accentTextColor : Design.textColor

            FontMetrics {
                id: valueMetrics
                font: valueLabel.font
            }
        }
        Label {
            visible: !row.toggle
            anchors.right: parent.right
            anchors.rightMargin: Design.px(24)
            anchors.verticalCenter: parent.verticalCenter
            color: Design.secondaryTextColor
            text: "\u203A"
            pixelSizeReference: Design.fontSizeLarge
        }
    }
}
