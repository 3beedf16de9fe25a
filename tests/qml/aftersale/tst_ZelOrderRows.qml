import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The store-platform order rows on a real page: every verify and revoke action of an order is
// a list row of its own, its views read the action, then its record, then the order, and the
// tab's summary comes from the platform when it sends one and from the loaded orders otherwise.
PromptTestCase {
    id: testCase

    name: "ZelOrderRows"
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

    readonly property string red: "#e53935"
    readonly property string green: "#16a34a"
    readonly property string amber: "#f59e0b"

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

    // The readers' page, kept for the file.
    SharedPage {
        id: sharedPage

        component: pageComponent
        // The window is there once the file runs; not yet while the test case is made.
        parent: testCase.Window.window ? testCase.Window.window.contentItem : null
        resets: ["zelOrders", "orderMinAmountText", "orderMaxAmountText", "selectedZelOrderRow",
                 "selectedZelOrderDetail"]
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    // Before a test that logs in and loads on a page of its own: no shared page answers beside it.
    function dropSharedPage() {
        sharedPage.release()
        wait(0)
    }

    function makePage() {
        dropSharedPage()
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        return page
    }

    function readerPage() {
        const page = sharedPage.take()
        verify(page)
        return page
    }

    function colorName(page, color) {
        return String(color) === String(page.primaryTextColor) ? "primary" : String(color)
    }

    // What a test compares of one list row.
    function rowView(page, row) {
        const action = page.zelRowVerifyAction(row)
        const record = page.zelRowVerifyRecord(row)
        return {
            no: page.zelActionNo(action),
            type: page.zelActionType(action),
            record: record === null ? "" : String(page.firstValue(record, ["id", "actionNo"], "")),
            status: page.zelVerifyStatusText(row),
            color: colorName(page, page.zelVerifyStatusColor(row))
        }
    }

    function verifyRecord(id, no, extra) {
        const record = { id: id, verifyNo: no, verifiedQuantity: 1, quantity: 1, status: "valid",
                         verifiedAtText: "2024-05-01 10:0" + id.slice(-1) + ":00", operatorAccount: "clerk" }
        for (const key in extra)
            record[key] = extra[key]
        return record
    }

    function test_displayRows_data() {
        const v1 = verifyRecord("VR-1", "VER-1")
        const v2 = verifyRecord("VR-2", "VER-2")
        return [
            { tag: "order without actions is its own row",
              order: { orderNo: "ZO-1", verifyStatus: "unverified" },
              rows: [{ no: "", type: "", record: "", status: "未核销", color: "primary" }] },
            { tag: "two verifications then the revocation",
              order: { orderNo: "ZO-2", verifyRecords: [v1, v2], revokeRecords: [{ revokeNo: "REV-1", revokedAtText: "t" }] },
              rows: [{ no: "VER-1", type: "verify", record: "VR-1", status: "有效", color: green },
                     { no: "VER-2", type: "verify", record: "VR-2", status: "有效", color: green },
                     { no: "REV-1", type: "revoke", record: "", status: "已撤销", color: red }] },
            { tag: "revocation reads its record's status text",
              order: { orderNo: "ZO-3", verifyRecords: [v1],
                       RevokeRecords: [{ RevokeNo: "REV-9", statusText: "撤销成功" }] },
              rows: [{ no: "VER-1", type: "verify", record: "VR-1", status: "有效", color: green },
                     { no: "REV-9", type: "revoke", record: "", status: "撤销成功", color: red }] },
            { tag: "a sent action list is used alone",
              order: { orderNo: "ZO-4", verifyRecords: [v1, v2], revokeRecords: [{ revokeNo: "REV-1" }],
                       verifyActions: [{ actionType: "verify", actionNo: "VER-2", status: "valid" }] },
              rows: [{ no: "VER-2", type: "verify", record: "VR-2", status: "有效", color: green }] },
            { tag: "nested revocations without a top-level list",
              order: { orderNo: "ZO-5",
                       verifyRecords: [verifyRecord("VR-1", "VER-1", { revokeRecords: [{ revokeNo: "REV-A" }] }),
                                       verifyRecord("VR-2", "VER-2", { verifyRevokeRecords: [{ revokeNo: "REV-B" }] })] },
              rows: [{ no: "VER-1", type: "verify", record: "VR-1", status: "有效", color: green },
                     { no: "VER-2", type: "verify", record: "VR-2", status: "有效", color: green },
                     { no: "REV-A", type: "revoke", record: "", status: "已撤销", color: red },
                     { no: "REV-B", type: "revoke", record: "", status: "已撤销", color: red }] },
            { tag: "nested revocations ignored beside a top-level list",
              order: { orderNo: "ZO-6",
                       verifyRecords: [verifyRecord("VR-1", "VER-1", { revokeRecords: [{ revokeNo: "REV-A" }] })],
                       verifyRevokeRecords: [{ revokeNo: "REV-TOP" }] },
              rows: [{ no: "VER-1", type: "verify", record: "VR-1", status: "有效", color: green },
                     { no: "REV-TOP", type: "revoke", record: "", status: "已撤销", color: red }] },
            { tag: "unmatched revocable verify action is its own record",
              order: { orderNo: "ZO-7",
                       verifyActions: [{ actionNo: "ver-77", id: "VR-77", quantity: 1, status: "valid" },
                                       { actionType: "revoke", actionNo: "REV-3", id: "VR-77", quantity: 1 }] },
              rows: [{ no: "ver-77", type: "verify", record: "VR-77", status: "有效", color: green },
                     { no: "REV-3", type: "revoke", record: "", status: "已撤销", color: red }] },
            { tag: "verify action whose status is revoked is red",
              order: { orderNo: "ZO-8", verifyActions: [{ actionType: "verify", actionNo: "VER-8", status: "Revoked" }] },
              rows: [{ no: "VER-8", type: "verify", record: "", status: "已撤销", color: red }] },
            { tag: "unknown status word: neither type reads it in the text colour",
              order: { orderNo: "ZO-9", verifyActions: [{ actionNo: "X-1", status: "Frozen" },
                                                        { actionType: "VERIFY", actionNo: "X-2", status: "Frozen" },
                                                        { actionNo: "X-3" }] },
              rows: [{ no: "X-1", type: "", record: "", status: "frozen", color: "primary" },
                     { no: "X-2", type: "verify", record: "", status: "frozen", color: green },
                     { no: "X-3", type: "", record: "", status: "暂无", color: "primary" }] }
        ]
    }

    function test_displayRows(data) {
        const page = readerPage()
        page.zelOrders = [data.order]
        const rows = page.zelDisplayOrders()
        compare(rows.map(function (row) { return rowView(page, row) }), data.rows)
        for (let i = 0; i < rows.length; ++i) {
            compare(page.zelOrderId(rows[i]), data.order.orderNo, "each row carries its order")
            if (page.zelRowVerifyAction(rows[i]) !== null)
                verify(rows[i] !== data.order, "an action row is a copy, the order stays as loaded")
        }
        verify(!data.order.hasOwnProperty("_zelVerifyAction"))
    }

    function test_recordCanRevoke_data() {
        return [
            { tag: "valid with quantity", record: { id: "R1", quantity: 2 }, can: true },
            { tag: "revocable quantity 0 beside quantity 2", record: { id: "R1", revokableQuantity: 0, quantity: 2 }, can: false },
            { tag: "revocable quantity as text", record: { recordId: "R1", revokableQuantity: "1" }, can: true },
            { tag: "no id", record: { quantity: 2 }, can: false },
            { tag: "status revoked", record: { id: "R1", quantity: 2, Status: "REVOKED" }, can: false },
            { tag: "status text says revoked", record: { id: "R1", quantity: 2, status: "valid", statusText: "已撤销" }, can: false },
            { tag: "not an object", record: "R1", can: false }
        ]
    }

    function test_recordCanRevoke(data) {
        const page = readerPage()
        compare(page.zelRecordCanRevoke(data.record), data.can)
    }

    function test_actionType_data() {
        return [
            { tag: "type given", action: { ActionType: "Revoke", actionNo: "VER-1" }, type: "revoke", text: "撤销" },
            { tag: "REV number", action: { revokeNo: "REV-1" }, type: "revoke", text: "撤销" },
            { tag: "ver in lower case", action: { actionNo: "ver-1" }, type: "verify", text: "核销" },
            { tag: "other number", action: { verifyNo: "X-1" }, type: "", text: "核销" },
            { tag: "missing action", action: null, type: "", text: "核销" }
        ]
    }

    function test_actionType(data) {
        const page = readerPage()
        compare(page.zelActionType(data.action), data.type)
        compare(page.zelActionTypeText(data.action), data.text)
    }

    function test_actionFromRecord() {
        const page = readerPage()
        const record = { id: "R1", verifyNo: "VER-1", VerifiedQuantity: 0, verifiedAmount: "9.90", quantity: 3,
                         VerifiedAtText: "10:00", ticketCodes: ["A", "B"] }
        const verify = page.zelActionFromRecord(record, "verify")
        compare(verify.actionType, "verify")
        compare(verify.actionNo, "VER-1")
        compare(verify.quantity, 0, "a verified quantity of 0 is present")
        compare(verify.amount, "9.90")
        compare(verify.actionTimeText, "10:00")
        compare(page.zelActionTicketText(verify), "A, B")
        compare(record.actionType, undefined, "the record is left as it was")

        const revoke = page.zelActionFromRecord({ RevokeNo: "REV-1", actionNo: "OWN", RevokedAtText: "11:00",
                                                  ticketCode: "T" }, "revoke")
        compare([revoke.actionNo, revoke.status, revoke.statusText, revoke.actionTimeText],
                ["OWN", "revoked", "已撤销", "11:00"])
        compare(page.zelActionTicketText(revoke), "T")
    }

    // Each view reads the action alone when the row has one, the record alone when it has one.
    function test_rowViews_data() {
        const order = { orderNo: "ZO-1", verifiedQuantity: 5, latestVerifyOperatorAccount: "boss",
                        latestVerifiedAtText: "order time" }
        function rowOf(action, record) {
            const row = JSON.parse(JSON.stringify(order))
            if (action)
                row._zelVerifyAction = action
            if (record)
                row._zelVerifyRecord = record
            return row
        }
        return [
            { tag: "order fields", row: rowOf(null, null), time: "order time", quantity: 5, operator: "boss" },
            { tag: "action quantity 0 is present",
              row: rowOf({ actionTimeText: "a", quantity: 0, verifiedQuantity: 4, OperatorAccount: "amy" }, null),
              time: "a", quantity: 0, operator: "amy" },
            { tag: "action without fields falls back, not to the record",
              row: rowOf({ actionNo: "VER-1" }, { verifiedAtText: "r", verifiedQuantity: 2, operatorAccount: "rob" }),
              time: "暂无时间", quantity: 0, operator: "暂无" },
            { tag: "record fields",
              row: rowOf(null, { RevokedAtText: "r", VerifiedQuantity: "2", operatorAccount: "rob" }),
              time: "r", quantity: 2, operator: "rob" },
            { tag: "empty order", row: {}, time: "暂无时间", quantity: 0, operator: "暂无" }
        ]
    }

    function test_rowViews(data) {
        const page = readerPage()
        compare(page.zelOrderTime(data.row), data.time)
        compare(page.zelVerifiedQuantity(data.row), data.quantity)
        compare(page.zelVerifyOperator(data.row), data.operator)
    }

    function test_orderStatus_data() {
        return [
            { tag: "shipping order needs no verification", order: { deliveryMode: "Shipping", verifyStatus: "unverified" },
              status: "无需核销", color: "primary" },
            { tag: "offline entry", order: { EntryType: "OFFLINE" }, status: "无需核销", color: "primary" },
            { tag: "automatic codes by text", order: { serviceModeText: "自动发码" }, status: "无需核销", color: "primary" },
            { tag: "status text of the order", order: { verifyStatusText: "待核销" }, status: "待核销", color: "primary" },
            { tag: "unverified", order: { verifyStatus: "UNVERIFIED" }, status: "未核销", color: "primary" },
            { tag: "partly verified", order: { latestVerifyStatus: "partial_verified" }, status: "部分核销", color: amber },
            { tag: "verified", order: { verifyStatus: "verified" }, status: "已核销", color: green },
            { tag: "revoked", order: { verifyStatus: "revoked" }, status: "已撤销", color: red },
            { tag: "valid record", order: { _zelVerifyRecord: { status: "valid" } }, status: "有效", color: green },
            { tag: "nothing", order: {}, status: "暂无", color: "primary" }
        ]
    }

    function test_orderStatus(data) {
        const page = readerPage()
        compare(page.zelVerifyStatusText(data.order), data.status)
        compare(colorName(page, page.zelVerifyStatusColor(data.order)), data.color)
    }

    function test_orderTexts_data() {
        return [
            { tag: "items with and without quantity",
              order: { items: [{ productName: "A", quantity: 2 }, { productName: "B", Quantity: 0 }, { quantity: 3 }] },
              title: "A x 2；B" },
            { tag: "item display name and spec", order: { Items: [{ ProductDisplayName: "套餐" }, { productName: "X", specName: "大" }] },
              title: "套餐；X（大）" },
            { tag: "summary text wins", order: { itemSummaryText: "S", items: [{ productName: "A" }] }, title: "S" },
            { tag: "product with spec", order: { productName: "C", SpecName: "D" }, title: "C（D）" },
            { tag: "display name of the order", order: { productDisplayName: "E", productName: "C" }, title: "E" },
            { tag: "items not a list", order: { items: "A", specName: "D" }, title: "Zelmart商品（D）" },
            { tag: "no name at all", order: {}, title: "Zelmart商品" }
        ]
    }

    function test_orderTexts(data) {
        const page = readerPage()
        compare(page.zelOrderTitle(data.order), data.title)
    }

    function test_orderFields() {
        const page = readerPage()
        const order = { OrderNo: "ZO-1", amount: " 12.5 ", discountAmount: "x", availableQuantity: "3",
                        deliveryModeText: "到店核销", verifyStatus: "verified", verifiedQuantity: 1,
                        latestVerifyOperatorAccount: "amy", paidAtText: "2024-05-01 10:00:00", productName: "A" }
        compare(page.zelOrderId(order), "ZO-1")
        compare(page.zelOrderAmountYuan(order), 12.5)
        compare(page.zelDiscountAmountYuan(order), 0)
        compare(page.zelAvailableQuantity(order), 3)
        compare(page.zelOrderTypeText(order), "到店核销")
        compare(page.zelOrderTypeText({}), "商品券")
        compare(page.zelOrderAccessibleText(order),
                "订单号 ZO-1，商品名称 A，订单金额 12.50 元，优惠金额 0.00 元，订单类型 到店核销，核销状态 已核销，"
                + "核销数量 1，核销时间 2024-05-01 10:00:00，核销员工 amy")
    }

    // The detail's order stands in for a missing source; an empty detail leaves the list row.
    function test_detailSource() {
        const page = readerPage()
        const row = { orderNo: "ZO-1", items: [{ productName: "row item" }] }
        page.selectedZelOrderRow = row
        compare(page.zelDetailSource().orderNo, "ZO-1")
        compare(page.zelOrderItems().length, 1)
        page.selectedZelOrderDetail = { orderNo: "ZO-1", items: [{ productName: "A" }, { productName: "B" }],
                                        verifyRecords: [{ id: "VR-1", verifyNo: "VER-1" }] }
        compare(page.zelOrderItems().length, 2)
        compare(page.zelDetailValue(["missing", "orderNo"], "-"), "ZO-1")
        compare(page.zelDetailValue(["missing"], "-"), "-")
        compare(page.zelVerifyActions().length, 1)
        compare(page.zelVerifyRecordForAction(null, { actionNo: "VER-1" }).id, "VR-1")
        compare(page.zelOrderItems(row).length, 1, "a given source is read instead")
        compare(page.zelRevokeRecords({ revokeRecords: "x" }), [])
    }

    function summaryOrder(no, amount) {
        return { orderNo: no, orderAmount: amount, discountAmount: 1, quantity: 2, verifiedQuantity: 1,
                 availableQuantity: 1, deliveryMode: "ticket",
                 verifyRecords: [{ id: no + "-V1", verifyNo: "VER-" + no, verifiedQuantity: 1, quantity: 1 }],
                 revokeRecords: [{ revokeNo: "REV-" + no }, { revokeNo: "REV2-" + no }] }
    }

    function summaryOrders() {
        return [summaryOrder("ZO-1", 9.99), summaryOrder("ZO-2", 10), summaryOrder("ZO-3", 20), summaryOrder("ZO-4", 32)]
    }

    // Without a summary from the platform ("{}") it is computed from the orders (not from their
    // rows) inside the amount filter.
    function test_computedSummary_data() {
        return [
            { tag: "no filter", min: "", max: "",
              summary: { count: 4, total: 71.99, discountTotal: 4, quantity: 8, verifiedQuantity: 4, availableQuantity: 4 },
              rows: 12 },
            { tag: "10 to 20 yuan, both bounds inclusive", min: "10", max: "20",
              summary: { count: 2, total: 30, discountTotal: 2, quantity: 4, verifiedQuantity: 2, availableQuantity: 2 },
              rows: 6 },
            { tag: "bounds swapped", min: "20", max: "10",
              summary: { count: 2, total: 30, discountTotal: 2, quantity: 4, verifiedQuantity: 2, availableQuantity: 2 },
              rows: 6 },
            { tag: "open upper bound", min: "20", max: "",
              summary: { count: 2, total: 52, discountTotal: 2, quantity: 4, verifiedQuantity: 2, availableQuantity: 2 },
              rows: 6 }
        ]
    }

    function test_computedSummary(data) {
        verify(["", "{}"].indexOf(groupBuyController.zelSummaryJson) >= 0, groupBuyController.zelSummaryJson)
        const page = readerPage()
        page.zelOrders = summaryOrders()
        page.orderMinAmountText = data.min
        page.orderMaxAmountText = data.max
        const summary = page.zelSummary()
        const rounded = {}
        for (const key in data.summary)
            rounded[key] = Math.round(summary[key] * 100) / 100
        compare(rounded, data.summary)
        compare(page.zelDisplayOrders().length, data.rows, "three rows per order inside the filter")
        compare(page.zelFilteredOrders().length, data.rows / 3)
    }

    // The platform's summary, through the real controller, covers the whole query: the amount
    // filter narrows the rows, not the summary.
    function test_serverSummaryIgnoresTheFilter() {
        dropSharedPage()
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "merchant login: " + loginController.errorMessage)
        storePlatform.setStores([{ id: "s-1", name: "一店", permissions: ["order.read"] }], "s-1")
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
        storePlatform.scriptSuccess("api/open/v1/orders", {
            items: summaryOrders(), total: 4,
            summary: { orderCount: 40, orderAmount: "1234.5", discountAmount: 7, quantity: 80, verifiedQuantity: 30 } })
        const page = makePage()
        page.orderMinAmountText = "10"
        page.orderMaxAmountText = "20"
        // The store-platform tab asks for its orders on a later turn.
        page.activeTab = 1
        page.orderTab = 3
        tryVerify(function () { return page.zelOrders.length === 4 && !groupBuyController.zelOrdersLoading }, 10000,
                  "the page took the controller's orders")

        compare(page.zelSummary(), { count: 40, total: 1234.5, discountTotal: 7, quantity: 80, verifiedQuantity: 30,
                                     availableQuantity: 0 })
        compare(page.zelDisplayOrders().length, 6)
        tryCompare(page.shellContent.ordersPanel.orderTable.listView, "count", 6, 5000)
    }

    // A platform that answers without a summary leaves the controller's "{}", so the page sums
    // the loaded orders inside the amount filter instead of showing zeros.
    function test_platformWithoutSummary() {
        dropSharedPage()
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "merchant login: " + loginController.errorMessage)
        storePlatform.setStores([{ id: "s-1", name: "一店", permissions: ["order.read"] }], "s-1")
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
        storePlatform.setOrderPages([summaryOrders()], 4)
        const page = makePage()
        page.orderMinAmountText = "10"
        page.orderMaxAmountText = "20"
        page.activeTab = 1
        page.orderTab = 3
        tryVerify(function () { return page.zelOrders.length === 4 && !groupBuyController.zelOrdersLoading }, 10000,
                  "the page took the controller's orders")
        compare(groupBuyController.zelSummaryJson, "{}")
        compare(page.zelSummary(), { count: 2, total: 30, discountTotal: 2, quantity: 4, verifiedQuantity: 2,
                                     availableQuantity: 2 })
    }

    function test_summaryWithoutServerText() {
        const page = readerPage()
        page.zelOrders = [{ orderAmount: 3, quantity: "2" }, { amount: "4.5" }]
        const summary = page.zelSummary()
        compare([summary.count, summary.total, summary.quantity], [2, 7.5, 2])
    }
}
