import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "../../components/UnknownOutcomes.js" as UnknownOutcomes

// Asks before an unknown payment is set aside from the collect tab: once set aside, a late push of
// its amount is a payment of its own and no longer settles it, so the cashier says it was checked.
Popup {
    id: dialog

    required property CashierPage page
    // What takes the keyboard once the payment is set aside.
    property Item landing: null
    readonly property string title: qsTr("已核实未扣款")
    // "有一笔 X 元的收款结果未知，…": the payment it sets aside, named by its amount.
    readonly property string unknownText: UnknownOutcomes.text(page.paymentControllerObject(), null)
    readonly property string message: (unknownText.length > 0 ? unknownText + "。" : "")
                                      + qsTr("确认已核实顾客未扣款？放下后，这笔收款的到账不再计入本笔。")
    readonly property alias cancelButton: cancelButton
    readonly property alias confirmButton: confirmButton
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: dialog.title
        description: dialog.message
    }
    // Escape closes on its release, in the page's back order.
    property PopupBackKeys backKeys: PopupBackKeys {
        target: dialog
        onReleased: dialog.page.closeTopOverlayForBack()
    }

    function ask(after) {
        landing = after
        open()
    }

    // The same step as the scan sheet's "已核实未扣款，重新收款": the outcome is let go and the amount
    // takes the keyboard for the next payment.
    function confirm() {
        const after = landing
        close()
        if (page.dismissUnknownPayment() && after)
            after.forceActiveFocus(Qt.OtherFocusReason)
    }

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 18
    width: Math.min(page.width - 48, 460)
    height: column.implicitHeight + 36
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    background: Rectangle {
        radius: 16
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.softBorderColor
    }

    // Enter answers yes: the cashier opened the question to set the payment aside.
    onOpened: confirmButton.forceActiveFocus(Qt.PopupFocusReason)
    onClosed: landing = null

    contentItem: FocusScope {
        implicitHeight: column.implicitHeight
        focus: true
        Keys.onPressed: event => dialog.backKeys.press(event)
        Keys.onReleased: event => dialog.backKeys.release(event)

        ColumnLayout {
            id: column

            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 14

            Text {
                Layout.fillWidth: true
                text: dialog.title
                font.pixelSize: 20
                font.bold: true
                color: dialog.page.primaryTextColor
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                Layout.fillWidth: true
                text: dialog.message
                font.pixelSize: 16
                color: dialog.page.secondaryTextColor
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                ActionButton {
                    id: cancelButton

                    page: dialog.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    secondary: true
                    text: qsTr("取消")
                    Accessible.name: qsTr("取消，保留这笔状态未知的收款")
                    onClicked: dialog.close()
                }

                ActionButton {
                    id: confirmButton

                    page: dialog.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: qsTr("确定未扣款")
                    Accessible.name: qsTr("确定顾客未扣款，放下这笔收款")
                    onClicked: dialog.confirm()
                }
            }
        }
    }
}
