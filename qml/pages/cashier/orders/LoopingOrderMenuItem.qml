import QtQuick
import QtQuick.Controls
import MerloApp

// A row-menu item whose Up and Down keys wrap around the menu's selectable items.
MenuItem {
    id: item

    required property CashierPage page
    property var menuOwner: null
    property bool menuLoopSelectable: true

    height: visible ? implicitHeight : 0
    font.pixelSize: 14
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.MenuItem
    Accessible.name: text
    Accessible.onPressAction: page.triggerAccessibleButton(item)
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
            // Only a move that focused an item takes the key.
            if (page.moveLoopingMenuSelection(menuOwner, event.key === Qt.Key_Down ? 1 : -1))
                event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (item.enabled) {
                event.accepted = true
                item.triggered()
            }
        }
    }

    // The row menus keep the style's white background in every page theme.
    FocusRing {
        inside: true
        backdrop: "#ffffff"
    }
}
