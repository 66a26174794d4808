import QtQuick 2.15
import Gullyvane.Application 1.0
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// Checks for a newer version, downloads it with its progress, and hands it to the installer. The
// service keeps its state when the screen closes; a running download goes on.
StandardScreen {
    id: screen
    objectName: "UpdateScreen"

    captionText: tr.txt("TxtDialogCaption", "Software Update")
    onCloseButtonClicked: screenManager.close()

    readonly property int updateState: controller.updateState
    readonly property bool downloading: updateState === UpdateScreenController.UpdateStateDownloadInProgress
    readonly property bool checking: updateState === UpdateScreenController.UpdateStateCheckInProgress

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.UpdateScreen"
    }

    UpdateScreenController {
        id: controller
        updateService: Context.updateService
        onUpdateErrorOccurred: MessageBox.error(errorMessage, tr.txt("TxtDialogCaption", "Software Update"))
        onUpdateNotAvailable: MessageBox.info(tr.msg("MsgNoUpdateAvailable", "The installed version of this software is already up-to-date."),
                                              tr.txt("TxtDialogCaption", "Software Update"))
    }

    function informationText() {
        switch (updateState) {
        case UpdateScreenController.UpdateStateCheckInProgress:
            return tr.txt("TxtLabelUpdateCheckInProgress", "Checking for updates...")
        case UpdateScreenController.UpdateStateUpdateAvailable:
            return tr.txt("TxtLabelUpdateAvailable", "Update is available.")
        case UpdateScreenController.UpdateStateDownloadInProgress:
            return tr.txt("TxtLabelUpdateDownloadInProgress", "Downloading updates...")
        case UpdateScreenController.UpdateStateInstallReady:
            return tr.txt("TxtLabelUpdateLaunchInstall", "The update is downloaded and ready to install.")
        default:
            return tr.txt("TxtLabelUpdateInfo", "Please make sure that you are connected to a Wi-Fi which has a connection to the Internet.\n\nIf you are connected to the Wi-Fi of your camera system instead, software update will not work.")
        }
    }

    function buttonText() {
        switch (updateState) {
        case UpdateScreenController.UpdateStateCheckInProgress:
        case UpdateScreenController.UpdateStateDownloadInProgress:
            return tr.txt("TxtButtonCancel", "Cancel")
        case UpdateScreenController.UpdateStateUpdateAvailable:
            return tr.txt("TxtButtonDownloadUpdate", "Download Update")
        case UpdateScreenController.UpdateStateInstallReady:
            return tr.txt("TxtButtonPerformUpdate", "Perform Update")
        default:
            return tr.txt("TxtButtonCheckForUpdate", "Check for Update")
        }
    }

    function buttonClicked() {
        switch (updateState) {
        case UpdateScreenController.UpdateStateIdle:
            controller.startUpdateCheck()
            break
        case UpdateScreenController.UpdateStateCheckInProgress:
            controller.cancelUpdateCheck()
            break
        case UpdateScreenController.UpdateStateUpdateAvailable:
            controller.startUpdateDownload()
            break
        case UpdateScreenController.UpdateStateDownloadInProgress:
            controller.cancelUpdateDownload()
            break
        case UpdateScreenController.UpdateStateInstallReady:
            controller.installUpdate()
            break
        }
    }

    // The running version and, once a check found it, the one on offer.
    Label {
        objectName: "installedVersionLabel"
        x: screen.clientColumnPos(4)
        y: screen.clientRowPos(1)
        width: screen.controlWidth(16)
        height: screen.controlHeight(1)
        horizontalAlignment: Text.AlignHCenter
        color: Design.secondaryTextColor
        text: tr.txt("TxtLabelInstalledVersion", "Installed version: ") + Qt.application.version
    }

    Label {
        objectName: "newVersionLabel"
        x: screen.clientColumnPos(4)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(16)
        height: screen.controlHeight(1)
        horizontalAlignment: Text.AlignHCenter
        // Only while it is on offer: after a cancel the next check tells again.
        visible: (screen.updateState === UpdateScreenController.UpdateStateUpdateAvailable || screen.downloading)
                 && Context.updateService !== null && Context.updateService.updateVersion !== ""
        text: visible ? tr.txt("TxtLabelNewVersion", "New version: ") + Context.updateService.updateVersion : ""
    }

    Label {
        objectName: "informationLabel"
        x: screen.clientColumnPos(3)
        y: screen.clientRowPos(4)
        width: screen.controlWidth(18)
        height: screen.controlHeight(6)
        pixelSizeReference: Design.fontSizeLarge
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        horizontalAlignment: Text.AlignHCenter
        text: screen.informationText()
    }

    // Filled to the percentage; a sweeping block while the size of the download is unknown.
    Rectangle {
        id: progressBar
        objectName: "progressBar"
        x: screen.clientColumnPos(4)
        y: screen.clientRowPos(11)
        width: screen.controlWidth(16)
        height: screen.controlHeight(1)
        radius: height / 2
        color: Design.inputColor
        clip: true
        visible: screen.downloading

        Rectangle {
            objectName: "progressFill"
            height: parent.height
            radius: parent.radius
            width: parent.width * Math.max(0, Math.min(100, controller.updateProgress)) / 100
            color: Design.accentColor
            visible: controller.updateProgressKnown
        }

        Rectangle {
            id: sweep
            height: parent.height
            width: parent.width / 4
            radius: parent.radius
            color: Design.accentColor
            visible: !controller.updateProgressKnown

            NumberAnimation on x {
                running: progressBar.visible && !controller.updateProgressKnown
                from: -sweep.width
                to: progressBar.width
                duration: 1600
                loops: Animation.Infinite
            }
        }
    }

    Label {
        objectName: "progressLabel"
        x: progressBar.x
        y: screen.clientRowPos(12)
        width: progressBar.width
        height: screen.controlHeight(1)
        horizontalAlignment: Text.AlignHCenter
        color: Design.secondaryTextColor
        visible: screen.downloading && controller.updateProgressKnown
        text: controller.updateProgress + " %"
    }

    Button {
        id: actionButton
        objectName: "actionButton"
        x: screen.clientColumnPos(8)
        y: screen.clientRowPos(15)
        width: screen.controlWidth(8)
        height: screen.controlHeight(2)
        pixelSizeReference: Design.fontSizeLarge
        enabled: screen.updateState !== UpdateScreenController.UpdateStateInstallLaunching
        text: screen.buttonText()
        onClicked: screen.buttonClicked()

        WaitingDots {
            running: screen.checking || screen.downloading
        }
    }
}
