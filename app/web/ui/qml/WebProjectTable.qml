import QtQuick 2.15
import QtQuick.Templates 2.15 as T
import ProjectItemRoles 1.0
import controls 1.0

// One sortable, searchable project list of the web main screen: a search field, the column titles
// and the rows (name, size, date). Names are shown as plain text, as typed.
Item {
    id: table

    property var model: null
    property int currentIndex: -1
    property bool loading: false
    property bool showImportState: false
    property string emptyText: ""
    property string searchPlaceholder: ""
    property string importSuffix: ""
    property var headerTexts: ["", "", ""]
    property int sortRole: ProjectItemRoles.RoleProjectName
    property bool sortAscending: true
    property real rowHeight: Design.px(120)
    property real headerHeight: Design.px(100)
    property string namePrefix: "project_"

    // The columns' places, shared by the titles and the rows (the header row's children also
    // count its Repeater, so they cannot be indexed by column).
    readonly property real columnSpacing: Design.px(8)
    readonly property var columnWidths: [width * 0.5 - columnSpacing, width * 0.2, width * 0.3 - columnSpacing]
    readonly property var columnXs: [0, columnWidths[0] + columnSpacing,
                                     columnWidths[0] + columnWidths[1] + 2 * columnSpacing]

    signal rowSelected(int index)
    signal sortRequested(int role)
    signal filterChanged(string text)

    function sortBy(role) {
        sortAscending = role === sortRole ? !sortAscending : true
        sortRole = role
        sortRequested(role)
    }

    TextField {
        id: searchField
        objectName: table.namePrefix + "searchField"
        width: parent.width
        height: table.headerHeight
        placeholderText: table.searchPlaceholder
        inputMethodHints: Qt.ImhNoPredictiveText
        onTextChanged: table.filterChanged(text)
    }

    Row {
        id: headerRow
        y: searchField.height + Design.px(16)
        width: parent.width
        height: table.headerHeight
        spacing: table.columnSpacing
        visible: list.count > 0

        Repeater {
            model: [ProjectItemRoles.RoleProjectName, ProjectItemRoles.RoleProjectSize, ProjectItemRoles.RoleProjectCreationDate]
            T.AbstractButton {
                id: header
                objectName: table.namePrefix + "sortHeader" + index
                readonly property bool active: table.sortRole === modelData
                width: table.columnWidths[index]
                height: headerRow.height
                focusPolicy: Qt.NoFocus
                onClicked: table.sortBy(modelData)

                background: Rectangle {
                    radius: Design.px(Design.radius)
                    color: header.down ? Design.buttonPressedColor : (header.active ? Design.highlightColor : Design.buttonColor)
                }
                contentItem: Item {
                    Label {
                        anchors.fill: parent
                        anchors.leftMargin: Design.px(24)
                        anchors.rightMargin: Design.px(56)
                        text: table.headerTexts[index]
                        // A long column title takes a second line before it loses letters.
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        font.bold: header.active
                        color: header.down ? Design.accentTextColor : Design.textColor
                    }
                    Label {
                        anchors.right: parent.right
                        anchors.rightMargin: Design.px(20)
                        anchors.verticalCenter: parent.verticalCenter
                        visible: header.active
                        text: table.sortAscending ? "\u25B2" : "\u25BC"
                        color: header.down ? Design.accentTextColor : Design.accentColor
                    }
                }
            }
        }
    }

    ListView {
        id: list
        objectName: table.namePrefix + "list"
        y: headerRow.y + headerRow.height + Design.px(8)
        width: parent.width
        height: parent.height - y
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: table.model
        currentIndex: table.currentIndex

        delegate: T.ItemDelegate {
            id: row
            objectName: table.namePrefix + modelData_ProjectName
            readonly property bool current: index === table.currentIndex
            readonly property bool pendingImport: table.showImportState && !modelData_IsImportedByWeb
            width: list.width
            height: table.rowHeight
            focusPolicy: Qt.NoFocus

            background: Rectangle {
                color: row.down ? Design.buttonPressedColor : (row.current ? Design.highlightColor : "transparent")
                radius: Design.px(Design.radius)
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: Math.max(1, Design.px(2))
                    color: Design.separatorColor
                }
            }

            contentItem: Item {
                Label {
                    objectName: "projectName"
                    x: table.columnXs[0] + Design.px(24)
                    width: table.columnWidths[0] - Design.px(24)
                    height: parent.height
                    text: modelData_ProjectName + (row.pendingImport ? " " + table.importSuffix : "")
                    font.bold: row.current
                    color: row.down ? Design.accentTextColor : (row.pendingImport ? Design.warningColor : Design.textColor)
                }
                Label {
                    objectName: "projectSize"
                    x: table.columnXs[1] + Design.px(24)
                    width: table.columnWidths[1] - Design.px(48)
                    height: parent.height
                    text: modelData_ProjectSize
                    color: row.down ? Design.accentTextColor : Design.secondaryTextColor
                }
                Label {
                    objectName: "projectCreationDate"
                    x: table.columnXs[2] + Design.px(24)
                    width: table.columnWidths[2] - Design.px(48)
                    height: parent.height
                    text: modelData_ProjectCreationDate
                    color: row.down ? Design.accentTextColor : Design.secondaryTextColor
                }
            }

            onClicked: table.rowSelected(index)
            onDoubleClicked: table.rowSelected(index)
        }
    }

    Label {
        objectName: table.namePrefix + "emptyText"
        x: Design.px(24)
        y: list.y + Design.px(24)
        width: parent.width - Design.px(48)
        height: table.rowHeight
        visible: list.count === 0 && !table.loading
        color: Design.secondaryTextColor
        wrapMode: Text.WordWrap
        text: table.emptyText
    }

    BusyRing {
        anchors.horizontalCenter: list.horizontalCenter
        y: list.y + Design.px(80)
        visible: table.loading
    }
}
