import QtQuick
import QtTest
import MerloApp
import "../support"

// The scheduled task and order push panes on the real settings controller: what typed times
// save as, and a push secret that no spoken name ever carries.
PromptTestCase {
    id: testCase

    name: "PushAndScheduledPanes"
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
    }

    function cleanup() {
        settingsController.discardChanges()
    }

    function openSheet(category) {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        page.settingsCategory = category
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        return page
    }

    function typeInto(field, text) {
        field.input.forceActiveFocus(Qt.TabFocusReason)
        tryCompare(field.input, "activeFocus", true)
        field.input.selectAll()
        keyClick(Qt.Key_Delete)
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function test_scheduledTime_data() {
        return [
            { tag: "2330", enabled: true, typed: "2330", saved: "2330" },
            { tag: "23:30", enabled: true, typed: "23:30", saved: "2330" },
            { tag: "9:30", enabled: true, typed: "9:30", saved: "0930" },
            { tag: "930 refused while on", enabled: true, typed: "930", refused: true },
            { tag: "930 as typed while off", enabled: false, typed: "930", saved: "930" }
        ]
    }

    function test_scheduledTime(data) {
        const page = openSheet("scheduled")
        const sheet = page.settingsSheet.item
        const pane = sheet.scheduledPane
        verify(pane.visible)
        if (pane.enabledButton.checked !== data.enabled)
            mouseClick(pane.enabledButton)
        compare(settingsController.scheduledTaskEnabled, data.enabled)
        mouseClick(pane.typeButtons.itemAt(1))
        compare(settingsController.scheduledTaskType, 1)
        typeInto(pane.timeField, data.typed)
        compare(settingsController.scheduledTaskTime, data.typed, "written as typed")
        mouseClick(sheet.saveButton)
        if (data.refused) {
            compare(page.settingsCategory, "scheduled")
            compare(sheet.statusText.text, "时间格式输入不正确，请使用 2330 这样的 HHmm 格式")
            compare(String(sheet.statusText.color), "#e53935")
            return
        }
        compare(page.settingsCategory, "menu")
        compare(settingsFixture.savedSettings()["scheduledTask/time"], data.saved)
        compare(settingsFixture.savedSettings()["scheduledTask/type"], 1)
    }

    function test_secretNeverSpoken_data() {
        return [
            { tag: "desktop", profile: "windows" },
            { tag: "mobile", profile: "android" }
        ]
    }

    function test_secretNeverSpoken(data) {
        AppPlatform.profile = data.profile
        const page = openSheet("push")
        const pane = page.settingsSheet.item.pushPane
        const secret = "kQzWx"
        typeInto(pane.secretField, secret)
        compare(settingsController.pushSecret, secret)
        const input = pane.secretField.input
        compare(input.echoMode, TextInput.Password)
        function holdsNone(name) {
            for (let i = 0; i < secret.length; ++i) {
                if (name.indexOf(secret[i]) >= 0)
                    return false
            }
            return name.indexOf("推送密钥") === 0
        }
        verify(holdsNone(String(input.Accessible.name)), input.Accessible.name)
        compare(pane.showSecretButton.Accessible.name, "显示密钥，已关闭")
        mouseClick(pane.showSecretButton)
        compare(input.echoMode, TextInput.Normal)
        compare(input.text, secret, "shown as typed")
        verify(holdsNone(String(input.Accessible.name)), input.Accessible.name)
        // Masked again once the pane is left.
        page.settingsCategory = "menu"
        page.settingsCategory = "push"
        compare(input.echoMode, TextInput.Password)
    }

    function test_pushAddressAndSwitch() {
        const page = openSheet("push")
        const pane = page.settingsSheet.item.pushPane
        const wasOn = settingsController.pushEnabled
        mouseClick(pane.enabledButton)
        compare(settingsController.pushEnabled, !wasOn)
        compare(pane.enabledButton.Accessible.name, "启用订单推送，" + (wasOn ? "已关闭" : "已开启"))
        typeInto(pane.addressField, "127.0.0.1:18765")
        compare(settingsController.pushEndpointUrl, "127.0.0.1:18765")
    }
}
