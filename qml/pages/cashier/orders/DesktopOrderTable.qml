import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The keyboard-driven order table of the desktop layout: one order kind with its columns,
// a screen-reader text per row, Return to open a row and a row menu of actions.
ColumnLayout {
    id: table

    required property CashierPage page
    property int orderKind: 0
    property bool applyPaymentFeatureFilter: true
    property bool applyGroupOrderFilters: true
    property bool shortcutTarget: false
    property bool historyMode: false
    property bool historyLoading: false
    property var rows: orderKind === 0 ? (applyPaymentFeatureFilter ? page.filteredPaymentOrderRows
                                                                      : page.unfilteredPaymentOrderRows)
                                       : orderKind === 1 ? (applyGroupOrderFilters ? page.filteredGroupOrderRows
                                                                                   : page.unfilteredGroupOrderRows)
                                                         : orderKind === 3 ? page.zelDisplayOrders()
                                                                           : page.complaintOrders
    // The rows the view holds; a hidden table (the home panel behind the orders tab) takes new
    // rows only when it shows again, so a long list builds and scans one table at a time.
    property var shownRows: []
    property bool rowsStale: false
    readonly property bool showCustomerNameColumn: orderKind === 0 && page.ordersHaveCustomerName(shownRows)
    readonly property real paymentMethodColumnWeight: orderKind === 0 ? page.desktopPaymentMethodColumnWeight(shownRows)
                                                                      : 1.0
    // Wide enough for the longest method's label at full size in its pill (the pill's padding given
    // up), counted at the widest characters (Chinese): the header and every row keep the method column
    // at least this wide, so a narrow window narrows the other columns a little rather than shrinking
    // a pill's label to a few pixels.
    readonly property real paymentMethodColumnMinimumWidth: orderKind === 0 ? methodMeasure.fullSizeWidth : 0
    readonly property bool tableBusy: historyMode ? historyLoading
                                                  : page.orderQueryLoading || page.orderRowsCacheRefreshPending
    readonly property alias listView: list
    // A kind's row menu, made the first time one opens: most tables never show one. Null before.
    readonly property alias paymentMenu: rowMenus.payment
    readonly property alias groupMenu: rowMenus.group
    readonly property alias zelMenu: rowMenus.zel
    readonly property alias loadMoreButton: loadMoreButton
    readonly property var headers: orderKind === 0 ? page.desktopPaymentOrderHeaders(showCustomerNameColumn)
                                   : orderKind === 1 ? [qsTr("订单号"), qsTr("商品名称"), qsTr("平台"), qsTr("券码"),
                                                        qsTr("订单金额"), qsTr("实付金额"), qsTr("状态"), qsTr("时间")]
                                   : orderKind === 3 ? [qsTr("订单号"), qsTr("商品名称"), qsTr("订单金额"), qsTr("优惠金额"),
                                                        qsTr("订单类型"), qsTr("核销状态"), qsTr("核销数量"),
                                                        qsTr("核销时间"), qsTr("核销员工")]
                                                     : [qsTr("订单号"), qsTr("状态"), qsTr("时间"), qsTr("内容")]

    function focusCurrentRow() { list.forceCurrentFocus() }

    function updateShortcutTargetList() {
        if (!page)
            return
        const names = [[0, "desktopPaymentOrderList"], [1, "desktopGroupOrderList"], [3, "desktopZelOrderList"]]
        for (let i = 0; i < names.length; ++i) {
            const kind = names[i][0]
            const name = names[i][1]
            if (!historyMode && shortcutTarget && orderKind === kind)
                page[name] = list
            else if (page[name] === list)
                page[name] = null
        }
    }

    function menuForKind() {
        const made = { 0: "payment", 1: "group", 3: "zel" }[orderKind]
        if (made === undefined)
            return null
        if (rowMenus[made] === null)
            rowMenus[made] = rowMenus.components[made].createObject(table, { page: table.page })
        return rowMenus[made]
    }

    function openRowMenu(rowItem, localX, localY) {
        if (historyMode)
            return
        const menu = menuForKind()
        if (!menu)
            return
        menu.row = rowItem.row
        page.popupDesktopOrderMenu(menu, rowItem, localX, localY)
    }

    // The view holds one key per row (OrderTableRows) and each delegate reads its record from it: an
    // array handed to the view as its model would be copied, record by record, into a variant list on
    // every change, and the order controller's list is read only for the rows shown.
    function rowCount(list) {
        const count = list ? Number(list.length) : 0
        return isFinite(count) && count > 0 ? count : 0
    }

    // A row's key is its order; a second row with the same key (or none) is told apart by its place
    // among those. The order controller's lists give their own keys, made the same way.
    function rowKeys(list) {
        const keys = []
        if (!Array.isArray(list))
            return keys
        const seen = ({})
        const count = rowCount(list)
        for (let i = 0; i < count; ++i) {
            const record = list[i]
            const id = orderKind === 1 ? page.groupOrderId(record)
                     : orderKind === 3 ? page.zelOrderId(record)
                     : orderKind === 2 ? firstRowValue(record, ["id", "Id", "transactionId", "TransactionId"])
                                       : page.orderIdFromRow(record)
            const base = String(id === undefined || id === null ? "" : id)
            const repeat = seen[base] === undefined ? 0 : seen[base] + 1
            seen[base] = repeat
            keys.push(repeat === 0 ? base : base + "#" + repeat)
        }
        return keys
    }

    function firstRowValue(record, keys) {
        const value = page.firstValue(record, keys, "")
        return value === undefined || value === null ? "" : String(value)
    }

    // A refresh removes and inserts only the rows that differ at their place and hands the rows
    // that stay their new records: their delegates are kept, so a new order at the top adds one
    // row rather than rebuilding the list, and a screen reader hears no list made anew.
    OrderTableRows {
        id: rowModel
    }

    spacing: 0
    // The rows are handed over here, where the current row can be kept: clamped to the last row,
    // or back on row 0 at the top while the top lock holds.
    function applyRows() {
        if (!visible) {
            rowsStale = true
            return
        }
        rowsStale = false
        const kept = list.currentIndex
        shownRows = rows
        rowModel.show(rows, rowKeys(rows))
        if (list.count <= 0)
            list.currentIndex = -1
        else if (!historyMode && page && page.orderListTopLockActive())
            page.keepListViewAtTop(list)
        else
            list.currentIndex = kept < 0 ? 0 : Math.min(kept, list.count - 1)
    }

    onRowsChanged: applyRows()
    onVisibleChanged: {
        if (visible && rowsStale)
            applyRows()
    }
    onOrderKindChanged: updateShortcutTargetList()
    onShortcutTargetChanged: updateShortcutTargetList()
    onHistoryModeChanged: updateShortcutTargetList()
    Component.onCompleted: {
        applyRows()
        updateShortcutTargetList()
    }
    Component.onDestruction: {
        shortcutTarget = false
        updateShortcutTargetList()
    }

    DesktopOrderTableHeader {
        Layout.fillWidth: true
        Layout.preferredHeight: 38
        page: table.page
        orderKind: table.orderKind
        titles: table.headers
        showCustomerNameColumn: table.showCustomerNameColumn
        paymentMethodColumnWeight: table.paymentMethodColumnWeight
        paymentMethodColumnMinimumWidth: table.paymentMethodColumnMinimumWidth
    }

    // Measures only; a hidden item takes no place in the layout.
    DesktopBrandTableCell {
        id: methodMeasure

        visible: false
        page: table.page
        label: "\u56fd".repeat(table.orderKind === 0 ? table.page.desktopPaymentMethodTextLength(table.shownRows) : 0)
    }

    ListView {
        id: list

        readonly property string accessibilityListName: table.historyMode ? qsTr("历史订单列表")
                                                        : table.orderKind === 1 ? qsTr("团购订单列表")
                                                        : table.orderKind === 3 ? qsTr("Zelmart订单列表")
                                                        : table.orderKind === 2 ? qsTr("客诉订单列表") : qsTr("收款订单列表")
        property int previousCount: 0

        function openCurrent() {
            if (currentIndex < 0 || currentIndex >= count || !currentItem)
                return
            (currentItem as DesktopOrderTableRow).openRow()
        }

        function moveCurrent(delta) {
            if (count <= 0)
                return
            const next = Math.max(0, Math.min(count - 1, (currentIndex < 0 ? 0 : currentIndex + delta)))
            currentIndex = next
            positionViewAtIndex(next, ListView.Contain)
            if (currentItem)
                currentItem.forceActiveFocus(Qt.TabFocusReason)
        }

        function forceCurrentFocus() {
            if (currentIndex < 0 && count > 0)
                currentIndex = 0
            if (currentIndex >= 0 && currentItem) {
                positionViewAtIndex(currentIndex, ListView.Beginning)
                currentItem.forceActiveFocus(Qt.ShortcutFocusReason)
            } else {
                forceActiveFocus(Qt.ShortcutFocusReason)
            }
        }

        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: rowModel
        // Its current row is the table's Tab stop; the view itself takes the focus only from code
        // while it has no row.
        activeFocusOnTab: false
        interactive: !table.tableBusy
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        highlightFollowsCurrentItem: false
        Accessible.role: Accessible.List
        Accessible.name: accessibilityListName

        // A Flickable's children go to its content item; the ring belongs to the view itself.
        FocusRing {
            parent: list
            inside: true
            backdrop: table.page.surfaceColor
        }

        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                event.accepted = true
                moveCurrent(event.key === Qt.Key_Down ? 1 : -1)
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                openCurrent()
            } else if (table.page.isContextMenuKey(event)) {
                event.accepted = true
                if (currentItem)
                    (currentItem as DesktopOrderTableRow).openContextMenu()
            } else if (event.key === Qt.Key_Escape && !table.historyMode && table.page.activeTab === 1) {
                // A back step: what the page's back order holds first (a running query), else out of
                // the list to the start of the orders tab. On the collect tab the page's own Escape
                // takes the keyboard back to the amount.
                event.accepted = true
                if (!table.page.handleBackNavigation(event))
                    table.page.focusShownTabStart()
            }
        }

        // The delegates reach the table through their view: Qt 6.4 cannot make a view's delegates
        // in a file whose components are bound to it, and without that qmllint sees no outer id.
        delegate: DesktopOrderTableRow {
            id: tableRow

            required property int index
            required property var record
            readonly property DesktopOrderTable owner: ListView.view.parent as DesktopOrderTable

            width: ListView.view.width
            page: tableRow.owner.page
            row: tableRow.record === undefined || tableRow.record === null ? ({}) : tableRow.record
            orderKind: tableRow.owner.orderKind
            historyMode: tableRow.owner.historyMode
            showCustomerNameColumn: tableRow.owner.showCustomerNameColumn
            paymentMethodColumnWeight: tableRow.owner.paymentMethodColumnWeight
            paymentMethodColumnMinimumWidth: tableRow.owner.paymentMethodColumnMinimumWidth
            selected: ListView.isCurrentItem
            tableOwner: ListView.view
            itemIndex: index
            onContextMenuRequested: function (rowItem, localX, localY) {
                tableRow.owner.openRowMenu(rowItem, localX, localY)
            }
        }

        header: Rectangle {
            id: emptyState

            readonly property DesktopOrderTable owner: ListView.view.parent as DesktopOrderTable

            width: ListView.view.width
            height: ListView.view.count === 0 && !emptyState.owner.tableBusy ? 120 : 0
            visible: height > 0
            color: emptyState.owner.page.surfaceColor
            Accessible.ignored: true

            Column {
                anchors.centerIn: parent
                spacing: 8

                Text {
                    id: emptyText

                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("暂无订单数据")
                    font.pixelSize: 16
                    color: emptyState.owner.page.disabledTextColor
                    activeFocusOnTab: emptyState.visible
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text

                    FocusRing { backdrop: emptyState.owner.page.surfaceColor }
                }

                ActionButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    page: emptyState.owner.page
                    secondary: true
                    text: qsTr("刷新")
                    font.pixelSize: 14
                    leftPadding: 22
                    rightPadding: 22
                    topPadding: 8
                    bottomPadding: 8
                    onClicked: {
                        if (emptyState.owner.historyMode)
                            emptyState.owner.page.reloadOpenIdHistory()
                        else
                            emptyState.owner.page.refreshActiveOrdersWithLoading()
                    }
                }
            }
        }
    }

    ActionButton {
        id: loadMoreButton

        // The group-buy controller pages the store-platform orders.
        readonly property var zelPager: table.orderKind === 3 ? table.page.groupBuyControllerObject() : null

        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        page: table.page
        secondary: true
        visible: !!zelPager && zelPager.zelOrderHasMore === true
        enabled: !table.page.orderQueryLoading
        text: qsTr("加载更多（已加载%1，共%2单）").arg(table.page.zelOrders.length)
                                                  .arg(zelPager ? Number(zelPager.zelOrderTotal) || 0 : 0)
        font.pixelSize: 14
        leftPadding: 22
        rightPadding: 22
        topPadding: 8
        bottomPadding: 8
        onClicked: {
            if (!table.page.fetchMoreZelOrders()) {
                const message = zelPager ? String(zelPager.errorMessage || "") : ""
                if (message.length > 0)
                    table.page.showVisibleNotice(table.page.friendlyError(message, qsTr("Zelmart订单加载失败")))
            }
        }
    }

    QtObject {
        id: rowMenus

        property PaymentOrderContextMenu payment: null
        property GroupOrderContextMenu group: null
        property ZelOrderContextMenu zel: null
        readonly property var components: ({
            payment: paymentMenuComponent,
            group: groupMenuComponent,
            zel: zelMenuComponent
        })
    }

    Component {
        id: paymentMenuComponent

        PaymentOrderContextMenu {}
    }

    Component {
        id: groupMenuComponent

        GroupOrderContextMenu {}
    }

    Component {
        id: zelMenuComponent

        ZelOrderContextMenu {}
    }
}
