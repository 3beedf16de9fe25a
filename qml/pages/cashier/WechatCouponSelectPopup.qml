import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The cashier's choice before a payment for which manual WeChat coupons fit: one of them, none
// (the automatic ones still apply), or no payment at all. Closing it any other way cancels.
Popup {
    id: popup

    required property CashierPage page
    readonly property string title: qsTr("请选择是否使用微信优惠券")
    readonly property int automaticCount: page.pendingWechatAutomaticCoupons.length
    readonly property string automaticText: automaticCount > 0
                                            ? qsTr("本次已有 %1 个自动优惠符合条件，将自动组合使用。").arg(automaticCount) : ""
    readonly property alias titleText: titleText
    readonly property alias manualButtons: manualButtons
    readonly property alias noManualButton: noManualButton
    readonly property alias cancelButton: cancelButton
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: popup.title
        description: popup.automaticText
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    x: 0
    y: 0
    width: page.width
    height: page.height

    Overlay.modal: Item {}
    background: Rectangle {
        color: "#99000000"
    }

    onOpened: Qt.callLater(function () {
        titleText.forceActiveFocus(Qt.PopupFocusReason)
        popup.page.announce(popup.automaticText.length > 0 ? popup.title + "。" + popup.automaticText : popup.title)
    })
    onClosed: page.wechatCouponSelectPopupClosed()

    contentItem: FocusScope {
        id: scope

        focus: true
        Accessible.ignored: true

        Rectangle {
            width: Math.min(scope.width - 32, 620)
            height: Math.min(column.implicitHeight + 40, scope.height - 32)
            x: Math.round((scope.width - width) / 2)
            y: Math.round((scope.height - height) / 2)
            radius: 8
            color: popup.page.surfaceColor
            border.width: 1
            border.color: popup.page.softBorderColor
            Accessible.ignored: true

            ColumnLayout {
                id: column

                anchors.fill: parent
                anchors.margins: 20
                spacing: 10

                Text {
                    id: titleText

                    Layout.fillWidth: true
                    text: popup.title
                    color: popup.page.primaryTextColor
                    font.pixelSize: 22
                    font.bold: true
                    wrapMode: Text.Wrap
                    activeFocusOnTab: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.focusable: true

                    FocusRing {
                        backdrop: popup.page.surfaceColor
                    }
                }

                Text {
                    Layout.fillWidth: true
                    visible: popup.automaticCount > 0
                    text: popup.automaticText
                    color: popup.page.secondaryTextColor
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Repeater {
                    id: manualButtons

                    // The rows carry the page: a delegate cannot reach the popup's ids.
                    model: popup.page.pendingWechatManualCoupons.map(coupon => ({ coupon: coupon, page: popup.page }))

                    ActionButton {
                        required property var modelData
                        readonly property var coupon: modelData.coupon
                        readonly property string label: String(coupon.name === undefined ? "" : coupon.name)
                                                        + qsTr("，门槛 ")
                                                        + modelData.page.formatCents(Number(coupon.thresholdCents))
                                                        + qsTr(" 元")

                        page: modelData.page
                        Layout.fillWidth: true
                        secondary: true
                        text: label
                        Accessible.name: qsTr("使用优惠券，") + label
                        onClicked: modelData.page.chooseWechatCouponForPayment(coupon)
                    }
                }

                ActionButton {
                    id: noManualButton

                    page: popup.page
                    Layout.fillWidth: true
                    secondary: true
                    text: qsTr("不使用手动优惠券")
                    onClicked: popup.page.chooseWechatCouponForPayment(null)
                }

                ActionButton {
                    id: cancelButton

                    page: popup.page
                    Layout.fillWidth: true
                    secondary: true
                    text: qsTr("取消收款")
                    onClicked: popup.close()
                }
            }
        }
    }
}
