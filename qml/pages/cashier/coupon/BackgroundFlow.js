.pragma library
.import "../PageValues.js" as Values
.import "UnattendedFlow.js" as Unattended

// Bodies of the background coupon verification mode: coupons and payment codes from the scanner
// box are handled while the station is not in use, every result spoken.

function mode(page) {
    const value = Values.textOf(page.settingsValue("backgroundCouponVerifyMode")).trim()
    return value.length > 0 ? value : "off"
}

function configured(page) {
    return mode(page) !== "off"
}

function scannerUsable(page) {
    const service = page.serialScanner()
    return page.settingsValue("smartScanEnabled") === true && !!service && service.smartScannerReady === true
}

function announceStatus(page, active) {
    page.speakUnattendedGroupBuy(active ? qsTr("后台卡券核销已开启") : qsTr("后台卡券核销已关闭"))
}

function setActive(page, active, source) {
    const from = Values.textOf(source).length > 0 ? String(source) : "unknown"
    const wanted = active === true
    if (wanted) {
        if (!configured(page)) {
            if (from === "hotkey")
                page.speakUnattendedGroupBuy(qsTr("请先在通用设置中启用卡券后台核销"))
            return false
        }
        if (!page.loggedIn()) {
            if (from === "startup")
                announceStatus(page, false)
            else
                page.speakUnattendedGroupBuy(qsTr("请先登录后使用后台卡券核销"))
            return false
        }
        if (!scannerUsable(page)) {
            const service = page.serialScanner()
            if (service)
                service.retrySmartScannerDetection()
            if (!scannerUsable(page)) {
                if (from === "startup")
                    announceStatus(page, false)
                else
                    page.speakUnattendedGroupBuy(qsTr("智能扫码盒未连接，后台卡券核销无法开启"))
                return false
            }
        }
    }
    if (wanted === page.backgroundCouponVerifyActive) {
        if (wanted)
            ensureReady(page, true)
        if (from === "startup")
            announceStatus(page, wanted)
        return true
    }
    page.backgroundCouponVerifyActive = wanted
    if (wanted) {
        ensureReady(page, true)
    } else {
        page.backgroundCouponVerifyRequestPending = false
        page.backgroundCouponVerifyReadyForce = false
        page.backgroundCouponVerifyReadyTimer.stop()
        page.deactivateDesktopSmartScan("backgroundCouponVerify")
        if (page.unattendedVerifyActive)
            page.scheduleUnattendedVerifyReady(true)
    }
    console.info("Background coupon verify switched: active=" + wanted + " source=" + from)
    announceStatus(page, wanted)
    return true
}

function toggle(page, source) {
    if (!configured(page)) {
        page.speakUnattendedGroupBuy(qsTr("请先在通用设置中启用卡券后台核销"))
        return false
    }
    const wanted = !page.backgroundCouponVerifyActive
    if (mode(page) === "system")
        page.backgroundCouponVerifySystemHotkeyOverride = !wanted
    return setActive(page, wanted, Values.textOf(source).length > 0 ? source : "hotkey")
}

function applyMode(page, source) {
    const from = Values.textOf(source).length > 0 ? source : "setting"
    if (mode(page) !== "system") {
        page.backgroundCouponVerifySystemHotkeyOverride = false
        return setActive(page, false, from)
    }
    if (page.backgroundCouponVerifySystemHotkeyOverride)
        return false
    return setActive(page, true, from)
}

function announceStartupStatus(page) {
    if (page.backgroundCouponVerifyStartupAnnounced || mode(page) !== "system")
        return
    page.backgroundCouponVerifyStartupAnnounced = true
    setActive(page, true, "startup")
}

function ensureReady(page, force) {
    if (page.fixedQrBindDialog.isOpen || !page.backgroundCouponVerifyActive || !scannerUsable(page))
        return false
    if (page.windowsPlatform && (page.couponAmountPaymentStarting || page.wechatCouponSelectPopup.isOpen))
        return false
    if (page.scanPaymentProcessing || page.scanSheetOpenForPayment())
        return false
    if (page.activeSmartScanPurpose.length > 0 && page.activeSmartScanPurpose !== "backgroundCouponVerify")
        return false
    page.resetDesktopSmartScanBlock("backgroundCouponVerify")
    return page.activateDesktopSmartScan("backgroundCouponVerify", force === true)
}

function scheduleReady(page, force) {
    if (!page.backgroundCouponVerifyActive)
        return
    if (force === true)
        page.backgroundCouponVerifyReadyForce = true
    page.backgroundCouponVerifyReadyTimer.restart()
}

function readyTimeout(page) {
    const force = page.backgroundCouponVerifyReadyForce
    page.backgroundCouponVerifyReadyForce = false
    ensureReady(page, force)
}

function completeRequest(page) {
    const pending = page.backgroundCouponVerifyRequestPending
    page.backgroundCouponVerifyRequestPending = false
    if (pending)
        scheduleReady(page, true)
    return pending
}

function handleInput(page, value) {
    const text = Values.textOf(value).trim()
    if (!page.backgroundCouponVerifyActive || text.length === 0)
        return false
    // A scan while the station is busy is dropped without a sound.
    if (page.paymentActionBusy() || page.scanPaymentProcessing || page.couponVerifyLoading
            || page.backgroundCouponVerifyRequestPending)
        return false
    if (Values.isPotentialZelTicketPrefix(text))
        return false
    const kind = Values.backgroundInputKind(text)
    console.info("Background coupon verify serial input kind=" + kind + " length=" + text.length)
    if (kind === "payment") {
        page.playScanSuccessCue()
        return page.createUnattendedBarcodePayment(text, "background")
    }
    if (kind !== "coupon")
        return false
    page.playScanSuccessCue()
    page.backgroundCouponVerifyRequestPending = true
    if (!Unattended.verifyCoupon(page, text)) {
        completeRequest(page)
        return false
    }
    return true
}

// True when a collection terminal is selected; loads the list once when none is known, never asks.
function terminalReadySilently(page) {
    const payment = page.paymentControllerObject()
    if (!payment)
        return false
    if (Number(payment.terminalId) > 0)
        return true
    if (page.terminals.length === 0) {
        payment.loadTerminals()
        page.refreshTerminals()
    }
    return Number(payment.terminalId) > 0
}
