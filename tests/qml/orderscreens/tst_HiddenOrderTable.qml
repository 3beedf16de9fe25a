import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// A table that is not on screen (the home panel behind the orders tab) takes a new list only
// when it shows again; it must then show that list, not the one it had when it was hidden.
PromptTestCase {
    id: testCase

    name: "HiddenOrderTable"
    when: windowShown
    width: 1280
    height: 800

    readonly property real morning: new Date(2024, 2, 1, 10, 30).getTime()
    readonly property string listPath: "/transaction/list"
    readonly property var terminalList: [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]
    readonly property var firstOrders: [
        { id: "P1", payType: "WX", amount: 20, status: 1, createTime: "2024-03-01 08:00:00", payTime: "2024-03-01 08:00:05" },
        { id: "P2", payType: "ALIPAY", amount: 35.5, status: 1, createTime: "2024-03-01 09:00:00",
          payTime: "2024-03-01 09:00:03" }
    ]
    readonly property var laterOrders: firstOrders.concat([
        { id: "P3", payType: "WX", amount: 12, status: 1, createTime: "2024-03-01 10:00:00", payTime: "2024-03-01 10:00:02" }
    ])

    Component {
        id: pageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            width: 1280
            height: 800
            clock: function () { return testCase.morning }
        }
    }

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.businessDayStartTime = "06:00"
        localNetworkMonitor.online = true
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: firstOrders })
    }

    function cleanup() {
        tryVerify(function () { return !orderController.ordersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
        settingsController.businessDayStartTime = ""
    }

    function rowZeroId(list) {
        const item = list.itemAtIndex(0)
        return item ? String(item.row.id) : ""
    }

    function test_hiddenTableShowsTheListLoadedMeanwhile() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null, "the page loads")
        page.terminals = terminalList
        page.activeTab = 0
        const home = page.shellContent.paymentTab.homeOrdersPanel.orderTable
        tryCompare(home.listView, "count", 2, 5000)
        compare(rowZeroId(home.listView), "P2", "newest first")
        home.listView.currentIndex = 1

        page.activeTab = 1
        // The orders tab's panel is made when the tab is first shown.
        const full = page.shellContent.ordersPanel.orderTable
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: laterOrders })
        page.refreshActiveOrdersWithLoading()
        tryCompare(full.listView, "count", 3, 5000)
        tryVerify(function () { return !page.orderQueryLoading && !page.orderRowsCacheRefreshPending }, 5000)
        waitForFrame(page)
        compare(rowZeroId(full.listView), "P3")

        page.activeTab = 0
        compare(home.listView.count, 3, "the home table has the new list as soon as it shows")
        compare(rowZeroId(home.listView), "P3")
        compare(home.showCustomerNameColumn, false)
        compare(home.listView.currentIndex, 1, "the current row stays where it was")
    }
}
