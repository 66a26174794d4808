import QtQuick 2.15
import controls 1.0
import screens 1.0
import utils 1.0
import ScreenControllers 1.0
import Multimedia 1.0

// Inspection of the Rillcam systems: the camera takes photos and records videos on its own SD
// card. The tablet gives the commands, shows the camera's recording with its time and the state
// of its card, and files the names the camera reports into the survey.
InspectionScreenBase {
    id: screen
    objectName: "XWInspectionScreen"
    controller: xwController

    readonly property var capture: typeof remoteMedia !== "undefined" ? remoteMedia.capture : null
    readonly property var storage: typeof remoteMedia !== "undefined" ? remoteMedia.storage : null
    readonly property bool online: typeof system !== "undefined" && system.connection.controlOnline
    readonly property bool cameraRecording: capture !== null && capture.captureMode === RemoteMediaTypes.CaptureModeVideo
                                            && capture.captureState !== RemoteMediaTypes.CaptureStopped
    readonly property bool cameraIdle: capture !== null && capture.captureState === RemoteMediaTypes.CaptureStopped
                                       && !capture.configChangeInProgress
    readonly property bool canCapture: online && !xwController.processing && storage !== null && storage.storageReady
                                       && cameraIdle

    function s(px) { return Design.px(px) }

    // What the camera is busy with while the live video waits for it; empty when it is not.
    function busyText() {
        if (capture === null)
            return ""
        if (capture.configChangeInProgress)
            return xtr.txt("BusyResolution", "Changing the camera's resolution…")
        if (capture.captureState === RemoteMediaTypes.CaptureStarting)
            return capture.captureMode === RemoteMediaTypes.CaptureModePhoto
                   ? xtr.txt("BusyPhoto", "The camera takes a photo…")
                   : xtr.txt("BusyRecordingStart", "The camera starts recording…")
        if (capture.captureState === RemoteMediaTypes.CaptureStopping)
            return xtr.txt("BusyRecordingStop", "The camera stops recording…")
        return ""
    }

    function storageStateText() {
        if (storage === null || !online)
            return "—"
        switch (storage.storageState) {
        case RemoteMediaTypes.MediaStorageReady: return xtr.txt("StorageReady", "Ready")
        case RemoteMediaTypes.MediaStorageAlmostFull: return xtr.txt("StorageAlmostFull", "Almost full")
        case RemoteMediaTypes.MediaStorageFull: return xtr.txt("StorageFull", "Full")
        case RemoteMediaTypes.MediaStorageNotAvailable: return xtr.txt("StorageNotAvailable", "No SD card")
        default: return xtr.txt("StorageError", "Card error")
        }
    }

    // The camera records on its own: the screen stays while it does (Stop first), and while the
    // camera is connected.
    function isLocked() {
        return cameraRecording || connected
    }

    // Files on the card as last listed; -1 before the first list.
    property int fileCount: -1
    // The card's list is read when the camera is there and after each photo or recording (the
    // storage logic asks the camera only when its content may have changed).
    function refreshFiles() {
        if (!online || storage === null)
            return
        storage.requestFileList()
        // Nothing new to read: the list at hand is the card's.
        if (storage.fileListState === RemoteMediaTypes.FileListStateReady)
            fileCount = storage.fileCount
    }
    function openCameraGallery() {
        if (!cameraIdle)
            return
        if (typeof liveVideo !== "undefined")
            liveVideo.stream.pause()
        screenManager.show("RemoteGalleryScreen", { screenCallback: function() {
            if (typeof liveVideo !== "undefined")
                liveVideo.stream.resume()
            screen.refreshFiles()
        } })
    }

    onOnlineChanged: {
        fileCount = -1
        refreshFiles()
    }
    Component.onCompleted: refreshFiles()

    Connections {
        target: screen.capture
        function onCaptureStateChanged() {
            if (screen.capture.captureState === RemoteMediaTypes.CaptureStopped)
                screen.refreshFiles()
        }
    }

    Connections {
        target: screen.storage
        function onFileListStateChanged() {
            if (screen.storage.fileListState === RemoteMediaTypes.FileListStateReady)
                screen.fileCount = screen.storage.fileCount
        }
    }

    XWInspectionScreenController {
        id: xwController
    }

    Translator {
        id: xtr
        translationClassName: "Halvorstead.Peerscope.App.XWInspectionScreen"
    }

    Translator {
        id: itr
        translationClassName: "Halvorstead.Peerscope.App.InspectionScreen"
    }

    Connections {
        target: xwController
        function onTemperatureWarningOccurred() {
            MessageBox.info(itr.txt("CameraTemperatureWarning",
                                    "The camera is too hot for further operation and will turn off shortly.\nPlease let it cool off for a few minutes, then switch it on again."),
                            itr.txt("Warning", "Warning"))
        }
        function onMediaStorageWarningOccurred(warningMessage) {
            MessageBox.info(warningMessage, itr.txt("Warning", "Warning"))
        }
    }

    InspectionView {
        id: view
        anchors.fill: parent
        screen: screen
        controller: xwController
        tabletMedia: false
        // The camera tells only whether it is too hot.
        showCameraTemperature: false

        videoAreaData: [
            // The camera's own recording with its time.
            Rectangle {
                objectName: "cameraRecordingTime"
                visible: screen.cameraRecording && xwController.currentRecordingTime !== ""
                anchors { right: parent.right; top: parent.top; margins: screen.s(24) }
                width: cameraRecordingLabel.implicitWidth + screen.s(88)
                height: screen.s(72)
                radius: screen.s(Design.radius)
                color: "#b0000000"
                Rectangle {
                    anchors { left: parent.left; leftMargin: screen.s(20); verticalCenter: parent.verticalCenter }
                    width: screen.s(28); height: width; radius: width / 2
                    color: "#e53935"
                }
                Label {
                    id: cameraRecordingLabel
                    anchors { right: parent.right; rightMargin: screen.s(20); verticalCenter: parent.verticalCenter }
                    text: xwController.currentRecordingTime
                }
            },
            // What the camera is busy with while the live video pauses for it.
            Rectangle {
                objectName: "cameraBusy"
                visible: busyLabel.text !== ""
                anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: screen.s(24) }
                width: busyLabel.implicitWidth + screen.s(60)
                height: screen.s(72)
                radius: screen.s(Design.radius)
                color: "#d0232a31"
                Label {
                    id: busyLabel
                    anchors.centerIn: parent
                    text: screen.busyText()
                }
            }
        ]

        controlColumnData: [
            Label {
                text: itr.txt("Camera", "Camera")
                color: Design.secondaryTextColor
            },
            Label {
                objectName: "batteryLabel"
                width: parent.width
                text: screen.online ? xtr.txt("Battery", "Battery {0} %", [system.readouts.batteryPower])
                                    : xtr.txt("BatteryUnknown", "Battery —")
            },
            Label {
                text: xtr.txt("VideoResolution", "Video resolution")
                color: Design.secondaryTextColor
            },
            Row {
                id: resolutionRow
                objectName: "resolutionButtons"
                spacing: screen.s(16)
                Repeater {
                    model: [
                        { text: "1440P", config: MultimediaTypes.VideoConfig1440P30FPS },
                        { text: "1080P", config: MultimediaTypes.VideoConfig1080P30FPS },
                        { text: "720P", config: MultimediaTypes.VideoConfig720P30FPS }
                    ]
                    // Shows the camera's setting; a click asks the camera to change it.
                    CheckButton {
                        objectName: "resolution" + modelData.text
                        width: (resolutionRow.parent.width - 2 * resolutionRow.spacing) / 3
                        height: screen.s(110)
                        text: modelData.text
                        enabled: screen.cameraIdle
                        checked: screen.capture !== null && screen.capture.videoCaptureConfig === modelData.config
                        onClicked: screen.capture.videoCaptureConfig = modelData.config
                    }
                }
            },
            Label {
                text: xtr.txt("SdCard", "SD card")
                color: Design.secondaryTextColor
            },
            Label {
                objectName: "storageStateLabel"
                width: parent.width
                text: screen.storageStateText()
                color: screen.online && screen.storage !== null && !screen.storage.storageReady ? Design.warningColor
                                                                                                : Design.textColor
            },
            Label {
                objectName: "fileCountLabel"
                width: parent.width
                visible: screen.online && screen.fileCount >= 0
                text: xtr.txt("FileCount", "Files on the card: {0}", [screen.fileCount])
            }
        ]

        // The space left on the card, as recording time.
        bottomBarData: [
            Label {
                objectName: "remainingSpaceLabel"
                anchors.fill: parent
                visible: screen.online
                horizontalAlignment: Text.AlignHCenter
                color: screen.storage !== null && !screen.storage.storageReady ? Design.warningColor : Design.textColor
                text: xwController.remainingSpace
            }
        ]

        // As wide as their texts need and no narrower than a thumb wants, so that the label of the
        // card's remaining space, between them and the bar's own buttons, has room for its whole text.
        mediaBarData: [
            // The files on the camera's card; the live video rests while they are browsed.
            Button {
                objectName: "cameraGalleryButton"
                width: Math.max(screen.s(260), implicitWidth); height: screen.s(120)
                enabled: screen.online && screen.cameraIdle
                text: xtr.txt("CameraGallery", "Camera Gallery")
                onClicked: screen.openCameraGallery()
            },
            Button {
                objectName: "cameraPhotoButton"
                width: screen.s(240); height: screen.s(120)
                enabled: screen.canCapture
                text: itr.txt("Photo", "Photo")
                onClicked: xwController.capturePhoto()
            },
            CheckButton {
                objectName: "cameraRecordButton"
                // Room for "Stop" and an hour's time, so the button keeps its width while it counts.
                width: Math.max(screen.s(340), implicitWidth); height: screen.s(120)
                checked: screen.cameraRecording
                enabled: screen.cameraRecording ? screen.capture.captureState === RemoteMediaTypes.CaptureRunning
                                                : screen.canCapture
                text: screen.cameraRecording ? itr.txt("Stop", "Stop") + "  " + xwController.currentRecordingTime.replace("REC ", "")
                                             : itr.txt("Record", "Record")
                onClicked: {
                    if (screen.cameraRecording)
                        xwController.stopVideoRecording()
                    else
                        xwController.startRecording()
                }
            }
        ]
    }
}
