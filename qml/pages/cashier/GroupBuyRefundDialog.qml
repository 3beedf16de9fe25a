import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "PageValues.js" as Values

// Refunds a verified group-buy coupon order to the customer's original account: a warning
// to confirm, then the amount and a mandatory remark. Nothing is sent before the host has
// verified the operator; what is sent is what the form held when it was submitted.
Popup {
    id: dialog

    required property var controller
    property bool permitted: false
    property string account: ""
    property bool verificationBusy: false
    property color surfaceColor: "#ffffff"
    property color textColor: "#202124"
    property color borderColor: "#d6d9dc"
    property var order: ({})
    property string orderTitle: ""
    property string orderNumber: ""
    property bool warningStep: true
    property bool verificationPending: false
    property bool submitting: false
    property bool attempted: false
    property bool messageError: false
    property string message: ""
    property int verificationGeneration: 0
    property alias amountText: amountField.text
    property alias remarkText: remarkField.text
    readonly property alias warningText: warningText
    readonly property alias amountField: amountField
    readonly property alias remarkField: remarkField
    readonly property alias messageText: messageText
    readonly property alias cancelButton: cancelButton
    readonly property alias confirmButton: confirmButton
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: dialog.warningStep ? qsTr("团购退款确认") : qsTr("团购券退款")
    }

    signal verificationRequested(string reason, string detail, var callback)
    signal resultReady(bool success, string resultMessage)
    signal refreshRequested

    function copyOf(record) {
        return JSON.parse(JSON.stringify(record ? record : {}))
    }

    function openForOrder(record, title, number) {
        if (!permitted || submitting || verificationBusy || !controller)
            return false
        if (String(controller.groupRefundUnavailableReason(record ? record : {})).length > 0)
            return false
        cancelVerification()
        order = copyOf(record)
        orderTitle = Values.textOf(title)
        orderNumber = Values.textOf(number)
        amountText = Number(controller.groupRefundableAmount(order)).toFixed(2)
        remarkText = ""
        message = ""
        warningStep = true
        attempted = false
        messageError = false
        open()
        return true
    }

    function cancelVerification() {
        verificationGeneration += 1
        verificationPending = false
    }

    function confirmWarning() {
        if (!permitted) {
            showError(qsTr("当前账号没有团购退款权限"))
            return
        }
        warningStep = false
        Qt.callLater(function () {
            if (dialog.opened)
                amountField.forceActiveFocus(Qt.TabFocusReason)
        })
    }

    function showError(text) {
        message = text
        messageError = true
        focusMessage()
    }

    function focusMessage() {
        Qt.callLater(function () {
            if (!dialog.opened || !messageText.visible)
                return
            messageText.forceActiveFocus(Qt.OtherFocusReason)
            // The page that holds the dialog speaks for it.
            for (let p = dialog.parent; p; p = p.parent) {
                if (typeof p.announce === "function") {
                    p.announce(messageText.text)
                    break
                }
            }
        })
    }

    function submitRefund() {
        if (warningStep || attempted || submitting || verificationPending || verificationBusy)
            return
        if (!permitted) {
            showError(qsTr("当前账号没有团购退款权限"))
            return
        }
        const invalid = String(controller.validateGroupRefund(order, amountText, remarkText))
        if (invalid.length > 0) {
            showError(invalid)
            return
        }
        // The attempt's own values: later edits of the host's row or of the form do not reach it.
        const frozen = { order: copyOf(order), amount: amountText.trim(), remark: remarkText.trim(), account: account }
        verificationGeneration += 1
        const generation = verificationGeneration
        verificationPending = true
        const detail = qsTr("退款金额 %1 元。验证通过后才会提交服务器。").arg(Number(frozen.amount).toFixed(2))
        verificationRequested(qsTr("确认团购券退款"), detail, function () { dialog.verified(frozen, generation) })
    }

    function verified(frozen, generation) {
        if (!opened || generation !== verificationGeneration || attempted)
            return
        cancelVerification()
        if (!permitted || account !== frozen.account) {
            showError(qsTr("登录账号或权限已变化，请重新打开退款窗口"))
            return
        }
        const invalid = String(controller.validateGroupRefund(frozen.order, frozen.amount, frozen.remark))
        if (invalid.length > 0) {
            showError(invalid)
            return
        }
        attempted = true
        submitting = true
        messageError = false
        message = qsTr("正在提交团购退款")
        const success = controller.refund(frozen.order, frozen.amount, frozen.remark) === true
        submitting = false
        if (success) {
            messageError = false
            message = qsTr("团购券退款请求已提交，请以刷新后的订单状态为准。")
        } else {
            const error = Values.textOf(controller.errorMessage)
            messageError = true
            message = error.length > 0 ? error : qsTr("退款请求失败，请刷新订单确认状态后再操作。")
        }
        resultReady(success, message)
        refreshRequested()
        focusMessage()
    }

    width: parent ? Math.min(parent.width - 32, 560) : 560
    height: parent ? Math.min(parent.height - 32, column.implicitHeight + topPadding + bottomPadding) : 400
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 18
    modal: true
    focus: true
    closePolicy: submitting ? Popup.NoAutoClose : Popup.CloseOnEscape

    onOpened: Qt.callLater(function () {
        if (dialog.opened && dialog.warningStep)
            warningText.forceActiveFocus(Qt.OtherFocusReason)
    })
    onClosed: cancelVerification()

    background: Rectangle {
        color: dialog.surfaceColor
        border.width: 1
        border.color: dialog.borderColor
        radius: 8
    }

    contentItem: ColumnLayout {
        id: column

        spacing: 14

        Text {
            text: dialog.warningStep ? qsTr("团购退款确认") : qsTr("团购券退款")
            font.pixelSize: 20
            font.bold: true
            color: dialog.textColor
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: form.implicitHeight
            clip: true
            contentHeight: form.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: form

                width: parent.width
                spacing: 10

                Text {
                    id: warningText

                    Layout.fillWidth: true
                    visible: dialog.warningStep
                    text: qsTr("团购退款操作后会直接退款到客户原支付账户，无法再次核销，请仔细确认后操作。")
                    font.pixelSize: 16
                    wrapMode: Text.Wrap
                    color: dialog.textColor
                    activeFocusOnTab: activeFocus || visible
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.focusable: visible

                    FocusRing {
                        backdrop: dialog.surfaceColor
                    }
                }

                // The order's title over its record number, spoken as one text.
                Column {
                    Layout.fillWidth: true
                    visible: !dialog.warningStep
                    Accessible.role: Accessible.StaticText
                    Accessible.name: dialog.orderTitle + "\n" + qsTr("核销记录号：") + dialog.orderNumber

                    Text {
                        width: parent.width
                        text: dialog.orderTitle
                        font.pixelSize: 15
                        wrapMode: Text.WrapAnywhere
                        color: dialog.textColor
                        Accessible.ignored: true
                    }

                    Text {
                        width: parent.width
                        text: qsTr("核销记录号：") + dialog.orderNumber
                        font.pixelSize: 15
                        wrapMode: Text.WrapAnywhere
                        color: dialog.textColor
                        Accessible.ignored: true
                    }
                }

                Text {
                    visible: !dialog.warningStep
                    text: qsTr("退款金额（元）")
                    font.pixelSize: 14
                    color: dialog.textColor
                    Accessible.ignored: true
                }

                TextField {
                    id: amountField

                    objectName: "groupRefundAmount"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                    visible: !dialog.warningStep
                    enabled: !dialog.attempted && !dialog.verificationPending
                    font.pixelSize: 16
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    selectByMouse: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("退款金额，单位元") + "，" + text
                    onAccepted: remarkField.forceActiveFocus(Qt.TabFocusReason)

                    FocusRing {
                        backdrop: dialog.surfaceColor
                    }
                }

                Text {
                    visible: !dialog.warningStep
                    text: qsTr("退款备注（必填）")
                    font.pixelSize: 14
                    color: dialog.textColor
                    Accessible.ignored: true
                }

                TextField {
                    id: remarkField

                    objectName: "groupRefundRemark"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                    visible: !dialog.warningStep
                    enabled: !dialog.attempted && !dialog.verificationPending
                    font.pixelSize: 16
                    placeholderText: qsTr("请输入退款原因")
                    selectByMouse: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("退款备注，必填") + "，" + text
                    onAccepted: dialog.submitRefund()

                    FocusRing {
                        backdrop: dialog.surfaceColor
                    }
                }

                Text {
                    id: messageText

                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: dialog.message
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                    color: dialog.messageError ? "#c62828" : dialog.textColor
                    activeFocusOnTab: activeFocus || visible
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                    Accessible.focusable: visible

                    FocusRing {
                        backdrop: dialog.surfaceColor
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            RefundDialogButton {
                id: cancelButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: dialog.attempted ? qsTr("关闭") : qsTr("取消")
                enabled: !dialog.submitting
                backdrop: dialog.surfaceColor
                onClicked: dialog.close()
            }

            RefundDialogButton {
                id: confirmButton

                objectName: "groupRefundConfirm"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: dialog.warningStep ? qsTr("确认") : qsTr("确认退款")
                visible: !dialog.attempted
                enabled: dialog.permitted && !dialog.submitting && !dialog.verificationPending && !dialog.verificationBusy
                highlighted: true
                backdrop: dialog.surfaceColor
                onClicked: {
                    if (dialog.warningStep)
                        dialog.confirmWarning()
                    else
                        dialog.submitRefund()
                }
            }
        }
    }
}
