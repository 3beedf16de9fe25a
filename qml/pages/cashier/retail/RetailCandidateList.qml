import QtQuick
import QtQuick.Controls
import MerloApp

// Lookup results waiting for the cashier's choice: one button per product or variant.
// Only the first is a Tab stop; Up and Down walk the list, Enter or Space adds the product.
ListView {
    id: list

    required property CashierPage page

    signal tabForward
    signal tabBackward

    clip: true
    activeFocusOnTab: false
    boundsBehavior: Flickable.StopAtBounds
    spacing: 4
    // The entries carry the list: a delegate cannot reach its ids.
    model: page.retailProductCandidates.map(function (item) { return { item: item, list: list } })
    Accessible.ignored: true

    function focusCandidate(itemIndex) {
        if (count === 0)
            return
        const index = Math.max(0, Math.min(itemIndex, count - 1))
        // The rows of a replaced model are made at the next layout; make them now.
        forceLayout()
        positionViewAtIndex(index, ListView.Contain)
        const button = itemAtIndex(index)
        if (button)
            button.forceActiveFocus(Qt.TabFocusReason)
    }

    function candidateText(item) {
        const variant = page.retailProductSpecName(item)
        return page.retailProductName(item) + (variant.length > 0 ? " " + variant : "") + "  ¥"
                + page.formatCents(page.retailProductPriceCents(item))
    }

    delegate: ActionButton {
        id: candidate

        required property var modelData
        required property int index
        readonly property var item: modelData.item
        readonly property var view: modelData.list

        width: candidate.view.width
        height: 50
        page: candidate.view.page
        secondary: true
        font.pixelSize: 17
        font.bold: false
        text: candidate.view.candidateText(candidate.item)
        activeFocusOnTab: candidate.index === 0
        onClicked: candidate.view.page.retailAddProduct(candidate.item)
        Keys.onPressed: function (event) {
            // Keys not taken here go on to the item itself.
            event.accepted = false
            const shift = (event.modifiers & Qt.ShiftModifier) !== 0
            if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                candidate.view.focusCandidate(candidate.index + (event.key === Qt.Key_Up ? -1 : 1))
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                candidate.view.page.retailAddProduct(candidate.item)
            } else if (event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && shift)) {
                candidate.view.tabBackward()
            } else if (event.key === Qt.Key_Tab) {
                candidate.view.tabForward()
            } else {
                return
            }
            event.accepted = true
        }
    }
}
