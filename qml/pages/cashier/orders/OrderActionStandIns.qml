import QtQuick

// The order detail screens, row actions and store-platform readers that the desktop order
// table calls while those screens are not built: each call is recorded in the page's
// stand-in calls, and the copy actions copy, since a copied id is all they promise.
QtObject {
    id: actions

    property Item page: null

    function record(name, args) {
        page.standInCalls = page.standInCalls.concat([{ name: name, args: args }])
    }

    function copy(text) {
        const files = page.fileActions()
        return !!files && text.length > 0 && files.copyText(text)
    }

    function text(row, keys) {
        const value = page.firstValue(row, keys, "")
        return value === undefined || value === null ? "" : String(value).trim()
    }

    function copyGroupOrderId(row) {
        record("copyGroupOrderId", [row])
        return copy(page.groupOrderId(row))
    }

    function copyGroupCouponCode(row) {
        record("copyGroupCouponCode", [row])
        return copy(page.groupCouponCode(row))
    }

    function zelOrderId(row) { return text(row, ["orderId", "OrderId", "order_id", "id"]) }
    function zelOrderTitle(row) { return text(row, ["productName", "title", "goodsName"]) || qsTr("暂无") }
    function zelOrderAmountYuan(row) { return Number(page.firstValue(row, ["orderAmount", "amount", "totalAmount"], 0)) || 0 }
    function zelDiscountAmountYuan(row) { return Number(page.firstValue(row, ["discountAmount", "discount"], 0)) || 0 }
    function zelOrderTypeText(row) { return text(row, ["orderTypeText", "orderType"]) || qsTr("暂无") }
    function zelVerifyStatusText(row) { return text(row, ["verifyStatusText", "verifyStatus"]) || qsTr("暂无") }
    function zelVerifyStatusColor(row) { return page.secondaryTextColor }
    function zelVerifiedQuantity(row) { return Number(page.firstValue(row, ["verifiedQuantity", "verifyCount"], 0)) || 0 }
    function zelOrderTime(row) { return text(row, ["verifyTime", "createTime", "time"]) || qsTr("暂无") }
    function zelVerifyOperator(row) { return text(row, ["verifyOperator", "operatorName"]) || qsTr("暂无") }
    function zelOrderAccessibleText(row) {
        return qsTr("Zelmart订单，订单号%1，%2，%3").arg(zelOrderId(row)).arg(zelOrderTitle(row)).arg(zelVerifyStatusText(row))
    }
    function zelSummary() {
        return { total: 0, count: 0, discountTotal: 0, quantity: 0, verifiedQuantity: 0, availableQuantity: 0 }
    }
}
