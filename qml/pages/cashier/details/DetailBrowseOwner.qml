import QtQuick
import "../orders/OrderValues.js" as Orders

// The scrolling body of a desktop detail sheet whose DetailRows the arrow keys browse. Its
// rows register here in the order they stand; the current row is the sheet's one Tab stop.
// The page's detail-row functions replace the row array, never change it in place.
Flickable {
    id: owner

    property var desktopDetailRows: []
    property Item desktopDetailCurrentRow: null

    // Puts the rows in the order they stand on the next turn, once for however many rows moved;
    // a row made by a repeater may be gone by then, the owner is not.
    function sortRowsLater() { Qt.callLater(sortRows) }
    function sortRows() { Orders.sortDesktopDetailRows(owner) }
}
