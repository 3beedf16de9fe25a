.pragma library
.import "../PageValues.js" as Values

// The station services around the scanner box: the start-up prompt that gates its announcements,
// the cross-program scan hotkey and the Android launcher shortcuts.

function completeStartupPrompt(page) {
    if (page.desktopStartupPromptCompleted)
        return
    page.desktopStartupPromptCompleted = true
    page.monitorSmartScannerConnection()
}

function armCrossProgramScan(page) {
    if (page.fixedQrBindDialog.isOpen)
        return
    page.crossProgramScanWaiting = true
    page.crossProgramRawScanText = ""
    page.resetDesktopSmartScanBlock("crossProgram")
    if (page.activateDesktopSmartScan("crossProgram", true))
        return
    page.crossProgramScanWaiting = false
    const service = page.serialScanner()
    const error = service ? Values.textOf(service.errorMessage).trim() : ""
    if (error.length > 0)
        page.speakUnattendedGroupBuy(error)
}

function handleLaunchAction(page, action) {
    if (!page.androidNativePlatform || !page.loggedIn())
        return
    const wanted = Values.textOf(action).trim()
    if (wanted.length === 0)
        return
    page.closeDesktopShortcutOverlays()
    page.activeTab = 0
    if (wanted === "coupon_scan")
        Qt.callLater(function () { page.startScan("coupon") })
}
