import QtQuick

// The group-buy refund dialog while it is not built: opening it is recorded in the page's
// stand-in calls; it never holds a verification of its own.
QtObject {
    property Item page: null
    readonly property bool opened: false
    readonly property bool visible: false
    readonly property bool verificationPending: false

    function openForOrder(row, title, orderId) {
        page.recordStandInCall("groupRefundDialog.openForOrder", [row, title, orderId])
    }

    function cancelVerification() {}
    function close() {}
}
