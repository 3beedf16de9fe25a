import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "ZelRefund.js" as ZelRefund

// Refunds one store-platform order after the platform's preview and the password or WeChat
// verification; an order taken at the retail counter is returned, whole or one item.
Popup {
    id: popup

    required property CashierPage page
    readonly property bool offline: page.zelRefundOffline
    readonly property bool qrMode: page.zelRefundVerificationMode === "wechat_qr"
    readonly property bool scanForced: !offline && ZelRefund.forcesWechatScan(ZelRefund.previewObject(page))
    readonly property alias backButton: backButton
    readonly property alias itemBox: itemBox
    readonly property alias quantityBox: quantityBox
    readonly property alias amountField: amountField
    readonly property alias reasonField: reasonField
    readonly property alias passwordButton: passwordButton
    readonly property alias wechatButton: wechatButton
    readonly property alias passwordField: passwordField
    readonly property alias qrImage: qrImage
    readonly property alias statusLine: statusLine
    readonly property alias cancelButton: cancelButton
    readonly property alias submitButton: submitButton
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: popup.offline ? qsTr("Zelmart线下退货") : qsTr("Zelmart订单退款")
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    width: page.desktopMode ? Math.min(620, page.width - 60) : page.width
    height: page.desktopMode ? Math.min(760, page.height - 40) : page.height
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onOpened: backButton.forceActiveFocus(Qt.OtherFocusReason)
    // The account's password is not kept once the popup is gone; the poll stops with it.
    onClosed: {
        page.zelRefundPassword = ""
        page.zelRefundWechatWaiting = false
    }

    background: Rectangle {
        radius: popup.page.desktopMode ? 8 : 0
        color: popup.page.surfaceColor
        border.width: 1
        border.color: popup.page.softBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 10
        Accessible.ignored: true

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8

            ActionButton {
                id: backButton

                page: popup.page
                secondary: true
                text: "‹"
                font.pixelSize: 30
                topPadding: 0
                bottomPadding: 4
                Accessible.name: qsTr("返回订单详情")
                onClicked: popup.close()
            }

            Text {
                Layout.fillWidth: true
                text: popup.offline ? qsTr("Zelmart线下退货") : qsTr("Zelmart订单退款")
                font.pixelSize: 22
                font.bold: true
                color: popup.page.primaryTextColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            clip: true
            contentWidth: availableWidth

            ColumnLayout {
                width: parent.width
                spacing: 10

                Text {
                    Layout.fillWidth: true
                    text: qsTr("订单号：") + ZelRefund.text(popup.page.zelRefundOrder, ["orderNo", "id"])
                    font.pixelSize: 15
                    wrapMode: Text.WrapAnywhere
                    color: popup.page.primaryTextColor
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                ChoiceBox {
                    id: itemBox

                    Layout.fillWidth: true
                    Layout.preferredHeight: 46
                    visible: popup.offline
                    model: popup.visible ? popup.page.zelRefundItemOptions() : []
                    textRole: "label"
                    currentIndex: popup.page.zelRefundItemIndex + 1
                    font.pixelSize: 15
                    activeFocusOnTab: true
                    Accessible.role: Accessible.ComboBox
                    Accessible.name: qsTr("退货范围，当前") + displayText
                    onActivated: function (index) {
                        popup.page.zelRefundItemIndex = index - 1
                        popup.page.zelRefundQuantity = 1
                        // A choice by hand replaces the binding; the page's index stays the source.
                        currentIndex = Qt.binding(function () { return popup.page.zelRefundItemIndex + 1 })
                    }

                    // Drawn like the text fields beside it rather than in the style's grey.
                    contentItem: Text {
                        leftPadding: 12
                        rightPadding: itemBox.indicator.width + 4
                        text: itemBox.displayText
                        font: itemBox.font
                        color: popup.page.primaryTextColor
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    background: Rectangle {
                        radius: 8
                        color: itemBox.pressed ? popup.page.surfaceAltColor : popup.page.surfaceColor
                        border.width: 1
                        border.color: popup.page.softBorderColor
                    }

                    FocusRing {
                        backdrop: popup.page.surfaceColor
                        ownerRadius: 8
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10

                    Text {
                        text: popup.offline ? qsTr("退货数量") : qsTr("退款数量")
                        font.pixelSize: 16
                        color: popup.page.primaryTextColor
                        Accessible.ignored: true
                    }

                    SpinBox {
                        id: quantityBox

                        Layout.preferredHeight: 46
                        editable: true
                        from: 1
                        to: popup.visible ? ZelRefund.quantityLimit(popup.page) : 1
                        value: popup.page.zelRefundQuantity
                        font.pixelSize: 16
                        // The text inside is the Tab stop: it takes the digits and hands Up and Down on.
                        activeFocusOnTab: false
                        onValueModified: {
                            popup.page.zelRefundQuantity = value
                            value = Qt.binding(function () { return popup.page.zelRefundQuantity })
                            if (!popup.offline)
                                popup.page.refreshZelRefundPreview()
                        }

                        contentItem: TextInput {
                            z: 2
                            text: quantityBox.displayText
                            font: quantityBox.font
                            color: popup.page.primaryTextColor
                            horizontalAlignment: Qt.AlignHCenter
                            verticalAlignment: Qt.AlignVCenter
                            readOnly: !quantityBox.editable
                            validator: quantityBox.validator
                            inputMethodHints: Qt.ImhDigitsOnly
                            activeFocusOnTab: true
                            Accessible.role: Accessible.SpinBox
                            Accessible.name: popup.offline ? qsTr("退货数量") : qsTr("退款数量")

                            FocusRing {
                                backdrop: popup.page.surfaceColor
                                ownerRadius: 4
                            }
                        }
                    }
                }

                RetailFormField {
                    id: amountField

                    page: popup.page
                    text: popup.page.zelRefundAmount
                    placeholderText: popup.offline ? qsTr("退货金额，可留空由服务端计算") : qsTr("退款金额")
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onEdited: function (value) { popup.page.zelRefundAmount = value }
                }

                RetailFormField {
                    id: reasonField

                    page: popup.page
                    text: popup.page.zelRefundReason
                    placeholderText: popup.offline ? qsTr("退货原因") : qsTr("退款原因")
                    onEdited: function (value) { popup.page.zelRefundReason = value }
                }

                RowLayout {
                    Layout.fillWidth: true
                    visible: !popup.offline
                    spacing: 10

                    ActionButton {
                        id: passwordButton

                        Layout.fillWidth: true
                        page: popup.page
                        secondary: popup.qrMode
                        enabled: !popup.scanForced
                        text: qsTr("账号密码验证")
                        font.pixelSize: 16
                        onClicked: ZelRefund.usePassword(popup.page)
                    }
                    ActionButton {
                        id: wechatButton

                        Layout.fillWidth: true
                        page: popup.page
                        secondary: !popup.qrMode
                        text: qsTr("微信扫码验证")
                        font.pixelSize: 16
                        onClicked: popup.page.startZelRefundWechatVerification()
                    }
                }

                RetailFormField {
                    id: passwordField

                    visible: !popup.offline && !popup.qrMode
                    page: popup.page
                    text: popup.page.zelRefundPassword
                    placeholderText: qsTr("当前Zelmart账号密码")
                    accessibleLabel: qsTr("退款验证密码")
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhPreferLatin | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                    onEdited: function (value) { popup.page.zelRefundPassword = value }
                }

                Image {
                    id: qrImage

                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 210
                    Layout.preferredHeight: 210
                    visible: !popup.offline && popup.qrMode && popup.page.zelRefundQrText.length > 0
                    fillMode: Image.PreserveAspectFit
                    source: visible ? ZelRefund.qrSource(popup.page) : ""
                    Accessible.role: Accessible.Graphic
                    Accessible.name: qsTr("退款微信验证二维码")
                }

                Text {
                    id: statusLine

                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: popup.page.zelActionMessage
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                    color: popup.page.zelActionError ? "#e53935" : "#16a34a"
                    Accessible.role: popup.page.zelActionError ? Accessible.AlertMessage : Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            spacing: 12

            ActionButton {
                id: cancelButton

                Layout.fillWidth: true
                page: popup.page
                secondary: true
                text: qsTr("取消")
                onClicked: popup.close()
            }
            ActionButton {
                id: submitButton

                Layout.fillWidth: true
                page: popup.page
                text: popup.offline ? qsTr("确认退货") : qsTr("确认退款")
                onClicked: popup.page.submitZelRefund()
            }
        }
    }
}
