import QtQuick 2.15
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// Copies the chosen media and shows the progress. Shown with { sourceFiles, destFiles,
// overwriteableFiles }; closes with { importedFiles } when the import finished or was cancelled.
StandardScreen {
    id: screen
    objectName: "MediaImportScreen"

    property var sourceFiles: []
    property var destFiles: []
    property var overwriteableFiles: []
    property bool _started: false

    captionText: tr.txt("DialogCaption", "Media Import")
    closeButtonEnabled: !controller.cancelInProgress
    cancelTransferVisible: controller.operationInProgress
    cancelTransferEnabled: !controller.cancelInProgress
    cancelTransferText: tr.txt("ButtonCancel", "Cancel")
    onCancelTransferClicked: {
        if (controller.operationInProgress && !controller.cancelInProgress)
            askCancel()
    }

    MediaImportScreenController {
        id: controller
        onOperationFinished: {
            screen.addResultValue("importedFiles", controller.queryProcessedFiles())
            MessageBox.info(tr.msg("ImportFinished", "Import finished."), screen.captionText, function() { screenManager.close() })
        }
        onOperationCancelled: {
            screen.addResultValue("importedFiles", controller.queryProcessedFiles())
            screenManager.close()
        }
        onOperationErrorOccurred: MessageBox.error(errorMessage, screen.captionText, function() { screenManager.close() })
        onOperationPausedInBackground: {
            if (!controller.cancelInProgress)
                MessageBox.info(tr.msg("ImportPaused", "Please note that the import was paused while the app was in background.\n\nThis is because this operating system does not allow an app to import data while in background."), screen.captionText)
        }
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.MediaImportScreen"
    }

    function enter() {
        if (_started)
            return
        _started = true
        controller.startImport(sourceFiles, destFiles, overwriteableFiles)
        // Nothing to import: there is nothing to show either.
        if (!controller.operationInProgress && sourceFiles.length === 0)
            screenManager.close()
    }

    function isLocked() {
        return controller.operationInProgress
    }

    function askCancel() {
        MessageBox.question(tr.msg("CancelQuery", "Are you sure you want to cancel the current import?"),
                            tr.msg("CancelQueryCaption", "Confirmation required"), function(result) {
                                if (MessageBox.action(result) === MessageBox.Action.Yes)
                                    controller.cancelOperation()
                            })
    }

    onCloseButtonClicked: {
        if (controller.cancelInProgress)
            return
        if (controller.operationInProgress)
            askCancel()
        else
            screenManager.close()
    }

    Grid {
        id: figures
        objectName: "figures"
        x: screen.clientColumnPos(1)
        y: screen.clientRowPos(1)
        width: screen.controlWidth(22)
        columns: 2
        rowSpacing: screen.controlSpacing * 2
        columnSpacing: screen.controlSpacing * 4

        readonly property real labelWidth: screen.controlWidth(8)
        readonly property real valueWidth: width - labelWidth - columnSpacing
        readonly property real rowHeight: screen.controlHeight(2)

        Label { width: figures.labelWidth; height: figures.rowHeight; verticalAlignment: Text.AlignVCenter
                color: Design.secondaryTextColor; text: tr.txt("CurrentFile", "Current file:") }
        Label { objectName: "currentFile"; width: figures.valueWidth; height: figures.rowHeight
                verticalAlignment: Text.AlignVCenter; elide: Text.ElideMiddle; text: controller.currentFileName }

        Label { width: figures.labelWidth; height: figures.rowHeight; verticalAlignment: Text.AlignVCenter
                color: Design.secondaryTextColor; text: tr.txt("CurrentFileSize", "Current file size:") }
        Label { objectName: "currentFileSize"; width: figures.valueWidth; height: figures.rowHeight
                verticalAlignment: Text.AlignVCenter; text: controller.currentFileSize }

        Label { width: figures.labelWidth; height: figures.rowHeight; verticalAlignment: Text.AlignVCenter
                color: Design.secondaryTextColor; text: tr.txt("CurrentFileProgress", "Current file progress:") }
        ProgressLine { objectName: "currentFileProgress"; width: figures.valueWidth; height: figures.rowHeight
                       value: controller.currentFileProgress }

        Label { width: figures.labelWidth; height: figures.rowHeight; verticalAlignment: Text.AlignVCenter
                color: Design.secondaryTextColor; text: tr.txt("EstimatedTimeRemaining", "Estimated time remaining:") }
        Label { objectName: "estimatedTimeRemaining"; width: figures.valueWidth; height: figures.rowHeight
                verticalAlignment: Text.AlignVCenter; text: controller.estimatedTimeRemaining }

        Label { width: figures.labelWidth; height: figures.rowHeight; verticalAlignment: Text.AlignVCenter
                color: Design.secondaryTextColor; text: tr.txt("OverallSize", "Overall size:") }
        Label { objectName: "overallSize"; width: figures.valueWidth; height: figures.rowHeight
                verticalAlignment: Text.AlignVCenter; text: controller.overallSize }

        Label { width: figures.labelWidth; height: figures.rowHeight; verticalAlignment: Text.AlignVCenter
                color: Design.secondaryTextColor; text: tr.txt("OverallProgress", "Overall progress:") }
        ProgressLine { objectName: "overallProgress"; width: figures.valueWidth; height: figures.rowHeight
                       value: controller.overallProgress }
    }

    Label {
        objectName: "cancellingText"
        x: screen.clientColumnPos(1)
        y: screen.clientRowPos(14)
        width: screen.controlWidth(22)
        height: screen.controlHeight(2)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        visible: controller.cancelInProgress
        color: Design.warningColor
        text: tr.txt("CancellingImport", "Cancelling import, please wait...")
    }
}
