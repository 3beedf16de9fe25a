import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

PromptTestCase {
    id: testCase

    name: "PrimaryButton"
    when: windowShown
    visible: true
    width: 400
    height: 200

    Component {
        id: buttonComponent

        PrimaryButton {
            text: "登录"
            accessibleName: "登录"
        }
    }

    SignalSpy {
        id: clickSpy

        signalName: "clicked"
    }

    function init() {
        AppPlatform.profile = "windows"
        clickSpy.clear()
    }

    function makeButton(focused) {
        const button = createTemporaryObject(buttonComponent, testCase)
        clickSpy.target = button
        if (focused !== false)
            button.forceActiveFocus()
        return button
    }

    function test_enterKeys_data() {
        return [
            { tag: "return", key: Qt.Key_Return, modifiers: Qt.NoModifier, clicks: 1 },
            { tag: "keypad enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, clicks: 1 },
            { tag: "shift enter", key: Qt.Key_Return, modifiers: Qt.ShiftModifier, clicks: 1 },
            { tag: "ctrl enter", key: Qt.Key_Return, modifiers: Qt.ControlModifier, clicks: 0 },
            { tag: "alt enter", key: Qt.Key_Return, modifiers: Qt.AltModifier, clicks: 0 }
        ]
    }

    function test_enterKeys(data) {
        makeButton()
        keyClick(data.key, data.modifiers)
        compare(clickSpy.count, data.clicks)
    }

    function test_androidLeavesEnterToBaseButton() {
        AppPlatform.profile = "android"
        makeButton()
        keyClick(Qt.Key_Return)
        compare(clickSpy.count, 0)
    }

    function test_pressActionOnlyWhenUsable_data() {
        return [
            { tag: "enabled", enabled: true, visible: true, clicks: 1 },
            { tag: "disabled", enabled: false, visible: true, clicks: 0 },
            { tag: "hidden", enabled: true, visible: false, clicks: 0 }
        ]
    }

    function test_pressActionOnlyWhenUsable(data) {
        const button = makeButton(false)
        button.enabled = data.enabled
        button.visible = data.visible
        button.activate()
        compare(clickSpy.count, data.clicks)
        compare(button.activeFocusOnTab, data.enabled && data.visible)
    }

    function test_lookAndName() {
        const button = makeButton()
        compare(button.Accessible.name, "登录")
        compare(button.background.color, AppTheme.primary)
        button.enabled = false
        compare(button.background.color, AppTheme.primary)
        compare(button.contentItem.elide, Text.ElideRight)
        compare(button.contentItem.wrapMode, Text.NoWrap)
    }
}
