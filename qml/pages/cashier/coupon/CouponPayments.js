.pragma library
.import "../PageValues.js" as Values
.import "CouponVerifyFlow.js" as Coupon

// Payments that come in through the coupon input: a scanned payment code charged at once, a typed
// amount that opens the payment scan, and the spoken prompts these share with barcode payments.

function unattendedAmountCents(page) {
    if (page.unattendedPendingAmountCents > 0)
        return page.unattendedPendingAmountCents
    return Math.max(0, page.unattendedDefaultAmountCents())
}

function backgroundAmountCents(page) {
    const entered = page.cashierAmountCents()
    return entered > 0 ? entered : Math.max(0, page.unattendedDefaultAmountCents())
}

function scheduleBothReady(page) {
    page.scheduleUnattendedVerifyReady(true)
    page.scheduleBackgroundCouponVerifyReady(true)
}

function modeOn(page, background) {
    return background ? page.backgroundCouponVerifyActive : page.unattendedVerifyActive
}

function createBarcodePayment(page, code, source) {
    const trimmed = Values.textOf(code).trim()
    const background = source === "background"
    const amount = background ? backgroundAmountCents(page) : unattendedAmountCents(page)
    console.info("Unattended barcode payment requested codeLength=" + trimmed.length + " pendingAmountCents="
                 + page.unattendedPendingAmountCents + " defaultAmountCents=" + page.unattendedDefaultAmountCents()
                 + " resolvedAmountCents=" + amount + " smartScanReady=" + page.smartScannerReady())
    if (page.paymentActionBusy() || page.scanPaymentProcessing) {
        page.speakUnattendedGroupBuy(qsTr("当前已有支付中的订单，请稍后再扫码"))
        page.scheduleUnattendedVerifyReady(true)
        return false
    }
    if (page.refuseWhileOutcomeUnknown()) {
        page.scheduleUnattendedVerifyReady(true)
        return false
    }
    const payment = page.paymentControllerObject()
    const terminal = background ? page.paymentTerminalReadySilently() : page.ensurePaymentTerminalSelected()
    if (!terminal || !payment) {
        page.speakUnattendedGroupBuy(page.friendlyError(payment ? payment.errorMessage : "", qsTr("请先选择收款终端")))
        page.scheduleUnattendedVerifyReady(true)
        return false
    }
    if (amount <= 0) {
        const message = qsTr("请先输入收款金额或在通用设置中设置默认收费金额")
        Coupon.showError(page, message)
        page.speakUnattendedGroupBuy(message)
        page.scheduleUnattendedVerifyReady(true)
        return false
    }
    payment.authCode = trimmed
    page.paymentSuccessResetTimer.stop()
    page.paymentFlowHint = qsTr("支付中")
    if (background) {
        page.scanPaymentProcessing = true
    } else {
        page.deactivateDesktopSmartScan("unattendedVerify")
        openProgressSheet(page)
    }
    Qt.callLater(function () { createDeferred(page, payment, trimmed, amount, background) })
    return true
}

function createDeferred(page, payment, code, amount, background) {
    // The mode was switched off meanwhile: nothing is charged, and nothing may stay "paying".
    if (!modeOn(page, background)) {
        page.paymentFlowHint = ""
        page.scanPaymentProcessing = false
        if (page.scanSheetOpenForPayment())
            page.scanSheet.close()
        return
    }
    page.unattendedBarcodeCreatePending = true
    // Nobody stands at the counter to choose a manual coupon: the automatic rules only.
    page.activeWechatPaymentTags = page.uniqueWechatCouponTags(page.matchingWechatCoupons(amount, false))
    const created = payment.createBarcodePayment(amount, code, page.activeWechatPaymentTags) === true
    page.unattendedBarcodeCreatePending = false
    if (!created) {
        page.paymentFlowHint = ""
        page.scanPaymentProcessing = false
        page.scanPaymentSuccessVisible = false
        const message = page.friendlyError(payment.errorMessage, qsTr("支付创建失败"))
        Coupon.showError(page, message)
        page.unattendedPendingAmountCents = 0
        page.desktopCouponCodeText = ""
        page.speakUnattendedPaymentFailure(message)
        if (page.scanSheetOpenForPayment())
            page.scanSheet.close()
        scheduleBothReady(page)
        return
    }
    page.unattendedPendingAmountCents = 0
    page.desktopCouponCodeText = ""
    page.startBarcodePaymentConfirmPrompt()
}

function startAmountPayment(page, amountCents) {
    const amount = Math.max(0, Math.floor(Number(amountCents) || 0))
    console.info("Coupon amount payment requested: amountCents=" + amount)
    if (amount === 0) {
        if (page.windowsPlatform)
            Coupon.showError(page, qsTr("请输入大于0的收款金额"))
        return false
    }
    if (page.windowsPlatform) {
        if (!page.requireBusinessLogin("scanPayment"))
            return false
        if (page.couponAmountPaymentStarting || page.wechatCouponSelectPopup.isOpen || page.couponVerifyLoading
                || page.backgroundCouponVerifyRequestPending || page.pendingCouponVerifyCount > 0)
            return false
    }
    if (page.paymentActionBusy() || page.scanPaymentProcessing || page.scanSheetOpenForPayment()) {
        page.speakUnattendedGroupBuy(qsTr("当前已有支付中的订单，请稍后再操作"))
        page.scheduleUnattendedVerifyReady(true)
        return false
    }
    if (page.refuseWhileOutcomeUnknown()) {
        page.scheduleUnattendedVerifyReady(true)
        return false
    }
    if (!page.ensurePaymentTerminalSelected()) {
        const payment = page.paymentControllerObject()
        const message = page.friendlyError(payment ? payment.errorMessage : "", qsTr("请先选择收款终端"))
        Coupon.showError(page, message)
        page.speakUnattendedGroupBuy(message)
        page.scheduleUnattendedVerifyReady(true)
        return false
    }
    const unattended = page.unattendedVerifyActive
    page.unattendedPendingAmountCents = unattended ? amount : 0
    page.desktopCouponCodeText = ""
    const yuan = Values.formatCents(amount)
    if (page.hasCashier)
        page.cashierObject().replaceAmountText(yuan)
    Coupon.showStatus(page, qsTr("本次消费 ") + yuan + qsTr(" 元，请出示付款码"))
    page.couponAmountPaymentStarting = true
    Qt.callLater(function () {
        if (!unattended || page.unattendedVerifyActive)
            page.startScan("payment")
        page.couponAmountPaymentStarting = false
    })
    return true
}

function openProgressSheet(page) {
    page.scanPurpose = "payment"
    page.scanImagePickerActive = false
    page.couponImagePickerAwaitingResult = false
    page.couponImagePickerPollCount = 0
    page.nativeCameraScanAwaitingResult = false
    page.nativeCameraScanPollCount = 0
    page.nativeCameraScanTimer.stop()
    page.scanPaymentProcessing = true
    page.scanPaymentSuccessVisible = false
    page.scanPaymentSuccessCloseTimer.stop()
    const buffer = page.scanBuffer()
    if (buffer)
        buffer.clear()
    page.androidScanKeyBuffer = ""
    const camera = page.cameraScanner()
    if (camera)
        camera.active = false
    page.scanSheetSmartScannerActive = page.smartScannerReady()
    const sheet = page.scanSheet.ensure()
    if (sheet && sheet.manualField) {
        sheet.manualField.text = ""
        sheet.manualField.focus = false
    }
    if (!page.scanSheet.isOpen)
        page.scanSheet.open()
    Qt.callLater(function () { page.scanSheet.forceActiveFocus(Qt.OtherFocusReason) })
}

function startConfirmPrompt(page) {
    const payment = page.paymentControllerObject()
    const orderId = payment ? Number(payment.orderId) : 0
    page.barcodePaymentPromptOrderKey = orderId > 0 ? String(payment.orderId) : ""
    page.barcodePaymentPromptSpoken = false
    page.barcodePaymentConfirmPromptTimer.restart()
}

function speakPaymentPrompt(page, message) {
    const text = Values.textOf(message).trim()
    const feedback = page.feedback()
    if (text.length === 0 || !feedback)
        return false
    return feedback.speak(text) === true || feedback.speakSystem(text) === true
}

function speakPaymentFailure(page, message) {
    const trimmed = Values.textOf(message).trim()
    const text = trimmed.length > 0 ? trimmed : qsTr("收款失败")
    const feedback = page.feedback()
    if (!feedback)
        return false
    return feedback.speakGroupBuy(text) === true || feedback.speakSystem(text) === true
}
