import QtQuick
import MerloApp

// The detail rows of a looked-up coupon, in one or more columns. The row to start at (the
// product) registers itself as the page's product focus item of its target, so a lookup can move
// the screen reader there.
Flow {
    id: list

    required property CashierPage page
    property var rows: []
    property bool compact: false
    property int labelWidth: compact ? 88 : 108
    property int currentIndex: 0
    // "sheet", "desktop" or empty.
    property string focusTarget: ""
    property var nextTabTarget: null
    // The compact desktop panel is short: where it is wide enough, two columns show every row
    // instead of cutting the last ones.
    property int columns: compact && width >= 380 ? 2 : 1
    readonly property real rowWidth: Math.floor((width - (columns - 1) * spacing) / Math.max(1, columns))

    spacing: compact ? 3 : 6
    Accessible.ignored: true

    function preferredIndex() {
        for (let i = 0; i < rows.length; ++i) {
            if (rows[i].label === qsTr("项目名称") || rows[i].label === qsTr("商品名称"))
                return i
        }
        return 0
    }

    function resetCurrentIndex() {
        currentIndex = preferredIndex()
        register(repeater.itemAt(currentIndex))
    }

    function register(item) {
        if (focusTarget === "desktop")
            page.desktopCouponProductFocusItem = item
        else if (focusTarget === "sheet")
            page.couponProductFocusItem = item
    }

    function unregister() {
        if (focusTarget === "desktop" && page.desktopCouponProductFocusItem
                && page.desktopCouponProductFocusItem.listOwner === list)
            page.desktopCouponProductFocusItem = null
        else if (focusTarget === "sheet" && page.couponProductFocusItem
                 && page.couponProductFocusItem.listOwner === list)
            page.couponProductFocusItem = null
    }

    function focusRow(index) {
        if (rows.length === 0)
            return false
        const bounded = Math.max(0, Math.min(index, rows.length - 1))
        const item = repeater.itemAt(bounded)
        if (!item)
            return false
        currentIndex = bounded
        register(item)
        item.forceActiveFocus(Qt.OtherFocusReason)
        return true
    }

    onRowsChanged: resetCurrentIndex()
    Component.onCompleted: resetCurrentIndex()
    Component.onDestruction: unregister()

    Repeater {
        id: repeater

        // The entries carry the list: a delegate cannot reach its ids.
        model: list.rows.map(function (row, index) { return { row: row, index: index, owner: list } })

        CouponVerifyInfoRow {
            id: infoRow

            required property var modelData

            width: modelData.owner.rowWidth
            page: modelData.owner.page
            label: String(modelData.row.label)
            detail: String(modelData.row.value)
            compact: modelData.owner.compact
            labelWidth: modelData.owner.labelWidth
            rowTabFocusable: false
            listOwner: modelData.owner
            itemIndex: modelData.index
            nextTabTarget: modelData.owner.nextTabTarget
            Component.onCompleted: {
                if (infoRow.modelData.index === infoRow.modelData.owner.currentIndex)
                    infoRow.modelData.owner.register(infoRow)
            }
        }
    }
}
