import QtQuick
import QtQuick.Controls
import MerloApp

// Row actions of a store-platform order.
Menu {
    id: menu

    required property CashierPage page
    property var row: ({})

    onOpened: Qt.callLater(function () { menu.page.focusFirstLoopingMenuItem(menu) })

    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("查看详情")
        onTriggered: menu.page.openZelOrderDetail(menu.row)
    }
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("打印小票")
        onTriggered: menu.page.printZelOrderFromMenu(menu.row)
    }
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("撤销核销券")
        enabled: menu.page ? menu.page.canRevokeZelOrder(menu.row) === true : false
        onTriggered: menu.page.openZelRevokeDialog(menu.row)
    }
    MenuSeparator {}
    LoopingOrderMenuItem {
        page: menu.page
        menuOwner: menu
        text: qsTr("复制订单号")
        onTriggered: {
            const files = menu.page.fileActions()
            if (files)
                files.copyText(menu.page.zelOrderId(menu.row))
        }
    }
}
