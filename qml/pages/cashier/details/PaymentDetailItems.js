.pragma library
.import "../PageValues.js" as Values
.import "../orders/OrderValues.js" as Orders
.import "../orders/OrderFields.js" as Fields

// The content of one payment order's detail: the detail-list items, the customer's form
// rows, the refund lines and the copy text. Pure: everything they read comes in as
// arguments, so a list bound to them is rebuilt whenever one of those changes.
//
// `state` is { orderId, row, detail, terminals, nowMs, rules }: the selected order id, its
// list row, its loaded detail, the page's terminal list, the page's clock reading and the
// order controller whose payment-list rules read the order (null without one).

function section(title) {
    return { type: "section", title: title }
}

// A missing value reads "暂无"; any other value as its text, so an empty text stays empty.
function row(label, value) {
    return { type: "row", label: label, value: value === undefined || value === null ? noneText : String(value) }
}

function pushIfPresent(items, label, value) {
    if (value === 0)
        return
    const text = Values.textOf(value)
    if (text.length > 0)
        items.push({ type: "row", label: label, value: text })
}

function historyRow(label, value, queryType) {
    return { type: "historyRow", label: label, value: Values.textOf(value), queryType: queryType }
}

var formSources = ["UserForm", "userForm", "CustomerForm", "customerForm", "CustomerInfo", "customerInfo"]
var formFields = [
    { label: qsTr("姓名"), keys: ["Name", "name"] },
    { label: qsTr("电话"), keys: ["Phone", "phone"] },
    { label: qsTr("性别"), keys: ["Gender", "gender"] },
    { label: qsTr("年龄"), keys: ["Age", "age"] },
    { label: qsTr("身份证号码"), keys: ["IdNum", "idNum", "id_num"] },
    { label: qsTr("地址"), keys: ["Address", "address"] },
    { label: qsTr("备注"), keys: ["Remark", "remark", "Remarks", "remarks"] }
]

// The customer's form: a form object of the record, or the record itself when it has none.
function userFormRowsFrom(source) {
    const rows = []
    if (!source || typeof source !== "object")
        return rows
    const form = Fields.objectValue(source, formSources) || source
    for (let i = 0; i < formFields.length; ++i) {
        const value = Values.textOf(Values.firstValue(form, formFields[i].keys, ""))
        if (value.trim().length > 0)
            rows.push({ label: formFields[i].label, value: value })
    }
    const list = Values.firstValue(form, ["FieldList", "fieldList"], undefined)
    if (!Array.isArray(list))
        return rows
    for (let j = 0; j < list.length; ++j) {
        const field = list[j]
        if (!field || typeof field !== "object")
            continue
        const value = Values.textOf(Values.firstValue(field, ["Value", "value"], ""))
        if (value.trim().length === 0)
            continue
        const label = Values.textOf(Values.firstValue(field, ["Name", "name", "label"], ""))
        rows.push({ label: label.length > 0 ? label : qsTr("字段"), value: value })
    }
    return rows
}

// Texts repeated on every refund line, looked up once.
var refundLabel = qsTr("退款记录")
var refundNumberPrefix = qsTr("退款单号 ")
var refundRemarkPrefix = qsTr("备注 ")
var noneText = qsTr("暂无")

function refundRows(order) {
    const list = Values.firstValue(order, ["RefundList", "refundList", "refunds"], undefined)
    return Array.isArray(list) ? list : []
}

function refundText(refund) {
    const amount = Values.numberValue(Values.firstValue(refund, ["Amount", "amount"], undefined), 0)
    let text = "¥ " + Values.formatYuan(amount) + "，" + Orders.refundStatusText(refund)
    const number = Orders.refundOrderNo(refund)
    if (number.length > 0)
        text += "，" + refundNumberPrefix + number
    const remark = Values.textOf(Values.firstValue(refund, ["Remark", "remark"], ""))
    return text + "，" + refundRemarkPrefix + (remark.length > 0 ? remark : noneText)
}

function merged(state) {
    return Orders.mergedOrderDetail(state.row, state.detail)
}

function detailItems(state) {
    const order = merged(state)
    const values = Orders.orderValues(state.rules, order)
    const items = []
    items.push(section(qsTr("交易信息")))
    items.push(row(qsTr("商家订单号"), state.orderId))
    items.push(row(Fields.paymentInstitutionOrderLabel(order), Fields.paymentInstitutionOrderValue(order)))
    pushIfPresent(items, Fields.paymentChannelOrderLabel(values), Fields.paymentChannelOrderValue(order))
    items.push(row(qsTr("外部订单号"), Fields.externalOrderValue(order)))
    pushIfPresent(items, qsTr("服务商名称"), Fields.serviceProviderNameValue(order))
    pushIfPresent(items, qsTr("商户名称"), Fields.merchantNameValue(order))
    items.push(row(qsTr("门店名称"), Fields.storeNameValue(order)))
    pushIfPresent(items, qsTr("支付通道商户号"), Fields.paymentChannelMerchantValue(order))
    items.push(row(qsTr("终端名称"), Fields.terminalNameValue(order, state.terminals)))
    pushIfPresent(items, qsTr("终端号"), Fields.terminalCodeValue(order))
    pushIfPresent(items, Fields.openIdLabel(values), Fields.openIdValue(order, values))
    if (Fields.shouldShowSubOpenId(order, values)) {
        const subOpenId = Fields.subOpenIdValue(order)
        if (Fields.isAlipayOrder(values) || subOpenId.length === 0)
            items.push(row(Fields.subOpenIdLabel(values), subOpenId))
        else
            items.push(historyRow(Fields.subOpenIdLabel(values), subOpenId, 2))
    }
    pushIfPresent(items, qsTr("支付宝账号"), Fields.alipayAccountValue(order, values))
    const alipayUserId = Fields.alipayUserIdValue(order, values)
    if (alipayUserId.length > 0)
        items.push(historyRow(qsTr("支付宝用户号"), alipayUserId, 1))
    pushIfPresent(items, qsTr("收银员"), Fields.cashierValue(state.detail))
    pushIfPresent(items, qsTr("客户备注"), Fields.customerRemarkValue(order))

    items.push(section(qsTr("金额与状态")))
    items.push(row(qsTr("支付方式"), values.methodText))
    items.push(row(qsTr("支付状态"), Orders.orderStatusText(order, values, state.nowMs)))
    items.push(row(qsTr("订单金额"), Fields.orderAmountDetailText(values)))
    items.push(row(qsTr("优惠金额"), Fields.orderCouponDetailText(values)))
    items.push(row(qsTr("优惠来源"), Fields.orderDiscountSourceDetailText(order, values)))
    pushIfPresent(items, qsTr("已退款金额"), Fields.orderRefundDetailText(values))
    items.push(row(qsTr("实收金额"), Fields.orderReceivableDetailText(values)))
    items.push(row(qsTr("支付手续费"), Fields.orderFeeDetailText(values)))
    pushIfPresent(items, qsTr("商户费率"), Fields.feeRateText(order))
    pushIfPresent(items, qsTr("分账状态"), Fields.shareStatusDetailText(order))
    items.push(row(qsTr("下单时间"), Values.textOf(Orders.orderDetailValue(state.row, state.detail,
        ["CreateTime", "createTime", "createdAt", "time"], qsTr("暂无")))))
    items.push(row(qsTr("支付时间"), Values.textOf(Orders.orderDetailValue(state.row, state.detail,
        ["PayTime", "payTime", "paidAtText"], qsTr("暂无")))))

    const form = userFormRowsFrom(order)
    if (form.length > 0) {
        items.push(section(qsTr("客户填写信息")))
        for (let i = 0; i < form.length; ++i)
            items.push(row(form[i].label, form[i].value))
    }

    items.push(section(qsTr("退款信息")))
    const refunds = refundRows(order)
    if (refunds.length === 0)
        items.push({ type: "empty", value: qsTr("暂无退款记录") })
    for (let j = 0; j < refunds.length; ++j)
        items.push({ type: "row", label: refundLabel, value: refundText(refunds[j]) })
    return items
}

// The detail sheet's list and the copy text read the same items: they are built once per
// selected order, list row, detail, terminal list and minute of the page's clock (the status
// depends on the time only at the minute's scale).
var lastState = null
var lastItems = []

function sameState(a, b) {
    return !!a && a.orderId === b.orderId && a.row === b.row && a.detail === b.detail && a.terminals === b.terminals
           && a.rules === b.rules && Math.floor(Number(a.nowMs) / 60000) === Math.floor(Number(b.nowMs) / 60000)
}

function sharedDetailItems(state) {
    if (!sameState(lastState, state)) {
        lastItems = detailItems(state)
        lastState = state
    }
    return lastItems
}

// The action message leads the desktop list; the service's error shows when there is none.
function desktopItems(items, actionMessage, actionError, serviceError) {
    const action = Values.textOf(actionMessage)
    const message = action.length > 0 ? action : Values.textOf(serviceError)
    if (message.length === 0)
        return items
    const danger = action.length > 0 ? actionError === true : true
    return [{ type: "message", value: message, danger: danger }].concat(items)
}

function plainText(items) {
    const lines = []
    for (let i = 0; i < items.length; ++i) {
        const item = items[i]
        switch (item.type) {
        case "section":
            lines.push("【" + Values.textOf(item.title) + "】")
            break
        case "row":
        case "historyRow":
            lines.push(Values.textOf(item.label) + "：" + Values.textOf(item.value))
            break
        case "empty":
            lines.push(Values.textOf(item.value))
            break
        }
    }
    return lines.join("\n")
}

// The index of a section's heading among the items, -1 when absent.
function sectionIndex(items, title) {
    for (let i = 0; i < items.length; ++i) {
        if (items[i].type === "section" && items[i].title === title)
            return i
    }
    return -1
}
