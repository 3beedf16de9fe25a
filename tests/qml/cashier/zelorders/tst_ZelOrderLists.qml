import QtQuick
import QtTest
import MerloApp
import "../support"

// The store-platform kind of the order tab on the real group-buy controller and the demo store
// platform: the page's list, its loading strip and load more follow the controller's signals, and
// the opened order follows the controller's detail.
PromptTestCase {
    id: testCase

    name: "ZelOrderLists"
    when: windowShown

    Component {
        id: pageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            width: 1280
            height: 800
        }
    }

    function order(id, paidAt) {
        return { id: id, orderNo: id, productName: "双人餐", paidAt: paidAt, deliveryMode: "ticket" }
    }

    function init() {
        AppPlatform.profile = "windows"
    }

    function cleanup() {
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        tryVerify(function () { return !groupBuyController.zelOrdersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
    }

    // Signed in to the merchant backend and to the store platform with one order store.
    function signIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "merchant login: " + loginController.errorMessage)
        storePlatform.setStores([{ id: "s-1", name: "一店", permissions: ["order.read"] }], "s-1")
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
        compare(groupBuyController.zelStoreId, "s-1")
    }

    function makeOrdersPage() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        page.activeTab = 1
        page.orderTab = 3
        // The refresh the tab asks for comes on a later turn; it is over before the test goes on.
        wait(0)
        tryVerify(function () {
            return !page.deferredOrdersRefreshTimer.running && !groupBuyController.zelOrdersLoading
                    && !page.orderQueryLoading
        }, 10000, "the tab's own refresh is over")
        return page
    }

    function test_listFollowsTheController() {
        signIn()
        // Page 1 holds two orders, page 2 one of them again and a third.
        storePlatform.setOrderPages([[order("ZO-2", "2024-05-02 10:00:00"), order("ZO-1", "2024-05-01 10:00:00")],
                                     [order("ZO-1", "2024-05-01 10:00:00"), order("ZO-0", "2024-04-30 10:00:00")]],
                                    150)
        const page = makeOrdersPage()
        page.refreshActiveOrdersWithLoading("", 1)
        verify(page.orderQueryLoading)

        tryCompare(page, "orderQueryLoading", false, 10000)
        verify(!page.deferredOrdersRefreshTimer.running)
        compare(page.zelOrders.map(function (o) { return o.id }), ["ZO-2", "ZO-1"])
        compare(page.zelOrderQueryGeneration, -1, "the finished load gave its generation back")
        const table = page.shellContent.ordersPanel.orderTable
        tryCompare(table.listView, "count", 2, 5000)
        const more = table.loadMoreButton
        verify(more.visible)
        compare(more.text, "加载更多（已加载2，共150单）")

        more.clicked()
        tryVerify(function () { return page.zelOrders.length === 3 }, 10000, "the next page arrived")
        compare(page.zelOrders.map(function (o) { return o.id }), ["ZO-2", "ZO-1", "ZO-0"],
                "the repeated order is listed once")
        tryCompare(groupBuyController, "zelOrdersLoading", false, 5000)
        compare(page.zelOrderQueryGeneration, -1)
        compare(more.text, "加载更多（已加载3，共150单）")
    }

    // The status line over the list tells of the list's own load: a ticket the coupon panel looked up
    // in vain is not said there again; a failed load is, until the next load succeeds.
    function shownTexts(item, text) {
        let found = []
        if (!item || item.visible !== true)
            return found
        if (item.text === text)
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            found = found.concat(shownTexts(item.children[i], text))
        return found
    }

    // The narrow layout's list says no more of a ticket looked up in vain than the desktop's does.
    function test_narrowStatusLineIsTheListsOwn() {
        signIn()
        storePlatform.setOrderPages([[order("ZO-1", "2024-05-01 10:00:00")]], 1)
        const page = makeOrdersPage()
        page.width = 860
        page.height = 700
        tryVerify(function () { return !page.desktopMode })
        storePlatform.setOpenAnswer("GET", "api/open/v1/verify/query", { records: [] })
        storePlatform.scriptRejection("api/open/v1/verify/query", "券码不存在")
        verify(!groupBuyController.fetchDetail("818DEMO00000999", 0, 3))
        compare(groupBuyController.errorMessage, "券码不存在")
        waitForRendering(page)
        compare(shownTexts(page, "券码不存在").length, 0, "the lookup's error over the narrow list")

        storePlatform.scriptRejection("api/open/v1/orders", "门店无权查询订单")
        page.refreshActiveOrdersWithLoading("", 1)
        tryVerify(function () { return shownTexts(page, "门店无权查询订单").length > 0 }, 10000,
                  "the list's own failure is said")
        tryCompare(page, "orderQueryLoading", false, 10000)
    }

    function test_statusLineIsTheListsOwn() {
        signIn()
        storePlatform.setOrderPages([[order("ZO-1", "2024-05-01 10:00:00")]], 1)
        const page = makeOrdersPage()
        const panel = page.shellContent.ordersPanel
        storePlatform.setOpenAnswer("GET", "api/open/v1/verify/query", { records: [] })
        storePlatform.scriptRejection("api/open/v1/verify/query", "券码不存在")
        verify(!groupBuyController.fetchDetail("818DEMO00000999", 0, 3))
        compare(groupBuyController.errorMessage, "券码不存在")
        compare(panel.statusLine.text, "")
        verify(!panel.statusLine.visible)

        storePlatform.scriptRejection("api/open/v1/orders", "门店无权查询订单")
        page.refreshActiveOrdersWithLoading("", 1)
        tryCompare(panel.statusLine, "text", "门店无权查询订单", 10000)
        compare(String(panel.statusLine.color), "#e53935")
        tryCompare(page, "orderQueryLoading", false, 10000)
        page.refreshActiveOrdersWithLoading("", 1)
        tryCompare(panel.statusLine, "text", "", 10000)
        tryCompare(page, "orderQueryLoading", false, 10000)
    }

    function test_detailFollowsTheController() {
        signIn()
        storePlatform.setOrderDetail("ZO-7", { orderNo: "ZO-7", deliveryMode: "shipping", verifyStatus: "pending" })
        const page = makeOrdersPage()
        compare(Object.keys(page.selectedZelOrderDetail).length, 0)

        verify(groupBuyController.fetchZelOrderDetail("ZO-7"), groupBuyController.errorMessage)
        compare(page.selectedZelOrderDetail.orderNo, "ZO-7")
        compare(page.selectedZelOrderDetail.verifyStatusText, "无需核销")

        // Signing out empties the detail text; the page holds an empty object, not an error.
        groupBuyController.logoutZel()
        compare(groupBuyController.zelSelectedOrderJson, "")
        compare(Object.keys(page.selectedZelOrderDetail).length, 0)
    }
}
