import QtQuick
import QtTest
import MerloApp
import "../support"

// The month's receipt notice on the real order controller and the fake backend's transaction
// list: asked once its conditions held for the wait, shown for today, closed only once ticked,
// asked again for a new shop.
PromptTestCase {
    id: testCase

    name: "MonthlyReminder"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    // The 27th: late enough in the month for the check.
    readonly property double lateInMonth: new Date(2026, 2, 27, 10, 0, 0).getTime()
    property int shopCounter: 40

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testCase.lateInMonth }
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        if (loginController.authenticated)
            loginController.logout()
    }

    function cleanup() {
        fakeBackend.restoreDemoRoutes()
        AppPlatform.profile = ""
    }

    // A fresh shop each time: the controller asks once a day for each account and shop.
    function serveShop() {
        shopCounter += 1
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: [
            { id: 9, name: "一号收银台", shopId: shopCounter, shopName: "演示门店" }] })
        fakeBackend.setJsonRoute("GET", "/user/info/client", { code: 0, data: {
            username: "demo", nickname: "演示商户", permissions: ["MANAGER"] } })
        fakeBackend.setJsonRoute("GET", "/transaction/list", { code: 0, data: { records: [
            { id: 1, shopId: shopCounter, payType: "wx", status: 1, amount: "88.00" }], total: 1 } })
        return shopCounter
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
        verify(loginController.loadUserInfo())
    }

    function shopQueries() {
        return fakeBackend.requestsTo("/transaction/list").filter(function (request) {
            return String(request.query).indexOf("shopId=") >= 0
        })
    }

    function test_asked_once_after_the_wait_and_closed_only_when_ticked() {
        const shop = serveShop()
        logIn()
        fakeBackend.clearRequests()
        const page = createTemporaryObject(pageComponent, testCase)
        const reminder = page.monthlyReceiptReminder.item
        page.loadPaymentTerminals()
        compare(reminder.holdMs, 5000)
        reminder.holdMs = 200
        tryCompare(reminder, "shopId", String(shop), 5000)
        verify(localNetworkMonitor.online)
        verify(reminder.queryAllowed, "terminals, permission and network are there")
        compare(shopQueries().length, 0, "not before the wait")
        tryCompare(reminder, "opened", true, 5000)
        compare(shopQueries().length, 1)
        verify(String(shopQueries()[0].query).indexOf("shopId=" + shop) >= 0)
        verify(reminder.messageText.text.indexOf("88.00") >= 0, reminder.messageText.text)
        tryCompare(reminder.messageText, "activeFocus", true)

        // The back action before the tick keeps it and moves the keyboard to the tick box.
        verify(page.closeTopOverlayForBack())
        verify(reminder.opened)
        tryCompare(reminder.acknowledgeBox, "activeFocus", true)
        verify(!reminder.confirmButton.enabled)
        keyClick(Qt.Key_Space)
        verify(reminder.acknowledgeBox.checked)
        verify(page.closeTopOverlayForBack())
        tryCompare(reminder, "visible", false, 5000)

        // Nothing more for the same shop; a new shop is asked about again.
        wait(300)
        compare(shopQueries().length, 1, "once per account and shop")
        const next = serveShop()
        page.loadPaymentTerminals()
        tryCompare(reminder, "shopId", String(next), 5000)
        tryCompare(reminder, "opened", true, 5000)
        compare(shopQueries().length, 2)
    }
}
