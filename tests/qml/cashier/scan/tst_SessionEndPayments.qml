import QtQuick
import QtTest
import MerloApp
import "../support"

// A payment screen and the end of its session, on the real controllers and the fake merchant
// backend: a session the backend ends takes the scan sheet and the customer's code with it, and the
// quit question names a payment whose outcome is unknown.
PromptTestCase {
    id: testCase

    name: "SessionEndPayments"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    readonly property string code: "134567890123456789"

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            manualScanAutoSubmitMs: 250
        }
    }

    function init() {
        AppPlatform.profile = "windows"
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
    }

    function cleanup() {
        fakeBackend.removeRoute("POST", "/user/refresh-token")
        fakeBackend.restoreDemoRoutes()
        paymentController.clearPaymentResult()
    }

    function logIn() {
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
        return page
    }

    function openPaymentSheet(page) {
        cashierController.replaceAmountText("8")
        page.startScan("payment")
        verify(page.scanSheet.opened)
        const sheet = page.scanSheet.ensure()
        tryVerify(function () { return sheet.manualField.activeFocus })
        return sheet
    }

    // A customer code whose payment answer is cut after the backend took it.
    function loseTheAnswer(page) {
        const sheet = openPaymentSheet(page)
        fakeBackend.cutNextAnswer("/transaction/barcode")
        sheet.manualField.text = code
        keyClick(Qt.Key_Return)
        compare(paymentController.stateText, "状态未知")
        tryVerify(function () { return !sheet.failureReportQueued }, 5000, "the sheet has taken its result")
        return sheet
    }

    // The token and its refresh are refused, and so is the silent login with the kept password.
    function endSessionByBackend() {
        fakeBackend.setJsonRoute("GET", "/user/info/client", { code: -101, message: "token expired" })
        fakeBackend.setJsonRoute("POST", "/user/refresh-token", { code: -101, message: "token expired" })
        fakeBackend.setJsonRoute("POST", "/user/login/client", { code: 1, msg: "密码已修改" })
        verify(!loginController.loadUserInfo())
        verify(!loginController.authenticated, "the backend ended the session")
    }

    function test_backendEndedSessionTakesTheSheet_data() {
        return [
            { tag: "a code typed, not yet sent", unknown: false },
            { tag: "a payment whose outcome is unknown", unknown: true }
        ]
    }

    function test_backendEndedSessionTakesTheSheet(data) {
        const page = logIn()
        let sheet = null
        if (data.unknown) {
            sheet = loseTheAnswer(page)
            verify(sheet.failureLine.visible)
        } else {
            sheet = openPaymentSheet(page)
            for (const digit of code.slice(0, 10))
                keyClick(digit)
            compare(sheet.manualField.text, code.slice(0, 10))
        }

        endSessionByBackend()

        tryCompare(page.scanSheet, "isOpen", false)
        compare(sheet.manualField.text, "", "no customer's code is left in the field")
        compare(sheet.failureMessage, "")
        compare(page.paymentFlowHint, "")
        compare(fakeBackend.requestsTo("/transaction/barcode").length, data.unknown ? 1 : 0)
        // Nothing is sent later by the field's own wait.
        wait(400)
        compare(fakeBackend.requestsTo("/transaction/barcode").length, data.unknown ? 1 : 0)
    }

    // The quit question says which payment is in doubt; the cashier may still quit on purpose.
    function test_quitQuestionNamesAnUnknownPayment() {
        const page = logIn()
        const dialog = page.exitConfirmDialog.ensure()
        compare(paymentController.unknownPaymentText, "")
        compare(dialog.message, "您确定要退出程序吗？退出后无法收到语音提醒。")

        loseTheAnswer(page)
        page.scanSheet.close()
        tryCompare(page.scanSheet, "isOpen", false)
        compare(paymentController.unknownPaymentText, "有一笔 8.00 元的收款结果未知")
        page.exitConfirmDialog.open()
        tryCompare(dialog, "opened", true)
        compare(dialog.message,
                "有一笔 8.00 元的收款结果未知，请先核实顾客是否已扣款；退出后收不到它的到账播报。您确定要退出程序吗？")
        compare(dialog.accessibility.description, dialog.message)
        verify(dialog.quitButton.visible && dialog.quitButton.enabled)
        dialog.close()
        tryCompare(dialog, "visible", false)

        // Checked and set aside: the usual question again.
        verify(page.dismissUnknownPayment())
        compare(paymentController.unknownPaymentText, "")
        compare(dialog.message, "您确定要退出程序吗？退出后无法收到语音提醒。")
    }
}
