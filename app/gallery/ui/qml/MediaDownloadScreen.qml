import QtQuick 2.15
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// The progress of the camera download that runs: the current file and the whole download, with
// the time left. Closing it while the download runs asks whether to cancel. The result carries
// "downloadedFiles", the files now on the tablet.
StandardScreen {
    id: screen
    objectName: "MediaDownloadScreen"

    property bool showMessageOnSuccess: true

    captionText: tr.txt("DialogCaption", "Media Download")
    closeButtonEnabled: !controller.cancelInProgress
    cancelTransferVisible: controller.operationInProgress
    cancelTransferEnabled: !controller.cancelInProgress
    cancelTransferText: tr.txt("ButtonCancel", "Cancel")
    // While the download runs the close button asks whether to cancel it; so does Cancel.
    onCancelTransferClicked: closeButtonClicked()

    MediaDownloadScreenController {
        id: controller
        onOperationFinished: {
            screen.addResultValue("downloadedFiles", controller.queryProcessedFiles())
            if (screen.showMessageOnSuccess)
                MessageBox.info(tr.msg("DownloadFinished", "Download finished."), screen.captionText, function() { screenManager.close() })
            else
                screenManager.close()
        }
        onOperationCancelled: {
            screen.addResultValue("downloadedFiles", controller.queryProcessedFiles())
            screenManager.close()
        }
        onOperationErrorOccurred: {
            screen.addResultValue("downloadedFiles", controller.queryProcessedFiles())
            MessageBox.error(errorMessage, screen.captionText, function() { screenManager.close() })
        }
        onOperationPausedInBackground: {
            if (!controller.cancelInProgress)
                MessageBox.info(tr.txt("DownloadPaused", "Please note that the download was paused while the app was in background.\n\nThis is because this operating system does not allow an app to download data while in background."), screen.captionText)
        }
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.MediaDownloadScreen"
    }

    function isLocked() {
        return controller.operationInProgress
    }

    onCloseButtonClicked: {
        if (!controller.operationInProgress) {
            screenManager.close()
            return
        }
        MessageBox.question(tr.msg("CancelQuery", "Are you sure you want to cancel the current download?"),
                            tr.msg("CancelQueryCaption", "Confirmation required"), function(result) {
                                if (MessageBox.action(result) === MessageBox.Action.Yes)
                                    controller.cancelOperation()
                            })
    }

    // One label and its value per row, then the two progress bars.
    Column {
        id: rows
        x: screen.columnsWidth(1)
        y: screen.rowsHeight(1)
        width: screen.clientArea.width - 2 * x
        spacing: screen.rowsHeight(0.4)

        readonly property real labelWidth: width * 0.42

        Repeater {
            model: [
                { name: "currentFile", label: tr.txt("CurrentFile", "Current file:"), value: controller.currentFileName },
                { name: "currentFileSize", label: tr.txt("CurrentFileSize", "Current file size:"), value: controller.currentFileSize },
                { name: "overallSize", label: tr.txt("OverallSize", "Overall size:"), value: controller.overallSize },
                { name: "estimatedTimeRemaining", label: tr.txt("EstimatedTimeRemaining", "Estimated time remaining:"),
                  value: controller.estimatedTimeRemaining }
            ]
            Row {
                width: rows.width
                Label {
                    width: rows.labelWidth
                    color: Design.secondaryTextColor
                    text: modelData.label
                }
                Label {
                    objectName: modelData.name
                    width: rows.width - rows.labelWidth
                    elide: Text.ElideMiddle
                    text: modelData.value
                }
            }
        }

        Item { width: 1; height: screen.rowsHeight(0.3) }

        Label {
            color: Design.secondaryTextColor
            text: tr.txt("CurrentFileProgress", "Current file progress:")
        }
        TransferBar {
            objectName: "currentFileProgressBar"
            width: rows.width
            value: controller.currentFileProgress
        }
        Label {
            color: Design.secondaryTextColor
            text: tr.txt("OverallProgress", "Overall progress:")
        }
        TransferBar {
            objectName: "overallProgressBar"
            width: rows.width
            value: controller.overallProgress
        }
    }

    // A notice over everything while the download is being cancelled.
    Rectangle {
        objectName: "cancellingNotice"
        anchors.fill: parent
        visible: controller.cancelInProgress
        color: "#b0000000"
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            spacing: Design.px(32)
            BusyRing { anchors.horizontalCenter: parent.horizontalCenter; visible: parent.visible }
            Label { text: tr.txt("CancellingDownload", "Cancelling download, please wait...") }
        }
    }

    // A bar from 0 to 100 % with its figure.
    component TransferBar: Rectangle {
        property int value: 0
        height: Design.px(90)
        radius: Design.px(Design.radius)
        color: Design.inputColor
        border.width: Math.max(1, Design.px(2))
        border.color: Design.separatorColor
        Rectangle {
            x: parent.border.width
            y: parent.border.width
            height: parent.height - 2 * y
            width: Math.max(0, (parent.width - 2 * x) * Math.min(100, Math.max(0, parent.value)) / 100)
            radius: parent.radius
            color: Design.accentColor
        }
        Label {
            anchors.centerIn: parent
            text: parent.value + " %"
        }
    }
}
