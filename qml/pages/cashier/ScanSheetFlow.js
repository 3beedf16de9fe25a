.pragma library
.import "PageValues.js" as Values

// Bodies of the page's scan-sheet functions: starting a scan, opening and closing
// the sheet, the camera-permission continuation, the Android album and native
// camera polls, and picture decoding. `page` is the cashier page root.

function sheetOpen(page) {
    return page.scanSheet.isOpen
}

// The progress view shows the payment's own amount once it has one.
function amountCents(page) {
    const paid = page.hasPayment ? Number(page.paymentControllerObject().amountCents) : 0
    return paid > 0 ? paid : page.cashierAmountCents()
}

function purposeKey(page) {
    return "scan-" + page.scanPurpose
}

function speakPrompt(page, prompt) {
    const feedback = page.feedback()
    if (prompt.length > 0 && feedback)
        feedback.speak(prompt)
}

function startScan(page, purpose, couponPrepared, suppressManualCoupons) {
    const wanted = purpose === "coupon" ? "coupon" : "payment"
    if (!page.requireBusinessLogin(wanted === "coupon" ? "couponScan" : "scanPayment"))
        return
    if (wanted === "payment" && (page.paymentActionBusy() || page.refuseWhileOutcomeUnknown()))
        return
    if (wanted === "payment" && couponPrepared !== true) {
        page.beginWechatCouponPayment("barcode", suppressManualCoupons === true)
        return
    }
    page.dismissEndedPayment()
    page.scanPurpose = wanted
    page.permissionMessage = ""
    page.paymentFlowHint = wanted === "payment" ? qsTr("请扫付款码") : ""
    let prompt = ""
    if (wanted === "payment") {
        const cashier = page.cashierObject()
        if (!cashier || cashier.collect() !== true || !page.ensurePaymentTerminalSelected()) {
            page.paymentFlowHint = ""
            return
        }
        prompt = qsTr("本次消费 ") + cashier.amountText + qsTr(" 元，请出示付款码")
    }
    if (page.windowsPlatform || page.desktopMode) {
        openScanSheet(page)
        speakPrompt(page, prompt)
        return
    }
    if (page.androidNativePlatform && androidPaymentSmartScannerConfigured(page)) {
        page.resetDesktopSmartScanBlock("scan-" + wanted)
        page.scanSheetSmartScannerActive = prepareScanSheetSmartScanner(page)
    }
    if (page.androidNativePlatform && page.scanSheetSmartScannerActive) {
        openScanSheet(page)
        speakPrompt(page, prompt)
        return
    }
    const permissions = page.permissions()
    if (permissions && permissions.cameraPermissionGranted === true) {
        if (page.androidNativePlatform) {
            openNativeCameraScan(page, prompt)
        } else {
            openScanSheet(page)
            speakPrompt(page, prompt)
        }
        return
    }
    page.pendingCameraPermissionOpenScan = true
    page.pendingCameraPermissionScanPurpose = wanted
    page.pendingCameraPermissionPromptMessage = prompt
    page.showPermissionRationale("camera", qsTr("摄像头权限用途"),
                                 qsTr("扫码收款和团购券核销需要使用摄像头识别付款码或券码。摄像头只会在你点击扫码功能后开启，不会在后台拍摄或采集无关画面。"))
}

function clearPendingCamera(page) {
    page.pendingCameraPermissionOpenScan = false
    page.pendingCameraPermissionScanPurpose = ""
    page.pendingCameraPermissionPromptMessage = ""
    page.pendingCameraPermissionEnable = false
    page.pendingCameraPermissionRequestedAt = 0
}

function completeCameraPermissionGranted(page) {
    if (page.pendingCameraPermissionOpenScan) {
        openScanAfterCameraPermissionGranted(page)
        return
    }
    clearPendingCamera(page)
    page.showPermissionNotice(qsTr("摄像头权限已开启"))
}

function openScanAfterCameraPermissionGranted(page) {
    const purpose = page.pendingCameraPermissionScanPurpose.length > 0 ? page.pendingCameraPermissionScanPurpose
                                                                       : page.scanPurpose
    const prompt = page.pendingCameraPermissionPromptMessage
    clearPendingCamera(page)
    if (purpose.length > 0)
        page.scanPurpose = purpose
    if (page.androidNativePlatform && !page.scanSheetSmartScannerActive) {
        openNativeCameraScan(page, prompt)
        return
    }
    if (!sheetOpen(page))
        page.scanSheet.open()
    speakPrompt(page, prompt)
}

function resetScanState(page) {
    page.scanImageDecodeMessage = ""
    page.scanImagePickerActive = false
    page.couponImagePickerAwaitingResult = false
    page.nativeCameraScanAwaitingResult = false
    page.scanPaymentProcessing = false
    page.scanPaymentSuccessVisible = false
    page.couponImagePickerPollCount = 0
    page.nativeCameraScanPollCount = 0
    page.nativeCameraScanTimer.stop()
}

function clearScanInput(page) {
    page.scanPaymentSuccessCloseTimer.stop()
    const buffer = page.scanBuffer()
    if (buffer)
        buffer.clear()
    page.androidScanKeyBuffer = ""
    page.androidScanKeyLastAt = 0
}

function setCameraActive(page, active) {
    const camera = page.cameraScanner()
    if (camera)
        camera.active = active
}

function openScanSheet(page) {
    console.info("Scan sheet requested: purpose=" + page.scanPurpose + " platform=" + Qt.platform.os
                 + " pageWidth=" + Math.round(page.width) + " desktopLayout=" + page.desktopMode
                 + " smartEnabled=" + page.settingsValue("smartScanEnabled") + " mode="
                 + page.settingsValue("smartScannerMode") + " ready=" + page.smartScannerReady())
    resetScanState(page)
    page.resetDesktopSmartScanBlock(purposeKey(page))
    page.scanSheetSmartScannerActive = prepareScanSheetSmartScanner(page)
    clearScanInput(page)
    const field = page.scanSheet.ensure().manualField
    field.text = ""
    field.editingActivated = false
    // On the desktop the sheet opens with the field as its focused child, so the keyboard and a
    // screen reader land on the field straight away rather than on the bare sheet first.
    if (page.windowsPlatform || page.desktopMode)
        field.focus = true
    // The scanner is armed first: the field that takes the keyboard as the sheet opens asks for the
    // same purpose, which an armed scanner already serves.
    const smart = scanSheetUsesSmartScanner(page)
    if (smart)
        page.activateDesktopSmartScan(purposeKey(page), true)
    page.scanSheet.open()
    setCameraActive(page, !smart)
    if (page.windowsPlatform || page.desktopMode) {
        field.forceActiveFocus(Qt.OtherFocusReason)
    } else if (page.mobilePlatform) {
        Qt.callLater(function () {
            if (sheetOpen(page))
                page.scanSheet.item.content.forceActiveFocus(Qt.OtherFocusReason)
        })
    } else {
        Qt.callLater(function () {
            if (sheetOpen(page))
                field.forceActiveFocus(Qt.OtherFocusReason)
        })
    }
}

// What closing the sheet undoes, whichever way it was closed.
function closeScanSheetSteps(page) {
    const hotkeys = page.hotkeyService()
    if (page.windowsPlatform && page.latinInputFieldFocused) {
        page.latinInputFieldFocused = false
        if (hotkeys)
            hotkeys.setLatinInputMode(false)
    }
    // The customer may still confirm on the phone: a live payment is never dropped by closing
    // the sheet. It comes back with the payment and the question whether to abandon it.
    if (page.scanPaymentProcessing && !page.scanPaymentSuccessVisible && page.paymentActionBusy()) {
        page.scanSheet.open()
        Qt.callLater(function () {
            if (page.scanSheetOpenForPayment() && page.scanPaymentProcessing)
                page.requestCancelQrPayment()
        })
        return
    }
    if (page.scanPaymentProcessing && !page.scanPaymentSuccessVisible)
        page.clearCurrentPaymentFlow(false, true)
    page.deactivateDesktopSmartScan(purposeKey(page))
    if (!(page.androidNativePlatform && page.couponImagePickerAwaitingResult)) {
        page.scanImagePickerActive = false
        page.couponImagePickerTimer.stop()
    }
    setCameraActive(page, false)
    const camera = page.cameraScanner()
    if (camera && !page.androidNativePlatform)
        camera.videoSink = null
    page.scanPaymentProcessing = false
    page.scanPaymentSuccessVisible = false
    page.scanSheetSmartScannerActive = false
    page.nativeCameraScanAwaitingResult = false
    page.nativeCameraScanTimer.stop()
    page.scanPaymentSuccessCloseTimer.stop()
    const buffer = page.scanBuffer()
    if (buffer)
        buffer.clear()
    if (page.unattendedVerifyActive)
        page.scheduleUnattendedVerifyReady(true)
    if (page.backgroundCouponVerifyActive)
        page.scheduleBackgroundCouponVerifyReady(true)
    if (page.scanPurpose === "payment") {
        // The prompt to scan goes with the sheet when no code came.
        if (page.paymentFlowHint === qsTr("请扫付款码"))
            page.paymentFlowHint = ""
        // The amount the sheet was for stays, but the next digit starts a new one however the sheet
        // was left: Escape hands the keyboard back to the amount, selected, while F3, a tab switch or a
        // rail tab take it elsewhere, from where digits would have gone on the end of it.
        const cashier = page.cashierObject()
        if (cashier)
            cashier.endEntry()
        page.clearWechatPaymentCoupons()
        page.resumeAiVoiceAfterPayment(600)
    }
}

function androidPaymentSmartScannerConfigured(page) {
    return page.mobilePlatform && page.scanPurpose === "payment" && page.settingsValue("smartScanEnabled") === true
            && page.serialScanner() !== null
}

function prepareScanSheetSmartScanner(page) {
    if (page.windowsPlatform || page.desktopMode)
        return true
    if (!androidPaymentSmartScannerConfigured(page))
        return false
    if (page.smartScannerReady())
        return true
    return page.activateDesktopSmartScan(purposeKey(page), true)
}

function smartScannerPreferredForCurrentScan(page) {
    if (page.windowsPlatform || page.desktopMode)
        return true
    if (!(page.mobilePlatform && page.scanPurpose === "payment"))
        return false
    return page.scanSheetSmartScannerActive && page.smartScannerReady()
}

function scanSheetUsesSmartScanner(page) {
    return smartScannerPreferredForCurrentScan(page)
}

function openNativeCameraScan(page, promptMessage) {
    resetScanState(page)
    page.nativeCameraScanAwaitingResult = true
    clearScanInput(page)
    setCameraActive(page, false)
    const camera = page.cameraScanner()
    if (!camera || camera.openNativeScanner(page.scanPurpose) !== true) {
        page.nativeCameraScanAwaitingResult = false
        page.nativeCameraScanTimer.stop()
        const error = camera ? Values.textOf(camera.errorMessage).trim() : ""
        page.showPermissionNotice(error.length > 0 ? error : qsTr("无法打开扫码相机"))
        return
    }
    page.nativeCameraScanTimer.restart()
    speakPrompt(page, Values.textOf(promptMessage).trim())
}

// "status\nvalue", or the status alone.
function splitResult(result) {
    const text = String(result)
    const lineEnd = text.indexOf("\n")
    return lineEnd < 0 ? { status: text, value: "" }
                       : { status: text.substring(0, lineEnd), value: text.substring(lineEnd + 1) }
}

function pollNativeCameraScanResult(page) {
    if (!page.nativeCameraScanAwaitingResult) {
        page.nativeCameraScanTimer.stop()
        return
    }
    const camera = page.cameraScanner()
    const result = camera ? String(camera.takeNativeScannerResult() || "") : ""
    if (result.length === 0) {
        page.nativeCameraScanPollCount += 1
        if (page.nativeCameraScanPollCount >= 1200) {
            page.nativeCameraScanAwaitingResult = false
            page.nativeCameraScanTimer.stop()
            page.showPermissionNotice(qsTr("扫码超时，请重新打开扫码"))
        }
        return
    }
    page.nativeCameraScanAwaitingResult = false
    page.nativeCameraScanTimer.stop()
    const parts = splitResult(result)
    if (parts.status === "ok") {
        page.completeScan(parts.value, false)
        return
    }
    page.showPermissionNotice(parts.status === "cancel" ? qsTr("已取消扫码")
                                                        : parts.value.length > 0 ? parts.value : qsTr("扫码失败，请重试"))
}

function showPictureMessage(page, message) {
    page.scanImageDecodeMessage = message
    setCameraActive(page, true)
}

function chooseCouponImageForScan(page) {
    page.scanImageDecodeMessage = qsTr("正在打开相册")
    page.scanImagePickerActive = true
    page.couponImagePickerAwaitingResult = true
    page.couponImagePickerPollCount = 0
    setCameraActive(page, false)
    const camera = page.cameraScanner()
    if (page.androidNativePlatform) {
        if (!camera || camera.openImagePicker() !== true) {
            page.scanImagePickerActive = false
            page.couponImagePickerAwaitingResult = false
            const error = camera ? Values.textOf(camera.errorMessage).trim() : ""
            showPictureMessage(page, error.length > 0 ? error : qsTr("无法打开系统相册"))
            return
        }
        page.couponImagePickerTimer.restart()
        return
    }
    page.couponImageDialog.open()
}

function couponImageDialogRejected(page) {
    page.couponImagePickerAwaitingResult = false
    page.scanImagePickerActive = false
    page.couponImagePickerTimer.stop()
    openCouponSheet(page)
    showPictureMessage(page, qsTr("已取消选择图片"))
}

function openCouponSheet(page) {
    page.scanPurpose = "coupon"
    if (!sheetOpen(page))
        page.scanSheet.open()
}

function pollCouponImagePickerResult(page) {
    if (!page.couponImagePickerAwaitingResult) {
        page.couponImagePickerTimer.stop()
        return
    }
    const camera = page.cameraScanner()
    const result = camera ? String(camera.takeImagePickerResult() || "") : ""
    if (result.length === 0) {
        page.couponImagePickerPollCount += 1
        if (page.couponImagePickerPollCount >= 240) {
            page.couponImagePickerTimer.stop()
            page.scanImagePickerActive = false
            page.couponImagePickerAwaitingResult = false
            openCouponSheet(page)
            showPictureMessage(page, qsTr("没有收到相册返回结果，请重新选择图片"))
        }
        return
    }
    page.couponImagePickerTimer.stop()
    page.scanImagePickerActive = false
    page.couponImagePickerAwaitingResult = false
    openCouponSheet(page)
    const parts = splitResult(result)
    if (parts.status === "ok")
        decodeCouponImageFromFile(page, parts.value)
    else if (parts.status === "cancel")
        showPictureMessage(page, qsTr("已取消选择图片"))
    else
        showPictureMessage(page, parts.value.length > 0 ? parts.value : qsTr("无法读取选择的图片"))
}

function decodeCouponImageFromFile(page, fileUrl) {
    page.scanImagePickerActive = false
    page.couponImagePickerAwaitingResult = false
    page.couponImagePickerTimer.stop()
    openCouponSheet(page)
    setCameraActive(page, false)
    const url = Values.textOf(fileUrl).trim()
    if (url.length === 0) {
        showPictureMessage(page, qsTr("没有选择图片"))
        return
    }
    page.scanImageDecodeMessage = qsTr("正在识别图片")
    const camera = page.cameraScanner()
    // A found code arrives through codeDetected before this call returns.
    if (camera && camera.decodeImageUrl(url) === true)
        return
    const error = camera ? Values.textOf(camera.errorMessage).trim() : ""
    showPictureMessage(page, error.length > 0 ? error : qsTr("未识别到团购券码，请换一张更清晰的图片"))
}

// Text a scanner would type for the purpose: a link, a payment code's digits, or a coupon code.
function looksLikeScannerText(text, purpose) {
    const value = Values.textOf(text).trim()
    if (value.length === 0)
        return false
    if (/^https?:\/\//i.test(value))
        return true
    if (purpose === "payment")
        return /^[0-9]{16,32}$/.test(value)
    if (purpose === "coupon") {
        const compact = Values.compactCouponCodeText(value)
        // A ticket still being typed.
        if (Values.isPotentialZelTicketPrefix(compact))
            return false
        return /^[0-9]{8,32}$/.test(compact) || /^[0-9A-Za-z_-]{8,128}$/.test(compact)
    }
    return value.length >= 8 && !/\s/.test(value)
}

function autoSubmitManualScanInput(page, text) {
    if (!(page.windowsPlatform || page.desktopMode) || !sheetOpen(page))
        return false
    const value = Values.textOf(text).trim()
    if (value.length === 0)
        return false
    if (page.scanPurpose === "payment" && (page.scanPaymentProcessing || page.scanPaymentSuccessVisible))
        return false
    if (page.paymentActionBusy() || !looksLikeScannerText(value, page.scanPurpose)
            || value === page.lastManualScanSubmittedText)
        return false
    page.lastManualScanSubmittedText = value
    console.info("scan-manual-auto-submit purpose=" + page.scanPurpose + " length=" + value.length)
    page.completeScan(value, false)
    return true
}
