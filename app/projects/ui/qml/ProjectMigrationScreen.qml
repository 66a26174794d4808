import QtQuick 2.15
import Gullyvane.Application 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// Offers to move the projects of a former projects folder into the current one, and asks what to
// do whenever a project of the same name or id is there already. Closing the screen leaves the
// projects where they are.
StandardScreen {
    id: screen
    objectName: "ProjectMigrationScreen"

    readonly property QtObject service: Context.projectService
    readonly property bool inProgress: service !== null && service.migrationInProgress
    readonly property bool required: service !== null && service.migrationRequired
    // The question the migration waits for: { taskId, name, otherName } or null.
    property var collision: null
    property bool started: false
    property bool failed: false

    captionText: tr.txt("DialogCaption", "Move Projects")
    closeButtonEnabled: !inProgress
    onCloseButtonClicked: screenManager.close()

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.MigrationScreen"
    }

    // What went wrong and where, as far as the folders tell.
    function failureText() {
        var folder = service.migrationFailureFolder
        switch (service.migrationFailure) {
        case 1:
            return tr.txt("FailedNoSpace", "Moving the projects failed: there is not enough free space in {0}. The projects not moved are unchanged in the former folder.", [folder])
        case 2:
            return tr.txt("FailedNotWritable", "Moving the projects failed: {0} cannot be written to (no permission, or a read-only drive). The projects not moved are unchanged in the former folder.", [folder])
        default:
            if (folder !== "")
                return tr.txt("FailedAtFolder", "Moving the projects failed at {0}. The projects not moved are unchanged in the former folder.", [folder])
            return tr.txt("Failed", "Moving the projects failed. The projects not moved are unchanged in the former folder.")
        }
    }

    function start() {
        failed = false
        started = true
        service.startMigration()
    }

    // A name under which the project fits beside the one that is there already.
    function askNewName() {
        var pending = collision
        screenManager.show("ValueInputScreen", {
            captionText: tr.txt("NewNameForProject", "New name for the moved project"),
            defaultValue: pending.name + " (2)",
            validationType: 1,
            screenCallback: function(result) {
                if (typeof result === "string" && result.trim() !== "" && screen.collision === pending) {
                    screen.collision = null
                    screen.service.renameColision(pending.taskId, result.trim())
                }
            }
        })
    }

    function askReplace() {
        var pending = collision
        MessageBox.question(tr.msg("ReplaceQuestion", "The project \"{0}\" in the current projects folder will be deleted with all of its photos and videos and replaced by the moved one.\n\nThis cannot be undone.", [pending.otherName]),
                            tr.txt("ConfirmationCaption", "Confirmation required"), function(result) {
            if (MessageBox.action(result) === MessageBox.Action.Yes && screen.collision === pending) {
                screen.collision = null
                screen.service.overwiteColision(pending.taskId)
            }
        })
    }

    function askRemove() {
        var pending = collision
        MessageBox.question(tr.msg("RemoveQuestion", "The project \"{0}\" in the former projects folder will be deleted with all of its photos and videos and not moved.\n\nThis cannot be undone.", [pending.name]),
                            tr.txt("ConfirmationCaption", "Confirmation required"), function(result) {
            if (MessageBox.action(result) === MessageBox.Action.Yes && screen.collision === pending) {
                screen.collision = null
                screen.service.removeColision(pending.taskId)
            }
        })
    }

    Connections {
        target: screen.service
        function onProjectNameColision(taskId, name) {
            screen.collision = { taskId: taskId, name: name, otherName: name, byId: false }
        }
        function onProjectIdColision(taskId, name, otherName) {
            screen.collision = { taskId: taskId, name: name, otherName: otherName, byId: true }
        }
        function onMigrationInProgressChanged() {
            if (!screen.service.migrationInProgress && screen.started) {
                screen.collision = null
                screen.failed = screen.service.migrationRequired
            }
        }
    }

    Label {
        objectName: "explanation"
        x: screen.clientColumnPos(1)
        y: screen.clientRowPos(0) + Design.px(16)
        width: screen.controlWidth(22)
        height: screen.controlHeight(2)
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: tr.txt("Explanation", "Projects were found in a former projects folder. They can be moved into the current projects folder.")
    }

    Column {
        x: screen.clientColumnPos(1)
        y: screen.clientRowPos(2) + Design.px(16)
        width: screen.controlWidth(22)
        spacing: Design.px(8)

        Label {
            width: parent.width
            height: screen.rowsHeight(1)
            color: Design.secondaryTextColor
            text: tr.txt("FormerFolder", "Former projects folder:")
        }
        Label {
            objectName: "sourcePath"
            width: parent.width
            height: screen.rowsHeight(1)
            font.bold: true
            elide: Text.ElideMiddle
            text: screen.service ? screen.service.migrationSourcePath : ""
        }
        Label {
            width: parent.width
            height: screen.rowsHeight(1)
            color: Design.secondaryTextColor
            text: tr.txt("CurrentFolder", "Current projects folder:")
        }
        Label {
            objectName: "targetPath"
            width: parent.width
            height: screen.rowsHeight(1)
            font.bold: true
            elide: Text.ElideMiddle
            text: screen.service ? screen.service.migrationTargetPath : ""
        }
    }

    // Progress, or how it ended.
    Item {
        x: screen.clientColumnPos(1)
        y: screen.clientRowPos(7)
        width: screen.controlWidth(22)
        height: screen.controlHeight(2)
        visible: screen.started

        Rectangle {
            id: progressTrack
            width: parent.width
            height: parent.height / 2
            radius: height / 2
            color: Design.buttonColor
            visible: screen.inProgress
            Rectangle {
                objectName: "progressBar"
                width: Math.max(height, parent.width * (screen.service ? screen.service.migrationProgress : 0) / 100)
                height: parent.height
                radius: height / 2
                color: Design.accentColor
            }
        }
        Label {
            objectName: "statusText"
            y: progressTrack.visible ? progressTrack.height : 0
            width: parent.width
            height: parent.height - y
            color: screen.failed ? Design.warningColor : Design.textColor
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            verticalAlignment: Text.AlignTop
            text: screen.inProgress
                  ? tr.txt("Moving", "Moving projects... {0} %", [screen.service.migrationProgress])
                  : screen.failed ? screen.failureText()
                                  : tr.txt("Done", "All projects are in the current projects folder.")
        }
    }

    // The question of a project that is there already.
    Rectangle {
        id: collisionPanel
        objectName: "collisionPanel"
        x: screen.clientColumnPos(1)
        y: screen.clientRowPos(9)
        width: screen.controlWidth(22)
        height: screen.controlHeight(6)
        radius: Design.px(Design.radius)
        color: Design.captionColor
        border.width: Design.px(Design.borderWidth)
        border.color: Design.warningColor
        visible: screen.collision !== null

        Label {
            objectName: "collisionText"
            x: Design.px(32)
            y: Design.px(16)
            width: parent.width - Design.px(64)
            height: parent.height - collisionButtons.height - Design.px(48)
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            verticalAlignment: Text.AlignTop
            text: screen.collision === null ? ""
                  : screen.collision.byId
                    ? tr.txt("IdCollision", "The project \"{0}\" is already in the current projects folder as \"{1}\". What shall be done?", [screen.collision.name, screen.collision.otherName])
                    : tr.txt("NameCollision", "A project named \"{0}\" is already in the current projects folder. What shall be done?", [screen.collision.name])
        }
        Row {
            id: collisionButtons
            x: Design.px(32)
            anchors.bottom: parent.bottom
            anchors.bottomMargin: Design.px(24)
            spacing: Design.px(24)
            Button {
                objectName: "renameButton"
                width: (collisionPanel.width - Design.px(64) - 2 * collisionButtons.spacing) / 3
                height: screen.controlHeight(2)
                text: tr.txt("ButtonRename", "Move Under New Name")
                onClicked: screen.askNewName()
            }
            Button {
                objectName: "overwriteButton"
                width: (collisionPanel.width - Design.px(64) - 2 * collisionButtons.spacing) / 3
                height: screen.controlHeight(2)
                text: tr.txt("ButtonOverwrite", "Replace Existing")
                onClicked: screen.askReplace()
            }
            Button {
                objectName: "removeButton"
                width: (collisionPanel.width - Design.px(64) - 2 * collisionButtons.spacing) / 3
                height: screen.controlHeight(2)
                text: tr.txt("ButtonRemove", "Delete, Do Not Move")
                onClicked: screen.askRemove()
            }
        }
    }

    Label {
        objectName: "keepHint"
        x: screen.clientColumnPos(1)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(14)
        height: screen.controlHeight(2)
        visible: screen.required && !screen.started
        color: Design.secondaryTextColor
        wrapMode: Text.WordWrap
        text: tr.txt("KeepHint", "Closing this screen leaves the projects in the former folder.")
    }

    Button {
        objectName: "startButton"
        x: screen.clientColumnPos(16)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(8)
        height: screen.controlHeight(2)
        visible: screen.required && !screen.inProgress
        text: screen.failed ? tr.txt("ButtonRetry", "Try Again") : tr.txt("ButtonStart", "Move Projects")
        onClicked: screen.start()
    }
}
