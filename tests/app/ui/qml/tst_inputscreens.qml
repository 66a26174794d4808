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
        name: "InputScreens"
        when: windowShown

        property var answers: []

        function initTestCase() {
            Resources.register("TestBottom", Qt.resolvedUrl("TestScreen.qml"))
            screenManager.init(pageStack)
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

        function test_itemSelectionPicksTappedItem() {
            var screen = screenManager.show("ItemSelectionScreen", {
                captionText: "Choose", items: ["First", "<b>Second</b>", "Third"], currentIndex: 2,
                screenCallback: record })
            verify(screen)
            var list = findChild(screen, "itemList")
            compare(list.count, 3)
            waitForRendering(list, 1000)
            var second = list.itemAtIndex(1)
            verify(second)
            compare(second.contentItem.textFormat, Text.PlainText)
            compare(second.contentItem.text, "<b>Second</b>")
            verify(list.itemAtIndex(2).current)
            mouseClick(second)
            compare(pageStack.depth, 1)
            compare(answers, [{ index: 1, text: "<b>Second</b>" }])
        }

        function test_itemSelectionDismissedGivesNoValue() {
            var screen = screenManager.show("ItemSelectionScreen", { items: [], screenCallback: record })
            verify(findChild(screen, "noItemsText").visible)
            mouseClick(findChild(screen, "closeButton"))
            compare(pageStack.depth, 1)
            compare(answers, [undefined])
        }

        function test_valueInputText() {
            var screen = screenManager.show("ValueInputScreen", {
                captionText: "Name for new project", defaultValue: "Site 4", screenCallback: record })
            var input = findChild(screen, "valueInput")
            compare(input.text, "Site 4")
            verify(input.activeFocus)
            input.text = "Site 5"
            mouseClick(findChild(screen, "okButton"))
            compare(answers, ["Site 5"])
        }

        function test_valueInputEmptyDefault() {
            var screen = screenManager.show("ValueInputScreen", { defaultValue: "", screenCallback: record })
            compare(findChild(screen, "valueInput").text, "")
            verify(findChild(screen, "okButton").enabled)
            mouseClick(findChild(screen, "okButton"))
            compare(answers, [""])
        }

        function test_valueInputDismissedGivesNoValue() {
            var screen = screenManager.show("ValueInputScreen", { defaultValue: "x", screenCallback: record })
            mouseClick(findChild(screen, "closeButton"))
            compare(answers, [undefined])
        }

        function test_valueInputProjectName() {
            var screen = screenManager.show("ValueInputScreen", { validationType: 1, defaultValue: "AB",
                                                                  screenCallback: record })
            var input = findChild(screen, "valueInput")
            var warning = findChild(screen, "inputWarning")
            verify(input.activeFocus)
            verify(!warning.visible)
            keyClick("&")
            keyClick("<")
            keyClick(">")
            compare(input.text, "AB")
            verify(warning.visible)
            keyClick("C")
            compare(input.text, "ABC")
            keyClick(Qt.Key_Return)
            compare(answers, ["ABC"])
        }

        // A project name is also its folder's name, bounded in bytes (UTF-8): the field takes what
        // fits and says why it takes no more, whatever the characters' size.
        function test_valueInputProjectNameFitsItsFolder_data() {
            return [
                { tag: "one byte each", character: "a", fitting: 244 },
                { tag: "two bytes each", character: "\u00e4", fitting: 122 },
                { tag: "three bytes each", character: "\u6f22", fitting: 81 },
                { tag: "four bytes each", character: "\ud83d\udeb0", fitting: 61 }
            ]
        }

        function test_valueInputProjectNameFitsItsFolder(data) {
            var almost = data.character.repeat(data.fitting - 1)
            var screen = screenManager.show("ValueInputScreen", { validationType: 1, defaultValue: almost,
                                                                  screenCallback: record })
            var input = findChild(screen, "valueInput")
            var warning = findChild(screen, "inputWarning")
            var full = almost + data.character
            input.insert(input.length, data.character)
            compare(input.text, full)
            verify(!warning.visible)
            input.insert(input.length, data.character)
            compare(input.text, full)
            verify(warning.visible)
            compare(warning.text, "The project name cannot be any longer: it is also the name of the project's folder.")
            verify(findChild(screen, "okButton").enabled)
            // A refused character is told as such again.
            input.insert(0, "<")
            compare(warning.text, "A project name must not contain the characters &, < and >.")
            // Shortened, the name is fine again: the warning goes with its cause.
            input.remove(0, data.character.length)
            compare(input.text, almost)
            verify(!warning.visible)
            input.insert(0, data.character)
            compare(input.text, full)
            verify(!warning.visible)
            keyClick(Qt.Key_Return)
            compare(answers, [full])
        }

        // Typed key by key, the field stops at the last byte that fits.
        function test_valueInputProjectNameTypedToItsEnd() {
            var screen = screenManager.show("ValueInputScreen", { validationType: 1, defaultValue: "a".repeat(242),
                                                                  screenCallback: record })
            var input = findChild(screen, "valueInput")
            input.cursorPosition = input.length
            for (var i = 0; i < 5; ++i)
                keyClick("b")
            compare(input.text, "a".repeat(242) + "bb")
            verify(findChild(screen, "inputWarning").visible)
        }

        // A name too long already (from Quelto Web, or written before) can be shortened until it fits.
        function test_valueInputProjectNameTooLongIsShortened() {
            var screen = screenManager.show("ValueInputScreen", { validationType: 1, defaultValue: "a".repeat(304),
                                                                  screenCallback: record })
            var input = findChild(screen, "valueInput")
            var ok = findChild(screen, "okButton")
            compare(input.text.length, 304)
            verify(!ok.enabled)
            verify(findChild(screen, "inputWarning").visible)
            input.cursorPosition = input.length
            for (var i = 0; i < 59; ++i)
                keyClick(Qt.Key_Backspace)
            compare(input.text.length, 245)
            verify(!ok.enabled)
            keyClick(Qt.Key_Backspace)
            compare(input.text.length, 244)
            verify(ok.enabled)
            mouseClick(ok)
            compare(answers, ["a".repeat(244)])
        }

        // Text the validation type does not take stays in the field, OK takes none of it, and the
        // line below says why; the line goes once the text is mended.
        function test_valueInputRefusesWithAReason_data() {
            var blank = "A project name cannot consist of spaces only."
            var web = "This is not a web address: it must begin with http:// or https:// followed by the name of a server."
            return [
                { tag: "project name: empty", type: 1, text: "", acceptable: false, says: "" },
                { tag: "project name: spaces only", type: 1, text: "   ", acceptable: false, says: blank },
                { tag: "project name: a tab and spaces", type: 1, text: " \t ", acceptable: false, says: blank },
                { tag: "project name: blanks around a name", type: 1, text: " Site 4 ", acceptable: true, says: "" },
                { tag: "web address: two words", type: 2, text: "tiles local", acceptable: false, says: web },
                { tag: "web address: empty", type: 2, text: "", acceptable: false, says: web },
                { tag: "web address: no server", type: 2, text: "https://", acceptable: false, says: web },
                { tag: "web address: other scheme", type: 2, text: "ftp://tiles.example.org/", acceptable: false, says: web },
                { tag: "web address: no scheme", type: 2, text: "tile.openstreetmap.org/", acceptable: false, says: web },
                { tag: "web address: blank inside", type: 2, text: "https://tiles example.org/", acceptable: false, says: web },
                { tag: "web address: https", type: 2, text: "https://tile.openstreetmap.org/", acceptable: true, says: "" },
                { tag: "web address: http with port", type: 2, text: "http://127.0.0.1:8080/tiles/", acceptable: true, says: "" },
                { tag: "web address: blanks around", type: 2, text: " https://tiles.example.org/ ", acceptable: true, says: "" },
                { tag: "any text: spaces only", type: 0, text: "   ", acceptable: true, says: "" }
            ]
        }

        function test_valueInputRefusesWithAReason(data) {
            var screen = screenManager.show("ValueInputScreen", { validationType: data.type, defaultValue: "x",
                                                                  screenCallback: record })
            var input = findChild(screen, "valueInput")
            var warning = findChild(screen, "inputWarning")
            var ok = findChild(screen, "okButton")
            input.text = data.text
            compare(input.text, data.text)
            compare(ok.enabled, data.acceptable)
            compare(warning.visible, data.says !== "")
            if (data.says !== "")
                compare(warning.text, data.says)
            keyClick(Qt.Key_Return)
            if (!data.acceptable) {
                compare(answers, [])
                // Mended, the reason goes and OK takes it.
                var mended = data.type === 2 ? "https://tiles.example.org/" : "Site 4"
                input.text = mended
                verify(!warning.visible)
                verify(ok.enabled)
                keyClick(Qt.Key_Return)
                compare(answers, [mended])
            } else {
                compare(answers, [data.text])
            }
        }

        // Typed key by key: the blanks stay in the field, and the reason with them until a letter comes.
        function test_valueInputProjectNameOfSpacesTyped() {
            var screen = screenManager.show("ValueInputScreen", { validationType: 1, screenCallback: record })
            var input = findChild(screen, "valueInput")
            var warning = findChild(screen, "inputWarning")
            verify(input.activeFocus)
            verify(!warning.visible)
            verify(!findChild(screen, "okButton").enabled)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Space)
            compare(input.text, "  ")
            verify(warning.visible)
            keyClick(Qt.Key_Return)
            compare(answers, [])
            keyClick("a")
            verify(!warning.visible)
            keyClick(Qt.Key_Return)
            compare(answers, ["  a"])
        }

        function test_valueInputAnyTextByDefault() {
            var screen = screenManager.show("ValueInputScreen", { screenCallback: record })
            keyClick("<")
            keyClick("&")
            compare(findChild(screen, "valueInput").text, "<&")
            verify(!findChild(screen, "inputWarning").visible)
        }

        function test_valueInputNumber_data() {
            return [
                { tag: "inside", number: 12.5, acceptable: true, value: 12.5 },
                { tag: "at minimum", number: 1, acceptable: true, value: 1 },
                { tag: "below", number: 0.5, acceptable: false },
                { tag: "above", number: 100.5, acceptable: false },
                { tag: "negative", number: -5, acceptable: false },
                { tag: "not a number", text: "abc", acceptable: false },
                { tag: "empty", text: "", acceptable: false }
            ]
        }

        // A minus typed where the range has no negative numbers stays in the field with the reason;
        // it is not swallowed without a word.
        function test_valueInputNegativeLengthTyped() {
            var screen = screenManager.show("ValueInputScreen", {
                defaultValue: 12.5, minimumValue: 0, maximumValue: 99999.99, decimals: 2, screenCallback: record })
            var input = findChild(screen, "valueInput")
            var range = findChild(screen, "rangeText")
            var ok = findChild(screen, "okButton")
            input.selectAll()
            keyClick(Qt.Key_Minus)
            keyClick("5")
            compare(input.text, "-5")
            verify(!ok.enabled)
            compare(range.text, "This value is not allowed: it must lie between "
                                + Number(0).toLocaleString(Qt.locale(), "f", 2) + " and "
                                + Number(99999.99).toLocaleString(Qt.locale(), "f", 2) + ".")
            keyClick(Qt.Key_Return)
            compare(answers, [])
            keyClick(Qt.Key_Home)
            keyClick(Qt.Key_Delete)
            compare(input.text, "5")
            verify(ok.enabled)
            keyClick(Qt.Key_Return)
            compare(answers, [5])
        }

        function test_valueInputNumber(data) {
            var screen = screenManager.show("ValueInputScreen", {
                defaultValue: 10, minimumValue: 1, maximumValue: 100, decimals: 1, screenCallback: record })
            var input = findChild(screen, "valueInput")
            compare(input.text, Number(10).toLocaleString(Qt.locale(), "f", 1))
            var range = findChild(screen, "rangeText")
            verify(range.visible)
            // The limits reach the text through the translator's placeholders.
            var limits = Number(1).toLocaleString(Qt.locale(), "f", 1) + " to " + Number(100).toLocaleString(Qt.locale(), "f", 1)
            compare(range.text, "Allowed range: " + limits)
            input.text = data.number !== undefined ? Number(data.number).toLocaleString(Qt.locale(), "f", 1) : data.text
            compare(findChild(screen, "okButton").enabled, data.acceptable)
            // A number outside the range says why it is not taken; an empty field shows the range.
            if (data.acceptable || input.text === "")
                compare(range.text, "Allowed range: " + limits)
            else
                compare(range.text, "This value is not allowed: it must lie between "
                                    + limits.replace(" to ", " and ") + ".")
            input.accepted()
            if (!data.acceptable)
                screen.accept()
            if (data.acceptable) {
                compare(answers, [data.value])
            } else {
                compare(pageStack.depth, 2)
                compare(answers, [])
            }
        }
    }
}
