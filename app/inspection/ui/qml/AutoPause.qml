import QtQuick 2.15
import controls 1.0
import utils 1.0
import Multimedia 1.0
import Communication 1.0

// Pauses the inspection after the configured time without a touch: the video output goes off, a
// running recording pauses and the light goes off. Any touch brings all three back.
Item {
    id: autoPause
    objectName: "autoPause"
    anchors.fill: parent

    readonly property int delaySeconds: settings.autoPauseDelay
    property bool paused: false
    property int lightIntensity: 0
    property bool recordingWasRunning: false

    Translator {
        id: tr
        translationClassName: "Halvorstead.Peerscope.App.InspectionScreen"
    }

    function pause() {
        if (paused || !armed)
            return
        paused = true
        liveVideo.stream.videoOutputEnabled = false
        recordingWasRunning = liveVideo.recorder.state === MultimediaTypes.RecordingRunning
        if (recordingWasRunning)
            liveVideo.recorder.pause()
        lightIntensity = system.control.lightIntensity
        if (lightIntensity > 0)
            system.control.lightIntensity = 0
    }

    function resume() {
        if (!paused)
            return
        paused = false
        liveVideo.stream.videoOutputEnabled = true
        if (recordingWasRunning && liveVideo.recorder.state === MultimediaTypes.RecordingPaused)
            liveVideo.recorder.resume()
        if (lightIntensity > 0)
            system.control.lightIntensity = lightIntensity
    }

    // The idle time counts only with a delay set and the system online under control: a delay of 0
    // (the value of a missing setting) switches the pause off. Every touch starts it anew.
    readonly property bool online: typeof system !== "undefined"
                                   && system.connection.state === CommunicationTypes.ConnectionOnline
                                   && system.connection.controlOnline
    readonly property bool armed: delaySeconds > 0 && !paused && online

    function restartIdleTime() {
        if (armed)
            idleTimer.restart()
        else
            idleTimer.stop()
    }

    onArmedChanged: restartIdleTime()
    onDelaySecondsChanged: restartIdleTime()

    Timer {
        id: idleTimer
        objectName: "idleTimer"
        interval: Math.max(1, autoPause.delaySeconds) * 1000
        onTriggered: {
            if (autoPause.armed)
                autoPause.pause()
        }
    }

    // Sees every touch without taking it from the controls below.
    MouseArea {
        anchors.fill: parent
        enabled: !autoPause.paused
        propagateComposedEvents: true
        onPressed: function(mouse) {
            autoPause.restartIdleTime()
            mouse.accepted = false
        }
    }

    Component.onCompleted: restartIdleTime()

    Rectangle {
        objectName: "autoPauseOverlay"
        anchors.fill: parent
        visible: autoPause.paused
        color: "#c0000000"
        Label {
            anchors.centerIn: parent
            text: tr.txt("AutoPaused", "Paused. Touch the screen to continue.")
        }
        MouseArea {
            anchors.fill: parent
            onClicked: autoPause.resume()
        }
    }
}
