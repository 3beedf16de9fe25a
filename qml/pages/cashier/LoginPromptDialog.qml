import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Tells a logged-out merchant that an action needs a login and offers the login screen.
Popup {
    id: dialog

    required property CashierPage page
    readonly property alias messageItem: messageText
    readonly property alias cancelButton: cancelButton
    readonly property alias loginButton: loginButton
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: qsTr("登录提示")
        description: dialog.page ? dialog.page.loginPromptMessage : ""
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 18
    width: Math.min(page.width - 48, 420)
    height: column.implicitHeight + 36
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onOpened: {
        Qt.callLater(function () {
            if (!dialog.opened)
                return
            messageText.forceActiveFocus(Qt.OtherFocusReason)
            dialog.page.announce(dialog.page.loginPromptMessage)
        })
    }
    onClosed: {
        if (!page.loginPromptGoingToLogin && !page.loggedIn())
            page.activeTab = page.loginPromptCancelTab
        page.loginPromptGoingToLogin = false
    }

    background: Rectangle {
        radius: 16
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.softBorderColor
    }

    contentItem: ColumnLayout {
        id: column

        spacing: 16

        Text {
            Layout.fillWidth: true
            text: qsTr("登录提示")
            font.pixelSize: 20
            font.bold: true
            color: dialog.page.primaryTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: messageText

            Layout.fillWidth: true
            text: dialog.page.loginPromptMessage
            font.pixelSize: 16
            color: dialog.page.secondaryTextColor
            wrapMode: Text.Wrap
            activeFocusOnTab: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            Accessible.focusable: true

            FocusRing {
                backdrop: dialog.page.surfaceColor
            }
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
                Accessible.name: qsTr("取消登录")
                onClicked: dialog.close()
            }

            ActionButton {
                id: loginButton

                page: dialog.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("去登陆")
                Accessible.name: qsTr("去登陆")
                onClicked: dialog.page.openLoginFromPrompt()
            }
        }
    }
}
