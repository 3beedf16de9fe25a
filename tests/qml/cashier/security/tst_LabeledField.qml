import QtQuick
import QtTest
import MerloApp
import "../support"

// The labelled field: what typing reports and shows under each normalisation,
// and that a value from the model is shown without being reported as an edit.
PromptTestCase {
    id: testCase

    name: "LabeledField"
    when: windowShown
    visible: true
    width: 600
    height: 400

    Component {
        id: fieldComponent

        Item {
            property alias field: field
            property var reported: []

            width: 600
            height: 400

            CashierPage {
                id: ownPage

                width: 1280
                height: 800
                visible: false
            }

            LabeledField {
                id: field

                page: ownPage
                width: 400
                label: "营业时间"
                onEdited: function (value) { parent.reported = parent.reported.concat([value]) }
            }
        }
    }

    function makeField(options) {
        const holder = createTemporaryObject(fieldComponent, testCase)
        verify(holder !== null)
        for (const name in options)
            holder.field[name] = options[name]
        return holder
    }

    function test_typing_data() {
        return [
            { tag: "four-digit time", options: { fourDigitTime: true }, typed: "0805", shown: "08:05" },
            { tag: "four-digit time drops letters", options: { fourDigitTime: true }, typed: "2a3b30", shown: "23:30" },
            { tag: "four-digit time, three digits", options: { fourDigitTime: true }, typed: "930", shown: "93:0" },
            { tag: "date and minute", options: { dateTimeMinute: true }, typed: "202612131430", shown: "2026-12-13 14:30" },
            { tag: "date, five digits", options: { dateTimeMinute: true }, typed: "20261", shown: "2026-1" },
            { tag: "ASCII only drops Chinese", options: { asciiOnly: true }, typed: "ab中c文1", shown: "abc1" },
            { tag: "plain", options: {}, typed: "a中b", shown: "a中b" }
        ]
    }

    function test_typing(data) {
        const holder = makeField(data.options)
        holder.field.input.forceActiveFocus()
        const input = holder.field.input
        for (let i = 0; i < data.typed.length; ++i) {
            const ch = data.typed[i]
            // What an input method commits arrives as inserted text, not as a key.
            if (ch.charCodeAt(0) > 127)
                input.insert(input.cursorPosition, ch)
            else
                keyClick(ch)
        }
        compare(holder.field.input.text, data.shown)
        compare(holder.reported[holder.reported.length - 1], data.shown)
        for (let j = 0; j < holder.reported.length; ++j)
            verify(holder.reported[j] === holder.field.normalizedText(holder.reported[j]), "reported " + holder.reported[j])
    }

    function test_modelValueIsNotAnEdit() {
        const holder = makeField({ fourDigitTime: true })
        holder.field.text = "0805"
        compare(holder.field.input.text, "08:05")
        holder.field.text = "23:30"
        compare(holder.field.input.text, "23:30")
        compare(holder.reported, [])
    }

    function test_nameIsTheLabel() {
        const holder = makeField({ echoMode: TextInput.Password, placeholderText: "请输入当前密码" })
        compare(holder.field.input.Accessible.name, "营业时间")
        compare(holder.field.input.placeholderText, "请输入当前密码")
    }
}
