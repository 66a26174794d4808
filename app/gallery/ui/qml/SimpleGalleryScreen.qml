import QtQuick 2.15
import Gullyvane.Models 1.0
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// The tablet's folders with their photos and videos, outside any project. Shown with
// { directory: <start folder>, topLevelDirectory: <highest folder, or empty>,
// videoPlaybackEnabled: <false while recording> }. Folders open with a tap, photos and videos in
// the media view; selected files and folders are deleted.
FullScreen {
    id: screen
    objectName: "SimpleGalleryScreen"

    property alias directory: controller.directory
    property alias topLevelDirectory: controller.topLevelDirectory
    property bool videoPlaybackEnabled: true
    property bool selectionMode: false

    captionText: fileSystemHelper.queryDisplayedStoragePath(controller.directory)
    closeButtonEnabled: !controller.processing

    SimpleGalleryScreenController {
        id: controller
        onItemDeletionFailed: MessageBox.error(tr.msg("ItemDeletionFailed",
                                                      "One or more items could not be deleted.\nPlease delete them manually."), "")
        onItemDeletionRefused: MessageBox.info(tr.msg("ItemDeletionRefused",
                                                      "Items of the open project were not deleted.\nDelete them in the gallery of their survey."), "")
        onDirectoryChanged: grid.positionViewAtBeginning()
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.SimpleGalleryScreen"
    }

    function isLocked() {
        return controller.processing
    }

    onCloseButtonClicked: screenManager.close()
    Keys.onPressed: {
        if (event.key === Qt.Key_Back || (event.key === Qt.Key_Left && (event.modifiers & Qt.AltModifier))) {
            event.accepted = true
            if (!controller.processing)
                screenManager.close()
        }
    }

    function setSelectionMode(on) {
        selectionMode = on
        if (!on)
            controller.clearSelection()
    }

    function askDelete() {
        var text = controller.selectionCount > 1
                ? tr.msg("DeleteItems", "Do you really want to delete the selected items?")
                : tr.msg("DeleteItem", "Do you really want to delete the selected item?")
        MessageBox.question(text, tr.msg("DeleteItemCaption", "Confirmation required"), function(result) {
            if (MessageBox.action(result) === MessageBox.Action.Yes)
                controller.deleteSelectedItems()
        })
    }

    function open(type, fullName, url) {
        if (type === GalleryTypes.ItemTypeLinkUp) {
            controller.goUp()
        } else if (type === GalleryTypes.ItemTypeDirectory) {
            controller.directory = fullName
        } else if (type === GalleryTypes.ItemTypePhotoFile
                   || (type === GalleryTypes.ItemTypeVideoFile && videoPlaybackEnabled)) {
            screenManager.show("MediaViewScreen", {
                fileUrl: url,
                videoPlaybackEnabled: screen.videoPlaybackEnabled,
                screenCallback: function(result) {
                    if (result !== undefined && result !== null)
                        controller.updateModel()
                }
            })
        }
    }

    readonly property real gap: Design.px(24)
    readonly property int columns: width > height * 1.4 ? 5 : 4

    GridView {
        id: grid
        objectName: "itemGrid"
        x: screen.gap
        y: screen.gap
        width: screen.clientArea.width - 2 * screen.gap
        height: screen.clientArea.height - 2 * screen.gap
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: Math.floor(width / screen.columns)
        cellHeight: Math.floor(cellWidth * Design.galleryThumbnailHeight / Design.galleryThumbnailWidth)
        cacheBuffer: cellHeight * 2
        enabled: !controller.processing
        model: controller.galleryModel

        delegate: GalleryThumbnail {
            id: item
            objectName: "item_" + modelData_FileName
            readonly property bool linkUp: modelData_ItemType === GalleryTypes.ItemTypeLinkUp
            readonly property bool folder: modelData_ItemType === GalleryTypes.ItemTypeDirectory
            width: grid.cellWidth
            height: grid.cellHeight
            fileUrl: folder || linkUp ? "" : modelData_FileUrl
            picture: linkUp ? (screen.selectionMode ? "qrc:/graphics/folder_up_disabled.svg" : "qrc:/graphics/folder_up.svg")
                            : folder ? "qrc:/graphics/folder.svg" : ""
            fileName: modelData_FileName
            video: modelData_ItemType === GalleryTypes.ItemTypeVideoFile
            selectionMode: screen.selectionMode
            selectable: !linkUp
            selected: modelData_Selected === true
            enabled: !(linkUp && screen.selectionMode) && (!video || screen.videoPlaybackEnabled || screen.selectionMode)
            onClicked: {
                if (screen.selectionMode) {
                    if (!linkUp)
                        model.modelData_Selected = !selected
                } else {
                    screen.open(modelData_ItemType, modelData_FullFileName, modelData_FileUrl)
                }
            }
        }
    }

    Label {
        objectName: "emptyText"
        anchors.centerIn: grid
        visible: grid.count === 0
        color: Design.secondaryTextColor
        text: tr.txt("NoItems", "No photos or videos in this folder.")
    }

    GalleryBusyIndicator {
        objectName: "busyIndicator"
        anchors.fill: parent
        visible: controller.processing
    }

    controlBarData: [
        Row {
            id: commands
            objectName: "commands"
            x: screen.gap
            y: (screen.controlBar.height - height) / 2
            height: screen.controlBar.height - Design.px(32)
            spacing: screen.gap
            enabled: !controller.processing

            readonly property real buttonWidth: (screen.width - 5 * screen.gap) / 4

            CheckButton {
                objectName: "selectFilesButton"
                width: commands.buttonWidth
                height: parent.height
                checked: screen.selectionMode
                text: tr.txt("ButtonSelectFiles", "Select Files...")
                onClicked: screen.setSelectionMode(!screen.selectionMode)
            }
            Button {
                objectName: "selectAllButton"
                width: commands.buttonWidth
                height: parent.height
                visible: screen.selectionMode
                text: tr.txt("ButtonSelectAll", "Select All")
                onClicked: controller.selectAll()
            }
            Button {
                objectName: "selectNoneButton"
                width: commands.buttonWidth
                height: parent.height
                visible: screen.selectionMode
                enabled: controller.selectionCount > 0
                text: tr.txt("ButtonSelectNone", "Select None")
                onClicked: controller.clearSelection()
            }
            Button {
                objectName: "deleteItemsButton"
                width: commands.buttonWidth
                height: parent.height
                visible: screen.selectionMode
                enabled: controller.selectionCount > 0
                text: tr.txt("ButtonDeleteItems", "Delete Items")
                onClicked: screen.askDelete()
            }
        }
    ]
}
