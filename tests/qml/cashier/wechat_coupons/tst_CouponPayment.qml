import QtQuick
import QtTest
import MerloApp
import "../support"

// The WeChat coupon step of a payment on the real settings, keypad and payment controllers: which
// rules fit an amount at the fake clock's time, the cashier's choice of a manual rule, and the
// goods tags that reach the fake backend with the payment.
PromptTestCase {
    id: testCase

    name: "CouponPayment"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testClock.nowMs() }
        }
    }

    function rule(name, tag, cents, mode, extra) {
        return Object.assign({ name: name, tag: tag, thresholdCents: cents, mode: mode, scheduleType: "week", days: [],
                               startTime: "", endTime: "", activityPeriodEnabled: false, activityStartAt: "",
                               activityEndAt: "" }, extra || {})
    }

    function useRules(rules) {
        settingsController.wechatCouponsEnabled = true
        settingsController.wechatCouponsJson = JSON.stringify(rules)
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.smartScanEnabled = false
        if (loginController.authenticated)
            loginController.logout()
        paymentController.clearPaymentResult()
        cashierController.clear()
        // A Wednesday noon.
        verify(testClock.setLocal("2026-12-16 12:00"))
        fakeBackend.setJsonRoute("POST", "/transaction/qrCode",
                                 { code: 0, data: { id: 9001, codeUrl: "weixin://wxpay/bizpayurl?pr=N1" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9001/sync", { code: 0, data: { status: "WAITING" } })
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 9101, status: "WAITING" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9101/sync", { code: 0, data: { status: "WAITING" } })
        fakeBackend.setJsonRoute("GET", "/transaction/9101", { code: 0, data: { status: "WAITING" } })
    }

    function cleanup() {
        settingsController.discardChanges()
    }

    function readyPage() {
        fakeBackend.setJsonRoute("GET", "/terminal/list/client",
                                 { code: 0, data: [{ id: 9, name: "一号收银台", shopId: 1, shopName: "演示门店" }] })
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        wait(0)
        page.loadPaymentTerminals()
        tryCompare(paymentController, "terminalId", 9, 5000)
        fakeBackend.clearRequests()
        return page
    }

    // The goods tags of the payments created so far at that path, one list per create.
    function createdTags(path) {
        return fakeBackend.requestsTo(path).map(function (request) {
            const body = JSON.parse(request.body)
            return body.goodsTags !== undefined ? body.goodsTags : []
        })
    }

    function startQr(page, amountText) {
        cashierController.replaceAmountText(amountText)
        page.createQrPayment(false)
    }

    function test_automaticRulesByAmount_data() {
        const both = [rule("等于100", "EXACT", 10000, "exact"), rule("满50", "ATLEAST", 5000, "atLeast")]
        return [
            { tag: "tags of two automatic rules, each once, in order", amount: "100",
              rules: [rule("甲", "A|B", 10000, "atLeast"), rule("乙", "B|C", 10000, "atLeast")], tags: ["A", "B", "C"] },
            { tag: "exact and atLeast at 100.00", amount: "100", rules: both, tags: ["EXACT", "ATLEAST"] },
            { tag: "only atLeast at 99.99", amount: "99.99", rules: both, tags: ["ATLEAST"] },
            { tag: "only atLeast at 150.00", amount: "150", rules: both, tags: ["ATLEAST"] },
            { tag: "neither at 49.99", amount: "49.99", rules: both, tags: [] },
            { tag: "switched off", amount: "100", rules: both, off: true, tags: [] }
        ]
    }

    function test_automaticRulesByAmount(data) {
        const page = readyPage()
        useRules(data.rules)
        if (data.off)
            settingsController.wechatCouponsEnabled = false
        startQr(page, data.amount)
        verify(!page.wechatCouponSelectPopup.isOpen, "no choice without manual rules")
        tryCompare(fakeBackend.requestsTo("/transaction/qrCode"), "length", 1, 5000)
        compare(createdTags("/transaction/qrCode")[0], data.tags)
        compare(page.activeWechatPaymentTags, data.tags)
    }

    function test_scheduleAtTheClocksTime_data() {
        return [
            { tag: "Monday-only on a Monday", now: "2026-12-14 12:00", extra: { days: [1] }, found: true },
            { tag: "Monday-only on a Tuesday", now: "2026-12-15 12:00", extra: { days: [1] }, found: false },
            { tag: "ends 18:00, at 18:00", now: "2026-12-16 18:00", extra: { endTime: "18:00" }, found: true },
            { tag: "ends 18:00, at 18:01", now: "2026-12-16 18:01", extra: { endTime: "18:00" }, found: false },
            { tag: "day 16 of the month", now: "2026-12-16 09:00", extra: { scheduleType: "month", days: [16] },
              found: true },
            { tag: "activity ended at its end minute", now: "2026-09-30 23:59",
              extra: { activityPeriodEnabled: true, activityStartAt: "2026-09-01 00:00",
                       activityEndAt: "2026-09-30 23:59" }, found: false },
            { tag: "activity running a minute before its end", now: "2026-09-30 23:58",
              extra: { activityPeriodEnabled: true, activityStartAt: "2026-09-01 00:00",
                       activityEndAt: "2026-09-30 23:59" }, found: true }
        ]
    }

    function test_scheduleAtTheClocksTime(data) {
        const page = readyPage()
        verify(testClock.setLocal(data.now))
        useRules([rule("限时", "TIMED", 5000, "atLeast", data.extra)])
        compare(page.matchingWechatCoupons(5000, false).length, data.found ? 1 : 0)
        startQr(page, "50")
        tryCompare(fakeBackend.requestsTo("/transaction/qrCode"), "length", 1, 5000)
        compare(createdTags("/transaction/qrCode")[0], data.found ? ["TIMED"] : [])
    }

    function manualRules() {
        return [rule("自动", "AUTO", 5000, "atLeast"), rule("满100手动", "M1|AUTO", 10000, "manual")]
    }

    function test_manualRuleOffered_data() {
        return [
            { tag: "at its threshold", amount: "100", offered: true },
            { tag: "above it", amount: "120", offered: true },
            { tag: "below it", amount: "99.99", offered: false }
        ]
    }

    function test_manualRuleOffered(data) {
        const page = readyPage()
        useRules(manualRules())
        startQr(page, data.amount)
        compare(page.wechatCouponSelectPopup.isOpen, data.offered)
        if (!data.offered) {
            tryCompare(fakeBackend.requestsTo("/transaction/qrCode"), "length", 1, 5000)
            compare(createdTags("/transaction/qrCode")[0], ["AUTO"])
            return
        }
        compare(page.pendingWechatPaymentKind, "qr")
        compare(fakeBackend.requestsTo("/transaction/qrCode").length, 0, "nothing is created while the cashier chooses")
        const popup = page.wechatCouponSelectPopup.item
        tryCompare(popup, "opened", true)
        compare(popup.manualButtons.count, 1)
        compare(popup.manualButtons.itemAt(0).text, "满100手动，门槛 100.00 元")
        compare(popup.manualButtons.itemAt(0).Accessible.name, "使用优惠券，满100手动，门槛 100.00 元")
        compare(popup.automaticText, "本次已有 1 个自动优惠符合条件，将自动组合使用。")
        tryCompare(popup.titleText, "activeFocus", true)
    }

    function test_choiceInThePopup_data() {
        return [
            { tag: "a manual rule joins the automatic ones", choice: "manual", tags: ["AUTO", "M1"] },
            { tag: "no manual rule keeps the automatic ones", choice: "none", tags: ["AUTO"] },
            { tag: "取消收款 sends nothing", choice: "cancel", tags: null },
            { tag: "Escape sends nothing", choice: "escape", tags: null }
        ]
    }

    function test_choiceInThePopup(data) {
        const page = readyPage()
        useRules(manualRules())
        startQr(page, "100")
        const popup = page.wechatCouponSelectPopup.item
        tryCompare(popup, "opened", true)
        if (data.choice === "manual")
            mouseClick(popup.manualButtons.itemAt(0))
        else if (data.choice === "none")
            mouseClick(popup.noManualButton)
        else if (data.choice === "cancel")
            mouseClick(popup.cancelButton)
        else
            keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        compare(page.pendingWechatPaymentKind, "")
        compare(page.pendingWechatAutomaticCoupons, [])
        compare(page.pendingWechatManualCoupons, [])
        if (data.tags === null) {
            compare(fakeBackend.requestsTo("/transaction/qrCode").length, 0)
            compare(paymentController.orderId, 0)
            return
        }
        tryCompare(fakeBackend.requestsTo("/transaction/qrCode"), "length", 1, 5000)
        compare(createdTags("/transaction/qrCode")[0], data.tags)
    }

    function test_noChoiceUnattended_data() {
        return [
            { tag: "spoken payment", unattended: false },
            { tag: "unattended verification", unattended: true }
        ]
    }

    // Nobody chooses: the automatic rules only, and no popup.
    function test_noChoiceUnattended(data) {
        const page = readyPage()
        useRules(manualRules())
        cashierController.replaceAmountText("100")
        page.unattendedVerifyActive = data.unattended
        page.startScan("payment", false, !data.unattended)
        verify(!page.wechatCouponSelectPopup.isOpen)
        compare(page.activeWechatPaymentTags, ["AUTO"])
        verify(page.scanSheet.opened)
        page.completeScan("134567890123456789", false)
        tryCompare(fakeBackend.requestsTo("/transaction/barcode"), "length", 1, 5000)
        compare(createdTags("/transaction/barcode")[0], ["AUTO"])
        page.unattendedVerifyActive = false
    }

    function test_tagsTrimmedAndEachOnce() {
        const page = readyPage()
        compare(page.uniqueWechatCouponTags([{ tag: " A | |B" }, { tag: "B|A" }, {}, { tag: "C" }]), ["A", "B", "C"])
    }

    function test_scanSheetCloseEmptiesTheTags() {
        const page = readyPage()
        useRules(manualRules())
        cashierController.replaceAmountText("100")
        page.startScan("payment")
        const popup = page.wechatCouponSelectPopup.item
        tryCompare(popup, "opened", true)
        mouseClick(popup.manualButtons.itemAt(0))
        tryVerify(function () { return page.scanSheet.opened })
        compare(page.activeWechatPaymentTags, ["AUTO", "M1"])
        page.scanSheet.close()
        tryCompare(page.scanSheet, "visible", false)
        compare(page.activeWechatPaymentTags, [])
    }
}
