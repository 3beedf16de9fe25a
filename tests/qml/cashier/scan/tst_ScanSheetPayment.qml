import QtQuick
import QtTest
import MerloApp
import "../support"

// A customer-code payment in the scan sheet on the real controllers and the fake
// merchant backend: one code makes one payment, closing asks before a live payment
// is dropped, a refused payment is shown on the sheet, and the scanner status line.
PromptTestCase {
    id: testCase

    name: "ScanSheetPayment"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    property double now: 1000000
    property var pageUnderTest: null
    // The create time of each paid order a test has pushed, "HH:mm:ss" by order id.
    property var madeAt: ({})

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testCase.now }
            // The defaults (1 s, 2 s) are checked in the scan sheet's own tests; typing pace and
            // grabs here follow these.
            manualScanAutoSubmitMs: 250
            smartScannerAnimationPeriodMs: 400
        }
    }

    // A second code that arrives while the first one's create request is still on the wire.
    Timer {
        id: secondCodeDuringCreate

        interval: 50
        onTriggered: {
            testCase.pageUnderTest.completeScan("287654321098765432", true)
            answerHeldCreates.start()
        }
    }

    Timer {
        id: answerHeldCreates

        interval: 20
        repeat: true
        onTriggered: {
            if (!fakeBackend.answerHeld("/transaction/barcode", { code: 0, data: { id: 9101, status: "WAITING" } }))
                stop()
        }
    }

    // The customer's payment, pushed as soon as the create request has reached the backend.
    Timer {
        id: pushWhenCreateArrives

        property string frame: ""

        interval: 20
        repeat: true
        onTriggered: {
            if (fakeBackend.requestsTo("/transaction/barcode").length === 0)
                return
            stop()
            fakeBackend.pushText(frame)
        }
    }

    // The push link's notices, counted once the station has handled each.
    SignalSpy {
        id: ordersNotified

        signalName: "ordersNotified"
    }

    function init() {
        AppPlatform.profile = "windows"
        // Codes come from the wedge and the manual field here; the plain scanner test plugs its own port.
        settingsController.smartScanEnabled = false
        scannerBox.unplug()
        if (loginController.authenticated)
            loginController.logout()
        paymentController.clearPaymentResult()
        paymentController.authCode = ""
        cashierController.clear()
        scanController.clear()
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 9101, status: "WAITING" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9101/sync", { code: 0, data: { status: "WAITING" } })
        fakeBackend.setJsonRoute("GET", "/transaction/9101", { code: 0, data: { status: "WAITING" } })
        fakeBackend.clearRequests()
        accessibilityAnnouncer.reset()
        now = 1000000
    }

    function cleanup() {
        secondCodeDuringCreate.stop()
        answerHeldCreates.stop()
        pushWhenCreateArrives.stop()
        fakeBackend.limitStationWait(0)
        ordersNotified.target = null
        pageUnderTest = null
    }

    function cleanupTestCase() {
        scannerBox.unplug()
    }

    // A POS terminal is one of payment type 2.
    function logInWithTerminal(paymentType) {
        const terminal = { id: 9, name: "一号收银台", shopId: 1, shopName: "演示门店" }
        if (paymentType !== undefined)
            terminal.paymentType = paymentType
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: [terminal] })
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        wait(0)
        page.loadPaymentTerminals()
        tryCompare(paymentController, "terminalId", 9, 5000)
        pageUnderTest = page
        return page
    }

    function creates() {
        return fakeBackend.requestsTo("/transaction/barcode").length
    }

    function openPaymentSheet(page) {
        cashierController.replaceAmountText("8")
        page.startScan("payment")
        verify(page.scanSheet.opened)
        tryVerify(function () { return page.scanSheet.ensure().manualField.activeFocus })
        fakeBackend.clearRequests()
        return page.scanSheet.ensure()
    }

    function startPayment(page) {
        const sheet = openPaymentSheet(page)
        page.completeScan("134567890123456789", false)
        compare(creates(), 1)
        compare(paymentController.orderId, 9101)
        verify(sheet.progressView.visible)
        return sheet
    }

    // Presses Tab until the item has the keys, within as many stops as a page has; whether it got them.
    function tabTo(item) {
        for (let stop = 0; stop < 60 && !item.activeFocus; ++stop)
            keyClick(Qt.Key_Tab)
        return item.activeFocus
    }

    function successAnnouncements() {
        return accessibilityAnnouncer.announcements.filter(function (text) { return text.indexOf("支付成功") >= 0 })
    }

    // The notices a screen reader was shown and still holds. Read once the announcer's wait for a
    // pause (at most 0.7 s) is over: a late duplicate comes within it.
    function shownNoticesAfterTheirWait() {
        wait(1000)
        const items = pageUnderTest.Window.window.contentItem.children
        const texts = []
        for (let i = 0; i < items.length; ++i) {
            if (items[i].objectName === "accessibilityNotice" && items[i].visible)
                texts.push(items[i].text)
        }
        return texts
    }

    // A cashier types the code at a person's pace, each key well inside the field's wait; the
    // field sends it once that wait has passed after the last key, and the Return that follows
    // must not send it again.
    function test_typedCodeIsSentOnce() {
        const page = logInWithTerminal()
        const sheet = openPaymentSheet(page)
        for (const digit of "134567890123456789") {
            keyClick(digit)
            wait(page.manualScanAutoSubmitMs / 10)
        }
        tryVerify(function () { return creates() > 0 }, 5000, "the field sent the code by itself")
        verify(!sheet.autoSubmitTimer.running, "no second send is due")
        compare(creates(), 1, "the field sent the code by itself")
        verify(page.scanPaymentProcessing)

        keyClick(Qt.Key_Return)
        compare(creates(), 1)
        compare(paymentController.orderId, 9101)
        compare(paymentController.authCode, "134567890123456789")
        verify(!sheet.manualField.visible)
        verify(!sheet.manualField.activeFocus, "the hidden field gives up the focus")
        verify(sheet.progressStatus.visible)
        verify(sheet.progressStatus.activeFocus, "the progress line, on screen, holds it")
    }

    // The sheet says what it collects when it opens, then each state of the payment as it comes.
    function test_paymentIsSpokenAsItGoes() {
        const page = logInWithTerminal()
        const sheet = startPayment(page)
        compare(accessibilityAnnouncer.announcements, ["扫码收款。收款金额：8.00 元", "支付中，收款金额：8.00 元"])
        compare(sheet.progressStatus.Accessible.name, "支付中，收款金额：8.00 元")
        fakeBackend.setJsonRoute("POST", "/transaction/9101/sync", { code: 0, data: { status: "SUCCESS" } })
        verify(paymentController.pollPaymentStatus())
        tryCompare(sheet.progressStatus, "text", "支付成功", 5000)
        compare(accessibilityAnnouncer.announcements, ["扫码收款。收款金额：8.00 元", "支付中，收款金额：8.00 元",
                                                       "支付成功，收款金额：8.00 元"])
        verify(sheet.progressStatus.activeFocus)
    }

    function test_codeWhilePaymentRunsCreatesNothing_data() {
        return [
            { tag: "waiting for the customer", held: false },
            { tag: "being created", held: true },
        ]
    }

    function test_codeWhilePaymentRunsCreatesNothing(data) {
        const page = logInWithTerminal()
        openPaymentSheet(page)
        if (data.held) {
            fakeBackend.holdRoute("POST", "/transaction/barcode")
            secondCodeDuringCreate.start()
        }
        page.completeScan("134567890123456789", false)
        if (!data.held)
            page.completeScan("287654321098765432", true)
        compare(creates(), 1)
        compare(paymentController.orderId, 9101)
        compare(paymentController.authCode, "134567890123456789")
        verify(page.scanPaymentProcessing)
        compare(page.scanSheet.ensure().progressStatus.text, "支付中")
    }

    // However the sheet is closed while the customer has not confirmed yet, the station
    // asks first and keeps following the payment; a payment that settles meanwhile shows.
    function test_closingWhilePayingAsksFirst_data() {
        return [
            { tag: "Escape", how: "escape" },
            { tag: "the close button", how: "button" },
            { tag: "the payment shortcut", how: "shortcut" },
        ]
    }

    function test_closingWhilePayingAsksFirst(data) {
        const page = logInWithTerminal()
        const sheet = startPayment(page)
        const dialog = page.cancelQrPaymentDialog.ensure()
        if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.how === "button")
            mouseClick(sheet.closeButton)
        else
            page.focusDesktopPaymentShortcut()
        tryCompare(dialog, "opened", true)
        tryVerify(function () { return dialog.activeFocus }, 5000, "the question has the focus")
        verify(sheet.opened, "the sheet stays with the running payment")
        compare(paymentController.orderId, 9101)
        compare(sheet.progressStatus.text, "支付中")
        verify(page.paymentStatusPollTimer.running)
        // The next poll without its 3 s.
        page.paymentStatusPollTimer.interval = 20

        fakeBackend.setJsonRoute("POST", "/transaction/9101/sync", { code: 0, data: { status: "SUCCESS" } })
        tryCompare(sheet.progressStatus, "text", "支付成功", 5000)
        // The success has been seen: the close after it need not wait its 1 s.
        page.scanPaymentSuccessCloseTimer.interval = 20
        tryCompare(dialog, "visible", false)
        compare(successAnnouncements().length, 1)
        tryCompare(sheet, "opened", false, 5000)
        compare(successAnnouncements().length, 1)
    }

    // The create answer starts and then stalls, and a WeChat payment of the amount comes meanwhile:
    // nothing ties it to this sale (another customer's, another station's would read the same), so
    // once the station gives up on the answer the sheet shows the outcome unknown, names the order,
    // and offers a step that closes the sale with it. The keys reach the step from the words; pressed,
    // the sale is paid, said once, and the sheet shows it paid.
    function test_paymentPushedWhileTheCreateAnswerStallsIsOfferedToTheCashier() {
        const page = logInWithTerminal()
        pushLink.start([9])
        tryVerify(function () { return pushLink.connected() }, 5000)
        const sheet = openPaymentSheet(page)
        // Only the station's timeout ends a stalled answer: a short one, not its real minute.
        fakeBackend.limitStationWait(1500)
        fakeBackend.stallNextAnswer("/transaction/barcode")
        pushWhenCreateArrives.frame = JSON.stringify({ _type: "orderNotify", _requestId: "n-stall",
                                                       order: { id: 9102, terminalId: 9, status: 1, amount: 8,
                                                                payType: "WX" } })
        pushWhenCreateArrives.start()

        page.completeScan("134567890123456789", false)

        compare(creates(), 1)
        verify(!pushWhenCreateArrives.running, "the push went out during the wait")
        compare(paymentController.stateText, "状态未知")
        compare(paymentController.orderId, 0)
        tryCompare(sheet.failureLine, "visible", true)
        // The notice gives its wallet but no time: the offer names the wallet.
        verify(sheet.failureLine.text.indexOf("已收到一笔 8.00 元的支付（订单号 9102 微信），请核实是否为本笔收款") === 0,
               sheet.failureLine.text)
        compare(successAnnouncements().length, 0)
        const buttons = sheet.candidateButtons
        tryCompare(buttons, "visible", true)
        compare(buttons.repeater.count, 1)
        const accept = buttons.repeater.itemAt(0)
        compare(accept.text, "确认为本笔收款（微信）")
        compare(accept.Accessible.role, Accessible.Button)
        compare(accept.Accessible.name, "微信 订单尾号9102 确认为本笔收款")
        verify(sheet.recollectButton.visible, "setting it aside stays the other choice")

        // From the words the cashier lands on, Tab reaches the step; Space presses it.
        tryVerify(function () { return sheet.failureLine.activeFocus }, 5000)
        keyClick(Qt.Key_Tab)
        verify(accept.activeFocus, "the step is the next stop after the words")
        keyClick(Qt.Key_Space)
        compare(paymentController.stateText, "支付成功")
        compare(paymentController.orderId, 9102)
        tryCompare(sheet.progressStatus, "text", "支付成功", 5000)
        verify(sheet.progressView.visible)
        tryVerify(function () { return sheet.progressStatus.activeFocus }, 5000, "the keys stay on the sheet")
        compare(successAnnouncements().length, 1)
        // The line that took the keyboard says the success; no notice says it a moment later.
        compare(sheet.progressStatus.Accessible.name, "支付成功，收款金额：8.00 元")
        compare(shownNoticesAfterTheirWait().filter(function (text) { return text.indexOf("支付成功") >= 0 }), [])
        compare(creates(), 1)
    }

    // A gateway's page comes at once in place of the answer, on the desktop's sheet and a small
    // window's: the unknown outcome's words are said once, by the line that takes the keyboard (the
    // collect tab behind the sheet does not say them too), and the "支付中" whose notice was still
    // waiting for a pause is not said after them.
    function test_unknownOutcomeSaidOnce_data() {
        return [{ tag: "1280x800", size: Qt.size(1280, 800) }, { tag: "800x600", size: Qt.size(800, 600) }]
    }

    function test_unknownOutcomeSaidOnce(data) {
        const page = logInWithTerminal()
        const window = page.Window.window
        const restore = Qt.size(window.width, window.height)
        try {
            resizePageAndWindow(page, data.size)
            const sheet = openPaymentSheet(page)
            accessibilityAnnouncer.reset()
            fakeBackend.replaceNextAnswerWithPage("/transaction/barcode", 502, gatewayPage("502 Bad Gateway"))
            sheet.manualField.text = "134567890123456789"
            keyClick(Qt.Key_Return)
            tryCompare(paymentController, "stateText", "状态未知", 5000)
            tryVerify(function () { return sheet.failureLine.activeFocus }, 5000, "the words have the keyboard")
            const words = sheet.failureLine.Accessible.name
            verify(words.indexOf("支付结果未知") >= 0, words)
            const notices = shownNoticesAfterTheirWait()
            compare(notices.filter(function (text) { return text.indexOf("支付结果未知") >= 0 }), [],
                    "said by the focused line alone")
            compare(notices.filter(function (text) { return text.indexOf("支付中") === 0 }), [], "no stale 支付中")
            verify(sheet.failureLine.activeFocus)
        } finally {
            resizePageAndWindow(page, restore)
        }
    }

    function gatewayPage(title) {
        return "<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<center><h1>" + title
                + "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n"
    }

    // The backend took the payment, and a reverse proxy's page or an answer cut where no length
    // marks its end came back instead of its own: the sheet says the outcome is unknown, never that
    // it failed, and neither Return, a wedge scanner nor the scanner box charges the customer again
    // before the cashier has said that the customer was not charged.
    function test_gatewayAnswerIsUnknownAndNotChargedAgain_data() {
        return [
            { tag: "502 page", status: 502, html: gatewayPage("502 Bad Gateway") },
            { tag: "504 page", status: 504, html: gatewayPage("504 Gateway Time-out") },
            { tag: "HTML page with status 200", status: 200, html: "<!DOCTYPE html><html><body>系统维护中</body></html>" },
            { tag: "unlengthed body cut", status: 0, html: "" }
        ]
    }

    function test_gatewayAnswerIsUnknownAndNotChargedAgain(data) {
        const page = logInWithTerminal()
        const sheet = openPaymentSheet(page)
        if (data.status > 0)
            fakeBackend.replaceNextAnswerWithPage("/transaction/barcode", data.status, data.html)
        else
            fakeBackend.cutNextAnswer("/transaction/barcode")
        sheet.manualField.text = "134567890123456789"
        keyClick(Qt.Key_Return)
        compare(creates(), 1)
        compare(paymentController.stateText, "状态未知")
        tryCompare(sheet.failureLine, "visible", true)
        // The amount and start first, so that a line cut short still names the payment.
        verify(sheet.failureLine.text.startsWith("本笔收款 8.00 元（"), sheet.failureLine.text)
        verify(sheet.failureLine.text.endsWith("。网络中断或超时，支付结果未知：请先核实顾客是否已扣款，再决定是否重新收款"),
               sheet.failureLine.text)
        compare(page.paymentDisplayStatusText(), "状态未知")
        tryVerify(function () { return !sheet.failureReportQueued }, 5000, "the sheet has taken its result")

        keyClick(Qt.Key_Return)
        for (const digit of "134567890123456789")
            keyClick(digit)
        keyClick(Qt.Key_Return)
        page.completeScan("134567890123456789", true)
        compare(creates(), 1, "nothing is charged before the cashier has checked")
        compare(paymentController.stateText, "状态未知")
        verify(sheet.failureLine.visible)
        verify(sheet.failureLine.activeFocus, "the words, not a button, have the keys")
        verify(!sheet.manualField.visible)

        // The cashier has checked the customer's phone. The step asks first, with the amount, as
        // the panel's does: Escape keeps the outcome, Return sets it aside and the next code is charged.
        verify(sheet.recollectButton.visible)
        sheet.recollectButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        const question = page.unknownSetAsideDialog.item
        verify(question, "the set-aside asks")
        tryCompare(question, "opened", true)
        verify(question.message.indexOf("有一笔 8.00 元的收款结果未知") === 0, question.message)
        keyClick(Qt.Key_Escape)
        tryCompare(question, "visible", false)
        compare(paymentController.stateText, "状态未知", "Escape keeps the outcome")
        verify(sheet.opened)
        tryVerify(function () { return sheet.recollectButton.activeFocus }, 5000, "the keys go back to the step")
        keyClick(Qt.Key_Space)
        tryCompare(question, "opened", true)
        keyClick(Qt.Key_Return)
        tryCompare(question, "visible", false)
        compare(paymentController.stateText, "未支付")
        tryVerify(function () { return sheet.manualField.activeFocus }, 5000)
        compare(sheet.manualField.text, "")
        verify(!sheet.failureLine.visible)
        for (const digit of "287654321098765432")
            keyClick(digit)
        keyClick(Qt.Key_Return)
        compare(creates(), 2)
        compare(JSON.parse(fakeBackend.requestsTo("/transaction/barcode")[1].body).code, "287654321098765432")
        compare(sheet.progressStatus.text, "支付中")
    }

    function test_refusedPaymentShowsOnTheSheet() {
        const page = logInWithTerminal()
        // The backend's own no in words, under a code of the request's (not a server fault's).
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 40001, message: "付款码已失效" })
        const sheet = openPaymentSheet(page)
        sheet.manualField.text = "134567890123456789"
        keyClick(Qt.Key_Return)
        compare(creates(), 1)
        verify(sheet.opened)
        verify(!page.scanPaymentProcessing)
        tryCompare(sheet.failureLine, "visible", true)
        compare(sheet.failureLine.text, "付款码已失效")
        compare(sheet.failureLine.Accessible.role, Accessible.AlertMessage)
        tryVerify(function () { return sheet.manualField.activeFocus }, 5000, "ready for the next code")
        // The field a screen reader lands on holds no code: it reads the field and then the reason,
        // not the refused code again as a selection.
        compare(sheet.manualField.text, "", "the refused code is not read out again")
        compare(sheet.manualField.selectedText, "")
        compare(accessibilityAnnouncer.announcements.filter(function (text) { return text === "付款码已失效" }).length, 1)
        wait(50)
        grabImage(sheet.contentItem).save(qrReader.screenshotPath("cashier-scan-sheet-failure"))

        // The next code replaces the refused one, and the old failure goes.
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 9101, status: "WAITING" } })
        for (const digit of "287654321098765432")
            keyClick(digit)
        keyClick(Qt.Key_Return)
        compare(creates(), 2)
        compare(JSON.parse(fakeBackend.requestsTo("/transaction/barcode")[1].body).code, "287654321098765432")
        verify(!sheet.failureLine.visible)
        compare(sheet.progressStatus.text, "支付中")
    }

    // A refused or failed payment's result stays beside the amount once the sheet is closed, and
    // goes with the cashier's next action: it belonged to that payment, not to the next one.
    function test_endedPaymentGoesWithTheNextAction_data() {
        return [
            { tag: "refused, an amount key", failed: false, action: "key" },
            { tag: "refused, the scan sheet again", failed: false, action: "scan" },
            { tag: "refused, another tab", failed: false, action: "tab" },
            { tag: "refused, a coupon lookup", failed: false, action: "coupon" },
            { tag: "failed, an amount key", failed: true, action: "key" },
            { tag: "failed, another tab", failed: true, action: "tab" }
        ]
    }

    function test_endedPaymentGoesWithTheNextAction(data) {
        const page = logInWithTerminal()
        let sheet = null
        if (data.failed) {
            sheet = startPayment(page)
            fakeBackend.setJsonRoute("POST", "/transaction/9101/sync", { code: 0, data: { status: "FAILED" } })
            fakeBackend.setJsonRoute("GET", "/transaction/9101", { code: 0, data: { status: "FAILED" } })
            verify(paymentController.pollPaymentStatus() === false)
        } else {
            fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 40001, message: "余额不足" })
            sheet = openPaymentSheet(page)
            sheet.manualField.text = "130000000000000000"
            keyClick(Qt.Key_Return)
        }
        tryCompare(sheet.failureLine, "visible", true)
        keyClick(Qt.Key_Escape)
        tryCompare(sheet, "visible", false)
        verify(page.paymentDisplayStatusText() === "支付失败" || page.cashierInlineMessageText() === "余额不足",
               "the result shows once the sheet is closed")

        if (data.action === "key") {
            page.desktopAmountFocusItem.forceActiveFocus(Qt.TabFocusReason)
            keyClick("5")
            compare(cashierController.amountText, "5", "the key starts a new amount")
        } else if (data.action === "scan") {
            page.startScan("payment")
            verify(page.scanSheet.opened)
            verify(!sheet.failureLine.visible, "the sheet opens without the last failure")
        } else if (data.action === "tab") {
            page.activeTab = 1
        } else {
            page.queryCouponVerify("123456789012", 1, "inline")
        }
        if (data.action !== "scan")
            compare(page.paymentDisplayStatusText(), "未支付")
        compare(page.cashierInlineMessageText(), "")
        compare(paymentController.stateText, "未支付")
        if (data.action === "scan")
            page.scanSheet.close()
    }

    // A paid order made now, as the push link delivers it; its time is kept for the offer's name.
    // The backend writes it on China's clock (UTC+8) without a zone, whatever the station's zone.
    function paidNotice(orderId, payType) {
        const made = new Date(Date.now() + 8 * 3600 * 1000).toISOString().slice(0, 19).replace("T", " ")
        madeAt[orderId] = made.slice(11)
        return { id: orderId, terminalId: 9, status: 1, amount: 8, payType: payType, createTime: made }
    }

    // An offer as a reader hears it: what tells it from another of its amount first, the time and
    // wallet, then the order number's last four digits.
    function offerName(orderId, wallet) {
        return madeAt[orderId] + " " + wallet + " 订单尾号" + String(orderId).slice(-4)
    }

    function paidFrame(requestId, orderId, payType) {
        return JSON.stringify({ _type: "orderNotify", _requestId: requestId, order: paidNotice(orderId, payType) })
    }

    function paymentCreates() {
        return fakeBackend.requests().filter(function (request) {
            return ["/transaction/barcode", "/transaction/qrCode", "/transaction/lakalaMis"].indexOf(request.path) >= 0
        }).length
    }

    // A WeChat code payment of 8.00 whose answer stalls until the station gives up on it; the sheet
    // is closed on its unknown outcome, which the collect tab then shows.
    function loseThePaymentAnswer(page) {
        pushLink.start([9])
        tryVerify(function () { return pushLink.connected() }, 5000)
        const sheet = openPaymentSheet(page)
        fakeBackend.limitStationWait(1000)
        fakeBackend.stallNextAnswer("/transaction/barcode")
        sheet.manualField.text = "134567890123456789"
        keyClick(Qt.Key_Return)
        compare(creates(), 1)
        compare(paymentController.stateText, "状态未知")
        tryCompare(sheet.failureLine, "visible", true)
        verify(sheet.recollectButton.visible)
        keyClick(Qt.Key_Escape)
        tryCompare(sheet, "visible", false)
        verify(paymentController.errorMessage.indexOf("请先核实顾客是否已扣款") >= 0, paymentController.errorMessage)
    }

    // The collect tab's unknown-outcome parts in the layout the page's width gives: the narrow
    // window's tab or the desktop panel, once the shell of that width is loaded.
    function unknownOutcomeParts(page) {
        const narrow = page.width < 900
        const shell = function () { return narrow ? page.narrowShell : page.shellContent }
        tryVerify(function () {
            return page.desktopMode === !narrow && shell() !== null && !!shell().paymentTab
        }, 5000, "the collect tab of this width")
        const tab = shell().paymentTab
        const place = narrow ? tab : tab.paymentPanel
        return { button: place.unknownDismissButton, message: place.inlineMessage, scanButton: place.scanButton,
                 candidates: place.candidateButtons }
    }

    // Two paid orders of the sale's amount come while its outcome is unknown: each offer's name starts
    // with what tells it from the other (the time and wallet, then the order number's tail, longer
    // where four digits are alike), never the whole 13-digit number a voice reads as one quantity.
    function test_twoOffersNamedByWhatTellsThemApart_data() {
        return [
            { tag: "tails differ", orders: [1797562690337, 1797562690452], tails: ["0337", "0452"] },
            { tag: "last four alike", orders: [1797562680338, 1797562690338], tails: ["80338", "90338"] }
        ]
    }

    function test_twoOffersNamedByWhatTellsThemApart(data) {
        const page = logInWithTerminal()
        loseThePaymentAnswer(page)
        const parts = unknownOutcomeParts(page)
        const wallets = ["WX", "ALIPAY"]
        const names = ["微信", "支付宝"]
        for (let i = 0; i < data.orders.length; ++i)
            fakeBackend.pushText(paidFrame("n-two-" + data.orders[i], data.orders[i], wallets[i]))
        tryCompare(parts.candidates.repeater, "count", 2)
        for (let i = 0; i < data.orders.length; ++i) {
            const offer = parts.candidates.repeater.itemAt(i)
            const order = offer.modelData
            const at = data.orders.map(String).indexOf(order)
            verify(at >= 0, "an offered order: " + order)
            compare(offer.Accessible.name, madeAt[order] + " " + names[at] + " 订单尾号" + data.tails[at] + " 确认为本笔收款")
            compare(offer.text, madeAt[order] + " " + names[at] + " 订单尾号" + data.tails[at] + " 为本笔收款")
            verify(offer.Accessible.name.indexOf(order) < 0, "the whole number is not read: " + offer.Accessible.name)
        }
        // Pressed by the keyboard, the one named closes the sale.
        const second = parts.candidates.repeater.itemAt(1)
        const chosen = second.modelData
        tryVerify(function () { return parts.message.activeFocus }, 5000, "the offer's words take the keys")
        verify(tabTo(second), "Tab reaches the second offer")
        keyClick(Qt.Key_Space)
        compare(paymentController.stateText, "支付成功")
        compare(String(paymentController.orderId), chosen)
    }

    // An unknown outcome is not the next action's to clear: it stays on the collect tab through
    // amount keys, the keypad, a scan, a coupon lookup and the orders tab it sends the cashier to,
    // with its attempt, so that a push of its amount, live or in the backlog a subscription reply
    // carries, is still offered there, and the cashier closes the sale with it.
    function test_unknownOutcomeStaysUntilSettled_data() {
        return [
            // The page's stores remember handled orders for the whole run: one order each.
            { tag: "amount keys, then its push", action: "keys", order: 9201, backlog: false },
            { tag: "the keypad, then its push", action: "keypad", order: 9202, backlog: false },
            { tag: "a payment scan, then its push", action: "scan", order: 9203, backlog: false },
            { tag: "a coupon lookup, then its push", action: "coupon", order: 9204, backlog: false },
            { tag: "the orders tab and back, then its push", action: "tab", order: 9205, backlog: false },
            { tag: "the orders tab and back, then the backlog", action: "tab", order: 9206, backlog: true }
        ]
    }

    function test_unknownOutcomeStaysUntilSettled(data) {
        const page = logInWithTerminal()
        const panel = page.shellContent.paymentTab.paymentPanel
        loseThePaymentAnswer(page)
        const words = paymentController.errorMessage

        if (data.action === "keys") {
            page.desktopAmountFocusItem.forceActiveFocus(Qt.TabFocusReason)
            keyClick("5")
            keyClick("6")
            compare(cashierController.amountText, "56", "the keys take a new amount")
        } else if (data.action === "keypad") {
            mouseClick(panel.keypadKeys.itemAt(panel.keys.indexOf("7")))
            compare(cashierController.amountText, "7")
        } else if (data.action === "scan") {
            page.startScan("payment")
            verify(!page.scanSheet.opened, "no new payment before the unknown one is set aside")
        } else if (data.action === "coupon") {
            page.queryCouponVerify("123456789012", 1, "inline")
        } else {
            page.activeTab = 1
            compare(paymentController.stateText, "状态未知", "kept while the cashier looks at the orders")
            page.activeTab = 0
        }
        compare(creates(), 1)
        compare(paymentController.stateText, "状态未知")
        compare(page.paymentDisplayStatusText(), "状态未知")
        compare(page.cashierInlineMessageText(), words)
        tryVerify(function () { return panel.inlineMessage.visible }, 5000)
        verify(panel.unknownDismissButton.visible)
        verify(!panel.scanButton.enabled && !panel.qrButton.enabled, "no new payment from the panel meanwhile")

        // The customer's payment comes late: it is offered beside the kept attempt.
        if (data.backlog)
            fakeBackend.pushText(JSON.stringify({ _type: "orderSubscribe", code: 0,
                                                  data: { orderList: [paidNotice(data.order, "WX")] } }))
        else
            fakeBackend.pushText(paidFrame("n-late-" + data.order, data.order, "WX"))
        tryCompare(panel.candidateButtons, "visible", true)
        compare(paymentController.stateText, "状态未知")
        const accept = panel.candidateButtons.repeater.itemAt(0)
        compare(accept.Accessible.name, offerName(data.order, "微信") + " 确认为本笔收款")
        // The offer's words take the keys as they are said; Tab goes on to the step.
        tryVerify(function () { return panel.inlineMessage.activeFocus }, 5000)
        verify(tabTo(accept), "Tab reaches the offered order")
        keyClick(Qt.Key_Space)
        compare(paymentController.stateText, "支付成功")
        compare(paymentController.orderId, data.order)
        compare(page.paymentDisplayStatusText(), "支付成功")
        compare(page.cashierInlineMessageText(), "")
        verify(!panel.unknownDismissButton.visible)
        verify(!panel.candidateButtons.visible)
        compare(creates(), 1)
    }

    // While the outcome is unknown no next payment starts, whichever way it is asked for, until the
    // cashier has set it aside on purpose; then the same action starts it.
    function test_noPaymentStartsWhileTheOutcomeIsUnknown_data() {
        return [
            { tag: "the scan button", start: "scan" },
            { tag: "Return in the amount field", start: "return" },
            { tag: "the QR button", start: "qr" },
            { tag: "the POS card button", start: "posCard" },
            { tag: "the POS scan button", start: "posScan" },
            { tag: "a code in the unattended mode", start: "unattended" }
        ]
    }

    function test_noPaymentStartsWhileTheOutcomeIsUnknown(data) {
        const page = logInWithTerminal(2)
        const panel = page.shellContent.paymentTab.paymentPanel
        fakeBackend.setJsonRoute("POST", "/transaction/qrCode",
                                 { code: 0, data: { id: 9301, codeUrl: "weixin://wxpay/bizpayurl?pr=Norvaly9301" } })
        fakeBackend.setJsonRoute("POST", "/transaction/lakalaMis", { code: 0, data: { id: 9302 } })
        loseThePaymentAnswer(page)
        const words = paymentController.errorMessage
        const buttons = { scan: panel.scanButton, qr: panel.qrButton, posCard: panel.posCardButton,
                          posScan: panel.posScanButton }
        const start = function () {
            if (data.start === "scan") {
                mouseClick(panel.scanButton)
            } else if (data.start === "return") {
                page.desktopAmountFocusItem.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Return)
            } else if (data.start === "qr") {
                mouseClick(panel.qrButton)
            } else if (data.start === "posCard") {
                mouseClick(panel.posCardButton)
            } else if (data.start === "posScan") {
                mouseClick(panel.posScanButton)
            } else {
                page.unattendedVerifyActive = true
                page.unattendedPendingAmountCents = 800
                page.createUnattendedBarcodePayment("287654321098765432", "unattended")
            }
        }

        accessibilityAnnouncer.reset()
        start()
        if (buttons[data.start]) {
            verify(buttons[data.start].visible)
            verify(!buttons[data.start].enabled)
            // Whatever reaches the page's own door is turned back there too.
            if (data.start === "scan")
                page.startScan("payment")
            else if (data.start === "qr")
                page.createQrPayment()
            else
                page.createLakalaMisPayment(data.start === "posCard" ? 1 : 2)
            verify(accessibilityAnnouncer.announcements.indexOf(words) >= 0, "the refusal says why")
        }
        wait(50)
        compare(paymentCreates(), 1)
        verify(!page.scanSheet.opened)
        compare(paymentController.stateText, "状态未知")
        compare(page.cashierInlineMessageText(), words)

        // The cashier has checked and sets it aside: the same action now starts the next payment.
        mouseClick(panel.unknownDismissButton)
        tryCompare(page.unknownSetAsideDialog.item, "opened", true)
        mouseClick(page.unknownSetAsideDialog.item.confirmButton)
        compare(paymentController.stateText, "未支付")
        compare(page.cashierInlineMessageText(), "")
        verify(!panel.unknownDismissButton.visible)
        tryVerify(function () { return page.desktopAmountFocusItem.activeFocus }, 5000)
        if (buttons[data.start])
            verify(buttons[data.start].enabled)
        cashierController.replaceAmountText("8")
        fakeBackend.clearRequests()
        start()
        if (data.start === "scan" || data.start === "return") {
            tryCompare(page.scanSheet, "opened", true)
            page.scanSheet.close()
        } else {
            tryVerify(function () { return paymentCreates() === 1 }, 5000, "the next payment went out")
        }
        page.unattendedVerifyActive = false
    }

    // Set aside by the cashier from the keyboard, the attempt is gone: a late push for it is a
    // payment of its own, and the collect tab stays as the cashier left it, the keyboard on the
    // amount. The narrow window's collect tab has the same step. A push that comes meanwhile is
    // offered beside it, a Tab stop of its own; pressed, it settles the outcome and hands the
    // keyboard to the amount too.
    function test_setAsideOutcomeTakesNoLatePush_data() {
        return [
            { tag: "desktop panel", width: 1280, order: 9401, settle: false },
            { tag: "narrow window", width: 860, order: 9402, settle: false },
            { tag: "desktop panel, settled meanwhile", width: 1280, order: 9403, settle: true },
            { tag: "narrow window, settled meanwhile", width: 860, order: 9404, settle: true }
        ]
    }

    function test_setAsideOutcomeTakesNoLatePush(data) {
        const page = logInWithTerminal()
        loseThePaymentAnswer(page)
        const window = page.Window.window
        const restore = Qt.size(window.width, window.height)
        try {
            window.width = data.width
            page.width = data.width
            const parts = unknownOutcomeParts(page)
            const button = parts.button
            const narrow = data.width < 900
            const amount = narrow ? page.narrowShell.paymentTab.amountDisplay : page.desktopAmountFocusItem
            tryCompare(button, "visible", true)
            verify(!parts.scanButton.enabled)
            button.forceActiveFocus(Qt.TabFocusReason)
            ordersNotified.target = page.subscriptionService()
            ordersNotified.clear()
            if (data.settle) {
                fakeBackend.pushText(paidFrame("n-settle-" + data.order, data.order, "WX"))
                tryCompare(parts.candidates, "visible", true)
                compare(paymentController.stateText, "状态未知")
                const accept = parts.candidates.repeater.itemAt(0)
                // The offer's words take the keys as they are said; the next Tab stop is the offered
                // order, then setting the outcome aside.
                tryVerify(function () { return parts.message.activeFocus }, 5000)
                keyClick(Qt.Key_Tab)
                verify(accept.activeFocus, "the offered order follows its words")
                keyClick(Qt.Key_Tab)
                verify(button.activeFocus, "setting it aside follows the order")
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
                verify(accept.activeFocus)
                compare(accept.Accessible.name, offerName(data.order, "微信") + " 确认为本笔收款")
                keyClick(Qt.Key_Space)
                compare(paymentController.stateText, "支付成功")
                compare(paymentController.orderId, data.order)
                verify(!button.visible)
                verify(!parts.candidates.visible)
                tryVerify(function () { return amount.activeFocus }, 5000, "the amount has the keyboard")
                return
            }
            // It says what the sheet's step says, and asks first: Escape keeps the outcome, Return
            // sets it aside.
            compare(button.text, "已核实未扣款")
            keyClick(Qt.Key_Space)
            const question = page.unknownSetAsideDialog.item
            tryCompare(question, "opened", true)
            compare(paymentController.stateText, "状态未知")
            verify(question.message.indexOf("有一笔 8.00 元的收款结果未知") === 0, question.message)
            keyClick(Qt.Key_Escape)
            tryCompare(question, "visible", false)
            compare(paymentController.stateText, "状态未知")
            tryVerify(function () { return button.activeFocus }, 5000, "the keys go back to the step")
            keyClick(Qt.Key_Space)
            tryCompare(question, "opened", true)
            keyClick(Qt.Key_Return)
            tryCompare(question, "visible", false)
            compare(paymentController.stateText, "未支付")
            compare(page.cashierInlineMessageText(), "")
            verify(!button.visible)
            verify(parts.scanButton.enabled)
            tryVerify(function () { return amount.activeFocus }, 5000, "the amount has the keyboard")

            fakeBackend.pushText(paidFrame("n-aside-" + data.order, data.order, "WX"))
            tryVerify(function () { return ordersNotified.count > 0 }, 5000, "the push was handled")
            compare(paymentController.stateText, "未支付")
            compare(paymentController.orderId, 0)
            compare(page.paymentDisplayStatusText(), "未支付")
        } finally {
            window.width = restore.width
            page.width = restore.width
        }
    }

    // Another wallet's payment of the same amount is no proof of this one: the outcome stays
    // unknown on the collect tab and names the order that arrived, for the cashier to check.
    function test_unknownOutcomeNamesAPaymentOfAnotherWallet() {
        const page = logInWithTerminal()
        const panel = page.shellContent.paymentTab.paymentPanel
        loseThePaymentAnswer(page)
        fakeBackend.pushText(paidFrame("n-other", 9103, "ALIPAY"))
        tryVerify(function () { return page.cashierInlineMessageText().indexOf("9103") >= 0 }, 5000,
                  page.cashierInlineMessageText())
        compare(paymentController.stateText, "状态未知")
        // Named with its time and wallet, which tell it from this sale's own.
        verify(page.cashierInlineMessageText().indexOf("已收到一笔 8.00 元的支付（订单号 9103 " + madeAt[9103] + " 支付宝）") === 0,
               page.cashierInlineMessageText())
        compare(panel.inlineMessage.text, page.cashierInlineMessageText())
        verify(panel.inlineMessage.visible)
        verify(panel.unknownDismissButton.visible)
        compare(successAnnouncements().length, 0)
    }

    // The collect tab with an unknown outcome at two counters' window sizes, for a look by eye: the
    // words and the step that sets them aside are on screen in either layout.
    function test_unknownOutcomeScreens_data() {
        return [
            { tag: "1366x768", width: 1366, height: 768 },
            { tag: "860x700", width: 860, height: 700 }
        ]
    }

    function test_unknownOutcomeScreens(data) {
        const page = logInWithTerminal()
        loseThePaymentAnswer(page)
        const window = page.Window.window
        const restore = Qt.size(window.width, window.height)
        try {
            window.width = data.width
            window.height = data.height
            page.width = data.width
            page.height = data.height
            const parts = unknownOutcomeParts(page)
            const button = parts.button
            const message = parts.message
            tryCompare(button, "visible", true)
            tryCompare(message, "visible", true)
            // The words take no room from the keypad and the pay buttons under them.
            const onScreen = function (item) {
                const box = item.mapToItem(page, 0, 0, item.width, item.height)
                return box.x >= 0 && box.y >= 0 && box.x + box.width <= data.width && box.y + box.height <= data.height
            }
            for (const item of [button, message, parts.scanButton])
                tryVerify(function () { return onScreen(item) }, 5000, "on screen: " + item)
            verify(button.width >= button.implicitWidth - 1, "the step's words are not cut")
            // What the last layout change asked for is drawn before the grab.
            for (let frame = 0; frame < 3; ++frame) {
                window.update()
                waitForRendering(page)
            }
            grabImage(page).save(qrReader.screenshotPath("cashier-collect-unknown-" + data.tag))
        } finally {
            window.width = restore.width
            window.height = restore.height
            page.width = restore.width
            page.height = restore.height
        }
    }

    // Two offers beside an unknown outcome in a 900-wide window: the payment panel keeps its keypad
    // rows whole and the order list keeps room for its rows; what does not fit scrolls.
    function test_twoOffersLeaveTheKeypadAndTheListTheirRoom_data() {
        // The page's stores remember handled orders for the whole run: orders of their own.
        return [{ tag: "900x600", width: 900, height: 600, orders: [9411, 9412] },
                { tag: "900x700", width: 900, height: 700, orders: [9421, 9422] }]
    }

    function test_twoOffersLeaveTheKeypadAndTheListTheirRoom(data) {
        const page = logInWithTerminal()
        loseThePaymentAnswer(page)
        for (const order of data.orders)
            fakeBackend.pushText(paidFrame("n-offer-" + order, order, "WX"))
        tryCompare(paymentController.lostAnswerCandidates, "length", 2)
        atSize(page, data.width, data.height, function () {
            const parts = unknownOutcomeParts(page)
            const tab = page.shellContent.paymentTab
            tryCompare(parts.candidates.repeater, "count", 2)
            for (let frame = 0; frame < 3; ++frame)
                waitForRendering(page)
            const panel = tab.paymentPanel
            for (let i = 0; i < panel.keypadKeys.count; ++i) {
                const key = panel.keypadKeys.itemAt(i)
                verify(key.height >= 28, "key " + key.text + " is " + key.height + " high")
            }
            verify(tab.homeOrdersPanel.height >= tab.ordersMinimumHeight,
                   "the order list is " + tab.homeOrdersPanel.height + " high")
            // The list's rows are reached by scrolling the tab, not cut off below it.
            tab.contentY = tab.contentHeight - tab.height
            waitForRendering(page)
            const list = tab.homeOrdersPanel.mapToItem(page, 0, 0, tab.homeOrdersPanel.width, tab.homeOrdersPanel.height)
            verify(list.y + list.height <= data.height + 1, "the list ends at " + (list.y + list.height))
            tab.contentY = 0
        })
    }

    // Runs body(page) with the window and the page at the given size, the test's size again after.
    function atSize(page, width, height, body) {
        const window = page.Window.window
        const restore = Qt.size(window.width, window.height)
        try {
            window.width = width
            window.height = height
            page.width = width
            page.height = height
            return body()
        } finally {
            window.width = restore.width
            window.height = restore.height
            page.width = restore.width
            page.height = restore.height
        }
    }

    // A WeChat code payment of 8.00 whose answer stalls in the open sheet until the station gives up.
    function loseTheAnswerInTheSheet(page) {
        pushLink.start([9])
        tryVerify(function () { return pushLink.connected() }, 5000)
        const sheet = openPaymentSheet(page)
        fakeBackend.limitStationWait(1000)
        fakeBackend.stallNextAnswer("/transaction/barcode")
        sheet.manualField.text = "134567890123456789"
        keyClick(Qt.Key_Return)
        compare(creates(), 1)
        compare(paymentController.stateText, "状态未知")
        tryVerify(function () { return sheet.failureLine.activeFocus }, 5000)
        return sheet
    }

    // In a narrow window the collect tab under the sheet shows the same unknown outcome. A paid order
    // offered meanwhile changes the tab's words too; the keys stay on the sheet, where Tab reaches the
    // offered order and the set-aside step, and Space presses the sheet's button, not a keypad key
    // of the covered tab.
    function test_narrowSheetKeepsTheKeysWhenAnOfferArrives_data() {
        return [
            { tag: "860x700", width: 860, height: 700, order: 9501 },
            { tag: "800x600", width: 800, height: 600, order: 9502 }
        ]
    }

    function test_narrowSheetKeepsTheKeysWhenAnOfferArrives(data) {
        const page = logInWithTerminal()
        atSize(page, data.width, data.height, function () {
            const parts = unknownOutcomeParts(page)
            const sheet = loseTheAnswerInTheSheet(page)
            fakeBackend.pushText(paidFrame("n-narrow-" + data.order, data.order, "WX"))
            tryCompare(sheet.candidateButtons, "visible", true)
            // The tab's copy of the words is said (and used to take the keys) a turn later.
            tryVerify(function () {
                return accessibilityAnnouncer.announcements.some(function (text) {
                    return text.indexOf(String(data.order)) >= 0
                })
            }, 5000, "the offer was said")
            verify(parts.message.visible)
            verify(sheet.failureLine.activeFocus, "the sheet's words keep the keys")
            const accept = sheet.candidateButtons.repeater.itemAt(0)
            keyClick(Qt.Key_Tab)
            verify(accept.activeFocus, "Tab goes from the words to the offered order")
            keyClick(Qt.Key_Tab)
            verify(sheet.recollectButton.activeFocus, "then to the set-aside step")
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(accept.activeFocus)
            keyClick(Qt.Key_Space)
            compare(paymentController.stateText, "支付成功")
            compare(paymentController.orderId, data.order)
            tryVerify(function () { return sheet.progressStatus.activeFocus }, 5000, "the keys stay on the sheet")
        })
    }

    // Items under `root` that are shown and take up room, with their box in the page.
    function shownItems(root, page, accept) {
        const found = []
        const walk = function (item) {
            if (!item.visible || item.opacity === 0)
                return
            if (item.width > 0 && item.height > 0 && accept(item))
                found.push({ item: item, box: item.mapToItem(page, 0, 0, item.width, item.height) })
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(root)
        return found
    }

    function isButton(item) {
        return item.Accessible.role === Accessible.Button && typeof item.clicked === "function"
    }

    function isWords(item) {
        return (item.Accessible.role === Accessible.StaticText || item.Accessible.role === Accessible.AlertMessage)
                && typeof item.text === "string" && item.text.length > 0 && typeof item.wrapMode === "number"
    }

    function inside(box, outer) {
        return box.x >= outer.x - 0.5 && box.y >= outer.y - 0.5 && box.x + box.width <= outer.x + outer.width + 0.5
                && box.y + box.height <= outer.y + outer.height + 0.5
    }

    function overlap(a, b) {
        const w = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x)
        const h = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y)
        return w > 1 && h > 1
    }

    function within(item, ancestor) {
        for (let node = item; node; node = node.parent) {
            if (node === ancestor)
                return true
        }
        return false
    }

    // The confirm step with one or two offered orders (two customers paying the same amount), in
    // the open scan sheet and on the collect tab, at the counters' window sizes: every button lies
    // inside its card or panel, the card inside the window, and no words lie over other words or
    // over a button.
    function test_confirmStepFits_data() {
        const sizes = [[1366, 768], [1280, 720], [860, 700], [800, 600]]
        const rows = []
        let order = 9600
        for (const place of ["sheet", "panel"]) {
            for (const size of sizes) {
                for (const count of [1, 2]) {
                    rows.push({ tag: place + " " + size[0] + "x" + size[1] + ", " + count + " offered",
                                place: place, width: size[0], height: size[1], orders: [order + 1, order + 2].slice(0, count) })
                    order += 2
                }
            }
        }
        return rows
    }

    function test_confirmStepFits(data) {
        const page = logInWithTerminal()
        atSize(page, data.width, data.height, function () {
            const parts = unknownOutcomeParts(page)
            const sheet = loseTheAnswerInTheSheet(page)
            if (data.place === "panel") {
                keyClick(Qt.Key_Escape)
                tryCompare(sheet, "visible", false)
            }
            for (const order of data.orders)
                fakeBackend.pushText(paidFrame("n-fit-" + order, order, "WX"))
            const candidates = data.place === "sheet" ? sheet.candidateButtons : parts.candidates
            tryVerify(function () { return candidates.visible && candidates.repeater.count === data.orders.length }, 5000,
                      "the orders are offered")
            const narrow = data.width < 900
            const frame = data.place === "sheet" ? sheet.card
                        : narrow ? page.narrowShell.paymentTab.amountCard : page.shellContent.paymentTab.paymentPanel
            // Settled layouts only: a layout hands some sizes over a turn later.
            for (let turn = 0; turn < 3; ++turn)
                waitForRendering(page)
            const frameBox = frame.mapToItem(page, 0, 0, frame.width, frame.height)
            if (data.place === "sheet")
                verify(inside(frameBox, Qt.rect(0, 0, data.width, data.height)), "the card lies in the window")
            const buttons = shownItems(frame, page, isButton)
            const words = shownItems(frame, page, isWords)
            verify(buttons.some(function (entry) { return entry.item === candidates.repeater.itemAt(0) }))
            for (const entry of buttons) {
                const box = entry.box
                verify(inside(box, frameBox),
                       "\"" + entry.item.text + "\" inside its " + data.place + ": " + box + " in " + frameBox)
                verify(entry.item.width >= entry.item.implicitWidth - 1, "\"" + entry.item.text + "\" is not cut")
            }
            for (let i = 0; i < words.length; ++i) {
                for (let j = i + 1; j < words.length; ++j) {
                    if (within(words[i].item, words[j].item) || within(words[j].item, words[i].item))
                        continue
                    verify(!overlap(words[i].box, words[j].box),
                           "\"" + words[i].item.text + "\" over \"" + words[j].item.text + "\"")
                }
                for (const entry of buttons) {
                    if (within(words[i].item, entry.item))
                        continue
                    verify(!overlap(words[i].box, entry.box),
                           "\"" + words[i].item.text + "\" over the button \"" + entry.item.text + "\"")
                }
            }
        })
    }

    // The prompt to scan is the open sheet's: closed without a code, the panel no longer asks for one.
    function test_closedSheetTakesItsPromptAlong() {
        const page = logInWithTerminal()
        const sheet = openPaymentSheet(page)
        compare(page.paymentDisplayStatusText(), "请扫付款码")
        keyClick(Qt.Key_Escape)
        tryCompare(sheet, "visible", false)
        compare(page.paymentDisplayStatusText(), "未支付")
    }

    // A payment that fails after its creation turns the sheet back to its input, with the reason.
    function test_failedPaymentShowsOnTheSheet() {
        const page = logInWithTerminal()
        const sheet = startPayment(page)
        fakeBackend.setJsonRoute("POST", "/transaction/9101/sync", { code: 0, data: { status: "FAILED" } })
        fakeBackend.setJsonRoute("GET", "/transaction/9101", { code: 0, data: { status: "FAILED" } })
        verify(paymentController.pollPaymentStatus() === false)
        compare(paymentController.stateText, "支付失败")
        verify(sheet.opened)
        verify(sheet.scannerPanel.visible)
        tryCompare(sheet.failureLine, "visible", true)
        compare(sheet.failureLine.text, "支付失败")
        tryVerify(function () { return sheet.manualField.activeFocus }, 5000)
        compare(accessibilityAnnouncer.announcements.filter(function (text) { return text === "支付失败" }).length, 1)
    }

    // The typed amount reads as every amount does, and a station without any scanner set up is not
    // told to wait for one.
    function test_scannerPanelTexts_data() {
        return [
            { tag: "one decimal, nothing set up", typed: "12.5", smartScan: false, amount: "12.50 元", status: "" },
            { tag: "whole yuan, box set up", typed: "8", smartScan: true, amount: "8.00 元",
              status: "正在连接扫码盒，请确认设备已接入" }
        ]
    }

    function test_scannerPanelTexts(data) {
        const page = logInWithTerminal()
        settingsController.smartScanEnabled = data.smartScan
        cashierController.replaceAmountText(data.typed)
        page.startScan("payment")
        const sheet = page.scanSheet.ensure()
        verify(sheet.opened)
        verify(sheet.scannerPanel.visible)
        compare(sheet.scannerAmount.text, data.amount)
        compare(sheet.scannerAmount.Accessible.name, "收款金额：" + data.amount)
        compare(sheet.scannerStatus.text, data.status)
        compare(sheet.scannerStatus.visible, data.status.length > 0)
        settingsController.smartScanEnabled = false
    }

    // A plain serial scanner sends codes by itself: once its port is open it is ready, and
    // the phone of the picture stays out of the status line.
    function test_plainScannerReadsReady() {
        verify(scannerBox.plugInPlainScanner(), "the plain scanner's port opens")
        verify(!serialScannerService.smartScannerReady)
        const page = logInWithTerminal()
        cashierController.replaceAmountText("12.50")
        page.startScan("payment")
        const sheet = page.scanSheet.ensure()
        verify(sheet.opened)
        verify(sheet.scannerPanel.visible)
        compare(sheet.scannerStatus.text, "扫码盒已连接，请让顾客出示付款码")

        // Wherever the phone is in its loop, none of its pixels reach the status line.
        const status = sheet.scannerStatus
        const area = status.mapToItem(sheet.contentItem, 0, 0, status.width, status.height)
        compare(sheet.scannerAnimation.periodMs, page.smartScannerAnimationPeriodMs)
        for (let shot = 0; shot < 4; ++shot) {
            wait(page.smartScannerAnimationPeriodMs / 4)
            const image = grabImage(sheet.contentItem)
            if (shot === 0)
                image.save(qrReader.screenshotPath("cashier-scan-sheet-plain-scanner"))
            let phonePixels = 0
            for (let y = Math.ceil(area.y); y < Math.floor(area.y + area.height); ++y) {
                for (let x = Math.ceil(area.x); x < Math.floor(area.x + area.width); x += 2) {
                    const pixel = String(image.pixel(x, y))
                    if (pixel === "#111827" || pixel === "#ffffff" || pixel === "#374151")
                        ++phonePixels
                }
            }
            compare(phonePixels, 0, "phone pixels in the status line, shot " + shot)
        }
        scannerBox.unplug()
    }
}
