import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."
import "../KeyPaging.js" as Paging

// The full-window detail of one payment order. Desktop systems browse a keyboard list
// with the actions in the header; phones scroll a touch list with the actions in a
// bottom bar. Both lists are bound to the page's item builders and rebuild as a whole.
Popup {
    id: sheet

    required property CashierPage page
    readonly property bool phoneLayout: page.mobilePlatform
    readonly property alias mobileList: mobileList
    readonly property alias desktopList: desktopList
    readonly property alias backButton: backButton
    readonly property alias refundButton: refundButton
    readonly property alias printButton: printButton
    readonly property alias updateButton: updateButton
    readonly property alias copyButton: copyButton
    readonly property alias createReminderButton: createReminderButton
    readonly property alias viewReminderTasksButton: viewReminderTasksButton
    // The phone's message line, while its action bar is made.
    property Item messageLine: null
    readonly property var orders: page.orderControllerObject()
    readonly property var reminders: page.reminderControllerObject()
    // Made by the time an order's detail shows: opening it prepares the center.
    readonly property ReminderCenter reminderCenter: page.reminderCenter
    readonly property bool createReminderShown: !!reminders && reminders.featureEnabled === true
                                                && !(reminderCenter && reminderCenter.hasActiveOrderTask)
    readonly property bool reminderTasksShown: !!reminderCenter && reminderCenter.hasOrderTasks
    // The header's secondary buttons are narrower on a narrow window, so that its title still shows
    // beside a floating window at the header's end.
    readonly property int actionWidth: width < 900 ? 92 : 106
    readonly property bool refundEnabled: Number(page.orderStatusNumber(page.orderDetailSource())) >= 1
    readonly property string serviceError: orders ? String(orders.errorMessage || "") : ""
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: qsTr("订单详情")
    }

    // Row 0 of the desktop list takes the focus, once the list has its rows.
    function focusFirstRow() {
        if (!opened || phoneLayout)
            return
        desktopList.positionViewAtBeginning()
        desktopList.currentIndex = desktopList.count > 0 ? 0 : -1
        desktopList.focusCurrentItem()
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#99000000" }
    background: Rectangle { color: sheet.page.pageBackgroundColor }

    onOpened: {
        page.detailOverlayVisible = true
        page.hideOrderSearchNativeInputs()
        mobileList.lastAccessibilityFocusIndex = -1
        mobileList.positionViewAtBeginning()
        if (page.screenReaderTouchModeActive)
            Qt.callLater(function () { page.prepareListViewForScreenReader(mobileList, true) })
        desktopList.lastAccessibilityFocusIndex = -1
        desktopList.positionViewAtBeginning()
        desktopList.currentIndex = desktopList.count > 0 ? 0 : -1
        Qt.callLater(function () {
            if (desktopList.visible)
                desktopList.focusCurrentItem()
        })
    }
    onClosed: {
        page.detailOverlayVisible = false
        page.paymentDetailSheetClosed()
    }

    contentItem: ColumnLayout {
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 68
            color: sheet.page.surfaceColor

            // Its ends keep clear of the floating window over the header.
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Math.max(16, sheet.page.headerLeftInset)
                anchors.rightMargin: Math.max(16, sheet.page.headerRightInset)
                spacing: 10

                Button {
                    id: backButton

                    text: qsTr("返回")
                    font.pixelSize: 17
                    Layout.preferredWidth: 72
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("返回订单列表")
                    Accessible.onPressAction: sheet.close()
                    onClicked: sheet.close()
                }

                Text {
                    Layout.fillWidth: true
                    text: qsTr("订单详情")
                    font.pixelSize: 24
                    font.bold: true
                    color: sheet.page.primaryTextColor
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Item {
                    visible: sheet.phoneLayout
                    Layout.preferredWidth: 72
                }

                Row {
                    id: headerActions

                    visible: !sheet.phoneLayout
                    spacing: 8

                    ActionButton {
                        id: refundButton

                        page: sheet.page
                        width: 86
                        text: qsTr("退款")
                        font.pixelSize: 16
                        enabled: sheet.refundEnabled
                        onClicked: sheet.page.openDesktopRefundDialog()
                    }
                    ActionButton {
                        id: printButton

                        page: sheet.page
                        width: sheet.actionWidth
                        secondary: true
                        text: qsTr("打印小票")
                        font.pixelSize: 16
                        onClicked: sheet.page.printSelectedPaymentOrder()
                    }
                    ActionButton {
                        id: updateButton

                        page: sheet.page
                        width: sheet.actionWidth
                        secondary: true
                        text: qsTr("更新订单")
                        font.pixelSize: 16
                        onClicked: sheet.page.refreshSelectedPaymentOrderStatus()
                    }
                    ActionButton {
                        id: copyButton

                        page: sheet.page
                        width: sheet.actionWidth
                        secondary: true
                        text: qsTr("复制订单")
                        font.pixelSize: 16
                        onClicked: sheet.page.openCopyPaymentOrderSheet()
                    }
                    ActionButton {
                        id: createReminderButton

                        page: sheet.page
                        width: sheet.actionWidth
                        secondary: true
                        visible: sheet.createReminderShown
                        enabled: !(sheet.reminders && sheet.reminders.busy === true)
                        text: qsTr("创建提醒")
                        font.pixelSize: 16
                        Accessible.name: qsTr("为当前订单创建提醒任务")
                        onClicked: sheet.page.reminderCenterObject().openCreateForPreparedOrder()
                        // A saved reminder hides this button under the center's message; when that
                        // closes, the sheet's focus must land on the button that took its place.
                        onVisibleChanged: {
                            if (!visible && focus)
                                viewReminderTasksButton.focus = true
                        }
                    }
                    ActionButton {
                        id: viewReminderTasksButton

                        page: sheet.page
                        width: 124
                        secondary: true
                        visible: sheet.reminderTasksShown
                        text: qsTr("查看提醒任务")
                        font.pixelSize: 16
                        Accessible.name: qsTr("查看当前订单的提醒任务")
                        onClicked: sheet.page.reminderCenterObject().openPreparedOrderTasks()
                    }
                }
            }
        }

        PageListView {
            id: desktopList

            property int lastAccessibilityFocusIndex: -1

            function focusCurrentItem() {
                if (currentIndex < 0 && count > 0)
                    currentIndex = 0
                const row = currentItem as DesktopDetailListItem
                if (row)
                    row.focusSelf()
                else
                    forceActiveFocus(Qt.TabFocusReason)
            }

            function moveDetailCurrent(delta) {
                if (count === 0)
                    return
                currentIndex = Math.max(0, Math.min(count - 1, currentIndex + delta))
                positionViewAtIndex(currentIndex, ListView.Contain)
                Qt.callLater(focusCurrentItem)
            }

            page: sheet.page
            visible: !sheet.phoneLayout
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            spacing: 4
            topMargin: 12
            bottomMargin: 18
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: false
            keyNavigationEnabled: false
            highlightFollowsCurrentItem: false
            model: visible && sheet.visible ? sheet.page.desktopPaymentDetailItems() : []
            Accessible.role: Accessible.List
            Accessible.name: qsTr("订单详情数据，按上下光标逐行浏览")
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Keys.onUpPressed: moveDetailCurrent(-1)
            Keys.onDownPressed: moveDetailCurrent(1)
            Keys.onPressed: function (event) {
                if (event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp) {
                    event.accepted = true
                    const target = Paging.pageListTarget(desktopList, event.key === Qt.Key_PageDown ? 1 : -1, 40)
                    if (target >= 0)
                        moveDetailCurrent(target - currentIndex)
                }
            }
            onActiveFocusChanged: {
                if (activeFocus)
                    Qt.callLater(focusCurrentItem)
            }

            delegate: DesktopDetailListItem {
                required property var modelData
                required property int index

                page: (ListView.view as PageListView).page
                owningList: ListView.view
                itemIndex: index
                itemData: modelData
            }
        }

        PageListView {
            id: mobileList

            property bool screenReaderActive: sheet.page.screenReaderTouchModeActive
            property int lastAccessibilityFocusIndex: -1

            page: sheet.page
            visible: sheet.phoneLayout
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 2
            topMargin: 10
            bottomMargin: 18
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            keyNavigationEnabled: false
            cacheBuffer: screenReaderActive ? Math.max(1200, 2 * height) : Math.max(900, 1.8 * height)
            displayMarginBeginning: screenReaderActive ? Math.max(1800, 3 * height) : 0
            displayMarginEnd: screenReaderActive ? Math.max(1800, 3 * height) : 0
            model: visible && sheet.visible ? sheet.page.paymentDetailItems() : []
            Accessible.role: Accessible.List
            Accessible.name: qsTr("订单详情")
            Accessible.onScrollDownAction: sheet.page.scrollMobileDetailList(mobileList, 1)
            Accessible.onScrollRightAction: sheet.page.scrollMobileDetailList(mobileList, 1)
            Accessible.onNextPageAction: sheet.page.scrollMobileDetailList(mobileList, 1)
            Accessible.onScrollUpAction: sheet.page.scrollMobileDetailList(mobileList, -1)
            Accessible.onScrollLeftAction: sheet.page.scrollMobileDetailList(mobileList, -1)
            Accessible.onPreviousPageAction: sheet.page.scrollMobileDetailList(mobileList, -1)
            onScreenReaderActiveChanged: {
                if (screenReaderActive && sheet.opened)
                    sheet.page.prepareListViewForScreenReader(mobileList, true)
            }
            onCountChanged: {
                if (screenReaderActive && sheet.opened)
                    sheet.page.prepareListViewForScreenReader(mobileList, false)
            }

            delegate: MobileDetailListItem {
                required property var modelData
                required property int index

                page: (ListView.view as PageListView).page
                owningList: ListView.view
                itemIndex: index
                itemData: modelData
            }
        }

        // The phone's action bar, made only where it shows: its buttons would be made hidden with
        // every desktop detail.
        Loader {
            id: phoneActionBar

            active: sheet.phoneLayout
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: item ? (item as Item).implicitHeight : 0

            // The sheet's ids, read from an unbound component.
            // qmllint disable unqualified
            sourceComponent: Rectangle {
                implicitHeight: bottomColumn.implicitHeight + 20
                color: sheet.page.surfaceColor
                border.color: sheet.page.softBorderColor

                ColumnLayout {
                    id: bottomColumn

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 8

                    Text {
                        id: messageLine

                        Component.onCompleted: sheet.messageLine = messageLine
                        Component.onDestruction: sheet.messageLine = null
                        readonly property bool showsServiceError: sheet.page.orderActionMessage.length === 0
                        visible: text.length > 0
                        Layout.fillWidth: true
                        text: sheet.page.orderActionMessage.length > 0 ? sheet.page.orderActionMessage
                                                                       : sheet.serviceError
                        color: sheet.page.orderActionError || showsServiceError ? "#e53935" : "#16a34a"
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                        activeFocusOnTab: activeFocus || visible
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                        Accessible.focusable: true
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        ActionButton {
                            page: sheet.page
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            secondary: true
                            text: qsTr("更新订单")
                            font.pixelSize: 16
                            onClicked: sheet.page.refreshSelectedPaymentOrderStatus()
                        }
                        ActionButton {
                            page: sheet.page
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            text: qsTr("退款")
                            font.pixelSize: 16
                            enabled: sheet.refundEnabled
                            onClicked: sheet.page.openDesktopRefundDialog()
                        }
                        ActionButton {
                            page: sheet.page
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            secondary: true
                            text: qsTr("打印小票")
                            font.pixelSize: 16
                            onClicked: sheet.page.printSelectedPaymentOrder()
                        }
                        ActionButton {
                            page: sheet.page
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            secondary: true
                            text: qsTr("复制订单")
                            font.pixelSize: 16
                            onClicked: sheet.page.openCopyPaymentOrderSheet()
                        }
                    }

                    RowLayout {
                        visible: sheet.createReminderShown || sheet.reminderTasksShown
                        Layout.fillWidth: true
                        spacing: 8

                        ActionButton {
                            page: sheet.page
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            secondary: true
                            visible: sheet.createReminderShown
                            enabled: !(sheet.reminders && sheet.reminders.busy === true)
                            text: qsTr("创建提醒")
                            font.pixelSize: 16
                            Accessible.name: qsTr("为当前订单创建提醒任务")
                            onClicked: sheet.page.reminderCenterObject().openCreateForPreparedOrder()
                        }
                        ActionButton {
                            page: sheet.page
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            secondary: true
                            visible: sheet.reminderTasksShown
                            text: qsTr("查看提醒任务")
                            font.pixelSize: 16
                            Accessible.name: qsTr("查看当前订单的提醒任务")
                            onClicked: sheet.page.reminderCenterObject().openPreparedOrderTasks()
                        }
                    }
                }
            }
            // qmllint enable unqualified
        }
    }
}
