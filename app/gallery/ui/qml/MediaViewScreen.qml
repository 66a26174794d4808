import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import QtMultimedia 5.15
// After QtQuick: its Binding knows restoreMode.
import QtQml 2.15
import Gullyvane.Models 1.0
import Multimedia 1.0
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// One photo or video full size, with a strip of the other items of the gallery it came from.
// Shown with { fileUrl, modelDataProvider, modelId, mediaIndex, videoPlaybackEnabled,
// dynamicFieldData, fieldDataQuery: function(fileName) }. Videos play in the program's player; the
// frame on screen can be saved as a photo; photos can be edited; items can be deleted; a file on
// the camera can be downloaded to the tablet. The result lists "filesCreated", "filesDeleted" and
// "filesModified".
FullScreen {
    id: screen
    objectName: "MediaViewScreen"

    property alias fileUrl: controller.fileUrl
    property alias modelDataProvider: controller.modelDataProvider
    property alias modelId: controller.modelId
    property alias mediaIndex: controller.currentMediaIndex
    property bool videoPlaybackEnabled: true
    // The data-field texts for the photo editor, and a way to ask for those of another item.
    property var dynamicFieldData: ({})
    property var fieldDataQuery: null

    readonly property bool hasPlayer: typeof videoPlayer !== "undefined" && videoPlayer !== null
    readonly property bool videoDisplayed: controller.videoUrl.toString() !== ""
    readonly property bool photoDisplayed: controller.photoUrl.toString() !== ""
    readonly property string photoShownUrl: photoDisplayed && width > 0 && height > 0
                                            ? controller.photoUrl.toString() : ""
    // What the photo loads: set once the screen's sizes have settled, since each new decode size
    // fetches the photo anew (from the camera, over the WLAN).
    property string _photoSource: ""
    onPhotoShownUrlChanged: Qt.callLater(function() { screen._photoSource = screen.photoShownUrl })
    readonly property int playbackState: hasPlayer ? videoPlayer.state : MultimediaTypes.PlaybackStopped
    readonly property bool playing: playbackState === MultimediaTypes.PlaybackRunning
                                    || playbackState === MultimediaTypes.PlaybackBuffering
    property bool _capturing: false
    property int _photoReloads: 0
    // The video the player was last given.
    property string _shownVideo: ""

    captionText: fileSystemHelper.fileNameFromUrl(controller.fileUrl.toString())

    MediaViewScreenController {
        id: controller
        onPhotoCreated: {
            screen._capturing = false
            screen.addResultListValue("filesCreated", fileName)
            // The name is enough: a whole path does not fit the notice.
            screen.announce(tr.msg("PhotoCaptured", "Saved photo to: {0}", [fileSystemHelper.fileNameFromPath(fileName)]))
        }
        onFileUrlChanged: {
            // Another item is shown whole.
            photoView.resetZoom()
            if (controller.videoUrl.toString() !== screen._shownVideo)
                screen.startVideo()
        }
        onPhotoCaptureFailed: {
            screen._capturing = false
            // A full storage is told as the live Photo tells it.
            MessageBox.error(message !== "" ? message : tr.msg("PhotoCaptureFailed", "The photo could not be saved."), "")
        }
        onDownloadStarted: screenManager.show("MediaDownloadScreen", {})
        onErrorOccurred: MessageBox.error(errorMessage, "")
        onNoticeOccurred: MessageBox.info(message, tr.txt("NoticeCaption", "Camera files"))
    }

    CameraDownload {
        id: cameraDownload
        downloader: controller
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.MediaViewScreen"
    }

    // --- Video ------------------------------------------------------------------------------------

    // Called from the controller's fileUrlChanged, before bindings such as videoDisplayed follow:
    // it reads the controller itself.
    function startVideo() {
        _shownVideo = controller.videoUrl.toString()
        if (!hasPlayer)
            return
        videoPlayer.stop()
        videoPlayer.sourceUrl = controller.videoUrl
        if (_shownVideo !== "" && videoPlaybackEnabled)
            videoPlayer.play()
    }

    function togglePlayback() {
        if (!hasPlayer || !videoPlaybackEnabled)
            return
        if (playing)
            videoPlayer.pause()
        else
            videoPlayer.play()
    }

    function leave() {
        if (videoDisplayed && playing)
            videoPlayer.pause()
    }

    function deinit() {
        if (!hasPlayer)
            return
        videoPlayer.stop()
        videoPlayer.sourceUrl = ""
        _shownVideo = ""
    }

    // Started once: a video the controller's fileUrlChanged started already is not started again.
    Component.onCompleted: {
        if (_shownVideo === "" || _shownVideo !== controller.videoUrl.toString())
            startVideo()
    }

    // Its answer (photoCreated or photoCaptureFailed) may come before the call returns.
    function takePhoto() {
        _capturing = true
        controller.takePhoto()
    }

    // --- Deleting and editing -------------------------------------------------------------------

    function askDelete() {
        var video = videoDisplayed
        var text = video ? tr.msg("DeleteVideo", "Do you really want to delete this video?")
                         : tr.msg("DeletePhoto", "Do you really want to delete this photo?")
        MessageBox.question(text, tr.msg("DeleteMediaCaption", "Confirmation required"), function(result) {
            if (MessageBox.action(result) !== MessageBox.Action.Yes)
                return
            var url = controller.fileUrl.toString()
            // The player lets go of the file first.
            if (video && screen.hasPlayer) {
                videoPlayer.stop()
                videoPlayer.sourceUrl = ""
            }
            var outcome = controller.deleteFile()
            if (outcome === MediaViewScreenController.DeleteDone) {
                screen.addResultListValue("filesDeleted", url)
                if (controller.fileUrl.toString() === "")
                    screenManager.close()
                return
            }
            if (video)
                screen.startVideo()
            if (outcome === MediaViewScreenController.DeleteRefused)
                MessageBox.info(tr.msg("DeleteRefused", "This file belongs to the open project. Delete it in the gallery of its survey."), "")
            else
                MessageBox.error(tr.msg("DeleteFailed", "The file could not be deleted."), "")
        })
    }

    function editPhoto() {
        var path = fileSystemHelper.fileUrlToLocalFile(controller.fileUrl)
        var name = fileSystemHelper.fileNameFromPath(path)
        var fields = typeof fieldDataQuery === "function" ? fieldDataQuery(name) : dynamicFieldData
        screenManager.show("PhotoEditorScreen", {
            inputFileName: path,
            dynamicFieldData: fields,
            screenCallback: function(result) {
                if (!result || !result.modified)
                    return
                screen._photoReloads += 1
                controller.updateLocalThumbnails()
                screen.addResultListValue("filesModified", result.fileName)
            }
        })
    }

    function showItem(index, url, video) {
        if (video && !videoPlaybackEnabled)
            return
        controller.fileUrl = url
        controller.currentMediaIndex = index
    }

    function announce(text) {
        toast.text = text
        toast.opacity = 1
        toastTimer.restart()
    }

    Keys.onPressed: {
        if (event.key === Qt.Key_Back || (event.key === Qt.Key_Left && (event.modifiers & Qt.AltModifier))) {
            event.accepted = true
            screenManager.close()
        }
    }
    onCloseButtonClicked: screenManager.close()

    // --- Layout -----------------------------------------------------------------------------------

    readonly property real gap: Design.px(24)
    readonly property bool stripShown: strip.count > 1

    Rectangle {
        id: stage
        objectName: "stage"
        x: 0
        y: 0
        width: screen.clientArea.width
        height: screen.clientArea.height - (screen.stripShown ? strip.height + screen.gap : 0)
        color: "black"
        clip: true

        // A photo: pinch or double-tap to zoom, drag to move.
        Flickable {
            id: photoView
            objectName: "photoView"
            anchors.fill: parent
            visible: screen.photoDisplayed
            boundsBehavior: Flickable.StopAtBounds

            // 1 shows the whole photo.
            property real zoom: 1
            readonly property real maximumZoom: 6
            readonly property real doubleTapZoom: 2.5
            // The photo's scale at zoom 1: the whole photo fits the view.
            readonly property real fit: photo.implicitWidth > 0 && photo.implicitHeight > 0
                                        ? Math.min(width / photo.implicitWidth, height / photo.implicitHeight) : 0
            contentWidth: contentWidthAt(zoom)
            contentHeight: contentHeightAt(zoom)

            function contentWidthAt(z) { return Math.max(width, photo.implicitWidth * fit * z) }
            function contentHeightAt(z) { return Math.max(height, photo.implicitHeight * fit * z) }

            // Zooms to the factor, the photo's point at (x, y) of the view moved to (toX, toY) of the
            // view as far as the photo reaches.
            function zoomTo(factor, x, y, toX, toY) {
                var z = Math.max(1, Math.min(maximumZoom, factor))
                var oldWidth = photo.implicitWidth * fit * zoom
                var oldHeight = photo.implicitHeight * fit * zoom
                if (oldWidth <= 0 || oldHeight <= 0)
                    return
                // Where the point is on the photo, as shares of its size.
                var u = (contentX + x - (contentWidth - oldWidth) / 2) / oldWidth
                var v = (contentY + y - (contentHeight - oldHeight) / 2) / oldHeight
                var newWidth = photo.implicitWidth * fit * z
                var newHeight = photo.implicitHeight * fit * z
                zoom = z
                keepInView((contentWidthAt(z) - newWidth) / 2 + u * newWidth - toX,
                           (contentHeightAt(z) - newHeight) / 2 + v * newHeight - toY)
            }

            function keepInView(left, top) {
                contentX = Math.max(0, Math.min(contentWidth - width, left))
                contentY = Math.max(0, Math.min(contentHeight - height, top))
            }

            function resetZoom() {
                cancelFlick()
                zoom = 1
                keepInView(0, 0)
            }

            onWidthChanged: keepInView(contentX, contentY)
            onHeightChanged: keepInView(contentX, contentY)

            Item {
                id: photoFrame
                width: photoView.contentWidth
                height: photoView.contentHeight

                // Fitted by hand: an image that fits itself is decoded at the full requested size,
                // scaling a small photo up to many times its memory.
                Image {
                    id: photo
                    objectName: "photo"
                    anchors.centerIn: parent
                    width: implicitWidth * photoView.fit * photoView.zoom
                    height: implicitHeight * photoView.fit * photoView.zoom
                    fillMode: Image.Stretch
                    asynchronous: true
                    cache: false
                    source: screen._photoSource
                    // Never more than twice the screen: enough to zoom, bounded in memory. Not the
                    // stage's size, which changes as the strip and the bars take their places.
                    sourceSize.width: Math.max(1, Math.round(screen.width * 2))
                    sourceSize.height: Math.max(1, Math.round(screen.height * 2))
                    // Asked for again after an edit.
                    property int reloads: screen._photoReloads
                    onReloadsChanged: {
                        source = ""
                        source = Qt.binding(function() { return screen._photoSource })
                    }
                }
            }

            PinchArea {
                anchors.fill: parent
                property real startZoom: 1
                onPinchStarted: startZoom = photoView.zoom
                // The point between the fingers stays between them.
                onPinchUpdated: {
                    var at = mapToItem(photoView, pinch.center.x, pinch.center.y)
                    photoView.zoomTo(startZoom * pinch.scale, at.x, at.y, at.x, at.y)
                }

                MouseArea {
                    objectName: "photoTapArea"
                    anchors.fill: parent
                    // A double tap whose first tap opened this view (the gallery's) zooms nothing:
                    // only a press this area saw just before counts as the first tap.
                    property double lastPress: 0
                    property double pressBefore: 0
                    onPressed: {
                        pressBefore = lastPress
                        lastPress = Date.now()
                    }
                    onDoubleClicked: {
                        if (lastPress - pressBefore > Qt.styleHints.mouseDoubleClickInterval)
                            return
                        if (photoView.zoom > 1) {
                            photoView.resetZoom()
                            return
                        }
                        var at = mapToItem(photoView, mouse.x, mouse.y)
                        photoView.zoomTo(photoView.doubleTapZoom, at.x, at.y, photoView.width / 2, photoView.height / 2)
                    }
                }
            }
        }

        // A photo from the camera may take a while over the WLAN, or not come at all.
        BusyRing {
            objectName: "photoLoading"
            anchors.centerIn: parent
            visible: screen.photoDisplayed && photo.status === Image.Loading
        }
        Label {
            objectName: "photoNotLoaded"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - Design.px(80))
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Design.secondaryTextColor
            visible: screen.photoDisplayed && photo.status === Image.Error
            text: tr.txt("PhotoNotLoaded", "The photo could not be loaded.")
        }

        VideoOutput {
            id: videoOutput
            objectName: "videoOutput"
            anchors.fill: parent
            visible: screen.videoDisplayed
            source: screen.hasPlayer && screen.videoDisplayed ? videoPlayer.videoSurfaceSink : null
            fillMode: VideoOutput.PreserveAspectFit

            MouseArea {
                anchors.fill: parent
                onClicked: screen.togglePlayback()
            }
        }

        Rectangle {
            id: toastBox
            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: Design.px(40) }
            width: Math.min(parent.width - Design.px(80), toast.implicitWidth + Design.px(60))
            height: toast.implicitHeight + Design.px(40)
            radius: Design.px(Design.radius)
            color: "#d0232a31"
            opacity: toast.opacity
            visible: opacity > 0
            Label {
                id: toast
                objectName: "announcement"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, stage.width * 0.7)
                wrapMode: Text.WrapAnywhere
                opacity: 0
                Behavior on opacity { NumberAnimation { duration: 300 } }
            }
            Timer {
                id: toastTimer
                interval: 3000
                onTriggered: toast.opacity = 0
            }
        }
    }

    // The other items of the gallery.
    ListView {
        id: strip
        objectName: "strip"
        x: screen.gap
        y: screen.clientArea.height - height
        width: screen.clientArea.width - 2 * screen.gap
        height: screen.rowsHeight(3)
        visible: screen.stripShown
        orientation: ListView.Horizontal
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: controller.galleryModel
        currentIndex: controller.currentMediaIndex
        highlightFollowsCurrentItem: true
        highlightMoveDuration: 0
        preferredHighlightBegin: width / 2 - height * 0.65
        preferredHighlightEnd: width / 2 + height * 0.65
        highlightRangeMode: ListView.ApplyRange

        delegate: GalleryThumbnail {
            id: stripItem
            objectName: "stripItem_" + index
            width: strip.height * 1.3
            height: strip.height
            fileUrl: modelData_FileUrl
            fileName: modelData_FileName
            video: modelData_FileType === GalleryTypes.FileTypeVideo
            selected: index === controller.currentMediaIndex
            enabled: !video || screen.videoPlaybackEnabled
            onClicked: screen.showItem(index, modelData_FileUrl, video)
            Connections {
                target: strip.model
                function onDataChanged(topLeft, bottomRight, roles) {
                    if (index >= topLeft.row && index <= bottomRight.row && stripItem.fileChanged(roles))
                        stripItem.reload()
                }
            }
        }
    }

    // --- Commands ---------------------------------------------------------------------------------

    controlBarData: [
        Row {
            id: playback
            objectName: "playbackControls"
            x: screen.gap
            y: (screen.controlBar.height - height) / 2
            width: screen.width - actions.width - 3 * screen.gap
            height: screen.controlBar.height - Design.px(32)
            spacing: screen.gap
            visible: screen.videoDisplayed && screen.hasPlayer
            enabled: screen.videoPlaybackEnabled

            Button {
                id: rewindButton
                objectName: "rewindButton"
                width: height * 1.4
                height: parent.height
                text: "\u25C0\u25C0"
                onClicked: videoPlayer.seek(0)
            }
            Button {
                id: playButton
                objectName: "playButton"
                width: height * 1.4
                height: parent.height
                text: screen.playing ? "\u275A\u275A" : "\u25B6"
                onClicked: screen.togglePlayback()
            }
            Label {
                id: positionText
                objectName: "positionText"
                height: parent.height
                text: controller.videoPositionText
            }
            T.Slider {
                id: slider
                objectName: "positionSlider"
                width: Math.max(Design.px(120), playback.width - rewindButton.width - playButton.width
                                - positionText.width - durationText.width - 4 * playback.spacing)
                height: parent.height
                from: 0
                to: screen.hasPlayer ? Math.max(1, videoPlayer.duration) : 1
                onMoved: videoPlayer.seek(Math.round(value))
                // Follows the video unless a finger drags it.
                Binding on value {
                    when: !slider.pressed && screen.hasPlayer
                    value: screen.hasPlayer ? videoPlayer.position : 0
                    restoreMode: Binding.RestoreNone
                }
                background: Rectangle {
                    x: slider.leftPadding
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: slider.availableWidth
                    height: Design.px(12)
                    radius: height / 2
                    color: Design.buttonColor
                    Rectangle {
                        width: slider.visualPosition * parent.width
                        height: parent.height
                        radius: parent.radius
                        color: Design.accentColor
                    }
                }
                handle: Rectangle {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: Design.px(56)
                    height: width
                    radius: width / 2
                    color: slider.pressed ? Design.buttonPressedColor : Design.textColor
                }
            }
            Label {
                id: durationText
                objectName: "durationText"
                height: parent.height
                color: Design.secondaryTextColor
                text: controller.videoDurationText
            }
        },
        Row {
            id: actions
            objectName: "actions"
            anchors.right: parent.right
            anchors.rightMargin: screen.gap
            y: (screen.controlBar.height - height) / 2
            height: screen.controlBar.height - Design.px(32)
            spacing: screen.gap

            readonly property real buttonWidth: Design.px(300)

            Button {
                objectName: "captureButton"
                width: actions.buttonWidth
                height: parent.height
                visible: screen.videoDisplayed
                enabled: controller.photoCaptureAllowed && !screen._capturing
                         && (screen.playbackState === MultimediaTypes.PlaybackRunning
                             || screen.playbackState === MultimediaTypes.PlaybackPaused)
                text: tr.txt("ButtonTakePhoto", "Take Photo")
                onClicked: screen.takePhoto()
            }
            Button {
                objectName: "editButton"
                width: actions.buttonWidth
                height: parent.height
                visible: screen.photoDisplayed && !controller.remoteMediaDisplayed
                text: tr.txt("ButtonEdit", "Edit")
                onClicked: screen.editPhoto()
            }
            Button {
                objectName: "downloadButton"
                width: actions.buttonWidth
                height: parent.height
                visible: controller.remoteMediaDisplayed
                enabled: controller.fileDownloadAllowed
                text: tr.txt("ButtonDownload", "Download")
                onClicked: cameraDownload.start()
            }
            Button {
                objectName: "deleteButton"
                width: actions.buttonWidth
                height: parent.height
                enabled: controller.fileUrl.toString() !== ""
                text: tr.txt("ButtonDelete", "Delete")
                onClicked: screen.askDelete()
            }
        }
    ]
}
