.pragma library
.import "../PageValues.js" as Values
.import "../orders/OrderValues.js" as Orders

// The store-platform orders as the order list, its table, menus, summary, export and the
// order detail read them. The platform sends every field under several spellings, so each
// field is read through its key list with a fixed fallback. Pure: the page hands in what it
// holds (orders, amount filter bounds, summary text, selected row and detail, text colour),
// so a binding that calls the page's forwarder follows every change of those.

var firstValue = Values.firstValue

var orderNoKeys = ["orderNo", "OrderNo", "id", "Id"]
var itemSummaryKeys = ["itemSummaryText", "ItemSummaryText"]
var itemsKeys = ["items", "Items", "orderItems", "products"]
var displayNameKeys = ["productDisplayName", "ProductDisplayName"]
var productNameKeys = ["productName", "ProductName"]
var specNameKeys = ["specName", "SpecName"]
var itemQuantityKeys = ["quantity", "Quantity"]
var orderAmountKeys = ["orderAmount", "amount"]
var discountAmountKeys = ["discountAmount"]
var availableQuantityKeys = ["availableQuantity"]
var orderQuantityKeys = ["quantity"]
var orderVerifiedQuantityKeys = ["verifiedQuantity", "usedQuantity"]
var orderTypeTextKeys = ["orderTypeText", "deliveryModeText", "serviceModeText"]
var modeTextKeys = ["deliveryModeText", "serviceModeText", "orderTypeText"]
var deliveryModeKeys = ["deliveryMode", "DeliveryMode"]
var entryTypeKeys = ["entryType", "EntryType"]
var orderTypeKeys = ["orderType", "OrderType"]
var orderStatusTextKeys = ["verifyStatusText", "latestVerifyStatusText"]
var orderStatusKeys = ["verifyStatus", "latestVerifyStatus"]
var orderOperatorKeys = ["latestVerifyOperatorAccount"]
var orderTimeKeys = ["latestVerifiedAtText", "paidAtText", "createdAtText", "createdAt"]
var actionsKeys = ["verifyActions", "VerifyActions"]
var verifyRecordsKeys = ["verifyRecords", "VerifyRecords"]
var revokeRecordsKeys = ["revokeRecords", "verifyRevokeRecords", "RevokeRecords", "VerifyRevokeRecords"]
var recordIdKeys = ["id", "Id", "recordId", "verifyRecordId"]
var actionRecordIdKeys = ["verifyRecordId", "recordId", "id", "Id"]
var verifyNoKeys = ["verifyNo", "VerifyNo"]
var revokeNoKeys = ["revokeNo", "RevokeNo"]
var actionVerifyNoKeys = ["verifyNo", "VerifyNo", "actionNo", "ActionNo"]
var actionNoKeys = ["actionNo", "ActionNo", "revokeNo", "RevokeNo", "verifyNo", "VerifyNo"]
var actionTypeKeys = ["actionType", "ActionType"]
var statusKeys = ["status", "Status"]
var statusTextKeys = ["statusText", "StatusText"]
var verifiedQuantityKeys = ["verifiedQuantity", "VerifiedQuantity"]
var verifiedAmountKeys = ["verifiedAmount", "VerifiedAmount"]
var verifiedAtKeys = ["verifiedAtText", "VerifiedAtText"]
var revokedAtKeys = ["revokedAtText", "RevokedAtText"]
var revocableQuantityKeys = ["revokableQuantity", "quantity"]
var ticketCodeKeys = ["ticketCode", "TicketCode"]
var ticketCodesKeys = ["ticketCodes", "TicketCodes"]
var operatorKeys = ["operatorAccount", "OperatorAccount"]
var actionTimeKeys = ["actionTimeText", "verifiedAtText", "VerifiedAtText", "revokedAtText", "RevokedAtText",
                      "createdAtText", "createdAt"]
var recordTimeKeys = ["verifiedAtText", "VerifiedAtText", "revokedAtText", "RevokedAtText", "createdAtText", "createdAt"]
var actionQuantityKeys = ["quantity", "Quantity", "verifiedQuantity", "VerifiedQuantity"]
var recordQuantityKeys = ["verifiedQuantity", "VerifiedQuantity", "quantity", "Quantity"]

var noVerificationModes = ["none", "shipping", "code"]
var noVerificationTexts = ["无需核销", "线下收银", "快递配送", "自动发码"]

var revokedColor = "#e53935"
var verifiedColor = "#16a34a"
var partialColor = "#f59e0b"

function textValue(object, keys, fallback) {
    return Values.textOf(firstValue(object, keys, fallback))
}

function numberOf(object, keys) {
    return Values.numberValue(firstValue(object, keys, undefined), 0)
}

function isObject(value) {
    return typeof value === "object" && value !== null
}

function listValue(object, keys) {
    const value = firstValue(object, keys, undefined)
    return Array.isArray(value) ? value : []
}

function isAbsent(value) {
    return value === undefined || value === null || value === ""
}

function copyOf(object) {
    const copy = {}
    for (const key in object)
        copy[key] = object[key]
    return copy
}

// Detail source and order texts

function zelDetailSource(detail, row) {
    return isObject(detail) && Object.keys(detail).length > 0 ? detail : row
}

function zelDetailValue(source, keys, fallback) {
    return firstValue(source, keys, fallback)
}

function zelOrderId(row) {
    return textValue(row, orderNoKeys, "")
}

function zelOrderItems(source) {
    return listValue(source, itemsKeys)
}

function zelItemDisplayName(item) {
    if (!isObject(item))
        return ""
    const display = textValue(item, displayNameKeys, "")
    if (display.length > 0)
        return display
    const name = textValue(item, productNameKeys, "")
    const spec = textValue(item, specNameKeys, "")
    return name.length > 0 && spec.length > 0 ? name + "（" + spec + "）" : name
}

function zelOrderTitle(row) {
    const summary = textValue(row, itemSummaryKeys, "")
    if (summary.length > 0)
        return summary
    const items = zelOrderItems(row)
    const parts = []
    for (let i = 0; i < items.length; ++i) {
        const name = zelItemDisplayName(items[i])
        if (name.length === 0)
            continue
        const quantity = numberOf(items[i], itemQuantityKeys)
        parts.push(quantity > 0 ? name + " x " + quantity : name)
    }
    if (parts.length > 0)
        return parts.join("；")
    const display = textValue(row, displayNameKeys, "")
    if (display.length > 0)
        return display
    const name = textValue(row, productNameKeys, qsTr("Zelmart商品"))
    const spec = textValue(row, specNameKeys, "")
    return spec.length > 0 ? name + "（" + spec + "）" : name
}

function zelOrderAmountYuan(row) {
    return numberOf(row, orderAmountKeys)
}

function zelDiscountAmountYuan(row) {
    return numberOf(row, discountAmountKeys)
}

function zelAvailableQuantity(row) {
    return numberOf(row, availableQuantityKeys)
}

function zelOrderTypeText(row) {
    return textValue(row, orderTypeTextKeys, qsTr("商品券"))
}

function zelOrderDoesNotRequireVerification(row) {
    if (noVerificationModes.indexOf(textValue(row, deliveryModeKeys, "").toLowerCase()) >= 0)
        return true
    if (textValue(row, entryTypeKeys, "").toLowerCase() === "offline"
            || textValue(row, orderTypeKeys, "").toLowerCase() === "offline")
        return true
    const modeText = textValue(row, modeTextKeys, "")
    for (let i = 0; i < noVerificationTexts.length; ++i) {
        if (modeText.indexOf(noVerificationTexts[i]) >= 0)
            return true
    }
    return false
}

// Verify actions: the order's own list when it sends one, else its verify records followed
// by its revoke records.

function zelVerifyRecords(source) {
    return listValue(source, verifyRecordsKeys)
}

function zelRevokeRecords(source) {
    const own = firstValue(source, revokeRecordsKeys, undefined)
    if (Array.isArray(own) && own.length > 0)
        return own
    const verifyRecords = zelVerifyRecords(source)
    let nested = []
    for (let i = 0; i < verifyRecords.length; ++i) {
        const list = firstValue(verifyRecords[i], revokeRecordsKeys, undefined)
        if (Array.isArray(list))
            nested = nested.concat(list)
    }
    return nested
}

function zelActionFromRecord(record, type) {
    const action = isObject(record) ? copyOf(record) : {}
    const revoke = type === "revoke"
    action.actionType = type
    if (isAbsent(action.actionNo))
        action.actionNo = textValue(record, revoke ? revokeNoKeys : verifyNoKeys, "")
    if (revoke) {
        action.status = firstValue(record, statusKeys, "revoked")
        action.statusText = firstValue(record, statusTextKeys, qsTr("已撤销"))
    } else {
        const quantity = firstValue(record, verifiedQuantityKeys, undefined)
        if (quantity !== undefined)
            action.quantity = quantity
        const amount = firstValue(record, verifiedAmountKeys, undefined)
        if (amount !== undefined)
            action.amount = amount
    }
    if (isAbsent(action.actionTimeText))
        action.actionTimeText = textValue(record, revoke ? revokedAtKeys : verifiedAtKeys, "")
    return action
}

function zelVerifyActions(source) {
    const own = firstValue(source, actionsKeys, undefined)
    if (Array.isArray(own) && own.length > 0)
        return own
    const actions = []
    const verifyRecords = zelVerifyRecords(source)
    for (let i = 0; i < verifyRecords.length; ++i)
        actions.push(zelActionFromRecord(verifyRecords[i], "verify"))
    const revokeRecords = zelRevokeRecords(source)
    for (let j = 0; j < revokeRecords.length; ++j)
        actions.push(zelActionFromRecord(revokeRecords[j], "revoke"))
    return actions
}

function zelActionNo(action) {
    return textValue(action, actionNoKeys, "")
}

function zelActionType(action) {
    if (!isObject(action))
        return ""
    const type = textValue(action, actionTypeKeys, "").toLowerCase()
    if (type === "verify" || type === "revoke")
        return type
    const number = zelActionNo(action).toUpperCase()
    if (number.startsWith("REV"))
        return "revoke"
    return number.startsWith("VER") ? "verify" : ""
}

function zelActionTypeText(action) {
    return zelActionType(action) === "revoke" ? qsTr("撤销") : qsTr("核销")
}

function zelActionTicketText(action) {
    const code = textValue(action, ticketCodeKeys, "")
    if (code.length > 0)
        return code
    const codes = firstValue(action, ticketCodesKeys, undefined)
    return Array.isArray(codes) ? codes.map(Values.textOf).join(", ") : ""
}

// Revocable verify records

function zelRecordCanRevoke(record) {
    if (!isObject(record) || textValue(record, recordIdKeys, "").length === 0)
        return false
    // A revocable quantity of 0 is a present value: the record's bought quantity does not stand in for it.
    if (numberOf(record, revocableQuantityKeys) <= 0)
        return false
    if (textValue(record, statusKeys, "valid").toLowerCase() === "revoked")
        return false
    return textValue(record, statusTextKeys, "").indexOf("撤销") < 0
}

function zelVerifyRecordForAction(source, action) {
    if (zelActionType(action) !== "verify")
        return null
    const recordId = textValue(action, actionRecordIdKeys, "")
    const verifyNo = textValue(action, actionVerifyNoKeys, "")
    const records = zelVerifyRecords(source)
    for (let i = 0; i < records.length; ++i) {
        const record = records[i]
        if (recordId.length > 0 && textValue(record, recordIdKeys, "") === recordId)
            return record
        if (verifyNo.length > 0 && textValue(record, verifyNoKeys, "") === verifyNo)
            return record
    }
    return zelRecordCanRevoke(action) ? action : null
}

function zelRowVerifyAction(row) {
    return isObject(row) && isObject(row._zelVerifyAction) ? row._zelVerifyAction : null
}

function zelRowVerifyRecord(row) {
    return isObject(row) && isObject(row._zelVerifyRecord) ? row._zelVerifyRecord : null
}

// Row views: the row's action first, else its record, else the order's own fields.

function rowView(row, actionKeys, recordKeys, orderKeys, fallback) {
    const action = zelRowVerifyAction(row)
    if (action !== null)
        return firstValue(action, actionKeys, fallback)
    const record = zelRowVerifyRecord(row)
    if (record !== null)
        return firstValue(record, recordKeys, fallback)
    return firstValue(row, orderKeys, fallback)
}

function zelOrderTime(row) {
    return Values.textOf(rowView(row, actionTimeKeys, recordTimeKeys, orderTimeKeys, qsTr("暂无时间")))
}

function zelVerifiedQuantity(row) {
    return Values.numberValue(rowView(row, actionQuantityKeys, recordQuantityKeys, orderVerifiedQuantityKeys,
                                      undefined), 0)
}

function zelVerifyOperator(row) {
    return Values.textOf(rowView(row, operatorKeys, operatorKeys, orderOperatorKeys, qsTr("暂无")))
}

// An order that needs no verification shows its return or refund in the status column instead.
function zelOrderRefundText(row) {
    const status = textValue(row, statusKeys, "").toLowerCase()
    if (status !== "refunded" && status !== "partial_refunded")
        return ""
    const text = textValue(row, statusTextKeys, "")
    if (text.length > 0)
        return text
    return status === "refunded" ? qsTr("已退款") : qsTr("部分退款")
}

// "valid" and "revoked" read as words; any other status is shown as sent, in lower case.
function recordStatusText(status) {
    if (status === "valid")
        return qsTr("有效")
    if (status === "revoked")
        return qsTr("已撤销")
    return status
}

function zelVerifyStatusText(row) {
    const action = zelRowVerifyAction(row)
    if (action !== null) {
        const text = textValue(action, statusTextKeys, "")
        if (text.length > 0)
            return text
        const type = zelActionType(action)
        if (type === "revoke")
            return qsTr("已撤销")
        const status = recordStatusText(textValue(action, statusKeys, "").toLowerCase())
        if (status.length > 0)
            return status
        if (type === "verify")
            return qsTr("核销")
    }
    const record = zelRowVerifyRecord(row)
    if (record !== null) {
        const text = textValue(record, statusTextKeys, "")
        if (text.length > 0)
            return text
        const status = recordStatusText(textValue(record, statusKeys, "").toLowerCase())
        if (status.length > 0)
            return status
    }
    if (zelOrderDoesNotRequireVerification(row))
        return zelOrderRefundText(row) || qsTr("无需核销")
    const orderText = textValue(row, orderStatusTextKeys, "")
    if (orderText.length > 0)
        return orderText
    const status = textValue(row, orderStatusKeys, "").toLowerCase()
    if (status === "unverified")
        return qsTr("未核销")
    if (status === "partial_verified")
        return qsTr("部分核销")
    if (status === "verified")
        return qsTr("已核销")
    if (status === "revoked")
        return qsTr("已撤销")
    return status.length > 0 ? status : qsTr("暂无")
}

// The tests run in this order, so a verify action whose status is "revoked" is red.
function zelVerifyStatusColor(row, primaryTextColor) {
    const action = zelRowVerifyAction(row)
    const record = zelRowVerifyRecord(row)
    const type = action !== null ? zelActionType(action) : ""
    const status = (action !== null ? textValue(action, statusKeys, "")
                                    : record !== null ? textValue(record, statusKeys, "")
                                                      : textValue(row, orderStatusKeys, "")).toLowerCase()
    const text = zelVerifyStatusText(row)
    if (type === "revoke" || status === "revoked" || text.indexOf("撤销") >= 0)
        return revokedColor
    if (type === "verify" || status === "valid" || status === "verified" || text.indexOf("已核销") >= 0
            || text === qsTr("有效"))
        return verifiedColor
    if (status === "partial_verified" || text.indexOf("部分") >= 0)
        return partialColor
    return primaryTextColor
}

// List rows: `bounds` is the page's amount filter ({ minCents, maxCents }, -1 open).

function zelFilteredOrders(orders, bounds) {
    const list = Array.isArray(orders) ? orders : []
    const result = []
    for (let i = 0; i < list.length; ++i) {
        if (Orders.orderAmountMatchesBounds(zelOrderAmountYuan(list[i]), bounds))
            result.push(list[i])
    }
    return result
}

// One row per verify action, so that every verification and revocation of a multi-use order
// is a row of its own; an order without actions is its own row.
function zelDisplayOrders(orders, bounds) {
    const filtered = zelFilteredOrders(orders, bounds)
    const rows = []
    for (let i = 0; i < filtered.length; ++i) {
        const order = filtered[i]
        const actions = zelVerifyActions(order)
        if (actions.length === 0) {
            rows.push(order)
            continue
        }
        for (let j = 0; j < actions.length; ++j) {
            const row = copyOf(order)
            row._zelVerifyAction = actions[j]
            const record = zelVerifyRecordForAction(order, actions[j])
            if (record !== null)
                row._zelVerifyRecord = record
            rows.push(row)
        }
    }
    return rows
}

function parsedSummary(summaryJson) {
    const text = Values.textOf(summaryJson)
    try {
        const parsed = JSON.parse(text.length > 0 ? text : "{}")
        return isObject(parsed) && !Array.isArray(parsed) && Object.keys(parsed).length > 0 ? parsed : null
    } catch (e) {
        return null
    }
}

// The server's summary covers the whole query, so it stands even while the amount filter
// narrows the list; without one the loaded orders (not their display rows) are summed.
function zelSummary(summaryJson, orders, bounds) {
    const server = parsedSummary(summaryJson)
    if (server !== null) {
        return {
            count: Values.numberValue(server.orderCount, 0),
            total: Values.numberValue(server.orderAmount, 0),
            discountTotal: Values.numberValue(server.discountAmount, 0),
            quantity: Values.numberValue(server.quantity, 0),
            verifiedQuantity: Values.numberValue(server.verifiedQuantity, 0),
            availableQuantity: Values.numberValue(server.availableQuantity, 0)
        }
    }
    const filtered = zelFilteredOrders(orders, bounds)
    const summary = { count: filtered.length, total: 0, discountTotal: 0, quantity: 0, verifiedQuantity: 0,
                      availableQuantity: 0 }
    for (let i = 0; i < filtered.length; ++i) {
        const order = filtered[i]
        summary.total += zelOrderAmountYuan(order)
        summary.discountTotal += zelDiscountAmountYuan(order)
        summary.quantity += numberOf(order, orderQuantityKeys)
        summary.verifiedQuantity += zelVerifiedQuantity(order)
        summary.availableQuantity += zelAvailableQuantity(order)
    }
    return summary
}

function zelOrderAccessibleText(row) {
    return [qsTr("订单号 ") + zelOrderId(row),
            qsTr("商品名称 ") + zelOrderTitle(row),
            qsTr("订单金额 ") + Values.formatYuan(zelOrderAmountYuan(row)) + qsTr(" 元"),
            qsTr("优惠金额 ") + Values.formatYuan(zelDiscountAmountYuan(row)) + qsTr(" 元"),
            qsTr("订单类型 ") + zelOrderTypeText(row),
            qsTr("核销状态 ") + zelVerifyStatusText(row),
            qsTr("核销数量 ") + zelVerifiedQuantity(row),
            qsTr("核销时间 ") + zelOrderTime(row),
            qsTr("核销员工 ") + zelVerifyOperator(row)].join("，")
}
