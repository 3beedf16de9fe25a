import QtQuick
import MerloApp

// The cashier page as the window sees it: its root state, palette and the
// functions the window and native code call. The screens behind them come later;
// until then each function does the least that keeps its callers' expectations.
Item {
    id: page

    Accessible.ignored: true

    signal loginRequired(string action)
    signal desktopPaymentNoticeRequested(var orderId, int amountCents, string paymentMethod)
    signal desktopCouponVerifyFocusRequested

    // 0 collect, 1 order management, 2 mine.
    property int activeTab: 0
    property bool desktopStartupPromptCompleted: false
    readonly property bool manualVoiceCommandListeningOrPending: false

    readonly property string themeMode: typeof settingsController !== "undefined" && settingsController
                                        ? String(settingsController.themeMode) : "light"
    readonly property bool systemDarkMode: typeof settingsController !== "undefined" && settingsController
                                           && settingsController.systemDarkMode === true
    readonly property bool darkMode: themeMode === "dark" || (themeMode === "system" && systemDarkMode)

    // Orange theme, the default page theme.
    readonly property color accentColor: darkMode ? "#fb923c" : "#ff7a00"
    readonly property color accentPressedColor: darkMode ? "#ea580c" : "#e66700"
    readonly property color accentBorderColor: darkMode ? "#fdba74" : "#ffad66"
    readonly property color accentTextColor: "#ffffff"
    readonly property color orangeSoftColor: darkMode ? "#3b2a16" : "#fff1df"
    readonly property color orangePanelColor: darkMode ? "#2a1f14" : "#fff7ed"
    readonly property color pageBackgroundColor: darkMode ? "#12100d" : "#fffaf5"
    readonly property color surfaceColor: darkMode ? "#1f1b17" : "#ffffff"
    readonly property color softBorderColor: darkMode ? "#352c24" : "#f4e8dc"
    readonly property color primaryTextColor: darkMode ? "#f9fafb" : "#111111"
    readonly property color secondaryTextColor: darkMode ? "#d1d5db" : "#555555"

    function themeFeedbackColor(baseColor, strong) {
        const factor = strong ? 1.22 : 1.12
        return darkMode ? Qt.lighter(baseColor, factor) : Qt.darker(baseColor, factor)
    }

    function handleAndroidBackRequest() {
        return false
    }

    function handleDesktopCloseRequest() {
        return false
    }

    function openSettingsWithSecurity(category) {
        activeTab = 2
    }

    function focusDesktopPaymentShortcut() {
        activeTab = 0
    }

    function focusDesktopCouponShortcut() {
        activeTab = 0
    }

    function focusDesktopRetailShortcut() {
        if (!offlineRetailModeActive())
            return false
        activeTab = 0
        return true
    }

    function focusDesktopUnattendedVerifyShortcut() {
    }

    function offlineRetailModeActive() {
        return false
    }

    function toggleBackgroundCouponVerify(source) {
        return false
    }

    function focusDesktopCrossProgramScanShortcut() {
    }

    function completeDesktopStartupPrompt() {
        desktopStartupPromptCompleted = true
    }

    function handleAndroidLaunchAction(action) {
    }

    function stopManualVoiceCommand(showNotice) {
    }

    function toggleManualVoiceCommand() {
    }

    function couponDetailTitle() {
        return "团购券"
    }

    function couponDetailPlatform() {
        return "美团"
    }

    function speakGroupBuySuccessNotice(productName, count, records, source, platform) {
    }

    Rectangle {
        anchors.fill: parent
        z: -1
        color: page.pageBackgroundColor
    }
}
