import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The one confirmation before a running payment is abandoned, in both layouts.
Popup {
    id: dialog

    required property CashierPage page
    readonly property string title: qsTr("取消支付")
    readonly property string message: qsTr("当前订单尚未完成支付，您确认要取消吗？")
    readonly property alias keepWaitingButton: keepWaitingButton
    readonly property alias confirmButton: confirmButton
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: dialog.title
        description: dialog.message
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 18
    width: Math.min(page.width - 48, 420)
    height: column.implicitHeight + 36
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    // Every opening starts on the safe choice, whatever had the focus when it last closed, and
    // says what is asked. The choice is made the focused child before the dialog takes the
    // keyboard, so the destructive button is never focused on the way.
    onAboutToShow: keepWaitingButton.focus = true
    onOpened: {
        keepWaitingButton.forceActiveFocus(Qt.OtherFocusReason)
        page.announce(title + "。" + message)
    }

    background: Rectangle {
        radius: 16
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.softBorderColor
    }

    contentItem: ColumnLayout {
        id: column

        spacing: 14

        Text {
            Layout.fillWidth: true
            text: dialog.title
            font.pixelSize: 20
            font.bold: true
            color: dialog.page.primaryTextColor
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
                id: keepWaitingButton

                page: dialog.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                secondary: true
                text: qsTr("继续等待")
                Accessible.name: qsTr("继续等待支付")
                onClicked: dialog.close()
            }

            ActionButton {
                id: confirmButton

                page: dialog.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("确认取消")
                Accessible.name: qsTr("确认取消当前支付")
                onClicked: dialog.page.confirmCancelQrPayment()
            }
        }
    }
}
