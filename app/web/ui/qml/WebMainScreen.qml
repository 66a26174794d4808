import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import Gullyvane.Application 1.0
import ProjectItemRoles 1.0
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// The exchange with the cloud: the local projects on one tab (upload), the cloud's on the other
// (download).
StandardScreen {
    id: screen
    objectName: "WebMainScreen"

    captionText: tr.txt("DialogCaption", "Quelto Web")
    onCloseButtonClicked: askLogout()

    readonly property QtObject loginService: Context.webLoginService
    property int currentTab: 0
    // Set when the login ended under this screen: it closes once the message is read.
    property bool closeWhenLeft: false

    WebMainScreenController {
        id: controller
        webProjectService: Context.webProjectService
        projectService: Context.projectService

        onDownloadInitiated: screenManager.show("WebDownloadScreen", { projectId: projectDownloadId,
                                                                       projectName: projectDownloadName })
        onDownloadFailWebImportPending: MessageBox.info(projectDownloadName + " " + tr.msg("ProjectImportPendingDownloadFail", "cannot be downloaded because Quelto Web has not finished importing it yet"),
                                                        tr.msg("PendingProjectImportCaption", "Project import pending"))
        onUploadedProjectNameTaken: MessageBox.question(projectName + ": " + tr.msg("UploadProjectNameTakenQuestion", "A project with this name already exists on Quelto Web. Do you want to proceed anyway?"),
                                                        tr.msg("UploadProjectNameTakenCaption", "Project upload confirmation required"),
                                                        function(result) {
                                                            if (MessageBox.action(result) === MessageBox.Action.Yes)
                                                                controller.uploadProject()
                                                        })
        onReuploadProject: MessageBox.question(tr.msg("ReuploadProjectQuestion", "A project with this ID already exists on Quelto Web. Do you want to update it?"),
                                               tr.msg("ReuploadingProjectCaption", "Project update confirmation required"),
                                               function(result) {
                                                   if (MessageBox.action(result) === MessageBox.Action.Yes)
                                                       controller.uploadProject()
                                               })
        onUploadWebImportPendingProjectFail: MessageBox.info(projectUploadName + " " + tr.msg("ProjectImportPendingUploadFail", "cannot be uploaded because Quelto Web has not finished importing it yet"),
                                                             tr.msg("PendingProjectImportCaption", "Project import pending"))
        onUploadInitiated: screenManager.show("WebUploadScreen", {
            projectId: projectId, projectName: projectUploadName, projectPath: projectUploadPath,
            projectCreationDate: projectUploadCreationDate,
            screenCallback: function(result) {
                if (result === true)
                    controller.handleProjectUploadFinished()
                else
                    controller.releasePendingUpload()
            }
        })
        onQueryRemoteProjectsError: {
            if (!screen.visible)
                return
            screen.closeWhenLeft = true
            screen.loginService.logout()
            MessageBox.error(errorMessage, "", screen.closeIfLoggedOut)
        }
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.WebMainScreen"
    }

    Connections {
        target: screen.loginService
        function onLoginExpired() {
            screen.closeWhenLeft = true
            MessageBox.info(tr.txt("LoginExpired", "Quelto Web login has expired"), "", screen.closeIfLoggedOut)
        }
    }

    function init() {
        controller.startRemoteProjectsQuerying()
    }

    function closeIfLoggedOut() {
        if (closeWhenLeft && screenManager.stackView.currentItem === screen)
            screenManager.close()
    }

    function askLogout() {
        MessageBox.question(tr.txt("TxtLabelWebExit", "Do you want to log out of Quelto Web before leaving?"), tr.txt("LogoutCaption", "Logout"),
                            function(result) {
                                if (MessageBox.action(result) === MessageBox.Action.Yes)
                                    screen.loginService.logout()
                                screenManager.close()
                            })
    }

    function startDownload() {
        if (settings.doNotRemindAboutAllMediaDownload) {
            controller.downloadProject()
            return
        }
        MessageBox.question(tr.msg("DownloadMediaQuestion", "Do you want to download the project with all of its photos and videos?"), "",
                            function(result) {
                                if (result === undefined)
                                    return
                                if (MessageBox.remembered(result))
                                    settings.doNotRemindAboutAllMediaDownload = true
                                settings.downloadAllMedia = MessageBox.action(result) === MessageBox.Action.Yes
                                controller.downloadProject()
                            }, false, true)
    }

    Row {
        id: tabs
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(0)
        spacing: screen.controlSpacing * 2

        Repeater {
            model: [tr.txt("TabLocalProjects", "Local Projects"), tr.txt("TabWebProjects", "Web Projects")]
            T.AbstractButton {
                id: tab
                objectName: index === 0 ? "localTab" : "webTab"
                readonly property bool active: screen.currentTab === index
                width: screen.controlWidth(6)
                height: screen.controlHeight(2)
                focusPolicy: Qt.NoFocus
                onClicked: screen.currentTab = index
                background: Rectangle {
                    radius: Design.px(Design.radius)
                    color: tab.down ? Design.buttonPressedColor : (tab.active ? Design.highlightColor : Design.buttonColor)
                    Rectangle {
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                        height: Design.px(8)
                        visible: tab.active
                        color: Design.accentColor
                    }
                }
                contentItem: Label {
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    font.bold: tab.active
                    color: tab.down ? Design.accentTextColor : Design.textColor
                }
            }
        }
    }

    Label {
        objectName: "loggedInAs"
        x: screen.clientColumnPos(13)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(11) - Design.px(24)
        height: screen.controlHeight(2)
        horizontalAlignment: Text.AlignRight
        color: Design.secondaryTextColor
        text: tr.txt("LoggedInAs", "Logged in as:") + " " + (screen.loginService ? screen.loginService.currentUser : "")
    }

    WebProjectTable {
        id: localTable
        objectName: "localProjects"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(18)
        height: screen.controlHeight(16)
        visible: screen.currentTab === 0
        namePrefix: "local_"
        model: controller.localProjectListProxyModel
        currentIndex: controller.localProjectProxyIndex
        loading: controller.loadingLocalProjectList
        rowHeight: screen.rowsHeight(1.5)
        headerHeight: screen.controlHeight(1.5)
        emptyText: tr.txt("NoProjects", "No projects available.")
        searchPlaceholder: tr.txt("SearchProjects", "search projects...")
        headerTexts: [tr.txt("ProjectName", "Project Name"), tr.txt("ProjectSize", "Project Size"),
                      tr.txt("ProjectCreationDate", "Created")]
        onRowSelected: controller.localProjectProxyIndex = index
        onSortRequested: controller.changeLocalProjectsFilterRole(role)
        onFilterChanged: {
            controller.localProjectListProxyModel.setFilterString(text)
            controller.localProjectProxyIndex = -1
        }
    }

    WebProjectTable {
        id: webTable
        objectName: "webProjects"
        x: localTable.x
        y: localTable.y
        width: localTable.width
        height: localTable.height
        visible: screen.currentTab === 1
        namePrefix: "web_"
        showImportState: true
        model: controller.webProjectListProxyModel
        currentIndex: controller.webProjectProxyIndex
        loading: controller.loadingWebProjectList
        rowHeight: localTable.rowHeight
        headerHeight: localTable.headerHeight
        emptyText: tr.txt("NoWebProjects", "No projects available on Quelto Web.")
        searchPlaceholder: tr.txt("SearchProjects", "search projects...")
        importSuffix: tr.txt("WebImportInProgress", "(project import in progress)")
        headerTexts: [tr.txt("WebProjectName", "Project Name"), tr.txt("WebProjectSize", "Project Size"),
                      tr.txt("WebProjectCreationDate", "Created")]
        onRowSelected: controller.webProjectProxyIndex = index
        onSortRequested: controller.changeWebProjectsFilterRole(role)
        onFilterChanged: {
            controller.webProjectListProxyModel.setFilterString(text)
            controller.webProjectProxyIndex = -1
        }
    }

    Button {
        objectName: "startUploadButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        visible: screen.currentTab === 0
        enabled: controller.localProjectProxyIndex >= 0
        text: tr.txt("StartUpload", "Start Upload")
        onClicked: controller.uploadProject(true)
    }

    Button {
        objectName: "startDownloadButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        visible: screen.currentTab === 1
        enabled: controller.webProjectProxyIndex >= 0
        text: tr.txt("StartDownload", "Start Download")
        onClicked: screen.startDownload()
    }
}
