import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Deletes the task chosen when the popup opened, after the login password. The password is
// typed afresh for every deletion and kept nowhere else.
ReminderModalPopup {
    id: popup

    readonly property alias field: passwordField
    readonly property alias errorItem: passwordError
    readonly property alias confirmButton: confirmButton

    surfaceWidthCap: 520
    fixedSurfaceHeight: 290
    surfaceMargins: 22
    columnSpacing: 12
    closePolicy: Popup.CloseOnEscape
    initialFocusItem: passwordField
    accessibleName: "验证当前登录账号"

    onClosed: passwordField.text = ""

    Text {
        Layout.fillWidth: true
        text: "验证当前登录账号"
        font.pixelSize: 22
        font.bold: true
        color: popup.center.textColor
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    StandardTextField {
        id: passwordField

        Layout.fillWidth: true
        echoMode: TextInput.Password
        placeholderText: "输入当前登录账号密码"
        accessibleLabel: "当前登录账号密码"
        focusBackdrop: popup.center.surfaceColor
    }

    ReminderErrorText {
        id: passwordError

        center: popup.center
    }

    Item {
        Layout.fillHeight: true
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        ReminderButton {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            center: popup.center
            secondary: true
            text: "取消"
            onClicked: popup.close()
        }

        ReminderButton {
            id: confirmButton

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            center: popup.center
            text: "确认删除"
            waiting: popup.center.busy
            onClicked: {
                if (usable)
                    popup.center.controller.deleteTask(popup.center.passwordTaskId, passwordField.text,
                                                       popup.center.passwordTaskVersion)
            }
        }
    }
}
