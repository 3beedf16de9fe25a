import QtQuick
import MerloApp

// One stop of a desktop detail sheet's browse: it registers with the DetailBrowseOwner it stands
// in, the arrow keys step from stop to stop, and one row of each block is a Tab stop. The user
// gives it its spoken name and its look.
Item {
    id: browseRow

    required property CashierPage page
    property DetailBrowseOwner desktopBrowseOwner: null
    // The rows of one block (a card) share one Tab stop.
    property string browseBlock: ""

    // The focused row stays a Tab stop until the focus has left it: the owner names the next
    // current row before that row takes the focus.
    activeFocusOnTab: (!!desktopBrowseOwner && desktopBrowseOwner.desktopDetailTabStops.indexOf(browseRow) >= 0)
                      || activeFocus

    Accessible.role: Accessible.StaticText
    Accessible.focusable: true

    function findDesktopBrowseOwner() {
        for (let item = parent; item; item = item.parent) {
            const owner = item as DetailBrowseOwner
            if (owner)
                return owner
        }
        return null
    }

    Component.onCompleted: {
        desktopBrowseOwner = findDesktopBrowseOwner()
        if (!desktopBrowseOwner)
            return
        page.registerDesktopDetailRow(desktopBrowseOwner, browseRow)
        desktopBrowseOwner.sortRowsLater()
    }
    // A row placed or moved after registering (a column laying out late) reorders its owner's rows.
    onYChanged: {
        if (desktopBrowseOwner)
            desktopBrowseOwner.sortRowsLater()
    }
    onVisibleChanged: {
        if (desktopBrowseOwner)
            desktopBrowseOwner.sortRowsLater()
    }
    // The page may be gone first when both are torn down.
    Component.onDestruction: {
        if (desktopBrowseOwner && page)
            page.unregisterDesktopDetailRow(desktopBrowseOwner, browseRow)
    }

    Keys.onPressed: function (event) {
        if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
            return
        event.accepted = true
        if (desktopBrowseOwner)
            page.focusDesktopDetailRow(desktopBrowseOwner, browseRow, event.key === Qt.Key_Up ? -1 : 1)
    }
}
