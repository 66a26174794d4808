import QtQuick 2.15
import screenresources 1.0

// Gives the test access to the screen table of the engine it is created in.
QtObject {
    function keys() { return Resources.keys() }
    function get(key) { return Resources.get(key) }
    function register(key, url) { Resources.register(key, url) }
}
