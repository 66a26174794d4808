import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import Application 1.0
import Gullyvane.Application 1.0
import ScreenControllers 1.0
import controls 1.0
import screenresources 1.0
import screens 1.0
import utils 1.0

// The application settings in four tabs. The screen edits a copy; Apply writes it back. Whatever
// the settings hold when the screen goes is stored.
StandardScreen {
    id: screen
    objectName: "SettingsScreen"

    captionText: tr.txt("DialogCaption", "Application Settings")
    onCloseButtonClicked: screenManager.close()

    property int currentTab: 0

    // The editing copy, filled when the screen opens.
    property string localeName
    property int autoPauseDelay
    property string activeWifiInterface
    property bool zoomByDoubleTap
    property bool enablePeerscopePressureAlarm
    property bool useImperialUnits
    property int distanceMeasurement
    property string mapTileServer
    property int videoScaling
    property int photoFileFormat
    property bool commentPhotos
    property bool useSoftwareDecoding
    property bool writeMultimediaLogFile
    property int workType
    property string customProjectFolder
    property string customPhotoFolder
    property string customVideoFolder
    property string defaultOperatorName

    readonly property var autoPauseValues: [0, 60, 120, 300]
    readonly property var autoPauseTexts: [tr.txt("AutoPauseOff", "Auto pause off"),
                                           tr.txt("AutoPause1", "Auto pause after 1 minute"),
                                           tr.txt("AutoPause2", "Auto pause after 2 minutes"),
                                           tr.txt("AutoPause5", "Auto pause after 5 minutes")]
    readonly property var unitTexts: [tr.txt("MetricSystem", "Metric System"), tr.txt("ImperialSystem", "Imperial System")]
    readonly property var distanceTexts: [tr.txt("DistanceCamera", "Camera"), tr.txt("DistanceLaser", "Laser")]
    readonly property var scalingTexts: [tr.txt("FitVideo", "Fit video to screen"), tr.txt("OriginalSize", "Original size"),
                                         tr.txt("DoubleSize", "Double original size")]
    readonly property var formatTexts: [tr.txt("FormatPNG", "PNG"), tr.txt("FormatJPEG", "JPEG")]
    readonly property var workTypeTexts: [
        tr.txt("WorkWithProjects", "Work project-based, organize photos and videos automatically (required for Quelto Web)"),
        tr.txt("WorkWithProjectsCustomDirectories", "Work project-based, organize photos and videos automatically using custom base directory (no support for Quelto Web)"),
        tr.txt("WorkWithFiles", "Work without automated project & folder management (Simple Mode)"),
        tr.txt("WorkWithFilesCustomDirectories", "Work without automated project & folder management using a custom base directory (Simple Mode)")
    ]

    SettingsScreenController {
        id: controller
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.SettingsScreen"
    }

    Component.onCompleted: {
        localeName = settings.localeName
        autoPauseDelay = settings.autoPauseDelay
        activeWifiInterface = settings.activeWifiInterface
        zoomByDoubleTap = settings.zoomByDoubleTap
        enablePeerscopePressureAlarm = settings.enablePeerscopePressureAlarm
        useImperialUnits = settings.useImperialUnits
        distanceMeasurement = settings.distanceMeasurement === 0 ? 0 : 1
        mapTileServer = settings.mapTileServer
        videoScaling = settings.videoScaling
        photoFileFormat = settings.photoFileFormat
        commentPhotos = settings.commentPhotos
        useSoftwareDecoding = settings.useSoftwareDecoding
        writeMultimediaLogFile = settings.writeMultimediaLogFile
        workType = settings.workType
        customProjectFolder = settings.customProjectFolder
        customPhotoFolder = settings.customPhotoFolder
        customVideoFolder = settings.customVideoFolder
        defaultOperatorName = settings.defaultOperatorName
    }

    function deinit() {
        controller.saveSettings()
    }

    // Only the project-based way of working with the default folders has the cloud: leaving it
    // logs out, and the user hears so first.
    function apply() {
        var login = Context.webLoginService ? Context.webLoginService : null
        if (workType !== Settings.WorkWithProjects && settings.workType === Settings.WorkWithProjects
                && login !== null && login.loggedIn) {
            MessageBox.question(tr.msg("WorkTypeLogsOut", "Quelto Web cannot be used with this way of working: you will be logged out of Quelto Web.\n\nChange the way of working?"),
                                "", function(result) {
                                    if (MessageBox.action(result) === MessageBox.Action.Yes)
                                        screen.applyNow()
                                })
            return
        }
        applyNow()
    }

    function applyNow() {
        settings.activeWifiInterface = activeWifiInterface
        settings.localeName = localeName
        settings.useImperialUnits = useImperialUnits
        settings.zoomByDoubleTap = zoomByDoubleTap
        settings.enablePeerscopePressureAlarm = enablePeerscopePressureAlarm
        settings.writeMultimediaLogFile = writeMultimediaLogFile
        settings.useSoftwareDecoding = useSoftwareDecoding
        settings.videoScaling = videoScaling
        settings.photoFileFormat = photoFileFormat
        settings.commentPhotos = commentPhotos
        settings.autoPauseDelay = autoPauseDelay
        settings.distanceMeasurement = distanceMeasurement
        settings.defaultOperatorName = defaultOperatorName
        settings.mapTileServer = mapTileServer
        // The open and the last project belong to the work type or the projects folder being left.
        var rootChanges = workType === 1 && customProjectFolder !== settings.customProjectFolder
        if (workType !== settings.workType || rootChanges)
            controller.resetProjectsInfo()
        settings.workType = workType
        settings.customProjectFolder = customProjectFolder
        settings.customPhotoFolder = customPhotoFolder
        settings.customVideoFolder = customVideoFolder
        screenManager.close()
    }

    // A choice from a list of texts; the callback receives the chosen position.
    function choose(caption, texts, current, callback) {
        screenManager.show("ItemSelectionScreen", {
            captionText: caption,
            items: texts,
            currentIndex: current,
            screenCallback: function(result) {
                if (result && result.index !== undefined)
                    callback(result.index)
            }
        })
    }

    // validationType as the value input screen knows it (0 any text, 2 a web address).
    function enterText(caption, current, callback, validationType) {
        screenManager.show("ValueInputScreen", {
            captionText: caption,
            defaultValue: current,
            validationType: validationType || 0,
            screenCallback: function(result) {
                if (typeof result === "string")
                    callback(result.trim())
            }
        })
    }

    // A folder: the file selection where it is built, else the path as text.
    function chooseFolder(caption, current, callback) {
        if (Resources.exists("FileSelectionScreen")) {
            screenManager.show("FileSelectionScreen", {
                captionText: caption,
                folderMode: true,
                rootPath: fileSystemHelper.queryBrowsableRootPath(),
                initialPath: current,
                screenCallback: function(result) {
                    if (result && typeof result.path === "string" && result.path !== "")
                        callback(result.path)
                }
            })
            return
        }
        enterText(caption, current, function(text) {
            if (text !== "")
                callback(text)
        })
    }

    function displayedPath(path) {
        return path === "" ? "" : fileSystemHelper.queryDisplayedStoragePath(path)
    }

    // The tabs.
    Row {
        id: tabs
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(0)
        spacing: screen.controlSpacing * 2
        Repeater {
            model: [tr.txt("TabMiscellaneous", "Miscellaneous"), tr.txt("TabPhotoVideo", "Photo & Video"),
                    tr.txt("TabProjects", "Projects & Directories"), tr.txt("TabSurveys", "Surveys")]
            delegate: CheckButton {
                objectName: "tab_" + index
                width: (screen.controlWidth(24) - 3 * tabs.spacing) / 4
                height: screen.controlHeight(2)
                checked: screen.currentTab === index
                text: modelData
                onClicked: screen.currentTab = index
            }
        }
    }

    Flickable {
        id: page
        objectName: "settingsPage"
        x: screen.clientColumnPos(1)
        y: screen.clientRowPos(2) + screen.rowsHeight(0.5)
        width: screen.controlWidth(22)
        height: screen.controlHeight(13)
        clip: true
        contentHeight: pageColumn.height
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: pageColumn
            width: page.width
            spacing: screen.rowsHeight(0.3)

            // Miscellaneous
            SettingRow {
                objectName: "languageSetting"
                visible: screen.currentTab === 0
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("Language", "Language")
                value: controller.availableTranslations[controller.indexFromLocaleCode(screen.localeName)] || screen.localeName
                onClicked: screen.choose(caption, controller.availableTranslations,
                                         controller.indexFromLocaleCode(screen.localeName),
                                         function(i) { screen.localeName = controller.localeCodeFromIndex(i) })
            }
            SettingRow {
                objectName: "autoPauseSetting"
                visible: screen.currentTab === 0
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("AutoPause", "Auto pause")
                value: screen.autoPauseTexts[Math.max(0, screen.autoPauseValues.indexOf(screen.autoPauseDelay))]
                onClicked: screen.choose(caption, screen.autoPauseTexts, screen.autoPauseValues.indexOf(screen.autoPauseDelay),
                                         function(i) { screen.autoPauseDelay = screen.autoPauseValues[i] })
            }
            SettingRow {
                objectName: "wifiSetting"
                visible: screen.currentTab === 0 && controller.wifiInterfaceChangeSupported
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("WifiInterface", "Wi-Fi interface")
                value: screen.activeWifiInterface !== "" ? screen.activeWifiInterface
                                                          : tr.txt("NoWifiInterface", "No Wi-Fi interface found")
                onClicked: {
                    var names = controller.queryWifiInterfaces()
                    screen.choose(caption, names, names.indexOf(screen.activeWifiInterface),
                                  function(i) { screen.activeWifiInterface = names[i] })
                }
            }
            SettingRow {
                objectName: "zoomByDoubleTapSetting"
                visible: screen.currentTab === 0
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("ZoomUsingDoubleTap", "Zoom Using Double Tap")
                toggle: true
                checked: screen.zoomByDoubleTap
                onClicked: screen.zoomByDoubleTap = !screen.zoomByDoubleTap
            }
            SettingRow {
                objectName: "pressureAlarmSetting"
                visible: screen.currentTab === 0
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("EnablePressureAlarm", "Enable Peerscope Pressure Alarm")
                toggle: true
                checked: screen.enablePeerscopePressureAlarm
                onClicked: screen.enablePeerscopePressureAlarm = !screen.enablePeerscopePressureAlarm
            }
            SettingRow {
                objectName: "unitsSetting"
                visible: screen.currentTab === 0
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("MeasurementSystem", "Measurement system")
                value: screen.unitTexts[screen.useImperialUnits ? 1 : 0]
                onClicked: screen.choose(caption, screen.unitTexts, screen.useImperialUnits ? 1 : 0,
                                         function(i) { screen.useImperialUnits = i === 1 })
            }
            SettingRow {
                objectName: "distanceSetting"
                visible: screen.currentTab === 0
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("DistanceMeasurement", "Distance measurement")
                value: screen.distanceTexts[screen.distanceMeasurement]
                onClicked: screen.choose(caption, screen.distanceTexts, screen.distanceMeasurement,
                                         function(i) { screen.distanceMeasurement = i })
            }
            SettingRow {
                objectName: "mapTileServerSetting"
                visible: screen.currentTab === 0
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("MapTileServer", "Map tile server")
                value: screen.mapTileServer
                // Only a web address is taken; the input says why anything else is not.
                onClicked: screen.enterText(caption, screen.mapTileServer, function(text) {
                    screen.mapTileServer = text
                }, 2)
            }

            // Photo & Video
            SettingRow {
                objectName: "videoScalingSetting"
                visible: screen.currentTab === 1
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("VideoScaling", "Video scaling")
                value: screen.scalingTexts[screen.videoScaling] || ""
                onClicked: screen.choose(caption, screen.scalingTexts, screen.videoScaling,
                                         function(i) { screen.videoScaling = i })
            }
            SettingRow {
                objectName: "photoFormatSetting"
                visible: screen.currentTab === 1
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("PhotoFileFormat", "Photo file format")
                value: screen.formatTexts[screen.photoFileFormat] || ""
                onClicked: screen.choose(caption, screen.formatTexts, screen.photoFileFormat,
                                         function(i) { screen.photoFileFormat = i })
            }
            SettingRow {
                objectName: "commentPhotosSetting"
                visible: screen.currentTab === 1
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("CommentPhotos", "Write the headlines into the photos")
                toggle: true
                checked: screen.commentPhotos
                onClicked: screen.commentPhotos = !screen.commentPhotos
            }
            SettingRow {
                objectName: "softwareDecodingSetting"
                visible: screen.currentTab === 1
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("SoftwareDecoding", "Always use software decoding")
                toggle: true
                checked: screen.useSoftwareDecoding
                onClicked: screen.useSoftwareDecoding = !screen.useSoftwareDecoding
            }
            SettingRow {
                objectName: "multimediaLogSetting"
                visible: screen.currentTab === 1
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("MultimediaLogFile", "Write multimedia log file (restart required)")
                toggle: true
                checked: screen.writeMultimediaLogFile
                onClicked: screen.writeMultimediaLogFile = !screen.writeMultimediaLogFile
            }

            // Projects & Directories
            SettingRow {
                objectName: "workTypeSetting"
                visible: screen.currentTab === 2
                width: parent.width
                // Three lines with room around them: the end says whether the cloud goes with it.
                height: screen.rowsHeight(2.25)
                caption: tr.txt("WorkType", "Way of working")
                value: screen.workTypeTexts[screen.workType] || ""
                onClicked: screen.choose(caption, screen.workTypeTexts, screen.workType,
                                         function(i) { screen.workType = i })
            }
            SettingRow {
                objectName: "projectFolderSetting"
                visible: screen.currentTab === 2
                enabled: screen.workType === 1
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("ProjectDirectory", "Projects folder")
                value: screen.displayedPath(screen.customProjectFolder)
                onClicked: screen.chooseFolder(caption, screen.customProjectFolder,
                                               function(path) { screen.customProjectFolder = path })
            }
            SettingRow {
                objectName: "photoFolderSetting"
                visible: screen.currentTab === 2
                enabled: screen.workType === 3
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("PhotoDirectory", "Photo folder")
                value: screen.displayedPath(screen.customPhotoFolder)
                onClicked: screen.chooseFolder(caption, screen.customPhotoFolder,
                                               function(path) { screen.customPhotoFolder = path })
            }
            SettingRow {
                objectName: "videoFolderSetting"
                visible: screen.currentTab === 2
                enabled: screen.workType === 3
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("VideoDirectory", "Video folder")
                value: screen.displayedPath(screen.customVideoFolder)
                onClicked: screen.chooseFolder(caption, screen.customVideoFolder,
                                               function(path) { screen.customVideoFolder = path })
            }

            // Surveys
            SettingRow {
                objectName: "operatorSetting"
                visible: screen.currentTab === 3
                width: parent.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("DefaultOperatorName", "Default operator name")
                value: screen.defaultOperatorName
                onClicked: screen.enterText(caption, screen.defaultOperatorName,
                                            function(text) { screen.defaultOperatorName = text })
            }
        }
    }

    Button {
        objectName: "applyButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        text: tr.txt("ButtonApply", "Apply")
        onClicked: screen.apply()
    }
}
