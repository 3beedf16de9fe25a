import QtQuick
import QtTest
import MerloApp
import "../support"

// A payment screen and the end of its session, on the real controllers and the fake merchant
// backend: a session the backend ends takes the scan sheet and the customer's code with it, and the
// quit question names a payment whose outcome is unknown, at the collect tab or the counter.
PromptTestCase {
    id: testCase

    name: "SessionEndPayments"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    readonly property string code: "134567890123456789"
    property int quitCalls: 0

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            manualScanAutoSubmitMs: 250
        }
    }

    Component {
        id: appComponent

        App {
            applicationQuitHandler: function () { testCase.quitCalls += 1 }
            externalUrlOpener: function (url) {}
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        quitCalls = 0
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
        groupBuyController.dismissZelRetailPaymentUnknown()
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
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

    // A counter sale quoted at 12.50 whose pay answer the connection dropped, on the real
    // controller and the fake store platform.
    function loseTheCounterSale() {
        storePlatform.setStores([{ id: "r-1", name: "一店", permissions: ["offline.cashier"] }], "r-1")
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
        tryCompare(groupBuyController, "zelStoreId", "r-1", 5000)
        storePlatform.setOpenAnswer("POST", "api/open/v1/cashier/quote", { amountCents: 1250, payableCents: 1250 })
        const items = JSON.stringify([{ productId: "A", quantity: 1 }])
        verify(groupBuyController.quoteZelRetailOrder("r-1", items, "", false, true), groupBuyController.errorMessage)
        storePlatform.setOpenAnswer("POST", "api/open/v1/cashier/pay", { paid: true })
        storePlatform.scriptDrop("api/open/v1/cashier/pay")
        verify(!groupBuyController.payZelRetailOrder("r-1", items, "", false, true, code, "key-1"))
        verify(groupBuyController.zelRetailPaymentUnknown)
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

    // The quit question says which payments are in doubt; the cashier may still quit on purpose.
    function test_quitQuestionNamesAnUnknownPayment_data() {
        return [
            { tag: "collect tab", collect: true, counter: false, named: "有一笔 8.00 元的收款结果未知" },
            { tag: "counter sale", collect: false, counter: true, named: "有一笔 12.50 元的商品收款结果未知" },
            { tag: "both", collect: true, counter: true,
              named: "有一笔 8.00 元的收款结果未知，有一笔 12.50 元的商品收款结果未知" }
        ]
    }

    function test_quitQuestionNamesAnUnknownPayment(data) {
        const page = logIn()
        const dialog = page.exitConfirmDialog.ensure()
        compare(paymentController.unknownPaymentText, "")
        compare(groupBuyController.zelRetailUnknownPaymentText, "")
        compare(dialog.message, "您确定要退出程序吗？退出后无法收到语音提醒。")

        if (data.collect) {
            loseTheAnswer(page)
            page.scanSheet.close()
            tryCompare(page.scanSheet, "isOpen", false)
            compare(paymentController.unknownPaymentText, "有一笔 8.00 元的收款结果未知")
        }
        if (data.counter)
            loseTheCounterSale()
        page.exitConfirmDialog.open()
        tryCompare(dialog, "opened", true)
        compare(dialog.message, data.named + "，请先核实顾客是否已扣款；退出后收不到它的到账播报。您确定要退出程序吗？")
        compare(dialog.accessibility.description, dialog.message)
        verify(dialog.quitButton.visible && dialog.quitButton.enabled)
        dialog.close()
        tryCompare(dialog, "visible", false)

        // Checked and set aside: the usual question again.
        if (data.collect) {
            verify(page.dismissUnknownPayment())
            compare(paymentController.unknownPaymentText, "")
        }
        if (data.counter) {
            verify(page.retailDismissPaymentUnknown())
            compare(groupBuyController.zelRetailUnknownPaymentText, "")
        }
        compare(dialog.message, "您确定要退出程序吗？退出后无法收到语音提醒。")
    }

    // The window's close question and the tray's quit, which asks it instead of quitting at once,
    // name the counter sale in doubt as well.
    function test_windowQuitNamesTheCounterSale() {
        privacyConsentController.acceptLicense()
        const app = createTemporaryObject(appComponent, testCase)
        verify(app !== null, "the window loads")
        tryCompare(app, "visible", true)
        loseTheCounterSale()
        const named = "有一笔 12.50 元的商品收款结果未知，请先核实顾客是否已扣款；关闭Tillmoro后收不到它的到账播报，建议最小化到后台。"

        app.close()
        tryCompare(app.closeConfirmDialog, "opened", true)
        compare(app.closeConfirmDialog.message, named)
        app.closeConfirmDialog.close()
        tryCompare(app.closeConfirmDialog, "visible", false)

        // What the tray's quit item calls.
        app.requestQuit("tray")
        compare(quitCalls, 0)
        tryCompare(app.closeConfirmDialog, "opened", true)
        compare(app.closeConfirmDialog.message, named)
        compare(app.closeConfirmDialog.accessibility.description, named)
        app.closeConfirmDialog.close()
        tryCompare(app.closeConfirmDialog, "visible", false)

        groupBuyController.dismissZelRetailPaymentUnknown()
        compare(app.closeConfirmDialog.message, "关闭Tillmoro会导致订单播报无效，建议最小化到后台。")
        app.requestQuit("tray")
        compare(quitCalls, 1, "nothing in doubt: the tray quits at once")
    }
}
