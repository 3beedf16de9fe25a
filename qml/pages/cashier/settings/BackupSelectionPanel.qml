import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The panel of the backup choice: the backups found, newest first, each restored by a click.
FocusScope {
    id: panel

    required property CashierPage page
    readonly property string title: qsTr("选择要还原的备份")

    readonly property alias titleText: titleText
    readonly property alias fileButtons: fileButtons
    readonly property alias chooseButton: chooseButton
    readonly property alias cancelButton: cancelButton
    readonly property bool desktop: panel.page.desktopMode

    focus: true
    Accessible.ignored: true

    Rectangle {
        id: panelRect

        width: panel.desktop ? Math.min(panel.width - 220, 620) : panel.width
        height: panel.desktop ? Math.min(panel.height - 180, 520) : Math.min(panel.height - 40, 620)
        x: panel.desktop ? Math.round((panel.width - width) / 2) : 0
        y: panel.desktop ? Math.round((panel.height - height) / 2) : panel.height - height
        radius: 22
        color: panel.page.surfaceColor
        Accessible.role: Accessible.Pane
        Accessible.name: panel.title

        // Presses on the panel stay on it.
        MouseArea {
            anchors.fill: parent
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 22
            spacing: 12

            Text {
                id: titleText

                Layout.fillWidth: true
                text: panel.title
                color: panel.page.primaryTextColor
                font.pixelSize: 22
                font.bold: true
                wrapMode: Text.Wrap
                activeFocusOnTab: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.focusable: true

                FocusRing {
                    backdrop: panel.page.surfaceColor
                }
            }

            Text {
                id: hintText

                Layout.fillWidth: true
                text: qsTr("已找到多个备份文件，请选择一个进行还原。账号、密码和登录凭证不会从备份中还原。")
                color: panel.page.mutedTextColor
                font.pixelSize: 14
                wrapMode: Text.Wrap
                activeFocusOnTab: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.focusable: true

                FocusRing {
                    backdrop: panel.page.surfaceColor
                }
            }

            ScrollView {
                id: scroll

                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                ScrollBar.vertical.policy: ScrollBar.AsNeeded

                Column {
                    width: scroll.availableWidth
                    spacing: 8

                    Repeater {
                        id: fileButtons

                        // The rows carry the page: a delegate cannot reach the panel's ids.
                        model: panel.page.backupFiles.map(file => ({ file: file, page: panel.page }))

                        Button {
                            id: fileButton

                            required property var modelData
                            readonly property CashierPage page: modelData.page
                            readonly property var file: modelData.file ? modelData.file : ({})
                            readonly property string fileName: file.name === undefined ? "" : String(file.name)
                            readonly property string modified: file.modified === undefined ? "" : String(file.modified)
                            readonly property string path: file.path === undefined ? "" : String(file.path)

                            width: parent.width
                            leftPadding: 14
                            rightPadding: 14
                            topPadding: 10
                            bottomPadding: 10
                            activeFocusOnTab: true
                            focusPolicy: Qt.StrongFocus
                            text: fileName + "\n" + modified + "\n" + path
                            Accessible.role: Accessible.Button
                            Accessible.name: qsTr("还原备份，") + fileName + qsTr("，时间 ") + modified
                                             + qsTr("，路径 ") + path
                            Accessible.onPressAction: fileButton.page.triggerAccessibleButton(fileButton)
                            Keys.onPressed: function (event) {
                                fileButton.page.triggerDesktopConfirmKey(fileButton, event)
                            }
                            onClicked: {
                                fileButton.page.restoreSettingsBackupPath(path)
                                fileButton.page.backupSelectionPopup.close()
                            }

                            background: Rectangle {
                                radius: 10
                                color: fileButton.down ? fileButton.page.pressedColor : fileButton.page.surfaceAltColor
                                border.width: 1
                                border.color: fileButton.page.borderColor
                            }

                            contentItem: Text {
                                text: fileButton.text
                                color: fileButton.page.primaryTextColor
                                font.pixelSize: 14
                                wrapMode: Text.WrapAnywhere
                                horizontalAlignment: Text.AlignLeft
                                Accessible.ignored: true
                            }

                            FocusRing {
                                backdrop: fileButton.page.surfaceColor
                                ownerRadius: 10
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                ActionButton {
                    id: chooseButton

                    page: panel.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    secondary: true
                    text: qsTr("手动选择")
                    onClicked: {
                        panel.page.backupSelectionPopup.close()
                        panel.page.openSettingsBackupImportDialog()
                    }
                }

                ActionButton {
                    id: cancelButton

                    page: panel.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    secondary: true
                    text: qsTr("取消")
                    onClicked: panel.page.backupSelectionPopup.close()
                }
            }
        }
    }
}
