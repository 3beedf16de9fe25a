import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

PromptTestCase {
    id: testCase

    name: "StandardTextField"
    when: windowShown
    visible: true
    width: 400
    height: 200

    Component {
        id: fieldComponent

        StandardTextField {
            width: 200
        }
    }

    Component {
        id: buttonComponent

        PrimaryButton {
            text: "验证"
            accessibleName: "验证"
        }
    }

    function init() {
        AppPlatform.profile = "windows"
    }

    // A control that is disabled or hidden while it has the keyboard (a field of a busy dialog, a
    // button that hides as a payment ends) leaves the Tab ring without Qt's refusal warning, and Tab
    // passes it by afterwards.
    function test_leavesTheTabRingWhileFocused_data() {
        return [
            { tag: "field disabled", component: "field", change: "enabled" },
            { tag: "button disabled", component: "button", change: "enabled" }
        ]
    }

    function test_leavesTheTabRingWhileFocused(data) {
        failOnWarning(/activeFocusOnTab/)
        const control = createTemporaryObject(data.component === "field" ? fieldComponent : buttonComponent,
                                              testCase)
        control.forceActiveFocus(Qt.TabFocusReason)
        verify(control.activeFocus)
        control[data.change] = false
        verify(!control.activeFocus)
        verify(!control.activeFocusOnTab, "out of the Tab ring once the keyboard left it")
        control[data.change] = true
        verify(control.activeFocusOnTab)
    }

    function test_spokenName_data() {
        return [
            { tag: "placeholder only", placeholder: "输入付款码", label: undefined, password: false, includes: true,
              text: "", name: "输入付款码" },
            { tag: "plain with text", placeholder: "", label: "金额", password: false, includes: true,
              text: "12.5", name: "金额，12.5" },
            { tag: "password empty", placeholder: "", label: "密码", password: true, includes: true,
              text: "", name: "密码" },
            { tag: "password typed", placeholder: "", label: "密码", password: true, includes: true,
              text: "abcd", name: "密码，已输入 4 个字符" },
            { tag: "search without text", placeholder: "", label: "搜索订单", password: false, includes: false,
              text: "2024", name: "搜索订单" },
            { tag: "macos", placeholder: "", label: "金额", password: false, includes: true, text: "9",
              name: "金额", profile: "macos" }
        ]
    }

    function test_spokenName(data) {
        if (data.profile)
            AppPlatform.profile = data.profile
        const props = { placeholderText: data.placeholder, accessibleNameIncludesText: data.includes }
        if (data.label !== undefined)
            props.accessibleLabel = data.label
        if (data.password)
            props.echoMode = TextInput.Password
        const field = createTemporaryObject(fieldComponent, testCase, props)
        field.text = data.text
        if (data.password) {
            // What Qt's TextField does in password echo once a screen reader is active;
            // left raised, the flag blanks the name.
            field.Accessible.passwordEdit = true
            compare(field.Accessible.passwordEdit, false)
        }
        compare(field.Accessible.name, data.name)
        if (data.password)
            verify(field.Accessible.name.indexOf(data.text || "\u0000") < 0 || data.text.length === 0)
    }

    function test_focusBorder() {
        const field = createTemporaryObject(fieldComponent, testCase)
        compare(field.background.border.width, 1)
        compare(field.background.border.color, field.fieldBorderColor)
        field.forceActiveFocus()
        compare(field.background.border.width, 2)
        compare(field.background.border.color, field.focusBorderColor)
        field.focus = false
        compare(field.background.border.width, 1)
    }

    function test_desktopHasNoOverlay() {
        const field = createTemporaryObject(fieldComponent, testCase)
        verify(!field.nativeInputEnabled)
        verify(!field.nativeInputAvailable())
        field.focusNativeInput()
        verify(field.activeFocus)
        compare(field.opacity, 1)
    }

    function test_kindFromHints_data() {
        return [
            { tag: "explicit wins", kind: 3, hints: Qt.ImhDigitsOnly, expected: 3 },
            { tag: "digits before latin", kind: -1, hints: Qt.ImhDigitsOnly | Qt.ImhPreferLatin, expected: 1 },
            { tag: "formatted", kind: -1, hints: Qt.ImhFormattedNumbersOnly, expected: 2 },
            { tag: "plain", kind: -1, hints: Qt.ImhNone, expected: 0 }
        ]
    }

    function test_kindFromHints(data) {
        const field = createTemporaryObject(fieldComponent, testCase,
                                            { nativeInputKind: data.kind, inputMethodHints: data.hints })
        compare(field.resolvedNativeInputKind(), data.expected)
    }
}
