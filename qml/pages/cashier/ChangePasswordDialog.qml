import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Changes the login password of the account that is logged in. The typed
// passwords live in the page only while the dialog is open.
Popup {
    id: dialog

    required property CashierPage page
    readonly property alias oldField: oldField
    readonly property alias newField: newField
    readonly property alias confirmField: confirmField
    readonly property alias messageText: messageText
    readonly property alias cancelButton: cancelButton
    readonly property alias confirmButton: confirmButton
    readonly property bool loginBusy: page.hasLogin && page.loginControllerObject().busy === true
    readonly property int passwordHints: Qt.ImhLatinOnly | Qt.ImhPreferLatin | Qt.ImhNoPredictiveText
                                         | Qt.ImhNoAutoUppercase
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: qsTr("修改密码")
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: Math.min(page.width - 48, 460)
    height: changePasswordBox.implicitHeight
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onOpened: Qt.callLater(function () {
        if (dialog.opened)
            oldField.input.forceActiveFocus(Qt.TabFocusReason)
    })
    onClosed: page.clearChangePasswordTexts()

    background: Rectangle {
        id: changePasswordBox

        implicitHeight: changePasswordColumn.implicitHeight + 36
        radius: 16
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.softBorderColor
    }

    contentItem: Item {
        implicitHeight: changePasswordColumn.implicitHeight + 36

        ColumnLayout {
            id: changePasswordColumn

            anchors.fill: parent
            anchors.margins: 18
            spacing: 14

            Text {
                Layout.fillWidth: true
                text: qsTr("修改密码")
                font.pixelSize: 20
                font.bold: true
                color: dialog.page.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            LabeledField {
                id: oldField

                page: dialog.page
                label: qsTr("原密码")
                placeholderText: qsTr("请输入当前密码")
                echoMode: TextInput.Password
                inputMethodHints: dialog.passwordHints
                asciiOnly: true
                text: dialog.page.changePasswordOldText
                onEdited: function (value) { dialog.page.changePasswordOldText = value }
            }

            LabeledField {
                id: newField

                page: dialog.page
                label: qsTr("新密码")
                placeholderText: qsTr("请输入新的登录密码")
                echoMode: TextInput.Password
                inputMethodHints: dialog.passwordHints
                asciiOnly: true
                text: dialog.page.changePasswordNewText
                onEdited: function (value) { dialog.page.changePasswordNewText = value }
            }

            LabeledField {
                id: confirmField

                page: dialog.page
                label: qsTr("确认新密码")
                placeholderText: qsTr("请再次输入")
                echoMode: TextInput.Password
                inputMethodHints: dialog.passwordHints
                asciiOnly: true
                text: dialog.page.changePasswordConfirmText
                onEdited: function (value) { dialog.page.changePasswordConfirmText = value }
            }

            Text {
                id: messageText

                Layout.fillWidth: true
                visible: text.length > 0
                text: dialog.page.changePasswordMessage
                font.pixelSize: 14
                wrapMode: Text.Wrap
                color: text === qsTr("修改成功") ? "#16a34a" : "#e53935"
                Accessible.role: Accessible.StaticText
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
                    enabled: !dialog.loginBusy
                    text: dialog.loginBusy ? qsTr("提交中") : qsTr("确定修改")
                    onClicked: dialog.page.submitChangePassword()
                }
            }
        }
    }
}
