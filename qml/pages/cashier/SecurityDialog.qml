import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "PageValues.js" as Values

// The identity check before a sensitive action: the system verification first
// where the account has it on, else (or after it failed) the login password.
Popup {
    id: dialog

    required property CashierPage page
    readonly property alias passwordField: securityPasswordField
    readonly property alias reasonText: reasonText
    readonly property alias messageText: messageText
    readonly property alias cancelButton: cancelButton
    readonly property alias confirmButton: confirmButton
    readonly property bool loginBusy: page.hasLogin && page.loginControllerObject().busy === true
    readonly property bool systemBusy: !!page.securityControllerObject() && page.securityControllerObject().biometricBusy === true
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: dialog.page.securityReason
        description: dialog.page.securityDetail
    }

    function spokenSummary() {
        return Values.sentences([page.securityReason, page.securityDetail, page.securityMessage])
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 18
    width: page.desktopMode ? Math.min(page.width - 48, 480) : page.width - 48
    height: securityColumn.implicitHeight + 36
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onOpened: {
        page.resetSecurityPasswordInput()
        Qt.callLater(function () {
            if (!dialog.opened)
                return
            dialog.page.announce(dialog.spokenSummary())
            if (dialog.page.securityPasswordRequired)
                securityPasswordField.forceActiveFocus(Qt.TabFocusReason)
        })
    }
    onAboutToHide: page.securityDialogAboutToHide()
    onClosed: page.securityDialogClosed()

    background: Rectangle {
        radius: 16
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.softBorderColor
    }

    contentItem: ColumnLayout {
        id: securityColumn

        spacing: 14

        Text {
            id: reasonText

            Layout.fillWidth: true
            text: dialog.page.securityReason
            font.pixelSize: 22
            font.bold: true
            color: dialog.page.primaryTextColor
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            Layout.fillWidth: true
            visible: text.length > 0
            text: dialog.page.securityDetail
            font.pixelSize: 15
            color: dialog.page.secondaryTextColor
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: messageText

            Layout.fillWidth: true
            visible: text.length > 0
            text: dialog.page.securityMessage
            font.pixelSize: 15
            color: dialog.page.securityError ? "#e53935" : dialog.page.secondaryTextColor
            wrapMode: Text.Wrap
            Accessible.role: dialog.page.securityError ? Accessible.AlertMessage : Accessible.StaticText
            Accessible.name: text
        }

        StandardTextField {
            id: securityPasswordField

            Layout.fillWidth: true
            Layout.preferredHeight: 42
            implicitHeight: 42
            visible: dialog.page.securityPasswordRequired
            enabled: visible
            // Read-only, not disabled, while the check runs: a disabled field hands the keyboard to the
            // dialog and takes it back as the check ends, just as the dialog closes.
            readOnly: dialog.loginBusy || dialog.systemBusy
            text: dialog.page.securityPasswordText
            placeholderText: qsTr("输入当前账号密码")
            accessibleLabel: qsTr("当前账号密码")
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhLatinOnly | Qt.ImhPreferLatin | Qt.ImhNoPredictiveText
                              | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
            nativeInputKind: 3
            validator: RegularExpressionValidator {
                regularExpression: /[\x00-\x7F]*/
            }
            font.pixelSize: 16
            textColor: dialog.page.primaryTextColor
            fieldPlaceholderColor: dialog.page.mutedTextColor
            fieldBackgroundColor: dialog.page.surfaceAltColor
            fieldBorderColor: dialog.page.softBorderColor
            focusBorderColor: dialog.page.accentBorderColor
            focusBackdrop: dialog.page.surfaceColor
            onTextEdited: dialog.page.securityPasswordText = text
            onNativeTextEdited: function (value) { dialog.page.securityPasswordText = value }
            onAccepted: dialog.page.verifySecurityPassword()
            onNativeAccepted: dialog.page.verifySecurityPassword()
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
                enabled: !dialog.loginBusy && !dialog.systemBusy
                text: qsTr("取消")
                onClicked: dialog.page.cancelSecurityVerification()
            }

            ActionButton {
                id: confirmButton

                page: dialog.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: !dialog.loginBusy && !dialog.systemBusy
                text: dialog.systemBusy ? qsTr("验证中")
                                        : dialog.page.securityPasswordRequired
                                          ? (dialog.loginBusy ? qsTr("验证中") : qsTr("验证")) : qsTr("知道了")
                onClicked: dialog.page.verifySecurityPassword()
            }
        }
    }
}
