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
        name: "MessageBox"
        when: windowShown

        property var answers: []

        function initTestCase() {
            Resources.register("TestBottom", Qt.resolvedUrl("TestScreen.qml"))
            Resources.register("TestA", Qt.resolvedUrl("TestScreen.qml"))
            screenManager.init(pageStack)
            MessageBox.init(screenManager)
        }

        function init() {
            answers = []
            verify(screenManager.show("TestBottom"))
            qmlWarnings.clear()
        }

        function cleanup() {
            while (pageStack.depth > 0)
                pageStack.pop().destroy()
            compare(qmlWarnings.count, 0, qmlWarnings.text)
        }

        function record(result) {
            answers.push(result)
        }

        function button(box, name) {
            var item = findChild(box, name)
            verify(item, name)
            return item
        }

        function open(data) {
            switch (data.kind) {
            case "info": return MessageBox.info("Text", "Caption", record)
            case "error": return MessageBox.error("Text", "Caption", record)
            case "confirmation": return MessageBox.confirmation("Text", "Caption", record, data.remember)
            default: return MessageBox.question("Text", "Caption", record, data.cancel, data.remember,
                                                data.yesText, data.noText, data.cancelText)
            }
        }

        // Which buttons each kind of box shows, what they read and what they answer.
        function test_layouts_data() {
            var Yes = MessageBox.Action.Yes, No = MessageBox.Action.No, Cancel = MessageBox.Action.Cancel
            var Remember = MessageBox.Action.Remember
            return [
                { tag: "info", kind: "info", visible: "right", press: "rightButton", texts: { rightButton: "OK" }, answer: Yes },
                { tag: "error", kind: "error", visible: "right", press: "rightButton", texts: { rightButton: "OK" }, answer: Yes },
                { tag: "confirmation", kind: "confirmation", remember: false, visible: "right",
                  press: "rightButton", texts: { rightButton: "OK" }, answer: Yes },
                { tag: "confirmation remember unchecked", kind: "confirmation", remember: true, visible: "remember,right",
                  press: "rightButton", texts: { rememberButton: "Do Not Show Again", rightButton: "OK" }, answer: Yes },
                { tag: "confirmation remember checked", kind: "confirmation", remember: true, check: true,
                  visible: "remember,right", press: "rightButton", texts: {}, answer: (Yes | Remember) >>> 0 },
                { tag: "question yes", kind: "question", visible: "left,right", press: "leftButton",
                  texts: { leftButton: "Yes", rightButton: "No" }, answer: Yes },
                { tag: "question no", kind: "question", visible: "left,right", press: "rightButton", texts: {}, answer: No },
                { tag: "question cancel: no", kind: "question", cancel: true, visible: "left,center,right",
                  press: "centerButton", texts: { leftButton: "Yes", centerButton: "No", rightButton: "Cancel" }, answer: No },
                { tag: "question cancel: cancel", kind: "question", cancel: true, visible: "left,center,right",
                  press: "rightButton", texts: {}, answer: Cancel },
                { tag: "question remember: no answers cancel", kind: "question", remember: true,
                  visible: "left,remember,right", press: "rightButton",
                  texts: { leftButton: "Yes", rememberButton: "Do Not Show Again", rightButton: "No" }, answer: Cancel },
                { tag: "question remember checked: yes", kind: "question", remember: true, check: true,
                  visible: "left,remember,right", press: "leftButton", texts: {}, answer: (Yes | Remember) >>> 0 },
                { tag: "question remember checked: no", kind: "question", remember: true, check: true,
                  visible: "left,remember,right", press: "rightButton", texts: {}, answer: (Cancel | Remember) >>> 0 },
                { tag: "question remember and cancel", kind: "question", remember: true, cancel: true,
                  visible: "left,remember,right", press: "rightButton", texts: { rightButton: "No" }, answer: Cancel },
                { tag: "question own texts", kind: "question", cancel: true, yesText: "Keep", noText: "Discard",
                  cancelText: "Back", visible: "left,center,right", press: "centerButton",
                  texts: { leftButton: "Keep", centerButton: "Discard", rightButton: "Back" }, answer: No }
            ]
        }

        function test_layouts(data) {
            var box = open(data)
            verify(box)
            compare(pageStack.currentItem, box)
            compare(box._key, "MessageBoxScreen")
            compare(box.closeButtonVisible, false)

            var names = { left: "leftButton", center: "centerButton", right: "rightButton", remember: "rememberButton" }
            var shown = data.visible.split(",")
            for (var n in names)
                compare(button(box, names[n]).visible, shown.indexOf(n) >= 0, names[n])
            for (var t in data.texts)
                compare(button(box, t).text, data.texts[t], t)

            if (data.check) {
                var remember = button(box, "rememberButton")
                mouseClick(remember)
                verify(remember.checked)
                compare(pageStack.currentItem, box)   // the check button does not close the box
            }
            mouseClick(button(box, data.press))
            compare(pageStack.depth, 1)
            compare(answers, [data.answer])
            compare(MessageBox.remembered(answers[0]), !!data.check)
            compare(MessageBox.action(answers[0]), data.answer & 0x7fffffff)
        }

        function test_rememberFlagValue() {
            compare(MessageBox.Action.Remember, 2147483648)
            compare(MessageBox.Action.Yes, 0)
            compare(MessageBox.Action.No, 1)
            compare(MessageBox.Action.Cancel, 2)
        }

        function test_errorCaption() {
            var box = MessageBox.error("Text", "Failure")
            verify(box.captionError)
            compare(findChild(box, "captionLabel").text, "Failure")
            compare(MessageBox.info("Text", "Note").captionError, false)
        }

        // No box goes untitled: one opened without a caption is titled by its kind.
        function test_defaultCaptions_data() {
            var rows = []
            var kinds = [{ kind: "info", caption: "Information" }, { kind: "error", caption: "Error" },
                         { kind: "question", caption: "Confirmation required" },
                         { kind: "confirmation", caption: "Confirmation required" }]
            var given = [{ name: "empty", value: "" }, { name: "undefined", value: undefined },
                         { name: "null", value: null }, { name: "own", value: "Own caption" }]
            for (var k = 0; k < kinds.length; ++k) {
                for (var g = 0; g < given.length; ++g) {
                    rows.push({ tag: kinds[k].kind + ", " + given[g].name, kind: kinds[k].kind, given: given[g].value,
                                expected: given[g].name === "own" ? "Own caption" : kinds[k].caption })
                }
            }
            return rows
        }

        function test_defaultCaptions(data) {
            var box
            switch (data.kind) {
            case "info": box = MessageBox.info("Text", data.given); break
            case "error": box = MessageBox.error("Text", data.given); break
            case "confirmation": box = MessageBox.confirmation("Text", data.given); break
            default: box = MessageBox.question("Text", data.given)
            }
            verify(box)
            compare(box.captionText, data.expected)
            compare(findChild(box, "captionLabel").text, data.expected)
        }

        function test_textsArePlain() {
            var box = MessageBox.info("<b>Project</b> &amp; <img src=x>", "<i>Caption</i>")
            var label = findChild(box, "messageText")
            compare(label.textFormat, Text.PlainText)
            compare(label.text, "<b>Project</b> &amp; <img src=x>")
            compare(findChild(box, "captionLabel").textFormat, Text.PlainText)
        }

        function test_missingTextsAndCallback() {
            var box = MessageBox.info(undefined, null)
            compare(box.text, "")
            compare(box.captionText, "Information")
            mouseClick(findChild(box, "rightButton"))
            compare(pageStack.depth, 1)
        }

        // Back key: a question never reads as Yes; an information box gives no value.
        function test_closedWithoutButton_data() {
            return [
                { tag: "question", kind: "question", answer: MessageBox.Action.Cancel },
                { tag: "question with cancel", kind: "question", cancel: true, answer: MessageBox.Action.Cancel },
                { tag: "question with remember", kind: "question", remember: true, answer: MessageBox.Action.Cancel },
                { tag: "confirmation", kind: "confirmation", answer: MessageBox.Action.Cancel },
                { tag: "info", kind: "info", answer: undefined },
                { tag: "error", kind: "error", answer: undefined }
            ]
        }

        function test_closedWithoutButton(data) {
            open(data)
            screenManager.close()
            compare(pageStack.depth, 1)
            compare(answers, [data.answer])
            compare(MessageBox.remembered(answers[0]), false)
        }

        function test_actionOfNoAnswerIsCancel_data() {
            return [
                { tag: "undefined", value: undefined },
                { tag: "null", value: null },
                { tag: "text", value: "0" },
                { tag: "object", value: {} }
            ]
        }

        function test_actionOfNoAnswerIsCancel(data) {
            compare(MessageBox.action(data.value), MessageBox.Action.Cancel)
        }

        function test_questionClosesWhenScreenShownOver_data() {
            return [
                { tag: "question", kind: "question", closes: true },
                { tag: "question with cancel", kind: "question", cancel: true, closes: true },
                { tag: "question with remember", kind: "question", remember: true, closes: true },
                { tag: "confirmation", kind: "confirmation", closes: true },
                { tag: "info", kind: "info", closes: false },
                { tag: "error", kind: "error", closes: false }
            ]
        }

        function test_questionClosesWhenScreenShownOver(data) {
            var box = open(data)
            var screen = screenManager.show("TestA")
            compare(pageStack.currentItem, screen)
            compare(pageStack.depth, data.closes ? 2 : 3)
            // A covered question answers Cancel: an error box arriving over "Disconnect?" must not
            // read as the user's Yes.
            compare(answers, data.closes ? [MessageBox.Action.Cancel] : [])
            verify(MessageBox.action(answers[0]) !== MessageBox.Action.Yes)
        }

        function test_messageBoxesStack() {
            var first = MessageBox.info("First", "")
            var second = MessageBox.info("Second", "")
            compare(pageStack.depth, 3)
            compare(pageStack.currentItem, second)
            verify(!first.visible)
            mouseClick(findChild(second, "rightButton"))
            compare(pageStack.currentItem, first)
            verify(first.visible)
        }
    }
}
