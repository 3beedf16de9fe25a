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

    function textOf(value) {
        return value === undefined || value === null ? "" : String(value).trim()
    }

    function firstText(object, keys) {
        for (let i = 0; object && i < keys.length; ++i) {
            const text = textOf(object[keys[i]])
            if (text.length > 0)
                return text
        }
        return ""
    }

    function terminalIdValue(terminal) {
        const text = firstText(terminal, ["id", "Id", "ID", "terminalId", "TerminalId", "terminal_id", "termId",
                                          "TermId", "deviceId", "DeviceId", "value", "Value"])
        return /^[+-]?(0+|0*\.0+)$/.test(text) ? "" : text
    }

    function terminalShopName(terminal) {
        const name = firstText(terminal, ["storeName", "StoreName", "shopName", "ShopName", "merchantName", "MerchantName"])
        if (name.length > 0)
            return name
        const display = firstText(terminal, ["displayName", "name", "Name"])
        const separator = display.indexOf(" - ")
        return separator > 0 ? display.substring(0, separator) : qsTr("未知门店")
    }

    function terminalShopKey(terminal) {
        const keys = ["shopId", "ShopId", "shop_id", "storeId", "StoreId", "merchantId", "MerchantId"]
        for (let i = 0; terminal && i < keys.length; ++i) {
            const value = terminal[keys[i]]
            if (value !== undefined && value !== null && value !== "")
                return Number(value) > 0 ? "shop:" + Number(value) : nameOrTerminalKey(terminal)
        }
        return nameOrTerminalKey(terminal)
    }

    function nameOrTerminalKey(terminal) {
        const shop = terminalShopName(terminal)
        if (shop !== qsTr("未知门店"))
            return "name:" + shop
        const id = terminalIdValue(terminal)
        return id.length > 0 ? "terminal:" + id : ""
    }

    function storeOrderIndexForKey(key) {
        const stored = typeof settingsController !== "undefined" && settingsController
                ? textOf(settingsController.storeOrderKeys) : ""
        let keys = []
        try {
            const parsed = JSON.parse(stored)
            keys = Array.isArray(parsed) ? parsed : []
        } catch (e) {
            keys = stored.split("|")
        }
        const cleaned = []
        for (let i = 0; i < keys.length; ++i) {
            const text = textOf(keys[i])
            if (text.length > 0 && cleaned.indexOf(text) < 0)
                cleaned.push(text)
        }
        const index = cleaned.indexOf(textOf(key))
        return index < 0 ? 1000000 : index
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
        const popups = page.areaPopups
        const blocking = ["scanSheet", "terminalSheet", "settingsSheet", "updateDialog", "securityDialog",
                          "unattendedCouponCountDialog", "groupBuyVerifySheet"]
        for (let i = 0; i < blocking.length; ++i) {
            if (popups[blocking[i]].opened)
                return false
        }
        return true
    }

    function resetOrderListAccessibilityBrowseState() {
        record("resetOrderListAccessibilityBrowseState", [])
        page.suppressBottomTabsForOrderScroll = false
        page.suppressOrderSummaryForListBrowse = false
        page.orderListAccessibilityBrowseActive = false
        page.orderListBottomTabSuppressTimer.stop()
        page.orderListSummarySuppressTimer.stop()
    }

    function scheduleExportFileReveal(path) {
        const text = path === undefined || path === null ? "" : String(path)
        if (text.length === 0)
            return
        page.pendingExportRevealPath = text
        page.pendingExportRevealFallbackMessage = qsTr("订单已导出：") + text
        page.exportRevealTimer.restart()
    }

    function mobileDetailListMinY(listView) {
        return listView ? -Math.max(0, listView.topMargin || 0) : 0
    }

    function mobileDetailListMaxY(listView) {
        if (!listView)
            return 0
        const bottomMargin = Math.max(0, listView.bottomMargin || 0)
        const content = Math.max(0, listView.contentHeight || 0)
        const view = Math.max(0, listView.height || 0)
        return Math.max(mobileDetailListMinY(listView), content + bottomMargin - view)
    }
}
