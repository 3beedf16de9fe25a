import QtQuick
import QtTest
import MerloApp

// The permissions pane on the phone profiles: its buttons per platform and what the camera
// button hands to the page's rationale flow.
TestCase {
    id: testCase

    name: "PermissionsPane"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 800
            height: 800
        }
    }

    function cleanup() {
        AppPlatform.profile = "windows"
    }

    function openPane(profile) {
        AppPlatform.profile = profile
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        page.settingsCategory = "permissions"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        return page
    }

    function texts(pane) {
        const found = []
        for (let i = 0; i < pane.buttons.count; ++i)
            found.push(pane.buttons.itemAt(i).Accessible.name)
        return found
    }

    function test_buttons_data() {
        return [
            { tag: "android", profile: "android",
              texts: ["通知权限", "相机权限", "麦克风权限", "电池优化", "自启动", "悬浮窗权限", "应用详情", "测试通知"] },
            { tag: "ios", profile: "ios",
              texts: ["通知权限", "相机权限", "麦克风权限", "电池优化", "自启动", "应用详情", "测试通知"] }
        ]
    }

    function test_buttons(data) {
        const page = openPane(data.profile)
        const pane = page.settingsSheet.item.permissionsPane
        verify(pane.visible)
        compare(texts(pane), data.texts)
        compare(page.settingsTitleText(), "权限和后台")
    }

    function test_cameraDropsAWaitingScan() {
        const page = openPane("android")
        page.pendingCameraPermissionOpenScan = true
        page.pendingCameraPermissionScanPurpose = "payment"
        page.pendingCameraPermissionPromptMessage = "请允许相机"
        const before = page.standInCalls.length
        mouseClick(page.settingsSheet.item.permissionsPane.buttons.itemAt(1))
        verify(!page.pendingCameraPermissionOpenScan)
        compare(page.pendingCameraPermissionScanPurpose, "")
        compare(page.pendingCameraPermissionPromptMessage, "")
        const calls = page.standInCalls.slice(before)
        compare(calls.length, 1)
        compare(calls[0].name, "showPermissionRationale")
        compare(calls[0].args[0], "camera")
        compare(calls[0].args[1], "摄像头权限用途")
        verify(String(calls[0].args[2]).indexOf("扫码收款和团购券核销需要使用摄像头") === 0)
    }

    function test_otherButtonsHandOver_data() {
        return [
            { tag: "notification", index: 0, call: "requestNotificationWithRationale" },
            { tag: "battery", index: 3, call: "openBatteryOptimizationWithRationale" },
            { tag: "overlay", index: 5, call: "openOverlayPermissionWithRationale" },
            { tag: "test notification", index: 7, call: "testNotificationWithRationale" }
        ]
    }

    function test_otherButtonsHandOver(data) {
        const page = openPane("android")
        const before = page.standInCalls.length
        mouseClick(page.settingsSheet.item.permissionsPane.buttons.itemAt(data.index))
        compare(page.standInCalls.slice(before).map(call => call.name), [data.call])
    }

    function test_hiddenOnTheDesktop() {
        const page = openPane("windows")
        verify(!page.settingsSheet.item.permissionsPane.visible)
    }
}
