import QtQuick 2.15
import QtQuick.Window 2.15
import Gullyvane.Application 1.0
import controls 1.0
import screens 1.0
import utils 1.0

// The one window of the program. Exactly one screen is visible at a time: the top of the page stack.
Window {
    id: root

    flags: Qt.Window | Qt.FramelessWindowHint
    width: Screen.width
    height: Screen.height
    color: "black"
    visible: true

    VirtualGeometry {
        id: virtualGeometry
        width: root.width
        height: root.height
    }

    Binding {
        target: Design
        property: "scaleFactor"
        value: virtualGeometry.scaleFactor
    }

    FontLoader {
        source: "qrc:/fonts/Roboto-Regular.ttf"
    }

    FontLoader {
        source: "qrc:/fonts/Roboto-Bold.ttf"
    }

    PageStack {
        id: pageStack
        objectName: "pageStack"
        anchors.fill: parent
        focus: true

        Keys.onPressed: {
            if (event.key === Qt.Key_Back
                    || (event.key === Qt.Key_Left && (event.modifiers & Qt.AltModifier))) {
                event.accepted = true
                screenManager.back()
            }
        }
    }

    ScreenManager {
        id: screenManager
        objectName: "screenManager"
    }

    Connections {
        target: Context.uiEngine
        // An error of the link or the program: the box says it is one.
        function onApplicationErrorOccurred(errorMessage) {
            MessageBox.error(errorMessage, "")
        }
    }

    // Only the program's own exit ends the window.
    onClosing: close.accepted = false

    Component.onCompleted: {
        if (Qt.platform.os === "android")
            root.showFullScreen()
        else
            root.showMaximized()

        screenManager.init(pageStack)
        MessageBox.init(screenManager)

        // Shown last, seen first: on a fresh start the language is chosen before the warning is read.
        screenManager.show("StartScreen")
        if (appRuntimeData.startUpProjectParamsAvailable)
            screenManager.show("StartUpProjectSetupScreen")
        screenManager.show("InitialWarningScreen")
        if (settings.freshStart)
            screenManager.show("InitialSetupScreen")
    }
}
