import QtQuick
import QtQuick.Layouts
import MerloApp
import "coupon"
import "retail"

// The desktop collect tab: payment and coupon panels side by side, the order list below. A short
// window scrolls the tab rather than squeezing either: the payment panel keeps what its rows ask
// for (an unknown outcome's words and offers among them) and the order list a few rows.
Flickable {
    id: tab

    required property CashierPage page
    readonly property int topPanelHeight: Math.max(300, Math.min(350, Math.round(height * 0.4)),
                                                   Math.ceil(paymentPanel.neededHeight))
    // The list's header and three rows.
    readonly property int ordersMinimumHeight: 220
    readonly property alias paymentPanel: paymentPanel
    readonly property alias homeOrdersPanel: homeOrdersPanel
    readonly property alias couponPanel: couponPanel
    readonly property alias keptSaleNotice: keptSaleNotice
    // What has the keyboard is scrolled into sight.
    readonly property Item focusedItem: Window.activeFocusItem

    contentWidth: width
    contentHeight: column.height
    clip: true
    interactive: contentHeight > height
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    Accessible.ignored: true
    onFocusedItemChanged: page.keepFocusedItemInFlickable(tab, focusedItem, 12)

    ColumnLayout {
        id: column

        width: tab.width
        height: Math.max(tab.height, (keptSaleNotice.visible ? keptSaleNotice.implicitHeight + spacing : 0)
                         + tab.topPanelHeight + spacing + tab.ordersMinimumHeight)
        spacing: 12

        KeptCounterSaleNotice {
            id: keptSaleNotice

            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            page: tab.page
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: tab.topPanelHeight
            Layout.preferredHeight: tab.topPanelHeight
            Layout.maximumHeight: tab.topPanelHeight
            spacing: 12

            DesktopPaymentPanel {
                id: paymentPanel

                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                page: tab.page
            }

            DesktopCouponVerifyPanel {
                id: couponPanel

                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                page: tab.page
            }
        }

        DesktopOrdersPanel {
            id: homeOrdersPanel

            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: tab.ordersMinimumHeight
            page: tab.page
            showSummary: false
            showExportButton: false
            showComplaintTab: false
        }
    }
}
