import QtQuick 2.15
import controls 1.0

// Plain text by default: names from outside (networks, files, projects) must never be read as markup.
Text {
    property int pixelSizeReference: Design.fontSizeNormal

    color: enabled ? Design.textColor : Design.disabledTextColor
    font.family: Design.fontFamily
    font.pixelSize: Design.fontPx(pixelSizeReference)
    textFormat: Text.PlainText
    elide: Text.ElideRight
    verticalAlignment: Text.AlignVCenter
}
