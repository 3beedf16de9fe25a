import QtQuick
import QtTest
import MerloApp

// The unattended mode with the scanner box on a pseudo-terminal: coupons verified by the
// configured count or the customer's digit key, payment codes charged, the spoken prompts.
CouponFixture {
    id: testCase

    name: "UnattendedVerify"

    function init() {
        resetStation()
        scannerBox.unplug()
        settingsController.smartScanEnabled = true
        settingsController.unattendedCouponAutoVerifyEnabled = true
    }

    function cleanupTestCase() {
        scannerBox.unplug()
        settingsController.smartScanEnabled = false
    }

    function unattendedPage(properties) {
        verify(scannerBox.plugIn(true), "the box answers on the pty pair")
        const page = readyPage(properties)
        verify(page.setUnattendedVerifyActive(true, "button"))
        tryCompare(page, "activeSmartScanPurpose", "unattendedVerify", 5000)
        tryVerify(function () { return panelOf(page).codeField.activeFocus }, 5000, "the code field waits")
        return page
    }

    function uses() {
        return requestsTo("/gdpk/use").map(function (request) { return JSON.parse(request.body) })
    }

    function test_switching_is_spoken_and_quiet_when_unchanged() {
        verify(scannerBox.plugIn(true))
        const page = readyPage()
        spokenLog.start()
        page.setUnattendedVerifyActive(true, "button")
        page.setUnattendedVerifyActive(true, "hotkey")
        page.setUnattendedVerifyActive(false, "hotkey")
        compare(spoken(), ["无人值守核销团购券已开启", "无人值守核销团购券已关闭"])
    }

    function test_all_uses_verified_from_the_box() {
        settingsController.unattendedVerifyCountMode = "all"
        serveCoupon(3)
        const page = unattendedPage()
        spokenLog.start()
        // The page asks for the shop's group-buy info, without waiting, once it has its terminal; that
        // query may reach the backend only after the requests are cleared, so it is awaited first.
        tryVerify(function () { return requestsTo("/gdpk").length === 1 }, 5000, "the page's group-buy info query")
        fakeBackend.clearRequests()
        scannerBox.send(meituanCode + "\r")
        tryVerify(function () { return requestsTo("/gdpk/use").length === 1 }, 5000)
        const order = fakeBackend.requests().map(function (r) { return r.path })
                      .filter(function (p) { return p.indexOf("/gdpk") === 0 })
        compare(order, ["/gdpk/info", "/gdpk/use"])
        compare(uses()[0].count, 3)
        compare(uses()[0].code, meituanCode)
        tryVerify(function () { return !page.couponLoaded() }, 5000, "the panel is cleared")
        compare(page.desktopCouponCodeText, "")
        compare(spoken().filter(function (m) { return m.indexOf("核销成功") >= 0 }),
                ["美团券核销成功，商品双人套餐，核销数量3张"])
        // The same detail arriving again is not verified a second time.
        compare(uses().length, 1)
    }

    function test_configured_count_data() {
        return [
            { tag: "three of two", mode: "3", available: 2, count: 2 },
            { tag: "one of three", mode: "1", available: 3, count: 1 },
            { tag: "empty counts as all", mode: "", available: 4, count: 4 }
        ]
    }

    function test_configured_count(data) {
        settingsController.unattendedVerifyCountMode = data.mode
        serveCoupon(data.available)
        const page = unattendedPage()
        scannerBox.send(meituanCode + "\r")
        tryVerify(function () { return requestsTo("/gdpk/use").length === 1 }, 5000)
        compare(uses()[0].count, data.count)
    }

    function test_manual_count_answers_to_digit_keys() {
        settingsController.unattendedVerifyCountMode = "manual"
        serveCoupon(3)
        const page = unattendedPage()
        spokenLog.start()
        scannerBox.send(meituanCode + "\r")
        tryVerify(function () { return page.unattendedCouponCountDialog.opened }, 5000)
        compare(page.pendingManualCouponCode, meituanCode)
        verify(spoken().indexOf("请确认团购券核销数量") >= 0)
        const dialog = page.unattendedCouponCountDialog.item
        tryVerify(function () { return dialog.allButton.activeFocus }, 5000)
        compare(dialog.countRepeater.itemAt(3).visible, false, "no 4 with 3 available")
        keyClick(Qt.Key_4)
        wait(50)
        compare(requestsTo("/gdpk/use").length, 0, "4 of 3 is not a choice")
        verify(page.unattendedCouponCountDialog.opened)
        keyClick(Qt.Key_0)
        tryVerify(function () { return requestsTo("/gdpk/use").length === 1 }, 5000)
        compare(uses()[0].count, 3)
        tryVerify(function () { return !page.unattendedCouponCountDialog.opened }, 5000)
    }

    function test_auto_verify_log_masks_the_code() {
        settingsController.unattendedVerifyCountMode = "all"
        serveCoupon(1)
        const page = unattendedPage()
        logCapture.start()
        scannerBox.send(meituanCode + "\r")
        tryVerify(function () { return requestsTo("/gdpk/use").length === 1 }, 5000)
        page.maybeAutoVerifyCurrentCoupon("test")
        const lines = logCapture.lines()
        logCapture.stop()
        const submit = lines.filter(function (l) { return l.indexOf("Coupon auto verify submit") >= 0 })
        compare(submit.length, 1, JSON.stringify(lines))
        verify(submit[0].indexOf("****8901") >= 0, submit[0])
        compare(lines.filter(function (l) { return l.indexOf(meituanCode) >= 0 }), [], "no whole code in the log")
    }

    // Each row: the default charge, an amount typed first (scanned as text), the expected charge.
    function test_payment_code_data() {
        return [
            { tag: "default charge", defaultCents: 1250, typed: "", cents: 1250 },
            { tag: "typed amount first", defaultCents: 0, typed: "12.5", cents: 1250 }
        ]
    }

    function test_payment_code(data) {
        settingsController.unattendedDefaultAmountCents = data.defaultCents
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 9301, status: "WAITING" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9301/sync", { code: 0, data: { status: "WAITING" } })
        const page = unattendedPage()
        if (data.typed.length > 0) {
            scannerBox.send(data.typed + "\r")
            tryCompare(page, "unattendedPendingAmountCents", data.cents, 5000)
            tryVerify(function () { return page.scanSheet.opened }, 5000, "the payment scan opens")
        }
        fakeBackend.clearRequests()
        scannerBox.send("134567890123456789\r")
        tryVerify(function () { return requestsTo("/transaction/barcode").length === 1 }, 5000)
        const body = JSON.parse(requestsTo("/transaction/barcode")[0].body)
        compare(Math.round(body.amount * 100), data.cents)
        compare(body.code, "134567890123456789")
    }

    // Nobody at the counter chooses a manual WeChat coupon: the payment carries the automatic ones only.
    function test_payment_code_carries_automatic_coupon_tags() {
        settingsController.unattendedDefaultAmountCents = 1250
        settingsController.wechatCouponsEnabled = true
        const rule = { scheduleType: "week", days: [], startTime: "", endTime: "", activityPeriodEnabled: false,
                       activityStartAt: "", activityEndAt: "" }
        settingsController.wechatCouponsJson = JSON.stringify([
            Object.assign({ name: "满10", tag: "AUTO|A2", thresholdCents: 1000, mode: "atLeast" }, rule),
            Object.assign({ name: "手动", tag: "MAN", thresholdCents: 1000, mode: "manual" }, rule)
        ])
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 9301, status: "WAITING" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9301/sync", { code: 0, data: { status: "WAITING" } })
        const page = unattendedPage()
        fakeBackend.clearRequests()
        scannerBox.send("134567890123456789\r")
        tryVerify(function () { return requestsTo("/transaction/barcode").length === 1 }, 5000)
        const body = JSON.parse(requestsTo("/transaction/barcode")[0].body)
        compare(body.goodsTags, ["AUTO", "A2"])
        verify(!page.wechatCouponSelectPopup.isOpen, "no choice is offered")
        settingsController.wechatCouponsEnabled = false
        settingsController.wechatCouponsJson = "[]"
    }

    function test_no_amount_no_payment() {
        settingsController.unattendedDefaultAmountCents = 0
        const page = unattendedPage()
        spokenLog.start()
        fakeBackend.clearRequests()
        scannerBox.send("134567890123456789\r")
        tryVerify(function () { return spoken().indexOf("请先输入收款金额或在通用设置中设置默认收费金额") >= 0 }, 5000)
        compare(page.couponVerifyMessage, "请先输入收款金额或在通用设置中设置默认收费金额")
        wait(50)
        compare(requestsTo("/transaction/barcode").length, 0)
    }

    // Switched off after the scan and before the deferred creation: nothing charged, nothing left "paying".
    function test_mode_off_before_creation_charges_nothing() {
        settingsController.unattendedDefaultAmountCents = 500
        const page = unattendedPage()
        fakeBackend.clearRequests()
        verify(page.handleUnattendedVerifyInput("134567890123456789", "serial"))
        compare(page.paymentFlowHint, "支付中")
        page.setUnattendedVerifyActive(false, "button")
        wait(50)
        compare(requestsTo("/transaction/barcode").length, 0)
        compare(page.paymentFlowHint, "")
        verify(!page.scanPaymentProcessing)
        verify(!page.paymentActionBusy())
        tryVerify(function () { return !page.scanSheet.opened }, 5000)
    }

    function test_confirm_prompt_once_unless_paid_data() {
        return [
            { tag: "still waiting", paid: false, prompts: 1 },
            { tag: "paid before the prompt", paid: true, prompts: 0 }
        ]
    }

    function test_confirm_prompt_once_unless_paid(data) {
        settingsController.unattendedDefaultAmountCents = 800
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 9401, status: "WAITING" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9401/sync", { code: 0, data: { status: "WAITING" } })
        const page = unattendedPage()
        compare(page.barcodePaymentConfirmPromptTimer.interval, 6000)
        spokenLog.start()
        scannerBox.send("134567890123456789\r")
        tryVerify(function () { return requestsTo("/transaction/barcode").length === 1 }, 5000)
        tryVerify(function () { return page.barcodePaymentConfirmPromptTimer.running }, 5000)
        if (data.paid) {
            fakeBackend.setJsonRoute("POST", "/transaction/9401/sync", { code: 0, data: { status: "SUCCESS" } })
            paymentController.pollPaymentStatus()
            tryCompare(paymentController, "stateText", "支付成功", 5000)
        }
        page.barcodePaymentConfirmPromptTimer.interval = 20
        page.barcodePaymentConfirmPromptTimer.restart()
        wait(100)
        page.handleBarcodePaymentConfirmPrompt()
        compare(spoken().filter(function (m) { return m === "请在手机上确认密码或指纹" }).length, data.prompts)
    }

    function test_refused_creation_announced_once() {
        settingsController.unattendedDefaultAmountCents = 800
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 40001, message: "付款码已失效" })
        const page = unattendedPage()
        spokenLog.start()
        scannerBox.send("134567890123456789\r")
        tryVerify(function () { return spoken().indexOf("付款码已失效") >= 0 }, 5000)
        wait(100)
        compare(spoken().filter(function (m) { return m === "付款码已失效" }).length, 1, JSON.stringify(spoken()))
        compare(page.paymentFlowHint, "")
    }
}
