import QtQuick 2.15
import controls 1.0
import screens 1.0
import utils 1.0

// Picks one text of a list. Tapping an item closes the screen with the result
// { index: <position>, text: <item> }; closing it otherwise leaves the result undefined.
StandardScreen {
    id: screen

    property var items: []
    property int currentIndex: -1

    onCloseButtonClicked: screenManager.close()

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.ItemSelectionScreen"
    }

    function select(index) {
        if (index < 0 || index >= items.length)
            return
        addResultValue("index", index)
        addResultValue("text", String(items[index]))
        screenManager.close()
    }

    // The height of a row of one line (ListItemDelegate's least height).
    readonly property real rowHeight: Design.px(Design.touchMinimum + 24)

    ListView {
        id: list
        objectName: "itemList"
        x: screen.clientColumnPos(1)
        y: screen.clientRowPos(1)
        width: screen.controlWidth(22)
        // Whole rows: a list scrolled to its current item shows no row cut off at its top.
        height: Math.max(1, Math.floor(screen.controlHeight(16) / screen.rowHeight)) * screen.rowHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: screen.items
        currentIndex: screen.currentIndex
        delegate: ListItemDelegate {
            width: list.width
            text: String(modelData)
            current: index === screen.currentIndex
            onClicked: screen.select(index)
        }
        Component.onCompleted: positionViewAtIndex(Math.max(0, screen.currentIndex), ListView.Contain)
    }

    Label {
        objectName: "noItemsText"
        anchors.centerIn: list
        visible: screen.items.length === 0
        text: tr.txt("NoItems", "No items available.")
        color: Design.secondaryTextColor
    }
}
