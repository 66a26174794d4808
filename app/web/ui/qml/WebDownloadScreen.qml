import QtQuick 2.15
import ScreenControllers 1.0
import screens 1.0
import utils 1.0

// The download of a cloud project into the local projects, or of one photo or video into the open
// project (isSingleMediaDownload).
WebProgressScreenForm {
    id: screen
    objectName: "WebDownloadScreen"

    property string projectId: ""
    property string projectName: ""
    property bool isSingleMediaDownload: false
    property string mediaFileName: ""
    readonly property string messageCaption: tr.msg("DownloadCaption", "Quelto Web - Download")

    captionText: tr.txt("DialogCaption", "Quelto Web - Download progress")
    transfer: controller
    currentFileProgressText: tr.txt("CurrentFileProgress", "Current file progress:")
    currentFileText: tr.txt("CurrentFile", "Current file:")
    overallProgressText: tr.txt("OverallProgress", "Overall progress:")
    estimatedTimeText: tr.txt("EstimatedTimeRemaining", "Estimated time remaining:")
    cancelTransferText: tr.txt("ButtonCancel", "Cancel")
    notification: controller.cancelInProgress ? tr.txt("CancellingDownload", "Cancelling download, please wait...") : ""
    result: false

    onCloseButtonClicked: {
        if (!controller.operationInProgress) {
            screenManager.close()
            return
        }
        controller.pauseCurrentDownload()
        MessageBox.question(tr.msg("CancelQuery", "Are you sure you want to cancel the current download?"),
                            tr.msg("CancelQueryCaption", "Confirmation required"), function(result) {
            if (MessageBox.action(result) === MessageBox.Action.Yes)
                controller.cancelOperation()
            else
                controller.resumeCurrentDownload()
        })
    }

    WebDownloadScreenController {
        id: controller
        singleMediaDownload: screen.isSingleMediaDownload
        onOperationFinished: {
            screen.result = true
            screenManager.close()
            var leftOut = controller.leftOutFilesNotice()
            MessageBox.info(tr.msg("DownloadFinished", "Download finished.") + (leftOut !== "" ? "\n\n" + leftOut : ""),
                            screen.messageCaption)
        }
        onOperationCancelled: {
            screenManager.close()
            MessageBox.info(tr.msg("DownloadCancelled", "Download cancelled."), screen.messageCaption)
        }
        onOperationInterrupted: {
            // What arrived stays until the user decides: continue, or remove the incomplete project.
            MessageBox.question(errorMessage + "\n\n" + tr.msg("InterruptedQuery", "The project has not been downloaded completely. Continue the download?\n\nChoose \"No\" to remove the incomplete project from the tablet."),
                                tr.msg("InterruptedQueryCaption", "Download interrupted"), function(result) {
                var action = MessageBox.action(result)
                if (action === MessageBox.Action.Yes)
                    controller.resumeCurrentDownload()
                else if (action === MessageBox.Action.No)
                    controller.cancelOperation()
                // Closed without an answer: it stays paused; the close button asks again.
            })
        }
        onUnfinishedDownloadTakesName: {
            // Removed only on Yes; any other answer ends the download.
            MessageBox.question(question, screen.messageCaption, function(result) {
                controller.removeUnfinishedDownload(MessageBox.action(result) === MessageBox.Action.Yes)
            })
        }
        onOperationErrorOccurred: {
            // An error reported while the download goes on leaves the screen open behind the box.
            if (!controller.operationInProgress)
                screenManager.close()
            MessageBox.error(errorMessage, screen.messageCaption)
        }
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.WebDownloadScreen"
    }

    function init() {
        if (isSingleMediaDownload)
            controller.downloadFile(mediaFileName)
        else
            controller.startDownload(projectId, projectName)
    }
}
