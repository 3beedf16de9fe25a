pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// One order of the desktop table. For screen readers the row is a single static text
// (no role word after the spoken summary); its press action opens the order. A plain item:
// under Qt 6.4 a button control reports itself as a push button whatever role it is given.
Item {
    id: control

    required property CashierPage page
    property var row: ({})
    property int orderKind: 0
    property bool historyMode: false
    property bool showCustomerNameColumn: false
    property real paymentMethodColumnWeight: 0.65
    property real paymentMethodColumnMinimumWidth: 0
    property bool selected: false
    property var tableOwner: null
    property int itemIndex: -1
    readonly property bool pressed: tap.pressed
    readonly property bool hovered: hover.hovered
    readonly property real leftPadding: 10
    readonly property real rightPadding: 10
    // The cells, as a button's content item would hold them.
    readonly property alias contentItem: cells

    signal clicked
    signal contextMenuRequested(var rowItem, var localX, var localY)

    function weightAt(index) {
        return page.desktopOrderColumnWeight(orderKind, index, showCustomerNameColumn, paymentMethodColumnWeight)
    }

    function firstText(keys, fallback) {
        const value = page.firstValue(row, keys, "")
        const text = value === undefined || value === null ? "" : String(value).trim()
        return text.length > 0 ? text : fallback !== undefined ? fallback : qsTr("暂无")
    }

    function accessibleText() {
        switch (orderKind) {
        case 1:
            return page.groupOrderAccessibleText(row)
        case 2:
            return page.complaintOrderAccessibleText(row)
        case 3:
            return page.zelOrderAccessibleText(row)
        }
        return page.paymentOrderAccessibleText(row)
    }

    function openRow() {
        if (tableOwner)
            tableOwner.currentIndex = itemIndex
        if (orderKind === 1)
            page.openGroupOrderDetail(row)
        else if (orderKind === 2)
            page.openComplaintDetail(row)
        else if (orderKind === 3)
            page.openZelOrderDetail(row)
        else if (historyMode)
            page.openHistoricalPaymentOrderDetail(row)
        else
            page.openPaymentOrderDetail(row)
    }

    function openContextMenu(localX, localY) {
        if (historyMode || orderKind === 2)
            return
        if (tableOwner)
            tableOwner.currentIndex = itemIndex
        contextMenuRequested(control, localX, localY)
    }

    implicitHeight: orderKind === 1 || orderKind === 3 ? 58 : 46
    // The table is one Tab stop: its current row (the first while none is current); Up and Down
    // move along it. The focused row stays a stop until the focus has left it.
    activeFocusOnTab: activeFocus || !tableOwner || tableOwner.currentIndex === itemIndex
                      || (tableOwner.currentIndex < 0 && itemIndex === 0)

    Accessible.role: Accessible.StaticText
    Accessible.name: accessibleText()
    Accessible.focusable: true
    Accessible.onPressAction: openRow()

    onClicked: openRow()
    // A row reached with Tab becomes the current one and comes into view: focus never rests on a
    // row scrolled out of the list.
    onActiveFocusChanged: {
        if (activeFocus && tableOwner && itemIndex >= 0) {
            tableOwner.currentIndex = itemIndex
            tableOwner.positionViewAtIndex(itemIndex, ListView.Contain)
        }
    }
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            openRow()
        } else if (page.isContextMenuKey(event)) {
            event.accepted = true
            openContextMenu()
        } else if ((event.key === Qt.Key_Up || event.key === Qt.Key_Down) && tableOwner) {
            event.accepted = true
            tableOwner.moveCurrent(event.key === Qt.Key_Down ? 1 : -1)
        }
    }

    HoverHandler {
        id: hover
    }

    // A click focuses the row, as a button with strong focus would, and opens it. Both handlers take
    // the press for themselves, as a button does: a press let through reaches a field under the row,
    // which would take the keyboard.
    TapHandler {
        id: tap

        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: {
            control.forceActiveFocus(Qt.MouseFocusReason)
            control.clicked()
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: function (eventPoint) {
            control.openContextMenu(eventPoint.position.x, eventPoint.position.y)
        }
    }

    FocusRing {
        inside: true
        backdrop: control.page.surfaceColor
    }

    Rectangle {
        anchors.fill: parent
        color: control.pressed ? control.page.orangePanelColor
                               : control.selected ? control.page.orangeSoftColor
                                                  : control.hovered ? control.page.surfaceAltColor
                                                                    : control.page.surfaceColor
        border.width: control.selected ? 2 : 1
        border.color: control.selected ? control.page.accentBorderColor : control.page.softBorderColor
    }

    // Only the shown kind's cells are made: each repeater holds one layout or none.
    Item {
        id: cells

        anchors.fill: parent
        anchors.leftMargin: control.leftPadding
        anchors.rightMargin: control.rightPadding
        Accessible.ignored: true

        Repeater {
            model: control.orderKind !== 1 && control.orderKind !== 2 && control.orderKind !== 3 ? 1 : 0

            RowLayout {
                objectName: "orderCells"
                anchors.fill: parent
                spacing: 6

                DesktopTableCell { page: control.page; weight: control.weightAt(0); text: control.page.orderIdFromRow(control.row) }
                DesktopTableCell { page: control.page; weight: control.weightAt(1); text: "¥ " + control.page.formatYuan(control.page.orderAmountYuan(control.row)) }
                DesktopTableCell { page: control.page; weight: control.weightAt(2); text: "¥ " + control.page.formatYuan(control.page.orderCouponYuan(control.row)) }
                DesktopTableCell { page: control.page; weight: control.weightAt(3); text: "¥ " + control.page.formatYuan(control.page.orderNetYuan(control.row)) }
                // In a narrow window the status breaks at its space onto a second line (the times get
                // smaller instead); a refund's amount keeps its unit ("有退款" over "68.80元", never "元" alone).
                DesktopTableCell {
                    objectName: "statusCell"
                    page: control.page
                    weight: control.weightAt(4)
                    maxLines: 2
                    cellWrapMode: Text.Wrap
                    text: control.page.orderStatusText(control.row).replace(/(\d)元$/, "$1\u2060元")
                    color: control.page.orderStatusColor(control.row)
                    bold: true
                }
                DesktopBrandTableCell {
                    page: control.page
                    weight: control.weightAt(5)
                    minimumWidth: control.paymentMethodColumnMinimumWidth
                    label: control.page.paymentMethodText(control.row)
                }
                DesktopTableCell {
                    page: control.page
                    weight: control.weightAt(6)
                    shrinkToFit: true
                    text: control.firstText(["CreateTime", "createTime", "createdAt", "time"])
                }
                DesktopTableCell {
                    page: control.page
                    weight: control.weightAt(7)
                    shrinkToFit: true
                    text: control.firstText(["PayTime", "payTime", "paidAtText"])
                }
                DesktopTableCell {
                    page: control.page
                    visible: control.showCustomerNameColumn
                    weight: control.weightAt(8)
                    text: control.page.customerNameText(control.row)
                }
                DesktopTableCell {
                    page: control.page
                    weight: control.weightAt(control.showCustomerNameColumn ? 9 : 8)
                    text: control.firstText(["Cashier", "cashier", "cashierName"])
                }
            }
        }

        Repeater {
            model: control.orderKind === 1 ? 1 : 0

            RowLayout {
                objectName: "orderCells"
                anchors.fill: parent
                spacing: 8

                DesktopTableCell { page: control.page; weight: control.weightAt(0); maxLines: 2; cellWrapMode: Text.WrapAnywhere; text: control.page.groupOrderId(control.row) }
                DesktopTableCell { page: control.page; weight: control.weightAt(1); maxLines: 2; cellWrapMode: Text.WrapAnywhere; text: control.page.groupOrderTitle(control.row) }
                DesktopBrandTableCell { page: control.page; weight: control.weightAt(2); label: control.page.groupPlatformText(control.row) }
                DesktopTableCell { page: control.page; weight: control.weightAt(3); maxLines: 2; cellWrapMode: Text.WrapAnywhere; text: control.page.groupCouponCode(control.row) }
                DesktopTableCell { page: control.page; weight: control.weightAt(4); text: control.page.groupOrderAmountText(control.row) }
                DesktopTableCell { page: control.page; weight: control.weightAt(5); text: control.page.groupActualAmountText(control.row) }
                DesktopTableCell {
                    page: control.page
                    weight: control.weightAt(6)
                    text: control.page.groupOrderStatusText(control.row)
                    color: control.page.groupOrderStatusColor(control.row)
                    bold: true
                }
                DesktopTableCell {
                    page: control.page
                    weight: control.weightAt(7)
                    maxLines: 2
                    cellWrapMode: Text.WrapAnywhere
                    text: control.firstText(["UseTime", "useTime", "CreateTime", "createTime", "createdAt", "time"])
                }
            }
        }

        Repeater {
            model: control.orderKind === 3 ? 1 : 0

            RowLayout {
                objectName: "orderCells"
                anchors.fill: parent
                spacing: 8

                DesktopTableCell { page: control.page; weight: control.weightAt(0); maxLines: 2; cellWrapMode: Text.WrapAnywhere; text: control.page.zelOrderId(control.row) }
                DesktopTableCell { page: control.page; weight: control.weightAt(1); maxLines: 2; cellWrapMode: Text.WrapAnywhere; text: control.page.zelOrderTitle(control.row) }
                DesktopTableCell { page: control.page; weight: control.weightAt(2); text: "¥ " + control.page.formatYuan(control.page.zelOrderAmountYuan(control.row)) }
                DesktopTableCell { page: control.page; weight: control.weightAt(3); text: "¥ " + control.page.formatYuan(control.page.zelDiscountAmountYuan(control.row)) }
                DesktopTableCell { page: control.page; weight: control.weightAt(4); text: control.page.zelOrderTypeText(control.row) }
                DesktopTableCell {
                    page: control.page
                    weight: control.weightAt(5)
                    text: control.page.zelVerifyStatusText(control.row)
                    color: control.page.zelVerifyStatusColor(control.row)
                    bold: true
                }
                DesktopTableCell { page: control.page; weight: control.weightAt(6); text: String(control.page.zelVerifiedQuantity(control.row)) }
                DesktopTableCell { page: control.page; weight: control.weightAt(7); maxLines: 2; cellWrapMode: Text.WrapAnywhere; text: control.page.zelOrderTime(control.row) }
                DesktopTableCell { page: control.page; weight: control.weightAt(8); text: control.page.zelVerifyOperator(control.row) }
            }
        }

        Repeater {
            model: control.orderKind === 2 ? 1 : 0

            RowLayout {
                objectName: "orderCells"
                anchors.fill: parent
                spacing: 8

                DesktopTableCell {
                    page: control.page
                    weight: control.weightAt(0)
                    text: control.firstText(["id", "Id", "transactionId", "TransactionId"], qsTr("未知订单"))
                }
                DesktopTableCell {
                    page: control.page
                    weight: control.weightAt(1)
                    text: control.page.complaintRowStatusText(control.row)
                    color: "#f59e0b"
                    bold: true
                }
                DesktopTableCell {
                    page: control.page
                    weight: control.weightAt(2)
                    text: control.firstText(["complaintTime", "ComplaintTime", "createdAt", "createTime"])
                }
                DesktopTableCell {
                    page: control.page
                    weight: control.weightAt(3)
                    text: control.firstText(["Content", "content", "description", "Description"])
                }
            }
        }
    }
}
