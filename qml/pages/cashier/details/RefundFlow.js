.pragma library
.import "../PageValues.js" as Values

// Bodies of the page's payment refund functions. `page` is the cashier page root; the dialog is
// page.desktopRefundDialog. Amounts are compared in whole cents by the order controller's own rule,
// so the dialog refuses exactly what the refund would. A refund is one request: the order, the
// amount and the remark are frozen when verification is asked for, and from then until the result
// "确认退款" is off and a second submit is refused.

// ListView.Beginning, which a library script cannot name.
const positionBeginning = 0

function orders(page) {
    return page.orderControllerObject()
}

function fail(page, message) {
    page.orderActionMessage = message
    page.orderActionError = true
    page.focusRefundDialogMessage()
    return false
}

function open(page) {
    if (Values.textOf(page.selectedPaymentOrderId).length === 0)
        return
    const dialog = page.desktopRefundDialog.ensure()
    // Open first, so the detail rows that the cleared message rebuilds no longer hold the focus.
    dialog.closeTimer.stop()
    dialog.open()
    page.desktopRefundPendingClose = false
    page.refundAmountText = ""
    page.refundRemarkText = ""
    page.orderActionMessage = ""
    page.orderActionError = false
    // A desktop window of any width types the amount at once; only a phone waits for a tap, which
    // brings up its on-screen keyboard.
    if (page.mobilePlatform)
        return
    Qt.callLater(function () {
        if (page.desktopRefundDialog.isOpen)
            dialog.amountInput.forceActiveFocus(Qt.TabFocusReason)
    })
}

function focusMessage(page) {
    Qt.callLater(function () {
        if (!page.desktopRefundDialog.isOpen)
            return
        const line = page.desktopRefundDialog.item.messageLine
        if (!line.visible)
            return
        line.forceActiveFocus(Qt.OtherFocusReason)
        // A success closes the dialog by itself: its line's focus has told a reader, and a notice
        // after the pause would say it again once the focus has moved on to the refunds.
        if (!page.desktopRefundPendingClose || page.orderActionError)
            page.announce(line.text)
    })
}

// A new amount answers the error about the last one: the error goes, so it is neither shown nor a
// Tab stop any more.
function editAmount(page, text) {
    page.refundAmountText = text
    if (page.orderActionError && !page.desktopRefundSubmitting) {
        page.orderActionMessage = ""
        page.orderActionError = false
    }
}

// The typed amount in cents, 0 when it is no positive amount.
function typedCents(page) {
    const controller = orders(page)
    const amount = page.numberValue(Values.textOf(page.refundAmountText).trim(), 0)
    if (!controller || !(amount > 0))
        return 0
    return Number(controller.refundAmountCents(amount))
}

function refundableCents(page) {
    const controller = orders(page)
    return controller ? Number(controller.refundableCents(page.orderDetailSource())) : 0
}

function submit(page) {
    const dialog = page.desktopRefundDialog.ensure()
    if (page.desktopRefundSubmitting || page.desktopRefundPendingClose)
        return false
    const cents = typedCents(page)
    if (cents <= 0)
        return fail(page, qsTr("请输入正确的退款金额"))
    const refundable = refundableCents(page)
    if (refundable <= 0)
        return fail(page, qsTr("当前订单暂无可退金额，请刷新订单详情后重试"))
    if (cents > refundable)
        return fail(page, qsTr("退款金额不能超过可退金额 ") + page.formatCents(refundable) + qsTr(" 元"))

    const request = {
        orderId: Values.textOf(page.selectedPaymentOrderId),
        amount: cents / 100,
        remark: Values.textOf(page.refundRemarkText),
        tag: dialog.verificationTag + 1
    }
    dialog.verificationTag = request.tag
    dialog.verificationPending = true
    page.desktopRefundSubmitting = true
    page.requestSecurityVerification(qsTr("确认订单退款"),
                                     qsTr("退款金额 ") + page.formatCents(cents) + qsTr(" 元。验证通过后才会提交服务器。"),
                                     function () {
                                         // A check the user walked away from sends nothing, even if it completes later.
                                         if (!dialog.verificationPending || dialog.verificationTag !== request.tag)
                                             return
                                         dialog.verificationPending = false
                                         if (page.submitRefundAfterSecurity(request.amount, request.orderId,
                                                                            request.remark))
                                             page.desktopRefundPendingClose = true
                                     })
    return false
}

// Verification ended without its action (cancel, closed, failed): nothing was sent.
function cancelVerification(page) {
    const dialog = page.desktopRefundDialog.item
    if (!dialog || !dialog.verificationPending)
        return
    dialog.verificationPending = false
    page.desktopRefundSubmitting = false
}

// The order and remark are the ones frozen at the request; without them, the shown order's.
function submitAfterSecurity(page, amount, orderId, remark) {
    const id = orderId === undefined ? Values.textOf(page.selectedPaymentOrderId) : Values.textOf(orderId)
    const note = remark === undefined ? Values.textOf(page.refundRemarkText) : Values.textOf(remark)
    page.desktopRefundSubmitting = true
    page.orderActionMessage = qsTr("正在提交退款")
    page.orderActionError = false
    const controller = orders(page)
    const accepted = !!controller && controller.refundOrder(id, Number(amount), note) === true
    page.desktopRefundSubmitting = false
    if (accepted)
        return true
    const fallback = qsTr("退款提交失败，请稍后再试")
    return fail(page, page.friendlyError(controller ? controller.errorMessage : "", fallback) || fallback)
}

// The controller announced an accepted refund; the page's own handler has set the message.
function refundAccepted(page) {
    if (!page.desktopRefundDialog.isOpen)
        return
    page.focusRefundDialogMessage()
    page.desktopRefundDialog.item.closeTimer.restart()
}

function closeTimerFired(page) {
    if (!page.desktopRefundPendingClose || !page.desktopRefundDialog.isOpen)
        return
    page.desktopRefundPendingClose = false
    page.desktopRefundDialog.close()
}

function dialogClosed(page) {
    page.desktopRefundDialog.item.closeTimer.stop()
    page.desktopRefundPendingClose = false
    if (!page.focusRefundDetailsAfterDialogClose)
        return
    page.focusRefundDetailsAfterDialogClose = false
    page.refreshPaymentOrderAfterRefund()
}

function refreshAfterRefund(page) {
    page.refreshSelectedPaymentOrderStatus()
    page.orderActionMessage = qsTr("退款成功")
    page.orderActionError = false
    page.focusPaymentRefundDetails()
}

function refundSectionIndex(items) {
    for (let i = 0; i < items.length; ++i) {
        const item = items[i]
        if (item && item.type === "section" && item.title === qsTr("退款信息"))
            return i
    }
    return -1
}

function focusRefundDetails(page) {
    const sheet = page.paymentOrderDetailSheet
    if (!sheet.isOpen)
        return
    Qt.callLater(function () {
        const desktop = page.desktopMode
        const list = desktop ? sheet.item.desktopList : sheet.item.mobileList
        const index = refundSectionIndex(desktop ? page.desktopPaymentDetailItems() : page.paymentDetailItems())
        if (index < 0)
            return
        list.currentIndex = index
        list.positionViewAtIndex(index, positionBeginning)
        if (!desktop)
            return
        Qt.callLater(function () {
            if (typeof list.focusCurrentItem === "function")
                list.focusCurrentItem()
        })
    })
}
