import QtQuick 2.15
import screens 1.0
import utils 1.0
import Communication 1.0
import Multimedia 1.0

// What the inspection screens share around their view: the disconnect question, closing when
// the connection ends, the busy indicator while a project opens, and pausing a running
// recording while another screen covers this one.
BaseScreen {
    id: screen

    property QtObject controller
    default property alias viewData: content.data

    readonly property bool recording: typeof liveVideo !== "undefined"
                                      && liveVideo.recorder.state !== MultimediaTypes.RecordingStopped

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.InspectionScreen"
    }

    function askDisconnect() {
        var question = tr.txt("DisconnectQuestion", "Disconnect from the system?")
        if (typeof system !== "undefined" && system.caps.remoteShutdownAvailable) {
            MessageBox.question(question, tr.txt("Disconnect", "Disconnect"), function(result) {
                var action = MessageBox.action(result)
                if (action === MessageBox.Action.Yes)
                    system.connection.close(true)
                else if (action === MessageBox.Action.No)
                    system.connection.close(false)
            }, true, false, tr.txt("DisconnectAndShutDown", "Shut down system"),
               tr.txt("DisconnectOnly", "Disconnect only"))
            return
        }
        MessageBox.question(question, tr.txt("Disconnect", "Disconnect"), function(result) {
            if (MessageBox.action(result) === MessageBox.Action.Yes)
                system.connection.close(false)
        })
    }

    function stopRecording() {
        if (recording)
            liveVideo.recorder.stop()
    }

    readonly property bool connected: typeof system !== "undefined"
                                      && system.connection.state !== CommunicationTypes.ConnectionOffline

    // Locked while the system is connected: only a disconnect ends the screen (it goes by itself
    // once the connection is offline), or the start screen would face a connection without one.
    function isLocked() {
        return recording || connected
    }

    // Back asks as the Disconnect button does.
    function backRequested() {
        if (!connected)
            return false
        askDisconnect()
        return true
    }

    property bool _pausedRecording: false
    function leave() {
        if (typeof liveVideo !== "undefined" && liveVideo.recorder.state === MultimediaTypes.RecordingRunning) {
            liveVideo.recorder.pause()
            _pausedRecording = true
        }
    }
    function enter() {
        if (_pausedRecording) {
            _pausedRecording = false
            liveVideo.recorder.resume()
        }
    }
    function deinit() {
        stopRecording()
    }

    // Without its connection the screen can do nothing: it goes, with whatever covers it, whenever
    // that happens; boxes that tell why stay on top of the start screen.
    function closeIfOffline() {
        if (typeof system === "undefined" || system.connection.state !== CommunicationTypes.ConnectionOffline
                || typeof screenManager === "undefined")
            return
        stopRecording()
        screenManager.dismiss(screen)
    }

    Connections {
        target: typeof system !== "undefined" ? system.connection : null
        function onStateChanged() {
            screen.closeIfOffline()
        }
    }

    Component.onCompleted: Qt.callLater(closeIfOffline)

    Item {
        id: content
        anchors.fill: parent
    }

    // Busy while the last project opens.
    Rectangle {
        anchors.fill: parent
        visible: screen.controller !== null && screen.controller.processing
        color: "#80000000"
        MouseArea { anchors.fill: parent }
        BusyIndicatorBar { anchors.centerIn: parent }
    }
}
