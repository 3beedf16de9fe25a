import QtQuick
import QtTest
import MerloApp
import "../support"

// Codes of the scan sheet on the real payment controller and the fake merchant
// backend, and the smart-scan purpose protocol on the real scanner service.
PromptTestCase {
    id: testCase

    name: "ScanCompletion"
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
        settingsController.smartScanEnabled = true
        if (loginController.authenticated)
            loginController.logout()
        paymentController.clearPaymentResult()
        paymentController.authCode = ""
        cashierController.clear()
        scanController.clear()
        fakeBackend.clearRequests()
        now = 1000000
    }

    function cleanup() {
        logCapture.stop()
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        wait(0)
        return page
    }

    function logInWithTerminal() {
        fakeBackend.setJsonRoute("GET", "/terminal/list/client",
                                 { code: 0, data: [{ id: 9, name: "一号收银台", shopId: 1, shopName: "演示门店" }] })
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = makePage()
        page.loadPaymentTerminals()
        tryCompare(paymentController, "terminalId", 9, 5000)
        return page
    }

    // The coupon lookups and typed-amount payments the page started, as their log lines tell.
    function lookups() {
        return logCapture.lines().map(function (line) {
            return /Coupon lookup requested: type=(\d) openMode=(\w+) length=(\d+)/.exec(line)
        }).filter(function (match) { return match !== null }).map(function (match) {
            return [Number(match[3]), Number(match[1]), match[2]]
        })
    }

    function amountPayments() {
        return logCapture.lines().map(function (line) {
            return /Coupon amount payment requested: amountCents=(\d+)/.exec(line)
        }).filter(function (match) { return match !== null }).map(function (match) { return [Number(match[1])] })
    }

    function test_couponSheetCode_data() {
        return [
            { tag: "typed amount with Enter pays it", code: "12.5", accepted: true,
              amountPayment: [[1250]], query: [] },
            { tag: "same text from the scanner is a coupon", code: "12.5", accepted: false,
              amountPayment: [], query: [[4, 1, "sheet"]] },
            { tag: "too many digits is a coupon even with Enter", code: "123456.5", accepted: true,
              amountPayment: [], query: [[8, 1, "sheet"]] },
            { tag: "a link is a Douyin coupon", code: " https://v.douyin.com/Zz9 ", accepted: true,
              amountPayment: [], query: [[24, 2, "sheet"]] },
            { tag: "white space is nothing", code: "   ", accepted: true, amountPayment: [], query: [] },
        ]
    }

    function test_couponSheetCode(data) {
        logCapture.start()
        const page = makePage()
        page.scanPurpose = "coupon"
        page.scanSheet.open()
        page.completeScan(data.code, data.accepted)
        compare(amountPayments(), data.amountPayment)
        compare(lookups(), data.query)
        compare(page.scanSheet.opened, data.query.length === 0)
        compare(paymentController.authCode, data.query.length > 0 ? data.code.trim() : "")
    }

    function test_paymentCodeFromTheWedgeCreatesTheBarcodePayment() {
        const page = logInWithTerminal()
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 9101, status: "WAITING" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9101/sync", { code: 0, data: { status: "WAITING" } })
        cashierController.replaceAmountText("12.50")
        compare(cashierController.amountCents, 1250)
        page.scanPurpose = "payment"
        page.scanSheet.open()
        fakeBackend.clearRequests()
        scanController.inputText("134567890123456789\r")
        const creates = fakeBackend.requestsTo("/transaction/barcode")
        compare(creates.length, 1)
        const body = JSON.parse(creates[0].body)
        compare(body.amount, 12.5)
        compare(body.code, "134567890123456789")
        verify(page.scanPaymentProcessing)
        verify(!page.scanPaymentSuccessVisible)
        compare(page.paymentFlowHint, "支付中")
        verify(page.barcodePaymentConfirmPromptTimer.running, "the confirm prompt is armed")
        compare(page.barcodePaymentPromptOrderKey, "9101")
        compare(page.blockedSmartScanPurpose, "scan-payment")
    }

    function test_refusedCreateLeavesTheSheetOpenForAnotherCode() {
        const page = logInWithTerminal()
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 40001, message: "付款码已失效" })
        cashierController.replaceAmountText("8")
        page.scanPurpose = "payment"
        page.scanSheet.open()
        page.completeScan("134567890123456789", false)
        compare(fakeBackend.requestsTo("/transaction/barcode").length, 1)
        verify(!page.scanPaymentProcessing)
        compare(page.paymentFlowHint, "")
        verify(page.scanSheet.opened)
        verify(!page.barcodePaymentConfirmPromptTimer.running)
        compare(page.barcodePaymentPromptOrderKey, "")
    }

    function test_paymentCodeWithoutAmountOnlyKeepsTheCode() {
        const page = logInWithTerminal()
        page.scanPurpose = "payment"
        page.scanSheet.open()
        page.completeScan("134567890123456789", false)
        compare(paymentController.authCode, "134567890123456789")
        compare(fakeBackend.requestsTo("/transaction/barcode").length, 0)
        verify(!page.scanPaymentProcessing)
    }

    // Without a box on the port every attempt that reaches the service fails, so
    // the attempt record shows exactly which calls got through to it.
    function test_purposeWindowAndBlock() {
        const page = makePage()
        const expectFailure = function (purpose) {
            ignoreWarning("Smart scanner activation failed: " + purpose)
        }
        expectFailure("desktopCoupon")
        verify(!page.activateDesktopSmartScan("desktopCoupon", false))
        compare(page.lastSmartScanActivationAttemptAt, 1000000)

        now += 4999
        verify(!page.activateDesktopSmartScan("desktopCoupon", false))
        compare(page.lastSmartScanActivationAttemptAt, 1000000, "refused inside the window")

        expectFailure("desktopCoupon")
        verify(!page.activateDesktopSmartScan("desktopCoupon", true))
        compare(page.lastSmartScanActivationAttemptAt, 1004999, "a forced one goes through")

        now += 5000
        expectFailure("desktopCoupon")
        verify(!page.activateDesktopSmartScan("desktopCoupon", false))
        compare(page.lastSmartScanActivationAttemptAt, 1009999, "tried again after the window")

        now += 10
        expectFailure("retailProduct")
        verify(!page.activateDesktopSmartScan("retailProduct", false))
        now += 10
        expectFailure("desktopCoupon")
        verify(!page.activateDesktopSmartScan("desktopCoupon", false))
        compare(page.lastSmartScanActivationAttemptAt, 1010019, "another purpose in between lifts the refusal")

        page.activeSmartScanPurpose = "desktopCoupon"
        page.finishDesktopSmartScan("")
        compare(page.blockedSmartScanPurpose, "desktopCoupon")
        compare(page.activeSmartScanPurpose, "")
        now += 60000
        verify(!page.activateDesktopSmartScan("desktopCoupon", true))
        compare(page.lastSmartScanActivationAttemptAt, 1010019, "a block holds even when forced")
        page.resetDesktopSmartScanBlock("retailProduct")
        compare(page.blockedSmartScanPurpose, "desktopCoupon")
        page.resetDesktopSmartScanBlock("desktopCoupon")
        compare(page.blockedSmartScanPurpose, "")
        expectFailure("desktopCoupon")
        verify(!page.activateDesktopSmartScan("desktopCoupon", true))
        compare(page.lastSmartScanActivationAttemptAt, 1070019)

        settingsController.smartScanEnabled = false
        now += 60000
        verify(!page.activateDesktopSmartScan("desktopCoupon", true))
        compare(page.lastSmartScanActivationAttemptAt, 1070019, "smart scanning off asks nobody")
    }

    function test_releaseKeepsAnotherPurpose() {
        const page = makePage()
        page.activeSmartScanPurpose = "retailPayment"
        page.deactivateDesktopSmartScan("desktopCoupon")
        compare(page.activeSmartScanPurpose, "retailPayment")
        page.deactivateDesktopSmartScan("")
        compare(page.activeSmartScanPurpose, "")
    }

    function cleanupTestCase() {
        settingsController.smartScanEnabled = false
    }

    function key(page, keyCode, text) {
        const event = { key: keyCode, text: text, accepted: false }
        page.handleAndroidScanKey(event)
        return event.accepted
    }

    function typeKeys(page, text) {
        for (let i = 0; i < text.length; ++i)
            verify(key(page, 0, text[i]), "key taken: " + text[i])
    }

    function couponSheetOnAndroid() {
        AppPlatform.profile = "android"
        const page = makePage()
        page.scanPurpose = "coupon"
        page.scanSheet.open()
        return page
    }

    function test_androidScannerKeys_data() {
        return [
            { tag: "Return completes", end: Qt.Key_Return, pauseMs: 0, query: [15, 3, "sheet"] },
            { tag: "Tab completes like Enter", end: Qt.Key_Tab, pauseMs: 0, query: [15, 3, "sheet"] },
            { tag: "a pause drops the keys before it", end: Qt.Key_Return, pauseMs: 1201, query: [6, 1, "sheet"] },
        ]
    }

    function test_androidScannerKeys(data) {
        logCapture.start()
        const page = couponSheetOnAndroid()
        typeKeys(page, "818ABCDEF")
        now += data.pauseMs
        verify(!key(page, 0, "\u0007"), "control characters are not collected")
        typeKeys(page, "123456")
        verify(key(page, data.end, ""))
        compare(lookups(), [data.query])
        compare(page.androidScanKeyBuffer, "")
    }

    function test_androidScannerKeysIgnoredWhilePaying() {
        AppPlatform.profile = "android"
        const page = makePage()
        page.scanPurpose = "payment"
        page.scanSheet.open()
        page.scanPaymentProcessing = true
        verify(!key(page, 0, "1"))
        verify(!key(page, Qt.Key_Escape, ""))
        compare(page.androidScanKeyBuffer, "")
        page.scanPaymentProcessing = false
        page.scanSheet.close()
        verify(!key(page, 0, "1"), "no sheet, no keys")
    }
}
