import QtQuick 2.15
import QtMultimedia 5.15
import QtQuick.Templates 2.15 as T
import controls 1.0
import screens 1.0
import utils 1.0
import Communication 1.0
import SystemControl 1.0
import Multimedia 1.0

// The body of every inspection screen whose video the tablet records: the live video large, the
// camera controls the connected system's caps allow, the readouts with their warnings, photo and
// record buttons with the recording time, and the project and survey in use. The screen supplies
// its family's controller; everything else comes from "system", "liveVideo" and "settings".
Item {
    id: view
    objectName: "inspectionView"

    // The screen around this view (for its raster and its message boxes).
    property BaseScreen screen
    // A CVROInspectionScreenController or one of its subclasses.
    property QtObject controller
    // Extra content for the bottom bar (the distance scale of the systems that measure).
    property alias bottomBarData: bottomExtra.data
    // Photo and record are the tablet's own (its recorder). A family whose camera takes them
    // itself sets this false and brings its own buttons (mediaBarData), badges over the video
    // (videoAreaData) and camera settings at the top of the control column (controlColumnData).
    property bool tabletMedia: true
    property alias mediaBarData: familyMedia.data
    property alias videoAreaData: videoExtra.data
    property alias controlColumnData: familyControls.data
    // Not every camera head reports its temperature as a number.
    property bool showCameraTemperature: true

    readonly property bool online: typeof system !== "undefined" && system.connection.controlOnline
    readonly property bool streaming: typeof liveVideo !== "undefined"
                                      && liveVideo.stream.state === MultimediaTypes.StreamingRunning
    readonly property int recorderState: typeof liveVideo !== "undefined" ? liveVideo.recorder.state
                                                                          : MultimediaTypes.RecordingStopped
    readonly property bool recording: recorderState !== MultimediaTypes.RecordingStopped
    readonly property var caps: typeof system !== "undefined" ? system.caps : null
    readonly property var control: typeof system !== "undefined" ? system.control : null
    readonly property var readouts: typeof system !== "undefined" ? system.readouts : null
    readonly property bool overlayAvailable: typeof videoOverlayManager !== "undefined" && videoOverlayManager !== null
                                             && videoOverlayManager.videoOverlayAvailable
    // The time recorded, without pauses.
    readonly property int recordingSeconds: controller && controller.recordedSeconds !== undefined
                                                ? controller.recordedSeconds : 0

    function s(px) { return Design.px(px) }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.InspectionScreen"
    }

    // --- Media: the controller decides where a capture goes and says when it cannot ----------

    function takePhoto() {
        controller.capturePhoto()
    }

    function toggleRecording() {
        if (recording)
            controller.stopVideoRecording()
        else
            controller.startRecording()
    }

    function togglePause() {
        if (recorderState === MultimediaTypes.RecordingPaused)
            liveVideo.recorder.resume()
        else if (recorderState === MultimediaTypes.RecordingRunning)
            liveVideo.recorder.pause()
    }

    // Videos do not play while this screen records.
    function openGallery() {
        if (settings.projectMode) {
            screenManager.show("SurveyGalleryScreen", { surveyList: appRuntimeData.querySurveyList(),
                                                        initialSurveyIndex: appRuntimeData.queryCurrentSurveyIndex(),
                                                        videoPlaybackEnabled: !view.recording })
            return
        }
        var folder = appRuntimeData.photoDirectory !== "" ? appRuntimeData.photoDirectory : appRuntimeData.lastPhotoFolder
        screenManager.show("SimpleGalleryScreen", { directory: folder !== "" ? folder : fileSystemHelper.queryProjectRootPath(),
                                                    videoPlaybackEnabled: !view.recording })
    }

    function formatTime(seconds) {
        var h = Math.floor(seconds / 3600)
        var m = Math.floor(seconds / 60) % 60
        var sec = seconds % 60
        return (h > 0 ? h + ":" : "") + (m < 10 ? "0" : "") + m + ":" + (sec < 10 ? "0" : "") + sec
    }

    // --- Announcements ----------------------------------------------------------------------

    function announce(text) {
        toast.text = text
        toast.opacity = 1
        toastTimer.restart()
    }

    Connections {
        target: view.controller
        ignoreUnknownSignals: true
        function onVideoRecordingStarted(fileName) {
            // A camera that records may name its file only later.
            view.announce(fileName ? tr.txt("VideoRecordingStarted", "Started video recording to: {0}", [fileName])
                                   : tr.txt("VideoRecordingStartedUnnamed", "Video recording started."))
        }
        function onVideoRecordingStopped() {
            view.announce(tr.txt("VideoRecordingStopped", "Video recording stopped."))
        }
        function onPhotoCaptured(fileName) {
            view.announce(tr.txt("MsgPhotoCaptured", "Saved photo to: {0}", [fileName]))
        }
        function onProjectClosed() {
            view.announce(tr.txt("ProjectClosed", "Project closed."))
        }
        function onSurveySelected(surveyName) {
            view.announce(tr.txt("SurveySelected", "Survey selected: {0}", [surveyName]))
        }
        function onErrorOccurred(errorMessage) {
            MessageBox.error(errorMessage)
        }
        function onWarningOccurred(message) {
            MessageBox.info(message, tr.txt("CaptionProject", "Project"))
        }
        function onCaptureNotPossible(message, offerLastProject) {
            if (!offerLastProject) {
                MessageBox.info(message, tr.txt("CaptionProject", "Project"))
                return
            }
            MessageBox.question(message, tr.txt("CaptionProject", "Project"), function(result) {
                if (MessageBox.action(result) === MessageBox.Action.Yes)
                    view.controller.continueLastProject()
            })
        }
    }

    // --- Layout -----------------------------------------------------------------------------

    Rectangle {
        anchors.fill: parent
        color: Design.backgroundColor
    }

    // Status bar: system, project, survey and readouts.
    Rectangle {
        id: statusBar
        objectName: "statusBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: s(110)
        color: Design.captionColor

        // The survey bar: in project mode a tap chooses the project and the survey photos and
        // videos are filed into (not while a recording runs).
        T.AbstractButton {
            id: surveyBar
            objectName: "surveyBar"
            anchors { left: parent.left; leftMargin: s(8); verticalCenter: parent.verticalCenter }
            // Long names give way to the readouts on the right: they end in an ellipsis instead.
            readonly property real naturalWidth: projectLabel.implicitWidth + chevron.implicitWidth + surveyRow.spacing
                                                 + (surveyLabel.visible ? surveyLabel.implicitWidth + surveyRow.spacing : 0)
            readonly property real textRoom: width - s(32) - chevron.implicitWidth - surveyRow.spacing
                                             - (surveyLabel.visible ? surveyRow.spacing : 0)
            width: Math.max(s(200), Math.min(naturalWidth + s(32), readoutRow.x - s(40) - x))
            // A fingertip high, centred in the bar.
            height: s(96)
            enabled: settings.projectMode && !view.recording
            focusPolicy: Qt.NoFocus
            onClicked: screenManager.show(appRuntimeData.projectSelected ? "SurveyListScreen" : "ProjectListScreen")

            background: Rectangle {
                radius: Design.px(Design.radius)
                color: surveyBar.down ? Design.buttonPressedColor : Design.buttonColor
                visible: settings.projectMode
                opacity: surveyBar.enabled ? 1.0 : 0.5
            }
            contentItem: Item {
                Row {
                    id: surveyRow
                    x: s(16)
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: s(40)
                    Label {
                        id: projectLabel
                        objectName: "projectLabel"
                        // The survey keeps at least half of the room.
                        width: Math.min(implicitWidth, surveyLabel.visible
                                        ? Math.max(surveyBar.textRoom / 2, surveyBar.textRoom - surveyLabel.implicitWidth)
                                        : surveyBar.textRoom)
                        // A project on a card that was pulled stays open and comes back with the card.
                        readonly property bool unavailable: appRuntimeData.projectSelected
                                                            && view.controller.currentProjectAvailable === false
                        color: unavailable ? Design.warningColor : Design.textColor
                        text: !appRuntimeData.projectSelected
                              ? tr.txt("NoProject", "No project")
                              : unavailable
                                ? tr.txt("ProjectUnavailable", "Project: {0} (not available)", [view.controller.currentProjectName])
                                : tr.txt("Project", "Project: {0}", [view.controller.currentProjectName])
                    }
                    Label {
                        id: surveyLabel
                        objectName: "surveyLabel"
                        width: Math.min(implicitWidth, surveyBar.textRoom - projectLabel.width)
                        visible: appRuntimeData.surveySelected
                        text: tr.txt("Survey", "Survey: {0}", [view.controller.currentSurveyName])
                    }
                    Label {
                        id: chevron
                        visible: settings.projectMode
                        color: Design.secondaryTextColor
                        text: "›"
                    }
                }
            }
        }

        Row {
            id: readoutRow
            objectName: "readoutRow"
            anchors { right: parent.right; rightMargin: s(24); verticalCenter: parent.verticalCenter }
            spacing: s(40)
            Label {
                visible: view.showCameraTemperature && view.readouts !== null
                         && view.readouts.cameraTemperatureState !== SystemTypes.TemperatureStateNotAvailable
                text: view.readouts ? formatHelper.formatNumberValue(view.readouts.cameraTemperature, 0) + " °C" : ""
                color: view.readouts && (view.readouts.cameraTemperatureState === SystemTypes.TemperatureStateTooHigh
                                         || view.readouts.cameraTemperatureState === SystemTypes.TemperatureStateTooLow)
                       ? Design.warningColor : Design.textColor
            }
            Label {
                visible: view.caps !== null && view.caps.inclinationSensorAvailable
                // Numbers in the language's own form, as on the overlay ("2,3" in Polish).
                objectName: "inclinationReadout"
                text: view.readouts ? tr.txt("Inclination", "Incl. {0}°",
                                             [formatHelper.formatNumberValue(view.readouts.inclination, 1)]) : ""
            }
            Label {
                objectName: "distanceReadout"
                visible: view.caps !== null && view.caps.distanceCounterAvailable && view.control !== null
                text: view.control ? (settings.useImperialUnits
                                      ? formatHelper.formatNumberValue(mathHelper.convertMetersToFeet(view.control.distanceCounter), 1) + " ft"
                                      : formatHelper.formatNumberValue(view.control.distanceCounter, 2) + " m") : ""
            }
            Label {
                objectName: "zoomReadout"
                visible: view.readouts !== null && view.readouts.zoomControlAvailable
                text: view.readouts ? "×" + formatHelper.formatNumberValue(view.readouts.zoomFactor, 1) : ""
            }
            Label {
                text: view.online ? tr.txt("Online", "Online") : tr.txt("Offline", "Not connected")
                color: view.online ? Design.textColor : Design.warningColor
            }
        }
    }

    // Warnings of the camera head.
    Rectangle {
        id: warningBar
        objectName: "warningBar"
        anchors { left: parent.left; right: controlColumn.left; top: statusBar.bottom }
        height: visible ? s(80) : 0
        visible: warningText.text !== ""
        color: Design.errorCaptionColor
        Label {
            id: warningText
            anchors.centerIn: parent
            text: {
                if (!view.readouts)
                    return ""
                if (view.readouts.cameraTemperatureState === SystemTypes.TemperatureStateTooHigh)
                    return tr.txt("WarnTemperatureHigh", "Camera temperature too high!")
                if (view.readouts.cameraTemperatureState === SystemTypes.TemperatureStateTooLow)
                    return tr.txt("WarnTemperatureLow", "Camera temperature too low!")
                if (view.readouts.cameraPressureState === SystemTypes.PressureStateTooLow)
                    return tr.txt("WarnPressureLow", "Camera pressure too low!")
                if (view.readouts.cameraPressureState === SystemTypes.PressureStateTooHigh)
                    return tr.txt("WarnPressureHigh", "Camera pressure too high!")
                return ""
            }
        }
    }

    // The live video.
    Rectangle {
        id: videoArea
        objectName: "videoArea"
        anchors { left: parent.left; right: controlColumn.left; top: warningBar.bottom; bottom: bottomBar.top }
        color: "black"

        VideoOutput {
            id: videoOutput
            objectName: "videoOutput"
            anchors.fill: parent
            source: typeof liveVideo !== "undefined" ? liveVideo.stream.videoSurfaceSink : null
            fillMode: VideoOutput.PreserveAspectFit
        }

        Item {
            id: videoExtra
            anchors.fill: parent
        }

        Label {
            anchors.centerIn: parent
            visible: !view.streaming || (typeof liveVideo !== "undefined" && liveVideo.config.configChangeInProgress)
            text: tr.txt("NoVideo", "Waiting for video…")
            color: Design.secondaryTextColor
        }

        // Recording time.
        Rectangle {
            objectName: "recordingTime"
            visible: view.tabletMedia && view.recording
            anchors { right: parent.right; top: parent.top; margins: s(24) }
            width: recordingLabel.implicitWidth + s(80)
            height: s(72)
            radius: s(Design.radius)
            color: "#b0000000"
            Rectangle {
                anchors { left: parent.left; leftMargin: s(20); verticalCenter: parent.verticalCenter }
                width: s(28); height: width; radius: width / 2
                color: view.recorderState === MultimediaTypes.RecordingPaused ? Design.secondaryTextColor : "#e53935"
            }
            Label {
                id: recordingLabel
                anchors { right: parent.right; rightMargin: s(20); verticalCenter: parent.verticalCenter }
                text: view.formatTime(view.recordingSeconds)
            }
        }

        // Announcements.
        Rectangle {
            id: toastBox
            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: s(40) }
            width: Math.min(parent.width - s(80), toast.implicitWidth + s(60))
            height: toast.implicitHeight + s(40)
            radius: s(Design.radius)
            color: "#d0232a31"
            opacity: toast.opacity
            visible: opacity > 0
            Label {
                id: toast
                objectName: "announcement"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, view.width * 0.6)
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

    // Camera controls, each only when the system has it.
    Rectangle {
        id: controlColumn
        objectName: "controlColumn"
        anchors { right: parent.right; top: statusBar.bottom; bottom: bottomBar.top }
        width: s(560)
        color: Design.surfaceColor

        Flickable {
            anchors.fill: parent
            anchors.margins: s(16)
            contentHeight: controls.height
            clip: true

            Column {
                id: controls
                width: parent.width
                spacing: s(16)
                enabled: view.online

                Column {
                    id: familyControls
                    width: controls.width
                    spacing: s(16)
                    visible: children.length > 0
                }

                // Holds a speed while pressed and returns it to 0 on release.
                component HoldButton: Button {
                    property string target
                    property int speed
                    width: (controls.width - s(16)) / 2
                    onPressed: view.control[target] = speed
                    onReleased: view.control[target] = 0
                    onCanceled: view.control[target] = 0
                }

                // The system's alarms, error log and readouts.
                Button {
                    objectName: "systemStateButton"
                    width: controls.width
                    visible: view.caps !== null && view.caps.errorLoggingAvailable
                    text: tr.txt("SystemState", "System State")
                    onClicked: screenManager.show("ErrorLogScreen")
                }

                Label { text: tr.txt("Camera", "Camera"); color: Design.secondaryTextColor
                        visible: view.caps && (view.caps.cameraTiltAvailable || view.caps.cameraPanAvailable) }
                Row {
                    spacing: s(16)
                    visible: view.caps !== null && view.caps.cameraTiltAvailable
                    HoldButton { objectName: "tiltUp"; text: tr.txt("TiltUp", "Tilt ▲"); target: "cameraTiltSpeed"; speed: 100 }
                    HoldButton { objectName: "tiltDown"; text: tr.txt("TiltDown", "Tilt ▼"); target: "cameraTiltSpeed"; speed: -100 }
                }
                Row {
                    spacing: s(16)
                    visible: view.caps !== null && view.caps.cameraPanAvailable
                    HoldButton { text: tr.txt("PanLeft", "◀ Pan"); target: "cameraPanSpeed"; speed: -100 }
                    HoldButton { text: tr.txt("PanRight", "Pan ▶"); target: "cameraPanSpeed"; speed: 100 }
                }
                Row {
                    spacing: s(16)
                    visible: view.caps !== null && view.caps.cameraZoomAvailable
                    HoldButton { objectName: "zoomIn"; text: tr.txt("ZoomIn", "Zoom +"); target: "zoomSpeed"; speed: 50 }
                    HoldButton { text: tr.txt("ZoomOut", "Zoom −"); target: "zoomSpeed"; speed: -50 }
                }
                Row {
                    spacing: s(16)
                    visible: view.caps !== null && view.caps.cameraManualFocusAvailable
                    HoldButton { text: tr.txt("FocusNear", "Focus near"); target: "focusSpeed"; speed: -50 }
                    HoldButton { text: tr.txt("FocusFar", "Focus far"); target: "focusSpeed"; speed: 50 }
                }
                CheckButton {
                    objectName: "autoFocusButton"
                    width: controls.width
                    visible: view.caps !== null && view.caps.cameraAutoFocusAvailable
                    text: tr.txt("AutoFocus", "Auto focus")
                    checked: view.control !== null && view.control.autoFocusEnabled
                    onClicked: view.control.autoFocusEnabled = !view.control.autoFocusEnabled
                }

                Label { text: tr.txt("Light", "Light"); color: Design.secondaryTextColor
                        visible: view.caps !== null && view.caps.cameraLightControlType !== SystemTypes.LightControlTypeNone }
                CheckButton {
                    objectName: "lightButton"
                    width: controls.width
                    visible: view.caps !== null && view.caps.cameraLightControlType === SystemTypes.LightControlTypeOnOff
                    text: tr.txt("LightOn", "Light on")
                    checked: view.control !== null && view.control.lightIntensity > 0
                    onClicked: view.control.lightIntensity = view.control.lightIntensity > 0 ? 0 : 100
                }
                Row {
                    spacing: s(16)
                    visible: view.caps !== null && view.caps.cameraLightControlType === SystemTypes.LightControlTypeRange
                    Button { width: (controls.width - s(32)) / 3; text: "−"
                             onClicked: view.control.lightIntensity = Math.max(0, view.control.lightIntensity - 10) }
                    Label { width: (controls.width - s(32)) / 3; horizontalAlignment: Text.AlignHCenter
                            anchors.verticalCenter: parent.verticalCenter
                            text: view.control ? view.control.lightIntensity + " %" : "" }
                    Button { width: (controls.width - s(32)) / 3; text: "+"
                             onClicked: view.control.lightIntensity = Math.min(100, view.control.lightIntensity + 10) }
                }
                CheckButton {
                    objectName: "lightBoosterButton"
                    width: controls.width
                    visible: view.caps !== null && view.caps.cameraLightBoostAvailable
                    text: tr.txt("LightBooster", "Light booster")
                    checked: view.control !== null && view.control.lightBoosterEnabled
                    onClicked: view.control.lightBoosterEnabled = !view.control.lightBoosterEnabled
                }

                Label { text: tr.txt("Distance", "Distance"); color: Design.secondaryTextColor
                        visible: view.caps !== null && (view.caps.distanceLaserAvailable || view.caps.cameraDistanceMeasurementAvailable) }
                CheckButton {
                    objectName: "laserButton"
                    width: controls.width
                    visible: view.caps !== null && view.caps.distanceLaserAvailable
                    text: tr.txt("Laser", "Distance laser")
                    checked: view.control !== null && view.control.distanceLaserEnabled
                    onClicked: view.control.distanceLaserEnabled = !view.control.distanceLaserEnabled
                }
                CheckButton {
                    objectName: "cameraDistanceButton"
                    width: controls.width
                    visible: view.caps !== null && view.caps.cameraDistanceMeasurementAvailable
                    text: tr.txt("CameraDistance", "Camera distance")
                    checked: view.control !== null && view.control.cameraDistanceMeasurementEnabled
                    onClicked: view.control.cameraDistanceMeasurementEnabled = !view.control.cameraDistanceMeasurementEnabled
                }
                Button {
                    width: controls.width
                    visible: view.caps !== null && view.caps.distanceCounterAvailable
                    text: tr.txt("ResetCounter", "Reset distance counter")
                    onClicked: view.control.distanceCounter = 0
                }

                Label { text: tr.txt("Sonde", "Sonde"); color: Design.secondaryTextColor
                        visible: view.caps !== null && (view.caps.locator512HzAvailable || view.caps.locator640HzAvailable || view.caps.locator33kHzAvailable) }
                // Two to a row: a frequency and its unit on one line.
                Grid {
                    columns: 2
                    spacing: s(16)
                    visible: view.caps !== null && (view.caps.locator512HzAvailable || view.caps.locator640HzAvailable || view.caps.locator33kHzAvailable)
                    Repeater {
                        model: [
                            { text: tr.txt("SondeOff", "Off"), state: SystemTypes.LocatorStateOff, available: true },
                            { text: "512 Hz", state: SystemTypes.LocatorState512Hz, available: view.caps && view.caps.locator512HzAvailable },
                            { text: "640 Hz", state: SystemTypes.LocatorState640Hz, available: view.caps && view.caps.locator640HzAvailable },
                            { text: "33 kHz", state: SystemTypes.LocatorState33kHz, available: view.caps && view.caps.locator33kHzAvailable }
                        ]
                        CheckButton {
                            objectName: "sonde_" + index
                            visible: modelData.available
                            width: (controls.width - s(16)) / 2
                            text: modelData.text
                            checked: view.control !== null && view.control.locatorState === modelData.state
                            onClicked: view.control.locatorState = modelData.state
                        }
                    }
                }

                Label { text: tr.txt("Picture", "Picture"); color: Design.secondaryTextColor
                        visible: view.caps !== null && (view.caps.pictureEnhancementAvailable || view.caps.pictureDefogModeAvailable
                                                        || view.caps.pictureFlipAvailable || view.caps.shutterAvailable) }
                CheckButton {
                    objectName: "enhancementButton"
                    width: controls.width
                    visible: view.caps !== null && view.caps.pictureEnhancementAvailable
                    text: tr.txt("Enhancement", "Enhancement")
                    checked: view.control !== null && view.control.pictureEnhancementEnabled
                    onClicked: view.control.pictureEnhancementEnabled = !view.control.pictureEnhancementEnabled
                }
                CheckButton {
                    objectName: "defogButton"
                    width: controls.width
                    visible: view.caps !== null && view.caps.pictureDefogModeAvailable
                    text: tr.txt("Defog", "Defog")
                    checked: view.control !== null && view.control.defogModeEnabled
                    onClicked: view.control.defogModeEnabled = !view.control.defogModeEnabled
                }
                CheckButton {
                    objectName: "flipButton"
                    width: controls.width
                    visible: view.caps !== null && view.caps.pictureFlipAvailable
                    text: tr.txt("Flip", "Flip picture")
                    checked: view.control !== null && view.control.pictureFlipEnabled
                    onClicked: view.control.pictureFlipEnabled = !view.control.pictureFlipEnabled
                }
                // The shutter position on a line of its own: the buttons keep the width of their words.
                Label {
                    objectName: "shutterPosition"
                    width: controls.width
                    visible: view.caps !== null && view.caps.shutterAvailable
                    horizontalAlignment: Text.AlignHCenter
                    text: view.control ? tr.txt("Shutter", "Shutter {0}", [view.control.shutterPosition]) : ""
                }
                Row {
                    spacing: s(16)
                    visible: view.caps !== null && view.caps.shutterAvailable
                    Button { objectName: "shutterDarker"; width: (controls.width - s(16)) / 2
                             text: tr.txt("ShutterDarker", "Darker")
                             onClicked: view.control.shutterPosition = view.control.shutterPosition - 1 }
                    Button { objectName: "shutterBrighter"; width: (controls.width - s(16)) / 2
                             text: tr.txt("ShutterBrighter", "Brighter")
                             onClicked: view.control.shutterPosition = view.control.shutterPosition + 1 }
                }

                Label { objectName: "resolutionHeading"; text: tr.txt("VideoResolution", "Video resolution")
                        color: Design.secondaryTextColor; visible: resolutionRow.visible }
                Row {
                    id: resolutionRow
                    objectName: "resolutionRow"
                    spacing: s(16)
                    visible: typeof liveVideo !== "undefined" && liveVideo.config.supportsConfigChange
                    CheckButton {
                        objectName: "resolution720P"
                        width: (controls.width - s(16)) / 2
                        text: "720P"
                        enabled: !liveVideo.config.configChangeInProgress
                        checked: liveVideo.config.activeResolution === MultimediaTypes.VideoResolution720P
                        onClicked: view.changeResolution(MultimediaTypes.VideoResolution720P)
                    }
                    CheckButton {
                        objectName: "resolution1080P"
                        width: (controls.width - s(16)) / 2
                        text: "1080P"
                        enabled: !liveVideo.config.configChangeInProgress
                        checked: liveVideo.config.activeResolution === MultimediaTypes.VideoResolution1080P
                        onClicked: view.changeResolution(MultimediaTypes.VideoResolution1080P)
                    }
                }

                // The text the system writes into its video, and where it is set up: only for a
                // system that has an overlay.
                Label { objectName: "overlayHeading"; text: tr.txt("VideoOverlay", "Video overlay")
                        color: Design.secondaryTextColor; visible: view.overlayAvailable }
                CheckButton {
                    objectName: "overlayButton"
                    width: controls.width
                    visible: view.overlayAvailable
                    text: tr.txt("OverlayOn", "Overlay on")
                    checked: view.overlayAvailable && videoOverlayManager.videoOverlayEnabled
                    onClicked: videoOverlayManager.videoOverlayEnabled = !videoOverlayManager.videoOverlayEnabled
                }
                Button {
                    objectName: "overlaySetupButton"
                    width: controls.width
                    visible: view.overlayAvailable
                    text: tr.txt("OverlaySetup", "Overlay setup")
                    onClicked: screenManager.show("OverlayConfigScreen")
                }
            }
        }
    }

    function changeResolution(resolution) {
        if (recording) {
            MessageBox.error(tr.txt("NoResolutionChangeWhileRecording",
                                    "The resolution cannot be changed while a video is being recorded."))
            return
        }
        if (resolution === MultimediaTypes.VideoResolution1080P) {
            MessageBox.question(tr.txt("Confirm1080P", "Switch the video to 1080P?"), "", function(result) {
                if (MessageBox.action(result) === MessageBox.Action.Yes)
                    liveVideo.config.changeActiveResolution(resolution)
            })
            return
        }
        liveVideo.config.changeActiveResolution(resolution)
    }

    // Photo, record, disconnect.
    Rectangle {
        id: bottomBar
        objectName: "bottomBar"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: s(170)
        color: Design.captionColor

        Button {
            id: disconnectButton
            objectName: "disconnectButton"
            anchors { left: parent.left; leftMargin: s(24); verticalCenter: parent.verticalCenter }
            width: s(320); height: s(120)
            text: tr.txt("Disconnect", "Disconnect")
            onClicked: view.screen.askDisconnect()
        }

        // The gallery bar: the survey's media in project mode, the photo folder otherwise.
        Button {
            id: galleryButton
            objectName: "galleryButton"
            anchors { left: disconnectButton.right; leftMargin: s(24); verticalCenter: parent.verticalCenter }
            width: s(300); height: s(120)
            text: tr.txt("Gallery", "Gallery")
            onClicked: view.openGallery()
        }

        Item {
            id: bottomExtra
            anchors { left: galleryButton.right; right: view.tabletMedia ? mediaButtons.left : familyMedia.left
                      margins: s(24)
                      top: parent.top; bottom: parent.bottom }
        }

        // Photo, and while a video is recorded its pause and resume beside Stop.
        Row {
            id: familyMedia
            anchors { right: parent.right; rightMargin: s(24); verticalCenter: parent.verticalCenter }
            spacing: s(24)
            visible: !view.tabletMedia
        }

        Row {
            id: mediaButtons
            anchors { right: parent.right; rightMargin: s(24); verticalCenter: parent.verticalCenter }
            spacing: s(24)
            visible: view.tabletMedia

            Button {
                id: photoButton
                objectName: "photoButton"
                width: s(300); height: s(120)
                enabled: view.streaming
                text: tr.txt("Photo", "Photo")
                onClicked: view.takePhoto()
            }
            CheckButton {
                id: pauseButton
                objectName: "pauseButton"
                width: s(300); height: s(120)
                visible: view.recording
                enabled: view.recorderState === MultimediaTypes.RecordingRunning
                         || view.recorderState === MultimediaTypes.RecordingPaused
                checked: view.recorderState === MultimediaTypes.RecordingPaused
                text: view.recorderState === MultimediaTypes.RecordingPaused ? tr.txt("Resume", "Resume")
                                                                             : tr.txt("Pause", "Pause")
                onClicked: view.togglePause()
            }
            CheckButton {
                id: recordButton
                objectName: "recordButton"
                width: s(300); height: s(120)
                enabled: view.streaming || view.recording
                checked: view.recording
                text: view.recording ? tr.txt("Stop", "Stop") + "  " + view.formatTime(view.recordingSeconds)
                                     : tr.txt("Record", "Record")
                onClicked: view.toggleRecording()
            }
        }
    }
}
