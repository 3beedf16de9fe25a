.pragma library
.import "PageValues.js" as Values

// Bodies of the page's scan functions: the smart-scan purpose protocol (one
// active purpose, a same-purpose refusal window, a block after a code was
// consumed) and the routing of every completed code to the one screen that
// wants it. `page` is the cashier page root; times come from page.nowMs().

const refusalWindowMs = 5000

function scannerService(page) {
    return page.serialScanner()
}

function smartScannerReady(page) {
    const service = scannerService(page)
    return !!service && service.smartScannerReady === true
}

function activate(page, purpose, force) {
    const service = scannerService(page)
    if (!(page.windowsPlatform || page.androidNativePlatform) || !page.hasSettings
            || settingsEnabled(page) !== true || !service)
        return false
    const wanted = Values.textOf(purpose).trim()
    if (wanted === page.blockedSmartScanPurpose)
        return false
    if (page.windowsPlatform && service.smartScannerReady !== true
            && (page.desktopSmartScannerMissingPopup.isOpen || page.desktopSmartScannerMissingIgnored))
        return false
    const forced = force === true
    if (!forced && wanted === page.activeSmartScanPurpose && smartScannerReady(page)) {
        if (page.androidNativePlatform && wanted === "unattendedVerify")
            return service.activateSmartScan(wanted) === true
        return true
    }
    const now = page.nowMs()
    if (!forced && page.lastSmartScanActivationPurpose === wanted && page.lastSmartScanActivationAttemptAt > 0
            && now - page.lastSmartScanActivationAttemptAt < refusalWindowMs)
        return false
    page.lastSmartScanActivationPurpose = wanted
    page.lastSmartScanActivationAttemptAt = now
    console.info("Smart scanner activation requested: purpose=" + wanted + " platform=" + Qt.platform.os
                 + " pageWidth=" + Math.round(page.width) + " desktopLayout=" + page.desktopMode
                 + " mode=" + page.settingsValue("smartScannerMode") + " ready=" + smartScannerReady(page))
    if (service.activateSmartScan(wanted) !== true) {
        console.warn("Smart scanner activation failed: " + wanted)
        return false
    }
    page.activeSmartScanPurpose = wanted
    return true
}

function settingsEnabled(page) {
    return page.settingsValue("smartScanEnabled") === true
}

function deactivate(page, purpose) {
    const service = scannerService(page)
    if (!(page.windowsPlatform || page.androidNativePlatform) || !service)
        return
    const given = Values.textOf(purpose).trim()
    const active = page.activeSmartScanPurpose
    if (given.length === 0 && active.length === 0)
        return
    if (given.length > 0 && active.length > 0 && given !== active)
        return
    service.deactivateSmartScan(given.length > 0 ? given : active)
    if (given.length === 0 || given === active)
        page.activeSmartScanPurpose = ""
}

function finish(page, purpose) {
    if (!(page.windowsPlatform || page.desktopMode || page.androidNativePlatform))
        return
    const given = Values.textOf(purpose).trim()
    page.blockedSmartScanPurpose = given.length > 0 ? given : page.activeSmartScanPurpose
    deactivate(page, "")
}

function resetBlock(page, purpose) {
    const given = Values.textOf(purpose).trim()
    if (given.length === 0 || given === page.blockedSmartScanPurpose)
        page.blockedSmartScanPurpose = ""
}

function requestDesktopCoupon(page, force) {
    if (!(page.windowsPlatform || page.desktopMode) || page.unattendedVerifyActive)
        return false
    resetBlock(page, "desktopCoupon")
    if (force === true) {
        page.lastSmartScanActivationPurpose = ""
        page.lastSmartScanActivationAttemptAt = 0
    }
    return activate(page, "desktopCoupon", force === true)
}

// A store-platform ticket is "818" and 12 letters or digits; links are Douyin's.
function groupBuyTypeForCode(code) {
    return Values.couponPlatformType(code)
}

// The text a cross-program scan types: one line, no control characters, bounded.
function crossProgramLine(raw, code) {
    const source = String(raw || "").length > 0 ? String(raw) : String(code || "")
    const lineEnd = source.search(/[\r\n]/)
    const line = (lineEnd >= 0 ? source.substring(0, lineEnd) : source).replace(/[\u0000-\u001f\u007f]/g, "")
    return { text: line.substring(0, 512), returnKey: lineEnd >= 0 }
}

function sendCrossProgram(page, code) {
    page.crossProgramScanWaiting = false
    finish(page, "crossProgram")
    const line = crossProgramLine(page.crossProgramRawScanText, code)
    page.crossProgramRawScanText = ""
    const hotkeys = page.hotkeyService()
    if (!hotkeys)
        return
    const text = line.returnKey ? line.text + "\r" : line.text
    if (hotkeys.sendTextToForeground(text) === true) {
        page.playScanSuccessCue()
        return
    }
    const error = Values.textOf(hotkeys.errorMessage).trim()
    page.speakUnattendedGroupBuy(error.length > 0 ? error : qsTr("跨程序输入失败"))
}

function handleCompleted(page, rawCode, fromSerial) {
    const code = Values.textOf(rawCode).trim()
    if (code.length === 0)
        return "ignored"
    if (page.fixedQrBindDialog.isOpen) {
        page.fixedQrBindDialog.item.acceptScan(code)
        return "fixedQrBind"
    }
    if (page.windowsPlatform && (page.couponAmountPaymentStarting || page.wechatCouponSelectPopup.isOpen))
        return "dropped"
    if (page.crossProgramScanWaiting) {
        sendCrossProgram(page, code)
        return "crossProgram"
    }
    if (page.scanSheet.isOpen) {
        page.completeScan(code, false)
        return "scanSheet"
    }
    if (fromSerial === true && page.backgroundCouponVerifyActive
            && (page.activeSmartScanPurpose === "" || page.activeSmartScanPurpose === "backgroundCouponVerify")) {
        page.handleBackgroundCouponVerifyInput(code)
        return "backgroundCouponVerify"
    }
    if (page.unattendedVerifyActive) {
        page.handleUnattendedVerifyInput(code, "serial")
        return "unattendedVerify"
    }
    if (page.desktopRetailModeSelected())
        return routeRetail(page, code)
    if ((page.windowsPlatform || page.desktopMode) && page.activeSmartScanPurpose === "desktopCoupon") {
        finish(page, "desktopCoupon")
        page.desktopCouponCodeText = code
        page.queryDesktopCouponVerify(groupBuyTypeForCode(code))
        return "desktopCoupon"
    }
    return "dropped"
}

function routeRetail(page, code) {
    // No code starts anything while the last pay's outcome is unknown.
    if (page.retailRefuseWhileOutcomeUnknown())
        return "retailRefused"
    const active = page.activeSmartScanPurpose
    if (active === "retailRights") {
        finish(page, "retailRights")
        page.retailRightsIdentity = code
        page.retailRightsScannedCode = true
        page.retailResolveRights(code, true)
        return "retailRights"
    }
    if (page.retailLooksLikeMemberCode(code)) {
        finish(page, active)
        page.retailPaymentInputText = code
        page.retailResolveMember(code)
        return "retailMember"
    }
    if (active === "retailPayment") {
        finish(page, "retailPayment")
        page.retailPaymentInputText = code
        page.retailHandleMemberOrPaymentCode(code)
        return "retailPayment"
    }
    finish(page, "retailProduct")
    page.retailProductInputText = code
    page.retailLookupProduct(code, "serial")
    return "retailProduct"
}

function complete(page, rawCode, amountAccepted) {
    const code = Values.textOf(rawCode).trim()
    if (code.length === 0)
        return
    if (page.windowsPlatform && page.scanPurpose === "coupon" && amountAccepted === true
            && page.isUnattendedAmountText(code)) {
        page.startCouponAmountPayment(page.amountCentsFromText(code))
        return
    }
    // One code, one payment: a code that arrives while the payment is being created or
    // followed (a Return after the auto-submit, a second scan) leaves that payment alone.
    if (page.scanPurpose === "payment" && paymentRunning(page)) {
        console.info("scan-complete-ignored reason=payment-running")
        return
    }
    // The last payment's outcome is unknown: the code waits until the cashier has set that aside.
    if (page.scanPurpose === "payment" && page.refuseWhileOutcomeUnknown()) {
        console.info("scan-complete-ignored reason=payment-outcome-unknown")
        return
    }
    if (page.windowsPlatform || page.desktopMode || (page.mobilePlatform && settingsEnabled(page)))
        finish(page, "scan-" + page.scanPurpose)
    const payment = page.hasPayment ? paymentControllerOf(page) : null
    if (payment)
        payment.authCode = code
    page.playScanSuccessCue()
    const camera = page.cameraScanner()
    if (page.scanPurpose === "coupon") {
        page.scanSheet.close()
        if (camera)
            camera.active = false
        page.queryCouponVerify(code, groupBuyTypeForCode(code), "sheet")
        return
    }
    if (page.scanPurpose !== "payment" || !page.hasCashier || page.cashierCanCollect() !== true)
        return
    if (page.androidNativePlatform && !page.scanSheet.isOpen)
        page.scanSheet.open()
    if (!page.ensurePaymentTerminalSelected()) {
        page.paymentFlowHint = ""
        return
    }
    page.paymentSuccessResetTimer.stop()
    page.scanPaymentProcessing = true
    page.scanPaymentSuccessVisible = false
    if (camera)
        camera.active = false
    page.paymentFlowHint = qsTr("支付中")
    const unattended = page.unattendedVerifyActive
    if (unattended)
        page.unattendedBarcodeCreatePending = true
    const created = payment && payment.createBarcodePayment(page.cashierAmountCents(), code,
                                                            page.activeWechatPaymentTags) === true
    if (unattended)
        page.unattendedBarcodeCreatePending = false
    if (created) {
        page.startBarcodePaymentConfirmPrompt()
        return
    }
    page.paymentFlowHint = ""
    page.scanPaymentProcessing = false
    if (!unattended) {
        page.scanSheet.ensure().showPaymentFailure()
        return
    }
    const message = page.friendlyError(payment ? payment.errorMessage : "", qsTr("支付创建失败"))
    page.couponVerifyMessage = message
    page.couponVerifyError = true
    page.unattendedPendingAmountCents = 0
    page.desktopCouponCodeText = ""
    page.speakUnattendedPaymentFailure(message)
    if (page.scanSheetOpenForPayment())
        page.scanSheet.close()
    page.scheduleUnattendedVerifyReady(true)
}

function paymentControllerOf(page) {
    return page.paymentControllerObject()
}

// The sheet's payment is inside its create call, or the controller is creating or waiting for it.
function paymentRunning(page) {
    const state = page.paymentStateText()
    return page.scanPaymentProcessing || state === qsTr("创建订单中") || page.paymentStateIsPending(state)
}

// A hardware scanner on Android types its code as keys into the open sheet; a
// pause longer than a scan drops what came before it.
const androidKeyPauseMs = 1200

function androidScanKey(page, event) {
    if (!page.mobilePlatform || !page.scanSheet.isOpen)
        return
    if (page.scanPurpose === "payment" && (page.scanPaymentProcessing || page.scanPaymentSuccessVisible))
        return
    if (event.key === Qt.Key_Back || event.key === Qt.Key_Escape)
        return
    const now = page.nowMs()
    if (now - page.androidScanKeyLastAt > androidKeyPauseMs)
        page.androidScanKeyBuffer = ""
    page.androidScanKeyLastAt = now
    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Tab) {
        const code = Values.textOf(page.androidScanKeyBuffer).trim()
        page.androidScanKeyBuffer = ""
        if (code.length > 0) {
            event.accepted = true
            page.completeScan(code, false)
        }
        return
    }
    const text = Values.textOf(event.text)
    if (text.length > 0 && text.charCodeAt(0) >= 32) {
        page.androidScanKeyBuffer += text
        event.accepted = true
    }
}

function shouldShowMissingPrompt(page) {
    const service = scannerService(page)
    return page.windowsPlatform && page.loggedIn() && settingsEnabled(page) && !page.desktopSmartScannerMissingIgnored
            && !!service && service.smartScannerReady !== true && Values.textOf(service.errorMessage).trim().length > 0
}

function maybeShowMissingPrompt(page) {
    const popup = page.desktopSmartScannerMissingPopup
    const wanted = shouldShowMissingPrompt(page)
    if (wanted && !popup.isOpen)
        popup.open()
    else if (!wanted && popup.isOpen)
        popup.close()
}

function retryDetection(page) {
    if (!scannerService(page))
        return
    page.desktopSmartScannerRetrying = true
    page.desktopSmartScannerRetryTimer.restart()
}

function completeRetry(page) {
    const service = scannerService(page)
    if (!service) {
        page.desktopSmartScannerRetrying = false
        return
    }
    resetBlock(page, "")
    page.lastSmartScanActivationAttemptAt = 0
    page.lastUnattendedSmartScanEnsureAt = 0
    service.retrySmartScannerDetection()
    page.desktopSmartScannerRetrying = false
    if (service.smartScannerReady === true) {
        page.desktopSmartScannerMissingIgnored = false
        page.desktopSmartScannerMissingPopup.close()
        if (page.unattendedVerifyActive)
            page.ensureUnattendedVerifyReady(false, true)
        return
    }
    maybeShowMissingPrompt(page)
}

// Spoken connection state: success once per ready period after the start-up
// prompt, failure once per not-ready period.
function monitorConnection(page) {
    const service = scannerService(page)
    const success = page.smartScannerConnectionSuccessTimer
    const failure = page.smartScannerConnectionFailureTimer
    if (!page.windowsPlatform || !settingsEnabled(page) || !service) {
        failure.stop()
        success.stop()
        page.smartScannerConnectionAnnounced = false
        page.smartScannerConnectionFailureAnnounced = false
        return
    }
    if (service.smartScannerReady === true) {
        failure.stop()
        page.smartScannerConnectionFailureAnnounced = false
        if (page.desktopStartupPromptCompleted && !page.smartScannerConnectionAnnounced) {
            page.smartScannerConnectionAnnounced = true
            success.restart()
        }
        return
    }
    success.stop()
    page.smartScannerConnectionAnnounced = false
    failure.interval = 5000
    failure.restart()
}

function connectionStillWanted(page) {
    return page.windowsPlatform && settingsEnabled(page) && !!scannerService(page)
}

function connectionSuccessTimeout(page) {
    if (connectionStillWanted(page) && smartScannerReady(page))
        page.speakSystem(qsTr("智能扫码盒连接成功"))
}

function connectionFailureTimeout(page) {
    if (!connectionStillWanted(page) || smartScannerReady(page))
        return
    const failure = page.smartScannerConnectionFailureTimer
    if (!page.desktopStartupPromptCompleted) {
        failure.interval = 500
        failure.restart()
        return
    }
    scannerService(page).retrySmartScannerDetection()
    if (!smartScannerReady(page) && !page.smartScannerConnectionFailureAnnounced) {
        page.smartScannerConnectionFailureAnnounced = true
        page.speakSystem(qsTr("扫码盒子连接失败，请插拔设备一次"))
    }
}

function readinessChanged(page) {
    monitorConnection(page)
    const ready = smartScannerReady(page)
    if (page.scanSheet.isOpen) {
        page.scanSheetSmartScannerActive = page.androidPaymentSmartScannerConfigured() && ready
        const camera = page.cameraScanner()
        if (camera)
            camera.active = !page.scanSheetUsesSmartScanner()
    }
    if (ready) {
        page.resetAndroidSmartScannerMonitor()
        page.desktopSmartScannerMissingIgnored = false
        page.desktopSmartScannerMissingPopup.close()
        if (page.unattendedVerifyActive)
            page.scheduleUnattendedVerifyReady(true)
        if (page.backgroundCouponVerifyActive)
            page.scheduleBackgroundCouponVerifyReady(true)
        else if (page.backgroundCouponVerifyStartupAnnounced
                 && page.settingsValue("backgroundCouponVerifyMode") === "system"
                 && !page.backgroundCouponVerifySystemHotkeyOverride)
            page.setBackgroundCouponVerifyActive(true, "scanner")
    } else {
        page.desktopSmartScannerMissingPromptTimer.restart()
    }
    if (page.unattendedVerifyActive)
        page.scheduleUnattendedVerifyReady(!ready)
}

// A code the keyboard-wedge buffer completed; the serial scanner says whether it sent it.
function bufferCodeCompleted(page, code) {
    const service = page.serialScanner()
    page.handleSerialScanCompleted(code, !!service && service.processingSerialData() === true)
}

// Raw scanner text collected while a cross-program scan waits for its code.
function rawTextReceived(page, text) {
    if (page.crossProgramScanWaiting)
        page.crossProgramRawScanText += text
}

function cameraDecodeFailed(page, message) {
    page.scanImageDecodeMessage = message.length > 0 ? message : qsTr("未识别到团购券码，请换一张更清晰的图片")
}

// The code-plate dialog borrows the smart scanner and, on Windows, Latin input.
function fixedQrLatinInputChanged(page) {
    const dialog = page.fixedQrBindDialog.item
    const hotkeys = page.hotkeyService()
    if (!dialog || !page.windowsPlatform || !hotkeys)
        return
    page.latinInputFieldFocused = dialog.latinInputFocused
    if (!dialog.latinInputFocused) {
        hotkeys.setLatinInputMode(false)
        return
    }
    Qt.callLater(function () {
        if (dialog.latinInputFocused && Qt.application.state === Qt.ApplicationActive)
            hotkeys.setLatinInputMode(true)
    })
}

function fixedQrScannerRequested(page) {
    page.resetDesktopSmartScanBlock("fixedQrBind")
    page.activateDesktopSmartScan("fixedQrBind", false)
}

// Closing the dialog gives the scanner back to background verification, and the settings
// button that opened it takes the focus again.
function fixedQrClosed(page) {
    page.scheduleBackgroundCouponVerifyReady(true)
    if (page.settingsSheet.isOpen && page.fixedQrSettingsButton)
        page.fixedQrSettingsButton.forceActiveFocus(Qt.OtherFocusReason)
}
