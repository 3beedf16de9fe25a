import QtQuick
import QtTest
import MerloApp

// The desktop orders panel in both places: the full panel of the orders tab with the fixture's
// summary figures, and the home panel under the payment area without summary, filter, export
// or complaint tab. Both are grabbed at 1280×800 to build/screenshots.
TestCase {
    id: testCase

    name: "DesktopOrdersPanel"
    when: windowShown
    width: 1280
    height: 800

    readonly property real morning: new Date(2024, 2, 1, 10, 30).getTime()
    readonly property string listPath: "/transaction/list"
    readonly property var terminalList: [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]
    readonly property var fixtureOrders: [
        { id: "P1", payType: "WX", amount: 20, status: 2, refundAmount: 5, createTime: "2024-03-01 08:00:00",
          payTime: "2024-03-01 08:00:05", cashier: "Lin" },
        { id: "P2", payType: "ALIPAY", amount: 35.5, status: 1, createTime: "2024-03-01 09:00:00",
          payTime: "2024-03-01 09:00:03", cashier: "Lin" },
        { id: "P3", payType: "WX", amount: 12, status: 0, createTime: "2024-03-01 10:00:00", cashier: "Wu" }
    ]

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testCase.morning }
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.businessDayStartTime = "06:00"
        localNetworkMonitor.online = true
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: fixtureOrders })
    }

    function cleanup() {
        tryVerify(function () { return !orderController.ordersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
        settingsController.businessDayStartTime = ""
    }

    function makePage(tab) {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null, "the page loads")
        page.terminals = terminalList
        page.activeTab = tab
        const panel = tab === 1 ? page.shellContent.ordersPanel : page.shellContent.paymentTab.homeOrdersPanel
        tryCompare(panel.orderTable.listView, "count", 3, 5000)
        tryVerify(function () { return !page.orderQueryLoading && !page.orderRowsCacheRefreshPending }, 5000)
        return page
    }

    // Visible items under root whose accessible name is the given one.
    function shownNamed(root, name) {
        const found = []
        const walk = function (item) {
            if (!item || item.visible === false)
                return
            if (item.Accessible && item.Accessible.name === name && !item.Accessible.ignored)
                found.push(item)
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i)
                walk(kids[i])
        }
        walk(root)
        return found
    }

    function test_fullPanel() {
        const page = makePage(1)
        const panel = page.shellContent.ordersPanel
        verify(panel.visible && !panel.homePanel)
        for (const name of ["收款订单", "团购订单", "Zelmart订单", "客诉订单", "搜索", "导出", "收款订单列表"])
            compare(shownNamed(panel, name).length, 1, name)
        compare(shownNamed(panel, "筛选，" + page.filterSummaryText()).length, 1, "the filter button")
        // P1 (20, 5 refunded) and P2 (35.5) are paid; P3 is not.
        for (const figure of ["订单金额 ¥ 55.50", "有效订单 2", "退款金额 ¥ 5.00"])
            compare(shownNamed(panel, figure).length, 1, figure)
        compare(shownNamed(panel, "Zelmart售后").length, 0, "no after-sale button without a store-platform session")
        waitForRendering(page)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-desktop-orders-panel"))
    }

    function test_homePanel() {
        const page = makePage(0)
        const panel = page.shellContent.paymentTab.homeOrdersPanel
        verify(panel.visible && panel.homePanel)
        compare(page.desktopPaymentOrderList, panel.orderTable.listView, "the home table serves F3")
        for (const name of ["客诉订单", "导出", "订单金额 ¥ 55.50"])
            compare(shownNamed(panel, name).length, 0, name + " is not on the home panel")
        compare(shownNamed(panel, "筛选，" + page.filterSummaryText()).length, 0, "no filter button")
        compare(shownNamed(panel, "时间筛选，当前当日").length, 1, "the home panel's own time preset")
        waitForRendering(page)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-desktop-home-orders-panel"))
    }

    function test_homePanelDropsTheComplaintTab() {
        const page = makePage(0)
        page.orderTab = 2
        page.activeTab = 1
        compare(page.shellContent.ordersPanel.effectiveOrderTab, 2)
        page.activeTab = 0
        compare(page.shellContent.paymentTab.homeOrdersPanel.effectiveOrderTab, 0,
                "the home panel never shows complaints")
    }

    function test_tabButtonsFollowOrderTab() {
        const page = makePage(1)
        const panel = page.shellContent.ordersPanel
        const group = shownNamed(panel, "团购订单")[0]
        const payment = shownNamed(panel, "收款订单")[0]
        mouseClick(group)
        compare(page.orderTab, 1)
        verify(group.checked && !payment.checked)
        // A change from elsewhere (a voice command, F4) moves the checked tab too.
        page.orderTab = 0
        verify(payment.checked && !group.checked, "the tabs stay bound to the page's order kind")
        compare(panel.orderTable.orderKind, 0)
    }
}
