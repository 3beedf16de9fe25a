.pragma library
.import "PageValues.js" as Values

// Bodies of the page's payment functions: the status the payment screens show,
// starting a QR or POS payment, the reaction to the controller's state, the
// success view, cancelling, and amount entry from the keyboard. `page` is the
// cashier page root; controllers are reached through its accessors.

function paymentDisplayStatusText(page) {
    if (page.paymentFlowHint.length > 0)
        return page.paymentFlowHint
    const state = page.paymentStateText()
    if (page.paymentStateIsFinal(state))
        return state
    if (page.paymentStateIsPending(state))
        return qsTr("支付中")
    return state
}

function paymentDisplayStatusColor(page) {
    const text = page.paymentDisplayStatusText()
    if (text === qsTr("支付成功"))
        return "#16a34a"
    if (text === qsTr("支付失败") || text === qsTr("已取消") || text === qsTr("状态未知"))
        return "#e53935"
    if (text === qsTr("支付中") || text === qsTr("等待顾客支付"))
        return "#f59e0b"
    if (text.indexOf("拉卡拉POS") >= 0 || text.indexOf(qsTr("请在")) >= 0)
        return "#f59e0b"
    return "#999999"
}

function paymentActionBusy(page) {
    if (!page.hasPayment || Number(page.paymentControllerObject().orderId) <= 0)
        return false
    return page.paymentStateIsPending(page.paymentStateText()) || page.paymentFlowHint === qsTr("支付中")
            || page.paymentFlowHint.indexOf("拉卡拉POS") >= 0
}

function paymentCanBeCancelled(page) {
    if (!page.hasPayment || Number(page.paymentControllerObject().orderId) <= 0)
        return false
    return page.paymentActionBusy() || page.paymentQrCode().length > 0 || page.scanPaymentProcessing
}

function pageModalPopupOpen(page) {
    return page.overlays.modalOpen()
}

function cashierInlineMessageText(page) {
    const keypad = page.hasCashier ? String(page.cashierObject().errorMessage || "") : ""
    if (keypad.length > 0)
        return keypad
    return page.hasPayment ? String(page.paymentControllerObject().errorMessage || "") : ""
}

function shouldAnnounceCashierInlineMessage(page, message, desktopLayout) {
    if (desktopLayout !== page.desktopMode)
        return false
    const text = Values.textOf(message).trim()
    if (text.length === 0)
        return false
    const now = page.nowMs()
    if (text === page.lastCashierInlineMessage && now - page.lastCashierInlineMessageAt < 1200)
        return false
    page.lastCashierInlineMessage = text
    page.lastCashierInlineMessageAt = now
    return true
}

function paymentActionButtonText(page, label) {
    const cents = page.hasCashier ? Number(page.cashierObject().previewAmountCents) : 0
    // With two decimals, as the amount itself shows it: "9.9" typed reads 9.90 on the button too.
    return cents > 0 ? label + page.formatCents(cents) + qsTr("元") : label
}

function createQrPayment(page, couponPrepared) {
    if (!page.requireBusinessLogin("qrPayment"))
        return
    if (page.paymentActionBusy() || refuseWhileOutcomeUnknown(page))
        return
    if (couponPrepared !== true) {
        page.beginWechatCouponPayment("qr", false)
        return
    }
    if (!page.cashierObject().collect())
        return
    if (!page.ensurePaymentTerminalSelected()) {
        page.paymentFlowHint = ""
        return
    }
    page.paymentSuccessResetTimer.stop()
    page.paymentFlowHint = qsTr("等待顾客支付")
    const payment = page.paymentControllerObject()
    if (payment.createQrCodePayment(page.cashierObject().amountCents, page.activeWechatPaymentTags)) {
        if (page.desktopMode)
            Qt.callLater(function () {
                if (page.paymentQrCode().length > 0)
                    page.desktopQrPaymentPopup.open()
            })
    } else {
        page.paymentFlowHint = ""
        page.clearWechatPaymentCoupons()
    }
}

function createLakalaMisPayment(page, misType) {
    if (!page.requireBusinessLogin("lakalaPayment"))
        return
    if (page.paymentActionBusy() || refuseWhileOutcomeUnknown(page))
        return
    if (!page.paymentControllerObject().lakalaMisAvailable) {
        page.paymentFlowHint = qsTr("当前终端不支持拉卡拉POS")
        return
    }
    if (!page.cashierObject().collect())
        return
    if (!page.ensurePaymentTerminalSelected()) {
        page.paymentFlowHint = ""
        return
    }
    page.paymentSuccessResetTimer.stop()
    page.paymentFlowHint = misType === 1 ? qsTr("请在拉卡拉POS上刷卡") : qsTr("请在拉卡拉POS上扫码")
    if (!page.paymentControllerObject().createLakalaMisPayment(page.cashierObject().amountCents, misType))
        page.paymentFlowHint = ""
}

function handlePaymentStateChanged(page) {
    const state = page.paymentStateText()
    const verifying = page.unattendedVerifyActive || page.backgroundCouponVerifyActive
    if (page.paymentStateIsFinal(state)) {
        page.stopBarcodePaymentConfirmPrompt()
        if (!verifying)
            page.deactivateDesktopSmartScan("")
        page.paymentFlowHint = ""
    }
    if (state === qsTr("支付成功")) {
        page.showPaymentSuccessUi("stateChanged")
    } else if (page.paymentStateIsFinal(state)) {
        const sheetPayment = page.scanPaymentProcessing && page.scanSheetOpenForPayment()
        page.scanPaymentProcessing = false
        page.scanPaymentSuccessVisible = false
        page.scanPaymentSuccessCloseTimer.stop()
        if (verifying)
            page.reportVerificationPaymentFailure(state)
        else if (sheetPayment)
            page.scanSheet.ensure().showPaymentFailure()
    } else if (page.paymentStateIsPending(state)) {
        page.paymentSuccessResetTimer.stop()
    }
}

function reportVerificationPaymentFailure(page, state) {
    const error = String(page.paymentControllerObject().errorMessage || "")
    const text = error.length === 0 ? "" : page.friendlyError(error, state.length > 0 ? state : qsTr("收款失败"))
    if (!page.unattendedBarcodeCreatePending) {
        page.unattendedPendingAmountCents = 0
        page.desktopCouponCodeText = ""
        page.speakUnattendedPaymentFailure(text)
        if (page.scanSheetOpenForPayment())
            Qt.callLater(function () {
                if (page.scanSheetOpenForPayment() && !page.scanPaymentSuccessVisible)
                    page.scanSheet.close()
            })
    }
    page.scheduleUnattendedVerifyReady(true)
    page.scheduleBackgroundCouponVerifyReady(true)
}

function showPaymentSuccessUi(page, source, paymentMethod) {
    page.stopBarcodePaymentConfirmPrompt()
    if (!page.unattendedVerifyActive && !page.backgroundCouponVerifyActive)
        page.deactivateDesktopSmartScan("")
    page.paymentFlowHint = ""
    const orderId = page.hasPayment ? Number(page.paymentControllerObject().orderId) : 0
    const key = orderId > 0 ? String(page.paymentControllerObject().orderId) : ""
    // Said once per payment, from the state change or the success signal, whichever comes first.
    const firstReport = key.length === 0 ? source === "stateChanged" : key !== page.lastPaymentSuccessUiOrderKey
    if (key.length === 0 || key !== page.lastPaymentSuccessUiOrderKey) {
        page.lastPaymentSuccessUiOrderKey = key
        page.cashierObject().clear()
        if (page.unattendedVerifyActive) {
            page.unattendedPendingAmountCents = 0
            page.desktopCouponCodeText = ""
        }
        page.scheduleActiveOrdersRefresh(80)
    }
    // A paid payment is no longer the cashier's to abandon, whichever screen asked.
    if (page.cancelQrPaymentDialog.isOpen)
        page.cancelQrPaymentDialog.close()
    if (page.scanSheetOpenForPayment()) {
        // Success first: the sheet's progress view stays up rather than flicking back to the code
        // field for a moment, which a screen reader hears as a dozen controls hidden and shown.
        page.scanPaymentSuccessVisible = true
        page.scanPaymentProcessing = false
        page.scanPaymentSuccessCloseTimer.restart()
    } else if (page.backgroundCouponVerifyActive) {
        page.scanPaymentProcessing = false
    }
    page.paymentSuccessResetTimer.restart()
    page.clearWechatPaymentCoupons()
    page.a11yLog("payment-success-ui source=" + (source ? source : "unknown") + " orderId=" + orderId)
    if (firstReport)
        page.announce(page.paymentSuccessText())
    if (page.unattendedVerifyActive)
        page.scheduleUnattendedVerifyReady(true)
    if (page.backgroundCouponVerifyActive)
        page.scheduleBackgroundCouponVerifyReady(true)
}

// Every payment success reaches the screen reader in these words, however it arrived: on the scan
// sheet, in the QR popup, or by its push after the cashier had abandoned it.
function paymentSuccessText(page) {
    const cents = page.hasPayment ? Number(page.paymentControllerObject().amountCents) : 0
    return qsTr("支付成功，收款金额：") + page.formatCents(cents) + qsTr(" 元")
}

function paymentSucceeded(page, orderId, amountCents, paymentMethod) {
    page.showPaymentSuccessUi("paymentSucceeded", paymentMethod)
    // The window shows one notice per order; the page hands it the method the signal carries.
    if (page.desktopMode && Number(orderId) > 0 && String(paymentMethod || "").length > 0)
        page.desktopPaymentNoticeRequested(orderId, amountCents, paymentMethod)
}

// The desktop QR popup shows while the payment has a QR code.
function qrCodeChanged(page) {
    if (page.paymentQrCode().length === 0) {
        // A paid code's popup closes by itself: the keyboard it holds goes to the shown tab first,
        // not with the popup to nothing.
        const popup = page.desktopQrPaymentPopup.item
        if (page.desktopMode && popup && popup.opened && popup.activeFocus)
            page.focusShownTabStart()
        page.desktopQrPaymentPopup.close()
    } else if (page.desktopMode) {
        page.desktopQrPaymentPopup.open()
    }
}

// The session has ended (the backend ended it, a logout) or another account took over: none of its
// payment screens stays, over the login form or the next account's page, and no customer's code
// is left in a field to be sent again. A payment whose outcome is unknown is kept by the station
// for its own account and comes back at that account's next login.
function endSessionPayments(page) {
    page.paymentSuccessResetTimer.stop()
    page.scanPaymentSuccessCloseTimer.stop()
    page.stopBarcodePaymentConfirmPrompt()
    page.paymentFlowHint = ""
    // Not processing any more, so the closing sheet does not open itself again to ask.
    page.scanPaymentProcessing = false
    page.scanPaymentSuccessVisible = false
    page.unattendedPendingAmountCents = 0
    page.desktopCouponCodeText = ""
    page.lastManualScanSubmittedText = ""
    const buffer = page.scanBuffer()
    if (buffer)
        buffer.clear()
    const overlays = [page.cancelQrPaymentDialog, page.desktopQrPaymentPopup, page.wechatCouponSelectPopup,
                      page.desktopSmartScannerMissingPopup, page.scanSheet]
    for (let i = 0; i < overlays.length; ++i) {
        if (overlays[i].isOpen)
            overlays[i].close()
    }
    const sheet = page.scanSheet.item
    if (sheet) {
        sheet.autoSubmitTimer.stop()
        sheet.manualField.text = ""
        sheet.failureMessage = ""
    }
    page.clearWechatPaymentCoupons()
}

function closeScanSheetAfterSuccess(page) {
    if (page.scanSheetOpenForPayment() && page.scanPaymentSuccessVisible)
        page.scanSheet.close()
}

function clearCurrentPaymentFlow(page, closeScanSheet, refocusAmount) {
    if (!page.hasPayment || (Number(page.paymentControllerObject().orderId) <= 0 && page.paymentQrCode().length === 0))
        return false
    page.paymentSuccessResetTimer.stop()
    page.scanPaymentSuccessCloseTimer.stop()
    page.stopBarcodePaymentConfirmPrompt()
    // Back to the amount when the collect tab is shown; otherwise to the start of the shown tab,
    // never to the hidden amount field. Moved before the popups close: a popup that loses the
    // keyboard while it closes hands it to nothing on the way.
    if (refocusAmount === true && page.desktopMode)
        page.focusShownTabStart()
    page.paymentFlowHint = ""
    page.scanPaymentProcessing = false
    page.scanPaymentSuccessVisible = false
    const camera = page.cameraScanner()
    if (camera)
        camera.active = false
    page.deactivateDesktopSmartScan("")
    page.desktopQrPaymentPopup.close()
    if (page.unattendedVerifyActive) {
        page.unattendedPendingAmountCents = 0
        page.desktopCouponCodeText = ""
    }
    if (page.cancelQrPaymentDialog.isOpen)
        page.cancelQrPaymentDialog.close()
    if (closeScanSheet === true && page.scanSheetOpenForPayment())
        page.scanSheet.close()
    page.paymentControllerObject().clearPaymentResult()
    page.clearWechatPaymentCoupons()
    if (page.unattendedVerifyActive)
        page.scheduleUnattendedVerifyReady(true)
    if (page.backgroundCouponVerifyActive)
        page.scheduleBackgroundCouponVerifyReady(true)
    return true
}

// A refused or cancelled payment's result, or a refusal before one started (the keypad's own among
// them), belongs to that attempt: the cashier's next action takes it off the screen. A paid one goes
// with its own timer. An unknown outcome stays: the customer may have been charged, and only its
// push, a query or the cashier's own dismissal ends it.
function dismissEndedPayment(page) {
    if (page.hasCashier)
        page.cashierObject().clearErrorMessage()
    if (!page.hasPayment || page.paymentActionBusy() || page.scanSheetOpenForPayment()
            || paymentOutcomeUnknown(page))
        return
    page.paymentFlowHint = ""
    const payment = page.paymentControllerObject()
    const state = page.paymentStateText()
    const ended = page.paymentStateIsFinal(state) && state !== qsTr("支付成功")
    if (ended || String(payment.errorMessage || "").length > 0)
        payment.clearPaymentResult()
}

// The last payment's answer was lost: whether the customer was charged is not known yet.
function paymentOutcomeUnknown(page) {
    return page.hasPayment && page.paymentStateText() === qsTr("状态未知")
}

// The cashier has checked the payment whose outcome was unknown and sets it aside on purpose; a
// late push for it is then a payment of its own.
function dismissUnknownPayment(page) {
    if (!paymentOutcomeUnknown(page))
        return false
    page.paymentControllerObject().clearPaymentResult()
    page.a11yLog("payment-unknown-dismissed")
    return true
}

// The paid orders of the unknown outcome's amount and terminal that came since it began, as texts:
// nothing ties any of them to it, so the cashier says which, if any, is this sale's.
function lostAnswerCandidates(page) {
    if (!paymentOutcomeUnknown(page))
        return []
    const orders = page.paymentControllerObject().lostAnswerCandidates
    return orders ? Array.from(orders, function (order) { return String(order) }) : []
}

// Beside each offered order, in the same order: its time and wallet ("10:02:03 微信"), what tells
// two offers of one amount apart; empty where the notice gave neither.
function lostAnswerCandidateDetails(page) {
    if (!paymentOutcomeUnknown(page))
        return []
    const details = page.paymentControllerObject().lostAnswerCandidateDetails
    return details ? Array.from(details, function (detail) { return String(detail) }) : []
}

// The cashier has checked that the order is this sale's: it closes the sale, and the success is said
// as every success is. The order's own receipt and announcement were its push's, and stay the only ones.
function acceptLostAnswerCandidate(page, orderIdText) {
    if (!paymentOutcomeUnknown(page))
        return false
    const accepted = page.paymentControllerObject().acceptLostAnswerCandidate(String(orderIdText))
    page.a11yLog("payment-unknown-accepted orderId=" + orderIdText + " accepted=" + accepted)
    return accepted
}

// No new payment while an outcome is unknown: a second charge of the same customer is one key away
// otherwise. The unknown outcome's words are said again; its own button sets it aside.
function refuseWhileOutcomeUnknown(page) {
    if (!paymentOutcomeUnknown(page))
        return false
    const message = String(page.paymentControllerObject().errorMessage || "")
    page.announce(message.length > 0 ? message : qsTr("状态未知"))
    page.a11yLog("payment-start-refused reason=outcome-unknown")
    return true
}

function requestCancelQrPayment(page) {
    if (!page.paymentCanBeCancelled())
        return
    // The dialog takes the keyboard on its safe button when it opens.
    page.cancelQrPaymentDialog.open()
}

// Cleared first: the flow moves the keyboard to the amount before the dialog and the QR popup
// close, so neither hands it back to the other on the way out.
function confirmCancelQrPayment(page) {
    page.clearCurrentPaymentFlow(true, true)
    page.cancelQrPaymentDialog.close()
}

function handleBarcodePaymentConfirmPrompt(page) {
    if (page.barcodePaymentPromptSpoken || !page.hasPayment)
        return
    const key = Number(page.paymentControllerObject().orderId) > 0 ? String(page.paymentControllerObject().orderId) : ""
    if (key.length === 0 || key !== page.barcodePaymentPromptOrderKey)
        return
    if (page.paymentStateIsFinal(page.paymentStateText()))
        return
    if (!page.paymentActionBusy() && !page.scanPaymentProcessing)
        return
    page.barcodePaymentPromptSpoken = true
    page.speakPaymentPromptWithFallback(qsTr("请在手机上确认密码或指纹"))
}

function handleCashierAmountInputKey(page, event) {
    if (page.paymentActionBusy())
        return false
    if (event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete) {
        page.cashierObject().backspace()
        return true
    }
    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
            || (event.key === Qt.Key_Equal && event.text === "=")) {
        page.startScan("payment")
        return true
    }
    if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
        return false
    let text = String(event.text || "")
    if (text === "," || text === "，" || text === "。")
        text = "."
    if (/^[0-9.]$/.test(text)) {
        pressAmountKey(page, text)
        return true
    }
    const operators = { "+": "+", "-": "-", "*": "×", "/": "÷" }
    if (operators.hasOwnProperty(text)) {
        pressAmountKey(page, operators[text])
        return true
    }
    return false
}

function amountFocusItem(page) {
    if (page.desktopMode)
        return page.desktopAmountFocusItem
    const tab = page.narrowShell ? page.narrowShell.paymentTab : null
    return tab ? tab.amountDisplay : null
}

function handleDesktopCashierKey(page, event) {
    if (!page.desktopKeys)
        return false
    if (page.handleDesktopFunctionShortcut(event))
        return true
    if (page.overlays.amountKeysBlocked())
        return false
    if (page.activeTab !== 0 || page.desktopRetailModeSelected())
        return false
    if (event.key === Qt.Key_Escape) {
        page.cashierObject().clear()
        const amount = page.amountFocusItem()
        if (amount)
            amount.forceActiveFocus(Qt.OtherFocusReason)
        return true
    }
    if (page.paymentActionBusy())
        return false
    const fields = [page.desktopCouponCodeFocusItem, page.desktopRetailProductFocusItem,
                    page.desktopRetailPaymentFocusItem]
    for (let j = 0; j < fields.length; ++j) {
        if (fields[j] && fields[j].activeFocus)
            return false
    }
    return page.handleCashierAmountInputKey(event)
}

// Every key meant for the amount, typed or from a keypad, comes through here. A digit or point typed
// while the amount field shows its whole amount selected replaces it, as typing over a selection
// does in any field (the field selects it when it takes the focus). So does one typed while the
// keyboard is elsewhere after a payment ended (refused, cancelled, unknown): that amount was the last
// sale's, and its result line, not the field, has the keyboard.
function pressAmountKey(page, key) {
    const cashier = page.cashierObject()
    const field = page.amountFocusItem()
    if (field && /^[0-9.]$/.test(key) && field.text.length > 0
            && (field.selectedText === field.text || amountOfEndedPayment(page, field))) {
        // The new amount is typed in the field from here on (taking the focus selects the text,
        // so the focus comes before the deselection).
        if (!field.activeFocus && field.visible)
            field.forceActiveFocus(Qt.OtherFocusReason)
        field.deselect()
        dismissEndedPayment(page)
        cashier.typeOverEntry(key)
        return
    }
    // Before the key: what the key itself refuses (an operator past the bound) stays.
    dismissEndedPayment(page)
    cashier.pressKey(key)
}

function amountOfEndedPayment(page, field) {
    return !field.activeFocus && page.hasPayment
            && page.paymentStateIsFinal(String(page.paymentControllerObject().stateText))
}

// A key of the desktop keypad goes to the cashier's amount; the accessibility log records the change.
function pressKeypadKey(page, key, source) {
    const cashier = page.cashierObject()
    if (!cashier)
        return
    const before = cashier.amountText
    pressAmountKey(page, key)
    page.a11yLog("keypad-press key=" + key + " source=" + source + " before=" + cashier.amountTextForLog(before)
                 + " after=" + cashier.amountTextForLog(cashier.amountText))
}

function stopBarcodePaymentConfirmPrompt(page) {
    page.barcodePaymentConfirmPromptTimer.stop()
    page.barcodePaymentPromptOrderKey = ""
    page.barcodePaymentPromptSpoken = false
}
