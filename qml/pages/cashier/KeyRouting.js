.pragma library
.import "PageValues.js" as Values

// Bodies of the page's keyboard functions: function keys, main-tab cycling,
// the overlays a shortcut closes, back navigation over the page's overlays,
// keyboard-wedge forwarding into the scan buffer and Latin input on code fields.
// `page` is the cashier page root; what each overlay means to these keys is declared with the
// overlay and read from the page's overlay registry (`page.overlays`).

function callIfPresent(target, name, args) {
    if (target && typeof target[name] === "function")
        return target[name].apply(target, args || [])
    return undefined
}

function mainTabSwitchBlocked(page) {
    return page.overlays.tabSwitchBlocked()
}

// A dialog of the window over the page (the close question) has the keyboard: the page's
// application-wide shortcuts wait, as a window's shortcuts wait behind a modal popup. The page's
// own overlays say for themselves what they let through.
function windowDialogHoldsKeyboard(page, item) {
    if (!item)
        return false
    for (let node = item; node; node = node.parent) {
        if (node === page)
            return false
    }
    return !page.overlays.anyOpen(function (entry) { return entry.item.activeFocus === true })
}

function switchMainTab(page, direction) {
    if (page.mobilePlatform || mainTabSwitchBlocked(page))
        return false
    closeShortcutOverlays(page)
    const next = ((page.activeTab + Number(direction)) % 3 + 3) % 3
    page.activeTab = next
    // The keyboard lands where the new tab's page starts, not back on the rail or the bottom tabs.
    Qt.callLater(function () {
        if (page.desktopMode)
            page.focusShownTabStart()
        else if (page.narrowShell)
            page.narrowShell.focusTabStart(next)
        page.announce(page.mainTabTitle(next))
    })
    return true
}

// The sheets a desktop shortcut replaces.
function closeShortcutOverlays(page) {
    page.overlays.closeForShortcut()
}

function prepareShortcut(page) {
    closeShortcutOverlays(page)
    page.activeTab = 0
}

function codePlateDialogOpen(page) {
    return page.fixedQrBindDialog.isOpen
}

// Focuses what `item()` answers now, or once on the next turn when the panel is still being built.
function focusNowOrLater(item, act) {
    const target = item()
    if (target) {
        act(target)
        return
    }
    Qt.callLater(function () {
        const later = item()
        if (later)
            act(later)
    })
}

function focusPayment(page) {
    if (codePlateDialogOpen(page))
        return
    prepareShortcut(page)
    page.desktopPaymentMode = 0
    focusNowOrLater(function () { return page.amountFocusItem() }, function (field) {
        field.forceActiveFocus(Qt.ShortcutFocusReason)
        // Selected also when the field had the keyboard already, so that the next digit starts a
        // new amount as it does after F1 from anywhere else.
        if (page.hasCashier && page.cashierObject().hasEntry())
            field.selectAll()
        page.announceDesktopAmount()
    })
}

// A tab switched to just now is laid out on its next frame; until then its controls stand where the
// hidden tab left them, maybe outside the window. The item's layouts are settled first, outermost
// first, so that the focus lands on a control where it is drawn.
function settleLayout(item) {
    const chain = []
    for (let at = item; at; at = at.parent)
        chain.unshift(at)
    for (const at of chain)
        at.ensurePolished()
}

function focusCoupon(page) {
    if (codePlateDialogOpen(page))
        return
    prepareShortcut(page)
    // The narrow collect tab has no coupon field: its coupon button opens the scan sheet for one.
    if (!page.desktopMode) {
        focusNowOrLater(function () { return page.narrowShell ? page.narrowShell.paymentTab : null }, function (tab) {
            tab.couponButton.forceActiveFocus(Qt.ShortcutFocusReason)
            if (tab.couponButton.enabled)
                tab.couponButton.clicked()
        })
        return
    }
    page.couponVerifyOpenMode = "inline"
    page.couponVerifyMessage = ""
    page.couponVerifyError = false
    page.couponVerifyLoading = false
    callIfPresent(page.keyRoutingServices().groupBuy, "clearCoupon")
    focusNowOrLater(function () { return page.desktopCouponCodeFocusItem }, function (field) {
        settleLayout(field)
        field.forceActiveFocus(Qt.ShortcutFocusReason)
        callIfPresent(field, "selectAll")
        page.requestDesktopCouponSmartScan(true)
    })
}

function toggleRetail(page) {
    if (codePlateDialogOpen(page))
        return false
    if (!page.offlineRetailModeActive())
        return page.explainRetailUnavailable("F6")
    prepareShortcut(page)
    page.selectDesktopPaymentMode(page.desktopPaymentMode === 0 ? 1 : 0)
    return true
}

function focusRetail(page) {
    if (codePlateDialogOpen(page))
        return false
    if (!page.offlineRetailModeActive())
        return page.explainRetailUnavailable("hotkey")
    prepareShortcut(page)
    page.selectDesktopPaymentMode(1)
    return true
}

function focusUnattendedVerify(page) {
    if (codePlateDialogOpen(page))
        return
    callIfPresent(page, "setUnattendedVerifyActive", [!page.unattendedVerifyActive, "hotkey"])
}

// An open overlay (the settings sheet) keeps the function keys for its own controls.
function functionKeysHeld(page) {
    return page.overlays.functionKeysHeld()
}

const modifierMask = Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier | Qt.ShiftModifier

function handleFunctionShortcut(page, event) {
    if (!page.desktopKeys || !event || functionKeysHeld(page) || (event.modifiers & modifierMask))
        return false
    switch (event.key) {
    case Qt.Key_F1:
        page.focusDesktopPaymentShortcut()
        break
    case Qt.Key_F2:
        page.focusDesktopCouponShortcut()
        break
    case Qt.Key_F3:
        closeShortcutOverlays(page)
        page.focusDesktopOrderList(0)
        break
    case Qt.Key_F4:
        closeShortcutOverlays(page)
        page.focusDesktopOrderList(1)
        break
    case Qt.Key_F6:
        if (!page.toggleDesktopRetailShortcut())
            return false
        break
    case Qt.Key_F9:
        closeShortcutOverlays(page)
        page.openSettingsWithSecurity("menu")
        break
    default:
        return false
    }
    event.accepted = true
    return true
}

// Back navigation: the top-most step of the registry's back order.
// --- the overlays' own back and shortcut steps ---------------------------------------------

// The history list must not reopen the order detail it came from.
function leaveHistoryForShortcut(page, sheet) {
    page.openIdHistoryTransitionToDetail = true
    sheet.close()
}

// A shortcut leaves the detail without going back to the payer history it came from.
function leavePaymentDetailForShortcut(page, sheet) {
    page.openIdHistoryViewingOrder = false
    sheet.close()
}

function closeUnlessSubmitting(dialog) {
    if (dialog.submitting !== true)
        dialog.close()
}

// With nothing above it open, a back step asks to cancel a payment that can still be cancelled.
function askToCancelPayment(page) {
    if (!page.paymentCanBeCancelled())
        return false
    page.requestCancelQrPayment()
    return true
}

// Discards unsaved edits and goes back to the category menu, or closes from the menu.
function settingsBack(page, sheet) {
    if (typeof page.cancelSettingsAndReturn === "function")
        page.cancelSettingsAndReturn()
    else
        sheet.close()
}

// The waiting coupon goes with the count dialog.
function dropUnattendedCouponCount(page, dialog) {
    dialog.close()
    page.pendingManualCouponCode = ""
}

// ... and on a back step the unattended coupon field and scanner come back.
function unattendedCouponCountBack(page, dialog) {
    dropUnattendedCouponCount(page, dialog)
    page.ensureUnattendedVerifyReady(true, page.settingsValue("smartScanEnabled") === true)
}

// Asks for confirmation while a looked-up coupon is not used yet.
function couponVerifyBack(page, sheet) {
    if (typeof page.cancelCouponVerify === "function")
        page.cancelCouponVerify()
    else
        sheet.close()
}

function closeTopOverlayForBack(page) {
    return page.overlays.stepBack()
}

function isBackKey(event) {
    return !!event && (event.key === Qt.Key_Back || event.key === Qt.Key_Escape)
}

function moveTaskToBack(page) {
    callIfPresent(page.keyRoutingServices().permission, "moveTaskToBack")
}

function handleBackNavigation(page, event) {
    if (!isBackKey(event))
        return false
    if (closeTopOverlayForBack(page)) {
        event.accepted = true
        return true
    }
    if (page.androidNativePlatform) {
        moveTaskToBack(page)
        event.accepted = true
        return true
    }
    return false
}

function handleAndroidBackRequest(page) {
    if (!page.androidNativePlatform)
        return false
    if (!closeTopOverlayForBack(page))
        moveTaskToBack(page)
    return true
}

const commandModifierMask = Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier

// Keys reaching the page while the scan sheet is open feed the wedge buffer.
function handleScannerKey(page, event) {
    if (isBackKey(event)) {
        handleBackNavigation(page, event)
        return
    }
    const scanner = page.keyRoutingServices().scan
    if (!scanner)
        return
    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
        scanner.inputText("\n")
        event.accepted = true
        return
    }
    // A wedge scanner types capitals with Shift and may type digits on the keypad; only
    // Ctrl, Alt and Meta make a key a command rather than part of a code.
    const text = Values.textOf(event.text)
    if (text.length > 0 && !(event.modifiers & commandModifierMask)) {
        scanner.inputText(text)
        event.accepted = true
    }
}

function handlePageKey(page, event) {
    if (handleBackNavigation(page, event))
        return
    if (page.handleDesktopCashierKey(event)) {
        event.accepted = true
        return
    }
    if (page.scanSheet.isOpen)
        handleScannerKey(page, event)
    else if (isBackKey(event) && leaveMainTabButton(page))
        event.accepted = true
}

// Escape on a main tab's button (the desktop's rail, the narrow layout's bottom tabs) takes the
// keyboard to the start of the page it shows, as it does on the collect tab's (where the cashier key
// handler takes it to the amount). On a row of the narrow orders list it steps out of the list to
// the tab's start, as the desktop's order table does.
function leaveMainTabButton(page) {
    if (!page.desktopKeys)
        return false
    const shell = page.desktopMode ? page.shellContent : page.narrowShell
    if (!shell)
        return false
    const buttons = [shell.collectTabButton, shell.orderTabButton, shell.mineTabButton]
    if (buttons.some(function (button) { return !!button && button.activeFocus })) {
        if (page.desktopMode)
            page.focusShownTabStart()
        else
            shell.focusTabStart(page.activeTab)
        return true
    }
    const orders = page.desktopMode ? null : shell.ordersTab
    const focused = page.keyboardFocusItem()
    // The search row is the list's header: its own keys, not a row's.
    if (!orders || !orders.visible || !within(focused, orders.ordersListView) || within(focused, orders.ordersColumn))
        return false
    orders.focusFirstControl()
    return true
}

function within(item, owner) {
    for (let node = item; node && owner; node = node.parent) {
        if (node === owner)
            return true
    }
    return false
}

function showKeyboardForField(page, field) {
    if (!field)
        return
    field.editingActivated = true
    field.forceActiveFocus(Qt.MouseFocusReason)
    Qt.inputMethod.reset()
    Qt.callLater(function () {
        if (field.activeFocus)
            Qt.inputMethod.show()
    })
}

function hideKeyboardForFocusOnly(page, field) {
    if (!field || !page.liveScreenReaderTouchMode)
        return
    Qt.callLater(function () {
        if (field.activeFocus && field.editingActivated !== true)
            Qt.inputMethod.hide()
    })
}

// Latin input on code fields: detached while the program is active and such a field has the focus.
function applyLatinInputMode(page, applicationState) {
    const service = page.hotkeyService()
    if (!page.windowsPlatform || !service)
        return
    if (applicationState === Qt.ApplicationActive && page.latinInputFieldFocused) {
        Qt.callLater(function () {
            if (page.latinInputFieldFocused)
                service.setLatinInputMode(true)
        })
        return
    }
    service.setLatinInputMode(false)
}

function releaseLatinInputMode(page) {
    const service = page.hotkeyService()
    if (page.windowsPlatform && service)
        service.setLatinInputMode(false)
}
