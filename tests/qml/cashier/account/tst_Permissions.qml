import QtQuick
import QtTest
import MerloApp
import "../support"

// The rationale shown before the system is asked and its notice, on the station's permission
// controller, whose notification and overlay calls do nothing on this platform.
PromptTestCase {
    id: testCase

    name: "Permissions"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    property double now: 1000000

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testCase.now }
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        accessibilityAnnouncer.reset()
    }

    function cleanup() {
        AppPlatform.profile = ""
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
        return page
    }

    function continueRationale(page, action) {
        tryCompare(page.permissionRationaleDialog, "opened", true)
        compare(page.permissionRationaleAction, action)
        const dialog = page.permissionRationaleDialog.item
        tryCompare(dialog.titleText, "activeFocus", true)
        compare(accessibilityAnnouncer.last(), page.permissionRationaleTitle + "。" + page.permissionRationaleMessage)
        mouseClick(dialog.continueButton)
        tryCompare(dialog, "visible", false)
    }

    // Without the permission the test notification waits four checks for it, then says so.
    function test_test_notification_gives_up_after_four_checks() {
        const page = makePage()
        compare(page.notificationPermissionCheckTimer.interval, 1000)
        page.notificationPermissionCheckTimer.interval = 20
        mouseClick(page.shellContent.desktopMineNavButton)
        page.testNotificationWithRationale()
        compare(page.permissionRationaleTitle, "通知权限用途")
        continueRationale(page, "testNotification")
        verify(page.pendingTestNotification)
        verify(page.notificationPermissionCheckTimer.running)
        tryCompare(page.permissionNotice, "opened", true, 3000)
        compare(page.notificationPermissionCheckCount, 4)
        verify(!page.pendingTestNotification)
        verify(!page.notificationPermissionCheckTimer.running)
        compare(page.permissionMessage, "还没有检测到通知权限开启。请允许通知权限后，再点击测试通知。")
        const notice = page.permissionNotice.item
        compare(notice.messageText.Accessible.role, Accessible.AlertMessage)
        tryCompare(notice.messageText, "activeFocus", true)
        tryVerify(function () { return accessibilityAnnouncer.last() === page.permissionMessage }, 2000)
        mouseClick(notice.okButton)
        tryCompare(notice, "visible", false)
    }

    // A cancelled camera rationale drops the scan that waited for it; a continued one asks the
    // system, which here allows the camera at once, and the waiting scan opens.
    function test_camera_rationale_data() {
        return [
            { tag: "cancelled", cont: false },
            { tag: "continued", cont: true }
        ]
    }

    function test_camera_rationale(data) {
        const page = makePage()
        page.pendingCameraPermissionOpenScan = true
        page.pendingCameraPermissionScanPurpose = "payment"
        page.showPermissionRationale("camera", "摄像头权限用途", "扫码收款和团购券核销需要使用摄像头识别付款码或券码。")
        tryCompare(page.permissionRationaleDialog, "opened", true)
        const dialog = page.permissionRationaleDialog.item
        mouseClick(data.cont ? dialog.continueButton : dialog.cancelButton)
        tryCompare(dialog, "visible", false)
        compare(page.permissionRationaleAction, "")
        verify(!page.pendingCameraPermissionOpenScan)
        compare(page.pendingCameraPermissionScanPurpose, "")
        if (data.cont)
            tryCompare(page.scanSheet, "opened", true)
        else
            verify(!page.scanSheet.isOpen)
        page.scanSheet.close()
    }

    // A request older than two minutes is given up at the next check, without a word.
    function test_lapsed_camera_request_is_dropped() {
        const page = makePage()
        page.pendingCameraPermissionEnable = true
        page.pendingCameraPermissionRequestedAt = now
        page.pendingCameraPermissionOpenScan = true
        testCase.now += 120001
        page.completePendingCameraPermission()
        verify(!page.pendingCameraPermissionEnable)
        compare(page.pendingCameraPermissionRequestedAt, 0)
        verify(!page.pendingCameraPermissionOpenScan)
        verify(!page.permissionNotice.isOpen)
        verify(!page.scanSheet.isOpen)
    }

    function test_rationales_data() {
        return [
            { tag: "notification", call: "requestNotificationWithRationale", action: "notification", title: "通知权限用途" },
            { tag: "battery", call: "openBatteryOptimizationWithRationale", action: "battery", title: "后台运行权限用途" },
            { tag: "autostart", call: "openAutostartWithRationale", action: "autostart", title: "自启动权限用途" },
            { tag: "app details", call: "openAppDetailsWithRationale", action: "appDetails", title: "应用权限设置用途" },
            { tag: "overlay", call: "openOverlayPermissionWithRationale", action: "overlay", title: "悬浮窗权限用途" }
        ]
    }

    // Each opens its own explanation; continuing reaches the system, which here does nothing more
    // than note a waiting overlay switch.
    function test_rationales(data) {
        const page = makePage()
        page[data.call]()
        compare(page.permissionRationaleTitle, data.title)
        verify(page.permissionRationaleMessage.length > 20)
        continueRationale(page, data.action)
        compare(page.pendingOverlayEnable, data.action === "overlay")
        verify(!page.permissionNotice.isOpen, "a refused request shows nothing")
    }
}
