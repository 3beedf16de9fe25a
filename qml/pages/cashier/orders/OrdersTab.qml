pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "OrdersTabTexts.js" as Texts

// The order-management tab of the narrow layout: the kind bar, the store-platform store bar
// and business centre, the order header (pinned on phones, else the list's own header) and
// the order list with its footer. Queries, filters, summaries and browsing rules are the
// page's; this tab drives them and keeps the list usable with a screen reader.
FocusScope {
    id: tab

    required property CashierPage page
    readonly property bool shown: visible && page.activeTab === 1 && !page.desktopMode
    readonly property alias kindBar: kindBar
    readonly property alias kindButtons: kindButtons
    readonly property alias zelStoreBar: zelStoreBar
    readonly property alias businessCenterButton: businessCenterButton
    readonly property alias ordersA11yHeader: ordersA11yHeader
    readonly property alias ordersListView: ordersListView
    readonly property alias pendingScrollTimer: pendingScrollTimer
    readonly property MobileOrderHeader ordersColumn: ordersListView.headerColumn
    readonly property Item mobileA11yOrderSearchNativeInput: ordersA11yHeader.nativeSearchInput
    readonly property Item mobileOrderSearchNativeInput: ordersColumn ? ordersColumn.nativeSearchInput : null
    readonly property var zelPager: page.groupBuyControllerObject()
    readonly property bool zelHasMore: page.orderTab === 3 && !!zelPager && zelPager.zelOrderHasMore === true
    readonly property bool footerShown: !page.orderQueryLoading && !page.orderRowsCacheRefreshPending
                                        && (ordersListView.count === 0 || zelHasMore)

    function openRow(row, index) {
        ordersListView.currentIndex = index
        switch (page.orderTab) {
        case 1:
            page.openGroupOrderDetail(row)
            break
        case 2:
            page.openComplaintDetail(row)
            break
        case 3:
            page.openZelOrderDetail(row)
            break
        default:
            page.openPaymentOrderDetail(row)
        }
    }

    // The tab's first stop: the kind button of the orders it lists.
    function focusFirstControl() {
        const shown = Texts.kinds.findIndex(function (kind) { return kind.kind === page.orderTab })
        const button = kindButtons.itemAt(Math.max(0, shown))
        if (button)
            button.forceActiveFocus(Qt.TabFocusReason)
    }

    function loadMoreZelOrders() {
        if (page.fetchMoreZelOrders())
            return
        const message = zelPager ? String(zelPager.errorMessage || "") : ""
        page.showVisibleNotice(page.friendlyError(message, qsTr("Zelmart订单加载失败")))
    }

    // Touch exploration over the kind bar or the pinned header ends the list's browse lock.
    function touchExplored(hovered) {
        if (hovered && page.liveScreenReaderTouchModeEnabled)
            page.releaseOrderListAccessibilityBrowseLock()
    }

    Accessible.ignored: true

    // The list takes the tab's first focus within this scope, not the window's.
    Rectangle {
        anchors.fill: parent
        color: tab.page.pageBackgroundColor
        Accessible.ignored: true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: kindBar

            Layout.fillWidth: true
            Layout.preferredHeight: 42
            color: tab.page.surfaceColor

            HoverHandler {
                onHoveredChanged: tab.touchExplored(hovered)
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6

                Repeater {
                    id: kindButtons

                    model: Texts.kinds

                    SegmentButton {
                        required property var modelData

                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        page: tab.page
                        text: modelData.text
                        checked: tab.page.orderTab === modelData.kind
                        Accessible.ignored: tab.page.ignoreOrderHeaderControlsForListBrowse()
                        onClicked: tab.page.orderTab = modelData.kind
                    }
                }
            }
        }

        Loader {
            id: zelStoreBar

            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 6
            active: tab.page.orderTab === 3 && Texts.zelStoreBarAllowed(tab.page)
            visible: active
            // Made from its file with the page set.
            Component.onCompleted: setSource(tab.page.zelStoreBarSource,
                                             { page: tab.page, purpose: "orders", title: qsTr("查询门店") })
        }

        ActionButton {
            id: businessCenterButton

            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 6
            page: tab.page
            secondary: true
            visible: tab.page.orderTab === 3
            text: qsTr("售后、预约与退款管理")
            font.pixelSize: 15
            topPadding: 9
            bottomPadding: 9
            onClicked: tab.page.openZelBusinessCenter(0)
        }

        MobileOrderHeader {
            id: ordersA11yHeader

            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            page: tab.page
            pinned: true
            visible: tab.page.mobilePlatform

            HoverHandler {
                onHoveredChanged: tab.touchExplored(hovered)
            }
        }

        MobileOrderList {
            id: ordersListView

            Layout.fillWidth: true
            Layout.fillHeight: true
            page: tab.page
            footerShown: tab.footerShown
            zelOrderTotal: tab.zelPager ? Number(tab.zelPager.zelOrderTotal) || 0 : 0
            onRowOpened: function (row, index) { tab.openRow(row, index) }
            onLoadMoreRequested: tab.loadMoreZelOrders()
        }
    }

    // The platform's accessibility layer queues scroll gestures for the order list; they are
    // taken out here while this tab shows on a phone.
    Timer {
        id: pendingScrollTimer

        interval: 40
        repeat: true
        running: tab.page.androidPlatform && !tab.page.desktopMode && tab.page.activeTab === 1
        onTriggered: {
            const bridge = tab.page.accessibilityBridge()
            if (!bridge || typeof bridge.takeOrderListAccessibilityScrollDirection !== "function")
                return
            const direction = Number(bridge.takeOrderListAccessibilityScrollDirection())
            if (direction !== 0 && ordersListView.visible)
                tab.page.scrollMobileOrderList(ordersListView, direction > 0 ? 1 : -1)
        }
    }
}
