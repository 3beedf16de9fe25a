.pragma library
.import "../PageValues.js" as Values
.import "OrderValues.js" as Orders
.import "../details/ComplaintDetailItems.js" as ComplaintItems

// Rows of group-buy verification records and complaints: field readers, the
// platform and status filters, newest-first order, the group-buy summary and the
// screen-reader texts. A record's status text comes from the group-buy
// controller and is handed in as `statusText`; times, the amount filter and the
// average-ticket exclusion are the payment list's rules, read by `rules` (the
// order controller, or null).

function textOver(row, keys, fallback) {
    var text = Values.textOf(Values.firstValue(row, keys, ""))
    return text.length > 0 ? text : fallback
}

function yuanOver(row, keys) {
    return Values.numberValue(Values.firstValue(row, keys, undefined), 0)
}

var orderAmountKeys = ["OrderAmount", "orderAmount", "order_amount", "Amount", "amount"]
var paidAmountKeys = ["PayAmount", "payAmount", "pay_amount", "ActualAmount", "actualAmount", "ReceivedAmount",
                      "receivedAmount", "RealAmount", "realAmount"]
var timeKeys = ["UseTime", "useTime", "CreateTime", "createTime", "CreatedAt", "createdAt", "time"]

function groupOrderId(row) {
    return textOver(row, ["Id", "id", "ID", "OrderId", "orderId", "UseRecordId", "useRecordId"], "")
}

function groupUseRecordId(row) {
    return Values.numberValue(Values.firstValue(row, ["Id", "id", "ID", "UseRecordId", "useRecordId", "recordId",
                                                      "RecordId"], undefined), 0)
}

function groupCouponCode(row) {
    return textOver(row, ["Code", "code", "CouponCode", "couponCode", "coupon_code"], "")
}

function groupOrderTitle(row) {
    return textOver(row, ["DealTitle", "dealTitle", "deal_title", "ProductName", "productName", "product_name", "Title",
                          "title", "Name", "name", "GoodsName", "goodsName", "goods_name", "PackageName",
                          "packageName"], qsTr("团购券"))
}

function groupOrderTime(row) {
    return textOver(row, timeKeys, qsTr("暂无时间"))
}

function groupOrderTimeValue(row) {
    return Values.firstValue(row, timeKeys, null)
}

function groupOrderSortTimeMillis(rules, row) {
    var millis = rules ? rules.orderTimeMillis(groupOrderTimeValue(row)) : NaN
    return isNaN(millis) ? 0 : millis
}

// Platform: type 1 is Meituan; the sent platform text names it otherwise.

function groupTypeNumber(row) {
    return Values.numberValue(Values.firstValue(row, ["Type", "type"], undefined), 0)
}

function groupPlatformRawText(row) {
    return textOver(row, ["TypeStr", "typeStr", "platform", "source"], "")
}

function groupOrderHasType(row) {
    return !!row && (row.Type !== undefined || row.type !== undefined)
}

function groupOrderIsMeituan(row) {
    var text = groupPlatformRawText(row).toLowerCase()
    return groupTypeNumber(row) === 1 || text.indexOf("美团") >= 0 || text.indexOf("meituan") >= 0
}

function groupPlatformText(row) {
    var text = groupPlatformRawText(row)
    if (text.length > 0)
        return text
    return groupTypeNumber(row) === 1 ? qsTr("美团") : qsTr("抖音")
}

function groupOrderMatchesPlatform(row, platformFilter) {
    var text = groupPlatformRawText(row).toLowerCase()
    if (platformFilter === "mt")
        return groupTypeNumber(row) === 1 || text.indexOf("美团") >= 0 || text.indexOf("meituan") >= 0
    if (platformFilter === "dy")
        return (groupOrderHasType(row) && groupTypeNumber(row) !== 1) || text.indexOf("抖音") >= 0
                || text.indexOf("douyin") >= 0
    return true
}

// Status: 0 normal, 1 revoked, another number as sent; a refunded record has none.

function statusTextMentionsRefund(statusText) {
    var text = Values.textOf(statusText).toLowerCase()
    return text.indexOf("退款") >= 0 || text.indexOf("refund") >= 0
}

function groupOrderStatusNumber(row, statusText) {
    if (statusTextMentionsRefund(statusText))
        return undefined
    var value = row ? Values.firstValue(row, ["Status", "status"], undefined) : undefined
    if (value === undefined)
        return undefined
    if (typeof value === "number")
        return value
    var text = Values.textOf(value).trim().toLowerCase()
    if (text === "0" || text === "normal" || text.indexOf("正常") >= 0)
        return 0
    if (text === "1" || text.indexOf("revoke") >= 0 || text.indexOf("撤销") >= 0)
        return 1
    return undefined
}

function groupOrderStatusColor(row, statusText) {
    return groupOrderStatusNumber(row, statusText) === 1 || statusTextMentionsRefund(statusText) ? "#e53935"
                                                                                                : "#16a34a"
}

function groupOrderMatchesStatus(row, statusFilter, statusText) {
    return statusFilter !== "revoked" || groupOrderStatusNumber(row, statusText) === 1
}

// Amounts, yuan.

function groupOrderAmountYuan(row) {
    return yuanOver(row, orderAmountKeys)
}

function groupMerchantDiscountYuan(row) {
    return yuanOver(row, ["Mdiscount", "mDiscount", "mdiscount", "merchantDiscount"])
}

function groupPlatformDiscountYuan(row) {
    return yuanOver(row, ["Pdiscount", "pDiscount", "pdiscount", "platformDiscount"])
}

function groupActualAmountYuan(row) {
    var paid = Values.firstValue(row, paidAmountKeys, undefined)
    if (paid !== undefined)
        return Values.numberValue(paid, 0)
    return Math.max(0, groupOrderAmountYuan(row) - groupMerchantDiscountYuan(row) - groupPlatformDiscountYuan(row))
}

function groupOrderAmountText(row) {
    if (Values.firstValue(row, orderAmountKeys, undefined) === undefined)
        return qsTr("暂无金额")
    return "¥ " + Values.formatYuan(groupOrderAmountYuan(row))
}

function groupActualAmountText(row) {
    if (Values.firstValue(row, paidAmountKeys.concat(orderAmountKeys), undefined) === undefined)
        return qsTr("暂无金额")
    return "¥ " + Values.formatYuan(groupActualAmountYuan(row))
}

// Rows and summary. filters: { platform, status, bounds } or null for every row;
// statusTextOf(row) gives the controller's status text of a record.

function groupOrderPassesFilters(row, filters, statusTextOf) {
    if (!groupOrderMatchesPlatform(row, filters.platform))
        return false
    if (filters.status === "revoked" && !groupOrderMatchesStatus(row, filters.status, statusTextOf(row)))
        return false
    return Orders.orderAmountMatchesBounds(groupOrderAmountYuan(row), filters.bounds)
}

function buildFilteredGroupOrders(rows, filters, statusTextOf, rules) {
    var list = Array.isArray(rows) ? rows : []
    if (filters) {
        list = list.filter(function (row) { return groupOrderPassesFilters(row, filters, statusTextOf) })
    }
    return Orders.sortedByTimeDescending(rules, list, groupOrderTimeValue)
}

// Both cached lists from one sort: filtering the sorted rows keeps their order.
function buildGroupOrderRows(rows, filters, statusTextOf, rules) {
    var unfiltered = buildFilteredGroupOrders(rows, null, statusTextOf, rules)
    var filtered = []
    for (var i = 0; i < unfiltered.length; ++i) {
        if (groupOrderPassesFilters(unfiltered[i], filters, statusTextOf))
            filtered.push(unfiltered[i])
    }
    return { filtered: filtered, unfiltered: unfiltered }
}

function emptyGroupSummary() {
    return { count: 0, total: 0, receivableTotal: 0, averageCount: 0, averageTotal: 0, averageTicket: 0, mtCount: 0,
             mtTotal: 0, mtReceivableTotal: 0, mtAverageCount: 0, mtAverageTotal: 0, mtAverageTicket: 0, dyCount: 0,
             dyTotal: 0, dyReceivableTotal: 0, dyAverageCount: 0, dyAverageTotal: 0, dyAverageTicket: 0 }
}

// The average ticket averages order amounts; excluded amounts still count in the totals.
function buildGroupSummary(rows, excludeCents, rules) {
    var summary = emptyGroupSummary()
    for (var i = 0; rows && i < rows.length; ++i) {
        var row = rows[i]
        var amount = groupOrderAmountYuan(row)
        var actual = groupActualAmountYuan(row)
        var counted = !rules || !rules.amountExcludedFromAverageTicket(amount, excludeCents)
        var prefixes = ["", groupOrderIsMeituan(row) ? "mt" : "dy"]
        for (var p = 0; p < prefixes.length; ++p) {
            var prefix = prefixes[p]
            summary[field(prefix, "count")] += 1
            summary[field(prefix, "total")] += amount
            summary[field(prefix, "receivableTotal")] += actual
            if (counted) {
                summary[field(prefix, "averageCount")] += 1
                summary[field(prefix, "averageTotal")] += amount
            }
        }
    }
    var all = ["", "mt", "dy"]
    for (var a = 0; a < all.length; ++a) {
        var total = summary[field(all[a], "averageTotal")]
        var count = summary[field(all[a], "averageCount")]
        summary[field(all[a], "averageTicket")] = rules ? rules.averageTicketValue(total, count) : 0
    }
    return summary
}

function field(prefix, name) {
    return prefix.length === 0 ? name : prefix + name.charAt(0).toUpperCase() + name.substring(1)
}

// Screen-reader texts.

function groupOrderAccessibleText(row, statusText) {
    return [qsTr("订单号 ") + groupOrderId(row), qsTr("商品名称 ") + groupOrderTitle(row),
            qsTr("平台 ") + groupPlatformText(row), qsTr("券码 ") + groupCouponCode(row),
            qsTr("订单金额 ") + groupOrderAmountText(row), qsTr("实付金额 ") + groupActualAmountText(row),
            qsTr("状态 ") + Values.textOf(statusText), qsTr("时间 ") + groupOrderTime(row)].join(qsTr("，"))
}

// A complaint row's state in words: the service sends a code (0, 10, "PROCESSING" ...), which the
// detail screen's rule turns into text; an absent state reads as pending.
function complaintRowStatusText(row) {
    const value = Values.firstValue(row, ["StatusStr", "statusText", "status"], undefined)
    return ComplaintItems.statusTextOf(Values.textOf(value).trim().length > 0 ? value : undefined)
}

function complaintOrderAccessibleText(row) {
    return [qsTr("订单号 ") + textOver(row, ["id", "Id", "transactionId", "TransactionId"], qsTr("未知订单")),
            qsTr("状态 ") + complaintRowStatusText(row),
            qsTr("时间 ") + textOver(row, ["complaintTime", "ComplaintTime", "createdAt", "createTime"], qsTr("暂无")),
            qsTr("内容 ") + textOver(row, ["Content", "content", "description", "Description"], qsTr("暂无"))]
            .join(qsTr("，"))
}

var complaintStatusTexts = { "-1": qsTr("全部"), "0": qsTr("待处理"), "1": qsTr("处理中"), "2": qsTr("客户新回复"),
                             "10": qsTr("已完成"), "11": qsTr("用户撤诉") }

function complaintStatusFilterText(filter) {
    var key = String(Number(filter))
    return complaintStatusTexts.hasOwnProperty(key) ? complaintStatusTexts[key] : qsTr("全部")
}
