import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."

// Revokes one verification of a store-platform order: the verify record the page chose, a
// quantity and an optional reason. The fields write straight back to the page; "确认撤销"
// stays off while a revocation waits for the platform.
Popup {
    id: dialog

    required property CashierPage page
    readonly property alias quantityInput: quantityInput
    readonly property alias reasonInput: reasonInput
    readonly property alias messageLine: messageLine
    readonly property alias cancelButton: cancelButton
    readonly property alias confirmButton: confirmButton
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: qsTr("撤销Zelmart核销")
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 18
    width: page.desktopMode ? 420 : Math.min(420, page.width - 28)
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onOpened: quantityInput.forceActiveFocus(Qt.OtherFocusReason)

    background: Rectangle {
        radius: 14
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.softBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: qsTr("撤销Zelmart核销")
            font.pixelSize: 20
            font.bold: true
            color: dialog.page.primaryTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            Layout.fillWidth: true
            text: qsTr("核销记录号 ") + dialog.page.zelRevokeRecordId
            font.pixelSize: 14
            color: dialog.page.secondaryTextColor
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        StandardTextField {
            id: quantityInput

            Layout.fillWidth: true
            implicitHeight: 42
            text: dialog.page.zelRevokeQuantityText
            placeholderText: qsTr("撤销数量")
            accessibleLabel: qsTr("撤销数量")
            accessibleNameIncludesText: false
            inputMethodHints: Qt.ImhDigitsOnly
            font.pixelSize: 16
            textColor: dialog.page.primaryTextColor
            fieldPlaceholderColor: dialog.page.mutedTextColor
            fieldBackgroundColor: dialog.page.surfaceAltColor
            fieldBorderColor: dialog.page.softBorderColor
            focusBorderColor: dialog.page.accentBorderColor
            focusBackdrop: dialog.page.surfaceColor
            onTextEdited: dialog.page.zelRevokeQuantityText = text
            onNativeTextEdited: function (value) { dialog.page.zelRevokeQuantityText = value }
        }

        StandardTextField {
            id: reasonInput

            Layout.fillWidth: true
            implicitHeight: 42
            text: dialog.page.zelRevokeReasonText
            placeholderText: qsTr("撤销原因，可不填")
            accessibleLabel: qsTr("撤销原因")
            accessibleNameIncludesText: false
            font.pixelSize: 16
            textColor: dialog.page.primaryTextColor
            fieldPlaceholderColor: dialog.page.mutedTextColor
            fieldBackgroundColor: dialog.page.surfaceAltColor
            fieldBorderColor: dialog.page.softBorderColor
            focusBorderColor: dialog.page.accentBorderColor
            focusBackdrop: dialog.page.surfaceColor
            onTextEdited: dialog.page.zelRevokeReasonText = text
            onNativeTextEdited: function (value) { dialog.page.zelRevokeReasonText = value }
        }

        Text {
            id: messageLine

            Layout.fillWidth: true
            visible: text.length > 0
            text: dialog.page.zelActionMessage
            color: dialog.page.zelActionError ? "#e53935" : "#16a34a"
            font.pixelSize: 14
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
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
                onClicked: dialog.close()
            }

            ActionButton {
                id: confirmButton

                page: dialog.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: !dialog.page.zelRevokeSubmitting
                text: qsTr("确认撤销")
                onClicked: dialog.page.submitZelRevoke()
            }
        }
    }
}
