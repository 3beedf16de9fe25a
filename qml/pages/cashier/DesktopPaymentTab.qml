import QtQuick
import QtQuick.Layouts
import MerloApp
import "coupon"

// The desktop collect tab: payment and coupon panels side by side, the order list below.
ColumnLayout {
    id: tab

    required property CashierPage page
    // The payment panel's unknown-outcome words and steps may ask for more, up to what leaves the
    // order list its header and a row.
    readonly property int topPanelHeight: Math.max(300, Math.min(350, Math.round(height * 0.4)),
                                                   Math.min(Math.ceil(paymentPanel.neededHeight), height - 170))
    readonly property alias paymentPanel: paymentPanel
    readonly property alias homeOrdersPanel: homeOrdersPanel
    readonly property alias couponPanel: couponPanel

    spacing: 12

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
        page: tab.page
        showSummary: false
        showExportButton: false
        showComplaintTab: false
    }
}
