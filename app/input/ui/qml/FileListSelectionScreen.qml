import QtQuick 2.15
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// Asks which of the listed files may be overwritten; all start chosen but the uncheckedFiles. Shown
// with { fileList }, and shownNames where the rows are to show other names than the files' own. OK
// closes with { selectedFiles, deselectedFiles }; closing otherwise leaves the result undefined.
StandardScreen {
    id: screen
    objectName: "FileListSelectionScreen"

    property alias fileList: controller.fileList
    property alias shownNames: controller.shownNames
    property alias uncheckedFiles: controller.uncheckedFiles

    captionText: tr.txt("DialogCaption", "Select Files")

    onCloseButtonClicked: screenManager.close()

    FileListSelectionScreenController {
        id: controller
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.FileListSelectionScreen"
    }

    function accept() {
        addResultValue("selectedFiles", controller.querySelectedFiles())
        addResultValue("deselectedFiles", controller.queryDeselectedFiles())
        screenManager.close()
    }

    Label {
        objectName: "overwriteNotice"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(24)
        height: screen.controlHeight(2)
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
        text: tr.txt("OverwriteFilesNotice", "The following files already exist on your tablet - they will be overwritten by the download.\nPlease select the ones you want to overwrite.")
    }

    ListView {
        id: list
        objectName: "fileList"
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(2)
        width: screen.controlWidth(24)
        height: screen.controlHeight(14)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: controller.selectionModel
        delegate: CheckListItemDelegate {
            width: list.width
            text: modelData_FileName
            checked: modelData_Selected
            onClicked: modelData_Selected = !modelData_Selected
        }
    }

    Button {
        objectName: "okButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        text: tr.txt("TxtButtonOK", "OK")
        onClicked: screen.accept()
    }
}
