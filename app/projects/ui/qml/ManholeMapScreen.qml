import QtQuick 2.15
import QtLocation 5.15
import QtPositioning 5.15
import ScreenControllers 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// The open project's manholes on a map around the tablet. The map tiles come from the tile server
// the settings name. OK hands back { manholeName: <name> }.
StandardScreen {
    id: screen
    objectName: "ManholeMapScreen"

    property string initialManholeName

    captionText: tr.txt("DialogCaption", "Manhole Map")
    onCloseButtonClicked: screenManager.close()

    ManholeMapScreenController {
        id: controller
    }

    Translator {
        id: tr
        translationClassName: "Halvorstead.App.ManholeMapScreen"
    }

    Component.onCompleted: {
        controller.selectManholeByName(initialManholeName)
        if (controller.initialCenter.isValid)
            map.center = controller.initialCenter
    }

    function accept() {
        addResultValue("manholeName", controller.currentManholeName)
        screenManager.close()
    }

    Plugin {
        id: mapPlugin
        name: "osm"
        // Only the configured server is asked, for tiles and for nothing else.
        PluginParameter { name: "osm.useragent"; value: "Gullyvane" }
        PluginParameter { name: "osm.mapping.providersrepository.disabled"; value: true }
        // The tile's "z/x/y.png" is appended to the address as it stands.
        PluginParameter {
            name: "osm.mapping.custom.host"
            value: settings.mapTileServer.endsWith("/") ? settings.mapTileServer : settings.mapTileServer + "/"
        }
    }

    Rectangle {
        id: mapFrame
        x: screen.clientColumnPos(0)
        y: screen.clientRowPos(0)
        width: screen.controlWidth(24)
        height: screen.controlHeight(16)
        radius: Design.px(Design.radius)
        color: Design.backgroundColor
        clip: true

        Map {
            id: map
            objectName: "map"
            anchors.fill: parent
            plugin: mapPlugin
            // Tiles are 256 pixels on any screen: on the dense raster one level deeper keeps
            // streets and manholes as far apart as on the plain one.
            zoomLevel: 18 + Math.max(0, Math.round(Math.log(Design.scaleFactor * 2) / Math.LN2))
            copyrightsVisible: false
            Component.onCompleted: {
                for (var i = supportedMapTypes.length - 1; i >= 0; --i) {
                    if (supportedMapTypes[i].style === MapType.CustomMap) {
                        activeMapType = supportedMapTypes[i]
                        break
                    }
                }
            }

            MapItemView {
                z: 1
                model: controller.manholeMapModel
                delegate: MapQuickItem {
                    objectName: "manholeMarker_" + modelData_ManholeName
                    readonly property bool current: index === controller.currentManholeIndex
                    coordinate: modelData_ManholeCoordinate
                    visible: modelData_ManholeCoordinate.isValid
                    anchorPoint.x: marker.width / 2
                    anchorPoint.y: dot.height / 2
                    z: current ? 2 : 1
                    sourceItem: Item {
                        id: marker
                        width: Math.max(dot.width, nameBox.width)
                        height: dot.height + nameBox.height + Design.px(8)

                        Rectangle {
                            id: dot
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Design.px(current ? 72 : 56)
                            height: width
                            radius: width / 2
                            color: current ? Design.accentColor : Design.captionColor
                            border.width: Design.px(6)
                            border.color: "white"
                        }
                        Rectangle {
                            id: nameBox
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: dot.height + Design.px(8)
                            width: nameLabel.implicitWidth + Design.px(32)
                            height: nameLabel.implicitHeight + Design.px(12)
                            radius: Design.px(Design.radius)
                            color: current ? Design.accentColor : "#d0232a31"
                            Label {
                                id: nameLabel
                                anchors.centerIn: parent
                                font.bold: current
                                color: current ? Design.accentTextColor : Design.textColor
                                text: modelData_ManholeName
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -Design.px(16)
                            onClicked: controller.currentManholeIndex = index
                            onDoubleClicked: {
                                controller.currentManholeIndex = index
                                screen.accept()
                            }
                        }
                    }
                }
            }

            MapQuickItem {
                objectName: "positionMarker"
                coordinate: controller.currentPosition
                visible: controller.currentPosition.isValid
                anchorPoint.x: positionDot.width / 2
                anchorPoint.y: positionDot.height / 2
                // Over the manholes, yet a name beneath it still shows through.
                z: 2
                opacity: 0.7
                sourceItem: Rectangle {
                    id: positionDot
                    width: Design.px(44)
                    height: width
                    radius: width / 2
                    color: "#2979ff"
                    border.width: Design.px(8)
                    border.color: "white"
                }
            }
        }
    }

    Label {
        objectName: "currentManholeName"
        x: screen.clientColumnPos(0) + Design.px(16)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(17)
        height: screen.controlHeight(2)
        font.bold: true
        text: controller.currentManholeName
    }

    Button {
        objectName: "okButton"
        x: screen.clientColumnPos(18)
        y: screen.clientRowPos(16)
        width: screen.controlWidth(6)
        height: screen.controlHeight(2)
        enabled: controller.currentManholeIndex >= 0
        text: tr.txt("ButtonOK", "OK")
        onClicked: screen.accept()
    }
}
