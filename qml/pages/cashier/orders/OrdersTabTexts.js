.pragma library
.import "../PageValues.js" as Values

// Texts of the mobile orders tab and its rows: kind bar, summary figures and their spoken
// sentence, status line, toolbar names and the complaint row's fields. `page` is the cashier
// page root; amounts go through its formatYuan, records through its field readers.

// The store-platform kind stands before complaints.
const kinds = [{ text: qsTr("收款订单"), kind: 0 }, { text: qsTr("团购订单"), kind: 1 },
               { text: qsTr("Zelmart"), kind: 3 }, { text: qsTr("客诉订单"), kind: 2 }]

const zelBarPermissions = ["order.read", "order.refund", "appointment.manage"]

function listName(kind) {
    switch (kind) {
    case 1:
        return qsTr("团购订单列表")
    case 2:
        return qsTr("客诉订单列表")
    case 3:
        return qsTr("Zelmart订单列表")
    }
    return qsTr("收款订单列表")
}

function accessibilityListName(kind) {
    return ["paymentOrders", "groupOrders", "complaintOrders", "zelOrders"][kind] || "paymentOrders"
}

// Title, summary field and whether it is a count, in grid order.
const summaryFields = {
    0: [[qsTr("订单金额(元)"), "total"], [qsTr("有效订单(笔)"), "count", true],
        [qsTr("收款客单价(元)"), "averageTicket"], [qsTr("退款金额(元)"), "refundTotal"],
        [qsTr("退款(笔)"), "refundCount", true], [qsTr("手续费(元)"), "feeTotal"],
        [qsTr("优惠金额(元)"), "discountTotal"], [qsTr("优惠(笔)"), "discountCount", true],
        [qsTr("实收金额(元)"), "receivableTotal"]],
    1: [[qsTr("订单总金额(元)"), "total"], [qsTr("总笔数"), "count", true],
        [qsTr("团购客单价(元)"), "averageTicket"], [qsTr("美团金额(元)"), "mtTotal"],
        [qsTr("美团笔数"), "mtCount", true], [qsTr("美团客单价(元)"), "mtAverageTicket"],
        [qsTr("抖音金额(元)"), "dyTotal"], [qsTr("抖音笔数"), "dyCount", true],
        [qsTr("抖音客单价(元)"), "dyAverageTicket"], [qsTr("美团实收(元)"), "mtReceivableTotal"],
        [qsTr("抖音实收(元)"), "dyReceivableTotal"], [qsTr("实收金额(元)"), "receivableTotal"]],
    3: [[qsTr("订单总金额(元)"), "total"], [qsTr("总笔数"), "count", true],
        [qsTr("优惠金额(元)"), "discountTotal"], [qsTr("购买数量"), "quantity", true],
        [qsTr("已核销"), "verifiedQuantity", true], [qsTr("可核销"), "availableQuantity", true]]
}

function summaryOf(page, kind) {
    if (kind === 0)
        return page.paymentSummary()
    if (kind === 1)
        return page.groupSummary()
    if (kind === 3)
        return page.zelSummary()
    return null
}

function countText(value) {
    const number = Number(value)
    return String(isFinite(number) ? Math.round(number) : 0)
}

function figureOf(page, summary, key, count) {
    const value = summary ? summary[key] : 0
    return count ? countText(value) : page.formatYuan(Number(value) || 0)
}

function summaryMetrics(page, kind) {
    const fields = summaryFields[kind]
    if (!fields)
        return []
    const summary = summaryOf(page, kind)
    return fields.map(function (field) {
        const figure = figureOf(page, summary, field[1], field[2] === true)
        return { title: field[0], value: field[2] === true ? figure : qsTr("¥ ") + figure }
    })
}

// One sentence the screen reader speaks for the whole panel.
function summaryAccessibleText(page, kind) {
    const summary = summaryOf(page, kind)
    if (!summary)
        return ""
    const f = function (key) { return figureOf(page, summary, key, false) }
    const n = function (key) { return figureOf(page, summary, key, true) }
    if (kind === 0)
        return qsTr("收款汇总，订单金额 ") + f("total") + qsTr(" 元，有效订单 ") + n("count") + qsTr(" 笔，客单价 ")
                + f("averageTicket") + qsTr(" 元，退款金额 ") + f("refundTotal") + qsTr(" 元，退款 ") + n("refundCount")
                + qsTr(" 笔，手续费 ") + f("feeTotal") + qsTr(" 元，优惠金额 ") + f("discountTotal") + qsTr(" 元，优惠 ")
                + n("discountCount") + qsTr(" 笔，实收金额 ") + f("receivableTotal") + qsTr(" 元")
    if (kind === 1)
        return qsTr("团购汇总，订单总金额 ") + f("total") + qsTr(" 元，总笔数 ") + n("count") + qsTr(" 笔，客单价 ")
                + f("averageTicket") + qsTr(" 元，美团金额 ") + f("mtTotal") + qsTr(" 元，美团笔数 ") + n("mtCount")
                + qsTr(" 笔，美团客单价 ") + f("mtAverageTicket") + qsTr(" 元，抖音金额 ") + f("dyTotal")
                + qsTr(" 元，抖音笔数 ") + n("dyCount") + qsTr(" 笔，抖音客单价 ") + f("dyAverageTicket")
                + qsTr(" 元，美团实收 ") + f("mtReceivableTotal") + qsTr(" 元，抖音实收 ") + f("dyReceivableTotal")
                + qsTr(" 元，实收金额 ") + f("receivableTotal") + qsTr(" 元")
    return qsTr("Zelmart汇总，订单总金额 ") + f("total") + qsTr(" 元，总笔数 ") + n("count") + qsTr(" 笔，优惠金额 ")
            + f("discountTotal") + qsTr(" 元，购买数量 ") + n("quantity") + qsTr("，已核销 ") + n("verifiedQuantity")
            + qsTr("，可核销 ") + n("availableQuantity")
}

// --- status line ----------------------------------------------------------------------------

function errorOf(controller) {
    return controller ? Values.textOf(controller.errorMessage) : ""
}

function exportedOf(controller) {
    return !!controller && Values.textOf(controller.lastExportPath).length > 0
}

function statusText(page, kind) {
    if (kind === 2) {
        const complaintError = errorOf(page.complaintControllerObject())
        return complaintError.length > 0 ? page.friendlyError(complaintError, qsTr("客诉订单暂时无法加载，正在自动重试")) : ""
    }
    if (kind === 0) {
        const orders = page.orderControllerObject()
        const error = errorOf(orders)
        if (error.length > 0)
            return page.friendlyError(error, qsTr("收款订单暂时无法加载，正在自动重试"))
        return exportedOf(orders) ? qsTr("订单已导出") : ""
    }
    // Group-buy records and store-platform orders read the same controller; its error text is shared
    // with its other calls (a ticket looked up), so the list says its own load's failure only.
    const group = page.groupBuyControllerObject()
    const groupError = kind === 1 ? page.groupOrderListError : page.zelOrderListError
    if (groupError.length > 0)
        return page.friendlyError(groupError, kind === 1 ? qsTr("团购订单暂时无法加载，正在自动重试")
                                                         : qsTr("Zelmart订单暂时无法加载，正在自动重试"))
    if (exportedOf(group))
        return kind === 1 ? qsTr("团购订单已导出") : qsTr("Zelmart订单已导出")
    return ""
}

function statusIsError(page, kind) {
    if (kind === 2)
        return true
    if (kind === 0)
        return errorOf(page.orderControllerObject()).length > 0
    return (kind === 1 ? page.groupOrderListError : page.zelOrderListError).length > 0
}

// --- toolbar ----------------------------------------------------------------------------------

function exportAccessibleName(kind) {
    return kind === 1 ? qsTr("导出团购订单") : kind === 3 ? qsTr("导出Zelmart订单") : qsTr("导出收款订单")
}

function exportOrders(page, kind) {
    if (kind === 1)
        page.exportGroupBuyOrdersWithActions()
    else if (kind === 3)
        page.exportZelOrdersWithActions()
    else
        page.exportLoadedOrdersWithActions()
}

function zelStoreBarAllowed(page) {
    const controller = page.groupBuyControllerObject()
    if (!controller || typeof controller.zelHasPermission !== "function")
        return false
    return zelBarPermissions.some(function (permission) { return controller.zelHasPermission(permission) === true })
}

// --- rows -------------------------------------------------------------------------------------

function firstText(page, row, keys, fallback) {
    const value = page.firstValue(row, keys, fallback)
    return Values.textOf(value)
}

function complaintTitle(page, row) {
    return firstText(page, row, ["id", "Id", "transactionId", "TransactionId"], qsTr("未知订单"))
}

function complaintStatus(page, row) {
    return page.complaintRowStatusText(row)
}

function complaintTime(page, row) {
    return firstText(page, row, ["complaintTime", "ComplaintTime", "createdAt", "createTime"], qsTr("暂无时间"))
}

function rowAccessibleText(page, kind, row) {
    if (kind === 1)
        return qsTr("平台 ") + page.groupPlatformText(row) + qsTr("，项目 ") + page.groupOrderTitle(row) + qsTr("，")
                + page.groupOrderStatusText(row) + qsTr("，券码金额 ") + page.groupOrderAmountText(row) + qsTr("，券码 ")
                + page.groupCouponCode(row) + qsTr("，订单号 ") + page.groupOrderId(row) + qsTr("，时间 ")
                + page.groupOrderTime(row)
    if (kind === 3)
        return page.zelOrderAccessibleText(row)
    if (kind === 2)
        return complaintTitle(page, row) + qsTr("，") + complaintStatus(page, row)
    return page.paymentOrderAccessibleText(row)
}

// The narrow payment row names the net amount too once it differs by half a cent or more.
function paymentAmountText(page, row, wide) {
    const amount = page.orderAmountYuan(row)
    let text = qsTr("¥ ") + page.formatYuan(amount)
    if (!wide) {
        const net = page.orderNetYuan(row)
        if (Math.abs(net - amount) >= 0.005 - 1e-9)
            text += qsTr(" / 实付 ¥ ") + page.formatYuan(net)
    }
    return text
}

// The cells under a wide payment row's amount; the customer's only when the order names one.
function paymentDetailCells(page, row) {
    const cells = [{ label: qsTr("实付金额"), value: qsTr("¥ ") + page.formatYuan(page.orderNetYuan(row)) },
                   { label: qsTr("下单时间"), value: firstText(page, row, ["CreateTime", "createTime", "createdAt", "time"],
                                                             qsTr("暂无")) },
                   { label: qsTr("支付时间"), value: firstText(page, row, ["PayTime", "payTime", "paidAtText"], qsTr("暂无")) }]
    const customer = page.customerNameText(row)
    if (customer.length > 0)
        cells.push({ label: qsTr("客户姓名"), value: customer })
    cells.push({ label: qsTr("收银员"), value: firstText(page, row, ["Cashier", "cashier", "cashierName"], qsTr("暂无")) })
    return cells
}

function rowHeight(page, kind, row, wide) {
    if (kind === 2)
        return 92
    if (kind === 1 || kind === 3)
        return wide ? 150 : 136
    if (!wide)
        return 124
    return page.customerNameText(row).length > 0 ? 166 : 138
}
