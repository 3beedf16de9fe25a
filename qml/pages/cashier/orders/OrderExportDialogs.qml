import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MerloApp
import ".."

// The save dialog of a desktop export and the share / open-location dialog of a mobile one.
Item {
    id: dialogs

    property Item page: null
    readonly property alias desktopExportDialog: desktopExportDialog
    readonly property alias exportActionsDialog: exportActionsDialog
    readonly property alias shareButton: shareButton
    readonly property alias openLocationButton: openLocationButton
    readonly property alias closeButton: closeButton

    FileDialog {
        id: desktopExportDialog

        property string proposedName: ""

        // The proposed name goes into the folder the dialog shows.
        function proposeFile(name) {
            proposedName = name
            const folder = String(currentFolder).replace(/\/$/, "")
            selectedFile = folder.length > 0 ? folder + "/" + encodeURIComponent(name) : name
        }

        title: qsTr("保存订单导出")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "xlsx"
        nameFilters: [qsTr("Excel 文件 (*.xlsx)")]
        onAccepted: dialogs.page.exportLoadedOrdersToDesktopPath(String(selectedFile))
    }

    Popup {
        id: exportActionsDialog

        property QtObject accessibility: PopupAccessibility {
            target: exportActionsDialog
            name: qsTr("订单导出完成")
        }

        parent: Overlay.overlay
        width: parent ? Math.min(420, parent.width - 48) : 0
        height: column.implicitHeight + 36
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        modal: true
        focus: true
        padding: 18
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            radius: 16
            color: dialogs.page.surfaceColor
            border.width: 1
            border.color: dialogs.page.softBorderColor
        }

        contentItem: ColumnLayout {
            id: column

            spacing: 14

            Text {
                Layout.fillWidth: true
                text: qsTr("订单导出完成")
                font.pixelSize: 20
                font.bold: true
                color: dialogs.page.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                text: dialogs.page.exportActionMessage
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: dialogs.page.secondaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                ActionButton {
                    id: shareButton

                    Layout.fillWidth: true
                    page: dialogs.page
                    text: qsTr("分享文件")
                    onClicked: dialogs.page.shareLastExportFile()
                }
                ActionButton {
                    id: openLocationButton

                    Layout.fillWidth: true
                    page: dialogs.page
                    secondary: true
                    text: qsTr("打开位置")
                    onClicked: dialogs.page.openLastExportLocation()
                }
            }
            ActionButton {
                id: closeButton

                Layout.fillWidth: true
                page: dialogs.page
                secondary: true
                text: qsTr("关闭")
                onClicked: exportActionsDialog.close()
            }
        }
    }
}
