import QtQuick 2.15
import controls 1.0
import screens 1.0
import utils 1.0

// The drawing templates over the editor: pick one to load it in place of the objects on the photo
// or to delete it, or save the objects on the photo as a template.
Item {
    id: panel

    property QtObject controller
    // Whether loading would replace something the user made.
    property bool hasObjects: false
    property bool shown: false
    property string chosen

    visible: shown

    function open() {
        chosen = ""
        shown = true
    }

    function close() {
        shown = false
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.PhotoEditorScreen"
    }

    function load() {
        var name = chosen
        if (name === "")
            return
        if (!hasObjects) {
            controller.loadFromTemplate(name)
            close()
            return
        }
        MessageBox.question(tr.txt("LoadQuestion",
                                   "Replace the objects on the photo with the template \"{0}\"? This cannot be undone.",
                                   [name]),
                            tr.txt("LoadCaption", "Load template"), function(result) {
                                if (MessageBox.action(result) === MessageBox.Action.Yes) {
                                    panel.controller.loadFromTemplate(name)
                                    panel.close()
                                }
                            })
    }

    function remove() {
        var name = chosen
        if (name === "")
            return
        MessageBox.question(tr.txt("DeleteTemplateQuestion", "Delete the template \"{0}\"?", [name]),
                            tr.txt("DeleteTemplateCaption", "Delete template"), function(result) {
                                if (MessageBox.action(result) === MessageBox.Action.Yes) {
                                    panel.controller.deleteTemplate(name)
                                    panel.chosen = ""
                                }
                            })
    }

    function saveAs() {
        screenManager.show("ValueInputScreen", {
            captionText: tr.txt("TemplateNameCaption", "Save as template"),
            defaultValue: chosen,
            screenCallback: function(value) {
                if (typeof value !== "string" || value.trim().length === 0)
                    return
                var name = value.trim()
                if (!panel.controller.checkTemplateExists(name)) {
                    panel.controller.saveAsTemplate(name)
                    panel.chosen = name
                    return
                }
                MessageBox.question(tr.txt("OverwriteTemplateQuestion",
                                           "A template named \"{0}\" exists. Replace it?", [name]),
                                    tr.txt("TemplateNameCaption", "Save as template"), function(result) {
                                        if (MessageBox.action(result) === MessageBox.Action.Yes) {
                                            panel.controller.saveAsTemplate(name)
                                            panel.chosen = name
                                        }
                                    })
            }
        })
    }

    Rectangle {
        anchors.fill: parent
        color: "#b0000000"
        MouseArea {
            anchors.fill: parent
            onClicked: panel.close()
        }
    }

    Rectangle {
        id: box
        anchors.centerIn: parent
        width: Math.min(parent.width - Design.px(80), Design.px(1500))
        height: parent.height - Design.px(80)
        radius: Design.px(Design.radius)
        color: Design.surfaceColor
        border.color: Design.separatorColor
        border.width: Math.max(1, Design.px(2))

        // Taps inside the box do not close it.
        MouseArea { anchors.fill: parent }

        Label {
            id: title
            x: Design.px(40)
            y: Design.px(24)
            width: parent.width - 2 * Design.px(40)
            height: Design.px(80)
            pixelSizeReference: Design.fontSizeCaption
            font.bold: true
            text: tr.txt("TemplatesCaption", "Drawing templates")
        }

        Rectangle {
            id: listFrame
            x: Design.px(40)
            anchors.top: title.bottom
            anchors.topMargin: Design.px(16)
            anchors.bottom: buttons.top
            anchors.bottomMargin: Design.px(24)
            width: parent.width - 2 * Design.px(40)
            radius: Design.px(Design.radius)
            color: Design.inputColor
            clip: true

            ListView {
                id: list
                objectName: "templateList"
                anchors.fill: parent
                anchors.margins: Design.px(8)
                boundsBehavior: Flickable.StopAtBounds
                model: panel.controller ? panel.controller.templateList : []
                delegate: ListItemDelegate {
                    objectName: "template_" + index
                    width: list.width
                    text: modelData
                    current: modelData === panel.chosen
                    onClicked: panel.chosen = modelData
                }
            }

            Label {
                anchors.centerIn: parent
                visible: panel.controller !== null && panel.controller.loadingTemplateList
                text: tr.txt("ReadingTemplates", "Reading the templates\u2026")
                color: Design.secondaryTextColor
            }
        }

        Row {
            id: buttons
            x: Design.px(40)
            anchors.bottom: parent.bottom
            anchors.bottomMargin: Design.px(32)
            width: parent.width - 2 * Design.px(40)
            height: Design.px(Design.touchMinimum + 24)
            spacing: Design.px(16)
            readonly property real buttonWidth: (width - 3 * spacing) / 4

            Button {
                objectName: "loadTemplateButton"
                width: buttons.buttonWidth
                height: parent.height
                text: tr.txt("LoadTemplate", "Load")
                enabled: panel.chosen !== "" && panel.controller.templateList.indexOf(panel.chosen) >= 0
                onClicked: panel.load()
            }
            Button {
                objectName: "deleteTemplateButton"
                width: buttons.buttonWidth
                height: parent.height
                text: tr.txt("DeleteTemplate", "Delete")
                enabled: panel.chosen !== "" && panel.controller.templateList.indexOf(panel.chosen) >= 0
                onClicked: panel.remove()
            }
            Button {
                objectName: "saveTemplateButton"
                width: buttons.buttonWidth
                height: parent.height
                text: tr.txt("SaveTemplate", "Save as\u2026")
                onClicked: panel.saveAs()
            }
            Button {
                objectName: "closeTemplatesButton"
                width: buttons.buttonWidth
                height: parent.height
                text: tr.txt("CloseTemplates", "Close")
                onClicked: panel.close()
            }
        }
    }
}
