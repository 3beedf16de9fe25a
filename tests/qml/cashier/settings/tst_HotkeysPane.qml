import QtQuick
import QtTest
import MerloApp
import "../support"

// The hotkeys pane on the real hotkey service over an in-memory desktop: capturing from key
// presses, refusing shortcuts without a modifier, held by another action or by another program,
// and the registered set after "取消".
PromptTestCase {
    id: testCase

    name: "HotkeysPane"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        globalHotkeys.releaseTaken()
        accessibilityAnnouncer.reset()
    }

    function cleanup() {
        globalHotkeys.releaseTaken()
        settingsController.discardChanges()
        // The next test starts from the stored set, as the program does after a start or a save.
        globalHotkeys.dispatchTo(null)
    }

    function openPane() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        page.settingsCategory = "hotkeys"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        const pane = page.settingsSheet.item.hotkeysPane
        verify(pane.visible)
        return { page: page, pane: pane }
    }

    // The capture field of an action, focused.
    function captureField(pane, action) {
        for (let i = 0; i < pane.fields.count; ++i) {
            const field = pane.fields.itemAt(i)
            if (field.action === action) {
                field.captureButton.forceActiveFocus(Qt.TabFocusReason)
                tryCompare(field.captureButton, "activeFocus", true)
                return field
            }
        }
        fail("no field for " + action)
        return null
    }

    function test_rows() {
        const opened = openPane()
        const labels = []
        for (let i = 0; i < opened.pane.fields.count; ++i)
            labels.push(opened.pane.fields.itemAt(i).label)
        compare(labels, ["显示隐藏窗口", "团购核销快捷键", "无人值守验券模式快捷键", "卡券后台核销开关快捷键", "语音助手快捷键",
                         "商品收银快捷键", "跨程序扫码快捷键"])
        const field = opened.pane.fields.itemAt(1)
        compare(field.captureButton.Accessible.name, "团购核销快捷键，" + opened.page.hotkeyDisplay(
                    settingsController.desktopGroupBuyShortcut))
        compare(field.clearButton.Accessible.name, "清除团购核销快捷键")
    }

    function test_modifiersHeldBeforeTheKey() {
        const opened = openPane()
        const field = captureField(opened.pane, "showWindow")
        keyPress(Qt.Key_Shift, Qt.ShiftModifier)
        keyPress(Qt.Key_Control, Qt.ShiftModifier | Qt.ControlModifier)
        compare(opened.page.hotkeyCaptureMessage, "", "held modifiers say nothing")
        keyClick(Qt.Key_A, Qt.ShiftModifier | Qt.ControlModifier)
        keyRelease(Qt.Key_Control, Qt.ShiftModifier)
        keyRelease(Qt.Key_Shift)
        compare(settingsController.desktopShowWindowShortcut, "Ctrl+Shift+A")
        compare(opened.pane.messageText.text, "快捷键已注册：Ctrl+Shift+A")
        compare(String(opened.pane.messageText.color), String(opened.page.mutedTextColor))
        compare(field.captureButton.text, "Ctrl+Shift+A")
        compare(globalHotkeys.registeredAction("Ctrl+Shift+A"), "showWindow")
        compare(accessibilityAnnouncer.last(), "快捷键已注册：Ctrl+Shift+A")
    }

    function test_keyWithoutModifier_data() {
        return [
            { tag: "F8 alone", key: Qt.Key_F8, modifiers: Qt.NoModifier,
              message: "全局快捷键至少需要包含 Ctrl、Alt、Shift 或 Win" },
            { tag: "Space alone", key: Qt.Key_Space, modifiers: Qt.NoModifier,
              message: "全局快捷键至少需要包含 Ctrl、Alt、Shift 或 Win" },
            { tag: "Ctrl alone", key: Qt.Key_Control, modifiers: Qt.ControlModifier, message: "" },
            { tag: "a key without a name", key: Qt.Key_Print, modifiers: Qt.ControlModifier, message: "" }
        ]
    }

    function test_keyWithoutModifier(data) {
        const opened = openPane()
        const before = settingsController.desktopShowWindowShortcut
        captureField(opened.pane, "showWindow")
        keyClick(data.key, data.modifiers)
        compare(opened.page.hotkeyCaptureMessage, data.message)
        compare(opened.pane.messageText.visible, data.message.length > 0)
        if (data.message.length > 0)
            compare(String(opened.pane.messageText.color), "#e53935")
        compare(settingsController.desktopShowWindowShortcut, before)
        verify(opened.page.settingsSheet.opened)
    }

    function test_duplicate_data() {
        return [
            { tag: "same text", typed: "Ctrl+F8" },
            { tag: "other case and blanks", typed: "  ctrl+f8 " }
        ]
    }

    function test_duplicate(data) {
        const opened = openPane()
        settingsController.desktopGroupBuyShortcut = "Ctrl+F8"
        const before = settingsController.desktopShowWindowShortcut
        verify(!opened.page.applyDesktopHotkey("showWindow", data.typed))
        compare(opened.page.hotkeyCaptureMessage, "快捷键 " + data.typed.trim() + " 已被“团购核销”使用")
        verify(opened.page.hotkeyCaptureError)
        compare(settingsController.desktopShowWindowShortcut, before)
    }

    function test_duplicateByKeys() {
        const opened = openPane()
        settingsController.desktopGroupBuyShortcut = "Ctrl+F8"
        captureField(opened.pane, "showWindow")
        keyClick(Qt.Key_F8, Qt.ControlModifier)
        compare(opened.pane.messageText.text, "快捷键 Ctrl+F8 已被“团购核销”使用")
        // The same action's own shortcut captured again is no duplicate.
        captureField(opened.pane, "groupBuyVerify")
        keyClick(Qt.Key_F8, Qt.ControlModifier)
        compare(opened.pane.messageText.text, "快捷键已注册：Ctrl+F8")
    }

    function test_refusedByTheDesktop() {
        const opened = openPane()
        verify(globalHotkeys.takeByOtherProgram("Ctrl+Alt+K"))
        const before = settingsController.desktopRetailShortcut
        captureField(opened.pane, "retailCheckout")
        keyClick(Qt.Key_K, Qt.ControlModifier | Qt.AltModifier)
        verify(String(windowsHotkeyService.errorMessage).length > 0)
        compare(opened.pane.messageText.text, windowsHotkeyService.errorMessage)
        verify(opened.page.hotkeyCaptureError)
        compare(settingsController.desktopRetailShortcut, before, "nothing stored")
        compare(globalHotkeys.registeredAction("Ctrl+Alt+K"), "")
    }

    function test_clear() {
        const opened = openPane()
        const field = captureField(opened.pane, "aiVoice")
        verify(field.clearButton.enabled)
        mouseClick(field.clearButton)
        compare(settingsController.desktopAiVoiceShortcut, "")
        compare(opened.pane.messageText.text, "快捷键已清除")
        compare(field.captureButton.text, "无")
        verify(!field.clearButton.enabled)
        // Blanks are no shortcut either.
        settingsController.desktopAiVoiceShortcut = "   "
        verify(!field.clearButton.enabled)
    }

    function test_cancelRegistersTheStoredSet() {
        const opened = openPane()
        const stored = settingsController.desktopShowWindowShortcut
        verify(stored.length > 0)
        captureField(opened.pane, "showWindow")
        keyClick(Qt.Key_J, Qt.ShiftModifier | Qt.ControlModifier)
        compare(globalHotkeys.registeredAction("Ctrl+Shift+J"), "showWindow")
        mouseClick(opened.page.settingsSheet.item.cancelButton)
        compare(opened.page.settingsCategory, "menu")
        compare(settingsController.desktopShowWindowShortcut, stored)
        compare(globalHotkeys.registeredAction("Ctrl+Shift+J"), "", "the cancelled capture is no longer live")
        compare(globalHotkeys.registeredAction(stored), "showWindow")
    }

    function test_escapeOnTheCaptureButtonCancels() {
        const opened = openPane()
        captureField(opened.pane, "showWindow")
        keyPress(Qt.Key_Escape)
        compare(opened.page.hotkeyCaptureMessage, "全局快捷键至少需要包含 Ctrl、Alt、Shift 或 Win")
        keyRelease(Qt.Key_Escape)
        compare(opened.page.settingsCategory, "menu", "its release reaches the sheet")
    }

    function test_reopeningClearsTheMessage() {
        const opened = openPane()
        settingsController.desktopGroupBuyShortcut = "Ctrl+F8"
        opened.page.applyDesktopHotkey("showWindow", "Ctrl+F8")
        verify(opened.page.hotkeyCaptureMessage.length > 0)
        opened.page.settingsSheet.close()
        tryCompare(opened.page.settingsSheet, "visible", false)
        opened.page.settingsSheet.open()
        tryCompare(opened.page.settingsSheet, "opened", true)
        compare(opened.page.hotkeyCaptureMessage, "")
        verify(!opened.page.hotkeyCaptureError)
    }
}
