.pragma library
.import "OrderValues.js" as Orders
.import "OrderShops.js" as Shops

// Bodies of the page functions behind the filter and date-time sheets and the export flow.
// `page` is the cashier page root.

function daysInMonth(year, month) {
    // Day 0 of the next month is the last day of this one.
    return new Date(Number(year), Number(month), 0).getDate()
}

function openDateTimePicker(page, sheet, target) {
    page.dateTimeTarget = target === "start" ? "start" : "end"
    page.ensureCustomDateTimes()
    const bound = page.dateTimeTarget === "start" ? page.customStartTime : page.customEndTime
    const date = page.parseQueryDateTime(bound, new Date(page.nowMs()))
    const year = date.getFullYear()
    const month = date.getMonth() + 1
    const days = daysInMonth(year, month)
    sheet.yearSpin.setSpinValue(year, false)
    sheet.monthSpin.setSpinValue(month, false)
    sheet.daySpin.to = days
    sheet.daySpin.setSpinValue(Math.min(date.getDate(), days), false)
    sheet.hourSpin.setSpinValue(date.getHours(), false)
    sheet.minuteSpin.setSpinValue(date.getMinutes(), false)
    sheet.open()
}

function applyDateTimePicker(page, sheet) {
    const year = sheet.yearSpin.value
    const month = sheet.monthSpin.value
    const day = Math.min(sheet.daySpin.value, daysInMonth(year, month))
    // A start later than the end is the user's choice and goes to the server as it is.
    const text = String(year) + page.pad2(month) + page.pad2(day) + page.pad2(sheet.hourSpin.value)
            + page.pad2(sheet.minuteSpin.value)
    if (page.dateTimeTarget === "start")
        page.customStartTime = text
    else
        page.customEndTime = text
    sheet.close()
}

function normalizeOrderAmountFilterField(page, which) {
    const name = which === "max" ? "orderMaxAmountText" : "orderMinAmountText"
    page[name] = page.amountFilterTextFromCents(page.parseOrderAmountFilterCents(page[name]))
}

function openOrderFilterSheet(page, sheet) {
    if (page.orderTab === 3) {
        // The store-platform login and store list come with the store-platform screens.
        page.openZelOrderFilterSheet()
        return
    }
    sheet.open()
}

function orderFilterStoreSectionVisible(page) {
    if (page.orderTab === 2)
        return false
    if (page.orderTab === 3)
        return page.zelOrderFilterStoreSectionVisible()
    return page.storeFilterEnabled()
}

function orderFilterStoreOptions(page) {
    if (page.orderTab === 3)
        return page.zelOrderFilterStoreOptions()
    return page.availableOrderShops().map(function (shop) { return { key: shop.key, name: shop.name } })
}

function orderFilterStoreSelected(page, key) {
    if (page.orderTab === 3)
        return page.zelOrderFilterStoreSelected(key)
    return page.orderShopSelected(key)
}

function toggleOrderFilterStore(page, key) {
    if (page.orderTab === 3) {
        page.toggleZelOrderFilterStore(key)
        return
    }
    page.toggleOrderShopFilter(key)
}

// Export.

var exportKinds = {
    payment: { prefix: "订单明细-", done: "订单已导出，可以直接分享给别人，或打开文件所在位置。", shown: "订单已导出" },
    groupbuy: { prefix: "团购订单明细-", done: "团购订单已导出，可以直接分享给别人，或打开文件所在位置。",
                shown: "团购订单已导出" },
    zel: { prefix: "Zelmart订单明细-", done: "Zelmart订单已导出，可以直接分享给别人，或打开文件所在位置。",
           shown: "Zelmart订单已导出" }
}

function exportStamp(ms) {
    const date = new Date(ms)
    return String(date.getFullYear()) + Orders.pad2(date.getMonth() + 1) + Orders.pad2(date.getDate()) + "-"
            + Orders.pad2(date.getHours()) + Orders.pad2(date.getMinutes()) + Orders.pad2(date.getSeconds())
}

function exportController(page, target) {
    if (target === "groupbuy" || target === "zel")
        return page.hasGroupBuy ? groupBuyControllerOf(page) : null
    return page.orderControllerObject()
}

function groupBuyControllerOf(page) { return page.groupBuyControllerObject() }

// The rows as the page holds them at the moment of the call.
function exportRows(page, target) {
    if (target === "groupbuy")
        return page.filteredGroupOrders()
    if (target === "zel")
        return page.zelFilteredOrders()
    return page.filteredPaymentOrders()
}

function exportRowsJson(page, target) {
    return Orders.rowsJson(exportRows(page, target))
}

function callExport(page, target, path) {
    const controller = exportController(page, target)
    if (!controller)
        return null
    const rows = exportRowsJson(page, target)
    const ok = target === "zel" ? controller.exportZelOrders(path, rows) : controller.exportLoadedOrders(path, rows)
    return ok === true ? controller : null
}

// The folder a desktop export proposes: the default export folder, made so that the dialog can show it.
function proposedExportFolder(page) {
    const orders = page.orderControllerObject()
    return orders ? String(orders.preparedExportFolder() || "") : ""
}

function startExport(page, dialog, actionsDialog, target) {
    page.exportTarget = target
    page.exportActionMessage = ""
    if (!page.mobilePlatform) {
        // Nothing to export is said at once, by the controller, rather than after a file was chosen.
        if (exportRows(page, target).length === 0) {
            callExport(page, target, "")
            announceExportError(page, target)
            return
        }
        dialog.ensure().proposeFile(proposedExportFolder(page), exportKinds[target].prefix + exportStamp(page.nowMs())
                                    + ".xlsx")
        dialog.open()
        return
    }
    const controller = callExport(page, target, "")
    if (!controller)
        return
    page.lastExportFilePath = String(controller.lastExportPath || "")
    noteListExportResult(page, target, "")
    page.exportActionMessage = qsTr(exportKinds[target].done)
    actionsDialog.open()
}

function exportLoadedOrdersToDesktopPath(page, fileUrl) {
    const path = page.fileUrlToLocalPath(String(fileUrl === undefined || fileUrl === null ? "" : fileUrl))
    if (path.length === 0)
        return
    const controller = callExport(page, page.exportTarget, path)
    if (!controller) {
        announceExportError(page, page.exportTarget)
        return
    }
    page.lastExportFilePath = String(controller.lastExportPath || "")
    noteListExportResult(page, page.exportTarget, "")
    page.announce(qsTr(exportKinds[page.exportTarget].shown))
    page.scheduleExportFileReveal(page.lastExportFilePath)
}

// The list's status line shows the controller's refusal; a screen reader is told it too.
function announceExportError(page, target) {
    const controller = exportController(page, target)
    if (!controller)
        return
    const message = String(controller.errorMessage || "")
    noteListExportResult(page, target, message)
    page.announce(message)
}

// The group-buy controller's error text is shared with its other calls, so the store lists keep
// their own: an export's result is the list's latest, as its load's is.
function noteListExportResult(page, target, error) {
    if (target === "groupbuy")
        page.groupOrderListError = error
    else if (target === "zel")
        page.zelOrderListError = error
}

function scheduleExportFileReveal(page, path) {
    const text = path === undefined || path === null ? "" : String(path)
    if (text.length === 0)
        return
    page.pendingExportRevealPath = text
    page.pendingExportRevealFallbackMessage = qsTr("订单已导出：") + text
    page.exportRevealTimer.restart()
}

function shareLastExportFile(page) {
    if (page.lastExportFilePath.length === 0) {
        page.exportActionMessage = qsTr("没有可分享的导出文件")
        return
    }
    const permissions = page.permissions()
    if (!permissions || permissions.shareFile(page.lastExportFilePath) !== true)
        page.exportActionMessage = qsTr("无法打开系统分享，请到文件管理中查找导出文件。")
}

function openLastExportLocation(page) {
    if (page.lastExportFilePath.length === 0) {
        page.exportActionMessage = qsTr("没有可打开位置的导出文件")
        return
    }
    const permissions = page.permissions()
    if (!permissions || permissions.openFileLocation(page.lastExportFilePath) !== true)
        page.exportActionMessage = qsTr("无法打开文件位置，请到文件管理中查找导出文件。")
}

function fileUrlToLocalPath(text, windows) {
    const value = String(text)
    if (!value.startsWith("file://"))
        return value
    let path = decodeURIComponent(value.substring(7))
    if (windows && /^\/[A-Za-z]:/.test(path))
        path = path.substring(1)
    return path
}

function localPathToFileUrl(path, windows) {
    const value = String(path === undefined || path === null ? "" : path)
    if (value.length === 0)
        return ""
    const slashed = value.replace(/\\/g, "/")
    if (windows && slashed.charAt(1) === ":")
        return "file:///" + encodeURI(slashed)
    return "file://" + encodeURI(slashed)
}
