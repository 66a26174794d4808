import QtQuick 2.15
import screenresources 1.0

// Shows screens by their name in the screen table and keeps them stacked on the page stack.
QtObject {
    id: manager

    property Item stackView: null

    function init(stack) {
        stackView = stack
    }

    // Shows the screen of that name unless one of that name is already on the stack.
    function show(key, args) {
        if (_stackContains(key)) {
            console.log("PageStack contains screen: " + key)
            return undefined
        }
        return _show(key, args)
    }

    // The Back key: the top screen may answer it itself (an inspection screen asks whether to
    // disconnect); otherwise it closes as close() does.
    function back() {
        if (stackView.depth > 0 && stackView.currentItem.backRequested())
            return
        close()
    }

    // Closes the top screen, unless it is the last one or locked.
    function close() {
        if (!_topMayBeClosed())
            return
        _closeTop(true)
    }

    // Closes the screen and every screen shown over it, locked or not: the work they served has
    // ended (an inspection screen whose connection is gone). Screens kept on dismiss (message
    // boxes that only inform) stay, in their order, on top of what remains, so that the user still
    // reads them. Nothing happens to the bottom screen or to a screen not on the stack.
    function dismiss(screen) {
        var index = _indexOf(screen)
        if (index < 1)
            return
        var kept = []
        while (stackView.depth > index) {
            var top = stackView.currentItem
            if (top !== screen && top.keptOnDismiss) {
                _leave(top)
                stackView.pop()
                kept.unshift(top)
            } else {
                _closeTop(false)
            }
        }
        for (var i = 0; i < kept.length; ++i)
            stackView.push(kept[i])
        if (stackView.currentItem)
            _enter(stackView.currentItem)
    }

    function _indexOf(screen) {
        for (var i = 0; i < stackView.depth; ++i) {
            if (stackView.get(i) === screen)
                return i
        }
        return -1
    }

    function _show(key, args) {
        var screen = _create(key, args)
        if (!screen)
            return undefined

        while (stackView.depth > 0) {
            var top = stackView.currentItem
            if (_topMayBeClosed() && top.autoCloseOnLeave) {
                _closeTop(false)
            } else {
                _leave(top)
                break
            }
        }

        screen.init()
        _enter(screen)
        stackView.push(screen)
        return screen
    }

    function _create(key, args) {
        if (!key) {
            console.warn("Screen add error: Empty key!")
            return null
        }
        if (!Resources.exists(key)) {
            console.warn("Screen add error: Invalid key: " + key)
            return null
        }
        var component = Qt.createComponent(Resources.get(key))
        if (component.status !== Component.Ready) {
            console.warn("Screen add error: component not ready! " + component.errorString())
            return null
        }
        var properties = {}
        if (args !== undefined && args !== null) {
            for (var name in args)
                properties[name] = args[name]
        }
        properties["_key"] = key
        properties["visible"] = false
        var screen = component.createObject(stackView, properties)
        if (!screen) {
            console.warn("Screen add error: cannot create object")
            return null
        }
        return screen
    }

    function _stackContains(key) {
        for (var i = 0; i < stackView.depth; ++i) {
            if (stackView.get(i)._key === key)
                return true
        }
        return false
    }

    function _topMayBeClosed() {
        return stackView.depth > 1 && !stackView.currentItem.isLocked()
    }

    function _closeTop(enterBelow) {
        var top = stackView.currentItem
        _leave(top)
        top.deinit()
        stackView.pop()
        var callback = top.screenCallback
        if (typeof callback === "function") {
            // A failing callback must not leave a popped screen alive or the screen below hidden.
            try {
                callback(top.result)
            } catch (e) {
                console.warn("Screen callback error: " + top._key + ": " + e)
            }
        }
        top.destroy()
        if (enterBelow && stackView.currentItem)
            _enter(stackView.currentItem)
    }

    // Entering and leaving happen once per change: a callback that shows a screen while another
    // one closes must not enter or leave a screen twice.
    function _leave(screen) {
        if (!screen._entered)
            return
        if (Qt.inputMethod.visible)
            Qt.inputMethod.hide()
        screen._entered = false
        screen.visible = false
        screen.leave()
    }

    function _enter(screen) {
        if (screen._entered)
            return
        screen._entered = true
        screen.enter()
        screen.visible = true
        screen.forceActiveFocus()
    }
}
