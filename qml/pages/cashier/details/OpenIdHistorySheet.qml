import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."
import "../orders"

// The payer's earlier payment orders, opened from a payer row of the order detail: a table on the
// desktop layout, a list otherwise. An order opens in the detail and comes back here; closing the
// sheet returns to the order it was opened from (cashier/orders/OrderBrowsing.js walks back).
Popup {
    id: sheet

    required property CashierPage page
    readonly property alias backButton: backButton
    readonly property alias refreshButton: refreshButton
    readonly property alias messageLine: messageLine
    readonly property alias busyIndicator: busyIndicator
    readonly property alias desktopTable: desktopOpenIdHistoryTable
    readonly property alias mobileList: mobileOpenIdHistoryList
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: sheet.page.openIdHistoryTitle
    }

    function focusContent() {
        if (!opened)
            return
        if (page.desktopMode) {
            if (desktopOpenIdHistoryTable.listView.count > 0)
                desktopOpenIdHistoryTable.focusCurrentRow()
        } else if (mobileOpenIdHistoryList.visible) {
            mobileOpenIdHistoryList.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0

    onOpened: {
        page.detailOverlayVisible = true
        if (typeof page.hideOrderSearchNativeInputs === "function")
            page.hideOrderSearchNativeInputs()
        Qt.callLater(focusContent)
    }
    onClosed: {
        page.detailOverlayVisible = false
        page.openIdHistorySheetClosed()
    }

    background: Rectangle {
        color: sheet.page.pageBackgroundColor
    }

    contentItem: ColumnLayout {
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 68
            color: sheet.page.surfaceColor
            border.width: 1
            border.color: sheet.page.softBorderColor

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 10

                ActionButton {
                    id: backButton

                    page: sheet.page
                    secondary: true
                    text: qsTr("返回")
                    font.pixelSize: 16
                    topPadding: 8
                    bottomPadding: 8
                    Accessible.name: qsTr("返回原订单详情")
                    onClicked: sheet.close()
                }

                Text {
                    Layout.fillWidth: true
                    text: sheet.page.openIdHistoryTitle
                    font.pixelSize: sheet.page.mobilePlatform ? 22 : 24
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    color: sheet.page.primaryTextColor
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                ActionButton {
                    id: refreshButton

                    page: sheet.page
                    Layout.preferredWidth: sheet.page.mobilePlatform ? 72 : 96
                    secondary: true
                    enabled: !sheet.page.openIdHistoryLoading
                    text: qsTr("刷新")
                    font.pixelSize: 16
                    topPadding: 8
                    bottomPadding: 8
                    Accessible.name: qsTr("刷新历史订单")
                    onClicked: sheet.page.reloadOpenIdHistory()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 10
            Layout.bottomMargin: 8
            spacing: 10

            BusyIndicator {
                id: busyIndicator

                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                visible: sheet.page.openIdHistoryLoading
                running: visible
                Accessible.name: qsTr("正在查询历史订单")
            }

            Text {
                id: messageLine

                Layout.fillWidth: true
                text: sheet.page.openIdHistoryMessage
                font.pixelSize: 15
                wrapMode: Text.Wrap
                color: sheet.page.openIdHistoryError ? "#e53935" : sheet.page.secondaryTextColor
                Accessible.role: sheet.page.openIdHistoryError ? Accessible.AlertMessage : Accessible.StaticText
                Accessible.name: text
            }
        }

        DesktopOrderTable {
            id: desktopOpenIdHistoryTable

            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.bottomMargin: 18
            visible: sheet.page.desktopMode
            page: sheet.page
            orderKind: 0
            rows: sheet.page.openIdHistoryOrders
            historyMode: true
            historyLoading: sheet.page.openIdHistoryLoading
            applyPaymentFeatureFilter: false
            shortcutTarget: false
        }

        PageListView {
            id: mobileOpenIdHistoryList

            page: sheet.page
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 6
            visible: !sheet.page.desktopMode
            model: sheet.page.openIdHistoryOrders
            spacing: 10
            bottomMargin: 18
            clip: true
            focus: true
            activeFocusOnTab: true
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: !sheet.page.openIdHistoryLoading
            Accessible.role: Accessible.List
            Accessible.name: qsTr("历史订单列表")
            Accessible.onScrollDownAction: sheet.page.scrollMobileDetailList(mobileOpenIdHistoryList, 1)
            Accessible.onScrollUpAction: sheet.page.scrollMobileDetailList(mobileOpenIdHistoryList, -1)

            Keys.onPressed: function (event) {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                        && currentIndex >= 0 && currentIndex < count) {
                    event.accepted = true
                    sheet.page.openHistoricalPaymentOrderDetail(sheet.page.openIdHistoryOrders[currentIndex])
                }
            }

            // The order list's own row: the same texts, names and keys as the payment list.
            delegate: OrderListItem {
                id: historyRow

                required property var modelData
                required property int index
                readonly property PageListView owner: ListView.view as PageListView

                x: 12
                width: ListView.view.width - 24
                page: historyRow.owner.page
                row: modelData
                orderKind: 0
                listOwner: historyRow.owner
                itemIndex: index
                onClicked: {
                    historyRow.owner.currentIndex = historyRow.index
                    historyRow.page.openHistoricalPaymentOrderDetail(historyRow.modelData)
                }
            }

            footer: Item {
                id: emptyFooter

                readonly property CashierPage page: (ListView.view as PageListView).page

                width: ListView.view.width
                height: visible ? 150 : 0
                visible: ListView.view.count === 0 && !page.openIdHistoryLoading

                Column {
                    anchors.centerIn: parent
                    spacing: 12

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: emptyFooter.page.openIdHistoryError ? qsTr("历史订单加载失败") : qsTr("暂无历史订单")
                        font.pixelSize: 17
                        color: emptyFooter.page.openIdHistoryError ? "#e53935" : emptyFooter.page.disabledTextColor
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    ActionButton {
                        anchors.horizontalCenter: parent.horizontalCenter
                        page: emptyFooter.page
                        secondary: true
                        text: qsTr("重新查询")
                        font.pixelSize: 15
                        topPadding: 8
                        bottomPadding: 8
                        onClicked: emptyFooter.page.reloadOpenIdHistory()
                    }
                }
            }
        }
    }
}
