import QtQuick 2.15
import screens 1.0

// Records what the screen manager does to it in the shared journal array.
BaseScreen {
    id: screen

    property var journal: []
    property bool locked: false

    function init() { journal.push(_key + ":init") }
    function deinit() { journal.push(_key + ":deinit") }
    function enter() { journal.push(_key + ":enter") }
    function leave() { journal.push(_key + ":leave") }
    function isLocked() { return locked }

    Component.onDestruction: journal.push(_key + ":destroyed")
}
