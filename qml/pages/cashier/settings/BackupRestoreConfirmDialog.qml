import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Asks before a backup replaces the settings: the restore is stored at once and the sheet's cancel
// does not undo it.
Popup {
    id: dialog

    required property CashierPage page
    // The backup the restore would read.
    property string path: ""
    readonly property string title: qsTr("还原备份")
    readonly property string message: qsTr("还原后当前的普通设置将被备份中的设置替换，且无法撤销。确定要还原吗？")
    readonly property alias pathText: pathText
    readonly property alias cancelButton: cancelButton
    readonly property alias restoreButton: restoreButton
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

    function ask(backupPath) {
        path = backupPath
        open()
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

    onOpened: cancelButton.forceActiveFocus(Qt.PopupFocusReason)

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

            Text {
                id: pathText

                Layout.fillWidth: true
                text: dialog.path
                font.pixelSize: 13
                color: dialog.page.mutedTextColor
                wrapMode: Text.WrapAnywhere
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("备份文件 ") + text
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
                    Accessible.name: qsTr("取消还原，保留当前设置")
                    onClicked: dialog.close()
                }

                ActionButton {
                    id: restoreButton

                    page: dialog.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: qsTr("确定还原")
                    Accessible.name: qsTr("确定还原备份")
                    onClicked: {
                        const path = dialog.path
                        dialog.close()
                        dialog.page.restoreSettingsBackupPath(path)
                    }
                }
            }
        }
    }
}
