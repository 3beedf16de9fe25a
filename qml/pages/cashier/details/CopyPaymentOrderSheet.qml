import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."

// The copy choices of the payment order detail. It closes right after each copy, so the
// copy's message shows in the detail sheet beneath it.
Popup {
    id: sheet

    required property CashierPage page
    readonly property alias copyIdButton: copyIdButton
    readonly property alias copyInstitutionButton: copyInstitutionButton
    readonly property alias copyAllButton: copyAllButton
    readonly property alias cancelButton: cancelButton
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: qsTr("复制订单")
    }

    parent: Overlay.overlay
    width: parent ? Math.min(420, parent.width - (page.desktopMode ? 180 : 48)) : 0
    height: parent ? Math.min(parent.height - 80, column.implicitHeight + 32) : 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    focus: true
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        radius: 14
        color: sheet.page.surfaceColor
        border.color: sheet.page.softBorderColor
    }

    onOpened: copyIdButton.forceActiveFocus(Qt.OtherFocusReason)

    contentItem: ColumnLayout {
        id: column

        spacing: 10

        Text {
            Layout.fillWidth: true
            text: qsTr("复制订单")
            font.pixelSize: 22
            font.bold: true
            color: sheet.page.primaryTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            visible: sheet.page.orderActionMessage.length > 0
            Layout.fillWidth: true
            text: sheet.page.orderActionMessage
            color: sheet.page.orderActionError ? "#e53935" : "#16a34a"
            font.pixelSize: 14
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        ActionButton {
            id: copyIdButton

            page: sheet.page
            Layout.fillWidth: true
            text: qsTr("复制订单号")
            onClicked: {
                sheet.page.copyCurrentPaymentOrderId()
                sheet.close()
            }
        }

        ActionButton {
            id: copyInstitutionButton

            page: sheet.page
            Layout.fillWidth: true
            secondary: true
            text: qsTr("复制支付机构订单号")
            onClicked: {
                sheet.page.copyCurrentPaymentInstitutionOrderNo()
                sheet.close()
            }
        }

        ActionButton {
            id: copyAllButton

            page: sheet.page
            Layout.fillWidth: true
            secondary: true
            text: qsTr("复制全部订单信息")
            onClicked: {
                sheet.page.copyCurrentPaymentOrderAllInfo()
                sheet.close()
            }
        }

        Button {
            id: cancelButton

            Layout.fillWidth: true
            text: qsTr("取消")
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("取消复制订单")
            Accessible.onPressAction: sheet.close()
            onClicked: sheet.close()
        }
    }
}
