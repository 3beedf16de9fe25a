import QtQuick
import QtQuick.Controls
import MerloApp

// Row actions of a group-buy verification record.
Menu {
    id: menu

    required property CashierPage page
    property var row: ({})

    onOpened: Qt.callLater(function () { menu.page.focusFirstLoopingMenuItem(menu) })

    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("查看详情")
        onTriggered: menu.page.openGroupOrderDetail(menu.row)
    }
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("打印小票")
        onTriggered: menu.page.printGroupOrderFromMenu(menu.row)
    }
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("撤销核销券")
        // Without the permission the action is not offered at all.
        visible: menu.page ? menu.page.hasGroupRevokePermission() === true : false
        enabled: menu.page ? menu.page.canRevokeGroupOrderRow(menu.row) === true : false
        onTriggered: menu.page.revokeGroupOrderFromMenu(menu.row)
    }
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("团购券退款")
        visible: menu.page ? menu.page.hasGroupRevokePermission() === true : false
        enabled: menu.page ? menu.page.canRefundGroupOrder(menu.row) === true : false
        onTriggered: menu.page.openGroupRefund(menu.row)
    }
    MenuSeparator {}
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("复制订单号")
        onTriggered: menu.page.copyGroupOrderId(menu.row)
    }
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("复制券码")
        enabled: menu.page ? menu.page.groupCouponCode(menu.row).length > 0 : false
        onTriggered: menu.page.copyGroupCouponCode(menu.row)
    }
}
