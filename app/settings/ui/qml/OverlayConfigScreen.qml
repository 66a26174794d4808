import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import ScreenControllers 1.0
import Communication 1.0
import SystemControl 1.0
import controls 1.0
import screenresources 1.0
import screens 1.0
import utils 1.0

// The texts, formats, colours and logo of the live-video overlay in four tabs. The screen edits a
// copy; Apply writes it to the settings (in memory, stored at the next save) and has the overlay
// redrawn. Closing without Apply forgets the edits.
StandardScreen {
    id: screen
    objectName: "OverlayConfigScreen"

    captionText: tr.txt("DialogCaption", "Video Overlay Setup")
    onCloseButtonClicked: screenManager.close()

    property int currentTab: 0

    // The editing copy, filled when the screen opens.
    property string headline1Text
    property string headline2Text
    property string headline3Text
    property bool showHeadline1Text
    property bool showHeadline2Text
    property bool showHeadline3Text
    property bool showProjectName
    property bool showSurveyName
    property bool showDateTime
    property bool showZoomFactor
    property bool showLightIntensity
    property bool showInclination
    property bool showDistanceMeasurement
    property bool showDistanceCounter
    property bool showGeoCoordinates
    property int dateFormatIndex: -1
    property int coordinateFormat
    property bool use24hTime
    property int textPlacement
    property int textAlignment
    property string overlayTextColor
    property string overlayBackgroundColor
    property bool showOverlayLogo
    property int logoPlacement
    property int logoAlignment
    property string overlayLogoFileName

    readonly property var palette: ["#FFFF00", "#A349A4", "#FF0000", "#00FFFF", "#00FF00", "#000080", "#FFFFFF", "#000000"]
    readonly property var caps: typeof system !== "undefined" ? system.caps : null
    readonly property bool zoomAvailable: caps !== null && caps.cameraZoomAvailable
    readonly property bool lightRangeAvailable: caps !== null && caps.cameraLightControlType === SystemTypes.LightControlTypeRange
    readonly property bool inclinationAvailable: caps !== null && caps.inclinationSensorAvailable
    readonly property bool distanceAvailable: caps !== null && (caps.distanceLaserAvailable || caps.cameraDistanceMeasurementAvailable)
    readonly property bool burrowhelmConnected: typeof system !== "undefined"
                                                && system.connection.connectedSystemType === CommunicationTypes.SystemTypeBurrowhelm
    readonly property bool graphicsSupported: typeof videoOverlayManager !== "undefined" && videoOverlayManager !== null
                                              && videoOverlayManager.graphicsSupported
    readonly property bool backgroundColorSupported: typeof videoOverlayManager !== "undefined" && videoOverlayManager !== null
                                                     && videoOverlayManager.textBackgroundColorSupported
    readonly property var placementTexts: [tr.txt("PlacementTop", "Top"), tr.txt("PlacementBottom", "Bottom")]
    readonly property var alignmentTexts: [tr.txt("AlignmentLeft", "Left"), tr.txt("AlignmentRight", "Right")]

    OverlayConfigScreenController {
        id: controller
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.OverlayTextScreen"
    }

    Component.onCompleted: {
        headline1Text = settings.headline1Text
        headline2Text = settings.headline2Text
        headline3Text = settings.headline3Text
        showHeadline1Text = settings.showHeadline1Text
        showHeadline2Text = settings.showHeadline2Text
        showHeadline3Text = settings.showHeadline3Text
        showProjectName = settings.showProjectName
        showSurveyName = settings.showSurveyName
        showDateTime = settings.showDateTime
        showZoomFactor = settings.showZoomFactor
        showLightIntensity = settings.showLightIntensity
        showInclination = settings.showInclination
        showDistanceMeasurement = settings.showDistanceMeasurement
        showDistanceCounter = settings.showDistanceCounter
        showGeoCoordinates = settings.showGeoCoordinates
        dateFormatIndex = controller.queryDateFormatIndex(settings.dateFormat)
        coordinateFormat = settings.coordinateFormat
        use24hTime = settings.use24hTime
        textPlacement = settings.textPlacement
        textAlignment = settings.textAlignment
        overlayTextColor = colorText(settings.overlayTextColor)
        overlayBackgroundColor = colorText(settings.overlayBackgroundColor)
        showOverlayLogo = settings.showOverlayLogo
        logoPlacement = settings.logoPlacement
        logoAlignment = settings.logoAlignment
        overlayLogoFileName = settings.overlayLogoFileName
    }

    // Upper-case "#RRGGBB", as the palette writes it.
    function colorText(color) {
        return String(color).toUpperCase()
    }

    function apply() {
        settings.textPlacement = textPlacement
        settings.textAlignment = textAlignment
        settings.logoPlacement = logoPlacement
        settings.logoAlignment = logoAlignment
        settings.overlayTextColor = overlayTextColor
        settings.overlayBackgroundColor = overlayBackgroundColor
        settings.headline1Text = headline1Text
        settings.headline2Text = headline2Text
        settings.headline3Text = headline3Text
        settings.showProjectName = showProjectName
        settings.showSurveyName = showSurveyName
        settings.showDateTime = showDateTime
        settings.showInclination = showInclination
        settings.showLightIntensity = showLightIntensity
        settings.showZoomFactor = showZoomFactor
        settings.showGeoCoordinates = showGeoCoordinates
        settings.showDistanceMeasurement = showDistanceMeasurement
        settings.showDistanceCounter = showDistanceCounter
        settings.use24hTime = use24hTime
        // A stored format the list does not know stays as it is.
        if (dateFormatIndex >= 0)
            settings.dateFormat = controller.queryDateFormat(dateFormatIndex)
        settings.coordinateFormat = coordinateFormat
        settings.showHeadline1Text = showHeadline1Text
        settings.showHeadline2Text = showHeadline2Text
        settings.showHeadline3Text = showHeadline3Text
        settings.showOverlayLogo = showOverlayLogo
        settings.overlayLogoFileName = overlayLogoFileName
        if (typeof videoOverlayManager !== "undefined" && videoOverlayManager !== null)
            videoOverlayManager.applySettings()
        screenManager.close()
    }

    function enterText(caption, current, callback) {
        screenManager.show("ValueInputScreen", {
            captionText: caption,
            defaultValue: current,
            screenCallback: function(result) {
                if (typeof result === "string")
                    callback(result.trim())
            }
        })
    }

    function isLogoFile(path) {
        return /\.(jpg|jpeg|png)$/i.test(path) && fileSystemHelper.fileExists(path)
    }

    // An existing JPEG or PNG file: the file selection where it is built, else the path as text.
    function chooseLogo() {
        var caption = tr.txt("LogoFile", "Logo file")
        var start = overlayLogoFileName !== "" ? fileSystemHelper.extractFilePath(overlayLogoFileName)
                                               : fileSystemHelper.queryProjectRootPath()
        var take = function(path) {
            if (typeof path !== "string" || path === "")
                return
            if (!screen.isLogoFile(path)) {
                MessageBox.error(tr.txt("InvalidLogoFile", "The logo must be an existing JPEG or PNG file."))
                return
            }
            screen.overlayLogoFileName = path
        }
        if (Resources.exists("FileSelectionScreen")) {
            screenManager.show("FileSelectionScreen", {
                captionText: caption,
                folderMode: false,
                browsingAllowed: true,
                initialPath: start,
                rootPath: fileSystemHelper.queryBrowsableRootPath(),
                existingFilesOnly: true,
                nameFilters: "*.jpg;*.jpeg;*.png",
                screenCallback: function(result) {
                    if (result && typeof result.path === "string")
                        take(result.path)
                }
            })
            return
        }
        enterText(caption, overlayLogoFileName !== "" ? overlayLogoFileName : start, take)
    }

    // The tabs.
    Row {
        id: tabs
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(0)
        spacing: screen.controlSpacing * 2
        Repeater {
            model: [tr.txt("TabTexts", "Texts"), tr.txt("TabTextFormats", "Text Formats"),
                    tr.txt("TabTextAppearance", "Text Appearance"), tr.txt("TabLogo", "Logo")]
            delegate: CheckButton {
                objectName: "tab_" + index
                width: (screen.controlWidth(24) - 3 * tabs.spacing) / 4
                height: screen.controlHeight(2)
                checked: screen.currentTab === index
                // The logo tab only for an overlay that can show pictures.
                enabled: index !== 3 || screen.graphicsSupported
                text: modelData
                onClicked: screen.currentTab = index
            }
        }
    }

    // One headline: its show switch in the left column of the switches below, its text in the right.
    component HeadlineRow: Item {
        id: headline
        property string caption
        property string text
        property bool shown
        signal toggled()
        signal editRequested()

        width: pageColumn.width
        height: screen.rowsHeight(1.25)

        SettingRow {
            objectName: "showSwitch"
            width: switches.cellWidth
            height: parent.height
            caption: headline.caption
            toggle: true
            checked: headline.shown
            onClicked: headline.toggled()
        }
        T.AbstractButton {
            id: textButton
            objectName: "textButton"
            x: switches.cellWidth + switches.columnSpacing
            width: switches.cellWidth
            height: parent.height
            enabled: headline.shown
            opacity: enabled ? 1.0 : 0.5
            focusPolicy: Qt.NoFocus
            onClicked: headline.editRequested()
            background: Rectangle {
                radius: Design.px(Design.radius)
                color: textButton.down ? Design.buttonPressedColor : Design.inputColor
                border.width: Design.px(Design.borderWidth)
                border.color: Design.separatorColor
            }
            contentItem: Label {
                leftPadding: Design.px(24)
                rightPadding: Design.px(24)
                elide: Text.ElideRight
                text: headline.text
                color: textButton.down ? Design.accentTextColor : Design.textColor
            }
        }
    }

    // Exclusive choices side by side; the chosen one stays down.
    component ChoiceRow: Item {
        id: choice
        property string caption
        property var texts: []
        property int current: -1
        property int columns: texts.length
        signal picked(int index)

        width: pageColumn.width
        height: captionLabel.height + grid.height + screen.controlSpacing

        Label {
            id: captionLabel
            width: parent.width
            text: choice.caption
            color: Design.secondaryTextColor
        }
        Grid {
            id: grid
            y: captionLabel.height + screen.controlSpacing
            width: parent.width
            columns: choice.columns
            spacing: screen.controlSpacing * 2
            Repeater {
                model: choice.texts
                delegate: CheckButton {
                    objectName: "choice_" + index
                    width: (grid.width - (grid.columns - 1) * grid.spacing) / grid.columns
                    height: screen.rowsHeight(1.25)
                    text: modelData
                    checked: index === choice.current
                    onClicked: choice.picked(index)
                }
            }
        }
    }

    // The palette; the chosen colour is framed.
    component ColorRow: Item {
        id: colorRow
        property string caption
        property string current
        signal picked(string color)

        width: pageColumn.width
        height: screen.rowsHeight(1.5)

        Label {
            width: parent.width * 0.42
            height: parent.height
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            text: colorRow.caption
        }
        Row {
            x: parent.width * 0.42 + Design.px(24)
            spacing: screen.controlSpacing * 2
            Repeater {
                model: screen.palette
                delegate: T.AbstractButton {
                    id: swatch
                    objectName: "color_" + modelData.substring(1)
                    readonly property bool chosen: colorRow.current === modelData
                    width: Math.min(colorRow.height, (colorRow.width * 0.58 - Design.px(24) - 7 * screen.controlSpacing * 2) / 8)
                    height: width
                    focusPolicy: Qt.NoFocus
                    onClicked: colorRow.picked(modelData)
                    background: Rectangle {
                        radius: Design.px(Design.radius)
                        color: modelData
                        border.width: swatch.chosen ? Design.px(8) : Design.px(2)
                        border.color: swatch.chosen ? Design.accentColor : Design.separatorColor
                    }
                }
            }
        }
    }

    Flickable {
        id: page
        objectName: "overlayPage"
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

            // Texts
            HeadlineRow {
                objectName: "headline1"
                visible: screen.currentTab === 0
                caption: tr.txt("Headline1", "Headline 1")
                text: screen.headline1Text
                shown: screen.showHeadline1Text
                onToggled: screen.showHeadline1Text = !screen.showHeadline1Text
                onEditRequested: screen.enterText(caption, screen.headline1Text, function(t) { screen.headline1Text = t })
            }
            HeadlineRow {
                objectName: "headline2"
                visible: screen.currentTab === 0
                caption: tr.txt("Headline2", "Headline 2")
                text: screen.headline2Text
                shown: screen.showHeadline2Text
                onToggled: screen.showHeadline2Text = !screen.showHeadline2Text
                onEditRequested: screen.enterText(caption, screen.headline2Text, function(t) { screen.headline2Text = t })
            }
            HeadlineRow {
                objectName: "headline3"
                visible: screen.currentTab === 0
                caption: tr.txt("Headline3", "Headline 3")
                text: screen.headline3Text
                shown: screen.showHeadline3Text
                onToggled: screen.showHeadline3Text = !screen.showHeadline3Text
                onEditRequested: screen.enterText(caption, screen.headline3Text, function(t) { screen.headline3Text = t })
            }
            // The show switches two to a row.
            Grid {
                id: switches
                visible: screen.currentTab === 0
                width: pageColumn.width
                columns: 2
                columnSpacing: screen.controlSpacing * 6
                rowSpacing: pageColumn.spacing
                readonly property real cellWidth: (width - columnSpacing) / 2

                SettingRow {
                    objectName: "showProjectName"
                    width: switches.cellWidth
                    height: screen.rowsHeight(1.25)
                    caption: tr.txt("ShowProjectName", "Project name")
                    toggle: true
                    checked: screen.showProjectName
                    onClicked: screen.showProjectName = !screen.showProjectName
                }
                SettingRow {
                    objectName: "showSurveyName"
                    width: switches.cellWidth
                    height: screen.rowsHeight(1.25)
                    caption: tr.txt("ShowSurveyName", "Survey name")
                    toggle: true
                    checked: screen.showSurveyName
                    onClicked: screen.showSurveyName = !screen.showSurveyName
                }
                SettingRow {
                    objectName: "showDateTime"
                    width: switches.cellWidth
                    height: screen.rowsHeight(1.25)
                    caption: tr.txt("ShowDateTime", "Date and time")
                    toggle: true
                    checked: screen.showDateTime
                    onClicked: screen.showDateTime = !screen.showDateTime
                }
                SettingRow {
                    objectName: "showZoomFactor"
                    width: switches.cellWidth
                    height: screen.rowsHeight(1.25)
                    enabled: screen.zoomAvailable
                    caption: tr.txt("ShowZoomFactor", "Zoom setting")
                    toggle: true
                    checked: screen.showZoomFactor
                    onClicked: screen.showZoomFactor = !screen.showZoomFactor
                }
                SettingRow {
                    objectName: "showLightIntensity"
                    width: switches.cellWidth
                    height: screen.rowsHeight(1.25)
                    enabled: screen.lightRangeAvailable
                    caption: tr.txt("ShowLightIntensity", "Illumination intensity")
                    toggle: true
                    checked: screen.showLightIntensity
                    onClicked: screen.showLightIntensity = !screen.showLightIntensity
                }
                SettingRow {
                    objectName: "showInclination"
                    width: switches.cellWidth
                    height: screen.rowsHeight(1.25)
                    enabled: screen.inclinationAvailable
                    caption: tr.txt("ShowInclination", "Inclination")
                    toggle: true
                    checked: screen.showInclination
                    onClicked: screen.showInclination = !screen.showInclination
                }
                SettingRow {
                    objectName: "showDistanceMeasurement"
                    width: switches.cellWidth
                    height: screen.rowsHeight(1.25)
                    enabled: screen.distanceAvailable
                    caption: tr.txt("ShowDistanceMeasurement", "Distance measurement")
                    toggle: true
                    checked: screen.showDistanceMeasurement
                    onClicked: screen.showDistanceMeasurement = !screen.showDistanceMeasurement
                }
                SettingRow {
                    objectName: "showGeoCoordinates"
                    width: switches.cellWidth
                    height: screen.rowsHeight(1.25)
                    caption: tr.txt("ShowGeoCoordinates", "Geo coordinates")
                    toggle: true
                    checked: screen.showGeoCoordinates
                    onClicked: screen.showGeoCoordinates = !screen.showGeoCoordinates
                }
                SettingRow {
                    objectName: "showDistanceCounter"
                    width: switches.cellWidth
                    height: screen.rowsHeight(1.25)
                    visible: screen.burrowhelmConnected
                    caption: tr.txt("ShowDistanceCounter", "Distance counter")
                    toggle: true
                    checked: screen.showDistanceCounter
                    onClicked: screen.showDistanceCounter = !screen.showDistanceCounter
                }
            }

            // Text Formats
            Item {
                visible: screen.currentTab === 1
                width: pageColumn.width
                height: dateCaption.height + dateGrid.height + screen.controlSpacing
                Label {
                    id: dateCaption
                    width: parent.width
                    text: tr.txt("DateFormat", "Date format")
                    color: Design.secondaryTextColor
                }
                Grid {
                    id: dateGrid
                    objectName: "dateFormats"
                    y: dateCaption.height + screen.controlSpacing
                    width: parent.width
                    columns: 3
                    spacing: screen.controlSpacing * 2
                    Repeater {
                        model: controller.dateFormatModel
                        delegate: CheckButton {
                            objectName: "dateFormat_" + index
                            width: (dateGrid.width - 2 * dateGrid.spacing) / 3
                            height: screen.rowsHeight(1.25)
                            text: modelData_DateFormatExample
                            checked: index === screen.dateFormatIndex
                            onClicked: screen.dateFormatIndex = index
                        }
                    }
                }
            }
            ChoiceRow {
                objectName: "coordinateFormats"
                visible: screen.currentTab === 1
                caption: tr.txt("CoordinateFormat", "Coordinate format")
                texts: controller.coordinateFormatModel
                columns: 2
                current: screen.coordinateFormat
                onPicked: function(index) { screen.coordinateFormat = index }
            }
            SettingRow {
                objectName: "use24hTime"
                visible: screen.currentTab === 1
                width: pageColumn.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("Use24hTime", "Use 24h Time")
                toggle: true
                checked: screen.use24hTime
                onClicked: screen.use24hTime = !screen.use24hTime
            }

            // Text Appearance
            ChoiceRow {
                objectName: "textPlacement"
                visible: screen.currentTab === 2
                caption: tr.txt("TextPlacement", "Text placement")
                texts: screen.placementTexts
                current: screen.textPlacement
                onPicked: function(index) { screen.textPlacement = index }
            }
            ChoiceRow {
                objectName: "textAlignment"
                visible: screen.currentTab === 2
                caption: tr.txt("TextAlignment", "Text alignment")
                texts: screen.alignmentTexts
                current: screen.textAlignment
                onPicked: function(index) { screen.textAlignment = index }
            }
            ColorRow {
                objectName: "textColor"
                visible: screen.currentTab === 2
                caption: tr.txt("TextColor", "Text color")
                current: screen.overlayTextColor
                onPicked: function(color) { screen.overlayTextColor = color }
            }
            ColorRow {
                objectName: "backgroundColor"
                visible: screen.currentTab === 2 && screen.backgroundColorSupported
                caption: tr.txt("BackgroundColor", "Background color")
                current: screen.overlayBackgroundColor
                onPicked: function(color) { screen.overlayBackgroundColor = color }
            }

            // Logo
            SettingRow {
                objectName: "showOverlayLogo"
                visible: screen.currentTab === 3
                width: pageColumn.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("ShowLogo", "Show logo")
                toggle: true
                checked: screen.showOverlayLogo
                onClicked: screen.showOverlayLogo = !screen.showOverlayLogo
            }
            ChoiceRow {
                objectName: "logoPlacement"
                visible: screen.currentTab === 3
                enabled: screen.showOverlayLogo
                opacity: enabled ? 1.0 : 0.5
                caption: tr.txt("LogoPlacement", "Logo placement")
                texts: screen.placementTexts
                current: screen.logoPlacement
                onPicked: function(index) { screen.logoPlacement = index }
            }
            ChoiceRow {
                objectName: "logoAlignment"
                visible: screen.currentTab === 3
                enabled: screen.showOverlayLogo
                opacity: enabled ? 1.0 : 0.5
                caption: tr.txt("LogoAlignment", "Logo alignment")
                texts: screen.alignmentTexts
                current: screen.logoAlignment
                onPicked: function(index) { screen.logoAlignment = index }
            }
            SettingRow {
                objectName: "logoFile"
                visible: screen.currentTab === 3
                enabled: screen.showOverlayLogo
                width: pageColumn.width
                height: screen.rowsHeight(1.25)
                caption: tr.txt("LogoFile", "Logo file")
                value: screen.overlayLogoFileName !== "" ? fileSystemHelper.fileNameFromPath(screen.overlayLogoFileName)
                                                         : tr.txt("NoLogoFileSelected", "No Logo File Selected")
                onClicked: screen.chooseLogo()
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
