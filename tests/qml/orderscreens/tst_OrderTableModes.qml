import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The table on rows a caller gives it: the customer column, history mode, the empty state,
// the current row across a change of rows, and the button that loads more store-platform orders.
PromptTestCase {
    id: testCase

    name: "OrderTableModes"
    when: windowShown
    width: 1280
    height: 800

    readonly property var plainRows: [
        { id: "H1", payType: "WX", amount: 8, status: 1, createTime: "2024-03-01 08:00:00" },
        { id: "H2", payType: "WX", amount: 9, status: 1, createTime: "2024-03-01 07:00:00" },
        { id: "H3", payType: "WX", amount: 7, status: 0, createTime: "2024-03-01 06:30:00" }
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
        }
    }

    // A page whose group-buy controller is a scripted pager of store-platform orders, so that each
    // state of the button is set directly (the real controller's paging: qml_cashier_zelorders).
    Component {
        id: pagedPageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            property QtObject pager: QtObject {
                property bool zelOrderHasMore: true
                property int zelOrderTotal: 5
                property string errorMessage: ""
                // The page asks for the shop's group-buy information when it is made.
                function fetchInfoAsync(shopId, reuseLoaded) { return true }
            }
            property bool fetchAnswer: true
            property int fetchCount: 0

            width: 1280
            height: 800
            function groupBuyControllerObject() { return pager }
            function fetchMoreZelOrders() {
                fetchCount += 1
                return fetchAnswer
            }
        }
    }

    Component {
        id: tableComponent

        DesktopOrderTable {
            width: 1200
            height: 600
        }
    }

    property var tableUnderTest: null

    function init() {
        AppPlatform.profile = "windows"
    }

    // The table goes before its page, as it does in the window.
    function cleanup() {
        if (tableUnderTest)
            tableUnderTest.destroy()
        tableUnderTest = null
        wait(0)
    }

    function makeTable(properties, component) {
        const root = testCase.Window.window.contentItem
        const page = createTemporaryObject(component || pageComponent, root)
        verify(page !== null)
        page.activeTab = 2
        properties.page = page
        const table = createTemporaryObject(tableComponent, root, properties)
        verify(table !== null)
        tableUnderTest = table
        // The page gives its start focus on the turn after it is made; a row focused before then
        // would lose the keyboard to it. Calls made later run after it.
        let settled = false
        Qt.callLater(function () { settled = true })
        tryVerify(function () { return settled }, 5000, "the page's start focus has been given")
        return table
    }

    function test_customerColumn_data() {
        return [
            { tag: "no customer name", rows: plainRows, columns: 9, cashierIndex: 8, weight: 0.7 },
            { tag: "one customer name", rows: plainRows.concat([{ id: "H4", status: 1, customerName: "Zhao" }]),
              columns: 10, cashierIndex: 9, weight: 0.68 }
        ]
    }

    function test_customerColumn(data) {
        const table = makeTable({ orderKind: 0, historyMode: true })
        table.rows = data.rows
        compare(table.headers.length, data.columns)
        compare(table.headers[data.cashierIndex], "收银员")
        compare(table.page.desktopOrderColumnWeight(0, data.cashierIndex, table.showCustomerNameColumn,
                                                    table.paymentMethodColumnWeight), data.weight)
    }

    function test_historyModeOpensTheHistoricalDetailAndHasNoMenu() {
        const table = makeTable({ orderKind: 0, historyMode: true })
        table.rows = plainRows
        const page = table.page
        verify(page.desktopPaymentOrderList !== table.listView, "a history table serves no shortcut")
        table.focusCurrentRow()
        tryVerify(function () { return table.listView.currentItem && table.listView.currentItem.activeFocus })
        keyClick(Qt.Key_Menu)
        wait(0)
        verify(table.paymentMenu === null, "no row menu in history mode, none even made")
        mouseClick(table.listView.currentItem, 30, 10, Qt.RightButton)
        wait(0)
        verify(table.paymentMenu === null, "no menu on a right click either")
        keyClick(Qt.Key_Return)
        verify(page.openIdHistoryViewingOrder, "the history remembers that an order of it is open")
        tryVerify(function () { return page.paymentOrderDetailSheet.opened }, 2000, "the detail opens on the next turn")
        compare(page.selectedPaymentOrderRow.id, "H1")
        page.openIdHistoryViewingOrder = false
        page.paymentOrderDetailSheet.close()
    }

    function test_rightClickOpensTheMenuAtTheRow() {
        const table = makeTable({ orderKind: 0 })
        table.rows = plainRows
        const row = table.listView.itemAtIndex(1)
        mouseClick(row, 40, 10, Qt.RightButton)
        tryCompare(table.paymentMenu, "opened", true)
        compare(table.listView.currentIndex, 1, "the clicked row becomes current")
        compare(table.paymentMenu.row.id, "H2")
        table.paymentMenu.close()
    }

    function test_currentRowSurvivesARowChange() {
        const table = makeTable({ orderKind: 0, historyMode: true })
        table.rows = plainRows
        table.listView.currentIndex = 2
        table.rows = plainRows.slice(0, 2)
        compare(table.listView.currentIndex, 1, "clamped to the last row")
        table.rows = []
        compare(table.listView.currentIndex, -1)
    }

    function test_emptyStateReloadsTheHistory() {
        const table = makeTable({ orderKind: 0, historyMode: true })
        table.rows = []
        const empty = table.listView.headerItem
        verify(empty.visible && empty.height === 120, "the empty block shows")
        const button = empty.children[0].children[1]
        compare(button.text, "刷新")
        table.page.openIdHistorySourceOrderId = "42"
        button.clicked()
        verify(table.page.openIdHistoryLoading, "the button loads the history again")
        compare(table.page.openIdHistoryMessage, "正在查询历史订单")
        tryCompare(table.page, "openIdHistoryLoading", false)
        table.rows = plainRows
        compare(empty.height, 0, "rows hide the empty block")
    }

    function test_groupMenuCouponItem_data() {
        return [
            { tag: "with a coupon code", row: { id: 31, code: "123456789012", platform: "meituan" }, enabled: true },
            { tag: "without a coupon code", row: { id: 32, platform: "meituan" }, enabled: false }
        ]
    }

    function test_groupMenuCouponItem(data) {
        const table = makeTable({ orderKind: 1 })
        table.rows = [data.row]
        table.listView.currentItem.openContextMenu()
        const menu = table.groupMenu
        tryCompare(menu, "opened", true)
        const item = menu.itemAt(menu.count - 1)
        compare(item.text, "复制券码")
        compare(item.enabled, data.enabled)
        menu.close()
    }

    // Two loaded orders, the second with two verify actions: the table shows three rows, the
    // button counts the two orders.
    function test_loadMoreButton_data() {
        return [
            { tag: "more to load", kind: 3, hasMore: true, loading: false, shown: true, enabled: true },
            { tag: "while a query runs", kind: 3, hasMore: true, loading: true, shown: true, enabled: false },
            { tag: "all loaded", kind: 3, hasMore: false, loading: false, shown: false },
            { tag: "another kind", kind: 1, hasMore: true, loading: false, shown: false }
        ]
    }

    function test_loadMoreButton(data) {
        const table = makeTable({ orderKind: data.kind }, pagedPageComponent)
        const page = table.page
        page.pager.zelOrderHasMore = data.hasMore
        page.zelOrders = [{ orderId: "Z1" }, { orderId: "Z2" }]
        table.rows = [{ orderId: "Z1" }, { orderId: "Z2" }, { orderId: "Z2" }]
        page.orderQueryLoading = data.loading
        const button = table.loadMoreButton
        compare(button.visible, data.shown)
        if (!data.shown)
            return
        compare(button.text, "加载更多（已加载2，共5单）")
        compare(button.Accessible.name, button.text)
        compare(button.enabled, data.enabled)
        mouseClick(button)
        compare(page.fetchCount, data.enabled ? 1 : 0, "one click asks for one next page")
        page.orderQueryLoading = false
    }

    function test_refusedLoadMoreShowsTheControllersReason_data() {
        return [
            { tag: "the controller's own text", error: "门店未授权", notice: "门店未授权" },
            { tag: "an unavailable service", error: "接口不可用", notice: "Zelmart订单加载失败" },
            { tag: "no reason given", error: "", notice: "" }
        ]
    }

    function test_refusedLoadMoreShowsTheControllersReason(data) {
        const table = makeTable({ orderKind: 3 }, pagedPageComponent)
        const page = table.page
        page.fetchAnswer = false
        page.pager.errorMessage = data.error
        page.zelOrders = [{ orderId: "Z1" }]
        table.rows = page.zelOrders
        page.transientNoticeMessage = ""
        table.loadMoreButton.clicked()
        compare(page.fetchCount, 1)
        compare(page.transientNoticeMessage, data.notice)
    }
}
