import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import ProjectItemRoles 1.0
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// The local projects: sorted and searched, created, opened, renamed and deleted. Opening or
// creating a project leads on to its surveys.
StandardScreen {
    id: screen
    objectName: "ProjectListScreen"

    captionText: tr.txt("DialogCaption", "Manage Projects")
    closeButtonEnabled: !controller.processing
    onCloseButtonClicked: screenManager.close()

    readonly property bool busy: controller.processing || controller.loadingProjectList
    readonly property bool projectChosen: controller.currentProjectProxyIndex >= 0
    property int sortRole: ProjectItemRoles.RoleProjectName
    property bool sortAscending: true

    ProjectListScreenController {
        id: controller

        onProjectOpened: {
            screenManager.show("SurveyListScreen", {
                screenCallback: function() {
                    // Still open after its surveys: the project was chosen for the work going on
                    // (an inspection); the way back leads there.
                    if (appRuntimeData.projectSelected)
                        Qt.callLater(screen.closeIfOnTop)
                }
            })
        }
        onProjectErrorOccurred: MessageBox.error(errorMessage, tr.txt("DialogCaption", "Manage Projects"))
        onUnfinishedDownloadTakesName: {
            // Removed only on Yes.
            MessageBox.question(question, tr.txt("DialogCaption", "Manage Projects"), function(result) {
                if (MessageBox.action(result) === MessageBox.Action.Yes)
                    controller.removeUnfinishedDownloadAndCreate()
            })
        }
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.ProjectListScreen"
    }

    function closeIfOnTop() {
        if (typeof screenManager !== "undefined" && screenManager.stackView.currentItem === screen)
            screenManager.close()
    }

    function sortBy(role) {
        sortAscending = role === sortRole ? !sortAscending : true
        sortRole = role
        controller.changeFilterRole(role)
    }

    function askCreate() {
        screenManager.show("ValueInputScreen", {
            captionText: tr.txt("NameForNewProject", "Name for new project"),
            validationType: 1,
            screenCallback: function(result) {
                if (typeof result === "string" && result.trim() !== "")
                    controller.createProject(result)
            }
        })
    }

    function askRename() {
        var current = controller.queryCurrentProjectName()
        screenManager.show("ValueInputScreen", {
            captionText: tr.txt("NewNameForProject", "New name for project"),
            defaultValue: current,
            validationType: 1,
            screenCallback: function(result) {
                if (typeof result === "string" && result.trim() !== "" && result.trim() !== current)
                    controller.renameProject(result)
            }
        })
    }

    function askDelete() {
        MessageBox.question(tr.msg("DeleteProject", "Do you really want to delete this project?\n\nThis will also delete all of its photos and videos.\n\nThis cannot be undone."),
                            tr.txt("DeleteProjectCaption", "Confirmation required"), function(result) {
            if (MessageBox.action(result) === MessageBox.Action.Yes)
                controller.deleteProject()
        })
    }

    Binding {
        target: screen.clientArea
        property: "enabled"
        value: !screen.busy
    }

    TextField {
        id: searchField
        objectName: "searchField"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(18)
        height: screen.controlHeight(2)
        placeholderText: tr.txt("SearchProjects", "search projects...")
        inputMethodHints: Qt.ImhNoPredictiveText
        onTextChanged: {
            controller.projectListProxyModel.setFilterString(text)
            controller.currentProjectProxyIndex = -1
        }
    }

    Row {
        id: headerRow
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(2)
        height: screen.controlHeight(2)
        spacing: screen.controlSpacing * 2

        SortHeader {
            objectName: "sortByName"
            width: screen.controlWidth(9)
            height: parent.height
            text: tr.txt("ProjectName", "Project Name")
            active: screen.sortRole === ProjectItemRoles.RoleProjectName
            ascending: screen.sortAscending
            onClicked: screen.sortBy(ProjectItemRoles.RoleProjectName)
        }
        SortHeader {
            objectName: "sortBySize"
            width: screen.controlWidth(4)
            height: parent.height
            text: tr.txt("ProjectSize", "Project Size")
            active: screen.sortRole === ProjectItemRoles.RoleProjectSize
            ascending: screen.sortAscending
            onClicked: screen.sortBy(ProjectItemRoles.RoleProjectSize)
        }
        SortHeader {
            objectName: "sortByDate"
            width: screen.controlWidth(18) - screen.controlWidth(9) - screen.controlWidth(4) - 2 * parent.spacing
            height: parent.height
            text: tr.txt("ProjectCreationDate", "Created")
            active: screen.sortRole === ProjectItemRoles.RoleProjectCreationDate
            ascending: screen.sortAscending
            onClicked: screen.sortBy(ProjectItemRoles.RoleProjectCreationDate)
        }
    }

    ListView {
        id: projectList
        objectName: "projectList"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(4)
        width: screen.controlWidth(18)
        height: screen.controlHeight(14)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: controller.projectListProxyModel
        currentIndex: controller.currentProjectProxyIndex

        delegate: T.ItemDelegate {
            id: row
            objectName: "project_" + modelData_ProjectName
            readonly property bool current: index === controller.currentProjectProxyIndex
            width: projectList.width
            height: screen.rowsHeight(2)
            focusPolicy: Qt.NoFocus

            background: Rectangle {
                color: row.down ? Design.buttonPressedColor : (row.current ? Design.highlightColor : "transparent")
                radius: Design.px(Design.radius)
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: Math.max(1, Design.px(2))
                    color: Design.separatorColor
                }
            }

            contentItem: Item {
                Label {
                    x: Design.px(24)
                    width: headerRow.children[0].width - Design.px(24)
                    height: parent.height
                    // Long names differ at their end as often as at their start: two lines before the ellipsis.
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    text: modelData_ProjectName
                    font.bold: row.current
                    color: row.down ? Design.accentTextColor : Design.textColor
                }
                Label {
                    x: headerRow.children[1].x + Design.px(24)
                    width: headerRow.children[1].width - Design.px(48)
                    height: parent.height
                    text: modelData_ProjectSize
                    color: row.down ? Design.accentTextColor : Design.secondaryTextColor
                }
                Label {
                    x: headerRow.children[2].x + Design.px(24)
                    width: headerRow.children[2].width - Design.px(48)
                    height: parent.height
                    text: modelData_ProjectCreationDate
                    color: row.down ? Design.accentTextColor : Design.secondaryTextColor
                }
            }

            onClicked: controller.currentProjectProxyIndex = index
            onDoubleClicked: {
                controller.currentProjectProxyIndex = index
                controller.openProject()
            }
        }
    }

    Label {
        objectName: "noProjectsText"
        x: projectList.x + Design.px(24)
        y: projectList.y + Design.px(24)
        width: projectList.width - Design.px(48)
        height: screen.controlHeight(4)
        visible: projectList.count === 0 && !controller.loadingProjectList && controller.projectsFolderAvailable
        color: Design.secondaryTextColor
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        verticalAlignment: Text.AlignTop
        text: tr.txt("NoProjects", "No projects available.")
              + (settings.workType === 1
                 ? "\n" + tr.txt("CurrentProjectsFolder", "Current projects root folder is: ") + settings.customProjectFolder
                 : "")
    }

    // A projects folder on a card that was pulled: its projects come back with it.
    Label {
        objectName: "projectsFolderUnavailableText"
        x: projectList.x + Design.px(24)
        y: projectList.y + Design.px(24)
        width: projectList.width - Design.px(48)
        height: projectList.height - Design.px(48)
        visible: !controller.loadingProjectList && !controller.projectsFolderAvailable
        color: Design.textColor
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        verticalAlignment: Text.AlignTop
        text: tr.txt("ProjectsFolderUnavailable", "The projects folder is not available:\n{0}\n\nInsert the card or connect the drive that holds it; its projects are listed again as soon as it is back. Another projects folder can be chosen in the settings.", [controller.projectsFolder])
    }

    // The actions, large enough for gloves, beside the list.
    Column {
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(0)
        spacing: screen.rowsHeight(1) / 2

        Button {
            objectName: "createProjectButton"
            width: screen.controlWidth(6)
            height: screen.controlHeight(2)
            enabled: controller.projectsFolderAvailable
            text: tr.txt("CreateProject", "Create Project")
            onClicked: screen.askCreate()
        }
        Button {
            objectName: "openProjectButton"
            width: screen.controlWidth(6)
            height: screen.controlHeight(2)
            enabled: screen.projectChosen
            text: tr.txt("OpenProject", "Open Project")
            onClicked: controller.openProject()
        }
        Button {
            objectName: "renameProjectButton"
            width: screen.controlWidth(6)
            height: screen.controlHeight(2)
            enabled: screen.projectChosen && !controller.currentProjectOpen
            text: tr.txt("RenameProject", "Rename Project")
            onClicked: screen.askRename()
        }
        Button {
            objectName: "deleteProjectButton"
            width: screen.controlWidth(6)
            height: screen.controlHeight(2)
            enabled: screen.projectChosen && !controller.currentProjectOpen
            text: tr.txt("DeleteProject", "Delete Project")
            onClicked: screen.askDelete()
        }
        Label {
            objectName: "projectOpenHint"
            width: screen.controlWidth(6)
            height: screen.controlHeight(3)
            visible: controller.currentProjectOpen
            color: Design.secondaryTextColor
            pixelSizeReference: Design.fontSizeSmall
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            verticalAlignment: Text.AlignTop
            text: tr.txt("ProjectIsOpen", "This project is open. Close it before renaming or deleting it.")
        }
    }

    BusyOverlay {
        objectName: "busyOverlay"
        x: 0
        y: 0
        width: screen.clientArea.width
        height: screen.clientArea.height
        running: screen.busy
    }
}
