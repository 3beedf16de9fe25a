.pragma library
.import "../PageValues.js" as Values

// The business centre: the store's after-sale requests, appointments and refund records, one
// record in the detail popup and its processing. Every function takes the cashier page; the
// controller's calls wait for the store platform's answer.

var afterSaleFilters = [
    { label: "全部状态", value: "" }, { label: "待处理", value: "pending" }, { label: "处理中", value: "processing" },
    { label: "已完成", value: "completed" }, { label: "已取消", value: "cancelled" }
]
var appointmentFilters = [
    { label: "全部状态", value: "" }, { label: "待确认", value: "pending" }, { label: "已确认", value: "confirmed" },
    { label: "服务中", value: "serving" }, { label: "已完成", value: "completed" }, { label: "已取消", value: "cancelled" }
]
var refundFilters = [
    { label: "全部状态", value: "" }, { label: "待处理", value: "pending" }, { label: "处理中", value: "processing" },
    { label: "成功", value: "success" }, { label: "失败", value: "failed" }, { label: "已关闭", value: "closed" }
]

function controller(page) {
    return page.zelController()
}

function text(object, keys) {
    return Values.textOf(Values.firstValue(object, keys, ""))
}

function setMessage(page, message, error) {
    page.zelBusinessMessage = message
    page.zelBusinessError = error === true
    if (message.length > 0)
        page.announce(message)
}

function tabTitle(tab) {
    return tab === 1 ? qsTr("预约管理") : tab === 2 ? qsTr("退款记录") : qsTr("售后申请")
}

function statusFilters(tab) {
    return tab === 1 ? appointmentFilters : tab === 2 ? refundFilters : afterSaleFilters
}

function statusFilterIndex(tab, status) {
    const filters = statusFilters(tab)
    const at = filters.findIndex(function (entry) { return entry.value === status })
    return at < 0 ? 0 : at
}

function searchPlaceholder(tab) {
    return tab === 1 ? qsTr("搜索订单、商品、客户或房间")
                     : tab === 2 ? qsTr("搜索退款单、订单、商品或操作员") : qsTr("搜索订单、商品、客户或留言")
}

// The platform's status text, else the tab's word for its status value (what the filter shows), so
// no raw code such as "success" reaches the screen; an unknown value stays as sent.
function statusText(tab, item) {
    const given = text(item, ["statusText"])
    if (given.length > 0)
        return given
    const value = text(item, ["status"])
    const filter = statusFilters(tab).find(function (entry) { return entry.value.length > 0 && entry.value === value })
    return filter ? filter.label : value
}

function recordTitle(page, item) {
    const tab = page.zelBusinessTab
    if (tab === 2)
        return Values.textOf(Values.firstValue(item, ["refundNo", "orderNo", "id"], qsTr("退款记录")))
    return Values.textOf(Values.firstValue(item, ["productName", "orderNo", "id"],
                                           tab === 1 ? qsTr("预约") : qsTr("售后申请")))
}

function joined(parts, separator) {
    return parts.filter(function (part) { return part.length > 0 }).join(separator)
}

function recordSummary(page, item) {
    const tab = page.zelBusinessTab
    const status = statusText(tab, item)
    const orderNo = text(item, ["orderNo"])
    if (tab === 1)
        return joined([status, text(item, ["startAtText", "startAt"]), orderNo], " · ")
    if (tab === 2) {
        const amount = text(item, ["amount", "refundAmount"])
        return joined([status, amount.length > 0 ? "¥" + amount : "", orderNo], " · ")
    }
    return joined([text(item, ["typeText", "type"]), status, orderNo], " · ")
}

function detailRows(page) {
    const item = page.zelBusinessSelected
    const rows = []
    function add(label, keys) {
        const value = text(item, keys).trim()
        if (value.length > 0)
            rows.push({ label: label, value: value })
    }
    add(qsTr("订单号"), ["orderNo"])
    add(qsTr("商品"), ["productDisplayName", "productName"])
    add(qsTr("门店"), ["storeName"])
    add(qsTr("客户"), ["customerName"])
    add(qsTr("手机号"), ["customerPhoneMasked", "phone", "contactPhone"])
    const status = statusText(page.zelBusinessTab, item)
    if (status.length > 0)
        rows.push({ label: qsTr("状态"), value: status })
    if (page.zelBusinessTab === 0) {
        add(qsTr("类型"), ["typeText", "type"])
        add(qsTr("申请内容"), ["message"])
        add(qsTr("申请数量"), ["quantity"])
        add(qsTr("申请退款金额"), ["refundAmount"])
        add(qsTr("商家回复"), ["reply"])
    } else if (page.zelBusinessTab === 1) {
        add(qsTr("服务方式"), ["serviceModeText", "serviceMode"])
        add(qsTr("预约数量"), ["quantity"])
        add(qsTr("开始时间"), ["startAtText", "startAt"])
        add(qsTr("结束时间"), ["endAtText", "endAt"])
        add(qsTr("房间"), ["roomName", "room"])
        add(qsTr("备注"), ["note"])
    } else {
        add(qsTr("退款单号"), ["refundNo", "id"])
        add(qsTr("退款金额"), ["amount", "refundAmount"])
        add(qsTr("退款数量"), ["quantity"])
        add(qsTr("退款原因"), ["reason"])
        add(qsTr("操作员"), ["operatorAccount", "cashierAccount"])
        add(qsTr("创建时间"), ["createdAtText", "createdAt"])
    }
    return rows
}

// Only the first 100 records are shown: the centre has no paging.
function loadRecords(page) {
    const zel = controller(page)
    const tab = page.zelBusinessTab
    setMessage(page, qsTr("正在加载") + tabTitle(tab), false)
    let loaded = false
    let json = ""
    if (tab === 1) {
        loaded = zel.fetchZelAppointments(page.zelBusinessSearchText, page.zelBusinessStatus, "", "", 1, 100) === true
        json = loaded ? zel.zelAppointmentsJson : ""
    } else if (tab === 2) {
        loaded = zel.fetchZelRefunds(page.zelBusinessSearchText, page.zelBusinessStatus, 1, 100) === true
        json = loaded ? zel.zelRefundsJson : ""
    } else {
        loaded = zel.fetchZelAfterSales(page.zelBusinessSearchText, "", page.zelBusinessStatus, 1, 100) === true
        json = loaded ? zel.zelAfterSalesJson : ""
    }
    if (!loaded) {
        page.zelBusinessRecords = []
        const fallback = tabTitle(tab) + qsTr("加载失败")
        setMessage(page, page.friendlyError(zel.errorMessage, fallback) || fallback, true)
        return false
    }
    const records = Values.parseRecords(json).slice(0, 100)
    page.zelBusinessRecords = records
    setMessage(page, records.length > 0 ? qsTr("共%1条").arg(records.length) : qsTr("暂无") + tabTitle(tab), false)
    return true
}

function openCenter(page, tabIndex) {
    const zel = controller(page)
    if (zel.zelAuthenticated !== true) {
        page.openZelAccountSheet()
        return
    }
    const number = Math.floor(Number(tabIndex))
    let tab = isNaN(number) ? 0 : Math.max(0, Math.min(2, number))
    if (tab === 0 && !zel.zelHasPermission("order.read") && !zel.zelHasPermission("order.refund"))
        tab = zel.zelHasPermission("appointment.manage") ? 1 : 2
    page.zelBusinessTab = tab
    page.zelBusinessSearchText = ""
    page.zelBusinessStatus = ""
    page.zelBusinessSelected = ({})
    page.zelBusinessCenterPopup.open()
    // The centre shows first; the list it had stays until the platform answers.
    Qt.callLater(function () { loadRecords(page) })
}

function selectTab(page, tab) {
    page.zelBusinessTab = tab
    page.zelBusinessStatus = ""
    return loadRecords(page)
}

function selectStatus(page, index) {
    const filters = statusFilters(page.zelBusinessTab)
    page.zelBusinessStatus = index >= 0 && index < filters.length ? filters[index].value : ""
    return loadRecords(page)
}

function showRecord(page, record) {
    page.zelBusinessSelected = record
    page.zelBusinessReply = text(record, ["reply"])
    page.zelAppointmentStartAt = Values.textOf(record.startAt === undefined ? "" : record.startAt)
    page.zelAppointmentEndAt = Values.textOf(record.endAt === undefined ? "" : record.endAt)
    page.zelAppointmentReason = ""
    page.zelBusinessDetailPopup.open()
}

function openRecord(page, item) {
    const zel = controller(page)
    const record = item && typeof item === "object" ? item : {}
    const id = text(record, ["id", "requestId", "appointmentId"])
    const tab = page.zelBusinessTab
    if (tab === 2 || id.length === 0) {
        showRecord(page, record)
        return true
    }
    const loaded = tab === 1 ? zel.fetchZelAppointmentDetail(id) === true : zel.fetchZelAfterSaleDetail(id) === true
    if (!loaded) {
        const fallback = qsTr("详情加载失败")
        setMessage(page, page.friendlyError(zel.errorMessage, fallback) || fallback, true)
        return false
    }
    const json = tab === 1 ? zel.zelSelectedAppointmentJson : zel.zelSelectedAfterSaleJson
    showRecord(page, Values.parseObject(json, record))
    return true
}

function updateAfterSale(page, status) {
    const zel = controller(page)
    const id = text(page.zelBusinessSelected, ["id", "requestId"])
    if (id.length === 0)
        return false
    if (zel.updateZelAfterSale(id, status, page.zelBusinessReply) !== true) {
        const fallback = qsTr("售后处理失败")
        setMessage(page, page.friendlyError(zel.errorMessage, fallback) || fallback, true)
        return false
    }
    page.zelBusinessSelected = Values.parseObject(zel.zelSelectedAfterSaleJson, page.zelBusinessSelected)
    setMessage(page, qsTr("售后申请已更新"), false)
    loadRecords(page)
    page.zelBusinessDetailPopup.close()
    return true
}

// The order of the selected request was refunded: the platform has moved the request on, so it and
// the list are read again; the detail closes and the centre's status line gives the result.
function afterSaleRefunded(page, message) {
    const zel = controller(page)
    const id = text(page.zelBusinessSelected, ["id", "requestId"])
    if (id.length > 0 && zel.fetchZelAfterSaleDetail(id) === true)
        page.zelBusinessSelected = Values.parseObject(zel.zelSelectedAfterSaleJson, page.zelBusinessSelected)
    loadRecords(page)
    page.zelBusinessDetailPopup.close()
    setMessage(page, message, false)
}

function updateAppointment(page, action) {
    const zel = controller(page)
    const id = text(page.zelBusinessSelected, ["id", "appointmentId"])
    if (id.length === 0)
        return false
    const reschedule = action === "reschedule"
    if (reschedule && (page.zelAppointmentStartAt.trim().length === 0 || page.zelAppointmentEndAt.trim().length === 0)) {
        setMessage(page, qsTr("改期必须填写开始和结束时间"), true)
        return false
    }
    const startAt = reschedule ? page.zelAppointmentStartAt : ""
    const endAt = reschedule ? page.zelAppointmentEndAt : ""
    if (zel.updateZelAppointment(id, action, startAt, endAt, page.zelAppointmentReason) !== true) {
        const fallback = qsTr("预约处理失败")
        setMessage(page, page.friendlyError(zel.errorMessage, fallback) || fallback, true)
        return false
    }
    page.zelBusinessSelected = Values.parseObject(zel.zelSelectedAppointmentJson, page.zelBusinessSelected)
    setMessage(page, qsTr("预约状态已更新"), false)
    loadRecords(page)
    page.zelBusinessDetailPopup.close()
    return true
}

// The order a refund request of the after-sale tab refunds: its own order, else the request itself.
function refundOrderOf(record) {
    const order = record ? record.order : undefined
    return order && typeof order === "object" && !Array.isArray(order) ? order : record
}
