import QtQuick 2.15
import controls 1.0

// The editor's colours as touch-sized swatches, five to a row; the chosen one is ringed.
Grid {
    id: palette

    property alias model: swatches.model
    property color current

    signal chosen(color color)

    columns: 5
    spacing: Design.px(14)
    readonly property real swatchSize: (width - (columns - 1) * spacing) / columns

    Repeater {
        id: swatches
        delegate: Item {
            objectName: "swatch_" + index
            width: palette.swatchSize
            height: palette.swatchSize
            readonly property bool current: Qt.colorEqual(palette.current, modelData_Color)

            Rectangle {
                anchors.fill: parent
                radius: Design.px(Design.radius)
                color: Design.inputColor
                border.width: parent.current ? Design.px(6) : Design.px(2)
                border.color: parent.current ? Design.accentColor : Design.separatorColor
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: Design.px(14)
                radius: Design.px(8)
                color: modelData_Color
                border.width: Math.max(1, Design.px(2))
                border.color: Design.separatorColor
                // "None": a slash across an empty swatch.
                Rectangle {
                    visible: modelData_Color.a === 0
                    anchors.centerIn: parent
                    width: parent.width * 1.2
                    height: Math.max(2, Design.px(5))
                    rotation: -45
                    color: "#e05050"
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: palette.enabled
                onClicked: palette.chosen(modelData_Color)
            }
        }
    }
}
