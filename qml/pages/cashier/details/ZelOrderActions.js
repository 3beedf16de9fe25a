.pragma library
.import "../PageValues.js" as Values
.import "ZelDetailItems.js" as Items

// What the store-platform order detail does: open an order and load its detail, refresh it,
// prepare the revoke dialog and submit the revocation. `page` is the cashier page root; the
// controller is page.zelController(), whose calls wait for the store platform's answer.

function controller(page) {
    const zel = page.zelController()
    return zel && typeof zel.fetchZelOrderDetail === "function" ? zel : null
}

function setMessage(page, text, error) {
    page.zelActionMessage = Values.textOf(text)
    page.zelActionError = error === true
}

// A result is heard, and seen where the keyboard is: on the sheet's message row when the sheet is
// open (or opening), else as the page's notice.
function showResult(page, text, error, openSheet) {
    setMessage(page, text, error)
    const sheet = page.zelOrderDetailSheet
    if (openSheet === true && !sheet.isOpen)
        sheet.open()
    if (sheet.isOpen) {
        page.announce(page.zelActionMessage)
        sheet.item.focusActionMessage()
    } else {
        page.showVisibleNotice(page.zelActionMessage, true)
    }
}


// The controller announces its detail only when the text changed, so every successful load
// takes its current text: reopening the same order shows the detail again.
function loadDetail(page, orderId) {
    const zel = controller(page)
    if (!zel || Values.textOf(orderId).length === 0 || zel.fetchZelOrderDetail(orderId) !== true)
        return false
    page.selectedZelOrderDetail = Values.parseObject(zel.zelSelectedOrderJson)
    return true
}

function selectRow(page, row) {
    page.selectedZelOrderRow = row && typeof row === "object" ? row : {}
    page.selectedZelOrderDetail = {}
    loadDetail(page, Values.textOf(page.zelOrderId(page.selectedZelOrderRow)))
}

function openDetail(page, row) {
    setMessage(page, "", false)
    // A failed load says nothing: the sheet shows the row's own fields.
    selectRow(page, row)
    page.zelOrderDetailSheet.open()
}

function reload(page) {
    const zel = controller(page)
    if (loadDetail(page, Values.textOf(page.zelOrderId(page.selectedZelOrderRow)))) {
        setMessage(page, qsTr("Zelmart订单已刷新"), false)
    } else {
        const fallback = qsTr("Zelmart订单刷新失败")
        setMessage(page, page.friendlyError(zel ? zel.errorMessage : "", fallback) || fallback, true)
    }
    page.refreshActiveOrders()
}

function refresh(page) {
    reload(page)
    showResult(page, page.zelActionMessage, page.zelActionError)
}

function openRevokeDialog(page, row) {
    if (row !== undefined && row !== null)
        selectRow(page, row)
    // After the detail load: the record is chosen from the order as the sheet shows it, whose
    // detail holds the verify records that a list row may not carry.
    Qt.callLater(function () {
        const source = Items.revokeSource(page)
        page.zelRevokeRecordId = Items.latestVerifyRecordId(page, source)
        if (page.zelRevokeRecordId.length === 0) {
            showResult(page, qsTr("未找到可撤销的Zelmart核销记录"), true, true)
            return
        }
        page.zelRevokeQuantityText = String(Items.proposedRevokeQuantity(page, source))
        page.zelRevokeReasonText = ""
        page.zelRevokeDialog.open()
    })
}

// Empty, zero and negative texts revoke 1, fractions round down; a text that is not a number
// reaches the controller as 0, which it refuses.
function revokeQuantity(text) {
    const trimmed = Values.textOf(text).trim()
    const number = Number(trimmed.length === 0 ? 1 : trimmed)
    return isNaN(number) ? 0 : Math.max(1, Math.floor(number))
}

function submitRevoke(page) {
    const zel = controller(page)
    // The call waits for the platform in a local event loop: a second activation meanwhile is refused.
    if (!zel || page.zelRevokeSubmitting)
        return false
    page.zelRevokeSubmitting = true
    let revoked = false
    try {
        revoked = zel.revokeZelVerifyRecord(page.zelRevokeRecordId, revokeQuantity(page.zelRevokeQuantityText),
                                            page.zelRevokeReasonText) === true
    } finally {
        page.zelRevokeSubmitting = false
    }
    if (!revoked) {
        // Shown in the dialog, which keeps the keyboard.
        const fallback = qsTr("Zelmart撤销核销失败")
        setMessage(page, page.friendlyError(zel.errorMessage, fallback) || fallback, true)
        page.announce(page.zelActionMessage)
        return false
    }
    page.zelRevokeDialog.close()
    reload(page)
    showResult(page, qsTr("Zelmart撤销核销成功"), false)
    return true
}
