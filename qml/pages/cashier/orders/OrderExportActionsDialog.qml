import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."

// The share / open-location dialog of a mobile order export.
Popup {
    id: exportActionsDialog

    required property CashierPage page
    readonly property alias shareButton: shareButton
    readonly property alias openLocationButton: openLocationButton
    readonly property alias closeButton: closeButton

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
        color: exportActionsDialog.page.surfaceColor
        border.width: 1
        border.color: exportActionsDialog.page.softBorderColor
    }

    contentItem: ColumnLayout {
        id: column

        spacing: 14

        Text {
            Layout.fillWidth: true
            text: qsTr("订单导出完成")
            font.pixelSize: 20
            font.bold: true
            color: exportActionsDialog.page.primaryTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: exportActionsDialog.page.exportActionMessage
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: exportActionsDialog.page.secondaryTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ActionButton {
                id: shareButton

                Layout.fillWidth: true
                page: exportActionsDialog.page
                text: qsTr("分享文件")
                onClicked: exportActionsDialog.page.shareLastExportFile()
            }
            ActionButton {
                id: openLocationButton

                Layout.fillWidth: true
                page: exportActionsDialog.page
                secondary: true
                text: qsTr("打开位置")
                onClicked: exportActionsDialog.page.openLastExportLocation()
            }
        }
        ActionButton {
            id: closeButton

            Layout.fillWidth: true
            page: exportActionsDialog.page
            secondary: true
            text: qsTr("关闭")
            onClicked: exportActionsDialog.close()
        }
    }
}
