.pragma library
.import "../PageValues.js" as Values

// The order tab's display on top of the payment list's rules: business-day ranges, status texts
// and colours, the amount filter's texts, profit-sharing and refund texts, the merged detail record.
// The rules themselves (status, amounts, times, takings, filter, summary, rows) are the order
// controller's (PaymentOrderList); `rules` below is that controller, null on a page shown without
// one, where an order reads as empty and a list as no rows.

function friendlyError(message, fallback) {
    var text = Values.textOf(message)
    if (text.length === 0)
        return ""
    // The texts of a transport failure, the station's own HTTP client's among them.
    var transport = ["Error transferring", "server replied with status code", "接口不可用", "稍后再试",
                     "Service Unavailable", "请求超时", "网络连接异常", "网络连接中断", "服务器连接异常", "安全连接失败",
                     "网络请求失败"]
    for (var i = 0; i < transport.length; ++i) {
        if (text.indexOf(transport[i]) >= 0)
            return Values.textOf(fallback)
    }
    return text
}

// Business-day ranges: "yyyyMMddHHmm" texts in local time, both ends inclusive.

function pad2(value) {
    var number = value === undefined || value === null ? 0 : Number(value)
    return (number < 10 ? "0" : "") + String(number)
}

function formatQueryDateTime(date) {
    return String(date.getFullYear()) + pad2(date.getMonth() + 1) + pad2(date.getDate()) + pad2(date.getHours())
            + pad2(date.getMinutes())
}

function parseQueryDateTime(text, fallback) {
    var value = Values.textOf(text)
    if (value.length !== 12)
        return fallback
    return new Date(Number(value.substring(0, 4)), Number(value.substring(4, 6)) - 1, Number(value.substring(6, 8)),
                    Number(value.substring(8, 10)), Number(value.substring(10, 12)), 0, 0)
}

function businessStartParts(setting) {
    var match = /^(\d{1,2}):(\d{2})$/.exec(Values.textOf(setting).trim())
    if (!match)
        return { hour: 6, minute: 0 }
    var hour = Number(match[1])
    var minute = Number(match[2])
    if (hour > 23 || minute > 59)
        return { hour: 6, minute: 0 }
    return { hour: hour, minute: minute }
}

function businessStartDate(year, month, day, parts) {
    return new Date(year, month, day, parts.hour, parts.minute, 0, 0)
}

// Only a clock strictly before today's start still belongs to yesterday.
function currentBusinessStartDate(nowMs, setting) {
    var now = new Date(nowMs)
    var parts = businessStartParts(setting)
    var start = businessStartDate(now.getFullYear(), now.getMonth(), now.getDate(), parts)
    if (now.getTime() < start.getTime())
        start = businessStartDate(now.getFullYear(), now.getMonth(), now.getDate() - 1, parts)
    return start
}

function shiftedBusinessStartDate(nowMs, setting, dayOffset) {
    var current = currentBusinessStartDate(nowMs, setting)
    var offset = dayOffset === undefined || dayOffset === null ? 0 : Number(dayOffset)
    return businessStartDate(current.getFullYear(), current.getMonth(), current.getDate() + offset,
                             businessStartParts(setting))
}

function minuteBefore(date) {
    return new Date(date.getFullYear(), date.getMonth(), date.getDate(), date.getHours(), date.getMinutes() - 1, 0, 0)
}

function businessRangeForDay(nowMs, setting, dayOffset) {
    var start = shiftedBusinessStartDate(nowMs, setting, dayOffset)
    var next = businessStartDate(start.getFullYear(), start.getMonth(), start.getDate() + 1, businessStartParts(setting))
    return { start: formatQueryDateTime(start), end: formatQueryDateTime(minuteBefore(next)) }
}

// Months follow the current business day, not the calendar date.
function businessRangeForMonth(nowMs, setting, monthOffset) {
    var current = currentBusinessStartDate(nowMs, setting)
    var parts = businessStartParts(setting)
    var offset = monthOffset === undefined || monthOffset === null ? 0 : Number(monthOffset)
    var start = businessStartDate(current.getFullYear(), current.getMonth() + offset, 1, parts)
    var next = businessStartDate(current.getFullYear(), current.getMonth() + offset + 1, 1, parts)
    return { start: formatQueryDateTime(start), end: formatQueryDateTime(minuteBefore(next)) }
}

function presetRange(nowMs, setting, preset) {
    switch (preset) {
    case "yesterday":
        return businessRangeForDay(nowMs, setting, -1)
    case "beforeYesterday":
        return businessRangeForDay(nowMs, setting, -2)
    case "currentMonth":
        return businessRangeForMonth(nowMs, setting, 0)
    case "lastMonth":
        return businessRangeForMonth(nowMs, setting, -1)
    case "beforeLastMonth":
        return businessRangeForMonth(nowMs, setting, -2)
    }
    return businessRangeForDay(nowMs, setting, 0)
}

// One order's values as the rules read them (OrderController.paymentOrderValues). A list row asks
// for several of them in turn, so the last order's are kept: records are never changed in place.

var emptyOrderValues = { status: undefined, amount: 0, coupon: 0, fee: 0, refund: 0, net: 0, receivable: 0,
                         amountCents: 0, couponCents: 0, netCents: 0, effective: false, closesAt: null,
                         methodToken: "", methodText: "", customerName: "" }
var lastValues = { rules: null, order: undefined, values: emptyOrderValues }

function orderValues(rules, order) {
    if (!rules)
        return emptyOrderValues
    if (lastValues.rules !== rules || lastValues.order !== order || typeof order !== "object" || order === null)
        lastValues = { rules: rules, order: order, values: rules.paymentOrderValues(order) }
    return lastValues.values
}

// A pending order closes once its closing time has passed on the page's clock.
function orderClosed(values, nowMs) {
    return values.closesAt !== null && nowMs > values.closesAt
}

// A time value as a Date, null for none.
function parseDateTimeText(rules, value) {
    var millis = rules ? rules.orderTimeMillis(value) : NaN
    return isNaN(millis) ? null : new Date(millis)
}

// Newest first by the rows' time values (timeOf(row) gives one), read by the rules in one call;
// equal and missing times keep the given order.
function sortedByTimeDescending(rules, rows, timeOf) {
    var keys = rules ? rules.orderTimeSortKeys(rows.map(timeOf)) : null
    return sortedByKeyDescending(rows, function (row, index) { return keys ? keys[index] : 0 })
}

function translateOrderStatusText(text) {
    var trimmed = Values.textOf(text).trim()
    var lower = trimmed.toLowerCase()
    if (lower === "1" || lower === "success" || lower === "paid")
        return qsTr("支付成功")
    if (lower === "0" || lower === "pending" || lower === "wait")
        return qsTr("待支付")
    if (lower === "2" || lower.indexOf("refund") >= 0)
        return qsTr("有退款")
    return trimmed
}

// values: the order's orderValues.
function orderStatusText(order, values, nowMs) {
    if (values.refund > 0 || values.status === 2)
        return qsTr("有退款 ") + Math.max(0, values.refund).toFixed(2) + qsTr("元")
    if (orderClosed(values, nowMs))
        return qsTr("交易关闭")
    var backend = Values.textOf(Values.firstValue(order, ["PayStatusStr", "statusText", "StatusStr"], "")).trim()
    if (backend.length > 0)
        return translateOrderStatusText(backend)
    if (values.status === 1)
        return qsTr("支付成功")
    if (values.status === 0)
        return qsTr("待支付")
    return qsTr("支付失败")
}

function orderStatusColor(values, nowMs) {
    if (values.refund > 0 || values.status === 2 || orderClosed(values, nowMs))
        return "#e53935"
    if (values.status === 0)
        return "#f59e0b"
    if (values.status === 1)
        return "#16a34a"
    return "#e53935"
}

// Profit sharing and refunds.

var shareStatusTexts = { "0": qsTr("未分账"), "1": qsTr("分账中"), "2": qsTr("已分账"), "-1": qsTr("失败"),
                         "-2": qsTr("无需分账") }

function shareStatusText(order) {
    var number = Values.numberValue(Values.firstValue(order, ["ShareStatus", "shareStatus"], undefined), undefined)
    if (number !== undefined && shareStatusTexts.hasOwnProperty(String(number)))
        return shareStatusTexts[String(number)]
    var text = Values.textOf(Values.firstValue(order, ["ShareStatusStr", "shareStatusText"], ""))
    return text.length > 0 ? text : qsTr("暂无")
}

var refundStatusTexts = { "0": qsTr("退款处理中"), "1": qsTr("退款成功"), "-1": qsTr("退款失败") }

function refundStatusText(refund) {
    var number = Values.numberValue(Values.firstValue(refund, ["Status", "status"], undefined), undefined)
    if (number !== undefined && refundStatusTexts.hasOwnProperty(String(number)))
        return refundStatusTexts[String(number)]
    var text = Values.textOf(Values.firstValue(refund, ["StatusStr", "statusText"], ""))
    return text.length > 0 ? text : qsTr("暂无状态")
}

function refundOrderNo(refund) {
    return Values.textOf(Values.firstValue(refund, ["RefundNo", "refundNo", "RefundOrderNo", "refundOrderNo", "RefundOrderId",
                                             "refundOrderId", "RefundId", "refundId", "OutRefundNo", "outRefundNo",
                                             "ThirdRefundId", "thirdRefundId", "ThirdRefundNo", "thirdRefundNo",
                                             "TradeRefundNo", "tradeRefundNo", "Id", "id"], ""))
}

// The amount filter: its bounds as the rules read the two texts ({ minCents, maxCents }, -1 for no
// bound), with `matches(yuan)` asking the rules of one amount; without rules every amount matches.

function orderAmountFilterBounds(rules, minText, maxText) {
    if (!rules)
        return { minCents: -1, maxCents: -1, matches: function () { return true } }
    var bounds = rules.orderAmountFilterBounds(minText, maxText)
    bounds.matches = function (amountYuan) {
        return rules.orderAmountWithinBounds(amountYuan, bounds.minCents, bounds.maxCents)
    }
    return bounds
}

function orderAmountMatchesBounds(amountYuan, bounds) {
    return bounds.matches(amountYuan)
}

function amountFilterTextFromCents(cents) {
    if (cents < 0)
        return ""
    var text = (cents / 100).toFixed(2)
    if (text.endsWith(".00"))
        return text.substring(0, text.length - 3)
    if (text.endsWith("0"))
        return text.substring(0, text.length - 1)
    return text
}

function orderAmountFilterSummaryText(bounds) {
    var min = amountFilterTextFromCents(bounds.minCents)
    var max = amountFilterTextFromCents(bounds.maxCents)
    if (min.length > 0 && max.length > 0)
        return qsTr("金额") + min + qsTr("至") + max + qsTr("元")
    if (min.length > 0)
        return qsTr("金额不低于") + min + qsTr("元")
    if (max.length > 0)
        return qsTr("金额不高于") + max + qsTr("元")
    return ""
}

// Summary.

function emptyPaymentSummary() {
    return { count: 0, total: 0, refundCount: 0, refundTotal: 0, feeTotal: 0, discountCount: 0, discountTotal: 0,
             receivableTotal: 0, averageCount: 0, averageTotal: 0, averageTicket: 0 }
}

// The summary of the given rows in their order.
function buildPaymentSummary(rules, rows, excludeCents) {
    if (isRowList(rows))
        return rows.summary(excludeCents)
    return rules && Array.isArray(rows) ? rules.paymentOrderSummary(rows, excludeCents) : emptyPaymentSummary()
}

// A list of the order controller's records (its orderRows() and the lists made of them), which
// makes a record into a script value only when it is read: it has length, at(i) and slice(), and
// answers the rules for its own rows.
function isRowList(rows) {
    return !!rows && typeof rows === "object" && !Array.isArray(rows) && typeof rows.pageRows === "function"
}

// A list of the controller's records holds its answer in C++, out of the script collector's
// sight: one the page has let go of stays, with a month of orders behind it, until the collector
// next runs for reasons of its own, which may be loads later, and each new answer is then read
// into fresh memory at several times the time. Once the page has replaced a long one, the collector
// runs after this turn (it frees only what nothing reads any more; a shown list stays whole).
var collectAfterRows = 2000

function collectReplacedRows(replaced) {
    if (replaced.some(function (rows) { return isRowList(rows) && rows.length >= collectAfterRows }))
        Qt.callLater(gc)
}

// The rows as JSON text, as JSON.stringify writes an array of them.
function rowsJson(rows) {
    return isRowList(rows) ? rows.json() : JSON.stringify(rows)
}

// Newest first by a key read once per row (keyOf(row, index)); equal keys keep the given order.
function sortedByKeyDescending(rows, keyOf) {
    var count = rows.length
    var keys = new Array(count)
    var order = new Array(count)
    for (var i = 0; i < count; ++i) {
        keys[i] = keyOf(rows[i], i)
        order[i] = i
    }
    order.sort(function (a, b) { return keys[b] - keys[a] || a - b })
    var result = new Array(count)
    for (var j = 0; j < count; ++j)
        result[j] = rows[order[j]]
    return result
}

function rowsAt(records, indexes) {
    var rows = new Array(indexes.length)
    for (var i = 0; i < indexes.length; ++i)
        rows[i] = records[indexes[i]]
    return rows
}

// The rows the rules keep of `records`: { filtered, unfiltered, summary, filteredColumns,
// unfilteredColumns }, both lists newest first. A list of the controller's records gives lists of
// its kind, read by the controller with the list; an array is read here. features: { discountOnly,
// refundOnly, bounds }.
function paymentOrderRows(rules, records, features, excludeCents) {
    var bounds = features.bounds
    if (isRowList(records))
        return records.pageRows(features.discountOnly, features.refundOnly, bounds.minCents, bounds.maxCents,
                                excludeCents)
    var list = Array.isArray(records) ? records : []
    if (!rules) {
        var none = { customerName: false, methodTextLength: 0 }
        return { filtered: [], unfiltered: [], summary: emptyPaymentSummary(), filteredColumns: none,
                 unfilteredColumns: none }
    }
    var rows = rules.paymentOrderRowsOf(list, features.discountOnly, features.refundOnly, bounds.minCents,
                                        bounds.maxCents, excludeCents)
    var unfiltered = rowsAt(list, rows.unfiltered)
    return { filtered: rows.filtered ? rowsAt(list, rows.filtered) : unfiltered.slice(), unfiltered: unfiltered,
             summary: rows.summary, filteredColumns: rows.filteredColumns, unfilteredColumns: rows.unfilteredColumns }
}

// The detail sheet's record: the list row, overlaid by the loaded detail where the
// detail has something to say (a blank text never hides the row's value). The last one is
// kept, so that the sheet's readers all ask the rules about one record.
var lastMerged = { row: undefined, detail: undefined, merged: null }

function mergedOrderDetail(row, detail) {
    if (lastMerged.merged === null || lastMerged.row !== row || lastMerged.detail !== detail)
        lastMerged = { row: row, detail: detail, merged: mergeOrderDetail(row, detail) }
    return lastMerged.merged
}

function mergeOrderDetail(row, detail) {
    var merged = {}
    var key
    if (row && typeof row === "object") {
        for (key in row) {
            if (row[key] !== undefined && row[key] !== null)
                merged[key] = row[key]
        }
    }
    if (detail && typeof detail === "object") {
        for (key in detail) {
            var value = detail[key]
            if (value === undefined || value === null)
                continue
            if (typeof value === "string" && value.trim().length === 0 && merged.hasOwnProperty(key))
                continue
            merged[key] = value
        }
    }
    return merged
}

function orderDetailValue(row, detail, keys, fallback) {
    var value = Values.firstValue(detail, keys, undefined)
    return value !== undefined ? value : Values.firstValue(row, keys, fallback)
}

// Keyboard focus over the rows of a desktop detail view. The owner's row array is
// replaced, never changed in place, so bindings on it see every change.

function registerDesktopDetailRow(owner, row) {
    if (!owner || !row || !owner.desktopDetailRows || owner.desktopDetailRows.indexOf(row) >= 0)
        return
    owner.desktopDetailRows = owner.desktopDetailRows.concat([row])
    if (!owner.desktopDetailCurrentRow)
        owner.desktopDetailCurrentRow = row
}

function unregisterDesktopDetailRow(owner, row) {
    if (!owner || !row || !owner.desktopDetailRows)
        return
    var rows = owner.desktopDetailRows.filter(function (item) { return item !== row })
    owner.desktopDetailRows = rows
    if (owner.desktopDetailCurrentRow === row)
        owner.desktopDetailCurrentRow = rows.length > 0 ? rows[0] : null
}

// Registration follows creation, which need not be top to bottom: the owner's rows are kept in
// the order they stand in the sheet, hidden rows (which have no place) last.
function sortDesktopDetailRows(owner) {
    if (!owner || !owner.desktopDetailRows || !owner.contentItem)
        return
    var content = owner.contentItem
    var registered = owner.desktopDetailRows.slice()
    var rows = registered.slice()
    rows.sort(function (a, b) {
        return (b.visible - a.visible) || a.mapToItem(content, 0, 0).y - b.mapToItem(content, 0, 0).y
                || registered.indexOf(a) - registered.indexOf(b)
    })
    owner.desktopDetailRows = rows
    // Until a row was focused, the current row is the top one.
    var current = owner.desktopDetailCurrentRow
    var focused = rows.some(function (item) { return item.activeFocus })
    if (rows.length > 0 && !focused && (!current || !current.visible || current === registered[0]))
        owner.desktopDetailCurrentRow = rows[0]
}

function visibleDesktopDetailRows(owner) {
    if (!owner || !owner.desktopDetailRows)
        return []
    return owner.desktopDetailRows.filter(function (item) { return !!item && item.visible })
}

function focusDesktopDetailRow(owner, currentRow, delta) {
    var rows = visibleDesktopDetailRows(owner)
    if (rows.length === 0)
        return
    var index = currentRow ? rows.indexOf(currentRow) : -1
    index = index < 0 ? 0 : Math.max(0, Math.min(rows.length - 1, index + Number(delta || 0)))
    var target = rows[index]
    // Focus first: the row losing it may only then stop being a Tab stop.
    target.forceActiveFocus(Qt.OtherFocusReason)
    owner.desktopDetailCurrentRow = target
    var content = owner.contentItem
    var top = content ? target.mapToItem(content, 0, 0).y : 0
    var bottom = top + target.height
    if (top < owner.contentY)
        owner.contentY = Math.max(0, top)
    else if (bottom > owner.contentY + owner.height)
        owner.contentY = Math.max(0, Math.min(owner.contentHeight - owner.height, bottom - owner.height))
}
