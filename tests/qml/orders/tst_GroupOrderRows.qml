import QtQuick
import QtTest
import MerloApp
import "qrc:/qt/qml/MerloApp/pages/cashier/orders/GroupOrderRows.js" as GroupRows
import "../cashier/support"

// Group-buy verification records and complaints as rows: readers, platform and
// status filters, newest-first order, the cached lists and their summary, and the
// screen-reader texts. The status rules that depend on the group-buy
// controller's status text are checked on the readers with that text handed in.
PromptTestCase {
    id: testCase

    name: "GroupOrderRows"
    when: windowShown
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.averageTicketExcludeAmounts = ""
    }

    function cleanup() {
        settingsController.averageTicketExcludeAmounts = ""
    }

    function makePage(rows) {
        const page = createTemporaryObject(pageComponent, testCase)
        page.groupOrders = rows
        return page
    }

    function idsOf(rows) {
        return rows.map(function (row) { return row.id })
    }

    function test_platform_data() {
        return [
            { tag: "neither type nor text", row: {}, label: "抖音", meituan: false, mt: false, dy: false },
            { tag: "type 1 with douyin text", row: { Type: 1, TypeStr: "抖音" }, label: "抖音", meituan: true, mt: true,
              dy: true },
            { tag: "type 1", row: { type: "1" }, label: "美团", meituan: true, mt: true, dy: false },
            { tag: "type 2", row: { Type: 2 }, label: "抖音", meituan: false, mt: false, dy: true },
            { tag: "null type counts as a type", row: { Type: null }, label: "抖音", meituan: false, mt: false, dy: true },
            { tag: "meituan text", row: { platform: "MeiTuan" }, label: "MeiTuan", meituan: true, mt: true, dy: false },
            { tag: "douyin source", row: { source: "Douyin" }, label: "Douyin", meituan: false, mt: false, dy: true }
        ]
    }

    function test_platform(data) {
        const page = makePage([])
        compare(page.groupPlatformText(data.row), data.label)
        compare(page.groupOrderIsMeituan(data.row), data.meituan)
        page.groupPlatformFilter = "mt"
        compare(page.groupOrderMatchesPlatform(data.row), data.mt)
        page.groupPlatformFilter = "dy"
        compare(page.groupOrderMatchesPlatform(data.row), data.dy)
        page.groupPlatformFilter = "all"
        verify(page.groupOrderMatchesPlatform(data.row))
        page.groupPlatformFilter = "other"
        verify(page.groupOrderMatchesPlatform(data.row))
    }

    function test_status_data() {
        return [
            { tag: "number 0", row: { Status: 0 }, text: "正常", number: 0, color: "#16a34a", revoked: false },
            { tag: "number 1", row: { Status: 1 }, text: "已撤销", number: 1, color: "#e53935", revoked: true },
            { tag: "number 2 stays", row: { status: 2 }, text: "未知状态（2）", number: 2, color: "#16a34a",
              revoked: false },
            { tag: "refund text wins over status", row: { Status: 1, StatusStr: "已退款" }, text: "已退款",
              number: undefined, color: "#e53935", revoked: false },
            { tag: "refund in english", row: { Status: 0 }, text: "Refunded", number: undefined, color: "#e53935",
              revoked: false },
            { tag: "text normal", row: { status: " Normal " }, text: "正常", number: 0, color: "#16a34a", revoked: false },
            { tag: "text revoked", row: { Status: "已撤销" }, text: "已撤销", number: 1, color: "#e53935", revoked: true },
            { tag: "text revoke", row: { Status: "REVOKED" }, text: "已撤销", number: 1, color: "#e53935", revoked: true },
            { tag: "unknown text", row: { Status: "pending" }, text: "pending", number: undefined, color: "#16a34a",
              revoked: false },
            { tag: "no status", row: {}, text: "正常", number: undefined, color: "#16a34a", revoked: false }
        ]
    }

    function test_status(data) {
        compare(GroupRows.groupOrderStatusNumber(data.row, data.text), data.number)
        compare(GroupRows.groupOrderStatusColor(data.row, data.text), data.color)
        compare(GroupRows.groupOrderMatchesStatus(data.row, "revoked", data.text), data.revoked)
        verify(GroupRows.groupOrderMatchesStatus(data.row, "all", data.text))
    }

    function test_fields_data() {
        return [
            { tag: "paid amount given", row: { OrderAmount: "30", PayAmount: "25.5", Mdiscount: 9 }, amount: 30,
              actual: 25.5, amountText: "¥ 30.00", actualText: "¥ 25.50" },
            { tag: "paid amount computed", row: { amount: 30, mDiscount: 3, platformDiscount: 2.5 }, amount: 30,
              actual: 24.5, amountText: "¥ 30.00", actualText: "¥ 24.50" },
            { tag: "discounts beyond the amount", row: { Amount: 10, Mdiscount: 8, Pdiscount: 5 }, amount: 10, actual: 0,
              amountText: "¥ 10.00", actualText: "¥ 0.00" },
            { tag: "paid amount only", row: { realAmount: 9.9 }, amount: 0, actual: 9.9, amountText: "暂无金额",
              actualText: "¥ 9.90" },
            { tag: "non-numeric paid amount", row: { Amount: 10, payAmount: "abc" }, amount: 10, actual: 0,
              amountText: "¥ 10.00", actualText: "¥ 0.00" },
            { tag: "nothing", row: {}, amount: 0, actual: 0, amountText: "暂无金额", actualText: "暂无金额" }
        ]
    }

    function test_fields(data) {
        const page = makePage([])
        fuzzyCompare(page.groupOrderAmountYuan(data.row), data.amount, 1e-9)
        fuzzyCompare(page.groupActualAmountYuan(data.row), data.actual, 1e-9)
        compare(page.groupOrderAmountText(data.row), data.amountText)
        compare(page.groupActualAmountText(data.row), data.actualText)
    }

    function test_textsAndIds() {
        const page = makePage([])
        const row = { UseRecordId: "41", orderId: "G-1", couponCode: "123456", productName: "双人套餐", Type: 1,
                      UseTime: "2024-05-01 12:00:00", OrderAmount: 99, PayAmount: 88 }
        compare(page.groupOrderId(row), "G-1")
        compare(page.groupUseRecordId(row), 41)
        compare(page.groupCouponCode(row), "123456")
        compare(page.groupOrderTitle(row), "双人套餐")
        compare(page.groupOrderTime(row), "2024-05-01 12:00:00")
        compare(page.groupOrderTitle({}), "团购券")
        compare(page.groupOrderTime(null), "暂无时间")
        compare(page.groupUseRecordId({ id: "x" }), 0)
        compare(page.groupOrderAccessibleText(row),
                "订单号 G-1，商品名称 双人套餐，平台 美团，券码 123456，订单金额 ¥ 99.00，实付金额 ¥ 88.00，状态 "
                + page.groupOrderStatusText(row) + "，时间 2024-05-01 12:00:00")
        compare(GroupRows.groupOrderAccessibleText({}, "正常"),
                "订单号 ，商品名称 团购券，平台 抖音，券码 ，订单金额 暂无金额，实付金额 暂无金额，状态 正常，时间 暂无时间")
        compare(page.complaintOrderAccessibleText({ transactionId: 5, statusText: "处理中", createTime: "昨天",
                                                    description: "没到账" }),
                "订单号 5，状态 处理中，时间 昨天，内容 没到账")
        compare(page.complaintOrderAccessibleText(null), "订单号 未知订单，状态 待处理，时间 暂无，内容 暂无")
    }

    function test_complaintFilterText_data() {
        return [
            { tag: "-1", value: -1, text: "全部" }, { tag: "0", value: 0, text: "待处理" },
            { tag: "1", value: 1, text: "处理中" }, { tag: "2", value: 2, text: "客户新回复" },
            { tag: "10", value: 10, text: "已完成" }, { tag: "11", value: 11, text: "用户撤诉" },
            { tag: "other", value: 3, text: "全部" }
        ]
    }

    function test_complaintFilterText(data) {
        const page = makePage([])
        page.complaintStatusFilter = data.value
        compare(page.complaintStatusFilterText(), data.text)
    }

    // Five records over both platforms, one without a readable time.
    function records() {
        return [
            { id: "a", Type: 1, OrderAmount: 50, PayAmount: 45, UseTime: "2024-05-01 10:00:00", Status: 0 },
            { id: "b", Type: 2, OrderAmount: 680, PayAmount: 600, UseTime: "2024-05-01 12:00:00", Status: 0 },
            { id: "c", Type: 1, OrderAmount: 20, Mdiscount: 5, createTime: 1714536000, Status: 1 },
            { id: "d", TypeStr: "抖音", OrderAmount: 30, PayAmount: 30, UseTime: "soon", Status: 0 },
            { id: "e", Type: 2, OrderAmount: 10, PayAmount: 8, UseTime: "2024-05-01 08:00:00", Status: 1 }
        ]
    }

    function test_rowsAndSummary() {
        settingsController.averageTicketExcludeAmounts = "680"
        const page = makePage(records())
        // 1714536000 is 2024-05-01 12:00 in Shanghai; equal times keep the load order.
        compare(idsOf(page.filteredGroupOrders()), ["b", "c", "a", "e", "d"])
        compare(idsOf(page.filteredGroupOrders(false)), ["b", "c", "a", "e", "d"])
        compare(page.groupOrderSortTimeMillis(records()[3]), 0)
        const summary = page.groupSummary()
        compare(summary.count, 5)
        compare(summary.total, 790)
        compare(summary.receivableTotal, 698)
        // 680 is excluded from the average but stays in the totals.
        compare(summary.averageCount, 4)
        compare(summary.averageTotal, 110)
        compare(summary.averageTicket, 27.5)
        compare(summary.mtCount, 2)
        compare(summary.mtTotal, 70)
        compare(summary.mtReceivableTotal, 60)
        compare(summary.mtAverageTicket, 35)
        compare(summary.dyCount, 3)
        compare(summary.dyReceivableTotal, 638)
        compare(summary.dyAverageCount, 2)
        compare(summary.dyAverageTicket, 20)
        verify(!page.groupOrderRowsCacheDirty)

        page.groupPlatformFilter = "mt"
        page.groupOrderRowsCacheDirty = true
        compare(idsOf(page.filteredGroupOrders()), ["c", "a"])
        page.orderMinAmountText = "25"
        page.rebuildGroupOrderRowsCache()
        compare(idsOf(page.filteredGroupOrders()), ["a"])
        compare(page.groupSummary().count, 1)
        compare(page.groupSummary().dyCount, 0)
        compare(idsOf(page.filteredGroupOrders(false)).length, 5)
        page.orderMinAmountText = ""
        page.groupPlatformFilter = "dy"
        page.rebuildGroupOrderRowsCache()
        compare(idsOf(page.filteredGroupOrders()), ["b", "e", "d"])
        compare(page.buildGroupSummary([]), GroupRows.emptyGroupSummary())
    }

    // The revoked filter asks the group-buy controller for each record's status text.
    function test_revokedFilter() {
        const rows = records()
        const openBounds = makePage([]).orderAmountFilterBounds()
        const statusText = function (row) { return row.id === "c" ? "已退款" : "" }
        const revokedMeituan = GroupRows.buildFilteredGroupOrders(rows, { platform: "mt", status: "revoked",
                                                                          bounds: openBounds },
                                                                  statusText, orderController)
        compare(idsOf(revokedMeituan), [])
        const revoked = GroupRows.buildFilteredGroupOrders(rows, { platform: "all", status: "revoked",
                                                                   bounds: openBounds },
                                                           function () { return "" }, orderController)
        compare(idsOf(revoked), ["c", "e"])
        const summary = GroupRows.buildGroupSummary(revoked, [], orderController)
        compare(summary.count, 2)
        compare(summary.mtCount, 1)
        compare(summary.dyCount, 1)
    }

    function test_cacheFlags() {
        const page = makePage(records())
        page.orderRowsCacheRefreshPending = true
        page.ensureGroupOrderRowsCurrent()
        // The payment rows are still to be built, so the list stays busy.
        verify(page.orderRowsCacheRefreshPending)
        verify(!page.groupOrderRowsCacheDirty)
        page.ensurePaymentOrderRowsCurrent()
        verify(!page.paymentOrderRowsCacheDirty)
        verify(!page.orderRowsCacheRefreshPending)
    }
}
