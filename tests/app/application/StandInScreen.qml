import QtQuick 2.15
import screens 1.0

// Takes the place of a screen whose feature is not built yet.
StandardScreen {
    captionText: _key
    onCloseButtonClicked: screenManager.close()
}
