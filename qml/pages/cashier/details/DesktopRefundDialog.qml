import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."
import "RefundFlow.js" as Refund

// Refunds part or all of the payment order the detail shows: the refunds made so far, an amount
// and a remark, then the identity check and the refund itself. The page's refund functions
// (details/RefundFlow.js) drive it; after an accepted refund it closes itself.
Popup {
    id: dialog

    required property CashierPage page
    // The verification asked for by the last submit has not answered yet; the tag tells a late
    // answer of an abandoned check from the current one.
    property bool verificationPending: false
    property int verificationTag: 0
    readonly property alias closeTimer: refundSuccessCloseTimer
    readonly property alias amountInput: desktopRefundAmountInput
    readonly property alias remarkInput: desktopRefundRemarkInput
    readonly property alias messageLine: refundDialogMessage
    readonly property alias closeButton: closeButton
    readonly property alias cancelButton: cancelButton
    readonly property alias confirmButton: confirmButton
    readonly property var order: page.orderDetailSource()
    // Read only while shown: the closed dialog would otherwise rebuild its refund rows on every detail change.
    readonly property var refunds: dialog.visible ? page.orderRefundRows() : []
    readonly property var orders: page.orderControllerObject()
    readonly property string controllerError: orders ? String(orders.errorMessage || "") : ""
    readonly property string messageText: page.orderActionMessage.length > 0 ? page.orderActionMessage : controllerError
    readonly property bool messageIsError: page.orderActionMessage.length > 0 ? page.orderActionError
                                                                              : controllerError.length > 0
    readonly property bool canConfirm: (Number(page.orderStatusNumber(order)) >= 1) && !page.desktopRefundPendingClose
                                       && !page.desktopRefundSubmitting
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: qsTr("订单退款")
    }

    // The security dialog closed without running the refund.
    function cancelVerification() { Refund.cancelVerification(page) }

    function refundLine(refund) {
        let text = qsTr("¥ ") + page.formatYuan(page.numberValue(page.firstValue(refund, ["Amount", "amount"], 0), 0))
                   + "，" + page.refundStatusText(refund)
        const number = String(page.refundOrderNo(refund) || "")
        if (number.length > 0)
            text += qsTr("，退款单号 ") + number
        return text
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: Math.min(page.width - (page.desktopMode ? 120 : 32), 560)
    height: Math.min(page.height - (page.desktopMode ? 120 : 64), page.desktopMode ? 520 : 620)
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onClosed: Refund.dialogClosed(page)

    background: Rectangle {
        radius: 14
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.softBorderColor
    }

    Timer {
        id: refundSuccessCloseTimer

        interval: 1800
        repeat: false
        onTriggered: Refund.closeTimerFired(dialog.page)
    }

    Connections {
        target: dialog.orders
        ignoreUnknownSignals: true

        function onRefundResultJsonChanged() {
            if (String(dialog.orders.refundResultJson || "").length > 0)
                Refund.refundAccepted(dialog.page)
        }
    }

    contentItem: KeyScrollView {
        id: scroller

        clip: true
        contentWidth: availableWidth
        // A scroll view is an unnamed panel to screen readers; the dialog itself names its content.
        Accessible.ignored: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 12

            Item {
                Layout.preferredHeight: 6
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                spacing: 10

                Text {
                    Layout.fillWidth: true
                    text: qsTr("订单退款")
                    font.pixelSize: 22
                    font.bold: true
                    color: dialog.page.primaryTextColor
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                ActionButton {
                    id: closeButton

                    page: dialog.page
                    secondary: true
                    text: qsTr("关闭")
                    font.pixelSize: 15
                    topPadding: 8
                    bottomPadding: 8
                    Accessible.name: qsTr("关闭退款窗口")
                    onClicked: dialog.close()
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                implicitHeight: orderColumn.implicitHeight + 20
                radius: 10
                color: dialog.page.surfaceAltColor
                Accessible.ignored: true

                ColumnLayout {
                    id: orderColumn

                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 6

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("订单号：") + dialog.page.selectedPaymentOrderId
                        font.pixelSize: 15
                        elide: Text.ElideRight
                        color: dialog.page.primaryTextColor
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("订单金额：¥ ") + dialog.page.formatYuan(dialog.page.orderAmountYuan(dialog.order))
                        font.pixelSize: 15
                        color: dialog.page.primaryTextColor
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                visible: dialog.refunds.length > 0
                text: qsTr("已退款订单")
                font.pixelSize: 16
                font.bold: true
                color: dialog.page.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Flickable {
                id: refundBox

                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                Layout.preferredHeight: Math.min(118, refundColumn.implicitHeight + 16)
                visible: dialog.refunds.length > 0
                clip: true
                contentHeight: refundColumn.implicitHeight + 16
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: refundColumn

                    width: refundBox.width
                    spacing: 6

                    Repeater {
                        model: dialog.refunds

                        // A Repeater's delegate has no typed way to the dialog in Qt 6.4.
                        // qmllint disable unqualified
                        Text {
                            required property var modelData

                            width: refundColumn.width
                            text: dialog.refundLine(modelData)
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                            color: dialog.page.secondaryTextColor
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        // qmllint enable unqualified
                    }
                }
            }

            Text {
                id: refundDialogMessage

                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                visible: text.length > 0
                text: dialog.messageText
                font.pixelSize: 14
                wrapMode: Text.Wrap
                color: dialog.messageIsError ? "#e53935" : "#16a34a"
                activeFocusOnTab: activeFocus || visible
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text

                FocusRing { backdrop: dialog.page.surfaceColor }
            }

            Text {
                Layout.leftMargin: 18
                text: qsTr("退款金额")
                font.pixelSize: 14
                color: dialog.page.secondaryTextColor
                Accessible.ignored: true
            }

            StandardTextField {
                id: desktopRefundAmountInput

                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                Layout.preferredHeight: 42
                implicitHeight: 42
                text: dialog.page.refundAmountText
                placeholderText: qsTr("请输入金额")
                accessibleLabel: qsTr("退款金额")
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                nativeInputKind: 1
                font.pixelSize: 16
                textColor: dialog.page.primaryTextColor
                fieldPlaceholderColor: dialog.page.mutedTextColor
                fieldBackgroundColor: dialog.page.surfaceAltColor
                fieldBorderColor: dialog.page.softBorderColor
                focusBorderColor: dialog.page.accentBorderColor
                focusBackdrop: dialog.page.surfaceColor
                onTextEdited: Refund.editAmount(dialog.page, text)
                onNativeTextEdited: function (value) { Refund.editAmount(dialog.page, value) }
            }

            Text {
                Layout.leftMargin: 18
                text: qsTr("退款备注")
                font.pixelSize: 14
                color: dialog.page.secondaryTextColor
                Accessible.ignored: true
            }

            StandardTextField {
                id: desktopRefundRemarkInput

                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                Layout.preferredHeight: 42
                implicitHeight: 42
                text: dialog.page.refundRemarkText
                placeholderText: qsTr("请输入备注")
                accessibleLabel: qsTr("退款备注")
                font.pixelSize: 16
                textColor: dialog.page.primaryTextColor
                fieldPlaceholderColor: dialog.page.mutedTextColor
                fieldBackgroundColor: dialog.page.surfaceAltColor
                fieldBorderColor: dialog.page.softBorderColor
                focusBorderColor: dialog.page.accentBorderColor
                focusBackdrop: dialog.page.surfaceColor
                onTextEdited: dialog.page.refundRemarkText = text
                onNativeTextEdited: function (value) { dialog.page.refundRemarkText = value }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                Layout.bottomMargin: 18
                spacing: 10

                ActionButton {
                    id: cancelButton

                    page: dialog.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    secondary: true
                    text: qsTr("取消退款")
                    onClicked: dialog.close()
                }

                ActionButton {
                    id: confirmButton

                    page: dialog.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: dialog.canConfirm
                    text: qsTr("确认退款")
                    onClicked: dialog.page.submitRefund()
                }
            }
        }
    }
}
