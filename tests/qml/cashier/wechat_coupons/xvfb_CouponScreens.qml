import QtQuick
import QtTest
import MerloApp

// The WeChat coupon pane, its editor with a weekly schedule and the cashier's choice before a
// payment, drawn on a real X server and saved to build/screenshots for a look by eye.
TestCase {
    id: testCase

    name: "CouponScreens"
    when: windowShown
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function rule(name, tag, cents, mode, extra) {
        return Object.assign({ name: name, tag: tag, thresholdCents: cents, mode: mode, scheduleType: "week", days: [],
                               startTime: "", endTime: "", activityPeriodEnabled: false, activityStartAt: "",
                               activityEndAt: "" }, extra || {})
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.wechatCouponsEnabled = true
        settingsController.wechatCouponsJson = JSON.stringify([
            rule("工作日满100", "WD100|VIP", 10000, "manual", { days: [1, 2, 3, 4, 5], startTime: "09:00",
                                                              endTime: "18:00" }),
            rule("满50自动减", "AUTO50", 5000, "atLeast", { activityPeriodEnabled: true,
                                                           activityStartAt: "2026-12-01 00:00",
                                                           activityEndAt: "2026-12-31 23:59" })
        ])
    }

    function cleanup() {
        settingsController.discardChanges()
    }

    function save(page, name) {
        const path = qrReader.screenshotPath(name)
        grabImage(page.Window.window.contentItem).save(path)
        verify(fileManager.fileExists(path), path)
    }

    function openPane() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        page.settingsCategory = "wechatCoupons"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true, 5000)
        // The sheet's opening discards unsaved edits: the rules are handed in afterwards.
        init()
        page.loadWechatCouponConfigs()
        return page
    }

    function test_pane() {
        const page = openPane()
        waitForFrame(page.settingsSheet.item.contentItem)
        save(page, "wechat-coupons-pane")
    }

    function test_editorWithWeeklySchedule() {
        const page = openPane()
        page.openWechatCouponEditor(0)
        tryCompare(page.wechatCouponEditPopup, "opened", true, 5000)
        const form = page.wechatCouponEditPopup.item.form
        compare(form.dayButtons.count, 7)
        waitForItemPolished(form.dayButtons.parent)
        waitForFrame(page.wechatCouponEditPopup.item.contentItem)
        save(page, "wechat-coupon-editor-weekly")
    }

    function test_choicePopup() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        page.pendingWechatPaymentKind = "qr"
        page.pendingWechatAutomaticCoupons = JSON.parse(settingsController.wechatCouponsJson).slice(1)
        page.pendingWechatManualCoupons = JSON.parse(settingsController.wechatCouponsJson).slice(0, 1)
        page.wechatCouponSelectPopup.open()
        tryCompare(page.wechatCouponSelectPopup, "opened", true, 5000)
        waitForFrame(page.wechatCouponSelectPopup.item.contentItem)
        save(page, "wechat-coupon-choice")
        page.wechatCouponSelectPopup.close()
    }
}
