import QtQuick
import QtQuick.Controls
import MerloApp

// The cart of product checkout: one row per product and variant, newest first. Only the
// first row is a Tab stop; Up and Down walk the rows, "+" and "-" change the quantity of the
// focused row and Delete removes it. Replacing the cart rebuilds every row, so focus moves
// to a row on the next turn of the event loop.
ListView {
    id: list

    required property CashierPage page
    readonly property bool locked: page.retailPaymentLocked()
    readonly property alias cartFocusTimer: cartFocusTimer
    property int pendingFocusIndex: -1
    property bool pendingQuantityOnly: false

    // Tab and Shift+Tab out of a row; the workspace knows the neighbours.
    signal tabForward
    signal tabBackward
    signal emptied

    clip: true
    focus: false
    activeFocusOnTab: false
    boundsBehavior: Flickable.StopAtBounds
    // The entries carry the list: a delegate cannot reach its ids.
    model: page.retailCartItems.map(function (entry) { return { entry: entry, list: list } })
    Accessible.ignored: true

    function focusCartItem(itemIndex, quantityOnly) {
        const index = Math.max(0, Math.min(itemIndex, count - 1))
        if (count === 0)
            return
        page.retailCartFocusedIndex = index
        // The rows of a replaced model are made at the next layout; make them now.
        forceLayout()
        page.retailCartQuantityOnly = quantityOnly === true
        positionViewAtIndex(index, ListView.Contain)
        const row = itemAtIndex(index)
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason)
    }

    function scheduleCartFocus(itemIndex, quantityOnly) {
        pendingFocusIndex = itemIndex
        pendingQuantityOnly = quantityOnly === true
        list.forceActiveFocus(Qt.OtherFocusReason)
        cartFocusTimer.restart()
    }

    Timer {
        id: cartFocusTimer

        interval: 0
        onTriggered: list.focusCartItem(list.pendingFocusIndex, list.pendingQuantityOnly)
    }

    delegate: Rectangle {
        id: row

        required property var modelData
        readonly property var entry: modelData.entry
        readonly property var view: modelData.list
        required property int index
        readonly property bool rowFocused: activeFocus
        readonly property string nameText: row.view.page.retailProductName(row.entry)
                                            + (row.view.page.retailProductSpecName(row.entry).length > 0
                                               ? " (" + row.view.page.retailProductSpecName(row.entry) + ")" : "")

        width: row.view.width
        height: 64
        color: rowFocused ? "#fff1e6" : row.index % 2 === 0 ? row.view.page.surfaceColor : row.view.page.surfaceAltColor
        border.width: rowFocused ? 2 : 0
        border.color: row.view.page.accentColor
        activeFocusOnTab: row.index === 0
        Accessible.name: row.view.page.retailCartQuantityOnly && row.view.page.retailCartFocusedIndex === row.index
                         ? row.view.page.retailCartQuantityText(row.entry) : row.view.page.retailCartBrowseText(row.entry)
        Accessible.focusable: true

        function adjust(delta) {
            row.view.scheduleCartFocus(row.index, true)
            row.view.page.retailAdjustItem(row.index, delta)
        }

        // The removal rebuilds the rows, this one included: the list is held here, not reached through it.
        function remove() {
            const view = row.view
            const next = Math.max(0, Math.min(row.index, view.count - 2))
            view.page.retailRemoveItem(row.index)
            if (view.page.retailCartItems.length > 0)
                view.scheduleCartFocus(next, false)
            else
                view.emptied()
        }

        onActiveFocusChanged: {
            if (activeFocus && row.view.page.retailCartFocusedIndex !== row.index) {
                row.view.page.retailCartFocusedIndex = row.index
                row.view.page.retailCartQuantityOnly = false
            }
        }
        Keys.onPressed: function (event) {
            // Keys not taken here go on to the item itself.
            event.accepted = false
            const key = event.key
            const shift = (event.modifiers & Qt.ShiftModifier) !== 0
            if (key === Qt.Key_Up || key === Qt.Key_Down) {
                row.view.focusCartItem(row.index + (key === Qt.Key_Up ? -1 : 1), false)
            } else if (key === Qt.Key_Plus || key === Qt.Key_Equal || key === Qt.Key_Right || event.text === "+") {
                adjust(1)
            } else if (key === Qt.Key_Minus || key === Qt.Key_Left || event.text === "-") {
                adjust(-1)
            } else if (key === Qt.Key_Delete || key === Qt.Key_Backspace) {
                remove()
            } else if (key === Qt.Key_Backtab || (key === Qt.Key_Tab && shift)) {
                row.view.tabBackward()
            } else if (key === Qt.Key_Tab) {
                row.view.tabForward()
            } else {
                return
            }
            event.accepted = true
        }

        FocusRing {
            backdrop: row.color
            inside: true
        }

        Row {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 8

            Text {
                width: parent.width - 110 - 230 - 16
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: row.nameText
                font.pixelSize: 17
                font.bold: true
                elide: Text.ElideRight
                color: row.view.page.primaryTextColor
                Accessible.ignored: true
            }

            Text {
                width: 110
                height: parent.height
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                text: "¥" + row.view.page.formatCents(Math.max(0, Number(row.entry.priceCents) || 0)
                                                   * Math.max(1, Number(row.entry.quantity) || 1))
                font.pixelSize: 17
                color: row.view.page.primaryTextColor
                Accessible.ignored: true
            }

            Row {
                width: 230
                height: parent.height
                spacing: 4
                leftPadding: 2

                ActionButton {
                    width: 44
                    height: 42
                    anchors.verticalCenter: parent.verticalCenter
                    page: row.view.page
                    secondary: true
                    text: "-"
                    enabled: !row.view.locked
                    activeFocusOnTab: false
                    focusPolicy: Qt.NoFocus
                    Accessible.name: qsTr("减少") + row.view.page.retailProductName(row.entry)
                    onClicked: row.view.page.retailAdjustItem(row.index, -1)
                }

                Text {
                    width: 46
                    height: parent.height
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: String(Math.max(1, Number(row.entry.quantity) || 1))
                    font.pixelSize: 19
                    font.bold: true
                    color: row.view.page.primaryTextColor
                    Accessible.ignored: true
                }

                ActionButton {
                    width: 44
                    height: 42
                    anchors.verticalCenter: parent.verticalCenter
                    page: row.view.page
                    secondary: true
                    text: "+"
                    enabled: !row.view.locked
                    activeFocusOnTab: false
                    focusPolicy: Qt.NoFocus
                    Accessible.name: qsTr("增加") + row.view.page.retailProductName(row.entry)
                    onClicked: row.view.page.retailAdjustItem(row.index, 1)
                }

                ActionButton {
                    width: 48
                    height: 42
                    anchors.verticalCenter: parent.verticalCenter
                    page: row.view.page
                    secondary: true
                    text: "×"
                    enabled: !row.view.locked
                    activeFocusOnTab: false
                    focusPolicy: Qt.NoFocus
                    Accessible.name: qsTr("删除") + row.view.page.retailProductName(row.entry)
                    onClicked: row.view.page.retailRemoveItem(row.index)
                }
            }
        }
    }
}
