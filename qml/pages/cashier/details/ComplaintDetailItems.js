.pragma library
.import "../PageValues.js" as Values

// The content of one customer complaint's detail: its fields, state and history texts, and
// the detail-list items of the phone rendering. Pure: everything they read comes in as
// arguments, so a list bound to them is rebuilt whenever one of those changes.
//
// `state` is { id, row, detail, expanded, processCode, errorMessage }: the selected
// complaint id, its list row, its loaded detail, whether the action area is open, the
// chosen handling outcome and the complaint service's error text.

var idKeys = ["id", "Id", "ID", "complaintId", "ComplaintId"]
var typeKeys = ["type", "Type"]
var transactionKeys = ["transactionId", "TransactionId", "transaction_id"]
var amountKeys = ["amount", "Amount"]
var storeKeys = ["shopName", "ShopName", "merchantName", "MerchantName"]
var timeKeys = ["complaintTime", "ComplaintTime", "createdAt", "createTime"]
var stateKeys = ["complaint_state", "status", "Status", "statusText", "StatusStr"]
var contentKeys = ["complaint_detail", "complain_content", "content"]
var problemKeys = ["problem_description", "process_message"]
var contactKeys = ["contact", "phone", "Phone"]
var remarkKeys = ["process_remark", "processRemark"]

var defaultProcessCode = "CONSENSUS_WITH_CLIENT"

// The handling outcomes of a complaint that is not answered by replies, in display order.
var processOptions = [
    { code: "CONSENSUS_WITH_CLIENT", text: qsTr("已联系到用户，协商一致") },
    { code: "RECTIFICATION_NO_REFUND", text: qsTr("不涉及退款，已整改") },
    { code: "REFUND", text: qsTr("已退款，用户无异议") },
    { code: "OTHER", text: qsTr("其他") }
]

var noneText = qsTr("暂无")

function present(value) {
    return value !== undefined && value !== null && value !== ""
}

function complaintIdFromRow(row) {
    return Values.textOf(Values.firstValue(row, idKeys, ""))
}

// Type 1 complaints are answered with replies; every other type is completed with an outcome.
function complaintTypeFromRow(row) {
    const value = Number(Values.firstValue(row, typeKeys, 0))
    return isNaN(value) ? 0 : value
}

function isReplyType(row) {
    return complaintTypeFromRow(row) === 1
}

// A field of the loaded detail, else of the list row, else the fallback.
function detailValue(detail, row, keys, fallback) {
    const value = Values.firstValue(detail, keys, undefined)
    return present(value) ? value : Values.firstValue(row, keys, fallback)
}

// The detail service's text as a record: {} for an empty text, bad JSON or another kind of value.
function parseDetail(text) {
    const source = Values.textOf(text)
    if (source.length === 0)
        return {}
    try {
        const parsed = JSON.parse(source)
        return parsed !== null && typeof parsed === "object" && !Array.isArray(parsed) ? parsed : {}
    } catch (e) {
        return {}
    }
}

function statusTextOf(value) {
    if (!present(value))
        return qsTr("待处理")
    const code = String(value).toUpperCase()
    switch (code) {
    case "PENDING":
    case "WAIT_PROCESS":
    case "0":
        return qsTr("待处理")
    case "PROCESSING":
    case "1":
        return qsTr("处理中")
    case "PROCESSED":
    case "DROP_PROCESSED":
    case "10":
        return qsTr("已处理完成")
    case "DROP_COMPLAIN":
    case "11":
        return qsTr("用户撤诉")
    case "2":
        return qsTr("客户新回复")
    }
    return code
}

function statusText(detail, row) {
    return statusTextOf(detailValue(detail, row, stateKeys, undefined))
}

function operateTypeText(code) {
    const text = Values.textOf(code)
    switch (text) {
    case "USER_CREATE_COMPLAINT":
        return qsTr("用户提交投诉")
    case "MERCHANT_RESPONSE":
        return qsTr("商户回复")
    case "SYSTEM_PROCESS":
        return qsTr("系统处理")
    case "USER_RESPONSE":
        return qsTr("用户回复")
    case "SERVICE_ORDER_COMPLETE":
        return qsTr("服务订单已完成")
    case "MERCHANT_CONFIRM_COMPLETE":
        return qsTr("商户确认处理完成")
    }
    return text
}

// The detail's history, its last entry first; the detail's own list is left as it is.
function historyRows(detail) {
    const list = detail ? detail.history : undefined
    return Array.isArray(list) ? list.slice().reverse() : []
}

function entryText(entry, key, fallback) {
    const value = entry ? entry[key] : undefined
    return present(value) ? String(value) : fallback
}

// The three lines of a desktop history card and the one text it is spoken as.
function historyCard(entry) {
    const kind = operateTypeText(entry ? entry.operate_type : undefined)
    return {
        kind: kind,
        details: entryText(entry, "operate_details", qsTr("暂无内容")),
        byline: entryText(entry, "operator", qsTr("未知操作人")) + "  " + entryText(entry, "operate_time", qsTr("暂无时间")),
        spoken: qsTr("操作人 ") + entryText(entry, "operator", qsTr("未知")) + qsTr("，内容 ")
                + entryText(entry, "operate_details", noneText) + qsTr("，类型 ") + kind + qsTr("，时间 ")
                + entryText(entry, "operate_time", noneText)
    }
}

function section(title) {
    return { type: "section", title: title }
}

// An empty value, 0 and false read "暂无" in the phone list.
function row(label, value) {
    const empty = value === undefined || value === null || value === "" || value === 0 || value === false
    return { type: "row", label: label, value: empty ? noneText : String(value) }
}

function button(text, action) {
    return { type: "button", text: text, action: action, enabled: true }
}

// The complaint's amount in yuan as every amount of the station reads, or "暂无" when it has none.
function amountText(value) {
    if (!present(value) || isNaN(Number(value)))
        return noneText
    return Values.formatYuan(value) + qsTr(" 元")
}

// The facts rows, in order, with the detail's value or the fallback "暂无".
function factRows(state) {
    const value = function (keys) { return detailValue(state.detail, state.row, keys, noneText) }
    return [
        { label: qsTr("客诉编号"), value: state.id },
        { label: qsTr("交易订单"), value: value(transactionKeys) },
        { label: qsTr("金额"), value: amountText(detailValue(state.detail, state.row, amountKeys, undefined)) },
        { label: qsTr("门店"), value: value(storeKeys) },
        { label: qsTr("投诉时间"), value: value(timeKeys) },
        { label: qsTr("处理状态"), value: statusText(state.detail, state.row) }
    ]
}

function contentRows(state) {
    const value = function (keys) { return detailValue(state.detail, state.row, keys, noneText) }
    return [
        { label: qsTr("内容"), value: value(contentKeys) },
        { label: qsTr("问题描述"), value: value(problemKeys) },
        { label: qsTr("联系方式"), value: value(contactKeys) },
        { label: qsTr("处理备注"), value: value(remarkKeys) }
    ]
}

function fieldLabel(row) {
    return isReplyType(row) ? qsTr("回复内容") : qsTr("处理内容")
}

function complaintDetailItems(state) {
    const items = [section(qsTr("客诉信息"))]
    const facts = factRows(state)
    for (let i = 0; i < facts.length; ++i)
        items.push(row(facts[i].label, facts[i].value))

    items.push(section(qsTr("投诉内容")))
    const content = contentRows(state)
    for (let j = 0; j < content.length; ++j)
        items.push(row(content[j].label, content[j].value))

    const reply = isReplyType(state.row)
    items.push(section(qsTr("处理操作")))
    items.push(button(state.expanded ? qsTr("收起处理操作") : qsTr("处理操作"), "toggleComplaintAction"))
    if (state.expanded) {
        items.push({ type: "field", label: fieldLabel(state.row), field: "complaintText",
                     placeholderText: qsTr("请输入处理说明") })
        if (!reply) {
            for (let k = 0; k < processOptions.length; ++k)
                items.push({ type: "choice", text: processOptions[k].text, value: processOptions[k].code,
                             selected: processOptions[k].code === state.processCode })
        }
        const error = Values.textOf(state.errorMessage)
        if (error.length > 0)
            items.push({ type: "message", value: error, danger: true })
        if (reply)
            items.push(button(qsTr("回复"), "complaintReply"))
        items.push(button(qsTr("处理完成"), "complaintComplete"))
    }

    items.push(section(qsTr("处理历史")))
    const history = historyRows(state.detail)
    if (history.length === 0)
        items.push({ type: "empty", value: qsTr("暂无处理历史") })
    for (let h = 0; h < history.length; ++h) {
        const entry = history[h]
        items.push({ type: "row", label: operateTypeText(entry ? entry.operate_type : undefined),
                     value: qsTr("内容 ") + entryText(entry, "operate_details", noneText) + qsTr("，操作人 ")
                            + entryText(entry, "operator", qsTr("未知")) + qsTr("，时间 ")
                            + entryText(entry, "operate_time", noneText) })
    }
    return items
}
