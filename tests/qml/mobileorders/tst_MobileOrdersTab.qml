import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The orders tab of the narrow layout on the real order and group-buy controllers and the
// fake backend: the kind bar, the rows of each kind in both widths (grabbed to
// build/screenshots), the search row's kind rules, the footer, the status line and the
// accessible names, with a walk over every Tab stop.
PromptTestCase {
    id: testCase

    // A wait on the fake backend's answer or what follows it: a query takes seconds under the
    // sanitizer on a busy machine, so the bound is one that only a hang reaches.
    readonly property int roundTripMs: 120000

    name: "MobileOrdersTab"
    when: windowShown
    width: 800
    height: 900

    readonly property real morning: new Date(2024, 2, 1, 10, 30).getTime()
    readonly property string listPath: "/transaction/list"
    readonly property string groupPath: "/gdpk/history"
    readonly property var terminalList: [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]
    // P1 is refunded in part and names its customer; P3 and P4 differ from their net amount
    // by just under and exactly half a cent.
    readonly property var fixtureOrders: [
        { id: "P1", payType: "WX", amount: 20, status: 2, refundAmount: 5, createTime: "2024-03-01 09:40:00",
          payTime: "2024-03-01 09:40:05", cashier: "Lin", customerName: "Zhao" },
        { id: "P2", payType: "ALIPAY", amount: 35.5, status: 1, createTime: "2024-03-01 09:00:00",
          payTime: "2024-03-01 09:00:03", cashier: "Lin" },
        { id: "P3", payType: "WX", amount: 12, status: 1, couponAmount: 0.004, createTime: "2024-03-01 08:00:00",
          payTime: "2024-03-01 08:00:02", cashier: "Wu" },
        { id: "P4", payType: "WX", amount: 10, status: 1, couponAmount: 0.005, createTime: "2024-03-01 07:00:00",
          payTime: "2024-03-01 07:00:02", cashier: "Wu" }
    ]
    readonly property var groupRecords: [
        { id: 31, platform: "美团", amount: 30, code: "118800223344", productName: "双人下午茶",
          createTime: "2024-03-01 09:10:00" },
        { id: 32, platform: "抖音", amount: 45, code: "700011112222", productName: "四人火锅套餐",
          createTime: "2024-03-01 08:10:00" }
    ]
    readonly property var complaints: [
        { id: "C-7", complaintTime: "2024-03-01 09:30", StatusStr: "处理中" },
        { transactionId: "T-9" }
    ]
    // Z1 was verified three times: three rows, one order.
    readonly property var zelFixture: [
        { orderId: "Z1", productName: "周末亲子票", orderAmount: 99, orderTypeText: "团购", verifiedQuantity: 3,
          verifyStatusText: "已核销", verifyOperator: "Lin", verifyTime: "2024-03-01 09:20",
          actions: ["v1", "v2", "v3"] },
        { orderId: "Z2", productName: "单人体验课", orderAmount: 39, orderTypeText: "团购", verifiedQuantity: 0,
          verifyStatusText: "待核销", verifyOperator: "", verifyTime: "2024-03-01 08:20" }
    ]

    Component {
        id: pageComponent

        CashierPage {
            // A tab's query waits 10 ms for more changes here, not the page's 120.
            orderLoadingRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            height: 900
            clock: function () { return testCase.morning }
        }
    }

    // The store-platform paging and the per-action rows belong to the store-platform screens,
    // which this build does not have: here a scripted pager and a plain expansion stand in.
    Component {
        id: pagedPageComponent

        CashierPage {
            // A tab's query waits 10 ms for more changes here, not the page's 120.
            orderLoadingRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            property QtObject pager: QtObject {
                property bool zelOrderHasMore: true
                property int zelOrderTotal: 9
                property string errorMessage: ""
                // The page asks for the shop's group-buy information when it is made.
                function fetchInfoAsync(shopId, reuseLoaded) { return true }
                property string lastExportPath: ""
            }
            property bool fetchAnswer: false
            property int fetchCount: 0

            height: 900
            clock: function () { return testCase.morning }
            function groupBuyControllerObject() { return pager }
            function fetchMoreZelOrders() {
                fetchCount += 1
                return fetchAnswer
            }
            function zelDisplayOrders() {
                const rows = []
                for (const order of zelOrders) {
                    const actions = order.actions || []
                    if (actions.length === 0)
                        rows.push(order)
                    for (const action of actions)
                        rows.push(Object.assign({ _zelVerifyAction: action }, order))
                }
                return rows
            }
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
        fakeBackend.setJsonRoute("GET", groupPath, { code: 0, data: groupRecords })
        complaintRoutes.setList(complaints)
    }

    function cleanup() {
        tryVerify(function () { return !orderController.ordersLoading }, roundTripMs)
        complaintRoutes.reset()
        if (loginController.authenticated)
            loginController.logout()
        settingsController.businessDayStartTime = ""
        AppPlatform.profile = "windows"
    }

    function settled(page) {
        return !page.deferredOrdersRefreshTimer.running && !orderController.ordersLoading && !page.orderQueryLoading
                && !page.orderRowsCacheRefreshPending
    }

    function makePage(pageWidth, component, pageHeight) {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const size = { width: pageWidth || 800 }
        if (pageHeight)
            size.height = pageHeight
        const page = createTemporaryObject(component || pageComponent, testCase.Window.window.contentItem, size)
        verify(page !== null, "the page loads")
        page.terminals = terminalList
        page.activeTab = 1
        verify(!page.desktopMode, "below 900 px the narrow layout shows")
        const tab = page.narrowShell.ordersTab
        verify(tab.visible && tab.shown, "the narrow layout shows the orders tab")
        tryVerify(function () { return settled(page) }, roundTripMs, "the first query is over")
        tryCompare(tab.ordersListView, "count", fixtureOrders.length, roundTripMs)
        return page
    }

    function showKind(page, kind) {
        page.orderTab = kind
        tryVerify(function () { return settled(page) }, roundTripMs, "the kind's query is over")
        // Without a store-platform session the kind stops at the sign-in sheet.
        if (kind === 3 && page.zelAccountSheet.opened) {
            page.zelAccountSheet.close()
            tryCompare(page.zelAccountSheet, "visible", false, 3000)
        }
        if (kind === 3)
            page.zelOrders = zelFixture
        const list = page.narrowShell.ordersTab.ordersListView
        tryVerify(function () { return list.count > 0 }, roundTripMs, "kind " + kind + " shows rows")
        return list
    }

    function header(page) {
        return page.narrowShell.ordersTab.ordersColumn
    }

    function rowItems(list) {
        const items = []
        for (let i = 0; i < list.count; ++i) {
            const item = list.itemAtIndex(i)
            if (item)
                items.push(item)
        }
        return items
    }

    function paymentRow(list, page, id) {
        const found = rowItems(list).filter(function (item) { return page.orderIdFromRow(item.row) === id })
        verify(found.length === 1, "row " + id + " is on screen")
        return found[0]
    }

    function shownCells(item) {
        const cells = []
        const walk = function (node) {
            if (!node || node.visible === false)
                return
            if (node.objectName === "detailCell")
                cells.push(node)
            for (let i = 0; i < node.children.length; ++i)
                walk(node.children[i])
        }
        walk(item)
        return cells
    }

    function textOf(item, objectName) {
        let found = null
        const walk = function (node) {
            if (!node || found)
                return
            if (node.objectName === objectName)
                found = node
            for (let i = 0; node.children && i < node.children.length; ++i)
                walk(node.children[i])
        }
        walk(item)
        verify(found !== null, objectName + " exists")
        return found
    }

    // --- layout ---------------------------------------------------------------------------------

    function test_kindsAndRowsAtEachWidth_data() {
        const rows = []
        for (const width of [800, 720, 719]) {
            for (const kind of [0, 1, 3, 2])
                rows.push({ tag: width + " px, kind " + kind, width: width, kind: kind })
        }
        return rows
    }

    function test_kindsAndRowsAtEachWidth(data) {
        const page = makePage(data.width)
        const tab = page.narrowShell.ordersTab
        const list = showKind(page, data.kind)
        const texts = []
        for (let i = 0; i < tab.kindButtons.count; ++i)
            texts.push(tab.kindButtons.itemAt(i).text)
        compare(texts, ["收款订单", "团购订单", "Zelmart", "客诉订单"], "the store-platform kind stands third")
        for (let i = 0; i < tab.kindButtons.count; ++i) {
            const button = tab.kindButtons.itemAt(i)
            compare(button.checked, [0, 1, 3, 2][i] === data.kind, button.text)
        }
        const wide = data.width >= 720
        const expected = data.kind === 2 ? 92 : data.kind === 0 ? (wide ? -1 : 124) : (wide ? 150 : 136)
        for (const item of rowItems(list)) {
            compare(item.wide, wide)
            if (expected > 0)
                compare(item.height, expected, "row height of kind " + data.kind)
            compare(item.x, 12)
            compare(item.width, list.width - 24)
        }
        waitForFrame(page)
        compare(list.contentY, page.mobileDetailListMinY(list), "the list shows its top, header included")
        verify(list.contentY < -8, "the header stands above the first row")
        grabImage(page).save(qrReader.screenshotPath("mobile-orders-" + data.width + "-kind" + data.kind))
    }

    function test_paymentRowShape_data() {
        return [
            { tag: "wide, with a customer", width: 720, id: "P1", height: 166, cells: 5 },
            { tag: "wide, without a customer", width: 800, id: "P2", height: 138, cells: 4 },
            { tag: "narrow, with a customer", width: 719, id: "P1", height: 124, cells: 0 }
        ]
    }

    function test_paymentRowShape(data) {
        const page = makePage(data.width)
        const list = page.narrowShell.ordersTab.ordersListView
        const item = paymentRow(list, page, data.id)
        // A wide row is at least its kind's height, taller when its lines need more.
        if (data.cells > 0)
            verify(item.height >= data.height, item.height + " for " + data.height)
        else
            compare(item.height, data.height)
        const cells = shownCells(item)
        compare(cells.length, data.cells)
        if (data.cells === 5)
            compare(item.detailCells.map(function (cell) { return cell.label }),
                    ["实付金额", "下单时间", "支付时间", "客户姓名", "收银员"])
    }

    function test_narrowNetAmount_data() {
        return [
            { tag: "refunded in part", id: "P1", text: "¥ 20.00 / 实付 ¥ 15.00" },
            { tag: "no difference", id: "P2", text: "¥ 35.50" },
            { tag: "just under half a cent", id: "P3", text: "¥ 12.00" },
            { tag: "half a cent", id: "P4", suffix: true }
        ]
    }

    function test_narrowNetAmount(data) {
        const page = makePage(719)
        const item = paymentRow(page.narrowShell.ordersTab.ordersListView, page, data.id)
        const amount = textOf(item, "amountText")
        if (data.suffix)
            compare(amount.text, "¥ 10.00 / 实付 ¥ " + page.formatYuan(9.995))
        else
            compare(amount.text, data.text)
        // Wide, the net amount is only in its own cell.
        page.width = 720
        tryCompare(item, "wide", true)
        compare(amount.text.indexOf("实付"), -1)
    }

    // --- kind rules -----------------------------------------------------------------------------

    function test_complaintSearchRow() {
        const page = makePage(800)
        showKind(page, 2)
        const head = header(page)
        verify(!head.searchField.visible && !head.searchButton.visible && !head.exportButton.visible,
               "no search field, 搜索 or 导出 for complaints")
        compare(head.filterButton.text, "状态筛选")
        compare(head.filterButton.width, 74)
        verify(!head.summaryPanel.visible, "no summary panel")
        verify(!head.complaintTitle.visible, "the title belongs to the pinned header only")
        page.orderTab = 0
        compare(head.filterButton.text, "筛选")
        tryCompare(head.filterButton, "width", 52)
        compare(head.searchButton.width, 52)
        compare(head.exportButton.width, 52)
    }

    function test_storePlatformFooterCountsOrders() {
        const page = makePage(800, pagedPageComponent)
        const tab = page.narrowShell.ordersTab
        const list = showKind(page, 3)
        compare(list.count, 4, "three rows for the order verified three times, one for the other")
        const footer = list.footerItem
        verify(footer.visible && footer.height > 0)
        compare(textOf(footer, "footerText").text, "已加载2单，共9单")
        const button = textOf(footer, "footerButton")
        compare(button.text, "加载更多")
        list.positionViewAtEnd()
        waitForFrame(list)

        // Refused with no error of the controller: no notice.
        mouseClick(button)
        compare(page.fetchCount, 1)
        verify(!page.transientNoticePopup.opened, "nothing to tell")
        // Refused with an error: the error is shown.
        page.pager.errorMessage = "门店未授权"
        mouseClick(button)
        tryCompare(page.transientNoticePopup, "opened", true, 3000)
        compare(page.transientNoticeMessage, "门店未授权")

        // Without further pages the footer goes.
        page.pager.zelOrderHasMore = false
        verify(!footer.visible)
        compare(footer.height, 0)
    }

    function test_emptyIdleList() {
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: [] })
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login())
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem, { width: 800 })
        page.terminals = terminalList
        page.activeTab = 1
        const list = page.narrowShell.ordersTab.ordersListView
        tryVerify(function () { return settled(page) }, roundTripMs)
        compare(list.count, 0)
        const footer = list.footerItem
        verify(footer.visible)
        compare(textOf(footer, "footerText").text, "暂无订单数据")
        const button = textOf(footer, "footerButton")
        compare(button.text, "刷新")
        fakeBackend.clearRequests()
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: fixtureOrders })
        mouseClick(button)
        verify(page.orderQueryLoading, "the refresh shows the loading strip")
        verify(!list.interactive, "the list cannot be dragged while a query runs")
        verify(!footer.visible, "no footer while a query runs")
        tryCompare(list, "count", fixtureOrders.length, roundTripMs)
        compare(fakeBackend.requestsTo(listPath).length, 1)
    }

    // Typing only writes the search text; 搜索 runs the query and 筛选 opens the filter sheet.
    function test_searchRowActions() {
        const page = makePage(800)
        const head = header(page)
        head.searchField.forceActiveFocus(Qt.TabFocusReason)
        keyClick("7")
        keyClick("2")
        compare(page.orderSearchText, "72")
        verify(!page.orderQueryLoading && !page.deferredOrdersRefreshTimer.running, "typing starts no query")
        keyClick(Qt.Key_Return)
        verify(!page.orderQueryLoading, "the field has no accept action")
        fakeBackend.clearRequests()
        mouseClick(head.searchButton)
        verify(page.orderQueryLoading)
        tryVerify(function () { return settled(page) }, roundTripMs)
        const requests = fakeBackend.requestsTo(listPath)
        compare(requests.length, 1)
        verify(JSON.stringify(requests[0].query).indexOf("72") >= 0,
               "the query carries the number: " + JSON.stringify(requests[0].query))
        mouseClick(head.filterButton)
        tryCompare(page.filterSheet, "opened", true, 3000)
    }

    // Escape on a row of the list steps out of it to the tab's first control, the kind of orders it
    // lists, as the desktop's order table does; in the search row it is not a row's step.
    function test_escapeOnARowStepsBackToTheKinds() {
        const page = makePage(800, null, 600)
        const tab = page.narrowShell.ordersTab
        const list = tab.ordersListView
        header(page).exportButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        const row = page.Window.activeFocusItem
        verify(rowItems(list).some(function (item) {
            for (let node = row; node; node = node.parent) {
                if (node === item)
                    return true
            }
            return false
        }), "Tab reached a row")
        keyClick(Qt.Key_Down)
        // A query still running would be the first back step, as on the desktop.
        tryVerify(function () { return settled(page) }, roundTripMs, "no query runs")
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return tab.kindButtons.itemAt(0).activeFocus }, 2000,
                  "the kind button has the keyboard, not " + page.Window.activeFocusItem)
        compare(page.activeTab, 1)
        verify(!page.filterSheet.opened)
    }

    // A short window holds only part of the filter sheet: every chip Tab reaches is scrolled into the
    // sheet's sight, the last of the time presets ("自定义") too, and Shift+Tab brings the title back.
    function test_filterSheetKeepsTheTabbedChipInSight() {
        const page = makePage(800, null, 600)
        const window = page.Window.window
        const restore = Qt.size(window.width, window.height)
        try {
            resizePageAndWindow(page, Qt.size(800, 600))
            const head = header(page)
            head.filterButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryCompare(page.filterSheet, "opened", true, 3000)
            const sheet = page.filterSheet.item
            tryVerify(function () { return sheet.titleText.activeFocus }, 3000, "the sheet's title has the keyboard")
            const custom = sheet.chip("自定义")
            verify(custom !== null)
            let scroller = null
            for (let node = custom.parent; node && !scroller; node = node.parent) {
                if (node.hasOwnProperty("contentY") && node.clip)
                    scroller = node
            }
            verify(scroller !== null, "the chips scroll in a view")
            verify(scroller.contentHeight > scroller.height, "at 600 px the sheet scrolls")
            const inSight = function (item) {
                const box = item.mapToItem(scroller, 0, 0)
                return box.y >= 0 && box.y + item.height <= scroller.height
            }
            const reached = []
            for (let i = 0; i < 40 && !custom.activeFocus; ++i) {
                keyClick(Qt.Key_Tab)
                const item = page.Window.activeFocusItem
                reached.push(item.text)
                if (item === sheet.resetButton || item === sheet.applyButton)
                    continue
                tryVerify(function () { return inSight(item) }, 2000, "\"" + item.text + "\" in sight")
            }
            verify(custom.activeFocus, "Tab reached 自定义 past " + reached)
            for (let i = 0; i < 40 && !sheet.titleText.activeFocus; ++i)
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            tryVerify(function () { return inSight(sheet.titleText) }, 2000, "the title in sight again")
            keyClick(Qt.Key_Escape)
            tryCompare(page.filterSheet, "opened", false, 3000)
        } finally {
            resizePageAndWindow(page, restore)
        }
    }

    // The search row stands above the rows, and Tab reaches it before them; a control of it that the
    // keyboard reaches while the list is scrolled down is brought back into sight.
    function test_searchRowComesBeforeTheRows() {
        const page = makePage(800, null, 520)
        const tab = page.narrowShell.ordersTab
        const list = tab.ordersListView
        const head = header(page)
        const inRow = function (item) {
            for (let node = item; node; node = node.parent) {
                if (rowItems(list).indexOf(node) >= 0)
                    return true
            }
            return false
        }
        const inside = function (item, owner) {
            for (let node = item; node; node = node.parent) {
                if (node === owner)
                    return true
            }
            return false
        }
        const shown = function (item) {
            const top = item.mapToItem(list, 0, 0).y
            return top >= 0 && top + item.height <= list.height
        }
        tab.kindButtons.itemAt(tab.kindButtons.count - 1).forceActiveFocus(Qt.TabFocusReason)
        const before = []
        for (let i = 0; i < 12; ++i) {
            keyClick(Qt.Key_Tab)
            const item = page.Window.activeFocusItem
            if (inRow(item))
                break
            verify(inside(item, head), "between the kinds and the rows only the search row, on " + item)
            before.push(item)
        }
        verify(inRow(page.Window.activeFocusItem), "Tab reached the rows")
        for (const control of [head.searchButton, head.filterButton, head.exportButton])
            verify(before.indexOf(control) >= 0, control.text + " comes before the rows")
        verify(before.some(function (item) { return inside(item, head.searchField) }), "the search field too")

        verify(list.contentHeight > list.height, "the list scrolls at this height")
        list.positionViewAtEnd()
        tryVerify(function () { return !shown(head.exportButton) }, 2000, "the search row scrolled away")
        list.itemAtIndex(list.count - 1).forceActiveFocus(Qt.TabFocusReason)
        for (let i = 0; i < 12 && !head.exportButton.activeFocus; ++i)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(head.exportButton.activeFocus, "Shift+Tab from the rows goes up to the search row")
        tryVerify(function () { return shown(head.exportButton) }, 2000, "the export button in sight")
    }

    // A day of many orders: the view makes only some of its rows and keeps those scrolled away for
    // reuse. The rows are one Tab stop that the arrows walk, and Tab from any row leaves the list
    // forward, never back up to a row.
    function test_rowsAreOneTabStop() {
        const page = makePage(800, null, 520)
        const list = page.narrowShell.ordersTab.ordersListView
        const orders = []
        for (let i = 0; i < 36; ++i)
            orders.push({ id: "M" + i, payType: "WX", amount: 10 + i, status: 1,
                          createTime: "2024-03-01 09:" + String(59 - i).padStart(2, "0") + ":00", cashier: "Lin" })
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: orders })
        page.refreshActiveOrdersWithLoading()
        tryVerify(function () { return settled(page) && list.count === orders.length }, roundTripMs, "the day's rows")
        const rowIndex = function (item) {
            for (let node = item; node; node = node.parent) {
                const at = rowItems(list).indexOf(node)
                if (at >= 0)
                    return node.itemIndex
            }
            return -1
        }
        header(page).exportButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        compare(rowIndex(page.Window.activeFocusItem), 0, "Tab enters the rows on the first")
        keyClick(Qt.Key_Tab)
        compare(rowIndex(page.Window.activeFocusItem), -1, "Tab from the first row leaves the rows")
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        compare(rowIndex(page.Window.activeFocusItem), 0, "Shift+Tab comes back to the row it left")
        for (let i = 1; i < orders.length; ++i) {
            keyClick(Qt.Key_Down)
            tryVerify(function () { return rowIndex(page.Window.activeFocusItem) === i }, 2000, "Down to row " + i)
        }
        const next = function () {
            keyClick(Qt.Key_Tab)
            return page.Window.activeFocusItem
        }
        const after = next()
        compare(rowIndex(after), -1, "Tab from the last row leaves the list")
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        compare(rowIndex(page.Window.activeFocusItem), orders.length - 1, "Shift+Tab comes back to the last row")
    }

    // The store-platform kind: the business centre button always, the store bar only with a
    // store-platform permission (none without a session).
    function test_storePlatformControls() {
        const page = makePage(800)
        const tab = page.narrowShell.ordersTab
        verify(!tab.businessCenterButton.visible)
        showKind(page, 3)
        verify(tab.businessCenterButton.visible)
        verify(!tab.zelStoreBar.active, "no store bar without a store-platform permission")
        // Without a store-platform session the centre sends the cashier to the sign-in first.
        mouseClick(tab.businessCenterButton)
        tryCompare(page.zelAccountSheet, "opened", true, roundTripMs)
        verify(!page.zelBusinessCenterPopup.isOpen)
        page.zelAccountSheet.close()
    }

    // --- status line ----------------------------------------------------------------------------

    function test_statusLine_data() {
        return [
            { tag: "a server's own text", kind: 0, answer: { code: 1, msg: "终端未授权" }, text: "终端未授权", red: true },
            { tag: "a transport failure", kind: 0, answer: { code: 1, msg: "接口不可用" },
              text: "收款订单暂时无法加载，正在自动重试", red: true },
            { tag: "a payment export", kind: 0, exportKind: "payment", text: "订单已导出", red: false },
            { tag: "a group-buy export", kind: 1, exportKind: "groupbuy", text: "团购订单已导出", red: false },
            { tag: "a group-buy export, seen from the store platform", kind: 1, exportKind: "groupbuy", thenKind: 3,
              text: "Zelmart订单已导出", red: false },
            { tag: "a complaint failure", kind: 2, complaintsFail: true, text: "投诉加载失败", red: true },
            { tag: "complaints without error", kind: 2, text: "", red: true }
        ]
    }

    function test_statusLine(data) {
        if (data.answer !== undefined)
            fakeBackend.setJsonRoute("GET", listPath, data.answer)
        if (data.complaintsFail)
            complaintRoutes.failList("投诉加载失败")
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login())
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem, { width: 800 })
        page.terminals = terminalList
        page.activeTab = 1
        page.orderTab = data.kind
        tryVerify(function () { return settled(page) }, roundTripMs)
        if (data.exportKind === "groupbuy") {
            // The group-buy history arrives on its own query, apart from the order tab's loading state.
            tryVerify(function () { return JSON.parse(groupBuyController.historyJson || "[]").length > 0 }, roundTripMs,
                      "the group-buy history is loaded")
        }
        if (data.exportKind !== undefined) {
            const path = fileManager.filePath("mobile-status/" + data.exportKind + "-" + data.thenKind + ".xlsx")
            page.exportTarget = data.exportKind
            page.exportLoadedOrdersToDesktopPath("file://" + encodeURI(path))
            verify(fileManager.fileExists(path), "the workbook was written")
        }
        if (data.thenKind !== undefined) {
            page.orderTab = data.thenKind
            tryVerify(function () { return settled(page) }, roundTripMs)
        }
        const line = header(page).statusLine
        tryCompare(line, "text", data.text, roundTripMs)
        compare(line.visible, data.text.length > 0)
        if (data.text.length > 0) {
            compare(String(line.color), data.red ? "#e53935" : "#16a34a")
            compare(line.Accessible.name, data.text)
        }
    }

    // --- accessible names -----------------------------------------------------------------------

    function test_listNames_data() {
        return [
            { tag: "payment", kind: 0, name: "收款订单列表", exportName: "导出收款订单" },
            { tag: "group-buy", kind: 1, name: "团购订单列表", exportName: "导出团购订单" },
            { tag: "store platform", kind: 3, name: "Zelmart订单列表", exportName: "导出Zelmart订单" },
            { tag: "complaints", kind: 2, name: "客诉订单列表" }
        ]
    }

    function test_listNames(data) {
        const page = makePage(800)
        const list = showKind(page, data.kind)
        compare(list.Accessible.name, data.name)
        compare(list.Accessible.role, Accessible.List)
        const head = header(page)
        if (data.exportName)
            compare(head.exportButton.Accessible.name, data.exportName)
        compare(head.filterButton.Accessible.name, "筛选，" + page.filterSummaryText())
        verify(page.filterSummaryText().length > 0)
    }

    function test_paymentNames() {
        const page = makePage(800)
        const list = page.narrowShell.ordersTab.ordersListView
        const head = header(page)
        compare(head.summaryPanel.Accessible.name,
                "收款汇总，订单金额 77.50 元，有效订单 4 笔，客单价 19.38 元，退款金额 5.00 元，退款 1 笔，"
                + "手续费 0.00 元，优惠金额 0.01 元，优惠 2 笔，实收金额 72.49 元")
        compare(head.searchField.Accessible.name, "搜索订单")
        page.orderSearchText = "P2"
        compare(head.searchField.Accessible.name, "搜索订单", "the typed text is not part of the name")
        compare(head.searchButton.Accessible.name, "搜索订单")
        const row = paymentRow(list, page, "P2")
        compare(row.Accessible.role, Accessible.Button)
        compare(row.Accessible.name, "支付宝支付，35.5元，支付时间 2024-03-01 09:00:03，订单号 P2，实付金额 35.5元，"
                + "下单时间 2024-03-01 09:00:00，收银员 Lin")
    }

    function test_otherRowNames() {
        const page = makePage(800)
        let list = showKind(page, 1)
        const group = rowItems(list).filter(function (item) { return item.row.id === 31 })[0]
        compare(group.Accessible.name, "平台 美团，项目 双人下午茶，" + page.groupOrderStatusText(group.row)
                + "，券码金额 " + page.groupOrderAmountText(group.row) + "，券码 118800223344，订单号 31，时间 2024-03-01 09:10:00")
        list = showKind(page, 2)
        compare(rowItems(list).map(function (item) { return item.Accessible.name }), ["C-7，处理中", "T-9，待处理"])
    }

    // Every Tab stop of the tab has a role and a name, in each kind.
    function test_everyStopIsNamed_data() {
        return [{ tag: "payment", kind: 0 }, { tag: "group-buy", kind: 1 }, { tag: "store platform", kind: 3 },
                { tag: "complaints", kind: 2 }, { tag: "empty", kind: 0, empty: true }]
    }

    function test_everyStopIsNamed(data) {
        if (data.empty)
            fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: [] })
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login())
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem, { width: 800 })
        page.terminals = terminalList
        page.activeTab = 1
        tryVerify(function () { return settled(page) }, roundTripMs)
        if (!data.empty)
            showKind(page, data.kind)
        waitForFrame(page)
        const stops = []
        const walk = function (item) {
            if (!item || !item.visible)
                return
            if (item.enabled && item.activeFocusOnTab)
                stops.push(item)
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(page.narrowShell)
        verify(stops.length >= 6, "the walk reached the controls: " + stops.length)
        const unnamed = stops.filter(function (item) {
            return !item.Accessible.name || String(item.Accessible.name).length === 0
                    || item.Accessible.role === Accessible.NoRole
        }).map(function (item) { return String(item) + " " + (item.text || "") })
        compare(unnamed, [])
    }

    // --- components -----------------------------------------------------------------------------

    Component {
        id: badgeComponent

        BrandBadge {}
    }

    function test_brandBadge() {
        const badge = createTemporaryObject(badgeComponent, testCase, { label: "支付宝", brandColor: "#1677ff" })
        compare(badge.implicitHeight, 30)
        verify(badge.implicitWidth > 22)
        compare(badge.border.color, Qt.color("#1677ff"))
        fuzzyCompare(badge.color.a, 0.1, 0.01)
        compare(badge.Accessible.name, "支付宝")
    }

    function test_segmentButtonDoesNotCheckItself() {
        const page = makePage(800)
        const tab = page.narrowShell.ordersTab
        const group = tab.kindButtons.itemAt(1)
        verify(!group.checked)
        const underline = textOf(group, "segmentUnderline")
        compare(underline.color, Qt.color("transparent"))
        compare(underline.width, Math.round(group.width * 0.52))
        mouseClick(group)
        compare(page.orderTab, 1)
        verify(group.checked, "checked through the page's kind")
        compare(underline.color, page.accentColor)
        page.orderTab = 0
        verify(!group.checked, "a tap did not check it for good")
    }
}
