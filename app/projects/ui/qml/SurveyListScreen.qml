import QtQuick 2.15
import Communication 1.0
import Gullyvane.Utils 1.0
import ScreenControllers 1.0
import controls 1.0
import screenresources 1.0
import screens 1.0
import utils 1.0

// The surveys of the open project: chosen, created, deleted and edited, then saved. Without a
// connected system the project is closed when the screen goes; with one, the chosen survey is the
// one the inspection files its photos and videos into.
StandardScreen {
    id: screen
    objectName: "SurveyListScreen"

    captionText: tr.txt("DialogCaption", "Surveys of {0}", [controller.projectName])
    closeButtonEnabled: !controller.processing
    onCloseButtonClicked: screen.leaveScreen()

    // Decided when the screen opens: an inspection going on keeps the project open.
    property bool openedOnline: false
    readonly property bool online: typeof system !== "undefined" && system !== null
                                   && system.connection.state !== CommunicationTypes.ConnectionOffline
    readonly property bool surveyChosen: controller.currentSurveyIndex >= 0

    SurveyListScreenController {
        id: controller

        onProjectClosed: screenManager.close()
        onChangesSaved: {
            controller.updateGlobalSurvey()
            screenManager.close()
        }
        onProjectErrorOccurred: MessageBox.error(errorMessage, tr.txt("DialogCaption", "Surveys of {0}", [controller.projectName]))
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.SurveyListScreen"
    }

    Component.onCompleted: openedOnline = online

    function apply() {
        if (!openedOnline) {
            controller.closeProject(true)
        } else if (controller.projectModified) {
            controller.saveChanges()
        } else {
            controller.updateGlobalSurvey()
            screenManager.close()
        }
    }

    function leaveWithoutSaving() {
        if (openedOnline) {
            controller.discardChanges()
            screenManager.close()
        } else {
            controller.closeProject(false)
        }
    }

    function leaveScreen() {
        if (!controller.projectModified) {
            leaveWithoutSaving()
            return
        }
        MessageBox.question(tr.msg("DiscardChanges", "Are you sure you want to discard your changes?"), "",
                            function(result) {
            if (MessageBox.action(result) === MessageBox.Action.Yes)
                screen.leaveWithoutSaving()
        })
    }

    function askDeleteSurvey() {
        MessageBox.question(tr.msg("DeleteSurvey", "Do you really want to delete this survey?\n\nThis will also delete all of its photos and videos.\n\nThis cannot be undone."),
                            tr.txt("DeleteSurveyCaption", "Confirmation required"), function(result) {
            if (MessageBox.action(result) === MessageBox.Action.Yes)
                controller.deleteSurvey()
        })
    }

    // Opens the input that fits the property in proxy row propertyIndex.
    function editProperty(propertyIndex, inputType, value) {
        var write = function(text) { controller.setSurveyPropertyValue(propertyIndex, text) }
        switch (inputType.type) {
        case PropertyInputType.TypeTextList:
            screenManager.show("ItemSelectionScreen", {
                captionText: inputType.description,
                items: inputType.textList,
                currentIndex: inputType.listIndexFromText(value),
                screenCallback: function(result) {
                    if (result && result.text !== undefined)
                        write(result.text)
                }
            })
            break
        case PropertyInputType.TypeDouble:
            screenManager.show("ValueInputScreen", {
                captionText: inputType.description + (inputType.unit !== "" ? " (" + inputType.unit + ")" : ""),
                defaultValue: value === "" ? undefined : Number.fromLocaleString(Qt.locale(), value),
                minimumValue: Number(inputType.minimumValue),
                maximumValue: Number(inputType.maximumValue),
                decimals: inputType.decimals,
                screenCallback: function(result) {
                    if (typeof result === "number" && !isNaN(result))
                        write(Number(result).toLocaleString(Qt.locale(), "f", inputType.decimals))
                }
            })
            break
        default:
            screenManager.show("ValueInputScreen", {
                captionText: inputType.description,
                defaultValue: value,
                screenCallback: function(result) {
                    if (typeof result === "string")
                        write(result.trim())
                }
            })
            break
        }
    }

    function chooseManhole(propertyIndex, inputType, value) {
        screenManager.show("ManholeListScreen", {
            initialManholeName: value,
            screenCallback: function(result) {
                if (result && typeof result.manholeName === "string" && result.manholeName !== "")
                    controller.setSurveyPropertyValue(propertyIndex, result.manholeName)
            }
        })
    }

    Binding {
        target: screen.clientArea
        property: "enabled"
        value: !controller.processing
    }

    // Left: the surveys.
    ListView {
        id: surveyList
        objectName: "surveyList"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(9)
        height: screen.controlHeight(14)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: controller.surveyListModel
        currentIndex: controller.currentSurveyIndex

        delegate: ListItemDelegate {
            objectName: "survey_" + index
            width: surveyList.width
            height: screen.rowsHeight(2)
            current: index === controller.currentSurveyIndex
            contentItem: Item {
                Label {
                    width: parent.width
                    height: parent.height * 0.58
                    text: modelData_SurveyName
                    font.bold: index === controller.currentSurveyIndex
                }
                Label {
                    y: parent.height * 0.58
                    width: parent.width
                    height: parent.height * 0.42
                    pixelSizeReference: Design.fontSizeSmall
                    color: Design.secondaryTextColor
                    text: modelData_SurveyDate
                }
            }
            onClicked: controller.currentSurveyIndex = index
        }
    }

    Label {
        objectName: "noSurveysText"
        x: surveyList.x + Design.px(24)
        y: surveyList.y + Design.px(24)
        width: surveyList.width - Design.px(48)
        height: screen.controlHeight(4)
        visible: surveyList.count === 0
        color: Design.secondaryTextColor
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        verticalAlignment: Text.AlignTop
        text: tr.txt("NoSurveys", "This project has no surveys yet.")
    }

    Button {
        objectName: "createSurveyButton"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(14)
        width: screen.controlWidth(5)
        height: screen.controlHeight(2)
        text: tr.txt("CreateSurvey", "New Survey")
        onClicked: controller.createSurvey()
    }

    Button {
        objectName: "deleteSurveyButton"
        x: screen.clientColumnPos(5)
        y: screen.clientRowPos(14)
        width: screen.controlWidth(4)
        height: screen.controlHeight(2)
        enabled: screen.surveyChosen
        text: tr.txt("DeleteSurvey", "Delete")
        onClicked: screen.askDeleteSurvey()
    }

    Rectangle {
        x: screen.clientColumnPos(9) - Design.px(8)
        y: screen.clientRowPos(0)
        width: Math.max(1, Design.px(2))
        height: screen.controlHeight(16)
        color: Design.separatorColor
    }

    // Right: the chosen survey's properties and media.
    ListView {
        id: propertyList
        objectName: "propertyList"
        x: screen.clientColumnPos(9) + Design.px(16)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(15) - Design.px(16)
        height: screen.controlHeight(12)
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        spacing: screen.controlSpacing * 2
        visible: screen.surveyChosen
        model: controller.surveyPropertyProxyModel

        delegate: PropertyRow {
            objectName: "property_" + modelData_InputType.description
            width: propertyList.width
            height: screen.rowsHeight(1.4)
            caption: modelData_InputType.description
            value: modelData_PropertyValue === undefined ? "" : String(modelData_PropertyValue)
            unit: modelData_InputType.type === PropertyInputType.TypeDouble ? modelData_InputType.unit : ""
            listButtonVisible: modelData_InputType.type === PropertyInputType.TypeManhole
            listButtonText: tr.txt("ManholeListButton", "List...")
            onEditClicked: screen.editProperty(index, modelData_InputType, value)
            onListClicked: screen.chooseManhole(index, modelData_InputType, value)
        }
    }

    Label {
        objectName: "chooseSurveyText"
        x: propertyList.x + Design.px(24)
        y: propertyList.y + Design.px(24)
        width: propertyList.width - Design.px(48)
        height: screen.controlHeight(3)
        visible: !screen.surveyChosen
        color: Design.secondaryTextColor
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        verticalAlignment: Text.AlignTop
        text: tr.txt("ChooseSurvey", "Choose a survey on the left, or create a new one.")
    }

    // What has been filed into the survey.
    Rectangle {
        id: mediaBox
        objectName: "mediaBox"
        x: propertyList.x
        y: screen.clientRowPos(12)
        width: propertyList.width
        height: screen.controlHeight(4)
        visible: screen.surveyChosen
        radius: Design.px(Design.radius)
        color: Design.backgroundColor

        Label {
            id: mediaHeading
            objectName: "mediaSummary"
            x: Design.px(24)
            y: Design.px(8)
            width: parent.width - Design.px(48)
            height: screen.rowsHeight(1)
            font.bold: true
            text: tr.txt("SurveyMedia", "Photos: {0}   Videos: {1}",
                         [controller.currentSurveyPhotos.length, controller.currentSurveyVideos.length])
        }
        Label {
            objectName: "mediaNames"
            x: Design.px(24)
            y: mediaHeading.y + mediaHeading.height
            width: parent.width - Design.px(48)
            height: parent.height - y - Design.px(8)
            pixelSizeReference: Design.fontSizeSmall
            color: Design.secondaryTextColor
            // Names are broken between files, and what does not fit the box ends in an ellipsis.
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            verticalAlignment: Text.AlignTop
            // The latest first: they are the ones just taken.
            text: controller.currentSurveyVideos.slice().reverse()
                  .concat(controller.currentSurveyPhotos.slice().reverse()).join("   ")
        }
    }

    // Bottom: the way on.
    Button {
        objectName: "galleryButton"
        x: screen.clientColumnPos(9) + Design.px(16)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(5)
        height: screen.controlHeight(2)
        visible: Resources.exists("SurveyGalleryScreen")
        enabled: screen.surveyChosen
        text: tr.txt("ButtonGallery", "Gallery")
        onClicked: screenManager.show("SurveyGalleryScreen", {
                                          initialSurveyIndex: controller.currentSurveyIndex,
                                          surveyList: controller.querySurveyList(),
                                          videoPlaybackEnabled: true
                                      })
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

    BusyOverlay {
        objectName: "busyOverlay"
        width: screen.clientArea.width
        height: screen.clientArea.height
        running: controller.processing
    }
}
