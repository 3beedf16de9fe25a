import QtQuick
import QtQuick.Controls
import MerloApp
import "cashier"
import "cashier/PageThemes.js" as PageThemes
import "cashier/PageAccessibility.js" as A11y

// The cashier page root: signals to the window, platform and mode flags, the
// shared state every area reads and writes, the palette, and the functions that
// other areas and the window call by name. Screens and sheets live in cashier/
// and get the page as a property.
Item {
    id: page

    focus: true
    Accessible.ignored: true

    signal loginRequired(string action)
    signal desktopPaymentNoticeRequested(var orderId, int amountCents, string paymentMethod)
    signal desktopCouponVerifyFocusRequested

    // The page's clock: wall-clock milliseconds, or what a test hands in.
    property var clock: null

    function nowMs() {
        return clock ? Number(clock()) : Date.now()
    }

    // Platform and mode flags.
    property int activeTab: 0
    property bool androidNativePlatform: AppPlatform.android
    property bool iosPlatform: AppPlatform.ios
    property bool macOSPlatform: AppPlatform.macos
    property bool windowsPlatform: AppPlatform.windows
    readonly property bool mobilePlatform: androidNativePlatform || iosPlatform
    readonly property bool desktopMode: !mobilePlatform && width >= 900
    readonly property bool androidPlatform: mobilePlatform
    readonly property bool hasSettings: typeof settingsController !== "undefined" && settingsController !== null
    readonly property string themeMode: hasSettings ? String(settingsController.themeMode) : "light"
    readonly property string pageThemeValue: hasSettings ? String(settingsController.pageTheme || "") : ""
    readonly property bool darkMode: themeMode === "dark"
                                     || (themeMode === "system" && hasSettings && settingsController.systemDarkMode === true)
    property bool liveScreenReaderTouchModeEnabled: androidNativePlatform && screenReaderTouchModeContext()
    property bool liveScreenReaderTouchMode: androidNativePlatform && screenReaderTouchModeContext()
    readonly property bool screenReaderTouchModeActive: androidNativePlatform && liveScreenReaderTouchMode
    property bool liveTouchExplorationTouchActive: false
    property double lastAndroidTapFeedbackAt: 0

    // Shared state; each area drives its own part.
    property int orderTab: 0
    property string scanPurpose: "payment"
    property string scanImageDecodeMessage: ""
    property bool scanImagePickerActive: false
    property bool couponImagePickerAwaitingResult: false
    property int couponImagePickerPollCount: 0
    property bool nativeCameraScanAwaitingResult: false
    property int nativeCameraScanPollCount: 0
    property bool scanPaymentProcessing: false
    property bool scanPaymentSuccessVisible: false
    property bool scanSheetSmartScannerActive: false
    property string androidScanKeyBuffer: ""
    property double androidScanKeyLastAt: 0
    property string activeSmartScanPurpose: ""
    property string blockedSmartScanPurpose: ""
    property string terminalSearchText: ""
    property string lastSmartScanActivationPurpose: ""
    property double lastSmartScanActivationAttemptAt: 0
    property bool desktopSmartScannerMissingIgnored: false
    property bool desktopSmartScannerRetrying: false
    property int desktopNativeTextInputBlockCount: 0
    readonly property bool desktopNativeTextInputBlocked: desktopMode && desktopNativeTextInputBlockCount > 0
    property bool modalNativeTextInputBlocked: false
    property bool latinInputFieldFocused: false
    property string paymentFlowHint: ""
    property string barcodePaymentPromptOrderKey: ""
    property bool barcodePaymentPromptSpoken: false
    property bool unattendedBarcodeCreatePending: false
    property string permissionMessage: ""
    property string permissionRationaleAction: ""
    property string permissionRationaleTitle: ""
    property string permissionRationaleMessage: ""
    property bool pendingCameraPermissionEnable: false
    property double pendingCameraPermissionRequestedAt: 0
    property bool pendingCameraPermissionOpenScan: false
    property string pendingCameraPermissionScanPurpose: ""
    property string pendingCameraPermissionPromptMessage: ""
    property bool pendingTestNotification: false
    property int notificationPermissionCheckCount: 0
    property string settingsCategory: "menu"
    property var activeWechatPaymentTags: []
    property string exportActionMessage: ""
    property string pendingExportRevealPath: ""
    property string pendingExportRevealFallbackMessage: ""
    property string logShareMessage: ""
    property string changePasswordOldText: ""
    property string changePasswordNewText: ""
    property string changePasswordConfirmText: ""
    property string changePasswordMessage: ""
    property string lastPaymentSuccessUiOrderKey: ""
    property var activeKeypadFeedbackButton: null
    property bool pendingTerminalAutoPrompt: false
    property string lastCashierInlineMessage: ""
    property double lastCashierInlineMessageAt: 0
    property bool pendingOverlayEnable: false
    property string couponVerifyOpenMode: "sheet"
    property string desktopCouponCodeText: ""
    property var desktopAmountFocusItem: null
    property var desktopCouponCodeFocusItem: null
    property string lastManualScanSubmittedText: ""
    property bool unattendedVerifyActive: false
    property bool backgroundCouponVerifyActive: false
    property bool backgroundCouponVerifyStartupAnnounced: false
    property bool backgroundCouponVerifySystemHotkeyOverride: false
    property bool smartScannerConnectionFailureAnnounced: false
    property bool desktopStartupPromptCompleted: false
    property int unattendedPendingAmountCents: 0
    property bool couponAmountPaymentStarting: false
    property string unattendedDefaultAmountText: ""
    property double lastUnattendedSmartScanEnsureAt: 0
    property string pendingManualCouponCode: ""
    property bool crossProgramScanWaiting: false
    property string crossProgramRawScanText: ""
    property var desktopPaymentOrderList: null
    property var desktopGroupOrderList: null
    property var desktopZelOrderList: null
    property string loginPromptMessage: ""
    property string loginPromptAction: "business"
    property int loginPromptCancelTab: 0
    property bool loginPromptGoingToLogin: false
    property double lastTouchExploreFocusAt: 0
    property double lastAccessibilityAutoPrimeAt: 0
    property double lastAccessibleButtonActivationAt: 0
    property var lastAccessibleButtonActivationControl: null
    property bool suppressBottomTabsForOrderScroll: false
    property bool suppressOrderSummaryForListBrowse: false
    property bool orderListAccessibilityBrowseActive: false
    property var lastListViewEdgePrimeOwner: null
    property int lastListViewEdgePrimeIndex: -1
    property int lastListViewEdgePrimeDirection: 0
    property double lastListViewEdgePrimeAt: 0
    property bool accessibilityDebugLogEnabled: false
    property string transientNoticeMessage: ""
    readonly property bool manualVoiceCommandListeningOrPending: false

    // Palette of the current theme and display mode.
    readonly property var pageThemeOptions: PageThemes.options
    readonly property var currentThemeEntry: pageThemeOption(pageThemeValue)
    readonly property color pageBackgroundColor: themeColorOf(currentThemeEntry, "background", darkMode)
    readonly property color surfaceColor: themeColorOf(currentThemeEntry, "surface", darkMode)
    readonly property color surfaceAltColor: themeColorOf(currentThemeEntry, "surfaceAlt", darkMode)
    readonly property color headerColor: themeColorOf(currentThemeEntry, "header", darkMode)
    readonly property color borderColor: themeColorOf(currentThemeEntry, "neutralBorder", darkMode)
    readonly property color softBorderColor: themeColorOf(currentThemeEntry, "softBorder", darkMode)
    readonly property color primaryTextColor: darkMode ? "#f9fafb" : "#111111"
    readonly property color secondaryTextColor: darkMode ? "#d1d5db" : "#555555"
    readonly property color mutedTextColor: darkMode ? "#9ca3af" : "#777777"
    readonly property color disabledTextColor: darkMode ? "#6b7280" : "#999999"
    readonly property color amountDisplayColor: "#ffffff"
    readonly property color pressedColor: darkMode ? "#374151" : "#f5f5f5"
    readonly property color orangeSoftColor: themeColorOf(currentThemeEntry, "soft", darkMode)
    readonly property color orangePanelColor: themeColorOf(currentThemeEntry, "panel", darkMode)
    readonly property color summaryPanelColor: themeColorOf(currentThemeEntry, "summary", darkMode)
    readonly property color summaryPanelEndColor: themeColorOf(currentThemeEntry, "summaryEnd", darkMode)
    readonly property color accentColor: themeColorOf(currentThemeEntry, "accent", darkMode)
    readonly property color accentPressedColor: themeColorOf(currentThemeEntry, "pressed", darkMode)
    readonly property color accentBorderColor: themeColorOf(currentThemeEntry, "border", darkMode)
    readonly property color accentTextColor: "#ffffff"

    // Popups other areas and the tests reach through the page.
    readonly property alias themeSheet: themeSheet
    readonly property alias transientNoticePopup: transientNoticePopup
    readonly property alias transientNoticeTimer: transientNoticeTimer
    readonly property alias loginPromptDialog: loginPromptDialog
    readonly property alias exitConfirmDialog: exitConfirmDialog
    readonly property alias exportRevealTimer: exportRevealTimer
    readonly property alias reminderCenter: reminderCenter
    readonly property alias monthlyReceiptReminder: monthlyReceiptReminder
    readonly property alias fixedQrBindDialog: fixedQrBindDialog
    readonly property alias shellContent: shellContent

    function screenReaderTouchModeContext() {
        return typeof screenReaderTouchMode !== "undefined" && screenReaderTouchMode === true
    }

    function announce(text) {
        const spoken = text === undefined || text === null ? "" : String(text)
        if (spoken.length > 0 && typeof accessibilityAnnouncer !== "undefined" && accessibilityAnnouncer)
            accessibilityAnnouncer.announce(spoken)
    }

    function loggedIn() {
        return typeof loginController !== "undefined" && loginController !== null
                && loginController.authenticated === true
    }

    function accessibilityBridge() {
        return typeof androidAccessibilityInput !== "undefined" && androidAccessibilityInput
                ? androidAccessibilityInput : null
    }

    // Titles.
    function pageTitle() {
        if (activeTab === 1)
            return qsTr("订单管理")
        if (activeTab === 2)
            return qsTr("我的")
        return currentStoreName()
    }

    function mainTabTitle(tabIndex) {
        if (tabIndex === 1)
            return qsTr("订单管理")
        if (tabIndex === 2)
            return qsTr("我的")
        return qsTr("收款")
    }

    // Themes and palette.
    function pageThemeOption(value) {
        let wanted = value === undefined || value === null ? "" : String(value)
        if (wanted.length === 0)
            wanted = pageThemeValue.length > 0 ? pageThemeValue : "orange"
        return PageThemes.option(wanted)
    }

    function themeColorOf(entry, key, dark) {
        return PageThemes.color(entry, key, dark)
    }

    function themeColor(key) {
        return PageThemes.color(pageThemeOption(pageThemeValue), key, darkMode)
    }

    function themeFeedbackColor(baseColor, strong) {
        const factor = strong ? 1.22 : 1.12
        return darkMode ? Qt.lighter(baseColor, factor) : Qt.darker(baseColor, factor)
    }

    function themeAnimationColor(baseColor) {
        return darkMode ? Qt.lighter(baseColor, 1.28) : Qt.darker(baseColor, 1.16)
    }

    function currentPageThemeLabel() {
        return pageThemeOption(pageThemeValue).label
    }

    function selectPageTheme(value) {
        if (hasSettings) {
            settingsController.pageTheme = value
            settingsController.save()
        }
        if (themeSheet.opened || themeSheet.visible)
            themeSheet.close()
    }

    function selectThemeMode(value) {
        if (!hasSettings)
            return
        settingsController.themeMode = value
        settingsController.save()
    }

    // Notices and login checks.
    function showVisibleNotice(message, announceIt) {
        const text = message === undefined || message === null ? "" : String(message).trim()
        if (text.length === 0)
            return
        if (announceIt !== false)
            announce(text)
        transientNoticeMessage = text
        transientNoticePopup.open()
        transientNoticeTimer.restart()
    }

    function requireBusinessLogin(action) {
        if (loggedIn())
            return true
        if (mobilePlatform)
            loginRequired(action ? String(action) : "business")
        return false
    }

    function showLoginPrompt(message, cancelTab, action) {
        if (loggedIn())
            return true
        loginPromptMessage = message ? String(message) : qsTr("请登陆后使用")
        loginPromptCancelTab = cancelTab === undefined || cancelTab === null ? activeTab : Number(cancelTab)
        loginPromptAction = action ? String(action) : "business"
        loginPromptGoingToLogin = false
        loginPromptDialog.open()
        loginPromptDialog.forceActiveFocus(Qt.OtherFocusReason)
        return false
    }

    function requireMineLogin(action) {
        if (loggedIn())
            return true
        return showLoginPrompt(qsTr("请登陆后使用"), 2, action ? action : "mine")
    }

    function openOrderManagementTab() {
        activeTab = 1
        if (loggedIn())
            scheduleActiveOrdersRefresh(50)
        else
            showLoginPrompt(qsTr("订单需登陆后查看"), 0, "orders")
    }

    function openLoginFromPrompt() {
        loginPromptGoingToLogin = true
        loginPromptDialog.close()
        loginRequired(loginPromptAction ? loginPromptAction : "business")
    }

    // Native text input blocks.
    function pushDesktopNativeTextInputBlock() {
        if (desktopMode)
            desktopNativeTextInputBlockCount += 1
    }

    function popDesktopNativeTextInputBlock() {
        if (desktopNativeTextInputBlockCount > 0)
            desktopNativeTextInputBlockCount -= 1
    }

    // Accessibility helpers; the bodies are in cashier/PageAccessibility.js.
    function a11yLog(message) { A11y.a11yLog(page, message) }
    function playAndroidTapFeedback(source) {
        return A11y.playAndroidTapFeedback(page, source,
                                           typeof feedbackController !== "undefined" ? feedbackController : null,
                                           hasSettings ? settingsController : null)
    }
    function editableAccessibleName(label, value) { return label === undefined || label === null ? "" : String(label) }
    function isContextMenuKey(event) { return A11y.isContextMenuKey(event) }
    function isLoopingMenuSelectable(menu, index) { return A11y.isLoopingMenuSelectable(menu, index) }
    function focusLoopingMenuItem(menu, index) { return A11y.focusLoopingMenuItem(menu, index) }
    function focusFirstLoopingMenuItem(menu) { return A11y.focusFirstLoopingMenuItem(menu) }
    function moveLoopingMenuSelection(menu, delta) { return A11y.moveLoopingMenuSelection(menu, delta) }
    function popupDesktopOrderMenu(menu, row, localX, localY) { A11y.popupDesktopOrderMenu(page, menu, row, localX, localY) }
    function focusDesktopOrderList(orderKind) { A11y.focusDesktopOrderList(page, orderKind) }
    function triggerAccessibleButton(control) { A11y.triggerAccessibleButton(page, control) }
    function triggerAccessibleCheckButton(control) { A11y.triggerAccessibleCheckButton(page, control) }
    function triggerDesktopConfirmKey(control, event, checkButton) {
        return A11y.triggerDesktopConfirmKey(page, control, event, checkButton)
    }
    function logAccessiblePointerPress(control, kind, pressed) { A11y.logAccessiblePointerPress(page, control, kind, pressed) }
    function logAccessibleButtonClicked(control, kind) { A11y.logAccessibleButtonClicked(page, control, kind) }
    function a11yListName(listView) { return A11y.a11yListName(listView) }
    function a11yTouchAgeText() { return A11y.a11yTouchAgeText(accessibilityBridge()) }
    function markTouchExploreFocus() { A11y.markTouchExploreFocus(page) }
    function recentTouchExploreFocus() { return A11y.recentTouchExploreFocus(page) }
    function recentNativeTouchExploreFocus(windowMs) {
        return A11y.recentNativeTouchExploreFocus(page, accessibilityBridge(), windowMs)
    }
    function touchExplorationTouchActive() { return liveTouchExplorationTouchActive }
    function markAccessibilityAutoPrime() { A11y.markAccessibilityAutoPrime(page) }
    function recentAccessibilityAutoPrime() { return A11y.recentAccessibilityAutoPrime(page) }
    function visibleListIndex(listView) { return A11y.visibleListIndex(listView) }
    function prepareListViewForScreenReader(listView, focusCurrent) {
        A11y.prepareListViewForScreenReader(page, listView, focusCurrent)
    }
    function flickableMinY(flickable) { return A11y.flickableMinY(flickable) }
    function flickableMaxY(flickable) { return A11y.flickableMaxY(flickable) }
    function clampFlickableContentY(flickable, contentY) { return A11y.clampFlickableContentY(flickable, contentY) }
    function focusDirectionForListOwner(owner, itemIndex, orderKind) {
        return A11y.focusDirectionForListOwner(owner, itemIndex, orderKind)
    }
    function keepItemVisibleInFlickable(flickable, item, edgePadding) {
        A11y.keepItemVisibleInFlickable(flickable, item, edgePadding)
    }
    function primeFlickableForAccessibilityFocus(flickable, item, direction) {
        A11y.primeFlickableForAccessibilityFocus(page, flickable, item, direction)
    }
    function primeListViewForAccessibilityFocus(listView, item, itemIndex, direction, suppressNeighborPrime) {
        A11y.primeListViewForAccessibilityFocus(page, listView, item, itemIndex, direction, suppressNeighborPrime)
    }
    function primeListViewEdgeForAccessibility(listView, item, itemIndex, direction) {
        A11y.primeListViewEdgeForAccessibility(page, listView, item, itemIndex, direction)
    }

    function pollScreenReaderState() {
        const bridge = accessibilityBridge()
        if (bridge && typeof bridge.screenReaderTouchModeActive === "function") {
            liveScreenReaderTouchMode = bridge.screenReaderTouchModeActive() === true
            liveScreenReaderTouchModeEnabled = typeof bridge.screenReaderTouchModeEnabled === "function"
                    ? bridge.screenReaderTouchModeEnabled() === true
                    : liveScreenReaderTouchMode || screenReaderTouchModeContext()
            liveTouchExplorationTouchActive = liveScreenReaderTouchMode
                    && typeof bridge.recentTouchExploration === "function" && bridge.recentTouchExploration(360) === true
        } else {
            liveScreenReaderTouchMode = screenReaderTouchModeContext()
            liveScreenReaderTouchModeEnabled = screenReaderTouchModeContext()
            liveTouchExplorationTouchActive = false
        }
        if (!liveScreenReaderTouchModeEnabled && orderListAccessibilityBrowseActive)
            resetOrderListAccessibilityBrowseState()
    }

    function revealPendingExport() {
        const path = pendingExportRevealPath
        const fallback = pendingExportRevealFallbackMessage
        pendingExportRevealPath = ""
        pendingExportRevealFallbackMessage = ""
        if (path.length === 0)
            return
        const revealed = typeof fileActionController !== "undefined" && fileActionController
                && fileActionController.revealFile(path) === true
        if (!revealed)
            exportActionMessage = fallback.length > 0 ? fallback : qsTr("订单已导出：") + path
    }

    // Back navigation over this page's own overlays, top-most first.
    function closeTopOverlayForBack() {
        const overlays = [exitConfirmDialog, loginPromptDialog, themeSheet]
        for (let i = 0; i < overlays.length; ++i) {
            if (overlays[i].opened || overlays[i].visible) {
                overlays[i].close()
                return true
            }
        }
        return false
    }

    function handleAndroidBackRequest() {
        return closeTopOverlayForBack()
    }

    function handleDesktopCloseRequest() {
        return desktopMode ? closeTopOverlayForBack() : false
    }

    // Keyboard focus enters the page where a keyboard user starts: the amount field once
    // the payment panel registers it, the first main-tab button until then.
    function focusPageStart() {
        if (!visible)
            return
        if (desktopAmountFocusItem)
            desktopAmountFocusItem.forceActiveFocus(Qt.OtherFocusReason)
        else
            shellContent.focusFirstControl()
    }

    // Window functions whose areas are not built yet.
    function openSettingsWithSecurity(category) { activeTab = 2 }
    function focusDesktopPaymentShortcut() { activeTab = 0 }
    function focusDesktopCouponShortcut() { activeTab = 0 }
    function focusDesktopRetailShortcut() {
        if (!offlineRetailModeActive())
            return false
        activeTab = 0
        return true
    }
    function focusDesktopUnattendedVerifyShortcut() {}
    function offlineRetailModeActive() { return false }
    function toggleBackgroundCouponVerify(source) { return false }
    function focusDesktopCrossProgramScanShortcut() {}
    function completeDesktopStartupPrompt() { desktopStartupPromptCompleted = true }
    function handleAndroidLaunchAction(action) {}
    function stopManualVoiceCommand(showNotice) {}
    function toggleManualVoiceCommand() {}
    function couponDetailTitle() { return "团购券" }
    function couponDetailPlatform() { return "美团" }
    function speakGroupBuySuccessNotice(productName, count, records, source, platform) {}

    onVisibleChanged: {
        if (visible)
            Qt.callLater(focusPageStart)
    }
    Component.onCompleted: {
        if (visible)
            Qt.callLater(focusPageStart)
    }

    Rectangle {
        anchors.fill: parent
        z: -1
        color: page.pageBackgroundColor
        Accessible.ignored: true
    }

    PageShellStandIn {
        id: shellContent

        anchors.fill: parent
        page: page
    }

    // Members of the page areas that are not built yet.
    AreaStandIns {
        id: areas

        page: page
    }
    property alias standInCalls: areas.calls
    property alias retailPaymentBusy: areas.retailPaymentBusy
    property alias couponVerifyLoading: areas.couponVerifyLoading
    property alias detailOverlayVisible: areas.detailOverlayVisible
    function currentStoreName() { return areas.currentStoreName() }
    function paymentActionBusy() { return areas.paymentActionBusy() }
    function scheduleActiveOrdersRefresh(delayMs, queryGeneration) { areas.record("scheduleActiveOrdersRefresh", [delayMs]) }
    function handleLocalNetworkAvailabilityChanged() { areas.record("handleLocalNetworkAvailabilityChanged", []) }
    function scheduleGroupOrderStoreRetry() { areas.record("scheduleGroupOrderStoreRetry", []) }
    function resetOrderListAccessibilityBrowseState() { areas.resetOrderListAccessibilityBrowseState() }
    function scheduleExportFileReveal(path) { areas.scheduleExportFileReveal(path) }
    function mobileDetailListMinY(listView) { return areas.mobileDetailListMinY(listView) }
    function mobileDetailListMaxY(listView) { return areas.mobileDetailListMaxY(listView) }
    function keepSettingsControlVisible(item) {}
    function scrollSettingsControlOwner(item, direction) { return false }

    ReminderCenter {
        id: reminderCenter

        anchors.fill: parent
        hostWindow: page.Window.window
        desktopMode: page.desktopMode
        accentColor: page.accentColor
        accentPressedColor: page.accentPressedColor
        pageColor: page.pageBackgroundColor
        surfaceColor: page.surfaceColor
        surfaceAltColor: page.surfaceAltColor
        borderColor: page.softBorderColor
        textColor: page.primaryTextColor
        secondaryTextColor: page.secondaryTextColor
        mutedTextColor: page.mutedTextColor
    }

    MonthlyReceiptReminder {
        id: monthlyReceiptReminder

        controller: typeof orderController !== "undefined" ? orderController : null
        featureEnabled: page.windowsPlatform
        authenticated: page.loggedIn()
        account: typeof loginController !== "undefined" && loginController ? String(loginController.account) : ""
        shopId: areas.shopIdText()
        queryAllowed: areas.monthlyQueryAllowed()
        displayAllowed: areas.monthlyDisplayAllowed()
        surfaceColor: page.surfaceColor
        textColor: page.primaryTextColor
        borderColor: page.softBorderColor
    }

    FixedQrBindDialog {
        id: fixedQrBindDialog

        controller: typeof fixedQrController !== "undefined" ? fixedQrController : null
        surfaceColor: page.surfaceColor
        textColor: page.primaryTextColor
        borderColor: page.softBorderColor
    }
    AreaPopup { id: scanSheet }
    AreaPopup { id: terminalSheet }
    AreaPopup { id: settingsSheet }
    AreaPopup { id: updateDialog }
    AreaPopup { id: securityDialog }
    AreaPopup { id: unattendedCouponCountDialog }
    AreaPopup { id: groupBuyVerifySheet }
    AreaPopup { id: groupOrderDetailSheet }
    readonly property var areaPopups: ({ scanSheet: scanSheet, terminalSheet: terminalSheet, settingsSheet: settingsSheet,
                                           updateDialog: updateDialog, securityDialog: securityDialog,
                                           unattendedCouponCountDialog: unattendedCouponCountDialog,
                                           groupBuyVerifySheet: groupBuyVerifySheet,
                                           groupOrderDetailSheet: groupOrderDetailSheet })

    ThemeSheet {
        id: themeSheet

        page: page
    }

    TransientNoticePopup {
        id: transientNoticePopup

        page: page
    }

    LoginPromptDialog {
        id: loginPromptDialog

        page: page
    }

    ExitConfirmDialog {
        id: exitConfirmDialog

        page: page
    }

    Timer {
        id: transientNoticeTimer

        interval: 2400
        onTriggered: transientNoticePopup.close()
    }

    Timer {
        id: screenReaderPollTimer

        interval: 100
        repeat: true
        triggeredOnStart: true
        running: page.androidNativePlatform
        onTriggered: page.pollScreenReaderState()
    }

    Timer {
        id: orderListBottomTabSuppressTimer

        interval: 500
        onTriggered: page.suppressBottomTabsForOrderScroll = false
    }

    Timer {
        id: orderListSummarySuppressTimer

        interval: 1000
        onTriggered: page.suppressOrderSummaryForListBrowse = false
    }

    Timer {
        id: exportRevealTimer

        interval: 350
        onTriggered: page.revealPendingExport()
    }
    readonly property alias orderListBottomTabSuppressTimer: orderListBottomTabSuppressTimer
    readonly property alias orderListSummarySuppressTimer: orderListSummarySuppressTimer

    Connections {
        target: typeof loginController !== "undefined" ? loginController : null
        ignoreUnknownSignals: true

        function onAccountChanged() {
            fixedQrBindDialog.close()
        }

        function onAuthenticatedChanged() {
            if (!page.loggedIn())
                fixedQrBindDialog.close()
        }
    }

    Connections {
        target: typeof localNetworkMonitor !== "undefined" ? localNetworkMonitor : null
        ignoreUnknownSignals: true

        function onOnlineChanged() {
            page.handleLocalNetworkAvailabilityChanged()
            if (page.windowsPlatform && localNetworkMonitor.online === true
                    && (groupOrderDetailSheet.opened || groupOrderDetailSheet.visible))
                page.scheduleGroupOrderStoreRetry()
        }
    }
}
