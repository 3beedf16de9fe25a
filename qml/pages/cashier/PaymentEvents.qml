import QtQuick

// The payment screens' timers and their reactions to the payment controller: the status
// poll while a payment is pending, the spoken confirmation prompt, the reset after a success,
// and the QR popup and terminal list that follow the controller. The page aliases the timers
// under their own names.
QtObject {
    id: events

    property Item page: null
    property var desktopQrPaymentPopup: null
    property var scanSheet: null

    readonly property Timer paymentStatusPollTimer: Timer {
        interval: 3000
        repeat: true
        running: events.page ? events.page.paymentStatusPollActive : false
        onTriggered: paymentController.pollPaymentStatus()
    }

    readonly property Timer barcodePaymentConfirmPromptTimer: Timer {
        interval: 6000
        onTriggered: events.page.handleBarcodePaymentConfirmPrompt()
    }

    readonly property Timer paymentSuccessResetTimer: Timer {
        interval: 5000
        onTriggered: {
            paymentController.clearPaymentResult()
            events.page.resumeAiVoiceAfterPayment(600)
        }
    }

    readonly property Timer scanPaymentSuccessCloseTimer: Timer {
        interval: 1000
        onTriggered: {
            if (events.page.scanSheetOpenForPayment() && events.page.scanPaymentSuccessVisible)
                events.scanSheet.close()
        }
    }

    property Connections paymentSignals: Connections {
        target: events.page && events.page.hasPayment ? paymentController : null
        ignoreUnknownSignals: true

        function onStateChanged() {
            events.page.handlePaymentStateChanged()
        }

        function onPaymentSucceeded(orderId, amountCents, paymentMethod) {
            const page = events.page
            page.showPaymentSuccessUi("paymentSucceeded", paymentMethod)
            // The window shows one notice per order; the page hands it the method the signal carries.
            if (page.desktopMode && Number(orderId) > 0 && String(paymentMethod || "").length > 0)
                page.desktopPaymentNoticeRequested(orderId, amountCents, paymentMethod)
        }

        function onQrCodeChanged() {
            const present = events.page.paymentQrCode().length > 0
            if (!present)
                events.desktopQrPaymentPopup.close()
            else if (events.page.desktopMode)
                events.desktopQrPaymentPopup.open()
        }

        function onTerminalsChanged() {
            const page = events.page
            page.refreshTerminals()
            Qt.callLater(page.maybePromptTerminalSelection)
            if (page.ordersRefreshOnTerminalChange)
                page.scheduleActiveOrdersRefresh(500)
        }

        function onTerminalChanged() {
            const page = events.page
            page.refreshGroupBuyInfo(true)
            Qt.callLater(page.maybePromptTerminalSelection)
            if (page.ordersRefreshOnTerminalChange)
                page.scheduleActiveOrdersRefresh(500)
        }
    }
}
