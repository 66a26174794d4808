import QtQuick 2.15

// The media view of the camera gallery: a file on the camera full size, to be downloaded or
// deleted. It closes itself when the connection to the system ends.
MediaViewScreen {
    id: screen
    objectName: "RemoteMediaViewScreen"

    property bool _closing: false

    function enter() {
        connectionWatch.screenEntered()
    }

    CameraConnectionWatch {
        id: connectionWatch
        watchedScreen: screen
        onLost: {
            if (screen._closing)
                return
            screen._closing = true
            screenManager.close()
        }
    }
}
