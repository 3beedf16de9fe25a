import QtQuick
import QtQuick.Layouts
import MerloApp

// Backups of the ordinary settings: exported to a file of the user's choice and restored from the
// default backup folders or a chosen file. A restore is stored at once; the sheet's cancel keeps it.
ColumnLayout {
    id: pane

    required property CashierPage page
    readonly property var settings: page.settingsObject()
    readonly property alias noticeText: noticeText
    readonly property alias folderText: folderText
    readonly property alias exportButton: exportButton
    readonly property alias restoreButton: restoreButton
    readonly property alias chooseFileButton: chooseFileButton
    readonly property alias statusText: statusText

    component PaneText: Text {
        id: paneText

        required property CashierPage page

        Layout.fillWidth: true
        color: page.mutedTextColor
        wrapMode: Text.Wrap
        activeFocusOnTab: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true
        onActiveFocusChanged: {
            if (activeFocus)
                page.keepSettingsControlVisible(paneText)
        }

        FocusRing {
            backdrop: paneText.page.surfaceColor
        }
    }

    spacing: 10

    PaneText {
        id: noticeText

        page: pane.page
        font.pixelSize: 14
        text: qsTr("备份只包含主题、营业时间、门店排序、打印和语音等普通设置。用户名、密码和登录凭证不会导出，备份文件复制到其他设备也不能直接登录账号。")
    }

    PaneText {
        id: folderText

        page: pane.page
        font.pixelSize: 13
        text: qsTr("默认备份目录：") + (pane.settings ? String(pane.settings.defaultBackupDirectoryPath()) : "")
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        ActionButton {
            id: exportButton

            page: pane.page
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("导出备份")
            onClicked: pane.page.exportSettingsBackup()
        }

        ActionButton {
            id: restoreButton

            page: pane.page
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("还原备份")
            onClicked: pane.page.restoreSettingsBackup()
        }
    }

    ActionButton {
        id: chooseFileButton

        page: pane.page
        Layout.fillWidth: true
        secondary: true
        text: qsTr("手动选择备份文件")
        onClicked: pane.page.openSettingsBackupImportDialog()
    }

    PaneText {
        id: statusText

        // The pane's own results only: the sheet's status line does not show them a second time.
        page: pane.page
        visible: text.length > 0
        font.pixelSize: 13
        text: pane.page.backupActionMessage
        color: pane.page.backupActionError ? "#e53935" : pane.page.mutedTextColor
    }
}
