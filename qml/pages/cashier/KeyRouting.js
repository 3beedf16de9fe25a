.pragma library

// Bodies of the page's keyboard functions: function keys, main-tab cycling,
// the overlays a shortcut closes, back navigation over the page's overlays,
// keyboard-wedge forwarding into the scan buffer and Latin input on code fields.
// `page` is the cashier page root. An overlay is looked up by its id name and
// skipped while its area does not exist yet, so a new overlay only needs its name here.

function overlay(page, name) {
    const listed = page.areaPopups ? page.areaPopups[name] : undefined
    if (listed)
        return listed
    const own = page[name]
    return own && typeof own === "object" ? own : null
}

function isOpen(item) {
    return !!item && (item.opened === true || item.visible === true)
}

function overlayOpen(page, name) {
    return isOpen(overlay(page, name))
}

function closeOverlay(page, name) {
    const item = overlay(page, name)
    if (isOpen(item))
        item.close()
}

function callIfPresent(target, name, args) {
    if (target && typeof target[name] === "function")
        return target[name].apply(target, args || [])
    return undefined
}

const tabBlockingOverlays = ["settingsSheet", "wechatCouponSelectPopup", "wechatCouponEditPopup", "terminalSheet",
    "scanSheet", "filterSheet", "dateTimeSheet", "openIdHistorySheet", "paymentOrderDetailSheet",
    "groupOrderDetailSheet", "copyPaymentOrderSheet", "orderInfoDialog", "zelOrderDetailSheet", "zelBusinessCenterPopup", "zelBusinessDetailPopup",
    "zelRefundPopup", "complaintDetailSheet", "groupBuyVerifySheet", "cancelQrPaymentDialog",
    "cancelCouponVerifyDialog", "unattendedCouponCountDialog", "exitConfirmDialog", "loginPromptDialog",
    "permissionRationaleDialog", "permissionNotice"]

function mainTabSwitchBlocked(page) {
    for (let i = 0; i < tabBlockingOverlays.length; ++i) {
        if (overlayOpen(page, tabBlockingOverlays[i]))
            return true
    }
    return false
}

function switchMainTab(page, direction) {
    if (!page.desktopMode || mainTabSwitchBlocked(page))
        return false
    closeShortcutOverlays(page)
    const next = ((page.activeTab + Number(direction)) % 3 + 3) % 3
    page.activeTab = next
    Qt.callLater(function () {
        const shell = page.shellContent
        if (shell && typeof shell.focusMainTabButton === "function")
            shell.focusMainTabButton(next)
        page.announce(page.mainTabTitle(next))
    })
    return true
}

// The sheets a desktop shortcut replaces, in the order they are closed.
function closeShortcutOverlays(page) {
    closeOverlay(page, "settingsSheet")
    closeOverlay(page, "filterSheet")
    closeOverlay(page, "dateTimeSheet")
    closeOverlay(page, "orderInfoDialog")
    closeOverlay(page, "copyPaymentOrderSheet")
    if (overlayOpen(page, "openIdHistorySheet")) {
        // The history list must not reopen the order detail it came from.
        page.openIdHistoryTransitionToDetail = true
        closeOverlay(page, "openIdHistorySheet")
    }
    if (overlayOpen(page, "paymentOrderDetailSheet")) {
        page.openIdHistoryViewingOrder = false
        closeOverlay(page, "paymentOrderDetailSheet")
    }
    // The group-buy refund dialog goes with the detail it was opened from.
    closeOverlay(page, "groupRefundDialog")
    const rest = ["groupOrderDetailSheet", "zelOrderDetailSheet", "zelRevokeDialog", "complaintDetailSheet",
                  "terminalSheet", "scanSheet", "groupBuyVerifySheet"]
    for (let i = 0; i < rest.length; ++i)
        closeOverlay(page, rest[i])
    if (overlayOpen(page, "unattendedCouponCountDialog")) {
        closeOverlay(page, "unattendedCouponCountDialog")
        page.pendingManualCouponCode = ""
    }
}

function prepareShortcut(page) {
    closeShortcutOverlays(page)
    page.activeTab = 0
}

function codePlateDialogOpen(page) {
    return isOpen(page.fixedQrBindDialog)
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
    focusNowOrLater(function () { return page.desktopAmountFocusItem }, function (field) {
        field.forceActiveFocus(Qt.ShortcutFocusReason)
        page.announceDesktopAmount()
    })
}

function focusCoupon(page) {
    if (codePlateDialogOpen(page))
        return
    prepareShortcut(page)
    page.couponVerifyOpenMode = "inline"
    page.couponVerifyMessage = ""
    page.couponVerifyError = false
    page.couponVerifyLoading = false
    callIfPresent(page.keyRoutingServices().groupBuy, "clearCoupon")
    focusNowOrLater(function () { return page.desktopCouponCodeFocusItem }, function (field) {
        field.forceActiveFocus(Qt.ShortcutFocusReason)
        callIfPresent(field, "selectAll")
        page.requestDesktopCouponSmartScan(true)
    })
}

function toggleRetail(page) {
    if (codePlateDialogOpen(page) || !page.offlineRetailModeActive())
        return false
    prepareShortcut(page)
    page.selectDesktopPaymentMode(page.desktopPaymentMode === 0 ? 1 : 0)
    return true
}

function focusRetail(page) {
    if (codePlateDialogOpen(page) || !page.offlineRetailModeActive())
        return false
    prepareShortcut(page)
    page.selectDesktopPaymentMode(1)
    return true
}

function focusUnattendedVerify(page) {
    if (codePlateDialogOpen(page))
        return
    callIfPresent(page, "setUnattendedVerifyActive", [!page.unattendedVerifyActive, "hotkey"])
}

function settingsSheetOpen(page) {
    return overlayOpen(page, "settingsSheet")
}

const modifierMask = Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier | Qt.ShiftModifier

function handleFunctionShortcut(page, event) {
    if (!page.desktopMode || !event || settingsSheetOpen(page) || (event.modifiers & modifierMask))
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

// Back navigation, top-most first: each row names an overlay and what a back step does to it
// (plain rows close it). Rows whose overlay does not exist are passed over.
function backRows(page) {
    return [
        { name: "monthlyReceiptReminder", step: function (item) { item.requestClose() } },
        { name: "fixedQrBindDialog", step: function (item) {
            if (item.submitting !== true)
                item.close()
        } },
        { name: "groupRefundDialog", step: function (item) {
            if (isOpen(page.securityDialog))
                page.securityDialog.close()
            else if (item.submitting !== true)
                item.close()
        } },
        { test: function () { return callIfPresent(page.reminderCenter, "closeTopOverlay") === true } },
        { name: "orderInfoDialog" }, { name: "copyPaymentOrderSheet" },
        { name: "wechatCouponSelectPopup" }, { name: "wechatCouponEditPopup" }, { name: "zelRefundPopup" },
        { name: "zelBusinessDetailPopup" }, { name: "zelBusinessCenterPopup" }, { name: "zelWechatLoginPopup" },
        { name: "unattendedCouponCountDialog", step: function (item) {
            item.close()
            page.pendingManualCouponCode = ""
            callIfPresent(page, "ensureUnattendedVerifyReady", [true, page.settingsValue("smartScanEnabled") === true])
        } },
        { name: "cancelCouponVerifyDialog" }, { name: "zelRevokeDialog" }, { name: "zelOrderDetailSheet" },
        { name: "cancelQrPaymentDialog" }, { name: "exitConfirmDialog" }, { name: "loginPromptDialog" },
        { name: "groupBuyVerifySheet", step: function (item) {
            if (typeof page.cancelCouponVerify === "function")
                page.cancelCouponVerify()
            else
                item.close()
        } },
        { name: "scanSheet" }, { name: "permissionRationaleDialog" }, { name: "permissionNotice" },
        { name: "settingsSheet", step: function (item) {
            if (typeof page.cancelSettingsAndReturn === "function")
                page.cancelSettingsAndReturn()
            else
                item.close()
        } },
        // The mine tab's theme choice.
        { name: "themeSheet" },
        { name: "terminalSheet" }, { name: "filterSheet" },
        { test: function () { return callIfPresent(page, "cancelOrderQueryLoading") === true } },
        { name: "dateTimeSheet" }, { name: "openIdHistorySheet" }, { name: "paymentOrderDetailSheet" },
        { name: "groupOrderDetailSheet" }, { name: "complaintDetailSheet" },
        { test: function () {
            if (!page.paymentCanBeCancelled())
                return false
            page.requestCancelQrPayment()
            return true
        } }
    ]
}

function closeTopOverlayForBack(page) {
    const rows = backRows(page)
    for (let i = 0; i < rows.length; ++i) {
        const row = rows[i]
        if (row.test) {
            if (row.test())
                return true
            continue
        }
        const item = overlay(page, row.name)
        if (!isOpen(item))
            continue
        if (row.step)
            row.step(item)
        else
            item.close()
        return true
    }
    return false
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
    const text = event.text === undefined || event.text === null ? "" : String(event.text)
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
    if (overlayOpen(page, "scanSheet"))
        handleScannerKey(page, event)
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
