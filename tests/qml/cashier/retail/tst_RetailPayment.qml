import QtQuick
import QtTest
import MerloApp

// Paying for the cart: the attempt's idempotency key, the polling of a pending order, the end
// states, the success popup and speech, and the retail receipt the pipeline prints.
RetailFixture {
    id: testCase

    name: "RetailPayment"

    readonly property string orderPath: "api/open/v1/cashier/orders/ZR-1"
    readonly property var paid: ({ paid: true, order: { id: "ZR-1", orderNo: "ZR-1", status: "paid", payAmount: "12.50",
                                                        productName: "矿泉水" } })

    function quoted(page) {
        storePlatform.setOpenAnswer("POST", quotePath, { amountCents: 1250, payableCents: 1250, needPaymentCode: true })
        add(page, water)
    }

    function keys() {
        return bodies(payPath).map(function (body) { return body.idempotencyKey })
    }

    function test_retry_keeps_the_key_and_a_change_makes_a_new_one() {
        const page = retailPage()
        quoted(page)
        storePlatform.scriptDrop(payPath)
        verify(!page.retailSubmitPay("134567890123456789"))
        verify(page.retailError && page.retailMessage.length > 0)
        compare(page.retailCartItems.length, 1)
        storePlatform.scriptRejection(payPath, "付款码已过期")
        verify(!page.retailSubmitPay("134567890123456789"))
        compare(page.retailMessage, "付款码已过期")
        add(page, cola)
        storePlatform.scriptRejection(payPath, "付款码已过期")
        verify(!page.retailSubmitPay("134567890123456789"))

        // The dropped and the refused attempt carry one key; the changed cart a new one.
        const sent = keys()
        const last = sent.pop()
        verify(sent.length >= 2, JSON.stringify(sent))
        verify(sent.every(function (key) { return key === sent[0] }), JSON.stringify(sent))
        verify(/^retail-\d+-\d+$/.test(sent[0]), sent[0])
        verify(last !== sent[0])
    }

    function test_pending_order_is_polled_until_paid() {
        const page = retailPage()
        quoted(page)
        spokenLog.start()
        storePlatform.setOpenAnswer("POST", payPath, { order: { id: "ZR-1", orderNo: "ZR-1", status: "pending" } })
        storePlatform.setOpenAnswer("GET", orderPath, { order: { id: "ZR-1", status: "processing" } })
        verify(page.retailSubmitPay("134567890123456789"))
        compare(page.retailPaymentOrderId, "ZR-1")
        compare(page.retailMessage, "付款处理中，请稍候")
        verify(page.retailPaymentLocked())
        compare(workspaceOf(page).confirmButton.text, "查询支付结果")
        verify(!workspaceOf(page).productField.enabled, "the cart is locked")
        tryVerify(function () { return page.retailPaymentPollCount >= 2 }, 5000)

        storePlatform.setOpenAnswer("GET", orderPath, paid)
        tryCompare(page, "retailPaymentOrderId", "", 5000)
        compare(page.retailCartItems.length, 0)
        compare(page.retailMessage, "支付成功12.50元")
        verify(page.retailPaymentSuccessPopup.opened)
        const popup = page.retailPaymentSuccessPopup.item
        compare(popup.titleLabel.text, "支付成功12.50元")
        compare(spokenLog.messages().filter(function (m) { return m.indexOf("支付成功") === 0 }).length, 1)
        compare(accessibilityAnnouncer.announcements.filter(function (m) { return m.indexOf("支付成功") === 0 }),
                ["支付成功12.50元"], "a screen reader hears it once")

        // Two ticks later the popup is gone and the product field has the focus.
        tryCompare(page.retailPaymentSuccessPopup, "opened", false, 5000)
        tryVerify(function () { return workspaceOf(page).productField.activeFocus }, 5000)

        // One receipt naming the order; a second paid report is a duplicate.
        spokenLog.stop()
        logCapture.start()
        tryVerify(function () { return receiptPdfs.files().length === 1 }, 5000)
        verify(receiptPdfs.text(receiptPdfs.files()[0]).indexOf("ZR-1") >= 0,
               receiptPdfs.text(receiptPdfs.files()[0]))
        verify(groupBuyController.pollZelRetailPayment("ZR-1"))
        compare(receiptPdfs.files().length, 1)
        verify(logCapture.lines().some(function (line) {
            return line.indexOf("ZEL retail receipt print skipped by dedup:") >= 0
        }))
    }

    function test_speech_off_says_nothing() {
        const page = retailPage()
        quoted(page)
        settingsController.zelRetailSpeechEnabled = false
        spokenLog.start()
        storePlatform.setOpenAnswer("POST", payPath, paid)
        verify(page.retailSubmitPay("134567890123456789"))
        verify(page.retailPaymentSuccessPopup.opened)
        compare(spokenLog.messages().filter(function (m) { return m.indexOf("支付成功") >= 0 }).length, 0)
    }

    function test_twenty_polls_without_result() {
        const page = retailPage()
        quoted(page)
        storePlatform.setOpenAnswer("POST", payPath, { order: { id: "ZR-1", status: "pending" } })
        storePlatform.setOpenAnswer("GET", orderPath, { order: { id: "ZR-1", status: "processing" } })
        verify(page.retailSubmitPay("134567890123456789"))
        tryCompare(page, "retailMessage", "付款仍在处理中，请稍后到订单列表查看", 10000)
        compare(page.retailPaymentPollCount, 20)
        verify(!page.zelRetailPaymentPollTimer.running)
        verify(page.retailPaymentLocked())
        compare(page.retailCartItems.length, 1)

        // "查询支付结果" asks once more.
        compare(requestCount(orderPath), 20)
        mouseClick(workspaceOf(page).confirmButton)
        compare(requestCount(orderPath), 21)
        compare(page.retailPaymentPollCount, 21)
    }

    function test_failed_result_keeps_the_cart_and_drops_the_key() {
        const page = retailPage()
        quoted(page)
        storePlatform.setOpenAnswer("POST", payPath, { failed: true, message: "余额不足" })
        verify(!page.retailSubmitPay("134567890123456789"))
        compare(page.retailMessage, "余额不足")
        compare(page.retailCartItems.length, 1)
        compare(page.retailIdempotencyKey, "")
        verify(!page.retailPaymentLocked())
    }

    function test_payment_code_needed() {
        const page = retailPage()
        storePlatform.setOpenAnswer("POST", quotePath, { amountCents: 200 })
        add(page, water)
        verify(!page.retailSubmitPay(""))
        compare(page.retailMessage, "请扫描付款码")
        compare(bodies(payPath).length, 0)
    }
}
