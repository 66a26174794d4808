import QtQuick 2.15
import QtTest 1.2
import screens 1.0
import screenresources 1.0

Item {
    id: root
    width: 1280
    height: 800

    PageStack {
        id: pageStack
        anchors.fill: parent
    }

    ScreenManager {
        id: screenManager
    }

    TestCase {
        id: testCase
        name: "ScreenManager"
        when: windowShown

        property var journal: []

        function initTestCase() {
            Resources.register("TestBottom", Qt.resolvedUrl("TestScreen.qml"))
            Resources.register("TestA", Qt.resolvedUrl("TestScreen.qml"))
            Resources.register("TestB", Qt.resolvedUrl("TestScreen.qml"))
            Resources.register("TestC", Qt.resolvedUrl("TestScreen.qml"))
            Resources.register("Broken", Qt.resolvedUrl("BrokenScreen.qml"))
            Resources.register("Required", Qt.resolvedUrl("RequiredScreen.qml"))
            screenManager.init(pageStack)
        }

        function init() {
            journal = []
            verify(screenManager.show("TestBottom", { journal: journal }))
            journal.length = 0
            qmlWarnings.clear()
        }

        function cleanup() {
            while (pageStack.depth > 0)
                pageStack.pop().destroy()
            compare(qmlWarnings.count, 0, qmlWarnings.text)
        }

        function keysOnStack() {
            var keys = []
            for (var i = 0; i < pageStack.depth; ++i)
                keys.push(pageStack.get(i)._key)
            return keys
        }

        function test_showCreatesScreenWithArgumentsOnTop() {
            var bottom = pageStack.currentItem
            var screen = screenManager.show("TestA", { journal: journal, caption: "Given" })
            verify(screen)
            compare(screen._key, "TestA")
            compare(screen.caption, "Given")
            compare(pageStack.depth, 2)
            compare(pageStack.currentItem, screen)
            verify(screen.visible)
            verify(!bottom.visible)
            compare(journal, ["TestBottom:leave", "TestA:init", "TestA:enter"])
        }

        function test_showOfKeyOnStackShowsNothing() {
            verify(screenManager.show("TestA", { journal: journal }))
            verify(screenManager.show("TestB", { journal: journal }))
            journal.length = 0
            compare(screenManager.show("TestA", { journal: journal }), undefined)
            compare(keysOnStack(), ["TestBottom", "TestA", "TestB"])
            compare(journal, [])
            // The message box's way in does not look at the stack.
            verify(screenManager._show("TestA", { journal: journal }))
            compare(keysOnStack(), ["TestBottom", "TestA", "TestB", "TestA"])
        }

        function test_showFailure_data() {
            return [
                { tag: "empty key", key: "", warning: /^Screen add error: Empty key!$/ },
                { tag: "undefined key", key: undefined, warning: /^Screen add error: Empty key!$/ },
                { tag: "unknown key", key: "NoSuchScreen", warning: /^Screen add error: Invalid key: NoSuchScreen$/ },
                { tag: "broken file", key: "Broken", warning: /^Screen add error: component not ready! .*NoSuchType/ },
                { tag: "creation fails", key: "Required", warning: /^Screen add error: cannot create object$/ }
            ]
        }

        function test_showFailure(data) {
            var bottom = pageStack.currentItem
            if (data.key === "Required")
                ignoreWarning(/Required property mustBeGiven was not initialized/)
            ignoreWarning(data.warning)
            compare(screenManager.show(data.key, { journal: journal }), undefined)
            compare(pageStack.depth, 1)
            verify(bottom.visible)
            compare(journal, [])
            qmlWarnings.clear()
        }

        function test_closeWithOneScreenDoesNothing() {
            screenManager.close()
            compare(pageStack.depth, 1)
            verify(pageStack.currentItem.visible)
            compare(journal, [])
        }

        function test_lockedScreenStays() {
            var screen = screenManager.show("TestA", { journal: journal, locked: true })
            journal.length = 0
            screenManager.close()
            compare(pageStack.currentItem, screen)
            verify(screen.visible)
            compare(journal, [])
            screen.locked = false
            screenManager.close()
            compare(pageStack.depth, 1)
        }

        function test_closeOrder() {
            var bottom = pageStack.currentItem
            var seenAtCallback = null
            var screen = screenManager.show("TestA", {
                journal: journal,
                screenCallback: function(result) {
                    journal.push("callback:" + result)
                    seenAtCallback = { depth: pageStack.depth, bottomVisible: bottom.visible }
                }
            })
            screen.result = 42
            journal.length = 0
            screenManager.close()
            compare(journal, ["TestA:leave", "TestA:deinit", "callback:42", "TestBottom:enter"])
            // Popped before the callback; the screen below is entered only after it.
            compare(seenAtCallback.depth, 1)
            compare(seenAtCallback.bottomVisible, false)
            verify(bottom.visible)
            tryVerify(function() { return journal.indexOf("TestA:destroyed") >= 0 })
        }

        function test_failingCallbackStillEntersScreenBelow() {
            var bottom = pageStack.currentItem
            screenManager.show("TestA", { journal: journal, screenCallback: function() { throw new Error("broken") } })
            ignoreWarning(/^Screen callback error: TestA: Error: broken$/)
            screenManager.close()
            compare(pageStack.depth, 1)
            verify(bottom.visible)
            tryVerify(function() { return journal.indexOf("TestA:destroyed") >= 0 })
        }

        function test_callbackShowsNextScreen() {
            var bottom = pageStack.currentItem
            var next = null
            screenManager.show("TestA", { journal: journal,
                                          screenCallback: function() { next = screenManager.show("TestB", { journal: journal }) } })
            journal.length = 0
            screenManager.close()
            compare(keysOnStack(), ["TestBottom", "TestB"])
            compare(pageStack.currentItem, next)
            verify(next.visible)
            verify(!bottom.visible)
            // Each screen is left or entered once: the screen below stays left, the new one is entered once.
            compare(journal, ["TestA:leave", "TestA:deinit", "TestB:init", "TestB:enter"])
            screenManager.close()
            compare(journal.slice(-3), ["TestB:leave", "TestB:deinit", "TestBottom:enter"])
            verify(bottom.visible)
        }

        function test_screenWithoutCallbackCloses() {
            screenManager.show("TestA", { journal: journal })
            screenManager.close()
            compare(pageStack.depth, 1)
        }

        function test_autoCloseOnLeave() {
            var results = []
            screenManager.show("TestA", { journal: journal, autoCloseOnLeave: true,
                                          screenCallback: function(r) { results.push("A") } })
            screenManager.show("TestB", { journal: journal, autoCloseOnLeave: true,
                                          screenCallback: function(r) { results.push("B") } })
            compare(keysOnStack(), ["TestBottom", "TestB"])
            journal.length = 0
            screenManager.show("TestC", { journal: journal })
            compare(keysOnStack(), ["TestBottom", "TestC"])
            compare(results, ["A", "B"])
            // Closing on the way does not enter the screen below, which stays left (and is not left twice).
            compare(journal, ["TestB:leave", "TestB:deinit", "TestC:init", "TestC:enter"])
            verify(!pageStack.get(0).visible)
        }

        function test_lockedAutoCloseScreenIsOnlyLeft() {
            screenManager.show("TestA", { journal: journal, autoCloseOnLeave: true, locked: true })
            journal.length = 0
            screenManager.show("TestB", { journal: journal })
            compare(keysOnStack(), ["TestBottom", "TestA", "TestB"])
            compare(journal, ["TestA:leave", "TestB:init", "TestB:enter"])
        }

        function test_autoCloseBottomScreenStays() {
            // The only screen on the stack may not be closed, even when it asks to be.
            pageStack.currentItem.autoCloseOnLeave = true
            screenManager.show("TestA", { journal: journal })
            compare(keysOnStack(), ["TestBottom", "TestA"])
        }

        // An inspection screen whose connection ended goes, with what covers it; boxes that only
        // inform stay on top of what remains.
        function test_dismiss_data() {
            return [
                { tag: "top screen", over: [], expected: ["TestBottom"] },
                { tag: "under a question", over: ["question"], expected: ["TestBottom"], callbacks: ["TestB"] },
                { tag: "under an information box", over: ["info"], expected: ["TestBottom", "Info1"] },
                { tag: "under a locked screen and boxes", over: ["locked", "info", "question", "info"],
                  expected: ["TestBottom", "Info1", "Info2"], callbacks: ["TestB", "TestC"] }
            ]
        }

        function test_dismiss(data) {
            var callbacks = []
            var screen = screenManager.show("TestA", { journal: journal, locked: true })
            var infos = 0
            for (var i = 0; i < data.over.length; ++i) {
                var kind = data.over[i]
                if (kind === "info") {
                    ++infos
                    screenManager._show("TestBottom", { journal: journal, keptOnDismiss: true, caption: "Info" + infos })
                } else {
                    var key = kind === "locked" ? "TestB" : "TestC"
                    if (kind === "question" && data.over.indexOf("locked") < 0)
                        key = "TestB"
                    screenManager._show(key, { journal: journal, locked: kind === "locked",
                                               screenCallback: function(k) { return function() { callbacks.push(k) } }(key) })
                }
            }
            var top = pageStack.currentItem
            journal.length = 0
            screenManager.dismiss(screen)
            var shown = []
            for (var j = 0; j < pageStack.depth; ++j)
                shown.push(j === 0 ? pageStack.get(j)._key : pageStack.get(j).caption)
            compare(shown, data.expected)
            compare(callbacks.sort(), (data.callbacks || []).sort())
            verify(journal.indexOf("TestA:deinit") >= 0)
            // Only the new top is shown, once.
            for (var k = 0; k < pageStack.depth; ++k)
                compare(pageStack.get(k).visible, k === pageStack.depth - 1)
            compare(journal.filter(function(e) { return e.endsWith(":enter") }).length, 1)
            if (data.over.length > 0 && top.keptOnDismiss)
                compare(pageStack.currentItem, top)
        }

        function test_dismissLeavesBottomAndStrangers() {
            var bottom = pageStack.currentItem
            screenManager.dismiss(bottom)
            screenManager.dismiss(null)
            compare(pageStack.depth, 1)
            verify(bottom.visible)
        }

        function test_resultHelpers() {
            var screen = screenManager.show("TestA", { journal: journal })
            compare(screen.result, undefined)
            screen.addResultValue("name", "x")
            screen.addResultListValue("files", "a")
            screen.addResultListValue("files", "b")
            compare(screen.result.name, "x")
            compare(screen.result.files, ["a", "b"])
        }
    }
}
