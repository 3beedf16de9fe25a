import QtQuick

// The coupon screens' timers and the events they follow: the group-buy controller's answers,
// sign-in and sign-out, and the scanner settings. The page hands in what they read, aliases the
// timers and answers the signals (it declares this object, so this object cannot name its type).
QtObject {
    id: events

    // Untyped, as the page's accessors answer them; null on a station without them.
    property var controller: null
    property var login: null
    property var settings: null
    property bool unattendedActive: false
    property bool androidMonitorActive: false
    property int errorClearDelayMs: 3000
    property int unattendedFocusIntervalMs: 2000
    property int backgroundStartupDelayMs: 3200
    property int backgroundReadyDelayMs: 300
    property int androidMonitorIntervalMs: 1000

    signal couponLoaded
    signal useResultArrived
    signal errorClearDue
    signal unattendedFocusDue
    signal backgroundStartupDue
    signal backgroundReadyDue
    signal androidMonitorDue
    signal signedIn
    signal signedOut
    signal smartScanSettingChanged
    signal backgroundModeSettingChanged

    readonly property Timer couponVerifyErrorClearTimer: Timer {
        interval: events.errorClearDelayMs
        onTriggered: events.errorClearDue()
    }

    readonly property Timer unattendedVerifyFocusTimer: Timer {
        interval: events.unattendedFocusIntervalMs
        repeat: true
        running: events.unattendedActive
        onTriggered: events.unattendedFocusDue()
    }

    // Its interval is set before each start: the declared one, or longer when a remembered
    // store-platform login will speak first.
    readonly property Timer backgroundCouponVerifyStartupTimer: Timer {
        interval: events.backgroundStartupDelayMs
        onTriggered: events.backgroundStartupDue()
    }

    readonly property Timer backgroundCouponVerifyReadyTimer: Timer {
        interval: events.backgroundReadyDelayMs
        onTriggered: events.backgroundReadyDue()
    }

    readonly property Timer androidSmartScannerMonitorTimer: Timer {
        interval: events.androidMonitorIntervalMs
        repeat: true
        running: events.androidMonitorActive
        onTriggered: events.androidMonitorDue()
    }

    property Connections controllerSignals: Connections {
        target: events.controller
        ignoreUnknownSignals: true

        function onCouponJsonChanged() {
            events.couponLoaded()
        }

        function onUseResultJsonChanged() {
            events.useResultArrived()
        }
    }

    property Connections loginSignals: Connections {
        target: events.login
        ignoreUnknownSignals: true

        function onAuthenticatedChanged() {
            if (events.login.authenticated === true)
                events.signedIn()
            else
                events.signedOut()
        }
    }

    property Connections settingsSignals: Connections {
        target: events.settings
        ignoreUnknownSignals: true

        function onSmartScanEnabledChanged() {
            events.smartScanSettingChanged()
        }

        function onBackgroundCouponVerifyModeChanged() {
            events.backgroundModeSettingChanged()
        }
    }
}
