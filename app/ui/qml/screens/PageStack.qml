import QtQuick 2.15

// The stack of shown screens; the top one is the visible screen. No transitions: a screen is there
// or it is not.
Item {
    id: stack

    property var _items: []
    property int depth: 0
    property Item currentItem: null

    function push(item) {
        _items.push(item)
        item.z = _items.length
        _update()
    }

    function pop() {
        if (_items.length === 0)
            return null
        var item = _items.pop()
        _update()
        return item
    }

    function get(index) {
        return (index >= 0 && index < _items.length) ? _items[index] : null
    }

    function _update() {
        depth = _items.length
        currentItem = _items.length > 0 ? _items[_items.length - 1] : null
    }
}
