import QtQuick
import QtQuick.Controls
import MerloApp

// The multi-line input of the reminder center: never a tab character, never more than
// 500 UTF-16 units (the bound the controller checks too), and Tab moves the focus on.
TextArea {
    id: area

    readonly property int maximumUnits: 500

    wrapMode: TextEdit.Wrap
    activeFocusOnTab: true
    Accessible.role: Accessible.EditableText
    Accessible.multiLine: true

    // The text as it may stand: tabs removed and cut at the bound, never between the two
    // halves of a surrogate pair (an emoji at the edge goes whole).
    function normalized(value) {
        let result = String(value).replace(/\t/g, "")
        if (result.length > maximumUnits) {
            let end = maximumUnits
            const last = result.charCodeAt(end - 1)
            if (last >= 0xd800 && last <= 0xdbff)
                end -= 1
            result = result.substring(0, end)
        }
        return result
    }

    Keys.priority: Keys.BeforeItem
    Keys.onPressed: function (event) {
        if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
            return
        event.accepted = true
        const backwards = event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier)
        const next = area.nextItemInFocusChain(!backwards)
        if (next && next !== area)
            next.forceActiveFocus(backwards ? Qt.BacktabFocusReason : Qt.TabFocusReason)
    }

    onTextChanged: {
        const result = normalized(text)
        if (result !== text) {
            const caret = Math.min(cursorPosition, result.length)
            text = result
            cursorPosition = caret
        }
    }

    FocusRing {
        inside: true
    }
}
