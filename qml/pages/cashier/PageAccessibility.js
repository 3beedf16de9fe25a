.pragma library

// Bodies of the page's accessibility functions: one activation path for buttons,
// wrap-around menus, order-list focus, keeping focused items on screen and
// scrolling ahead of a screen reader. `page` is the cashier page root; every time
// comes from its clock, page.nowMs().

const positionBeginning = 0 // ListView.Beginning
const positionContain = 4 // ListView.Contain

function touchMode(page) {
    return page.screenReaderTouchModeActive || page.liveScreenReaderTouchModeEnabled
}

function controlText(control) {
    return control && control.text !== undefined && control.text !== null ? String(control.text) : ""
}

function a11yLog(page, message) {
    if (page.accessibilityDebugLogEnabled && page.screenReaderTouchModeActive)
        console.log("[A11Y] " + message)
}

function playAndroidTapFeedback(page, source, feedback, settings) {
    if (!page.androidPlatform || !feedback)
        return false
    if (!settings || (settings.touchSoundFeedbackEnabled !== true && settings.touchVibrationFeedbackEnabled !== true))
        return false
    const now = page.nowMs()
    if (now - page.lastAndroidTapFeedbackAt < 24)
        return false
    page.lastAndroidTapFeedbackAt = now
    a11yLog(page, "tap-feedback source=" + (source ? source : "unknown"))
    return feedback.playClickFeedback() === true
}

function isContextMenuKey(event) {
    if (!event)
        return false
    return event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
}

// Steps 1 to 4 shared by push and check activations; false when the activation is dropped.
function beginActivation(page, control, logPrefix) {
    if (!control || control.enabled === false || control.visible === false)
        return false
    const now = page.nowMs()
    if (control === page.lastAccessibleButtonActivationControl && now - page.lastAccessibleButtonActivationAt < 120) {
        a11yLog(page, logPrefix + " suppressed text=" + controlText(control) + " delta="
                + (now - page.lastAccessibleButtonActivationAt))
        return false
    }
    page.lastAccessibleButtonActivationControl = control
    page.lastAccessibleButtonActivationAt = now
    if (control.activeFocusOnTab !== false && typeof control.forceActiveFocus === "function")
        control.forceActiveFocus(Qt.OtherFocusReason)
    return true
}

function triggerAccessibleButton(page, control) {
    if (!beginActivation(page, control, "activate-button"))
        return
    a11yLog(page, "activate-button text=" + controlText(control))
    page.playAndroidTapFeedback("a11y-button")
    control.clicked()
}

function triggerAccessibleCheckButton(page, control) {
    if (!beginActivation(page, control, "activate-check-button"))
        return
    control.checked = !control.checked
    a11yLog(page, "activate-check-button checked=" + control.checked)
    control.clicked()
}

// Return and Enter press what Space presses, in a desktop system's window whatever its layout.
function triggerDesktopConfirmKey(page, control, event, checkButton) {
    return triggerWindowConfirmKey(page, control, event, checkButton)
}

function triggerWindowConfirmKey(page, control, event, checkButton) {
    if (page.mobilePlatform || !event || !control)
        return false
    if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
        return false
    if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
        return false
    event.accepted = true
    if (checkButton === true)
        page.triggerAccessibleCheckButton(control)
    else
        page.triggerAccessibleButton(control)
    return true
}

function logAccessiblePointerPress(page, control, kind, pressed) {
    if (pressed === true && control && control.enabled !== false && control.visible !== false && touchMode(page))
        a11yLog(page, "button-pointer-pressed kind=" + kind + " text=" + controlText(control))
}

function logAccessibleButtonClicked(page, control, kind) {
    if (control && touchMode(page))
        a11yLog(page, "button-clicked kind=" + kind + " text=" + controlText(control))
}

// Wrap-around menus.

function menuCount(menu) {
    return menu && menu.count !== undefined ? Number(menu.count) : 0
}

function isLoopingMenuSelectable(menu, index) {
    if (!menu || typeof menu.itemAt !== "function")
        return false
    if (index < 0 || index >= menuCount(menu))
        return false
    const item = menu.itemAt(index)
    return !!item && item.menuLoopSelectable === true && item.visible !== false && item.enabled !== false
}

function focusLoopingMenuItem(menu, index) {
    if (!isLoopingMenuSelectable(menu, index))
        return false
    menu.currentIndex = index
    menu.itemAt(index).forceActiveFocus(Qt.OtherFocusReason)
    return true
}

function focusFirstLoopingMenuItem(menu) {
    const count = menuCount(menu)
    for (let i = 0; i < count; ++i) {
        if (focusLoopingMenuItem(menu, i))
            return true
    }
    return false
}

function moveLoopingMenuSelection(menu, delta) {
    const count = menuCount(menu)
    if (!menu || count <= 0 || !delta)
        return false
    const forward = delta > 0
    let current = Number(menu.currentIndex)
    if (isNaN(current) || current < 0 || current > count - 1)
        current = forward ? -1 : count
    for (let step = 1; step <= count; ++step) {
        const raw = forward ? current + step : current - step
        const candidate = ((raw % count) + count) % count
        if (focusLoopingMenuItem(menu, candidate))
            return true
    }
    return false
}

// Desktop order lists.

function popupDesktopOrderMenu(page, menu, row, localX, localY) {
    if (!menu || !row)
        return
    const x0 = localX === undefined || localX === null ? 24 : localX
    const y0 = localY === undefined || localY === null ? row.height : localY
    const mapped = row.mapToItem(page, x0, y0)
    const width = Math.max(menu.implicitWidth || 0, menu.width || 0, 180)
    const height = Math.max(menu.implicitHeight || 0, menu.height || 0, menuCount(menu) * 40 + 16)
    const x = Math.max(8, Math.min(mapped.x, page.width - width - 8))
    let y = mapped.y
    if (y + height > page.height - 8)
        y = Math.max(8, mapped.y - height)
    menu.parent = page
    menu.popup(x, y)
}

// The narrow layout's lists are on its orders tab, one list for the kind chosen in its kind bar.
function focusNarrowOrderList(page, orderKind) {
    page.openOrderManagementTab()
    page.orderTab = orderKind
    Qt.callLater(function () {
        const tab = page.narrowShell ? page.narrowShell.ordersTab : null
        if (!tab)
            return
        const list = tab.ordersListView
        list.currentIndex = list.count > 0 ? 0 : -1
        // The row itself, which takes Return; the list while its rows are still on their way.
        const row = list.currentItem
        if (row)
            list.positionViewAtIndex(list.currentIndex, positionContain)
        const target = row ? row : list
        target.forceActiveFocus(Qt.ShortcutFocusReason)
    })
}

function focusDesktopOrderList(page, orderKind) {
    if (page.mobilePlatform)
        return
    if (!page.desktopMode) {
        focusNarrowOrderList(page, orderKind)
        return
    }
    const tab = page.activeTab === 1 ? 1 : 0
    if (page.activeTab !== tab)
        page.activeTab = tab
    page.orderTab = orderKind
    Qt.callLater(function () {
        const list = orderKind === 1 ? page.desktopGroupOrderList
                                     : orderKind === 3 ? page.desktopZelOrderList : page.desktopPaymentOrderList
        if (!list)
            return
        list.currentIndex = list.count > 0 ? 0 : -1
        list.forceCurrentFocus()
    })
}

// Lists and scroll panes.

function a11yListName(listView) {
    if (!listView)
        return "null"
    try {
        if (listView.accessibilityListName !== undefined) {
            const name = String(listView.accessibilityListName)
            return name.length > 0 ? name : "unknown"
        }
    } catch (error) {
        return "unknown"
    }
    return "unknown"
}

function a11yTouchAgeText(bridge) {
    return bridge ? "nativeAge=" + bridge.lastTouchExplorationAgeMs() : "native=none"
}

function markTouchExploreFocus(page) {
    if (touchMode(page))
        page.lastTouchExploreFocusAt = page.nowMs()
}

function recentTouchExploreFocus(page) {
    return touchMode(page) && page.nowMs() - page.lastTouchExploreFocusAt < 180
}

function recentNativeTouchExploreFocus(page, bridge, windowMs) {
    if (!page.androidNativePlatform || !bridge || typeof bridge.recentTouchExploration !== "function")
        return false
    const wanted = windowMs ? Number(windowMs) : 260
    return bridge.recentTouchExploration(Math.max(80, wanted)) === true
}

function markAccessibilityAutoPrime(page) {
    if (touchMode(page))
        page.lastAccessibilityAutoPrimeAt = page.nowMs()
}

function recentAccessibilityAutoPrime(page) {
    return touchMode(page) && page.nowMs() - page.lastAccessibilityAutoPrimeAt < 120
}

function visibleListIndex(listView) {
    if (!listView || !(listView.count > 0))
        return -1
    const x = Math.max(1, listView.width / 2)
    const probes = [listView.contentY + 0.38 * listView.height,
                    listView.contentY + (listView.topMargin || 0) + 8,
                    listView.contentY + listView.height - (listView.bottomMargin || 0) - 8]
    for (let i = 0; i < probes.length; ++i) {
        const index = listView.indexAt(x + listView.contentX, probes[i])
        if (index >= 0)
            return index
    }
    return Math.max(0, Math.min(listView.count - 1, listView.currentIndex))
}

function prepareListViewForScreenReader(page, listView, focusCurrent) {
    if (!listView || !listView.visible)
        return
    if (listView.lastAccessibilityFocusIndex !== undefined)
        listView.lastAccessibilityFocusIndex = -1
    if (listView.lastAccessibilityOrderKind !== undefined)
        listView.lastAccessibilityOrderKind = page.orderTab
    if (!(listView.count > 0)) {
        listView.currentIndex = -1
        return
    }
    const index = visibleListIndex(listView)
    a11yLog(page, "prepare-list list=" + a11yListName(listView) + " focusCurrent=" + focusCurrent + " index=" + index
            + " count=" + listView.count + " contentY=" + Number(listView.contentY).toFixed(1))
    listView.currentIndex = index
    listView.positionViewAtIndex(index, positionContain)
    if (focusCurrent === true) {
        Qt.callLater(function () {
            if (!listView || !listView.visible)
                return
            if (listView.currentItem)
                listView.currentItem.forceActiveFocus(Qt.OtherFocusReason)
            else
                listView.forceActiveFocus(Qt.OtherFocusReason)
        })
    }
}

function flickableMinY(flickable) {
    return flickable ? Math.min(0, flickable.originY || 0) : 0
}

function flickableMaxY(flickable) {
    if (!flickable)
        return 0
    const content = Math.max(0, flickable.contentHeight || 0)
    const view = Math.max(0, flickable.height || 0)
    return Math.max(flickableMinY(flickable), content - view)
}

function clampFlickableContentY(flickable, contentY) {
    if (!flickable)
        return 0
    const y = contentY === undefined || contentY === null || isNaN(contentY) ? 0 : contentY
    return Math.max(flickableMinY(flickable), Math.min(flickableMaxY(flickable), y))
}

function focusDirectionForListOwner(owner, itemIndex, orderKind) {
    if (!owner || itemIndex < 0)
        return 0
    if (orderKind !== undefined && orderKind !== null && owner.lastAccessibilityOrderKind !== orderKind) {
        if (owner.lastAccessibilityFocusIndex !== undefined)
            owner.lastAccessibilityFocusIndex = -1
        if (owner.lastAccessibilityOrderKind !== undefined)
            owner.lastAccessibilityOrderKind = orderKind
    }
    const previous = owner.lastAccessibilityFocusIndex !== undefined ? owner.lastAccessibilityFocusIndex : -1
    if (owner.lastAccessibilityFocusIndex !== undefined)
        owner.lastAccessibilityFocusIndex = itemIndex
    if (previous < 0)
        return 0
    return itemIndex > previous ? 1 : itemIndex < previous ? -1 : 0
}

function keepItemVisibleInFlickable(flickable, item, edgePadding) {
    if (!flickable || !item || !flickable.contentItem)
        return
    const top = item.mapToItem(flickable.contentItem, 0, 0).y
    const bottom = top + item.height
    const viewTop = flickable.contentY
    const viewBottom = viewTop + flickable.height
    const padding = Math.max(24, edgePadding || 0)
    if (top < viewTop + padding)
        flickable.contentY = clampFlickableContentY(flickable, top - padding)
    else if (bottom > viewBottom - padding)
        flickable.contentY = clampFlickableContentY(flickable, bottom - flickable.height + padding)
}

// The keyboard's item, when it lies in the flickable's content, is scrolled into view; a sheet calls
// this when its focus moves and when its content shifts under a focused control.
function keepFocusedItemInFlickable(flickable, item, edgePadding) {
    if (!flickable || !item || !flickable.contentItem || item.visible !== true)
        return
    for (let node = item.parent; node; node = node.parent) {
        if (node === flickable.contentItem) {
            keepItemVisibleInFlickable(flickable, item, edgePadding)
            return
        }
    }
}

function primeFlickableForAccessibilityFocus(page, flickable, item, direction) {
    if (!flickable || !item || !flickable.contentItem || recentAccessibilityAutoPrime(page)) {
        a11yLog(page, "prime-flickable skipped list=" + a11yListName(flickable) + " direction=" + direction
                + " recentPrime=" + recentAccessibilityAutoPrime(page))
        return
    }
    const padding = Math.round(Math.max(48, 0.28 * item.height))
    const top = item.mapToItem(flickable.contentItem, 0, 0).y
    const bottom = top + item.height
    const viewTop = flickable.contentY
    const viewBottom = viewTop + flickable.height
    let next
    if (top < viewTop + padding) {
        next = top - padding
    } else if (bottom > viewBottom - padding) {
        next = bottom - flickable.height + padding
    } else {
        a11yLog(page, "prime-flickable current-visible list=" + a11yListName(flickable) + " direction=" + direction
                + " top=" + top.toFixed(1) + " bottom=" + bottom.toFixed(1))
        return
    }
    next = clampFlickableContentY(flickable, next)
    if (Math.abs(next - flickable.contentY) > 0.5) {
        markAccessibilityAutoPrime(page)
        a11yLog(page, "prime-flickable keep-current list=" + a11yListName(flickable) + " contentY=" + flickable.contentY
                + "->" + next)
        flickable.contentY = next
    }
}

function primeListViewForAccessibilityFocus(page, listView, item, itemIndex, direction, suppressNeighborPrime) {
    if (!listView || !item || itemIndex < 0) {
        a11yLog(page, "prime-list invalid list=" + a11yListName(listView) + " index=" + itemIndex)
        return
    }
    listView.currentIndex = itemIndex
    if (direction === 0 || suppressNeighborPrime === true) {
        a11yLog(page, "prime-list skipped list=" + a11yListName(listView) + " index=" + itemIndex + " direction="
                + direction + " suppress=" + (suppressNeighborPrime === true) + " recentPrime="
                + recentAccessibilityAutoPrime(page) + " contentY=" + listView.contentY)
        return
    }
    const before = listView.contentY
    if (direction < 0 && itemIndex === 0)
        listView.positionViewAtIndex(0, positionBeginning)
    else
        listView.positionViewAtIndex(itemIndex, positionContain)
    if (Math.abs(listView.contentY - before) > 0.5)
        markAccessibilityAutoPrime(page)
    a11yLog(page, "prime-list current list=" + a11yListName(listView) + " index=" + itemIndex + " direction="
            + direction + " contentY=" + before + "->" + listView.contentY)
    primeListViewEdgeForAccessibility(page, listView, item, itemIndex, direction)
}

function primeListViewEdgeForAccessibility(page, listView, item, itemIndex, direction) {
    if (!listView || !item || itemIndex < 0 || !direction)
        return
    const now = page.nowMs()
    if (listView === page.lastListViewEdgePrimeOwner && itemIndex === page.lastListViewEdgePrimeIndex
            && direction === page.lastListViewEdgePrimeDirection && now - page.lastListViewEdgePrimeAt < 80)
        return
    if ((direction > 0 && itemIndex >= listView.count - 1) || (direction < 0 && itemIndex <= 0))
        return
    const itemHeight = Math.max(1, item.height)
    const top = item.mapToItem(listView.contentItem, 0, 0).y
    const bottom = top + itemHeight
    const viewTop = listView.contentY
    const viewBottom = viewTop + listView.height
    const padding = Math.round(Math.max(56, 0.45 * itemHeight))
    const nearEdge = direction > 0 ? bottom >= viewBottom - padding : top <= viewTop + padding
    if (!nearEdge)
        return
    const step = Math.round(Math.max(itemHeight + (listView.spacing || 0), 0.42 * listView.height))
    const wanted = direction > 0 ? viewTop + step : viewTop - step
    const next = Math.max(page.mobileDetailListMinY(listView), Math.min(page.mobileDetailListMaxY(listView), wanted))
    if (Math.abs(next - viewTop) <= 0.5)
        return
    page.lastListViewEdgePrimeOwner = listView
    page.lastListViewEdgePrimeIndex = itemIndex
    page.lastListViewEdgePrimeDirection = direction
    page.lastListViewEdgePrimeAt = now
    markAccessibilityAutoPrime(page)
    a11yLog(page, "prime-list edge-scroll list=" + a11yListName(listView) + " index=" + itemIndex + " direction="
            + direction + " contentY=" + viewTop + "->" + next + " top=" + top + " bottom=" + bottom)
    listView.contentY = next
}

function pollScreenReaderState(page) {
    const bridge = page.accessibilityBridge()
    if (bridge && typeof bridge.screenReaderTouchModeActive === "function") {
        page.liveScreenReaderTouchMode = bridge.screenReaderTouchModeActive() === true
        page.liveScreenReaderTouchModeEnabled = typeof bridge.screenReaderTouchModeEnabled === "function"
                ? bridge.screenReaderTouchModeEnabled() === true
                : page.liveScreenReaderTouchMode || page.screenReaderTouchModeContext()
        page.liveTouchExplorationTouchActive = page.liveScreenReaderTouchMode
                && typeof bridge.recentTouchExploration === "function" && bridge.recentTouchExploration(360) === true
    } else {
        page.liveScreenReaderTouchMode = page.screenReaderTouchModeContext()
        page.liveScreenReaderTouchModeEnabled = page.screenReaderTouchModeContext()
        page.liveTouchExplorationTouchActive = false
    }
    if (!page.liveScreenReaderTouchModeEnabled && page.orderListAccessibilityBrowseActive)
        page.resetOrderListAccessibilityBrowseState()
}
