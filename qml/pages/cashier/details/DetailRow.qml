import QtQuick
import MerloApp

// A label and value placed directly in a column of a desktop detail sheet. The rows of a
// sheet register with the DetailBrowseOwner they stand in; the arrow keys then step from
// row to row, and the owner's current row is the sheet's one Tab stop.
Item {
    id: detailRow

    required property CashierPage page
    property string label: ""
    property string value: ""
    property DetailBrowseOwner desktopBrowseOwner: null
    // A sheet drawn in fixed colours sets its own; otherwise the page's palette.
    property color labelColor: page.disabledTextColor
    property color valueColor: page.primaryTextColor

    implicitHeight: labelText.implicitHeight + 3 + valueText.implicitHeight
    width: parent ? parent.width : implicitWidth
    // The focused row stays a Tab stop until the focus has left it: the owner names the next
    // current row before that row takes the focus.
    activeFocusOnTab: (!!desktopBrowseOwner && desktopBrowseOwner.desktopDetailCurrentRow === detailRow) || activeFocus

    Accessible.role: Accessible.StaticText
    Accessible.name: label + "，" + value
    Accessible.focusable: true

    function findDesktopBrowseOwner() {
        for (let item = parent; item; item = item.parent) {
            const owner = item as DetailBrowseOwner
            if (owner)
                return owner
        }
        return null
    }

    // Registration follows creation, which need not be top to bottom: the owner's rows are
    // kept in the order they stand in the sheet, hidden rows (which have no place) last.
    function sortOwnerRows(owner) {
        if (!owner || !owner.desktopDetailRows || !owner.contentItem)
            return
        const content = owner.contentItem
        const registered = owner.desktopDetailRows.slice()
        const rows = registered.slice()
        rows.sort(function (a, b) {
            return (b.visible - a.visible) || a.mapToItem(content, 0, 0).y - b.mapToItem(content, 0, 0).y
                    || registered.indexOf(a) - registered.indexOf(b)
        })
        owner.desktopDetailRows = rows
        // Until a row was focused, the current row is the top one.
        const current = owner.desktopDetailCurrentRow
        const focused = rows.some(function (item) { return item.activeFocus })
        if (rows.length > 0 && !focused && (!current || !current.visible || current === registered[0]))
            owner.desktopDetailCurrentRow = rows[0]
    }

    Component.onCompleted: {
        desktopBrowseOwner = findDesktopBrowseOwner()
        if (!desktopBrowseOwner)
            return
        page.registerDesktopDetailRow(desktopBrowseOwner, detailRow)
        const owner = desktopBrowseOwner
        Qt.callLater(function () { detailRow.sortOwnerRows(owner) })
    }
    // A row placed or moved after registering (a column laying out late) reorders its owner's rows.
    onYChanged: {
        if (desktopBrowseOwner)
            Qt.callLater(sortOwnerRows, desktopBrowseOwner)
    }
    onVisibleChanged: {
        if (desktopBrowseOwner)
            Qt.callLater(sortOwnerRows, desktopBrowseOwner)
    }
    // The page may be gone first when both are torn down.
    Component.onDestruction: {
        if (desktopBrowseOwner && page)
            page.unregisterDesktopDetailRow(desktopBrowseOwner, detailRow)
    }

    Keys.onPressed: function (event) {
        if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
            return
        event.accepted = true
        if (desktopBrowseOwner)
            page.focusDesktopDetailRow(desktopBrowseOwner, detailRow, event.key === Qt.Key_Up ? -1 : 1)
    }

    Text {
        id: labelText

        width: parent.width
        text: detailRow.label
        font.pixelSize: 13
        color: detailRow.labelColor
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.ignored: true
    }

    Text {
        id: valueText

        anchors.top: labelText.bottom
        anchors.topMargin: 3
        width: parent.width
        text: detailRow.value.length > 0 ? detailRow.value : qsTr("暂无")
        font.pixelSize: 16
        color: detailRow.valueColor
        wrapMode: Text.WordWrap
        Accessible.ignored: true
    }
}
