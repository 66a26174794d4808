import QtQuick 2.15
import ScreenControllers 1.0
import screens 1.0
import utils 1.0

// The upload of one local project to the cloud. Its result is true once the upload went through.
WebProgressScreenForm {
    id: screen
    objectName: "WebUploadScreen"

    property var projectId
    property string projectName: ""
    property string projectPath: ""
    property var projectCreationDate
    readonly property string messageCaption: tr.msg("UploadCaption", "Quelto Web - Upload")

    captionText: tr.txt("DialogCaption", "Quelto Web - Upload progress")
    transfer: controller
    currentFileProgressText: tr.txt("CurrentFileProgress", "Current file progress:")
    currentFileText: tr.txt("CurrentFile", "Current file:")
    overallProgressText: tr.txt("OverallProgress", "Overall progress:")
    estimatedTimeText: tr.txt("EstimatedTimeRemaining", "Estimated time remaining:")
    cancelTransferText: tr.txt("ButtonCancel", "Cancel")
    notification: controller.cancelInProgress ? tr.txt("CancellingUpload", "Cancelling upload, please wait...") : ""
    result: false

    onCloseButtonClicked: {
        if (!controller.operationInProgress) {
            screenManager.close()
            return
        }
        MessageBox.question(tr.msg("CancelQuery", "Are you sure you want to cancel the current upload?"),
                            tr.msg("CancelQueryCaption", "Confirmation required"), function(result) {
            if (MessageBox.action(result) === MessageBox.Action.Yes)
                controller.cancelOperation()
        })
    }

    WebUploadScreenController {
        id: controller
        onOperationFinished: {
            screen.result = true
            screenManager.close()
            MessageBox.info(tr.msg("UploadFinished", "Upload finished successfully.\n\nYou will receive an email from Quelto Web when it has finished processing the uploaded data and the project is ready to use."), screen.messageCaption)
        }
        onOperationCancelled: {
            screen.result = false
            screenManager.close()
            MessageBox.info(tr.msg("UploadCancelled", "Upload cancelled."), screen.messageCaption)
        }
        onOperationErrorOccurred: {
            screen.result = false
            screenManager.close()
            MessageBox.error(errorMessage, screen.messageCaption)
        }
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.WebProgressScreen"
    }

    function init() {
        controller.startUpload(projectId, projectName, projectPath, projectCreationDate)
    }
}
