import QtQuick 2.15
import Gullyvane.Models 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// Picks a folder (folderMode) or a file name in a folder. Shown with { folderMode, rootPath: <the
// highest folder the user may reach, or empty>, initialPath: <the folder to start in>, nameFilters,
// defaultFileName, fileSuffix, browsingAllowed, existingFilesOnly, captionText }. OK closes with
// { path: <the chosen folder or file> }; closing otherwise leaves the result undefined.
StandardScreen {
    id: screen
    objectName: "FileSelectionScreen"

    property bool folderMode: false
    property alias rootPath: folderModel.topLevelDirectory
    property string initialPath: ""
    property alias nameFilters: folderModel.nameFilters
    property string defaultFileName: ""
    property string fileSuffix: ""
    property bool browsingAllowed: true
    property bool existingFilesOnly: false

    readonly property string chosenPath: folderMode
        ? folderModel.directory
        : (folderModel.directory !== "" && fileName.text !== ""
           ? fileSystemHelper.buildFileName(folderModel.directory + fileName.text, fileSuffix) : "")
    readonly property bool acceptable: folderMode ? chosenPath !== ""
                                                  : folderModel.directory !== "" && fileName.text !== ""

    captionText: folderMode ? tr.txt("TxtDialogCaption1", "Select Folder") : tr.txt("TxtDialogCaption2", "Select File")

    onCloseButtonClicked: screenManager.close()

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.FileSelectionScreen"
    }

    FileSystemModel {
        id: folderModel
        nameFilters: ""
        foldersOnly: screen.folderMode
    }

    Component.onCompleted: {
        folderModel.directory = initialPath !== "" ? initialPath : rootPath
        fileName.text = defaultFileName
    }

    function open(type, fullName, name) {
        if (type === FileSystemModel.ItemTypeDirectory) {
            if (browsingAllowed)
                folderModel.directory = fullName
        } else {
            fileName.text = folderMode ? "" : name
        }
    }

    function accept() {
        if (!acceptable)
            return
        var path = chosenPath
        if (!folderMode && !existingFilesOnly && fileSystemHelper.fileExists(path)) {
            MessageBox.question(tr.msg("FileOverwriteQuery", "The specified file {0} exists already.\n\nAre you sure you want to overwrite it?",
                                       [fileSystemHelper.fileNameFromPath(path)]),
                                tr.msg("FileOverwriteQueryCaption", "Confirmation required"), function(result) {
                                    if (MessageBox.action(result) === MessageBox.Action.Yes)
                                        screen.finish(path)
                                })
            return
        }
        finish(path)
    }

    function finish(path) {
        addResultValue("path", path)
        screenManager.close()
    }

    function askNewFolder() {
        screenManager.show("ValueInputScreen", {
            captionText: tr.txt("TxtNameForNewFolder", "Name for new folder"),
            defaultValue: "",
            screenCallback: function(result) {
                if (typeof result !== "string")
                    return
                var name = result.trim()
                // One folder below this one: a name that leads elsewhere is refused.
                if (!fileSystemHelper.isValidFolderName(name)) {
                    MessageBox.error(tr.msg("InvalidFolderName", "A folder cannot be named \"{0}\".\nPlease choose another name.", [name]), "")
                    return
                }
                var path = folderModel.directory + name
                if (fileSystemHelper.createDirectory(path))
                    folderModel.directory = path
                else
                    MessageBox.error(tr.msg("CreateFolderFailed", "The folder {0} could not be created.", [name]), "")
            }
        })
    }

    // The current folder, with the way up.
    Button {
        id: upButton
        objectName: "upButton"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(3)
        height: screen.controlHeight(2)
        visible: screen.browsingAllowed
        enabled: folderModel.canGoUp
        text: tr.txt("TxtButtonUp", "Up")
        onClicked: folderModel.goUp()
    }

    Label {
        objectName: "currentFolder"
        x: screen.browsingAllowed ? screen.clientColumnPos(3) : screen.clientColumnPos(0)
        y: screen.clientRowPos(0)
        width: screen.browsingAllowed ? screen.controlWidth(21) : screen.controlWidth(24)
        height: screen.controlHeight(2)
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideMiddle
        text: folderModel.directory === "" ? "" : fileSystemHelper.queryDisplayedStoragePath(folderModel.directory)
    }

    ListView {
        id: list
        objectName: "folderList"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(24)
        height: screen.folderMode ? screen.controlHeight(13) : screen.controlHeight(11)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: folderModel
        delegate: ListItemDelegate {
            width: list.width
            text: (modelData_ItemType === FileSystemModel.ItemTypeDirectory ? "\u25B8  " : "      ") + modelData_FileName
            current: !screen.folderMode && modelData_ItemType === FileSystemModel.ItemTypeFile
                     && modelData_FileName === fileName.text
            onClicked: screen.open(modelData_ItemType, modelData_FullFileName, modelData_FileName)
        }
    }

    Label {
        objectName: "emptyFolderText"
        anchors.centerIn: list
        visible: list.count === 0
        color: Design.secondaryTextColor
        // A folder picker lists no files: a folder with files but no subfolders is not empty.
        text: screen.folderMode ? tr.txt("TxtNoSubfolders", "This folder has no subfolders.")
                                : tr.txt("TxtEmptyFolder", "This folder is empty.")
    }

    Label {
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(13)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        visible: !screen.folderMode
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        text: tr.txt("TxtLabelSelectedFileName", "Selected Filename:")
    }

    TextField {
        id: fileName
        objectName: "fileName"
        x: screen.clientColumnPos(6)
        y: screen.clientRowPos(13)
        width: screen.controlWidth(18)
        height: screen.controlHeight(2)
        visible: !screen.folderMode
        readOnly: screen.existingFilesOnly
        validator: RegularExpressionValidator { regularExpression: /[^\/\\]*/ }
    }

    Button {
        objectName: "newFolderButton"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        // Choosing a file that must exist (a logo, say) needs no new folder: there is nothing in it.
        visible: screen.browsingAllowed && (screen.folderMode || !screen.existingFilesOnly)
        enabled: folderModel.directory !== ""
        text: tr.txt("TxtButtonNewFolder", "New Folder")
        onClicked: screen.askNewFolder()
    }

    Button {
        objectName: "okButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        enabled: screen.acceptable
        text: tr.txt("TxtButtonOK", "OK")
        onClicked: screen.accept()
    }
}
