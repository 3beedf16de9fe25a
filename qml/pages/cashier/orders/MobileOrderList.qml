import QtQuick
import QtQuick.Controls
import MerloApp
import "../KeyPaging.js" as Paging
import "OrdersTabTexts.js" as Texts

// The order list of the mobile orders tab. A new model brings it back to the top unless the
// user moved it within the preservation window; under the top lock the first row stays
// current. It tells the page whether it can still scroll forward, which the screen-reader
// browsing and the bottom tab bar read. A tapped row and the footer's "load more" are reported
// to the tab that holds the list.
ListView {
    id: list

    required property CashierPage page
    // The footer under the rows: shown for an empty list or while more store-platform orders wait.
    property bool footerShown: false
    property int zelOrderTotal: 0
    // The order head in the list's header; hidden on phones, which pin their own above the list.
    property MobileOrderHeader headerColumn: null
    readonly property Item focusedItem: Window.activeFocusItem
    readonly property string accessibilityListName: Texts.accessibilityListName(page.orderTab)
    readonly property bool screenReaderActive: page.liveScreenReaderTouchModeEnabled
    property int lastAccessibilityFocusIndex: -1
    property int lastAccessibilityOrderKind: -1
    readonly property bool focusVisibleOrder: true
    property bool showsTop: true
    // A hidden list (the desktop layout) holds no rows, so it costs nothing there.
    readonly property var rows: !visible ? [] : page.orderTab === 0 ? page.filteredPaymentOrderRows
                                : page.orderTab === 1 ? page.filteredGroupOrderRows
                                : page.orderTab === 3 ? page.zelDisplayOrders() : page.complaintOrders

    signal rowOpened(var row, int index)
    signal loadMoreRequested

    function visibleOrderIndex() {
        const x = width / 2
        const probes = [contentY + 0.38 * height, contentY + topMargin + 8, contentY + height - bottomMargin - 8]
        for (const y of probes) {
            const index = indexAt(x, y)
            if (index >= 0)
                return index
        }
        return -1
    }

    function updateAccessibilityScrollState() {
        const forward = page.canScrollMobileDetailList(list, 1)
        page.orderListHasForwardScroll = forward
        page.setAndroidOrderListAccessibilityState(forward)
        if (!forward)
            page.releaseOrderListBottomTabBrowseHold()
    }

    function forgetAccessibilityFocus() {
        lastAccessibilityFocusIndex = -1
        lastAccessibilityOrderKind = page.orderTab
    }

    // The model is set here rather than bound, so that the offset before the change is known.
    function applyRows() {
        const preserve = page.preserveOrderListViewportActive()
        const offset = contentY
        // An empty list of the order controller's records goes in as the empty array a hidden list
        // holds: the view takes a model of the other kind for a change of count where there is none.
        model = rows && !Array.isArray(rows) && rows.length === 0 ? [] : rows
        forceLayout()
        if (page.orderListTopLockActive())
            page.keepListViewAtTop(list)
        else if (preserve)
            contentY = Math.max(page.mobileDetailListMinY(list), Math.min(page.mobileDetailListMaxY(list), offset))
        else
            contentY = page.mobileDetailListMinY(list)
        forgetAccessibilityFocus()
        Qt.callLater(updateAccessibilityScrollState)
    }

    function showKindFromTop() {
        if (page.orderListTopLockActive()) {
            page.keepListViewAtTop(list)
            return
        }
        currentIndex = count > 0 ? 0 : -1
        contentY = page.mobileDetailListMinY(list)
        updateAccessibilityScrollState()
    }

    interactive: !page.orderQueryLoading && !page.orderRowsCacheRefreshPending
    spacing: 8
    topMargin: 8
    bottomMargin: 16
    clip: true
    reuseItems: true
    cacheBuffer: screenReaderActive ? Math.max(700, Math.round(1.2 * height)) : Math.max(800, Math.round(1.5 * height))
    displayMarginBeginning: screenReaderActive ? Math.max(240, Math.round(0.45 * height)) : 0
    displayMarginEnd: screenReaderActive ? Math.max(320, Math.round(0.6 * height)) : 0
    boundsBehavior: Flickable.StopAtBounds
    focus: true
    // A stop of its own, the list would take Tab to its current row past the search row above the
    // rows; with that row as its header, Tab goes through the header and the rows in their order.
    activeFocusOnTab: !headerColumn || !headerColumn.visible
    keyNavigationEnabled: true

    Accessible.role: Accessible.List
    Accessible.name: Texts.listName(page.orderTab)
    Accessible.onScrollDownAction: page.scrollMobileOrderList(list, 1)
    Accessible.onScrollRightAction: page.scrollMobileOrderList(list, 1)
    Accessible.onNextPageAction: page.scrollMobileOrderList(list, 1)
    Accessible.onScrollUpAction: page.scrollMobileOrderList(list, -1)
    Accessible.onScrollLeftAction: page.scrollMobileOrderList(list, -1)
    Accessible.onPreviousPageAction: page.scrollMobileOrderList(list, -1)
    Accessible.onFocusedChanged: {
        if (Accessible.focused) {
            page.markOrderListAccessibilityFocus()
            updateAccessibilityScrollState()
        }
    }

    onRowsChanged: applyRows()
    onCountChanged: {
        forgetAccessibilityFocus()
        updateAccessibilityScrollState()
        if (count === 0)
            currentIndex = -1
        else if (currentIndex < 0 || currentIndex >= count)
            currentIndex = 0
        if (page.orderListTopLockActive())
            page.keepListViewAtTop(list)
    }
    onContentYChanged: {
        showsTop = Math.abs(contentY - page.mobileDetailListMinY(list)) <= 2
        updateAccessibilityScrollState()
    }
    // The header grows above the first row (its summary arrives after the rows): a list
    // that showed its top keeps showing it.
    onOriginYChanged: {
        if (showsTop)
            contentY = page.mobileDetailListMinY(list)
    }
    onContentHeightChanged: updateAccessibilityScrollState()
    onHeightChanged: updateAccessibilityScrollState()
    onDragStarted: page.markOrderListViewportInteraction(1800)
    onFlickStarted: page.markOrderListViewportInteraction(2200)
    onScreenReaderActiveChanged: {
        if (!screenReaderActive)
            return
        forgetAccessibilityFocus()
        updateAccessibilityScrollState()
    }
    Component.onCompleted: applyRows()
    // A search-row control the keyboard reaches while the rows are scrolled up over it comes back
    // into sight; the rows keep themselves in view.
    onFocusedItemChanged: {
        if (headerColumn && Paging.inside(focusedItem, headerColumn))
            page.keepFocusedItemInFlickable(list, focusedItem, 12)
    }

    Connections {
        target: list.page

        function onOrderTabChanged() {
            list.forgetAccessibilityFocus()
            Qt.callLater(list.showKindFromTop)
        }
    }

    ScrollBar.vertical: ScrollBar {
        interactive: false
        width: list.page.mobilePlatform ? 4 : implicitWidth
        policy: list.contentHeight > list.height + 2 ? (list.page.mobilePlatform ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded)
                                                     : ScrollBar.AlwaysOff
        Accessible.ignored: true
    }

    // The header, rows and footer reach the list through their view: Qt 6.4 cannot make a view's
    // delegates in a file whose components are bound to it, and without that qmllint sees no outer id.
    header: Item {
        id: headerBox

        readonly property MobileOrderList owner: ListView.view as MobileOrderList

        width: ListView.view.width
        height: ordersColumn.visible ? ordersColumn.implicitHeight + 8 : 0
        Accessible.ignored: true
        // The view makes its header after the first rows, and Tab follows the order the items were
        // made in: first among them, the search row comes before the rows it stands above.
        Component.onCompleted: {
            const siblings = parent ? parent.children : []
            if (siblings.length > 1 && siblings[0] !== headerBox)
                headerBox.stackBefore(siblings[0])
        }

        MobileOrderHeader {
            id: ordersColumn

            x: 12
            width: parent.width - 24
            height: visible ? implicitHeight : 0
            page: headerBox.owner.page
            visible: !headerBox.owner.page.mobilePlatform
            enabled: visible
            Accessible.ignored: !visible
        }

        Binding {
            target: headerBox.owner
            property: "headerColumn"
            value: ordersColumn
        }
    }

    delegate: OrderListItem {
        id: orderRow

        required property var modelData
        required property int index
        readonly property MobileOrderList owner: ListView.view as MobileOrderList

        x: 12
        width: ListView.view.width - 24
        page: orderRow.owner.page
        row: modelData
        orderKind: orderRow.owner.page.orderTab
        listOwner: orderRow.owner
        itemIndex: index
        // A row the view keeps for reuse stays in the item tree, out of sight, with its last index.
        property bool pooled: false

        // The rows are one Tab stop, its current row, which the arrows move: as stops of their own
        // Tab went through the rows the view had made, in the order it made them (the kept ones
        // too), and left the list midway or went back up from its last row.
        activeFocusOnTab: !pooled && index === orderRow.owner.currentIndex
        ListView.onPooled: pooled = true
        ListView.onReused: pooled = false
        onActiveFocusChanged: {
            if (activeFocus)
                orderRow.owner.currentIndex = index
        }
        onClicked: orderRow.owner.rowOpened(modelData, index)
    }

    footer: Item {
        id: footerBox

        readonly property MobileOrderList owner: ListView.view as MobileOrderList

        width: ListView.view.width
        height: footerBox.owner.footerShown ? 140 + footerBox.owner.spacing : 0
        visible: footerBox.owner.footerShown
        Accessible.ignored: true

        Rectangle {
            x: 12
            y: footerBox.owner.spacing
            width: parent.width - 24
            height: 140
            radius: 14
            color: footerBox.owner.page.surfaceColor
            Accessible.ignored: true

            Column {
                anchors.centerIn: parent
                spacing: 10

                Text {
                    objectName: "footerText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: footerBox.owner.count === 0 ? qsTr("暂无订单数据")
                                                      : qsTr("已加载%1单，共%2单").arg(footerBox.owner.page.zelOrders.length)
                                                                                .arg(footerBox.owner.zelOrderTotal)
                    font.pixelSize: 18
                    color: footerBox.owner.page.disabledTextColor
                    activeFocusOnTab: footerBox.owner.footerShown
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.focusable: true

                    FocusRing { backdrop: footerBox.owner.page.surfaceColor }
                }

                ActionButton {
                    objectName: "footerButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    page: footerBox.owner.page
                    secondary: true
                    text: footerBox.owner.count === 0 ? qsTr("刷新") : qsTr("加载更多")
                    font.pixelSize: 15
                    leftPadding: 22
                    rightPadding: 22
                    topPadding: 8
                    bottomPadding: 8
                    onClicked: {
                        if (footerBox.owner.count === 0)
                            footerBox.owner.page.refreshActiveOrdersWithLoading()
                        else
                            footerBox.owner.loadMoreRequested()
                    }
                }
            }
        }
    }
}
