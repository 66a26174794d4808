import QtQuick 2.15
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// Finds photos and videos below a search folder and chooses which to import. Shown with
// { searchFolder, photoFolder, videoFolder, scanAtOnce }. With a project open, the files go to
// the project's media of the same name; otherwise photos and videos to their destination folders.
StandardScreen {
    id: screen
    objectName: "MediaScanScreen"

    property alias searchFolder: controller.searchFolder
    property alias photoFolder: controller.photoFolder
    property alias videoFolder: controller.videoFolder
    property bool scanAtOnce: false
    // 0: the search setup, 1: the results.
    property int currentTab: 0

    readonly property bool scanning: controller.operationInProgress
    readonly property bool projectOpen: appRuntimeData.projectSelected

    captionText: tr.txt("DialogCaption", "Scan for Media Files")
    closeButtonEnabled: !scanning

    MediaScanScreenController {
        id: controller
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.MediaScanScreen"
    }

    function enter() {
        if (scanAtOnce) {
            scanAtOnce = false
            startScan()
        }
    }

    function isLocked() {
        return scanning
    }

    onCloseButtonClicked: {
        if (!scanning)
            screenManager.close()
    }

    function startScan() {
        if (controller.startScan())
            currentTab = 1
    }

    function toggleScan() {
        if (scanning)
            controller.cancelScan()
        else
            startScan()
    }

    function startImport() {
        var sources = controller.querySourceFiles()
        if (sources.length === 0)
            return
        // The import takes this screen's place.
        autoCloseOnLeave = true
        screenManager.show("MediaImportScreen", {
            sourceFiles: sources,
            destFiles: controller.queryDestFiles(),
            overwriteableFiles: controller.queryOverwriteableFiles()
        })
    }

    function chooseFolder(caption, current, apply) {
        screenManager.show("FileSelectionScreen", {
            captionText: caption,
            folderMode: true,
            rootPath: fileSystemHelper.queryBrowsableRootPath(),
            initialPath: current,
            screenCallback: function(result) {
                if (result && typeof result.path === "string" && result.path !== "")
                    apply(result.path)
            }
        })
    }

    function displayed(path) {
        return path === "" ? "" : fileSystemHelper.queryDisplayedStoragePath(path)
    }

    // --- Tabs -------------------------------------------------------------------------------------

    Row {
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(0)
        spacing: screen.controlSpacing * 2
        CheckButton {
            objectName: "setupTab"
            width: screen.controlWidth(8)
            height: screen.controlHeight(2)
            enabled: !screen.scanning
            checked: screen.currentTab === 0
            text: tr.txt("TabSearchSetup", "Search Setup")
            onClicked: screen.currentTab = 0
        }
        CheckButton {
            objectName: "resultsTab"
            width: screen.controlWidth(8)
            height: screen.controlHeight(2)
            enabled: !screen.scanning
            checked: screen.currentTab === 1
            text: tr.txt("TabSearchResults", "Search Results")
            onClicked: screen.currentTab = 1
        }
    }

    // --- Search setup -----------------------------------------------------------------------------

    Column {
        id: setup
        objectName: "setupPage"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(3)
        width: screen.controlWidth(24)
        spacing: screen.controlSpacing * 4
        visible: screen.currentTab === 0

        Repeater {
            model: [
                { name: "search", label: tr.txt("LabelSearchFolder", "Search Folder:"), shown: true },
                { name: "photo", label: tr.txt("LabelPhotoFolder", "Photo Destination Folder:"), shown: !screen.projectOpen },
                { name: "video", label: tr.txt("LabelVideoFolder", "Video Destination Folder:"), shown: !screen.projectOpen }
            ]
            delegate: Item {
                readonly property string folder: modelData.name === "search" ? controller.searchFolder
                                               : modelData.name === "photo" ? controller.photoFolder
                                               : controller.videoFolder
                width: setup.width
                height: screen.controlHeight(3.5)
                visible: modelData.shown

                Label {
                    width: parent.width
                    height: screen.controlHeight(1)
                    color: Design.secondaryTextColor
                    text: modelData.label
                }
                Rectangle {
                    y: screen.rowsHeight(1)
                    width: parent.width - chooseButton.width - screen.controlSpacing * 2
                    height: screen.controlHeight(2)
                    radius: Design.px(Design.radius)
                    color: Design.inputColor
                    Label {
                        objectName: modelData.name + "FolderText"
                        anchors { fill: parent; leftMargin: Design.px(24); rightMargin: Design.px(24) }
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideMiddle
                        text: screen.displayed(folder)
                    }
                }
                Button {
                    id: chooseButton
                    objectName: modelData.name + "FolderButton"
                    anchors.right: parent.right
                    y: screen.rowsHeight(1)
                    width: screen.controlWidth(4)
                    height: screen.controlHeight(2)
                    enabled: !screen.scanning
                    text: "…"
                    onClicked: {
                        var which = modelData.name
                        screen.chooseFolder(modelData.label.replace(/:$/, ""), folder, function(path) {
                            if (which === "search")
                                controller.searchFolder = path
                            else if (which === "photo")
                                controller.photoFolder = path
                            else
                                controller.videoFolder = path
                        })
                    }
                }
            }
        }
    }

    // --- Search results ---------------------------------------------------------------------------

    Item {
        id: results
        objectName: "resultsPage"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(24)
        height: screen.controlHeight(14)
        visible: screen.currentTab === 1

        BusyRing {
            objectName: "scanBusy"
            anchors.centerIn: parent
            visible: screen.scanning
        }

        Label {
            objectName: "scanResultText"
            anchors.centerIn: parent
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: !screen.scanning && fileList.count === 0
            color: Design.secondaryTextColor
            text: controller.scanResultText
        }

        Label {
            id: notice
            objectName: "overwriteNotice"
            width: parent.width
            height: screen.controlHeight(2)
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Design.fontPx(Design.fontSizeSmall)
            color: Design.secondaryTextColor
            visible: !screen.scanning && fileList.count > 0
            text: tr.txt("OverwriteFilesNotice", "Files that were not selected automatically already exist on your tablet.\nIf you select them, they will be overwritten.")
        }

        ListView {
            id: fileList
            objectName: "foundFiles"
            y: screen.rowsHeight(2)
            width: parent.width
            height: parent.height - y
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            visible: !screen.scanning
            model: controller.selectionModel
            delegate: CheckListItemDelegate {
                width: fileList.width
                text: modelData_FileName
                checked: modelData_Selected
                onClicked: modelData_Selected = !modelData_Selected
            }
        }
    }

    // --- Buttons ----------------------------------------------------------------------------------

    Button {
        id: scanButton
        objectName: "scanButton"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(7)
        height: screen.controlHeight(2)
        visible: screen.currentTab === 0 || screen.scanning
        enabled: screen.scanning ? !controller.cancelInProgress : controller.scanPossible
        text: screen.scanning ? tr.txt("ButtonCancelScan", "Cancel Scan") : tr.txt("ButtonStartScan", "Start Scan")
        onClicked: screen.toggleScan()
    }

    Button {
        objectName: "selectButton"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(7)
        height: screen.controlHeight(2)
        visible: !scanButton.visible && fileList.count > 0
        readonly property bool allSelected: controller.selectionCount === fileList.count
        text: allSelected ? tr.txt("ButtonSelectNone", "Select None") : tr.txt("ButtonSelectAll", "Select All")
        onClicked: allSelected ? controller.selectNone() : controller.selectAll()
    }

    Label {
        objectName: "selectionCount"
        x: screen.clientColumnPos(7)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(10)
        height: screen.controlHeight(2)
        visible: !scanButton.visible && fileList.count > 0
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Design.secondaryTextColor
        text: tr.txt("SelectedCount", "{0} of {1} selected", [controller.selectionCount, fileList.count])
    }

    Button {
        objectName: "importButton"
        x: screen.clientColumnPos(17)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(7)
        height: screen.controlHeight(2)
        visible: !scanButton.visible
        enabled: !screen.scanning && controller.selectionCount > 0
        text: tr.txt("ButtonStartImport", "Start Import")
        onClicked: screen.startImport()
    }
}
