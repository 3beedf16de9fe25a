import QtQuick

// The page's store-platform timers (start-up sign-in retries, the start announcement) and the
// platform's session, store and push events, handed to the page as signals; the page aliases
// the timers. It takes the controller rather than the page: the page declares it, so it cannot
// name the page as its type.
QtObject {
    id: events

    // The store-platform controller (untyped, as the page's accessors give it); null on a station
    // without one.
    property var controller: null
    // Overridable so a test does not wait for the real delays.
    property int autoLoginRetryIntervalMs: 5000
    property int startupAnnouncementDelayMs: 3500
    property int pushRefreshDelayMs: 200

    signal autoLoginRetryDue
    signal startupAnnouncementDue
    // The session ended: signed out, expired or refused.
    signal signedOut
    signal storeChanged
    signal pushReceived

    readonly property Timer autoLoginRetryTimer: Timer {
        interval: events.autoLoginRetryIntervalMs
        onTriggered: events.autoLoginRetryDue()
    }

    readonly property Timer startupAnnouncementTimer: Timer {
        interval: events.startupAnnouncementDelayMs
        onTriggered: events.startupAnnouncementDue()
    }

    property Connections controllerSignals: Connections {
        target: events.controller
        ignoreUnknownSignals: true

        function onZelSessionChanged() {
            if (events.controller.zelAuthenticated !== true)
                events.signedOut()
        }

        function onZelStoreChanged() {
            events.storeChanged()
        }

        function onZelPushEventReceived(eventId, type, payload) {
            events.pushReceived()
        }
    }
}
