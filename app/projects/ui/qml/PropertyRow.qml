import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import controls 1.0

// One survey property: its caption and its value, the value a large button that opens the input
// for it. A manhole property has a second button for the project's manhole list.
Item {
    id: row

    property string caption
    property string value
    property string unit
    property bool listButtonVisible: false
    property string listButtonText

    signal editClicked()
    signal listClicked()

    // A caption longer than its column, as some languages' are, takes a second line.
    Label {
        id: captionLabel
        objectName: "caption"
        x: 0
        width: parent.width * 0.36
        height: parent.height
        rightPadding: Design.px(16)
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        text: row.caption
        color: Design.secondaryTextColor
    }

    T.AbstractButton {
        id: valueButton
        objectName: "valueButton"
        x: captionLabel.width
        width: parent.width - captionLabel.width - (row.listButtonVisible ? listButton.width + Design.px(16) : 0)
        height: parent.height
        focusPolicy: Qt.NoFocus
        onClicked: row.editClicked()

        background: Rectangle {
            radius: Design.px(Design.radius)
            color: valueButton.down ? Design.buttonPressedColor : Design.inputColor
            border.width: Design.px(Design.borderWidth)
            border.color: Design.separatorColor
        }
        contentItem: Label {
            leftPadding: Design.px(24)
            rightPadding: Design.px(24)
            text: row.value === "" ? "" : row.value + (row.unit !== "" ? " " + row.unit : "")
            color: valueButton.down ? Design.accentTextColor : Design.textColor
        }
    }

    Button {
        id: listButton
        objectName: "listButton"
        anchors.right: parent.right
        width: parent.width * 0.2
        height: parent.height
        visible: row.listButtonVisible
        text: row.listButtonText
        onClicked: row.listClicked()
    }
}
