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

    readonly property string unknownText: "网络中断或超时，付款结果未知：请先查询付款结果，核实顾客是否已扣款，再决定是否重新收款"
    readonly property string refusedText: "上一笔付款结果未知，未发起新的收款：请先查询付款结果，或核实顾客未扣款后重新收款"

    function gatewayPage(title) {
        return "<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<center><h1>" + title
                + "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n"
    }

    function test_retry_keeps_the_key_and_a_change_makes_a_new_one() {
        const page = retailPage()
        quoted(page)
        storePlatform.scriptDrop(payPath)
        verify(!page.retailSubmitPay("134567890123456789"))
        verify(page.retailError && page.retailMessage.length > 0)
        compare(page.retailCartItems.length, 1)
        // The cashier has seen no charge on the customer's phone.
        verify(page.retailDismissPaymentUnknown())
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

    // Setting a lost pay aside asks first, as the collect tab's does, with the amount: Escape keeps
    // the outcome, Return sets it aside. Left as a restart leaves it (no cart), the checkout still
    // reads the amount the pay went out for.
    function test_set_aside_asks_first_with_the_amount() {
        const page = retailPage()
        quoted(page)
        const workspace = workspaceOf(page)
        losePayAnswer("drop")
        verify(!page.retailSubmitPay("134567890123456789"))
        verify(page.retailPaymentOutcomeUnknown())
        page.retailCartItems = []
        waitForRendering(workspace)
        compare(workspace.amounts.orderAmountLabel.text, "订单金额 ¥12.50")
        compare(workspace.amounts.payableLabel.text, "待支付 ¥12.50")
        verify(workspace.unknownLine.text.indexOf("有一笔 12.50 元的商品收款结果未知（") === 0, workspace.unknownLine.text)

        const button = workspace.unknownDismissButton
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        const question = page.unknownSetAsideDialog.item
        verify(question, "the set-aside asks")
        tryCompare(question, "opened", true)
        verify(question.message.indexOf("有一笔 12.50 元的商品收款结果未知。") === 0, question.message)
        keyClick(Qt.Key_Escape)
        tryCompare(question, "visible", false)
        verify(page.retailPaymentOutcomeUnknown(), "Escape keeps the outcome")
        tryVerify(function () { return button.activeFocus }, 5000, "the keys go back to the step")
        keyClick(Qt.Key_Space)
        tryCompare(question, "opened", true)
        keyClick(Qt.Key_Return)
        tryCompare(question, "visible", false)
        verify(!page.retailPaymentOutcomeUnknown())
        compare(page.retailMessage, "已核实顾客未扣款，可重新收款")
        compare(requestCount(payPath), 1)
    }

    // The platform may have charged the customer when the answer to a pay is not its own: the
    // checkout says the outcome is unknown and stays as it was sent, under its key, and neither
    // the code field's Return, a wedge scanner's code nor the confirm button charges again. The
    // only pay that goes out is the lookup's: the same body under the same key.
    function test_lost_pay_answer_is_unknown_and_not_paid_again_data() {
        return [
            { tag: "502 page", how: { status: 502, html: gatewayPage("502 Bad Gateway") } },
            { tag: "504 page", how: { status: 504, html: gatewayPage("504 Gateway Time-out") } },
            { tag: "HTML page with status 200",
              how: { status: 200, html: "<!DOCTYPE html><html><body>系统维护中</body></html>" } },
            { tag: "body cut where no length marks its end", how: "cut" },
            { tag: "connection dropped after the request", how: "drop" }
        ]
    }

    function test_lost_pay_answer_is_unknown_and_not_paid_again(data) {
        const page = retailPage()
        quoted(page)
        logCapture.start()
        const workspace = workspaceOf(page)
        losePayAnswer(data.how)
        workspace.codeField.forceActiveFocus(Qt.TabFocusReason)
        page.retailPaymentInputText = "134567890123456789"
        keyClick(Qt.Key_Return)
        compare(requestCount(payPath), 1)
        verify(page.retailPaymentOutcomeUnknown())
        compare(page.retailMessage, unknownText)
        verify(page.retailError)
        verify(workspace.unknownLine.visible)
        compare(page.retailCartItems.length, 1)
        compare(page.retailPaymentInputText, "", "the used code is not offered again")
        verify(!workspace.codeField.enabled)
        const key = page.retailIdempotencyKey
        const sent = JSON.stringify(lastBody(payPath))
        compare(lastBody(payPath).idempotencyKey, key)
        compare(workspace.confirmButton.text, "查询付款结果")
        tryVerify(function () { return workspace.confirmButton.activeFocus }, 5000, "the lookup has the keys")

        // Return sends the pay again; its answer is lost too, so the outcome stays unknown.
        losePayAnswer(data.how)
        keyClick(Qt.Key_Return)
        compare(requestCount(payPath), 2)
        compare(JSON.stringify(lastBody(payPath)), sent, "the same body under the same key")
        compare(lastBody(payPath).paymentCode, "134567890123456789")
        verify(page.retailPaymentOutcomeUnknown())
        verify(page.retailMessage.indexOf("付款结果仍未知") >= 0, page.retailMessage)

        // The code field's Return, the wedge's code and Enter, and the button again charge nobody
        // new: the button's lookup is the same pay once more.
        page.retailHandleMemberOrPaymentCode("134567890123456789")
        compare(page.retailMessage, refusedText)
        page.retailMessage = ""
        scanController.inputText("287654321098765432\r")
        compare(page.retailMessage, refusedText)
        verify(!page.retailSubmitPay("287654321098765432"))
        compare(requestCount(payPath), 2)
        losePayAnswer("drop")
        mouseClick(workspace.confirmButton)
        compare(requestCount(payPath), 3)
        verify(page.retailPaymentOutcomeUnknown())
        compare(bodies(payPath).filter(function (body) { return JSON.stringify(body) !== sent }), [],
                "no pay but the first one's copies")

        // The checkout cannot change under the key meanwhile.
        page.retailAdjustItem(0, 1)
        add(page, cola)
        page.retailRemoveItem(0)
        verify(!page.retailResolveMember("ZELMC_DEMO1"))
        compare(quantities(page), ["A×1"])
        compare(page.retailIdempotencyKey, key)
        verify(!workspace.clearButton.enabled)
        compare(requestCount(memberPath), 0)
        // The customer's code, kept for the lookup, is never written to the log.
        verify(logCapture.lines().length > 0)
        compare(logCapture.lines().filter(function (line) { return line.indexOf("134567890123456789") >= 0 }), [])
    }

    // A page made anew has no cart, as after a restart that brought the kept pay back: the sale the
    // lookup settles is named by the amount the pay went out for, never as 0.00.
    function test_lookup_on_a_page_without_the_cart_names_the_pay_amount() {
        const first = retailPage()
        quoted(first)
        losePayAnswer("drop")
        verify(!first.retailSubmitPay("134567890123456789"))
        verify(first.retailPaymentOutcomeUnknown())
        first.destroy()

        const page = makePage()
        page.activeTab = 0
        page.selectDesktopPaymentMode(1)
        tryVerify(function () { return workspaceOf(page) !== null }, 5000, "the workspace is made")
        compare(page.retailCartItems.length, 0)
        verify(page.retailPaymentOutcomeUnknown())
        storePlatform.scriptSuccess(payPath, { paid: true, order: { id: "ZR-9", orderNo: "ZR-9", status: "paid" } })
        page.retailConfirmPayment()
        verify(!page.retailPaymentOutcomeUnknown())
        compare(page.retailMessage, "支付成功12.50元")
        verify(page.retailPaymentSuccessPopup.opened)
        compare(page.retailPaymentSuccessPopup.item.titleLabel.text, "支付成功12.50元")
    }

    // The lookup sends the lost pay again under its key, and its answer is read as a pay's: paid
    // ends the sale once; an awaited order is polled under its id; a closed order frees the
    // checkout for a new attempt under a new key. The platform's refusal of the copy may come
    // before it looked at the key: its words are shown, the outcome stays unknown and no other
    // code is charged meanwhile.
    function test_lookup_ends_the_unknown_outcome_data() {
        return [
            { tag: "paid", answer: { paid: true, order: { id: "ZR-7", orderNo: "ZR-7", status: "paid" } }, paid: true },
            { tag: "awaited", answer: { order: { id: "ZR-5", orderNo: "ZR-5", status: "pending" } }, paid: true,
              awaited: "ZR-5" },
            { tag: "closed", answer: { order: { id: "ZR-1", status: "closed" }, message: "订单已关闭" },
              message: "订单已关闭", sameKey: false },
            { tag: "refused", refusal: "付款码已过期", stillUnknown: true,
              message: "付款结果查询失败：付款码已过期。付款结果仍未知，请稍后重新查询或核实顾客是否已扣款" }
        ]
    }

    function test_lookup_ends_the_unknown_outcome(data) {
        const page = retailPage()
        quoted(page)
        spokenLog.start()
        const workspace = workspaceOf(page)
        losePayAnswer("drop")
        verify(!page.retailSubmitPay("134567890123456789"))
        verify(page.retailPaymentOutcomeUnknown())
        const key = page.retailIdempotencyKey
        const sent = JSON.stringify(lastBody(payPath))

        storePlatform.setOpenAnswer("POST", payPath, { order: { id: "ZR-2", status: "pending" } })
        // Each sale prints once per order number, so this one has its own.
        const awaitedPath = "api/open/v1/cashier/orders/ZR-5"
        storePlatform.setOpenAnswer("GET", awaitedPath, { paid: true, order: { id: "ZR-5", orderNo: "ZR-5",
                                                                             status: "paid" } })
        if (data.refusal)
            storePlatform.scriptRejection(payPath, data.refusal)
        else
            storePlatform.scriptSuccess(payPath, data.answer)
        mouseClick(workspace.confirmButton)
        compare(requestCount(payPath), 2)
        compare(JSON.stringify(lastBody(payPath)), sent, "the same body under the same key")
        if (data.stillUnknown) {
            verify(page.retailPaymentOutcomeUnknown())
            verify(workspace.unknownLine.visible)
            compare(page.retailMessage, data.message)
            compare(page.retailCartItems.length, 1)
            verify(!page.retailSubmitPay("287654321098765432"), "no other code is charged meanwhile")
            compare(requestCount(payPath), 2)
            compare(page.retailIdempotencyKey, key)
            return
        }
        verify(!page.retailPaymentOutcomeUnknown())
        verify(!workspace.unknownLine.visible)
        if (data.awaited) {
            compare(page.retailPaymentOrderId, data.awaited)
            tryCompare(page, "retailPaymentOrderId", "", 5000)
            verify(requestCount(awaitedPath) >= 1)
        }
        if (data.paid) {
            compare(page.retailMessage, "支付成功12.50元")
            compare(page.retailCartItems.length, 0)
            verify(page.retailPaymentSuccessPopup.opened)
            compare(spokenLog.messages().filter(function (m) { return m.indexOf("支付成功") === 0 }).length, 1)
            tryVerify(function () { return receiptPdfs.files().length === 1 }, 5000)
            // Nothing more to look up or pay.
            verify(!workspace.confirmButton.enabled)
            compare(requestCount(payPath), 2)
            return
        }
        compare(page.retailMessage, data.message)
        compare(page.retailCartItems.length, 1)
        verify(!page.retailPaymentLocked())
        tryVerify(function () { return workspace.codeField.enabled }, 5000)
        verify(page.retailSubmitPay("287654321098765432"))
        compare(requestCount(payPath), 3)
        compare(bodies(payPath)[2].idempotencyKey === key, data.sameKey)
        compare(bodies(payPath)[2].paymentCode, "287654321098765432")
        compare(receiptPdfs.files().length, 0)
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
