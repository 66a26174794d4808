import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import Application 1.0
import Gullyvane.Application 1.0
import Communication 1.0
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// The main menu: the systems in WiFi range, connecting to one, and leaving the application.
StandardScreen {
    id: screen
    objectName: "StartScreen"

    captionText: tr.txt("TxtDialogCaption", "Main Menu")
    closeButtonEnabled: !controller.processing
    onCloseButtonClicked: controller.terminateApp()

    // The connection of the systems library; offline while no "system" object is published.
    readonly property QtObject connection: (typeof system !== "undefined" && system) ? system.connection : null
    readonly property int connectionState: connection ? connection.state : CommunicationTypes.ConnectionOffline
    readonly property bool offline: connectionState === CommunicationTypes.ConnectionOffline
    readonly property bool establishing: connectionState === CommunicationTypes.ConnectionEstablishing
    // A system is connected (or being reconnected) while this screen shows: its inspection screen
    // was left some way. The user can go back to it or disconnect.
    readonly property bool connected: connectionState === CommunicationTypes.ConnectionOnline
                                      || connectionState === CommunicationTypes.ConnectionReestablishing
    // The expanded item, by network name: the list is rebuilt on every change of the systems in range.
    property string selectedNetwork: ""

    readonly property QtObject updateService: Context.updateService ? Context.updateService : null
    readonly property QtObject projectService: Context.projectService ? Context.projectService : null
    readonly property QtObject webLoginService: Context.webLoginService ? Context.webLoginService : null
    readonly property bool webLoggedIn: webLoginService !== null && webLoginService.loggedIn
    // The cloud belongs to the project-based way of working with the default folders; a login is
    // shown only where it can be ended.
    readonly property bool webOffered: settings.workType === Settings.WorkWithProjects && webLoginService !== null
    property bool migrationOffered: false
    property bool updateAnnouncementAwaited: false
    property string updateVersionSeen: ""

    StartScreenController {
        id: controller
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.SystemSelectionScreen"
    }

    Binding {
        target: screen.clientArea
        property: "enabled"
        value: !controller.processing
    }

    // Shows the connected system's inspection screen. Without a screen for the system the user
    // could neither work with it nor leave it: it is disconnected then.
    function showInspectionScreen() {
        var key = controller.inspectionScreenKey(connection.connectedSystemType)
        if (key === "" || !screenManager.show(key)) {
            console.warn("StartScreen: no inspection screen for system type " + connection.connectedSystemType)
            // Later: the connection must finish announcing this state first.
            Qt.callLater(controller.disconnectFromSystem)
        }
    }

    function handleConnectionState() {
        switch (connectionState) {
        case CommunicationTypes.ConnectionOnline:
            controller.networkScanEnabled = false
            if (screen.visible)
                showInspectionScreen()
            break
        case CommunicationTypes.ConnectionReestablishing:
            controller.networkScanEnabled = true
            break
        case CommunicationTypes.ConnectionOffline:
            controller.networkScanEnabled = true
            controller.closeProject()
            triggerUpdateAnnouncement()
            break
        }
    }

    // Connect and cancel of one list item; the view-only button passes spectator = true.
    function connectButtonClicked(networkName, spectator) {
        if (establishing)
            controller.disconnectFromSystem()
        else if (offline)
            controller.connectToSystem(networkName, spectator)
    }

    function connectButtonText(spectator) {
        var ownMode = spectator ? StartScreenController.ConnectionModeSpectator
                                : StartScreenController.ConnectionModeControl
        if (establishing && controller.connectionMode === ownMode)
            return tr.txt("TxtButtonCancel", "Cancel")
        if (establishing || offline)
            return spectator ? tr.txt("TxtButtonConnectViewOnly", "Connect (View Only)")
                             : tr.txt("TxtButtonConnect", "Connect")
        return tr.txt("TxtButtonWait", "Disconnecting...")
    }

    function connectButtonEnabled(spectator) {
        var ownMode = spectator ? StartScreenController.ConnectionModeSpectator
                                : StartScreenController.ConnectionModeControl
        return offline || (establishing && controller.connectionMode === ownMode)
    }

    // An available update is announced once, on the visible start screen and while offline.
    function triggerUpdateAnnouncement() {
        if (updateAnnouncementAwaited && screen.visible && offline)
            updateAnnouncementTimer.restart()
    }

    function showUpdateAnnouncement() {
        if (!updateAnnouncementAwaited || !screen.visible || !offline || !updateService)
            return
        updateAnnouncementAwaited = false
        var version = updateService.updateVersion
        var text = tr.msg("MsgUpdateAvailable", "A new version of this software is available for download.") + "\n"
            + tr.msg("MsgUpdateNewVersion", "New version: ") + version + "\n"
            + tr.msg("MsgUpdateNow", "Do you want to update now?")
        MessageBox.question(text, tr.msg("MsgUpdateCaption", "Software Update"), function(result) {
            if (result === undefined)
                return
            screen.updateVersionSeen = version
            if (MessageBox.remembered(result))
                settings.lastUpdateIgnoredVersion = version
            if (MessageBox.action(result) === MessageBox.Action.Yes)
                screenManager.show("UpdateScreen")
        }, false, true)
    }

    Timer {
        id: updateAnnouncementTimer
        interval: 500
        onTriggered: screen.showUpdateAnnouncement()
    }

    Connections {
        target: screen.updateService
        ignoreUnknownSignals: true
        function onUpdateAvailable() {
            var version = screen.updateService.updateVersion
            if (version === settings.lastUpdateIgnoredVersion || version === screen.updateVersionSeen)
                return
            screen.updateAnnouncementAwaited = true
            screen.triggerUpdateAnnouncement()
        }
    }

    // Projects left in a former projects folder are offered to be moved, once, unless the user
    // asked not to be reminded.
    function offerMigration() {
        if (!projectService || !projectService.migrationRequired || projectService.migrationInProgress
                || migrationOffered || !settings.storageMigrationReminderActive || !screen.visible || !offline)
            return
        migrationOffered = true
        MessageBox.question(tr.msg("MsgMigrationAvailable", "Projects were found in a former projects folder.\nDo you want to move them into the current projects folder now?"),
                            tr.txt("CaptionMoveProjects", "Move Projects"), function(result) {
            if (MessageBox.remembered(result))
                settings.storageMigrationReminderActive = false
            if (MessageBox.action(result) === MessageBox.Action.Yes)
                screenManager.show("ProjectMigrationScreen")
        }, false, true)
    }

    // The cloud: the web main screen when logged in, else the login first.
    function openWeb() {
        if (webLoginService.isLoggedIn()) {
            screenManager.show("WebMainScreen")
        } else {
            screenManager.show("WebLoginScreen", { screenCallback: function() {
                if (screen.webLoginService.isLoggedIn())
                    screenManager.show("WebMainScreen")
            } })
        }
        if (projectService && projectService.migrationRequired)
            screenManager.show("ProjectMigrationScreen")
    }

    Connections {
        target: screen.webLoginService
        function onLoginExpired() {
            if (screen.visible)
                MessageBox.info(tr.txt("LoginExpired", "Quelto Web login has expired"), "")
        }
    }

    function manageProjects() {
        screenManager.show("ProjectListScreen")
        if (projectService && projectService.migrationRequired)
            screenManager.show("ProjectMigrationScreen")
    }

    Connections {
        target: screen.projectService
        function onMigrationRequiredChanged() {
            if (screen.projectService.migrationRequired) {
                screen.migrationOffered = false
                Qt.callLater(screen.offerMigration)
            }
        }
    }

    onConnectionStateChanged: handleConnectionState()
    onVisibleChanged: {
        triggerUpdateAnnouncement()
        Qt.callLater(offerMigration)
    }

    Component.onCompleted: {
        if (updateService && updateService.serviceAvailable)
            updateService.startUpdateCheck()
    }

    // Left: who made the program and which version runs.
    Label {
        id: titleLabel
        objectName: "titleLabel"
        x: screen.clientColumnPos(0) + Design.px(16)
        y: screen.clientRowPos(0) + Design.px(16)
        width: screen.controlWidth(8) - Design.px(32)
        height: screen.controlHeight(2)
        pixelSizeReference: Design.fontSizeCaption
        font.bold: true
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        horizontalAlignment: Text.AlignHCenter
        text: tr.txt("TxtLabelTitle", "Gullyvane for ") + controller.vendorName
    }

    Rectangle {
        id: logoTile
        objectName: "logoTile"
        readonly property bool square: controller.vendorName === "Lumenfax" || controller.vendorName === "Kestro"
        readonly property string logoFile: controller.vendorIcon.replace(/^qrc:\/*/, ":/")
        readonly property bool logoAvailable: controller.vendorIcon !== "" && typeof fileSystemHelper !== "undefined"
                                              && fileSystemHelper !== null && fileSystemHelper.fileExists(logoFile)
        width: square ? screen.rowsHeight(5) : screen.controlWidth(7)
        height: square ? width : width / 4
        x: titleLabel.x + (titleLabel.width - width) / 2
        y: screen.clientRowPos(3) + (square ? 0 : screen.rowsHeight(2))
        radius: Design.px(Design.radius)
        color: square ? "#808080" : "white"

        Image {
            anchors.fill: parent
            anchors.margins: Design.px(16)
            fillMode: Image.PreserveAspectFit
            smooth: true
            visible: logoTile.logoAvailable
            source: logoTile.logoAvailable ? controller.vendorIcon : ""
        }

        Label {
            anchors.fill: parent
            anchors.margins: Design.px(16)
            visible: !logoTile.logoAvailable
            color: Design.backgroundColor
            pixelSizeReference: Design.fontSizeLarge
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: controller.vendorName
        }
    }

    // The menu: the other screens, two side by side, while no system is connected. A button that
    // is not offered here leaves no gap; the cloud's logout comes and goes with the login and so
    // stands last.
    Grid {
        id: menu
        objectName: "menu"
        x: titleLabel.x
        y: screen.clientRowPos(9)
        width: titleLabel.width
        columns: 2
        rowSpacing: screen.rowsHeight(0.5)
        columnSpacing: Design.px(16)

        readonly property real buttonWidth: (width - columnSpacing) / 2

        Button {
            objectName: "manageProjectsButton"
            width: menu.buttonWidth
            height: screen.controlHeight(2)
            visible: !!settings.projectMode
            enabled: screen.offline
            text: tr.txt("ManageProjects", "Manage Projects")
            onClicked: screen.manageProjects()
        }
        Button {
            objectName: "webButton"
            width: menu.buttonWidth
            height: screen.controlHeight(2)
            visible: screen.webOffered
            enabled: screen.offline
            text: tr.txt("TxtButtonQueltoWeb", "Web")
            onClicked: screen.openWeb()
        }
        Button {
            objectName: "importMediaButton"
            width: menu.buttonWidth
            height: screen.controlHeight(2)
            visible: !!controller.mediaImportSupported && !settings.projectMode
            enabled: screen.offline
            text: tr.txt("ImportMedia", "Import Media...")
            onClicked: screenManager.show("MediaScanScreen", {
                searchFolder: fileSystemHelper.queryBrowsableRootPath(),
                photoFolder: fileSystemHelper.queryProjectRootPath(),
                videoFolder: fileSystemHelper.queryProjectRootPath(),
                scanAtOnce: false
            })
        }
        Button {
            objectName: "galleryButton"
            width: menu.buttonWidth
            height: screen.controlHeight(2)
            visible: !settings.projectMode
            enabled: screen.offline
            text: tr.txt("TxtButtonGallery", "Gallery")
            onClicked: screenManager.show("SimpleGalleryScreen", { directory: screen.galleryFolder(),
                                                                   videoPlaybackEnabled: true })
        }
        Button {
            objectName: "settingsButton"
            width: menu.buttonWidth
            height: screen.controlHeight(2)
            enabled: screen.offline
            text: tr.txt("TxtButtonSettings", "Settings")
            onClicked: screenManager.show("SettingsScreen")
        }
        Button {
            objectName: "softwareUpdateButton"
            width: menu.buttonWidth
            height: screen.controlHeight(2)
            visible: screen.updateService !== null && screen.updateService.serviceAvailable
            enabled: screen.offline
            text: tr.txt("TxtButtonSoftwareUpdate", "Software Update")
            onClicked: screenManager.show("UpdateScreen")
        }

        Button {
            objectName: "licenseInfoButton"
            width: menu.buttonWidth
            height: screen.controlHeight(2)
            enabled: screen.offline
            text: tr.txt("TxtButtonLicenseInfo", "License Info")
            onClicked: screenManager.show("LicenseScreen")
        }
        // Last, so that logging in or out moves no other button: a tap lands where it did before.
        Button {
            objectName: "webLogoutButton"
            width: menu.buttonWidth
            height: screen.controlHeight(2)
            visible: screen.webOffered && screen.webLoggedIn
            enabled: screen.offline
            text: tr.txt("TxtButtonWebLogout", "Logout")
            onClicked: screen.webLoginService.logout()
        }
    }

    // Who is logged in to the cloud, between the logo and the menu.
    Label {
        objectName: "webUserLabel"
        x: titleLabel.x
        y: screen.clientRowPos(7.5)
        width: titleLabel.width
        height: screen.controlHeight(1)
        visible: screen.webOffered && screen.webLoggedIn
        horizontalAlignment: Text.AlignHCenter
        color: Design.secondaryTextColor
        pixelSizeReference: Design.fontSizeSmall
        text: tr.txt("LoggedInAs", "Logged in as:") + " " + (screen.webLoginService ? screen.webLoginService.currentUser : "")
    }

    // The folder the gallery opens on: the custom photo folder when the work type names one, else
    // the last photo folder, else the projects root.
    function galleryFolder() {
        if (settings.workType === Settings.WorkWithCustomDirectories && settings.customPhotoFolder !== "")
            return settings.customPhotoFolder
        if (appRuntimeData.lastPhotoFolder !== "")
            return appRuntimeData.lastPhotoFolder
        return fileSystemHelper.queryProjectRootPath()
    }

    Label {
        objectName: "versionLabel"
        x: titleLabel.x
        y: screen.clientRowPos(16)
        width: titleLabel.width
        height: screen.controlHeight(2)
        horizontalAlignment: Text.AlignHCenter
        color: Design.secondaryTextColor
        pixelSizeReference: Design.fontSizeSmall
        text: Qt.application.version
    }


    Rectangle {
        x: screen.clientColumnPos(8) - Design.px(8)
        y: screen.clientRowPos(0) + Design.px(16)
        width: Math.max(1, Design.px(2))
        height: screen.rowsHeight(18) - Design.px(40)
        color: Design.separatorColor
    }

    // Right: the systems in range.
    Label {
        id: heading
        objectName: "availableSystemsLabel"
        x: screen.clientColumnPos(8) + Design.px(32)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(16) - Design.px(64)
        height: screen.controlHeight(2)
        pixelSizeReference: Design.fontSizeLarge
        font.bold: true
        text: tr.txt("TxtLabelAvailableSystems", "Available Systems")
    }

    ListView {
        id: systemList
        objectName: "systemList"
        x: screen.clientColumnPos(8)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(16)
        height: screen.controlHeight(16)
        visible: !screen.connected
        clip: true
        spacing: Design.px(12)
        boundsBehavior: Flickable.StopAtBounds
        model: controller.inspectionSystemModel

        delegate: Rectangle {
            id: item
            objectName: "systemItem_" + modelData_NetworkName

            readonly property bool expanded: screen.selectedNetwork !== "" && screen.selectedNetwork === modelData_NetworkName

            width: systemList.width
            height: itemCaption.height + (expanded ? buttonRow.height + Design.px(24) : 0)
            radius: Design.px(Design.radius)
            color: expanded ? Design.highlightColor : Design.buttonColor
            enabled: screen.offline || expanded

            T.AbstractButton {
                id: itemCaption
                objectName: "systemCaption"
                width: parent.width
                height: screen.rowsHeight(2)
                focusPolicy: Qt.NoFocus
                onClicked: {
                    if (!screen.offline)
                        return
                    screen.selectedNetwork = item.expanded ? "" : modelData_NetworkName
                }

                Label {
                    id: nameLabel
                    objectName: "displayName"
                    x: Design.px(32)
                    y: Design.px(14)
                    width: parent.width - Design.px(64)
                    height: parent.height / 2 - Design.px(8)
                    pixelSizeReference: Design.fontSizeLarge
                    font.bold: true
                    text: modelData_Display
                }

                Label {
                    objectName: "serialNumber"
                    x: nameLabel.x
                    y: nameLabel.y + nameLabel.height
                    width: nameLabel.width
                    height: nameLabel.height
                    pixelSizeReference: Design.fontSizeSmall
                    color: item.enabled ? Design.secondaryTextColor : Design.disabledTextColor
                    text: tr.txt("TxtLabelSerialNumber", "\nSerial Number").replace(/^\n/, "") + " " + modelData_SerialNumber
                }

                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: Design.px(32)
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: Design.fontFamily
                    font.pixelSize: Design.fontPx(Design.fontSizeLarge)
                    color: item.enabled ? Design.secondaryTextColor : Design.disabledTextColor
                    text: item.expanded ? "\u25B4" : "\u25BE"
                }
            }

            Row {
                id: buttonRow
                x: Design.px(32)
                y: itemCaption.height
                spacing: Design.px(24)
                visible: item.expanded

                Button {
                    id: connectButton
                    objectName: "connectButton"
                    width: screen.controlWidth(6)
                    height: screen.controlHeight(2)
                    enabled: screen.connectButtonEnabled(false)
                    text: screen.connectButtonText(false)
                    onClicked: screen.connectButtonClicked(modelData_NetworkName, false)

                    WaitingDots {
                        running: screen.establishing && controller.connectionMode === StartScreenController.ConnectionModeControl
                    }
                }

                Button {
                    objectName: "connectViewOnlyButton"
                    width: screen.controlWidth(6)
                    height: screen.controlHeight(2)
                    visible: modelData_SpectatorModeSupported
                    enabled: screen.connectButtonEnabled(true)
                    text: screen.connectButtonText(true)
                    onClicked: screen.connectButtonClicked(modelData_NetworkName, true)

                    WaitingDots {
                        running: screen.establishing && controller.connectionMode === StartScreenController.ConnectionModeSpectator
                    }
                }
            }
        }
    }

    Label {
        objectName: "noSystemsLabel"
        x: systemList.x + Design.px(32)
        y: systemList.y
        width: systemList.width - Design.px(64)
        height: screen.controlHeight(4)
        visible: systemList.count === 0 && systemList.visible
        color: Design.secondaryTextColor
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: controller.wifiAccessRestricted
              ? tr.txt("LabelWifiAccessRestricted", "Cannot access Wi-Fi networks because Location Services are disabled.\nPlease enable them to connect to a camera.")
              : tr.txt("TxtLabelNoNetworksFound", "No camera systems found.")
    }

    // In place of the list while a system is connected: back to its inspection, or disconnect.
    Rectangle {
        id: connectedPanel
        objectName: "connectedPanel"
        x: systemList.x
        y: systemList.y
        width: systemList.width
        height: connectedText.height + connectedButtons.height + Design.px(96)
        visible: screen.connected
        radius: Design.px(Design.radius)
        color: Design.highlightColor

        Label {
            id: connectedText
            objectName: "connectedText"
            x: Design.px(32)
            y: Design.px(32)
            width: parent.width - Design.px(64)
            height: screen.controlHeight(2)
            pixelSizeReference: Design.fontSizeLarge
            font.bold: true
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            text: screen.connectionState === CommunicationTypes.ConnectionReestablishing
                  ? tr.txt("TxtLabelSystemReconnecting", "The connection to the system was lost. Reconnecting...")
                  : tr.txt("TxtLabelSystemConnected", "A system is connected.")
        }

        Row {
            id: connectedButtons
            x: Design.px(32)
            y: connectedText.y + connectedText.height + Design.px(32)
            spacing: Design.px(24)

            Button {
                objectName: "backToInspectionButton"
                width: screen.controlWidth(7)
                height: screen.controlHeight(2)
                text: tr.txt("TxtButtonBackToInspection", "Back to Inspection")
                onClicked: screen.showInspectionScreen()
            }
            Button {
                objectName: "disconnectButton"
                width: screen.controlWidth(7)
                height: screen.controlHeight(2)
                text: tr.txt("TxtButtonDisconnect", "Disconnect")
                onClicked: controller.disconnectFromSystem()
            }
        }
    }
}
