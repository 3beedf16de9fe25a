import QtQuick
import "ZelAccount.js" as ZelAccount

// The page's store-platform timers (start-up sign-in retries, the start announcement) and its
// reactions to the session, the store and the platform's push events. The page aliases the timers.
QtObject {
    id: events

    property Item page: null
    // Overridable so a test does not wait for the real delays.
    property int autoLoginRetryIntervalMs: 5000
    property int startupAnnouncementDelayMs: 3500
    property int pushRefreshDelayMs: 200

    readonly property Timer autoLoginRetryTimer: Timer {
        interval: events.autoLoginRetryIntervalMs
        onTriggered: events.page.tryAutoLoginZel()
    }

    readonly property Timer startupAnnouncementTimer: Timer {
        interval: events.startupAnnouncementDelayMs
        onTriggered: events.page.announceZelLoginSucceeded()
    }

    property Connections controllerSignals: Connections {
        target: events.page && events.page.hasGroupBuy ? groupBuyController : null
        ignoreUnknownSignals: true

        function onZelSessionChanged() {
            if (groupBuyController.zelAuthenticated === true)
                return
            events.page.retailClearCart()
            events.page.desktopPaymentMode = 0
        }

        function onZelStoreChanged() {
            events.page.retailClearCart()
            events.page.zelOrders = []
        }

        function onZelPushEventReceived(eventId, type, payload) {
            if (ZelAccount.orderListShown(events.page))
                events.page.scheduleActiveOrdersRefresh(events.pushRefreshDelayMs)
        }
    }

    Component.onCompleted: {
        if (events.page)
            ZelAccount.scheduleAutoLogin(events.page)
    }
}
