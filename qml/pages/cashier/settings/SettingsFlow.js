.pragma library
.import "../PageValues.js" as Values
.import "../PageFlow.js" as PageFlow

// Bodies of the settings sheet's page functions: the category menu, moving between menu and
// panes, saving and discarding, the window's close request and the sheet's scroll helpers.
// `page` is the cashier page root.

// Category ids and their titles; an id outside the table reads as the push pane's title.
const titles = {
    "menu": "设置",
    "general": "通用设置",
    "wechatCoupons": "微信优惠券设置",
    "aiVoice": "AI语音收款",
    "storeOrder": "门店排序",
    "hotkeys": "快捷键设置",
    "voice": "语音播报设置",
    "permissions": "权限和后台",
    "printing": "打印设置",
    "scheduled": "定时任务",
    "push": "订单推送",
    "backup": "备份与还原"
}

// The menu tiles in menu order. `shown` is "always", "windows", "desktop" (not on mobile) or
// "mobile"; a tile without a category runs its own action.
const tiles = [
    { key: "general", category: "general", title: "通用设置", detail: "开机启动、智能扫码盒、营业时间", shown: "always" },
    { key: "wechatCoupons", category: "wechatCoupons", title: "微信优惠券设置",
      detail: "优惠标记、门槛金额、自动或手动使用", shown: "always" },
    { key: "fixedQr", category: "", title: "绑定码牌", detail: "码牌名称、所属门店、收款终端", shown: "windows" },
    { key: "aiVoice", category: "aiVoice", title: "AI语音收款", detail: "语音收款、语音团购核销、远距离收音",
      shown: "always" },
    { key: "storeOrder", category: "storeOrder", title: "门店排序", detail: "调整终端选择和订单筛选里的门店顺序",
      shown: "always" },
    { key: "hotkeys", category: "hotkeys", title: "快捷键设置", detail: "收款、团购核销、无人值守验券、跨程序扫码",
      shown: "desktop" },
    { key: "voice", category: "voice", title: "语音播报设置", detail: "播报方式、多终端播报、播报优化", shown: "always" },
    { key: "permissions", category: "permissions", title: "权限和后台", detail: "通知、相机、后台运行、自启动",
      shown: "mobile" },
    { key: "printing", category: "printing", title: "打印设置", detail: "打印机、小票模板、58/80 毫米纸宽",
      shown: "always" },
    { key: "scheduled", category: "scheduled", title: "定时任务", detail: "定时关机、定时重启", shown: "desktop" },
    { key: "push", category: "push", title: "订单推送", detail: "本机回调地址、密钥、支付和团购通知", shown: "always" },
    { key: "reminders", category: "", title: "提醒任务管理", detail: "查看、筛选和处理客户提醒任务", shown: "desktop" },
    { key: "backup", category: "backup", title: "备份与还原", detail: "导出或导入主题、营业时间、门店排序等普通设置",
      shown: "always" }
]

// Runs once after the current event, unless the page has gone meanwhile.
function later(page, action) {
    Qt.callLater(function () {
        if (page && page.settingsSheet)
            action()
    })
}

function titleText(category) {
    const key = String(category)
    return Object.prototype.hasOwnProperty.call(titles, key) ? titles[key] : titles.push
}

function tileShown(tile, windows, mobile) {
    if (tile.shown === "windows")
        return windows
    if (tile.shown === "desktop")
        return !mobile
    if (tile.shown === "mobile")
        return mobile
    return true
}

function menuTiles(windows, mobile) {
    return tiles.filter(tile => tileShown(tile, windows, mobile))
}

function flowColumnWidth(flowWidth, spacing, preferredColumns, minWidth) {
    const available = Math.max(0, Number(flowWidth) || 0)
    const gap = Math.max(0, Number(spacing) || 0)
    let columns = Math.max(1, Number(preferredColumns) || 1)
    const minimum = Math.max(80, Number(minWidth) || 120)
    if (available <= 0)
        return minimum
    while (columns > 1 && (available - gap * (columns - 1)) / columns < minimum)
        columns -= 1
    return Math.max(1, Math.floor((available - gap * (columns - 1)) / columns))
}

function openTile(page, tile) {
    if (tile.key === "aiVoice") {
        // Entering the pane asks the microphone again (categoryEntered).
        page.settingsCategory = "aiVoice"
        page.settleSettingsScrollPosition()
    } else if (tile.key === "fixedQr") {
        openFixedQrBind(page)
    } else if (tile.key === "reminders") {
        page.openReminderManager()
    } else {
        page.settingsCategory = tile.category
    }
}

function openFixedQrBind(page) {
    if (!page.requireMineLogin("fixedQrBind"))
        return
    if (page.paymentCanBeCancelled() || page.couponVerifyLoading || page.backgroundCouponVerifyRequestPending
            || page.crossProgramScanWaiting) {
        page.showVisibleNotice(qsTr("请先完成当前收款、核销或扫码操作"), true)
        return
    }
    page.fixedQrBindDialog.open()
}

// The target is fixed before the check, so a later change of the caller's argument cannot redirect it.
function openWithSecurity(page, category) {
    if (!page.requireMineLogin("settings"))
        return
    const target = category === undefined || category === null || String(category).length === 0 ? "menu"
                                                                                                : String(category)
    page.requestSecurityVerification(qsTr("进入系统设置"), qsTr("验证通过后可以修改系统设置。"), function () {
        if (!page.settingsSheet.isOpen)
            page.settingsReturnTab = page.activeTab
        page.activeTab = 2
        page.settingsCategory = target
        page.settingsSheet.open()
        later(page, function () { page.settleSettingsScrollPosition() })
    })
    // The sheet and the Mine tab it opens over are made while the password is typed, not after the
    // answer: their first making takes long on a slow machine, and the check's busy state would stay
    // up meanwhile.
    later(page, function () {
        page.settingsSheet.ensure()
        const shell = page.desktopMode ? page.shellContent : page.narrowShell
        if (shell)
            shell.makeMineTab()
    })
}

function sheetOpened(page) {
    page.settingsSheet.item.shownCategory = page.settingsCategory
    // Opening starts from the stored settings; the status line is for what is done inside.
    const settings = page.settingsObject()
    if (settings)
        settings.reload()
    later(page, function () { page.resetSettingsScrollPosition() })
    page.hotkeyCaptureMessage = ""
    page.hotkeyCaptureError = false
    page.backupActionMessage = ""
    page.backupActionError = false
}

// The settings closing: the page goes back to the tab they were opened from.
function sheetClosing(page) {
    const back = page.settingsReturnTab
    page.settingsReturnTab = -1
    if (back >= 0 && back !== page.activeTab)
        page.activeTab = back
}

function categoryEntered(page) {
    page.lastSettingsAccessibleFocusCenterY = -1
    // A pane entered is the next action: the report of the last one (a save, a discard) goes.
    const entered = page.settingsObject()
    if (entered && page.settingsCategory !== "menu")
        entered.clearMessages()
    later(page, function () { page.resetSettingsScrollPosition() })
    const category = page.settingsCategory
    const sheet = page.settingsSheet.opened ? page.settingsSheet.item : null
    if (sheet) {
        const left = sheet.shownCategory
        later(page, function () { focusShownCategory(page, sheet, left) })
    }
    const voicePackages = page.voicePackageControllerObject()
    if (category === "voice") {
        page.resetSystemTtsRefresh()
        page.refreshSkyVoiceVoices()
        page.refreshSapiVoices()
        page.refreshAudioOutputDevices()
        const settings = page.settingsObject()
        if (!page.mobilePlatform && voicePackages && settings
                && (settings.speechMode === "sapi5" || settings.groupBuySpeechMode === "sapi5"))
            voicePackages.refreshSapi5PackageInfo()
    } else if (category === "aiVoice") {
        // The microphones and the resources may have changed since the pane was last shown.
        const voice = page.voiceFlows ? page.voiceFlows.controller : null
        if (voice)
            voice.refreshAvailability()
        if (!page.mobilePlatform && voicePackages)
            voicePackages.refreshOfflineVoicePackageInfo()
    } else if (category === "general") {
        page.syncUnattendedDefaultAmountText()
    } else if (category === "wechatCoupons") {
        page.loadWechatCouponConfigs()
    }
}

// The keyboard follows the category shown when what had it is hidden now (Tab from a hidden item
// goes nowhere a reader expects), unless a popup above the sheet holds it: to a pane's first
// control, or back on the menu to the tile of the pane left.
function focusShownCategory(page, sheet, left) {
    const category = page.settingsCategory
    if (sheet.shownCategory === category || !sheet.opened)
        return
    sheet.shownCategory = category
    // A control still shown keeps it (a pane's control that was given the keyboard meanwhile).
    const focused = page.keyboardFocusItem()
    if (!sheet.settingsSheetContent.activeFocus
            || (focused !== sheet.settingsSheetContent && PageFlow.itemShown(focused)))
        return
    sheet.settingsContent.forceLayout()
    let target = null
    if (category === "menu") {
        for (let i = 0; i < sheet.categoryTiles.count && !target; ++i) {
            const tile = sheet.categoryTiles.itemAt(i)
            if (tile && tile.modelData.entry.category === left)
                target = tile
        }
    }
    if (!target) {
        const first = sheet.settingsContent.nextItemInFocusChain(true)
        target = first && itemBelongsToFlickable(first, sheet.settingsScroll) ? first : sheet.backButton
    }
    if (target && target.visible)
        target.forceActiveFocus(Qt.TabFocusReason)
}

function returnOneLevel(page) {
    if (page.settingsCategory !== "menu")
        page.settingsCategory = "menu"
    else
        page.settingsSheet.close()
}

function cancelAndReturn(page) {
    const settings = page.settingsObject()
    if (settings)
        settings.discardChanges()
    page.syncUnattendedDefaultAmountText()
    // The capture registers shortcuts before they are stored: the stored set is what stays live.
    page.registerStoredHotkeys()
    returnOneLevel(page)
}

function saveAndReturn(page) {
    const category = page.settingsCategory
    const settings = page.settingsObject()
    if (!settings)
        return false
    if (settings.save() !== true) {
        page.announce(String(settings.errorMessage))
        return false
    }
    // The stored set is registered by the program after every save.
    page.hotkeysCaptureRegistered = false
    returnOneLevel(page)
    // The status line under the sheet says it; a screen reader is told the same.
    page.announce(String(settings.statusMessage))
    if (category === "aiVoice") {
        page.aiVoiceManualPaused = false
        later(page, function () { page.startAiVoiceMonitoring(false) })
    }
    return true
}

// One overlay per request, in a fixed order; true keeps the window open.
function handleDesktopCloseRequest(page) {
    if (!page.desktopMode)
        return false
    if (page.monthlyReceiptReminder.isOpen) {
        page.monthlyReceiptReminder.item.requestClose()
        return true
    }
    if (page.fixedQrBindDialog.isOpen) {
        if (page.fixedQrBindDialog.item.submitting !== true)
            page.fixedQrBindDialog.close()
        return true
    }
    // Not made yet: nothing of it is open.
    if (page.reminderCenter !== null && page.reminderCenter.closeTopOverlay() === true)
        return true
    const couponEditor = page.wechatCouponEditPopup
    const couponEditorOpen = couponEditor.isOpen
    if (page.permissionNotice.isOpen && (couponEditorOpen || page.settingsSheet.isOpen)) {
        page.permissionNotice.close()
        return true
    }
    if (couponEditorOpen) {
        couponEditor.close()
        return true
    }
    if (page.settingsSheet.isOpen) {
        page.cancelSettingsAndReturn()
        return true
    }
    return page.closeTopOverlayForBack()
}

function scrollFlickable(page) {
    // A deferred call may outlive the page.
    const overlay = page ? page.settingsSheet : null
    const sheet = overlay ? overlay.item : null
    const scroll = sheet ? sheet.settingsScroll : null
    if (!scroll)
        return null
    if (scroll.contentY !== undefined && scroll.contentHeight !== undefined)
        return scroll
    if (scroll.contentItem && scroll.contentItem.contentY !== undefined)
        return scroll.contentItem
    return null
}

function resetScrollPosition(page) {
    const flickable = scrollFlickable(page)
    if (flickable)
        flickable.contentY = 0
}

function settleScrollPosition(page) {
    Qt.callLater(function () {
        const flickable = scrollFlickable(page)
        if (flickable)
            flickable.contentY = Math.min(flickable.contentY, Math.max(0, flickable.contentHeight - flickable.height))
    })
}

function scrollContent(page, direction) {
    const flickable = scrollFlickable(page)
    return flickable ? page.scrollMobileDetailList(flickable, direction, 320, 0.82) : false
}

function itemBelongsToFlickable(item, flickable) {
    if (!item || !flickable)
        return false
    for (let node = item; node; node = node.parent) {
        if (node === flickable || node === flickable.contentItem)
            return true
    }
    return false
}

function scrollControlOwner(page, item, direction) {
    if (!page.settingsSheet.isOpen)
        return false
    const flickable = scrollFlickable(page)
    if (!flickable || !itemBelongsToFlickable(item, flickable))
        return false
    page.a11yLog("settings-item-scroll direction=" + direction + " contentY=" + Number(flickable.contentY).toFixed(1))
    scrollContent(page, direction)
    return true
}

function keepControlInView(page, item) {
    if (!item || item.visible === false || !page)
        return
    const flickable = scrollFlickable(page)
    if (!flickable || !flickable.contentItem)
        return
    const top = item.mapToItem(flickable.contentItem, 0, 0)
    const centre = top.y + item.height / 2
    const last = page.lastSettingsAccessibleFocusCenterY
    let direction = 0
    if (last >= 0 && centre > last + 8)
        direction = 1
    else if (last >= 0 && centre < last - 8)
        direction = -1
    page.lastSettingsAccessibleFocusCenterY = centre
    page.keepItemVisibleInFlickable(flickable, item, page.mobilePlatform ? 72 : 56)
    page.primeFlickableForAccessibilityFocus(flickable, item, direction)
}

function keepControlVisible(page, item) {
    if (!page.settingsSheet.isOpen || !item || !scrollFlickable(page))
        return
    // The sheet's popups (the coupon editor) scroll themselves.
    if (!itemBelongsToFlickable(item, scrollFlickable(page)))
        return
    keepControlInView(page, item)
    later(page, function () { keepControlInView(page, item) })
}

// The stored shortcuts become the registered set again; a capture left them out of step.
function registerStoredHotkeys(page) {
    const service = page.hotkeyService()
    const settings = page.settingsObject()
    if (!page.hotkeysCaptureRegistered || !service || !settings)
        return false
    page.hotkeysCaptureRegistered = false
    return service.registerShortcuts(settings.desktopShowWindowShortcut, settings.desktopGroupBuyShortcut,
                                     settings.desktopUnattendedVerifyShortcut,
                                     settings.desktopBackgroundCouponVerifyShortcut, settings.desktopAiVoiceShortcut,
                                     settings.desktopRetailShortcut, settings.crossProgramScanShortcut) === true
}

// The port on which a box already runs becomes the configured port when serial mode is chosen.
function chooseSmartScannerMode(page, value) {
    const settings = page.settingsObject()
    const scanner = page.serialScanner()
    if (!settings)
        return
    if (value === "serial" && scanner) {
        const running = String(scanner.runningPortName).trim()
        if (settings.smartScannerMode !== "serial" && running.length > 0)
            settings.serialScannerPortName = running
        scanner.refreshAvailablePortNames()
    }
    settings.smartScannerMode = value
}

// Background verification needs a detected box; otherwise the choice is refused on the spot.
function chooseBackgroundCouponVerifyMode(page, value) {
    const settings = page.settingsObject()
    const scanner = page.serialScanner()
    if (!settings)
        return false
    if (value !== "off" && (settings.smartScanEnabled !== true || !scanner || scanner.smartScannerReady !== true)) {
        page.showVisibleNotice(settings.smartScanEnabled === true ? qsTr("请先确认智能扫码盒检测成功")
                                                                  : qsTr("请先启用智能扫码盒"), true)
        return false
    }
    settings.backgroundCouponVerifyMode = value
    return true
}

// Delegate rows that carry what the delegate needs from its pane (its page, its settings).
function rowsOf(rows, shared) {
    return rows.map(row => Object.assign({}, shared, row))
}

// The permission buttons in pane order; the overlay permission exists on Android only.
function permissionButtons(android) {
    const rows = [
        { key: "notification", text: qsTr("通知权限") },
        { key: "camera", text: qsTr("相机权限") },
        { key: "microphone", text: qsTr("麦克风权限") },
        { key: "battery", text: qsTr("电池优化") },
        { key: "autostart", text: qsTr("自启动") },
        { key: "overlay", text: qsTr("悬浮窗权限") },
        { key: "appDetails", text: qsTr("应用详情") },
        { key: "testNotification", text: qsTr("测试通知") }
    ]
    return android ? rows : rows.filter(row => row.key !== "overlay")
}

function requestPermission(page, key) {
    switch (key) {
    case "notification":
        page.requestNotificationWithRationale()
        break
    case "camera":
        // A permission granted from here opens no scan that an earlier request left waiting.
        page.pendingCameraPermissionOpenScan = false
        page.pendingCameraPermissionScanPurpose = ""
        page.pendingCameraPermissionPromptMessage = ""
        page.showPermissionRationale("camera", qsTr("摄像头权限用途"),
                                     qsTr("扫码收款和团购券核销需要使用摄像头识别付款码或券码。摄像头只会在你点击扫码功能后开启，不会在后台拍摄或采集无关画面。"))
        break
    case "microphone":
        page.showPermissionRationale("microphone", qsTr("麦克风权限用途"),
                                     qsTr("AI语音收款需要使用麦克风识别你说出的收款金额、取消收款和团购核销数量。语音仅用于当前功能，不会用于广告，也不会在关闭AI语音收款后继续监听。"))
        break
    case "battery":
        page.openBatteryOptimizationWithRationale()
        break
    case "autostart":
        page.openAutostartWithRationale()
        break
    case "overlay":
        page.openOverlayPermissionWithRationale()
        break
    case "appDetails":
        page.openAppDetailsWithRationale()
        break
    case "testNotification":
        page.testNotificationWithRationale()
        break
    }
}

// A changed speech mode refreshes the voice lists it offers.
function speechModeChanged(page, modeSetting) {
    page.resetSystemTtsRefresh()
    page.refreshSkyVoiceVoices()
    page.refreshSapiVoices()
    page.refreshAudioOutputDevices()
    const settings = page.settingsObject()
    const voicePackages = page.voicePackageControllerObject()
    if (settings && voicePackages && settings[modeSetting] === "sapi5")
        voicePackages.refreshSapi5PackageInfo()
}

function systemVoiceChanged(page, modeSetting, voiceSetting) {
    const settings = page.settingsObject()
    const permissions = page.permissions()
    if (page.mobilePlatform && settings && permissions && settings[modeSetting] === "system")
        permissions.setSystemTtsVoiceName(settings[voiceSetting])
}

function recognitionChannelChanged(page) {
    const voicePackages = page.voicePackageControllerObject()
    if (!page.mobilePlatform && voicePackages)
        voicePackages.refreshOfflineVoicePackageInfo()
}

// While the general pane is shown only its field changes the text, so typing is never rewritten;
// elsewhere the text follows the setting unless it already reads as the same amount.
function defaultAmountChanged(page) {
    const settings = page.settingsObject()
    if (page.settingsCategory === "general" || !settings)
        return
    if (Values.defaultAmountCentsFromText(page.unattendedDefaultAmountText) !== Number(settings.unattendedDefaultAmountCents))
        page.syncUnattendedDefaultAmountText()
}

function takeAccessibilityScroll(page) {
    const bridge = page.accessibilityBridge()
    if (!bridge || typeof bridge.takeGeneralAccessibilityScrollDirection !== "function")
        return
    const direction = Number(bridge.takeGeneralAccessibilityScrollDirection())
    if (!direction)
        return
    page.a11yLog("android-scroll-settings pending direction=" + direction)
    scrollContent(page, direction)
}
