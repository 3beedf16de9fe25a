import QtQuick

// The page's own timers and its reactions to the services outside the payment and scan areas:
// the notice timeout, the screen reader poll, the order-list browse suppressions, the export
// reveal, the live subscription's notices, the login and the local network. The page hands in what
// they read, aliases the timers it names and answers the signals.
QtObject {
    id: events

    property bool screenReaderPolling: false
    // The services, untyped as the page's accessors answer them (tests hand in stand-ins).
    property var subscription: null
    property var login: null
    property var network: null
    property PageOverlay transientNoticePopup: null
    property PageOverlay fixedQrBindDialog: null

    signal screenReaderPollDue
    signal bottomTabHoldEnded
    signal summaryHoldEnded
    signal exportRevealDue
    signal noticeReceived(string message)
    signal ordersNotified
    signal networkAvailabilityChanged

    readonly property Timer transientNoticeTimer: Timer {
        interval: 2400
        onTriggered: events.transientNoticePopup.close()
    }

    readonly property Timer screenReaderPollTimer: Timer {
        interval: 100
        repeat: true
        triggeredOnStart: true
        running: events.screenReaderPolling
        onTriggered: events.screenReaderPollDue()
    }

    readonly property Timer orderListBottomTabSuppressTimer: Timer {
        interval: 500
        onTriggered: events.bottomTabHoldEnded()
    }

    readonly property Timer orderListSummarySuppressTimer: Timer {
        interval: 1000
        onTriggered: events.summaryHoldEnded()
    }

    readonly property Timer exportRevealTimer: Timer {
        interval: 350
        onTriggered: events.exportRevealDue()
    }

    property Connections subscriptionSignals: Connections {
        target: events.subscription
        ignoreUnknownSignals: true

        function onConnectionUnstable(message) {
            events.noticeReceived(message)
        }

        function onConnectionRestored(message) {
            events.noticeReceived(message)
        }

        function onOrdersNotified() {
            events.ordersNotified()
        }
    }

    // The code-plate binding belongs to the account it was opened for.
    property Connections loginSignals: Connections {
        target: events.login
        ignoreUnknownSignals: true

        function onAccountChanged() {
            events.fixedQrBindDialog.close()
        }

        function onAuthenticatedChanged() {
            if (events.login.authenticated !== true)
                events.fixedQrBindDialog.close()
        }
    }

    property Connections networkSignals: Connections {
        target: events.network
        ignoreUnknownSignals: true

        function onOnlineChanged() {
            events.networkAvailabilityChanged()
        }
    }

}
