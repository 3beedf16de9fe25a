import QtQuick
import QtQuick.Layouts
import MerloApp

// The local webhook: switched on, every payment and group-buy notice is forwarded to a program on
// this machine, signed with the shared secret. The secret is masked until "显示密钥" is ticked, and
// its field's spoken name never carries its characters, shown or not.
ColumnLayout {
    id: pane

    required property CashierPage page
    readonly property var settings: page.settingsObject()
    property bool secretShown: false
    readonly property alias enabledButton: enabledButton
    readonly property alias addressField: addressField
    readonly property alias secretField: secretField
    readonly property alias showSecretButton: showSecretButton

    spacing: 8
    // Masked again whenever the pane is left.
    onVisibleChanged: {
        if (!visible)
            secretShown = false
    }

    Text {
        id: title

        Layout.fillWidth: true
        text: qsTr("订单推送")
        color: "#777777"
        font.pixelSize: 14
        activeFocusOnTab: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true
        onActiveFocusChanged: {
            if (activeFocus)
                pane.page.keepSettingsControlVisible(title)
        }

        FocusRing {
            backdrop: pane.page.surfaceColor
        }
    }

    SettingCheckButton {
        id: enabledButton

        page: pane.page
        Layout.fillWidth: true
        text: qsTr("启用订单推送")
        checked: pane.settings.pushEnabled
        onClicked: pane.settings.pushEnabled = checked
    }

    LabeledField {
        id: addressField

        page: pane.page
        Layout.fillWidth: true
        label: qsTr("本机推送地址")
        placeholderText: qsTr("例如 http://127.0.0.1:18765")
        text: pane.settings.pushEndpointUrl
        onEdited: value => pane.settings.pushEndpointUrl = value
    }

    Text {
        Layout.fillWidth: true
        text: qsTr("收到服务器订单后，会转发到该本机地址的 /api/external/payment-notice 和 /api/external/groupbuy-notice。")
        color: pane.page.mutedTextColor
        font.pixelSize: 13
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    LabeledField {
        id: secretField

        page: pane.page
        Layout.fillWidth: true
        label: qsTr("推送密钥")
        placeholderText: qsTr("用于 X-LM-Signature 签名")
        echoMode: pane.secretShown ? TextInput.Normal : TextInput.Password
        accessibleExposeText: false
        text: pane.settings.pushSecret
        onEdited: value => pane.settings.pushSecret = value
    }

    SettingCheckButton {
        id: showSecretButton

        page: pane.page
        Layout.fillWidth: true
        text: qsTr("显示密钥")
        checked: pane.secretShown
        onClicked: pane.secretShown = checked
    }
}
