import QtQuick
import MerloApp

// A cashier page that records which of its functions the window called.
CashierPage {
    property var calls: []
    property bool retailActive: false
    property bool closeHandled: false
    property bool backHandled: false
    property bool voiceListening: false
    readonly property bool manualVoiceCommandListeningOrPending: voiceListening

    function record(name) {
        calls = calls.concat([name])
    }

    function handleDesktopCloseRequest() {
        record("close")
        return closeHandled
    }
    function handleAndroidBackRequest() {
        record("back")
        return backHandled
    }
    function focusDesktopPaymentShortcut() { record("payment") }
    function focusDesktopCouponShortcut() { record("coupon") }
    function focusDesktopRetailShortcut() {
        record("retail")
        return retailActive
    }
    function focusDesktopUnattendedVerifyShortcut() { record("unattended") }
    function offlineRetailModeActive() { return retailActive }
    function toggleBackgroundCouponVerify(source) {
        record("background:" + source)
        return true
    }
    function focusDesktopCrossProgramScanShortcut() { record("crossProgram") }
    function completeDesktopStartupPrompt() { record("startupPrompt") }
    function stopManualVoiceCommand(showNotice) { record("stopVoice:" + showNotice) }
    function toggleManualVoiceCommand() { record("toggleVoice") }

    // Group-buy announcements asked of the page, each with its arguments.
    property var groupBuySpeeches: []
    function speakGroupBuySuccessNotice(productName, count, records, source, platform) {
        groupBuySpeeches = groupBuySpeeches.concat([{ productName: productName, count: count, records: records,
                                                      source: source, platform: platform }])
    }
}
