import QtQuick

// The payment screens' timers and their reactions to the payment controller: the status
// poll while a payment is pending, the spoken confirmation prompt, the reset after a success,
// and the QR popup and terminal list that follow the controller. The page hands in what they
// read, aliases the timers under their own names and answers the signals.
QtObject {
    id: events

    // The services, untyped as the page's accessors answer them (tests hand in stand-ins).
    property var payment: null
    property bool pollActive: false

    signal confirmPromptDue
    signal paymentResultCleared
    signal scanSuccessCloseDue
    signal paymentStateChanged
    signal paymentSucceeded(var orderId, int amountCents, string paymentMethod)
    signal qrCodeChanged
    signal terminalsChanged
    signal terminalChanged

    readonly property Timer paymentStatusPollTimer: Timer {
        interval: 3000
        repeat: true
        running: events.pollActive && events.payment !== null
        onTriggered: events.payment.pollPaymentStatus()
    }

    readonly property Timer barcodePaymentConfirmPromptTimer: Timer {
        interval: 6000
        onTriggered: events.confirmPromptDue()
    }

    readonly property Timer paymentSuccessResetTimer: Timer {
        interval: 5000
        onTriggered: {
            if (events.payment)
                events.payment.clearPaymentResult()
            events.paymentResultCleared()
        }
    }

    readonly property Timer scanPaymentSuccessCloseTimer: Timer {
        interval: 1000
        onTriggered: events.scanSuccessCloseDue()
    }

    property Connections paymentSignals: Connections {
        target: events.payment
        ignoreUnknownSignals: true

        function onStateChanged() {
            events.paymentStateChanged()
        }

        function onPaymentSucceeded(orderId, amountCents, paymentMethod) {
            events.paymentSucceeded(orderId, amountCents, paymentMethod)
        }

        function onQrCodeChanged() {
            events.qrCodeChanged()
        }

        function onTerminalsChanged() {
            events.terminalsChanged()
        }

        function onTerminalChanged() {
            events.terminalChanged()
        }
    }
}
