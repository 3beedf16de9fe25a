import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "../../components/UnknownOutcomes.js" as UnknownOutcomes

// Asks before an unknown outcome is set aside, wherever the cashier does it: the collect tab's
// payment (panel or scan sheet) or the counter sale. Once set aside, a late push or order for it no
// longer settles it, so the cashier says it was checked, with the amount in view.
Popup {
    id: dialog

    required property CashierPage page
    // "payment": the collect tab's payment; "counterSale": the product checkout's pay.
    property string kind: "payment"
    // What takes the keyboard once the outcome is set aside.
    property Item landing: null
    // Run after the set-aside in place of the landing, when the asking screen has its own next step.
    property var afterSetAside: null
    readonly property bool counterSale: kind === "counterSale"
    readonly property string title: qsTr("已核实未扣款")
    // "有一笔 X 元的收款结果未知，…": the outcome it sets aside, named by its amount.
    readonly property string unknownText: counterSale ? UnknownOutcomes.text(null, page.zelController())
                                                      : UnknownOutcomes.text(page.paymentControllerObject(), null)
    readonly property string message: (unknownText.length > 0 ? unknownText + "。" : "")
                                      + (counterSale ? qsTr("确认已核实顾客未扣款？放下后，这笔商品收款不再查询结果。")
                                                     : qsTr("确认已核实顾客未扣款？放下后，这笔收款的到账不再计入本笔。"))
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

    function ask(what, after, then) {
        kind = what
        landing = after
        afterSetAside = then || null
        open()
    }

    // Settled meanwhile (its push, a lookup): nothing is left to set aside.
    onUnknownTextChanged: {
        if (unknownText.length === 0 && opened)
            close()
    }

    function confirm() {
        const after = landing
        const then = afterSetAside
        const counter = counterSale
        close()
        if (!(counter ? page.retailDismissPaymentUnknown() : page.dismissUnknownPayment()))
            return
        if (then)
            then()
        else if (after)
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

    // Enter answers yes: the cashier opened the question to set the payment aside. The answer is
    // made the focused child before the dialog takes the keyboard, so a reader's first landing is
    // the answer, not the unnamed content around it.
    onAboutToShow: confirmButton.focus = true
    onOpened: confirmButton.forceActiveFocus(Qt.PopupFocusReason)
    onClosed: {
        landing = null
        afterSetAside = null
    }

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
