.pragma library
.import "../PageValues.js" as Values

// Bodies of the page functions for browsing the order lists with a screen reader: paging,
// the top lock after a new query, keeping the viewport across model changes, the browse lock
// with its bottom-tab hold, the bridge of the mobile detail lists and the payer history.
// `page` is the cashier page root; lists come in as arguments and a member a list does not
// offer is skipped.

const edgeTolerancePx = 2
const smallestMovePx = 0.5
const topLockMinMs = 1000
const viewportMinMs = 300
const scrollHoldMs = 550
const focusHoldMs = 650
const recentFocusMs = 550
const tabHoldMinMs = 350
const tabHoldDefaultMs = 500
const orderStepMinPx = 160
const orderStepFactor = 0.42
const detailStepMinPx = 320
const detailStepFactor = 0.82
const forwardAnchor = 0.34
const backwardAnchor = 0.18

function hasFunction(target, name) {
    return !!target && typeof target[name] === "function"
}

function numberOr(value, fallback) {
    const number = Number(value)
    return value === undefined || value === null || value === "" || !isFinite(number) ? fallback : number
}

function touchModeOn(page) {
    return page.screenReaderTouchModeActive === true || page.liveScreenReaderTouchModeEnabled === true
}

// --- geometry and paging ---------------------------------------------------------------------

// A list header moves the content's origin above 0; the top is measured from there.
function minY(listView) {
    return listView ? numberOr(listView.originY, 0) - Math.max(0, numberOr(listView.topMargin, 0)) : 0
}

function maxY(listView) {
    if (!listView)
        return 0
    const bottom = Math.max(0, numberOr(listView.bottomMargin, 0))
    return Math.max(minY(listView), numberOr(listView.originY, 0) + numberOr(listView.contentHeight, 0) + bottom
                                    - numberOr(listView.height, 0))
}

function canScroll(listView, direction) {
    if (!listView || listView.visible === false)
        return false
    const y = numberOr(listView.contentY, 0)
    return direction > 0 ? y < maxY(listView) - edgeTolerancePx : y > minY(listView) + edgeTolerancePx
}

function scrollList(listView, direction, minimumDelta, viewportFactor) {
    if (!listView || !canScroll(listView, direction))
        return false
    const minimum = numberOr(minimumDelta, detailStepMinPx)
    const factor = numberOr(viewportFactor, detailStepFactor)
    const step = Math.round(Math.max(minimum, numberOr(listView.height, 0) * factor))
    const from = numberOr(listView.contentY, 0)
    const wanted = direction > 0 ? from + step : from - step
    const target = Math.max(minY(listView), Math.min(maxY(listView), wanted))
    if (Math.abs(target - from) <= smallestMovePx)
        return false
    listView.contentY = target
    return true
}

function updateScrollState(listView) {
    if (hasFunction(listView, "updateAccessibilityScrollState"))
        listView.updateAccessibilityScrollState()
}

function rememberFocusIndex(listView, index) {
    listView.currentIndex = index
    if (listView.lastAccessibilityFocusIndex !== undefined)
        listView.lastAccessibilityFocusIndex = index
}

function scrollOrderList(page, listView, direction) {
    clearTopLock(page)
    markFocus(page)
    markViewport(page, scrollHoldMs)
    holdBottomTabs(page, scrollHoldMs)
    if (!scrollList(listView, direction, orderStepMinPx, orderStepFactor)) {
        updateScrollState(listView)
        // At the end the bottom tabs must be reachable again.
        if (direction > 0 && !page.orderListHasForwardScroll)
            releaseBottomTabHold(page)
        return false
    }
    if (hasFunction(listView, "visibleOrderIndex")) {
        const visible = listView.visibleOrderIndex()
        if (visible >= 0)
            rememberFocusIndex(listView, visible)
    }
    focusAfterScroll(page, listView, direction)
    Qt.callLater(function () { updateScrollState(listView) })
    return true
}

function listHasRows(listView) {
    return !!listView && listView.visible !== false && numberOr(listView.count, 0) > 0
}

function focusAfterScroll(page, listView, direction) {
    if (!listHasRows(listView))
        return
    Qt.callLater(function () {
        if (!listHasRows(listView))
            return
        const x = numberOr(listView.contentX, 0) + Math.max(1, listView.width / 2)
        const y = listView.contentY + listView.height * (direction > 0 ? forwardAnchor : backwardAnchor)
        let index = hasFunction(listView, "indexAt") ? listView.indexAt(x, y) : -1
        if (index < 0 && hasFunction(listView, "visibleOrderIndex"))
            index = listView.visibleOrderIndex()
        if (index < 0)
            return
        rememberFocusIndex(listView, Math.max(0, Math.min(listView.count - 1, index)))
        if (page.androidNativePlatform && touchModeOn(page)) {
            // The reader keeps its place on the list itself; its own focus picks the row.
            markFocus(page)
            updateScrollState(listView)
            listView.forceActiveFocus(Qt.OtherFocusReason)
            return
        }
        if (listView.currentItem)
            listView.currentItem.forceActiveFocus(Qt.OtherFocusReason)
        else
            listView.forceActiveFocus(Qt.OtherFocusReason)
        updateScrollState(listView)
    })
}

// --- top lock and viewport preservation ------------------------------------------------------

function requestTopLock(page, durationMs) {
    page.orderListTopLockUntil = page.nowMs() + Math.max(topLockMinMs, numberOr(durationMs, 0))
}

function clearTopLock(page) {
    page.orderListTopLockUntil = 0
}

function topLockActive(page) {
    return page.nowMs() < page.orderListTopLockUntil
}

function keepAtTop(listView) {
    if (!listView)
        return
    if (numberOr(listView.count, 0) > 0) {
        listView.currentIndex = 0
        if (hasFunction(listView, "positionViewAtBeginning"))
            listView.positionViewAtBeginning()
    } else {
        listView.currentIndex = -1
    }
    listView.contentY = minY(listView)
}

function markViewport(page, durationMs) {
    page.orderListViewportPreserveUntil = page.nowMs() + Math.max(viewportMinMs, numberOr(durationMs, 0))
}

function preserveViewportActive(page) {
    return page.nowMs() < page.orderListViewportPreserveUntil || recentFocus(page)
}

// --- browse lock and bottom-tab hold ---------------------------------------------------------

function markFocus(page) {
    if (!touchModeOn(page))
        return
    page.orderListAccessibilityBrowseActive = true
    page.lastOrderListAccessibilityFocusAt = page.nowMs()
    holdBottomTabs(page, focusHoldMs)
}

function recentFocus(page) {
    return touchModeOn(page) && page.nowMs() - page.lastOrderListAccessibilityFocusAt < recentFocusMs
}

function holdBottomTabs(page, durationMs) {
    if (!page.liveScreenReaderTouchModeEnabled || page.activeTab !== 1 || !page.orderListHasForwardScroll)
        return
    page.suppressBottomTabsForOrderScroll = true
    const timer = page.orderListBottomTabSuppressTimer
    timer.interval = durationMs === undefined || durationMs === null ? tabHoldDefaultMs
                                                                     : Math.max(tabHoldMinMs, numberOr(durationMs, 0))
    timer.restart()
}

function releaseBottomTabHold(page) {
    page.suppressBottomTabsForOrderScroll = false
    page.orderListBottomTabSuppressTimer.stop()
}

function browseLockActive(page) {
    return page.activeTab === 1 && page.liveScreenReaderTouchModeEnabled === true
            && page.orderListAccessibilityBrowseActive
            && page.nowMs() - page.lastOrderListAccessibilityFocusAt < recentFocusMs
}

function ignoreBottomTabs(page) {
    return page.suppressBottomTabsForOrderScroll && browseLockActive(page) && page.orderListHasForwardScroll
}

function releaseBrowseLock(page) {
    page.orderListAccessibilityBrowseActive = false
    page.suppressOrderSummaryForListBrowse = false
    page.orderListSummarySuppressTimer.stop()
    releaseBottomTabHold(page)
}

function resetBrowseState(page, bridge) {
    releaseBrowseLock(page)
    page.lastOrderListAccessibilityFocusAt = 0
    reportForwardScroll(page, bridge, false)
}

// Android only, and only when the state changed since the last report.
function reportForwardScroll(page, bridge, hasForwardScroll) {
    if (!page.androidNativePlatform || !hasFunction(bridge, "setOrderListAccessibilityState"))
        return
    const state = hasForwardScroll ? 1 : 0
    if (page.androidOrderListForwardScrollSyncState === state)
        return
    page.androidOrderListForwardScrollSyncState = state
    bridge.setOrderListAccessibilityState(hasForwardScroll === true)
}

// --- detail list bridge ----------------------------------------------------------------------

function complaintIsReply(page) {
    return Number(page.complaintTypeFromRow(page.selectedComplaintRow)) === 1
}

function detailFieldText(page, field) {
    switch (field) {
    case "refundAmount":
        return page.refundAmountText
    case "refundRemark":
        return page.refundRemarkText
    case "complaintText":
        return complaintIsReply(page) ? page.complaintReplyText : page.complaintProcessText
    }
    return ""
}

function setDetailFieldText(page, field, value) {
    const text = Values.textOf(value)
    switch (field) {
    case "refundAmount":
        page.refundAmountText = text
        break
    case "refundRemark":
        page.refundRemarkText = text
        break
    case "complaintText":
        if (complaintIsReply(page))
            page.complaintReplyText = text
        else
            page.complaintProcessText = text
        break
    }
}

function triggerDetailAction(page, action, itemData) {
    switch (action) {
    case "paymentUpdate":
        page.refreshSelectedPaymentOrderStatus()
        break
    case "openRefundDialog":
    case "toggleRefund":
        page.openDesktopRefundDialog()
        break
    case "groupRevoke":
        page.revokeSelectedGroupOrder(false)
        break
    case "groupExternalRefund":
        page.revokeSelectedGroupOrder(true)
        break
    case "groupRefund":
        page.openGroupRefund(page.selectedGroupOrderRow)
        break
    case "zelRevoke":
        // The open order's row and loaded detail stay as they are.
        page.openZelRevokeDialog()
        break
    case "toggleComplaintAction":
        page.complaintActionExpanded = !page.complaintActionExpanded
        break
    case "complaintReply":
        page.replyToComplaint()
        break
    case "complaintComplete":
        page.completeComplaint()
        break
    case "complaintChoice":
        page.complaintProcessCode = itemData ? Values.textOf(itemData.value) : ""
        break
    }
}

// --- payer identifier history ----------------------------------------------------------------

function openIdentifierHistory(page, itemData) {
    const value = itemData ? Values.textOf(itemData.value).trim() : ""
    const type = itemData ? Number(itemData.queryType) : 0
    if (Values.textOf(page.selectedPaymentOrderId).trim().length === 0 || value.length === 0
            || (type !== 1 && type !== 2)) {
        page.orderActionMessage = qsTr("历史订单查询信息无效")
        page.orderActionError = true
        return
    }
    page.openIdHistoryOriginOrderId = page.selectedPaymentOrderId
    page.openIdHistoryOriginRow = page.selectedPaymentOrderRow
    page.openIdHistoryOriginDetail = page.selectedPaymentOrderDetail
    page.openIdHistorySourceOrderId = page.selectedPaymentOrderId
    page.openIdHistoryType = type
    page.openIdHistoryTitle = (Values.textOf(itemData.label).trim() || qsTr("用户")) + qsTr("历史订单")
    page.openIdHistoryOrders = []
    page.openIdHistoryMessage = ""
    page.openIdHistoryError = false
    page.openIdHistoryLoading = false
    page.openIdHistoryTransitionToDetail = false
    page.openIdHistoryViewingOrder = false
    page.paymentOrderDetailSheet.close()
    Qt.callLater(function () {
        page.openIdHistorySheet.open()
        Qt.callLater(function () { reloadHistory(page) })
    })
}

function reloadHistory(page) {
    if (page.openIdHistoryLoading || Values.textOf(page.openIdHistorySourceOrderId).length === 0)
        return
    page.openIdHistoryLoading = true
    page.openIdHistoryMessage = qsTr("正在查询历史订单")
    page.openIdHistoryError = false
    Qt.callLater(function () { loadHistoryNow(page) })
}

function loadHistoryNow(page) {
    const orders = page.orderControllerObject()
    const ok = !!orders && orders.loadOpenIdHistory(page.openIdHistorySourceOrderId, page.openIdHistoryType) === true
    if (ok) {
        const rows = page.parseRecords(orders.openIdHistoryJson)
        page.openIdHistoryOrders = rows
        page.openIdHistoryError = false
        page.openIdHistoryMessage = rows.length > 0 ? qsTr("共查询到%1笔历史订单").arg(rows.length) : qsTr("暂无历史订单")
    } else {
        const fallback = qsTr("历史订单查询失败，请稍后重试")
        page.openIdHistoryOrders = []
        page.openIdHistoryError = true
        page.openIdHistoryMessage = page.friendlyError(orders ? orders.errorMessage : "", fallback) || fallback
    }
    page.openIdHistoryLoading = false
}

function openHistoricalOrder(page, row) {
    page.openIdHistoryTransitionToDetail = true
    page.openIdHistoryViewingOrder = true
    page.openIdHistorySheet.close()
    Qt.callLater(function () { page.openPaymentOrderDetail(row) })
}

// The terminal comes in from the page, which reads the payment controller.
function restoreHistoryOrigin(page, terminalIdText, terminalName) {
    page.selectedPaymentOrderId = page.openIdHistoryOriginOrderId
    page.selectedPaymentOrderRow = page.openIdHistoryOriginRow
    page.selectedPaymentOrderDetail = page.openIdHistoryOriginDetail
    const id = Values.textOf(page.openIdHistoryOriginOrderId).trim()
    if (id.length === 0)
        return
    const orders = page.orderControllerObject()
    if (orders)
        orders.loadOrderDetail(id)
    const args = [id, Values.textOf(terminalIdText), Values.textOf(terminalName)]
    page.reminderCenterForOrder().prepareOrder(args[0], args[1], args[2])
}

// Closing the sheets walks back: a historical order's detail returns to the history, the
// history returns to the order it was opened from, unless it closed to show one of its orders.
function historySheetClosed(page, terminalIdText, terminalName) {
    if (page.openIdHistoryTransitionToDetail) {
        page.openIdHistoryTransitionToDetail = false
        return
    }
    restoreHistoryOrigin(page, terminalIdText, terminalName)
    page.paymentOrderDetailSheet.open()
}

function paymentDetailSheetClosed(page, terminalIdText, terminalName) {
    if (!page.openIdHistoryViewingOrder)
        return
    page.openIdHistoryViewingOrder = false
    restoreHistoryOrigin(page, terminalIdText, terminalName)
    page.openIdHistorySheet.open()
}
