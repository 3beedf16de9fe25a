import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The desktop order table on the real order controller and the fake merchant backend:
// keyboard focus and movement, opening a row, the row menus and their copy action.
PromptTestCase {
    id: testCase

    name: "DesktopOrderTable"
    when: windowShown
    width: 1280
    height: 800

    readonly property real morning: new Date(2024, 2, 1, 10, 30).getTime()
    readonly property string listPath: "/transaction/list"
    readonly property var terminalList: [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]
    // Newest first: the table shows row 0 = P3 (unpaid), row 1 = P2 (paid), row 2 = P1 (refunded).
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

    TextInput {
        id: clipboardReader

        visible: false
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

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
    }

    // The orders tab of the desktop shell with the fixture's three payment orders on screen.
    function makePage() {
        logIn()
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null, "the page loads")
        page.terminals = terminalList
        page.activeTab = 1
        const table = page.shellContent.ordersPanel.orderTable
        tryCompare(table.listView, "count", 3, 5000)
        tryVerify(function () { return !page.orderQueryLoading && !page.orderRowsCacheRefreshPending }, 5000)
        return page
    }

    function test_keyboardMovesAndOpensRows() {
        const page = makePage()
        const list = page.shellContent.ordersPanel.orderTable.listView
        compare(page.desktopPaymentOrderList, list, "the visible table serves the F3 shortcut")
        list.currentIndex = 2
        page.focusDesktopOrderList(0)
        tryVerify(function () { return list.currentItem && list.currentItem.activeFocus }, 2000)
        compare(list.currentIndex, 0, "the shortcut starts at row 0")

        keyClick(Qt.Key_Up)
        compare(list.currentIndex, 0, "Up on the first row stays")
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 2)
        verify(list.currentItem.activeFocus, "the current row has the focus")
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 2, "Down on the last row does not wrap")

        const shown = page.orderIdFromRow(list.currentItem.row)
        keyClick(Qt.Key_Return)
        tryCompare(page.paymentOrderDetailSheet, "opened", true)
        compare(page.selectedPaymentOrderId, shown, "Return opens the detail of the current row")
        page.paymentOrderDetailSheet.close()
    }

    function test_rowMenuKeys_data() {
        return [
            { tag: "Menu key", key: Qt.Key_Menu, modifiers: Qt.NoModifier },
            { tag: "Shift+F10", key: Qt.Key_F10, modifiers: Qt.ShiftModifier }
        ]
    }

    function test_rowMenuKeys(data) {
        const page = makePage()
        const list = page.shellContent.ordersPanel.orderTable.listView
        page.focusDesktopOrderList(0)
        tryVerify(function () { return list.currentItem && list.currentItem.activeFocus }, 2000)
        keyClick(data.key, data.modifiers)
        const paymentMenu = findMenu(page)
        tryCompare(paymentMenu, "opened", true, 2000)
        tryVerify(function () { return paymentMenu.itemAt(0).activeFocus }, 2000, "the first item has the focus")
        compare(paymentMenu.itemAt(0).text, "更新支付状态")

        // Up from the first selectable item wraps to the last one ("复制完整订单信息"; the
        // customer-form item is hidden for these orders).
        keyClick(Qt.Key_Up)
        tryVerify(function () { return paymentMenu.itemAt(5).activeFocus })
        compare(paymentMenu.itemAt(5).text, "复制完整订单信息")
        keyClick(Qt.Key_Down)
        tryVerify(function () { return paymentMenu.itemAt(0).activeFocus }, 2000, "Down wraps to the first item")
        keyClick(Qt.Key_Escape)
        tryCompare(paymentMenu, "visible", false)
    }

    function findMenu(page) {
        return page.shellContent.ordersPanel.orderTable.paymentMenu
    }

    function test_refundNeedsAPaidOrder_data() {
        return [
            { tag: "unpaid", index: 0, id: "P3", refund: false },
            { tag: "paid", index: 1, id: "P2", refund: true },
            { tag: "refunded", index: 2, id: "P1", refund: true }
        ]
    }

    function test_refundNeedsAPaidOrder(data) {
        const page = makePage()
        const table = page.shellContent.ordersPanel.orderTable
        const list = table.listView
        list.currentIndex = data.index
        compare(page.orderIdFromRow(list.currentItem.row), data.id)
        list.currentItem.openContextMenu()
        const menu = table.paymentMenu
        tryCompare(menu, "opened", true)
        compare(menu.itemAt(2).text, "退款")
        compare(menu.itemAt(2).enabled, data.refund)
        if (!data.refund) {
            // The disabled item is skipped: Down from "打印小票" lands on "复制订单号".
            tryVerify(function () { return menu.itemAt(0).activeFocus })
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            tryVerify(function () { return menu.itemAt(4).activeFocus })
        }
        menu.close()
    }

    function test_copyOrderIdReachesTheClipboard() {
        const page = makePage()
        const table = page.shellContent.ordersPanel.orderTable
        const list = table.listView
        page.focusDesktopOrderList(0)
        tryVerify(function () { return list.currentItem && list.currentItem.activeFocus }, 2000)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Menu)
        const menu = table.paymentMenu
        tryCompare(menu, "opened", true)
        tryVerify(function () { return menu.itemAt(0).activeFocus })
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        tryVerify(function () { return menu.itemAt(4).activeFocus })
        compare(menu.itemAt(4).text, "复制订单号")
        keyClick(Qt.Key_Return)
        tryCompare(menu, "visible", false)
        clipboardReader.text = ""
        clipboardReader.paste()
        compare(clipboardReader.text, "P2", "the id of row 1 is on the clipboard")
        compare(page.transientNoticeMessage, "订单号已复制")
    }

    // Visible texts under the item, walked depth first.
    function shownTexts(item, found) {
        found = found || []
        if (!item || item.visible === false)
            return found
        if (item instanceof Text)
            found.push(item)
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i)
            shownTexts(kids[i], found)
        return found
    }

    // The method pills at the desktop layout's window widths (900 px is its narrowest: below it the
    // narrow list shows): each pill keeps its label at the pill's own size, whole and inside the pill,
    // under its column's title.
    function test_methodPillsKeepTheirTextSize_data() {
        return [
            { tag: "900x700", size: Qt.size(900, 700) },
            { tag: "1280x800", size: Qt.size(1280, 800) },
            { tag: "1366x768", size: Qt.size(1366, 768) }
        ]
    }

    function test_methodPillsKeepTheirTextSize(data) {
        const orders = [
            { id: "2024030100011", payType: "lakala_mis_card", amount: 128, status: 1, createTime: "2024-03-01 10:12:30",
              payTime: "2024-03-01 10:12:41", cashier: "demo" },
            { id: "2024030100010", payType: "unionpay", amount: 36.5, status: 1, createTime: "2024-03-01 09:40:02",
              payTime: "2024-03-01 09:40:05", cashier: "demo" },
            { id: "2024030100009", payType: "WX", amount: 8, status: 1, createTime: "2024-03-01 09:20:02",
              payTime: "2024-03-01 09:20:05", cashier: "demo" }
        ]
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: orders })
        logIn()
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null, "the page loads")
        const window = page.Window.window
        const restore = Qt.size(window.width, window.height)
        try {
            resizePageAndWindow(page, data.size)
            verify(page.desktopMode, "the desktop layout at " + data.tag)
            page.terminals = terminalList
            page.activeTab = 1
            const table = page.shellContent.ordersPanel.orderTable
            tryVerify(function () {
                const top = table.listView.itemAtIndex(0)
                return table.listView.count === 3 && top && String(top.row.id) === orders[0].id
                        && !page.orderQueryLoading && !page.orderRowsCacheRefreshPending
            }, 5000, "the table shows the three orders")
            waitForRendering(table)
            const header = table.children[0]
            compare(header.titles, table.headers, "the table's first child is its title row")
            const labels = { "2024030100011": "拉卡拉POS", "2024030100010": "银联", "2024030100009": "微信" }
            for (let i = 0; i < table.listView.count; ++i) {
                const row = table.listView.itemAtIndex(i)
                const label = labels[String(row.row.id)]
                const texts = shownTexts(row)
                const pillText = texts.find(function (text) { return text.text === label })
                verify(pillText, "the pill of " + label)
                const pill = pillText.parent
                compare(pillText.fontInfo.pixelSize, pill.fontSize,
                        label + " drawn at " + pillText.fontInfo.pixelSize + " px in a " + pill.width + " px pill")
                verify(!pillText.truncated, label + " is cut")
                verify(pillText.contentWidth <= pillText.width + 0.5, label + ": " + pillText.contentWidth
                       + " px of text in " + pillText.width + " px")
                const box = pillText.mapToItem(pill, (pillText.width - pillText.contentWidth) / 2, 0)
                verify(box.x >= 0 && box.x + pillText.contentWidth <= pill.width + 0.5,
                       label + " runs out of its pill: " + box.x + " + " + pillText.contentWidth + " in " + pill.width)
                // The title over the column stands where the pill's cell is: header and rows share
                // the column's narrowest.
                const cell = pill.parent
                const title = shownTexts(header).find(function (text) { return text.text === "支付方式" })
                const cellBox = cell.mapToItem(table, 0, 0, cell.width, cell.height)
                const titleBox = title.mapToItem(table, 0, 0, title.width, title.height)
                fuzzyCompare(titleBox.x, cellBox.x, 0.5, "the method title's left edge")
                fuzzyCompare(titleBox.width, cellBox.width, 0.5, "the method title's width")
            }
        } finally {
            resizePageAndWindow(page, restore)
            // The next test's page starts from the order controller's last rows: leave the fixture's.
            fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: fixtureOrders })
            page.refreshActiveOrdersWithLoading()
            const list = page.shellContent.ordersPanel.orderTable.listView
            tryVerify(function () {
                return list.count === 3 && String(list.itemAtIndex(0).row.id) === "P3" && !page.orderQueryLoading
                        && !page.orderRowsCacheRefreshPending
            }, 5000, "the fixture's rows are back")
        }
    }

    function test_complaintRowsHaveNoMenu() {
        const page = makePage()
        const table = page.shellContent.ordersPanel.orderTable
        complaintRoutes.setList([{ id: "C1", content: "late", StatusStr: "待处理" }])
        page.orderTab = 2
        tryCompare(table.listView, "count", 1, 5000)
        table.listView.currentIndex = 0
        table.listView.currentItem.forceActiveFocus()
        keyClick(Qt.Key_Menu)
        wait(0)
        for (const menu of [table.paymentMenu, table.groupMenu, table.zelMenu])
            verify(menu === null || !menu.visible, "a complaint row opened a row menu")
        keyClick(Qt.Key_Return)
        tryCompare(page.complaintDetailSheet, "opened", true)
        compare(page.selectedComplaintId, "C1")
        page.complaintDetailSheet.close()
        complaintRoutes.reset()
    }

    // Whether the item is the view or inside it.
    function within(item, owner) {
        for (let at = item; at; at = at.parent) {
            if (at === owner)
                return true
        }
        return false
    }

    function rowStops(list) {
        const stops = []
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            if (row && row.activeFocusOnTab)
                stops.push(i)
        }
        return stops
    }

    // The table is one Tab stop: its current row. Tab leaves the table from any row, Shift+Tab comes
    // back to the row the arrows chose, and the view itself is no stop of its own.
    function test_tableIsOneTabStop_data() {
        return [
            { tag: "first row", downs: 0 },
            { tag: "last row", downs: 2 }
        ]
    }

    function test_tableIsOneTabStop(data) {
        const page = makePage()
        const list = page.shellContent.ordersPanel.orderTable.listView
        page.focusDesktopOrderList(0)
        tryVerify(function () { return list.currentItem && list.currentItem.activeFocus }, 2000)
        for (let i = 0; i < data.downs; ++i)
            keyClick(Qt.Key_Down)
        compare(list.currentIndex, data.downs)
        verify(list.currentItem.activeFocus)
        compare(rowStops(list), [data.downs], "only the current row is a Tab stop")
        verify(!list.activeFocusOnTab, "the view is no stop besides its row")

        keyClick(Qt.Key_Tab)
        const after = page.Window.window.activeFocusItem
        verify(!within(after, list), "Tab leaves the table: " + after)
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        tryVerify(function () { return list.currentItem.activeFocus }, 2000, "Shift+Tab comes back to the current row")
        compare(list.currentIndex, data.downs)
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        const before = page.Window.window.activeFocusItem
        verify(!within(before, list), "Shift+Tab from the row leaves the table: " + before)
    }

    // Escape on a row is a back step: out of the list to the start of the orders tab; on the collect
    // tab, back to the amount (the page's own Escape there).
    function test_escapeOnARowStepsBack_data() {
        return [
            { tag: "orders tab", tab: 1 },
            { tag: "collect tab", tab: 0 }
        ]
    }

    function test_escapeOnARowStepsBack(data) {
        const page = makePage()
        page.activeTab = data.tab
        const panel = data.tab === 1 ? page.shellContent.ordersPanel : page.shellContent.paymentTab.homeOrdersPanel
        const list = panel.orderTable.listView
        tryCompare(list, "count", 3, 5000)
        tryVerify(function () { return !page.orderQueryLoading && !page.orderRowsCacheRefreshPending }, 5000)
        page.focusDesktopOrderList(0)
        tryVerify(function () { return list.currentItem && list.currentItem.activeFocus }, 2000)
        keyClick(Qt.Key_Down)
        keyPress(Qt.Key_Escape)
        keyRelease(Qt.Key_Escape)
        const target = data.tab === 1 ? panel.paymentKindTab : page.shellContent.paymentTab.paymentPanel.amountField
        tryVerify(function () { return target.activeFocus }, 2000,
                  "the back step's target has the focus, not " + page.Window.window.activeFocusItem)
        compare(page.activeTab, data.tab, "the tab stays")
    }

    // A refresh changes only the rows that differ: the rows that stay keep their delegates (a list
    // made anew sends a screen reader hundreds of events and drowns the result it should hear).
    function test_refreshKeepsTheRowsThatStay_data() {
        const newer = { id: "P4", payType: "WX", amount: 8, status: 1, createTime: "2024-03-01 10:20:00",
                        payTime: "2024-03-01 10:20:04", cashier: "Wu" }
        const paidP3 = Object.assign({}, fixtureOrders[2], { status: 1, payTime: "2024-03-01 10:00:07" })
        return [
            { tag: "an order added on top", orders: fixtureOrders.concat([newer]), shown: ["P4", "P3", "P2", "P1"],
              kept: ["P3", "P2", "P1"] },
            { tag: "an order gone from the middle", orders: [fixtureOrders[0], fixtureOrders[2]], shown: ["P3", "P1"],
              kept: ["P3", "P1"] },
            { tag: "an order's status changed", orders: [fixtureOrders[0], fixtureOrders[1], paidP3],
              shown: ["P3", "P2", "P1"], kept: ["P3", "P2", "P1"], changed: "P3" }
        ]
    }

    function test_refreshKeepsTheRowsThatStay(data) {
        const page = makePage()
        const list = page.shellContent.ordersPanel.orderTable.listView
        function shownIds() {
            const ids = []
            for (let i = 0; i < list.count; ++i) {
                const item = list.itemAtIndex(i)
                ids.push(item ? String(item.row.id) : "")
            }
            return ids
        }
        const before = ({})
        const namesBefore = ({})
        for (let i = 0; i < list.count; ++i) {
            const item = list.itemAtIndex(i)
            before[item.row.id] = item
            namesBefore[item.row.id] = item.Accessible.name
        }

        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: data.orders })
        page.refreshActiveOrdersWithLoading()
        tryVerify(function () { return JSON.stringify(shownIds()) === JSON.stringify(data.shown) }, 5000,
                  "the table shows " + data.shown.join(", "))
        tryVerify(function () { return !page.orderQueryLoading && !page.orderRowsCacheRefreshPending }, 5000)
        for (let i = 0; i < list.count; ++i) {
            const item = list.itemAtIndex(i)
            const id = String(item.row.id)
            if (data.kept.indexOf(id) >= 0)
                verify(item === before[id], "the row of " + id + " keeps its delegate")
            if (id === data.changed)
                verify(item.Accessible.name !== namesBefore[id], "the row of " + id + " speaks its new record")
            else if (data.kept.indexOf(id) >= 0)
                compare(item.Accessible.name, namesBefore[id], "the row of " + id + " speaks as before")
        }

        // The next test's page starts from the order controller's last rows: leave the fixture's.
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: fixtureOrders })
        page.refreshActiveOrdersWithLoading()
        tryVerify(function () {
            return JSON.stringify(shownIds()) === JSON.stringify(["P3", "P2", "P1"])
                    && page.orderStatusNumber(list.itemAtIndex(0).row) === 0
        }, 5000, "the fixture's rows are back")
        tryVerify(function () { return !page.orderQueryLoading && !page.orderRowsCacheRefreshPending }, 5000)
    }
}
