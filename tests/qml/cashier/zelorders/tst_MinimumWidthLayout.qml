import QtQuick
import QtQuick.Controls
import QtTest
import MerloApp
import "../support"

// The desktop layout at the window's smallest size, 960 × 640, with everything the order strip can
// hold (a store-platform session adds "Zelmart售后") and the rail's store-platform link: the strip's
// buttons, the table's columns and the rail's labels lie inside the window, whole.
PromptTestCase {
    id: testCase

    name: "MinimumWidthLayout"
    when: windowShown
    width: 960
    height: 640

    readonly property real morning: new Date(2024, 2, 1, 10, 30).getTime()
    readonly property var terminalList: [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]
    readonly property var paymentOrders: [
        { id: "1765600000001", terminalId: 1, payType: "WX", amount: 20, status: 2, refundAmount: 12.5,
          createTime: "2024-03-01 08:00:00", payTime: "2024-03-01 08:00:05", cashier: "Lin" },
        { id: "1765600000002", terminalId: 1, payType: "ALIPAY", amount: 35.5, status: 1,
          createTime: "2024-03-01 09:00:00", payTime: "2024-03-01 09:00:03", cashier: "Wu" }
    ]

    Component {
        id: pageComponent

        CashierPage {
            width: 960
            height: 640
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
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
        fakeBackend.setJsonRoute("GET", "/transaction/list", { code: 0, data: paymentOrders })
    }

    function cleanup() {
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        tryVerify(function () { return !groupBuyController.zelOrdersLoading && !orderController.ordersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
        fakeBackend.restoreDemoRoutes()
    }

    function makePage() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "merchant login: " + loginController.errorMessage)
        storePlatform.setStores([{ id: "s-1", name: "一店", permissions: ["order.read"] }], "s-1")
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        page.terminals = terminalList
        page.activeTab = 1
        tryVerify(function () { return page.shellContent && page.shellContent.ordersPanel }, 5000)
        tryCompare(page.shellContent.ordersPanel.orderTable.listView, "count", 2, 5000)
        tryVerify(function () { return !page.orderQueryLoading && !page.orderRowsCacheRefreshPending }, 5000)
        return page
    }

    // Visible items under root with the accessible name, or text, given.
    function shownNamed(root, name) {
        const found = []
        const walk = function (item) {
            if (!item || item.visible === false)
                return
            if ((item.Accessible && item.Accessible.name === name && !item.Accessible.ignored) || item.text === name)
                found.push(item)
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i)
                walk(kids[i])
        }
        walk(root)
        return found
    }

    // True when the item lies inside `outer` (its clipping panel or the page), whole.
    function inside(item, outer) {
        const box = item.mapToItem(outer, 0, 0, item.width, item.height)
        return item.width > 0 && box.x >= 0 && box.y >= 0 && box.x + box.width <= outer.width + 0.5
                && box.y + box.height <= outer.height + 0.5
    }

    function test_theOrderStripFits_data() {
        return [
            { tag: "orders tab", tab: 1, shot: "cashier-desktop-orders-960",
              names: ["收款订单", "团购订单", "Zelmart订单", "Zelmart售后", "客诉订单", "搜索", "导出"] },
            { tag: "collect tab", tab: 0, shot: "cashier-desktop-collect-960",
              names: ["收款订单", "团购订单", "Zelmart订单", "搜索", "时间筛选，当前当日"] }
        ]
    }

    function test_theOrderStripFits(data) {
        const page = makePage()
        page.activeTab = data.tab
        const panel = data.tab === 1 ? page.shellContent.ordersPanel : page.shellContent.paymentTab.homeOrdersPanel
        tryVerify(function () { return panel.visible && panel.width > 0 }, 5000)
        waitForFrame(page)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath(data.shot))
        for (const name of data.names) {
            const found = shownNamed(panel, name)
            verify(found.length > 0, name + " is shown")
            verify(inside(found[0], panel), name + " lies inside the panel: "
                   + JSON.stringify(found[0].mapToItem(panel, 0, 0, found[0].width, found[0].height)))
        }
        verify(inside(panel.searchField, panel), "the search field lies inside the panel")
        verify(panel.searchField.width >= 120, "the search field keeps room to type: " + panel.searchField.width)
    }

    function test_theTableColumnsFit_data() {
        return [
            { tag: "payment orders", kind: 0 },
            { tag: "group-buy orders", kind: 1 },
            { tag: "store-platform orders", kind: 3 }
        ]
    }

    function test_theTableColumnsFit(data) {
        const page = makePage()
        page.orderTab = data.kind
        const table = page.shellContent.ordersPanel.orderTable
        tryCompare(table, "orderKind", data.kind)
        for (const title of table.headers) {
            const cells = shownNamed(table, title).filter(function (cell) { return cell.header === true })
            verify(cells.length === 1, title + " has its header cell")
            verify(inside(cells[0], table), title + " lies inside the table")
            verify(!cells[0].truncated, title + " is whole")
        }
        if (data.kind !== 0)
            return
        // A payment row's method pill, times and status ("有退款 12.50元", its amount joined to its
        // unit by an invisible word joiner) show whole.
        for (const whole of ["微信", "支付宝", "2024-03-01 08:00:00", "2024-03-01 09:00:03", "有退款 12.50\u2060元"]) {
            const texts = shownNamed(table.listView, whole)
            verify(texts.length > 0, whole + " is shown")
            for (const text of texts)
                verify(!text.truncated && inside(text, table), whole + " is whole")
        }
    }

    // A cell too narrow for its text shows the whole text in a tooltip under the pointer.
    function test_aCutCellShowsItsTextInATooltip() {
        const longName = "收银员欧阳明月诸葛长青"
        fakeBackend.setJsonRoute("GET", "/transaction/list", { code: 0, data: [
            Object.assign({}, paymentOrders[0], { cashier: longName }), paymentOrders[1]] })
        const page = makePage()
        const cells = shownNamed(page.shellContent.ordersPanel.orderTable.listView, longName)
        compare(cells.length, 1)
        const cell = cells[0]
        verify(cell.truncated, "the cashier column is too narrow for the name")
        verify(!cell.toolTipShown)
        // The pointer is judged against the rows as last drawn: moved before the list's first frame
        // on a busy machine, it can land beside the cell it aims at.
        waitForRendering(page)
        mouseMove(cell, cell.width / 2, cell.height / 2)
        tryVerify(function () { return cell.toolTipShown }, 3000, "the name shows in a tooltip")
        compare(cell.ToolTip.text, longName)
        mouseMove(page, 5, 5)
        tryVerify(function () { return !cell.toolTipShown }, 3000, "and goes when the pointer leaves")
    }

    function test_theRailLabelsAreWhole() {
        const page = makePage()
        const shell = page.shellContent
        verify(shell.zelNavButton.visible, "the store-platform link shows with a session")
        for (const button of [shell.desktopPaymentNavButton, shell.desktopOrderNavButton, shell.desktopMineNavButton,
                              shell.voiceNavButton, shell.zelNavButton, shell.serviceNavButton]) {
            const labels = shownNamed(button, button.text)
            verify(labels.length > 0, button.text + " shows its label")
            const label = labels[labels.length - 1]
            verify(!label.truncated, button.text + " is whole")
            verify(inside(label, button), button.text + " lies inside its button")
        }
    }
}
