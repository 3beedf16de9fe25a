import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The desktop orders panel in both places: the full panel of the orders tab with the fixture's
// summary figures, and the home panel under the payment area without summary, filter, export
// or complaint tab. Both are grabbed at 1280×800 to build/screenshots. Also its status line,
// the store bar slot of the store-platform kind and F3/F4 reaching the visible panel's table.
PromptTestCase {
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
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: fixtureOrders })
    }

    function cleanup() {
        tryVerify(function () { return !orderController.ordersLoading }, 5000)
        complaintRoutes.reset()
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

    // Visible items under root whose accessible name starts with the given text.
    function shownNamedLike(root, start) {
        const found = []
        const walk = function (item) {
            if (!item || item.visible === false)
                return
            if (item.Accessible && String(item.Accessible.name).indexOf(start) === 0 && !item.Accessible.ignored)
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
        // P1 (20, 5 refunded) and P2 (35.5) are paid; P3 is not. The figures are one static text,
        // one stop, that reads them all.
        const strip = shownNamedLike(panel, "订单金额 ¥ 55.50，有效订单 2，")
        compare(strip.length, 1, "the summary strip")
        verify(strip[0].Accessible.name.indexOf("，退款金额 ¥ 5.00，") > 0, strip[0].Accessible.name)
        compare(strip[0].Accessible.role, Accessible.StaticText)
        verify(strip[0].activeFocusOnTab)
        for (const figure of ["订单金额 ¥ 55.50", "有效订单 2", "退款金额 ¥ 5.00"])
            compare(shownNamed(panel, figure).length, 0, figure + " is no node of its own")
        compare(shownNamed(panel, "Zelmart售后").length, 0, "no after-sale button without a store-platform session")
        waitForFrame(page)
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
        waitForFrame(page)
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

    // The status line shows a controller's error through friendlyError in red, and the export
    // confirmation in green only on the full panel while the controller has no error.
    function test_statusLine_data() {
        return [
            { tag: "a server's own text", tab: 0, answer: { code: 1, msg: "终端未授权" },
              text: "终端未授权", red: true },
            { tag: "an unavailable service", tab: 0, answer: { code: 1, msg: "接口不可用" },
              text: "收款订单暂时无法加载，正在自动重试", red: true },
            { tag: "an empty payment export", tab: 0, orders: [], exportKind: "payment",
              text: "暂无可导出的订单数据", red: true },
            { tag: "an empty group-buy export", tab: 1, orders: [], exportKind: "groupbuy",
              text: "暂无可导出的团购订单数据", red: true },
            { tag: "a payment export", tab: 0, exportKind: "payment", text: "订单已导出", red: false },
            { tag: "a payment export, home panel", tab: 0, exportKind: "payment", home: true, text: "", red: false },
            { tag: "a complaint failure", tab: 2, complaintsFail: true, text: "投诉加载失败", red: true }
        ]
    }

    function test_statusLine(data) {
        if (data.answer !== undefined)
            fakeBackend.setJsonRoute("GET", listPath, data.answer)
        else if (data.orders !== undefined)
            fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: data.orders })
        if (data.complaintsFail)
            complaintRoutes.failList("投诉加载失败")
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        page.terminals = terminalList
        page.activeTab = data.home ? 0 : 1
        page.orderTab = data.tab
        const panel = data.home ? page.shellContent.paymentTab.homeOrdersPanel : page.shellContent.ordersPanel
        tryVerify(function () {
            return !page.deferredOrdersRefreshTimer.running && !orderController.ordersLoading && !page.orderQueryLoading
        }, 5000, "the first query is over")
        if (data.exportKind !== undefined) {
            const path = fileManager.filePath("status/" + data.exportKind + ".xlsx")
            page.exportTarget = data.exportKind
            page.exportLoadedOrdersToDesktopPath("file://" + encodeURI(path))
            compare(fileManager.fileExists(path), data.text === "订单已导出" || data.home === true)
        }
        const line = panel.statusLine
        tryCompare(line, "text", data.text, 5000)
        compare(line.visible, data.text.length > 0)
        if (data.text.length > 0) {
            compare(String(line.color), data.red ? "#e53935" : "#16a34a")
            compare(line.Accessible.name, data.text)
        }
    }

    // The store-platform kind shows its orders without a store bar until the page offers one;
    // then the bar stands between the header and the summary, for that kind only.
    function test_storeBarOnlyForTheStorePlatformKind() {
        const page = makePage(1)
        const panel = page.shellContent.ordersPanel
        page.orderTab = 3
        compare(panel.orderTable.orderKind, 3)
        compare(panel.orderTable.listView.Accessible.name, "Zelmart订单列表")
        tryVerify(function () { return panel.zelStoreBar.item !== null }, 5000, "the page's store bar")
        verify(panel.zelStoreBar.visible)
        compare(panel.zelStoreBar.item.purpose, "orders")
        compare(panel.zelStoreBar.item.title, "查询门店")
        waitForFrame(panel)
        verify(panel.zelStoreBar.y > panel.searchField.y, "below the header row")
        page.orderTab = 0
        verify(!panel.zelStoreBar.visible && panel.zelStoreBar.item === null, "payment orders have no store bar")
        page.activeTab = 0
        page.orderTab = 3
        const home = page.shellContent.paymentTab.homeOrdersPanel
        verify(home.zelStoreBar.visible, "the home panel's store-platform kind has it too")
    }

    // F3 and F4 focus the table of the panel on screen: the home panel's on the collect tab,
    // the full panel's on the orders tab, never the hidden one's.
    function test_functionKeysReachTheVisibleTable_data() {
        return [
            { tag: "F3 on the collect tab", tab: 0, key: Qt.Key_F3, kind: 0, property: "desktopPaymentOrderList" },
            { tag: "F3 on the orders tab", tab: 1, key: Qt.Key_F3, kind: 0, property: "desktopPaymentOrderList" },
            { tag: "F4 on the collect tab", tab: 0, key: Qt.Key_F4, kind: 1, property: "desktopGroupOrderList" },
            { tag: "F4 on the orders tab", tab: 1, key: Qt.Key_F4, kind: 1, property: "desktopGroupOrderList" }
        ]
    }

    function test_functionKeysReachTheVisibleTable(data) {
        const page = makePage(data.tab)
        const shown = data.tab === 1 ? page.shellContent.ordersPanel : page.shellContent.paymentTab.homeOrdersPanel
        // The orders tab's panel is made when the tab is first shown: on the collect tab there is none yet.
        function hidden() {
            return data.tab === 1 ? page.shellContent.paymentTab.homeOrdersPanel : page.shellContent.ordersPanel
        }
        verify(shown.visible && !(hidden() && hidden().visible))
        page.forceActiveFocus()
        keyClick(data.key)
        compare(page.activeTab, data.tab, "the key stays on the tab it was pressed on")
        compare(page.orderTab, data.kind)
        const list = shown.orderTable.listView
        tryCompare(page, data.property, list)
        verify(!hidden() || hidden().orderTable.listView !== page[data.property], "the hidden panel's table is not registered")
        if (data.kind === 0) {
            tryVerify(function () { return list.currentItem && list.currentItem.activeFocus }, 2000)
            compare(list.currentIndex, 0)
        } else {
            tryVerify(function () { return list.activeFocus }, 2000, "the empty group-buy list itself takes the focus")
        }
        // Switching tabs moves the registration to the panel now on screen.
        page.activeTab = data.tab === 1 ? 0 : 1
        tryCompare(page, data.property, hidden().orderTable.listView)
    }

    // The home panel's own time box: a preset it does not list shows as its first entry, and
    // choosing an entry queries that range at once.
    function test_homeTimePreset() {
        const page = makePage(0)
        const box = page.shellContent.paymentTab.homeOrdersPanel.timePresetBox
        page.desktopHomeDatePreset = "beforeLastMonth"
        compare(box.displayText, "当日")
        compare(box.Accessible.name, "时间筛选，当前当日")
        compare(page.desktopHomeDatePreset, "beforeLastMonth", "the page keeps its range")
        fakeBackend.clearRequests()
        box.activated(4)
        compare(page.desktopHomeDatePreset, "lastMonth")
        compare(box.displayText, "上月")
        tryVerify(function () { return fakeBackend.requestsTo(listPath).length === 1 }, 5000)
        const query = String(fakeBackend.requestsTo(listPath)[0].query)
        verify(query.indexOf("stime=202402010600") >= 0, "February's range: " + query)
    }
}
