.pragma library
.import "../PageValues.js" as Values
.import "../orders/GroupOrderDetail.js" as GroupDetail

// Bodies of the page functions of the group-buy detail sheet and the group-buy and store-platform
// row menus: the receipt prints, the copies and the menu's revoke. `page` is the cashier page
// root; the group-buy controller comes from page.groupOrderServices().

function hasRecord(row) {
    return !!row && typeof row === "object" && Object.keys(row).length > 0
}

function showPrintFailure(page, message, fallback) {
    const text = page.friendlyError(message, fallback)
    page.openOrderInfoDialog(qsTr("打印小票"), text.length > 0 ? text : fallback)
}

function printSelected(page, showInlineSuccess) {
    const row = page.selectedGroupOrderRow
    if (!hasRecord(row)) {
        page.openOrderInfoDialog(qsTr("打印小票"), qsTr("请选择团购订单"))
        return
    }
    page.groupActionMessage = ""
    page.groupActionError = false
    const controller = GroupDetail.groupBuy(page)
    const fallback = qsTr("团购小票打印失败，请检查打印设置和打印机状态")
    if (!controller || controller.printOrderReceipt(row) !== true) {
        showPrintFailure(page, controller ? controller.errorMessage : "", fallback)
        return
    }
    if (showInlineSuccess === true || GroupDetail.sheetOpen(page))
        page.groupActionMessage = qsTr("打印指令已发送")
}

// From the list menu the sheet is usually closed, so success shows nothing there.
function printFromMenu(page, row) {
    page.selectedGroupOrderRow = row ? row : ({})
    page.printSelectedGroupOrder(false)
}

// The store-platform detail's message line exists only on a page that has that detail.
function setZelMessage(page, text) {
    if (typeof page.zelActionMessage === "undefined")
        return
    page.zelActionMessage = text
    page.zelActionError = false
}

function printZelFromMenu(page, row) {
    setZelMessage(page, "")
    const controller = GroupDetail.groupBuy(page)
    const fallback = qsTr("Zelmart小票打印失败，请检查打印设置和打印机状态")
    if (!controller || controller.printZelOrderReceipt(JSON.stringify(row ? row : {})) !== true) {
        showPrintFailure(page, controller ? controller.errorMessage : "", fallback)
        return
    }
    if (page.zelOrderDetailSheet.isOpen)
        setZelMessage(page, qsTr("打印指令已发送"))
}

function copy(page, text) {
    const files = page.fileActions()
    return !!files && text.length > 0 && files.copyText(text) === true
}

// The menus are used without the sheet, so a copy confirms in a passing notice.
function copyOrderId(page, row) {
    if (copy(page, Values.textOf(page.groupOrderId(row))))
        page.showVisibleNotice(qsTr("团购订单号已复制"))
}

function copyCouponCode(page, row) {
    if (copy(page, Values.textOf(page.groupCouponCode(row))))
        page.showVisibleNotice(qsTr("团购券码已复制"))
}

// The sheet opened from the menu looks for a missing shop name as one opened from the list does.
function revokeFromMenu(page, row) {
    page.resetGroupOrderStoreRetry()
    GroupDetail.revokeFromMenu(page, row)
    Qt.callLater(page.scheduleGroupOrderStoreRetry)
}
