.pragma library
.import "PageThemes.js" as PageThemes
.import "PageValues.js" as Values

// Bodies of the page's own functions: titles, theme choice, notices, the login
// prompt, native text input blocks, the export reveal, the first focus and the
// settings the collect tab edits. `page` is the cashier page root.

function pageTitle(page) {
    if (page.activeTab === 1)
        return qsTr("订单管理")
    if (page.activeTab === 2)
        return qsTr("我的")
    return page.currentStoreName()
}

function mainTabTitle(page, tabIndex) {
    if (tabIndex === 1)
        return qsTr("订单管理")
    if (tabIndex === 2)
        return qsTr("我的")
    return qsTr("收款")
}

function pageThemeOption(page, value) {
    let wanted = Values.textOf(value)
    if (wanted.length === 0)
        wanted = page.pageThemeValue.length > 0 ? page.pageThemeValue : "orange"
    return PageThemes.option(wanted)
}

function themeFeedbackColor(page, baseColor, strong) {
    const factor = strong ? 1.22 : 1.12
    return page.darkMode ? Qt.lighter(baseColor, factor) : Qt.darker(baseColor, factor)
}

function selectPageTheme(page, value) {
    if (page.hasSettings) {
        page.settingsObject().pageTheme = value
        page.settingsObject().save()
    }
    if (page.themeSheet.isOpen)
        page.themeSheet.close()
}

function selectThemeMode(page, value) {
    if (!page.hasSettings)
        return
    page.settingsObject().themeMode = value
    page.settingsObject().save()
}

function showVisibleNotice(page, message, announceIt) {
    const text = Values.textOf(message).trim()
    if (text.length === 0)
        return
    if (announceIt !== false)
        page.announce(text)
    page.transientNoticeMessage = text
    page.transientNoticePopup.open()
    page.transientNoticeTimer.restart()
}

function requireBusinessLogin(page, action) {
    if (page.loggedIn())
        return true
    if (page.mobilePlatform)
        page.loginRequired(action ? String(action) : "business")
    return false
}

function showLoginPrompt(page, message, cancelTab, action) {
    if (page.loggedIn())
        return true
    page.loginPromptMessage = message ? String(message) : qsTr("请登陆后使用")
    page.loginPromptCancelTab = cancelTab === undefined || cancelTab === null ? page.activeTab : Number(cancelTab)
    page.loginPromptAction = action ? String(action) : "business"
    page.loginPromptGoingToLogin = false
    page.loginPromptDialog.open()
    page.loginPromptDialog.forceActiveFocus(Qt.OtherFocusReason)
    return false
}

function requireMineLogin(page, action) {
    if (page.loggedIn())
        return true
    return page.showLoginPrompt(qsTr("请登陆后使用"), 2, action ? action : "mine")
}

function openOrderManagementTab(page) {
    page.activeTab = 1
    if (page.loggedIn())
        page.scheduleActiveOrdersRefresh(50)
    else
        page.showLoginPrompt(qsTr("订单需登陆后查看"), 0, "orders")
}

function openLoginFromPrompt(page) {
    page.loginPromptGoingToLogin = true
    page.loginPromptDialog.close()
    page.loginRequired(page.loginPromptAction ? page.loginPromptAction : "business")
}

function pushDesktopNativeTextInputBlock(page) {
    if (page.desktopMode)
        page.desktopNativeTextInputBlockCount += 1
}

function popDesktopNativeTextInputBlock(page) {
    if (page.desktopNativeTextInputBlockCount > 0)
        page.desktopNativeTextInputBlockCount -= 1
}

function revealPendingExport(page) {
    const path = page.pendingExportRevealPath
    const fallback = page.pendingExportRevealFallbackMessage
    page.pendingExportRevealPath = ""
    page.pendingExportRevealFallbackMessage = ""
    if (path.length === 0)
        return
    const files = page.fileActions()
    const revealed = !!files && files.revealFile(path) === true
    if (!revealed)
        page.exportActionMessage = fallback.length > 0 ? fallback : qsTr("订单已导出：") + path
}

// An open sheet or dialog that holds the keyboard (its focus item is under the popups' layer)
// keeps it: the deferred start focus would otherwise move typing behind the popup.
function popupHoldsKeyboard(focusItem, popupLayer) {
    for (let item = focusItem; item; item = item.parent) {
        if (item === popupLayer)
            return true
    }
    return false
}

function focusPageStart(page, focusItem, popupLayer) {
    if (!page.visible || popupHoldsKeyboard(focusItem, popupLayer))
        return
    if (page.desktopMode && page.desktopAmountFocusItem) {
        page.desktopAmountFocusItem.forceActiveFocus(Qt.OtherFocusReason)
        return
    }
    // No layout yet while the page has no width.
    if (page.desktopMode) {
        if (page.shellContent)
            page.shellContent.focusFirstControl()
    } else if (page.narrowShell) {
        page.narrowShell.focusPageStart()
    }
}

// The start of the main tab on screen in the desktop layout: the amount on the collect tab, the
// first control of the others.
function focusShownTabStart(page) {
    const shell = page.shellContent
    if (page.visible && page.desktopMode && shell)
        shell.focusTabStart(page.activeTab)
}

// An item a reader can land on: it and every item above it are shown.
function itemShown(item) {
    if (!item)
        return false
    for (let node = item; node; node = node.parent) {
        if (node.visible !== true)
            return false
    }
    return true
}

function insidePage(page, item) {
    for (let node = item ? item.parent : null; node; node = node.parent) {
        if (node === page)
            return true
    }
    return false
}

// After a sheet or dialog closes the keyboard is on a shown control of the page: where the popup
// left it when that still shows, else what opened it, else the start of the tab shown. The
// window would otherwise give it back to the last focused item of the page (the collect tab's
// amount under the mine tab), or to the window itself. A popup still open keeps the keyboard.
function focusAfterOverlay(page, focusItem, popupLayer, opener) {
    if (!page.visible || popupHoldsKeyboard(focusItem, popupLayer))
        return
    if (itemShown(focusItem) && insidePage(page, focusItem))
        return
    if (itemShown(opener) && insidePage(page, opener)) {
        opener.forceActiveFocus(Qt.OtherFocusReason)
        return
    }
    if (page.desktopMode)
        focusShownTabStart(page)
    else if (page.narrowShell)
        page.narrowShell.focusTabStart(page.activeTab)
}

function voiceTerminalSelected(page, terminalId) {
    const id = page.identifierTextValue(terminalId)
    return id.length > 0 && page.voiceTerminalIdList().indexOf(id) >= 0
}

function setVoiceTerminalSelected(page, terminalId, selected) {
    if (!page.hasSettings)
        return
    const stored = Values.voiceTerminalIdsWith(page.settingsObject().voiceTerminalIds, terminalId, selected === true)
    if (stored !== null)
        page.settingsObject().voiceTerminalIds = stored
}

function serialScannerPortNames(page) {
    const service = page.serialScanner()
    return Values.serialScannerPortNames(page.hasSettings ? page.settingsObject().serialScannerPortName : "",
                                         service ? service.availablePortNames : [])
}

function unattendedDefaultAmountLabel(page) {
    const cents = page.unattendedDefaultAmountCents()
    return cents > 0 ? page.formatCents(cents) + qsTr(" 元") : qsTr("未设置")
}

function formattedUnattendedDefaultAmountText(page) {
    const cents = page.unattendedDefaultAmountCents()
    return cents > 0 ? page.formatCents(cents) : ""
}

function updateUnattendedDefaultAmount(page, value) {
    page.unattendedDefaultAmountText = Values.textOf(value)
    const cents = Values.defaultAmountCentsFromText(value)
    // An amount beyond the int setting leaves the setting as it was.
    if (page.hasSettings && cents >= 0)
        page.settingsObject().unattendedDefaultAmountCents = cents
}

// The monthly receipt reminder's terms: the shop it asks for, when it may ask the order
// service, and when its notice may show.
function monthlyReceiptShopId(page) {
    const payment = page.paymentControllerObject()
    const id = payment ? Number(payment.shopId) : 0
    return id > 0 ? String(id) : ""
}

function hasPermission(page, code) {
    const login = page.loginControllerObject()
    return !!login && typeof login.hasPermission === "function" && login.hasPermission(code) === true
}

function monthlyReceiptQueryAllowed(page) {
    const payment = page.paymentControllerObject()
    const login = page.loginControllerObject()
    const orders = page.orderControllerObject()
    const network = page.networkMonitor()
    return !!payment && String(payment.terminalsJson || "").length > 2
            && !!login && String(login.permissionsJson || "").length > 0
            && (hasPermission(page, "MANAGER") || hasPermission(page, "ORDER_QUERY"))
            && !!network && network.online === true
            && !(orders && orders.ordersLoading === true)
            && !page.paymentActionBusy() && !page.retailPaymentBusy && !page.couponVerifyLoading
}

function monthlyReceiptDisplayAllowed(page) {
    if (!page.visible || Qt.application.state !== Qt.ApplicationActive)
        return false
    if (page.paymentActionBusy() || page.retailPaymentBusy || page.couponVerifyLoading || page.detailOverlayVisible)
        return false
    const blocking = [page.scanSheet, page.terminalSheet, page.settingsSheet, page.updateDialog, page.securityDialog,
                      page.unattendedCouponCountDialog, page.groupBuyVerifySheet]
    return !blocking.some(function (overlay) { return overlay.opened })
}

// The local network came or went: the order queries follow it, and on Windows a group-buy
// detail still missing its store asks again once the network is back.
function localNetworkChanged(page) {
    page.handleLocalNetworkAvailabilityChanged()
    const network = page.networkMonitor()
    if (page.windowsPlatform && !!network && network.online === true && page.groupOrderDetailSheet.isOpen)
        page.scheduleGroupOrderStoreRetry()
}

// A new order list: its browsing state and retries start over, and it loads.
function orderTabChanged(page) {
    page.resetOrderListAccessibilityBrowseState()
    page.resetOrderRefreshRetry()
    page.scheduleActiveOrdersRefresh()
}

// The order area is on screen on the orders tab, and on the desktop collect tab that embeds a list.
function activeTabChanged(page) {
    page.resetOrderListAccessibilityBrowseState()
    page.dismissEndedPayment()
    if (page.activeTab === 1 || (page.desktopMode && page.activeTab === 0))
        page.scheduleActiveOrdersRefresh()
}

// The start of product checkout: the product field, or the lookup while a pay is locked (the
// workspace knows which takes the keyboard).
function focusRetailProductField(page) {
    page.forceActiveFocus(Qt.OtherFocusReason)
    Qt.callLater(function () {
        const workspace = page.shellContent ? page.shellContent.retailWorkspace : null
        if (workspace)
            workspace.focusStart()
        else if (page.desktopRetailProductFocusItem)
            page.desktopRetailProductFocusItem.forceActiveFocus(Qt.OtherFocusReason)
    })
}

function announce(page, text) {
    const spoken = Values.textOf(text)
    const announcer = page.announcer()
    if (spoken.length > 0 && announcer)
        announcer.announce(spoken)
}

// A state's notice not said yet, once the state is over.
function withdrawAnnouncement(page, text) {
    const announcer = page.announcer()
    if (announcer && typeof announcer.withdraw === "function")
        announcer.withdraw(Values.textOf(text))
}

function speakSystem(page, text) {
    const feedback = page.feedback()
    if (feedback)
        feedback.speakSystem(text)
}

function playScanSuccessCue(page) {
    const feedback = page.feedback()
    if (feedback)
        feedback.playScanSuccessCue()
}

// Keyboard focus enters a page that is shown once the showing is done.
function scheduleStartFocus(page) {
    if (page.visible)
        Qt.callLater(page.focusPageStart)
}

function openOrderInfoDialog(page, title, text) {
    page.orderInfoDialogTitle = title
    page.orderInfoDialogText = text
    page.orderInfoDialogMessage = ""
    page.orderInfoDialog.open()
}

// Runs `step` once the station window has drawn its first frame: at once in a window that drew one
// already or keeps no such mark (a page made after a login, a test's window); otherwise in the turn
// after that frame (the frame's own signal is still being delivered), unless the page is gone by then.
function afterFirstFrame(page, shell, step) {
    if (!shell || shell.firstFrameShown !== false) {
        step()
        return
    }
    const once = function () {
        shell.firstFrameShownChanged.disconnect(page, once)
        Qt.callLater(function () {
            if (page.visible !== undefined)
                step()
        })
    }
    shell.firstFrameShownChanged.connect(page, once)
}

// The start-up steps beyond the order lists, the store-platform login, the coupon modes and voice
// payment, which their areas take when they are made. The page is shown from the start, so no
// change of its visibility loads the terminals and the group-buy information: this does.
// `shell` is the page's window: a page made before its first frame (a kept session's start) sends
// those requests after that frame, so the network and TLS libraries load then, not before it.
function pageStarted(page, shell) {
    console.info("Startup milestone: CashierPage completed")
    page.syncUnattendedDefaultAmountText()
    page.refreshTerminals()
    afterFirstFrame(page, shell, function () {
        page.loadPaymentTerminals()
        page.refreshGroupBuyInfo()
    })
    // A damaged file found at start: said once, by the first page that shows, and kept on screen
    // until the cashier has seen it; the station may start long before anyone is at the counter.
    const settings = page.settingsObject()
    const startupNotice = settings && typeof settings.takeStartupNotice === "function"
            ? Values.textOf(settings.takeStartupNotice()) : ""
    if (startupNotice.length > 0)
        Qt.callLater(function () {
            if (page)
                page.startupNoticeDialog.ensure().show(startupNotice)
        })
    if (page.loggedIn())
        Qt.callLater(function () { page.requestUpdateCheck(false) })
    if ((page.windowsPlatform || page.desktopMode) && page.settingsValue("backgroundCouponVerifyMode") === "system") {
        const zel = page.groupBuyControllerObject()
        const remembered = zel !== null && zel.zelRememberAccount === true && zel.zelRememberPassword === true
        const timer = page.backgroundCouponVerifyStartupTimer
        timer.interval = remembered ? page.backgroundCouponVerifyRememberedStartupDelayMs
                                    : page.backgroundCouponVerifyStartupDelayMs
        timer.restart()
    }
}

function visibilityChanged(page) {
    page.loadPaymentTerminals()
    page.refreshGroupBuyInfo()
}
