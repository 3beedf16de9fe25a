import QtQuick
import QtTest
import MerloApp

// The scanner box's connection is announced once, and only after the start-up prompt finished.
CouponFixture {
    id: testCase

    name: "ScannerBoxPrompts"

    function init() {
        resetStation()
        scannerBox.unplug()
        settingsController.smartScanEnabled = true
    }

    function cleanupTestCase() {
        scannerBox.unplug()
        settingsController.smartScanEnabled = false
    }

    function test_connection_announced_once_after_the_startup_prompt() {
        verify(scannerBox.plugIn(true))
        spokenLog.start()
        const page = readyPage()
        // The announcement waits out the success timer; a short one, and waits of several of its turns.
        const success = page.smartScannerConnectionSuccessTimer
        compare(success.interval, 600)
        success.interval = 20
        page.monitorSmartScannerConnection()
        wait(success.interval * 5)
        compare(spoken().indexOf("智能扫码盒连接成功"), -1, "not while the start-up prompt plays")
        page.completeDesktopStartupPrompt()
        tryVerify(function () { return spoken().indexOf("智能扫码盒连接成功") >= 0 }, 5000)
        page.completeDesktopStartupPrompt()
        page.monitorSmartScannerConnection()
        wait(success.interval * 5)
        compare(spoken().filter(function (m) { return m === "智能扫码盒连接成功" }).length, 1)
    }
}
