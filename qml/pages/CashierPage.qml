import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import MerloApp
import "cashier"
import "cashier/orders"
import "cashier/PageThemes.js" as PageThemes
import "cashier/PageAccessibility.js" as A11y
import "cashier/PageValues.js" as Values
import "cashier/ScanRouting.js" as ScanRouting
import "cashier/ScanSheetFlow.js" as ScanSheetFlow
import "cashier/KeyRouting.js" as KeyRouting
import "cashier/SecurityFlow.js" as SecurityFlow
import "cashier/PaymentFlow.js" as PaymentFlow
import "cashier/Terminals.js" as Terminals
import "cashier/PageFlow.js" as PageFlow
import "cashier/AccountFlow.js" as AccountFlow
import "cashier/UpdateFlow.js" as UpdateFlow
import "cashier/PermissionFlow.js" as PermissionFlow
import "cashier/details/RefundFlow.js" as Refund
import "cashier/orders/OrderValues.js" as Orders
import "cashier/orders/OrderFields.js" as OrderFields
import "cashier/orders/OrderShops.js" as Shops
import "cashier/orders/GroupOrderRows.js" as GroupRows
import "cashier/orders/OrderFilters.js" as OrderFilters
import "cashier/orders/OrderSheets.js" as OrderSheets
import "cashier/orders/OrderBrowsing.js" as Browsing
import "cashier/orders/GroupOrderDetail.js" as GroupDetail
import "cashier/zel"
import "cashier/details"
import "cashier/details/PaymentDetailItems.js" as DetailItems
import "cashier/details/PaymentOrderActions.js" as DetailActions
import "cashier/details/ZelDetailItems.js" as ZelItems
import "cashier/details/ZelOrderActions.js" as ZelActions
import "cashier/details/GroupOrderActions.js" as GroupActions
import "cashier/details/ComplaintDetailItems.js" as ComplaintItems
import "cashier/details/ComplaintDetailActions.js" as ComplaintActions
import "cashier/zel/ZelStores.js" as ZelStores
import "cashier/details/ZelOrderRows.js" as ZelRows
import "cashier/zel/ZelAccount.js" as ZelAccount
import "cashier/zel/ZelBusiness.js" as ZelBusiness
import "cashier/zel/ZelRefund.js" as ZelRefund
import "cashier/coupon"
import "cashier/coupon/CouponVerifyFlow.js" as CouponFlow
import "cashier/coupon/UnattendedFlow.js" as Unattended
import "cashier/coupon/BackgroundFlow.js" as Background
import "cashier/coupon/CouponPayments.js" as CouponPayments
import "cashier/coupon/CouponModes.js" as CouponModes
import "cashier/coupon/ScannerBoxActions.js" as ScannerBox
import "cashier/retail/RetailFlow.js" as RetailFlow
import "cashier/retail/RetailCheckout.js" as RetailCheckout
import "cashier/retail/RetailProducts.js" as RetailProducts
import "cashier/settings/SettingsFlow.js" as Settings
import "cashier/settings/Hotkeys.js" as Hotkeys
import "cashier/settings/Printing.js" as Printing
import "cashier/settings/WechatCoupons.js" as CouponRules
import "cashier/settings/WechatCouponFlow.js" as CouponRuleFlow
import "cashier/settings/BackupFlow.js" as BackupFlow
import "cashier/settings/VoiceLists.js" as VoiceLists

// The cashier page root: the contract the window and the areas call by name, grouped by area,
// without logic. Screens and sheets live in cashier/, are made from their files and take the
// page as a typed property; the bodies of the functions are in the flows there.
Item {
    id: page

    focus: true
    Accessible.ignored: true

    // Signals to the window.
    signal loginRequired(string action)
    signal desktopPaymentNoticeRequested(var orderId, int amountCents, string paymentMethod)
    signal desktopCouponVerifyFocusRequested

    // The page's clock: wall-clock milliseconds, or what a test hands in.
    property var clock: null
    function nowMs() { return clock ? Number(clock()) : Date.now() }

    // Platform and mode flags.
    property int activeTab: 0
    property bool androidNativePlatform: AppPlatform.android
    property bool iosPlatform: AppPlatform.ios
    property bool macOSPlatform: AppPlatform.macos
    property bool windowsPlatform: AppPlatform.windows
    readonly property bool mobilePlatform: androidNativePlatform || iosPlatform
    readonly property bool desktopMode: !mobilePlatform && width >= 900
    // The keys of a desktop system's window (the collect tab's function and amount keys, Return on a
    // control) at every width: a small window's narrow layout takes them as the wide one does.
    readonly property bool desktopKeys: !mobilePlatform
    readonly property bool androidPlatform: mobilePlatform
    readonly property string themeMode: hasSettings ? String(settingsObject().themeMode) : "light"
    readonly property string pageThemeValue: hasSettings ? String(settingsObject().pageTheme || "") : ""
    readonly property bool darkMode: themeMode === "dark"
                                     || (themeMode === "system" && hasSettings
                                         && settingsObject().systemDarkMode === true)
    property bool liveScreenReaderTouchModeEnabled: androidNativePlatform && screenReaderTouchModeContext()
    property bool liveScreenReaderTouchMode: androidNativePlatform && screenReaderTouchModeContext()
    readonly property bool screenReaderTouchModeActive: androidNativePlatform && liveScreenReaderTouchMode
    property bool liveTouchExplorationTouchActive: false
    property double lastAndroidTapFeedbackAt: 0

    // Controllers and services: the only reads of their root-context names; null when absent.
    // qmllint disable unqualified
    function loginControllerObject() {
        return typeof loginController !== "undefined" && loginController ? loginController : null
    }
    function securityControllerObject() {
        return typeof securityController !== "undefined" && securityController ? securityController : null
    }
    function paymentControllerObject() {
        return typeof paymentController !== "undefined" && paymentController ? paymentController : null
    }
    function cashierObject() {
        return typeof cashierController !== "undefined" && cashierController ? cashierController : null
    }
    function settingsObject() {
        return typeof settingsController !== "undefined" && settingsController ? settingsController : null
    }
    function orderControllerObject() {
        return typeof orderController !== "undefined" && orderController ? orderController : null
    }
    function groupBuyControllerObject() {
        return typeof groupBuyController !== "undefined" && groupBuyController ? groupBuyController : null
    }
    // Reminder tasks of the payment detail; null where the station has none.
    function reminderControllerObject() {
        return typeof reminderController !== "undefined" && reminderController ? reminderController : null
    }
    function complaintControllerObject() {
        return typeof complaintController !== "undefined" && complaintController ? complaintController : null
    }
    function fixedQrControllerObject() {
        return typeof fixedQrController !== "undefined" && fixedQrController ? fixedQrController : null
    }
    function scanBuffer() { return typeof scanController !== "undefined" && scanController ? scanController : null }
    function serialScanner() {
        return typeof serialScannerService !== "undefined" && serialScannerService ? serialScannerService : null
    }
    function cameraScanner() {
        return typeof cameraScanController !== "undefined" && cameraScanController ? cameraScanController : null
    }
    function hotkeyService() {
        return typeof windowsHotkeyService !== "undefined" && windowsHotkeyService ? windowsHotkeyService : null
    }
    function permissions() {
        return typeof permissionController !== "undefined" && permissionController ? permissionController : null
    }
    function feedback() {
        return typeof feedbackController !== "undefined" && feedbackController ? feedbackController : null
    }
    function voiceAssistant() {
        return typeof voiceAssistantController !== "undefined" && voiceAssistantController ? voiceAssistantController
                                                                                           : null
    }
    function fileActions() {
        return typeof fileActionController !== "undefined" && fileActionController ? fileActionController : null
    }
    function networkMonitor() {
        return typeof localNetworkMonitor !== "undefined" && localNetworkMonitor ? localNetworkMonitor : null
    }
    function subscriptionService() {
        return typeof transactionSubscriptionService !== "undefined" && transactionSubscriptionService
                ? transactionSubscriptionService : null
    }
    function textCollator() { return typeof textCollation !== "undefined" && textCollation ? textCollation : null }
    function announcer() {
        return typeof accessibilityAnnouncer !== "undefined" && accessibilityAnnouncer ? accessibilityAnnouncer : null
    }
    function accessibilityBridge() {
        return typeof androidAccessibilityInput !== "undefined" && androidAccessibilityInput
                ? androidAccessibilityInput : null
    }
    function aiVoiceCommandControllerObject() {
        return typeof aiVoiceCommandController !== "undefined" && aiVoiceCommandController ? aiVoiceCommandController
                                                                                           : null
    }
    function logControllerObject() {
        return typeof logController !== "undefined" && logController ? logController : null
    }
    function voicePackageControllerObject() {
        return typeof voicePackageController !== "undefined" && voicePackageController ? voicePackageController : null
    }
    function updateControllerObject() {
        return typeof updateController !== "undefined" && updateController ? updateController : null
    }
    function screenReaderTouchModeContext() {
        return typeof screenReaderTouchMode !== "undefined" && screenReaderTouchMode === true
    }
    // qmllint enable unqualified
    readonly property bool hasLogin: loginControllerObject() !== null
    readonly property bool hasPayment: paymentControllerObject() !== null
    readonly property bool hasCashier: cashierObject() !== null
    readonly property bool hasSettings: settingsObject() !== null
    readonly property bool hasGroupBuy: groupBuyControllerObject() !== null
    readonly property bool hasComplaints: complaintControllerObject() !== null
    readonly property bool hasTextCollation: textCollator() !== null
    function loggedIn() { return hasLogin && loginControllerObject().authenticated === true }
    function settingsValue(name) { return hasSettings ? settingsObject()[name] : undefined }

    // Shared state of the areas; each area drives its own part.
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
    property var desktopAmountFocusItem: null
    // The amount of the layout on screen: the wide layout's field or the narrow collect tab's display.
    function amountFocusItem() { return PaymentFlow.amountFocusItem(page) }
    property string lastManualScanSubmittedText: ""
    property bool smartScannerConnectionFailureAnnounced: false
    property bool smartScannerConnectionAnnounced: false
    property bool desktopStartupPromptCompleted: false
    property string unattendedDefaultAmountText: ""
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

    // Palette and page themes; the bodies are in cashier/PageThemes.js and PageFlow.js.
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
    function pageThemeOption(value) { return PageFlow.pageThemeOption(page, value) }
    function themeColorOf(entry, key, dark) { return PageThemes.color(entry, key, dark) }
    function themeColor(key) { return PageThemes.color(pageThemeOption(pageThemeValue), key, darkMode) }
    function themeFeedbackColor(baseColor, strong) { return PageFlow.themeFeedbackColor(page, baseColor, strong) }
    function themeAnimationColor(baseColor) {
        return darkMode ? Qt.lighter(baseColor, 1.28) : Qt.darker(baseColor, 1.16)
    }
    function currentPageThemeLabel() { return pageThemeOption(pageThemeValue).label }
    function selectPageTheme(value) { PageFlow.selectPageTheme(page, value) }
    function selectThemeMode(value) { PageFlow.selectThemeMode(page, value) }
    readonly property alias themeSheet: themeSheet

    PageOverlay {
        id: themeSheet

        registry: overlays
        backOrder: 225
        source: Qt.resolvedUrl("cashier/ThemeSheet.qml")
    }

    // Titles.
    function pageTitle() { return PageFlow.pageTitle(page) }
    function mainTabTitle(tabIndex) { return PageFlow.mainTabTitle(page, tabIndex) }

    // The registry of the sheets, dialogs and popups below: each is a PageOverlay, made on first use.
    readonly property alias overlays: overlays

    OverlayRegistry {
        id: overlays

        page: page
        desktopMode: page.desktopKeys
        // What a key brings up first besides the overlays: the tab the settings open over, the product
        // checkout and the reminder manager.
        aheadFiles: [Qt.resolvedUrl("cashier/MineTab.qml"), Qt.resolvedUrl("cashier/retail/DesktopRetailWorkspace.qml"),
            Qt.resolvedUrl("../reminders/ReminderManagerPopup.qml")]
        onFunctionKeyForwarded: event => page.handleDesktopFunctionShortcut(event)
        onKeyboardHandedBack: opener => page.focusAfterOverlay(opener)
    }

    // Notices, login prompts and the exit question; the bodies are in cashier/PageFlow.js.
    function showVisibleNotice(message, announceIt) { PageFlow.showVisibleNotice(page, message, announceIt) }
    function requireBusinessLogin(action) { return PageFlow.requireBusinessLogin(page, action) }
    function showLoginPrompt(message, cancelTab, action) {
        return PageFlow.showLoginPrompt(page, message, cancelTab, action)
    }
    function requireMineLogin(action) { return PageFlow.requireMineLogin(page, action) }
    function openOrderManagementTab() { PageFlow.openOrderManagementTab(page) }
    function openLoginFromPrompt() { PageFlow.openLoginFromPrompt(page) }
    function announce(text) { PageFlow.announce(page, text) }
    function withdrawAnnouncement(text) { PageFlow.withdrawAnnouncement(page, text) }
    function speakSystem(text) { PageFlow.speakSystem(page, text) }
    readonly property alias transientNoticePopup: transientNoticePopup
    readonly property alias transientNoticeTimer: pageEvents.transientNoticeTimer

    PageOverlay {
        id: transientNoticePopup

        registry: overlays
        source: Qt.resolvedUrl("cashier/TransientNoticePopup.qml")
    }
    readonly property alias startupNoticeDialog: startupNoticeDialog

    // What the start found wrong with the station's files; last in the back order: it came first.
    PageOverlay {
        id: startupNoticeDialog

        registry: overlays
        backOrder: 400
        blocksTabSwitch: true
        blocksAmountKeys: true
        source: Qt.resolvedUrl("cashier/StartupNoticeDialog.qml")
    }
    readonly property alias loginPromptDialog: loginPromptDialog

    PageOverlay {
        id: loginPromptDialog

        registry: overlays
        backOrder: 170
        blocksTabSwitch: true
        source: Qt.resolvedUrl("cashier/LoginPromptDialog.qml")
    }
    readonly property alias exitConfirmDialog: exitConfirmDialog

    PageOverlay {
        id: exitConfirmDialog

        registry: overlays
        backOrder: 160
        blocksTabSwitch: true
        source: Qt.resolvedUrl("cashier/ExitConfirmDialog.qml")
    }

    // Native text input blocks.
    function pushDesktopNativeTextInputBlock() { PageFlow.pushDesktopNativeTextInputBlock(page) }
    function popDesktopNativeTextInputBlock() { PageFlow.popDesktopNativeTextInputBlock(page) }

    // Accessibility helpers; the bodies are in cashier/PageAccessibility.js.
    function a11yLog(message) { A11y.a11yLog(page, message) }
    function playAndroidTapFeedback(source) {
        return A11y.playAndroidTapFeedback(page, source,
                                           feedback(), settingsObject())
    }
    function editableAccessibleName(label, value) { return Values.textOf(label) }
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
    function triggerWindowConfirmKey(control, event) { return A11y.triggerWindowConfirmKey(page, control, event) }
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
    function keepFocusedItemInFlickable(flickable, item, edgePadding) {
        A11y.keepFocusedItemInFlickable(flickable, item, edgePadding)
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
    function pollScreenReaderState() { A11y.pollScreenReaderState(page) }

    // Identity check and password change; the bodies are in cashier/SecurityFlow.js.
    property string securityReason: ""
    property string securityDetail: ""
    property string securityPasswordText: ""
    property string securityMessage: ""
    property bool securityError: false
    property bool securityPasswordRequired: false
    property var securityVerifiedCallback: null
    // The request now shown, and the request the running system verification belongs to.
    property int securityCheckTag: 0
    property int securitySystemCheckTag: 0
    readonly property alias securityDialog: securityDialog
    readonly property var securityPasswordField: securityDialog.item ? securityDialog.item.passwordField : null
    readonly property alias changePasswordDialog: changePasswordDialog
    readonly property alias changePasswordCloseTimer: changePasswordCloseTimer
    function securityServices() {
        return { login: loginControllerObject(), security: securityControllerObject() }
    }
    function requestSecurityVerification(reason, detail, callback) { SecurityFlow.request(page, reason, detail, callback) }
    function completeSecurityVerification() { SecurityFlow.complete(page) }
    function verifySecurityPassword() { SecurityFlow.verifyPassword(page) }
    function cancelSecurityVerification() { SecurityFlow.cancelDialog(page) }
    function currentAccountBiometricEnabled() { return SecurityFlow.currentAccountBiometricEnabled(page) }
    function handleBiometricRequestFinished(operation, success, message) {
        SecurityFlow.handleFinished(page, operation, success, message)
    }
    function toggleAccountBiometric() { SecurityFlow.toggleAccountBiometric(page) }
    function hideNativePasswordInput(field) { SecurityFlow.hideNativePasswordInput(field) }
    function resetSecurityPasswordInput() { SecurityFlow.resetSecurityPasswordInput(page) }
    function resetAccountManagePasswordInput() { SecurityFlow.resetAccountManagePasswordInput(page) }
    function securityDialogAboutToHide() { SecurityFlow.dialogAboutToHide(page) }
    function securityDialogClosed() { SecurityFlow.dialogClosed(page) }
    function openChangePasswordDialog() { SecurityFlow.openChangePassword(page) }
    function confirmVoiceSettingsCommand(text) { SecurityFlow.confirmVoiceSettingsCommand(page, text) }
    function submitChangePassword() { SecurityFlow.submitChangePassword(page) }
    function clearChangePasswordTexts() { SecurityFlow.clearChangePassword(page) }

    Connections {
        target: page.securityServices().security
        ignoreUnknownSignals: true

        function onBiometricRequestFinished(operation, success, message) {
            page.handleBiometricRequestFinished(operation, success, message)
        }
    }

    PageOverlay {
        id: changePasswordDialog

        registry: overlays
        source: Qt.resolvedUrl("cashier/ChangePasswordDialog.qml")
    }

    Timer {
        id: changePasswordCloseTimer

        interval: 900
        onTriggered: changePasswordDialog.close()
    }

    PageOverlay {
        id: securityDialog

        registry: overlays
        compiledAhead: true
        source: Qt.resolvedUrl("cashier/SecurityDialog.qml")
    }
    // Mine tab and account management; the bodies are in cashier/AccountFlow.js.
    property string accountManageUsername: ""
    property string accountManagePassword: ""
    property string accountManageRemark: ""
    property string accountManageMessage: ""
    property bool accountManageError: false
    property var accountManagePasswordField: null
    // The visible order list reloads this long after an account change.
    property int accountChangeOrdersRefreshDelayMs: 500
    readonly property alias accountSheet: accountSheet
    function loggedInMasterAccount() { return AccountFlow.loggedInMasterAccount(page) }
    function savedAccountRecords() { return AccountFlow.savedAccountRecords(page) }
    function savedAccountSummary() { return AccountFlow.savedAccountSummary(page) }
    function afterAccountChanged() { AccountFlow.afterAccountChanged(page) }
    function openAccountManagement() { AccountFlow.openAccountManagement(page) }
    function setAccountManageMessage(message, isError) { AccountFlow.setAccountManageMessage(page, message, isError) }
    function switchManagedAccount(accountId) { AccountFlow.switchManagedAccount(page, accountId) }
    function removeManagedAccount(accountId) { AccountFlow.removeManagedAccount(page, accountId) }
    function saveManagedAccount() { AccountFlow.saveManagedAccount(page) }
    function logoutCurrentAccount(source) { AccountFlow.logoutCurrentAccount(page, source) }

    PageOverlay {
        id: accountSheet

        registry: overlays
        blocksAmountKeys: true
        source: Qt.resolvedUrl("cashier/AccountSheet.qml")
    }

    // The login controller's and the log controller's signals.
    Connections {
        target: page.loginControllerObject()
        ignoreUnknownSignals: true

        function onAccountChanged() { AccountFlow.accountChanged(page) }
        function onAuthenticatedChanged() { AccountFlow.authenticatedChanged(page) }
        function onSessionIdentityChanged() { AccountFlow.sessionIdentityChanged(page) }
        function onSessionRestored() { AccountFlow.sessionRestored(page) }
    }

    Connections {
        target: page.logControllerObject()
        ignoreUnknownSignals: true

        function onUploadFinished(ok, message, logId) { BackupFlow.logUploadFinished(page, ok, message) }
        function onUploadMessageChanged() {
            AccountFlow.logUploadMessageChanged(page, page.logControllerObject().uploadMessage)
        }
    }

    // Updates: the check, its notices and the dialog; the bodies are in cashier/UpdateFlow.js.
    function requestUpdateCheck(manual) { UpdateFlow.requestUpdateCheck(page, manual) }
    function updateReleaseNotesText() { return UpdateFlow.releaseNotesText(page) }
    function showUpdateNotice(message) { UpdateFlow.showUpdateNotice(page, message) }

    Connections {
        target: page.updateControllerObject()
        ignoreUnknownSignals: true

        function onUpdatePromptRequested() { updateDialog.open() }
        function onUpdateNoticeRequested(message) { page.showUpdateNotice(message) }
        function onMessageChanged() {
            const updates = page.updateControllerObject()
            if (updates.updateAvailable === true && String(updates.message).length > 0 && page.activeTab === 2)
                page.announce(updates.message)
        }
    }

    // Keys, shortcuts, start focus and back navigation; the bodies are in cashier/KeyRouting.js.
    function keyRoutingServices() {
        return { scan: scanBuffer(), permission: permissions(), groupBuy: groupBuyControllerObject() }
    }
    function switchDesktopMainTab(direction) { return KeyRouting.switchMainTab(page, direction) }
    function desktopMainTabSwitchBlocked() { return KeyRouting.mainTabSwitchBlocked(page) }
    function windowDialogHoldsKeyboard() { return KeyRouting.windowDialogHoldsKeyboard(page, page.Window.activeFocusItem) }
    function handleDesktopFunctionShortcut(event) { return KeyRouting.handleFunctionShortcut(page, event) }
    function closeDesktopShortcutOverlays() { KeyRouting.closeShortcutOverlays(page) }
    function prepareDesktopShortcut() { KeyRouting.prepareShortcut(page) }
    function focusDesktopPaymentShortcut() { KeyRouting.focusPayment(page) }
    function focusDesktopCouponShortcut() { KeyRouting.focusCoupon(page) }
    function focusDesktopUnattendedVerifyShortcut() { KeyRouting.focusUnattendedVerify(page) }
    function toggleDesktopRetailShortcut() { return KeyRouting.toggleRetail(page) }
    function focusDesktopRetailShortcut() { return KeyRouting.focusRetail(page) }
    function closeTopOverlayForBack() { return KeyRouting.closeTopOverlayForBack(page) }
    function handleBackNavigation(event) { return KeyRouting.handleBackNavigation(page, event) }
    function handleAndroidBackRequest() { return KeyRouting.handleAndroidBackRequest(page) }
    function handleScannerKey(event) { KeyRouting.handleScannerKey(page, event) }
    function showKeyboardForField(field) { KeyRouting.showKeyboardForField(page, field) }
    function hideKeyboardForFocusOnly(field) { KeyRouting.hideKeyboardForFocusOnly(page, field) }
    function applyLatinInputMode(applicationState) { KeyRouting.applyLatinInputMode(page, applicationState) }
    function handleDesktopCloseRequest() { return Settings.handleDesktopCloseRequest(page) }

    // Application-wide: they work wherever the station's keyboard is, also in a window that has the
    // keys without being active (no window manager gave it the focus).
    Shortcut {
        sequence: "Ctrl+Tab"
        context: Qt.ApplicationShortcut
        enabled: !page.mobilePlatform && page.visible && !page.windowDialogHoldsKeyboard()
        onActivated: page.switchDesktopMainTab(1)
    }

    Shortcut {
        sequence: "Ctrl+Shift+Tab"
        context: Qt.ApplicationShortcut
        enabled: !page.mobilePlatform && page.visible && !page.windowDialogHoldsKeyboard()
        onActivated: page.switchDesktopMainTab(-1)
    }

    Shortcut {
        sequence: "F5"
        enabled: page.desktopKeys && page.visible && !page.overlays.functionKeysHeld()
        onActivated: page.toggleManualVoiceCommand()
    }

    Shortcut {
        sequence: "F1"
        context: Qt.ApplicationShortcut
        enabled: page.desktopKeys && page.visible && page.loggedIn() && !page.overlays.functionKeysHeld()
        onActivated: page.focusDesktopPaymentShortcut()
    }

    Connections {
        target: Qt.application

        function onStateChanged(state) {
            page.applyLatinInputMode(state)
            if (page.couponImagePickerAwaitingResult)
                page.couponImagePickerTimer.restart()
            if (state === Qt.ApplicationActive)
                PermissionFlow.applicationActivated(page)
        }
    }
    Component.onDestruction: KeyRouting.releaseLatinInputMode(page)
    Keys.onPressed: function (event) {
        KeyRouting.handlePageKey(page, event)
    }
    function focusPageStart() { PageFlow.focusPageStart(page, Window.activeFocusItem, Overlay.overlay) }
    // The item that has the keyboard now: a sheet notes it as its opener.
    function keyboardFocusItem() { return Window.activeFocusItem }
    function focusAfterOverlay(opener) {
        PageFlow.focusAfterOverlay(page, Window.activeFocusItem, Overlay.overlay, opener)
    }
    function focusShownTabStart() { PageFlow.focusShownTabStart(page) }
    // A layout shown: on the next turn, when the other one is hidden, as after a sheet.
    function layoutShown() { Qt.callLater(page.focusAfterOverlay, null) }
    onVisibleChanged: {
        PageFlow.scheduleStartFocus(page)
        PageFlow.visibilityChanged(page)
    }
    Component.onCompleted: {
        PageFlow.pageStarted(page, Window.window)
        PageFlow.scheduleStartFocus(page)
    }

    // Value helpers; the bodies are in cashier/PageValues.js.
    function keypadAccessibleName(key) { return Values.keypadAccessibleName(key) }
    function parseRecords(json) { return Values.parseRecords(json) }
    function firstValue(object, keys, fallback) { return Values.firstValue(object, keys, fallback) }
    function identifierTextValue(value) { return Values.identifierTextValue(value) }
    function numberValue(value, fallback) { return Values.numberValue(value, fallback) }
    function formatCents(cents) { return Values.formatCents(cents) }
    function formatCompactCents(cents) { return Values.formatCompactCents(cents) }
    function formatYuan(value) { return Values.formatYuan(value) }
    function normalizedAmountText(value) { return Values.normalizedAmountText(value) }
    function amountCentsFromText(value) { return Values.amountCentsFromText(value) }
    function isUnattendedAmountText(value) { return Values.isUnattendedAmountText(value) }
    function isDouyinCouponCode(code) { return Values.isDouyinCouponCode(code) }
    function isMeituanCouponCode(code) { return Values.isMeituanCouponCode(code) }
    function isPaymentAuthCode(code) { return Values.isPaymentAuthCode(code) }
    function unattendedInputKind(value) { return Values.unattendedInputKind(value) }
    function currentStoreName() {
        return Values.currentStoreName(hasLogin ? loginControllerObject().storeName : "",
                                       hasPayment ? paymentControllerObject().terminalName : "")
    }
    function voiceTerminalIdList() {
        return Values.voiceTerminalIdList(hasSettings ? settingsObject().voiceTerminalIds : "")
    }
    function voiceTerminalSelected(terminalId) { return PageFlow.voiceTerminalSelected(page, terminalId) }
    function setVoiceTerminalSelected(terminalId, selected) {
        PageFlow.setVoiceTerminalSelected(page, terminalId, selected)
    }
    function serialScannerPortNames() { return PageFlow.serialScannerPortNames(page) }
    function modeIndex(model, value) { return Values.modeIndex(model, value) }
    function modeValue(model, index) { return Values.modeValue(model, index) }
    function modeLabel(model, value) { return Values.modeLabel(model, value) }
    function unattendedDefaultAmountCents() {
        return hasSettings ? Number(settingsObject().unattendedDefaultAmountCents) : 0
    }
    function unattendedDefaultAmountLabel() { return PageFlow.unattendedDefaultAmountLabel(page) }
    function formattedUnattendedDefaultAmountText() { return PageFlow.formattedUnattendedDefaultAmountText(page) }
    function syncUnattendedDefaultAmountText() { unattendedDefaultAmountText = formattedUnattendedDefaultAmountText() }
    function updateUnattendedDefaultAmount(value) { PageFlow.updateUnattendedDefaultAmount(page, value) }
    function paymentMethodToken(order) { return orderValues(order).methodToken }
    function paymentMethodText(order) { return orderValues(order).methodText }

    // Payment terminals; the bodies are in cashier/Terminals.js.
    property var terminals: []
    property string orderShopFilter: "all"
    function refreshTerminals() { Terminals.refreshTerminals(page) }
    function terminalSelectorText() { return Terminals.terminalSelectorText(page) }
    function terminalDisplayName(terminal) { return Terminals.terminalDisplayName(page, terminal) }
    // Sort keys and search blobs of `terminals`, built once per list or store order change
    // rather than on every search keystroke.
    // The cache lives in a constant holder so filling it from inside a binding notifies nothing.
    property int terminalsRevision: 0
    readonly property var terminalSortState: ({ cache: null })
    onTerminalsChanged: ++terminalsRevision
    function terminalSortEntries() { return Terminals.terminalSortEntries(page) }
    // Row indexes of the entries in display order: store position, then shop, display name
    // and id in locale order.
    function terminalSortOrder(entries) { return Terminals.terminalSortOrder(page, entries) }
    // The same order through localeCompare, for an engine without the collation helper.
    function localeTerminalSortOrder(entries) { return Terminals.localeTerminalSortOrder(page, entries) }
    function orderedTerminals() { return Terminals.orderedTerminals(page) }
    function terminalSearchBlob(terminal) { return Terminals.terminalSearchBlob(page, terminal) }
    function filteredTerminals() { return Terminals.filteredTerminals(page) }
    function selectedFilteredTerminalIndex() { return Terminals.selectedFilteredTerminalIndex(page) }
    function loadPaymentTerminals() { Terminals.loadPaymentTerminals(page) }
    function maybePromptTerminalSelection() { Terminals.maybePromptTerminalSelection(page) }
    function ensurePaymentTerminalSelected() { return Terminals.ensurePaymentTerminalSelected(page) }
    function confirmTerminal(terminal) { return Terminals.confirmTerminal(page, terminal) }
    readonly property alias terminalSheet: terminalSheet

    PageOverlay {
        id: terminalSheet

        registry: overlays
        backOrder: 230
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        source: Qt.resolvedUrl("cashier/TerminalSheet.qml")
    }
    readonly property bool ordersRefreshOnTerminalChange: page.loggedIn()
                                                          && (page.desktopMode ? page.activeTab === 0 : page.activeTab === 1)

    // Payment: its state, the amount, the payment popups and their events; bodies in cashier/PaymentFlow.js.
    readonly property var finalPaymentStates: [qsTr("支付成功"), qsTr("支付失败"), qsTr("已取消"), qsTr("状态未知")]
    function paymentStateText() { return hasPayment ? String(paymentControllerObject().stateText || "") : "" }
    function paymentStateIsFinal(state) { return finalPaymentStates.indexOf(state) >= 0 }
    function paymentStateIsPending(state) { return state === qsTr("等待顾客支付") || state === qsTr("确认支付中") }
    function paymentDisplayStatusText() { return PaymentFlow.paymentDisplayStatusText(page) }
    function paymentDisplayStatusColor() { return PaymentFlow.paymentDisplayStatusColor(page) }
    function paymentQrCode() { return hasPayment ? String(paymentControllerObject().qrCode || "") : "" }
    function qrPaymentSuccessVisible() { return paymentQrCode().length > 0 && paymentStateText() === qsTr("支付成功") }
    function paymentActionBusy() { return PaymentFlow.paymentActionBusy(page) }
    function paymentCanBeCancelled() { return PaymentFlow.paymentCanBeCancelled(page) }
    // A modal popup of the page is open: nothing under it takes the focus.
    function pageModalPopupOpen() { return PaymentFlow.pageModalPopupOpen(page) }
    function cashierInlineMessageText() { return PaymentFlow.cashierInlineMessageText(page) }
    function shouldAnnounceCashierInlineMessage(message, desktopLayout) {
        return PaymentFlow.shouldAnnounceCashierInlineMessage(page, message, desktopLayout)
    }
    function paymentActionButtonText(label) { return PaymentFlow.paymentActionButtonText(page, label) }
    function createQrPayment(couponPrepared) { PaymentFlow.createQrPayment(page, couponPrepared) }
    function createLakalaMisPayment(misType) { PaymentFlow.createLakalaMisPayment(page, misType) }
    function scanSheetOpenForPayment() { return scanSheet.isOpen && scanPurpose === "payment" }
    function handlePaymentStateChanged() { PaymentFlow.handlePaymentStateChanged(page) }
    function reportVerificationPaymentFailure(state) { PaymentFlow.reportVerificationPaymentFailure(page, state) }
    function paymentSuccessText() { return PaymentFlow.paymentSuccessText(page) }
    function showPaymentSuccessUi(source, paymentMethod) {
        PaymentFlow.showPaymentSuccessUi(page, source, paymentMethod)
    }
    function clearCurrentPaymentFlow(closeScanSheet, refocusAmount) {
        return PaymentFlow.clearCurrentPaymentFlow(page, closeScanSheet, refocusAmount)
    }
    function dismissEndedPayment() { PaymentFlow.dismissEndedPayment(page) }
    function endSessionPayments() { PaymentFlow.endSessionPayments(page) }
    function paymentOutcomeUnknown() { return PaymentFlow.paymentOutcomeUnknown(page) }
    function dismissUnknownPayment() { return PaymentFlow.dismissUnknownPayment(page) }
    function lostAnswerCandidates() { return PaymentFlow.lostAnswerCandidates(page) }
    function lostAnswerCandidateDetails() { return PaymentFlow.lostAnswerCandidateDetails(page) }
    function acceptLostAnswerCandidate(orderIdText) { return PaymentFlow.acceptLostAnswerCandidate(page, orderIdText) }
    function refuseWhileOutcomeUnknown() { return PaymentFlow.refuseWhileOutcomeUnknown(page) }
    function requestCancelQrPayment() { PaymentFlow.requestCancelQrPayment(page) }
    function confirmCancelQrPayment() { PaymentFlow.confirmCancelQrPayment(page) }
    function handleBarcodePaymentConfirmPrompt() { PaymentFlow.handleBarcodePaymentConfirmPrompt(page) }
    // The status poll runs while a payment is pending on the collect tab or the payment scan sheet.
    readonly property bool paymentStatusPollActive: paymentActionBusy() && (activeTab === 0 || scanSheetOpenForPayment())
    function handleCashierAmountInputKey(event) { return PaymentFlow.handleCashierAmountInputKey(page, event) }
    function handleDesktopCashierKey(event) { return PaymentFlow.handleDesktopCashierKey(page, event) }
    function cashierAmountAccessibleText() {
        return qsTr("收款金额 ") + (hasCashier ? cashierObject().amountText : "") + qsTr(" 元")
    }
    function announceDesktopAmount() { announce(cashierAmountAccessibleText()) }
    function cashierCanCollect() { return hasCashier && cashierObject().canCollect === true }
    function cashierAmountCents() { return hasCashier ? Number(cashierObject().amountCents) : 0 }
    function cashierAmountText() { return hasCashier ? String(cashierObject().amountText) : "" }
    property int desktopPaymentMode: 0
    function selectDesktopPaymentMode(mode) { RetailFlow.selectMode(page, mode) }
    // The WeChat coupon step before a code or QR payment: the goods tags of the fitting rules, with the
    // cashier's choice of a manual rule; the bodies are in cashier/settings/WechatCouponFlow.js.
    property string pendingWechatPaymentKind: ""
    property var pendingWechatAutomaticCoupons: []
    property var pendingWechatManualCoupons: []
    function matchingWechatCoupons(amountCents, manual) {
        return CouponRuleFlow.matchingCoupons(page, amountCents, manual)
    }
    function uniqueWechatCouponTags(coupons) { return CouponRules.uniqueWechatCouponTags(coupons) }
    function beginWechatCouponPayment(kind, suppressManual) { return CouponRuleFlow.begin(page, kind, suppressManual) }
    function continueWechatCouponPayment(kind, automaticCoupons, manualCoupon) {
        return CouponRuleFlow.continuePayment(page, kind, automaticCoupons, manualCoupon)
    }
    function chooseWechatCouponForPayment(manualCoupon) { CouponRuleFlow.chooseManualCoupon(page, manualCoupon) }
    function wechatCouponSelectPopupClosed() { CouponRuleFlow.selectPopupClosed(page) }
    function clearWechatPaymentCoupons() { CouponRuleFlow.clearPaymentCoupons(page) }
    function stopBarcodePaymentConfirmPrompt() { PaymentFlow.stopBarcodePaymentConfirmPrompt(page) }
    readonly property alias wechatCouponSelectPopup: wechatCouponSelectPopup

    PageOverlay {
        id: wechatCouponSelectPopup

        registry: overlays
        backOrder: 50
        blocksTabSwitch: true
        blocksAmountKeys: true
        source: Qt.resolvedUrl("cashier/WechatCouponSelectPopup.qml")
    }
    readonly property alias desktopQrPaymentPopup: desktopQrPaymentPopup

    PageOverlay {
        id: desktopQrPaymentPopup

        registry: overlays
        source: Qt.resolvedUrl("cashier/DesktopQrPaymentPopup.qml")
    }
    readonly property alias cancelQrPaymentDialog: cancelQrPaymentDialog

    PageOverlay {
        id: cancelQrPaymentDialog

        registry: overlays
        backOrder: 150
        blocksTabSwitch: true
        blocksAmountKeys: true
        source: Qt.resolvedUrl("cashier/CancelQrPaymentDialog.qml")
    }

    // With nothing above it open, a back step asks to cancel a payment that can still be cancelled.
    PageOverlay {
        registry: overlays
        backOrder: 310
        backAction: function () { return KeyRouting.askToCancelPayment(page) }
    }
    readonly property alias paymentStatusPollTimer: paymentEvents.paymentStatusPollTimer
    readonly property alias paymentSuccessResetTimer: paymentEvents.paymentSuccessResetTimer
    readonly property alias scanPaymentSuccessCloseTimer: paymentEvents.scanPaymentSuccessCloseTimer
    readonly property alias barcodePaymentConfirmPromptTimer: paymentEvents.barcodePaymentConfirmPromptTimer

    PaymentEvents {
        id: paymentEvents

        payment: page.paymentControllerObject()
        pollActive: page.paymentStatusPollActive
        onConfirmPromptDue: page.handleBarcodePaymentConfirmPrompt()
        onPaymentResultCleared: page.resumeAiVoiceAfterPayment(600)
        onScanSuccessCloseDue: PaymentFlow.closeScanSheetAfterSuccess(page)
        onPaymentStateChanged: page.handlePaymentStateChanged()
        onPaymentSucceeded: (orderId, amountCents, method) => PaymentFlow.paymentSucceeded(page, orderId, amountCents, method)
        onQrCodeChanged: PaymentFlow.qrCodeChanged(page)
        onTerminalsChanged: Terminals.terminalsChanged(page)
        onTerminalChanged: Terminals.terminalChanged(page)
    }

    // Scanning: the smart scanner, the scan sheet, coupon pictures; bodies in cashier/ScanRouting.js, ScanSheetFlow.js.
    function playScanSuccessCue() { PageFlow.playScanSuccessCue(page) }
    function smartScannerReady() { return ScanRouting.smartScannerReady(page) }
    function activateDesktopSmartScan(purpose, force) { return ScanRouting.activate(page, purpose, force) }
    function deactivateDesktopSmartScan(purpose) { ScanRouting.deactivate(page, purpose) }
    function finishDesktopSmartScan(purpose) { ScanRouting.finish(page, purpose) }
    function resetDesktopSmartScanBlock(purpose) { ScanRouting.resetBlock(page, purpose) }
    function requestDesktopCouponSmartScan(force) { return ScanRouting.requestDesktopCoupon(page, force) }
    function groupBuyTypeForCode(code) { return ScanRouting.groupBuyTypeForCode(code) }
    function handleSerialScanCompleted(code, fromSerial) { return ScanRouting.handleCompleted(page, code, fromSerial) }
    function completeScan(code, amountAccepted) { ScanRouting.complete(page, code, amountAccepted) }
    function handleAndroidScanKey(event) { ScanRouting.androidScanKey(page, event) }
    function scanSheetAmountCents() { return ScanSheetFlow.amountCents(page) }
    function shouldShowDesktopSmartScannerMissingPrompt() { return ScanRouting.shouldShowMissingPrompt(page) }
    function maybeShowDesktopSmartScannerMissingPrompt() { ScanRouting.maybeShowMissingPrompt(page) }
    function retryDesktopSmartScannerDetection() { ScanRouting.retryDetection(page) }
    function completeDesktopSmartScannerRetry() { ScanRouting.completeRetry(page) }
    function monitorSmartScannerConnection() { ScanRouting.monitorConnection(page) }
    function startScan(purpose, couponPrepared, suppressManualCoupons) {
        ScanSheetFlow.startScan(page, purpose, couponPrepared, suppressManualCoupons)
    }
    function completeCameraPermissionGranted() { ScanSheetFlow.completeCameraPermissionGranted(page) }
    function openScanAfterCameraPermissionGranted() { ScanSheetFlow.openScanAfterCameraPermissionGranted(page) }
    function openScanSheet() { ScanSheetFlow.openScanSheet(page) }
    function closeScanSheetSteps() { ScanSheetFlow.closeScanSheetSteps(page) }
    function openNativeCameraScan(promptMessage) { ScanSheetFlow.openNativeCameraScan(page, promptMessage) }
    function chooseCouponImageForScan() { ScanSheetFlow.chooseCouponImageForScan(page) }
    function decodeCouponImageFromFile(fileUrl) { ScanSheetFlow.decodeCouponImageFromFile(page, fileUrl) }
    function pollCouponImagePickerResult() { ScanSheetFlow.pollCouponImagePickerResult(page) }
    function pollNativeCameraScanResult() { ScanSheetFlow.pollNativeCameraScanResult(page) }
    function androidPaymentSmartScannerConfigured() { return ScanSheetFlow.androidPaymentSmartScannerConfigured(page) }
    function prepareScanSheetSmartScanner() { return ScanSheetFlow.prepareScanSheetSmartScanner(page) }
    function smartScannerPreferredForCurrentScan() { return ScanSheetFlow.smartScannerPreferredForCurrentScan(page) }
    function scanSheetUsesSmartScanner() { return ScanSheetFlow.scanSheetUsesSmartScanner(page) }
    function looksLikeScannerText(text, purpose) { return ScanSheetFlow.looksLikeScannerText(text, purpose) }
    function autoSubmitManualScanInput(text) { return ScanSheetFlow.autoSubmitManualScanInput(page, text) }
    property var fixedQrSettingsButton: null
    // How long the scan sheet's manual field waits after the last key before it sends a code by itself.
    property int manualScanAutoSubmitMs: 1000
    // One loop of the scan sheet's phone-on-the-box picture.
    property int smartScannerAnimationPeriodMs: 2000
    readonly property alias unknownSetAsideDialog: unknownSetAsideDialog

    PageOverlay {
        id: unknownSetAsideDialog

        registry: overlays
        backOrder: 185
        blocksTabSwitch: true
        blocksAmountKeys: true
        source: Qt.resolvedUrl("cashier/UnknownPaymentSetAsideDialog.qml")
    }

    // Every set-aside of an unknown outcome asks first: `landing` takes the keys after, or
    // `afterSetAside` runs for a screen with its own next step.
    function askSetAsideUnknownPayment(opener, landing, afterSetAside) {
        if (!paymentOutcomeUnknown())
            return
        unknownSetAsideDialog.ensure().ask("payment", landing, afterSetAside)
    }
    function askSetAsideCounterSale(landing, afterSetAside) {
        if (!retailPaymentOutcomeUnknown())
            return
        unknownSetAsideDialog.ensure().ask("counterSale", landing, afterSetAside)
    }
    readonly property alias scanSheet: scanSheet

    PageOverlay {
        id: scanSheet

        registry: overlays
        compiledAhead: true
        backOrder: 190
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        source: Qt.resolvedUrl("cashier/ScanSheet.qml")
    }
    readonly property alias desktopSmartScannerMissingPopup: desktopSmartScannerMissingPopup

    PageOverlay {
        id: desktopSmartScannerMissingPopup

        registry: overlays
        source: Qt.resolvedUrl("cashier/SmartScannerMissingPopup.qml")
    }
    readonly property alias couponImageDialog: couponImageDialog

    PageOverlay {
        id: couponImageDialog

        registry: overlays
        takesPage: true
        FileDialog {
            id: couponImageFileDialog

            required property CashierPage page

            title: qsTr("选择卡券图片")
            nameFilters: [qsTr("图片文件 (*.png *.jpg *.jpeg *.bmp *.webp)"), qsTr("所有文件 (*)")]
            onAccepted: page.decodeCouponImageFromFile(selectedFile)
            onRejected: ScanSheetFlow.couponImageDialogRejected(page)

            FileDialogTexts {
                id: couponImageFileDialogTexts

                dialog: couponImageFileDialog
            }
        }
    }
    readonly property alias couponImagePickerTimer: scanEvents.couponImagePickerTimer
    readonly property alias nativeCameraScanTimer: scanEvents.nativeCameraScanTimer
    readonly property alias desktopSmartScannerMissingPromptTimer: scanEvents.desktopSmartScannerMissingPromptTimer
    readonly property alias smartScannerConnectionFailureTimer: scanEvents.smartScannerConnectionFailureTimer
    readonly property alias smartScannerConnectionSuccessTimer: scanEvents.smartScannerConnectionSuccessTimer
    readonly property alias desktopSmartScannerRetryTimer: scanEvents.desktopSmartScannerRetryTimer

    ScanEvents {
        id: scanEvents

        scanBuffer: page.scanBuffer()
        serialScanner: page.serialScanner()
        camera: page.cameraScanner()
        fixedQrDialog: fixedQrBindDialog.item
        onCouponImagePollDue: page.pollCouponImagePickerResult()
        onNativeCameraPollDue: page.pollNativeCameraScanResult()
        onMissingPromptDue: page.maybeShowDesktopSmartScannerMissingPrompt()
        onConnectionFailureDue: ScanRouting.connectionFailureTimeout(page)
        onConnectionSuccessDue: ScanRouting.connectionSuccessTimeout(page)
        onRetryDue: page.completeDesktopSmartScannerRetry()
        onCodeCompleted: code => ScanRouting.bufferCodeCompleted(page, code)
        onRawTextReceived: text => ScanRouting.rawTextReceived(page, text)
        onScannerReadinessChanged: ScanRouting.readinessChanged(page)
        onFixedQrLatinInputChanged: ScanRouting.fixedQrLatinInputChanged(page)
        onFixedQrScannerRequested: ScanRouting.fixedQrScannerRequested(page)
        onFixedQrScannerReleased: page.deactivateDesktopSmartScan("fixedQrBind")
        onFixedQrBound: page.showVisibleNotice(qsTr("绑定成功"))
        onFixedQrClosed: ScanRouting.fixedQrClosed(page)
        onCameraCodeDetected: code => page.completeScan(code, false)
        onCameraDecodeFailed: message => ScanRouting.cameraDecodeFailed(page, message)
    }

    // Order tab: ranges, order readers, filters, shops, group-buy rows and the queries; bodies in cashier/orders/.
    property string datePreset: "today"
    property string customStartTime: ""
    property string customEndTime: ""
    property string orderMinAmountText: ""
    property string orderMaxAmountText: ""
    property bool paymentDiscountOnly: false
    property bool paymentRefundOnly: false
    property var paymentOrders: []
    property var filteredPaymentOrderRows: []
    property var unfilteredPaymentOrderRows: []
    property var paymentSummaryCache: Orders.emptyPaymentSummary()
    property bool paymentOrderRowsCacheDirty: true
    function friendlyError(message, fallback) { return Orders.friendlyError(message, fallback) }
    function pad2(value) { return Orders.pad2(value) }
    function formatQueryDateTime(date) { return Orders.formatQueryDateTime(date) }
    function parseQueryDateTime(text, fallback) { return Orders.parseQueryDateTime(text, fallback) }
    function businessDayStartSetting() { return hasSettings ? String(settingsObject().businessDayStartTime || "") : "" }
    function businessStartParts() { return Orders.businessStartParts(businessDayStartSetting()) }
    function businessStartDate(year, month, day) { return Orders.businessStartDate(year, month, day, businessStartParts()) }
    function currentBusinessStartDate() { return Orders.currentBusinessStartDate(nowMs(), businessDayStartSetting()) }
    function shiftedBusinessStartDate(dayOffset) {
        return Orders.shiftedBusinessStartDate(nowMs(), businessDayStartSetting(), dayOffset)
    }
    function businessRangeForDay(dayOffset) { return Orders.businessRangeForDay(nowMs(), businessDayStartSetting(), dayOffset) }
    function businessRangeForMonth(monthOffset) {
        return Orders.businessRangeForMonth(nowMs(), businessDayStartSetting(), monthOffset)
    }
    function ensureCustomDateTimes() { OrderFilters.ensureCustomDateTimes(page) }
    function queryTimeType() { return 0 }
    function customRangeForPreset(preset) { return OrderFilters.customRangeForPreset(page, preset) }
    function orderValues(order) { return Orders.orderValues(orderControllerObject(), order) }
    function orderStatusNumber(order) { return orderValues(order).status }
    function parseDateTimeText(value) { return Orders.parseDateTimeText(orderControllerObject(), value) }
    function orderClosedByTimeout(order) { return Orders.orderClosed(orderValues(order), nowMs()) }
    function orderStatusText(order) { return Orders.orderStatusText(order, orderValues(order), nowMs()) }
    function translateOrderStatusText(text) { return Orders.translateOrderStatusText(text) }
    function orderStatusColor(order) { return Orders.orderStatusColor(orderValues(order), nowMs()) }
    function orderAmountYuan(order) { return orderValues(order).amount }
    function orderCouponYuan(order) { return orderValues(order).coupon }
    function orderFeeYuan(order) { return orderValues(order).fee }
    function orderRefundYuan(order) { return orderValues(order).refund }
    function orderNetYuan(order) { return orderValues(order).net }
    function orderReceivableYuan(order) { return orderValues(order).receivable }
    function orderIsEffective(order) { return orderValues(order).effective }
    function averageTicketExcludeCents() {
        const rules = orderControllerObject()
        return rules ? rules.averageTicketExcludeCents(hasSettings ? settingsObject().averageTicketExcludeAmounts : "") : []
    }
    function amountExcludedFromAverageTicket(amountYuan) {
        const rules = orderControllerObject()
        return !!rules && rules.amountExcludedFromAverageTicket(amountYuan, averageTicketExcludeCents())
    }
    function averageTicketValue(total, count) {
        const rules = orderControllerObject()
        return rules ? rules.averageTicketValue(total, count) : 0
    }
    function parseOrderAmountFilterCents(text) {
        const rules = orderControllerObject()
        return rules ? rules.orderAmountFilterCents(text) : -1
    }
    function orderAmountFilterBounds() {
        return Orders.orderAmountFilterBounds(orderControllerObject(), orderMinAmountText, orderMaxAmountText)
    }
    function orderAmountMatchesBounds(amountYuan, bounds) {
        return Orders.orderAmountMatchesBounds(amountYuan, bounds ? bounds : orderAmountFilterBounds())
    }
    function amountFilterTextFromCents(cents) { return Orders.amountFilterTextFromCents(cents) }
    function normalizeOrderAmountFilterDraft() { OrderFilters.normalizeOrderAmountFilterDraft(page) }
    function orderAmountFilterSummaryText() { return Orders.orderAmountFilterSummaryText(orderAmountFilterBounds()) }
    function emptyPaymentSummary() { return Orders.emptyPaymentSummary() }
    function buildPaymentSummary(rows) {
        return Orders.buildPaymentSummary(orderControllerObject(), rows, averageTicketExcludeCents())
    }
    function paymentSummary() { return paymentSummaryCache }
    function paymentFeatureFilter() {
        return { discountOnly: paymentDiscountOnly, refundOnly: paymentRefundOnly, bounds: orderAmountFilterBounds() }
    }
    function paymentOrderMatchesFeature(row, amountBounds) {
        return OrderFilters.paymentOrderMatchesFeature(page, row, amountBounds)
    }
    function buildFilteredPaymentOrders(applyFeatureFilter) {
        const rows = Orders.paymentOrderRows(orderControllerObject(), paymentOrders, paymentFeatureFilter(),
                                             averageTicketExcludeCents())
        return applyFeatureFilter === false ? rows.unfiltered : rows.filtered
    }
    function rebuildPaymentOrderRowsCache() { OrderFilters.rebuildPaymentOrderRowsCache(page) }
    function filteredPaymentOrders(applyFeatureFilter) {
        return OrderFilters.filteredPaymentOrders(page, applyFeatureFilter)
    }
    function orderSortTimeMillis(row) { return orderValues(row).sortMillis }
    function ensurePaymentOrderRowsCurrent() { OrderFilters.ensurePaymentOrderRowsCurrent(page) }
    function shareStatusText(order) { return Orders.shareStatusText(order) }
    function refundStatusText(refund) { return Orders.refundStatusText(refund) }
    function refundOrderNo(refund) { return Orders.refundOrderNo(refund) }
    function orderDetailSource() { return Orders.mergedOrderDetail(selectedPaymentOrderRow, selectedPaymentOrderDetail) }
    function orderDetailValue(keys, fallback) {
        return Orders.orderDetailValue(selectedPaymentOrderRow, selectedPaymentOrderDetail, keys, fallback)
    }
    function registerDesktopDetailRow(owner, row) { Orders.registerDesktopDetailRow(owner, row) }
    function unregisterDesktopDetailRow(owner, row) { Orders.unregisterDesktopDetailRow(owner, row) }
    function visibleDesktopDetailRows(owner) { return Orders.visibleDesktopDetailRows(owner) }
    function focusDesktopDetailRow(owner, currentRow, delta) { Orders.focusDesktopDetailRow(owner, currentRow, delta) }
    property string paymentChannelFilter: "all"
    property string groupPlatformFilter: "all"
    property string groupStatusFilter: "all"
    property string zelDeliveryModeFilter: "all"
    property string zelVerifyStatusFilter: "all"
    property string zelAfterSaleStatusFilter: "all"
    property int complaintStatusFilter: -1
    property string selectedStoreOrderKey: ""
    property var selectedPaymentOrderRow: ({})
    property var selectedPaymentOrderDetail: ({})
    property var groupOrders: []
    property var filteredGroupOrderRows: []
    property var unfilteredGroupOrderRows: []
    property var groupSummaryCache: GroupRows.emptyGroupSummary()
    property bool groupOrderRowsCacheDirty: true
    property bool orderRowsCacheRefreshPending: false
    function paymentInstitutionOrderLabel(order) { return OrderFields.paymentInstitutionOrderLabel(order) }
    function paymentInstitutionOrderValue(order) { return OrderFields.paymentInstitutionOrderValue(order) }
    function paymentChannelOrderLabel(order) { return OrderFields.paymentChannelOrderLabel(orderValues(order)) }
    function paymentChannelOrderValue(order) { return OrderFields.paymentChannelOrderValue(order) }
    function externalOrderValue(order) { return OrderFields.externalOrderValue(order) }
    function orderIdFromRow(row) { return OrderFields.orderIdFromRow(row) }
    function isAlipayOrder(order) { return OrderFields.isAlipayOrder(orderValues(order)) }
    function openIdValue(order) { return OrderFields.openIdValue(order, orderValues(order)) }
    function openIdLabel(order) { return OrderFields.openIdLabel(orderValues(order)) }
    function subOpenIdValue(order) { return OrderFields.subOpenIdValue(order) }
    function subOpenIdLabel(order) { return OrderFields.subOpenIdLabel(orderValues(order)) }
    function shouldShowSubOpenId(order) { return OrderFields.shouldShowSubOpenId(order, orderValues(order)) }
    function alipayAccountValue(order) { return OrderFields.alipayAccountValue(order, orderValues(order)) }
    function alipayUserIdValue(order) { return OrderFields.alipayUserIdValue(order, orderValues(order)) }
    function serviceProviderNameValue(order) { return OrderFields.serviceProviderNameValue(order) }
    function merchantNameValue(order) { return OrderFields.merchantNameValue(order) }
    function storeNameValue(order) { return OrderFields.storeNameValue(order) }
    function terminalForOrder(order) { return OrderFields.terminalForOrder(order, terminals) }
    function terminalNameValue(order) { return OrderFields.terminalNameValue(order, terminals) }
    function paymentChannelMerchantValue(order) { return OrderFields.paymentChannelMerchantValue(order) }
    function terminalCodeValue(order) { return OrderFields.terminalCodeValue(order) }
    function cashierValue() { return OrderFields.cashierValue(selectedPaymentOrderDetail) }
    function customerRemarkValue(order) { return OrderFields.customerRemarkValue(order) }
    function feeRateText(order) { return OrderFields.feeRateText(order) }
    function customerNameText(row) { return orderValues(row).customerName }
    function ordersHaveCustomerName(rows) { return OrderFilters.ordersHaveCustomerName(page, rows) }
    function orderDisplayTime(row) { return OrderFields.orderDisplayTime(row) }
    function objectValue(object, keys) { return OrderFields.objectValue(object, keys) }
    function orderAmountDetailText(order) { return OrderFields.orderAmountDetailText(orderValues(order)) }
    function orderCouponDetailText(order) { return OrderFields.orderCouponDetailText(orderValues(order)) }
    function orderDiscountSourceDetailText(order) {
        return OrderFields.orderDiscountSourceDetailText(order, orderValues(order))
    }
    function orderRefundDetailText(order) { return OrderFields.orderRefundDetailText(orderValues(order)) }
    function orderReceivableDetailText(order) { return OrderFields.orderReceivableDetailText(orderValues(order)) }
    function orderFeeDetailText(order) { return OrderFields.orderFeeDetailText(orderValues(order)) }
    function shareStatusDetailText(order) { return OrderFields.shareStatusDetailText(order) }
    function orderDiscountSourceText(order) { return OrderFields.orderDiscountSourceText(order, orderValues(order)) }
    function collectDiscountSourceTexts(value, result, depth) { OrderFields.collectDiscountSourceTexts(value, result, depth) }
    function discountSourceFieldNames(includeGenericNames) { return OrderFields.discountSourceFieldNames(includeGenericNames) }
    function addUniqueText(list, value) { OrderFields.addUniqueText(list, value) }
    function paymentOrderAccessibleText(row) { return OrderFields.paymentOrderAccessibleText(row, orderValues(row)) }
    function desktopPaymentOrderHeaders(showCustomerName) { return OrderFields.desktopPaymentOrderHeaders(showCustomerName) }
    function desktopPaymentMethodColumnWeight(rows) { return OrderFilters.desktopPaymentMethodColumnWeight(page, rows) }
    function desktopPaymentMethodTextLength(rows) { return OrderFilters.desktopPaymentMethodTextLength(page, rows) }
    function desktopOrderColumnWeight(orderKind, index, showCustomerName, paymentMethodWeight) {
        return OrderFields.desktopOrderColumnWeight(orderKind, index, showCustomerName, paymentMethodWeight)
    }
    function brandPillStyle(label) {
        return OrderFields.brandPillStyle(label, { surfaceAltColor: surfaceAltColor, secondaryTextColor: secondaryTextColor,
                                                   softBorderColor: softBorderColor })
    }
    function terminalIdValue(terminal) { return Shops.terminalIdValue(terminal) }
    function terminalShopIdValue(terminal) { return Shops.terminalShopIdValue(terminal) }
    function terminalShopName(terminal) { return Shops.terminalShopName(terminal) }
    function terminalShopKey(terminal) { return Shops.terminalShopKey(terminal) }
    function terminalPaymentAuthCodeValue(terminal) { return Shops.terminalPaymentAuthCodeValue(terminal) }
    function currentTerminalObject() {
        return Shops.currentTerminalObject(terminals, hasPayment ? paymentControllerObject().terminalIdText : "")
    }
    function currentTerminalState() { return OrderFilters.currentTerminalState(page) }
    function storeOrderSetting() { return hasSettings ? String(settingsObject().storeOrderKeys || "") : "" }
    function orderShopGroups() { return Shops.orderShopGroups(terminals, storeOrderSetting(), currentTerminalState()) }
    function storeFilterEnabled() { return orderShopGroups().length > 1 }
    function availableOrderShops() { return Shops.availableOrderShops(orderShopGroups()) }
    function storeOrderKeyList() { return Shops.storeOrderKeyList(storeOrderSetting()) }
    function storeOrderIndexForKey(key) { return Shops.storeOrderIndexForKey(storeOrderKeyList(), key) }
    function orderedStoreKeysFromGroups(groups) { return Shops.orderedStoreKeysFromGroups(groups) }
    function saveStoreOrderKeys(keys) { OrderFilters.saveStoreOrderKeys(page, keys) }
    function moveStoreOrder(key, action) { OrderFilters.moveStoreOrder(page, key, action) }
    function resetStoreOrder() { OrderFilters.resetStoreOrder(page) }
    function afterStoreOrderChange() { OrderFilters.afterStoreOrderChange(page) }
    function storeOrderPositionText(groups, index) { return Shops.storeOrderPositionText(groups, index) }
    function selectedOrderShopKeys() { return Shops.selectedOrderShopKeys(orderShopFilter) }
    function orderShopFilterIsAll() { return selectedOrderShopKeys().length === 0 }
    function orderShopSelected(key) { return Shops.orderShopSelected(orderShopFilter, key) }
    function selectedOrderShopGroups() { return Shops.selectedOrderShopGroups(orderShopGroups(), orderShopFilter) }
    function toggleOrderShopFilter(key) { orderShopFilter = Shops.toggledOrderShopFilter(orderShopGroups(), orderShopFilter, key) }
    function resetInvalidOrderShopFilter() { orderShopFilter = Shops.validOrderShopFilter(orderShopGroups(), orderShopFilter) }
    function selectedOrderShopName() { return Shops.selectedOrderShopName(orderShopGroups(), orderShopFilter) }
    // The Windows desktop collect tab's order panel shows the current terminal only.
    function currentTerminalOrdersOnly() { return windowsPlatform && desktopMode && activeTab === 0 }
    function orderTerminalIds() {
        return Shops.orderTerminalIds(orderShopGroups(), orderShopFilter, currentTerminalState(), currentTerminalOrdersOnly())
    }
    function orderShopIds() {
        return Shops.orderShopIds(orderShopGroups(), orderShopFilter, currentTerminalState(), currentTerminalOrdersOnly())
    }
    function filterSummaryText() { return OrderFilters.filterSummaryText(page) }
    function resetCurrentOrderFilterDraft() { OrderFilters.resetCurrentOrderFilterDraft(page) }
    function complaintStatusFilterText() { return GroupRows.complaintStatusFilterText(complaintStatusFilter) }
    function groupOrderMatchesPlatform(row) { return GroupRows.groupOrderMatchesPlatform(row, groupPlatformFilter) }
    function groupOrderMatchesStatus(row) {
        return GroupRows.groupOrderMatchesStatus(row, groupStatusFilter, groupOrderStatusText(row))
    }
    function groupOrderFilters() {
        return { platform: groupPlatformFilter, status: groupStatusFilter, bounds: orderAmountFilterBounds() }
    }
    function buildFilteredGroupOrders(applyOrderFilters) {
        return OrderFilters.buildFilteredGroupOrders(page, applyOrderFilters)
    }
    function rebuildGroupOrderRowsCache() { OrderFilters.rebuildGroupOrderRowsCache(page) }
    function ensureGroupOrderRowsCurrent() { OrderFilters.ensureGroupOrderRowsCurrent(page) }
    function filteredGroupOrders(applyOrderFilters) { return OrderFilters.filteredGroupOrders(page, applyOrderFilters) }
    function groupOrderSortTimeMillis(row) { return GroupRows.groupOrderSortTimeMillis(orderControllerObject(), row) }
    function groupPlatformText(row) { return GroupRows.groupPlatformText(row) }
    function groupOrderIsMeituan(row) { return GroupRows.groupOrderIsMeituan(row) }
    function groupOrderId(row) { return GroupRows.groupOrderId(row) }
    function groupCouponCode(row) { return GroupRows.groupCouponCode(row) }
    function groupOrderTitle(row) { return GroupRows.groupOrderTitle(row) }
    function groupOrderTime(row) { return GroupRows.groupOrderTime(row) }
    function groupUseRecordId(row) { return GroupRows.groupUseRecordId(row) }
    function groupOrderStatusText(row) { return GroupDetail.statusText(page, row) }
    function groupOrderStatusNumber(row) { return GroupRows.groupOrderStatusNumber(row, groupOrderStatusText(row)) }
    function groupOrderStatusColor(row) { return GroupRows.groupOrderStatusColor(row, groupOrderStatusText(row)) }
    function groupOrderAmountYuan(row) { return GroupRows.groupOrderAmountYuan(row) }
    function groupActualAmountYuan(row) { return GroupRows.groupActualAmountYuan(row) }
    function groupOrderAmountText(row) { return GroupRows.groupOrderAmountText(row) }
    function groupActualAmountText(row) { return GroupRows.groupActualAmountText(row) }
    function groupOrderAccessibleText(row) { return GroupRows.groupOrderAccessibleText(row, groupOrderStatusText(row)) }
    function complaintOrderAccessibleText(row) { return GroupRows.complaintOrderAccessibleText(row) }
    function complaintRowStatusText(row) { return GroupRows.complaintRowStatusText(row) }
    function buildGroupSummary(rows) {
        return GroupRows.buildGroupSummary(rows, averageTicketExcludeCents(), orderControllerObject())
    }
    function groupSummary() { return groupSummaryCache }
    property var zelOrders: []
    // Why the group-buy or store-platform list's last load or export failed; empty after one succeeds.
    // The controller's own error text is shared with its other calls (a ticket looked up, a refund).
    property string groupOrderListError: ""
    property string zelOrderListError: ""
    property var complaintOrders: []
    property string orderSearchText: ""
    property string desktopHomeDatePreset: "today"
    property string dateTimeTarget: "start"
    property string pendingVoiceOrderQueryDetail: ""
    property bool orderQueryLoading: false
    property string orderQueryLoadingText: ""
    property int orderQueryGeneration: 0
    property int paymentOrderQueryGeneration: -1
    property int groupOrderQueryGeneration: -1
    property int zelOrderQueryGeneration: -1
    property int scheduledOrderQueryGeneration: 0
    property int orderRefreshRetryAttempt: 0
    property int orderRefreshRetryGeneration: 0
    property double orderRefreshRetryStartedAt: 0
    property bool orderRefreshWaitingForNetwork: false
    property int orderQueryLoadingTimeoutMs: 65000
    property int orderRefreshDeferralMs: 80
    property int orderLoadingRefreshDelayMs: 120
    // A refresh just after the page's size, the login or the terminals changed waits this long, so
    // that whatever else follows them is in the same query.
    property int orderSettleRefreshDelayMs: 500
    property int orderRefreshRetryShortMs: 5000
    property int orderRefreshRetryLongMs: 30000
    property int orderRefreshRetrySeriesMs: 60000
    property int orderRefreshNetworkResumeMs: 100
    property string selectedPaymentOrderId: ""
    property var openIdHistoryOriginRow: ({})
    property var openIdHistoryOriginDetail: ({})
    property var selectedZelOrderRow: ({})
    property var selectedZelOrderDetail: ({})
    property var selectedGroupOrderRow: ({})
    property var selectedComplaintRow: ({})
    property var selectedComplaintDetail: ({})
    property string orderActionMessage: ""
    property bool orderActionError: false
    property int groupOrderStoreRetryAttempt: 0
    property double groupOrderStoreRetryStartedAt: 0
    property bool groupOrderDetailRefreshPending: false
    property bool focusRefundDetailsAfterDialogClose: false
    readonly property alias deferredOrdersRefreshTimer: orderQueries.deferredOrdersRefreshTimer
    readonly property alias orderRefreshRetryTimer: orderQueries.orderRefreshRetryTimer
    readonly property alias orderQueryLoadingTimeoutTimer: orderQueries.orderQueryLoadingTimeoutTimer
    readonly property alias filterSheet: filterSheet
    readonly property alias zelAccountSheet: zelAccountSheet
    function orderQueryLoadingMessage() { return qsTr("数据查询中") }
    function orderBusyText() { return orderQueries.orderBusyText() }
    function schedulePaymentOrderRowsRefresh() { orderQueries.scheduleRowsRefresh(true, false) }
    function scheduleGroupOrderRowsRefresh() { orderQueries.scheduleRowsRefresh(false, true) }
    function scheduleAllOrderRowsRefresh() { orderQueries.scheduleRowsRefresh(true, true) }
    function refreshOrderRowsCaches() { orderQueries.refreshOrderRowsCaches() }
    function clearAuthenticatedOrderData() { orderQueries.clearAuthenticatedOrderData() }
    function startOrderQueryLoading(message) { return orderQueries.startOrderQueryLoading(message) }
    function finishOrderQueryLoading(queryGeneration) { orderQueries.finishOrderQueryLoading(queryGeneration) }
    function cancelOrderQueryLoading() { return orderQueries.cancelOrderQueryLoading() }
    function refreshActiveOrdersWithLoading(message, delayMs) { orderQueries.refreshActiveOrdersWithLoading(message, delayMs) }
    function scheduleActiveOrdersRefresh(delayMs, queryGeneration) {
        orderQueries.scheduleActiveOrdersRefresh(delayMs, queryGeneration)
    }
    function refreshActiveOrders(queryGeneration) { return orderQueries.refreshActiveOrders(queryGeneration) }
    function completeAsyncOrderRefresh(tab, queryGeneration, success) {
        orderQueries.completeAsyncOrderRefresh(tab, queryGeneration, success)
    }
    function activeOrderRefreshErrorMessage() { return orderQueries.activeOrderRefreshErrorMessage() }
    function transientOrderRefreshError(message) { return orderQueries.transientOrderRefreshError(message) }
    function resetOrderRefreshRetry() { orderQueries.resetOrderRefreshRetry() }
    function scheduleOrderRefreshRetry(queryGeneration) { return orderQueries.scheduleOrderRefreshRetry(queryGeneration) }
    function handleLocalNetworkAvailabilityChanged() { orderQueries.handleLocalNetworkAvailabilityChanged() }
    function fetchMoreZelOrders() { return orderQueries.fetchMoreZelOrders() }
    function applyOrderFilterSheet() { orderQueries.applyOrderFilterSheet() }
    function orderSearchNativeInputBlocked() { return orderQueries.orderSearchNativeInputBlocked() }
    onOrderTabChanged: PageFlow.orderTabChanged(page)
    onActiveTabChanged: PageFlow.activeTabChanged(page)
    onPaymentOrdersChanged: schedulePaymentOrderRowsRefresh()
    onPaymentDiscountOnlyChanged: schedulePaymentOrderRowsRefresh()
    onPaymentRefundOnlyChanged: schedulePaymentOrderRowsRefresh()
    onGroupOrdersChanged: scheduleGroupOrderRowsRefresh()
    onGroupPlatformFilterChanged: scheduleGroupOrderRowsRefresh()
    onGroupStatusFilterChanged: scheduleGroupOrderRowsRefresh()
    onOrderMinAmountTextChanged: scheduleAllOrderRowsRefresh()
    onOrderMaxAmountTextChanged: scheduleAllOrderRowsRefresh()

    // A running or scheduled order query is called off as one back step.
    PageOverlay {
        registry: overlays
        backOrder: 250
        backAction: function () { return page.cancelOrderQueryLoading() === true }
    }

    // A detail popup over the lists (the store platform's business centre) holds their refreshes.
    property bool detailOverlayVisible: false
    // The floating window's rectangle over this page, in the page's coordinates (empty when it is
    // hidden): the detail sheets' header rows leave the end it covers free of buttons.
    property rect floatWindowArea: Qt.rect(0, 0, 0, 0)
    // The same for the floating window's notice bubble while it shows.
    property rect floatNoticeArea: Qt.rect(0, 0, 0, 0)
    readonly property real headerLeftInset: Values.headerInset(floatWindowArea, width, 68, false)
    readonly property real headerRightInset: Values.headerInset(floatWindowArea, width, 68, true)

    OrderQueries {
        id: orderQueries

        page: page
        filterSheet: filterSheet
        settingsSheet: settingsSheet
        zelAccountSheet: zelAccountSheet
        groupOrderDetailSheet: groupOrderDetailSheet
        Component.onCompleted: loadInitialRecords()
    }

    PageOverlay {
        id: filterSheet

        registry: overlays
        compiledAhead: true
        backOrder: 240
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        source: Qt.resolvedUrl("cashier/orders/OrderFilterSheet.qml")
    }

    PageOverlay {
        id: dateTimeSheet

        registry: overlays
        backOrder: 260
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        source: Qt.resolvedUrl("cashier/orders/DateTimeSheet.qml")
    }
    readonly property alias dateTimeSheet: dateTimeSheet
    function daysInMonth(year, month) { return OrderSheets.daysInMonth(year, month) }
    function openDateTimePicker(target) { OrderSheets.openDateTimePicker(page, dateTimeSheet.ensure(), target) }
    function applyDateTimePicker() { OrderSheets.applyDateTimePicker(page, dateTimeSheet.ensure()) }
    function normalizeOrderAmountFilterField(which) { OrderSheets.normalizeOrderAmountFilterField(page, which) }
    function openOrderFilterSheet() { OrderSheets.openOrderFilterSheet(page, filterSheet) }
    function orderFilterStoreSectionVisible() { return OrderSheets.orderFilterStoreSectionVisible(page) }
    function orderFilterStoreOptions() { return OrderSheets.orderFilterStoreOptions(page) }
    function orderFilterStoreSelected(key) { return OrderSheets.orderFilterStoreSelected(page, key) }
    function toggleOrderFilterStore(key) { OrderSheets.toggleOrderFilterStore(page, key) }

    // Export of the rows on screen; the bodies are in cashier/orders/OrderSheets.js.
    property string exportTarget: "payment"
    property string lastExportFilePath: ""

    PageOverlay {
        id: desktopExportDialog

        registry: overlays
        source: Qt.resolvedUrl("cashier/orders/OrderExportFileDialog.qml")
    }

    PageOverlay {
        id: exportActionsDialog

        registry: overlays
        source: Qt.resolvedUrl("cashier/orders/OrderExportActionsDialog.qml")
    }
    readonly property alias desktopExportDialog: desktopExportDialog
    readonly property alias exportActionsDialog: exportActionsDialog
    function zelFilteredOrders() { return ZelRows.zelFilteredOrders(zelOrders, orderAmountFilterBounds()) }
    function exportLoadedOrdersWithActions() {
        OrderSheets.startExport(page, desktopExportDialog, exportActionsDialog, "payment")
    }
    function exportGroupBuyOrdersWithActions() {
        OrderSheets.startExport(page, desktopExportDialog, exportActionsDialog, "groupbuy")
    }
    function exportZelOrdersWithActions() { OrderSheets.startExport(page, desktopExportDialog, exportActionsDialog, "zel") }
    function exportLoadedOrdersToDesktopPath(fileUrl) { OrderSheets.exportLoadedOrdersToDesktopPath(page, fileUrl) }
    function shareLastExportFile() { OrderSheets.shareLastExportFile(page) }
    function openLastExportLocation() { OrderSheets.openLastExportLocation(page) }
    function fileUrlToLocalPath(fileUrl) { return OrderSheets.fileUrlToLocalPath(fileUrl, windowsPlatform) }
    function localPathToFileUrl(path) { return OrderSheets.localPathToFileUrl(path, windowsPlatform) }
    function revealPendingExport() { PageFlow.revealPendingExport(page) }
    function scheduleExportFileReveal(path) { OrderSheets.scheduleExportFileReveal(page, path) }
    readonly property alias exportRevealTimer: pageEvents.exportRevealTimer

    // Screen-reader browsing of the order lists and the payer history; bodies in cashier/orders/OrderBrowsing.js.
    property double orderListTopLockUntil: 0
    property double orderListViewportPreserveUntil: 0
    property double lastOrderListAccessibilityFocusAt: 0
    property bool orderListHasForwardScroll: false
    property int androidOrderListForwardScrollSyncState: -1
    property var openIdHistoryOrders: []
    property string openIdHistoryTitle: ""
    property string openIdHistorySourceOrderId: ""
    property int openIdHistoryType: 1
    property string openIdHistoryMessage: ""
    property bool openIdHistoryError: false
    property bool openIdHistoryLoading: false
    property bool openIdHistoryTransitionToDetail: false
    property bool openIdHistoryViewingOrder: false
    property string openIdHistoryOriginOrderId: ""
    property string refundAmountText: ""
    property string refundRemarkText: ""
    property string selectedComplaintId: ""
    property string complaintReplyText: ""
    property string complaintProcessText: ""
    property string complaintProcessCode: "CONSENSUS_WITH_CLIENT"
    property bool complaintActionExpanded: false

    // The payer history sheet; its walk back and forth is in cashier/orders/OrderBrowsing.js.
    PageOverlay {
        id: openIdHistorySheet

        registry: overlays
        backOrder: 270
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        // The history list must not reopen the order detail it came from.
        shortcutAction: function (sheet) { KeyRouting.leaveHistoryForShortcut(page, sheet) }
        source: Qt.resolvedUrl("cashier/details/OpenIdHistorySheet.qml")
    }
    function openIdHistorySheetClosed() {
        Browsing.historySheetClosed(page, hasPayment ? paymentControllerObject().terminalIdText : "",
                                    hasPayment ? paymentControllerObject().terminalName : "")
    }
    readonly property alias openIdHistorySheet: openIdHistorySheet
    function mobileDetailListMinY(listView) { return Browsing.minY(listView) }
    function mobileDetailListMaxY(listView) { return Browsing.maxY(listView) }
    function canScrollMobileDetailList(listView, direction) { return Browsing.canScroll(listView, direction) }
    function scrollMobileDetailList(listView, direction, minimumDelta, viewportFactor) {
        return Browsing.scrollList(listView, direction, minimumDelta, viewportFactor)
    }
    function scrollMobileOrderList(listView, direction) { return Browsing.scrollOrderList(page, listView, direction) }
    function focusOrderListAfterAccessibilityScroll(listView, direction) {
        Browsing.focusAfterScroll(page, listView, direction)
    }
    function requestOrderListTopLock(durationMs) { Browsing.requestTopLock(page, durationMs) }
    function clearOrderListTopLock() { Browsing.clearTopLock(page) }
    function orderListTopLockActive() { return Browsing.topLockActive(page) }
    function keepListViewAtTop(listView) { Browsing.keepAtTop(listView) }
    function markOrderListViewportInteraction(durationMs) { Browsing.markViewport(page, durationMs) }
    function preserveOrderListViewportActive() { return Browsing.preserveViewportActive(page) }
    function markOrderListAccessibilityFocus() { Browsing.markFocus(page) }
    function recentOrderListAccessibilityFocus() { return Browsing.recentFocus(page) }
    function holdBottomTabsForOrderListBrowse(durationMs) { Browsing.holdBottomTabs(page, durationMs) }
    function releaseOrderListBottomTabBrowseHold() { Browsing.releaseBottomTabHold(page) }
    function orderListBrowseLockActive() { return Browsing.browseLockActive(page) }
    function ignoreBottomTabsForOrderScroll() { return Browsing.ignoreBottomTabs(page) }
    function ignoreOrderHeaderControlsForListBrowse() { return Browsing.browseLockActive(page) }
    function releaseOrderListAccessibilityBrowseLock() { Browsing.releaseBrowseLock(page) }
    function resetOrderListAccessibilityBrowseState() { Browsing.resetBrowseState(page, accessibilityBridge()) }
    function setAndroidOrderListAccessibilityState(hasForwardScroll) {
        Browsing.reportForwardScroll(page, accessibilityBridge(), hasForwardScroll)
    }
    function mobileDetailFieldText(field) { return Browsing.detailFieldText(page, field) }
    function setMobileDetailFieldText(field, value) { Browsing.setDetailFieldText(page, field, value) }
    function triggerMobileDetailAction(action, itemData) { Browsing.triggerDetailAction(page, action, itemData) }
    function openPaymentIdentifierHistory(itemData) { Browsing.openIdentifierHistory(page, itemData) }
    function reloadOpenIdHistory() { Browsing.reloadHistory(page) }
    function restoreOpenIdHistoryOrigin() {
        Browsing.restoreHistoryOrigin(page, hasPayment ? paymentControllerObject().terminalIdText : "",
                                      hasPayment ? paymentControllerObject().terminalName : "")
    }
    function openHistoricalPaymentOrderDetail(row) { Browsing.openHistoricalOrder(page, row) }
    readonly property alias orderListBottomTabSuppressTimer: pageEvents.orderListBottomTabSuppressTimer
    readonly property alias orderListSummarySuppressTimer: pageEvents.orderListSummarySuppressTimer

    // Payment order detail and refund; the bodies are in cashier/details/.
    property string orderInfoDialogTitle: ""
    property string orderInfoDialogText: ""
    property string orderInfoDialogMessage: ""
    readonly property alias paymentOrderDetailSheet: paymentOrderDetailSheet
    readonly property alias copyPaymentOrderSheet: copyPaymentOrderSheet
    readonly property alias orderInfoDialog: orderInfoDialog

    PageOverlay {
        id: paymentOrderDetailSheet

        registry: overlays
        compiledAhead: true
        backOrder: 280
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        // A shortcut leaves the detail without going back to the payer history it came from.
        shortcutAction: function (sheet) { KeyRouting.leavePaymentDetailForShortcut(page, sheet) }
        source: Qt.resolvedUrl("cashier/details/PaymentOrderDetailSheet.qml")
    }

    // The copy sheet and the information dialog sit over the order screens: they step back before the
    // wechat popups.
    PageOverlay {
        id: copyPaymentOrderSheet

        registry: overlays
        backOrder: 46
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        source: Qt.resolvedUrl("cashier/details/CopyPaymentOrderSheet.qml")
    }

    PageOverlay {
        id: orderInfoDialog

        registry: overlays
        backOrder: 43
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        source: Qt.resolvedUrl("cashier/details/OrderInfoDialog.qml")
    }
    function paymentDetailState() {
        return { orderId: selectedPaymentOrderId, row: selectedPaymentOrderRow, detail: selectedPaymentOrderDetail,
                 terminals: terminals, nowMs: nowMs(), rules: orderControllerObject() }
    }
    function paymentDetailItems() { return DetailItems.sharedDetailItems(paymentDetailState()) }
    function desktopPaymentDetailItems() {
        const orders = orderControllerObject()
        return DetailItems.desktopItems(paymentDetailItems(), orderActionMessage, orderActionError,
                                        orders ? orders.errorMessage : "")
    }
    function paymentDetailPlainText() { return DetailItems.plainText(paymentDetailItems()) }
    function orderUserFormRowsFrom(source) { return DetailItems.userFormRowsFrom(source) }
    function orderUserFormRows() { return DetailItems.userFormRowsFrom(orderDetailSource()) }
    function orderRefundRows() { return DetailItems.refundRows(orderDetailSource()) }
    function openPaymentOrderDetail(row) {
        DetailActions.openDetail(page, row, hasPayment ? paymentControllerObject().terminalIdText : "",
                                 hasPayment ? paymentControllerObject().terminalName : "")
    }
    // The order service's detail becomes the selected order's (its announcement and every successful load).
    function takeSelectedOrderDetail() { DetailActions.takeServiceDetail(page) }
    function paymentDetailSheetClosed() {
        Browsing.paymentDetailSheetClosed(page, hasPayment ? paymentControllerObject().terminalIdText : "",
                                          hasPayment ? paymentControllerObject().terminalName : "")
    }
    function refreshSelectedPaymentOrderStatus() { return DetailActions.refreshStatus(page) }
    function restorePaymentDetailScrollPosition(mobileContentY, desktopContentY) {
        DetailActions.restoreScroll(page, mobileContentY, desktopContentY)
    }
    function printSelectedPaymentOrder() { DetailActions.printSelected(page) }
    function hideNativeInputBinder(binder) { DetailActions.hideNativeInputBinder(binder) }
    function hideOrderSearchNativeInputs() { DetailActions.hideOrderSearchNativeInputs(page) }
    function openOrderInfoDialog(title, text) { PageFlow.openOrderInfoDialog(page, title, text) }
    function openCopyPaymentOrderSheet() { copyPaymentOrderSheet.open() }
    function copyCurrentPaymentOrderId() { DetailActions.copyCurrentOrderId(page) }
    function copyCurrentPaymentInstitutionOrderNo() { DetailActions.copyCurrentInstitutionOrderNo(page) }
    function copyCurrentPaymentOrderAllInfo() { DetailActions.copyCurrentAllInfo(page) }
    function selectPaymentOrderForAction(row, loadDetail) { return DetailActions.selectForAction(page, row, loadDetail) }
    function updatePaymentOrderFromMenu(row) { DetailActions.updateFromMenu(page, row) }
    function printPaymentOrderFromMenu(row) { DetailActions.printFromMenu(page, row) }
    function refundPaymentOrderFromMenu(row) { DetailActions.refundFromMenu(page, row) }
    function copyPaymentOrderId(row) { DetailActions.copyRowOrderId(page, row) }
    function copySelectedPaymentOrderDetail(row) { DetailActions.copyRowDetail(page, row) }
    function showSelectedPaymentUserInfo(row) { DetailActions.showUserInfo(page, row) }
    property bool desktopRefundPendingClose: false
    // From the verification request to the refund's result: "确认退款" is off and submits are refused.
    property bool desktopRefundSubmitting: false
    readonly property alias desktopRefundDialog: desktopRefundDialog
    readonly property var refundSuccessCloseTimer: desktopRefundDialog.item ? desktopRefundDialog.item.closeTimer : null

    PageOverlay {
        id: desktopRefundDialog

        registry: overlays
        source: Qt.resolvedUrl("cashier/details/DesktopRefundDialog.qml")
    }
    function openDesktopRefundDialog() { Refund.open(page) }
    function focusRefundDialogMessage() { Refund.focusMessage(page) }
    function submitRefund() { return Refund.submit(page) }
    function submitRefundAfterSecurity(amount, orderId, remark) {
        return Refund.submitAfterSecurity(page, amount, orderId, remark)
    }
    function focusPaymentRefundDetails() { Refund.focusRefundDetails(page) }
    function refreshPaymentOrderAfterRefund() { Refund.refreshAfterRefund(page) }

    // Store-platform stores, account, orders and detail; bodies in cashier/zel/ and cashier/details/.
    // The store-platform kind's halves of the filter functions above (its store chips switch the
    // platform's current store); the bodies are in cashier/zel/ZelStores.js.
    function openZelOrderFilterSheet() { ZelStores.openFilterSheet(page, filterSheet) }
    function zelOrderFilterStoreSectionVisible() { return ZelStores.filterStoreSectionVisible(page) }
    function zelOrderFilterStoreOptions() { return ZelStores.filterStoreOptions(page) }
    function zelOrderFilterStoreSelected(key) { return ZelStores.filterStoreSelected(page, key) }
    function toggleZelOrderFilterStore(key) { ZelStores.toggleFilterStore(page, key) }
    // The order panels load the bar from its file with the page, its purpose and title: it takes
    // the page as its type, so the page cannot name it (Qt 6.4 refuses the type cycle).
    readonly property url zelStoreBarSource: Qt.resolvedUrl("cashier/zel/ZelStoreBar.qml")
    property string zelStorePickerPurpose: ""
    readonly property alias zelStoreSheet: zelStoreSheet
    function zelController() { return hasGroupBuy ? groupBuyControllerObject() : ({}) }
    function zelRetailStoreId() { return ZelStores.retailStoreId(page) }
    function zelStoreIdValue(store) { return ZelStores.storeIdValue(store) }
    function zelStoreNameValue(store) { return ZelStores.storeNameValue(store) }
    function zelStoreSupports(store, purpose) { return ZelStores.storeSupports(store, purpose) }
    function zelAllStores() { return ZelStores.allStores(page) }
    function zelStoresForPurpose(purpose) { return ZelStores.storesForPurpose(page, purpose) }
    function zelCurrentStoreSupports(purpose) { return ZelStores.currentStoreSupports(page, purpose) }
    function zelSelectedStoreName() { return ZelStores.selectedStoreName(page) }
    function zelStorePurposeName(purpose) { return ZelStores.purposeName(purpose) }
    function zelStoreCapabilityName(purpose) { return ZelStores.capabilityName(purpose) }
    function zelStoreUnavailableMessage(purpose) { return ZelStores.unavailableMessage(page, purpose) }
    function chooseZelStore(storeId) { return ZelStores.chooseStore(page, storeId) }
    function openZelStorePicker(purpose, required) { return ZelStores.openPicker(page, purpose, required) }
    function ensureZelStoreForPurpose(purpose) { return ZelStores.ensureStoreForPurpose(page, purpose) }
    function zelStorePickerClosed() { ZelStores.pickerClosed(page) }
    function zelRetailAccountStatusText() { return ZelStores.retailAccountStatusText(page) }

    PageOverlay {
        id: zelStoreSheet

        registry: overlays
        source: Qt.resolvedUrl("cashier/zel/ZelStoreSheet.qml")
    }

    PageOverlay {
        id: zelAccountSheet

        registry: overlays
        source: Qt.resolvedUrl("cashier/zel/ZelAccountSheet.qml")
    }
    property string zelLoginAccountText: ""
    property string zelLoginPasswordText: ""
    property string zelLoginMessage: ""
    property bool zelLoginError: false
    property string zelWechatChallengeId: ""
    property string zelWechatQrText: ""
    // The QR came as a picture (Base64) rather than as text to draw.
    property bool zelWechatQrIsPicture: false
    property string zelWechatLoginMessage: ""
    // The challenge may still lead to a sign-in (not expired, cancelled or failed).
    property bool zelWechatWaiting: false
    readonly property alias zelWechatLoginPopup: zelWechatLoginPopup
    readonly property alias zelWechatLoginTimer: zelWechatLoginTimer
    function openZelAccountSheet() { ZelAccount.openSheet(page) }
    function submitZelLogin() { return ZelAccount.submitLogin(page) }
    function logoutZelAccount() { ZelAccount.logout(page) }
    function startZelWechatLogin() { ZelAccount.startWechat(page) }
    function pollZelWechatLogin() { ZelAccount.pollWechat(page) }
    function announceZelLoginSucceeded() { ZelAccount.announceSucceeded(page) }
    function tryAutoLoginZel() { ZelAccount.tryAutoLogin(page) }
    function openZelAdminBackend() { ZelAccount.openAdminBackend(page) }
    // The platform's host: the only one the WeChat popup loads a picture from.
    function zelStorePlatformHost() {
        return hasGroupBuy ? String(groupBuyControllerObject().zelStorePlatformHost()) : ""
    }
    property bool zelAutoLoginAttempted: false
    property int zelAutoLoginAttempts: 0
    property alias zelAutoLoginRetryIntervalMs: zelSessionEvents.autoLoginRetryIntervalMs
    property alias zelStartupAnnouncementDelayMs: zelSessionEvents.startupAnnouncementDelayMs
    readonly property alias zelAutoLoginRetryTimer: zelSessionEvents.autoLoginRetryTimer
    readonly property alias zelStartupAnnouncementTimer: zelSessionEvents.startupAnnouncementTimer

    ZelSessionEvents {
        id: zelSessionEvents

        controller: page.groupBuyControllerObject()
        onAutoLoginRetryDue: page.tryAutoLoginZel()
        onStartupAnnouncementDue: {
            page.announceZelLoginSucceeded()
            CouponModes.zelStartAnnounced(page)
        }
        onSignedOut: ZelAccount.signedOut(page)
        onStoreChanged: ZelAccount.storeChanged(page)
        onPushReceived: ZelAccount.pushReceived(page, zelSessionEvents.pushRefreshDelayMs)
        Component.onCompleted: ZelAccount.scheduleAutoLogin(page)
    }

    PageOverlay {
        id: zelWechatLoginPopup

        registry: overlays
        backOrder: 100
        source: Qt.resolvedUrl("cashier/zel/ZelWechatLoginPopup.qml")
    }

    Timer {
        id: zelWechatLoginTimer

        interval: 1800
        repeat: true
        running: zelWechatLoginPopup.opened && page.zelWechatWaiting && page.zelWechatChallengeId.length > 0
                 && page.zelController().zelAuthenticated !== true
        onTriggered: page.pollZelWechatLogin()
    }
    function zelSourceOrDetail(source) { return source === undefined || source === null ? zelDetailSource() : source }
    function zelDetailSource() { return ZelRows.zelDetailSource(selectedZelOrderDetail, selectedZelOrderRow) }
    function zelDetailValue(keys, fallback) { return ZelRows.zelDetailValue(zelDetailSource(), keys, fallback) }
    function zelDisplayOrders() { return ZelRows.zelDisplayOrders(zelOrders, orderAmountFilterBounds()) }
    function zelSummary() {
        return ZelRows.zelSummary(hasGroupBuy ? groupBuyControllerObject().zelSummaryJson : "", zelOrders,
                                  orderAmountFilterBounds())
    }
    function zelOrderId(row) { return ZelRows.zelOrderId(row) }
    function zelOrderTitle(row) { return ZelRows.zelOrderTitle(row) }
    function zelOrderItems(source) { return ZelRows.zelOrderItems(zelSourceOrDetail(source)) }
    function zelItemDisplayName(item) { return ZelRows.zelItemDisplayName(item) }
    function zelOrderAmountYuan(row) { return ZelRows.zelOrderAmountYuan(row) }
    function zelDiscountAmountYuan(row) { return ZelRows.zelDiscountAmountYuan(row) }
    function zelAvailableQuantity(row) { return ZelRows.zelAvailableQuantity(row) }
    function zelOrderTypeText(row) { return ZelRows.zelOrderTypeText(row) }
    function zelOrderDoesNotRequireVerification(row) { return ZelRows.zelOrderDoesNotRequireVerification(row) }
    function zelVerifyRecords(source) { return ZelRows.zelVerifyRecords(zelSourceOrDetail(source)) }
    function zelRevokeRecords(source) { return ZelRows.zelRevokeRecords(zelSourceOrDetail(source)) }
    function zelActionFromRecord(record, type) { return ZelRows.zelActionFromRecord(record, type) }
    function zelVerifyActions(source) { return ZelRows.zelVerifyActions(zelSourceOrDetail(source)) }
    function zelActionType(action) { return ZelRows.zelActionType(action) }
    function zelActionTypeText(action) { return ZelRows.zelActionTypeText(action) }
    function zelActionNo(action) { return ZelRows.zelActionNo(action) }
    function zelActionTicketText(action) { return ZelRows.zelActionTicketText(action) }
    function zelRecordCanRevoke(record) { return ZelRows.zelRecordCanRevoke(record) }
    function zelVerifyRecordForAction(source, action) {
        return ZelRows.zelVerifyRecordForAction(zelSourceOrDetail(source), action)
    }
    function zelRowVerifyAction(row) { return ZelRows.zelRowVerifyAction(row) }
    function zelRowVerifyRecord(row) { return ZelRows.zelRowVerifyRecord(row) }
    function zelOrderTime(row) { return ZelRows.zelOrderTime(row) }
    function zelVerifiedQuantity(row) { return ZelRows.zelVerifiedQuantity(row) }
    function zelVerifyOperator(row) { return ZelRows.zelVerifyOperator(row) }
    function zelVerifyStatusText(row) { return ZelRows.zelVerifyStatusText(row) }
    function zelVerifyStatusColor(row) { return ZelRows.zelVerifyStatusColor(row, primaryTextColor) }
    function zelOrderAccessibleText(row) { return ZelRows.zelOrderAccessibleText(row) }
    function printZelOrderFromMenu(row) { GroupActions.printZelFromMenu(page, row) }
    property string zelActionMessage: ""
    property bool zelActionError: false
    property string zelRevokeRecordId: ""
    property string zelRevokeQuantityText: "1"
    property string zelRevokeReasonText: ""
    // A revocation waits for the platform: "确认撤销" is off and a second submit is refused.
    property bool zelRevokeSubmitting: false
    readonly property alias zelOrderDetailSheet: zelOrderDetailSheet
    readonly property alias zelRevokeDialog: zelRevokeDialog

    PageOverlay {
        id: zelOrderDetailSheet

        registry: overlays
        backOrder: 140
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        source: Qt.resolvedUrl("cashier/details/ZelOrderDetailSheet.qml")
    }

    PageOverlay {
        id: zelRevokeDialog

        registry: overlays
        backOrder: 130
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        source: Qt.resolvedUrl("cashier/details/ZelRevokeDialog.qml")
    }
    function openZelOrderDetail(row) { ZelActions.openDetail(page, row) }
    function refreshSelectedZelOrderDetail() { ZelActions.refresh(page) }
    function zelCardCodes(source) { return ZelItems.cardCodes(page, source) }
    function zelRefundOrders(source) { return ZelItems.refundOrders(page, source) }
    function zelAppointments(source) { return ZelItems.appointments(page, source) }
    function zelAfterSaleRequests(source) { return ZelItems.afterSaleRequests(page, source) }
    function zelSummaryObjectValue(source, objectKeys, valueKeys, fallback) {
        return ZelItems.summaryObjectValue(page, source, objectKeys, valueKeys, fallback)
    }
    function zelDetailItems() { return ZelItems.detailItems(page) }
    function zelLatestVerifyRecord(source) { return ZelItems.latestVerifyRecord(page, source) }
    function zelLatestVerifyRecordId(source) { return ZelItems.latestVerifyRecordId(page, source) }
    function canRevokeZelOrder(row) { return ZelItems.canRevoke(page, row) }
    function zelRevokeSource() { return ZelItems.revokeSource(page) }
    function openZelRevokeDialog(row) { ZelActions.openRevokeDialog(page, row) }
    function submitZelRevoke() { return ZelActions.submitRevoke(page) }
    function zelOrderIsOffline(order) { return ZelItems.orderIsOffline(order) }

    // Business centre: after-sale requests, appointments and refund records; the bodies are in cashier/zel/.
    property int zelBusinessTab: 0
    property var zelBusinessRecords: []
    property var zelBusinessSelected: ({})
    property string zelBusinessSearchText: ""
    property string zelBusinessStatus: ""
    property string zelBusinessMessage: ""
    property bool zelBusinessError: false
    property string zelBusinessReply: ""
    property string zelAppointmentStartAt: ""
    property string zelAppointmentEndAt: ""
    property string zelAppointmentReason: ""
    readonly property alias zelBusinessCenterPopup: zelBusinessCenterPopup
    readonly property alias zelBusinessDetailPopup: zelBusinessDetailPopup
    function zelBusinessTabTitle() { return ZelBusiness.tabTitle(zelBusinessTab) }
    function zelBusinessRecordTitle(item) { return ZelBusiness.recordTitle(page, item) }
    function zelBusinessRecordSummary(item) { return ZelBusiness.recordSummary(page, item) }
    function zelBusinessDetailRows() { return ZelBusiness.detailRows(page) }
    function loadZelBusinessRecords() { return ZelBusiness.loadRecords(page) }
    function openZelBusinessCenter(tabIndex) { ZelBusiness.openCenter(page, tabIndex) }
    function openZelBusinessRecord(item) { return ZelBusiness.openRecord(page, item) }
    function updateSelectedZelAfterSale(status) { return ZelBusiness.updateAfterSale(page, status) }
    function updateSelectedZelAppointment(action) { return ZelBusiness.updateAppointment(page, action) }
    function zelAfterSaleRefunded(message) { ZelBusiness.afterSaleRefunded(page, message) }

    PageOverlay {
        id: zelBusinessCenterPopup

        registry: overlays
        compiledAhead: true
        backOrder: 126
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        source: Qt.resolvedUrl("cashier/zel/ZelBusinessCenterPopup.qml")
    }

    PageOverlay {
        id: zelBusinessDetailPopup

        registry: overlays
        compiledAhead: true
        backOrder: 124
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        source: Qt.resolvedUrl("cashier/zel/ZelBusinessDetailPopup.qml")
    }

    // Order refund and offline return popup; the bodies are in cashier/zel/.
    property var zelRefundOrder: ({})
    property bool zelRefundOffline: false
    property int zelRefundQuantity: 1
    property string zelRefundAmount: ""
    property string zelRefundReason: ""
    // Emptied when the popup closes and after every submission: it is the account's password.
    property string zelRefundPassword: ""
    property string zelRefundVerificationMode: "password"
    property string zelRefundChallengeId: ""
    property string zelRefundQrText: ""
    property bool zelRefundWechatVerified: false
    // The challenge may still be confirmed (neither confirmed, expired nor cancelled yet).
    property bool zelRefundWechatWaiting: false
    property var zelRefundItems: []
    property int zelRefundItemIndex: -1
    // A submission waits for the platform: a second "确认退款" meanwhile is dropped.
    property bool zelRefundSubmitting: false
    property int zelRefundVerificationIntervalMs: 2000
    readonly property alias zelRefundPopup: zelRefundPopup
    readonly property alias zelRefundVerificationTimer: zelRefundVerificationTimer
    function zelRefundItemOptions() { return ZelRefund.itemOptions(page) }
    function openZelRefund(order) { return ZelRefund.open(page, order) }
    function refreshZelRefundPreview() { return ZelRefund.refreshPreview(page) }
    function startZelRefundWechatVerification() { return ZelRefund.startWechat(page) }
    function submitZelRefund() { return ZelRefund.submit(page) }

    PageOverlay {
        id: zelRefundPopup

        registry: overlays
        backOrder: 120
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        source: Qt.resolvedUrl("cashier/zel/ZelRefundPopup.qml")
    }

    Timer {
        id: zelRefundVerificationTimer

        interval: page.zelRefundVerificationIntervalMs
        repeat: true
        running: zelRefundPopup.opened && page.zelRefundVerificationMode === "wechat_qr"
                 && page.zelRefundChallengeId.length > 0 && page.zelRefundWechatWaiting
        onTriggered: ZelRefund.pollWechat(page)
    }

    // Complaint detail; the bodies are in cashier/details/.
    readonly property alias complaintDetailSheet: complaintDetailSheet

    PageOverlay {
        id: complaintDetailSheet

        registry: overlays
        backOrder: 300
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        source: Qt.resolvedUrl("cashier/details/ComplaintDetailSheet.qml")
    }
    function complaintDetailState() {
        return { id: selectedComplaintId, row: selectedComplaintRow, detail: selectedComplaintDetail,
                 expanded: complaintActionExpanded, processCode: complaintProcessCode,
                 errorMessage: hasComplaints ? complaintControllerObject().errorMessage : "" }
    }
    function complaintIdFromRow(row) { return ComplaintItems.complaintIdFromRow(row) }
    function complaintTypeFromRow(row) { return ComplaintItems.complaintTypeFromRow(row) }
    function complaintDetailValue(keys, fallback) {
        return ComplaintItems.detailValue(selectedComplaintDetail, selectedComplaintRow, keys, fallback)
    }
    function complaintStatusText() { return ComplaintItems.statusText(selectedComplaintDetail, selectedComplaintRow) }
    function complaintHistoryRows() { return ComplaintItems.historyRows(selectedComplaintDetail) }
    function complaintHistoryCards() { return complaintHistoryRows().map(ComplaintItems.historyCard) }
    function complaintFactRows() { return ComplaintItems.factRows(complaintDetailState()) }
    function complaintContentRows() { return ComplaintItems.contentRows(complaintDetailState()) }
    function complaintProcessOptions() { return ComplaintItems.processOptions }
    function complaintDetailItems() { return ComplaintItems.complaintDetailItems(complaintDetailState()) }
    function operateTypeText(code) { return ComplaintItems.operateTypeText(code) }
    function openComplaintDetail(row) { ComplaintActions.openDetail(page, row) }
    function refreshComplaintDetail() { ComplaintActions.refresh(page) }
    function takeSelectedComplaintDetail() { ComplaintActions.takeServiceDetail(page) }
    function replyToComplaint() { return ComplaintActions.reply(page) }
    function completeComplaint() { return ComplaintActions.complete(page) }

    // Group-buy detail, refund and revoke; the bodies are in cashier/orders/GroupOrderDetail.js.
    property string groupActionMessage: ""
    property bool groupActionError: false
    readonly property alias groupOrderDetailSheet: groupOrderDetailSheet
    readonly property alias groupOrderStoreRetryTimer: groupOrderEvents.groupOrderStoreRetryTimer
    readonly property alias groupRefundDialog: groupRefundDialog

    PageOverlay {
        id: groupRefundDialog

        registry: overlays
        backOrder: 30
        // A verification over the refund closes first; a refund being submitted stays.
        backAction: function (dialog) { GroupDetail.refundDialogBack(page, dialog) }
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        takesPage: true
        GroupBuyRefundDialog {
            required property CashierPage page

            controller: page.groupBuyControllerObject()
            permitted: page.hasGroupRevokePermission()
            account: page.hasLogin ? String(page.loginControllerObject().account) : ""
            verificationBusy: page.securityDialog.isOpen
                              || (!!page.securityControllerObject()
                                  && page.securityControllerObject().biometricBusy === true)
            surfaceColor: page.surfaceColor
            textColor: page.primaryTextColor
            borderColor: page.softBorderColor
            onVerificationRequested: (reason, detail, callback) => page.requestSecurityVerification(reason, detail,
                                                                                                     callback)
            onResultReady: (success, resultMessage) => GroupDetail.refundResult(page, success, resultMessage)
            onRefreshRequested: GroupDetail.refreshAfterRefund(page)
        }
    }

    GroupOrderEvents {
        id: groupOrderEvents

        page: page
    }
    function groupOrderServices() {
        return { groupBuy: groupBuyControllerObject(), login: loginControllerObject(), network: networkMonitor() }
    }
    function groupOrderDetailValue(keys, fallback) { return GroupDetail.detailValue(page, keys, fallback) }
    function groupOrderStoreName() { return GroupDetail.storeName(page) }
    function resetGroupOrderStoreRetry() { GroupDetail.resetStoreRetry(page) }
    function scheduleGroupOrderStoreRetry() { GroupDetail.scheduleStoreRetry(page) }
    function retryMissingGroupOrderStore() { GroupDetail.retryMissingStore(page) }
    function takeMissingGroupOrderStoreRecords(recordsJson) { GroupDetail.takeMissingStoreRecords(page, recordsJson) }
    function openGroupOrderDetail(row) { GroupDetail.openDetail(page, row) }
    function groupOrderMatchesSelectedDetail(row) { return GroupDetail.matchesSelected(page, row) }
    function syncSelectedGroupOrderFromOrders(showResult) { return GroupDetail.syncFromOrders(page, showResult) }
    function settleGroupOrderDetailRefresh() { GroupDetail.settleDetailRefresh(page) }
    function refreshSelectedGroupOrderDetail() { GroupDetail.refreshDetail(page) }
    function minutesSinceGroupOrderTime(row) { return GroupDetail.minutesSince(page, row) }
    function hasGroupRevokePermission() { return GroupDetail.hasRevokePermission(page) }
    function canRevokeGroupOrderForRow(row) { return GroupDetail.canRevokeForRow(page, row) }
    function canRevokeGroupOrderRow(row) { return GroupDetail.canRevokeForRow(page, row) }
    function canRevokeGroupOrder() { return GroupDetail.canRevoke(page) }
    function canRefundGroupOrder(row) { return GroupDetail.canRefund(page, row) }
    function canMarkGroupOrderExternalRefund() { return GroupDetail.canMarkExternalRefund(page) }
    function openGroupRefund(row) { GroupDetail.openRefund(page, row) }
    function revokeSelectedGroupOrder(external) { GroupDetail.revokeSelected(page, external) }
    function revokeSelectedGroupOrderAfterSecurity(external, useRecordId) {
        GroupDetail.revokeAfterSecurity(page, external, useRecordId)
    }
    function revokeGroupOrderFromMenu(row) { GroupActions.revokeFromMenu(page, row) }
    function groupDetailItems() { return GroupDetail.detailItems(page) }
    function groupDetailFields() { return GroupDetail.detailFields(page) }
    function printSelectedGroupOrder(showInlineSuccess) { GroupActions.printSelected(page, showInlineSuccess) }

    PageOverlay {
        id: groupOrderDetailSheet

        registry: overlays
        backOrder: 290
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        source: Qt.resolvedUrl("cashier/details/GroupOrderDetailSheet.qml")
    }
    function printGroupOrderFromMenu(row) { GroupActions.printFromMenu(page, row) }
    function copyGroupOrderId(row) { GroupActions.copyOrderId(page, row) }
    function copyGroupCouponCode(row) { GroupActions.copyCouponCode(page, row) }

    // Coupon verification, its speech, the unattended and background modes and the payments
    // started from the coupon input; the bodies are in cashier/coupon/.
    property string couponVerifyScannedCode: ""
    property bool couponVerifyLoading: false
    property string couponVerifyCountText: "1"
    property string couponVerifyMobile: ""
    property int pendingCouponVerifyCount: 0
    property string couponVerifyMessage: ""
    property bool couponVerifyError: false
    property string couponVerifyOpenMode: "sheet"
    property string desktopCouponCodeText: ""
    property string lastDesktopCouponSubmittedText: ""
    property var desktopCouponCodeFocusItem: null
    property var desktopCouponMobileInputItem: null
    property var desktopCouponCountInputItem: null
    property var couponProductFocusItem: null
    property var desktopCouponProductFocusItem: null
    property string lastCouponAutoVerifyKey: ""
    property var groupBuySpeechHistory: []
    property bool unattendedVerifyActive: false
    property double lastUnattendedFocusEnsureAt: 0
    property double lastUnattendedSmartScanEnsureAt: 0
    property string pendingManualCouponCode: ""
    property int pendingManualCouponType: 1
    property double androidSmartScannerOfflineSince: 0
    property double androidSmartScannerLastWarningAt: 0
    property bool backgroundCouponVerifyActive: false
    property bool backgroundCouponVerifyStartupAnnounced: false
    property bool backgroundCouponVerifySystemHotkeyOverride: false
    property bool backgroundCouponVerifyRequestPending: false
    property bool backgroundCouponVerifyReadyForce: false
    property int unattendedPendingAmountCents: 0
    property bool couponAmountPaymentStarting: false
    // Intervals a test may shorten.
    property alias couponVerifyErrorClearDelayMs: couponEvents.errorClearDelayMs
    property alias unattendedVerifyFocusIntervalMs: couponEvents.unattendedFocusIntervalMs
    property int unattendedScannerRearmIntervalMs: 4000
    property alias backgroundCouponVerifyStartupDelayMs: couponEvents.backgroundStartupDelayMs
    property int backgroundCouponVerifyAfterZelAnnouncementDelayMs: 900
    // At start, when a remembered store-platform login will speak first.
    property int backgroundCouponVerifyRememberedStartupDelayMs: 10000
    property alias backgroundCouponVerifyReadyDelayMs: couponEvents.backgroundReadyDelayMs
    property int desktopCouponAutoSubmitDelayMs: 1000
    readonly property var unattendedVerifyCountModes: [
        { label: qsTr("全部核销"), value: "all" }, { label: qsTr("核销一份"), value: "1" },
        { label: qsTr("核销两份"), value: "2" }, { label: qsTr("核销三份"), value: "3" },
        { label: qsTr("核销四份"), value: "4" }, { label: qsTr("核销五份"), value: "5" },
        { label: qsTr("人工确认"), value: "manual" }
    ]
    readonly property var backgroundCouponVerifyModes: [
        { label: qsTr("关闭"), value: "off" }, { label: qsTr("快捷键开关"), value: "hotkey" },
        { label: qsTr("随系统启用"), value: "system" }
    ]
    readonly property alias couponVerifyErrorClearTimer: couponEvents.couponVerifyErrorClearTimer
    readonly property alias unattendedVerifyFocusTimer: couponEvents.unattendedVerifyFocusTimer
    readonly property alias backgroundCouponVerifyStartupTimer: couponEvents.backgroundCouponVerifyStartupTimer
    readonly property alias backgroundCouponVerifyReadyTimer: couponEvents.backgroundCouponVerifyReadyTimer
    readonly property alias androidSmartScannerMonitorTimer: couponEvents.androidSmartScannerMonitorTimer
    onCouponVerifyErrorChanged: CouponFlow.errorStateChanged(page)
    onCouponVerifyMessageChanged: {
        CouponFlow.errorStateChanged(page)
        if (couponVerifyMessage.length > 0)
            announce(couponVerifyMessage)
    }

    // Code rules.
    function compactCouponCodeText(code) { return Values.compactCouponCodeText(code) }
    function zelCandidateCodeText(code) { return Values.zelCandidateCodeText(code) }
    function isZelTicketCode(code) { return Values.isZelTicketCode(code) }
    function isPotentialZelTicketPrefix(code) { return Values.isPotentialZelTicketPrefix(code) }
    function couponVerifyMobileDigits(value) { return Values.couponVerifyMobileDigits(value) }
    function requireCouponVerifyMobile(type, unattended) { return CouponFlow.requireMobile(page, type, unattended) }
    function validateCouponVerifyMobile(type, unattended) { return CouponFlow.validateMobile(page, type, unattended) }
    function parseJsonObjectText(json, fallback) { return Values.parseObject(json, fallback) }
    // Lookup and detail.
    function refreshGroupBuyInfo(reuseLoaded) { CouponFlow.refreshGroupBuyInfo(page, reuseLoaded) }
    function queryCouponVerify(code, type, openMode) { return CouponFlow.queryCouponVerify(page, code, type, openMode) }
    function queryDesktopCouponVerify(type) { return queryCouponVerify(desktopCouponCodeText, type, "inline") }
    function submitDesktopCouponInput(type, amountAccepted) {
        return CouponFlow.submitDesktopCouponInput(page, type, amountAccepted)
    }
    function autoSubmitDesktopCouponInput() { return CouponFlow.autoSubmitDesktopCouponInput(page) }
    function groupBuyQueryFailureFallback(type) { return CouponFlow.queryFailureFallback(type) }
    function groupBuyUseFailureFallback(type) { return CouponFlow.useFailureFallback(type) }
    function couponDetailObject() { return CouponFlow.detailObject(page) }
    function couponDetailValue(keys, fallback) { return CouponFlow.detailValue(page, keys, fallback) }
    function couponDetailText(keys, fallback) { return CouponFlow.detailText(page, keys, fallback) }
    function couponDetailCode() { return CouponFlow.detailCode(page) }
    function couponDetailPlatform() { return CouponFlow.detailPlatform(page) }
    function couponDetailTitle() { return CouponFlow.detailTitle(page) }
    function couponDetailIsZel() { return CouponFlow.detailIsZel(page) }
    function couponVerifyUnit() { return CouponFlow.verifyUnit(page) }
    function couponDetailAvailableCount() { return CouponFlow.availableCount(page) }
    function couponDetailMoneyPlain(textKeys, centKeys) { return CouponFlow.moneyPlain(page, textKeys, centKeys) }
    function couponDetailRows() { return CouponFlow.detailRows(page) }
    function couponDetailAccessibleText() { return CouponFlow.detailAccessibleText(page) }
    function couponLoaded() { return CouponFlow.hasCoupon(page) }
    function couponVerified() { return CouponFlow.hasResult(page) }
    function groupBuyUseResultRecords() {
        return Values.useResultRecords(hasGroupBuy ? groupBuyControllerObject().useResultJson : "")
    }
    function groupBuyUseResultCount(fallbackCount) {
        return Values.useResultCount(groupBuyUseResultRecords(), fallbackCount)
    }
    // Count, mobile, verification and clearing.
    function clampCouponVerifyCount(value) { return CouponFlow.clampCount(page, value) }
    function setCouponVerifyCount(value) { CouponFlow.setCount(page, value) }
    function adjustCouponVerifyCount(delta) { CouponFlow.adjustCount(page, delta) }
    function currentCouponVerifyCountText() { return CouponFlow.currentCountText(page) }
    function currentCouponVerifyMobileText() { return CouponFlow.currentMobileText(page) }
    function resetCouponVerifyForm() { CouponFlow.resetForm(page) }
    function openCouponVerifySheet() { CouponFlow.openSheet(page) }
    function submitCouponVerify() { return CouponFlow.submitCouponVerify(page) }
    function cancelCouponVerify() { CouponFlow.cancelCouponVerify(page) }
    function confirmCancelCouponVerify() { CouponFlow.confirmCancel(page) }
    function clearCouponCodeInput(source, keepMessage) { CouponFlow.clearCouponCodeInput(page, source, keepMessage) }
    function clearCouponVerifyAfterSuccess(source) { CouponFlow.clearAfterSuccess(page, source) }
    function focusCouponProductRow() { CouponFlow.focusProductRow(page) }
    // Success speech.
    function speakGroupBuySuccessNotice(productName, count, records, source, platform) {
        return CouponFlow.speakSuccessNotice(page, productName, count, records, source, platform)
    }
    function groupBuySuccessSpeechMessage(productName, count, isZel, platform) {
        return CouponFlow.successSpeechMessage(page, productName, count, isZel, platform)
    }
    // Unattended mode.
    function setUnattendedVerifyActive(active, source) { return Unattended.setActive(page, active, source) }
    function ensureUnattendedVerifyReady(forceFocus, forceScanner) {
        Unattended.ensureReady(page, forceFocus, forceScanner)
    }
    function scheduleUnattendedVerifyReady(forceScanner) { Unattended.scheduleReady(page, forceScanner) }
    function handleUnattendedVerifyInput(value, source) { return Unattended.handleInput(page, value, source) }
    function verifyUnattendedCoupon(code) { return Unattended.verifyCoupon(page, code) }
    function handleCouponDetailLoaded(source) { Unattended.detailLoaded(page, source) }
    function maybeAutoVerifyCurrentCoupon(source) { return Unattended.maybeAutoVerify(page, source) }
    function unattendedConfiguredCouponCount(available) { return Unattended.configuredCount(page, available) }
    function currentCouponAutoVerifyKey(code, type, count) { return Unattended.autoVerifyKey(page, code, type, count) }
    function openUnattendedCouponCountConfirm(code, type) { Unattended.openCountConfirm(page, code, type) }
    function submitUnattendedCouponCount(count) { return Unattended.submitCount(page, count) }
    function cancelUnattendedCouponCount() { Unattended.cancelCount(page) }
    function useUnattendedCouponWithCount(code, type, count) { return Unattended.useWithCount(page, code, type, count) }
    function speakUnattendedGroupBuy(message) { return Unattended.speak(page, message) }
    function syncAndroidUnattendedKeepScreenOn() { Unattended.syncKeepScreenOn(page) }
    function androidSmartScannerMonitorActive() { return Unattended.monitorActive(page) }
    function resetAndroidSmartScannerMonitor() { Unattended.resetMonitor(page) }
    function checkAndroidSmartScannerConnection() { Unattended.checkAndroidConnection(page) }
    // Background mode.
    function backgroundCouponVerifyConfigured() { return Background.configured(page) }
    function announceBackgroundCouponVerifyStatus(active) { Background.announceStatus(page, active) }
    function setBackgroundCouponVerifyActive(active, source) { return Background.setActive(page, active, source) }
    function toggleBackgroundCouponVerify(source) { return Background.toggle(page, source) }
    function applyBackgroundCouponVerifyMode(source) { return Background.applyMode(page, source) }
    function announceBackgroundCouponVerifyStartupStatus() { Background.announceStartupStatus(page) }
    function ensureBackgroundCouponVerifyReady(force) { return Background.ensureReady(page, force) }
    function scheduleBackgroundCouponVerifyReady(force) { Background.scheduleReady(page, force) }
    function completeBackgroundCouponVerifyRequest() { return Background.completeRequest(page) }
    function handleBackgroundCouponVerifyInput(value) { return Background.handleInput(page, value) }
    function paymentTerminalReadySilently() { return Background.terminalReadySilently(page) }
    // Payments from the coupon input.
    function unattendedPaymentAmountCents() { return CouponPayments.unattendedAmountCents(page) }
    function backgroundCouponPaymentAmountCents() { return CouponPayments.backgroundAmountCents(page) }
    function createUnattendedBarcodePayment(code, source) {
        return CouponPayments.createBarcodePayment(page, code, source)
    }
    function startCouponAmountPayment(amountCents) { return CouponPayments.startAmountPayment(page, amountCents) }
    function openUnattendedPaymentProgressSheet() { CouponPayments.openProgressSheet(page) }
    function speakUnattendedPaymentFailure(message) { return CouponPayments.speakPaymentFailure(page, message) }
    function startBarcodePaymentConfirmPrompt() { CouponPayments.startConfirmPrompt(page) }
    function speakPaymentPromptWithFallback(message) { return CouponPayments.speakPaymentPrompt(page, message) }
    // Scanner-box announcements, cross-program scan and launch actions.
    function completeDesktopStartupPrompt() { ScannerBox.completeStartupPrompt(page) }
    function focusDesktopCrossProgramScanShortcut() { ScannerBox.armCrossProgramScan(page) }
    function handleAndroidLaunchAction(action) { ScannerBox.handleLaunchAction(page, action) }

    CouponEvents {
        id: couponEvents

        controller: page.groupBuyControllerObject()
        login: page.loginControllerObject()
        settings: page.settingsObject()
        unattendedActive: page.unattendedVerifyActive
        androidMonitorActive: page.androidSmartScannerMonitorActive()
        onCouponLoaded: CouponFlow.couponJsonChanged(page)
        onUseResultArrived: CouponFlow.useResultJsonChanged(page)
        onErrorClearDue: CouponFlow.errorTimeout(page)
        onUnattendedFocusDue: page.ensureUnattendedVerifyReady(false, false)
        onBackgroundStartupDue: page.announceBackgroundCouponVerifyStartupStatus()
        onBackgroundReadyDue: Background.readyTimeout(page)
        onAndroidMonitorDue: page.checkAndroidSmartScannerConnection()
        onSignedIn: CouponModes.signedIn(page)
        onSignedOut: CouponModes.signedOut(page)
        onSmartScanSettingChanged: CouponModes.smartScanSettingChanged(page)
        onBackgroundModeSettingChanged: CouponModes.backgroundModeSettingChanged(page)
        Component.onCompleted: CouponModes.pageCreated(page)
    }
    readonly property alias groupBuyVerifySheet: groupBuyVerifySheet
    readonly property alias cancelCouponVerifyDialog: cancelCouponVerifyDialog
    readonly property alias unattendedCouponCountDialog: unattendedCouponCountDialog
    readonly property alias unattendedVerifyCountModePopup: unattendedVerifyCountModePopup

    PageOverlay {
        id: groupBuyVerifySheet

        registry: overlays
        backOrder: 180
        backAction: function (sheet) { KeyRouting.couponVerifyBack(page, sheet) }
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "all"
        closesForShortcut: true
        source: Qt.resolvedUrl("cashier/coupon/GroupBuyVerifySheet.qml")
    }

    PageOverlay {
        id: cancelCouponVerifyDialog

        registry: overlays
        backOrder: 175
        blocksTabSwitch: true
        blocksAmountKeys: true
        source: Qt.resolvedUrl("cashier/coupon/CancelCouponVerifyDialog.qml")
    }

    PageOverlay {
        id: unattendedCouponCountDialog

        registry: overlays
        backOrder: 110
        backAction: function (dialog) { KeyRouting.unattendedCouponCountBack(page, dialog) }
        blocksTabSwitch: true
        functionKeys: "all"
        closesForShortcut: true
        shortcutAction: function (dialog) { KeyRouting.dropUnattendedCouponCount(page, dialog) }
        source: Qt.resolvedUrl("cashier/coupon/UnattendedCouponCountDialog.qml")
    }

    PageOverlay {
        id: unattendedVerifyCountModePopup

        registry: overlays
        backOrder: 215
        blocksTabSwitch: true
        blocksAmountKeys: true
        source: Qt.resolvedUrl("cashier/coupon/UnattendedVerifyCountModePopup.qml")
    }

    // Product checkout on the desktop collect tab: the workspace's state, its lookup and cart,
    // member, rights card, quote and payment, and its popups; the bodies are in cashier/retail/.
    property string retailProductInputText: ""
    property string retailPaymentInputText: ""
    property var retailCartItems: []
    property var retailProductCandidates: []
    property string retailMessage: ""
    property bool retailError: false
    property string retailMemberCode: ""
    property var retailMember: ({})
    property bool retailRightsMode: false
    property string retailRightsIdentity: ""
    property bool retailRightsScannedCode: false
    property var retailRights: ({})
    property var retailQuote: ({})
    property string retailPaymentOrderId: ""
    property int retailPaymentPollCount: 0
    property bool retailPaymentBusy: false
    property string retailIdempotencyKey: ""
    property string retailPaymentSuccessAmountText: ""
    property string retailPaymentSuccessDetailText: ""
    property int retailPaymentSuccessCountdown: 2
    property int retailCartFocusedIndex: -1
    property bool retailCartQuantityOnly: false
    property var desktopRetailProductFocusItem: null
    property var desktopRetailPaymentFocusItem: null
    // Intervals a test may shorten.
    property int retailPaymentPollIntervalMs: 3000
    property int retailPaymentPollLimit: 20
    property int retailProductSubmitDelayMs: 650
    property int retailCodeSubmitDelayMs: 450
    property int retailPaymentSuccessTickMs: 1000
    readonly property alias zelRetailPaymentPollTimer: zelRetailPaymentPollTimer
    // Status texts are heard as they change, except the paid text the success popup announces itself.
    onRetailMessageChanged: {
        if (retailMessage.length > 0 && !retailError && !retailPaymentSuccessPopup.opened)
            announce(retailMessage)
    }
    // Mode, gates and the cart.
    function offlineRetailModeActive() { return RetailFlow.modeActive(page) }
    function retailKeptSaleText() { return RetailFlow.keptSaleText(page) }
    function retailKeptSaleNoticeText() { return RetailFlow.keptSaleNoticeText(page) }
    function retailUnknownLineText() { return RetailFlow.unknownLineText(page) }
    function announceRetailKeptSaleAtStart() { RetailFlow.announceKeptSaleAtStart(page) }
    property bool retailKeptSaleStartSaid: false
    function explainRetailUnavailable(source) { return RetailFlow.explainUnavailable(page, source) }
    function desktopRetailModeSelected() { return RetailFlow.modeSelected(page) }
    function setOfflineRetailModeEnabled(checked) { RetailFlow.setModeEnabled(page, checked) }
    function retailSetMessage(message, error) { RetailFlow.setMessage(page, message, error) }
    function retailPaymentLocked() { return RetailFlow.paymentLocked(page) }
    function retailPaymentOutcomeUnknown() { return RetailFlow.paymentUnknown(page) }
    function retailRefuseWhileOutcomeUnknown() { return RetailFlow.refuseWhileUnknown(page) }
    function retailResetPaymentAttempt() { RetailFlow.resetPaymentAttempt(page) }
    function retailLookupProduct(text, source) { RetailFlow.lookupProduct(page, text, source) }
    function retailCanAutoAddProduct(item) { return RetailFlow.canAutoAdd(item) }
    function retailAddProduct(item) { RetailFlow.addProduct(page, item) }
    function retailAdjustItem(index, delta) { RetailFlow.adjustItem(page, index, delta) }
    function retailRemoveItem(index) { RetailFlow.removeItem(page, index) }
    function retailClearCart() { RetailFlow.clearCart(page) }
    function zelRetailCartCount() { return RetailFlow.cartCount(page) }
    function retailCartKey(item) { return RetailFlow.cartKey(item) }
    function retailItemsPayloadJson() { return RetailFlow.itemsPayloadJson(page) }
    function retailFallbackTotalCents() { return RetailFlow.fallbackTotalCents(page) }
    function retailProductId(item) { return RetailFlow.productId(item) }
    function retailSpecId(item) { return RetailFlow.specId(item) }
    function retailProductName(item) { return RetailFlow.productName(item) }
    function retailProductSpecName(item) { return RetailFlow.productSpecName(item) }
    function retailProductPriceCents(item) { return RetailFlow.priceCents(item) }
    function retailProductStockValue(item) { return RetailFlow.stockValue(item) }
    function retailCartBrowseText(item) { return RetailFlow.cartBrowseText(page, item) }
    function retailCartQuantityText(item) { return RetailFlow.cartQuantityText(page, item) }
    function focusRetailProductField() { PageFlow.focusRetailProductField(page) }
    // Member, rights card, quote and payment.
    function retailLooksLikeMemberCode(code) { return RetailCheckout.looksLikeMemberCode(code) }
    function retailHandleMemberOrPaymentCode(code) { return RetailCheckout.handleMemberOrPaymentCode(page, code) }
    function retailResolveMember(code) { return RetailCheckout.resolveMember(page, code) }
    function retailRemoveMember() { RetailCheckout.removeMember(page) }
    function retailMemberDisplayText() { return RetailCheckout.memberDisplayText(page) }
    function retailResolveRights(identity, scannedCode) {
        return RetailCheckout.resolveRights(page, identity, scannedCode)
    }
    function retailRemoveRights() { RetailCheckout.removeRights(page) }
    function retailRightsDisplayText() { return RetailCheckout.rightsDisplayText(page) }
    function retailRefreshQuote() { RetailCheckout.refreshQuote(page) }
    function retailQuoteAmountCents() { return RetailCheckout.quoteAmountCents(page) }
    function retailQuoteDiscountCents() { return RetailCheckout.quoteDiscountCents(page) }
    function retailBalanceAmountCents() { return RetailCheckout.balanceAmountCents(page) }
    function retailPayableAmountCents() { return RetailCheckout.payableAmountCents(page) }
    function retailOrderAmountText() { return formatCents(retailQuoteAmountCents()) }
    function retailPayableAmountText() { return formatCents(retailPayableAmountCents()) }
    function retailSubmitPay(paymentCode) { return RetailCheckout.submitPay(page, paymentCode) }
    function retailConfirmPayment() { RetailCheckout.confirm(page) }
    function retailPaymentIsSuccess(result) { return RetailCheckout.paymentIsSuccess(result) }
    function retailPaymentIsFailed(result) { return RetailCheckout.paymentIsFailed(result) }
    function retailPaymentOrderIdFromResult(result) { return RetailCheckout.paymentOrderId(result) }
    function retailPollPayment() { RetailCheckout.pollPayment(page) }
    function retailDismissPaymentUnknown() { return RetailCheckout.dismissUnknown(page) }
    function retailPaymentSucceeded(result) { RetailCheckout.paymentSucceeded(page, result) }
    function retailPaymentFailed(result) { RetailCheckout.paymentFailed(page, result) }
    function retailIsMobileNumber(text) { return RetailCheckout.isMobile(text) }

    Timer {
        id: zelRetailPaymentPollTimer

        interval: page.retailPaymentPollIntervalMs
        repeat: true
        onTriggered: page.retailPollPayment()
    }
    // Quick products and restock.
    property string retailQuickBarcode: ""
    property string retailQuickName: ""
    property string retailQuickPrice: ""
    property string retailQuickPurchasePrice: ""
    property string retailQuickStock: "-1"
    property string retailQuickExpiryDate: ""
    property string retailInventoryKeyword: ""
    property var retailInventoryItems: []
    property var retailInventorySelectedItem: ({})
    property string retailInventoryQuantity: ""
    property string retailInventoryPrice: ""
    property string retailInventoryPurchasePrice: ""
    property string retailInventoryExpiryDate: ""
    property string retailInventoryMessage: ""
    property bool retailInventoryError: false
    // A popup's call is running: further activations of its buttons are ignored.
    property bool retailInventoryBusy: false
    readonly property alias retailQuickProductPopup: retailQuickProductPopup
    readonly property alias retailInventoryPopup: retailInventoryPopup
    readonly property alias retailPaymentSuccessPopup: retailPaymentSuccessPopup
    function openRetailQuickProduct() { RetailProducts.openQuickProduct(page) }
    function submitRetailQuickProduct() { RetailProducts.submitQuickProduct(page) }
    function openRetailInventoryPurchase() { RetailProducts.openInventoryPurchase(page) }
    function loadRetailInventoryProducts() { return RetailProducts.loadInventoryProducts(page) }
    function selectRetailInventoryItem(item) { RetailProducts.selectInventoryItem(page, item) }
    function submitRetailInventoryPurchase() { RetailProducts.submitInventoryPurchase(page) }
    function inventoryItemLabel(item) { return RetailProducts.itemLabel(page, item) }
    function retailInventoryItemSelected(item) { return RetailProducts.inventoryItemSelected(page, item) }

    PageOverlay {
        id: retailQuickProductPopup

        registry: overlays
        backOrder: 150
        blocksTabSwitch: true
        blocksAmountKeys: true
        source: Qt.resolvedUrl("cashier/retail/RetailQuickProductPopup.qml")
    }

    PageOverlay {
        id: retailInventoryPopup

        registry: overlays
        backOrder: 150
        blocksTabSwitch: true
        blocksAmountKeys: true
        source: Qt.resolvedUrl("cashier/retail/RetailInventoryPopup.qml")
    }

    PageOverlay {
        id: retailPaymentSuccessPopup

        registry: overlays
        compiledAhead: true
        backOrder: 140
        blocksTabSwitch: true
        blocksAmountKeys: true
        source: Qt.resolvedUrl("cashier/retail/RetailPaymentSuccessPopup.qml")
    }

    // Permissions: the rationale before the system is asked, the notice, the test notification
    // and what a later grant finishes; the bodies are in cashier/PermissionFlow.js.
    readonly property alias permissionNotice: permissionNotice
    readonly property alias permissionRationaleDialog: permissionRationaleDialog
    readonly property alias notificationPermissionCheckTimer: notificationPermissionCheckTimer
    function showPermissionRationale(action, title, message) {
        PermissionFlow.showRationale(page, action, title, message)
    }
    // The one notice that tells a message and reads it out as it opens.
    function showPermissionNotice(message) { PermissionFlow.showNotice(page, message) }
    function requestNotificationWithRationale() { PermissionFlow.requestNotification(page) }
    function openBatteryOptimizationWithRationale() { PermissionFlow.showKnownRationale(page, "battery") }
    function openAutostartWithRationale() { PermissionFlow.showKnownRationale(page, "autostart") }
    function openOverlayPermissionWithRationale() { PermissionFlow.openOverlayPermission(page) }
    function openAppDetailsWithRationale() { PermissionFlow.showKnownRationale(page, "appDetails") }
    function testNotificationWithRationale() { PermissionFlow.testNotification(page) }
    function sendTestNotification() { PermissionFlow.sendTestNotification(page) }
    function continuePermissionRationale() { PermissionFlow.continueRationale(page) }
    function permissionRationaleClosed() { PermissionFlow.rationaleClosed(page) }
    function completePendingTestNotification() { PermissionFlow.completePendingTestNotification(page) }
    function completePendingOverlayEnable() { PermissionFlow.completePendingOverlayEnable(page) }
    function completePendingCameraPermission() { PermissionFlow.completePendingCameraPermission(page) }

    PageOverlay {
        id: permissionRationaleDialog

        registry: overlays
        backOrder: 205
        blocksTabSwitch: true
        source: Qt.resolvedUrl("cashier/PermissionRationaleDialog.qml")
    }

    PageOverlay {
        id: permissionNotice

        registry: overlays
        backOrder: 210
        blocksTabSwitch: true
        source: Qt.resolvedUrl("cashier/PermissionNotice.qml")
    }

    // Started by the test notification's rationale: the permission is awaited for four ticks.
    Timer {
        id: notificationPermissionCheckTimer

        interval: 1000
        repeat: true
        onTriggered: PermissionFlow.notificationCheckTick(page)
    }

    Connections {
        target: page.permissions()
        ignoreUnknownSignals: true

        function onCameraPermissionGrantedNow() { page.completeCameraPermissionGranted() }
        function onCameraPermissionDenied() { PermissionFlow.cameraPermissionDenied(page) }
        function onNotificationPermissionChanged() { page.completePendingTestNotification() }
        function onOverlayPermissionChanged() { page.completePendingOverlayEnable() }
    }
    readonly property alias updateDialog: updateDialog

    // Settings: the sheet, its menu and panes; the bodies are in cashier/settings/SettingsFlow.js.
    readonly property alias settingsSheet: settingsSheet
    property real lastSettingsAccessibleFocusCenterY: -1
    property string hotkeyCaptureMessage: ""
    property bool hotkeyCaptureError: false
    // A capture registered shortcuts that are not stored yet.
    property bool hotkeysCaptureRegistered: false
    property string backupActionMessage: ""
    property bool backupActionError: false
    property int systemTtsRefreshCount: 0
    property bool aiVoiceManualPaused: false
    // The tab the settings were opened from (they open over the mine tab); closing goes back to it.
    property int settingsReturnTab: -1
    readonly property var smartScannerModes: [
        { label: qsTr("指令模式"), value: "command" }, { label: qsTr("串口模式"), value: "serial" }
    ]
    onSettingsCategoryChanged: Settings.categoryEntered(page)

    // Edits in any pane, discarded edits and changes made elsewhere reach the page here.
    Connections {
        target: page.settingsObject()
        ignoreUnknownSignals: true

        function onSpeechModeChanged() { Settings.speechModeChanged(page, "speechMode") }
        function onGroupBuySpeechModeChanged() { Settings.speechModeChanged(page, "groupBuySpeechMode") }
        function onGroupBuySpeechEnabledChanged() { page.resetSystemTtsRefresh() }
        function onSystemTtsVoiceNameChanged() {
            Settings.systemVoiceChanged(page, "speechMode", "systemTtsVoiceName")
        }
        function onGroupBuySystemTtsVoiceNameChanged() {
            Settings.systemVoiceChanged(page, "groupBuySpeechMode", "groupBuySystemTtsVoiceName")
        }
        function onAiVoiceRecognitionChannelChanged() { Settings.recognitionChannelChanged(page) }
        function onUnattendedDefaultAmountCentsChanged() { Settings.defaultAmountChanged(page) }
    }
    function openSettingsWithSecurity(category) { Settings.openWithSecurity(page, category) }
    function settingsTitleText() { return Settings.titleText(settingsCategory) }
    function settingsMenuTiles() { return Settings.menuTiles(windowsPlatform, mobilePlatform) }
    function openSettingsTile(tile) { Settings.openTile(page, tile) }
    function settingsSheetOpened() { Settings.sheetOpened(page) }
    function settingsSheetClosing() { Settings.sheetClosing(page) }
    function returnSettingsOneLevel() { Settings.returnOneLevel(page) }
    function cancelSettingsAndReturn() { Settings.cancelAndReturn(page) }
    function saveSettingsAndReturn() { return Settings.saveAndReturn(page) }
    function registerStoredHotkeys() { return Settings.registerStoredHotkeys(page) }
    function settingsScrollFlickable() { return Settings.scrollFlickable(page) }
    function resetSettingsScrollPosition() { Settings.resetScrollPosition(page) }
    function settleSettingsScrollPosition() { Settings.settleScrollPosition(page) }
    function scrollSettingsContent(direction) { return Settings.scrollContent(page, direction) }
    function itemBelongsToFlickable(item, flickable) { return Settings.itemBelongsToFlickable(item, flickable) }
    function scrollSettingsControlOwner(item, direction) { return Settings.scrollControlOwner(page, item, direction) }
    function keepSettingsControlVisible(item) { Settings.keepControlVisible(page, item) }
    function settingFlowColumnWidth(flowWidth, spacing, preferredColumns, minWidth) {
        return Settings.flowColumnWidth(flowWidth, spacing, preferredColumns, minWidth)
    }
    function hotkeyValue(action) { return Hotkeys.value(page, action) }
    function setHotkeyValue(action, value) { Hotkeys.setValue(page, action, value) }
    function hotkeyDisplay(value) { return Hotkeys.display(value) }
    function hotkeyActionLabel(action) { return Hotkeys.actionLabel(action) }
    function hotkeyKeyText(key) { return Hotkeys.keyText(key) }
    function shortcutFromKeyEvent(event) { return Hotkeys.shortcutFromKeyEvent(page, event) }
    function hotkeyCandidateValues(action, shortcut) { return Hotkeys.candidateValues(page, action, shortcut) }
    function duplicateHotkeyAction(action, shortcut) { return Hotkeys.duplicateAction(page, action, shortcut) }
    function applyDesktopHotkey(action, shortcut) { return Hotkeys.apply(page, action, shortcut) }
    // Printing pane: the printer list and the receipt pictures.
    property string printImageTarget: ""
    readonly property alias printImageDialog: printImageDialog
    function printerSelectionModel() { return Printing.printerModel(page) }
    function printerSelectionIndex() { return Printing.printerIndex(page) }
    function selectPrinterByIndex(index) { Printing.selectPrinter(page, index) }
    function choosePrintImage(target) { Printing.chooseImage(page, target) }
    function applyPrintImageFile(fileUrl) { Printing.applyImageFile(page, fileUrl) }
    function clearPrintImage(target) { Printing.clearImage(page, target) }

    PageOverlay {
        id: printImageDialog

        registry: overlays
        takesPage: true
        FileDialog {
            id: printImageFileDialog

            required property CashierPage page

            title: qsTr("选择打印图片")
            fileMode: FileDialog.OpenFile
            nameFilters: [qsTr("图片文件 (*.png *.jpg *.jpeg *.bmp)"), qsTr("所有文件 (*)")]
            onAccepted: page.applyPrintImageFile(selectedFile)

            FileDialogTexts {
                id: printImageFileDialogTexts

                dialog: printImageFileDialog
            }
        }
    }
    // Backups of the settings and the logs' way to support; the bodies are in cashier/settings/BackupFlow.js.
    property var backupFiles: []
    readonly property alias backupSelectionPopup: backupSelectionPopup
    readonly property alias backupRestoreConfirmDialog: backupRestoreConfirmDialog
    readonly property alias settingsBackupExportDialog: settingsBackupExportDialog
    readonly property alias settingsBackupImportDialog: settingsBackupImportDialog
    function backupFileName() { return BackupFlow.backupFileName(page) }
    function exportSettingsBackup() { BackupFlow.exportBackup(page) }
    function exportSettingsBackupToPath(fileUrl) { BackupFlow.exportBackupToPath(page, fileUrl) }
    function defaultBackupFiles() { return BackupFlow.defaultBackupFiles(page) }
    function restoreSettingsBackup() { BackupFlow.restoreBackup(page) }
    function restoreSettingsBackupPath(path) { BackupFlow.restoreBackupPath(page, path) }
    function restoreSettingsBackupFromPath(fileUrl) { BackupFlow.restoreBackupFromUrl(page, fileUrl) }
    function askSettingsBackupRestore(path) { BackupFlow.askRestore(page, path) }
    function askSettingsBackupRestoreFromUrl(fileUrl) { BackupFlow.askRestore(page, BackupFlow.pathOfUrl(page, fileUrl)) }
    function openSettingsBackupImportDialog() { BackupFlow.openImportDialog(page) }
    function shareAllLogs() { BackupFlow.shareAllLogs(page) }
    function shareExportedLogsFallback() { BackupFlow.shareExportedLogsFallback(page) }

    PageOverlay {
        id: backupSelectionPopup

        registry: overlays
        backOrder: 218
        blocksTabSwitch: true
        blocksAmountKeys: true
        source: Qt.resolvedUrl("cashier/settings/BackupSelectionPopup.qml")
    }

    PageOverlay {
        id: backupRestoreConfirmDialog

        registry: overlays
        backOrder: 219
        blocksTabSwitch: true
        blocksAmountKeys: true
        source: Qt.resolvedUrl("cashier/settings/BackupRestoreConfirmDialog.qml")
    }

    PageOverlay {
        id: settingsBackupExportDialog

        registry: overlays
        source: Qt.resolvedUrl("cashier/settings/SettingsBackupExportDialog.qml")
    }

    PageOverlay {
        id: settingsBackupImportDialog

        registry: overlays
        takesPage: true
        FileDialog {
            id: backupImportFileDialog

            required property CashierPage page
            readonly property alias texts: backupImportFileDialogTexts

            title: qsTr("选择设置备份")
            fileMode: FileDialog.OpenFile
            nameFilters: [qsTr("设置备份 (*.json)"), qsTr("所有文件 (*)")]
            onAccepted: page.askSettingsBackupRestoreFromUrl(String(selectedFile))

            FileDialogTexts {
                id: backupImportFileDialogTexts

                dialog: backupImportFileDialog
            }
        }
    }
    // WeChat coupon rules: the pane's list and its editor; the bodies are in cashier/settings/WechatCouponFlow.js.
    property var wechatCouponConfigs: []
    property int wechatCouponEditIndex: -1
    property string wechatCouponEditName: ""
    property string wechatCouponEditTag: ""
    property string wechatCouponEditThresholdText: ""
    property string wechatCouponEditMode: "manual"
    property string wechatCouponEditScheduleType: "none"
    property string wechatCouponEditDaysText: ""
    property string wechatCouponEditStartTime: ""
    property string wechatCouponEditEndTime: ""
    property bool wechatCouponEditActivityPeriodEnabled: false
    property string wechatCouponEditActivityStartAt: ""
    property string wechatCouponEditActivityEndAt: ""
    property string wechatCouponEditMessage: ""
    property bool wechatCouponEditTimeError: false
    readonly property alias wechatCouponEditPopup: wechatCouponEditPopup
    function jsonArray(value) { return Values.parseArray(value) }
    function yuanTextToCents(value) { return CouponRules.yuanTextToCents(value) }
    function loadWechatCouponConfigs() { CouponRuleFlow.loadConfigs(page) }
    function syncWechatCouponConfigs() { CouponRuleFlow.syncConfigs(page) }
    function wechatCouponModeText(mode) { return CouponRules.wechatCouponModeText(mode) }
    function wechatCouponActivityPeriodText(coupon) { return CouponRules.wechatCouponActivityPeriodText(coupon) }
    function wechatCouponDayLabel(scheduleType, day) { return CouponRules.wechatCouponDayLabel(scheduleType, day) }
    function validWechatCouponActivityDateTime(value) { return CouponRules.validWechatCouponActivityDateTime(value) }
    function wechatCouponActivityPeriodError() { return CouponRuleFlow.activityPeriodError(page) }
    function wechatCouponTimeError(requireComplete) { return CouponRuleFlow.timeError(page, requireComplete) }
    function defaultWechatCouponDaysText(scheduleType) { return CouponRules.defaultWechatCouponDaysText(scheduleType) }
    function selectedWechatCouponDays() { return CouponRuleFlow.selectedDays(page) }
    function wechatCouponDaySelected(day) { return CouponRuleFlow.daySelected(page, day) }
    function toggleWechatCouponDay(day) { CouponRuleFlow.toggleDay(page, day) }
    function setWechatCouponScheduleType(scheduleType) { CouponRuleFlow.setScheduleType(page, scheduleType) }
    function refreshWechatCouponTimeError() { CouponRuleFlow.refreshTimeError(page) }
    function showWechatCouponEditError(message) { CouponRuleFlow.showEditError(page, message) }
    function openWechatCouponEditor(index) { CouponRuleFlow.openEditor(page, index) }
    function saveWechatCouponEdit() { return CouponRuleFlow.saveEdit(page) }
    function removeWechatCoupon(index) { CouponRuleFlow.remove(page, index) }

    PageOverlay {
        id: wechatCouponEditPopup

        registry: overlays
        backOrder: 215
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "none"
        source: Qt.resolvedUrl("cashier/settings/WechatCouponEditPopup.qml")
    }
    // Voice pane: the machine's voices and sound cards (cashier/settings/VoiceLists.js).
    property var systemTtsVoices: []
    property var skyVoiceVoices: []
    property var sapiVoices: []
    property var audioOutputDevices: VoiceLists.defaultOutputs()
    readonly property var desktopReceiptSpeechModes: [
        { label: qsTr("真人语音"), value: "real" }, { label: qsTr("朗声语音"), value: "skyvoice" },
        { label: qsTr("SAPI5"), value: "sapi5" }, { label: qsTr("保益语音"), value: "baoyi" },
        { label: qsTr("争渡语音"), value: "zdsr" }, { label: qsTr("NVDA读屏"), value: "nvda" },
        { label: qsTr("关闭播报"), value: "off" }
    ]
    readonly property var androidReceiptSpeechModes: [
        { label: qsTr("真人语音"), value: "real" }, { label: qsTr("系统语音合成"), value: "system" },
        { label: qsTr("关闭播报"), value: "off" }
    ]
    readonly property var desktopGroupBuySpeechModes: [
        { label: qsTr("朗声语音"), value: "skyvoice" }, { label: qsTr("SAPI5"), value: "sapi5" },
        { label: qsTr("保益语音"), value: "baoyi" }, { label: qsTr("争渡语音"), value: "zdsr" },
        { label: qsTr("NVDA读屏"), value: "nvda" }, { label: qsTr("关闭播报"), value: "off" }
    ]
    readonly property var androidGroupBuySpeechModes: [
        { label: qsTr("系统语音合成"), value: "system" }, { label: qsTr("关闭播报"), value: "off" }
    ]
    readonly property alias systemTtsVoiceRefreshTimer: systemTtsVoiceRefreshTimer
    function resetSystemTtsRefresh() { VoiceLists.resetSystemRefresh(page) }
    function refreshSystemTtsVoices() { VoiceLists.refreshSystemVoices(page) }
    function refreshSkyVoiceVoices() { VoiceLists.refreshEngineVoices(page, "skyvoice") }
    function refreshSapiVoices() { VoiceLists.refreshEngineVoices(page, "sapi5") }
    function refreshAudioOutputDevices() { VoiceLists.refreshAudioOutputs(page) }
    function audioOutputDeviceIndex() { return VoiceLists.outputIndex(page) }
    function currentWindowsSpeechVoices(mode) { return VoiceLists.currentVoices(page, mode) }
    function selectedWindowsSpeechVoiceName(mode) { return VoiceLists.selectedVoiceName(page, mode) }
    function setWindowsSpeechVoiceName(mode, voiceName) { VoiceLists.setVoiceName(page, mode, voiceName) }
    function windowsSpeechVoiceIndex(mode) { return VoiceLists.voiceIndex(page, mode) }
    function ensureWindowsSpeechVoice(mode) { VoiceLists.ensureVoice(page, mode) }
    function selectSystemTtsVoice(voiceName) { VoiceLists.selectSystemVoice(page, "systemTtsVoiceName", voiceName) }
    function selectGroupBuySystemTtsVoice(voiceName) {
        VoiceLists.selectSystemVoice(page, "groupBuySystemTtsVoiceName", voiceName)
    }
    function windowsAdjustableSpeechMode(mode) { return VoiceLists.adjustableMode(page, mode) }
    function windowsReaderSpeechMode(mode) { return VoiceLists.readerMode(page, mode) }
    function shouldShowSapi5VoicePackageAction(mode) { return VoiceLists.showSapiPackageAction(page, mode) }
    function sapi5VoicePackageButtonText() { return VoiceLists.sapiPackageButtonText(page) }
    function offlineVoicePackageButtonText() { return VoiceLists.offlinePackageButtonText(page) }
    function testReceiptSpeech() { VoiceLists.testSpeech(page, false) }
    function testGroupBuySpeech() { VoiceLists.testSpeech(page, true) }

    Timer {
        id: systemTtsVoiceRefreshTimer

        interval: 800
        repeat: true
        // Each tick changes what the binding reads, so the timer stops by itself.
        running: VoiceLists.systemRetryWanted(page)
        onTriggered: VoiceLists.systemRetryTick(page)
    }

    // Voice payment, the manual command and the assistant's page actions (cashier/voice/VoiceFlows.qml).
    property bool manualVoiceCommandActive: false
    property bool manualVoiceCommandPendingPermission: false
    property bool manualVoiceCommandStarting: false
    readonly property bool manualVoiceCommandListeningOrPending: manualVoiceCommandActive
                                                                 || manualVoiceCommandPendingPermission
                                                                 || manualVoiceCommandStarting
    property bool aiVoiceResumeAfterPayment: false
    property int aiVoicePaymentResumeChecks: 0
    readonly property var voiceFlows: voiceFlowsPart.item
    // Armed by the flows when they are made; the shell restarts it on login and account changes.
    readonly property var aiVoiceStartupTimer: voiceFlows ? voiceFlows.startupTimer : null
    function startAiVoiceMonitoring(showErrors) { return voiceFlows.startMonitoring(showErrors === true) }
    function pauseAiVoiceForPayment() { voiceFlows.pauseForPayment() }
    function resumeAiVoiceAfterPayment(delayMs) { voiceFlows.resumeAfterPayment(delayMs) }
    function startAiVoicePayment(amountCents, transcript) { voiceFlows.startPayment(amountCents, transcript) }
    function cancelAiVoicePayment(transcript) { voiceFlows.cancelPayment(transcript) }
    function startAiVoiceCouponScan(transcript) { voiceFlows.startCouponScan(transcript) }
    function confirmAiVoiceCouponCount(count, all, transcript) { voiceFlows.confirmCouponCount(count, all, transcript) }
    function startManualVoiceCommand() { voiceFlows.startManualCommand() }
    function finishManualVoiceCommand(playStopCue) { voiceFlows.finishManualCommand(playStopCue) }
    function stopManualVoiceCommand(showNotice) { voiceFlows.stopManualCommand(showNotice) }
    function toggleManualVoiceCommand() { voiceFlows.toggleManualCommand() }
    function silentManualVoiceMessage(message) { return voiceFlows.silentMessage(message) }
    function handleVoiceAssistantPageAction(action, detail) { voiceFlows.handlePageAction(action, detail) }
    function applyVoiceOrderQuery(detail) { voiceFlows.applyOrderQuery(detail) }
    function aiVoiceStatusText() { return voiceFlows.statusText() }
    // Announced to screen readers; on mobile also shown, as a sighted user has no other sign.

    PagePart {
        id: voiceFlowsPart

        page: page
        file: Qt.resolvedUrl("cashier/voice/VoiceFlows.qml")
    }

    PageOverlay {
        id: settingsSheet

        registry: overlays
        compiledAhead: true
        backOrder: 220
        backAction: function (sheet) { KeyRouting.settingsBack(page, sheet) }
        blocksTabSwitch: true
        blocksAmountKeys: true
        functionKeys: "none"
        closesForShortcut: true
        source: Qt.resolvedUrl("cashier/settings/SettingsSheet.qml")
    }

    PageOverlay {
        id: updateDialog

        registry: overlays
        source: Qt.resolvedUrl("cashier/UpdateDialog.qml")
    }

    // Reminders: the reminder center, the monthly receipt reminder and the code-plate binding dialog.
    // The center is made on first use: an order's detail prepares it, or a returning payer's alert.
    readonly property alias reminderCenterOverlay: reminderCenterOverlay
    readonly property Item reminderCenter: reminderCenterOverlay.item
    readonly property alias monthlyReceiptReminder: monthlyReceiptReminder
    // The month's receipt notice: the shop it asks about, and when it may ask and show.
    readonly property string monthlyReceiptShopId: PageFlow.monthlyReceiptShopId(page)
    readonly property bool monthlyReceiptQueryAllowed: PageFlow.monthlyReceiptQueryAllowed(page)
    readonly property bool monthlyReceiptDisplayAllowed: PageFlow.monthlyReceiptDisplayAllowed(page)
    readonly property alias fixedQrBindDialog: fixedQrBindDialog
    // The center with its popups, for anything that may show one.
    function reminderCenterObject() {
        const center = reminderCenterOverlay.ensure()
        if (center !== null)
            center.makeParts()
        return center
    }
    // The center alone: an order's detail only reads its task flags.
    function reminderCenterForOrder() { return reminderCenterOverlay.ensure() }
    // The manager alone: the center makes each other popup at its first use.
    function openReminderManager() {
        const center = reminderCenterOverlay.ensure()
        if (center !== null)
            center.openManager()
    }

    PageOverlay {
        id: reminderCenterOverlay

        registry: overlays
        compiledAhead: true
        source: Qt.resolvedUrl("../reminders/ReminderCenter.qml")
        properties: ({
            desktopMode: Qt.binding(function () { return page.desktopMode }),
            accentColor: Qt.binding(function () { return page.accentColor }),
            accentPressedColor: Qt.binding(function () { return page.accentPressedColor }),
            pageColor: Qt.binding(function () { return page.pageBackgroundColor }),
            surfaceColor: Qt.binding(function () { return page.surfaceColor }),
            surfaceAltColor: Qt.binding(function () { return page.surfaceAltColor }),
            borderColor: Qt.binding(function () { return page.softBorderColor }),
            textColor: Qt.binding(function () { return page.primaryTextColor }),
            secondaryTextColor: Qt.binding(function () { return page.secondaryTextColor }),
            mutedTextColor: Qt.binding(function () { return page.mutedTextColor })
        })
    }

    // Its own popups step back as one entry of the page's back order.
    PageOverlay {
        registry: overlays
        backOrder: 40
        backAction: function () {
            return reminderCenterOverlay.item !== null && reminderCenterOverlay.item.closeTopOverlay() === true
        }
    }

    Connections {
        target: page.reminderControllerObject()
        ignoreUnknownSignals: true

        // A center made before answers the alert itself; one made now connects too late for this one.
        function onAlertRequested() {
            if (reminderCenterOverlay.item === null)
                page.reminderCenterObject().showAlertWindow()
        }
    }

    PageOverlay {
        id: monthlyReceiptReminder

        registry: overlays
        createdWithPage: true
        backOrder: 10
        // Closes once its acknowledgement is ticked, otherwise moves the focus there.
        backAction: function (reminder) { reminder.requestClose() }
        takesPage: true
        MonthlyReceiptReminder {
            required property CashierPage page

            controller: page.orderControllerObject()
            clock: page.clock
            featureEnabled: page.windowsPlatform
            authenticated: page.loggedIn()
            account: page.hasLogin ? String(page.loginControllerObject().account) : ""
            shopId: page.monthlyReceiptShopId
            queryAllowed: page.monthlyReceiptQueryAllowed
            displayAllowed: page.monthlyReceiptDisplayAllowed
            surfaceColor: page.surfaceColor
            textColor: page.primaryTextColor
            borderColor: page.softBorderColor
        }
    }

    PageOverlay {
        id: fixedQrBindDialog

        registry: overlays
        backOrder: 20
        backAction: function (dialog) { KeyRouting.closeUnlessSubmitting(dialog) }
        takesPage: true
        FixedQrBindDialog {
            required property CashierPage page

            controller: page.fixedQrControllerObject()
            surfaceColor: page.surfaceColor
            textColor: page.primaryTextColor
            borderColor: page.softBorderColor
        }
    }

    // Layout and the page's own events: the background, the two shells, its timers and service reactions.
    readonly property Item shellContent: desktopShell.item
    readonly property Item narrowShell: narrowShellPart.item

    Rectangle {
        anchors.fill: parent
        z: -1
        color: page.pageBackgroundColor
        Accessible.ignored: true
    }

    // Neither layout is made before the page has its width: the page is made 0 wide, and the
    // narrow layout made then would be built for nothing on a wide window.
    PagePart {
        id: desktopShell

        anchors.fill: parent
        page: page
        file: Qt.resolvedUrl("cashier/DesktopShell.qml")
        visible: page.width > 0 && page.desktopMode
    }

    // The narrow layout: header, the current tab's page and the bottom tabs.
    PagePart {
        id: narrowShellPart

        anchors.fill: parent
        page: page
        file: Qt.resolvedUrl("cashier/MobileShell.qml")
        visible: page.width > 0 && !page.desktopMode
    }

    PageEvents {
        id: pageEvents

        screenReaderPolling: page.androidNativePlatform
        subscription: page.subscriptionService()
        login: page.loginControllerObject()
        network: page.networkMonitor()
        transientNoticePopup: transientNoticePopup
        fixedQrBindDialog: fixedQrBindDialog
        onScreenReaderPollDue: page.pollScreenReaderState()
        onBottomTabHoldEnded: page.suppressBottomTabsForOrderScroll = false
        onSummaryHoldEnded: page.suppressOrderSummaryForListBrowse = false
        onExportRevealDue: page.revealPendingExport()
        onNoticeReceived: message => page.showVisibleNotice(message, false)
        onOrdersNotified: page.scheduleActiveOrdersRefresh(80)
        onNetworkAvailabilityChanged: PageFlow.localNetworkChanged(page)
    }
}
