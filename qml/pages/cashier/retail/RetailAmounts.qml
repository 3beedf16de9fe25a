import QtQuick
import QtQuick.Layouts
import MerloApp

// The amounts under the cart as the quote gives them, or the list prices without one.
RowLayout {
    id: amounts

    required property CashierPage page
    readonly property int discountCents: page.retailQuoteDiscountCents()
    readonly property int balanceCents: page.retailBalanceAmountCents()
    readonly property string orderText: page.retailOrderAmountText()
    readonly property string payableText: page.retailPayableAmountText()
    readonly property alias orderAmountLabel: orderAmountLabel
    readonly property alias payableLabel: payableLabel

    spacing: 14

    Text {
        visible: amounts.discountCents > 0
        text: qsTr("会员优惠 -¥") + amounts.page.formatCents(amounts.discountCents)
        font.pixelSize: 16
        color: "#16a34a"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        visible: amounts.balanceCents > 0
        text: qsTr("余额抵扣 -¥") + amounts.page.formatCents(amounts.balanceCents)
        font.pixelSize: 16
        color: "#16a34a"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        id: orderAmountLabel

        text: qsTr("订单金额 ¥") + amounts.orderText
        font.pixelSize: 19
        font.bold: true
        color: amounts.page.primaryTextColor
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        id: payableLabel

        text: qsTr("待支付 ¥") + amounts.payableText
        font.pixelSize: 24
        font.bold: true
        color: amounts.page.accentColor
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
