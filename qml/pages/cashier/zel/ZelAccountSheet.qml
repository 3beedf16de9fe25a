import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The store-platform account: the password sign-in with its two remember options and the
// WeChat entry while signed out, the account and its sign-out while signed in.
Popup {
    id: sheet

    required property CashierPage page
    readonly property bool signedIn: page.zelController().zelAuthenticated === true
    readonly property alias closeButton: closeButton
    readonly property alias accountField: accountField
    readonly property alias passwordField: passwordField
    readonly property alias rememberAccountBox: rememberAccountBox
    readonly property alias rememberPasswordBox: rememberPasswordBox
    readonly property alias statusLine: statusLine
    readonly property alias loginButton: loginButton
    readonly property alias wechatButton: wechatButton
    readonly property alias logoutButton: logoutButton
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: qsTr("Zelmart账号")
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: page.desktopMode ? Math.min(page.width - 220, 560) : page.width
    height: page.desktopMode ? Math.min(page.height - 180, 420) : Math.min(page.height - 34, 430)
    x: page.desktopMode ? Math.round((page.width - width) / 2) : 0
    y: page.desktopMode ? Math.round((page.height - height) / 2) : page.height - height

    Overlay.modal: Rectangle {
        color: "#99000000"
    }

    onOpened: (signedIn ? logoutButton : accountField).forceActiveFocus(Qt.OtherFocusReason)

    background: Rectangle {
        radius: 22
        color: sheet.page.surfaceColor
        border.width: 1
        border.color: sheet.page.softBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 14
        Accessible.ignored: true

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 22
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            spacing: 10

            Text {
                Layout.fillWidth: true
                text: qsTr("Zelmart账号")
                font.pixelSize: 24
                font.bold: true
                color: sheet.page.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ActionButton {
                id: closeButton

                page: sheet.page
                secondary: true
                text: qsTr("关闭")
                Accessible.name: qsTr("关闭Zelmart账号")
                onClicked: sheet.close()
            }
        }

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            visible: sheet.signedIn
            text: qsTr("Zelmart已登录：") + sheet.page.zelController().zelAccount
            font.pixelSize: 17
            wrapMode: Text.Wrap
            color: sheet.page.primaryTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ActionButton {
            id: logoutButton

            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            visible: sheet.signedIn
            page: sheet.page
            text: qsTr("退出登录")
            Accessible.name: qsTr("退出Zelmart登录")
            onClicked: sheet.page.logoutZelAccount()
        }

        StandardTextField {
            id: accountField

            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.preferredHeight: 44
            visible: !sheet.signedIn
            text: sheet.page.zelLoginAccountText
            placeholderText: qsTr("Zelmart账号")
            accessibleLabel: qsTr("Zelmart账号")
            nativeInputKind: 3
            inputMethodHints: Qt.ImhLatinOnly | Qt.ImhPreferLatin | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            textColor: sheet.page.primaryTextColor
            fieldBackgroundColor: sheet.page.surfaceColor
            fieldBorderColor: sheet.page.softBorderColor
            focusBackdrop: sheet.page.surfaceColor
            onTextEdited: sheet.page.zelLoginAccountText = text
            onAccepted: passwordField.forceActiveFocus(Qt.TabFocusReason)
        }

        StandardTextField {
            id: passwordField

            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.preferredHeight: 44
            visible: !sheet.signedIn
            text: sheet.page.zelLoginPasswordText
            placeholderText: qsTr("Zelmart密码")
            accessibleLabel: qsTr("Zelmart密码")
            echoMode: TextInput.Password
            nativeInputKind: 3
            inputMethodHints: Qt.ImhLatinOnly | Qt.ImhPreferLatin | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                              | Qt.ImhSensitiveData
            textColor: sheet.page.primaryTextColor
            fieldBackgroundColor: sheet.page.surfaceColor
            fieldBorderColor: sheet.page.softBorderColor
            focusBackdrop: sheet.page.surfaceColor
            onTextEdited: sheet.page.zelLoginPasswordText = text
            onAccepted: sheet.page.submitZelLogin()
        }

        RowLayout {
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            visible: !sheet.signedIn
            spacing: 24

            ZelRememberCheckBox {
                id: rememberAccountBox

                page: sheet.page
                text: qsTr("记住账号")
                checked: sheet.page.zelController().zelRememberAccount === true
                onUserActivated: sheet.page.zelController().zelRememberAccount = !checked
            }

            ZelRememberCheckBox {
                id: rememberPasswordBox

                page: sheet.page
                text: qsTr("记住密码")
                checked: sheet.page.zelController().zelRememberPassword === true
                onUserActivated: sheet.page.zelController().zelRememberPassword = !checked
            }
        }

        Text {
            id: statusLine

            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            visible: sheet.page.zelLoginMessage.length > 0
            text: sheet.page.zelLoginMessage
            font.pixelSize: 14
            wrapMode: Text.Wrap
            color: sheet.page.zelLoginError ? "#e53935" : "#16a34a"
            Accessible.role: sheet.page.zelLoginError ? Accessible.AlertMessage : Accessible.StaticText
            Accessible.name: text
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.bottomMargin: 22
            visible: !sheet.signedIn
            spacing: 12

            ActionButton {
                id: loginButton

                Layout.fillWidth: true
                page: sheet.page
                text: qsTr("登录")
                Accessible.name: qsTr("登录Zelmart")
                onClicked: sheet.page.submitZelLogin()
            }

            ActionButton {
                id: wechatButton

                Layout.fillWidth: true
                page: sheet.page
                secondary: true
                text: qsTr("微信扫码登录")
                onClicked: sheet.page.startZelWechatLogin()
            }
        }
    }
}
