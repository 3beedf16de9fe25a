import QtQuick
import QtTest
import MerloApp

// The cashier page on the real group-buy controller, the fake merchant backend and the fake store
// platform: signed in with terminal 9 of shop 1, one Meituan coupon and one store-platform ticket
// ready to be looked up.
TestCase {
    id: fixture

    when: windowShown
    width: 1280
    height: 800

    readonly property string meituanCode: "12345678901"
    readonly property string ticketCode: "818ABCDEFGH1234"

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    Component {
        id: spyComponent

        SignalSpy {}
    }

    function resetStation() {
        AppPlatform.profile = "windows"
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        groupBuyController.clearCoupon()
        if (loginController.authenticated)
            loginController.logout()
        paymentController.clearPaymentResult()
        paymentController.authCode = ""
        cashierController.clear()
        settingsController.groupBuyMobileRequired = false
        settingsController.groupBuySimpleSpeechEnabled = false
        settingsController.groupBuySpeechEnabled = true
        settingsController.unattendedVerifyEnabled = false
        settingsController.unattendedCouponAutoVerifyEnabled = false
        settingsController.unattendedVerifyCountMode = "all"
        settingsController.unattendedDefaultAmountCents = 0
        settingsController.backgroundCouponVerifyMode = "off"
        settingsController.smartScanEnabled = false
        fakeBackend.clearRequests()
        spokenLog.stop()
    }

    function serveCoupon(available, title) {
        fakeBackend.setJsonRoute("GET", "/gdpk/info", { code: 0, data: { Title: title || "双人套餐",
                                     AvailableQuantity: available, DealValue: 9900, BuyAmount: 6900 } })
        fakeBackend.setJsonRoute("POST", "/gdpk/use", { code: 0, data: { useRecordId: 5001, code: meituanCode } })
    }

    function serveTicket(available) {
        storePlatform.setOpenAnswer("GET", "api/open/v1/verify/query", { records: [{
            id: "Z100", orderNo: "ZNO100", productName: "招牌套餐", availableQuantity: available,
            orderAmount: "59.00", discountAmount: "10.00", usedQuantity: 0 }] })
        storePlatform.setOpenAnswer("POST", "api/open/v1/verify/confirm", { id: "ZR1", verifiedQuantity: 1 })
    }

    function logIn() {
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: [{ id: 9, name: "一号收银台",
                                                                                       shopId: 1,
                                                                                       shopName: "演示门店" }] })
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
    }

    function logInZel() {
        storePlatform.setStores([{ id: "s-1", name: "一店", permissions: ["order.read", "verify"] }], "s-1")
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
        tryVerify(function () { return String(groupBuyController.zelStoreId).length > 0 }, 5000, "a store is chosen")
    }

    function makePage(properties) {
        const page = createTemporaryObject(pageComponent, fixture.Window.window.contentItem, properties || {})
        verify(page !== null, "the page loads")
        wait(0)
        return page
    }

    function readyPage(properties) {
        logIn()
        const page = makePage(properties)
        page.loadPaymentTerminals()
        tryCompare(paymentController, "terminalId", 9, 5000)
        return page
    }

    function requestsTo(path) {
        return fakeBackend.requestsTo(path)
    }

    function spoken() {
        return spokenLog.messages()
    }

    function panelOf(page) {
        return page.shellContent.paymentTab.couponPanel
    }
}
