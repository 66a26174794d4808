import QtQuick 2.15
import Gullyvane.Application 1.0
import Gullyvane.Models 1.0
import Multimedia 1.0
import ScreenControllers 1.0
import controls 1.0
import screenresources 1.0
import screens 1.0
import utils 1.0

// The photos and videos of one survey of the open project as thumbnails, beside the project's
// surveys. Shown with { surveyList: <QVector<SurveyPtr>>, initialSurveyIndex: <row>,
// videoPlaybackEnabled: <false while recording> }. Items open in the media view; selected items
// are deleted (on save) or stamped with a drawing template; an item only on the connected camera
// is fetched with a double tap. Closing saves what changed.
FullScreen {
    id: screen
    objectName: "SurveyGalleryScreen"

    property alias surveyList: controller.surveyList
    property int initialSurveyIndex: -1
    property bool videoPlaybackEnabled: true

    property bool selectionMode: false
    property bool _closing: false

    readonly property QtObject cameraStorage: (typeof remoteMedia !== "undefined" && remoteMedia) ? remoteMedia.storage : null
    readonly property bool busy: controller.processing
                                 || (cameraStorage !== null && cameraStorage.fileListState === RemoteMediaTypes.FileListStateUpdating)

    captionText: tr.txt("DialogCaption", "Survey Gallery")
    closeButtonEnabled: !busy

    SurveyGalleryScreenController {
        id: controller
        onErrorOccurred: MessageBox.error(errorMessage, "")
        onNoticeOccurred: MessageBox.info(message, tr.txt("NoticeCaption", "Camera files"))
        onDownloadStarted: cameraDownload.showProgress(false)
        onChangesSaved: {
            if (screen._closing)
                screenManager.close()
        }
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.SurveyGalleryScreen"
    }

    Component.onCompleted: {
        if (cameraStorage !== null)
            cameraStorage.requestFileList()
        controller.currentSurveyIndex = initialSurveyIndex
    }

    // --- Closing: what changed is saved first; a failed save is offered again -----------------

    function requestClose() {
        if (busy)
            return
        if (!controller.projectModified) {
            _closing = true
            screenManager.close()
            return
        }
        if (controller.saveFailed) {
            MessageBox.question(tr.msg("SaveFailedQuestion", "The changes could not be saved. Try to save them again?"),
                                tr.msg("SaveFailedCaption", "Changes not saved"), function(result) {
                                    var action = MessageBox.action(result)
                                    if (action === MessageBox.Action.Yes) {
                                        screen._closing = true
                                        controller.saveChanges()
                                    } else if (action === MessageBox.Action.No) {
                                        screen._closing = true
                                        screenManager.close()
                                    }
                                }, true, false, tr.txt("ButtonSaveAgain", "Save Again"),
                                tr.txt("ButtonLeaveWithoutSaving", "Leave Without Saving"))
            return
        }
        _closing = true
        controller.saveChanges()
    }

    function isLocked() {
        return busy || (controller.projectModified && !_closing)
    }

    onCloseButtonClicked: requestClose()
    Keys.onPressed: {
        if (event.key === Qt.Key_Back || (event.key === Qt.Key_Left && (event.modifiers & Qt.AltModifier))) {
            event.accepted = true
            requestClose()
        }
    }

    // A failed save leaves the screen open: the user decides again.
    Connections {
        target: controller
        function onSaveFailedChanged() {
            if (controller.saveFailed)
                screen._closing = false
        }
    }

    // --- Selection, deletion and templates ------------------------------------------------------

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

    function chooseTemplate() {
        if (controller.querySelectedPhotoCount() === 0) {
            MessageBox.info(tr.msg("NoPhotoSelected", "None of the selected files is a photo on the tablet. A drawing template can only be applied to photos."), "")
            return
        }
        var names = controller.templateList
        screenManager.show("ItemSelectionScreen", {
            captionText: tr.txt("SelectDrawingTemplate", "Select Drawing Template"),
            items: names,
            screenCallback: function(result) {
                if (result && typeof result.text === "string")
                    screen.confirmTemplate(result.text)
            }
        })
    }

    // A template is drawn into the photos themselves: the user hears how many change first.
    function confirmTemplate(name) {
        var count = controller.querySelectedPhotoCount()
        if (count === 0)
            return
        var question = count === 1
                ? tr.msg("ApplyTemplateToSelectedPhoto", "Apply the drawing template \"{0}\" to the selected photo?\n\nThe drawing becomes part of the photo; the original photo is not kept.",
                         [name])
                : tr.msg("ApplyTemplateToSelectedPhotos", "Apply the drawing template \"{0}\" to the {1} selected photos?\n\nThe drawing becomes part of each photo; the original photos are not kept.",
                         [name, count])
        MessageBox.question(question, tr.msg("ApplyTemplate", "Apply Template?"), function(answer) {
            if (MessageBox.action(answer) === MessageBox.Action.Yes)
                controller.applyDrawingTemplateToSelectedPhotos(name)
        })
    }

    // Fetching an item that is only on the camera: its progress, then the offer of a template.
    CameraDownload {
        id: cameraDownload
        downloader: controller
        templateQuestionOne: tr.msg("ApplyTemplateToPhotoQuery", "Would you like to apply a drawing template to the downloaded photo?")
        templateQuestion: tr.msg("ApplyTemplateToPhotosQuery", "Would you like to apply a drawing template to the downloaded photos?")
        templateQuestionCaption: tr.msg("ApplyTemplate", "Apply Template?")
        templateChooserCaption: tr.txt("SelectDrawingTemplate", "Select Drawing Template")
        noticeCaption: tr.txt("NoticeCaption", "Camera files")
    }

    // --- Opening items ----------------------------------------------------------------------------

    function openItem(row, url, name, state, type) {
        if (state === GalleryTypes.FileStateStoredLocally) {
            screenManager.show("MediaViewScreen", {
                fileUrl: url,
                dynamicFieldData: controller.queryDynamicFieldData(name),
                fieldDataQuery: function(fileName) { return controller.queryDynamicFieldData(fileName) },
                modelDataProvider: controller.modelDataProvider,
                mediaIndex: row,
                videoPlaybackEnabled: screen.videoPlaybackEnabled,
                screenCallback: screen.onMediaViewClosed
            })
        } else if (state === GalleryTypes.FileStateNotAvailable && cloudDownloadAvailable()) {
            MessageBox.question(tr.msg("DownloadConfirmQuestion", "Do you want to download {0}?", [name]), "",
                                function(result) {
                                    if (MessageBox.action(result) === MessageBox.Action.Yes)
                                        screen.downloadFromCloud(name)
                                })
        }
    }

    // The cloud fetches a medium of the survey once the web screens exist.
    function cloudDownloadAvailable() {
        return Context.webLoginService !== null && Resources.exists("WebDownloadScreen") && Resources.exists("WebLoginScreen")
    }

    function downloadFromCloud(name) {
        var download = function() {
            screenManager.show("WebDownloadScreen", { isSingleMediaDownload: true, mediaFileName: name,
                                                      screenCallback: function() { controller.updateGalleryModel() } })
        }
        if (Context.webLoginService.isLoggedIn())
            download()
        else
            screenManager.show("WebLoginScreen", { isFernClip: true, screenCallback: function() {
                if (Context.webLoginService.isLoggedIn())
                    download()
            } })
    }

    function onMediaViewClosed(result) {
        if (!result)
            return
        if (Lists.toArray(result.filesCreated).length > 0)
            controller.saveChanges()
        else if (Lists.toArray(result.filesDeleted).length > 0)
            controller.setProjectModified()
        if (Lists.toArray(result.filesModified).length > 0)
            controller.updateLocalThumbnails()
    }

    // --- Layout -----------------------------------------------------------------------------------

    readonly property real gap: Design.px(24)

    // The surveys, on the left.
    Rectangle {
        id: surveyPanel
        x: screen.gap
        y: screen.gap
        width: (screen.clientArea.width - 3 * screen.gap) * 0.3
        height: screen.clientArea.height - 2 * screen.gap
        radius: Design.px(Design.radius)
        color: Design.surfaceColor
        enabled: !screen.selectionMode

        ListView {
            id: surveyListView
            objectName: "surveyList"
            anchors.fill: parent
            anchors.margins: Design.px(8)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: controller.surveyListModel
            currentIndex: controller.currentSurveyIndex
            delegate: ListItemDelegate {
                id: surveyItem
                objectName: "survey_" + index
                width: surveyListView.width
                current: index === controller.currentSurveyIndex
                onClicked: controller.currentSurveyIndex = index
                contentItem: Column {
                    spacing: Design.px(4)
                    Label {
                        width: surveyItem.availableWidth
                        font.bold: surveyItem.current
                        text: modelData_SurveyName
                        color: surveyItem.enabled ? Design.textColor : Design.disabledTextColor
                    }
                    Label {
                        width: surveyItem.availableWidth
                        pixelSizeReference: Design.fontSizeSmall
                        color: Design.secondaryTextColor
                        text: modelData_SurveyDate
                    }
                }
            }
        }

        Label {
            objectName: "noSurveysText"
            anchors.centerIn: parent
            width: parent.width - 2 * Design.px(24)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: surveyListView.count === 0
            color: Design.secondaryTextColor
            text: tr.txt("NoSurveys", "No surveys available.")
        }
    }

    // The media of the chosen survey.
    GridView {
        id: grid
        objectName: "mediaGrid"
        x: surveyPanel.x + surveyPanel.width + screen.gap
        y: screen.gap
        width: screen.clientArea.width - x - screen.gap
        height: surveyPanel.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: Math.floor(width / 3)
        cellHeight: Math.floor(height / 4)
        cacheBuffer: cellHeight * 4
        model: controller.surveyMediaListModel

        delegate: GalleryThumbnail {
            id: item
            objectName: "mediaItem_" + index
            width: grid.cellWidth
            height: grid.cellHeight
            fileUrl: modelData_FileUrl
            fileName: modelData_FileName
            video: modelData_FileType === GalleryTypes.FileTypeVideo
            selectionMode: screen.selectionMode
            selected: modelData_Selected === true
            enabled: !video || screen.videoPlaybackEnabled || screen.selectionMode
            overlayText: modelData_FileState === GalleryTypes.FileStateNotAvailable
                         ? tr.txt("FileUnavailable", "File unavailable")
                         : modelData_FileState === GalleryTypes.FileStateStoredRemotely
                           ? tr.txt("FileStoredRemotely", "Double-tap to download")
                           : ""

            onClicked: {
                if (screen.selectionMode)
                    model.modelData_Selected = !selected
                else
                    screen.openItem(index, modelData_FileUrl, modelData_FileName, modelData_FileState, modelData_FileType)
            }
            onDoubleClicked: {
                if (!screen.selectionMode && modelData_FileState === GalleryTypes.FileStateStoredRemotely)
                    controller.downloadFile(modelData_FileName)
            }

            // A change of the row's file asks for the thumbnail again: a stamped or edited photo
            // keeps its name.
            Connections {
                target: grid.model
                function onDataChanged(topLeft, bottomRight, roles) {
                    if (index >= topLeft.row && index <= bottomRight.row && item.fileChanged(roles))
                        item.reload()
                }
            }
        }
    }

    Label {
        objectName: "emptyGridText"
        x: grid.x
        y: grid.y
        width: grid.width
        height: grid.height
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: grid.count === 0 && surveyListView.count > 0
        color: Design.secondaryTextColor
        text: controller.currentSurveyIndex < 0 ? tr.txt("NoSurveySelected", "No survey selected.")
                                                : tr.txt("NoMedia", "No media available.")
    }

    GalleryBusyIndicator {
        objectName: "busyIndicator"
        anchors.fill: parent
        visible: screen.busy
    }

    // --- Commands ---------------------------------------------------------------------------------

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
                enabled: grid.count > 0 || screen.selectionMode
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
                objectName: "applyTemplateButton"
                width: commands.buttonWidth
                height: parent.height
                visible: screen.selectionMode && controller.templateList.length > 0
                enabled: controller.selectionCount > 0
                text: tr.txt("ButtonApplyTemplate", "Apply Template")
                onClicked: screen.chooseTemplate()
            }
            Button {
                objectName: "deleteFilesButton"
                width: commands.buttonWidth
                height: parent.height
                visible: screen.selectionMode
                enabled: controller.selectionCount > 0
                text: tr.txt("ButtonDeleteFiles", "Delete Files")
                onClicked: screen.askDelete()
            }
        }
    ]
}
