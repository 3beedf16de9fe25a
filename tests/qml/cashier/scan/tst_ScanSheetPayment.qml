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
        pageUnderTest = null
    }

    function cleanupTestCase() {
        scannerBox.unplug()
    }

    function logInWithTerminal() {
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

    function successAnnouncements() {
        return accessibilityAnnouncer.announcements.filter(function (text) { return text.indexOf("支付成功") >= 0 })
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

    // The create answer starts and then stalls, and the customer pays meanwhile: once the station
    // gives up on the answer, the pushed payment is this one and the sheet shows it paid, never
    // with its outcome unknown.
    function test_paymentPushedWhileTheCreateAnswerStallsEndsPaid() {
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
        compare(paymentController.stateText, "支付成功")
        compare(paymentController.orderId, 9102)
        tryCompare(sheet.progressStatus, "text", "支付成功", 5000)
        verify(sheet.progressView.visible)
        compare(sheet.failureMessage, "")
        compare(successAnnouncements().length, 1)
        const unknown = accessibilityAnnouncer.announcements.filter(function (text) {
            return text.indexOf("状态未知") >= 0 || text.indexOf("结果未知") >= 0
        })
        compare(unknown, [])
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
        compare(sheet.failureLine.text, "网络中断或超时，支付结果未知：请先核实顾客是否已扣款，再决定是否重新收款")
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

        // The cashier has checked the customer's phone: the next code is charged.
        verify(sheet.recollectButton.visible)
        mouseClick(sheet.recollectButton)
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
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 500, message: "付款码已失效" })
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
            fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 500, message: "余额不足" })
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
