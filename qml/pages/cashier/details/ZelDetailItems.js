.pragma library
.import "../PageValues.js" as Values

// The content of one store-platform order's detail: its lists (card codes, refunds,
// appointments, after-sale requests), the verify record a revocation would revoke, whether
// the revocation is offered, and the detail-list items of the sheet. `page` is the cashier
// page root; every order field is read through the page's store-platform order readers, so a
// binding on these functions follows the selected row, the loaded detail and the controller.

var noneText = qsTr("暂无")
var recordIdKeys = ["id", "Id", "recordId", "verifyRecordId"]

function isObject(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value)
}

function sourceOf(page, source) {
    return source === undefined || source === null ? page.zelDetailSource() : source
}

function listOf(page, source, keys) {
    const value = Values.firstValue(sourceOf(page, source), keys, undefined)
    return Array.isArray(value) ? value : []
}

function cardCodes(page, source) { return listOf(page, source, ["cardCodes", "CardCodes"]) }
function refundOrders(page, source) { return listOf(page, source, ["refundOrders", "refunds", "RefundOrders", "Refunds"]) }
function appointments(page, source) { return listOf(page, source, ["appointments", "Appointments"]) }
function afterSaleRequests(page, source) {
    return listOf(page, source, ["afterSaleRequests", "afterSales", "AfterSaleRequests"])
}

function summaryObjectValue(page, source, objectKeys, valueKeys, fallback) {
    const object = Values.firstValue(sourceOf(page, source), objectKeys, undefined)
    return isObject(object) ? Values.firstValue(object, valueKeys, fallback) : fallback
}

// An order entered at the till: its refund is a return.
function orderIsOffline(order) {
    const entry = Values.textOf(Values.firstValue(order, ["entryType"],
                                                  Values.firstValue(order, ["orderEntryType"], "")))
    if (entry.toLowerCase() === "offline")
        return true
    const mode = Values.textOf(Values.firstValue(order, ["serviceModeText"],
                                                 Values.firstValue(order, ["orderTypeText"], "")))
    return mode.indexOf("线下收银") >= 0
}

// --- the verify record a revocation revokes -----------------------------------------------

function recordIdOf(record) {
    return isObject(record) ? Values.textOf(Values.firstValue(record, recordIdKeys, "")).trim() : ""
}

function latestVerifyRecord(page, source) {
    if (isObject(source) && isObject(source._zelVerifyRecord)) {
        const record = source._zelVerifyRecord
        return page.zelRecordCanRevoke(record) === true ? record : {}
    }
    if (isObject(source) && isObject(source._zelVerifyAction)) {
        const matched = page.zelVerifyRecordForAction(source, source._zelVerifyAction)
        return isObject(matched) && page.zelRecordCanRevoke(matched) === true ? matched : {}
    }
    const records = page.zelVerifyRecords(source)
    for (let i = 0; i < records.length; ++i) {
        if (page.zelRecordCanRevoke(records[i]) === true)
            return records[i]
    }
    return {}
}

// The order a revocation works on: the detail the sheet shows, which holds the verify records a
// list row may lack; a row that stands for one verify action keeps that action, matched against
// the detail's records.
function revokeSource(page) {
    const row = page.selectedZelOrderRow
    const detail = page.zelDetailSource()
    if (detail === row || !isObject(row) || !isObject(row._zelVerifyAction))
        return detail
    const source = {}
    for (const key in detail)
        source[key] = detail[key]
    source._zelVerifyAction = row._zelVerifyAction
    return source
}

function latestVerifyRecordId(page, source) {
    const from = sourceOf(page, source)
    if (isObject(from) && isObject(from._zelVerifyAction))
        return recordIdOf(latestVerifyRecord(page, from))
    // The order's own record id is taken as the server sent it, revocable or not.
    const ownKeys = ["latestVerifyRecordId", "verifyRecordId", "recordId"]
    const own = Values.textOf(Values.firstValue(from, ownKeys, "")).trim()
    return own.length > 0 ? own : recordIdOf(latestVerifyRecord(page, from))
}

// The quantity the revoke dialog proposes: the chosen record's whole revocable quantity.
function proposedRevokeQuantity(page, source) {
    const record = latestVerifyRecord(page, source)
    const quantity = Values.numberValue(Values.firstValue(record, ["revokableQuantity", "quantity"], 1), 1)
    return Math.max(1, Math.floor(quantity))
}

function canRevoke(page, row) {
    const zel = page.zelController()
    if (zel.zelAuthenticated !== true || typeof zel.zelHasPermission !== "function"
            || zel.zelHasPermission("verify.revoke") !== true)
        return false
    if (recordIdOf(latestVerifyRecord(page, row)).length > 0)
        return true
    if (isObject(row) && row._zelVerifyAction !== undefined && row._zelVerifyAction !== null)
        return false
    const target = row === undefined || row === null ? page.selectedZelOrderRow : row
    return Number(page.zelVerifiedQuantity(target)) > 0
}

// --- detail items -----------------------------------------------------------------------

function isEmptyValue(value) {
    return value === undefined || value === null || value === "" || value === 0 || value === false
}

function section(title) {
    return { type: "section", title: title }
}

function row(label, value) {
    return { type: "row", label: label, value: isEmptyValue(value) ? noneText : String(value) }
}

function pushIfValue(items, label, value) {
    if (isEmptyValue(value))
        return
    const text = String(value).trim()
    if (text.length > 0)
        items.push({ type: "row", label: label, value: text })
}

// The line total as sent; without one, the unit price times the quantity.
function subtotalText(item) {
    const sent = Values.textOf(Values.firstValue(item, ["totalAmount", "amount", "Amount"], ""))
    if (sent.length > 0)
        return sent
    const price = Values.textOf(Values.firstValue(item, ["price", "unitAmount", "UnitAmount"], ""))
    const quantity = Number(Values.firstValue(item, ["quantity", "Quantity"], NaN))
    if (price.length === 0 || !isFinite(quantity))
        return "0"
    return Values.formatCents(Values.amountCentsFromText(price) * quantity)
}

function productItems(page, items) {
    const list = [{ type: "productHeader" }]
    for (let i = 0; i < items.length; ++i) {
        const item = items[i]
        const name = Values.textOf(Values.firstValue(item, ["productName", "ProductName"],
                                                     page.zelItemDisplayName(item)))
        const spec = Values.textOf(Values.firstValue(item, ["specName", "SpecName"], ""))
        list.push({
            type: "productRow",
            name: name.length > 0 ? name : noneText,
            spec: spec.length > 0 ? spec : qsTr("无"),
            quantity: Values.textOf(Values.firstValue(item, ["quantity", "Quantity"], "0")),
            unitPrice: Values.textOf(Values.firstValue(item, ["price", "unitAmount", "UnitAmount"], "0")),
            subtotal: subtotalText(item)
        })
    }
    return list
}

function orderSection(page, items, source, selected) {
    const value = function (keys, fallback) { return page.zelDetailValue(keys, fallback) }
    const ifValue = function (label, keys) { pushIfValue(items, label, value(keys, "")) }
    items.push(section(qsTr("订单信息")))
    items.push(row(qsTr("订单号"), value(["orderNo", "OrderNo"], page.zelOrderId(selected))))
    ifValue(qsTr("Tillmoro订单号"), ["tillmoroOrderNo", "payOrderNo"])
    pushIfValue(items, Values.textOf(value(["providerOrderNoLabel"], qsTr("支付宝/微信订单号"))),
                value(["thirdPartyPaymentOrderNo", "thirdPartyOrderNo"], ""))
    const products = page.zelOrderItems(source)
    if (products.length > 0) {
        const rows = productItems(page, products)
        for (let i = 0; i < rows.length; ++i)
            items.push(rows[i])
    } else {
        items.push(row(qsTr("商品明细"), value(["itemSummaryText", "ItemSummaryText", "productDisplayName", "productName"],
                                           page.zelOrderTitle(selected))))
    }
    items.push(row(qsTr("购买数量"), value(["quantity"], "0")))
    items.push(row(qsTr("核销数量"), value(["verifiedQuantity", "usedQuantity"], "0")))
    ifValue(qsTr("履约凭证"), ["fulfillmentCode"])
    ifValue(qsTr("优惠前金额"), ["originalAmount"])
    const amount = Values.numberValue(value(["orderAmount", "amount"], page.zelOrderAmountYuan(selected)), 0)
    items.push(row(qsTr("订单金额"), qsTr("¥ ") + Values.formatYuan(amount)))
    ifValue(qsTr("单次金额"), ["unitAmount"])
    const discount = Values.numberValue(value(["discountAmount"], page.zelDiscountAmountYuan(selected)), 0)
    items.push(row(qsTr("优惠总额"), qsTr("¥ ") + Values.formatYuan(discount)))
    ifValue(qsTr("优惠券优惠"), ["couponDiscountAmount"])
    ifValue(qsTr("支付优惠"), ["paymentDiscountAmount"])
    ifValue(qsTr("单次优惠金额"), ["unitDiscountAmount"])
    ifValue(qsTr("已退款金额"), ["refundedAmount"])
    ifValue(qsTr("支付方式"), ["paymentMethod"])
    ifValue(qsTr("下单门店"), ["purchaseStoreName"])
    ifValue(qsTr("收款门店"), ["paymentStoreName"])
    ifValue(qsTr("核销使用门店"), ["latestVerifyStoreName"])
    ifValue(qsTr("核销时间"), ["latestVerifiedAtText"])
    ifValue(qsTr("撤销时间"), ["latestVerifyRevokedAtText"])
    ifValue(qsTr("核销员工"), ["latestVerifyOperatorAccount"])
    ifValue(qsTr("收银员"), ["cashierAccount"])
    items.push(row(qsTr("订单类型"), value(["orderTypeText", "deliveryModeText", "serviceModeText"],
                                       page.zelOrderTypeText(selected))))
    items.push(row(qsTr("核销状态"), page.zelVerifyStatusText(source)))
    ifValue(qsTr("订单状态"), ["statusText"])
    ifValue(qsTr("支付状态"), ["payStatusText"])
}

function fulfilmentSection(page, items) {
    const fields = [[qsTr("服务方式"), "serviceModeText"], [qsTr("配送方式"), "deliveryModeText"],
                    [qsTr("配送状态"), "deliveryStatusText"], [qsTr("发货方式"), "shippingMethodText"],
                    [qsTr("联系人"), "receiverName"], [qsTr("联系电话"), "receiverPhone"],
                    [qsTr("地址"), "receiverAddress"], [qsTr("快递公司"), "expressCompany"],
                    [qsTr("快递单号"), "expressNo"], [qsTr("发货时间"), "shippedAtText"]]
    // Always shown, so the cashier sees that the order has no fulfilment data.
    items.push(section(qsTr("履约信息")))
    for (let i = 0; i < fields.length; ++i)
        pushIfValue(items, fields[i][0], page.zelDetailValue([fields[i][1]], ""))
}

function cardCodeSection(page, items, source) {
    const codes = cardCodes(page, source)
    const issued = Values.numberValue(summaryObjectValue(page, source, ["cardCodeSummary", "CardCodeSummary"],
                                                         ["issued", "Issued"], 0), 0)
    if (codes.length === 0 && !(issued > 0))
        return
    items.push(section(qsTr("自动发码")))
    items.push(row(qsTr("已发卡密"), issued > 0 ? issued : codes.length))
    for (let i = 0; i < codes.length; ++i) {
        const code = codes[i]
        items.push(row(qsTr("卡密") + (i + 1), Values.firstValue(code, ["maskedCode", "MaskedCode"], noneText)))
        pushIfValue(items, qsTr("发放时间"), Values.firstValue(code, ["issuedAtText", "IssuedAtText"], ""))
        pushIfValue(items, qsTr("状态"), Values.firstValue(code, ["statusText", "status", "Status"], ""))
    }
}

// A titled list: one numbered row per entry, then the entry's fields that have a value.
function listSection(items, title, entries, heading, fields) {
    if (entries.length === 0)
        return
    items.push(section(title))
    for (let i = 0; i < entries.length; ++i) {
        const entry = entries[i]
        items.push(row(heading.label + (i + 1), Values.firstValue(entry, heading.keys, heading.fallback)))
        for (let f = 0; f < fields.length; ++f)
            pushIfValue(items, fields[f][0], Values.firstValue(entry, fields[f][1], ""))
    }
}

function journalSection(page, items, source) {
    const actions = page.zelVerifyActions(source)
    if (actions.length === 0)
        return
    items.push(section(qsTr("核销流水")))
    for (let i = 0; i < actions.length; ++i) {
        const action = actions[i]
        const revoke = page.zelActionType(action) === "revoke"
        const status = page.zelVerifyStatusText({ _zelVerifyAction: action })
        items.push(row(qsTr("流水") + (i + 1), page.zelActionTypeText(action) + " " + status))
        pushIfValue(items, qsTr("业务流水号"), page.zelActionNo(action))
        pushIfValue(items, qsTr("核销记录号"), Values.firstValue(action, ["verifyRecordId", "recordId", "id", "Id"], ""))
        pushIfValue(items, qsTr("券码"), page.zelActionTicketText(action))
        items.push(row(qsTr("数量"),
                       Values.firstValue(action, ["quantity", "Quantity", "verifiedQuantity", "VerifiedQuantity"], "0")))
        pushIfValue(items, qsTr("金额"),
                    Values.firstValue(action, ["amount", "Amount", "verifiedAmount", "VerifiedAmount"], ""))
        pushIfValue(items, qsTr("核销门店"), Values.firstValue(action, ["storeName", "StoreName"], ""))
        pushIfValue(items, revoke ? qsTr("撤销员工") : qsTr("核销员工"),
                    Values.firstValue(action, ["operatorAccount", "OperatorAccount"], ""))
        const timeKeys = revoke ? ["actionTimeText", "revokedAtText", "RevokedAtText"]
                                : ["actionTimeText", "verifiedAtText", "VerifiedAtText"]
        pushIfValue(items, revoke ? qsTr("撤销时间") : qsTr("核销时间"), Values.firstValue(action, timeKeys, ""))
        pushIfValue(items, qsTr("撤销原因"), Values.firstValue(action, ["reason"], ""))
    }
}

function detailItems(page) {
    const items = []
    const source = page.zelDetailSource()
    const selected = page.selectedZelOrderRow
    orderSection(page, items, source, selected)
    fulfilmentSection(page, items)
    cardCodeSection(page, items, source)
    listSection(items, qsTr("退款记录"), refundOrders(page, source),
                { label: qsTr("退款"), keys: ["refundNo", "id", "Id"], fallback: noneText },
                [[qsTr("退款金额"), ["refundAmount", "amount", "Amount"]], [qsTr("退款数量"), ["quantity", "Quantity"]],
                 [qsTr("退款状态"), ["statusText", "StatusText", "status", "Status"]], [qsTr("退款原因"), ["reason", "Reason"]],
                 [qsTr("操作员"), ["operatorAccount", "OperatorAccount"]],
                 [qsTr("退款时间"), ["refundedAtText", "createdAtText", "RefundedAtText", "CreatedAtText"]]])
    listSection(items, qsTr("预约记录"), appointments(page, source),
                { label: qsTr("预约"), keys: ["appointmentNo", "id", "Id"], fallback: noneText },
                [[qsTr("开始时间"), ["startAtText", "startAt", "appointmentTimeText", "serviceTimeText"]],
                 [qsTr("结束时间"), ["endAtText", "endAt"]], [qsTr("预约门店"), ["storeName", "StoreName"]],
                 [qsTr("服务方式"), ["serviceModeText", "serviceMode"]], [qsTr("预约数量"), ["quantity"]],
                 [qsTr("预约状态"), ["statusText", "StatusText", "status", "Status"]], [qsTr("房间"), ["roomName", "room"]],
                 [qsTr("备注"), ["note", "remark", "remarks"]]])
    listSection(items, qsTr("售后申请"), afterSaleRequests(page, source),
                { label: qsTr("售后"), keys: ["typeText", "type"], fallback: qsTr("售后申请") },
                [[qsTr("售后状态"), ["statusText", "status"]], [qsTr("申请内容"), ["message"]],
                 [qsTr("申请数量"), ["quantity"]], [qsTr("申请退款金额"), ["refundAmount"]], [qsTr("商家回复"), ["reply"]],
                 [qsTr("申请时间"), ["createdAtText", "createdAt"]]])
    journalSection(page, items, source)
    const revocable = canRevoke(page, revokeSource(page))
    const message = Values.textOf(page.zelActionMessage)
    if (revocable || message.length > 0) {
        items.push(section(qsTr("订单操作")))
        if (message.length > 0)
            items.push({ type: "message", value: message, danger: page.zelActionError === true })
        if (revocable)
            items.push({ type: "button", text: qsTr("撤销核销券"), action: "zelRevoke", enabled: true })
    }
    return items
}
