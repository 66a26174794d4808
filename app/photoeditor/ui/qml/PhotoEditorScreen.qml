import QtQuick 2.15
import ScreenControllers 1.0
import Gullyvane.Drawing 1.0 as Drawing
import controls 1.0
import screens 1.0
import utils 1.0

// Annotates one photo. Shown with { inputFileName: <local path>, dynamicFieldData: { <field>: <text> } }
// (fields 1 project, 2 survey, 3 operator, 4 date, 5 time). The photo is shown large with its
// drawing objects over it; the tool column adds objects in the middle of the photo, each new one
// a step away from those already there, in the colours, line width and font size chosen on the
// right, which also change the selected object.
// Saving stamps the objects into the photo file (replaced only by a complete new file) and closes
// the screen with the result { modified: true, fileName: <path> }; closing without saving leaves
// the result undefined.
FullScreen {
    id: screen

    property alias inputFileName: editorController.inputFileName
    property alias dynamicFieldData: editorController.dynamicFieldData

    readonly property bool hasChanges: editorController.canUndo || editorController.canRedo || editorController.templateWasLoaded
    readonly property QtObject selected: editorController.selectedObject
    readonly property bool photoReady: photo.status === Image.Ready && photo.sourceSize.width > 0
    readonly property bool busy: editorController.processing
    property bool _closing: false

    // The style of new objects; choosing a style for a selected object chooses it here as well.
    property color currentFill: "#00000000"
    property color currentStroke: "#FF0000"
    property color currentTextColor: "#FFFF00"
    property int currentStrokeWidth: 4
    property int currentFontSize: 48
    // Which colour the palette sets: "fill", "stroke" or "text".
    property string colourTarget: "stroke"

    readonly property var strokeWidths: [0, 1, 2, 3, 4, 6, 8, 10, 12, 16, 20, 24, 32]
    readonly property var fontSizes: [12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 120, 160, 200]

    captionText: tr.txt("Caption", "Edit photo: {0}", [fileName(editorController.inputFileName)])
    closeButtonEnabled: !busy

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.PhotoEditorScreen"
    }

    // True from a save until its result.
    property bool _saving: false

    PhotoEditorScreenController {
        id: editorController
        onErrorOccurred: {
            var text = errorMessage
            if (screen._saving)
                text = tr.txt("SaveFailed", "The photo could not be saved. The original photo is unchanged.") + "\n\n" + text
            screen._saving = false
            MessageBox.error(text, tr.txt("ErrorCaption", "Photo editor"))
        }
        onTemplateApplied: {
            screen.addResultValue("modified", true)
            screen.addResultValue("fileName", editorController.inputFileName)
            screen._closing = true
            screenManager.close()
        }
    }

    function fileName(path) {
        var parts = String(path).split("/")
        return parts[parts.length - 1]
    }

    function isText(object) {
        return object !== null && (object.type === Drawing.Object.Text || object.type === Drawing.Object.DynamicText)
    }

    function typeName(object) {
        if (object === null)
            return ""
        switch (object.type) {
        case Drawing.Object.Image: return tr.txt("KindImage", "Image")
        case Drawing.Object.Text: return tr.txt("KindText", "Text")
        case Drawing.Object.Rectangle: return tr.txt("KindRectangle", "Rectangle")
        case Drawing.Object.Ellipse: return tr.txt("KindEllipse", "Ellipse")
        case Drawing.Object.Line: return tr.txt("KindLine", "Line")
        case Drawing.Object.Cross: return tr.txt("KindCross", "Cross")
        case Drawing.Object.Arrow: return tr.txt("KindArrow", "Arrow")
        case Drawing.Object.DynamicText: return tr.txt("KindDataField", "Data field")
        }
        return ""
    }

    function nearest(choices, value) {
        var best = choices[0]
        for (var i = 1; i < choices.length; ++i)
            if (Math.abs(choices[i] - value) < Math.abs(best - value))
                best = choices[i]
        return best
    }

    // --- Creating objects -------------------------------------------------------------------

    // Where a new object of that size goes: in the picture with room for the selection frame's
    // handles around it (the turning handle above), apart from the objects already there.
    function origin(size) {
        var scale = Math.max(photoArea.fitScale, 0.001)
        var touch = Design.px(Design.touchMinimum)
        return editorController.newObjectPosition(size.width, size.height, Math.ceil(touch / 2 / scale),
                                                  Math.ceil((Design.px(110) + touch / 2) / scale))
    }

    function createShape(kind) {
        var s = Math.min(photo.sourceSize.width, photo.sourceSize.height)
        var w = Math.max(8, Math.round(s * 0.3))
        var size
        switch (kind) {
        case "rectangle":
        case "ellipse":
            size = Qt.size(w, Math.round(s * 0.2))
            break
        case "line":
            size = Qt.size(w, Math.max(Math.round(s * 0.04), 3 * currentStrokeWidth))
            break
        case "cross":
            size = Qt.size(Math.round(s * 0.15), Math.round(s * 0.15))
            break
        case "arrow":
            size = Qt.size(w, Math.max(Math.round(s * 0.12), 3 * currentStrokeWidth))
            break
        default:
            return
        }
        var o = origin(size)
        switch (kind) {
        case "rectangle":
            editorController.createRectangle(o.x, o.y, size.width, size.height, currentFill, currentStroke, currentStrokeWidth)
            break
        case "ellipse":
            editorController.createEllipse(o.x, o.y, size.width, size.height, currentFill, currentStroke, currentStrokeWidth)
            break
        case "line":
            editorController.createLine(o.x, o.y, size.width, size.height, currentFill, currentStroke, currentStrokeWidth)
            break
        case "cross":
            editorController.createCross(o.x, o.y, size.width, size.height, currentFill, currentStroke, currentStrokeWidth)
            break
        case "arrow":
            editorController.createArrow(o.x, o.y, size.width, size.height, currentFill, currentStroke, currentStrokeWidth)
            break
        }
    }

    function createText() {
        screenManager.show("ValueInputScreen", {
            captionText: tr.txt("NewTextCaption", "New text"),
            defaultValue: "",
            screenCallback: function(value) {
                if (typeof value === "string" && value.trim().length > 0) {
                    var o = origin(editorController.textObjectSize(value, currentFontSize, currentStrokeWidth))
                    editorController.createText(o.x, o.y, currentFontSize, currentFill, currentStroke, currentStrokeWidth,
                                          currentTextColor, value)
                }
            }
        })
    }

    readonly property var fieldNames: [
        tr.txt("FieldProjectName", "Project name"),
        tr.txt("FieldSurveyName", "Survey name"),
        tr.txt("FieldOperatorName", "Operator"),
        tr.txt("FieldInspectionDate", "Inspection date"),
        tr.txt("FieldInspectionTime", "Inspection time")
    ]

    function createDataField() {
        screenManager.show("ItemSelectionScreen", {
            captionText: tr.txt("DataFieldCaption", "Add data field"),
            items: fieldNames,
            screenCallback: function(result) {
                if (result && typeof result.index === "number") {
                    var o = origin(editorController.dataFieldObjectSize(result.index + 1, currentFontSize,
                                                                        currentStrokeWidth))
                    editorController.createDynamicText(o.x, o.y, currentFontSize, currentFill, currentStroke,
                                                 currentStrokeWidth, currentTextColor, result.index + 1)
                }
            }
        })
    }

    // The logos of the program and the overlay logo chosen in the settings.
    function imageChoices() {
        var choices = [
            { name: tr.txt("ImagePeerscopeLogo", "Peerscope logo"), path: ":/graphics/logos/PeerscopeLogo.png" },
            { name: tr.txt("ImageRillcamLogo", "Rillcam logo"), path: ":/graphics/logos/RillcamLogo.png" }
        ]
        if (typeof settings !== "undefined" && settings && settings.overlayLogoFileName !== "")
            choices.push({ name: tr.txt("ImageOverlayLogo", "Overlay logo: {0}", [fileName(settings.overlayLogoFileName)]),
                           path: settings.overlayLogoFileName })
        return choices
    }

    function createImage() {
        var choices = imageChoices()
        screenManager.show("ItemSelectionScreen", {
            captionText: tr.txt("ImageCaption", "Add image"),
            items: choices.map(function(c) { return c.name }),
            screenCallback: function(result) {
                if (result && typeof result.index === "number") {
                    var o = origin(editorController.imageObjectSize(choices[result.index].path, currentStrokeWidth))
                    editorController.createImage(o.x, o.y, currentFill, currentStroke, currentStrokeWidth,
                                           choices[result.index].path)
                }
            }
        })
    }

    // --- Style ------------------------------------------------------------------------------

    readonly property color shownColour: {
        var o = selected
        if (colourTarget === "fill")
            return o ? o.backgroundColor : currentFill
        if (colourTarget === "text")
            return o && isText(o) ? o.textColor : currentTextColor
        return o ? o.strokeColor : currentStroke
    }
    readonly property int shownStrokeWidth: selected ? selected.strokeWidth : currentStrokeWidth
    readonly property int shownFontSize: selected && isText(selected) ? selected.fontSize : currentFontSize

    function chooseColour(colour) {
        if (colourTarget === "fill") {
            currentFill = colour
            if (selected)
                editorController.changeObjectBackgroundColor(colour)
        } else if (colourTarget === "text") {
            currentTextColor = colour
            if (selected)
                editorController.changeObjectTextColor(colour)
        } else {
            currentStroke = colour
            if (selected)
                editorController.changeObjectStrokeColor(colour)
        }
    }

    function colourName(colour) {
        for (var i = 0; i < colourRepeaterNames.count; ++i)
            if (Qt.colorEqual(colourRepeaterNames.itemAt(i).colour, colour))
                return colourRepeaterNames.itemAt(i).name
        return colour.toString()
    }

    // Names of the palette's colours, for the caption above it.
    Repeater {
        id: colourRepeaterNames
        model: editorController.colorModel
        delegate: Item {
            visible: false
            readonly property color colour: modelData_Color
            readonly property string name: modelData_Name
        }
    }

    onSelectedChanged: {
        if (colourTarget === "text" && selected && !isText(selected))
            colourTarget = "stroke"
    }

    // --- Saving and closing -------------------------------------------------------------------

    function save() {
        if (!hasChanges || busy)
            return
        if (typeof settings !== "undefined" && settings && settings.showPhotoEditorFileOverwriteWarning) {
            MessageBox.question(tr.txt("OverwriteQuestion",
                                       "The drawings are put into the photo for good: the original photo is replaced. Save now?"),
                                tr.txt("SaveCaption", "Save photo"), function(result) {
                                    if (MessageBox.action(result) !== MessageBox.Action.Yes)
                                        return
                                    if (MessageBox.remembered(result))
                                        settings.showPhotoEditorFileOverwriteWarning = false
                                    screen.applyToPhoto()
                                }, false, true)
            return
        }
        applyToPhoto()
    }

    function applyToPhoto() {
        _saving = true
        editorController.selectedObject = null
        editorController.applyTemplate(editorController.inputFileName)
    }

    function requestClose() {
        if (busy)
            return
        if (!hasChanges) {
            _closing = true
            screenManager.close()
            return
        }
        MessageBox.question(tr.txt("UnsavedQuestion", "The photo has changes that are not saved. Save them before closing?"),
                            tr.txt("UnsavedCaption", "Unsaved changes"), function(result) {
                                var action = MessageBox.action(result)
                                if (action === MessageBox.Action.Yes) {
                                    screen.save()
                                } else if (action === MessageBox.Action.No) {
                                    screen._closing = true
                                    screenManager.close()
                                }
                            }, true, false, tr.txt("ButtonSave", "Save"), tr.txt("ButtonDiscard", "Discard"))
    }

    // Unsaved changes and a running save keep the screen from being closed from outside.
    function isLocked() {
        return busy || (hasChanges && !_closing)
    }

    onCloseButtonClicked: requestClose()
    Keys.onPressed: {
        if (event.key === Qt.Key_Back || (event.key === Qt.Key_Left && (event.modifiers & Qt.AltModifier))) {
            event.accepted = true
            requestClose()
        }
    }

    // --- Tool column ----------------------------------------------------------------------------

    Column {
        id: tools
        objectName: "toolColumn"
        x: Design.px(16)
        y: Design.px(16)
        width: Design.px(240)
        height: parent.height - 2 * Design.px(16)
        spacing: Design.px(12)
        enabled: screen.photoReady && !screen.busy

        Repeater {
            model: [
                { symbol: "text", name: tr.txt("ToolText", "Text") },
                { symbol: "field", name: tr.txt("ToolDataField", "Data field") },
                { symbol: "rectangle", name: tr.txt("ToolRectangle", "Rectangle") },
                { symbol: "ellipse", name: tr.txt("ToolEllipse", "Ellipse") },
                { symbol: "line", name: tr.txt("ToolLine", "Line") },
                { symbol: "cross", name: tr.txt("ToolCross", "Cross") },
                { symbol: "arrow", name: tr.txt("ToolArrow", "Arrow") },
                { symbol: "image", name: tr.txt("ToolImage", "Image") }
            ]
            delegate: ToolButton {
                objectName: "tool_" + modelData.symbol
                width: tools.width
                height: (tools.height - 7 * tools.spacing) / 8
                symbol: modelData.symbol
                text: modelData.name
                onClicked: {
                    if (symbol === "text")
                        screen.createText()
                    else if (symbol === "field")
                        screen.createDataField()
                    else if (symbol === "image")
                        screen.createImage()
                    else
                        screen.createShape(symbol)
                }
            }
        }
    }

    // --- The photo with its objects --------------------------------------------------------------

    Rectangle {
        id: photoArea
        objectName: "photoArea"
        anchors.left: tools.right
        anchors.leftMargin: Design.px(16)
        anchors.right: panel.left
        anchors.rightMargin: Design.px(16)
        y: Design.px(16)
        height: parent.height - 2 * Design.px(16)
        color: "#0b0d0f"
        radius: Design.px(Design.radius)
        clip: true

        readonly property real fitScale: screen.photoReady
            ? Math.min(width / photo.sourceSize.width, height / photo.sourceSize.height) : 1

        Item {
            id: photoCanvas
            objectName: "photoCanvas"
            width: photo.sourceSize.width
            height: photo.sourceSize.height
            scale: photoArea.fitScale
            transformOrigin: Item.TopLeft
            x: (photoArea.width - width * scale) / 2
            y: (photoArea.height - height * scale) / 2
            visible: screen.photoReady

            Image {
                id: photo
                objectName: "photo"
                anchors.fill: parent
                source: editorController.inputFileUrl
                // The file may have been stamped since it was last shown.
                cache: false
                asynchronous: true
                smooth: true
                mipmap: true
                onSourceSizeChanged: editorController.setImageSize(sourceSize)
                onStatusChanged: {
                    if (status === Image.Ready) {
                        var h = Math.min(sourceSize.width, sourceSize.height)
                        screen.currentFontSize = screen.nearest(screen.fontSizes, h / 22)
                        screen.currentStrokeWidth = screen.nearest(screen.strokeWidths, Math.max(2, h / 200))
                    }
                }
            }

            // A tap on the photo itself selects nothing.
            MouseArea {
                anchors.fill: parent
                enabled: !screen.busy
                onPressed: editorController.selectedObject = null
            }

            Repeater {
                id: objects
                model: editorController.objectModel
                delegate: DrawingObjectDelegate {
                    objectName: "drawingObject_" + index
                    object: modelData_Object
                    controller: editorController
                    canvas: photoCanvas
                    canvasScale: photoArea.fitScale
                    photoSize: photo.sourceSize
                    touchSize: Design.px(Design.touchMinimum)
                    interactive: !screen.busy
                }
            }

            SelectionFrame {
                id: selectionFrame
                objectName: "selectionFrame"
                object: editorController.selectedObject
                controller: editorController
                canvas: photoCanvas
                canvasScale: photoArea.fitScale
                touchSize: Design.px(Design.touchMinimum)
                interactive: !screen.busy
            }
        }

        Label {
            objectName: "photoMissing"
            anchors.centerIn: parent
            width: parent.width * 0.8
            visible: photo.status === Image.Error || editorController.inputFileName === ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Design.warningColor
            text: tr.txt("PhotoNotShown", "The photo cannot be shown.")
        }
    }

    // --- Style panel ------------------------------------------------------------------------------

    Rectangle {
        id: panel
        objectName: "stylePanel"
        anchors.right: parent.right
        anchors.rightMargin: Design.px(16)
        y: Design.px(16)
        width: Design.px(620)
        height: parent.height - 2 * Design.px(16)
        radius: Design.px(Design.radius)
        color: Design.surfaceColor
        enabled: screen.photoReady && !screen.busy

        Column {
            x: Design.px(24)
            y: Design.px(20)
            width: parent.width - 2 * Design.px(24)
            spacing: Design.px(18)

            Label {
                objectName: "panelTitle"
                width: parent.width
                height: Design.px(64)
                pixelSizeReference: Design.fontSizeLarge
                font.bold: true
                text: screen.selected ? screen.typeName(screen.selected)
                                      : tr.txt("NewObjects", "New objects")
            }

            Row {
                id: targets
                width: parent.width
                spacing: Design.px(10)
                readonly property real buttonWidth: (width - 2 * spacing) / 3
                // Three side by side leave little room: the words get the padding.
                readonly property real narrowPadding: Design.px(4)
                Button {
                    objectName: "targetFill"
                    width: targets.buttonWidth
                    leftPadding: targets.narrowPadding
                    rightPadding: targets.narrowPadding
                    text: tr.txt("TargetFill", "Fill")
                    // Shown down while chosen; a click never toggles it away.
                    down: pressed || screen.colourTarget === "fill"
                    onClicked: screen.colourTarget = "fill"
                }
                Button {
                    objectName: "targetStroke"
                    width: targets.buttonWidth
                    leftPadding: targets.narrowPadding
                    rightPadding: targets.narrowPadding
                    text: tr.txt("TargetStroke", "Line")
                    down: pressed || screen.colourTarget === "stroke"
                    onClicked: screen.colourTarget = "stroke"
                }
                Button {
                    objectName: "targetText"
                    width: targets.buttonWidth
                    leftPadding: targets.narrowPadding
                    rightPadding: targets.narrowPadding
                    text: tr.txt("TargetText", "Text")
                    enabled: !screen.selected || screen.isText(screen.selected)
                    down: pressed || screen.colourTarget === "text"
                    onClicked: screen.colourTarget = "text"
                }
            }

            Label {
                objectName: "colourName"
                width: parent.width
                height: Design.px(48)
                pixelSizeReference: Design.fontSizeSmall
                color: Design.secondaryTextColor
                text: tr.txt("ColourOf", "Color: {0}", [screen.colourName(screen.shownColour)])
            }

            ColorPalette {
                objectName: "colourPalette"
                width: parent.width
                model: editorController.colorModel
                current: screen.shownColour
                onChosen: screen.chooseColour(color)
            }

            Item { width: 1; height: Design.px(8) }

            ValueStepper {
                objectName: "strokeWidthStepper"
                width: parent.width
                caption: tr.txt("LineWidth", "Line width")
                choices: screen.strokeWidths
                value: screen.shownStrokeWidth
                onChosen: {
                    screen.currentStrokeWidth = value
                    if (screen.selected)
                        editorController.changeObjectStrokeWidth(value)
                }
            }

            ValueStepper {
                objectName: "fontSizeStepper"
                width: parent.width
                caption: tr.txt("FontSize", "Font size")
                choices: screen.fontSizes
                value: screen.shownFontSize
                enabled: !screen.selected || screen.isText(screen.selected)
                onChosen: {
                    screen.currentFontSize = value
                    if (screen.selected)
                        editorController.changeObjectFontSize(value)
                }
            }

            Item { width: 1; height: Design.px(8) }

            Button {
                objectName: "editTextButton"
                width: parent.width
                visible: screen.selected !== null && screen.selected.type === Drawing.Object.Text
                text: tr.txt("EditText", "Edit text")
                onClicked: {
                    var object = screen.selected
                    screenManager.show("ValueInputScreen", {
                        captionText: tr.txt("EditTextCaption", "Text"),
                        defaultValue: object.text,
                        screenCallback: function(value) {
                            if (typeof value === "string" && value.trim().length > 0 && value !== object.text
                                    && editorController.selectedObject === object)
                                editorController.changeObjectText(value)
                        }
                    })
                }
            }

            Button {
                objectName: "deleteButton"
                width: parent.width
                enabled: screen.selected !== null
                text: tr.txt("DeleteObject", "Delete object")
                onClicked: editorController.deleteObject()
            }
        }

        Label {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Design.px(24)
            // As tall as the language needs, growing upwards.
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            verticalAlignment: Text.AlignBottom
            pixelSizeReference: Design.fontSizeSmall
            color: Design.secondaryTextColor
            text: screen.selected
                  ? tr.txt("HintSelected", "Drag the object to move it, the square handles to resize it and the round handle to turn it.")
                  : tr.txt("HintNothingSelected", "Tap an object to change it, or add one with the tools on the left.")
        }
    }

    // --- Control bar ---------------------------------------------------------------------------

    controlBarData: [
        Row {
            x: Design.px(16)
            y: (screen.controlBar.height - height) / 2
            height: screen.controlBar.height - Design.px(32)
            spacing: Design.px(16)
            enabled: !screen.busy
            Button {
                objectName: "undoButton"
                width: Design.px(240)
                height: parent.height
                text: tr.txt("Undo", "Undo")
                enabled: editorController.canUndo
                onClicked: editorController.undo()
            }
            Button {
                objectName: "redoButton"
                width: Design.px(240)
                height: parent.height
                text: tr.txt("Redo", "Redo")
                enabled: editorController.canRedo
                onClicked: editorController.redo()
            }
            Button {
                objectName: "templatesButton"
                width: Design.px(320)
                height: parent.height
                text: tr.txt("Templates", "Templates")
                enabled: screen.photoReady
                onClicked: templatePanel.open()
            }
        },
        Row {
            anchors.right: parent.right
            anchors.rightMargin: Design.px(16)
            y: (screen.controlBar.height - height) / 2
            height: screen.controlBar.height - Design.px(32)
            spacing: Design.px(16)
            enabled: !screen.busy
            Button {
                objectName: "cancelButton"
                width: Design.px(300)
                height: parent.height
                text: tr.txt("Cancel", "Cancel")
                onClicked: screen.requestClose()
            }
            Button {
                objectName: "saveButton"
                width: Design.px(300)
                height: parent.height
                text: tr.txt("Save", "Save")
                color: Design.highlightColor
                enabled: screen.hasChanges && screen.photoReady
                onClicked: screen.save()
            }
        }
    ]

    TemplatePanel {
        id: templatePanel
        objectName: "templatePanel"
        anchors.fill: parent
        controller: editorController
        hasObjects: objects.count > 0 || screen.hasChanges
    }

    // --- Busy ----------------------------------------------------------------------------------

    Rectangle {
        objectName: "busyOverlay"
        x: 0
        y: -screen.clientArea.y
        width: screen.width
        height: screen.height
        visible: screen.busy
        color: "#a0000000"
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            spacing: Design.px(32)
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: tr.txt("Working", "Please wait\u2026")
                pixelSizeReference: Design.fontSizeLarge
            }
            BusyRing { width: Design.px(120); anchors.horizontalCenter: parent.horizontalCenter }
        }
    }
}
