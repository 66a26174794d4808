pragma Singleton
import QtQuick 2.15

// Colours and sizes of the styled controls. Sizes are reference pixels of the 2560 x 1600 raster;
// px() turns them into real pixels with the scale factor the root window sets from its geometry.
QtObject {
    property real scaleFactor: 1.0

    function px(v) {
        return v * scaleFactor
    }

    // Text sizes never drop below one real pixel: a zero size is refused by the font engine.
    function fontPx(v) {
        return Math.max(1, Math.round(v * scaleFactor))
    }

    readonly property string fontFamily: "Roboto"

    readonly property int fontSizeSmall: 32
    readonly property int fontSizeNormal: 40
    readonly property int fontSizeLarge: 48
    readonly property int fontSizeCaption: 52

    readonly property int radius: 16
    readonly property int borderWidth: 3
    readonly property int touchMinimum: 96

    readonly property color backgroundColor: "#15191d"
    readonly property color surfaceColor: "#232a31"
    readonly property color captionColor: "#2f3d4b"
    readonly property color errorCaptionColor: "#8c2b22"
    readonly property color textColor: "#f2f4f5"
    readonly property color secondaryTextColor: "#a9b3bc"
    readonly property color disabledTextColor: "#6b747c"
    readonly property color accentColor: "#f0a000"
    readonly property color accentTextColor: "#15191d"
    readonly property color warningColor: "#ffb74d"
    readonly property color buttonColor: "#3a4854"
    readonly property color buttonPressedColor: "#f0a000"
    readonly property color buttonDisabledColor: "#2a3239"
    readonly property color inputColor: "#0f1215"
    readonly property color highlightColor: "#4a5e70"
    readonly property color separatorColor: "#3a4550"

    // Thumbnails of the galleries, in reference pixels.
    readonly property int galleryThumbnailWidth: 580
    readonly property int galleryThumbnailHeight: 468
}
