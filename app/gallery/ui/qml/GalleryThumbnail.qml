import QtQuick 2.15
import controls 1.0

// One item of a gallery grid: its picture (the file's thumbnail from the "Thumbnail" provider, or a
// fixed picture such as a folder), its name, a text over the picture, a play mark for videos and a
// check box while selecting.
Item {
    id: thumbnail

    // A file whose thumbnail is shown, or an empty URL with a fixed picture.
    property url fileUrl
    property url picture
    property string fileName
    property bool video: false
    property string overlayText
    property bool selectionMode: false
    property bool selected: false
    property bool selectable: true

    signal clicked()
    signal doubleClicked()

    // Asks for the thumbnail again (the file changed).
    function reload() {
        image.source = ""
        image.source = Qt.binding(function() { return thumbnail.imageSource })
    }

    // Whether a change of model data with these roles names the file: a change of the selection
    // names none and leaves the picture alone.
    function fileChanged(roles) {
        for (var i = 0; i < roles.length; ++i) {
            if (roles[i] === 259 /* modelData_FileUrl */)
                return true
        }
        return false
    }

    readonly property string imageSource: picture.toString() !== "" ? picture.toString()
                                         : fileUrl.toString() !== "" ? "image://Thumbnail/" + fileUrl.toString() : ""
    readonly property real margin: Design.px(12)

    opacity: enabled ? 1.0 : 0.4

    // The thumbnail cache lives as long as some thumbnail is shown.
    readonly property var _cache: typeof thumbnailCache !== "undefined" ? thumbnailCache : null
    Component.onCompleted: if (_cache) _cache.addViewer()
    Component.onDestruction: if (_cache) _cache.removeViewer()

    Rectangle {
        id: frame
        anchors.fill: parent
        anchors.margins: thumbnail.margin
        radius: Design.px(Design.radius)
        color: thumbnail.selected ? Design.highlightColor : Design.buttonDisabledColor
        border.width: thumbnail.selected ? Design.px(Design.borderWidth * 2) : 0
        border.color: Design.accentColor

        Image {
            id: image
            objectName: "thumbnailImage"
            x: Design.px(8)
            y: Design.px(8)
            width: parent.width - 2 * x
            height: parent.height - nameLabel.height - 2 * y
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            // The thumbnail service keeps its own cache and says when a file changed.
            cache: false
            sourceSize.width: Math.max(1, Math.round(width))
            sourceSize.height: Math.max(1, Math.round(height))
            source: thumbnail.imageSource
        }

        Rectangle {
            anchors.centerIn: image
            width: Math.min(image.width, image.height) * 0.3
            height: width
            radius: width / 2
            visible: thumbnail.video && image.status === Image.Ready
            color: "#99000000"
            border.width: Math.max(1, Design.px(3))
            border.color: "#e0ffffff"
            Text {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: parent.width * 0.05
                text: "\u25B6"
                color: "white"
                font.pixelSize: parent.height * 0.5
            }
        }

        Rectangle {
            objectName: "overlay"
            x: image.x
            width: image.width
            height: overlayLabel.implicitHeight + Design.px(16)
            anchors.bottom: image.bottom
            visible: thumbnail.overlayText !== ""
            color: "#b0000000"
            Label {
                id: overlayLabel
                anchors.fill: parent
                anchors.leftMargin: Design.px(12)
                anchors.rightMargin: Design.px(12)
                horizontalAlignment: Text.AlignHCenter
                pixelSizeReference: Design.fontSizeSmall
                color: Design.warningColor
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                text: thumbnail.overlayText
            }
        }

        Label {
            id: nameLabel
            objectName: "fileName"
            x: Design.px(12)
            width: parent.width - 2 * x
            height: Design.px(56)
            anchors.bottom: parent.bottom
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            pixelSizeReference: Design.fontSizeSmall
            text: thumbnail.fileName
        }

        Rectangle {
            objectName: "checkBox"
            x: image.x + Design.px(12)
            y: image.y + Design.px(12)
            width: Design.px(72)
            height: width
            radius: Design.px(8)
            visible: thumbnail.selectionMode && thumbnail.selectable
            color: thumbnail.selected ? Design.accentColor : "#99000000"
            border.width: Math.max(1, Design.px(Design.borderWidth))
            border.color: "white"
            Text {
                anchors.centerIn: parent
                visible: thumbnail.selected
                text: "\u2713"
                color: Design.accentTextColor
                font.pixelSize: parent.height * 0.7
                font.bold: true
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: thumbnail.clicked()
        onDoubleClicked: thumbnail.doubleClicked()
    }
}
