import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The licence agreement and privacy statement, readable inside the program.
Popup {
    id: popup

    property string licenseText
    property bool darkMode: false
    property color surfaceColor: "#ffffff"
    property color fieldBorderColor: "#eadfd6"
    property color primaryTextColor: AppTheme.textPrimary
    property color secondaryTextColor: "#111111"
    readonly property alias titleItem: titleLabel
    readonly property alias closeButton: closeButton
    readonly property alias acceptButton: acceptButton
    readonly property alias textView: scroller
    readonly property PopupAccessibility accessibility: PopupAccessibility {
        target: popup
        name: titleLabel.text
        description: popup.licenseText
    }

    signal acceptRequested

    modal: true
    Overlay.modal: ShellModalOverlay {}
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 18
    width: Math.min((parent ? parent.width : 592) - 32, 560)
    height: Math.min((parent ? parent.height : 688) - 48, 640)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0


    background: Rectangle {
        radius: AppTheme.radius
        color: popup.surfaceColor
        border.width: 1
        border.color: popup.fieldBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 14
        // The text view takes no focus itself; the keys its neighbours leave unused scroll it.
        Keys.onPressed: function (event) { scroller.handleKey(event) }

        Label {
            id: titleLabel

            Layout.fillWidth: true
            text: qsTr("NorvalyTillmoro使用许可协议")
            font.pixelSize: 20
            font.bold: true
            color: popup.primaryTextColor
            wrapMode: Text.WordWrap
            activeFocusOnTab: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.focusable: true

            FocusRing {
                backdrop: popup.surfaceColor
            }
        }

        KeyScrollView {
            id: scroller

            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                width: scroller.availableWidth
                text: popup.licenseText
                textFormat: Text.PlainText
                font.pixelSize: 14
                lineHeight: 1.18
                color: popup.secondaryTextColor
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            LoginSecondaryButton {
                id: closeButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("关闭")
                accessibleName: qsTr("关闭使用许可协议")
                darkMode: popup.darkMode
                surfaceColor: popup.surfaceColor
                fieldBorderColor: popup.fieldBorderColor
                secondaryTextColor: popup.secondaryTextColor
                onClicked: popup.close()
            }
            PrimaryButton {
                id: acceptButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("同意")
                accessibleName: qsTr("同意NorvalyTillmoro使用许可协议")
                focusBackdrop: popup.surfaceColor
                onClicked: {
                    popup.acceptRequested()
                    popup.close()
                }
            }
        }
    }
}
