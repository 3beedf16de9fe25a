import QtQuick

// The order detail screens and row actions that the desktop order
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

    // The complaint type of a list row: 1 is a reply.
    function complaintTypeFromRow(row) { return Number(page.firstValue(row, ["type", "Type"], 0)) || 0 }
}
