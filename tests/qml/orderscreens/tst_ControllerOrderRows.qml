import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The payment rows of a list the order controller loaded, read once with the list, against the rules'
// reading of the same records handed over as a plain array: the rows kept and their order, the
// summary, and the desktop table's customer column and method column weight, with and without the
// feature filter. The controller's lists read as the answer's records, each one the same value
// wherever it is read, and export as the text of an array of them.
PromptTestCase {
    id: testCase

    name: "ControllerOrderRows"
    when: windowShown
    width: 1280
    height: 800

    readonly property real morning: new Date(2024, 2, 1, 10, 30).getTime()
    readonly property var terminalList: [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]
    readonly property var plainOrders: [
        { id: "A1", payType: "WX", amount: 20, status: 2, refundAmount: 5, payTime: "2024-03-01 08:00:05" },
        { id: "A2", payType: "alipay", amount: "35.50", couponAmount: 1.5, status: 1, payTime: "2024-03-01 09:00:03" },
        { id: "A3", payType: "WX", amount: 12, status: 0, createTime: "2024-03-01 10:00:00" },
        { id: "A4", payType: "unionpay", amount: 0.1, fee: 0.01, status: "支付成功", payTime: "2024-03-01 09:00:03" }
    ]
    readonly property var namedOrders: plainOrders.concat([
        { id: "A5", PaymentStr: "SomeLongChannel", amount: 3, status: 1, UserForm: "{\"name\":\"Zhao\"}",
          payTime: "2024-03-01 09:30:00" }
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

    function init() {
        AppPlatform.profile = "windows"
        settingsController.businessDayStartTime = "06:00"
        localNetworkMonitor.online = true
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
    }

    function cleanup() {
        tryVerify(function () { return !orderController.ordersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
        settingsController.businessDayStartTime = ""
    }

    // Arrays and the order controller's row lists alike (their slice() is an array).
    function idsOf(rows) {
        return rows.slice().map(function (row) { return row.id })
    }

    function test_rowsMatchThePageReaders_data() {
        return [
            { tag: "plain rows", orders: plainOrders, refundOnly: false },
            { tag: "a customer name and a long method", orders: namedOrders, refundOnly: false },
            { tag: "refunds only", orders: namedOrders, refundOnly: true },
            { tag: "an amount named infinity", refundOnly: false,
              orders: plainOrders.concat([{ id: "A6", amount: "Infinity", status: 1, payTime: "2024-03-01 07:00:00" }]) }
        ]
    }

    function test_rowsMatchThePageReaders(data) {
        fakeBackend.setJsonRoute("GET", "/transaction/list", { code: 0, data: data.orders })
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null, "the page loads")
        page.terminals = terminalList
        page.activeTab = 1
        const table = page.shellContent.ordersPanel.orderTable
        // The page first shows the list the controller still holds, then its own query's answer.
        const wanted = idsOf(data.orders).join()
        tryVerify(function () {
            return !page.deferredOrdersRefreshTimer.running && !orderController.ordersLoading && !page.orderQueryLoading
                    && !page.orderRowsCacheRefreshPending && idsOf(page.paymentOrders).join() === wanted
        }, 5000)
        compare(table.listView.count, data.orders.length)
        page.paymentRefundOnly = data.refundOnly
        tryVerify(function () { return !page.paymentOrderRowsCacheDirty && !page.orderRowsCacheRefreshPending }, 5000)

        // The controller's rows as the page shows them.
        const filtered = page.filteredPaymentOrderRows
        const unfiltered = page.unfilteredPaymentOrderRows
        const summaryCache = page.paymentSummaryCache
        tryCompare(table, "shownRows", filtered)
        const customerColumn = table.showCustomerNameColumn
        const methodWeight = table.paymentMethodColumnWeight

        // The rules over the same records as a plain array, as for rows the page did not get from the
        // controller.
        page.paymentOrders = page.paymentOrders.slice()
        verify(Array.isArray(page.paymentOrders))
        const own = page.buildFilteredPaymentOrders(true)
        verify(Array.isArray(own))
        compare(idsOf(filtered), idsOf(own))
        compare(idsOf(unfiltered), idsOf(page.buildFilteredPaymentOrders(false)))
        const summary = page.buildPaymentSummary(own)
        for (const key in summary)
            compare(summaryCache[key], summary[key], key)
        compare(customerColumn, page.ordersHaveCustomerName(own.slice()))
        compare(methodWeight, page.desktopPaymentMethodColumnWeight(own.slice()))
        if (data.orders === namedOrders && !data.refundOnly) {
            verify(customerColumn, "the customer column shows")
            compare(methodWeight, 1.1)
        }
    }
}
