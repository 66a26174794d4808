import QtQuick 2.15
import Application 1.0
import Communication 1.0
import Gullyvane.Application 1.0
import Gullyvane.Models 1.0
import Multimedia 1.0
import ScreenControllers 1.0
import controls 1.0
import screenresources 1.0
import screens 1.0
import utils 1.0

// The photos and videos on the connected camera's card, one section per day, newest first.
// Files are selected (all, of today, of the open project), downloaded to the tablet and deleted
// on the camera. The screen closes when the connection to the camera ends.
FullScreen {
    id: screen
    objectName: "RemoteGalleryScreen"

    property bool selectionMode: false
    property bool _closing: false

    readonly property QtObject cameraStorage: (typeof remoteMedia !== "undefined" && remoteMedia) ? remoteMedia.storage : null
    readonly property int listState: cameraStorage !== null ? cameraStorage.fileListState : RemoteMediaTypes.FileListStateError
    readonly property bool busy: controller.processing || listState === RemoteMediaTypes.FileListStateUpdating
    readonly property bool projectSelected: typeof appRuntimeData !== "undefined" && appRuntimeData.projectSelected

    captionText: tr.txt("DialogCaption", "Media Stored on Camera")
    closeButtonEnabled: !controller.processing

    RemoteGalleryScreenController {
        id: controller
        onErrorOccurred: MessageBox.error(errorMessage, "")
        onNoticeOccurred: MessageBox.info(message, tr.txt("NoticeCaption", "Camera files"))
        onDownloadStarted: cameraDownload.showProgress(true)
        onChangesSaved: {
            if (screen._closing)
                screenManager.close()
        }
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.RemoteGalleryScreen"
    }

    Component.onCompleted: {
        if (cameraStorage !== null)
            cameraStorage.requestFileList()
    }

    // --- Closing ------------------------------------------------------------------------------------

    function requestClose() {
        if (controller.processing)
            return
        _closing = true
        if (controller.projectModified)
            controller.saveChanges()
        else
            screenManager.close()
    }

    function isLocked() {
        return controller.processing
    }

    onCloseButtonClicked: requestClose()
    Keys.onPressed: {
        if (event.key === Qt.Key_Back || (event.key === Qt.Key_Left && (event.modifiers & Qt.AltModifier))) {
            event.accepted = true
            requestClose()
        }
    }

    function enter() {
        connectionWatch.screenEntered()
    }

    CameraConnectionWatch {
        id: connectionWatch
        watchedScreen: screen
        onLost: {
            if (!screen._closing)
                screen.requestClose()
        }
    }

    // --- Selection, deletion and download ----------------------------------------------------------

    function setSelectionMode(on) {
        selectionMode = on
        if (!on)
            controller.clearSelection()
    }

    function askDelete() {
        var text = controller.selectionCount > 1
                ? tr.msg("DeleteFiles", "Do you really want to delete the selected files?")
                : tr.msg("DeleteFile", "Do you really want to delete the selected file?")
        MessageBox.question(text, tr.msg("DeleteFileCaption", "Confirmation required"), function(result) {
            if (MessageBox.action(result) === MessageBox.Action.Yes)
                controller.deleteSelectedFiles()
        })
    }

    CameraDownload {
        id: cameraDownload
        downloader: controller
        templateOffered: screen.projectSelected
        templateQuestion: tr.msg("ApplyTemplateToPhotosQuery", "Would you like to apply a drawing template to the downloaded photos?")
        templateQuestionOne: tr.msg("ApplyTemplateToPhotosQueryOne", "Would you like to apply a drawing template to the downloaded photo?")
        templateQuestionCaption: tr.msg("ApplyTemplate", "Apply Template?")
        templateChooserCaption: tr.txt("SelectDrawingTemplate", "Select Drawing Template")
        noticeCaption: tr.txt("NoticeCaption", "Camera files")
        // Files of other projects stay on the camera; the user hears so first.
        confirm: function(proceed) {
            if (!controller.queryForeignFilesSelected()) {
                proceed()
                return
            }
            // A statement, answered with OK; closed otherwise, nothing is downloaded.
            MessageBox.confirmation(tr.msg("FilesOfOtherProjectsSelected",
                                           "One or more selected files do not belong to the current project and will not be downloaded."),
                                    "", function(result) {
                                        if (MessageBox.action(result) === MessageBox.Action.Yes)
                                            proceed()
                                    })
        }
    }

    function openItem(section, row, url) {
        if (!Resources.exists("RemoteMediaViewScreen"))
            return
        screenManager.show("RemoteMediaViewScreen", {
            fileUrl: url,
            modelDataProvider: controller.modelDataProvider,
            modelId: section,
            mediaIndex: row,
            screenCallback: function(result) {
                if (!result)
                    return
                var created = Lists.toArray(result.filesCreated)
                for (var i = 0; i < created.length; ++i)
                    controller.notifyPhotoCreated(created[i])
                if (Lists.toArray(result.filesDeleted).length > 0)
                    controller.deletePendingFiles()
            }
        })
    }

    // --- Layout -------------------------------------------------------------------------------------

    readonly property real gap: Design.px(24)
    readonly property real cellWidth: Design.px(Design.galleryThumbnailWidth)
    readonly property real cellHeight: Design.px(Design.galleryThumbnailHeight)

    // The ways to select, beside the files while selecting.
    Column {
        id: selectPanel
        objectName: "selectPanel"
        x: screen.gap
        y: screen.gap
        width: visible ? Math.min(Design.px(560), screen.clientArea.width * 0.3) : 0
        spacing: screen.gap
        visible: screen.selectionMode
        enabled: !screen.busy

        Button {
            objectName: "selectProjectButton"
            width: parent.width
            height: Design.px(130)
            visible: screen.projectSelected
            text: tr.txt("ButtonSelectAllFromCurrentProject", "Select All From Current Project")
            onClicked: controller.selectAllFromCurrentProject()
        }
        Button {
            objectName: "selectTodayButton"
            width: parent.width
            height: Design.px(130)
            text: tr.txt("ButtonSelectAllFromToday", "Select All From Today")
            onClicked: controller.selectAllFromToday()
        }
        Button {
            objectName: "selectAllButton"
            width: parent.width
            height: Design.px(130)
            text: tr.txt("ButtonSelectAll", "Select All")
            onClicked: controller.selectAll()
        }
        Button {
            objectName: "selectNoneButton"
            width: parent.width
            height: Design.px(130)
            enabled: controller.selectionCount > 0
            text: tr.txt("ButtonSelectNone", "Select None")
            onClicked: controller.clearSelection()
        }
        Label {
            objectName: "selectionCountLabel"
            width: parent.width
            wrapMode: Text.WordWrap
            color: Design.secondaryTextColor
            text: controller.selectionCount === 1
                  ? tr.txt("SelectedFileCountOne", "{0} file selected", [controller.selectionCount])
                  : tr.txt("SelectedFileCount", "{0} files selected", [controller.selectionCount])
        }
    }

    ListView {
        id: sections
        objectName: "sectionList"
        x: selectPanel.visible ? selectPanel.x + selectPanel.width + screen.gap : screen.gap
        y: screen.gap
        width: screen.clientArea.width - x - screen.gap
        height: screen.clientArea.height - 2 * screen.gap
        clip: true
        enabled: !screen.busy
        boundsBehavior: Flickable.StopAtBounds
        model: controller.galleryModel
        spacing: screen.gap

        readonly property int perRow: Math.max(1, Math.floor(width / screen.cellWidth))
        readonly property real itemWidth: Math.floor(width / perRow)

        delegate: Column {
            id: section
            objectName: "section_" + index
            width: sections.width
            readonly property int sectionIndex: index

            Label {
                objectName: "sectionName"
                width: parent.width
                pixelSizeReference: Design.fontSizeLarge
                font.bold: true
                text: modelData_SectionName
            }
            Rectangle {
                width: parent.width
                height: Math.max(1, Design.px(Design.borderWidth))
                color: Design.separatorColor
            }
            GridView {
                id: grid
                objectName: "sectionGrid"
                width: parent.width
                height: Math.ceil(modelData_SectionItemCount / sections.perRow) * cellHeight
                interactive: false
                cellWidth: sections.itemWidth
                cellHeight: screen.cellHeight
                model: modelData_GalleryModel

                delegate: GalleryThumbnail {
                    id: item
                    objectName: "mediaItem_" + section.sectionIndex + "_" + index
                    width: grid.cellWidth
                    height: grid.cellHeight
                    fileUrl: modelData_FileUrl
                    fileName: modelData_FileName
                    video: modelData_FileType === GalleryTypes.FileTypeVideo
                    selectionMode: screen.selectionMode
                    selected: modelData_Selected === true
                    readonly property bool onTablet: modelData_FileState === GalleryTypes.FileStateStoredLocally

                    // Where the file is: on the tablet already, or only on the camera.
                    Rectangle {
                        objectName: "storedOn"
                        anchors { right: parent.right; top: parent.top; margins: Design.px(32) }
                        width: storedLabel.implicitWidth + Design.px(32)
                        height: Design.px(60)
                        radius: height / 2
                        color: item.onTablet ? "#d02e7d32" : "#d0232a31"
                        border.width: Math.max(1, Design.px(2))
                        border.color: item.onTablet ? "#81c784" : Design.separatorColor
                        Label {
                            id: storedLabel
                            anchors.centerIn: parent
                            pixelSizeReference: Design.fontSizeSmall
                            text: item.onTablet ? "\u2713 " + tr.txt("StoredOnTablet", "On tablet")
                                                : tr.txt("StoredOnCamera", "On camera")
                        }
                    }

                    onClicked: {
                        if (screen.selectionMode)
                            controller.setFileSelected(section.sectionIndex, index, !selected)
                        else
                            screen.openItem(section.sectionIndex, index, modelData_FileUrl)
                    }

                    Connections {
                        target: grid.model
                        function onDataChanged(topLeft, bottomRight, roles) {
                            if (index >= topLeft.row && index <= bottomRight.row && item.fileChanged(roles))
                                item.reload()
                        }
                    }
                }
            }
        }
    }

    Label {
        objectName: "emptyText"
        anchors.centerIn: parent
        width: parent.width - 2 * screen.gap
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: sections.count === 0 && text !== ""
        color: Design.secondaryTextColor
        text: screen.listState === RemoteMediaTypes.FileListStateError
              ? tr.txt("FileListQueryError", "Failed to obtain file list from camera.")
              : screen.listState === RemoteMediaTypes.FileListStateReady ? tr.txt("NoMedia", "No media available.") : ""
    }

    GalleryBusyIndicator {
        objectName: "busyIndicator"
        anchors.fill: parent
        visible: screen.busy
    }

    // --- Commands -----------------------------------------------------------------------------------

    controlBarData: [
        Row {
            id: commands
            objectName: "commands"
            x: screen.gap
            y: (screen.controlBar.height - height) / 2
            height: screen.controlBar.height - Design.px(32)
            spacing: screen.gap
            enabled: !screen.busy

            readonly property real buttonWidth: (screen.width - 6 * screen.gap) / 5

            CheckButton {
                objectName: "selectFilesButton"
                width: commands.buttonWidth
                height: parent.height
                checked: screen.selectionMode
                enabled: sections.count > 0 || screen.selectionMode
                text: tr.txt("ButtonSelectFiles", "Select Files...")
                onClicked: screen.setSelectionMode(!screen.selectionMode)
            }
            Button {
                objectName: "downloadFilesButton"
                width: commands.buttonWidth
                height: parent.height
                // In place from the start: buttons do not move under the finger.
                enabled: controller.selectionCount > 0
                text: tr.txt("ButtonDownloadFiles", "Download Files")
                onClicked: cameraDownload.start()
            }
            Button {
                objectName: "deleteFilesButton"
                width: commands.buttonWidth
                height: parent.height
                enabled: controller.selectionCount > 0
                text: tr.txt("ButtonDeleteFiles", "Delete Files")
                onClicked: screen.askDelete()
            }
        }
    ]
}
