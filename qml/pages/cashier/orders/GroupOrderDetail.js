.pragma library
.import "../PageValues.js" as Values
.import "GroupOrderRows.js" as GroupRows

// The group-buy verification record that the detail sheet shows: its rows, the revoke, refund
// and outside-platform refund mark with their rules, the re-sync after the history reloads and
// the bounded retry that fills in a missing shop name. `page` is the cashier page root; the
// controllers come from page.groupOrderServices().

var revokeWindowMinutes = 10
// Shop-name retry on the desktop: one delay per step, at most this many steps within the budget.
var storeRetryDelaysMs = [200, 800, 1600, 3200, 6400, 12000]
var storeRetryMaxSteps = 6
var storeRetryBudgetMs = 60000
var historyBusyWaitMs = 1000

var recordIdKeys = ["Id", "id", "ID", "UseRecordId", "useRecordId", "recordId", "RecordId"]
var storeNameKeys = ["ShopName", "shopName", "StoreName", "storeName"]
var storeIdKeys = ["ShopId", "shopId", "StoreId", "storeId"]

function groupBuy(page) {
    return page.groupOrderServices().groupBuy
}

function login(page) {
    return page.groupOrderServices().login
}

function networkOnline(page) {
    const network = page.groupOrderServices().network
    return !network || network.online !== false
}

function sheetOpen(page) {
    return page.groupOrderDetailSheet.isOpen
}

function hasSelection(page) {
    const row = page.selectedGroupOrderRow
    return !!row && typeof row === "object" && Object.keys(row).length > 0
}

function setMessage(page, text, error) {
    page.groupActionMessage = Values.textOf(text)
    page.groupActionError = error === true
}

// --- readers ------------------------------------------------------------------------------

function detailValue(page, keys, fallback) {
    return page.firstValue(page.selectedGroupOrderRow, keys, fallback)
}

function storeNameOf(row) {
    return Values.textOf(Values.firstValue(row, storeNameKeys, "")).trim()
}

function storeIdOf(row) {
    return Values.textOf(Values.firstValue(row, storeIdKeys, "")).trim()
}

function storeName(page) {
    return storeNameOf(page.selectedGroupOrderRow)
}

// --- rules --------------------------------------------------------------------------------

function hasPermission(page, codes) {
    const controller = login(page)
    if (!controller)
        return false
    // Read so that bindings calling this are evaluated again when the session's permissions change.
    void controller.permissionsJson
    for (let i = 0; i < codes.length; ++i) {
        if (controller.hasPermission(codes[i]) === true)
            return true
    }
    return false
}

function hasRevokePermission(page) {
    return hasPermission(page, ["MANAGER", "GDPK_REVOKE"])
}

function hasExternalMarkPermission(page) {
    return hasPermission(page, ["MANAGER", "GDPK_EXT_REVOKE"])
}

function minutesSince(page, row) {
    const time = page.parseDateTimeText(page.groupOrderTime(row))
    if (!time || isNaN(time.getTime()))
        return Infinity
    return (page.nowMs() - time.getTime()) / 60000
}

// A record the server may still act on: a usable record id and the status number exactly 0.
function recordActionable(page, row) {
    return page.groupUseRecordId(row) > 0 && page.groupOrderStatusNumber(row) === 0
}

function canRevokeForRow(page, row) {
    return !!row && recordActionable(page, row) && minutesSince(page, row) < revokeWindowMinutes
            && hasRevokePermission(page)
}

function canRevoke(page) {
    return canRevokeForRow(page, page.selectedGroupOrderRow)
}

function refundUnavailableReason(page, row) {
    const controller = groupBuy(page)
    if (!controller)
        return "团购券退款不可用"
    return Values.textOf(controller.groupRefundUnavailableReason(row ? row : {}))
}

function canRefund(page, row) {
    return hasRevokePermission(page) && refundUnavailableReason(page, row).length === 0
}

function canMarkExternalRefund(page) {
    const permitted = hasExternalMarkPermission(page)
    return permitted && recordActionable(page, page.selectedGroupOrderRow)
}

// --- detail rows --------------------------------------------------------------------------

function sectionItem(title) {
    return { type: "section", title: title }
}

// Empty, zero or missing values read "暂无".
function rowItem(label, value) {
    return { type: "row", label: label, value: value ? Values.textOf(value) : "暂无" }
}

function yuanText(value) {
    return "¥ " + Values.formatYuan(value)
}

// The fifteen labels with their values as the record gives them: the desktop rows show a zero
// as it is, the detail items read it as missing.
function detailFields(page) {
    const row = page.selectedGroupOrderRow
    const value = function (keys, fallback) { return Values.firstValue(row, keys, fallback) }
    const shop = storeNameOf(row)
    return [{ label: "订单号", value: page.groupOrderId(row) },
            { label: "平台", value: page.groupPlatformText(row) },
            { label: "券码", value: value(["Code", "code", "CouponCode", "couponCode"], "暂无") },
            { label: "核销记录号", value: value(["Id", "id", "UseRecordId", "useRecordId"], "暂无") },
            { label: "项目名称", value: page.groupOrderTitle(row) },
            { label: "核销张数", value: value(["Count", "count", "UseCount", "useCount"], "1") },
            { label: "券码金额", value: page.groupOrderAmountText(row) },
            { label: "实付金额", value: yuanText(page.groupActualAmountYuan(row)) },
            { label: "商家优惠", value: yuanText(GroupRows.groupMerchantDiscountYuan(row)) },
            { label: "平台优惠", value: yuanText(GroupRows.groupPlatformDiscountYuan(row)) },
            { label: "收银员", value: value(["CashierName", "cashierName", "cashier"], "暂无") },
            { label: "门店", value: shop.length > 0 ? shop : "正在重新获取门店信息" },
            { label: "手机号", value: value(["Mobile", "mobile", "OrderMobile", "orderMobile"], "暂无") },
            { label: "核销时间", value: value(["UseTime", "useTime", "CreatedAt", "createdAt", "createTime", "time"], "暂无") },
            { label: "状态", value: page.groupOrderStatusText(row) }]
}

function detailItems(page) {
    const row = page.selectedGroupOrderRow
    const items = [sectionItem("核销信息")].concat(detailFields(page).map(function (field) {
        return rowItem(field.label, field.value)
    }))
    const revocable = canRevoke(page)
    const refundable = canRefund(page, row)
    const markable = canMarkExternalRefund(page)
    const message = Values.textOf(page.groupActionMessage)
    if (!revocable && !refundable && !markable && message.length === 0)
        return items
    items.push(sectionItem("订单操作"))
    if (message.length > 0)
        items.push({ type: "message", value: message, danger: page.groupActionError === true })
    if (revocable)
        items.push({ type: "button", text: "撤销核销券", action: "groupRevoke", enabled: true })
    if (refundable)
        items.push({ type: "button", text: "团购券退款", action: "groupRefund", enabled: true })
    if (markable)
        items.push({ type: "button", text: "标记外部平台退款", action: "groupExternalRefund", enabled: true })
    return items
}

// --- refund, revoke and the outside-platform mark -----------------------------------------

function openRefund(page, row) {
    if (!hasRevokePermission(page))
        return
    const reason = refundUnavailableReason(page, row)
    if (reason.length > 0) {
        setMessage(page, reason, true)
        page.showVisibleNotice(reason, true)
        return
    }
    page.groupRefundDialog.ensure().openForOrder(row, page.groupOrderTitle(row), page.groupOrderId(row))
}

// The group-buy controller's status reader (not in every build of it yet).
function statusText(page, row) {
    const groupBuy = page.groupBuyControllerObject()
    return groupBuy && typeof groupBuy.groupOrderStatusText === "function"
            ? String(groupBuy.groupOrderStatusText(row ? row : {})) : ""
}

// A verification over the refund dialog closes first; a refund being submitted stays.
function refundDialogBack(page, dialog) {
    if (page.securityDialog.isOpen)
        page.securityDialog.close()
    else if (dialog.submitting !== true)
        dialog.close()
}

function refundResult(page, success, message) {
    page.groupActionMessage = message
    page.groupActionError = !success
}

function refreshAfterRefund(page) {
    if (page.groupOrderDetailSheet.isOpen)
        page.refreshSelectedGroupOrderDetail()
    else
        page.refreshActiveOrders()
}

function failureText(external) {
    return external ? "外部平台退款标记失败" : "团购券撤销失败"
}

function revokeSelected(page, external) {
    const mark = external === true
    const id = page.groupUseRecordId(page.selectedGroupOrderRow)
    if (!(id > 0)) {
        setMessage(page, "无法识别团购核销记录号", true)
        return
    }
    page.requestSecurityVerification(mark ? "确认标记外部平台退款" : "确认撤销团购券核销",
                                     "核销记录号 " + id + "。验证通过后才会提交服务器。",
                                     function () { page.revokeSelectedGroupOrderAfterSecurity(mark, id) })
}

// The controls that led here were enabled for an earlier state: the permission and the record
// are checked again now that the user confirmed. The time window is the server's to judge.
function revokeRefusal(page, external, useRecordId) {
    const permitted = external ? hasExternalMarkPermission(page) : hasRevokePermission(page)
    if (!permitted)
        return "permission"
    const row = page.selectedGroupOrderRow
    if (!(Number(useRecordId) > 0) || page.groupUseRecordId(row) !== Number(useRecordId)
            || !recordActionable(page, row))
        return "record"
    return ""
}

function revokeAfterSecurity(page, external, useRecordId) {
    const mark = external === true
    const refusal = revokeRefusal(page, mark, useRecordId)
    if (refusal.length > 0) {
        console.info("Group order revoke refused after verification external=" + mark + " reason=" + refusal)
        setMessage(page, failureText(mark), true)
        return
    }
    const controller = groupBuy(page)
    setMessage(page, mark ? "正在标记外部平台退款" : "正在撤销团购券核销", false)
    const id = Number(useRecordId)
    const done = !!controller && (mark ? controller.revokeExternal(id) : controller.revoke(id)) === true
    if (!done) {
        const error = controller ? page.friendlyError(controller.errorMessage, failureText(mark)) : ""
        setMessage(page, error.length > 0 ? error : failureText(mark), true)
        return
    }
    setMessage(page, mark ? "外部平台退款已标记" : "团购券撤销成功", false)
    page.groupOrderDetailRefreshPending = true
    const refreshed = page.refreshActiveOrders() === true
    if (refreshed && page.orderTab === 1 && controller.historyLoading !== true)
        settleDetailRefresh(page)
    const revoked = Object.assign({}, page.selectedGroupOrderRow)
    revoked.Status = 1
    revoked.StatusStr = "已撤销"
    page.selectedGroupOrderRow = revoked
}

function revokeFromMenu(page, row) {
    page.selectedGroupOrderRow = row ? row : ({})
    setMessage(page, "", false)
    if (!sheetOpen(page))
        page.groupOrderDetailSheet.open()
    Qt.callLater(function () { page.revokeSelectedGroupOrder(false) })
}

// --- opening, matching and re-syncing -----------------------------------------------------

function openDetail(page, row) {
    page.resetGroupOrderStoreRetry()
    page.selectedGroupOrderRow = row ? row : ({})
    setMessage(page, "", false)
    page.groupOrderDetailRefreshPending = false
    page.groupOrderDetailSheet.open()
    Qt.callLater(page.scheduleGroupOrderStoreRetry)
}

function recordIdText(row) {
    return Values.textOf(Values.firstValue(row, recordIdKeys, "")).trim()
}

function matchesSelected(page, row) {
    const selected = page.selectedGroupOrderRow
    if (!row || typeof row !== "object" || !hasSelection(page))
        return false
    const selectedId = recordIdText(selected)
    const rowId = recordIdText(row)
    if (selectedId.length > 0 && rowId.length > 0)
        return selectedId === rowId
    const orderId = page.groupOrderId(selected)
    if (orderId.length > 0 && orderId === page.groupOrderId(row))
        return true
    const code = page.groupCouponCode(selected)
    return code.length > 0 && code === page.groupCouponCode(row)
}

// The first row that is the selected record becomes the selection; a known shop name ends the retry.
function adoptFirstMatch(page, rows) {
    for (let i = 0; i < rows.length; ++i) {
        if (!matchesSelected(page, rows[i]))
            continue
        page.selectedGroupOrderRow = rows[i]
        if (storeNameOf(rows[i]).length > 0)
            page.resetGroupOrderStoreRetry()
        return true
    }
    return false
}

function syncFromOrders(page, showResult) {
    if (!sheetOpen(page) || !hasSelection(page))
        return false
    if (adoptFirstMatch(page, Array.isArray(page.groupOrders) ? page.groupOrders : [])) {
        if (showResult === true)
            setMessage(page, "团购订单已刷新", false)
        return true
    }
    if (showResult === true)
        setMessage(page, "没有在当前列表中找到这笔团购订单，请调整筛选条件后再刷新。", true)
    return false
}

// A reload that brought exactly the history already shown changes no text and so runs no
// history handler: the pending report is given here instead.
function settleDetailRefresh(page) {
    if (!page.groupOrderDetailRefreshPending)
        return
    page.groupOrderDetailRefreshPending = false
    page.syncSelectedGroupOrderFromOrders(true)
}

function queryRange(page) {
    const preset = page.desktopMode && page.activeTab === 0 ? page.desktopHomeDatePreset : page.datePreset
    return page.customRangeForPreset(preset)
}

function refreshDetail(page) {
    if (!sheetOpen(page)) {
        page.refreshActiveOrders()
        return
    }
    setMessage(page, "正在刷新团购订单", false)
    page.groupOrderDetailRefreshPending = true
    const range = queryRange(page)
    const controller = groupBuy(page)
    const loaded = !!controller && controller.fetchHistoryForShops(page.orderShopIds(), page.queryTimeType(),
                                                                   range.start, range.end,
                                                                   String(page.orderSearchText || "")) === true
    if (!loaded) {
        page.groupOrderDetailRefreshPending = false
        const error = controller ? page.friendlyError(controller.errorMessage, "团购订单刷新失败") : ""
        setMessage(page, error.length > 0 ? error : "团购订单刷新失败", true)
        return
    }
    settleDetailRefresh(page)
}

// --- shop-name retry ----------------------------------------------------------------------

function resetStoreRetry(page) {
    page.groupOrderStoreRetryTimer.stop()
    page.groupOrderStoreRetryAttempt = 0
    page.groupOrderStoreRetryStartedAt = 0
    const controller = groupBuy(page)
    if (page.windowsPlatform && controller)
        controller.cancelMissingHistoryStoreLookup()
}

function scheduleStoreRetry(page) {
    if (!sheetOpen(page) || storeName(page).length > 0) {
        page.resetGroupOrderStoreRetry()
        return
    }
    if (page.windowsPlatform) {
        const now = page.nowMs()
        if (page.groupOrderStoreRetryStartedAt <= 0)
            page.groupOrderStoreRetryStartedAt = now
        if (page.groupOrderStoreRetryAttempt >= storeRetryMaxSteps
                || now - page.groupOrderStoreRetryStartedAt >= storeRetryBudgetMs || !networkOnline(page))
            return
    }
    const index = Math.min(page.groupOrderStoreRetryAttempt, storeRetryDelaysMs.length - 1)
    page.groupOrderStoreRetryAttempt += 1
    const timer = page.groupOrderStoreRetryTimer
    timer.interval = storeRetryDelaysMs[index]
    timer.restart()
}

function retryMissingStore(page) {
    if (!sheetOpen(page) || storeName(page).length > 0) {
        page.resetGroupOrderStoreRetry()
        return
    }
    const range = queryRange(page)
    const controller = groupBuy(page)
    if (!controller)
        return
    if (!page.windowsPlatform) {
        controller.fetchHistoryForShops(page.orderShopIds(), page.queryTimeType(), range.start, range.end,
                                        String(page.orderSearchText || ""))
        page.groupOrders = page.parseRecords(controller.historyJson)
        page.syncSelectedGroupOrderFromOrders(false)
        page.scheduleGroupOrderStoreRetry()
        return
    }
    const remaining = storeRetryBudgetMs - (page.nowMs() - page.groupOrderStoreRetryStartedAt)
    if (remaining <= 0 || !networkOnline(page))
        return
    if (controller.historyLoading === true) {
        // The list's own load answers first; this wait is no step.
        const timer = page.groupOrderStoreRetryTimer
        timer.interval = Math.min(historyBusyWaitMs, remaining)
        timer.restart()
        return
    }
    const shopId = storeIdOf(page.selectedGroupOrderRow)
    const shops = shopId.length > 0 ? [shopId] : page.orderShopIds()
    const accepted = controller.fetchMissingHistoryStoreAsync(shops, page.queryTimeType(), range.start, range.end,
                                                              page.groupOrderId(page.selectedGroupOrderRow),
                                                              Math.floor(remaining)) === true
    if (!accepted)
        page.scheduleGroupOrderStoreRetry()
}

// One shop's records from the running lookup.
function takeMissingStoreRecords(page, recordsJson) {
    adoptFirstMatch(page, page.parseRecords(recordsJson))
}
