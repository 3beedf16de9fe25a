import QtQuick
import QtQuick.Controls
import QtTest
import MerloApp

// The reminder text area: at most 500 UTF-16 units and never half an emoji, no tab
// characters, Return as a line break, and Tab and Shift+Tab leave it as in a one-line field.
TestCase {
    id: testCase

    name: "ReminderTextArea"
    when: windowShown
    width: 600
    height: 400

    Component {
        id: formComponent

        Column {
            property alias before: before
            property alias area: area
            property alias after: after

            width: 500

            TextField {
                id: before

                width: 500
            }

            ReminderTextArea {
                id: area

                width: 500
                height: 120
            }

            TextField {
                id: after

                width: 500
            }
        }
    }

    function repeated(text, count) {
        let result = ""
        for (let i = 0; i < count; ++i)
            result += text
        return result
    }

    function test_normalisation_data() {
        return [
            { tag: "600 pasted keep 500", present: "", pasted: repeated("字", 600), expected: repeated("字", 500) },
            { tag: "exactly 500 stays", present: "", pasted: repeated("a", 500), expected: repeated("a", 500) },
            { tag: "tabs vanish", present: "", pasted: "早\t晚\t\t见", expected: "早晚见" },
            { tag: "tabs count not", present: "", pasted: repeated("a", 499) + "\t\tb", expected: repeated("a", 499) + "b" },
            // An emoji is two units: one at 499/500 goes whole, one that ends at 500 stays whole.
            { tag: "emoji across the edge goes", present: "", pasted: repeated("a", 499) + "😀b",
              expected: repeated("a", 499) },
            { tag: "emoji at the edge stays", present: "", pasted: repeated("a", 498) + "😀b",
              expected: repeated("a", 498) + "😀" },
            { tag: "typed at the bound goes", present: repeated("a", 500), pasted: "b", expected: repeated("a", 500) },
            { tag: "line break counts", present: repeated("a", 499), pasted: "\nb", expected: repeated("a", 499) + "\n" }
        ]
    }

    function test_normalisation(data) {
        const form = createTemporaryObject(formComponent, testCase.Window.window.contentItem)
        form.area.text = data.present
        form.area.forceActiveFocus()
        form.area.cursorPosition = form.area.length
        form.area.insert(form.area.cursorPosition, data.pasted)
        compare(form.area.text, data.expected)
        verify(form.area.text.indexOf("\t") < 0)
        verify(form.area.text.length <= 500)
    }

    function test_returnInsertsALineBreak() {
        const form = createTemporaryObject(formComponent, testCase.Window.window.contentItem)
        form.area.forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_B)
        compare(form.area.text, "a\nb")
    }

    function test_tabMovesTheFocus_data() {
        return [
            { tag: "Tab", key: Qt.Key_Tab, modifiers: Qt.NoModifier, target: "after" },
            { tag: "Shift+Tab", key: Qt.Key_Backtab, modifiers: Qt.ShiftModifier, target: "before" }
        ]
    }

    function test_tabMovesTheFocus(data) {
        const form = createTemporaryObject(formComponent, testCase.Window.window.contentItem)
        form.area.text = "ab"
        form.area.forceActiveFocus()
        keyClick(data.key, data.modifiers)
        verify(form[data.target].activeFocus)
        compare(form.area.text, "ab")
    }
}
