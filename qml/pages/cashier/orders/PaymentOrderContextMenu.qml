import QtQuick
import QtQuick.Controls
import MerloApp

// Row actions of a payment order.
Menu {
    id: menu

    required property CashierPage page
    property var row: ({})
    readonly property bool hasCustomerForm: {
        if (!page)
            return false
        if (page.orderUserFormRowsFrom(row).length > 0)
            return true
        const id = page.orderIdFromRow(row)
        return id.length > 0 && id === page.selectedPaymentOrderId && page.orderUserFormRows().length > 0
    }

    onOpened: Qt.callLater(function () { menu.page.focusFirstLoopingMenuItem(menu) })

    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("更新支付状态")
        onTriggered: menu.page.updatePaymentOrderFromMenu(menu.row)
    }
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("打印小票")
        onTriggered: menu.page.printPaymentOrderFromMenu(menu.row)
    }
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("退款")
        // Paid or already partly refunded.
        enabled: menu.page ? menu.page.orderStatusNumber(menu.row) >= 1 : false
        onTriggered: menu.page.refundPaymentOrderFromMenu(menu.row)
    }
    MenuSeparator {}
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("复制订单号")
        onTriggered: menu.page.copyPaymentOrderId(menu.row)
    }
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("复制完整订单信息")
        onTriggered: menu.page.copySelectedPaymentOrderDetail(menu.row)
    }
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("查看客户填写信息")
        visible: menu.hasCustomerForm
        onTriggered: menu.page.showSelectedPaymentUserInfo(menu.row)
    }
}
