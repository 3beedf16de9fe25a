.pragma library
.import "../PageValues.js" as Values
.import "../orders/OrderFields.js" as Fields
.import "../orders/OrderValues.js" as Orders

// Bodies of the page functions of the payment order detail: opening it, updating the
// order, printing its receipt, the copy actions and the row-menu actions of the desktop
// order table. `page` is the cashier page root; the order service is page.orderControllerObject().

function hasFunction(target, name) {
    return !!target && typeof target[name] === "function"
}


// The service's detail becomes the page's, as the detail announcement does: also when
// the text did not change, so that reopening an order shows the detail the service holds.
function takeServiceDetail(page) {
    const orders = page.orderControllerObject()
    const detail = Values.parseObject(orders ? orders.selectedOrderJson : "")
    page.selectedPaymentOrderDetail = detail
    const id = Fields.orderIdFromRow(detail)
    if (id.length > 0)
        page.selectedPaymentOrderId = id
    if (page.orderActionMessage === qsTr("正在更新订单状态")) {
        page.orderActionMessage = ""
        page.orderActionError = false
    }
}

function loadDetail(page, id) {
    const orders = page.orderControllerObject()
    if (!orders || orders.loadOrderDetail(id) !== true)
        return false
    takeServiceDetail(page)
    return true
}

function prepareReminder(page, id, terminalIdText, terminalName) {
    const args = [id, Values.textOf(terminalIdText), Values.textOf(terminalName)]
    page.reminderCenterForOrder().prepareOrder(args[0], args[1], args[2])
}

function openDetail(page, row, terminalIdText, terminalName) {
    page.selectedPaymentOrderRow = row ? row : {}
    page.selectedPaymentOrderDetail = {}
    page.selectedPaymentOrderId = Fields.orderIdFromRow(row)
    page.refundAmountText = ""
    page.refundRemarkText = ""
    page.orderActionMessage = ""
    page.orderActionError = false
    const id = page.selectedPaymentOrderId
    if (id.length > 0) {
        loadDetail(page, id)
        prepareReminder(page, id, terminalIdText, terminalName)
    }
    const sheet = page.paymentOrderDetailSheet.ensure()
    if (!page.paymentOrderDetailSheet.isOpen)
        sheet.open()
    Qt.callLater(function () { sheet.focusFirstRow() })
}

function refreshStatus(page) {
    const id = Values.textOf(page.selectedPaymentOrderId)
    if (id.length === 0)
        return false
    const sheet = page.paymentOrderDetailSheet.ensure()
    const mobileY = sheet.mobileList ? sheet.mobileList.contentY : 0
    const desktopY = sheet.desktopList && sheet.desktopList.visible ? sheet.desktopList.contentY : 0
    page.orderActionMessage = qsTr("正在更新订单状态")
    page.orderActionError = false
    const orders = page.orderControllerObject()
    const synced = !!orders && orders.syncOrder(id) === true
    const syncError = orders ? Values.textOf(orders.errorMessage) : ""
    const loaded = !!orders && orders.loadOrderDetail(id) === true
    page.refreshActiveOrders()
    if (synced) {
        page.orderActionMessage = qsTr("订单状态已更新")
        page.orderActionError = false
    } else if (loaded) {
        const fallback = qsTr("订单状态暂未更新，请稍后再试")
        page.orderActionMessage = page.friendlyError(syncError, fallback) || fallback
        page.orderActionError = true
    } else {
        const fallback = qsTr("订单详情暂时无法刷新，请稍后再试")
        page.orderActionMessage = page.friendlyError(orders ? orders.errorMessage : "", fallback) || fallback
        page.orderActionError = true
    }
    page.restorePaymentDetailScrollPosition(mobileY, desktopY)
    return synced || loaded
}

function clampedY(page, list, y) {
    const value = Number(y) || 0
    return Math.max(page.mobileDetailListMinY(list), Math.min(page.mobileDetailListMaxY(list), value))
}

function restoreScroll(page, mobileContentY, desktopContentY) {
    const sheet = page.paymentOrderDetailSheet.ensure()
    Qt.callLater(function () {
        if (sheet.mobileList && sheet.mobileList.visible)
            sheet.mobileList.contentY = clampedY(page, sheet.mobileList, mobileContentY)
        if (sheet.desktopList && sheet.desktopList.visible)
            sheet.desktopList.contentY = clampedY(page, sheet.desktopList, desktopContentY)
    })
}

function showPrintFailure(page, message) {
    const fallback = qsTr("小票打印失败，请检查打印设置和打印机状态")
    page.openOrderInfoDialog(qsTr("打印小票"), page.friendlyError(message, fallback) || fallback)
}

// The service prints the detail it holds, which after a failed load is another order's:
// the shown order's detail is loaded first and printed only when that succeeded.
function printSelected(page) {
    const orders = page.orderControllerObject()
    if (!orders) {
        showPrintFailure(page, qsTr("打印服务不可用"))
        return
    }
    const id = Values.textOf(page.selectedPaymentOrderId).trim()
    if (id.length === 0) {
        showPrintFailure(page, qsTr("请先选择订单"))
        return
    }
    const held = Fields.orderIdFromRow(Values.parseObject(orders.selectedOrderJson))
    if (held !== id && !loadDetail(page, id)) {
        showPrintFailure(page, orders.errorMessage)
        return
    }
    if (orders.reprintSelectedOrder() !== true)
        showPrintFailure(page, orders.errorMessage)
}

function hideNativeInputBinder(binder) {
    if (!hasFunction(binder, "hideNativeInput"))
        return
    try {
        binder.hideNativeInput()
    } catch (e) {
        // A binder that cannot hide its overlay leaves it; the other one is still hidden.
    }
}

function hideOrderSearchNativeInputs(page) {
    if (!page.androidNativePlatform)
        return
    hideNativeInputBinder(page.mobileA11yOrderSearchNativeInput)
    hideNativeInputBinder(page.mobileOrderSearchNativeInput)
}

function copy(page, text) {
    const files = page.fileActions()
    return Values.textOf(text).length > 0 && !!files && files.copyText(Values.textOf(text)) === true
}

function setMessage(page, message, error) {
    page.orderActionMessage = message
    page.orderActionError = error === true
}

function copyCurrentOrderId(page) {
    const id = Values.textOf(page.selectedPaymentOrderId)
    if (id.length === 0) {
        setMessage(page, qsTr("订单号无效"), true)
        return
    }
    if (copy(page, id))
        setMessage(page, qsTr("订单号已复制"), false)
}

function copyCurrentInstitutionOrderNo(page) {
    const order = page.orderDetailSource()
    const label = Fields.paymentInstitutionOrderLabel(order)
    const value = Fields.paymentInstitutionOrderValue(order)
    if (value.length === 0) {
        setMessage(page, label + qsTr("暂无可复制内容"), true)
        return
    }
    if (copy(page, value))
        setMessage(page, label + qsTr("已复制"), false)
}

function copyCurrentAllInfo(page) {
    if (copy(page, page.paymentDetailPlainText()))
        setMessage(page, qsTr("全部订单信息已复制"), false)
}

function selectForAction(page, row, loadDetailToo) {
    page.selectedPaymentOrderRow = row ? row : {}
    page.selectedPaymentOrderId = Fields.orderIdFromRow(row)
    const id = page.selectedPaymentOrderId
    if (id.length === 0)
        return false
    if (loadDetailToo === false)
        return true
    return loadDetail(page, id)
}

function updateFromMenu(page, row) {
    if (selectForAction(page, row, false))
        page.refreshSelectedPaymentOrderStatus()
}

function printFromMenu(page, row) {
    if (selectForAction(page, row, true))
        page.printSelectedPaymentOrder()
}

function refundFromMenu(page, row) {
    if (selectForAction(page, row, true))
        page.openDesktopRefundDialog()
}

// The row menu is used without the detail sheet, so its copies confirm in a passing notice.
function copyRowOrderId(page, row) {
    if (copy(page, Fields.orderIdFromRow(row)))
        page.showVisibleNotice(qsTr("订单号已复制"))
}

function copyRowDetail(page, row) {
    if (selectForAction(page, row, true) && copy(page, page.paymentDetailPlainText()))
        page.showVisibleNotice(qsTr("完整订单信息已复制"))
}

function showUserInfo(page, row) {
    if (!selectForAction(page, row, true))
        return
    const rows = page.orderUserFormRows()
    if (rows.length === 0)
        return
    page.openOrderInfoDialog(qsTr("客户填写信息"), rows.map(function (item) {
        return item.label + "：" + item.value
    }).join("\n"))
}
