import QtQuick

// The page's own timers and its reactions to the services outside the payment and scan areas:
// the notice timeout, the screen reader poll, the order-list browse suppressions, the export
// reveal, the live subscription's notices, the login and the local network. The page aliases
// the timers it names.
QtObject {
    id: events

    property Item page: null
    property var transientNoticePopup: null
    property var fixedQrBindDialog: null
    property var groupOrderDetailSheet: null

    readonly property Timer transientNoticeTimer: Timer {
        interval: 2400
        onTriggered: events.transientNoticePopup.close()
    }

    readonly property Timer screenReaderPollTimer: Timer {
        interval: 100
        repeat: true
        triggeredOnStart: true
        running: events.page ? events.page.androidNativePlatform : false
        onTriggered: events.page.pollScreenReaderState()
    }

    readonly property Timer orderListBottomTabSuppressTimer: Timer {
        interval: 500
        onTriggered: events.page.suppressBottomTabsForOrderScroll = false
    }

    readonly property Timer orderListSummarySuppressTimer: Timer {
        interval: 1000
        onTriggered: events.page.suppressOrderSummaryForListBrowse = false
    }

    readonly property Timer exportRevealTimer: Timer {
        interval: 350
        onTriggered: events.page.revealPendingExport()
    }

    property Connections subscriptionSignals: Connections {
        target: typeof transactionSubscriptionService !== "undefined" ? transactionSubscriptionService : null
        ignoreUnknownSignals: true

        function onConnectionUnstable(message) {
            events.page.showVisibleNotice(message, false)
        }

        function onConnectionRestored(message) {
            events.page.showVisibleNotice(message, false)
        }

        function onPaymentOrderNotified(order) {
            events.page.scheduleActiveOrdersRefresh(80)
        }

        function onGroupBuyNotified(list) {
            events.page.scheduleActiveOrdersRefresh(80)
        }
    }

    property Connections loginSignals: Connections {
        target: typeof loginController !== "undefined" ? loginController : null
        ignoreUnknownSignals: true

        function onAccountChanged() {
            events.fixedQrBindDialog.close()
        }

        function onAuthenticatedChanged() {
            if (!events.page.loggedIn())
                events.fixedQrBindDialog.close()
        }
    }

    property Connections networkSignals: Connections {
        target: typeof localNetworkMonitor !== "undefined" ? localNetworkMonitor : null
        ignoreUnknownSignals: true

        function onOnlineChanged() {
            events.page.handleLocalNetworkAvailabilityChanged()
            if (events.page.windowsPlatform && localNetworkMonitor.online === true
                    && events.groupOrderDetailSheet.isOpen)
                events.page.scheduleGroupOrderStoreRetry()
        }
    }
}
