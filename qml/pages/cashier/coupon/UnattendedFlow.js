.pragma library
.import "../PageValues.js" as Values
.import "CouponVerifyFlow.js" as Coupon

// Bodies of the unattended coupon verification mode: switching, readiness of the code field and
// the scanner box, scanned input, automatic verification with the configured count and the count
// dialog. Every failure is spoken and re-arms the mode.

function smartScanOn(page) {
    return page.settingsValue("smartScanEnabled") === true
}

function codePlateDialogOpen(page) {
    return page.fixedQrBindDialog.isOpen
}

function speak(page, message) {
    const text = Values.textOf(message).trim()
    const feedback = page.feedback()
    if (text.length === 0 || !feedback)
        return false
    return feedback.speakGroupBuy(text) === true
}

function syncKeepScreenOn(page) {
    const permissions = page.permissions()
    if (page.androidNativePlatform && permissions && typeof permissions.setAndroidKeepScreenOn === "function")
        permissions.setAndroidKeepScreenOn(page.unattendedVerifyActive)
}

function setActive(page, active, source) {
    const wanted = active === true
    if (wanted && !page.requireBusinessLogin("unattendedVerify"))
        return false
    if (wanted === page.unattendedVerifyActive) {
        if (wanted)
            ensureReady(page, true, smartScanOn(page))
        syncKeepScreenOn(page)
        return true
    }
    page.unattendedVerifyActive = wanted
    syncKeepScreenOn(page)
    page.resetAndroidSmartScannerMonitor()
    if (page.crossProgramScanWaiting) {
        page.crossProgramScanWaiting = false
        page.crossProgramRawScanText = ""
        page.deactivateDesktopSmartScan("crossProgram")
    }
    page.lastUnattendedFocusEnsureAt = 0
    page.lastUnattendedSmartScanEnsureAt = 0
    if (wanted) {
        page.resetDesktopSmartScanBlock("unattendedVerify")
        page.couponVerifyOpenMode = "inline"
        page.couponVerifyMessage = ""
        page.couponVerifyError = false
        page.couponVerifyLoading = false
        if (page.desktopMode) {
            page.closeDesktopShortcutOverlays()
            page.activeTab = 0
        }
        Qt.callLater(function () { ensureReady(page, true, smartScanOn(page)) })
        if (source !== "startup")
            speak(page, qsTr("无人值守核销团购券已开启"))
        return true
    }
    page.deactivateDesktopSmartScan("unattendedVerify")
    page.unattendedCouponCountDialog.close()
    page.pendingManualCouponCode = ""
    // A sign-out ends the mode without a word.
    if (source !== "startup" && source !== "logout")
        speak(page, qsTr("无人值守核销团购券已关闭"))
    return true
}

function ensureReady(page, forceFocus, forceScanner) {
    if (codePlateDialogOpen(page) || !page.unattendedVerifyActive || page.backgroundCouponVerifyActive)
        return
    const now = page.nowMs()
    const interval = page.unattendedVerifyFocusIntervalMs
    if (page.desktopMode) {
        page.activeTab = 0
        if (forceFocus === true || page.lastUnattendedFocusEnsureAt <= 0
                || now - page.lastUnattendedFocusEnsureAt >= interval) {
            page.lastUnattendedFocusEnsureAt = now
            const field = page.desktopCouponCodeFocusItem
            if (field && !field.activeFocus) {
                field.forceActiveFocus(Qt.OtherFocusReason)
                if (typeof field.selectAll === "function")
                    field.selectAll()
            }
        }
    }
    if (!smartScanOn(page))
        return
    if (forceScanner === true || page.activeSmartScanPurpose !== "unattendedVerify"
            || page.lastUnattendedSmartScanEnsureAt <= 0
            || now - page.lastUnattendedSmartScanEnsureAt >= page.unattendedScannerRearmIntervalMs) {
        page.lastUnattendedSmartScanEnsureAt = now
        page.activateDesktopSmartScan("unattendedVerify", forceScanner === true)
    }
}

function scheduleReady(page, forceScanner) {
    if (!page.unattendedVerifyActive)
        return
    const force = forceScanner === true || smartScanOn(page)
    Qt.callLater(function () { ensureReady(page, false, force) })
}

function handleInput(page, value, source) {
    const text = Values.textOf(value).trim()
    if (text.length === 0 || Values.isPotentialZelTicketPrefix(text))
        return false
    const kind = Values.unattendedInputKind(text)
    console.info("Unattended verify input source=" + Values.textOf(source) + " kind=" + kind + " couponType="
                 + (kind === "coupon" ? Values.couponPlatformType(text) : 0) + " length=" + text.length)
    if (kind === "payment") {
        page.playScanSuccessCue()
        return page.createUnattendedBarcodePayment(text, Values.textOf(source))
    }
    if (kind === "amount") {
        const cents = Values.amountCentsFromText(text)
        return cents > 0 ? page.startCouponAmountPayment(cents) : false
    }
    page.playScanSuccessCue()
    return verifyCoupon(page, text)
}

function failLookup(page, message) {
    Coupon.showError(page, message)
    speak(page, message)
    scheduleReady(page, true)
    page.completeBackgroundCouponVerifyRequest()
    return false
}

function verifyCoupon(page, code) {
    const trimmed = Values.textOf(code).trim()
    if (trimmed.length === 0 || Values.isPotentialZelTicketPrefix(trimmed))
        return false
    const type = Values.couponPlatformType(trimmed)
    if (type === 3 && !Coupon.zelSignedIn(page)) {
        page.pendingCouponVerifyCount = 0
        return failLookup(page, qsTr("请先登录Zelmart账号"))
    }
    if (type !== 3) {
        const ready = page.backgroundCouponVerifyActive ? page.paymentTerminalReadySilently()
                                                       : page.ensurePaymentTerminalSelected()
        if (!ready) {
            const payment = page.paymentControllerObject()
            return failLookup(page, page.friendlyError(payment ? payment.errorMessage : "", qsTr("请先选择收款终端")))
        }
    }
    const controller = Coupon.controllerOf(page)
    if (!controller)
        return false
    page.couponVerifyOpenMode = "inline"
    page.couponVerifyScannedCode = type === 3 ? Values.zelCandidateCodeText(trimmed) : trimmed
    page.couponVerifyLoading = true
    page.lastCouponAutoVerifyKey = ""
    Coupon.showStatus(page, type === 3 ? qsTr("正在查询Zelmart卡券信息") : qsTr("正在查询团购券信息"))
    controller.clearCoupon()
    if (controller.fetchDetail(page.couponVerifyScannedCode, Coupon.shopId(page), type) !== true) {
        page.couponVerifyLoading = false
        return failLookup(page, page.friendlyError(controller.errorMessage, Coupon.queryFailureFallback(type)))
    }
    page.couponVerifyLoading = false
    return true
}

function detailLoaded(page, source) {
    if (!Coupon.hasCoupon(page) || Coupon.hasResult(page))
        return
    if (page.backgroundCouponVerifyActive && page.couponVerifyOpenMode === "inline") {
        const count = configuredCount(page, Coupon.availableCount(page))
        if (count === 0)
            openCountConfirm(page, Coupon.detailCode(page), 0)
        else
            useWithCount(page, Coupon.detailCode(page), Values.couponPlatformType(Coupon.detailCode(page)), count)
        return
    }
    if (page.unattendedVerifyActive && page.couponVerifyOpenMode === "inline"
            && page.settingsValue("unattendedCouponAutoVerifyEnabled") !== true) {
        openCountConfirm(page, Coupon.detailCode(page), 0)
        return
    }
    maybeAutoVerify(page, source)
}

function configuredCount(page, available) {
    return Values.unattendedConfiguredCouponCount(page.settingsValue("unattendedVerifyCountMode"), available)
}

function autoVerifyKey(page, code, type, count) {
    return Values.couponAutoVerifyKey(Coupon.shopId(page), type, code, count)
}

// The key as a log line shows it: the code masked to its last characters.
function maskedKey(page, code, type, count) {
    return Values.couponAutoVerifyKey(Coupon.shopId(page), type > 0 ? type : Values.couponPlatformType(code),
                                      Values.maskedCouponCode(code), count)
}

function maybeAutoVerify(page, source) {
    if (page.settingsValue("unattendedCouponAutoVerifyEnabled") !== true || !Coupon.hasCoupon(page)
            || Coupon.hasResult(page))
        return false
    const code = Coupon.detailCode(page)
    if (code.length === 0)
        return false
    const count = configuredCount(page, Coupon.availableCount(page))
    if (count === 0) {
        if (page.unattendedVerifyActive && page.couponVerifyOpenMode === "inline") {
            openCountConfirm(page, code, 0)
            return true
        }
        return false
    }
    const type = Values.couponPlatformType(code)
    const key = autoVerifyKey(page, code, type, count)
    if (key === page.lastCouponAutoVerifyKey) {
        console.info("Coupon auto verify skipped by dedup source=" + Values.textOf(source) + " key="
                     + maskedKey(page, code, type, count))
        return true
    }
    page.lastCouponAutoVerifyKey = key
    console.info("Coupon auto verify submit source=" + Values.textOf(source) + " key="
                 + maskedKey(page, code, type, count) + " count=" + count)
    if (!useWithCount(page, code, type, count)) {
        page.lastCouponAutoVerifyKey = ""
        return false
    }
    return true
}

function openCountConfirm(page, code, type) {
    const trimmed = Values.textOf(code).trim()
    page.pendingManualCouponCode = trimmed
    page.pendingManualCouponType = Number(type) > 0 ? Number(type) : Values.couponPlatformType(trimmed)
    const message = page.pendingManualCouponType === 3 ? qsTr("请确认Zelmart卡券核销数量") : qsTr("请确认团购券核销数量")
    Coupon.showStatus(page, message)
    speak(page, message)
    page.unattendedCouponCountDialog.open()
    page.unattendedCouponCountDialog.forceActiveFocus(Qt.OtherFocusReason)
}

function submitCount(page, count) {
    const code = page.pendingManualCouponCode
    if (code.length === 0) {
        page.unattendedCouponCountDialog.close()
        return false
    }
    const available = Coupon.availableCount(page)
    const number = Number(count)
    const chosen = isNaN(number) || number <= 0 ? available : Math.max(1, Math.min(Math.floor(number), available))
    page.unattendedCouponCountDialog.close()
    return useWithCount(page, code, page.pendingManualCouponType, chosen)
}

function cancelCount(page) {
    page.unattendedCouponCountDialog.close()
    page.pendingManualCouponCode = ""
    ensureReady(page, true, smartScanOn(page))
    page.completeBackgroundCouponVerifyRequest()
}

function failUse(page, message) {
    Coupon.showError(page, message)
    speak(page, message)
    scheduleReady(page, true)
    page.pendingCouponVerifyCount = 0
    page.completeBackgroundCouponVerifyRequest()
    return false
}

function useWithCount(page, code, type, count) {
    const trimmed = Values.textOf(code).trim()
    let number = Math.floor(Number(count))
    if (isNaN(number) || number < 1)
        number = 1
    const kind = Number(type) > 0 ? Number(type) : Values.couponPlatformType(trimmed)
    const backgroundPending = page.backgroundCouponVerifyRequestPending
    if (kind === 3 && !Coupon.zelSignedIn(page)) {
        Coupon.showError(page, qsTr("请先登录Zelmart账号"))
        speak(page, page.couponVerifyMessage)
        scheduleReady(page, true)
        page.completeBackgroundCouponVerifyRequest()
        return false
    }
    page.pendingCouponVerifyCount = number
    page.couponVerifyCountText = String(number)
    Coupon.showStatus(page, qsTr("正在核销"))
    const controller = Coupon.controllerOf(page)
    if (!controller || controller.useCoupon(trimmed, number, Coupon.shopId(page), kind, page.couponVerifyMobile,
                                            true) !== true)
        return failUse(page, page.friendlyError(controller ? controller.errorMessage : "",
                                                Coupon.useFailureFallback(kind)))
    page.pendingManualCouponCode = ""
    page.desktopCouponCodeText = ""
    scheduleReady(page, true)
    if (!backgroundPending)
        page.scheduleBackgroundCouponVerifyReady(false)
    return true
}

// Android: the scanner box watched while the mode runs; a box missing for 5 s is announced,
// again at most every 5 minutes.
function monitorActive(page) {
    const service = page.serialScanner()
    return page.androidNativePlatform && page.loggedIn() && smartScanOn(page) && page.unattendedVerifyActive
            && !!service
}

function resetMonitor(page) {
    page.androidSmartScannerOfflineSince = 0
    page.androidSmartScannerLastWarningAt = 0
}

function checkAndroidConnection(page) {
    if (!monitorActive(page)) {
        resetMonitor(page)
        return
    }
    const service = page.serialScanner()
    if (service.smartScannerReady === true) {
        resetMonitor(page)
        scheduleReady(page, false)
        return
    }
    const now = page.nowMs()
    if (page.androidSmartScannerOfflineSince <= 0)
        page.androidSmartScannerOfflineSince = now
    service.retrySmartScannerDetection()
    if (service.smartScannerReady === true) {
        resetMonitor(page)
        scheduleReady(page, false)
        return
    }
    if (now - page.androidSmartScannerOfflineSince >= 5000
            && (page.androidSmartScannerLastWarningAt <= 0 || now - page.androidSmartScannerLastWarningAt >= 300000)) {
        page.androidSmartScannerLastWarningAt = now
        speak(page, qsTr("当前扫码盒设备连接失败，请检查。"))
    }
}
