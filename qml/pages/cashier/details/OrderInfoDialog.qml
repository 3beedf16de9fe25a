import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."

// A read-only text shown over the page (a refused receipt print, a customer's form), with a
// copy button. Whoever opens it sets the page's dialog title and text first.
Popup {
    id: dialog

    required property CashierPage page
    readonly property string shownTitle: page.orderInfoDialogTitle.length > 0 ? page.orderInfoDialogTitle
                                                                              : qsTr("订单信息")
    readonly property alias bodyArea: bodyArea
    readonly property alias copyButton: copyButton
    readonly property alias confirmButton: confirmButton
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: dialog.shownTitle
    }

    parent: Overlay.overlay
    width: parent ? Math.min(560, parent.width - 160) : 0
    height: parent ? Math.min(420, parent.height - 160) : 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    focus: true
    padding: 18
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        radius: 14
        color: dialog.page.surfaceColor
        border.color: dialog.page.softBorderColor
    }

    onOpened: confirmButton.forceActiveFocus(Qt.OtherFocusReason)

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: dialog.shownTitle
            font.pixelSize: 22
            font.bold: true
            color: dialog.page.primaryTextColor
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 10
            color: dialog.page.surfaceAltColor
            border.color: dialog.page.softBorderColor

            ScrollView {
                anchors.fill: parent
                anchors.margins: 8

                TextArea {
                    id: bodyArea

                    text: dialog.page.orderInfoDialogText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 14
                    color: dialog.page.primaryTextColor
                    background: null
                    Accessible.role: Accessible.EditableText
                    Accessible.name: dialog.page.editableAccessibleName(dialog.page.orderInfoDialogTitle + qsTr("内容"), text)
                }
            }
        }

        Text {
            visible: dialog.page.orderInfoDialogMessage.length > 0
            Layout.fillWidth: true
            text: dialog.page.orderInfoDialogMessage
            color: "#16a34a"
            font.pixelSize: 13
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Button {
                id: copyButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("复制")
                font.pixelSize: 16
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("复制当前订单信息")
                Accessible.onPressAction: clicked()
                onClicked: {
                    const files = dialog.page.fileActions()
                    const text = dialog.page.orderInfoDialogText
                    if (text.length > 0 && files && files.copyText(text))
                        dialog.page.orderInfoDialogMessage = qsTr("已复制")
                }
            }

            ActionButton {
                id: confirmButton

                page: dialog.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("确定")
                Accessible.name: qsTr("关闭订单信息")
                onClicked: dialog.close()
            }
        }
    }
}
