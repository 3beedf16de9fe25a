import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The order tab's pure readers through the page: business-day ranges, order
// status and amounts, the amount filter, the average-ticket exclusion and the
// summary. The page's clock is handed in; the runner's zone is Asia/Shanghai.
PromptTestCase {
    id: testCase

    name: "OrderValues"
    when: windowShown
    width: 1280
    height: 800

    // 1 March 2024 05:30 local, the clock of most cases.
    readonly property real morning: new Date(2024, 2, 1, 5, 30).getTime()
    property real clockMs: morning

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testCase.clockMs }
        }
    }

    // The readers' page, made once for the file.
    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase
        resets: ["datePreset", "customStartTime", "customEndTime", "orderMinAmountText", "orderMaxAmountText", "paymentOrders", "paymentRefundOnly", "paymentDiscountOnly"]
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    function readerPage() {
        const page = sharedPage.take()
        verify(page, "the shared page loads")
        return page
    }

    function init() {
        AppPlatform.profile = "windows"
        clockMs = morning
        settingsController.businessDayStartTime = "06:00"
        settingsController.averageTicketExcludeAmounts = ""
    }

    function cleanup() {
        settingsController.businessDayStartTime = ""
        settingsController.averageTicketExcludeAmounts = ""
    }

    function minutesAgo(minutes) {
        return Qt.formatDateTime(new Date(morning - minutes * 60000), "yyyy-MM-dd HH:mm:ss")
    }

    function test_range_data() {
        const at6 = new Date(2024, 2, 1, 6, 0).getTime()
        return [
            { tag: "today", preset: "today", start: "202402290600", end: "202403010559" },
            { tag: "yesterday", preset: "yesterday", start: "202402280600", end: "202402290559" },
            { tag: "beforeYesterday", preset: "beforeYesterday", start: "202402270600", end: "202402280559" },
            { tag: "currentMonth", preset: "currentMonth", start: "202402010600", end: "202403010559" },
            { tag: "lastMonth", preset: "lastMonth", start: "202401010600", end: "202402010559" },
            { tag: "beforeLastMonth", preset: "beforeLastMonth", start: "202312010600", end: "202401010559" },
            { tag: "unknown preset is today", preset: "week", start: "202402290600", end: "202403010559" },
            { tag: "today at 06:00", preset: "today", clock: at6, start: "202403010600", end: "202403020559" },
            { tag: "currentMonth at 06:00", preset: "currentMonth", clock: at6, start: "202403010600",
              end: "202404010559" },
            { tag: "start 0:00 is the calendar day", setting: "0:00", preset: "today", start: "202403010000",
              end: "202403012359" },
            { tag: "start 0:00 yesterday", setting: "0:00", preset: "yesterday", start: "202402290000",
              end: "202402292359" },
            { tag: "start 24:00 falls back", setting: "24:00", preset: "today", start: "202402290600",
              end: "202403010559" },
            { tag: "start 6:5 falls back", setting: "6:5", preset: "today", start: "202402290600", end: "202403010559" },
            { tag: "start without colon falls back", setting: "0600", preset: "today", start: "202402290600",
              end: "202403010559" },
            { tag: "empty start is 06:00", setting: "", preset: "today", start: "202402290600", end: "202403010559" },
            { tag: "start 5:15 before the clock", setting: "5:15", preset: "today", start: "202403010515",
              end: "202403020514" },
            { tag: "start 05:30 exactly at the clock", setting: "05:30", preset: "today", start: "202403010530",
              end: "202403020529" },
            { tag: "January minus a month", preset: "lastMonth", clock: new Date(2024, 0, 15, 12, 0).getTime(),
              start: "202312010600", end: "202401010559" }
        ]
    }

    function test_range(data) {
        const page = readerPage()
        if (data.setting !== undefined)
            settingsController.businessDayStartTime = data.setting
        if (data.clock !== undefined)
            clockMs = data.clock
        const range = page.customRangeForPreset(data.preset)
        compare(range.start, data.start)
        compare(range.end, data.end)
    }

    function test_customRangeFillsEmptyBounds() {
        const page = readerPage()
        page.datePreset = "custom"
        const range = page.customRangeForPreset("")
        compare(range.start, "202402290600")
        compare(range.end, "202403010559")
        compare(page.customStartTime, "202402290600")
        compare(page.customEndTime, "202403010559")
        page.customStartTime = "202402010000"
        compare(page.customRangeForPreset("custom").start, "202402010000")
        compare(page.queryTimeType(), 0)
    }

    function test_texts_data() {
        const fallback = new Date(2000, 0, 1)
        return [
            { tag: "friendly: empty stays empty", fn: "friendlyError", args: ["", "稍后"], result: "" },
            { tag: "friendly: transport text", fn: "friendlyError",
              args: ["Error transferring https://x - server replied: Bad Gateway", "网络异常"], result: "网络异常" },
            { tag: "friendly: service unavailable", fn: "friendlyError", args: ["503 Service Unavailable", "忙"],
              result: "忙" },
            { tag: "friendly: own message", fn: "friendlyError", args: ["余额不足", "忙"], result: "余额不足" },
            { tag: "friendly: the station's closed connection", fn: "friendlyError",
              args: ["服务器连接异常，请稍后重试", "售后申请加载失败"], result: "售后申请加载失败" },
            { tag: "friendly: the station's time-out", fn: "friendlyError", args: ["请求超时，请检查网络后重试", "忙"],
              result: "忙" },
            { tag: "friendly: the station's lost answer", fn: "friendlyError",
              args: ["网络连接中断，未收到服务器应答", "忙"], result: "忙" },
            { tag: "pad2 7", fn: "pad2", args: [7], result: "07" },
            { tag: "pad2 missing", fn: "pad2", args: [undefined], result: "00" },
            { tag: "pad2 12", fn: "pad2", args: [12], result: "12" },
            { tag: "format", fn: "formatQueryDateTime", args: [new Date(2024, 4, 1, 9, 5)], result: "202405010905" },
            { tag: "parse 11 chars", fn: "parseQueryDateTime", args: ["20240501090", fallback], result: fallback },
            { tag: "parse 13 chars", fn: "parseQueryDateTime", args: ["2024050109050", fallback], result: fallback },
            { tag: "parse 12 chars", fn: "parseQueryDateTime", args: ["202405010905", fallback],
              result: new Date(2024, 4, 1, 9, 5) },
            { tag: "datetime 10-digit seconds", fn: "parseDateTimeText", args: [1714525500],
              result: new Date(1714525500000) },
            { tag: "datetime 13-digit millis", fn: "parseDateTimeText", args: [1714525500000],
              result: new Date(1714525500000) },
            { tag: "datetime 12 digits local", fn: "parseDateTimeText", args: ["202405010905"],
              result: new Date(2024, 4, 1, 9, 5) },
            { tag: "datetime slashes", fn: "parseDateTimeText", args: ["2024/5/1 9:05"],
              result: new Date(2024, 4, 1, 9, 5) },
            { tag: "datetime zone ignored", fn: "parseDateTimeText", args: ["2024-05-01T09:05:00.000Z"],
              result: new Date(2024, 4, 1, 9, 5) },
            { tag: "datetime empty", fn: "parseDateTimeText", args: [""], result: null },
            { tag: "datetime unreadable", fn: "parseDateTimeText", args: ["soon"], result: null }
        ]
    }

    function test_texts(data) {
        const page = readerPage()
        const result = page[data.fn].apply(page, data.args)
        if (data.result instanceof Date)
            compare(result.getTime(), data.result.getTime())
        else
            compare(result, data.result)
    }

    function test_status_data() {
        return [
            { tag: "paid number", order: { Status: 1, Amount: 10 }, number: 1, text: "支付成功", color: "#16a34a",
              effective: true, receivable: 10 },
            { tag: "退款成功 is paid", order: { Status: "退款成功", Amount: 10 }, number: 1, text: "支付成功",
              color: "#16a34a", effective: true, receivable: 10 },
            // A paid order awaiting its refund is refunded, never pending or closed.
            { tag: "待退款 is refunded", order: { status: "待退款", Amount: 10, CreateTime: minutesAgo(31) },
              number: 2, text: "有退款 0.00元", color: "#e53935", effective: true, receivable: 10 },
            // A failed payment is no takings.
            { tag: "status 3 is not effective", order: { Status: 3, Amount: 10 }, number: 3, text: "支付失败",
              color: "#e53935", effective: false, receivable: 0 },
            { tag: "pending 31 minutes closes", order: { Status: 0, Amount: 10, CreateTime: minutesAgo(31) },
              number: 0, text: "交易关闭", color: "#e53935", effective: false, receivable: 0 },
            { tag: "pending 29 minutes waits", order: { Status: 0, Amount: 10, CreateTime: minutesAgo(29) },
              number: 0, text: "待支付", color: "#f59e0b", effective: false, receivable: 0 },
            { tag: "pending without time never closes", order: { Status: "wait", Amount: 10 }, number: 0,
              text: "待支付", color: "#f59e0b", effective: false, receivable: 0 },
            { tag: "refund amount", order: { Status: 1, Amount: 10, RefundAmount: 2.5, Fee: 0.1 }, number: 1,
              text: "有退款 2.50元", color: "#e53935", effective: true, receivable: 7.4 },
            { tag: "backend SUCCESS", order: { Status: 1, Amount: 10, PayStatusStr: " SUCCESS " }, number: 1,
              text: "支付成功", color: "#16a34a", effective: true, receivable: 10 },
            { tag: "backend Chinese text", order: { Status: 1, Amount: 10, PayStatusStr: "已关闭" }, number: 1,
              text: "已关闭", color: "#16a34a", effective: true, receivable: 10 },
            { tag: "unknown status", order: { Status: "weird", Amount: 10 }, number: undefined, text: "支付失败",
              color: "#e53935", effective: false, receivable: 0 }
        ]
    }

    function test_status(data) {
        const page = readerPage()
        compare(page.orderStatusNumber(data.order), data.number)
        compare(page.orderStatusText(data.order), data.text)
        compare(page.orderStatusColor(data.order), data.color)
        compare(page.orderIsEffective(data.order), data.effective)
        fuzzyCompare(page.orderReceivableYuan(data.order), data.receivable, 1e-9)
    }

    function test_amounts_data() {
        return [
            { tag: "cents field", order: { amountCents: 1250, Amount: 99 }, amount: 12.5, coupon: 0, fee: 0,
              refund: 0 },
            { tag: "yuan field", order: { amount: "12.5", couponAmount: "1", fee: 0.2 }, amount: 12.5, coupon: 1,
              fee: 0.2, refund: 0 },
            { tag: "direct refund wins", order: { Amount: 10, RefundAmount: 0, RefundList: [{ Amount: 5 }] },
              amount: 10, coupon: 0, fee: 0, refund: 0 },
            { tag: "refund list sum", order: { Amount: 10, RefundList: [{ Amount: 5 }, { Amount: "x" }, { amount: 2.5 }] },
              amount: 10, coupon: 0, fee: 0, refund: 7.5 },
            { tag: "non-numeric amount", order: { Amount: "abc" }, amount: 0, coupon: 0, fee: 0, refund: 0 }
        ]
    }

    function test_amounts(data) {
        const page = readerPage()
        fuzzyCompare(page.orderAmountYuan(data.order), data.amount, 1e-9)
        fuzzyCompare(page.orderCouponYuan(data.order), data.coupon, 1e-9)
        fuzzyCompare(page.orderFeeYuan(data.order), data.fee, 1e-9)
        fuzzyCompare(page.orderRefundYuan(data.order), data.refund, 1e-9)
    }

    function test_exclusionList() {
        const page = readerPage()
        settingsController.averageTicketExcludeAmounts = "1000，2000;¥680元  ；1000, abc, -5"
        compare(page.averageTicketExcludeCents(), [100000, 200000, 68000])
        verify(page.amountExcludedFromAverageTicket(680))
        verify(!page.amountExcludedFromAverageTicket(680.01))
        const summary = page.buildPaymentSummary([{ Status: 1, Amount: 680 }, { Status: 1, Amount: 20 }])
        compare(summary.count, 2)
        compare(summary.total, 700)
        compare(summary.averageCount, 1)
        compare(summary.averageTicket, 20)
    }

    function test_amountFilter_data() {
        return [
            { tag: "swapped 50/10", min: "50", max: "10", minCents: 1000, maxCents: 5000, minText: "10",
              maxText: "50", summary: "金额10至50元", matches: [[50, true], [10, true], [50.01, false], [9.99, false]] },
            { tag: "¥1,000.5", min: "¥1,000.5", max: "", minCents: 100050, maxCents: -1, minText: "1000.5",
              maxText: "", summary: "金额不低于1000.5元", matches: [[1000.5, true], [1000.49, false]] },
            { tag: "abc is open", min: "abc", max: "", minCents: -1, maxCents: -1, minText: "", maxText: "",
              summary: "", matches: [[0, true], [99999, true]] },
            { tag: "max only", min: "", max: "200元", minCents: -1, maxCents: 20000, minText: "", maxText: "200",
              summary: "金额不高于200元", matches: [[200, true], [200.01, false]] },
            { tag: "negative is open", min: "-3", max: "12.50", minCents: -1, maxCents: 1250, minText: "",
              maxText: "12.5", summary: "金额不高于12.5元", matches: [[12.5, true]] }
        ]
    }

    function test_amountFilter(data) {
        const page = readerPage()
        page.orderMinAmountText = data.min
        page.orderMaxAmountText = data.max
        const bounds = page.orderAmountFilterBounds()
        compare(bounds.minCents, data.minCents)
        compare(bounds.maxCents, data.maxCents)
        for (let i = 0; i < data.matches.length; ++i)
            compare(page.orderAmountMatchesBounds(data.matches[i][0]), data.matches[i][1], "amount " + data.matches[i][0])
        compare(page.orderAmountFilterSummaryText(), data.summary)
        page.normalizeOrderAmountFilterDraft()
        compare(page.orderMinAmountText, data.minText)
        compare(page.orderMaxAmountText, data.maxText)
    }

    function test_summaryOfTwoOrders() {
        const page = readerPage()
        const summary = page.buildPaymentSummary([
            { Status: 1, Amount: 100, Fee: 0.6, CouponAmount: 10 },
            { Status: 1, Amount: 100, Fee: 0.6, CouponAmount: 0 },
            // Neither a failed payment nor a pending one is takings.
            { Status: 3, Amount: 500, Fee: 1 },
            { Status: 0, Amount: 50 }
        ])
        compare(summary.count, 2)
        compare(summary.total, 200)
        compare(summary.discountCount, 1)
        compare(summary.discountTotal, 10)
        fuzzyCompare(summary.feeTotal, 1.2, 1e-9)
        fuzzyCompare(summary.receivableTotal, 188.8, 1e-9)
        compare(summary.averageTicket, 100)
        compare(summary.refundCount, 0)
        compare(page.buildPaymentSummary([]), page.emptyPaymentSummary())
    }

    function test_filteredRows() {
        const page = createTemporaryObject(pageComponent, testCase)
        page.paymentOrders = [
            { id: "a", Status: 1, Amount: 30, PayTime: "2024-02-29 10:00:00" },
            { id: "b", Status: 2, Amount: 60, PayTime: "2024-02-29 12:00:00" },
            { id: "c", Status: 1, Amount: 40, CouponAmount: 5, createTime: "2024-02-29 11:00:00" },
            { id: "d", Status: 1, Amount: 20 },
            { id: "e", Status: 1, Amount: 45, PayTime: 1709182800 }
        ]
        function ids(rows) { return rows.map(function (row) { return row.id }) }
        compare(ids(page.filteredPaymentOrders(false)), ["e", "b", "c", "a", "d"])
        page.paymentRefundOnly = true
        page.rebuildPaymentOrderRowsCache()
        compare(ids(page.filteredPaymentOrders()), ["b"])
        page.paymentRefundOnly = false
        page.paymentDiscountOnly = true
        page.rebuildPaymentOrderRowsCache()
        compare(ids(page.filteredPaymentOrders()), ["c"])
        page.paymentDiscountOnly = false
        page.orderMinAmountText = "40"
        page.orderMaxAmountText = "30"
        page.rebuildPaymentOrderRowsCache()
        compare(ids(page.filteredPaymentOrders()), ["c", "a"])
        compare(page.paymentSummary().count, 2)
        compare(page.paymentSummary().total, 70)
        compare(ids(page.filteredPaymentOrders(false)).length, 5)
    }
}
