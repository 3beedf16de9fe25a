import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The running merchant-QR payment's code near the top of the page, with its
// status, amount, and a success mark once the customer has paid.
Popup {
    id: popup

    required property CashierPage page
    readonly property alias qrImage: desktopQrPopupImage
    readonly property alias successMark: successMark
    readonly property alias successText: successText
    readonly property alias queryButton: queryButton
    readonly property alias cancelButton: cancelButton
    readonly property alias titleItem: titleText
    readonly property bool successShown: page.qrPaymentSuccessVisible()
    readonly property string title: qsTr("支付二维码")
    readonly property string statusText: page.paymentDisplayStatusText()
    readonly property string amountText: qsTr("收款金额 ")
                                         + page.formatCents(page.hasPayment ? page.paymentControllerObject().amountCents : 0)
                                         + qsTr(" 元")
    // The amount is said once, in the name of the title that takes the focus: as the popup's
    // description and a line of its own too, a screen reader said it three times on opening.
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: popup.title
    }

    modal: false
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 14
    width: Math.min(page.width - 120, 460)
    height: column.implicitHeight + 28
    x: Math.round((page.width - width) / 2)
    y: 42

    // The popup takes the keyboard on its title, which says what it is and how much: without a
    // focused child a screen reader hears nothing until the first Tab.
    onAboutToShow: titleText.focus = true
    onOpened: titleText.forceActiveFocus(Qt.OtherFocusReason)
    // The popup stands in the page's Tab ring: past its first or last control the keyboard goes back
    // to the page, in the desktop layout that holds the ring.
    function leavePopup(forward) {
        const shell = page.shellContent as DesktopShell
        if (!page.desktopMode || !shell)
            return false
        shell.leaveQrPopup(forward)
        return true
    }

    // The end of the payment is said as it shows: failed, cancelled or unknown. A success is said by
    // the payment flow, as every success is.
    onStatusTextChanged: {
        if (opened && page.paymentStateIsFinal(statusText) && statusText !== qsTr("支付成功"))
            page.announce(statusText + "，" + amountText)
    }
    // The buttons hide with the success: the keyboard they held goes to the success mark, on screen,
    // not with them out of sight until the popup closes.
    onSuccessShownChanged: {
        if (successShown && (queryButton.activeFocus || cancelButton.activeFocus))
            successText.forceActiveFocus(Qt.OtherFocusReason)
    }

    background: Rectangle {
        radius: 14
        color: popup.page.surfaceColor
        border.width: 1
        border.color: popup.page.softBorderColor
    }

    contentItem: ColumnLayout {
        id: column

        spacing: 10
        // Escape inside the popup is the page's back step, as it is on the page under it: the
        // question whether to abandon the payment.
        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back)
                popup.page.handleBackNavigation(event)
        }

        RowLayout {
            Layout.fillWidth: true

            Text {
                id: titleText

                Layout.fillWidth: true
                text: popup.title
                color: popup.page.primaryTextColor
                font.pixelSize: 18
                font.bold: true
                activeFocusOnTab: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text + "，" + popup.amountText
                Accessible.focusable: true
                Keys.onBacktabPressed: function (event) {
                    event.accepted = popup.leavePopup(false)
                }

                FocusRing {
                    backdrop: popup.page.surfaceColor
                }
            }

            Text {
                text: popup.statusText
                color: popup.page.paymentDisplayStatusColor()
                font.pixelSize: 15
                font.bold: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: popup.amountText
            color: popup.page.accentColor
            font.pixelSize: 16
            font.bold: true
            Accessible.ignored: true
        }

        Rectangle {
            id: successMark

            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 260
            Layout.preferredHeight: 260
            visible: popup.successShown
            radius: 16
            color: "#ecfdf5"
            border.width: 1
            border.color: "#16a34a"

            Column {
                anchors.centerIn: parent
                spacing: 12

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 86
                    height: 86
                    radius: 43
                    color: "#16a34a"
                    Accessible.ignored: true

                    Text {
                        anchors.centerIn: parent
                        text: "✓"
                        color: "#ffffff"
                        font.pixelSize: 54
                        font.bold: true
                        Accessible.ignored: true
                    }
                }

                Text {
                    id: successText

                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("支付成功")
                    color: "#16a34a"
                    font.pixelSize: 24
                    font.bold: true
                    Accessible.role: Accessible.StaticText
                    // What the payment flow announces: with the keyboard here, it is heard once.
                    Accessible.name: popup.successShown ? popup.page.paymentSuccessText() : text
                    Accessible.focusable: true

                    FocusRing {
                        backdrop: "#ecfdf5"
                    }
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("页面即将关闭")
                    color: popup.page.secondaryTextColor
                    font.pixelSize: 15
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Image {
            id: desktopQrPopupImage

            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 260
            Layout.preferredHeight: 260
            visible: !popup.successShown
            source: popup.page.paymentQrCode().length > 0 ? popup.page.paymentControllerObject().qrCodeSource : ""
            fillMode: Image.PreserveAspectFit
            cache: false
            Accessible.ignored: true
        }

        RowLayout {
            Layout.fillWidth: true
            visible: !popup.successShown
            spacing: 8

            ActionButton {
                id: queryButton

                page: popup.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                secondary: true
                text: qsTr("查询支付状态")
                enabled: popup.page.hasPayment && Number(popup.page.paymentControllerObject().orderId) > 0
                onClicked: popup.page.paymentControllerObject().pollPaymentStatus()
            }

            ActionButton {
                id: cancelButton

                page: popup.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                secondary: true
                text: qsTr("取消支付")
                Accessible.name: qsTr("取消当前二维码支付")
                Keys.onTabPressed: function (event) {
                    event.accepted = popup.leavePopup(true)
                }
                onClicked: popup.page.requestCancelQrPayment()
            }
        }
    }
}
