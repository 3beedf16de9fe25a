import QtQuick
import "../orders/OrderValues.js" as Orders
import "../KeyPaging.js" as Paging

// The scrolling body of a desktop detail sheet whose DetailRows the arrow keys browse. Its
// rows register here in the order they stand; each block of rows (a card) is one Tab stop, its
// current row, so that Tab reaches every block and every control between them. Page Up and
// Page Down move the view by a page, and Up and Down from a control go on to the rows.
// The page's detail-row functions replace the row array, never change it in place.
Flickable {
    id: owner

    property var desktopDetailRows: []
    property Item desktopDetailCurrentRow: null
    // The rows Tab stops at: one for each block, in the order the blocks stand.
    property var desktopDetailTabStops: []

    // Puts the rows in the order they stand on the next turn, once for however many rows moved;
    // a row made by a repeater may be gone by then, the owner is not.
    function sortRowsLater() { Qt.callLater(sortRows) }
    function sortRows() {
        Orders.sortDesktopDetailRows(owner)
        updateTabStops()
    }

    function updateTabStops() {
        const rows = Orders.visibleDesktopDetailRows(owner)
        const blocks = []
        const stops = []
        for (const row of rows) {
            const at = blocks.indexOf(row.browseBlock)
            if (at < 0) {
                blocks.push(row.browseBlock)
                stops.push(row)
            } else if (row === desktopDetailCurrentRow) {
                stops[at] = row
            }
        }
        desktopDetailTabStops = stops
    }

    function rowSpan(row) {
        const top = row.mapToItem(contentItem, 0, 0).y
        return { top: top, bottom: top + row.height }
    }

    // A page up (-1) or down (1); the row read on from takes the keyboard.
    function pageRows(direction) {
        const rows = Orders.visibleDesktopDetailRows(owner)
        if (rows.length === 0) {
            Paging.scrollPage(owner, direction, 40)
            return
        }
        let target
        if (!Paging.scrollPage(owner, direction, 40)) {
            target = direction > 0 ? rows[rows.length - 1] : rows[0]
        } else {
            const found = Paging.firstShownSpan(rows.map(rowSpan), owner)
            if (found < 0)
                return
            target = rows[found]
        }
        Orders.focusDesktopDetailRow(owner, target, 0)
    }

    // Up (-1) or Down (1) from a control among the rows: the nearest row that way.
    function stepFromControl(item, direction) {
        if (!item || !contentItem)
            return false
        const top = item.mapToItem(contentItem, 0, 0).y
        const rows = Orders.visibleDesktopDetailRows(owner).filter(function (row) {
            const rowTop = row.mapToItem(contentItem, 0, 0).y
            return direction > 0 ? rowTop > top : rowTop < top
        })
        if (rows.length === 0)
            return false
        Orders.focusDesktopDetailRow(owner, direction > 0 ? rows[0] : rows[rows.length - 1], 0)
        return true
    }

    onDesktopDetailCurrentRowChanged: updateTabStops()

    // The rows take Up and Down themselves; what reaches the owner came from a control or a page key.
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp) {
            event.accepted = true
            pageRows(event.key === Qt.Key_PageDown ? 1 : -1)
        } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = stepFromControl(Window.activeFocusItem, event.key === Qt.Key_Down ? 1 : -1)
        }
    }
}
