import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Asks for the consent when a login is started without it.
Popup {
    id: dialog

    property bool busy: false
    property bool darkMode: false
    property color surfaceColor: "#ffffff"
    property color fieldBorderColor: "#eadfd6"
    property color primaryTextColor: AppTheme.textPrimary
    property color secondaryTextColor: "#111111"
    readonly property alias titleItem: titleLabel
    readonly property alias linkItem: linkLabel
    readonly property alias refuseButton: refuseButton
    readonly property alias acceptButton: acceptButton
    readonly property string spokenIntroduction: titleLabel.text + "。" + messageLabel.text
    readonly property PopupAccessibility accessibility: PopupAccessibility {
        target: dialog
        name: titleLabel.text
        description: messageLabel.text
    }

    signal agreementRequested
    signal acceptRequested

    modal: true
    Overlay.modal: ShellModalOverlay {}
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 18
    width: Math.min((parent ? parent.width : 468) - 48, 420)
    height: column.implicitHeight + 36
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0


    background: Rectangle {
        radius: AppTheme.radius
        color: dialog.surfaceColor
        border.width: 1
        border.color: dialog.fieldBorderColor
    }

    contentItem: ColumnLayout {
        id: column

        spacing: 16

        Label {
            id: titleLabel

            Layout.fillWidth: true
            text: qsTr("使用许可协议确认")
            font.pixelSize: 20
            font.bold: true
            color: dialog.primaryTextColor
            wrapMode: Text.WordWrap
            activeFocusOnTab: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.focusable: true

            FocusRing {
                backdrop: dialog.surfaceColor
            }
        }

        Label {
            id: messageLabel

            Layout.fillWidth: true
            text: qsTr("您确认同意NorvalyTillmoro使用许可协议吗？")
            font.pixelSize: 16
            color: dialog.secondaryTextColor
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        LinkText {
            id: linkLabel

            Layout.fillWidth: true
            text: "<a href=\"license\">" + qsTr("查看《NorvalyTillmoro使用许可协议》") + "</a>"
            font.pixelSize: 15
            color: AppTheme.primary
            linkColor: AppTheme.primary
            focusBackdrop: dialog.surfaceColor
            accessibleName: qsTr("查看NorvalyTillmoro使用许可协议")
            onTriggered: dialog.agreementRequested()
            onLinkActivated: dialog.agreementRequested()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            LoginSecondaryButton {
                id: refuseButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("拒绝")
                accessibleName: qsTr("拒绝使用许可协议")
                darkMode: dialog.darkMode
                surfaceColor: dialog.surfaceColor
                fieldBorderColor: dialog.fieldBorderColor
                secondaryTextColor: dialog.secondaryTextColor
                onClicked: dialog.close()
            }
            PrimaryButton {
                id: acceptButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("同意并登录")
                accessibleName: qsTr("同意NorvalyTillmoro使用许可协议并登录")
                focusBackdrop: dialog.surfaceColor
                enabled: !dialog.busy
                onClicked: dialog.acceptRequested()
            }
        }
    }
}
