import QtQuick 2.15
import QtTest 1.2
import controls 1.0

// A check button shows the state it is bound to, whatever a tap or the keyboard does to it.
Item {
    id: root
    width: 1280
    height: 800

    // The state outside the button and what it does with a request: "accept" takes it at once,
    // "refuse" keeps the state as it was, "late" answers only when the test says so.
    QtObject {
        id: system
        property bool on: false
        property string answer: "accept"
        property bool pending: false
        property int requests: 0

        function request(value) {
            requests++
            if (answer === "accept")
                on = value
            else if (answer === "late")
                pending = value
        }
    }

    CheckButton {
        id: bound
        width: 400
        height: 120
        text: "Light on"
        checked: system.on
        onClicked: system.request(!system.on)
    }

    // A toggle whose state is its own: the handler flips the property it shows.
    CheckButton {
        id: local
        y: 200
        width: 400
        height: 120
        text: "Remember"
        property bool remember: false
        checked: remember
        onClicked: remember = !remember
    }

    // Made with its state already on: a constant, and a binding that is true from the start.
    Component {
        id: onFromTheStart
        CheckButton {
            width: 400
            height: 120
            checked: true
        }
    }
    Component {
        id: boundOnFromTheStart
        CheckButton {
            width: 400
            height: 120
            checked: system.on
            onClicked: system.request(!system.on)
        }
    }
    Component {
        id: listRow
        CheckListItemDelegate {
            width: 800
            text: "VID_0001.MP4"
            checked: system.on
            onClicked: system.request(!system.on)
        }
    }

    TestCase {
        name: "CheckButton"
        when: windowShown

        function init() {
            system.on = false
            system.answer = "accept"
            system.pending = false
            system.requests = 0
            local.remember = false
            qmlWarnings.clear()
        }

        function cleanup() {
            compare(qmlWarnings.count, 0, qmlWarnings.text)
        }

        function tap(how) {
            if (how === "key") {
                bound.forceActiveFocus()
                keyClick(Qt.Key_Space)
            } else {
                mouseClick(bound)
            }
        }

        // The look after each tap is the state's, whether the system took the request or not.
        function test_tapShowsState_data() {
            return [
                { tag: "accepted, off", answer: "accept", start: false, how: "mouse", after: true },
                { tag: "accepted, on", answer: "accept", start: true, how: "mouse", after: false },
                { tag: "refused, off", answer: "refuse", start: false, how: "mouse", after: false },
                { tag: "refused, on", answer: "refuse", start: true, how: "mouse", after: true },
                { tag: "refused, off, key", answer: "refuse", start: false, how: "key", after: false },
                { tag: "refused, on, key", answer: "refuse", start: true, how: "key", after: true },
                { tag: "accepted, off, key", answer: "accept", start: false, how: "key", after: true },
                { tag: "late, off", answer: "late", start: false, how: "mouse", after: false },
                { tag: "late, on", answer: "late", start: true, how: "mouse", after: true }
            ]
        }

        function test_tapShowsState(data) {
            system.on = data.start
            system.answer = data.answer
            compare(bound.checked, data.start)
            for (var i = 0; i < 3; ++i) {
                tap(data.how)
                compare(system.requests, i + 1)
                compare(bound.checked, system.on)
                if (data.answer === "accept")
                    compare(system.on, i % 2 === 0 ? data.after : data.start)
                else
                    compare(system.on, data.after)
            }
            compare(bound.checkable, false)
        }

        // After taps, a change from outside (the late answer, or the system on its own) still shows.
        function test_outsideChangeAfterTapShows_data() {
            return [
                { tag: "refused", answer: "refuse" },
                { tag: "late", answer: "late" },
                { tag: "accepted", answer: "accept" }
            ]
        }

        function test_outsideChangeAfterTapShows(data) {
            system.answer = data.answer
            mouseClick(bound)
            mouseClick(bound)
            mouseClick(bound)
            var expected = data.answer === "accept"
            compare(bound.checked, expected)
            system.on = !expected
            compare(bound.checked, !expected)
            system.on = expected
            compare(bound.checked, expected)
            mouseClick(bound)
            compare(bound.checked, system.on)
        }

        function test_lateAnswerShowsWhenItComes() {
            system.answer = "late"
            mouseClick(bound)
            compare(bound.checked, false)
            compare(system.pending, true)
            system.on = system.pending
            compare(bound.checked, true)
        }

        function test_madeOnStaysWithItsState() {
            var constant = createTemporaryObject(onFromTheStart, root, { y: 400 })
            verify(constant)
            mouseClick(constant)
            compare(constant.checked, true)
            compare(constant.checkable, false)

            system.on = true
            system.answer = "refuse"
            var button = createTemporaryObject(boundOnFromTheStart, root, { y: 400 })
            verify(button)
            mouseClick(button)
            compare(system.requests, 1)
            compare(button.checked, true)
            system.on = false
            compare(button.checked, false)
        }

        // The list rows with a check box behave alike: the selection decides what the box shows.
        function test_listRowShowsItsState_data() {
            return [
                { tag: "refused, off", answer: "refuse", start: false },
                { tag: "refused, on", answer: "refuse", start: true },
                { tag: "accepted, off", answer: "accept", start: false },
                { tag: "accepted, on", answer: "accept", start: true }
            ]
        }

        function test_listRowShowsItsState(data) {
            system.on = data.start
            system.answer = data.answer
            var row = createTemporaryObject(listRow, root, { y: 400 })
            verify(row)
            for (var i = 0; i < 2; ++i) {
                mouseClick(row)
                compare(system.requests, i + 1)
                compare(row.checked, system.on)
            }
            compare(system.on, data.start)
            system.on = !data.start
            compare(row.checked, !data.start)
        }

        function test_localToggle() {
            compare(local.checked, false)
            mouseClick(local)
            compare(local.remember, true)
            compare(local.checked, true)
            mouseClick(local)
            compare(local.remember, false)
            compare(local.checked, false)
            local.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(local.checked, true)
        }

        function test_accessibleToggle() {
            system.on = true
            compare(bound.Accessible.checkable, true)
            compare(bound.Accessible.checked, true)
            system.on = false
            compare(bound.Accessible.checked, false)
        }
    }
}
