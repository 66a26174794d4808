import QtQuick 2.15
import screens 1.0

// Stands in for a screen of the table whose feature is not built into this test.
StandardScreen {
    captionText: _key
    onCloseButtonClicked: screenManager.close()
}
