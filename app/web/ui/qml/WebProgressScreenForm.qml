import QtQuick 2.15
import controls 1.0
import screens 1.0

// The progress of one cloud transfer: the current file with its progress, the overall progress
// and the time left, and a notification line. Texts come from the screen that uses it.
StandardScreen {
    id: form

    property QtObject transfer: null
    property string currentFileProgressText: ""
    property string currentFileText: ""
    property string overallProgressText: ""
    property string estimatedTimeText: ""
    property string notification: ""

    closeButtonEnabled: !transfer || !transfer.cancelInProgress
    cancelTransferVisible: transfer !== null && transfer.operationInProgress
    cancelTransferEnabled: closeButtonEnabled
    // While the transfer runs the close button asks whether to cancel it; so does Cancel.
    onCancelTransferClicked: closeButtonClicked()

    function isLocked() {
        return transfer !== null && transfer.operationInProgress
    }

    Column {
        x: form.clientColumnPos(2)
        y: form.clientRowPos(2)
        width: form.controlWidth(20)
        spacing: form.rowsHeight(0.4)

        Label {
            width: parent.width
            height: form.controlHeight(1)
            text: form.currentFileText + " " + (form.transfer ? form.transfer.currentFileName : "")
            objectName: "currentFileLabel"
        }
        Label {
            width: parent.width
            height: form.controlHeight(1)
            text: form.currentFileProgressText
        }
        ProgressBar {
            objectName: "currentFileProgressBar"
            width: parent.width
            height: form.controlHeight(1)
            value: form.transfer ? form.transfer.currentFileProgress : 0
        }
        Item { width: 1; height: form.rowsHeight(0.5) }
        Label {
            width: parent.width
            height: form.controlHeight(1)
            text: form.overallProgressText
        }
        ProgressBar {
            objectName: "overallProgressBar"
            width: parent.width
            height: form.controlHeight(1)
            value: form.transfer ? form.transfer.overallProgress : 0
        }
        Label {
            objectName: "estimatedTimeLabel"
            width: parent.width
            height: form.controlHeight(1)
            color: Design.secondaryTextColor
            text: form.estimatedTimeText + " " + (form.transfer ? form.transfer.estimatedTimeRemaining : "")
        }
        Item { width: 1; height: form.rowsHeight(0.5) }
        Label {
            objectName: "notificationLabel"
            width: parent.width
            height: form.controlHeight(1)
            visible: text !== ""
            color: Design.warningColor
            text: form.notification
        }
    }

    // 0 to 100, with the percentage inside.
    component ProgressBar: Rectangle {
        property int value: 0
        radius: Design.px(Design.radius)
        color: Design.inputColor
        border.width: Design.px(Design.borderWidth)
        border.color: Design.separatorColor

        Rectangle {
            x: parent.border.width
            y: parent.border.width
            height: parent.height - 2 * parent.border.width
            width: (parent.width - 2 * parent.border.width) * Math.max(0, Math.min(100, parent.value)) / 100
            radius: parent.radius
            color: Design.accentColor
        }
        Label {
            anchors.centerIn: parent
            text: parent.value + " %"
            font.bold: true
        }
    }
}
