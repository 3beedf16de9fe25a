import QtQuick
import QtTest
import MerloApp

// What only the Android profile does around the coupons: the scanner box watched while the
// unattended mode runs, and the launcher's coupon shortcut. The Windows profile does neither.
CouponFixture {
    id: testCase

    name: "AndroidBranches"

    readonly property string boxMissing: "当前扫码盒设备连接失败，请检查。"
    property double now: 1000000

    function init() {
        resetStation()
        scannerBox.unplug()
        settingsController.smartScanEnabled = true
        now = 1000000
    }

    function cleanupTestCase() {
        scannerBox.unplug()
        settingsController.smartScanEnabled = false
        AppPlatform.profile = "windows"
    }

    function pageOn(profile) {
        AppPlatform.profile = profile
        const page = readyPage({ clock: function () { return testCase.now } })
        compare(page.androidNativePlatform, profile === "android")
        return page
    }

    function missingNotices() {
        return spoken().filter(function (m) { return m === boxMissing }).length
    }

    function check(page, at) {
        now = at
        page.checkAndroidSmartScannerConnection()
    }

    function test_missing_box_is_announced_after_5_s_and_again_after_5_minutes() {
        scannerBox.plugIn(false)
        verify(!serialScannerService.smartScannerReady, "the box does not answer")
        const page = pageOn("android")
        verify(page.setUnattendedVerifyActive(true, "button"))
        verify(page.androidSmartScannerMonitorTimer.running, "the monitor runs with the mode")
        spokenLog.start()
        const t0 = now
        check(page, t0)
        compare(page.androidSmartScannerOfflineSince, t0)
        check(page, t0 + 4999)
        compare(missingNotices(), 0, "not before 5 s")
        check(page, t0 + 5000)
        compare(missingNotices(), 1)
        check(page, t0 + 5000 + 299999)
        compare(missingNotices(), 1, "not again within 5 minutes")
        check(page, t0 + 5000 + 300000)
        compare(missingNotices(), 2)

        // The box answering again ends the outage; a new one starts its own 5 s.
        scannerBox.setAnswering(true)
        check(page, t0 + 400000)
        compare(page.androidSmartScannerOfflineSince, 0)
        compare(page.androidSmartScannerLastWarningAt, 0)

        page.setUnattendedVerifyActive(false, "button")
        verify(!page.androidSmartScannerMonitorTimer.running, "the monitor stops with the mode")
    }

    function test_windows_profile_does_not_watch_the_box() {
        scannerBox.plugIn(false)
        const page = pageOn("windows")
        verify(page.setUnattendedVerifyActive(true, "button"))
        verify(!page.androidSmartScannerMonitorTimer.running)
        spokenLog.start()
        check(page, now)
        check(page, now + 400000)
        compare(missingNotices(), 0)
        compare(page.androidSmartScannerOfflineSince, 0)
    }

    function test_launch_action_data() {
        return [
            { tag: "android coupon_scan", profile: "android", action: "coupon_scan", opens: true },
            { tag: "android other action", profile: "android", action: "payment_scan", opens: false },
            { tag: "windows coupon_scan", profile: "windows", action: "coupon_scan", opens: false }
        ]
    }

    function test_launch_action(data) {
        const page = pageOn(data.profile)
        page.activeTab = 1
        compare(page.scanPurpose, "payment")
        page.handleAndroidLaunchAction(data.action)
        if (data.opens) {
            compare(page.activeTab, 0, "the cashier tab comes to the front")
            // Without a scanner box the phone's camera takes the coupon.
            tryCompare(page, "scanPurpose", "coupon", 5000, "a coupon scan starts")
            return
        }
        wait(50)
        compare(page.scanPurpose, "payment")
        verify(!page.scanSheet.isOpen)
        compare(page.activeTab, data.profile === "android" ? 0 : 1)
    }

    function test_launch_action_waits_for_a_login() {
        AppPlatform.profile = "android"
        const page = makePage()
        page.activeTab = 1
        page.handleAndroidLaunchAction("coupon_scan")
        wait(50)
        compare(page.scanPurpose, "payment")
        compare(page.activeTab, 1)
    }
}
