import QtQuick 2.15
import Communication 1.0

// Tells a screen about camera files that the connection to the system has ended: at once while
// the screen is on top, else as soon as it is on top again (its enter() calls screenEntered()).
Item {
    id: watch
    visible: false

    property Item watchedScreen: null
    signal lost()

    property bool _pending: false

    // Without the system object there is no connection to watch.
    function connectionLost() {
        if (typeof system === "undefined" || system === null)
            return false
        var state = system.connection.state
        return state === CommunicationTypes.ConnectionShuttingDown || state === CommunicationTypes.ConnectionOffline
               || state === CommunicationTypes.ConnectionReestablishing
    }

    function check() {
        if (!connectionLost())
            return
        if (watchedScreen && watchedScreen._entered)
            lost()
        else
            _pending = true
    }

    function screenEntered() {
        if (!_pending)
            return
        _pending = false
        Qt.callLater(watch.lost)
    }

    Connections {
        target: typeof system !== "undefined" ? system.connection : null
        function onStateChanged() {
            watch.check()
        }
    }

    // Opened just as the connection ended.
    Component.onCompleted: check()
}
