pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "OrdersTabTexts.js" as Texts

// One row of a mobile order list, laid out per order kind and page width. Every text comes
// from the page's field readers for `row`, so a reused row shows its new record at once; the
// row speaks one name for all of it. `listOwner` is the list that holds the row: the mobile
// order list (it carries `focusVisibleOrder`) or another list such as the payer history.
//
//   page        the cashier page (readers, palette, screen-reader helpers)
//   row         the record: payment order, group-buy record, store-platform row or complaint
//   orderKind   0 payment, 1 group-buy, 2 complaint, 3 store platform
//   wide        wide layout; follows the page's width (720 px and more)
//   listOwner   the list or flickable holding the row, null for none
//   itemIndex   the row's index in its owner, -1 for none
Button {
    id: item

    required property CashierPage page
    property var row: ({})
    property int orderKind: 0
    property bool wide: !!page && page.width >= 720
    property var listOwner: null
    property int itemIndex: -1

    readonly property var record: row ? row : ({})
    readonly property bool payment: orderKind === 0
    readonly property bool group: orderKind === 1
    readonly property bool complaint: orderKind === 2
    readonly property bool zel: orderKind === 3
    readonly property var detailCells: payment && wide ? Texts.paymentDetailCells(page, record) : []
    readonly property string accessibleText: Texts.rowAccessibleText(page, orderKind, record)

    function ownerIsOrderList() {
        return !!listOwner && !!listOwner.focusVisibleOrder
    }

    function onAccessibleFocusEntered() {
        if (!listOwner || itemIndex < 0)
            return
        const orderList = ownerIsOrderList()
        if (orderList)
            page.markOrderListAccessibilityFocus()
        const touch = page.recentTouchExploreFocus() || page.recentNativeTouchExploreFocus(260)
        const direction = page.focusDirectionForListOwner(listOwner, itemIndex, orderKind)
        if (orderList && typeof listOwner.updateAccessibilityScrollState === "function")
            listOwner.updateAccessibilityScrollState()
        if (typeof listOwner.positionViewAtIndex === "function") {
            // A row the keyboard enters the list on (from the search row above) is shown whole; the
            // rows after it are brought in by the priming, and a finger's focus stays where it is.
            if (direction === 0 && activeFocus && !touch)
                listOwner.positionViewAtIndex(itemIndex, ListView.Contain)
            page.primeListViewForAccessibilityFocus(listOwner, item, itemIndex, direction, touch)
            return
        }
        // A plain flickable: a finger's focus stays where it is.
        if (touch)
            return
        page.keepItemVisibleInFlickable(listOwner, item, Math.max(56, Math.round(0.35 * height)))
        if (direction !== 0)
            page.primeFlickableForAccessibilityFocus(listOwner, item, direction)
    }

    function scrollOwner(direction) {
        if (!listOwner)
            return
        if (ownerIsOrderList())
            page.scrollMobileOrderList(listOwner, direction)
        else
            page.scrollMobileDetailList(listOwner, direction)
    }

    // The kind's usual height, taller when the row's lines need more (the wide payment row's time
    // line under two rows of cells would otherwise run over the card's border).
    implicitHeight: Math.max(Texts.rowHeight(page, orderKind, record, wide),
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 14
    rightPadding: 14
    topPadding: wide ? 12 : 10
    bottomPadding: wide ? 12 : 10
    hoverEnabled: true
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: accessibleText
    Accessible.onPressAction: page.triggerAccessibleButton(item)
    Accessible.onScrollDownAction: scrollOwner(1)
    Accessible.onScrollRightAction: scrollOwner(1)
    Accessible.onNextPageAction: scrollOwner(1)
    Accessible.onScrollUpAction: scrollOwner(-1)
    Accessible.onScrollLeftAction: scrollOwner(-1)
    Accessible.onPreviousPageAction: scrollOwner(-1)
    Accessible.onFocusedChanged: {
        if (Accessible.focused)
            onAccessibleFocusEntered()
    }
    Keys.onPressed: function (event) {
        page.triggerDesktopConfirmKey(item, event)
    }
    onActiveFocusChanged: {
        if (activeFocus)
            onAccessibleFocusEntered()
    }
    onHoveredChanged: {
        if (hovered && page.liveScreenReaderTouchModeEnabled)
            page.markTouchExploreFocus()
    }

    background: Rectangle {
        radius: 14
        color: item.pressed ? item.page.pressedColor : item.page.surfaceColor
        border.width: 1
        border.color: item.page.softBorderColor
    }

    contentItem: ColumnLayout {
        spacing: item.wide ? 7 : 6
        Accessible.ignored: true

        // A: title row.
        RowLayout {
            objectName: "titleRow"
            Layout.fillWidth: true
            visible: item.wide || item.complaint
            spacing: 8

            BrandPill {
                page: item.page
                compact: true
                fontSize: 15
                label: item.group && item.wide ? item.page.groupPlatformText(item.record) : ""
            }
            Text {
                Layout.fillWidth: true
                text: item.payment ? qsTr("收款订单")
                                   : item.group ? item.page.groupOrderTitle(item.record)
                                                : item.zel ? item.page.zelOrderTitle(item.record)
                                                           : Texts.complaintTitle(item.page, item.record)
                font.pixelSize: 18
                font.bold: true
                color: item.page.primaryTextColor
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Text {
                visible: !item.complaint
                text: !parent.visible || item.complaint ? ""
                      : item.payment ? item.page.orderStatusText(item.record)
                                     : item.group ? item.page.groupOrderStatusText(item.record)
                                                  : item.page.zelVerifyStatusText(item.record)
                color: !parent.visible || item.complaint ? item.page.primaryTextColor
                       : item.payment ? item.page.orderStatusColor(item.record)
                                      : item.group ? item.page.groupOrderStatusColor(item.record)
                                                   : item.page.zelVerifyStatusColor(item.record)
                font.pixelSize: 17
                font.bold: true
                Accessible.ignored: true
            }
        }

        // B: payment method and amount.
        RowLayout {
            objectName: "amountRow"
            Layout.fillWidth: true
            visible: item.payment
            spacing: 8

            BrandPill {
                page: item.page
                fontSize: 15
                label: item.payment ? item.page.paymentMethodText(item.record) : ""
            }
            RowLayout {
                Layout.fillWidth: !item.wide
                spacing: 2

                Text {
                    text: qsTr("支付金额 ")
                    font.pixelSize: item.wide ? 16 : 17
                    color: item.page.primaryTextColor
                    Accessible.ignored: true
                }
                Text {
                    objectName: "amountText"
                    Layout.fillWidth: !item.wide
                    text: item.payment ? Texts.paymentAmountText(item.page, item.record, item.wide) : ""
                    font.pixelSize: item.wide ? 16 : 18
                    font.bold: true
                    color: item.page.primaryTextColor
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }
            Item {
                Layout.fillWidth: true
                visible: item.wide
            }
            Text {
                visible: !item.wide
                text: item.payment && !item.wide ? item.page.orderStatusText(item.record) : ""
                color: item.payment && !item.wide ? item.page.orderStatusColor(item.record) : item.page.primaryTextColor
                font.pixelSize: 16
                font.bold: true
                horizontalAlignment: Text.AlignRight
                Accessible.ignored: true
            }
        }

        // C: payment detail cells.
        GridLayout {
            objectName: "detailGrid"
            Layout.fillWidth: true
            visible: item.payment && item.wide
            columns: 4
            columnSpacing: 14
            rowSpacing: 6

            Repeater {
                model: item.detailCells

                ColumnLayout {
                    id: detailCell

                    required property var modelData

                    objectName: "detailCell"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 0

                    // Fixed line heights: five cells on two rows fit the 166 px row.
                    Text {
                        Layout.fillWidth: true
                        text: detailCell.modelData.label
                        font.pixelSize: 12
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 14
                        color: item.page.disabledTextColor
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    Text {
                        Layout.fillWidth: true
                        text: String(detailCell.modelData.value).length > 0 ? detailCell.modelData.value
                                                                            : qsTr("暂无")
                        font.pixelSize: 14
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 17
                        color: item.page.secondaryTextColor
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                }
            }
        }

        // D and E: the narrow group-buy and store-platform title rows.
        RowLayout {
            objectName: "narrowTitleRow"
            Layout.fillWidth: true
            visible: !item.wide && (item.group || item.zel)
            spacing: 8

            BrandPill {
                page: item.page
                fontSize: 15
                label: !parent.visible ? "" : item.group ? item.page.groupPlatformText(item.record) : qsTr("Zelmart")
            }
            Text {
                Layout.fillWidth: true
                text: !parent.visible ? "" : item.group ? item.page.groupOrderTitle(item.record)
                                                        : item.page.zelOrderTitle(item.record)
                font.pixelSize: 16
                font.bold: true
                color: item.page.primaryTextColor
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Text {
                visible: item.group
                text: parent.visible && item.group ? item.page.groupOrderStatusText(item.record) : ""
                color: parent.visible && item.group ? item.page.groupOrderStatusColor(item.record) : "transparent"
                font.pixelSize: 15
                font.bold: true
                horizontalAlignment: Text.AlignRight
                Accessible.ignored: true
            }
        }

        // F: coupon and its amount.
        RowLayout {
            Layout.fillWidth: true
            visible: item.group
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: item.group ? qsTr("券码 ") + item.page.groupCouponCode(item.record) : ""
                font.pixelSize: 15
                color: item.page.secondaryTextColor
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Text {
                text: item.group ? qsTr("券码金额 ") + item.page.groupOrderAmountText(item.record) : ""
                font.pixelSize: 15
                font.bold: true
                color: item.page.primaryTextColor
                Accessible.ignored: true
            }
        }

        // H: store-platform type, verified quantity, operator and amount.
        RowLayout {
            Layout.fillWidth: true
            visible: item.zel
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: item.zel ? item.page.zelOrderTypeText(item.record) + qsTr("  核销 ")
                                 + item.page.zelVerifiedQuantity(item.record) + qsTr("  员工 ")
                                 + item.page.zelVerifyOperator(item.record) : ""
                font.pixelSize: 15
                color: item.page.secondaryTextColor
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Text {
                text: item.zel ? qsTr("订单 ") + qsTr("¥ ") + item.page.formatYuan(item.page.zelOrderAmountYuan(item.record))
                               : ""
                font.pixelSize: 15
                font.bold: true
                color: item.page.primaryTextColor
                Accessible.ignored: true
            }
        }

        // G: the wide payment row's time and number, shrunk rather than cut.
        Text {
            objectName: "paymentTimeLine"
            Layout.fillWidth: true
            visible: item.payment && item.wide
            text: visible ? qsTr("支付时间 ") + item.page.orderDisplayTime(item.record) + qsTr("  订单号 ")
                            + item.page.orderIdFromRow(item.record) : ""
            font.pixelSize: 13
            lineHeightMode: Text.FixedHeight
            lineHeight: 15
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            color: item.page.disabledTextColor
            Accessible.ignored: true
        }

        // J and K: the wide group-buy and store-platform number lines.
        Text {
            Layout.fillWidth: true
            visible: item.wide && (item.group || item.zel)
            text: !visible ? "" : item.group ? qsTr("订单号 ") + item.page.groupOrderId(item.record) + qsTr("，时间 ")
                                               + item.page.groupOrderTime(item.record)
                                             : qsTr("订单号 ") + item.page.zelOrderId(item.record) + qsTr("，时间 ")
                                               + item.page.zelOrderTime(item.record)
            font.pixelSize: 14
            color: item.page.disabledTextColor
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        // I, L and M: the narrow number and time lines.
        ColumnLayout {
            Layout.fillWidth: true
            visible: !item.wide && !item.complaint
            spacing: 5

            Text {
                Layout.fillWidth: true
                text: !parent.visible ? "" : qsTr("订单号 ") + (item.payment ? item.page.orderIdFromRow(item.record)
                                                                           : item.group ? item.page.groupOrderId(item.record)
                                                                                        : item.page.zelOrderId(item.record))
                font.pixelSize: 15
                font.weight: Font.Medium
                color: item.page.secondaryTextColor
                elide: Text.ElideMiddle
                Accessible.ignored: true
            }
            Text {
                Layout.fillWidth: true
                text: !parent.visible ? "" : item.payment ? qsTr("支付时间 ") + item.page.orderDisplayTime(item.record)
                                                          : qsTr("时间 ") + (item.group ? item.page.groupOrderTime(item.record)
                                                                                       : item.page.zelOrderTime(item.record))
                font.pixelSize: 15
                color: item.page.secondaryTextColor
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }

        // N: the complaint's time and status.
        RowLayout {
            Layout.fillWidth: true
            visible: item.complaint
            spacing: 10

            Text {
                Layout.fillWidth: true
                text: item.complaint ? Texts.complaintTime(item.page, item.record) : ""
                font.pixelSize: 15
                color: item.page.disabledTextColor
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Text {
                text: item.complaint ? Texts.complaintStatus(item.page, item.record) : ""
                font.pixelSize: 17
                font.bold: true
                color: "#f59e0b"
                Accessible.ignored: true
            }
        }

        Item {
            Layout.fillHeight: true
            Accessible.ignored: true
        }
    }

    FocusRing {
        backdrop: item.page ? item.page.surfaceColor : "#ffffff"
        ownerRadius: 14
        inside: true
    }

    A11yTouchGuard {
        page: item.page
        controlName: "OrderListItem"
        controlText: item.accessibleText
        guardEnabled: false
    }
}
