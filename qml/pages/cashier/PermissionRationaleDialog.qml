import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// What a permission is used for, before the system is asked: continue or leave it.
Popup {
    id: dialog

    required property CashierPage page
    readonly property alias titleText: titleText
    readonly property alias messageText: messageText
    readonly property alias cancelButton: cancelButton
    readonly property alias continueButton: continueButton
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: dialog.page.permissionRationaleTitle
        description: dialog.page.permissionRationaleMessage
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 18
    width: Math.min(page.width - 48, 420)
    height: column.implicitHeight + 36
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onOpened: Qt.callLater(function () {
        if (!dialog.opened)
            return
        titleText.forceActiveFocus(Qt.OtherFocusReason)
        dialog.page.announce(dialog.page.permissionRationaleTitle + "。" + dialog.page.permissionRationaleMessage)
    })
    onClosed: page.permissionRationaleClosed()

    background: Rectangle {
        radius: 16
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.softBorderColor
    }

    contentItem: ColumnLayout {
        id: column

        spacing: 16

        DialogText {
            id: titleText

            page: dialog.page
            text: dialog.page.permissionRationaleTitle
            font.pixelSize: 20
            font.bold: true
            color: dialog.page.primaryTextColor
        }

        DialogText {
            id: messageText

            page: dialog.page
            text: dialog.page.permissionRationaleMessage
            font.pixelSize: 16
            lineHeight: 1.2
            color: dialog.page.secondaryTextColor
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
                id: continueButton

                page: dialog.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("继续授权")
                onClicked: dialog.page.continuePermissionRationale()
            }
        }
    }
}
