import QtQuick

// What the page's shell uses of the order, payment, group-buy and settings areas
// while those areas are not built: the least that keeps the callers' promises.
// Calls that would start work elsewhere are recorded in `calls`.
QtObject {
    id: areas

    property Item page: null
    property var calls: []
    property bool retailPaymentBusy: false
    property bool couponVerifyLoading: false
    property bool detailOverlayVisible: false

    // The store picker: no store is chosen until it exists.
    function ensureZelStoreForPurpose(purpose) {
        record("ensureZelStoreForPurpose", [purpose])
        return false
    }

    function record(name, args) {
        calls = calls.concat([{ name: name, args: args }])
    }

    function controller(name) {
        switch (name) {
        case "login":
            return typeof loginController !== "undefined" ? loginController : null
        case "payment":
            return typeof paymentController !== "undefined" ? paymentController : null
        case "order":
            return typeof orderController !== "undefined" ? orderController : null
        case "network":
            return typeof localNetworkMonitor !== "undefined" ? localNetworkMonitor : null
        }
        return null
    }

    function shopIdText() {
        const payment = controller("payment")
        const id = payment ? Number(payment.shopId) : 0
        return id > 0 ? String(id) : ""
    }

    function hasPermission(code) {
        const login = controller("login")
        return !!login && typeof login.hasPermission === "function" && login.hasPermission(code) === true
    }

    function monthlyQueryAllowed() {
        const payment = controller("payment")
        const login = controller("login")
        const orders = controller("order")
        const network = controller("network")
        return !!payment && String(payment.terminalsJson || "").length > 2
                && !!login && String(login.permissionsJson || "").length > 0
                && (hasPermission("MANAGER") || hasPermission("ORDER_QUERY"))
                && !!network && network.online === true
                && !(orders && orders.ordersLoading === true)
                && !page.paymentActionBusy() && !retailPaymentBusy && !couponVerifyLoading
    }

    function monthlyDisplayAllowed() {
        if (!page || !page.visible || Qt.application.state !== Qt.ApplicationActive)
            return false
        if (page.paymentActionBusy() || retailPaymentBusy || couponVerifyLoading || detailOverlayVisible)
            return false
        const blocking = [page.scanSheet, page.terminalSheet, page.settingsSheet, page.updateDialog, page.securityDialog,
                          page.unattendedCouponCountDialog, page.groupBuyVerifySheet]
        return !blocking.some(function (overlay) { return overlay.opened })
    }
}
