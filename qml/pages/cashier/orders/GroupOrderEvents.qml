import QtQuick

// The group-buy detail's timer and its reactions to the group-buy controller: the shop-name
// retry steps, the replies of the missing-shop lookup, and the report of a list reload that
// left the history text as it was. The page aliases the timer.
QtObject {
    id: events

    // The cashier page. Untyped while the page's own file reaches this type: Qt 6.4 refuses the cycle.
    required property var page

    readonly property Timer groupOrderStoreRetryTimer: Timer {
        interval: 200
        onTriggered: events.page.retryMissingGroupOrderStore()
    }

    property Connections groupBuySignals: Connections {
        target: events.page ? events.page.groupOrderServices().groupBuy : null
        ignoreUnknownSignals: true

        function onMissingHistoryStoreLoaded(records) {
            events.page.takeMissingGroupOrderStoreRecords(records)
        }

        function onMissingHistoryStoreFinished() {
            events.page.scheduleGroupOrderStoreRetry()
        }

        // A changed history has already been reported by the page's history handler.
        function onHistoryLoadFinished(success) {
            if (success)
                events.page.settleGroupOrderDetailRefresh()
        }
    }
}
