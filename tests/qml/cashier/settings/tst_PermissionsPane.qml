import QtQuick
import QtTest
import MerloApp
import "../support"

// The permissions pane on the phone profiles: its buttons per platform and what the camera
// button hands to the page's rationale flow.
PromptTestCase {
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
        mouseClick(page.settingsSheet.item.permissionsPane.buttons.itemAt(1))
        verify(!page.pendingCameraPermissionOpenScan)
        compare(page.pendingCameraPermissionScanPurpose, "")
        compare(page.pendingCameraPermissionPromptMessage, "")
        tryCompare(page.permissionRationaleDialog, "opened", true)
        compare(page.permissionRationaleAction, "camera")
        compare(page.permissionRationaleTitle, "摄像头权限用途")
        verify(page.permissionRationaleMessage.indexOf("扫码收款和团购券核销需要使用摄像头") === 0)
        page.permissionRationaleDialog.close()
    }

    function test_otherButtonsHandOver_data() {
        return [
            { tag: "notification", index: 0, action: "notification", title: "通知权限用途" },
            { tag: "battery", index: 3, action: "battery", title: "后台运行权限用途" },
            { tag: "overlay", index: 5, action: "overlay", title: "悬浮窗权限用途" },
            { tag: "test notification", index: 7, action: "testNotification", title: "通知权限用途" }
        ]
    }

    // Each button explains its permission before the system is asked.
    function test_otherButtonsHandOver(data) {
        const page = openPane("android")
        mouseClick(page.settingsSheet.item.permissionsPane.buttons.itemAt(data.index))
        tryCompare(page.permissionRationaleDialog, "opened", true)
        compare(page.permissionRationaleAction, data.action)
        compare(page.permissionRationaleDialog.item.titleText.text, data.title)
        page.permissionRationaleDialog.close()
    }

    function test_hiddenOnTheDesktop() {
        const page = openPane("windows")
        // Never shown on the desktop, so never made there.
        const pane = page.settingsSheet.item.permissionsPane
        verify(pane === null || !pane.visible, "the permissions pane stays hidden")
    }
}
