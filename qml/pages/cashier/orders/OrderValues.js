.pragma library
.import "../PageValues.js" as Values

// Pure readers of the order tab: business-day ranges, order amounts, status,
// amount filter and summary. Everything they read comes in as arguments.

function textOf(value) {
    return value === undefined || value === null ? "" : String(value)
}

function friendlyError(message, fallback) {
    var text = textOf(message)
    if (text.length === 0)
        return ""
    var transport = ["Error transferring", "server replied with status code", "接口不可用", "稍后再试",
                     "Service Unavailable"]
    for (var i = 0; i < transport.length; ++i) {
        if (text.indexOf(transport[i]) >= 0)
            return textOf(fallback)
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
    var value = textOf(text)
    if (value.length !== 12)
        return fallback
    return new Date(Number(value.substring(0, 4)), Number(value.substring(4, 6)) - 1, Number(value.substring(6, 8)),
                    Number(value.substring(8, 10)), Number(value.substring(10, 12)), 0, 0)
}

function businessStartParts(setting) {
    var match = /^(\d{1,2}):(\d{2})$/.exec(textOf(setting).trim())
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

// Order amounts, yuan.

var amountCentsKeys = ["amountCents", "AmountCents", "totalAmountCents"]
var amountKeys = ["Amount", "amount", "money", "totalAmount"]
var couponKeys = ["CouponAmount", "couponAmount", "coupon_amount", "coupon_fee", "CouponFee", "DiscountAmount",
                  "discountAmount", "discount_amount", "Discount", "discount", "Mdiscount", "mdiscount", "Pdiscount",
                  "pdiscount"]
var feeKeys = ["FixedFee", "fixedFee", "Fee", "fee", "ServiceFee", "serviceFee", "ChargeFee", "chargeFee", "Poundage",
               "poundage"]
var refundKeys = ["RefundAmount", "refundAmount", "refund_amount"]
var refundListKeys = ["RefundList", "refundList", "refunds"]
var refundEntryKeys = ["Amount", "amount"]

function orderAmountYuan(order) {
    var cents = Values.firstValue(order, amountCentsKeys, undefined)
    if (cents !== undefined)
        return Values.numberValue(cents, 0) / 100
    return Values.numberValue(Values.firstValue(order, amountKeys, undefined), 0)
}

function orderCouponYuan(order) {
    return Values.numberValue(Values.firstValue(order, couponKeys, undefined), 0)
}

function orderFeeYuan(order) {
    return Values.numberValue(Values.firstValue(order, feeKeys, undefined), 0)
}

function orderRefundYuan(order) {
    var direct = Values.firstValue(order, refundKeys, undefined)
    if (direct !== undefined)
        return Values.numberValue(direct, 0)
    var list = Values.firstValue(order, refundListKeys, undefined)
    if (!Array.isArray(list))
        return 0
    var sum = 0
    for (var i = 0; i < list.length; ++i)
        sum += Values.numberValue(Values.firstValue(list[i], refundEntryKeys, undefined), 0)
    return sum
}

// Status.

// The C++ readers' negatesSuccess, which the order list rows must agree with: a negating word
// before "成功" ("没有成功", "支付未成功") says the payment was not made.
var successNegations = ["未", "不", "没", "非", "无"]

function negatesSuccess(text) {
    var success = text.indexOf("成功")
    if (success <= 0)
        return false
    var before = text.substring(0, success)
    return successNegations.some(function (word) { return before.indexOf(word) >= 0 })
}

// Refund words are tested before pending ones: "待退款" is a paid order awaiting
// its refund, not a pending payment.
var statusKeys = ["Status", "status", "payStatus", "PayStatus"]

function orderStatusNumber(order) {
    var value = Values.firstValue(order, statusKeys, undefined)
    if (value === undefined)
        return undefined
    if (typeof value === "number")
        return value
    var text = textOf(value).trim().toLowerCase()
    if (text === "1" || text === "success" || text === "paid" || (text.indexOf("成功") >= 0 && !negatesSuccess(text))
            || text.indexOf("已支付") >= 0)
        return 1
    if (text === "2" || text.indexOf("refund") >= 0 || text.indexOf("退款") >= 0)
        return 2
    if (text === "0" || text === "pending" || text === "wait" || text.indexOf("待") >= 0 || text.indexOf("未支付") >= 0)
        return 0
    return undefined
}

// Local wall-clock time to epoch milliseconds. Making a local Date asks the time zone
// every time, which dominates a list of thousands of rows; the zone's offset is
// looked up once per wall-clock hour instead.
var localOffsetByHour = {}
var localOffsetCount = 0
var hourMs = 3600000

function localTimeMillis(year, month, day, hour, minute, second) {
    var wall = Date.UTC(year, month, day, hour, minute, second)
    var hourStart = wall - ((wall % hourMs) + hourMs) % hourMs
    var offset = localOffsetByHour[hourStart]
    if (offset === undefined) {
        var start = new Date(hourStart)
        offset = new Date(start.getUTCFullYear(), start.getUTCMonth(), start.getUTCDate(), start.getUTCHours(), 0, 0,
                          0).getTime() - hourStart
        if (++localOffsetCount > 100000) {
            localOffsetByHour = {}
            localOffsetCount = 1
        }
        localOffsetByHour[hourStart] = offset
    }
    return wall + offset
}

var dateTimePattern = /^(\d{4})[-\/](\d{1,2})[-\/](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?/
var twelveDigits = /^\d{12}$/

function digitAt(text, index) {
    var code = text.charCodeAt(index) - 48
    return code >= 0 && code <= 9 ? code : NaN
}

function twoDigitsAt(text, index) {
    return digitAt(text, index) * 10 + digitAt(text, index + 1)
}

// "-" or "/".
function dateSeparatorAt(text, index) {
    var code = text.charCodeAt(index)
    return code === 45 || code === 47
}

// "yyyy-MM-dd HH:mm:ss" (or "/" and "T"), as the backend sends every time, read from its
// characters: a list of thousands of rows then makes no match arrays or substrings. Any other
// layout gives NaN and goes through the pattern, which reads this layout the same way.
function fixedLayoutMillis(text) {
    if (text.length < 19 || !dateSeparatorAt(text, 4) || !dateSeparatorAt(text, 7))
        return NaN
    var timeSeparator = text.charCodeAt(10)
    if ((timeSeparator !== 32 && timeSeparator !== 84) || text.charCodeAt(13) !== 58 || text.charCodeAt(16) !== 58)
        return NaN
    var year = twoDigitsAt(text, 0) * 100 + twoDigitsAt(text, 2)
    var month = twoDigitsAt(text, 5)
    var day = twoDigitsAt(text, 8)
    var hour = twoDigitsAt(text, 11)
    var minute = twoDigitsAt(text, 14)
    var second = twoDigitsAt(text, 17)
    if (isNaN(year + month + day + hour + minute + second))
        return NaN
    return localTimeMillis(year, month - 1, day, hour, minute, second)
}

// Epoch milliseconds of a time value, NaN when it has none; lists sort on this without
// making a Date per row.
function dateTimeMillis(value) {
    if (value === undefined || value === null || value === "")
        return NaN
    if (typeof value === "number")
        return value > 100000000000 ? value : value * 1000
    var text = textOf(value).trim()
    if (text.length === 0)
        return NaN
    var fixed = fixedLayoutMillis(text)
    if (!isNaN(fixed))
        return fixed
    if (twelveDigits.test(text)) {
        return localTimeMillis(Number(text.substring(0, 4)), Number(text.substring(4, 6)) - 1,
                               Number(text.substring(6, 8)), Number(text.substring(8, 10)),
                               Number(text.substring(10, 12)), 0)
    }
    var match = dateTimePattern.exec(text)
    if (match) {
        return localTimeMillis(Number(match[1]), Number(match[2]) - 1, Number(match[3]), Number(match[4] || 0),
                               Number(match[5] || 0), Number(match[6] || 0))
    }
    return new Date(text).getTime()
}

function parseDateTimeText(value) {
    var millis = dateTimeMillis(value)
    return isNaN(millis) ? null : new Date(millis)
}

var pendingCloseMs = 30 * 60 * 1000

var createTimeKeys = ["CreateTime", "createTime", "createdAt", "time", "orderTime"]

function orderClosedByTimeout(order, nowMs) {
    if (orderStatusNumber(order) !== 0)
        return false
    var created = dateTimeMillis(Values.firstValue(order, createTimeKeys, undefined))
    return !isNaN(created) && nowMs - created > pendingCloseMs
}

function translateOrderStatusText(text) {
    var trimmed = textOf(text).trim()
    var lower = trimmed.toLowerCase()
    if (lower === "1" || lower === "success" || lower === "paid")
        return qsTr("支付成功")
    if (lower === "0" || lower === "pending" || lower === "wait")
        return qsTr("待支付")
    if (lower === "2" || lower.indexOf("refund") >= 0)
        return qsTr("有退款")
    return trimmed
}

function orderStatusText(order, nowMs) {
    var status = orderStatusNumber(order)
    var refund = orderRefundYuan(order)
    if (refund > 0 || status === 2)
        return qsTr("有退款 ") + Math.max(0, refund).toFixed(2) + qsTr("元")
    if (orderClosedByTimeout(order, nowMs))
        return qsTr("交易关闭")
    var backend = textOf(Values.firstValue(order, ["PayStatusStr", "statusText", "StatusStr"], "")).trim()
    if (backend.length > 0)
        return translateOrderStatusText(backend)
    if (status === 1)
        return qsTr("支付成功")
    if (status === 0)
        return qsTr("待支付")
    return qsTr("支付失败")
}

function orderStatusColor(order, nowMs) {
    var status = orderStatusNumber(order)
    if (orderRefundYuan(order) > 0 || status === 2 || orderClosedByTimeout(order, nowMs))
        return "#e53935"
    if (status === 0)
        return "#f59e0b"
    if (status === 1)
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
    var text = textOf(Values.firstValue(order, ["ShareStatusStr", "shareStatusText"], ""))
    return text.length > 0 ? text : qsTr("暂无")
}

var refundStatusTexts = { "0": qsTr("退款处理中"), "1": qsTr("退款成功"), "-1": qsTr("退款失败") }

function refundStatusText(refund) {
    var number = Values.numberValue(Values.firstValue(refund, ["Status", "status"], undefined), undefined)
    if (number !== undefined && refundStatusTexts.hasOwnProperty(String(number)))
        return refundStatusTexts[String(number)]
    var text = textOf(Values.firstValue(refund, ["StatusStr", "statusText"], ""))
    return text.length > 0 ? text : qsTr("暂无状态")
}

function refundOrderNo(refund) {
    return textOf(Values.firstValue(refund, ["RefundNo", "refundNo", "RefundOrderNo", "refundOrderNo", "RefundOrderId",
                                             "refundOrderId", "RefundId", "refundId", "OutRefundNo", "outRefundNo",
                                             "ThirdRefundId", "thirdRefundId", "ThirdRefundNo", "thirdRefundNo",
                                             "TradeRefundNo", "tradeRefundNo", "Id", "id"], ""))
}

// Only paid (1) and refunded (2) orders are takings; a failed payment (3, …) is not.
function orderIsEffective(order, nowMs) {
    var status = orderStatusNumber(order)
    return (status === 1 || status === 2) && !orderClosedByTimeout(order, nowMs)
}

function orderNetYuan(order) {
    if (orderStatusNumber(order) === 0)
        return 0
    return Math.max(0, orderAmountYuan(order) - orderCouponYuan(order) - orderRefundYuan(order))
}

function orderReceivableYuan(order, nowMs) {
    if (!orderIsEffective(order, nowMs))
        return 0
    return Math.max(0, orderAmountYuan(order) - orderCouponYuan(order) - orderRefundYuan(order) - orderFeeYuan(order))
}

// Average ticket and amount filter.

function yuanToCents(yuan) {
    // Half up; the small bias keeps 1.005-style binary fractions on the right side.
    return Math.floor(Number(yuan) * 100 + 0.5 + 1e-7)
}

function averageTicketExcludeCents(setting) {
    var pieces = textOf(setting).split(/[,\s，;；]+/)
    var cents = []
    for (var i = 0; i < pieces.length; ++i) {
        var piece = pieces[i].replace(/[￥¥元]/g, "").trim()
        if (piece.length === 0)
            continue
        var yuan = Number(piece)
        if (isNaN(yuan) || yuan < 0)
            continue
        var value = yuanToCents(yuan)
        if (cents.indexOf(value) < 0)
            cents.push(value)
    }
    return cents
}

function amountExcludedFromAverageTicket(amountYuan, excludeCents) {
    return excludeCents.indexOf(yuanToCents(amountYuan)) >= 0
}

function averageTicketValue(total, count) {
    return count > 0 ? total / count : 0
}

function parseOrderAmountFilterCents(text) {
    var cleaned = textOf(text).replace(/[￥¥元,，\s]/g, "")
    if (cleaned.length === 0)
        return -1
    var yuan = Number(cleaned)
    if (isNaN(yuan) || yuan < 0)
        return -1
    return yuanToCents(yuan)
}

function orderAmountFilterBounds(minText, maxText) {
    var minCents = parseOrderAmountFilterCents(minText)
    var maxCents = parseOrderAmountFilterCents(maxText)
    if (minCents >= 0 && maxCents >= 0 && minCents > maxCents)
        return { minCents: maxCents, maxCents: minCents }
    return { minCents: minCents, maxCents: maxCents }
}

function orderAmountMatchesBounds(amountYuan, bounds) {
    var cents = yuanToCents(amountYuan)
    if (bounds.minCents >= 0 && cents < bounds.minCents)
        return false
    return !(bounds.maxCents >= 0 && cents > bounds.maxCents)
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

function buildPaymentSummary(rows, nowMs, excludeCents) {
    var summary = emptyPaymentSummary()
    for (var i = 0; rows && i < rows.length; ++i) {
        var row = rows[i]
        if (!orderIsEffective(row, nowMs))
            continue
        var amount = orderAmountYuan(row)
        summary.count += 1
        summary.total += amount
        if (!amountExcludedFromAverageTicket(amount, excludeCents)) {
            summary.averageCount += 1
            summary.averageTotal += amount
        }
        var refund = orderRefundYuan(row)
        if (refund > 0) {
            summary.refundCount += 1
            summary.refundTotal += refund
        }
        var coupon = orderCouponYuan(row)
        if (coupon > 0) {
            summary.discountCount += 1
            summary.discountTotal += coupon
        }
        summary.feeTotal += orderFeeYuan(row)
    }
    summary.receivableTotal = Math.max(0, summary.total - summary.refundTotal - summary.feeTotal - summary.discountTotal)
    summary.averageTicket = averageTicketValue(summary.averageTotal, summary.averageCount)
    return summary
}

// Filtering and sorting.

var sortTimeKeys = ["PayTime", "payTime", "paidAtText", "paidAt", "PaidAt", "CreateTime", "createTime", "createdAt",
                    "time"]

function orderSortTimeMillis(row) {
    var millis = dateTimeMillis(Values.firstValue(row, sortTimeKeys, undefined))
    return isNaN(millis) ? 0 : millis
}

// features: { discountOnly, refundOnly, bounds }. The channel travels with the query instead.
function paymentOrderMatchesFeature(row, features) {
    if (features.discountOnly && !(orderCouponYuan(row) > 0))
        return false
    if (features.refundOnly && !(orderRefundYuan(row) > 0 || orderStatusNumber(row) === 2))
        return false
    return orderAmountMatchesBounds(orderAmountYuan(row), features.bounds)
}

// Newest first; each row's time is read once, and equal times keep the load order.
function sortedByTimeDescending(rows) {
    return sortedByKeyDescending(rows, orderSortTimeMillis)
}

// Newest first by a key read once per row; equal keys keep the given order.
function sortedByKeyDescending(rows, keyOf) {
    var count = rows.length
    var keys = new Array(count)
    var order = new Array(count)
    for (var i = 0; i < count; ++i) {
        keys[i] = keyOf(rows[i])
        order[i] = i
    }
    order.sort(function (a, b) { return keys[b] - keys[a] || a - b })
    var result = new Array(count)
    for (var j = 0; j < count; ++j)
        result[j] = rows[order[j]]
    return result
}

function buildFilteredPaymentOrders(rows, features) {
    var list = Array.isArray(rows) ? rows : []
    if (features) {
        var kept = []
        for (var i = 0; i < list.length; ++i) {
            if (paymentOrderMatchesFeature(list[i], features))
                kept.push(list[i])
        }
        list = kept
    }
    return sortedByTimeDescending(list)
}

function featuresNarrow(features) {
    return !!features && (features.discountOnly || features.refundOnly || features.bounds.minCents >= 0
                          || features.bounds.maxCents >= 0)
}

// The rows in a newest-first order already known (indexes into the rows, one each), else sorted.
function newestFirstPaymentOrders(rows, newestFirst) {
    var list = Array.isArray(rows) ? rows : []
    if (!newestFirst || newestFirst.length !== list.length)
        return buildFilteredPaymentOrders(list, null)
    var result = new Array(list.length)
    for (var i = 0; i < list.length; ++i)
        result[i] = list[newestFirst[i]]
    return result
}

// Both cached lists from one sort: filtering the sorted rows keeps their order.
function buildPaymentOrderRows(rows, features, newestFirst) {
    var unfiltered = newestFirstPaymentOrders(rows, newestFirst)
    if (!featuresNarrow(features))
        return { filtered: unfiltered.slice(), unfiltered: unfiltered }
    var filtered = []
    for (var i = 0; i < unfiltered.length; ++i) {
        if (paymentOrderMatchesFeature(unfiltered[i], features))
            filtered.push(unfiltered[i])
    }
    return { filtered: filtered, unfiltered: unfiltered }
}

// The detail sheet's record: the list row, overlaid by the loaded detail where the
// detail has something to say (a blank text never hides the row's value).
function mergedOrderDetail(row, detail) {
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
