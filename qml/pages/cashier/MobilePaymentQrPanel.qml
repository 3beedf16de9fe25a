import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "orders"

// The open merchant QR payment on the narrow collect tab: the code and its amount, or the success
// view, with the status query and the cancel.
Rectangle {
    id: panel

    required property CashierPage page
    readonly property var payment: page.paymentControllerObject()
    readonly property string amountText: page.formatCents(payment ? payment.amountCents : 0)
    readonly property bool succeeded: page.qrPaymentSuccessVisible()
    readonly property real squareSide: Math.min(page.width - 132, 244)
    readonly property alias qrImage: mobileQrImage
    readonly property alias successView: successView
    readonly property alias queryButton: queryButton
    readonly property alias cancelButton: cancelButton

    // What kind of address an image has, for the log: never the address itself.
    function sourceKind(source) {
        const text = String(source || "")
        if (text.length === 0)
            return "empty"
        const colon = text.indexOf(":")
        return colon > 0 ? text.substring(0, colon) : "relative"
    }

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: page.surfaceAltColor
    border.width: 1
    border.color: page.softBorderColor
    activeFocusOnTab: activeFocus || visible
    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("支付二维码，收款金额 ") + amountText + qsTr(" 元，") + page.paymentDisplayStatusText()
    Accessible.focusable: true

    FocusRing {
        backdrop: panel.page.surfaceColor
        ownerRadius: 12
    }

    ColumnLayout {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 10

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("支付二维码")
            font.pixelSize: 18
            font.bold: true
            color: panel.page.primaryTextColor
            Accessible.ignored: true
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("收款金额 ") + panel.amountText + qsTr(" 元")
            font.pixelSize: 18
            font.bold: true
            color: panel.page.accentColor
            Accessible.ignored: true
        }

        Rectangle {
            id: successView

            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: panel.squareSide
            Layout.preferredHeight: panel.squareSide
            visible: panel.succeeded
            radius: 16
            color: "#ecfdf5"
            border.width: 1
            border.color: "#16a34a"
            Accessible.ignored: true

            Column {
                anchors.centerIn: parent
                spacing: 10

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 76
                    height: 76
                    radius: 38
                    color: "#16a34a"

                    Text {
                        anchors.centerIn: parent
                        text: "✓"
                        color: "#ffffff"
                        font.pixelSize: 48
                        font.bold: true
                    }
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("支付成功")
                    color: "#16a34a"
                    font.pixelSize: 23
                    font.bold: true
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("页面即将关闭")
                    color: panel.page.secondaryTextColor
                    font.pixelSize: 14
                }
            }
        }

        Image {
            id: mobileQrImage

            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: panel.squareSide
            Layout.preferredHeight: panel.squareSide
            visible: !panel.succeeded
            fillMode: Image.PreserveAspectFit
            cache: false
            source: panel.page.paymentQrCode().length > 0 && panel.payment ? panel.payment.qrCodeSource : ""
            Accessible.ignored: true
            onStatusChanged: {
                if (status !== Image.Error || panel.page.paymentQrCode().length === 0)
                    return
                const controllerSource = panel.payment ? String(panel.payment.qrCodeSource || "") : ""
                console.warn("Payment mobile QR image load failed sourceKind=" + panel.sourceKind(source)
                             + " sourceLength=" + String(source).length + " controllerSourceKind="
                             + panel.sourceKind(controllerSource) + " controllerSourceLength="
                             + controllerSource.length + " payloadLength=" + panel.page.paymentQrCode().length)
            }
        }

        Row {
            Layout.alignment: Qt.AlignHCenter
            visible: !panel.succeeded
            spacing: 8

            BrandBadge {
                label: qsTr("支付宝")
                brandColor: "#1677ff"
            }
            BrandBadge {
                label: qsTr("微信")
                brandColor: "#18b566"
            }
            BrandBadge {
                label: qsTr("云闪付")
                brandColor: "#d71920"
            }
        }

        ActionButton {
            id: queryButton

            Layout.fillWidth: true
            page: panel.page
            secondary: true
            visible: !panel.succeeded
            enabled: panel.payment !== null && Number(panel.payment.orderId) > 0
            text: qsTr("查询支付状态")
            onClicked: panel.payment.pollPaymentStatus()
        }

        ActionButton {
            id: cancelButton

            Layout.fillWidth: true
            page: panel.page
            secondary: true
            visible: !panel.succeeded
            text: qsTr("取消支付")
            Accessible.name: qsTr("取消当前二维码支付")
            onClicked: panel.page.requestCancelQrPayment()
        }
    }
}
